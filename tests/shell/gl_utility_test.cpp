/*
 * Checks texture loading, full-screen blits and PVRTC uploads by running them in a headless GL
 * context and reading the results back. The fixture owns the context and one texture record, which
 * the load functions fill and TearDown frees. Blit tests load a red image, draw it over a blue
 * clear colour and count the pixels outside the expected rectangle. Loading tests read the texture
 * itself, relying on a successful load to leave it bound. Global state such as g_UsingGL2 and
 * g_pGameName is changed along the way and must be put back, since later tests in the process
 * share it.
 */
#include "shell/gl_utility.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gl_context.h"
#include "recording_console.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/pvrtc_upload.h"
#include "config/save_paths.h"
#include "image/pvrtc.h"

namespace {

using test_support::PackRGBA;

constexpr int kView = 400;
// Has to stay the same colour as the glClearColor call in SetUp, because WrongPixels compares the
// untouched part of the view with it.
const uint32_t kClear = PackRGBA(0, 0, 255, 255);
const uint32_t kRed = PackRGBA(255, 0, 0, 255);

// Rows are packed without padding. The bytes per pixel come from the size of sample; samples only
// sizes the reservation.
std::vector<uint8_t> Solid(int width, int height, int samples, std::vector<uint8_t> sample)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * samples);
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), sample.begin(), sample.end());
    return pixels;
}

// A PNG file image of one colour, written with libpng.
std::vector<uint8_t> SolidPng(int width, int height, png_uint_32 format, std::vector<uint8_t> sample)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    const std::vector<uint8_t> pixels = Solid(width, height, static_cast<int>(sample.size()), sample);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. The second call writes the file and
    // sets size to the bytes really used, hence the resize after it.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> png(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr));
    png.resize(size);
    return png;
}

// Level 0 of the bound 2D texture as RGBA bytes.
std::vector<uint8_t> BoundTexture(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Writes the whole level, so width and height must be those of the bound texture. Four bytes a
    // pixel keep each row a multiple of 4, so the default pack alignment adds no padding.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

class GlUtility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        // Each test has a context of its own.
        QXOpenGLUtility::contextLost();
        savedFlag = g_UsingGL2;
        glViewport(0, 0, kView, kView);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and without a context there
        // is no texture to free.
        if (gl.ok()) QXOpenGLUtility::freeTexture(&record);
        g_UsingGL2 = savedFlag;
    }

    void LoadRed(int width, int height)
    {
        const std::vector<uint8_t> pixels = Solid(width, height, 4, {255, 0, 0, 255});
        ASSERT_TRUE(QXOpenGLUtility::loadTextureImage(pixels.data(), width, height, 4, &record));
    }

    // Pixels of the view that differ from what a rectangle of red over the
    // clear colour gives (view coordinates, y from the top).
    int WrongPixels(int left, int top, int right, int bottom)
    {
        const std::vector<uint8_t> rgba = gl.ReadRGBA(0, 0, kView, kView);
        int wrong = 0;
        for (int row = 0; row < kView; ++row) {
            const int y = kView - 1 - row;  // the read-back starts at the bottom
            for (int x = 0; x < kView; ++x) {
                const uint8_t* p = rgba.data() + (static_cast<size_t>(row) * kView + x) * 4;
                // The right and bottom edges are exclusive: 100 to 300 covers rows 100 to 299. An
                // empty rectangle such as 0, 0, 0, 0 therefore demands the clear colour
                // everywhere.
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                if (PackRGBA(p[0], p[1], p[2], p[3]) != (inside ? kRed : kClear)) ++wrong;
            }
        }
        return wrong;
    }

    // Declared before record so that the context is built first and destroyed last.
    test_support::HeadlessGL gl{kView, kView};
    QXTextureRecord record;
    // The initial value matters only if SetUp stops before saving the real flag, as TearDown
    // writes this back regardless.
    int savedFlag = 1;
};

}  // namespace

