#include "render/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/timing.h"
#include "diag/graphics_perf.h"
#include "diag/profiler.h"
#include "platform/message.h"
#include "platform/platform.h"
#include "render/builtin_shaders.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics_window.h"
#include "render/lights.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/shader_manager.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "value/console.h"
#include "value/degrees.h"
#include "value/game_format.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;
constexpr qxMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

constexpr const char* kColourDepthMessage =
    "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
    "properties and run again.";

// Float to int rounding toward zero, as a C cast does, but defined for every
// input: not-a-number gives 0 and values beyond the int range are clamped.
int TruncToInt(float v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// The room rectangle a view area shows; its bounding box when rotated.
RoomExtents ViewExtents(float x, float y, float w, float h, float angle)
{
    RoomExtents e;
    if (std::fabs(angle) >= 0.001f) {
        const float s = std::fabs(std::sin(angle * kDegToRad));
        const float c = std::fabs(std::cos(angle * kDegToRad));
        const float fw = s * h + c * w;
        const float fh = c * h + s * w;
        e.left = TruncToInt((w - fw) * 0.5f + x);
        e.right = TruncToInt((fw + w) * 0.5f + x);
        e.top = TruncToInt((h - fh) * 0.5f + y);
        e.bottom = TruncToInt((fh + h) * 0.5f + y);
    } else {
        e.left = TruncToInt(x - 0.999f);
        e.top = TruncToInt(y - 0.999f);
        e.right = TruncToInt(x + 0.999f + w);
        e.bottom = TruncToInt(0.999f + y + h);
    }
    return e;
}

// The device can only open on a current context whose entry points are all
// loaded; the shell or the headless backend made it current.
bool ContextAvailable()
{
    if (!qxgl::Loaded() && platform::IsOpen()) qxgl::Load();
    return qxgl::Loaded();
}

const char* GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : nullptr;
}

// The clear by drawing (-intel): a quad over the whole viewport in the
// clear colour at the clear depth, with identity matrices, writing only the
// buffers the flags name.
void ClearByDrawing(uint32_t colour, float depth, uint32_t flags)
{
    const qxMatrix world = m_CurrentMatrix[MATRIX_WORLD];
    const qxMatrix view = m_CurrentMatrix[MATRIX_VIEW];
    const qxMatrix projection = m_CurrentMatrix[MATRIX_PROJECTION];
    g_States.SaveStates();
    // The game's shader is set aside for the built-in programs and chosen
    // again afterwards.
    const int userShader = g_NextActiveUserShader;
    Shader_Set(nullptr);
    FlushShader();
    g_States.SetRenderState(RS_DepthEnable, 0);
    g_States.SetRenderState(RS_AlphaBlendEnable, 0);
    g_States.SetRenderState(RS_AlphaTestEnable, 0);
    g_States.SetRenderState(RS_Lighting, 0);
    g_States.SetRenderState(RS_CullMode, CULL_None);
    g_States.SetRenderState(RS_ColourWriteEnable, (flags & CLEAR_COLOUR) != 0 ? 0xF : 0);
    g_States.SetRenderState(RS_DepthWriteEnable, (flags & CLEAR_DEPTH) != 0 ? 1 : 0);
    for (int slot : {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION}) {
        Graphics::SetMatrix(slot, kIdentity);
        DirtyRoomExtents();
    }

    // An untextured strip over the whole target, positions already in clip
    // space (every matrix is the identity).
    if (auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColour, 4))) {
        v[0] = {-1.0f, -1.0f, depth, colour};
        v[1] = {-1.0f, 1.0f, depth, colour};
        v[2] = {1.0f, -1.0f, depth, colour};
        v[3] = {1.0f, 1.0f, depth, colour};
    }
    Graphics::Flush();

    g_States.RestoreStates();
    const qxMatrix saved[3] = {world, view, projection};
    const int slots[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    for (int i = 0; i < 3; ++i) {
        Graphics::SetMatrix(slots[i], saved[i]);
        DirtyRoomExtents();
    }
    Shader_Set(GetShader(userShader));
    FlushShader();
}

}  // namespace

// --- State ------------------------------------------------------------------

bool g_GraphicsInitialised = false;
bool g_InterpolatePixels = true;
bool g_bManualClear = false;
uint8_t g_Sync = 1;

