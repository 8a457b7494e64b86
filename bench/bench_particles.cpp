// Particles: one update (life, motion with gravity and wiggles, size,
// colour over life and alpha) and one draw of 10,000 and 100,000 particles
// of a shape type, in ns per particle. The draw runs on the headless OpenGL
// device (Mesa's software rasteriser): small particles, so the vertex work
// rather than the fill dominates, then the flush and glFinish. The goal is
// 100,000 particles updated and drawn within one 16.7 ms frame.
//
// Two more measures split the draw: the runner's side alone (the vertices
// built and batched, OpenGL's draw calls skipped), and OpenGL's side alone
// (the same vertices, built once, handed over in full batches and
// finished), which is the least any drawing of these particles costs on
// this OpenGL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "draw/particles.h"
#include "headless_device.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "config/rom_disk.h"
#include "value/random.h"

namespace {

constexpr int kSize = 256;

// A system of `count` particles that live for the whole run, spread over
// the view, with every per-step behaviour switched on.
int MakeSystem(int count)
{
    INITIALIZE_Particle_Main();
    InitRandom(42);
    const int type = ParticleType_Create();
    ParticleType_Shape(type, 1);
    ParticleType_Size(type, 0.05f, 0.1f, 0.0001f, 0.01f);
    ParticleType_Life(type, 1000000, 1000000);
    ParticleType_Speed(type, 0.5f, 1.5f, 0.0f, 0.2f);
    ParticleType_Direction(type, 0.0f, 360.0f, 0.5f, 5.0f);
    ParticleType_Orientation(type, 0.0f, 360.0f, 1.0f, 3.0f, false);
    ParticleType_Gravity(type, 0.01f, 270.0f);
    ParticleType_Color3(type, 0x0000FF, 0x00FFFF, 0xFFFFFF);
    ParticleType_Alpha3(type, 1.0f, 0.8f, 0.0f);
    const int ps = ParticleSystem_Create(-1, true);
    const int em = ParticleSystem_Emitter_Create(ps);
    ParticleSystem_Emitter_Region(ps, em, 0, kSize, 0, kSize, 0, 0);
    ParticleSystem_Emitter_Burst(ps, em, type, count);
    return ps;
}

// Items and ns per particle of a run over `count` particles an iteration.
void SetPerParticle(benchmark::State& state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_ParticleUpdate(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int ps = MakeSystem(count);
    for (auto _ : state) ParticleSystem_Update(ps);
    SetPerParticle(state, count);
    INITIALIZE_Particle_Main();
}
// Process CPU time: the clock the peer's update is timed with in
// compare_particles.sh.
BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

bool OpenDevice(benchmark::State& state, HeadlessDevice& device)
{
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return false;
    }
    GR_D3D_Set_View_Port(0, 0, kSize, kSize);
    GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    RomDisk::Init(g_RomDisk);
    Part_CreateTextures();
    return true;
}


void BM_ParticleDraw(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!OpenDevice(state, device)) return;
    const int count = static_cast<int>(state.range(0));
    const int ps = MakeSystem(count);
    GR_D3D_Start_Frame();
    // One draw first: the first frame also builds OpenGL's shader variants
    // and its bins, which no later frame pays for.
    ParticleSystem_Draw(ps);
    Graphics::Flush();
    glFinish();
    g_numVertexBatches = 0;
    for (auto _ : state) {
        ParticleSystem_Draw(ps);
        Graphics::Flush();
        glFinish();
    }
    GR_D3D_Finish_Frame(false);
    SetPerParticle(state, count);
    state.counters["batches"] = static_cast<double>(g_numVertexBatches) / static_cast<double>(state.iterations());
    INITIALIZE_Particle_Main();
    Part_FreeTextures();
}
BENCHMARK(BM_ParticleDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The draw calls that reach OpenGL, swapped in for the duration of a scope.
void SkipDraw(GLenum, GLint, GLsizei) {}
std::vector<Vertex24>* g_captured = nullptr;
void CaptureDraw(GLenum, GLint first, GLsizei count)
{
    const auto* v = reinterpret_cast<const Vertex24*>(SrcVerts) + first;
    g_captured->insert(g_captured->end(), v, v + count);
}
class DrawCallsTo {
public:
    explicit DrawCallsTo(qxgl::t_glDrawArrays to) : m_saved(qxgl::p_glDrawArrays) { qxgl::p_glDrawArrays = to; }
    ~DrawCallsTo() { qxgl::p_glDrawArrays = m_saved; }
    DrawCallsTo(const DrawCallsTo&) = delete;
    DrawCallsTo& operator=(const DrawCallsTo&) = delete;

private:
    qxgl::t_glDrawArrays m_saved;
};

// The runner's side of the draw: the same particles, vertices built and
// batched, no draw call made.
void BM_ParticleDrawVertices(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!OpenDevice(state, device)) return;
    const int count = static_cast<int>(state.range(0));
    const int ps = MakeSystem(count);
    GR_D3D_Start_Frame();
    {
        const DrawCallsTo skip(SkipDraw);
        for (auto _ : state) {
            ParticleSystem_Draw(ps);
            Graphics::Flush();
        }
    }
    GR_D3D_Finish_Frame(false);
    SetPerParticle(state, count);
    INITIALIZE_Particle_Main();
    Part_FreeTextures();
}
BENCHMARK(BM_ParticleDrawVertices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// OpenGL's side of the draw: the vertices of one particle draw, kept, then
// handed to OpenGL in full batches (in the runs the batch uses) and
// finished, with nothing built.
void BM_ParticleDrawOpenGLOnly(benchmark::State& state)
{
    HeadlessDevice device(kSize);
    if (!OpenDevice(state, device)) return;
    const int count = static_cast<int>(state.range(0));
    const int ps = MakeSystem(count);
    GR_D3D_Start_Frame();
    std::vector<Vertex24> vertices;
    g_captured = &vertices;
    {
        const DrawCallsTo capture(CaptureDraw);
        ParticleSystem_Draw(ps);
        Graphics::Flush();
    }
    g_captured = nullptr;
    const size_t batch = static_cast<size_t>(kBatchVertexLimit / 6 * 6);
    auto draw = [&] {
        for (size_t first = 0; first < vertices.size(); first += batch) {
            const int n = static_cast<int>(std::min(batch, vertices.size() - first));
            Graphics::DrawArrayEx(PR_TRIANGLELIST, n, vertices.data() + first, VF_PosColourTex);
        }
        glFinish();
    };
    draw();  // as above: the first frame's set-up is not measured
    for (auto _ : state) draw();
    GR_D3D_Finish_Frame(false);
    SetPerParticle(state, count);
    INITIALIZE_Particle_Main();
    Part_FreeTextures();
}
BENCHMARK(BM_ParticleDrawOpenGLOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
