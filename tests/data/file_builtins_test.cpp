// The file built-ins, called by name through the function table as game
// code calls them, on a temporary save area and bundle.
#include "data/builtins_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "data/file_support.h"
#include "ds_test_fixture.h"
#include "file_area_fixture.h"
#include "recording_console.h"
#include "runtime/builtins_process.h"
#include "value/console.h"

namespace {

using namespace file_test;

// Runs the file built-ins against the folders of FileArea. It records both consoles and replaces
// the exit handler, so that an error report becomes something a test can compare and does not end
// the program. Results are fetched by kind with Number, Text and NoResult, and reports with Errors
// and DebugHas.
class FileBuiltins : public FileArea {
protected:
    void SetUp() override
    {
        // The folders come first, since the built-ins work on them. The function table is emptied
        // before the file functions are registered, so a name resolves to what this set-up put
        // there.
        FileArea::SetUp();
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        test_support::ExitStatuses().clear();
        aborterror = false;
        FINALIZE_Code_Function();
        InitFileFunctions();
    }
    void TearDown() override
    {
        // Undone in the reverse order: the file functions are shut down while the table and the
        // folders still exist, and the temporary folder goes last.
        FINALIZE_Function_File();
        FINALIZE_Code_Function();
        aborterror = false;
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
        FileArea::TearDown();
    }

    QXRValue Call(const char* name, std::vector<QXRValue> args = {})
    {
        return ds_test::CallBuiltin(name, std::move(args));
    }
    double Number(const char* name, std::vector<QXRValue> args = {})
    {
        QXRValue r = Call(name, std::move(args));
        // A wrong kind is recorded as a failure with the built-in's name, but the call still
        // returns, so the rest of the test runs on.
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        return r.val;
    }
    std::string Text(const char* name, std::vector<QXRValue> args = {})
    {
        QXRValue r = Call(name, std::move(args));
        // The marker keeps a result of the wrong kind apart from an empty text, which many of
        // these built-ins return at the end of a file or a search.
        if (KIND_RValue(&r) != VALUE_STRING) return "<not a string>";
        return r.pRefString != nullptr && r.pRefString->get() != nullptr ? r.pRefString->get() : "";
    }
    std::vector<std::string> Errors()
    {
        // Taking the messages also empties the release console and lowers the abort flag. Each
        // call therefore reports what happened since the one before, and comparing with an empty
        // list also resets the state for the next step.
        std::vector<std::string> errors = test_support::ErrorMessages(m_release.lines);
        m_release.lines.clear();
        aborterror = false;
        return errors;
    }
    // Unlike the error reports, debug lines are not cleared between checks. A match may come from
    // any earlier call in the same test, so the text looked for has to be particular to the call
    // under test.
    bool DebugHas(const std::string& part) const { return m_debug.Contains(part); }
    // True when the built-in left its result as it came: undefined.
    bool NoResult(const char* name, std::vector<QXRValue> args)
    {
        // CallBuiltin starts with an undefined result, so an undefined one here means the built-in
        // set nothing. Some refusals show in this way and not as 0 or -1.
        QXRValue r = Call(name, std::move(args));
        return KIND_RValue(&r) == VALUE_UNDEFINED;
    }

