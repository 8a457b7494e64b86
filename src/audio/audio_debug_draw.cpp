// The audio debug overlay: a table of the mixer's playing sources, one row
// each with its buffers, counts, gain, buffer name and play position, and a
// strip of boxes for its buffer queue with a marker at the current sample.
// Drawn at the end of a frame while the overlay's audio switch is on, in
// the built-in debug font, outlined, one room pixel to one screen pixel.
#include "audio/audio_debug_draw.h"

#include "audio/mixer_api.h"
#include "diag/graphics_perf.h"

namespace {

constexpr uint32_t kTextColour = 0xFFFFFFFF;
constexpr uint32_t kOutlineColour = 0x0FF00000;
constexpr uint32_t kMarkColour = 0xFF0000FF;

}  // namespace

void QXAudioDrawDebug()
{
    const float d = static_cast<float>(GraphicsPerf::strwidth("MMM"));
    const float b = static_cast<float>(GraphicsPerf::strwidth("MMMMM"));
    const float c = static_cast<float>(GraphicsPerf::strwidth("MMMMMMMM"));
    QALCcontext* context = qalcGetCurrentContext();
    if (context == nullptr) return;
    // The audio thread waits while the table is read.
    context->mutex.Lock();
    const float h = GraphicsPerf::ms_heightFont;
    GraphicsPerf::oprintf(10, 100, kOutlineColour, kTextColour, "%s", "Audio Debug!");
    GraphicsPerf::oprintf(10, 100 + h, kOutlineColour, kTextColour, "%s", "Active Sources");
    float y = 100 + 2 * h;
    for (const QALsource* s : context->sources) {
        if (s->state != QAL_PLAYING) continue;
        const QALbuffer* current = s->current;
        GraphicsPerf::oprintf(10, y, kOutlineColour, kTextColour, "%d", s->name);
        GraphicsPerf::oprintf(10 + d, y, kOutlineColour, kTextColour, "%d", current != nullptr ? current->name : -1);
        GraphicsPerf::oprintf(10 + 2 * d, y, kOutlineColour, kTextColour, "%d", s->buffersProcessed);
        GraphicsPerf::oprintf(10 + 3 * d, y, kOutlineColour, kTextColour, "%d", s->buffersQueued);
        GraphicsPerf::oprintf(10 + 4 * d, y, kOutlineColour, kTextColour, "%d", static_cast<int>(s->gain * 65536.0f));
        GraphicsPerf::oprintf(10 + 4 * d + b, y, kOutlineColour, kTextColour, "%-10s",
                current != nullptr ? current->debugName.c_str() : "none");
        GraphicsPerf::oprintf(10 + 4 * d + b + c, y, kOutlineColour, kTextColour, "%08x", s->sampleOffset);
        // The queue from its head; a source given one buffer directly plays
        // it as a queue of one.
        float x0 = 10 + 4 * d + b + 2 * c;
        const QALbuffer* first = s->queueHead != nullptr ? s->queueHead : current;
        for (const QALbuffer* q = first; q != nullptr; q = s->queueHead != nullptr ? q->queueNext : nullptr) {
            GraphicsPerf::RenderRectangle(x0, y, 100, h, 0xFFFFFFFF);
            GraphicsPerf::oprintf(x0 + 40, y, kOutlineColour, kMarkColour, "%d", q->name);
            if (q == current && q->sampleFrames > 0)
                GraphicsPerf::RenderRectangle(x0 + static_cast<float>(static_cast<int64_t>(s->sampleOffset) * 100 / q->sampleFrames),
                                y, 1, h, kMarkColour);
            x0 += 105;
        }
        y += h;
    }
    context->mutex.Unlock();
}
