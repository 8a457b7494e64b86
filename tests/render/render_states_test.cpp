// The render-state cache: defaults, the set rule, the save/restore stack,
// the legacy setters, and the translation of states to OpenGL, read back
// from a real (headless Mesa) context.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl_call_counter.h"
#include "gl_context.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"

namespace {

using test_support::GetInt;

using test_support::GLCallCounter;

// The defaults of render states 0..35 (0 is never reset and starts at 0).
constexpr uint32_t kRenderDefaults[36] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0x00000000 /* 0.0f */, 0x3F800000 /* 1.0f */,
    0, 0, 0, 0, 3, 0xF, 0, 1, 1, 1, 8, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 5, 6};
// The defaults of one stage's sampler states.
constexpr uint32_t kSamplerDefaults[10] = {1, 1, 0, 0, 1, 0x00000000 /* 0.0f */, 0x41800000 /* 16.0f */,
                                           0x00000000, 16, 2};

using test_support::DeviceOn;

// Every test of the suite; those that need OpenGL open the device first.
// The shared state cache goes back to its defaults afterwards.
class RenderStates : public ::testing::Test {
protected:
    // The device goes first, then the shared cache and the target flag return to their starting
    // values. Some tests write g_States without opening a device, and one sets
    // g_RenderTargetActive to -1, so without this the next test would inherit their values.
    void TearDown() override
    {
        m_device.reset();
        g_States.Reset();
        g_RenderTargetActive = 1;
    }
    // Opens the device; all states are then applied and none is dirty.
    bool Open()
    {
        // False when the device does not open or when a state is still dirty. The second condition
        // matters to tests that count OpenGL calls: a leftover dirty state would be sent by their
        // first Flush and appear in the count.
        m_device = std::make_unique<DeviceOn>();
        return m_device->open() && !g_States.IsDirty();
    }
    std::unique_ptr<DeviceOn> m_device;
};

TEST_F(RenderStates, ResetGivesTheDefaultsAndAnEmptyStack)
{
    // A manager of its own, not g_States, so no device is needed. One render state, one sampler
    // state and the stack are changed first, to give Reset something to undo in each.
    auto states = std::make_unique<RenderStateManager>();
    states->SetRenderState(RS_SrcBlend, BLEND_One);
    states->SetSamplerState(3, SS_MaxMip, 7);
    states->SaveStates();
    states->Reset();

    for (int i = 0; i < 36; ++i) EXPECT_EQ(states->GetRenderState(i), kRenderDefaults[i]) << "render state " << i;
    for (int stage : {0, 3, 7}) {
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(states->GetSamplerState(stage, s), kSamplerDefaults[s]) << "stage " << stage << " state " << s;
    }
    // Float states are stored as raw bits. 0x41800000 has exponent bits 131, so it is 2^(131-127)
    // = 16.0, while an integer 16 would be a different word.
    EXPECT_EQ(std::bit_cast<float>(states->GetSamplerState(0, SS_MaxMip)), 16.0f);
    EXPECT_EQ(states->StackDepth(), 0);
    EXPECT_TRUE(states->IsDirty());
    // One bit for each of the states 0..35, so state 0 is marked dirty too. The 64-bit one is
    // needed because a shift by 36 does not fit in 32 bits.
    EXPECT_EQ(states->RenderDirtyMask(), (uint64_t{1} << 36) - 1);
    EXPECT_TRUE(states->SamplerDirty(7, 9));

    // Out of range reads give 0.
    EXPECT_EQ(states->GetRenderState(36), 0u);
    EXPECT_EQ(states->GetSamplerState(8, 0), 0u);
    EXPECT_EQ(states->GetSamplerState(0, 10), 0u);
}

