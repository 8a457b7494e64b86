// Embedded images and "RAW " texture pages: what the packer writes from a
// description, read back through the runner's chunk walk (texture-page
// entries pointed at runtime texture ids, images found by name, a RAW page
// whose pixels are the PNG's), and the description errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaded_game.h"
#include "code/function_table.h"
#include "image/png_read.h"
#include "gamepack.h"
#include "object/value_pool.h"
#include "recording_console.h"
#include "render/gpu_texture.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "runtime/game_file.h"
#include "render/texture_pages.h"
#include "runtime/language.h"
#include "config/frame_clock.h"
#include "config/run_config.h"
#include "world/object.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs small descriptions in memory, loads the result with the runner's own start-up calls and
// inspects the global texture and image tables that come out. The descriptions use one PNG for two
// pages, page 0 kept as PNG and page 1 stored raw, so the pixels of the two can be compared
// directly. The fixture owns the packed bytes and the console that records the loader's output,
// and it resets the runner's globals after each test. Refused descriptions stop at the packer and
// load nothing.
const std::string kPage = TEST_DATA_DIR "/page_4x4.png";

// The images argument is pasted in as the JSON value of embedded_images, so it must be a complete
// array; "[]" gives a game without embedded images.
std::string Description(const std::string& images)
{
    return R"({"texture_pages": [{"file": ")" + kPage + R"("}, {"file": ")" + kPage + R"(", "format": "raw"}],
      "texture_items": [{"w": 4, "h": 4, "page": 0}],
      "embedded_images": )" + images + "}";
}

class EmbiRaw : public ::testing::Test {
protected:
    // gtest calls this before the fixture's members are destroyed, so the game is released while
    // m_file and the console still exist. The globals are reset so that one test's settings don't
    // reach the next.
    void TearDown() override
    {
        test_support::ReleaseLoadedGame();
        g_GameTimer = CTimingSource{};
        g_SteamWorkshop = false;
        g_fInAWindow = false;
    }

    // Packs and loads as the runner does at start-up.
    bool PackAndLoad(const std::string& json)
    {
        // ADD_FAILURE and a return value are used because gtest's ASSERT macros need a function
        // that returns void. Callers wrap the result in ASSERT_TRUE to stop there.
        std::string error;
        if (!gamepack::PackJson(json, ".", m_file, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The order matters: GetResolution runs first, and if it fails LoadGameData is not called.
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }
    std::string PackError(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(json, ".", out, error));
        return error;
    }

    // A member and not a local, because the loader is handed a raw pointer to these bytes and the
    // tests go on using the loaded game after PackAndLoad returns.
    Bytes m_file;
    // Declared ahead of the two routes, which are built from it: members are constructed in this
    // order and destroyed in reverse, so the console outlives both routes.
    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_init{init_csol, m_console};
    test_support::ConsoleRoute m_dbg{dbg_csol, m_console};
};

TEST_F(EmbiRaw, EmbeddedImagesPointAtTheirPagesTexture)
{
    ASSERT_TRUE(PackAndLoad(Description(R"([
        {"name": "pt_shape_snow", "x": 1, "y": 2, "w": 3, "h": 2, "x_offset": 5, "crop_w": 6, "page": 1},
        {"name": "pt_shape_disk", "w": 4, "h": 4, "page": 0}])")))
        << m_console.Text();
    ASSERT_EQ(g_QXTextureCount, 2);
    ASSERT_EQ(g_NumEmbeddedImages, 2);

    // With true as second argument the short name "snow" finds "pt_shape_snow". With false the
    // same short name finds nothing, as the last check shows, and the full name is needed.
    const EmbeddedImage* snow = EmbeddedImage_Find("snow", true);
    ASSERT_NE(snow, nullptr);
    EXPECT_STREQ(snow->name, "pt_shape_snow");
    ASSERT_NE(snow->entry, nullptr);
    EXPECT_EQ(snow->entry->x, 1);
    EXPECT_EQ(snow->entry->y, 2);
    EXPECT_EQ(snow->entry->width, 3);
    EXPECT_EQ(snow->entry->height, 2);
    EXPECT_EQ(snow->entry->xOffset, 5);
    EXPECT_EQ(snow->entry->cropWidth, 6);
    // The description gives no crop height, so it comes out as h, which is 2.
    EXPECT_EQ(snow->entry->cropHeight, 2);
    // No full width is given either: it comes out as x_offset 5 plus crop_w 6, which is 11.
    EXPECT_EQ(snow->entry->fullWidth, 11);
    // The page index became the runtime id of the page's texture.
    EXPECT_EQ(snow->entry->texture, g_QXTextures[1]);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false)->entry->texture, g_QXTextures[0]);
    EXPECT_EQ(EmbeddedImage_Find("snow", false), nullptr);
}

