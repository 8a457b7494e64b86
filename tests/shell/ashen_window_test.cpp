// The built runner plays Ashen Drift's packed game data in a window on a
// virtual X server, as `make run` starts it: the title shows, Enter (sent
// with xdotool to the window) starts the first playing room, and holding the
// right arrow moves the player, so the camera follows and the frame changes.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell_text.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

bool ReadShot(const fs::path& path, Shot& shot)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    shot.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) return false;
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    return true;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
};

bool Yellow(const Shot& shot, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 3;
    return shot.rgb[i] > 200 && shot.rgb[i + 1] > 200 && shot.rgb[i + 2] < 80;
}

// Pixels of the highlighted menu entry's yellow inside the box (the whole
// shot when none is given).
int YellowPixels(const Shot& shot, Box box = {0, 0, 1 << 20, 1 << 20})
{
    int count = 0;
    for (int y = std::max(0, box.top); y <= std::min(box.bottom, shot.height - 1); ++y)
        for (int x = std::max(0, box.left); x <= std::min(box.right, shot.width - 1); ++x)
            if (Yellow(shot, x, y)) ++count;
    return count;
}

// The box around every yellow pixel of the shot.
Box YellowBox(const Shot& shot)
{
    Box box{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (Yellow(shot, x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The share of pixels (in thousandths) that differ by more than 40 in a channel.
int DifferentPermille(const Shot& a, const Shot& b)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1000;
    size_t different = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > 40) {
                ++different;
                break;
            }
    return static_cast<int>(different * 1000 / (a.rgb.size() / 3));
}

TEST(AshenWindow, TitleThenEnterStartsTheGameAndTheArrowMovesThePlayer)
{
    if (std::system("command -v xdotool > /dev/null && command -v xvfb-run > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "xdotool, xvfb-run or ImageMagick's import is missing (scripts/install-deps)";
    const fs::path dir = fs::temp_directory_path() / ("ashen_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "play.sh";
    std::ofstream(script) << "cd '" << dir.string() << "'\n"
                          << "LIBGL_ALWAYS_SOFTWARE=1 '" RUNNER_PATH "' -game '" ASHEN_GAME_FILE "' > runner.log 2>&1 &\n"
                          << "pid=$!\n"
                          << test_support::WaitForWindowLines("Ashen Drift", 120)
                          // Past the splash, onto the title.
                          << "sleep 6\n"
                          << "import -window $w title.png\n"
                          << "xdotool key --window $w Return\n"
                          << "sleep 3\n"
                          << "import -window $w room.png\n"
                          << "xdotool keydown --window $w Right\n"
                          // Long enough for a run across the screen even when
                          // a loaded machine gives the game few frames.
                          << "sleep 3\n"
                          << "xdotool keyup --window $w Right\n"
                          << "sleep 0.5\n"
                          << "import -window $w moved.png\n"
                          << "kill $pid 2>/dev/null\n"
                          << "for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 1; done\n"
                          << "kill -9 $pid 2>/dev/null\n"
                          << "wait $pid 2>/dev/null\n"
                          << "exit 0\n";
    const int serverNumber = 200 + static_cast<int>(::getpid() % 20000);
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " + std::to_string(serverNumber) +
                                " -s '-screen 0 1600x900x24' sh '" + script.string() + "'";
    const int status = std::system(command.c_str());
    const std::string log = test_support::ReadText(dir / "runner.log");
    ASSERT_EQ(status, 0) << "no game window appeared; runner:\n" << log;

    Shot title, room, moved;
    ASSERT_TRUE(ReadShot(dir / "title.png", title)) << log;
    ASSERT_TRUE(ReadShot(dir / "room.png", room)) << log;
    ASSERT_TRUE(ReadShot(dir / "moved.png", moved)) << log;
    EXPECT_EQ(title.width, 1280);
    EXPECT_EQ(title.height, 720);
    // The title's menu shows "Start" highlighted in yellow; where it stood,
    // the playing room shows no yellow menu (the room's own debug damage
    // block draws yellow lines elsewhere), and its frame changes as the
    // player runs.
    EXPECT_GT(YellowPixels(title), 200) << log;
    EXPECT_LT(YellowPixels(room, YellowBox(title)), 50) << log;
    EXPECT_GT(DifferentPermille(title, room), 300);
    EXPECT_GT(DifferentPermille(room, moved), 20);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