qxMatrix m_CurrentMatrix[MATRIX_MAX] = {kIdentity, kIdentity, kIdentity, kIdentity, kIdentity};

int g_ViewPortX = -1, g_ViewPortY = -1, g_ViewPortW = -1, g_ViewPortH = -1;
int old_view_port_x = -1, old_view_port_y = -1, old_view_port_w = -1, old_view_port_h = -1;
float g_ViewAreaX = -1.0f, g_ViewAreaY = -1.0f, g_ViewAreaW = -1.0f, g_ViewAreaH = -1.0f, g_ViewAreaA = -1.0f;
float g_ProjNear = 1.0f, g_ProjFar = 32000.0f;
int region_width = 640, region_height = 480;

RoomExtents g_roomExtents = {0, 0, 0, 0};
RoomExtents g_transRoomExtents = {0, 0, 0, 0};
bool g_transRoomExtentsDirty = true;

int begin_end = 0;
int g_SceneBegin = 0;
bool FrameToggle = false;
int g_LastVerts = 0;
int g_col = 0;
uint32_t g_LastColour = 0;

int g_GLVersionMajor = 1;
int g_GLVersionMinor = 0;
char g_GLSLVersionString[64] = "0";
int MAX_TEXTURE_SIZE = 2048;
int g_MaxSurfaceSize = 2048;
bool g_SupportVBOs = true;
bool g_SupportNPOT = true;
bool g_SupportMinMaxLOD = true;
bool g_SupportLODBias = true;
float g_MaxLODBias = 4.0f;
bool g_SupportAniso = false;
int g_MaxAniso = 1;
int g_UsingGL2 = 1;

unsigned g_SolidWhiteTextureName = 0;

// --- Device -----------------------------------------------------------------

bool GR_D3D_Init(void* window, int width, int height, uint32_t flags)
{
    // A display of unknown size (0) limits nothing.
    region_width = g_DisplayWidth > 0 ? std::min(width, g_DisplayWidth) : width;
    region_height = g_DisplayHeight > 0 ? std::min(height, g_DisplayHeight) : height;

    const int depth = DisplayColorDepth();
    if (depth != 16 && depth != 32) {
        ShowMessage(kColourDepthMessage);
        return false;
    }
    if (!ContextAvailable()) {
        rel_csol->Output("%s", "Graphics: no OpenGL context is current; the game runs without drawing\n");
        return true;
    }

    const bool opened = Graphics::OpenWindow(window, region_width, region_height, flags);
    Graphics::SetMatrix(MATRIX_WORLD, kIdentity);
    GR_Texture_Init();
    if (g_GraphicsInitialised && g_UsingGL2 == 1) InitTextureResources();
    g_States.Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    }
    GR_D3D_Set_View_Area(0.0f, 0.0f, static_cast<float>(g_DeviceWidth), static_cast<float>(g_DeviceHeight), 0.0f);
    Graphics::Init();
    _CreateBlankTexture();
    return opened;
}

