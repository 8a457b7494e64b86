// The high-score table: sorted insertion, the file in the save area kept
// between two runs, damaged files, and the built-ins over the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "input/builtins_input.h"
#include "real_value.h"
#include "runtime/highscore.h"
#include "runtime/score.h"
#include "scoped_save_area.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;

// Writes the low byte first whatever the machine's own order: 168 becomes A8 00 00 00.
std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// One entry in the file's form: length, name, 0xF0 padding, score.
std::string Entry(const std::string& name, int32_t score)
{
    // The length counts the name alone, without padding. For "Alice" the four length bytes and
    // five name bytes make 9, three padding bytes bring that to 12, and the score to 16.
    std::string s = U32(static_cast<uint32_t>(name.size())) + name;
    while (s.size() % 4 != 0) s += '\xF0';
    return s + U32(static_cast<uint32_t>(score));
}

// Puts the header before the entries. The length in it is that of the whole file, its own eight
// bytes included, so ten 16-byte entries give 168.
std::string File(const std::string& entries)
{
    return "HISC" + U32(static_cast<uint32_t>(8 + entries.size())) + entries;
}

// Runs each test on a save area of its own. The table is global state: NewRun resets it and loads
// the file, FINALIZE_Score ends a run and saves, and Put and Get reach the file's bytes from
// outside between the two.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_area = std::make_unique<test_support::ScopedSaveArea>("highscore");
        m_file = m_area->SaveArea() / "hiscore.dat";
        // Comes after the save area is in place, so the load looks there for its file.
        NewRun();
    }
    void TearDown() override
    {
        HighScore_Free();
        m_area.reset();
    }

    // A run's start: the reset table, then the load of the file.
    static void NewRun()
    {
        // Frees the table of the run before, as tests call NewRun again in the middle.
        HighScore_Free();
        INITIALIZE_Score();
        HighScore_InitLoad();
    }
    void Put(const std::string& bytes) const
    {
        // The folder may not exist yet, as a test can put a file there before any run has saved
        // one.
        fs::create_directories(m_file.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the bytes are on file
        // before the next load.
        std::ofstream(m_file, std::ios::binary) << bytes;
    }
    std::string Get() const
    {
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Places count from 1. A null name is shown as "(null)", to keep it apart from an empty one.
    static std::string Name(int place)
    {
        const char* name = nullptr;
        HighScore_Name(name, place);
        return name != nullptr ? name : "(null)";
    }
    static void ExpectEmptyFrom(int place)
    {
        // The last place is included, since places run from 1 to kHighScoreCount.
        for (int i = place; i <= kHighScoreCount; ++i) {
            EXPECT_EQ(Name(i), "<nobody>") << i;
            EXPECT_EQ(HighScore_Value(i), 0) << i;
        }
    }

    std::unique_ptr<test_support::ScopedSaveArea> m_area;
    fs::path m_file;
};

TEST_F(HighScoreTest, EqualScoresStayAboveTheNewOne)
{
    HighScore_Add("A", 100);
    HighScore_Add("B", 200);
    HighScore_Add("C", 100);
    EXPECT_EQ(Name(1), "B");
    EXPECT_EQ(Name(2), "A");
    EXPECT_EQ(Name(3), "C");
    EXPECT_EQ(HighScore_Value(1), 200);
    EXPECT_EQ(HighScore_Value(3), 100);
    // The index of the entry just added counts from 0, so C in third place has 2.
    EXPECT_EQ(newind, 2);
    ExpectEmptyFrom(4);
}

TEST_F(HighScoreTest, ScoreOfZeroOnAFreshTableChangesNothing)
{
    // The empty places also hold 0 and equal scores stay above a new one, so this entry falls off
    // the end of the table.
    HighScore_Add("Z", 0);
    EXPECT_FALSE(g_HighScore_Changed);
    ExpectEmptyFrom(1);
}

TEST_F(HighScoreTest, EleventhEntryDropsTheLowest)
{
    // Scores run from 10 to 110. P1 with 10 is pushed out when P11 arrives, which leaves P2 with
    // 20 in last place.
    for (int i = 1; i <= 11; ++i) HighScore_Add(("P" + std::to_string(i)).c_str(), i * 10);
    EXPECT_EQ(Name(1), "P11");
    EXPECT_EQ(Name(10), "P2");
    EXPECT_EQ(HighScore_Value(10), 20);
}

TEST_F(HighScoreTest, TableIsKeptBetweenTwoRuns)
{
    for (int i = 0; i < 10; ++i) HighScore_Add("Alice", 500 - i);  // five-byte names
    // Ends the run, which writes the table to the file.
    FINALIZE_Score();

    const std::string bytes = Get();
    // 8 bytes of header and ten entries of 16.
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(bytes.substr(0, 8), "HISC" + U32(168));
    EXPECT_EQ(bytes.substr(8, 16), Entry("Alice", 500));
    // The first name starts at 12, after the header and its length, and takes five bytes, so its
    // padding is at 17 to 19.
    EXPECT_EQ(bytes.substr(17, 3), "\xF0\xF0\xF0");

    NewRun();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(Name(i), "Alice");
        EXPECT_EQ(HighScore_Value(i), 501 - i);
    }
    // Loading entries does not count as a change to the table.
    EXPECT_FALSE(g_HighScore_Changed);
}