TEST_F(GlUtility, ProportionalBlitFitsTheImageInBothPipelines)
{
    // The expected edges follow from the smaller of the two scales. For 100x200 these are 400/100
    // = 4 and 400/200 = 2, so the image becomes 200x400 and leaves (400 - 200) / 2 = 100 on the
    // left and right.
    struct Case {
        int flag;
        int width, height;
        int left, top, right, bottom;
    } cases[] = {
        {1, 400, 200, 0, 100, 400, 300},  // wide image: full width, half height, centred
        {0, 400, 200, 0, 100, 400, 300},  // margins of 100 at the top and the bottom
        {1, 100, 200, 100, 0, 300, 400},  // tall image: full height, half width
        {0, 100, 200, 100, 0, 300, 400},
        {1, 64, 64, 0, 0, 400, 400},      // same aspect: the whole view
        {0, 64, 64, 0, 0, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << ", " << c.width << "x" << c.height);
        // Without this, red from the case before would remain: a wide image paints the side
        // margins that a tall one must leave blue.
        glClear(GL_COLOR_BUFFER_BIT);
        LoadRed(c.width, c.height);
        g_UsingGL2 = c.flag;
        QXOpenGLUtility::renderFullScreenProportional(record, kView, kView);
        EXPECT_EQ(WrongPixels(c.left, c.top, c.right, c.bottom), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GlUtility, ProportionalBlitWithAnotherFlagDrawsNothing)
{
    LoadRed(400, 200);
    g_UsingGL2 = 2;
    QXOpenGLUtility::renderFullScreenProportional(record, kView, kView);
    EXPECT_EQ(WrongPixels(0, 0, 0, 0), 0);
}

TEST_F(GlUtility, ShaderBlitLeavesTheRenderersProgramAndBufferBound)
{
    // Plays the part of the renderer's vertex buffer. The blit may bind its own, but this one has
    // to be bound again afterwards.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    LoadRed(400, 200);
    g_UsingGL2 = 1;
    QXOpenGLUtility::renderFullScreenProportional(record, kView, kView);
    EXPECT_EQ(WrongPixels(0, 100, 400, 300), 0);
    // Starts at -1, which is neither a buffer name nor program 0, so a query that writes nothing
    // cannot pass.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(buffer));
    glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteBuffers(1, &buffer);
}

TEST_F(GlUtility, StretchedBlitCoversTheViewAndRestoresTheMatrices)
{
    LoadRed(400, 200);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps 0..1 to -1..1, giving a scale of 2 / (1 - 0) = 2 and an offset of -(1 + 0) / (1 - 0) =
    // -1. An identity matrix would have 1 and 0 there, so a blit that left one behind is noticed.
    glOrtho(0, 1, 0, 1, -1, 1);
    QXOpenGLUtility::renderFullScreen(record, kView, kView);
    EXPECT_EQ(WrongPixels(0, 0, 400, 400), 0);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The mode was GL_PROJECTION before the call, so the blit is expected to finish in modelview
    // mode, not in the mode it found.
    EXPECT_EQ(mode, GL_MODELVIEW);
    float projection[16];
    // GL returns matrices column by column: element 0 is the x scale and element 12 the x offset.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f);  // the ortho set above
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
}

TEST_F(GlUtility, SamplesPerPixelChooseTheUploadFormat)
{
    // 3x2 images: rows of 3, 6 or 9 bytes are not 4-byte aligned.
    struct Case {
        int samples;
        std::vector<uint8_t> sample;
        uint8_t expected[4];
    } cases[] = {
        {1, {128}, {128, 128, 128, 255}},          // luminance: grey
        {2, {200, 100}, {200, 200, 200, 100}},     // luminance and alpha
        {3, {10, 20, 30}, {10, 20, 30, 255}},      // RGB
        {4, {10, 20, 30, 40}, {10, 20, 30, 40}},   // RGBA
        {5, {50, 50, 50, 50, 50}, {50, 50, 50, 255}},  // other counts: 3 bytes a pixel, RGB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples");
        // Under the default 4-byte unpack alignment, the second RGB row would be read from byte 12
        // instead of 9 and end at 21, past the 18 bytes supplied.
        const std::vector<uint8_t> pixels = Solid(3, 2, c.samples, c.sample);
        ASSERT_TRUE(QXOpenGLUtility::loadTextureImage(pixels.data(), 3, 2, c.samples, &record));
        EXPECT_NE(record.id, 0u);
        EXPECT_EQ(record.width, 3);
        EXPECT_EQ(record.height, 2);
        const std::vector<uint8_t> rgba = BoundTexture(3, 2);
        for (size_t i = 0; i < rgba.size(); ++i) ASSERT_EQ(rgba[i], c.expected[i % 4]) << "byte " << i;
    }
}

TEST_F(GlUtility, PngDataIsDecodedWithItsOwnChannels)
{
    const std::vector<uint8_t> grey = SolidPng(5, 3, PNG_FORMAT_GRAY, {77});
    ASSERT_TRUE(QXOpenGLUtility::loadTextureData(grey.data(), grey.size(), &record));
    EXPECT_EQ(record.width, 5);
    EXPECT_EQ(record.height, 3);
    EXPECT_EQ(BoundTexture(5, 3), Solid(5, 3, 4, {77, 77, 77, 255}));

    // Colours of 1, 2 and 3 under an alpha of 4 also show that nothing is premultiplied, which
    // would round them to 0.
    const std::vector<uint8_t> rgba = SolidPng(2, 2, PNG_FORMAT_RGBA, {1, 2, 3, 4});
    ASSERT_TRUE(QXOpenGLUtility::loadTextureData(rgba.data(), rgba.size(), &record));
    EXPECT_EQ(BoundTexture(2, 2), Solid(2, 2, 4, {1, 2, 3, 4}));
}

TEST_F(GlUtility, UndecodableDataGivesAnEmptyRecord)
{
    std::vector<uint8_t> truncated = SolidPng(8, 8, PNG_FORMAT_RGB, {1, 2, 3});
    truncated.resize(truncated.size() / 2);
    // Asks for the spare capacity to be released, so that a read beyond the cut leaves the
    // allocation and a memory checker can see it.
    truncated.shrink_to_fit();
    std::vector<uint8_t> garbage(100, 0x42);
    for (const std::vector<uint8_t>* data : {&truncated, &garbage}) {
        // Fills the record first, so the zeros checked below must come from the failed load.
        LoadRed(4, 4);
        EXPECT_FALSE(QXOpenGLUtility::loadTextureData(data->data(), data->size(), &record));
        EXPECT_EQ(record.width, 0);
        EXPECT_EQ(record.height, 0);
        EXPECT_EQ(record.id, 0u);
    }
    EXPECT_FALSE(QXOpenGLUtility::loadTextureData(nullptr, 0, &record));
    EXPECT_EQ(record.id, 0u);
}

TEST_F(GlUtility, FilesAreFoundAtTheirPathOrInTheGameFolder)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gl_utility_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = SolidPng(6, 4, PNG_FORMAT_RGB, {9, 8, 7});
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(folder / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    const std::string direct = (folder / "splash.png").string();
    ASSERT_TRUE(QXOpenGLUtility::loadTextureFile(direct.c_str(), &record));
    EXPECT_EQ(record.width, 6);
    EXPECT_EQ(record.height, 4);

    // Not at the given path: the file of that name beside the game data file.
    std::string game = (folder / "game.ios").string();
    char* savedName = g_pGameName;
    // Points into the local string game, so the old pointer must be restored before that string
    // goes away. The checks in between are EXPECTs, which let the test run on to the restoring
    // lines.
    g_pGameName = game.data();
    g_InitFilePathBuffer = false;  // the game folder is worked out again
    EXPECT_TRUE(QXOpenGLUtility::loadTextureFile("no/such/folder/splash.png", &record));
    EXPECT_EQ(record.width, 6);
    EXPECT_FALSE(QXOpenGLUtility::loadTextureFile("no/such/folder/missing.png", &record));
    EXPECT_EQ(record.width, 0);
    EXPECT_EQ(record.id, 0u);
    g_pGameName = savedName;
    // Makes later users work the folder out again instead of keeping the one removed below.
    g_InitFilePathBuffer = false;

    std::filesystem::remove_all(folder);
}

TEST_F(GlUtility, UploadDecompressesInTheModeTheHeaderNames)
{
    // A 16x8 image takes 16 * 8 * 4 / 8 = 64 bytes at 4 bits per pixel and 32 at 2, so one payload
    // serves both modes.
    std::vector<uint8_t> payload(64);
    uint32_t v = 99;
    // A generator with a fixed seed gives varied but repeatable bytes.
    for (uint8_t& byte : payload) byte = static_cast<uint8_t>((v = v * 1103515245u + 12345u) >> 16);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (uint32_t bitsPerPixel : {2u, 4u}) {
        std::vector<uint8_t> file(52, 0);
        // Pairs of byte offset and value: header size 52, height 8, width 16 and bits per pixel.
        const uint32_t fields[][2] = {{0, 52}, {4, 8}, {8, 16}, {24, bitsPerPixel}};
        for (const auto& field : fields) std::memcpy(file.data() + field[0], &field[1], 4);
        std::memcpy(file.data() + 44, "PVR!", 4);
        file.insert(file.end(), payload.begin(), payload.end());

        // The size arguments are not used; the header's are.
        GLUploadPVRTTexture(1, 1, file.data(), file.size());
        std::vector<uint8_t> expected(16 * 8 * 4);
        // The expected image comes from the project's own decoder, so this checks the mode and
        // size chosen from the header, not the decoding itself.
        ASSERT_TRUE(pvrtc::Decompress(payload.data(), payload.size(), 16, 8, bitsPerPixel == 2, expected.data()));
        EXPECT_EQ(BoundTexture(16, 8), expected) << bitsPerPixel << " bits per pixel";
    }
    glDeleteTextures(1, &texture);
}

TEST_F(GlUtility, UploadOfUntaggedOrTruncatedDataLeavesTheTextureUnchanged)
{
    const uint8_t original[4] = {1, 2, 3, 4};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A 1x1 texture makes an unwanted 16x8 upload visible in both the width and the texels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, original);

    // Has the full 32 bytes of image data, which leaves the absent tag as the only reason to
    // refuse it.
    std::vector<uint8_t> untagged(52 + 32, 0);
    std::vector<uint8_t> truncated(52 + 31, 0);  // a 16x8 2-bit image needs 32 bytes
    const uint32_t fields[][2] = {{0, 52}, {4, 8}, {8, 16}, {24, 2}};
    for (std::vector<uint8_t>* file : {&untagged, &truncated}) {
        for (const auto& field : fields) std::memcpy(file->data() + field[0], &field[1], 4);
    }
    std::memcpy(truncated.data() + 44, "PVR!", 4);

    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);
    // The untagged data goes first and must print nothing, so the single line counted afterwards
    // belongs to the truncated data.
    GLUploadPVRTTexture(16, 8, untagged.data(), untagged.size());
    EXPECT_TRUE(console.lines.empty());
    GLUploadPVRTTexture(16, 8, truncated.data(), truncated.size());
    EXPECT_EQ(console.lines.size(), 1u);

    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(BoundTexture(1, 1), std::vector<uint8_t>(original, original + 4));
    glDeleteTextures(1, &texture);
}
