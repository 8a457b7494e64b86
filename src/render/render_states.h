#pragma once
// The render-state cache. All fixed-function state of the renderer (blending,
// depth, culling, alpha test, fog, lighting, colour mask, stencil, and the
// texture sampling settings of 8 stages) lives in one manager, g_States, as
// 36 numbered render states and 8 x 10 sampler states of 32-bit values.
//
// Drawing code only records the wanted (pending) value. Nothing reaches
// OpenGL until the next flush, which applies every state whose pending value
// differs from the one last applied, through Graphics::SetRenderState and
// Graphics::SetSamplerState. Those translate a state to OpenGL calls, or, for
// fog, alpha test and lighting, to back-end variables that the shader code
// turns into uniforms. A 32-entry stack saves and restores the whole set.
//
// A state holding a real number (fog start and end, the mip levels and the
// mip bias) holds the bit pattern of a 32-bit float.
//
// Main thread only.
#include <cstddef>
#include <cstdint>

// Render state numbers.
enum eRenderState : int {
    RS_DepthEnable = 1,
    RS_FillMode = 2,
    RS_ShadeMode = 3,  // 2 smooth, 1 flat
    RS_DepthWriteEnable = 4,
    RS_AlphaTestEnable = 5,
    RS_SrcBlend = 6,
    RS_DestBlend = 7,
    RS_CullMode = 8,
    RS_DepthFunc = 9,
    RS_AlphaRef = 10,
    RS_AlphaFunc = 11,
    RS_AlphaBlendEnable = 12,
    RS_FogEnable = 13,
    RS_FogColour = 15,
    RS_FogMode = 16,
    RS_FogStart = 17,
    RS_FogEnd = 18,
    RS_Lighting = 21,
    RS_ColourWriteEnable = 24,  // bit 0 red, 1 green, 2 blue, 3 alpha
    RS_StencilEnable = 25,
    RS_StencilFail = 26,
    RS_StencilDepthFail = 27,
    RS_StencilPass = 28,
    RS_StencilFunc = 29,
    RS_StencilRef = 30,
    RS_StencilReadMask = 31,
    RS_StencilWriteMask = 32,
    RS_SeparateAlphaBlendEnable = 33,
    RS_SrcBlendAlpha = 34,
    RS_DestBlendAlpha = 35,
};

// Sampler state numbers (per stage).
enum eSamplerState : int {
    SS_MagFilter = 0,  // 1 linear, 0 point
    SS_MinFilter = 1,
    SS_AddressU = 2,  // 0 wrap, 1 clamp
    SS_AddressV = 3,
    SS_MipFilter = 4,  // 0 point, 1 linear, 2 anisotropic
    SS_MinMip = 5,     // float
    SS_MaxMip = 6,     // float
    SS_MipBias = 7,    // float
    SS_MaxAniso = 8,
    SS_MipEnable = 9,  // 0 off, 1 on, 2 only for textures marked for mipmaps
};

// Values of the blend-factor states; anything outside 1..11 means zero.
enum eBlend : uint32_t {
    BLEND_Zero = 1,
    BLEND_One = 2,
    BLEND_SrcColour = 3,
    BLEND_InvSrcColour = 4,
    BLEND_SrcAlpha = 5,
    BLEND_InvSrcAlpha = 6,
    BLEND_DestAlpha = 7,
    BLEND_InvDestAlpha = 8,
    BLEND_DestColour = 9,
    BLEND_InvDestColour = 10,
    BLEND_SrcAlphaSaturate = 11,
};

// Values of the comparison states; anything outside 1..7 means always.
enum eCmpFunc : uint32_t {
    CMP_Never = 1,
    CMP_Less = 2,
    CMP_Equal = 3,
    CMP_LessEqual = 4,
    CMP_Greater = 5,
    CMP_NotEqual = 6,
    CMP_GreaterEqual = 7,
    CMP_Always = 8,
};

// Values of the cull state; anything else disables culling.
enum eCull : uint32_t {
    CULL_None = 0,
    CULL_Clockwise = 1,         // culls clockwise triangles (as seen on the window)
    CULL_CounterClockwise = 2,  // culls counter-clockwise triangles (as seen on the window)
};