    // Declared before the routes that refer to them, because members are built in this order and
    // destroyed in reverse: the consoles are back in place before the recorders go away.
    test_support::RecordingConsole m_release;
    test_support::RecordingConsole m_debug;

private:
    test_support::ConsoleRoute m_releaseRoute{rel_csol, m_release};
    test_support::ConsoleRoute m_debugRoute{dbg_csol, m_debug};
};

using Strings = std::vector<std::string>;

TEST_F(FileBuiltins, EveryNameResolvesAndRuns)
{
    // One text file and one binary file for the opens that need something to be there; the other
    // files are made by the cases themselves.
    Put(m_save / "t.txt", "1\n");
    Put(m_save / "b.bin", "B");
    struct Case {
        const char* name;
        std::vector<QXRValue> args;
    };
    // Every file built-in; id 1 is the file the open before it made.
    const Case cases[] = {
        {"file_bin_open", {"b.bin", 2}},
        {"file_bin_position", {1}},
        {"file_bin_size", {1}},
        {"file_bin_seek", {1, 0}},
        {"file_bin_read_byte", {1}},
        {"file_bin_write_byte", {1, 7}},
        {"file_bin_rewrite", {1}},
        {"file_bin_close", {1}},
        {"file_text_open_from_string", {"x"}},
        {"file_text_close", {1}},
        {"file_text_open_read", {"t.txt"}},
        {"file_text_read_string", {1}},
        {"file_text_readln", {1}},
        {"file_text_read_real", {1}},
        {"file_text_eof", {1}},
        {"file_text_eoln", {1}},
        {"file_text_close", {1}},
        {"file_text_open_write", {"w.txt"}},
        {"file_text_write_string", {1, "s"}},
        {"file_text_write_real", {1, 1}},
        {"file_text_writeln", {1}},
        {"file_text_close", {1}},
        {"file_text_open_append", {"w.txt"}},
        {"file_text_close", {1}},
        {"file_open_write", {"o.txt"}},
        {"file_write_string", {"s"}},
        {"file_write_real", {1}},
        {"file_writeln", {}},
        {"file_open_append", {"o.txt"}},
        {"file_close", {}},
        {"file_open_read", {"o.txt"}},
        {"file_read_string", {}},
        {"file_readln", {}},
        {"file_read_real", {}},
        {"file_eof", {}},
        {"file_close", {}},
        {"file_exists", {"o.txt"}},
        {"file_copy", {"o.txt", "c.txt"}},
        {"file_rename", {"c.txt", "r.txt"}},
        {"file_delete", {"r.txt"}},
        {"directory_create", {"d"}},
        {"directory_exists", {"d"}},
        {"directory_destroy", {"d"}},
        {"file_find_first", {"*.txt", 0}},
        {"file_find_next", {}},
        {"file_find_close", {}},
        {"file_attributes", {"o.txt", 0}},
        {"filename_name", {"a/b.c"}},
        {"filename_path", {"a/b.c"}},
        {"filename_dir", {"a/b.c"}},
        {"filename_drive", {"a/b.c"}},
        {"filename_ext", {"a/b.c"}},
        {"filename_change_ext", {"a/b.c", ".d"}},
    };
    // The list is one script, not a set of independent cases. An open gets id 1 because the file
    // before it was closed, and o.txt is written before it is copied to c.txt, renamed to r.txt
    // and deleted. Moving or removing an entry can break the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(c.name, c.args);
        // A name without a function behind it would leave this text on the debug console. Since
        // that console is not cleared, the first entry to fail is the one that matters.
        EXPECT_FALSE(DebugHas("not available")) << c.name;
        EXPECT_EQ(Errors(), Strings{}) << c.name;
    }
    // The "s" is followed by the real 1 with a space after it, then by the line end. The later
    // append wrote nothing and so changed nothing.
    EXPECT_EQ(Get(m_save / "w.txt"), "s1 \r\n");
}

TEST_F(FileBuiltins, TextFilesRoundTripWithCrLf)
{
    // The folder "notes" does not exist yet; writing the file creates it.
    const double id = Number("file_text_open_write", {"notes/a.txt"});
    ASSERT_GE(id, 1);
    Call("file_text_write_string", {id, "hello"});
    Call("file_text_writeln", {id});
    // A real is followed by one space, which is why "2.5 " stands before "two" in the file. In the
    // text after it, the bare line feed is written out as carriage return and line feed.
    Call("file_text_write_real", {id, 2.5});
    Call("file_text_write_string", {id, "two\nlines"});
    // Written text is held back until the file is closed, so nothing is on disk at this point.
    EXPECT_FALSE(fs::exists(m_save / "notes" / "a.txt"));
    Call("file_text_close", {id});
    EXPECT_EQ(Get(m_save / "notes" / "a.txt"), "hello\r\n2.5 two\r\nlines");

    const double in = Number("file_text_open_read", {"notes/a.txt"});
    ASSERT_GE(in, 1);
    // Reading a string stops in front of the line end and leaves it there. The end-of-line check
    // is therefore true, and the readln that follows returns just the two line-end characters.
    EXPECT_EQ(Text("file_text_read_string", {in}), "hello");
    EXPECT_EQ(Number("file_text_eoln", {in}), 1);
    EXPECT_EQ(Text("file_text_readln", {in}), "\r\n");
    // Reading the real stops right after 2.5, so the space written behind it is still the first
    // character of the next readln.
    EXPECT_EQ(Number("file_text_read_real", {in}), 2.5);
    EXPECT_EQ(Text("file_text_readln", {in}), " two\r\n");
    EXPECT_EQ(Number("file_text_eof", {in}), 0);
    // The last line has no line end, so readln returns the bare text. The end of the file is
    // reached with it, and later reads give empty texts without an error.
    EXPECT_EQ(Text("file_text_readln", {in}), "lines");
    EXPECT_EQ(Number("file_text_eof", {in}), 1);
    EXPECT_EQ(Text("file_text_readln", {in}), "");
    EXPECT_EQ(Text("file_text_read_string", {in}), "");
    Call("file_text_close", {in});

    // Appending to a shipped file appends to a copy in the save area.
    Put(m_bundle / "log.txt", "shipped\r\n");
    const double log = Number("file_text_open_append", {"log.txt"});
    ASSERT_GE(log, 1);
    Call("file_text_write_string", {log, "more"});
    Call("file_text_close", {log});
    EXPECT_EQ(Get(m_save / "log.txt"), "shipped\r\nmore");
    EXPECT_EQ(Get(m_bundle / "log.txt"), "shipped\r\n");
    EXPECT_EQ(Errors(), Strings{});
}

