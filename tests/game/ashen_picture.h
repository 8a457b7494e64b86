#pragma once
// Frames of Ashen Drift compared with committed reference pictures
// (tests/game/data/<name>.png): the frame is read back from the Mesa device
// the game draws on and compared channel by channel within a tolerance. When it differs, the frame is
// written beside the game data (build/<dir>/ashen/<name>_actual.png) and
// the failure names it; if the change is wanted, look at that file and
// copy it over the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ashen_game.h"
#include "picture_png.h"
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

using test_support::Picture;
using test_support::ReadFrame;
using test_support::ReadPng;
using test_support::WritePng;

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
