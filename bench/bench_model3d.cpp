// 3D models on the headless OpenGL backend: a terrain of 100,352 triangles
// (a 224 x 224 grid of coloured quads) seen in perspective,
// - drawn each frame from a model (its recording in GL buffers, uploaded at
//   the first draw), each frame ended with glFinish;
// - drawn each frame through the immediate builder (d3d_primitive_begin,
//   d3d_vertex_colour ..., d3d_primitive_end), as a game without models does;
// - recorded: the first draw of the model, replaying its 301,056 commands
//   and uploading the triangles.
// Mesa's software rasteriser draws on threads of its own, so the rates are
// taken over real time, not this thread's CPU time.
#include <benchmark/benchmark.h>

#include <cmath>

#include "headless_device.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/mode_3d.h"
#include "render/model3d.h"
#include "render/primitive3d.h"
#include "render/vertex_batch.h"

namespace {

constexpr int kSize = 256;
constexpr int kGrid = 224;
constexpr int kTriangles = kGrid * kGrid * 2;

float Height(int x, int y)
{
    return 3.0f * std::sin(float(x) * 0.15f) * std::cos(float(y) * 0.11f);
}

uint32_t Colour(int x, int y)
{
    return uint32_t(x * 255 / kGrid) | uint32_t(y * 255 / kGrid) << 8 | 0x400000u;
}

// Calls vertex(x, y, z, colour) for the six corners of every grid quad.
template <typename Vertex>
void Terrain(Vertex vertex)
{
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const int corners[6][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
            for (const auto& c : corners)
                vertex(float(c[0] - kGrid / 2), float(c[1] - kGrid / 2), Height(c[0], c[1]), Colour(x, y));
        }
    }
}

// The perspective camera over the terrain; false (and the benchmark skipped)
// without a device.
bool Camera(benchmark::State& state, const HeadlessDevice& device)
{
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return false;
    }
    GR_D3D_Set_View_Port(0, 0, kSize, kSize);
    GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    GR_3D_Set_Mode(true);
    GR_3D_Projection_LookAt_Ext(0, -170, 120, 0, 0, 0, 0, 0, 1, 60, 1, 1, 2000);
    return true;
}

// Terrain triangles drawn a second.
void CountTriangles(benchmark::State& state)
{
    state.counters["triangles/s"] = benchmark::Counter(double(kTriangles), benchmark::Counter::kIsIterationInvariantRate);
}

int BuildModel()
{
    const int id = GR_3DM_Create();
    // Triangle lists of 996 vertices, within the builder's limit of 999.
    int inPrimitive = 0;
    Terrain([&](float x, float y, float z, uint32_t colour) {
        if (inPrimitive == 0) GR_3DM_Primitive_Begin(id, PR_TRIANGLELIST);
        GR_3DM_Vertex_Color(id, x, y, z, colour, 1.0f);
        if (++inPrimitive == 996) {
            GR_3DM_Primitive_End(id);
            inPrimitive = 0;
        }
    });
    if (inPrimitive != 0) GR_3DM_Primitive_End(id);
    return id;
}

void BM_ModelDraw(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!Camera(state, device)) return;
    const int id = BuildModel();
    GR_3DM_Draw(id, 0, 0, 0, -1);  // records and uploads
    glFinish();
    for (auto _ : state) {
        GR_3DM_Draw(id, 0, 0, 0, -1);
        glFinish();
    }
    CountTriangles(state);
    state.SetLabel(g_SupportVBOs ? "GL buffers" : "from memory");
    GR_3DM_DestroyAll();
    GR_3D_Set_Mode(false);
}
BENCHMARK(BM_ModelDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImmediateDraw(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!Camera(state, device)) return;
    for (auto _ : state) {
        GR_3D_Primitive_Begin(PR_TRIANGLELIST, -1);
        Terrain([](float x, float y, float z, uint32_t colour) { GR_3D_Vertex_Color(x, y, z, colour, 1.0f); });
        GR_3D_Primitive_End();
        Graphics::Flush();
        glFinish();
    }
    CountTriangles(state);
    GR_3D_Set_Mode(false);
}
BENCHMARK(BM_ImmediateDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelRecord(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!Camera(state, device)) return;
    const int id = BuildModel();
    for (auto _ : state) {
        // The model is rebuilt (untimed) after each draw, so every draw records.
        GR_3DM_Draw(id, 0, 0, 0, -1);
        glFinish();
        state.PauseTiming();
        C3D_Model* model = GR_3DM_Get(id);
        const std::vector<ModelEntry> entries = model->Entries();
        model->Clear();
        for (const ModelEntry& e : entries) model->AddEntry(e);
        state.ResumeTiming();
    }
    CountTriangles(state);
    GR_3DM_DestroyAll();
    GR_3D_Set_Mode(false);
}
BENCHMARK(BM_ModelRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
