// In-memory files: read whole at the open, worked on in memory, written back
// to the save area at the close of a writable one.
#include "data/qx_file.h"

#include "file_area_fixture.h"

namespace {

using namespace file_test;
using QxFile = FileArea;

TEST_F(QxFile, AByteOrderMarkIsSkippedInTextModeOnly)
{
    Put(m_save / "bom.txt", "\xEF\xBB\xBFhi");
    const std::string path = (m_save / "bom.txt").string();
    for (const auto& [mode, cursor] : {std::pair{"rt", 3}, std::pair{"rb", 0}}) {
        SCOPED_TRACE(mode);
        _QXFILE* file = LoadSave::fopen(path.c_str(), mode);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(LoadSave::ftell(file), cursor);
        // The seek gives back the new position, counted from the file's first byte. The three mark
        // bytes stay in the data, so the end is 3 + 2 = 5 in both modes and only the starting
        // cursor differs.
        EXPECT_EQ(LoadSave::fseek(file, 0, 2), 5);
        EXPECT_EQ(LoadSave::ftell(file), 5);
        EXPECT_TRUE(LoadSave::qxfeof(file));
        EXPECT_TRUE(LoadSave::fclose(file));
    }
    EXPECT_EQ(LoadSave::fopen((m_save / "missing.txt").c_str(), "rt"), nullptr);
}

TEST_F(QxFile, WritesReachTheDiskAtTheCloseWithCrLf)
{
    const std::string path = (m_save / "sub" / "new.txt").string();
    _QXFILE* file = LoadSave::fopen(path.c_str(), "a");
    ASSERT_NE(file, nullptr);
    // The result counts the bytes stored, not the characters passed: the lone LF becomes CR LF, so
    // three characters give 4. The next line already has its CR, which is not doubled.
    EXPECT_EQ(LoadSave::fputs(file, "ab\n"), 4);
    EXPECT_EQ(LoadSave::fputs(file, "cd\r\n"), 4);
    EXPECT_EQ(LoadSave::fputs(file, "\n"), 2);
    EXPECT_EQ(LoadSave::fputs(file, ""), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(LoadSave::fclose(file));
    EXPECT_EQ(Get(path), "ab\r\ncd\r\n\r\n");

    // Appending keeps what is there and writes at the end.
    file = LoadSave::fopen(path.c_str(), "a+");
    ASSERT_NE(file, nullptr);
    // The three lines stored 4 + 4 + 2 bytes, so the cursor opens at 10, the end of the old
    // content.
    EXPECT_EQ(LoadSave::ftell(file), 10);
    LoadSave::fputs(file, "e");
    EXPECT_TRUE(LoadSave::fclose(file));
    EXPECT_EQ(Get(path), "ab\r\ncd\r\n\r\ne");

    // "w" starts empty whatever is there.
    file = LoadSave::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LoadSave::fseek(file, 0, 2), 0);
    EXPECT_TRUE(LoadSave::fclose(file));
    EXPECT_EQ(Get(path), "");
}

TEST_F(QxFile, ACloseThatCannotWriteReportsFailure)
{
    // The name maps outside the save area: the data cannot be kept.
    _QXFILE* file = LoadSave::fopen((Outside() / "lost.txt").c_str(), "w");
    // The open succeeds even for a name that cannot be saved. Only the result of the close tells
    // the caller that the data was lost.
    ASSERT_NE(file, nullptr);
    LoadSave::fputs(file, "data");
    EXPECT_FALSE(LoadSave::fclose(file));
    EXPECT_FALSE(fs::exists(Outside() / "lost.txt"));
}

TEST_F(QxFile, ReadsBytesNumbersAndSeeks)
{
    // Eight bytes: E9 at 0, 01 at 1, spaces at 2 and 3, "3.5" at 4 to 6 and "x" at 7. The offsets
    // below rest on this layout.
    Put(m_save / "data.bin", std::string("\xE9\x01", 2) + "  3.5x");
    _QXFILE* file = LoadSave::fopen((m_save / "data.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Bytes come back signed: 0xE9 is 233, and 233 - 256 = -23.
    EXPECT_EQ(LoadSave::fgetc(file), -23);
    EXPECT_EQ(LoadSave::fgetc(file), 1);
    double number = 0;
    // The two spaces are skipped but not counted: the cursor goes from 2 to 7, yet the result is
    // the 3 characters of the number.
    EXPECT_EQ(LoadSave::freadreal(file, &number), 3);
    EXPECT_EQ(number, 3.5);
    EXPECT_EQ(LoadSave::ftell(file), 7);
    EXPECT_FALSE(LoadSave::qxfeoln(file));
    EXPECT_EQ(LoadSave::fgetc(file), 'x');
    // At the end, 8, nothing is read, the number is set to 0 and the cursor stays, so the two
    // fgetc calls below reach 10.
    EXPECT_EQ(LoadSave::freadreal(file, &number), 0);
    EXPECT_EQ(number, 0);
    // Past the end each fgetc still moves the cursor on.
    EXPECT_EQ(LoadSave::fgetc(file), -1);
    EXPECT_EQ(LoadSave::fgetc(file), -1);
    EXPECT_EQ(LoadSave::ftell(file), 10);

    struct Case {
        int offset, origin, expected;
    };
    // The order matters, as origin 1 starts from the cursor the case before left: 2 + 3 = 5, then
    // 5 - 9 is held at 0. Origin 2 subtracts the offset from the size: 8 - 2 = 6, while 8 + 4 is
    // held at 8.
    for (const Case c : {Case{2, 0, 2}, Case{3, 1, 5}, Case{-9, 1, 0}, Case{2, 2, 6}, Case{-4, 2, 8},
                         Case{99, 2, 0}, Case{5, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << c.offset << "," << c.origin);
        EXPECT_EQ(LoadSave::fseek(file, c.offset, c.origin), c.expected);
    }
    // Zeroed so that the four bytes read end in a terminator for the string comparison.
    char bytes[16] = {};
    LoadSave::fseek(file, 4, 0);
    EXPECT_EQ(LoadSave::fread(bytes, 1, 16, file), 4);
    EXPECT_STREQ(bytes, "3.5x");
    EXPECT_EQ(LoadSave::fread(bytes, 1, 16, file), 0);
    EXPECT_TRUE(LoadSave::fclose(file));
}

TEST_F(QxFile, RawWritesOverwriteAndExtend)
{
    const std::string path = (m_save / "raw.bin").string();
    _QXFILE* file = LoadSave::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string big(100000, 'a');
    EXPECT_EQ(LoadSave::fwrite(big.data(), 1, static_cast<int>(big.size()), file), 100000);
    LoadSave::fseek(file, 1, 0);
    EXPECT_EQ(LoadSave::fwrite("bc", 1, 2, file), 2);
    // Two bytes past the end at 100000: the write that follows fills the gap with zeros and leaves
    // 100003 bytes.
    LoadSave::fseek(file, 100002, 0);
    EXPECT_EQ(LoadSave::fwrite("z", 1, 1, file), 1);
    EXPECT_TRUE(LoadSave::fclose(file));
    big.replace(1, 2, "bc");
    // The length is given because the leading zero bytes would otherwise end the literal at once.
    big += std::string("\0\0z", 3);
    EXPECT_EQ(Get(path), big);
}

}  // namespace
