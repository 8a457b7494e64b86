// The headless backend on a real Mesa EGL context, and the platform
// functions' answers with nothing open.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl_context.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/sanitizer.h"
#include "recording_console.h"
#include "render/gl_api.h"

using test_support::ConsoleRoute;
using test_support::HeadlessGL;
using test_support::PackRGBA;
using test_support::RecordingConsole;

namespace {

// Every query with nothing open answers the safe default and writes over
// the caller's values.
void ExpectNothingOpen()
{
    EXPECT_EQ(platform::Kind(), platform::BackendKind::None);
    EXPECT_FALSE(platform::IsOpen());
    EXPECT_EQ(platform::GetGLProcAddress("glClear"), nullptr);
    EXPECT_FALSE(platform::SetSwapInterval(1));
    int w = -1, h = -1;
    platform::GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = -1;
    platform::GetWindowSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = -1;
    platform::GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(platform::GetDisplayRefreshRate(), 0.0f);
    EXPECT_FALSE(platform::IsWindowMinimized());
    platform::Event event;
    event.kind = platform::EventKind::Quit;
    EXPECT_FALSE(platform::PollEvent(&event));
    EXPECT_EQ(event.kind, platform::EventKind::None);
    event.kind = platform::EventKind::TouchDown;
    EXPECT_FALSE(platform::PushTouchEvent(event));
    // Calls with nothing to act on, or null arguments, do nothing.
    platform::MakeCurrent();
    platform::SwapBuffers();
    platform::SetWindowSize(10, 10);
    platform::SetWindowTitle(nullptr);
    platform::ShowWindow();
    platform::GetDrawableSize(nullptr, nullptr);
    EXPECT_FALSE(platform::PollEvent(nullptr));
    platform::Close();
}

void ExpectClearReadsBack(HeadlessGL& gl, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = gl.ReadRGBA(0, 0, gl.width(), gl.height());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(gl.width() * gl.height() * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(PackRGBA(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]), PackRGBA(r, g, b, a))
            << "pixel " << i / 4;
    }
}

GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    char log[1024] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    EXPECT_EQ(done, GL_TRUE) << log;
    return shader;
}

}  // namespace

TEST(PlatformHeadless, NothingOpenAnswersSafely)
{
    ExpectNothingOpen();
}

TEST(PlatformHeadless, OpensCompatibilityContext)
{
    HeadlessGL gl(32, 16);
    ASSERT_TRUE(gl.ok()) << gl.error();
    EXPECT_EQ(platform::Kind(), platform::BackendKind::Headless);
    EXPECT_TRUE(platform::IsOpen());
    EXPECT_TRUE(qxgl::Loaded());

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_STRNE(renderer, "");
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2) << version;
    EXPECT_GE(major * 10 + minor, 20) << version;
    // Only a compatibility profile still answers the extension string.
    EXPECT_NE(glGetString(GL_EXTENSIONS), nullptr);
    if (major * 10 + minor >= 32) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_NE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT, 0) << version;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    int w = 0, h = 0;
    platform::GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    platform::GetWindowSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(gl.width(), 32);
    EXPECT_EQ(gl.height(), 16);
}