// Values of the stencil-operation states; anything outside 1..8 keeps.
enum eStencilOp : uint32_t {
    STENCILOP_Keep = 1,
    STENCILOP_Zero = 2,
    STENCILOP_Replace = 3,
    STENCILOP_IncrSat = 4,
    STENCILOP_DecrSat = 5,
    STENCILOP_Invert = 6,
    STENCILOP_Incr = 7,  // saturating too
    STENCILOP_Decr = 8,  // saturating too
};

class RenderStateManager {
public:
    static constexpr int kRenderStates = 36;
    static constexpr int kStages = 8;
    static constexpr int kSamplerStates = 10;
    static constexpr int kSamplerEntries = kStages * kSamplerStates;
    static constexpr int kStackSize = 32;
    // Render states 1..35 go into a state dump, one 32-bit word each.
    static constexpr int kDumpWords = 35;

    // Construction runs Reset.
    RenderStateManager();

    // Every default into both the applied and the pending values (render
    // state 0 excepted), everything dirty, an empty stack, and the legacy
    // cache (set_zbuffer ...) back to its defaults.
    void Reset();

    // Record a pending value. Setting the pending value again records
    // nothing; setting the applied value clears the entry's dirty flag, so a
    // state changed and changed back before a flush costs nothing. Indices
    // out of range are ignored.
    void SetRenderState(int state, uint32_t value);
    void SetSamplerState(int stage, int state, uint32_t value);
    // The pending value; 0 outside the ranges.
    uint32_t GetRenderState(int state) const;
    uint32_t GetSamplerState(int stage, int state) const;

    // Pushes all pending values; on a full stack writes "GPU state stack has
    // run out of space" to the debug console and pushes nothing.
    void SaveStates();
    // Pops the pending values back (by the set rule, so the next flush sends
    // the differences). On an empty stack writes "Attempting to drop below
    // bottom of GPU state stack" and applies the first entry again.
    void RestoreStates();

    // Applies every dirty state, render states first, each in index order.
    void Flush();
    // Marks all render states and the ten sampler states of stage 0 dirty,
    // then flushes.
    void Force();
    // Hands the applied value of one render state to the back end again,
    // for code that set the same OpenGL state directly, past the cache: the
    // state agrees with the cache once more. Nothing without an open device
    // (or for an index out of range); the pending value and the dirty flag
    // are left as they are.
    void Reapply(int state);

    // Writes the pending values of render states 1..35 as 35 words in
    // machine order to out; returns the number of words written (35), or 0
    // when out is null or size is below 35 * 4 bytes.
    int WriteStatesToBuffer(void* out, size_t size) const;

    // True while any render or sampler state awaits a flush (the batcher's
    // one test before it adds vertices).
    bool IsDirty() const { return m_renderDirty != 0 || m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0; }
    uint64_t RenderDirtyMask() const { return m_renderDirty; }
    bool SamplerDirty(int stage, int state) const;
    int StackDepth() const { return m_stackDepth; }

private:
    void SetSamplerEntry(int entry, uint32_t value);

    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty[2] = {0, 0};  // entry i is bit i % 64 of word i / 64
    uint32_t m_appliedRender[kRenderStates] = {};
    uint32_t m_appliedSampler[kSamplerEntries] = {};
    uint32_t m_pendingRender[kRenderStates] = {};
    uint32_t m_pendingSampler[kSamplerEntries] = {};
    struct Saved {
        uint32_t render[kRenderStates];
        uint32_t sampler[kSamplerEntries];
    };
    Saved m_stack[kStackSize] = {};
    int m_stackDepth = 0;
};

extern RenderStateManager g_States;

