#pragma once
// Frames of Ashen Drift compared with committed reference pictures
// (tests/game/data/<name>.png): the frame is read back from the Mesa device
// the game draws on and compared channel by channel within a tolerance. When it differs, the frame is
// written beside the game data (build/<dir>/ashen/<name>_actual.png) and
// the failure names it; if the change is wanted, look at that file and
// copy it over the reference.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ashen_game.h"
#include "graphics_device.h"
#include "render/render_target.h"
#include "value/random.h"

namespace ashen_test {

// The graphics device on Mesa as a window's frames see it: the window's
// view pushes one level of the render-buffer stack for every frame it
// draws, so the application surface sits above that level and a surface
// the game sets and resets inside the frame returns to it (not to the
// window). Headless frames get the same level here.
class AshenDevice : public test_support::DeviceOn {
public:
    AshenDevice(int width, int height) : DeviceOn(width, height), m_pushed(open() && pushRenderBufferStack()) {}
    ~AshenDevice()
    {
        if (m_pushed) popRenderBufferStack();
    }

private:
    bool m_pushed;
};

// Starts the game, runs the set-up and enters room 4 with the random
// sequence pinned again (the set-up reseeds from the clock), so the room
// plays the same way in every run; it is pinned once more after the room's
// creation, so that the play does not hang on what the room's placed
// instances draw when they are made.
inline ::testing::AssertionResult StartInRoomFour(harness::HeadlessGame& game)
{
    ::testing::AssertionResult started = StartAshen(game);
    if (!started) return started;
    if (game.RunFrames(2) != 2) return ::testing::AssertionFailure() << "the set-up did not run: " << game.Error();
    InitRandom(1);
    ::testing::AssertionResult entered = GotoRoom(game, 4);
    InitRandom(1);
    return entered;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first
};

inline bool ReadPng(const std::filesystem::path& path, Picture& picture)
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

inline bool WritePng(const std::filesystem::path& path, const Picture& picture)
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

// The whole frame of a Mesa context, rows top first.
inline Picture ReadFrame(test_support::HeadlessGL& gl)
{
    Picture shot{gl.width(), gl.height(), {}};
    const std::vector<uint8_t> bottomUp = gl.ReadRGBA(0, 0, shot.width, shot.height);
    for (int y = shot.height - 1; y >= 0; --y) {
        const auto row = bottomUp.begin() + static_cast<ptrdiff_t>(y) * shot.width * 4;
        shot.rgba.insert(shot.rgba.end(), row, row + shot.width * 4);
    }
    return shot;
}

// A channel differing by more than `channelTolerance` makes a pixel differ;
// the frame passes with at most `maxPermille` of its pixels differing (room
// for another Mesa's rounding, not for a moved or missing sprite).
inline ::testing::AssertionResult LooksLikeReference(const Picture& shot, const std::string& name,
                                                     int channelTolerance = 24, int maxPermille = 5)
{
    namespace fs = std::filesystem;
    const fs::path reference = fs::path(SOURCE_DIR) / "tests/game/data" / (name + ".png");
    const fs::path actual = fs::path(ASHEN_GAME_FILE).parent_path() / (name + "_actual.png");
    Picture expected;
    const bool haveReference =
        ReadPng(reference, expected) && expected.width == shot.width && expected.height == shot.height;
    int different = 0;
    for (size_t i = 0; haveReference && i < shot.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(shot.rgba[i + c] - expected.rgba[i + c]) > channelTolerance) {
                ++different;
                break;
            }
        }
    }
    if (haveReference && different * 1000 <= maxPermille * shot.width * shot.height)
        return ::testing::AssertionSuccess();
    if (!WritePng(actual, shot)) return ::testing::AssertionFailure() << "cannot write " << actual;
    if (!haveReference)
        return ::testing::AssertionFailure() << "no " << shot.width << " x " << shot.height << " reference picture "
                                             << reference << "; this run's frame is " << actual;
    return ::testing::AssertionFailure() << different << " of " << shot.width * shot.height
                                         << " pixels differ from " << reference << "; this run's frame is " << actual;
}

}  // namespace ashen_test
