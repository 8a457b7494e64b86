// The audio debug overlay: a table of the mixer's playing sources, one row
// each with its buffers, counts, gain, buffer name and play position, and a
// strip of boxes for its buffer queue with a marker at the current sample.
// Drawn at the end of a frame while the overlay's audio switch is on, in
// the built-in debug font, outlined, one room pixel to one screen pixel.
#include "audio/audio_debug_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/mixer_api.h"
#include "diag/graphics_perf.h"
#include "draw/primitives.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/texture.h"
#include "runtime/rom_disk.h"

namespace {

constexpr int kDebugFontFile = 15;
constexpr float kFontWidth = 256.0f;
constexpr float kFontHeight = 128.0f;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 136;
constexpr int kTriangleList = 4;
constexpr int kTriangleStrip = 5;

constexpr uint32_t kTextColour = 0xFFFFFFFF;
constexpr uint32_t kOutlineColour = 0x0FF00000;
constexpr uint32_t kMarkColour = 0xFF0000FF;

int g_fontTexture = -1;

// The glyph of a character code (x, y, width, height), or null.
const unsigned char* Glyph(unsigned char code)
{
    if (code < kFirstCode || code > kLastCode) return nullptr;
    return &GeneralFontTable[4 * (code - kFirstCode)];
}

int FontTexture()
{
    if (g_fontTexture < 0) {
        const auto* data = static_cast<const uint8_t*>(RomDisk::Load(kDebugFontFile));
        if (data != nullptr)
            g_fontTexture = GR_Texture_Create(data, static_cast<uint32_t>(RomDisk::Size(kDebugFontFile)), false, false);
    }
    return g_fontTexture;
}

// A vertex colour (alpha in the top byte, then blue, green, red) as the
// drawing layer's colour and alpha.
void Vertex(float x, float y, float u, float v, uint32_t colour, bool textured)
{
    const float alpha = static_cast<float>(colour >> 24) / 255.0f;
    if (textured) GR_Draw_Vertex_Texture_Color(x, y, u, v, colour & 0xFFFFFF, alpha);
    else GR_Draw_Vertex_Color(x, y, colour & 0xFFFFFF, alpha);
}

void Print(float x, float y, uint32_t colour, const char* text)
{
    const int texture = FontTexture();
    if (texture < 0) return;
    x = static_cast<float>(static_cast<int>(x));
    y = static_cast<float>(static_cast<int>(y));
    GR_Draw_Primitive_Begin(kTriangleList, texture);
    int quads = 0;
    for (const char* p = text; *p != 0; ++p) {
        const auto code = static_cast<unsigned char>(*p);
        const unsigned char* g = Glyph(code);
        if (g == nullptr) continue;
        const float w = g[2], h = g[3];
        if (code != ' ') {
            const float u0 = g[0] / kFontWidth, v0 = g[1] / kFontHeight;
            const float u1 = (g[0] + g[2]) / kFontWidth, v1 = (g[1] + g[3]) / kFontHeight;
            Vertex(x, y, u0, v0, colour, true);
            Vertex(x + w, y, u1, v0, colour, true);
            Vertex(x, y + h, u0, v1, colour, true);
            Vertex(x + w, y, u1, v0, colour, true);
            Vertex(x + w, y + h, u1, v1, colour, true);
            Vertex(x, y + h, u0, v1, colour, true);
            // A primitive holds a bounded number of vertices: hand long
            // texts over in parts.
            if (++quads == 150) {
                GR_Draw_Primitive_End();
                GR_Draw_Primitive_Begin(kTriangleList, texture);
                quads = 0;
            }
        }
        x += w;
    }
    GR_Draw_Primitive_End();
}

// Text outlined in one colour and drawn over it in another; its width + 2.
int OPrintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int OPrintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Print(x - 1, y - 1, outline, text);
    Print(x + 1, y - 1, outline, text);
    Print(x - 1, y + 1, outline, text);
    Print(x + 1, y + 1, outline, text);
    Print(x, y, colour, text);
    return Audio_DebugTextWidth(text) + 2;
}

