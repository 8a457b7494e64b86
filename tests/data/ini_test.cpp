// INI files: the read form (quoting, comments, duplicates, damaged lines),
// the written form, values that must read back as themselves, the INI
// built-ins through the function table, and files in the save area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/ini_file.h"
#include "formats_test_fixture.h"

namespace {

using formats_test::FormatsFixture;
using formats_test::ReadBytes;
using formats_test::WriteBytes;

bool HasError(const std::vector<std::string>& errors, const std::string& text)
{
    return std::find(errors.begin(), errors.end(), text) != errors.end();
}

TEST(IniText, ReadFormTable)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* expected;  // null: no such key
    };
    const Case cases[] = {
        // Byte-order mark; keys before the first section are ignored.
        {"\xEF\xBB\xBFtop=1\n[s]\nk=v\n", "s", "k", "v"},
        {"\xEF\xBB\xBFtop=1\n[s]\nk=v\n", "s", "top", nullptr},
        {"[s]\r\nk=1\r\n", "s", "k", "1"},
        // Quoted values keep ";" and "#"; the rest of their line is ignored.
        {"[s]\nq=\"a;b#c\" rest\n", "s", "q", "a;b#c"},
        {"[s]\nq='x \"y\"'\n", "s", "q", "x \"y\""},
        {"[s]\nq=\"abc\nk=2\n", "s", "q", "abc"},
        {"[s]\nq=\"abc\nk=2\n", "s", "k", "2"},
        // A doubled quote inside double quotes is one quote.
        {"[s]\nq=\"a\"\"b\"\n", "s", "q", "a\"b"},
        // Unquoted values end at a comment, trailing blanks trimmed.
        {"[s]\nu = some text \t; note\n", "s", "u", "some text"},
        {"[s]\nu=a#b\n", "s", "u", "a"},
        // A key without a value on its line is dropped.
        {"[s]\ne=\nk=1\n", "s", "e", nullptr},
        {"[s]\ne= ; only a comment\nk=1\n", "s", "e", nullptr},
        // Key names: trailing blanks, ";" and "#" trimmed; the empty name.
        {"[s]\nname ;# = v\n", "s", "name", "v"},
        {"[s]\n=v\n", "s", "", "v"},
        // A line without "=" runs into the next key's name...
        {"[s]\njunk\nk=1\n", "s", "junk\nk", "1"},
        {"[s]\njunk\nk=1\n", "s", "k", nullptr},
        // ...but never swallows a section header.
        {"[a]\njunk\n  [b]\nk=1\n", "b", "k", "1"},
        // Section names are untrimmed.
        {"[ a b ]\nk=1\n", " a b ", "k", "1"},
        // Later duplicates win: keys, and whole sections.
        {"[s]\nk=1\n[t]\nx=0\n[s]\nk=2\nk=3\n", "s", "k", "3"},
        {"[s]\nk=1\n[s]\nj=2\n", "s", "k", nullptr},
        // An unclosed header ends the text.
        {"[s]\nk=1\n[t\nj=2\n", "s", "k", "1"},
        {"[s]\nk=1\n[t\nj=2\n", "s", "j", nullptr},
        // Damage: no section at all, text cut in a name.
        {"k=1\nj=2\n", "", "k", nullptr},
        {"[s]\nk=1\nbroken", "s", "k", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " | " << c.section << "." << c.key);
        IniFile ini;
        ini.SetText(c.text, std::string(c.text).size());
        const char* value = ini.GetKey(c.section, c.key);
        if (c.expected == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, c.expected);
    }
}

// What game code stores reads back as that one value: no quote or line
// break inside it ends it early or starts keys and sections of its own.
TEST(IniText, EveryValueReadsBackAsItself)
{
    const std::string values[] = {
        "plain",
        "",
        "  padded  ",
        "semi;colon#hash",
        "say \"hi\"",
        "\"",
        "a\"\r\n[evil]\r\nk=\"v",
        "line1\r\nline2\nline3\r",
        "\"r\"n\"\"",
        "ends with quote\"",
        "single ' quote",
    };
    IniFile ini;
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(ini.SetKey("s", ("k" + std::to_string(i)).c_str(), values[i].c_str()));
    ASSERT_TRUE(ini.SetKey("s", "after", "x"));
    const std::string text = ini.WriteIniFile();

    IniFile back;
    back.SetText(text.data(), text.size());
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const char* value = back.GetKey("s", ("k" + std::to_string(i)).c_str());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value, values[i]);
    }
    EXPECT_STREQ(back.GetKey("s", "after"), "x");
    EXPECT_FALSE(back.HasSection("evil"));
}