TEST_F(RenderStates, StateDumpIsRenderStatesOneTo35)
{
    auto states = std::make_unique<RenderStateManager>();
    // One word longer than the dump, so that a write past the end shows up in words[35]. The dump
    // starts at state 1, which puts state n in words[n - 1]: words[34] holds state 35, whose
    // default is 6.
    uint32_t words[36] = {};
    EXPECT_EQ(states->WriteStatesToBuffer(words, sizeof words), 35);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 7), (std::vector<uint32_t>{0, 3, 2, 1, 0, 5, 6}));
    EXPECT_EQ(words[34], 6u);
    EXPECT_EQ(words[35], 0u);  // nothing past the 35 words

    // The size is in bytes and the dump needs 35 * 4 = 140. With 139, or with no buffer at all,
    // the result is 0 words.
    EXPECT_EQ(states->WriteStatesToBuffer(words, 35 * 4 - 1), 0);
    EXPECT_EQ(states->WriteStatesToBuffer(nullptr, 140), 0);
}

TEST_F(RenderStates, StackKeeps32SetsAndReportsOverflowAndUnderflow)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    auto states = std::make_unique<RenderStateManager>();

    // A pop before anything was pushed keeps the defaults.
    states->RestoreStates();
    EXPECT_TRUE(console.Has("Attempting to drop below bottom of GPU state stack\n"));
    // The colour mask is checked because its default is not zero: a pop that loaded an empty set
    // would turn it to 0.
    EXPECT_EQ(states->GetRenderState(RS_ColourWriteEnable), 0xFu);
    EXPECT_EQ(states->GetRenderState(RS_SrcBlend), 5u);
    console.lines.clear();

    // Push 33 sets, each with its own reference value: the 33rd is refused.
    for (uint32_t i = 0; i < 33; ++i) {
        // The sets hold 100, 101 and so on up to 131. The 33rd push, with 132, leaves the depth at
        // 32 and adds a single message.
        states->SetRenderState(RS_AlphaRef, 100 + i);
        states->SaveStates();
    }
    EXPECT_EQ(states->StackDepth(), 32);
    EXPECT_EQ(console.lines, std::vector<std::string>{"GPU state stack has run out of space\n"});

    // 999 is never saved, so the first pop discards it. The 32nd pop brings back the set pushed
    // first, with 100. The line count is still 1 after that, which shows that none of the 32 pops
    // underflowed.
    states->SetRenderState(RS_AlphaRef, 999);
    for (int i = 0; i < 32; ++i) states->RestoreStates();
    EXPECT_EQ(states->StackDepth(), 0);
    EXPECT_EQ(states->GetRenderState(RS_AlphaRef), 100u);
    EXPECT_EQ(console.lines.size(), 1u);

    // A pop at depth 0 is reported but still changes the current states: the 5 is replaced by 100,
    // the value of the bottom set restored last. Callers cannot rely on an extra pop doing
    // nothing.
    states->SetRenderState(RS_AlphaRef, 5);
    states->RestoreStates();
    EXPECT_EQ(states->StackDepth(), 0);
    EXPECT_EQ(states->GetRenderState(RS_AlphaRef), 100u);
    EXPECT_EQ(console.lines.back(), "Attempting to drop below bottom of GPU state stack\n");
}