TEST_F(FileBuiltins, LineReadsStopWhereThePartSays)
{
    const double id = Number("file_text_open_from_string", {"a\r\nb"});
    ASSERT_GE(id, 1);
    EXPECT_EQ(Text("file_text_read_string", {id}), "a");
    EXPECT_EQ(Text("file_text_readln", {id}), "\r\n");
    EXPECT_EQ(Text("file_text_readln", {id}), "b");
    EXPECT_EQ(Text("file_text_readln", {id}), "");
    Call("file_text_close", {id});

    // A number where a text is expected gives -1 and a debug line; it does not raise an error
    // report.
    EXPECT_EQ(Number("file_text_open_from_string", {5}), -1);
    EXPECT_TRUE(DebugHas("ERROR!!! :: wrong type for filename"));
    EXPECT_EQ(Number("file_text_open_read", {"missing.txt"}), -1);
    EXPECT_TRUE(DebugHas("ERROR!!! :: Failed to open file: missing.txt"));

    struct Case {
        const char* name;
        std::vector<QXRValue> args;
        const char* message;
    };
    // Open, but for reading. Writing to this id shows that a write checks how the file was opened
    // and not just that the slot is in use.
    const double reading = Number("file_text_open_from_string", {"x"});
    const Case cases[] = {
        {"file_text_read_string", {0}, "File is not opened for reading."},
        {"file_text_readln", {32}, "File is not opened for reading."},
        {"file_text_eof", {7}, "File is not opened for reading."},
        {"file_text_write_string", {reading, "x"}, "File not opened for writing."},
        {"file_text_writeln", {-1}, "File not opened for writing."},
        {"file_text_close", {40}, "Trying to close text file that has not been opened."},
        {"file_bin_read_byte", {3}, "File is not opened."},
        {"file_bin_rewrite", {3}, "Trying to rewrite unopened file."},
        {"file_bin_close", {3}, "Trying to close unopened file."},
        {"file_read_string", {}, "File not opened for reading."},
        {"file_eof", {}, "File is not opened for reading."},
        {"file_write_real", {}, "File not opened for writing."},
    };
    // Empties the record, so that the first case is compared with its own message alone.
    Errors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(c.name, c.args);
        // Exactly one report is expected for each call. The ids cover both ends: 0, -1, 32 and 40
        // lie outside the slots 1 to 31, while 7 and 3 are within them but not open.
        EXPECT_EQ(Errors(), Strings{c.message});
    }
}