TEST(IniText, NamesThatCannotBeWrittenBackAreRefused)
{
    struct Case {
        const char* section;
        const char* key;
    };
    const Case refused[] = {
        {"a]\r\nk=\"v\"\r\n[b", "k"}, {"s", "k=x"}, {"s", "a\r\n[t]\r\nb"}, {"s", "[t]"}, {"s", ";c"}, {"s", "#c"},
    };
    IniFile ini;
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.section << " | " << c.key);
        EXPECT_FALSE(ini.SetKey(c.section, c.key, "v"));
    }
    EXPECT_EQ(ini.WriteIniFile(), "");
    EXPECT_FALSE(ini.SetKey(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetKey("s", nullptr, "v"));
}

class IniBuiltins : public FormatsFixture {};

TEST_F(IniBuiltins, EveryFileFormatsNameResolvesThroughTheTableAndRuns)
{
    WriteBytes(Saved("names.csv"), "a,b\n");
    const std::vector<std::pair<const char*, std::vector<QXRValue>>> calls = {
        {"ini_open_from_string", {"[s]\nk=1\n"}},
        {"ini_open", {"names.ini"}},
        {"ini_write_string", {"s", "k", "v"}},
        {"ini_write_real", {"s", "r", 2.0}},
        {"ini_read_string", {"s", "k", "d"}},
        {"ini_read_real", {"s", "r", 0.0}},
        {"ini_key_exists", {"s", "k"}},
        {"ini_section_exists", {"s"}},
        {"ini_key_delete", {"s", "k"}},
        {"ini_section_delete", {"s"}},
        {"ini_close", {}},
        {"load_csv", {"names.csv"}},
        {"zip_unzip", {"none.zip", "out"}},
    };
    for (const auto& [name, args] : calls) Call(name, args);
    EXPECT_FALSE(m_debug.Contains("not available yet")) << m_debug.Text();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Number("ds_grid_width", {0.0}), 2);
}

// The text [a] x=1 y=2 [b] z=3, changed and closed, is written latest
// first, every value quoted, every line ended by CR LF.
TEST_F(IniBuiltins, CloseGivesTheWrittenForm)
{
    EXPECT_EQ(Text("ini_close"), "");
    Call("ini_open_from_string", {"[a]\nx=1\ny=2\n[b]\nz=3\n"});
    Call("ini_write_string", {"b", "z", "3"});
    EXPECT_EQ(Text("ini_close"), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_EQ(Text("ini_close"), "");
}

TEST_F(IniBuiltins, ReadsWritesTestsAndDeletes)
{
    Call("ini_open_from_string", {"[s]\nk=old\n[t]\nn=1.5\n[s]\nk=new\n"});
    EXPECT_EQ(Text("ini_read_string", {"s", "k", "d"}), "new");
    EXPECT_EQ(Text("ini_read_string", {"s", "missing", 5.0}), "5");
    EXPECT_EQ(Text("ini_read_string", {"s", "missing", 2.5}), "2.50");
    EXPECT_EQ(Number("ini_read_real", {"t", "n", 0.0}), 1.5);
    EXPECT_EQ(Number("ini_read_real", {"t", "missing", 7.0}), 7);

    Call("ini_write_real", {"t", "r", 1.0});
    EXPECT_EQ(Text("ini_read_string", {"t", "r", ""}), "1.000000");
    Call("ini_write_string", {"new", "k", "v"});
    EXPECT_EQ(Number("ini_key_exists", {"new", "k"}), 1);
    EXPECT_EQ(Number("ini_key_exists", {"new", "x"}), 0);
    EXPECT_EQ(Number("ini_section_exists", {"t"}), 1);
    EXPECT_EQ(Number("ini_section_exists", {"u"}), 0);

    Call("ini_key_delete", {"t", "n"});
    EXPECT_EQ(Number("ini_key_exists", {"t", "n"}), 0);
    // Deleting the later of two equal sections uncovers the earlier one.
    Call("ini_section_delete", {"s"});
    EXPECT_EQ(Text("ini_read_string", {"s", "k", "d"}), "old");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Text("ini_close"), "[new]\r\nk=\"v\"\r\n[t]\r\nr=\"1.000000\"\r\n[s]\r\nk=\"old\"\r\n");
}