bool GR_D3D_Reset()
{
    GR_Surface_FreeAll();
    Graphics::GraphicsReset();
    Graphics::Clear(0, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
    if (!g_isOrvex)
        GR_D3D_Settings_Init();
    else
        g_States.Force();
    return true;
}

void GR_D3D_PartialReset()
{
    Graphics::UpdateWindowSize();
}

void GR_D3D_End()
{
    _DestroyBlankTexture();
    InvalidateTextureResources();
    GR_Surface_FreeAll();
    // Frozen vertex buffers keep their vertex count; their GL data goes.
    InvalidateFrozenVBs();
    // The programs' GL objects go with the context; their sources stay, so
    // the next device builds them again.
    FreeShaderManagerResources();
    Graphics::Quit();
    // The context may go with the window after this: nothing may reach
    // OpenGL any more.
    begin_end = 0;
    g_GraphicsInitialised = false;
}

void GR_D3D_Set_Region(int width, int height)
{
    if (g_DisplayWidth > 0) width = std::min(width, g_DisplayWidth);
    if (g_DisplayHeight > 0) height = std::min(height, g_DisplayHeight);
    if (width == region_width && height == region_height) return;
    region_width = width;
    region_height = height;
    if (g_GraphicsInitialised) {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, width, height);
    }
    GR_D3D_Set_View_Area(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void GR_D3D_Get_Region(int* width, int* height)
{
    if (width != nullptr) *width = region_width;
    if (height != nullptr) *height = region_height;
}

void _CreateBlankTexture()
{
    if (g_SolidWhiteTextureName != 0 || !g_GraphicsInitialised) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &g_SolidWhiteTextureName);
    glBindTexture(GL_TEXTURE_2D, g_SolidWhiteTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void _DestroyBlankTexture()
{
    if (g_SolidWhiteTextureName == 0) return;
    if (g_GraphicsInitialised) glDeleteTextures(1, &g_SolidWhiteTextureName);
    g_SolidWhiteTextureName = 0;
}

// --- Frame ------------------------------------------------------------------

bool GR_D3D_Start_Frame()
{
    if (!g_GraphicsInitialised) return false;
    if (g_bProfile) g_Profiler.Push(6, 25);
    Graphics::SceneBegin();
    if (g_bProfile) g_Profiler.Pop();
    return true;
}

bool GR_D3D_Finish_Frame(bool flip)
{
    if (!g_GraphicsInitialised) return false;
    if (g_bProfile) g_Profiler.Push(6, 26);
    Graphics::SceneEnd();
    const int64_t start = Timing_Time();
    if (flip) Graphics::Flip();
    GraphicsPerf::ms_TimingOverflow = Timing_Time() - start;
    if (g_bProfile) g_Profiler.Pop();
    return true;
}

bool GR_D3D_Refresh()
{
    Graphics::SceneBegin();
    Graphics::SceneEnd();
    Graphics::Flip();
    return true;
}

namespace Graphics {

bool OpenWindow(void* /*window*/, int /*width*/, int /*height*/, uint32_t flags)
{
    g_GraphicsInitialised = true;
    // The shell's view owns the context and made it current: nothing to create.
    glDepthRange(0.0, 1.0);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    g_StencilEnable = false;
    glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    // The stage cache starts in step with the context: unit 0 active.
    glActiveTexture(GL_TEXTURE0);
    g_CurrActiveTexture = 0;
    GetOpenGLInfo();
    g_InterpolatePixels = (flags & 0x08) != 0;
    g_KeepAspectRatio = (flags & 0x10) != 0;
    if (g_UsingGL2 == 1) {
        InitShaderManagerResources();
        InitVertexBuilderResources();
    }
    return true;
}

void SceneBegin()
{
    if (begin_end != 0 || !g_GraphicsInitialised) return;
    ++g_SceneBegin;
    FrameToggle = !FrameToggle;
    g_LastVerts = 0;
    begin_end = 1;
    // The overlay's frame-rate line shows this frame's counts.
    g_numTextureSwaps = 0;
    g_numVertexBatches = 0;
    GraphicsPerf::BeginFrame();
    g_fFlip = false;
    _InvalidateTextureState();
}

void SceneEnd()
{
    if (begin_end == 0) return;
    GraphicsPerf::EndFrame();
    if (g_GraphicsInitialised) {
        Flush();
        ResetVBuffers();
        if (g_UsingGL2 == 1 && g_CurrActiveTexture != 0) {
            glActiveTexture(GL_TEXTURE0);
            g_CurrActiveTexture = 0;
        }
    }
    begin_end = 0;
}

void Flip()
{
    g_fFlip = true;
}

void SetMatrix(int slot, const qxMatrix& matrix)
{
    if (!g_GraphicsInitialised || slot < MATRIX_VIEW || slot > MATRIX_WORLD) return;
    Flush();
    m_CurrentMatrix[slot] = matrix;
    qxMatrix::Multiply(m_CurrentMatrix[MATRIX_WORLD_VIEW], m_CurrentMatrix[MATRIX_WORLD], m_CurrentMatrix[MATRIX_VIEW]);
    qxMatrix::Multiply(m_CurrentMatrix[MATRIX_WORLD_VIEW_PROJECTION], m_CurrentMatrix[MATRIX_WORLD_VIEW],
                       m_CurrentMatrix[MATRIX_PROJECTION]);
    if (slot == MATRIX_VIEW || slot == MATRIX_WORLD) GR_3D_Light_Process();
    // The front face follows the sign of the projection's height.
    if (slot == MATRIX_PROJECTION) SetRenderState(RS_CullMode, g_CullMode);
    // A game shader in force keeps its copy of the five matrices current.
    if (g_UsingGL2 == 1) {
        if (const Shader* shader = GetShader(g_ActiveUserShader)) {
            static_assert(sizeof(m_CurrentMatrix) == sizeof(float) * 16 * MATRIX_MAX);
            Shader_Set_Uniform_Matrix_N(shader->standardUniforms[SHADER_U_Matrices], MATRIX_MAX,
                                        m_CurrentMatrix[0].m);
        }
    }
}

void GetMatrix(int slot, qxMatrix& out)
{
    out = slot >= 0 && slot < MATRIX_MAX ? m_CurrentMatrix[slot] : kIdentity;
}

void SetViewPort(int x, int y, int w, int h)
{
    old_view_port_x = x;
    old_view_port_y = y;
    old_view_port_w = w;
    old_view_port_h = h;
    if (!g_GraphicsInitialised) return;
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom of the window; surfaces are drawn
    // upside down already, so their rows stay.
    const int flippedY = g_RenderTargetActive == 1 ? GR_Window_Get_Height() - (y + h) : y;
    glViewport(x, flippedY, w, h);
    glScissor(x, flippedY, w, h);
}

void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    if (!g_GraphicsInitialised || flags == 0) return;
    Flush();
    if (g_bManualClear) {
        ClearByDrawing(colour, depth, flags);
        ++g_col;
        return;
    }

    g_States.SaveStates();
    g_States.SetRenderState(RS_ColourWriteEnable, 0xF);
    g_States.SetRenderState(RS_AlphaBlendEnable, 0);
    g_States.SetRenderState(RS_StencilWriteMask, 0xFFFFFFFF);
    g_States.SetRenderState(RS_DepthWriteEnable, 1);
    g_States.SetRenderState(RS_StencilEnable, 1);
    GLbitfield mask = 0;
    // The scissor box is the applied viewport, so a scissored clear clears
    // exactly the viewport. Only when the viewport is the whole framebuffer
    // can the scissor test be left out.
    const bool wholeFramebuffer = old_view_port_x == 0 && old_view_port_y == 0 &&
                                  old_view_port_w == g_CurrFBOWidth && old_view_port_h == g_CurrFBOHeight;
    if ((flags & CLEAR_COLOUR) != 0) {
        g_LastColour = colour;
        glClearColor(static_cast<float>(colour & 0xFF) * kByteToUnit,
                     static_cast<float>(colour >> 8 & 0xFF) * kByteToUnit,
                     static_cast<float>(colour >> 16 & 0xFF) * kByteToUnit,
                     static_cast<float>(colour >> 24 & 0xFF) * kByteToUnit);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & CLEAR_DEPTH) != 0 && !_ClearTargetDepthLater(static_cast<int>(stencil), wholeFramebuffer)) {
        glClearDepth(1.0);
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    g_States.Flush();

    GraphicsPerf::Push(0xFF808080u, "Clear");
    if (wholeFramebuffer) glDisable(GL_SCISSOR_TEST);
    if (mask != 0) glClear(mask);
    if (wholeFramebuffer) glEnable(GL_SCISSOR_TEST);
    GraphicsPerf::Pop();

    g_States.RestoreStates();
    ++g_col;
}

bool GraphicsReset()
{
    // The shell rebuilds its presentation (full screen or not) here once its
    // view can; until then there is nothing to rebuild.
    return true;
}

void SetVSync(bool on)
{
    g_Sync = on ? 1 : 0;
}

void SetMultiSample(int /*samples*/) {}

bool ShadersSupported()
{
    return g_UsingGL2 == 1;
}

int FogType()
{
    return 1;
}

void Init()
{
    GraphicsPerf::Init();
}

void EndInit() {}

void Quit()
{
    GraphicsPerf::Quit();
}

void UpdateWindowSize() {}

int PickResolution()
{
    return 0;
}

int CheckDoFrameFirst()
{
    return 0;
}

int64_t GetTimer()
{
    return 0;
}

int64_t GetTimerFreq()
{
    return 0;
}

void GetTiming() {}

}  // namespace Graphics

// --- Viewport and view area -------------------------------------------------

void GR_D3D_Set_View_Port(int x, int y, int w, int h)
{
    if (!g_GraphicsInitialised) return;
    Graphics::Flush();
    g_ViewPortX = x;
    g_ViewPortY = y;
    g_ViewPortW = w;
    g_ViewPortH = h;
    Graphics::SetViewPort(x, y, w, h);
}

void SetViewExtents(float x, float y, float w, float h, float angle)
{
    g_roomExtents = ViewExtents(x, y, w, h, angle);
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle)
{
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    g_roomExtents = ViewExtents(x, y, w, h, angle);

    const float cx = w * 0.5f + x;
    const float cy = 0.5f * h + y;
    const float b = angle * -kDegToRad;
    const qxVector3 up = {std::sin(b), std::cos(b), 0.0f};
    const float target = static_cast<float>(g_RenderTargetActive);

    qxMatrix view;
    qxMatrix projection;
    if (GR_3DMode && set_perspective) {
        qxMatrix::LookAtLH(view, {cx, cy, -w}, {cx, cy, 0.0f}, up);
        qxMatrix::PerspectiveLH(projection, 1.0f, target * (h / w), 1.0f, 32000.0f);
    } else {
        qxMatrix::LookAtLH(view, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, up);
        // Room y grows downwards: the negative height flips it to OpenGL's
        // y-up; a surface target is drawn flipped already, which the sign of
        // g_RenderTargetActive undoes.
        const float height = GR_3DMode ? target * h : -(target * h);
        qxMatrix::OrthoLH(projection, w, height, 1.0f, 32000.0f);
    }
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    Graphics::SetMatrix(MATRIX_VIEW, view);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection);
}

void DirtyRoomExtents()
{
    g_transRoomExtentsDirty = true;
}

void UpdateTransRoomExtents()
{
    if (!g_transRoomExtentsDirty) return;
    // Without an inverse the world matrix itself is used.
    qxMatrix m = m_CurrentMatrix[MATRIX_WORLD];
    m.Invert();
    const float xs[2] = {static_cast<float>(g_roomExtents.left), static_cast<float>(g_roomExtents.right)};
    const float ys[2] = {static_cast<float>(g_roomExtents.top), static_cast<float>(g_roomExtents.bottom)};
    bool first = true;
    RoomExtents e = {0, 0, 0, 0};
    for (float y : ys) {
        for (float x : xs) {
            const int tx = TruncToInt(x * m.m[0] + y * m.m[4] + m.m[12]);
            const int ty = TruncToInt(x * m.m[1] + y * m.m[5] + m.m[13]);
            if (first) {
                e = {tx, ty, tx, ty};
                first = false;
            } else {
                e.left = std::min(e.left, tx);
                e.top = std::min(e.top, ty);
                e.right = std::max(e.right, tx);
                e.bottom = std::max(e.bottom, ty);
            }
        }
    }
    g_transRoomExtents = e;
    g_transRoomExtentsDirty = false;
}

// --- Driver information -----------------------------------------------------

bool ParseGLVersion(const char* text, int* major, int* minor)
{
    if (text == nullptr) return false;
    // Desktop versions start with the number; the embedded forms ("OpenGL ES
    // 2.0", "OpenGL ES-CM 1.1") put a name before it.
    const char* p = text;
    while (*p != '\0' && (*p < '0' || *p > '9')) ++p;
    auto number = [](const char*& q, int* out) {
        if (*q < '0' || *q > '9') return false;
        int value = 0;
        for (; *q >= '0' && *q <= '9'; ++q) {
            if (value > 100000) return false;
            value = value * 10 + (*q - '0');
        }
        *out = value;
        return true;
    };
    int maj = 0;
    int min = 0;
    if (!number(p, &maj) || *p != '.') return false;
    ++p;
    if (!number(p, &min)) return false;
    if (major != nullptr) *major = maj;
    if (minor != nullptr) *minor = min;
    return true;
}

bool CheckGLVersion(int major, int minor)
{
    return g_GLVersionMajor > major || (g_GLVersionMajor == major && g_GLVersionMinor >= minor);
}

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || *name == '\0') return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