TEST_F(HighScoreTest, EntriesWithoutANameAreWrittenAsLengthZeroAndLoadAsNull)
{
    HighScore_Add(nullptr, 7);
    FINALIZE_Score();
    // Eight bytes in all: a zero length, no padding and the score.
    EXPECT_EQ(Get().substr(8, 8), Entry("", 7));
    NewRun();
    EXPECT_EQ(Name(1), "(null)");
    EXPECT_EQ(HighScore_Value(1), 7);
}

TEST_F(HighScoreTest, ClearAloneIsNotWrittenBack)
{
    // Nine entries of eight zero bytes follow, each an empty name with score 0, so the file holds
    // a full table of ten.
    const std::string before = File(Entry("Old", 9) + std::string(9 * 8, '\0'));
    Put(before);
    NewRun();
    EXPECT_EQ(Name(1), "Old");
    HighScore_Clear();
    ExpectEmptyFrom(1);
    FINALIZE_Score();
    // The bytes are the same as before the clear, so the next run would load the old entry again.
    EXPECT_EQ(Get(), before);
}

TEST_F(HighScoreTest, NameLongerThan256StopsTheLoadThere)
{
    std::string entries = Entry("one", 3) + Entry("two", 2) + Entry("six", 1);
    // All 300 bytes of the name are present and need no padding, so it is the limit of 256 that
    // stops the load and not the end of the file.
    entries += U32(300) + std::string(300, 'x') + U32(5);
    Put(File(entries));
    testing::internal::CaptureStderr();
    NewRun();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("hiscore.dat"), std::string::npos);
    EXPECT_EQ(Name(1), "one");
    EXPECT_EQ(Name(3), "six");
    ExpectEmptyFrom(4);
}

// A name the file could not give back is kept to its first 256 bytes
// (whole UTF-8 characters), so the next run loads every entry it saved.
TEST_F(HighScoreTest, LongNamesAreKeptToWhatTheFileGivesBack)
{
    const std::string e = "\xC3\xA9";  // two bytes
    // In the fourth case the two-byte character would take bytes 256 and 257, so it is dropped
    // whole and 255 bytes remain. In the fifth it ends exactly at 256 and stays.
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'b'), std::string(256, 'b')},
        {std::string(5000, 'c'), std::string(256, 'c')},
        {std::string(255, 'd') + e + "tail", std::string(255, 'd')},
        {std::string(254, 'f') + e + "tail", std::string(254, 'f') + e},
    };
    int score = 100;
    // Falling scores, from 100 to 96, keep the entries in the order of the cases.
    for (const auto& c : cases) HighScore_Add(c.name.c_str(), score--);
    // A short entry below the long ones shows that the load gets past all of them.
    HighScore_Add("last", 1);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Name(static_cast<int>(i) + 1), cases[i].kept) << i;
    FINALIZE_Score();

    testing::internal::CaptureStderr();
    NewRun();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Name(static_cast<int>(i) + 1), cases[i].kept) << i;
        EXPECT_EQ(HighScore_Value(static_cast<int>(i) + 1), 100 - static_cast<int>(i)) << i;
    }
    EXPECT_EQ(Name(6), "last");
    EXPECT_EQ(HighScore_Value(6), 1);
}

