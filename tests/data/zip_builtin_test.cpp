// zip_unzip: archives made by the real zip tool extracted into the save
// area; entries and target folders that would leave it refused; damaged
// archives and entries that cannot be written reported as failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats_test_fixture.h"

namespace {

namespace fs = std::filesystem;
using formats_test::FormatsFixture;
using formats_test::ReadBytes;
using formats_test::WriteBytes;

class ZipBuiltin : public FormatsFixture {
protected:
    // An archive made by the zip tool from a small tree (a folder entry, a
    // file, an executable script, an empty file and a top-level file),
    // stored without compression so that its data can be found and
    // damaged; placed in the save area as in/a.zip.
    std::string MakeArchive()
    {
        const fs::path tree = Folder() / "tree";
        WriteBytes(tree / "data" / "a.txt", "alpha");
        WriteBytes(tree / "data" / "run.sh", "#!/bin/sh\n");
        fs::permissions(tree / "data" / "run.sh", static_cast<fs::perms>(0755));
        WriteBytes(tree / "empty.txt", "");
        WriteBytes(tree / "top.txt", "top");
        const fs::path archive = Folder() / "a.zip";
        const std::string command =
            "cd '" + tree.string() + "' && zip -q -0 -r '" + archive.string() + "' data empty.txt top.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << "the zip tool (Debian package zip) is needed";
        const std::string bytes = ReadBytes(archive);
        WriteBytes(Saved("in/a.zip"), bytes);
        return bytes;
    }

    double Unzip(const std::string& archive, const std::string& folder)
    {
        return Number("zip_unzip", {archive.c_str(), folder.c_str()});
    }
};

TEST_F(ZipBuiltin, AnArchiveOfTheZipToolIsExtractedIntoTheSaveArea)
{
    MakeArchive();
    // data/, data/a.txt, data/run.sh, empty.txt, top.txt
    EXPECT_EQ(Unzip("in/a.zip", "out"), 5);
    EXPECT_EQ(ReadBytes(Saved("out/data/a.txt")), "alpha");
    EXPECT_EQ(ReadBytes(Saved("out/top.txt")), "top");
    EXPECT_FALSE(fs::exists(Saved("out/empty.txt")));
    struct stat info {};
    ASSERT_EQ(stat(Saved("out/data/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(ZipBuiltin, EntriesThatLeaveTheFolderAreRefused)
{
    WriteBytes(Saved("in/slip.zip"), ReadBytes(fs::path(TEST_DATA_DIR) / "zip_slip.zip"));
    fs::remove("/tmp/zip_slip_absolute.txt");
    // Refused entries are reported and still counted with the others.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Unzip("in/slip.zip", "out/inner"), 4);
    const std::string errors = testing::internal::GetCapturedStderr();
    for (const char* name : {"../escape.txt", "/tmp/zip_slip_absolute.txt", "a/../../escape2.txt"})
        EXPECT_NE(errors.find(std::string("UNZIP: entry ") + name + " refused"), std::string::npos) << name;
    EXPECT_EQ(ReadBytes(Saved("out/inner/ok.txt")), "fine");
    EXPECT_FALSE(fs::exists(Saved("out/escape.txt")));
    EXPECT_FALSE(fs::exists(Saved("escape2.txt")));
    EXPECT_FALSE(fs::exists(Saved("out/escape2.txt")));
    EXPECT_FALSE(fs::exists("/tmp/zip_slip_absolute.txt"));
}

TEST_F(ZipBuiltin, DamagedArchivesAreRefusedWithAMessage)
{
    const std::string good = MakeArchive();
    std::string badData = good;
    badData[badData.find("alpha")] = 'A';  // the stored data no longer matches its checksum
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"text.zip", "this is not an archive", false},
        {"cut.zip", good.substr(0, good.size() / 2), false},
        {"baddata.zip", badData, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        WriteBytes(Saved(std::string("in/") + c.name), c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Unzip(std::string("in/") + c.name, "damaged"), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be extracted"), std::string::npos);
        if (!c.opens)
            EXPECT_TRUE(m_debug.Contains("Unable to open ")) << m_debug.Text();
        else
            EXPECT_TRUE(m_debug.Contains("UNZIP: Failed to write compressed file entry")) << m_debug.Text();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Unzip("in/missing.zip", "damaged"), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(ZipBuiltin, ATargetOutsideTheSaveAreaIsRefused)
{
    MakeArchive();
    const fs::path elsewhere = Folder() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, Saved("link"));
    const std::string targets[] = {"../../outside", (Folder() / "absolute").string(), "link", "link/deeper"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Unzip("in/a.zip", target), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("outside the save area"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Folder() / "outside"));
    EXPECT_FALSE(fs::exists(Folder() / "absolute"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An entry that cannot be written makes the whole extraction fail, though
// the others are still written.
TEST_F(ZipBuiltin, AnEntryThatCannotBeWrittenFailsTheExtraction)
{
    MakeArchive();
    WriteBytes(Saved("out/data"), "a file where the folder should be");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Unzip("in/a.zip", "out"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m_debug.Contains("UNZIP: Failed to write compressed file entry :o"));
    EXPECT_EQ(ReadBytes(Saved("out/top.txt")), "top");
}

}  // namespace