TEST_F(FileBuiltins, ThirtyOneFilesOfEachKindAtOnce)
{
    // Opening one file of each kind per round and getting the same number twice shows that text
    // and binary files count their slots separately.
    for (int i = 1; i <= 31; ++i) {
        EXPECT_EQ(Number("file_text_open_from_string", {"x"}), i);
        EXPECT_EQ(Number("file_bin_open", {("b" + std::to_string(i)).c_str(), 1}), i);
    }
    EXPECT_EQ(Errors(), Strings{});
    EXPECT_EQ(Number("file_text_open_from_string", {"x"}), -1);
    EXPECT_EQ(Number("file_bin_open", {"b32", 1}), -1);
    // The parentheses around the list are needed: the comma inside the braces would otherwise
    // split the macro's arguments.
    EXPECT_EQ(Errors(), (Strings{"Cannot open another file (maximum exceeded).",
                                 "Cannot open another file (maximum exceeded)."}));
    // The lowest closed slot is used again.
    Call("file_text_close", {5});
    EXPECT_EQ(Number("file_text_open_from_string", {"x"}), 5);
}

TEST_F(FileBuiltins, BinaryFilesRoundTrip)
{
    const double out = Number("file_bin_open", {"bin/data.bin", 1});
    ASSERT_GE(out, 1);
    // Each number is cut to its low byte: 300 is 256 + 44 and is stored as 44, or 0x2c, and -1 is
    // stored as 255.
    for (int b : {0, 1, 127, 128, 255, 300, -1}) Call("file_bin_write_byte", {out, b});
    EXPECT_EQ(Number("file_bin_size", {out}), 7);
    EXPECT_EQ(Number("file_bin_position", {out}), 7);
    // The file was opened with mode 1 and stands at position 7, its end, so there is no byte to
    // give and the read is reported.
    Call("file_bin_read_byte", {out});
    EXPECT_EQ(Errors(), Strings{"Error reading byte."});
    Call("file_bin_close", {out});
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(Get(m_save / "bin" / "data.bin"), std::string("\x00\x01\x7f\x80\xff\x2c\xff", 7));

    const double in = Number("file_bin_open", {"bin/data.bin", 0});
    std::vector<double> bytes;
    for (int i = 0; i < 7; ++i) bytes.push_back(Number("file_bin_read_byte", {in}));
    EXPECT_EQ(bytes, (std::vector<double>{0, 1, 127, 128, 255, 44, 255}));
    // The eighth read of a seven-byte file returns 0, the same as a stored zero byte; the error
    // report is what tells them apart.
    EXPECT_EQ(Number("file_bin_read_byte", {in}), 0);
    EXPECT_EQ(Errors(), Strings{"Error reading byte."});
    Call("file_bin_write_byte", {in, 9});  // read-only: nothing happens
    // A negative position is moved up to the start of the file. Seeking to 3 then gives the fourth
    // byte, 0x80 or 128.
    Call("file_bin_seek", {in, -5});
    EXPECT_EQ(Number("file_bin_position", {in}), 0);
    Call("file_bin_seek", {in, 3});
    EXPECT_EQ(Number("file_bin_read_byte", {in}), 128);
    Call("file_bin_close", {in});
    EXPECT_EQ(Get(m_save / "bin" / "data.bin").size(), 7u);

    // Mode 2 keeps what is there; rewrite empties the file.
    const double both = Number("file_bin_open", {"bin/data.bin", 2});
    // Reading moves the position from 0 to 1, so the 65 written next replaces the second byte,
    // 0x01, with 0x41. The other six bytes stay.
    EXPECT_EQ(Number("file_bin_read_byte", {both}), 0);
    Call("file_bin_write_byte", {both, 65});
    Call("file_bin_close", {both});
    EXPECT_EQ(Get(m_save / "bin" / "data.bin"), std::string("\x00\x41\x7f\x80\xff\x2c\xff", 7));
    const double again = Number("file_bin_open", {"bin/data.bin", 2});
    Call("file_bin_rewrite", {again});
    Call("file_bin_write_byte", {again, 66});
    Call("file_bin_close", {again});
    EXPECT_EQ(Get(m_save / "bin" / "data.bin"), "B");

    EXPECT_EQ(Number("file_bin_open", {"missing.bin", 0}), -1);
    EXPECT_TRUE(DebugHas("Error opening binary file missing.bin"));
    EXPECT_EQ(Errors(), Strings{});
}

