/*
 * Keeps a pending and an applied value for each render and sampler state, so that only real
 * changes reach the back end. Setters such as GR_D3D_Set_Fog write pending values through g_States
 * and mark them dirty. RenderStateManager::Flush then sends the dirty ones to
 * Graphics::SetRenderState and Graphics::SetSamplerState, which call OpenGL or fill back-end
 * variables. SaveStates and RestoreStates work on pending values, so a restore also needs a Flush
 * to take effect. The set_ variables remember what was asked for, and GR_D3D_Settings_Init
 * rebuilds state from several of them once a device is open.
 */
#include "render/render_states.h"

#include <bit>
#include <cstring>

#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/mode_3d.h"
#include "render/render_target.h"
#include "value/console.h"

// Back-end variables (their starting values are those of the defaults).
bool g_ZEnable = false;
// Graphics::SetRenderState writes these back-end variables when a state is applied, so they lag
// behind g_States until the next Flush.
bool g_StencilEnable = false;
bool g_AlphaTestEnable = false;
uint32_t g_AlphaRef = 0;
bool g_FogState = false;
float g_FogCol[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float g_FogStart = 0.0f;
float g_FogEnd = 1.0f;
bool g_LightingEnable = false;
uint32_t g_ColourWriteEnable = 0xF;
uint32_t g_CullMode = 0;
// Held as OpenGL values, already mapped. glBlendFunc takes both factors at once, so a change of
// one has to send the other again from here.
uint32_t g_SrcBlend = GL_SRC_ALPHA;
uint32_t g_DestBlend = GL_ONE_MINUS_SRC_ALPHA;
int g_SrcFIX = -1;
int g_DestFIX = -1;
// Held unmapped, unlike the blend factors, and mapped at each call. Three are kept because
// glStencilOp takes them together.
uint32_t g_StencilFail = STENCILOP_Keep;
uint32_t g_StencilZFail = STENCILOP_Keep;
uint32_t g_StencilPass = STENCILOP_Keep;
uint32_t g_StencilFunc = CMP_Always;
uint32_t g_StencilRef = 0;
uint32_t g_StencilMask = 0xFFFFFFFF;

// Legacy cache (Reset writes these again).
bool set_zbuffer = true;
// One byte per texture stage, 1 for linear filtering.
uint8_t set_texlinear[8] = {1, 1, 1, 1, 1, 1, 1, 1};
uint8_t set_texrepeat[8] = {};
bool set_perspective = true;
bool set_fog = false;
uint32_t set_fog_color = 0;
float set_fog_near = 0.0f;
float set_fog_far = 1.0f;

namespace {

// The state table holds 32-bit words, so fog distances and mip values travel as their bit
// patterns: 1.0f is stored as 0x3F800000 and BitsFloat turns it back without loss.
uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

float BitsFloat(uint32_t u)
{
    return std::bit_cast<float>(u);
}

// Defaults of the 36 render states (state 0 is never reset).
constexpr uint32_t kRenderDefaults[RenderStateManager::kRenderStates] = {
    0,                      // 0 none
    0,                      // 1 depth test
    3,                      // 2 fill mode
    2,                      // 3 shade mode
    1,                      // 4 depth write
    0,                      // 5 alpha test
    BLEND_SrcAlpha,         // 6 source blend
    BLEND_InvSrcAlpha,      // 7 destination blend
    CULL_None,              // 8 cull mode
    CMP_LessEqual,          // 9 depth function
    0,                      // 10 alpha reference
    CMP_Greater,            // 11 alpha function
    1,                      // 12 blending
    0,                      // 13 fog
    0,                      // 14 none
    0,                      // 15 fog colour
    1,                      // 16 fog mode
    0x00000000,             // 17 fog start 0.0f
    0x3F800000,             // 18 fog end 1.0f
    0,                      // 19 none
    0,                      // 20 none
    0,                      // 21 lighting
    0,                      // 22 none
    3,                      // 23 none
    0xF,                    // 24 colour write
    0,                      // 25 stencil test
    STENCILOP_Keep,         // 26 stencil fail
    STENCILOP_Keep,         // 27 stencil depth-fail
    STENCILOP_Keep,         // 28 stencil pass
    CMP_Always,             // 29 stencil function
    0,                      // 30 stencil reference
    0xFFFFFFFF,             // 31 stencil read mask
    0xFFFFFFFF,             // 32 stencil write mask
    0,                      // 33 separate alpha blend
    BLEND_SrcAlpha,         // 34 source blend for alpha
    BLEND_InvSrcAlpha,      // 35 destination blend for alpha
};

// Defaults of one stage's ten sampler states.
constexpr uint32_t kSamplerDefaults[RenderStateManager::kSamplerStates] = {
    1,           // magnification linear
    1,           // minification linear
    0,           // wrap u
    0,           // wrap v
    1,           // mip filter linear
    0x00000000,  // minimum mip 0.0f
    0x41800000,  // maximum mip 16.0f
    0x00000000,  // mip bias 0.0f
    16,          // maximum anisotropy
    2,           // mips only for textures marked for them
};

GLenum MapBlend(uint32_t value)
{
    switch (value) {
        case BLEND_One: return GL_ONE;
        case BLEND_SrcColour: return GL_SRC_COLOR;
        case BLEND_InvSrcColour: return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SrcAlpha: return GL_SRC_ALPHA;
        case BLEND_InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DestAlpha: return GL_DST_ALPHA;
        case BLEND_InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DestColour: return GL_DST_COLOR;
        case BLEND_InvDestColour: return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
        // Zero, and any value not listed, ends up here.
        default: return GL_ZERO;
    }
}

GLenum MapCompare(uint32_t value)
{
    switch (value) {
        case CMP_Never: return GL_NEVER;
        case CMP_Less: return GL_LESS;
        case CMP_Equal: return GL_EQUAL;
        case CMP_LessEqual: return GL_LEQUAL;
        case CMP_Greater: return GL_GREATER;
        case CMP_NotEqual: return GL_NOTEQUAL;
        case CMP_GreaterEqual: return GL_GEQUAL;
        // Covers the always comparison and any value not listed.
        default: return GL_ALWAYS;
    }
}

GLenum MapStencilOp(uint32_t value)
{
    switch (value) {
        case STENCILOP_Zero: return GL_ZERO;
        case STENCILOP_Replace: return GL_REPLACE;
        // Both increments give GL_INCR, which stops at the largest stencil value; both decrements
        // give GL_DECR, which stops at 0.
        case STENCILOP_IncrSat:
        case STENCILOP_Incr: return GL_INCR;
        case STENCILOP_DecrSat:
        case STENCILOP_Decr: return GL_DECR;
        case STENCILOP_Invert: return GL_INVERT;
        default: return GL_KEEP;
    }
}

void Enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// The projection's height carries the sign of g_RenderTargetActive, which
// mirrors every triangle's winding while a surface is the target; the front
// face follows it.
void ApplyCullMode(uint32_t mode)
{
    const bool window = g_RenderTargetActive == 1;
    if (mode == CULL_Clockwise) {
        // OpenGL culls back faces by default, so clockwise triangles are dropped in the window by
        // naming counter-clockwise the front. On a surface the mirrored winding calls for the
        // opposite choice.
        glEnable(GL_CULL_FACE);
        glFrontFace(window ? GL_CCW : GL_CW);
    } else if (mode == CULL_CounterClockwise) {
        glEnable(GL_CULL_FACE);
        glFrontFace(window ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

// The set rule of a single entry: nothing when the value is already
// pending; otherwise dirty exactly while it differs from the applied value.
template <typename Word>
void SetEntry(uint32_t& pending, uint32_t applied, Word& dirtyWord, Word bit, uint32_t value)
{
    // With 0 applied and nothing dirty, setting 1 marks the entry dirty, and setting 0 again
    // before a Flush clears the mark, so no call is made for the pair.
    if (value == pending) return;
    if (value != applied)
        dirtyWord |= bit;
    else
        dirtyWord &= ~bit;
    pending = value;
}

}  // namespace

RenderStateManager g_States;

RenderStateManager::RenderStateManager()
{
    // Runs during static initialisation for g_States. Reset only writes memory and makes no OpenGL
    // call, so it needs no device.
    Reset();
}

void RenderStateManager::Reset()
{
    for (int i = 1; i < kRenderStates; ++i) {
        m_appliedRender[i] = kRenderDefaults[i];
        m_pendingRender[i] = kRenderDefaults[i];
    }
    for (int i = 0; i < kSamplerEntries; ++i) {
        // Samplers lie in one flat array, ten states per stage, so the remainder picks the state:
        // entry 23 is state 3 of stage 2.
        m_appliedSampler[i] = kSamplerDefaults[i % kSamplerStates];
        m_pendingSampler[i] = kSamplerDefaults[i % kSamplerStates];
    }
    // All 36 bits are set even though pending equals applied, since OpenGL itself has not been
    // told these values. The shift needs a 64-bit one, as 36 is past a 32-bit word.
    m_renderDirty = (uint64_t{1} << kRenderStates) - 1;
    m_samplerDirty[0] = ~uint64_t{0};
    // Entries from 64 on live in the second word, starting at its bit 0.
    m_samplerDirty[1] = (uint64_t{1} << (kSamplerEntries - 64)) - 1;
    // Sets saved earlier are given up, so a RestoreStates that belongs to a save made before the
    // reset finds an empty stack.
    m_stackDepth = 0;
    // A pop of an empty stack re-applies entry 0: until a set is pushed that
    // is the defaults, never an all-zero set (which would, for one, switch
    // off every colour channel).
    std::memcpy(m_stack[0].render, m_pendingRender, sizeof m_stack[0].render);
    std::memcpy(m_stack[0].sampler, m_pendingSampler, sizeof m_stack[0].sampler);

    // The remembered requests go back too, because GR_D3D_Settings_Init would otherwise bring the
    // old depth, fog and repeat settings back.
    set_zbuffer = true;
    std::memset(set_texlinear, 1, sizeof set_texlinear);
    std::memset(set_texrepeat, 0, sizeof set_texrepeat);
    set_perspective = true;
    set_fog = false;
    set_fog_color = 0;
    set_fog_near = 0.0f;
    set_fog_far = 1.0f;
}

void RenderStateManager::SetRenderState(int state, uint32_t value)
{
    // Out-of-range states are ignored without a message; they would index past the arrays and
    // shift by an invalid amount.
    if (state < 0 || state >= kRenderStates) return;
    SetEntry(m_pendingRender[state], m_appliedRender[state], m_renderDirty, uint64_t{1} << state, value);
}

void RenderStateManager::SetSamplerEntry(int entry, uint32_t value)
{
    // The index is not checked here: SetSamplerState checks before calling, and RestoreStates
    // stays inside the array. Entry 70 is bit 6 of word 1.
    SetEntry(m_pendingSampler[entry], m_appliedSampler[entry], m_samplerDirty[entry / 64],
             uint64_t{1} << (entry % 64), value);
}

void RenderStateManager::SetSamplerState(int stage, int state, uint32_t value)
{
    // Both parts are checked separately because a state that is too large would still give a valid
    // index: state 12 of stage 0 would write state 2 of stage 1.
    if (stage < 0 || stage >= kStages || state < 0 || state >= kSamplerStates) return;
    SetSamplerEntry(stage * kSamplerStates + state, value);
}

uint32_t RenderStateManager::GetRenderState(int state) const
{
    // Reads give the pending value, so a caller sees its own setting before any Flush. An unknown
    // state reads as 0.
    if (state < 0 || state >= kRenderStates) return 0;
    return m_pendingRender[state];
}

uint32_t RenderStateManager::GetSamplerState(int stage, int state) const
{
    if (stage < 0 || stage >= kStages || state < 0 || state >= kSamplerStates) return 0;
    return m_pendingSampler[stage * kSamplerStates + state];
}

bool RenderStateManager::SamplerDirty(int stage, int state) const
{
    if (stage < 0 || stage >= kStages || state < 0 || state >= kSamplerStates) return false;
    const int entry = stage * kSamplerStates + state;
    return (m_samplerDirty[entry / 64] >> (entry % 64) & 1) != 0;
}

void RenderStateManager::SaveStates()
{
    // A full stack saves nothing and keeps its depth, so the next RestoreStates brings back the
    // last set that did fit.
    if (m_stackDepth >= kStackSize) {
        dbg_csol->Output("%s", "GPU state stack has run out of space\n");
        return;
    }
    Saved& entry = m_stack[m_stackDepth];
    // Changes not flushed yet are part of the saved set.
    std::memcpy(entry.render, m_pendingRender, sizeof entry.render);
    std::memcpy(entry.sampler, m_pendingSampler, sizeof entry.sampler);
    ++m_stackDepth;
}

void RenderStateManager::RestoreStates()
{
    // With an empty stack the depth stays 0 and entry 0 is used again: after one save, two
    // restores in a row both bring back that same set.
    if (m_stackDepth == 0)
        dbg_csol->Output("%s", "Attempting to drop below bottom of GPU state stack\n");
    else
        --m_stackDepth;
    const Saved& entry = m_stack[m_stackDepth];
    // Going through the ordinary set rule marks only the entries that differ from what is applied,
    // so a restore that changes little costs few calls at the next Flush.
    for (int i = 0; i < kRenderStates; ++i) SetRenderState(i, entry.render[i]);
    for (int i = 0; i < kSamplerEntries; ++i) SetSamplerEntry(i, entry.sampler[i]);
}

void RenderStateManager::Flush()
{
    // Without an open device there is no OpenGL to apply to: the states stay
    // dirty, and opening the device applies them all.
    if (!g_GraphicsInitialised) return;
    if (m_renderDirty != 0) {
        for (int i = 0; i < kRenderStates; ++i) {
            if ((m_renderDirty >> i & 1) == 0) continue;
            // States go out in rising order. When both blend factors change, the first glBlendFunc
            // call pairs the new source with the old destination, and the second corrects it
            // before anything is drawn.
            Graphics::SetRenderState(i, m_pendingRender[i]);
            // Applied has to follow what was sent, as SetEntry compares later values with it.
            m_appliedRender[i] = m_pendingRender[i];
        }
        m_renderDirty = 0;
    }
    if (m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0) {
        for (int i = 0; i < kSamplerEntries; ++i) {
            if ((m_samplerDirty[i / 64] >> (i % 64) & 1) == 0) continue;
            // The flat index is split back into stage and state. Each call also refreshes the
            // stage's texture settings, so three changed states of one stage refresh it three
            // times.
            Graphics::SetSamplerState(i / kSamplerStates, i % kSamplerStates, m_pendingSampler[i]);
            m_appliedSampler[i] = m_pendingSampler[i];
        }
        m_samplerDirty[0] = 0;
        m_samplerDirty[1] = 0;
    }
}

void RenderStateManager::Force()
{
    // Marks states dirty even where pending equals applied, for use when OpenGL's real state may
    // differ from the cache.
    m_renderDirty = (uint64_t{1} << kRenderStates) - 1;
    // The bits are added, so changes still waiting on other stages are kept and sent by the same
    // Flush.
    m_samplerDirty[0] |= (uint64_t{1} << kSamplerStates) - 1;  // stage 0 only
    Flush();
}

void RenderStateManager::Reapply(int state)
{
    if (!g_GraphicsInitialised || state < 0 || state >= kRenderStates) return;
    // Sends the applied value again, since a state's effect can depend on more than its value: the
    // front face for culling follows g_RenderTargetActive. A pending change is not sent and stays
    // dirty.
    Graphics::SetRenderState(state, m_appliedRender[state]);
}

int RenderStateManager::WriteStatesToBuffer(void* out, size_t size) const
{
    // A buffer that is too small gets nothing, not a part of the states.
    if (out == nullptr || size < kDumpWords * sizeof(uint32_t)) return 0;
    // Starts at state 1, so the first word written is the depth test. The values are the pending
    // ones, and the result counts words, not bytes.
    std::memcpy(out, &m_pendingRender[1], kDumpWords * sizeof(uint32_t));
    return kDumpWords;
}

namespace Graphics {

void SetRenderState(int state, uint32_t value)
{
    // Takes effect at once, with no comparison. A direct call leaves the values in g_States as
    // they were, so a later set of the old value there is seen as no change and sends nothing.
    switch (state) {
        case RS_DepthEnable:
            g_ZEnable = value != 0;
            Enable(GL_DEPTH_TEST, g_ZEnable);
            break;
        case RS_DepthWriteEnable: glDepthMask(value != 0 ? GL_TRUE : GL_FALSE); break;
        // Alpha test, alpha reference, fog and lighting make no OpenGL call here; their values are
        // only stored in the back-end variables.
        case RS_AlphaTestEnable: g_AlphaTestEnable = value != 0; break;
        case RS_SrcBlend:
            g_SrcBlend = MapBlend(value);
            g_SrcFIX = -1;
            glBlendFunc(g_SrcBlend, g_DestBlend);
            break;
        case RS_DestBlend:
            g_DestBlend = MapBlend(value);
            g_DestFIX = -1;
            glBlendFunc(g_SrcBlend, g_DestBlend);
            break;
        case RS_CullMode:
            g_CullMode = value;
            ApplyCullMode(value);
            break;
        case RS_DepthFunc: glDepthFunc(MapCompare(value)); break;
        case RS_AlphaRef: g_AlphaRef = value; break;
        case RS_AlphaBlendEnable: Enable(GL_BLEND, value != 0); break;
        case RS_FogEnable: g_FogState = value != 0; break;
        case RS_FogColour:
            // Red is the low byte, and the factor is 1/255: 0x804020 becomes about 0.125, 0.251
            // and 0.502. The colour's own top byte is ignored and alpha is fixed at 1.
            g_FogCol[0] = static_cast<float>(value & 0xFF) * 0.003921569f;
            g_FogCol[1] = static_cast<float>(value >> 8 & 0xFF) * 0.003921569f;
            g_FogCol[2] = static_cast<float>(value >> 16 & 0xFF) * 0.003921569f;
            g_FogCol[3] = 1.0f;
            break;
        case RS_FogStart: g_FogStart = BitsFloat(value); break;
        case RS_FogEnd: g_FogEnd = BitsFloat(value); break;
        case RS_Lighting: g_LightingEnable = value != 0; break;
        case RS_ColourWriteEnable:
            g_ColourWriteEnable = value;
            // Bits 0 to 3 are red, green, blue and alpha, so a mask of 7 writes colour and leaves
            // the target's alpha alone.
            glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
            break;
        case RS_StencilEnable:
            g_StencilEnable = value != 0;
            Enable(GL_STENCIL_TEST, g_StencilEnable);
            break;
        case RS_StencilFail:
        case RS_StencilDepthFail:
        case RS_StencilPass:
            // The value replaces one of the three, and the other two are sent again from their
            // variables.
            if (state == RS_StencilFail) g_StencilFail = value;
            if (state == RS_StencilDepthFail) g_StencilZFail = value;
            if (state == RS_StencilPass) g_StencilPass = value;
            glStencilOp(MapStencilOp(g_StencilFail), MapStencilOp(g_StencilZFail), MapStencilOp(g_StencilPass));
            break;
        case RS_StencilFunc:
        case RS_StencilRef:
        case RS_StencilReadMask:
            if (state == RS_StencilFunc) g_StencilFunc = value;
            if (state == RS_StencilRef) g_StencilRef = value;
            if (state == RS_StencilReadMask) g_StencilMask = value;
            // The mask here is the one used for comparing. The mask for writing is a separate
            // state with its own call.
            glStencilFunc(MapCompare(g_StencilFunc), static_cast<GLint>(g_StencilRef), g_StencilMask);
            break;
        case RS_StencilWriteMask: glStencilMask(value); break;
        default: break;  // none, or kept only in the cache
    }
}

void SetSamplerState(int stage, int state, uint32_t value)
{
    if (stage < 0 || stage > 7) return;
    switch (state) {
        case SS_MagFilter: g_TextureFilterMag[stage] = static_cast<int>(value); break;
        case SS_MinFilter: g_TextureFilterMin[stage] = static_cast<int>(value); break;
        case SS_AddressU: g_TextureWrapModeU[stage] = static_cast<int>(value); break;
        case SS_AddressV: g_TextureWrapModeV[stage] = static_cast<int>(value); break;
        case SS_MipFilter: g_TextureFilterMip[stage] = static_cast<int>(value); break;
        // Mip limits and bias arrive as float bits: 0x41800000 is 16.0f. The other sampler values
        // are plain integers.
        case SS_MinMip: g_TextureMinMip[stage] = BitsFloat(value); break;
        case SS_MaxMip: g_TextureMaxMip[stage] = BitsFloat(value); break;
        case SS_MipBias: g_TextureMipBias[stage] = BitsFloat(value); break;
        case SS_MaxAniso: g_TextureMaxAniso[stage] = static_cast<int>(value); break;
        default: break;  // mip enable lives only in the cache
    }
    UpdateCurrentTextureSettings(stage);
}

void SetRenderStateEx(int state, uint32_t value)
{
    SetRenderState(state, value);
}

void SetSamplerStateEx(int /*stage*/, int /*state*/, uint32_t /*value*/) {}

void PushRenderStates() {}

void PopRenderStates() {}

void ResetBlends() {}

}  // namespace Graphics

void GR_D3D_Set_Perspective(bool on)
{
    set_perspective = on;
}

void GR_D3D_Set_Blend(int mode)
{
    // Starts from the normal pair, so each mode changes only what differs. Mode 3 multiplies what
    // is there by one minus the source: 0.25 over 0.8 leaves 0.6. Mode 2 adds the source on top of
    // that: with alpha 1, 0.5 over 0.5 gives 0.75.
    uint32_t src = BLEND_SrcAlpha;
    uint32_t dest = BLEND_InvSrcAlpha;
    switch (mode) {
        case 1:  // add
            dest = BLEND_One;
            break;
        case 2:  // max
            dest = BLEND_InvSrcColour;
            break;
        case 3:  // subtract
            src = BLEND_Zero;
            dest = BLEND_InvSrcColour;
            break;
        default:  // normal
            break;
    }
    GR_D3D_Set_Blend_Ext(src, dest);
}

void GR_D3D_Set_Blend_Ext(uint32_t src, uint32_t dest)
{
    g_States.SetRenderState(RS_SrcBlend, src);
    g_States.SetRenderState(RS_DestBlend, dest);
    // The alpha pair gets the same factors, so reading either pair back gives the same answer.
    g_States.SetRenderState(RS_SrcBlendAlpha, src);
    g_States.SetRenderState(RS_DestBlendAlpha, dest);
}

void GR_D3D_Set_Colour_Write_Enable(bool red, bool green, bool blue, bool alpha)
{
    const uint32_t mask = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    g_States.SetRenderState(RS_ColourWriteEnable, mask);
}

void GR_D3D_Set_Culling(bool on)
{
    g_States.SetRenderState(RS_CullMode, on ? CULL_CounterClockwise : CULL_None);
}

void SetZBuffer(bool on)
{
    // The request is remembered even outside 3D mode, where the depth test itself stays off.
    // GR_D3D_Settings_Init combines the two again later.
    set_zbuffer = on;
    g_States.SetRenderState(RS_DepthEnable, GR_3DMode && on ? 1 : 0);
}

void GR_D3D_Set_Lighting(bool on)
{
    g_States.SetRenderState(RS_Lighting, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool smooth)
{
    g_States.SetRenderState(RS_ShadeMode, smooth ? 2 : 1);
}

void GR_D3D_Set_Fog(bool on, uint32_t colour, int near, int far)
{
    // The values are remembered even when fog is turned off, so a later read of the cache gives
    // the latest request.
    set_fog = on;
    // Alpha is forced to 255, so passing the stored colour back in, as GR_D3D_Settings_Init does,
    // gives the same value.
    set_fog_color = (255u << 24) | (colour & 0xFFFFFF);
    // Whole distances, not cut to 16 bits: a far fog end such as 40000
    // stays 40000 instead of wrapping to a negative distance.
    set_fog_near = static_cast<float>(near);
    set_fog_far = static_cast<float>(far);
    if (!on) {
        // Turning fog off changes only the switch; the colour and distance states keep their
        // earlier values.
        g_States.SetRenderState(RS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(RS_FogEnable, 1);
    g_States.SetRenderState(RS_FogMode, 3);
    g_States.SetRenderState(RS_FogColour, set_fog_color);
    _SetFogDistances();
}

void _SetFogDistances()
{
    // Reads the remembered distances, so they have to be stored before this is called. The state
    // table takes them as bits.
    g_States.SetRenderState(RS_FogStart, FloatBits(set_fog_near));
    g_States.SetRenderState(RS_FogEnd, FloatBits(set_fog_far));
}

void GR_D3D_Set_Z_Write_Enable(bool on)
{
    g_States.SetRenderState(RS_DepthWriteEnable, on ? 1 : 0);
}

void GR_D3D_Set_Alpha_Test_Enable(bool on)
{
    // Before the device is open the request is dropped, not kept for later as the other setters'
    // values are.
    if (!g_GraphicsInitialised) return;
    g_States.SetRenderState(RS_AlphaTestEnable, on ? 1 : 0);
}

void GR_D3D_Set_Alpha_Test_Ref(uint32_t ref)
{
    g_States.SetRenderState(RS_AlphaRef, ref);
}

void GR_D3D_Set_Alpha_Test_Func(uint32_t func)
{
    g_States.SetRenderState(RS_AlphaFunc, func);
}

bool GR_D3D_Get_Alpha_Test_Enable()
{
    return g_States.GetRenderState(RS_AlphaTestEnable) != 0;
}

uint32_t GR_D3D_Get_Alpha_Test_Ref()
{
    return g_States.GetRenderState(RS_AlphaRef);
}

uint32_t GR_D3D_Get_Alpha_Test_Func()
{
    return g_States.GetRenderState(RS_AlphaFunc);
}

void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on)
{
    if (stage < 0 || stage > 7) return;
    set_texlinear[stage] = on ? 1 : 0;
    // Magnification and minification change together; the mip filter is left as it is.
    g_States.SetSamplerState(stage, SS_MagFilter, on ? 1 : 0);
    g_States.SetSamplerState(stage, SS_MinFilter, on ? 1 : 0);
}

void GR_D3D_Set_Texture_Interpolation(bool on)
{
    for (int stage = 0; stage < 8; ++stage) GR_D3D_Set_Texture_Interpolation_Ext(stage, on);
}

void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on)
{
    if (stage < 0 || stage > 7) return;
    set_texrepeat[stage] = on ? 1 : 0;
    // The state's value is the reverse of the flag: repeat on writes 0 and repeat off writes 1.
    g_States.SetSamplerState(stage, SS_AddressU, on ? 0 : 1);
    g_States.SetSamplerState(stage, SS_AddressV, on ? 0 : 1);
}

void GR_D3D_Set_Texture_Repeat(bool on)
{
    for (int stage = 0; stage < 8; ++stage) GR_D3D_Set_Texture_Repeat_Ext(stage, on);
}

bool GR_D3D_Get_Texture_Interpolation()
{
    // Stage 0 answers for all stages, so stages set one by one can differ from this.
    return set_texlinear[0] != 0;
}

bool GR_D3D_Get_Texture_Repeat()
{
    return set_texrepeat[0] != 0;
}

bool GR_D3D_Get_Texture_Interpolation_Ext(int stage)
{
    // An unknown stage reads as linear, and as not repeating in GR_D3D_Get_Texture_Repeat_Ext, the
    // same as the values Reset gives.
    if (stage < 0 || stage > 7) return true;
    return set_texlinear[stage] != 0;
}

bool GR_D3D_Get_Texture_Repeat_Ext(int stage)
{
    if (stage < 0 || stage > 7) return false;
    return set_texrepeat[stage] != 0;
}

void GR_D3D_Set_Texture_Blending(bool /*on*/)
{
    // The argument has no effect, but the batch is still flushed.
    Graphics::Flush();
}

void GR_D3D_Settings_Init()
{
    if (!g_GraphicsInitialised) return;
    // Has to come before the SetTexture call below, which unbinds the texture of this stage.
    g_DefaultTextureStage = 0;
    g_States.SetRenderState(RS_AlphaBlendEnable, 1);
    g_States.SetRenderState(RS_DepthEnable, set_zbuffer && GR_3DMode ? 1 : 0);
    // Sends the remembered fog again through the ordinary setter. The distances were whole numbers
    // when stored, so the conversion back loses nothing at ordinary sizes.
    GR_D3D_Set_Fog(set_fog, set_fog_color, static_cast<int>(set_fog_near), static_cast<int>(set_fog_far));
    Graphics::SetTexture(g_DefaultTextureStage, nullptr);
    // Replaces any filtering chosen for single stages with the one general setting.
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels);
    Graphics::Flush();
    // Stage 0's remembered repeat setting is spread to all eight stages.
    GR_D3D_Set_Texture_Repeat(set_texrepeat[0] != 0);
    // Comes last so that everything set above goes out together. All render states and stage 0's
    // sampler states are sent even if unchanged, which brings OpenGL in line with the cache; other
    // stages send only what is dirty.
    g_States.Force();
}
