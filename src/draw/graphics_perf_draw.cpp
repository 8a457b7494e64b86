// The performance overlay's drawing half: text in the built-in debug font
// (file 15 of the ROM disk with its glyph table), the frame bars and tick
// lines, the memory bars, the version panel with its hidden menu, and the
// unlock sequences its clicks walk (the clicks themselves are read by the
// input half, input/graphics_perf_input.cpp). Everything is written straight into the vertex
// batch as 24-byte vertices; main thread only.
#include "draw/graphics_perf_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diag/graphics_perf.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "config/game_header.h"
#include "config/game_identity.h"
#include "config/rom_disk.h"
#include "config/run_status.h"
#include "value/memory_manager.h"

float g_PerfPosX = 0.0f;
float g_PerfPosY = 0.0f;
int g_PerfDebugCount = 0;

namespace {

constexpr uint32_t Step(int column, int row, int tolerance)
{
    return static_cast<uint32_t>(column) | static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(tolerance) << 16;
}

}  // namespace

// Opening the panel: the four corners clockwise from the top left, then
// the top left, the bottom right and the top right again.
const uint32_t g_PerfDebugSeq[kPerfDebugSeqLength] = {
    Step(0, 0, 0), Step(9, 0, 0), Step(9, 9, 0), Step(0, 9, 0), Step(0, 0, 0), Step(9, 9, 0), Step(9, 0, 0),
};
// Unlocking the menu: the bottom corners twice, the middle (a cell either
// way), the top corners, the middle again.
const uint32_t g_PerfDebugSeq2[kPerfDebugSeq2Length] = {
    Step(0, 9, 0), Step(9, 9, 0), Step(0, 9, 0), Step(9, 9, 0),
    Step(5, 5, 1), Step(0, 0, 0), Step(9, 0, 0), Step(5, 5, 1),
};

int64_t g_MaxMemory = 25165824;
float g_LastBarEdge = 0.0f;
int g_MemoryPrims = 0;

namespace {

constexpr int kDebugFontFile = 15;
constexpr float kFontWidth = 256.0f;
constexpr float kFontHeight = 128.0f;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 136;
// Formatted overlay texts are built in an area of this size.
constexpr int kTextArea = 2048;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

int g_fontTexture = -1;

// The glyph of a code from 32 to 136 (column, row, width, height in
// texels); other codes have none.
const unsigned char* Glyph(unsigned char code)
{
    if (code < kFirstCode || code > kLastCode) return nullptr;
    return &GeneralFontTable[4 * (code - kFirstCode)];
}

// How far a character moves the pen: its glyph's width; codes above the
// table move as far as a blank; tabs and other control codes not at all
// (Print handles the tab itself).
int Advance(unsigned char code)
{
    if (code > kLastCode) return Glyph(' ')[2];
    const unsigned char* g = Glyph(code);
    return g != nullptr ? g[2] : 0;
}

Texture* FontTexture()
{
    if (g_fontTexture < 0 || !GR_Texture_Exists(g_fontTexture)) {
        g_fontTexture = -1;
        const auto* data = static_cast<const uint8_t*>(RomDisk::Load(kDebugFontFile));
        if (data != nullptr)
            g_fontTexture = GR_Texture_Create(data, static_cast<uint32_t>(RomDisk::Size(kDebugFontFile)), false, false);
    }
    return g_fontTexture >= 0 ? GR_Texture_Get(g_fontTexture) : nullptr;
}

void Put(Vertex24& v, float x, float y, float z, uint32_t colour, float u, float t)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = colour;
    v.u = u;
    v.v = t;
}

float RegionWidth()
{
    return static_cast<float>(GR_Window_Get_Region_Width());
}

float RegionHeight()
{
    return static_cast<float>(GR_Window_Get_Region_Height());
}

// The drawable: the window's pixels.
float DrawableWidth()
{
    return static_cast<float>(GR_Window_Get_Width());
}

float DrawableHeight()
{
    return static_cast<float>(GR_Window_Get_Height());
}

