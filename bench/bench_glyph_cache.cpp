// Glyph lookup in a TrueType font (DejaVu Sans, 12 points, the default
// 1024 x 1024 cache) on the headless OpenGL backend. Each frame looks up a
// run of distinct characters and queues one quad per glyph, then flushes:
// - cached: 1,000 characters, all of which stay in the cache, so a lookup
//   is a search and a frame stamp;
// - thrash: one character more than the cache has cells, so in
//   least-recently-rendered order every lookup renders its glyph, uploads
//   its cell and, once the frame's own glyphs are being replaced, flushes
//   the batch first.
// Reported as glyph lookups per second of wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "data/save_area.h"
#include "draw/font.h"
#include "draw/glyph_cache.h"
#include "headless_device.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/texture.h"

namespace {

constexpr int kSize = 256;

// The font file is read from the folder Debian installs it to, taken as
// the save area.
const char* DejaVuFolder()
{
    return "/usr/share/fonts/truetype/dejavu/";
}

void Run(benchmark::State& state, bool thrash)
{
    HeadlessDevice device(kSize);
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    SetSaveAreaLookups(nullptr, DejaVuFolder);
    Font_InitFreeType();
    {
        CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
        if (font.m_pGlyphCache == nullptr) {
            state.SkipWithError("DejaVuSans.ttf could not be loaded");
            return;
        }
        std::vector<int> codes;
        for (const QXGlyph2& glyph : font.m_glyphs)
            if (glyph.code > 32 && (codes.empty() || codes.back() != glyph.code)) codes.push_back(glyph.code);
        const size_t count = thrash ? static_cast<size_t>(font.m_pGlyphCache->CellCount()) + 1 : 1000;
        if (codes.size() < count) {
            state.SkipWithError("the face has too few characters");
            return;
        }
        codes.resize(count);

        GR_D3D_Start_Frame();
        for (auto _ : state) {
            for (size_t i = 0; i < codes.size(); ++i) {
                const QXGlyph2* glyph = font.GetGlyph(codes[i]);
                GR_Texture_Draw_Part(font.m_textureId, glyph->x, glyph->y, glyph->w, glyph->h,
                                     static_cast<float>(i % 16 * 16), static_cast<float>(i / 16 % 16 * 16), 1, 1, 0,
                                     0xFFFFFF, 1.0f);
            }
            Graphics::Flush();
            glFinish();
        }
        GR_D3D_Finish_Frame(false);
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    }
    SetSaveAreaLookups(nullptr, nullptr);
}

void BM_GlyphLookupCached(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_GlyphLookupCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlyphCacheThrash(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_GlyphCacheThrash)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