TEST_F(FileBuiltins, TheOlderTextFileLivesInTheSaveArea)
{
    // These older built-ins take no id: they work on one current file, so each open has to be
    // closed before the next. The real is written in ten columns with four decimals, and the line
    // ends in a bare line feed, unlike the numbered text files.
    Call("file_open_write", {"old/x.txt"});
    Call("file_write_string", {"abc"});
    Call("file_write_real", {1.5});
    Call("file_writeln");
    Call("file_close");
    EXPECT_EQ(Get(m_save / "old" / "x.txt"), "abc    1.5000\n");
    Call("file_open_append", {"old/x.txt"});
    Call("file_write_string", {"7 8"});
    Call("file_close");

    Call("file_open_read", {"old/x.txt"});
    EXPECT_EQ(Number("file_eof"), 0);
    EXPECT_EQ(Text("file_read_string"), "abc    1.5000");
    // The file now reads "abc    1.5000", a line end and "7 8". The real is taken from the second
    // line and stops after the 7, so the space and the 8 are left for readln.
    EXPECT_EQ(Number("file_read_real"), 7);
    EXPECT_EQ(Text("file_readln"), " 8");
    EXPECT_EQ(Text("file_readln"), "");
    EXPECT_EQ(Number("file_eof"), 1);
    Call("file_close");
    EXPECT_EQ(Errors(), Strings{});

    // Names that leave the save area open nothing and create nothing.
    for (const std::string& name : {std::string("../escape.txt"), (Outside() / "escape.txt").string()}) {
        SCOPED_TRACE(name);
        // One name climbs out with "..", the other is absolute. Both opens are refused with a
        // report, and the write after them shows that no current file was left open.
        Call("file_open_write", {name.c_str()});
        EXPECT_EQ(Errors(), Strings{"Error opening file for writing."});
        Call("file_open_append", {name.c_str()});
        EXPECT_EQ(Errors(), Strings{"Error opening file for appending."});
        Call("file_write_string", {"x"});
        EXPECT_EQ(Errors(), Strings{"File not opened for writing."});
    }
    EXPECT_FALSE(fs::exists(Folder() / "data" / "escape.txt"));
    EXPECT_FALSE(fs::exists(Outside() / "escape.txt"));
    Put(Outside() / "secret.txt", "secret");
    Call("file_open_read", {(Outside() / "secret.txt").c_str()});
    Call("file_read_string");
    // The open itself reports nothing when it is refused; the single message comes from the read
    // that follows.
    EXPECT_EQ(Errors(), Strings{"File not opened for reading."});
}