// The game's name from the header of the loaded game data file, or null.
const char* HeaderGameName()
{
    if (g_pQXHeader == nullptr || g_pGameFileBuffer == nullptr || g_GameFileLength <= 0) return nullptr;
    uint32_t offset;
    std::memcpy(&offset, g_pQXHeader + 4, sizeof offset);
    const auto length = static_cast<uint32_t>(g_GameFileLength);
    if (offset == 0 || offset >= length) return "";
    const char* name = reinterpret_cast<const char*>(g_pGameFileBuffer) + offset;
    return std::memchr(name, 0, length - offset) != nullptr ? name : "";
}

// What the view and the state stack looked like before BeginDebugDraw.
struct SavedDrawState {
    uint32_t zEnable, cullMode, lighting, fog;
    qxMatrix view, projection, world;
};
SavedDrawState g_saved;

}  // namespace

// --- Drawing state ------------------------------------------------------------

void GraphicsPerf::BeginDebugDraw()
{
    const float w = DrawableWidth();
    const float h = DrawableHeight();
    g_States.SaveStates();
    g_saved.zEnable = g_States.GetRenderState(RS_DepthEnable);
    g_saved.cullMode = g_States.GetRenderState(RS_CullMode);
    g_saved.lighting = g_States.GetRenderState(RS_Lighting);
    g_saved.fog = g_States.GetRenderState(RS_FogEnable);
    Graphics::GetMatrix(MATRIX_VIEW, g_saved.view);
    Graphics::GetMatrix(MATRIX_PROJECTION, g_saved.projection);
    Graphics::GetMatrix(MATRIX_WORLD, g_saved.world);

    // The nudges of 1/W and 1/H put integer coordinates inside their pixel.
    qxMatrix view;
    qxMatrix::SetTranslation(view, -static_cast<float>(static_cast<int>(w / 2)) - 1.0f / w,
                             -static_cast<float>(static_cast<int>(h / 2)) + 1.0f / h, 16000.0f);
    qxMatrix projection;
    qxMatrix::OrthoLH(projection, w, -h, 1.0f, 32000.0f);
    Graphics::SetMatrix(MATRIX_VIEW, view);
    Graphics::SetMatrix(MATRIX_PROJECTION, projection);
    g_States.SetRenderState(RS_CullMode, 0);
    g_States.SetRenderState(RS_DepthEnable, 0);
    g_States.SetRenderState(RS_Lighting, 0);
    g_States.SetRenderState(RS_FogEnable, 0);
    g_States.SetRenderState(RS_AlphaBlendEnable, 1);
    qxMatrix world;
    qxMatrix::SetIdentity(world);
    Graphics::SetMatrix(MATRIX_WORLD, world);
    SetDebugFont();
}

void GraphicsPerf::EndDebugDraw()
{
    Graphics::Flush();
    Graphics::SetTexture(0, nullptr);
    g_States.SetRenderState(RS_CullMode, g_saved.cullMode);
    g_States.SetRenderState(RS_DepthEnable, g_saved.zEnable);
    g_States.SetRenderState(RS_Lighting, g_saved.lighting);
    g_States.SetRenderState(RS_FogEnable, g_saved.fog);
    g_States.SetRenderState(RS_AlphaBlendEnable, 1);
    Graphics::SetMatrix(MATRIX_PROJECTION, g_saved.projection);
    Graphics::SetMatrix(MATRIX_VIEW, g_saved.view);
    // The world matrix goes back too: the game's next frame may rely on it.
    Graphics::SetMatrix(MATRIX_WORLD, g_saved.world);
    g_States.RestoreStates();
}

void GraphicsPerf::SetDebugFont()
{
    Graphics::SetTexture(0, FontTexture());
}

// --- Text ---------------------------------------------------------------------

