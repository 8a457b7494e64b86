// The language chunk: texts read from a packed game data file, choosing
// the active language, and malformed chunks refused without a read
// outside the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_lines.h"
#include "gamepack.h"
#include "code/game_data.h"
#include "runtime/language.h"
#include "value/ref_string.h"

#include "game_bytes.h"

namespace {

using runtime_test::ConsoleLines;

using test_support::FindChunk;
using test_support::PutWord;

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        FINALIZE_Language();
        test_support::ForgetGameData();
    }

    void Pack(const std::string& languages)
    {
        std::string error;
        m_file.clear();
        ASSERT_TRUE(gamepack::PackJson(R"({"languages": )" + languages + "}", TEST_DATA_DIR, m_file, error))
            << error;
        ASSERT_TRUE(FindChunk(m_file, "LANG", &m_body, &m_length));
        test_support::UseAsGameData(m_file);
    }
    bool Load() { return CLangMan::Language_Load(m_file.data() + m_body, m_length, m_file.data()); }

    // Three languages: en for the US, en without a region, de without one.
    void LoadThree()
    {
        Pack(R"([
            {"name": "en", "region": "US", "texts": {"hello": "Hi", "bye": "Bye"}},
            {"name": "en", "texts": {"hello": "Hello", "bye": "Goodbye"}},
            {"name": "de", "texts": {"hello": "Hallo", "bye": "Tschuess"}}])");
        ASSERT_TRUE(Load());
    }

    std::vector<uint8_t> m_file;
    size_t m_body = 0;
    uint32_t m_length = 0;
};

TEST_F(LanguageTest, TextsPointIntoTheGameData)
{
    LoadThree();
    ASSERT_EQ(CLangMan::m_NumLanguages, 3);
    ASSERT_EQ(CLangMan::m_NumStrings, 2);
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
    EXPECT_STREQ(CLangMan::m_StringIDs[0], "hello");
    EXPECT_STREQ(CLangMan::m_StringIDs[1], "bye");
    const CLangMan::Language& german = CLangMan::m_pLanguages[2];
    EXPECT_STREQ(german.m_pName, "de");
    EXPECT_STREQ(german.m_pRegion, "");
    EXPECT_STREQ(german.m_Strings[0], "Hallo");
    EXPECT_STREQ(german.m_Strings[1], "Tschuess");
    EXPECT_STREQ(CLangMan::m_pLanguages[0].m_pRegion, "US");
    const auto* start = reinterpret_cast<const char*>(m_file.data());
    EXPECT_GE(german.m_Strings[1], start);
    EXPECT_LT(german.m_Strings[1], start + m_file.size());
}

TEST_F(LanguageTest, ChoosingTheActiveLanguage)
{
    LoadThree();
    const struct {
        const char* name;
        const char* region;
        int active;
    } cases[] = {
        {"en", "GB", 1},  // no exact match: the language without a region
        {"en", "US", 0},  // exact match
        {"en", "", 1},    // exact match on the empty region
        {"fr", "", 0},    // unknown language: the first one
        {"de", "AT", 2},
        {"EN", "US", 0},  // names compare exactly
    };
    for (const auto& c : cases) {
        CLangMan::m_nActiveLanguage = -1;
        CLangMan::SetActiveLanguage(c.name, c.region);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, c.active) << c.name << "-" << c.region;
    }
    CLangMan::m_nActiveLanguage = 2;
    CLangMan::SetActiveLanguage(nullptr, "US");
    CLangMan::SetActiveLanguage("en", nullptr);
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 2) << "a null text changes nothing";
}

// Of several languages of one name, the first stands in unless a later one
// has no region; the last of those wins.
TEST_F(LanguageTest, TheLastRegionlessLanguageOfANameWins)
{
    Pack(R"([
        {"name": "pt", "region": "BR", "texts": {"a": "1"}},
        {"name": "pt", "region": "", "texts": {"a": "2"}},
        {"name": "pt", "region": "PT", "texts": {"a": "3"}},
        {"name": "pt", "region": "", "texts": {"a": "4"}}])");
    ASSERT_TRUE(Load());
    CLangMan::SetActiveLanguage("pt", "AO");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 3);

    Pack(R"([
        {"name": "es", "region": "ES", "texts": {"a": "1"}},
        {"name": "es", "region": "MX", "texts": {"a": "2"}}])");
    ASSERT_TRUE(Load());
    CLangMan::SetActiveLanguage("es", "AR");
    EXPECT_EQ(CLangMan::m_nActiveLanguage, 0);
}