// The back end's application of states, called by RenderStateManager::Flush
// and directly (without the cache) by the device's matrix and clear code.
namespace Graphics {
// Applies one render state to OpenGL or to the back-end variables below.
// State 0, states above 32 and states kept only in the cache are ignored.
void SetRenderState(int state, uint32_t value);
// Stores one sampler value of a stage (0..7) in its per-stage setting and
// asks the texture code to re-apply the stage; a state of 9 or above only
// re-applies. A stage above 7 is ignored.
void SetSamplerState(int stage, int state, uint32_t value);
// Forwards to SetRenderState.
void SetRenderStateEx(int state, uint32_t value);
// Nothing in this back end.
void SetSamplerStateEx(int stage, int state, uint32_t value);
void PushRenderStates();
void PopRenderStates();
void ResetBlends();
}  // namespace Graphics

// Back-end variables that the applied states leave for the shader code.
extern bool g_ZEnable;
// Whether the stencil test is on, as last applied.
extern bool g_StencilEnable;
extern bool g_AlphaTestEnable;
extern uint32_t g_AlphaRef;
extern bool g_FogState;
extern float g_FogCol[4];  // red, green, blue, alpha in 0..1
extern float g_FogStart;
extern float g_FogEnd;
extern bool g_LightingEnable;
extern uint32_t g_ColourWriteEnable;
extern uint32_t g_CullMode;
// The blend factors as OpenGL constants; the fixed-factor marks are -1 while
// the factors come from the blend states.
extern uint32_t g_SrcBlend;
extern uint32_t g_DestBlend;
extern int g_SrcFIX;
extern int g_DestFIX;
// The stencil settings as set (state values, not yet mapped).
extern uint32_t g_StencilFail;
extern uint32_t g_StencilZFail;
extern uint32_t g_StencilPass;
extern uint32_t g_StencilFunc;
extern uint32_t g_StencilRef;
extern uint32_t g_StencilMask;

// The legacy settings cache, written by Reset and by the GR_D3D_ setters.
extern bool set_zbuffer;
extern uint8_t set_texlinear[8];
extern uint8_t set_texrepeat[8];
extern bool set_perspective;
extern bool set_fog;
extern uint32_t set_fog_color;
extern float set_fog_near;
extern float set_fog_far;

// The older entry points of the legacy drawing and 3D built-ins. Each writes
// pending values by the set rule; the per-stage ones ignore a stage above 7.
void GR_D3D_Set_Perspective(bool on);
// 0 normal, 1 add, 2 max, 3 subtract; any other mode as normal.
void GR_D3D_Set_Blend(int mode);
void GR_D3D_Set_Blend_Ext(uint32_t src, uint32_t dest);
void GR_D3D_Set_Colour_Write_Enable(bool red, bool green, bool blue, bool alpha);
void GR_D3D_Set_Culling(bool on);
void SetZBuffer(bool on);
void GR_D3D_Set_Lighting(bool on);
void GR_D3D_Set_Shading(bool smooth);
// colour is 0xBBGGRR; near and far are the fog distances.
void GR_D3D_Set_Fog(bool on, uint32_t colour, int near, int far);
void GR_D3D_Set_Z_Write_Enable(bool on);
// Only once the graphics device is open.
void GR_D3D_Set_Alpha_Test_Enable(bool on);
void GR_D3D_Set_Alpha_Test_Ref(uint32_t ref);
void GR_D3D_Set_Alpha_Test_Func(uint32_t func);
bool GR_D3D_Get_Alpha_Test_Enable();
uint32_t GR_D3D_Get_Alpha_Test_Ref();
uint32_t GR_D3D_Get_Alpha_Test_Func();
void GR_D3D_Set_Texture_Interpolation(bool on);
void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on);
void GR_D3D_Set_Texture_Repeat(bool on);
void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on);
bool GR_D3D_Get_Texture_Interpolation();
bool GR_D3D_Get_Texture_Repeat();
// True for a stage above 7.
bool GR_D3D_Get_Texture_Interpolation_Ext(int stage);
// False for a stage above 7.
bool GR_D3D_Get_Texture_Repeat_Ext(int stage);
// Texture blending has no effect in this back end: only flushes the batch.
void GR_D3D_Set_Texture_Blending(bool on);
// Puts the render settings in their starting state after the device opens
// or is reset; nothing before the device is open.
void GR_D3D_Settings_Init();
// Fog start and end from the legacy cache.
void _SetFogDistances();