TEST(PlatformHeadless, FramebufferHasRgba8Depth24Stencil8)
{
    HeadlessGL gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    const struct {
        GLenum name;
        GLint bits;
    } cases[] = {
        {GL_RED_BITS, 8}, {GL_GREEN_BITS, 8}, {GL_BLUE_BITS, 8},
        {GL_ALPHA_BITS, 8}, {GL_DEPTH_BITS, 24}, {GL_STENCIL_BITS, 8},
    };
    for (const auto& c : cases) {
        GLint bits = -1;
        glGetIntegerv(c.name, &bits);
        EXPECT_EQ(bits, c.bits) << "query 0x" << std::hex << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(PlatformHeadless, ClearReadsBackExactColour)
{
    HeadlessGL gl(16, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const uint8_t colours[][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
        {18, 52, 86, 120}, {0, 0, 0, 0}, {255, 255, 255, 255},
    };
    for (const auto& c : colours) ExpectClearReadsBack(gl, c[0], c[1], c[2], c[3]);
    EXPECT_EQ(gl.ReadPixel(3, 5), PackRGBA(255, 255, 255, 255));
}

TEST(PlatformHeadless, Glsl120ProgramLinksAndDrawsFromClientArrays)
{
    HeadlessGL gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    GLuint vs = Compile(GL_VERTEX_SHADER,
                        "#version 120\n"
                        "attribute vec2 a_pos;\n"
                        "void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }\n");
    GLuint fs = Compile(GL_FRAGMENT_SHADER,
                        "#version 120\n"
                        "uniform vec4 u_colour;\n"
                        "void main() { gl_FragColor = u_colour; }\n");
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    char log[1024] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    ASSERT_EQ(linked, GL_TRUE) << log;

    // A full-viewport quad from client memory, the way the renderer batches.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "u_colour"), 0.0f, 1.0f, 0.0f, 1.0f);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    EXPECT_EQ(gl.ReadPixel(0, 0), PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(gl.ReadPixel(7, 7), PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

TEST(PlatformHeadless, SecondOpenIsRefusedAndFirstStays)
{
    HeadlessGL gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    RecordingConsole console;
    {
        ConsoleRoute route(rel_csol, console);
        EXPECT_FALSE(platform::OpenHeadless(4, 4));
        platform::WindowOptions options;
        EXPECT_FALSE(platform::OpenWindow(options));
    }
    EXPECT_TRUE(console.Has("Platform: cannot open the headless backend: the headless backend is already open\n"))
        << console.Text();
    EXPECT_TRUE(console.Has("Platform: cannot open the window backend: the headless backend is already open\n"))
        << console.Text();
    // The first context is untouched: same size, still current.
    EXPECT_EQ(platform::Kind(), platform::BackendKind::Headless);
    int w = 0, h = 0;
    platform::GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    ExpectClearReadsBack(gl, 10, 20, 30, 255);
}

TEST(PlatformHeadless, UnusableSizeIsRefused)
{
    const struct {
        int width, height;
        const char* reason;
    } cases[] = {
        {0, 8, "is not positive"},
        {8, 0, "is not positive"},
        {-1, -1, "is not positive"},
        // Far beyond any pbuffer limit: refused rather than reported back
        // as a size nothing can be drawn into.
        {1 << 30, 4, "larger than"},
        {4, 2147483647, "larger than"},
    };
    for (const auto& c : cases) {
        RecordingConsole console;
        {
            ConsoleRoute route(rel_csol, console);
            EXPECT_FALSE(platform::OpenHeadless(c.width, c.height));
        }
        EXPECT_EQ(console.lines.size(), 1u) << console.Text();
        EXPECT_TRUE(console.Contains(c.reason)) << console.Text();
        EXPECT_FALSE(platform::IsOpen());
    }
    // Nothing was left half open: a usable size opens.
    HeadlessGL gl(4, 4);
    EXPECT_TRUE(gl.ok()) << gl.error();
}

TEST(PlatformHeadless, WhatItLacksIsOneLineAndAnswersSafely)
{
    RecordingConsole console;
    {
        ConsoleRoute route(dbg_csol, console);
        ASSERT_TRUE(platform::OpenHeadless(8, 8)) << console.Text();
    }
    int lackLines = 0;
    for (const std::string& line : console.lines) {
        if (line.rfind("Platform: the headless backend has no ", 0) != 0) continue;
        ++lackLines;
        EXPECT_NE(line.find("swap interval"), std::string::npos) << line;
        EXPECT_NE(line.find("events"), std::string::npos) << line;
        EXPECT_NE(line.find("display size"), std::string::npos) << line;
        EXPECT_NE(line.find("message boxes"), std::string::npos) << line;
    }
    EXPECT_EQ(lackLines, 1) << console.Text();

    // No message box can be shown: the answer is -1 at once.
    const char* const ok[] = {"OK"};
    EXPECT_FALSE(platform::CanShowMessageBoxes());
    EXPECT_EQ(platform::ShowMessageBox("zvl", "text", ok, 1, true), -1);

    EXPECT_FALSE(platform::SetSwapInterval(1));
    int w = -1, h = -1;
    platform::GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(platform::GetDisplayRefreshRate(), 0.0f);
    platform::Event event;
    EXPECT_FALSE(platform::PollEvent(&event));
    EXPECT_EQ(event.kind, platform::EventKind::None);
    EXPECT_FALSE(platform::IsWindowMinimized());
    platform::SetWindowTitle("title");
    platform::ShowWindow();
    platform::SetWindowSize(4, 4);
    platform::SwapBuffers();
    platform::MakeCurrent();
    platform::GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    platform::Close();
}

TEST(PlatformHeadless, CloseAnswersSafelyAndReopens)
{
    for (int round = 0; round < 2; ++round) {
        {
            HeadlessGL gl(4 + round, 4);
            ASSERT_TRUE(gl.ok()) << gl.error();
            ExpectClearReadsBack(gl, 200, 100, static_cast<uint8_t>(50 * round), 255);
        }
        EXPECT_FALSE(qxgl::Loaded());
        ExpectNothingOpen();
    }
}

// Once the frames start, the C allocator keeps freed memory for the next
// frame: a frame's worth of driver-sized blocks (16 MiB in 64 KiB pieces),
// allocated, written and freed again, costs no fresh pages the next time.
// The address sanitizer brings an allocator of its own that refuses the
// settings; the refusal is said in one line.
TEST(PlatformHeadless, FreedMemoryIsKeptForTheNextFrame)
{
    RecordingConsole console;
    {
        ConsoleRoute route(dbg_csol, console);
        platform::HoldFreedMemoryForFrames();
    }
#if ENGINE_ASAN
    EXPECT_TRUE(console.Contains("the allocator keeps its own trimming")) << console.Text();
#else
    EXPECT_FALSE(console.Contains("the allocator keeps its own trimming")) << console.Text();
    constexpr size_t kBlock = 64 << 10;
    constexpr int kBlocks = 256;
    std::vector<void*> blocks(kBlocks);
    auto frame = [&blocks] {
        for (void*& block : blocks) {
            block = std::malloc(kBlock);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, kBlock);
        }
        for (void* block : blocks) std::free(block);
    };
    frame();
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    for (int i = 0; i < 4; ++i) frame();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    // Handing the memory back would fault in all 4 x 4096 pages again.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 512);
#endif
}
