// Render targets on a real headless Mesa context: the primary render target
// is a complete framebuffer that can be drawn into, and the render-buffer
// stack keeps its bounds.
#include <gtest/gtest.h>

#include "gl_context.h"
#include "recording_console.h"
#include "render/gl_api.h"
#include "render/render_target.h"

namespace {

using test_support::GetInt;

TEST(RenderTarget, CreatesACompleteFramebufferThatTakesDrawing)
{
    // Declared before the target, so it is destroyed after it and the context outlives the objects
    // made in it.
    test_support::HeadlessGL gl(64, 64);
    ASSERT_TRUE(gl.ok());
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);

    GLRenderTarget target;
    ASSERT_TRUE(target.initWithCGSize(64, 64));
    EXPECT_TRUE(target.isOk());
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(target.width(), 64.0f);
    EXPECT_EQ(target.aspectWbyH(), 1.0f);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);  // the window stays bound

    glBindTexture(GL_TEXTURE_2D, target.textureName());
    GLint width = 0;
    // Asks OpenGL for the size of the texture itself, rather than trusting the size the target
    // reports.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Drawing into it: a clear reads back from its colour texture.
    glBindFramebuffer(GL_FRAMEBUFFER, target.renderBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(GetInt(GL_DEPTH_BITS), 24);
    EXPECT_EQ(GetInt(GL_STENCIL_BITS), 8);
    // A clear is cut to the scissor rectangle when that test is on, which could leave the corner
    // pixel read below untouched.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl.ReadPixel(63, 63), test_support::PackRGBA(0, 255, 0, 255));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The name is kept because release sets the target's own copy to 0. Asking about the old name
    // then shows that the texture itself was deleted, not just forgotten.
    const GLuint texture = target.textureName();
    target.release();
    EXPECT_FALSE(target.isOk());
    EXPECT_EQ(target.textureName(), 0u);
    EXPECT_FALSE(glIsTexture(texture));

    // No pixels, no target.
    EXPECT_FALSE(target.initWithCGSize(0, 64));
    EXPECT_FALSE(target.isOk());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RenderTarget, RenderBufferStackKeepsItsBounds)
{
    test_support::HeadlessGL gl(64, 64);
    ASSERT_TRUE(gl.ok());
    ASSERT_EQ(countRenderBufferStack(), 0);

    // Below the first entry there is nothing.
    const RenderBufferEntry empty = topRenderBufferStack();
    // Framebuffer 0 is also the window's name, so the size of -1 is what tells an empty answer
    // from a real entry.
    EXPECT_EQ(empty.framebuffer, 0);
    EXPECT_EQ(empty.width, -1);
    EXPECT_EQ(empty.height, -1);

    // The push takes no arguments: it stores the current binding and size, which this call sets.
    bindFBO(0, 64, 64);
    ASSERT_TRUE(pushRenderBufferStack());
    EXPECT_EQ(countRenderBufferStack(), 1);
    const RenderBufferEntry window = topRenderBufferStack();
    EXPECT_EQ(window.framebuffer, 0);
    EXPECT_EQ(window.width, 64);
    EXPECT_EQ(window.height, 64);

    // 100 entries: the window's and 99 pushed.
    for (int i = 1; i < 99; ++i) ASSERT_TRUE(pushRenderBufferStack()) << i;
    EXPECT_EQ(countRenderBufferStack(), 99);
    EXPECT_FALSE(pushRenderBufferStack());
    EXPECT_EQ(countRenderBufferStack(), 99);

    // One pop more than there are entries: the count must stop at 0 and not go to -1.
    for (int i = 0; i < 100; ++i) popRenderBufferStack();
    EXPECT_EQ(countRenderBufferStack(), 0);
}

TEST(RenderTarget, BindingAFramebufferSelectsItsDrawBuffers)
{
    test_support::HeadlessGL gl(64, 64);
    ASSERT_TRUE(gl.ok());
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    GLRenderTarget target;
    ASSERT_TRUE(target.initWithCGSize(32, 16));
    initRenderBufferStack();
    // Read while the window is bound and compared at the end, since the window's draw buffer
    // depends on the context and is not a fixed value.
    const GLint windowDrawBuffer = GetInt(GL_DRAW_BUFFER);

    // Pushed while the window is still bound, and matched by the pop at the end of the test so
    // that the shared stack is left balanced.
    ASSERT_TRUE(pushRenderBufferStack());
    bindFBO(static_cast<int>(target.renderBuffer()), 32, 16);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.renderBuffer()));
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(g_CurrFBOWidth, 32);
    EXPECT_EQ(g_CurrFBOHeight, 16);

    // A name of -1 is reported and binds nothing.
    bindFBO(-1, 8, 8);
    // This is the only line logged so far, so creating and binding the target reported nothing.
    // The target also stays bound after the refused name.
    EXPECT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.renderBuffer()));

    target.unbindRenderTarget();
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
    // Returning to the window has to bring back its draw buffer as well as the binding;
    // GL_COLOR_ATTACHMENT0 belongs to framebuffer objects, not to the window.
    EXPECT_EQ(GetInt(GL_DRAW_BUFFER), windowDrawBuffer);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    popRenderBufferStack();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