TEST_F(EmbiRaw, ARawPageHoldsThePngsPixels)
{
    ASSERT_TRUE(PackAndLoad(Description("[]"))) << m_console.Text();
    EXPECT_EQ(g_NumEmbeddedImages, 0);
    ASSERT_EQ(g_QXTextureCount, 2);
    Texture* png = GR_Texture_Get_Surface(g_QXTextures[0]);
    Texture* raw = GR_Texture_Get_Surface(g_QXTextures[1]);
    ASSERT_NE(raw, nullptr);
    // 16 bytes of header plus 4 x 4 pixels of 4 bytes each, 80 in all. This is an ASSERT because
    // the checks below read that memory.
    ASSERT_GE(raw->m_dataSize, 16u + 4 * 4 * 4);
    EXPECT_EQ(std::memcmp(raw->m_pData, "RAW ", 4), 0);
    EXPECT_EQ(raw->m_width, 4);
    EXPECT_EQ(raw->m_height, 4);
    EXPECT_EQ(raw->m_format, kTextureFormatRGBA);
    EXPECT_EQ(GR_Texture_Get_Entry(g_QXTextures[1])->width, 4);

    bool mustFree = false;
    const uint32_t* decoded = _GetCPUSideTextureData(png, mustFree);
    ASSERT_NE(decoded, nullptr);
    ASSERT_TRUE(mustFree);
    // Copies the 64 decoded bytes before FreePNGFile runs, so the comparison further down doesn't
    // read the decoder's buffer.
    const Bytes expected(reinterpret_cast<const uint8_t*>(decoded), reinterpret_cast<const uint8_t*>(decoded) + 64);
    FreePNGFile();
    const uint32_t* pixels = _GetCPUSideTextureData(raw, mustFree);
    ASSERT_NE(pixels, nullptr);
    // mustFree was true after the PNG call, so false here shows that this call set it: raw pixels
    // are not the caller's to free.
    EXPECT_FALSE(mustFree);
    EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(pixels), reinterpret_cast<const uint8_t*>(pixels) + 64),
              expected);
}

TEST_F(EmbiRaw, DescriptionErrorsNameTheirKey)
{
    EXPECT_EQ(PackError(Description(R"([{"w": 1, "h": 1, "page": 0}])")), "embedded_images[0].name: missing");
    EXPECT_EQ(PackError(Description(R"([{"name": "a", "w": 5, "h": 1, "page": 0}])")),
              "embedded_images[0]: the rectangle does not lie inside texture page 0 (4 x 4)");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // wording after it open. Page 2 is the first index past the two pages.
    EXPECT_EQ(PackError(Description(R"([{"name": "a", "w": 1, "h": 1, "page": 2}])")).rfind(
                  "embedded_images[0].page: ", 0),
              0u);
    EXPECT_EQ(PackError(R"({"texture_pages": [{"file": ")" + kPage + R"(", "format": "jpeg"}]})"),
              "texture_pages[0].format: expected \"png\" or \"raw\"");
}

}  // namespace
