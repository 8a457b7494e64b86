// Image writing: PNG files in the save area that libpng and ImageMagick read
// back pixel for pixel, the refusal of names outside the save area, libpng
// failures that leave an existing file alone, and the bytes of in-memory BMP
// files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scoped_save_area.h"
#include "recording_console.h"
#include "data/save_area.h"
#include "image/image_write.h"
#include "config/save_paths.h"
#include "value/memory_manager.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder as the data home, so the save area lies inside it; the
// old environment comes back afterwards.
class ImageWrite : public ::testing::Test {
protected:
    test_support::ScopedSaveArea m_area{"image_write"};
    const fs::path& m_dir = m_area.Folder();
    const fs::path& m_saveArea = m_area.SaveArea();
    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_route{dbg_csol, m_console};
};

// A w x h image whose every byte tells where it is.
std::vector<uint8_t> Pattern(int w, int h)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 50);
            p[2] = static_cast<uint8_t>(200 - x - y);
            p[3] = static_cast<uint8_t>(255 - 30 * x);
        }
    return pixels;
}

// Decodes a PNG file with libpng into 8-bit RGBA, rows top first.
std::vector<uint8_t> DecodePNG(const fs::path& file, int* w, int* h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return pixels;
}

// ImageMagick's reading of a file: "x,y" -> the hex colour it prints
// ("RRGGBB" or "RRGGBBAA").
std::map<std::string, std::string> MagickPixels(const fs::path& file)
{
    std::map<std::string, std::string> pixels;
    const std::string command = "convert '" + file.string() + "' txt:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return pixels;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text = line;
        const size_t colon = text.find(':');
        const size_t hash = text.find('#');
        if (text[0] == '#' || colon == std::string::npos || hash == std::string::npos) continue;
        const size_t end = text.find_first_of(" \n", hash);
        pixels[text.substr(0, colon)] = text.substr(hash + 1, end - hash - 1);
    }
    pclose(pipe);
    return pixels;
}

std::string Hex(const uint8_t* bytes, int count)
{
    std::string text;
    char part[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += part;
    }
    return text;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ImageWrite, PngDecodesBackIdentical)
{
    const int w = 5, h = 3;
    const std::vector<uint8_t> pixels = Pattern(w, h);
    ASSERT_TRUE(WritePNG32("shot.png", pixels.data(), w, h));
    const fs::path file = m_saveArea / "shot.png";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(m_console.lines.empty()) << m_console.Text();

    int dw = 0, dh = 0;
    EXPECT_EQ(DecodePNG(file, &dw, &dh), pixels);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);

    // ImageMagick reads the same pixels: the first row is the top.
    const std::map<std::string, std::string> magick = MagickPixels(file);
    ASSERT_EQ(magick.size(), static_cast<size_t>(w * h));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 2}, std::pair{3, 1}}) {
        const std::string at = std::to_string(x) + "," + std::to_string(y);
        EXPECT_EQ(magick.at(at), Hex(&pixels[(static_cast<size_t>(y) * w + x) * 4], 4)) << at;
    }
}

TEST_F(ImageWrite, PngFoldersOnTheWayAreMade)
{
    const std::vector<uint8_t> pixels = Pattern(2, 2);
    ASSERT_TRUE(WritePNG32("shots/today/a.png", pixels.data(), 2, 2));
    EXPECT_TRUE(fs::is_regular_file(m_saveArea / "shots" / "today" / "a.png"));
    // Writing again replaces the file.
    const std::vector<uint8_t> other = Pattern(3, 1);
    ASSERT_TRUE(WritePNG32("shots/today/a.png", other.data(), 3, 1));
    int w = 0, h = 0;
    EXPECT_EQ(DecodePNG(m_saveArea / "shots" / "today" / "a.png", &w, &h), other);
}

TEST_F(ImageWrite, NamesOutsideTheSaveAreaAreRefused)
{
    const std::vector<uint8_t> pixels = Pattern(2, 2);
    const std::string outside = (m_dir / "outside.png").string();
    const char* names[] = {"../outside.png", "a/../../outside.png", "..", outside.c_str(), ""};
    for (const char* name : names) {
        EXPECT_FALSE(WritePNG32(name, pixels.data(), 2, 2)) << name;
    }
    EXPECT_FALSE(WritePNG32(nullptr, pixels.data(), 2, 2));
    EXPECT_FALSE(fs::exists(m_dir / "outside.png"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "outside.png"));
    // A ".." inside a longer name is an ordinary name.
    EXPECT_TRUE(WritePNG32("a..b.png", pixels.data(), 2, 2));
    EXPECT_TRUE(fs::exists(m_saveArea / "a..b.png"));
}

