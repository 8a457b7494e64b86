#include "gl_context.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "recording_console.h"
#include "shell_text.h"
#include "render/gl_api.h"

namespace test_support {

HeadlessGL::HeadlessGL(int width, int height)
{
    // Exact pixels need Mesa's software rasteriser, also on machines with
    // a GPU; a value already set by the caller wins.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    RecordingConsole console;
    {
        ConsoleRoute routeRel(rel_csol, console);
        ConsoleRoute routeDbg(dbg_csol, console);
        m_opened = platform::OpenHeadless(width, height);
        m_ok = m_opened && qxgl::Load();
    }
    if (m_ok) {
        platform::GetDrawableSize(&m_width, &m_height);
        return;
    }
    m_error = console.Text();
    if (m_error.empty()) m_error = "no reason given\n";
    ADD_FAILURE() << "headless OpenGL could not be opened: " << m_error;
}

HeadlessGL::~HeadlessGL()
{
    if (!m_opened) return;
    qxgl::Unload();
    platform::Close();
}

uint32_t HeadlessGL::ReadPixel(int x, int y)
{
    const std::vector<uint8_t> bytes = ReadRGBA(x, y, 1, 1);
    return PackRGBA(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::vector<uint8_t> HeadlessGL::ReadRGBA(int x, int y, int w, int h)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) * 4);
    if (!m_ok || pixels.empty()) return pixels;
    glFinish();
    // Tightly packed rows; the caller's alignment is put back after.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return pixels;
}

namespace {

// Set in the child's environment, so a child that still has no display
// fails instead of starting another child.
constexpr const char* kChildMark = "TEST_SUPPORT_UNDER_XVFB";

}  // namespace

bool EnsureDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0') return true;
    if (std::getenv(kChildMark) != nullptr) {
        ADD_FAILURE() << "still no $DISPLAY under xvfb-run";
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        ADD_FAILURE() << "EnsureDisplay called outside a test";
        return false;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        ADD_FAILURE() << "cannot find this test binary: " << error.message();
        return false;
    }
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // xvfb-run -a looks for a free server number from -n upwards; starting
    // from a number taken from the process id keeps test processes that
    // run at the same time from racing for the same one.
    const int serverNumber = 100 + static_cast<int>(getpid() % 20000);
    // The virtual server has no desktop session: telling the child there is
    // no session bus stops libraries under the window system from trying to
    // start one (which fails here, and leaks inside the bus library).
    const std::string command = std::string(kChildMark) + "=1 DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " +
                                std::to_string(serverNumber) +
                                " -s '-screen 0 1024x768x24' " + ShellQuote(self.string()) +
                                " --gtest_filter=" + ShellQuote(filter);
    const int status = std::system(command.c_str());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test under xvfb-run failed (status " << status << "): " << command;
    return false;
}

int GetInt(unsigned int name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace test_support
