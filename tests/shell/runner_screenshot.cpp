#include "runner_screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell_text.h"

namespace shell_test {

namespace fs = std::filesystem;

namespace {

using test_support::ReadText;

// The absolute position of the first window of that size in the output of
// `xwininfo -root -tree`; false when there is none.
bool FindWindow(const std::string& tree, const std::string& size, int* x, int* y)
{
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" " + size + "+") == std::string::npos) continue;
        const size_t at = line.find_last_of(' ');
        if (at != std::string::npos && std::sscanf(line.c_str() + at + 1, "+%d+%d", x, y) == 2) return true;
    }
    return false;
}

}  // namespace

const uint8_t* RunnerScreenshot::At(int x, int y) const
{
    const long sx = long(windowX) + x;
    const long sy = long(windowY) + y;
    if (sx < 0 || sy < 0 || sx >= long(width) || sy >= long(height)) return nullptr;
    return &rgb[(size_t(sy) * width + size_t(sx)) * 3];
}

bool CaptureDemo(const fs::path& dir, RunnerScreenshot& shot, std::string& error)
{
    const fs::path game = dir / "game.ios";
    const std::string pack = std::string(GAMEPACK_PATH) + " '" SOURCE_DIR "/game/data/demo/game.json' -o '" +
                             game.string() + "'";
    if (std::system(pack.c_str()) != 0) {
        error = "packing failed: " + pack;
        return false;
    }

    // The runner in the background; once its window has the game's size and
    // the splash (3.4 s) is over, the screen and the window list are taken
    // once the room shows, and it is asked to end.
    const fs::path script = dir / "show.sh";
    std::ofstream(script) << "cd '" << dir.string() << "'\n"
                          << "LIBGL_ALWAYS_SOFTWARE=1 '" DEMO_RUNNER_PATH "' -game '" << game.string()
                          << "' > runner.log 2>&1 &\n"
                          << "pid=$!\n"
                          // Wait for the game-sized window (a loaded machine can take
                          // far longer than usual to get there), then past the splash.
                          << "for i in $(seq 1 120); do\n"
                          << "  xwininfo -root -tree | grep -q ' 800x480+' && break\n"
                          << "  kill -0 $pid 2>/dev/null || break\n"
                          << "  sleep 0.5\n"
                          << "done\n"
                          // Past the splash, the screen is taken again (up to 30
                          // times, a second apart) while the window's middle is
                          // still black: a loaded machine can be slow to draw the
                          // first frame of the room.
                          << "sleep 6\n"
                          << "for i in $(seq 1 30); do\n"
                          << "  xwininfo -root -tree > tree.txt\n"
                          << "  import -window root shot.png\n"
                          << "  at=$(grep ' 800x480+' tree.txt | head -n 1 | awk '{print $NF}')\n"
                          << "  x=$(echo \"$at\" | cut -d+ -f2); y=$(echo \"$at\" | cut -d+ -f3)\n"
                          << "  [ -n \"$x\" ] && [ -n \"$y\" ] || break\n"
                          // The middle pixel's channels summed (0 to 765); an all-black
                          // screen is stored as grey, which fx reads the same way.
                          << "  p=\"p{$((x + 400)),$((y + 240))}\"\n"
                          << "  middle=$(convert shot.png -format \"%[fx:int(255*($p.r+$p.g+$p.b)+0.5)]\" info: 2>/dev/null)\n"
                          << "  [ -n \"$middle\" ] && [ \"$middle\" != 0 ] && break\n"
                          << "  kill -0 $pid 2>/dev/null || break\n"
                          << "  sleep 1\n"
                          << "done\n"
                          << "kill $pid 2>/dev/null\n"
                          << "for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 1; done\n"
                          << "kill -9 $pid 2>/dev/null\n"
                          << "wait $pid 2>/dev/null\n"
                          << "exit 0\n";
    // Parallel tests each start their own server: xvfb-run -a searches
    // upwards from -n, so each process starts its search somewhere else.
    const int serverNumber = 200 + static_cast<int>(getpid() % 20000);
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " + std::to_string(serverNumber) +
                                " -s '-screen 0 1024x768x24' sh '" + script.string() + "'";
    if (std::system(command.c_str()) != 0) {
        error = "the virtual X server run failed: " + command;
        return false;
    }

    shot.log = ReadText(dir / "runner.log");
    const std::string tree = ReadText(dir / "tree.txt");
    if (!FindWindow(tree, "800x480", &shot.windowX, &shot.windowY)) {
        error = "no 800x480 window in:\n" + tree + "\nrunner:\n" + shot.log;
        return false;
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (dir / "shot.png").c_str())) {
        error = std::string("screenshot: ") + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    shot.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) {
        error = std::string("screenshot: ") + image.message;
        return false;
    }
    shot.width = image.width;
    shot.height = image.height;
    return true;
}

}  // namespace shell_test