// With no save area installed (a program that never starts the runtime) a
// PNG has nowhere to go: refused, with its line, and nothing written.
TEST_F(ImageWrite, PngWithoutSaveAreaIsRefused)
{
    const std::vector<uint8_t> pixels = Pattern(2, 2);
    struct Restore {
        ~Restore() { SetSaveAreaLookups(sysGetFilePrePend, sysGetSavePrePend); }
    } restore;
    SetSaveAreaLookups(nullptr, nullptr);
    EXPECT_FALSE(WritePNG32("shot.png", pixels.data(), 2, 2));
    EXPECT_TRUE(m_console.Contains("\"shot.png\" is not a file name in the save area")) << m_console.Text();
    EXPECT_FALSE(fs::exists(m_saveArea / "shot.png"));
    EXPECT_FALSE(fs::exists("shot.png"));
}

TEST_F(ImageWrite, PngFailureReportsAndLeavesTheOldFile)
{
    const fs::path file = m_saveArea / "kept.png";
    std::ofstream(file) << "old contents";
    // Wider than libpng accepts: the header cannot be written. Only the
    // first row pointer is formed, so one pixel of storage is enough.
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(WritePNG32("kept.png", pixel, 2000000, 1));
    EXPECT_TRUE(m_console.Has("[write_png_file] Error during writing header\n")) << m_console.Text();
    EXPECT_EQ(ReadAll(file), "old contents");

    // Nothing to write.
    EXPECT_FALSE(WritePNG32("none.png", nullptr, 2, 2));
    EXPECT_FALSE(WritePNG32("none.png", pixel, 0, 1));
    EXPECT_FALSE(WritePNG32("none.png", pixel, 1, -1));
    EXPECT_FALSE(fs::exists(m_saveArea / "none.png"));
}

uint32_t U32At(const uint8_t* bmp, int offset)
{
    return uint32_t(bmp[offset]) | uint32_t(bmp[offset + 1]) << 8 | uint32_t(bmp[offset + 2]) << 16 |
           uint32_t(bmp[offset + 3]) << 24;
}

TEST_F(ImageWrite, BmpHeaderAndPaddedRowsBottomUp)
{
    // 3 x 2 pixels of 4 bytes, in the file's byte order: blue, green, red, x.
    const uint8_t pixels[] = {
        0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xAA, 0x07, 0x08, 0x09, 0xAA,  // top row
        0x11, 0x12, 0x13, 0xAA, 0x14, 0x15, 0x16, 0xAA, 0x17, 0x18, 0x19, 0xAA,  // bottom row
    };
    int length = -1;
    uint8_t* bmp = CreateBMP(pixels, 3, 2, &length, 4);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(length, 78);
    const uint8_t expected[78] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // information header
        0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0, 0, 0,  // the bottom row first
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0,
    };
    EXPECT_EQ(std::vector<uint8_t>(bmp, bmp + length), std::vector<uint8_t>(expected, expected + 78));

    // ImageMagick reads it as the image it was: bytes 0, 1, 2 are blue,
    // green, red, and the top row is on top.
    const fs::path file = m_dir / "image.bmp";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp), length);
    MemoryManager::Free(bmp);
    const std::map<std::string, std::string> magick = MagickPixels(file);
    ASSERT_EQ(magick.size(), 6u);
    EXPECT_EQ(magick.at("0,0"), "030201");
    EXPECT_EQ(magick.at("2,0"), "090807");
    EXPECT_EQ(magick.at("1,1"), "161514");
}

TEST_F(ImageWrite, BmpOfThreeBytePixelsAndRefusals)
{
    // 2 x 1 pixels of 3 bytes: a row of 6 bytes padded to 8.
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    int length = 0;
    uint8_t* bmp = CreateBMP(pixels, 2, 1, &length, 3);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(length, 62);
    EXPECT_EQ(U32At(bmp, 2), 62u);
    EXPECT_EQ(U32At(bmp, 34), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bmp + 54, bmp + 62), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
    MemoryManager::Free(bmp);

    // Fewer than three bytes a pixel would read past the image; no sides,
    // no image; a file past the format's 32-bit sizes cannot be made.
    struct Case {
        int w, h, bytes;
    };
    for (const Case& c : {Case{2, 1, 2}, Case{0, 1, 3}, Case{1, -1, 4}, Case{70000, 70000, 4}}) {
        length = -1;
        EXPECT_EQ(CreateBMP(pixels, c.w, c.h, &length, c.bytes), nullptr) << c.w << "x" << c.h << " " << c.bytes;
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(CreateBMP(nullptr, 1, 1, &length, 4), nullptr);
}

}  // namespace