int GraphicsPerf::Print(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text, int maxChars,
                        int* used)
{
    int count = 0;
    while (count < maxChars && text[count] != 0) ++count;
    if (used != nullptr) *used = count;
    float px = static_cast<float>(static_cast<int>(x));
    const float left = px;
    const float py = static_cast<float>(static_cast<int>(y));
    Texture* font = count > 0 ? FontTexture() : nullptr;
    auto* v = font != nullptr ? static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, font, VF_PosColourTex, 6 * count))
                              : nullptr;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code == '\t') {
            px = static_cast<float>(static_cast<int>((px + 63.0f) / 64.0f) * 64);
            continue;
        }
        const unsigned char* g = Glyph(code);
        if (g != nullptr && code != ' ' && v != nullptr) {
            const float x1 = px + g[2] * scaleX, y1 = py + g[3] * scaleY;
            const float u0 = g[0] / kFontWidth, v0 = g[1] / kFontHeight;
            const float u1 = (g[0] + g[2]) / kFontWidth, v1 = (g[1] + g[3]) / kFontHeight;
            Vertex24* q = v + written;
            Put(q[0], px, py, 0.7f, colour, u0, v0);
            Put(q[1], x1, py, 0.7f, colour, u1, v0);
            Put(q[2], px, y1, 0.7f, colour, u0, v1);
            Put(q[3], x1, py, 0.7f, colour, u1, v0);
            Put(q[4], x1, y1, 0.7f, colour, u1, v1);
            Put(q[5], px, y1, 0.7f, colour, u0, v1);
            written += 6;
        }
        px += static_cast<float>(Advance(code)) * scaleX;
    }
    if (v != nullptr && written < 6 * count) Graphics::FreeVerts(6 * count - written);
    return static_cast<int>(px - left);
}

int GraphicsPerf::strwidth(const char* text, int maxChars)
{
    int width = 0;
    for (int i = 0; i < maxChars && text[i] != 0; ++i) width += Advance(static_cast<unsigned char>(text[i]));
    return width;
}

namespace {

// Draws text outlined at the four diagonal neighbours; the width drawn.
int Outlined(float x, float y, uint32_t outline, uint32_t colour, const char* text)
{
    constexpr int kAll = 0x7FFFFFFF;
    GraphicsPerf::Print(x - 1, y - 1, 1, 1, outline, text, kAll);
    GraphicsPerf::Print(x + 1, y - 1, 1, 1, outline, text, kAll);
    GraphicsPerf::Print(x - 1, y + 1, 1, 1, outline, text, kAll);
    GraphicsPerf::Print(x + 1, y + 1, 1, 1, outline, text, kAll);
    return GraphicsPerf::Print(x, y, 1, 1, colour, text, kAll);
}

}  // namespace

int GraphicsPerf::oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    char text[kTextArea];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Outlined(x, y, outline, colour, text) + 2;
}

void GraphicsPerf::printf(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[kTextArea];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Print(x, y, 1, 1, colour, text, kTextArea);
}

void GraphicsPerf::cprintf(float y, int width, uint32_t colour, const char* format, ...)
{
    char text[kTextArea];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Print(static_cast<float>((width + 1 - strwidth(text)) / 2), y, 1, 1, colour, text, kTextArea);
}

void GraphicsPerf::coprintf(float y, uint32_t outline, uint32_t colour, const char* text)
{
    const int x = (GR_Window_Get_Width() - strwidth(text) + 1) / 2;
    Outlined(static_cast<float>(x), y, outline, colour, text);
}

void GraphicsPerf::oprintf_wrap(int x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    char text[kTextArea];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    const int limit = GR_Window_Get_Width() - 4;
    const int lineHeight = Glyph('@')[3] + 2;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\n') ++p;
        if (*p == 0) break;
        int width = 0;
        const char* end = p;
        const char* blank = nullptr;
        int widthAtBlank = 0;
        while (*end != 0 && *end != '\n') {
            const int advance = Advance(static_cast<unsigned char>(*end));
            if (width + advance > limit) break;
            if (*end == ' ') {
                blank = end;
                widthAtBlank = width;
            }
            width += advance;
            ++end;
        }
        // A word that would be cut goes to the next line whole.
        if (*end != 0 && *end != '\n' && *end != ' ' && blank != nullptr) {
            end = blank;
            width = widthAtBlank;
        }
        // A glyph wider than the whole line still takes a line of its own.
        if (end == p) width = Advance(static_cast<unsigned char>(*end++));
        const auto count = static_cast<int>(end - p);
        const float lx = static_cast<float>(x == kCentreLines ? (limit - width) / 2 : x);
        if (outline != 0) {
            Print(lx - 1, y, 1, 1, outline, p, count);
            Print(lx + 1, y, 1, 1, outline, p, count);
            Print(lx, y - 1, 1, 1, outline, p, count);
            Print(lx, y + 2, 1, 1, outline, p, count);
        }
        Print(lx, y, 1, 1, colour, p, count);
        y += static_cast<float>(lineHeight);
        p = end;
    }
}