void RenderRectangle(float x, float y, float w, float h, uint32_t colour)
{
    GR_Draw_Primitive_Begin(kTriangleStrip, -1);
    Vertex(x, y + h, 0, 0, colour, false);
    Vertex(x, y, 0, 0, colour, false);
    Vertex(x + w, y + h, 0, 0, colour, false);
    Vertex(x + w, y, 0, 0, colour, false);
    GR_Draw_Primitive_End();
}

}  // namespace

int Audio_DebugTextWidth(const char* text)
{
    int width = 0;
    for (const char* p = text; *p != 0; ++p)
        if (const unsigned char* g = Glyph(static_cast<unsigned char>(*p))) width += g[2];
    return width;
}

int Audio_DebugLineHeight()
{
    return Glyph('@')[3] + 2;
}

void QXAudioDrawDebug()
{
    const float d = static_cast<float>(Audio_DebugTextWidth("MMM"));
    const float b = static_cast<float>(Audio_DebugTextWidth("MMMMM"));
    const float c = static_cast<float>(Audio_DebugTextWidth("MMMMMMMM"));
    QALCcontext* context = qalcGetCurrentContext();
    if (context == nullptr) return;
    // The audio thread waits while the table is read.
    context->mutex.Lock();
    const float h = static_cast<float>(Audio_DebugLineHeight());
    OPrintf(10, 100, kOutlineColour, kTextColour, "%s", "Audio Debug!");
    OPrintf(10, 100 + h, kOutlineColour, kTextColour, "%s", "Active Sources");
    float y = 100 + 2 * h;
    for (const QALsource* s : context->sources) {
        if (s->state != QAL_PLAYING) continue;
        const QALbuffer* current = s->current;
        OPrintf(10, y, kOutlineColour, kTextColour, "%d", s->name);
        OPrintf(10 + d, y, kOutlineColour, kTextColour, "%d", current != nullptr ? current->name : -1);
        OPrintf(10 + 2 * d, y, kOutlineColour, kTextColour, "%d", s->buffersProcessed);
        OPrintf(10 + 3 * d, y, kOutlineColour, kTextColour, "%d", s->buffersQueued);
        OPrintf(10 + 4 * d, y, kOutlineColour, kTextColour, "%d", static_cast<int>(s->gain * 65536.0f));
        OPrintf(10 + 4 * d + b, y, kOutlineColour, kTextColour, "%-10s",
                current != nullptr ? current->debugName.c_str() : "none");
        OPrintf(10 + 4 * d + b + c, y, kOutlineColour, kTextColour, "%08x", s->sampleOffset);
        // The queue from its head; a source given one buffer directly plays
        // it as a queue of one.
        float x0 = 10 + 4 * d + b + 2 * c;
        const QALbuffer* first = s->queueHead != nullptr ? s->queueHead : current;
        for (const QALbuffer* q = first; q != nullptr; q = s->queueHead != nullptr ? q->queueNext : nullptr) {
            RenderRectangle(x0, y, 100, h, 0xFFFFFFFF);
            OPrintf(x0 + 40, y, kOutlineColour, kMarkColour, "%d", q->name);
            if (q == current && q->sampleFrames > 0)
                RenderRectangle(x0 + static_cast<float>(static_cast<int64_t>(s->sampleOffset) * 100 / q->sampleFrames),
                                y, 1, h, kMarkColour);
            x0 += 105;
        }
        y += h;
    }
    context->mutex.Unlock();
}

void Audio_DisplayDebug()
{
    // The overlay's own 2D state: one view pixel to one pixel of the window.
    const int w = GR_Window_Get_Region_Width();
    const int h = GR_Window_Get_Region_Height();
    if (w <= 0 || h <= 0) return;
    GR_D3D_Set_View_Port(0, 0, w, h);
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
    QXAudioDrawDebug();
}