// Outside bytes: every count and length is checked against what was read.
TEST_F(HighScoreTest, DamagedFilesGiveTheEmptyTableAndAMessage)
{
    // Two entries of 12 bytes after the header, 32 in all. Cutting off one byte leaves 31 against
    // a stored length of 32.
    const std::string whole = File(Entry("Bob", 42) + Entry("Eve", 41));
    // The stored length of 14 is the true size, so the check of the header passes and the name
    // length of 200 is what fails.
    const std::string truncatedName = "HISC" + U32(14) + U32(200) + "ab";
    struct Case {
        const char* what;
        std::string bytes;
        int keptEntries;
    };
    // The huge length is so near 2^32 that adding 16 to it in 32 bits would give 0. The last case
    // is sound as far as it goes: its two entries are kept and only the missing eight are
    // reported.
    const Case cases[] = {
            {"wrong magic", "HISX" + whole.substr(4), 0},
            {"too short for the header", "HIS", 0},
            {"empty", "", 0},
            {"stored length past the end", whole.substr(0, whole.size() - 1), 0},
            {"name length past the end", truncatedName, 0},
            {"huge name length", "HISC" + U32(12) + U32(0xFFFFFFF0u), 0},
            {"score cut off", "HISC" + U32(14) + U32(2) + "ab\xF0\xF0" + "\x01\x02", 0},
            {"ends after two entries", whole, 2},
    };
    for (const Case& c : cases) {
        Put(c.bytes);
        testing::internal::CaptureStderr();
        NewRun();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos) << c.what;
        if (c.keptEntries == 2) {
            EXPECT_EQ(Name(2), "Eve") << c.what;
            EXPECT_EQ(HighScore_Value(2), 41) << c.what;
        }
        ExpectEmptyFrom(c.keptEntries + 1);
        // A damaged file does not mark the table as changed.
        EXPECT_FALSE(g_HighScore_Changed) << c.what;
    }
}

TEST_F(HighScoreTest, MissingFileStartsTheEmptyTableQuietly)
{
    testing::internal::CaptureStderr();
    NewRun();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectEmptyFrom(1);
}

// The built-ins, found by name in the function table.
class HighScoreBuiltinTest : public HighScoreTest {
protected:
    void SetUp() override
    {
        HighScoreTest::SetUp();
        // Registers the functions that Call looks up by name; TearDown removes them before the
        // table is freed.
        InitInteractionFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        HighScoreTest::TearDown();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltinValues(name, std::move(args));
    }
    static RValue Text(const char* text) { return MakeStringValue(text); }
};

TEST_F(HighScoreBuiltinTest, AddReadAndClearThroughTheTable)
{
    Call("highscore_add", {Text("Ann"), Real(70)});
    const int32_t oldScore = Score;
    // highscore_add_current takes its score from this global, so it is set for the one call and
    // put back after it.
    Score = 90;
    Call("highscore_add_current", {});
    Score = oldScore;

    RValue name = Call("highscore_name", {Real(1)});
    // An ASSERT, as the string pointer below may only be used on a string value.
    ASSERT_EQ(name.kind, VALUE_STRING);
    // The current score goes in under this name, and its 90 puts it above Ann's 70.
    EXPECT_STREQ(name.pRefString->get(), "DEFAULT");
    FREE_RValue(&name);
    EXPECT_EQ(Call("highscore_value", {Real(2)}).val, 70);
    // A place past the tenth gives 0.
    EXPECT_EQ(Call("highscore_value", {Real(11)}).val, 0);

    // The second string is the name for empty places; the clear after it fills the table with that
    // name.
    Call("highscore_set_strings", {Text("Best"), Text("nobody here"), Text("esc")});
    Call("highscore_clear", {});
    RValue empty = Call("highscore_name", {Real(10)});
    EXPECT_STREQ(empty.pRefString->get(), "nobody here");
    FREE_RValue(&empty);
}

TEST_F(HighScoreBuiltinTest, SettingsAreStored)
{
    Call("highscore_set_colors", {Real(1), Real(2), Real(3)});
    EXPECT_EQ(HighScore_BackColor, 1);
    // The third argument is the second text colour; the first is the background.
    EXPECT_EQ(HighScore_Color2, 3);
    Call("highscore_set_font", {Text("Serif"), Real(20), Real(0)});
    EXPECT_EQ(HighScore_Fontsize, 20);
    EXPECT_STREQ(HighScore_Fontname->get(), "Serif");
    // In order: the background is the second argument, the border the third, the colours the
    // fourth and fifth, then the font's name and size. Font and size replace those set by the call
    // before.
    Call("highscore_show_ext", {Real(5), Real(4), Real(0), Real(6), Real(7), Text("Mono"), Real(9)});
    EXPECT_EQ(HighScore_Background, 4);
    EXPECT_FALSE(HighScore_Border);
    EXPECT_EQ(HighScore_Color1, 6);
    EXPECT_EQ(HighScore_Fontsize, 9);
    EXPECT_STREQ(HighScore_Fontname->get(), "Mono");
}

}  // namespace