TEST_F(LanguageTest, ActiveLanguageIsCopiedOut)
{
    LoadThree();
    CLangMan::SetActiveLanguage("en", "US");
    const char* name = nullptr;
    const char* region = nullptr;
    CLangMan::GetActiveLanguage(&name, &region);
    EXPECT_EQ(Text(name), "en");
    EXPECT_EQ(Text(region), "US");
    EXPECT_NE(name, CLangMan::m_pLanguages[0].m_pName) << "a copy the caller frees";
    QXStrFree(name);
    QXStrFree(region);

    CLangMan::GetActiveLanguage(nullptr, &region);  // nothing happens
    FINALIZE_Language();
    name = region = "unchanged";
    CLangMan::GetActiveLanguage(&name, &region);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(region, nullptr);
}

// A count of 0 or less gives no languages at all.
TEST_F(LanguageTest, NoLanguages)
{
    const struct {
        int32_t languages;
        int32_t strings;
    } cases[] = {{0, 5}, {3, 0}, {-1, 2}, {2, -7}};
    for (const auto& c : cases) {
        LoadThree();
        std::vector<uint8_t> body(12, 0);
        PutWord(body, 4, static_cast<uint32_t>(c.languages));
        PutWord(body, 8, static_cast<uint32_t>(c.strings));
        EXPECT_TRUE(CLangMan::Language_Load(body.data(), 12, m_file.data())) << c.languages << " " << c.strings;
        EXPECT_EQ(CLangMan::m_NumLanguages, 0);
        EXPECT_EQ(CLangMan::m_NumStrings, 0);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
        EXPECT_TRUE(CLangMan::m_pLanguages.empty());
        CLangMan::SetActiveLanguage("en", "");
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
    }
}

// Malformed chunks: refused with a line on the debug console and no
// languages. Files are exactly as long as their bytes, so the sanitizers
// catch any read past them.
TEST_F(LanguageTest, MalformedChunksAreRefused)
{
    Pack(R"([{"name": "en", "texts": {"a": "x", "b": "y"}}, {"name": "de", "texts": {"a": "u", "b": "v"}}])");
    const std::vector<uint8_t> valid = m_file;
    // Words: 0 unread, 1 languages, 2 texts, 3-4 identifiers, then per
    // language name, region and two texts.
    const struct {
        const char* name;
        uint32_t word;
        uint32_t value;
        int32_t shorten;  // bytes taken off the body's length
        const char* message;
    } cases[] = {
        {"TooShortForTheCounts", 0, 0, static_cast<int32_t>(m_length) - 11, "11 bytes are too few"},
        {"OneWordShort", 0, 0, 4, "2 texts in 2 languages do not fit"},
        {"TooManyTexts", 2, 3, 0, "3 texts in 2 languages do not fit"},
        {"TooManyLanguages", 1, 3, 0, "2 texts in 3 languages do not fit"},
        {"HugeCounts", 1, 0x7FFFFFFF, 0, "do not fit"},
        {"IdentifierPastTheFile", 3, static_cast<uint32_t>(valid.size()), 0, "the text at offset"},
        {"RegionPastTheFile", 6, 0xFFFFFFFF, 0, "the text at offset 4294967295"},
        {"TextWithoutTerminator", 12, static_cast<uint32_t>(valid.size()), 0, "the text at offset"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = valid;
        if (c.word != 0) PutWord(file, m_body + 4 * c.word, c.value);
        if (std::strcmp(c.name, "HugeCounts") == 0) PutWord(file, m_body + 8, 0x7FFFFFFF);
        if (std::strcmp(c.name, "TextWithoutTerminator") == 0) file.insert(file.end(), {'z', 'z'});
        const std::vector<uint8_t> exact(file.begin(), file.end());
        auto* data = const_cast<uint8_t*>(exact.data());
        // A shortened body gets a buffer of its own, just as long.
        const uint32_t length = m_length - static_cast<uint32_t>(c.shorten);
        std::vector<uint8_t> body(exact.begin() + static_cast<long>(m_body),
                                  exact.begin() + static_cast<long>(m_body + length));
        // The languages of an earlier read, which a refused chunk must not
        // leave behind.
        test_support::UseAsGameData(m_file);
        ASSERT_TRUE(Load());
        test_support::UseAsGameData(data, exact.size());
        ConsoleLines console;
        EXPECT_FALSE(CLangMan::Language_Load(c.shorten != 0 ? body.data() : data + m_body, length, data)) << c.name;
        ASSERT_EQ(console.lines.size(), 1u) << c.name;
        EXPECT_EQ(console.lines[0].rfind("Game data: chunk LANG: ", 0), 0u) << console.lines[0];
        EXPECT_NE(console.lines[0].find(c.message), std::string::npos) << c.name << ": " << console.lines[0];
        EXPECT_EQ(CLangMan::m_NumLanguages, 0) << c.name;
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1) << c.name;
        EXPECT_TRUE(CLangMan::m_pLanguages.empty()) << c.name;
    }
}

}  // namespace
