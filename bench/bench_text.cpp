// Text drawing on the headless OpenGL backend: each frame draws one block of
// 1,000 characters (words of 3 to 9 letters) wrapped to 240 pixels with the
// built-in default font, through the text layout (decode, split, wrap,
// align) and one quad per glyph, then flushes. Reported as microseconds per
// frame (the iteration time) with the vertex batches each frame flushes.
#include <benchmark/benchmark.h>

#include <string>

#include "draw/font.h"
#include "draw/text_layout.h"
#include "headless_device.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/vertex_batch.h"
#include "value/game_format.h"

namespace {

constexpr int kSize = 256;

std::string Block()
{
    std::string text;
    for (int word = 0; text.size() < 1000; ++word) {
        const int length = 3 + word % 7;
        for (int i = 0; i < length && text.size() < 1000; ++i) text += static_cast<char>('a' + (word * 7 + i) % 26);
        if (text.size() < 1000) text += ' ';
    }
    return text;
}

void BM_WrappedTextBlock(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    const bool orvex = g_isOrvex;
    g_isOrvex = true;  // the built-in default font of the newer data format
    const std::string text = Block();
    GR_D3D_Start_Frame();
    int64_t batches = 0;
    for (auto _ : state) {
        const int before = g_numVertexBatches;
        GR_Text_Draw(0, 0, text.c_str(), -1, 240);
        Graphics::Flush();
        glFinish();
        batches += g_numVertexBatches - before;
    }
    GR_D3D_Finish_Frame(false);
    state.counters["batches/frame"] =
        benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    FINALIZE_Graphics_Text();
    g_isOrvex = orvex;
}
BENCHMARK(BM_WrappedTextBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