TEST_F(FileBuiltins, FilesAndFoldersStayInTheSaveArea)
{
    Put(m_bundle / "shipped.txt", "bundle");
    Put(m_save / "saved.txt", "save");
    Put(Outside() / "secret.txt", "secret");
    // Looking for a file covers both the save area and the bundle, but nothing outside them.
    EXPECT_EQ(Number("file_exists", {"shipped.txt"}), 1);
    EXPECT_EQ(Number("file_exists", {"saved.txt"}), 1);
    EXPECT_EQ(Number("file_exists", {(Outside() / "secret.txt").c_str()}), 0);
    EXPECT_EQ(Number("file_exists", {"../outside/secret.txt"}), 0);

    // Copying returns 0 for success and -1 for failure. The source may be a shipped file; the copy
    // goes to the save area, where the missing folder is created.
    EXPECT_EQ(Number("file_copy", {"shipped.txt", "copies/a.txt"}), 0);
    EXPECT_EQ(Get(m_save / "copies" / "a.txt"), "bundle");
    EXPECT_EQ(Number("file_copy", {(Outside() / "secret.txt").c_str(), "stolen.txt"}), -1);
    EXPECT_TRUE(DebugHas("Unable to open source file"));
    EXPECT_FALSE(fs::exists(m_save / "stolen.txt"));
    EXPECT_EQ(Number("file_copy", {"saved.txt", "../planted.txt"}), -1);
    EXPECT_TRUE(DebugHas("Unable to open destination file ../planted.txt"));

    EXPECT_EQ(Number("file_rename", {"copies/a.txt", "copies/b.txt"}), 1);
    EXPECT_EQ(Get(m_save / "copies" / "b.txt"), "bundle");
    // Three outcomes of a rename: 1 when it is done, 0 when the target is not allowed, and no
    // result at all when the source is not a file that may be moved. In the last two the source
    // stays where it is.
    EXPECT_EQ(Number("file_rename", {"copies/b.txt", "../moved.txt"}), 0);
    EXPECT_TRUE(fs::exists(m_save / "copies" / "b.txt"));
    EXPECT_TRUE(NoResult("file_rename", {(Outside() / "secret.txt").c_str(), "in.txt"}));
    EXPECT_EQ(Number("file_delete", {"copies/b.txt"}), 1);
    // A shipped file can be found and copied but not deleted. The result stays undefined, and the
    // file is checked again further down.
    EXPECT_TRUE(NoResult("file_delete", {"shipped.txt"}));
    EXPECT_TRUE(NoResult("file_delete", {(Outside() / "secret.txt").c_str()}));
    EXPECT_TRUE(fs::exists(m_bundle / "shipped.txt"));
    EXPECT_TRUE(fs::exists(Outside() / "secret.txt"));

    EXPECT_EQ(Number("directory_create", {"levels/one"}), 1);
    EXPECT_TRUE(fs::is_directory(m_save / "levels" / "one"));
    EXPECT_EQ(Number("directory_exists", {"levels"}), 1);
    fs::create_directories(m_bundle / "music");
    // The folder is stored as "music", so this lookup in the bundle does not depend on upper and
    // lower case.
    EXPECT_EQ(Number("directory_exists", {"Music"}), 1);
    EXPECT_EQ(Number("directory_exists", {"nothing"}), 0);
    EXPECT_EQ(Number("directory_create", {(Outside() / "made").c_str()}), 0);
    EXPECT_FALSE(fs::exists(Outside() / "made"));
    // The folder still holds "one": destroying a folder takes its contents with it. That is why
    // the refused calls below are checked by looking for a file inside the outside folder.
    Call("directory_destroy", {"levels"});
    EXPECT_FALSE(fs::exists(m_save / "levels"));
    Call("directory_destroy", {"../outside"});
    Call("directory_destroy", {Outside().c_str()});
    EXPECT_TRUE(fs::exists(Outside() / "secret.txt"));
    EXPECT_EQ(Number("file_attributes", {"saved.txt", 255}), 0);

    // A link inside the save area that points out is not followed.
    fs::create_directory_symlink(Outside(), m_save / "link");
    // The name itself stays inside the save area; it is the link that leads out. Checking the text
    // of a path would not be enough, so each kind of access is tried through the link: lookup,
    // text and binary writing, copying and destroying.
    EXPECT_EQ(Number("file_exists", {"link/secret.txt"}), 0);
    EXPECT_EQ(Number("file_text_open_write", {"link/planted.txt"}), -1);
    EXPECT_EQ(Number("file_bin_open", {"link/planted.bin", 1}), -1);
    EXPECT_EQ(Number("file_copy", {"link/secret.txt", "stolen.txt"}), -1);
    Call("directory_destroy", {"link"});
    EXPECT_TRUE(fs::exists(Outside() / "secret.txt"));
    EXPECT_FALSE(fs::exists(Outside() / "planted.txt"));
    // The refusals above show in results and debug lines, so no error report may have been raised.
    EXPECT_EQ(Errors(), Strings{});
}

TEST_F(FileBuiltins, FailedWritesAreReported)
{
    // Takes the nodes added below off the whitelist again when the test ends, so that later tests
    // do not inherit them.
    WhitelistScope scope;
    Put(m_save / "saved.txt", "save");
    // A full disk.
    AddToWhiteList(&g_pSaveWhitelist, "/dev/full", false);
    // On Linux this device can be opened, but writes to it fail for lack of space. The failure
    // therefore comes while copying, and the whitelist entry is needed for the name to get that
    // far.
    EXPECT_EQ(Number("file_copy", {"saved.txt", "/dev/full"}), -1);
    EXPECT_TRUE(DebugHas("Unable to open destination file /dev/full"));
    // A folder where no file can be made, the superuser included.
    AddToWhiteList(&g_pSaveWhitelist, "/proc", true);
    EXPECT_EQ(Number("file_copy", {"saved.txt", "/proc/ashen_copy.txt"}), -1);
    EXPECT_EQ(Number("directory_create", {"/proc/ashen_folder"}), 0);
    // A read-only folder of the save area.
    fs::create_directories(m_save / "locked");
    // Takes away write permission while leaving the folder readable. The superuser is not held
    // back by these bits, so the case is skipped for that user.
    chmod((m_save / "locked").c_str(), 0555);
    if (geteuid() == 0) {
        std::printf("skipping the read-only folder case: the superuser may write there\n");
    } else {
        EXPECT_EQ(Number("file_copy", {"saved.txt", "locked/x.txt"}), -1);
        EXPECT_EQ(Number("directory_create", {"locked/sub"}), 0);
    }
    // Write permission is given back before the fixture removes the temporary folder.
    chmod((m_save / "locked").c_str(), 0755);
}

