// A session of Ashen Drift recorded in a real window on a virtual X server,
// with keys sent to the window by xdotool, plays back to the same game: the
// runner (with a probe on the player, tests/shell/ashen_probe) writes the
// player's position at every step and saves a frame every 250 steps of the
// player, live under -record and again under -playback (each run with a
// save area of its own, empty at the start), and both runs agree at every
// step. The game randomises its generator from the clock at start,
// so this holds only when the recording keeps the seed.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input/input.h"
#include "shell_text.h"

namespace {

namespace fs = std::filesystem;

// The player's position by step, as the probe wrote it.
std::map<int, std::pair<double, double>> ReadPositions(const fs::path& path)
{
    std::map<int, std::pair<double, double>> positions;
    std::ifstream in(path);
    int step = 0;
    double x = 0, y = 0;
    while (in >> step >> x >> y) positions[step] = {x, y};
    return positions;
}

std::vector<uint8_t> ReadPixels(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

TEST(AshenPlayback, WindowedSessionPlaysBackStepForStep)
{
    if (std::system("command -v xdotool > /dev/null && command -v xvfb-run > /dev/null") != 0)
        GTEST_SKIP() << "xdotool or xvfb-run is missing (scripts/install-deps)";
    const fs::path dir = fs::temp_directory_path() / ("ashen_playback_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "live");
    fs::create_directories(dir / "played");
    const std::string probe = "'" ASHEN_PROBE_RUNNER_PATH "' -game '" ASHEN_GAME_FILE "'";
    // Every wait below ends when the runner does: the probe ends the game
    // after 1000 steps of the player, however long they take.
    const fs::path script = dir / "play.sh";
    std::ofstream(script)
        << "cd '" << dir.string() << "'\n"
        << "export LIBGL_ALWAYS_SOFTWARE=1\n"
        << "XDG_DATA_HOME=\"$PWD/live\" ASHEN_PROBE_DIR=\"$PWD/live\" " << probe
        << " -record session.rec > live.log 2>&1 &\n"
        << "pid=$!\n"
        << test_support::WaitForWindowLines("Ashen Drift", 240)
        // Enter on the title until the player steps in the playing room.
        << "while kill -0 $pid 2>/dev/null && [ ! -s live/positions.txt ]; do\n"
        << "  xdotool key --window $w Return 2>/dev/null\n"
        << "  sleep 1\n"
        << "done\n"
        // Run, jump, attack, dodge and the special move until the end.
        << "while kill -0 $pid 2>/dev/null; do\n"
        << "  for k in Right Up F Left D Right S Left; do\n"
        << "    xdotool keydown --window $w $k 2>/dev/null\n"
        << "    sleep 0.4\n"
        << "    xdotool keyup --window $w $k 2>/dev/null\n"
        << "    sleep 0.1\n"
        << "  done\n"
        << "done\n"
        << "wait $pid || exit 4\n"
        << "XDG_DATA_HOME=\"$PWD/played\" ASHEN_PROBE_DIR=\"$PWD/played\" " << probe
        << " -playback session.rec > played.log 2>&1 || exit 5\n"
        << "exit 0\n";
    const int serverNumber = 200 + static_cast<int>(::getpid() % 20000);
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " + std::to_string(serverNumber) +
                                " -s '-screen 0 1600x900x24' sh '" + script.string() + "'";
    const int status = std::system(command.c_str());
    const std::string logs = "live run:\n" + test_support::ReadText(dir / "live.log") + "\nplayback:\n" +
                             test_support::ReadText(dir / "played.log");
    ASSERT_EQ(status, 0) << logs;

    // The recording: a record a step, and the seed of the game's randomize.
    std::ifstream in(dir / "session.rec", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % kIORecordSize, 0u);
    size_t steps = 0, seeds = 0;
    for (size_t at = 0; at < bytes.size(); at += kIORecordSize)
        ++(IO_Record_IsSeed(bytes.data() + at, nullptr) ? seeds : steps);
    EXPECT_GE(steps, 1000u);
    EXPECT_GE(seeds, 1u);

    const auto live = ReadPositions(dir / "live" / "positions.txt");
    const auto played = ReadPositions(dir / "played" / "positions.txt");
    ASSERT_EQ(live.size(), 1000u) << logs;
    ASSERT_EQ(played.size(), live.size()) << logs;
    double least = live.begin()->second.first, most = least;
    for (const auto& [step, position] : live) {
        const auto found = played.find(step);
        ASSERT_NE(found, played.end()) << "step " << step << " was not played back";
        ASSERT_EQ(found->second, position) << "step " << step;
        least = std::min(least, position.first);
        most = std::max(most, position.first);
    }
    // The keys reached the player: it ran.
    EXPECT_GT(most - least, 50.0);

    std::vector<uint8_t> previous;
    for (const char* shot : {"shot_0250.png", "shot_0500.png", "shot_0750.png", "shot_1000.png"}) {
        const std::vector<uint8_t> a = ReadPixels(dir / "live" / "Ashen Drift" / shot);
        const std::vector<uint8_t> b = ReadPixels(dir / "played" / "Ashen Drift" / shot);
        ASSERT_FALSE(a.empty()) << shot << "\n" << logs;
        EXPECT_TRUE(a == b) << shot << " differs in playback";
        EXPECT_FALSE(a == previous) << shot << " shows the frame before it";
        previous = a;
    }
    if (!HasFailure()) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
}

}  // namespace
