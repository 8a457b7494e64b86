// Ashen Drift's first playing room as a picture: the game runs on a real
// Mesa device (EGL pbuffer) the size of its window, goes from the title to
// room 4 with the random generator pinned, and after a second and a half of
// play the frame is read back and compared with the committed reference
// tests/game/data/ashen_room4.png within a tolerance, so a change that
// breaks the look (art, layers, draw order, camera, shaders) is caught.
//
// When the picture differs, the frame is written beside the game data
// (build/<dir>/ashen/ashen_room4_actual.png) and the failure names it; if
// the change is wanted, look at that file and copy it over the reference.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ashen_game.h"
#include "graphics_device.h"
#include "value/random.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFramesInRoom = 90;

// A channel differing by more than this makes a pixel differ; a picture
// passes with at most kMaxDifferentPermille of its pixels differing (room
// for another Mesa's rounding, not for a moved or missing sprite).
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferentPermille = 5;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first
};

bool ReadPng(const fs::path& path, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return false;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return true;
}

bool WritePng(const fs::path& path, const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.rgba.size() / 4 * 3);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) rgb.insert(rgb.end(), &picture.rgba[i], &picture.rgba[i + 3]);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

TEST(AshenPicture, RoomFourLooksLikeItsReference)
{
    test_support::DeviceOn device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(2), 2);
    // The set-up reseeds from the clock; pin it again so the fighters' AI
    // and the particles play the same way in every run.
    InitRandom(1);
    ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
    ASSERT_EQ(game.RunFrames(kFramesInRoom), kFramesInRoom);

    Picture shot{kWidth, kHeight, {}};
    const std::vector<uint8_t> bottomUp = device.gl().ReadRGBA(0, 0, kWidth, kHeight);
    ASSERT_EQ(bottomUp.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = kHeight - 1; y >= 0; --y) {
        const auto row = bottomUp.begin() + static_cast<ptrdiff_t>(y) * kWidth * 4;
        shot.rgba.insert(shot.rgba.end(), row, row + kWidth * 4);
    }
    game.Stop();

    const fs::path reference = fs::path(SOURCE_DIR) / "tests/game/data/ashen_room4.png";
    const fs::path actual = fs::path(ASHEN_GAME_FILE).parent_path() / "ashen_room4_actual.png";
    Picture expected;
    const bool haveReference = ReadPng(reference, expected) && expected.width == kWidth && expected.height == kHeight;
    int different = 0;
    for (size_t i = 0; haveReference && i < shot.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(shot.rgba[i + c] - expected.rgba[i + c]) > kChannelTolerance) {
                ++different;
                break;
            }
        }
    }
    const bool same = haveReference && different * 1000 <= kMaxDifferentPermille * kWidth * kHeight;
    if (!same) {
        ASSERT_TRUE(WritePng(actual, shot)) << actual;
    }
    ASSERT_TRUE(haveReference) << "no " << kWidth << " x " << kHeight << " reference picture " << reference
                               << "; this run's frame is " << actual;
    EXPECT_TRUE(same) << different << " of " << kWidth * kHeight << " pixels differ from " << reference
                      << "; this run's frame is " << actual;
}

}  // namespace