// --- Shapes -------------------------------------------------------------------

void GraphicsPerf::RenderRectangle(float x, float y, float w, float h, uint32_t colour)
{
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColourTex, 4));
    if (v == nullptr) return;
    Put(v[0], x, y + h, 0, colour, 0, 0);
    Put(v[1], x, y, 0, colour, 0, 0);
    Put(v[2], x + w, y + h, 0, colour, 0, 0);
    Put(v[3], x + w, y, 0, colour, 0, 0);
}

namespace {

// One bar of two triangles between rows top and bottom; the vertex after it.
Vertex24* Bar(Vertex24* v, float x0, float x1, float top, float bottom, uint32_t colour)
{
    Put(v[0], x0, top, 0.5f, colour, 0, 0);
    Put(v[1], x1, top, 0.5f, colour, 0, 0);
    Put(v[2], x0, bottom, 0.5f, colour, 0, 0);
    Put(v[3], x1, top, 0.5f, colour, 0, 0);
    Put(v[4], x1, bottom, 0.5f, colour, 0, 0);
    Put(v[5], x0, bottom, 0.5f, colour, 0, 0);
    return v + 6;
}

}  // namespace

void* GraphicsPerf::AddPerfBar(void* vertices, float x0, float x1, uint32_t colour)
{
    return Bar(static_cast<Vertex24*>(vertices), x0, x1, 10, 20, colour);
}

void* GraphicsPerf::AddMemoryBar(int64_t bytes, uint32_t colour, void* vertices)
{
    // A part that comes out negative (the memory figures taken at slightly
    // different moments) is drawn empty rather than backwards.
    const float width = bytes > 0 ? RegionWidth() * static_cast<float>(bytes) / static_cast<float>(g_MaxMemory) : 0.0f;
    auto* next = Bar(static_cast<Vertex24*>(vertices), g_LastBarEdge, g_LastBarEdge + width, 30, 40, colour);
    g_LastBarEdge += width;
    ++g_MemoryPrims;
    return next;
}

void GraphicsPerf::GenerateMemoryPerf()
{
    const int64_t total = MemoryManager::m_Total;
    while (g_MaxMemory < total) g_MaxMemory *= 3;
    g_LastBarEdge = 0;
    g_MemoryPrims = 0;
    void* v = Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 4 * 6);
    if (v == nullptr) return;
    const int64_t file = g_GameFileLength;
    v = AddMemoryBar(file, 0xFFFF0000, v);
    v = AddMemoryBar(MemoryManager::m_StandardSize - file, 0xFF00FF00, v);
    v = AddMemoryBar(static_cast<int64_t>(MemoryManager::m_InUse) - MemoryManager::m_StandardSize, 0xFFFFFF00, v);
    AddMemoryBar(total - MemoryManager::m_InUse, 0xFF808080, v);
}

void GraphicsPerf::BuildPerfDisplay()
{
    // The debugger's pause ends no frames worth measuring.
    if (Run_Paused) return;
    const float w = RegionWidth();
    const float scale = w / ms_Resolution;
    const int markers = ms_markerCount;
    void* v = Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 6 * (markers + 1));
    if (v == nullptr) return;
    // The frame before this one, with its flip.
    v = AddPerfBar(v, 0, static_cast<float>(ms_lastFrameTotal + ms_TimingOverflow) * scale, kWhite);
    for (int i = 0; i < markers; ++i) {
        const TimingData& m = ms_markers[i];
        v = AddPerfBar(v, static_cast<float>(m.start - ms_Time) * scale, static_cast<float>(m.end - ms_Time) * scale,
                       m.colour);
    }
    // Ticks at every 1/60 s.
    auto* line = static_cast<Vertex24*>(Graphics::AllocVerts(PR_LINELIST, nullptr, VF_PosColourTex, 10));
    if (line == nullptr) return;
    const int quarter = static_cast<int>(w) / 4;
    for (int i = 0; i < 5; ++i) {
        const auto x = static_cast<float>(i * quarter);
        Put(line[2 * i], x, 8, 0.4f, kWhite, 0, 0);
        Put(line[2 * i + 1], x, 20, 0.4f, kWhite, 0, 0);
    }
}

