#pragma once
// A real OpenGL context for tests: the headless platform backend (an EGL
// pbuffer on Mesa) with the GL entry points loaded, and read-back helpers.
// A test that cannot have it fails with the console line that says why;
// it never skips.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class HeadlessGL {
public:
    // Opens platform::OpenHeadless(width, height) and qxgl::Load(). On
    // failure records a test failure naming the reason and ok() is false.
    explicit HeadlessGL(int width = 64, int height = 64);
    // qxgl::Unload() and platform::Close(), when this object opened them.
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const { return m_ok; }
    // The console lines written while opening failed (empty when ok()).
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // glFinish, then the pixel at (x, y) of the framebuffer bound for
    // reading (bottom-left origin), RGBA bytes packed as 0xAABBGGRR: byte 0
    // (the low byte) is red.
    uint32_t ReadPixel(int x, int y);
    // glFinish, then w * h RGBA pixels, rows bottom first, tightly packed.
    std::vector<uint8_t> ReadRGBA(int x, int y, int w, int h);

private:
    bool m_ok = false;
    bool m_opened = false;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};

// glGetIntegerv of one value (GLenum name, GLint answer) in the current
// context.
int GetInt(unsigned int name);

// Packs RGBA bytes the way ReadPixel answers them.
constexpr uint32_t PackRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// For tests that need a window. True when $DISPLAY is set: the test goes on.
// Otherwise the current test is run again, alone, in a child process of
// this test binary under xvfb-run (a virtual X server); the child's exit
// status is checked here and false is returned, so the caller writes
//     if (!test_support::EnsureDisplay()) return;
bool EnsureDisplay();

}  // namespace test_support
