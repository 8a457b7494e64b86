// The physics sample room in the whole runner on a virtual X server: four
// boxes dropped above a row of ground blocks fall, stack up and settle,
// and the screen shows the stack standing on the ground.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solid_png.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game window's top-left corner in `xwininfo -root -tree` output.
bool FindWindow(const std::string& tree, int* x, int* y)
{
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" 800x480+") == std::string::npos) continue;
        const size_t at = line.find_last_of(' ');
        if (at != std::string::npos && std::sscanf(line.c_str() + at + 1, "+%d+%d", x, y) == 2) return true;
    }
    return false;
}

TEST(PhysicsSample, StackedBoxesFallAndSettleOnTheGround)
{
    if (std::system("command -v xvfb-run > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "xvfb-run and import are needed";
    const fs::path dir = fs::temp_directory_path() / ("physics_sample_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(TEST_DATA_DIR) / "physics_sample.json", dir / "game.json",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(test_support::WriteSolidPng(dir / "box.png", 32, 220, 40, 40));
    ASSERT_TRUE(test_support::WriteSolidPng(dir / "ground.png", 32, 60, 60, 200));
    const fs::path game = dir / "game.ios";
    const std::string pack = std::string(GAMEPACK_PATH) + " '" + (dir / "game.json").string() + "' -o '" +
                             game.string() + "'";
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;

    // The runner in the background; past the splash (3.4 s) and long
    // enough for the fall (under 2 s of game time), the screen is taken.
    std::ofstream(dir / "show.sh") << "cd '" << dir.string() << "'\n"
                                   << "LIBGL_ALWAYS_SOFTWARE=1 '" DEMO_RUNNER_PATH "' -game '" << game.string()
                                   << "' > runner.log 2>&1 &\n"
                                   << "pid=$!\n"
                                   << "for i in $(seq 1 120); do\n"
                                   << "  xwininfo -root -tree | grep -q ' 800x480+' && break\n"
                                   << "  kill -0 $pid 2>/dev/null || break\n"
                                   << "  sleep 0.5\n"
                                   << "done\n"
                                   << "sleep 9\n"
                                   << "xwininfo -root -tree > tree.txt\n"
                                   << "import -window root shot.png\n"
                                   << "kill $pid 2>/dev/null\n"
                                   << "for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 1; done\n"
                                   << "kill -9 $pid 2>/dev/null\n"
                                   << "wait $pid 2>/dev/null\n"
                                   << "exit 0\n";
    const int server = 200 + static_cast<int>(getpid() % 20000);
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " + std::to_string(server) +
                                " -s '-screen 0 1024x768x24' sh '" + (dir / "show.sh").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int wx = 0, wy = 0;
    ASSERT_TRUE(FindWindow(ReadAll(dir / "tree.txt"), &wx, &wy)) << ReadAll(dir / "runner.log");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "shot.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(wy + y) * image.width + static_cast<size_t>(wx + x)) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    const std::vector<int> red{220, 40, 40}, blue{60, 60, 200}, black{0, 0, 0};
    // The ground row at y 448 .. 479.
    EXPECT_EQ(at(416, 464), blue);
    // Four boxes of 32 px stacked on it: tops at 416, 384, 352, 320.
    for (int top : {416, 384, 352, 320}) EXPECT_EQ(at(416, top + 16), red) << "box with its top at " << top;
    // Nothing left where they started, nor above the stack.
    EXPECT_EQ(at(416, 56), black);
    EXPECT_EQ(at(416, 300), black);
    EXPECT_EQ(at(300, 464), black);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