// --- Panels -------------------------------------------------------------------

void GraphicsPerf::DisplayFPS(int32_t fps)
{
    oprintf(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", fps, g_numTextureSwaps, g_numVertexBatches);
}

void GraphicsPerf::DisplayVersionInfo()
{
    const float w = RegionWidth();
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColourTex, 4));
    if (v != nullptr) {
        Put(v[0], 0, 100, 0, 0xC0000000, 0, 0);
        Put(v[1], 0, 0, 0, 0xC0000000, 0, 0);
        Put(v[2], w, 100, 0, 0xC0000000, 0, 0);
        Put(v[3], w, 0, 0, 0xC0000000, 0, 0);
    }
    const int width = static_cast<int>(w);
    cprintf(40, width, kWhite, "Quix Games Runner v%d.%d(%d)[%s]%c", 1, 0, 189, "r32908", ' ');
    if (const char* name = HeaderGameName())
        cprintf(54, width, kWhite, "Game : %s v%d.%d", name, g_MajorVersion, g_MinorVersion);
    printf(w - 80, 80, kWhite, "CLOSE");
    if ((ms_DisplayFlags & kPerfFlagMenu) != 0) {
        printf(10, 10, kWhite, (ms_DisplayFlags & kPerfFlagBars) != 0 ? "FPS : ON" : "FPS : OFF");
        printf(10, 30, kWhite, (ms_DisplayFlags & kPerfFlagAudio) != 0 ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void GraphicsPerf::DisplayAudio()
{
    if (ms_pfnDisplayAudio != nullptr) ms_pfnDisplayAudio();
}

void GraphicsPerf::DisplayAudioSync()
{
    if (ms_pfnDisplayAudioSync != nullptr) ms_pfnDisplayAudioSync();
}

// --- Input --------------------------------------------------------------------

bool GraphicsPerf::CheckInRect(float x, float y, float w, float h)
{
    return x < g_PerfPosX && g_PerfPosX < x + w && y < g_PerfPosY && g_PerfPosY < y + h;
}

bool GraphicsPerf::CheckSequence(int& counter, const uint32_t* sequence, int length)
{
    const int column = static_cast<int>(10.0f * g_PerfPosX / RegionWidth());
    const int row = static_cast<int>(10.0f * g_PerfPosY / RegionHeight());
    // A click off the grid (outside the drawable) is not a step either way.
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    if (counter < 0 || counter >= length) counter = 0;
    const uint32_t step = sequence[counter];
    const int tolerance = static_cast<int>(step >> 16 & 0xFF);
    const int dc = column - static_cast<int>(step & 0xFF);
    const int dr = row - static_cast<int>(step >> 8 & 0xFF);
    if (dc < -tolerance || dc > tolerance || dr < -tolerance || dr > tolerance) {
        counter = 0;
        return false;
    }
    if (++counter < length) return false;
    counter = 0;
    return true;
}

// --- End of frame -------------------------------------------------------------

void GraphicsPerf_DrawOverlay(int32_t fps)
{
    if (GraphicsPerf::ms_pfnHandleInput != nullptr) GraphicsPerf::ms_pfnHandleInput();
    const int flags = GraphicsPerf::ms_DisplayFlags;
    // Nothing to draw: the game's state is left alone.
    if ((flags & (kPerfFlagVersion | kPerfFlagBars | kPerfFlagAudio | kPerfFlagAudioSync)) == 0) return;
    GraphicsPerf::BeginDebugDraw();
    if ((flags & kPerfFlagBars) != 0) {
        GraphicsPerf::BuildPerfDisplay();
        GraphicsPerf::DisplayFPS(fps);
    }
    if ((flags & kPerfFlagVersion) != 0) GraphicsPerf::DisplayVersionInfo();
    if ((flags & kPerfFlagAudio) != 0) GraphicsPerf::DisplayAudio();
    if ((flags & kPerfFlagAudioSync) != 0) GraphicsPerf::DisplayAudioSync();
    GraphicsPerf::EndDebugDraw();
}

void GraphicsPerf_InstallDrawing()
{
    GraphicsPerf::ms_heightFont = static_cast<float>(Glyph('@')[3] + 2);
    GraphicsPerf::ms_pfnDrawOverlay = GraphicsPerf_DrawOverlay;
}
