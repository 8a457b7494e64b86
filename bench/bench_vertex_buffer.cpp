// Script vertex buffers and surfaces on the headless OpenGL backend:
// - building a buffer of 100,000 triangles (300,000 vertices of position,
//   colour and texture coordinate) through the direct writers;
// - drawing it each frame from the store (through the batch, in chunks)
//   and frozen (from a GL array buffer), each frame ended with glFinish;
// - switching the target to a surface and back, per switch.
#include <benchmark/benchmark.h>

#include "headless_device.h"
#include "render/builtins_vertex.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"

namespace {

constexpr int kSize = 256;
constexpr int kTriangles = 100000;

// Fill must write its vertex data in the order declared here, so a change to these elements needs
// the same change in Fill.
int MakeFormat()
{
    VertexFormat_Begin();
    VertexFormat_Add(2, 1);  // position
    VertexFormat_Add(5, 2);  // colour
    VertexFormat_Add(2, 4);  // texture coordinate
    return VertexFormat_End();
}

void Fill(int buffer, int format)
{
    QXZVL_vertex_begin(buffer, format);
    for (int i = 0; i < kTriangles; ++i) {
        const float x = static_cast<float>(i % 240);
        // The corners walk a 240 by 240 grid: i = 57,599 lands on (239, 239) and i = 57,600 starts
        // over at (0, 0), so later triangles cover earlier ones. With legs of 16 the largest
        // coordinate is 255, which stays inside the 256-pixel target.
        const float y = static_cast<float>(i / 240 % 240);
        const float corners[3][2] = {{x, y}, {x + 16, y}, {x, y + 16}};
        for (const auto& c : corners) {
            QXZVL_vertex_position(buffer, c[0], c[1]);
            QXZVL_vertex_argb(buffer, 0xFF808080u);
            QXZVL_vertex_texcoord(buffer, 0.0f, 0.0f);
        }
    }
    QXZVL_vertex_end(buffer);
}

void BM_BuildVertexBuffer(benchmark::State& state)
{
    const int format = MakeFormat();
    for (auto _ : state) {
        // Allocation and release are timed along with the filling, so each iteration starts from a
        // new buffer and any growth past the initial size is measured too.
        const int buffer = AllocBufferVertex(32768);
        Fill(buffer, format);
        benchmark::DoNotOptimize(GetBufferVertex(buffer)->writeOffset);
        FreeBufferVertex(buffer);
    }
    // The rate multiplies the count by the iterations and divides by the time: at 10 ms per build
    // it reads 10 million.
    state.counters["triangles/s"] = benchmark::Counter(double(kTriangles), benchmark::Counter::kIsIterationInvariantRate);
    FINALIZE_VertexFormats();
}
BENCHMARK(BM_BuildVertexBuffer)->Unit(benchmark::kMillisecond);

void BM_DrawVertexBuffer(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    const bool frozen = state.range(0) != 0;
    const int format = MakeFormat();
    const int buffer = AllocBufferVertex(32768);
    Fill(buffer, format);
    Buffer_Vertex* b = GetBufferVertex(buffer);
    // Freezing comes after Fill and before the loop, so neither the filling nor the freeze is part
    // of the frame time.
    if (frozen && !VertexBuffer_Freeze(b)) {
        state.SkipWithError("no vertex buffer objects");
        return;
    }
    // Port and area both match the target's size, so one vertex unit is one pixel.
    GR_D3D_Set_View_Port(0, 0, kSize, kSize);
    GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    for (auto _ : state) {
        VertexBuffer_Submit(b, PR_TRIANGLELIST, nullptr);
        Graphics::Flush();
        // Waiting here charges each frame with its own OpenGL work, not just with queuing it.
        glFinish();
    }
    state.counters["triangles/s"] = benchmark::Counter(double(kTriangles), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(frozen ? "frozen" : "from the store");
    FreeAllBufferVertex();
    FINALIZE_VertexFormats();
}
BENCHMARK(BM_DrawVertexBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SurfaceSwitch(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    const int surface = GR_Surface_Create(64, 64, -1);
    const int texture = GR_Texture_Create_Empty(1, 1, false, false, 4);
    for (auto _ : state) {
        Surface_SetTarget(0, surface);
        GR_Texture_Draw_Stretched(texture, 0, 0, 64, 64, 0xFFFFFF, 1.0f);
        Surface_ResetTarget();
    }
    // The wait is outside the loop, so the timing covers issuing the switches and draws, not
    // necessarily their completion.
    glFinish();
    // Setting the surface, drawing to it and resetting count together as one switch.
    state.counters["switches/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    GR_Surface_FreeAll();
    GR_Texture_Free(texture);
}
BENCHMARK(BM_SurfaceSwitch);

}  // namespace