TEST_F(RenderStates, LegacySettersWriteTheirStates)
{
    auto& s = g_States;
    // States 6 and 7 and states 34 and 35 are two pairs of blend factors, and the setter must
    // write the same values to both. Mode 3 comes before mode 7 because 7 gives 5 and 6, which are
    // also the defaults and would prove nothing on an untouched cache.
    auto blendStates = [] {
        return std::vector<uint32_t>{g_States.GetRenderState(6), g_States.GetRenderState(7),
                                     g_States.GetRenderState(34), g_States.GetRenderState(35)};
    };
    GR_D3D_Set_Blend(3);
    EXPECT_EQ(blendStates(), (std::vector<uint32_t>{1, 4, 1, 4}));
    GR_D3D_Set_Blend(7);
    EXPECT_EQ(blendStates(), (std::vector<uint32_t>{5, 6, 5, 6}));
    GR_D3D_Set_Blend(1);
    EXPECT_EQ(s.GetRenderState(RS_DestBlend), 2u);

    GR_D3D_Set_Colour_Write_Enable(true, false, true, false);
    // The flags are packed with red as bit 0, green as 1, blue as 2 and alpha as 3, so red and
    // blue give 1 + 4 = 5.
    EXPECT_EQ(s.GetRenderState(RS_ColourWriteEnable), 5u);
    GR_D3D_Set_Culling(true);
    EXPECT_EQ(s.GetRenderState(RS_CullMode), 2u);
    GR_D3D_Set_Shading(false);
    EXPECT_EQ(s.GetRenderState(RS_ShadeMode), 1u);

    // These two setters reach all eight stages. The address state runs opposite to the flag: 0 is
    // repeat, and 1, the default, is not.
    GR_D3D_Set_Texture_Repeat(true);
    GR_D3D_Set_Texture_Interpolation(false);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(s.GetSamplerState(stage, SS_AddressU), 0u);
        EXPECT_EQ(s.GetSamplerState(stage, SS_MinFilter), 0u);
    }
    // Only stage 2 changes here. The getter without a stage still answers true afterwards, so its
    // answer does not stand for every stage.
    GR_D3D_Set_Texture_Repeat_Ext(2, false);
    EXPECT_EQ(s.GetSamplerState(2, SS_AddressV), 1u);
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat());
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(2));
    // Stage 8 is out of range, and the getters then have fixed answers: not repeating, and
    // interpolating. Both are the reverse of what a stored 0 means for a valid stage.
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(8));
    EXPECT_FALSE(GR_D3D_Get_Texture_Interpolation_Ext(0));
    EXPECT_TRUE(GR_D3D_Get_Texture_Interpolation_Ext(8));

    // Fog: distances whole (not cut to 16 bits), colour made opaque.
    GR_D3D_Set_Fog(true, 0x0000FF, 10, 40000);
    EXPECT_EQ(s.GetRenderState(RS_FogEnable), 1u);
    EXPECT_EQ(s.GetRenderState(RS_FogMode), 3u);
    EXPECT_EQ(s.GetRenderState(RS_FogColour), 0xFF0000FFu);
    EXPECT_EQ(std::bit_cast<float>(s.GetRenderState(RS_FogEnd)), 40000.0f);
    // Turning fog off clears the enable state but leaves the mode at 3, so the enable state is the
    // one that tells whether fog is on.
    GR_D3D_Set_Fog(false, 0, 0, 0);
    EXPECT_EQ(s.GetRenderState(RS_FogEnable), 0u);
    EXPECT_EQ(s.GetRenderState(RS_FogMode), 3u);

    // Alpha test waits for the device.
    GR_D3D_Set_Alpha_Test_Enable(true);
    EXPECT_FALSE(GR_D3D_Get_Alpha_Test_Enable());
}

TEST_F(RenderStates, CurrentValueMakesNoCallAndChangesWaitForFlush)
{
    ASSERT_TRUE(Open());
    // Created after Open, so the calls made while the device starts are not counted.
    GLCallCounter counter;
    g_States.SetRenderState(RS_SrcBlend, BLEND_SrcAlpha);  // already the value
    EXPECT_FALSE(g_States.IsDirty());
    // Dirty means different from the value last applied, not merely written to. Going to another
    // value and back therefore cancels out, and the flush has nothing to send.
    g_States.SetRenderState(RS_SrcBlend, BLEND_One);
    g_States.SetRenderState(RS_SrcBlend, BLEND_SrcAlpha);  // changed back before a flush
    EXPECT_FALSE(g_States.IsDirty());
    g_States.Flush();
    EXPECT_TRUE(counter.Calls().empty());

    g_States.SetRenderState(RS_SrcBlend, BLEND_One);
    EXPECT_TRUE(g_States.IsDirty());
    EXPECT_TRUE(counter.Calls().empty());
    // OpenGL still has the old factor: setting a state only records it, and Flush is what sends
    // it.
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    g_States.Flush();
    // glBlendFunc takes both factors at once, so changing the source alone also resends the
    // destination, which must keep its current value.
    EXPECT_EQ(counter.Calls(), std::vector<std::string>{"glBlendFunc"});
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(g_States.IsDirty());
}