TEST_F(IniBuiltins, WithoutAnOpenIniEveryCallIsReported)
{
    const char* const readers[] = {"ini_read_string", "ini_write_string", "ini_write_real", "ini_key_exists"};
    for (const char* name : readers) {
        SCOPED_TRACE(name);
        ClearRecords();
        const QXRValue result = Call(name, {"s", "k", 1.0});
        EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
        EXPECT_TRUE(HasError(Errors(), "Trying to read from undefined INI file"));
    }
    ClearRecords();
    EXPECT_EQ(Number("ini_read_real", {"s", "k", 3.0}), 3);
    EXPECT_TRUE(HasError(Errors(), "Trying to read from undefined INI file"));
    for (const char* name : {"ini_key_delete", "ini_section_delete"}) {
        ClearRecords();
        Call(name, {"s", "k"});
        EXPECT_TRUE(HasError(Errors(), "Trying to change undefined INI file")) << name;
    }
}

TEST_F(IniBuiltins, FilesAreReadFromAndWrittenToTheSaveArea)
{
    Call("ini_open", {"cfg/game.ini"});  // missing: an empty INI
    Call("ini_write_string", {"player", "name", "Ash \"the\" Drifter"});
    Call("ini_write_real", {"player", "score", 12.0});
    EXPECT_FALSE(std::filesystem::exists(Saved("cfg/game.ini")));
    Call("ini_close");
    const std::string written = "[player]\r\nscore=\"12.000000\"\r\nname=\"Ash \"\"the\"\" Drifter\"\r\n";
    EXPECT_EQ(ReadBytes(Saved("cfg/game.ini")), written);

    Call("ini_open", {"cfg/game.ini"});
    EXPECT_EQ(Text("ini_read_string", {"player", "name", ""}), "Ash \"the\" Drifter");
    EXPECT_EQ(Number("ini_read_real", {"player", "score", 0.0}), 12);
    // Opening another INI closes this one.
    Call("ini_open", {"flush.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(ReadBytes(Saved("flush.ini")), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Number("ini_section_exists", {"SYSTEM_COMMAND"}), 0);

    // A file shipped in the bundle is read, and written back into the save
    // area only.
    formats_test::WriteBytes(m_bundle / "shipped.ini", "[s]\nk=shipped\n");
    Call("ini_open", {"shipped.ini"});
    EXPECT_EQ(Text("ini_read_string", {"s", "k", ""}), "shipped");
    Call("ini_write_string", {"s", "k", "changed"});
    Call("ini_close");
    EXPECT_EQ(ReadBytes(m_bundle / "shipped.ini"), "[s]\nk=shipped\n");
    EXPECT_EQ(ReadBytes(Saved("shipped.ini")), "[s]\r\nk=\"changed\"\r\n");

    // An INI made from text is never written.
    Call("ini_open_from_string", {"[x]\ny=1\n"});
    Call("ini_write_string", {"x", "y", "2"});
    Call("ini_close");
    EXPECT_EQ(ReadBytes(Saved("cfg/game.ini")), written);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(IniBuiltins, AFailedWriteIsReported)
{
    // A file where the INI's folder should be, and a name outside the save
    // area: neither can be written.
    WriteBytes(Saved("blocker"), "x");
    const char* const names[] = {"blocker/a.ini", "../../outside.ini"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ClearRecords();
        Call("ini_open", {name});
        Call("ini_write_string", {"s", "k", "v"});
        EXPECT_EQ(Text("ini_close"), "[s]\r\nk=\"v\"\r\n");
        EXPECT_TRUE(HasError(Errors(), std::string("Unable to write INI file ") + name));
    }
    EXPECT_FALSE(std::filesystem::exists(Folder() / "outside.ini"));

    ClearRecords();
    Call("ini_open", {"blocker/b.ini"});
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_TRUE(HasError(Errors(), "Unable to write INI file blocker/b.ini"));
}

}  // namespace