void GLError(const char* label)
{
    if (!qxgl::Loaded()) return;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol->Output("OpenGL Error: %s  -  0x%04X\n", label != nullptr ? label : "", error);
}

void GetOpenGLInfo()
{
    const char* version = GLText(GL_VERSION);
    const char* vendor = GLText(GL_VENDOR);
    dbg_csol->Output("OpenGL: version string %s\n", version != nullptr ? version : "");
    dbg_csol->Output("OpenGL: vendor string %s\n", vendor != nullptr ? vendor : "");
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize > 0) MAX_TEXTURE_SIZE = maxTextureSize;
    // A surface is a texture with a depth renderbuffer, drawn through a
    // viewport of its size: the least of the three limits bounds it.
    GLint maxRenderbufferSize = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    g_MaxSurfaceSize = MAX_TEXTURE_SIZE;
    for (GLint limit : {maxRenderbufferSize, maxViewport[0], maxViewport[1]})
        if (limit > 0) g_MaxSurfaceSize = std::min<int>(g_MaxSurfaceSize, limit);

    const char* glsl = g_UsingGL2 == 1 ? GLText(GL_SHADING_LANGUAGE_VERSION) : nullptr;
    if (g_UsingGL2 == 1 && glsl != nullptr) {
        std::strncpy(g_GLSLVersionString, glsl, sizeof g_GLSLVersionString - 1);
        g_GLSLVersionString[sizeof g_GLSLVersionString - 1] = '\0';
        dbg_csol->Output("OpenGL GLSL: version string %s\n", g_GLSLVersionString);
    } else {
        if (g_UsingGL2 == 1) dbg_csol->Output("%s", "Error finding GLSL version, using 0\n");
        std::strcpy(g_GLSLVersionString, "0");
    }

    // The driver's real version, so CheckGLVersion answers for it.
    ParseGLVersion(version, &g_GLVersionMajor, &g_GLVersionMinor);
    if (CheckGLVersion(1, 1)) {
        g_SupportVBOs = true;
        dbg_csol->Output("%s", "OpenGL: VBOs supported\n");
        if (CheckGLVersion(2, 0)) {
            g_SupportNPOT = true;
            dbg_csol->Output("%s", "OpenGL: Non-power-of-two textures supported\n");
        }
    }

    const char* extensions = GLText(GL_EXTENSIONS);
    if (extensions == nullptr) extensions = "";
    dbg_csol->Output("Extensions:\n%s\n", extensions);
    if (HasExtension(extensions, "GL_OES_depth24")) {
        dbg_csol->Output("%s", "OpenGL: 24bit depth supported\n");
    }
    if (HasExtension(extensions, "GL_OES_packed_depth_stencil")) {
        dbg_csol->Output("%s", "OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (HasExtension(extensions, "GL_OES_stencil8")) {
        dbg_csol->Output("%s", "OpenGL: seperate 8bit stencil supported\n");
    }
    if (CheckGLVersion(1, 4)) g_MaxLODBias = 16.0f;

    if (HasExtension(extensions, "GL_EXT_texture_filter_anisotropic")) {
        // Clear what earlier calls left (a lost context reports forever, so
        // the wait is bounded).
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        if (glGetError() == GL_NO_ERROR) {
            g_SupportAniso = true;
            GLfloat largest = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
            g_MaxAniso = static_cast<int>(largest);
            dbg_csol->Output("Anisotropic filtering supported, max aniso %d\n", g_MaxAniso);
        }
    }
    if (HasExtension(extensions, "GL_OES_texture_npot")) {
        g_SupportNPOT = true;
        dbg_csol->Output("%s", "OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}

// --- Display back end -------------------------------------------------------

int Graphics_DisplayWidth()
{
    return g_DisplayWidth;
}

int Graphics_DisplayHeight()
{
    return g_DisplayHeight;
}

int DisplayFrequency()
{
    return 60;
}

int DisplayColorDepth()
{
    return 32;
}

bool DisplayTest(int /*width*/, int /*height*/, int /*frequency*/, int /*depth*/)
{
    return true;
}

bool DisplaySet(int /*width*/, int /*height*/, int /*frequency*/, int /*depth*/)
{
    return true;
}

bool DisplaySetSize(int /*width*/, int /*height*/)
{
    return true;
}

bool DisplaySetFrequency(int /*frequency*/)
{
    return true;
}

bool DisplaySetColorDepth(int /*depth*/)
{
    return true;
}

void DisplayReset() {}

void DisplaySetMouse(int /*x*/, int /*y*/) {}

int DisplayGetMouseX()
{
    return 0;
}

int DisplayGetMouseY()
{
    return 0;
}

void ExitFullScreen() {}

// --- Start-up and shutdown of the display modules ---------------------------

void FINALIZE_Graphics_Display()
{
    InvalidateTextureResources();
    // The game's shader records go first, so none keeps a program index
    // past the program table.
    Shader_FreeAll();
    FreeShaderManagerResources();
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
}