TEST_F(RenderStates, StatesTranslateToOpenGL)
{
    ASSERT_TRUE(Open());
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> states;
        // A function rather than a value, because OpenGL must be asked after the case's states
        // have been flushed, not when the table is built.
        std::function<GLint()> read;
        GLint expected;
    };
    auto enabled = [](GLenum capability) { return [capability] { return GLint{glIsEnabled(capability)}; }; };
    auto integer = [](GLenum name) { return [name] { return GetInt(name); }; };
    const Case cases[] = {
        {"depth test on", {{RS_DepthEnable, 1}}, enabled(GL_DEPTH_TEST), GL_TRUE},
        {"depth function less", {{RS_DepthFunc, CMP_Less}}, integer(GL_DEPTH_FUNC), GL_LESS},
        {"depth function 8 is always", {{RS_DepthFunc, 8}}, integer(GL_DEPTH_FUNC), GL_ALWAYS},
        {"depth function 99 is always", {{RS_DepthFunc, 99}}, integer(GL_DEPTH_FUNC), GL_ALWAYS},
        {"depth write off", {{RS_DepthWriteEnable, 0}}, integer(GL_DEPTH_WRITEMASK), GL_FALSE},
        {"destination blend 10", {{RS_DestBlend, 10}}, integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_DST_COLOR},
        {"source blend 11", {{RS_SrcBlend, 11}}, integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA_SATURATE},
        {"blend factor 12 is zero", {{RS_SrcBlend, 12}}, integer(GL_BLEND_SRC_RGB), GL_ZERO},
        {"blending off", {{RS_AlphaBlendEnable, 0}}, enabled(GL_BLEND), GL_FALSE},
        {"colour write red and blue",
         {{RS_ColourWriteEnable, 5}},
         [] {
             GLboolean mask[4] = {};
             glGetBooleanv(GL_COLOR_WRITEMASK, mask);
             // Packs the four answers in the bit order of the state itself, so red and blue read
             // back as 1 | 4 = 5. The shifts bind tighter than the ors.
             return GLint(mask[0] | mask[1] << 1 | mask[2] << 2 | mask[3] << 3);
         },
         5},
        {"stencil test on", {{RS_StencilEnable, 1}}, enabled(GL_STENCIL_TEST), GL_TRUE},
        {"stencil fail 3 is replace", {{RS_StencilFail, 3}}, integer(GL_STENCIL_FAIL), GL_REPLACE},
        {"stencil depth-fail 6 is invert", {{RS_StencilDepthFail, 6}}, integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_INVERT},
        {"stencil pass 7 is increment", {{RS_StencilPass, 7}}, integer(GL_STENCIL_PASS_DEPTH_PASS), GL_INCR},
        {"stencil pass 0 keeps", {{RS_StencilPass, 0}}, integer(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP},
        {"stencil function equal", {{RS_StencilFunc, CMP_Equal}}, integer(GL_STENCIL_FUNC), GL_EQUAL},
        {"stencil reference", {{RS_StencilRef, 7}}, integer(GL_STENCIL_REF), 7},
        {"stencil read mask", {{RS_StencilReadMask, 0xF}}, integer(GL_STENCIL_VALUE_MASK), 0xF},
        {"stencil write mask", {{RS_StencilWriteMask, 3}}, integer(GL_STENCIL_WRITEMASK), 3},
        {"cull 1 on the window", {{RS_CullMode, 1}}, enabled(GL_CULL_FACE), GL_TRUE},
        {"cull 1 front face on the window", {{RS_CullMode, 1}}, integer(GL_FRONT_FACE), GL_CCW},
        {"cull 2 front face on the window", {{RS_CullMode, 2}}, integer(GL_FRONT_FACE), GL_CW},
        {"cull 3 disables", {{RS_CullMode, 1}, {RS_CullMode, 3}}, enabled(GL_CULL_FACE), GL_FALSE},
    };
    for (const Case& c : cases) {
        // Each case starts from applied defaults, so a state left by the case before cannot make
        // it pass or fail.
        g_States.Reset();
        g_States.Flush();
        for (const auto& [state, value] : c.states) {
            g_States.SetRenderState(state, value);
            // Flushed after each state, not once per case. The case that disables culling sets 1
            // and then 3: with a single flush the 1 would be overwritten before it reached OpenGL,
            // and culling would never have been on.
            g_States.Flush();
        }
        EXPECT_EQ(c.read(), c.expected) << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderStates, CullFrontFaceFollowsTheTarget)
{
    ASSERT_TRUE(Open());
    // With -1 the winding is the reverse of the window's, where the flag is 1: cull 1 gives
    // clockwise here and counter-clockwise there. The flag is set before the cull state is written
    // and flushed.
    g_RenderTargetActive = -1;
    g_States.SetRenderState(RS_CullMode, 1);
    g_States.Flush();
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CW);
    g_States.SetRenderState(RS_CullMode, 2);
    g_States.Flush();
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CCW);
}