TEST_F(FileBuiltins, SearchesJoinTheSaveAreaAndTheBundle)
{
    // The file a.txt lies in both areas and must be found once, while c.dat does not match the
    // pattern.
    Put(m_save / "a.txt", "");
    Put(m_save / "b.txt", "");
    Put(m_save / "c.dat", "");
    // The search returns this name with the two characters joined into one, C3 A9. Its place in
    // the list still follows the name on disk, which begins with a plain e and so sorts before
    // "sub.txt"; by the joined form it would come after it.
    Put(m_save / "e\xCC\x81.txt", "");  // e and a combining acute accent
    Put(m_bundle / "a.txt", "");
    Put(m_bundle / "d.txt", "");
    // A folder whose name matches is found as well, both with attributes 0 and with 255.
    fs::create_directories(m_save / "sub.txt");
    // Save-area matches in byte order, then the bundle's new ones.
    const Strings expected = {"a.txt", "b.txt", "\xC3\xA9.txt", "sub.txt", "d.txt"};
    for (int attributes : {0, 255}) {
        SCOPED_TRACE(attributes);
        Strings found;
        std::string name = Text("file_find_first", {"*.txt", attributes});
        // An empty name marks the end of a search. Asking again gives another empty name, both
        // before the search is closed and after it.
        while (!name.empty()) {
            found.push_back(name);
            name = Text("file_find_next");
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(Text("file_find_next"), "");
        Call("file_find_close");
        EXPECT_EQ(Text("file_find_next"), "");
    }
    EXPECT_EQ(Text("file_find_first", {"*.none", 0}), "");
    // Patterns that lead out of the save area, by climbing or by an absolute path, find nothing
    // and look the same as a pattern without matches.
    EXPECT_EQ(Text("file_find_first", {"../outside/*", 0}), "");
    EXPECT_EQ(Text("file_find_first", {(Outside() / "*").c_str(), 0}), "");
}

TEST_F(FileBuiltins, FileNameTexts)
{
    // Makes "found.txt" a name that can be located, in contrast to "nowhere.txt", for which the
    // folder comes back empty.
    Put(m_save / "found.txt", "");
    struct Case {
        const char* function;
        std::vector<QXRValue> args;
        std::string expected;
    };
    // A bare name takes its folder from where the file is found.
    const std::string saveFolder = m_save.string().substr(0, m_save.string().size() - 1);
    const Case cases[] = {
        {"filename_name", {"a/b/c.txt"}, "c.txt"},
        {"filename_name", {"c.txt"}, "c.txt"},
        {"filename_path", {"data/x.txt"}, "data/"},
        {"filename_dir", {"data/x.txt"}, "data"},
        {"filename_path", {"nowhere.txt"}, ""},
        {"filename_path", {"found.txt"}, saveFolder + "/"},
        {"filename_dir", {"found.txt"}, saveFolder},
        {"filename_drive", {"a/b.c"}, "a/b.c"},
        {"filename_ext", {"a/b.c.txt"}, ".txt"},
        {"filename_ext", {"readme"}, ""},
        {"filename_change_ext", {"a/b.c.txt", ".png"}, "a/b.c.png"},
        {"filename_change_ext", {"readme", "txt"}, "readme.txt"},
        {"filename_change_ext", {"readme", ".txt"}, "readme.txt"},
        {"filename_change_ext", {"readme", ""}, "readme"},
        {"filename_change_ext", {"a.b/c", ".x"}, "a.x"},
    };
    // The extension starts at the last dot, so "a/b.c.txt" gives ".txt" and becomes "a/b.c.png". A
    // new extension without a dot gets one, and an empty one adds nothing to "readme".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(Text(c.function, c.args), c.expected);
    }
}

}  // namespace