TEST_F(RenderStates, BackEndVariablesTakeFogAlphaAndLighting)
{
    ASSERT_TRUE(Open());
    GR_D3D_Set_Fog(true, 0x0000FF, 10, 300);
    g_States.SetRenderState(RS_AlphaTestEnable, 1);
    g_States.SetRenderState(RS_AlphaRef, 128);
    g_States.SetRenderState(RS_Lighting, 1);
    GLCallCounter counter;
    g_States.Flush();
    EXPECT_TRUE(counter.Calls().empty());  // none of these is an OpenGL state
    EXPECT_TRUE(g_FogState);
    // The lowest byte of the fog colour is red: 0x0000FF made opaque is 0xFF0000FF, which unpacks
    // to 255 / 255 = 1.0 for red, 0 for green and blue, and 1.0 for alpha.
    EXPECT_EQ((std::vector<float>{g_FogCol[0], g_FogCol[1], g_FogCol[2], g_FogCol[3]}),
              (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(g_FogStart, 10.0f);
    EXPECT_EQ(g_FogEnd, 300.0f);
    EXPECT_TRUE(g_AlphaTestEnable);
    EXPECT_EQ(g_AlphaRef, 128u);
    EXPECT_TRUE(g_LightingEnable);
}

TEST_F(RenderStates, ForceResendsAllRenderStatesAndStageZeroOnly)
{
    ASSERT_TRUE(Open());
    GLCallCounter counter;
    // Nothing is dirty after Open, so all the calls counted below come from Force itself. It sends
    // state by state without merging, which is why a call shared by several states is repeated
    // once for each of them.
    g_States.Force();
    EXPECT_EQ(counter.Count("glBlendFunc"), 2);    // source, destination
    EXPECT_EQ(counter.Count("glStencilOp"), 3);    // states 26..28
    EXPECT_EQ(counter.Count("glStencilFunc"), 3);  // states 29..31
    EXPECT_EQ(counter.Count("glDepthFunc"), 1);
    EXPECT_EQ(counter.Count("glDepthMask"), 1);
    EXPECT_EQ(counter.Count("glColorMask"), 1);
    EXPECT_EQ(counter.Count("glStencilMask"), 1);
    EXPECT_EQ(counter.Count("glEnable"), 1);   // blending
    EXPECT_EQ(counter.Count("glDisable"), 3);  // depth test, culling, stencil test
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // One sampler entry of stage 7: only that entry is dirty and applied.
    counter.Clear();
    g_States.SetSamplerState(7, SS_MipFilter, 0);
    for (int stage = 0; stage < 8; ++stage) {
        for (int s = 0; s < 10; ++s) EXPECT_EQ(g_States.SamplerDirty(stage, s), stage == 7 && s == SS_MipFilter);
    }
    g_States.Flush();
    // The mip filter reaches no OpenGL call of its own: the flush selects the unit and stores the
    // value in g_TextureFilterMip, where stage 6 keeps its 1.
    EXPECT_EQ(counter.Calls(), std::vector<std::string>{"glActiveTexture"});
    EXPECT_EQ(g_TextureFilterMip[7], 0);
    EXPECT_EQ(g_TextureFilterMip[6], 1);
    // The flush leaves the last unit it touched selected. Code that binds a texture afterwards has
    // to select its own unit first.
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE7);
}

}  // namespace
