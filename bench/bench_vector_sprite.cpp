// Vector sprites against bitmap sprites of the same size on the headless
// OpenGL backend: one frame draws N copies of a 32 x 32 sprite over a
// 256 x 256 target, then flushes and waits for OpenGL. The vector sprite is
// a 32-sided disc (32 fill triangles with its fringe) under a 2-pixel
// outline (64 line triangles with theirs) and a gradient-filled square; the
// bitmap sprite is one textured quad. Each run reports how many of its
// sprites fit in a frame at 60 frames a second ("per_frame_at_60fps":
// N / frame time / 60) and the triangles per second reaching the batch for
// the vector runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gamepack.h"
#include "headless_device.h"
#include "code/game_data.h"
#include "render/texture.h"
#include "render/vertex_batch.h"

namespace {

constexpr int kSize = 256;

// The disc, its outline ring and a square, each with fringe data.
std::string Description()
{
    constexpr int kSides = 32;
    std::ostringstream disc, ring, discTris, ringTris, discEdges, ringEdges, discOffsets, ringOffsets;
    disc << "[16,16]";
    discOffsets << "[0,0]";
    for (int i = 0; i < kSides; ++i) {
        const double a = 2 * M_PI * i / kSides, c = std::cos(a), s = std::sin(a);
        const char* sep = i ? "," : "";
        disc << ",[" << 16 + 14 * c << "," << 16 + 14 * s << "]";
        discOffsets << ",[" << c << "," << s << "]";
        const int next = i + 1 == kSides ? 1 : i + 2;
        discTris << sep << "[0," << i + 1 << "," << next << "]";
        discEdges << sep << "[" << i + 1 << "," << next << "]";
        ring << sep << "[" << 16 + 13 * c << "," << 16 + 13 * s << "],[" << 16 + 15 * c << "," << 16 + 15 * s << "]";
        ringOffsets << sep << "[" << -c << "," << -s << "],[" << c << "," << s << "]";
        const int in0 = 2 * i, out0 = 2 * i + 1, in1 = (2 * i + 2) % (2 * kSides), out1 = (2 * i + 3) % (2 * kSides);
        ringTris << sep << "[" << in0 << "," << out0 << "," << out1 << "],[" << in0 << "," << out1 << "," << in1
                 << "]";
        ringEdges << sep << "[" << in0 << "," << in1 << "],[" << out0 << "," << out1 << "]";
    }
    return R"({"header": {"generation": 2}, "sprites": [{"name": "disc", "origin": [16, 16], "vector": {
      "dictionary": [
        {"type": "shape", "id": 1, "sub_shapes": [{"fills": [{"type": "solid", "colour": [40, 160, 220]}],
          "lines": [[255, 255, 255]], "meshes": [{"fill": 0, "fill_points": [)" + disc.str() + R"(],
          "fill_triangles": [)" + discTris.str() + R"(], "fill_fringe_edges": [)" + discEdges.str() + R"(],
          "fill_fringe_offsets": [)" + discOffsets.str() + R"(]}, {"line": 0, "line_points": [)" + ring.str() + R"(],
          "line_triangles": [)" + ringTris.str() + R"(], "line_fringe_edges": [)" + ringEdges.str() + R"(],
          "line_fringe_offsets": [)" + ringOffsets.str() + R"(]}]}]},
        {"type": "shape", "id": 2, "sub_shapes": [{"fills": [{"type": "linear", "box": [10, 10, 22, 22],
          "entries": [[0, [255, 0, 0]], [255, [255, 255, 0]]]}], "meshes": [{"fill": 0, "fill_points":
          [[10,10],[22,10],[22,22],[10,22]], "fill_triangles": [[0,1,2],[0,2,3]], "fill_fringe_edges":
          [[0,1],[1,2],[2,3],[3,0]], "fill_fringe_offsets": [[-1,-1],[1,-1],[1,1],[-1,1]]}]}]}],
      "timeline": {"bounds": [0, 32, 0, 32], "frames": [{"objects": [{"item": 0}, {"item": 1}]}]}}}]})";
}

// The SPRT chunk of a packed file: its body and length.
bool FindSprites(const std::vector<uint8_t>& file, size_t* body, uint32_t* length)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t n = 0;
        std::memcpy(&n, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "SPRT", 4) == 0) {
            *body = at + 8;
            *length = n;
            return true;
        }
        at += 8 + static_cast<size_t>(n);
    }
    return false;
}

// The device, the packed vector sprite (id 0) and a bitmap sprite of the
// same size (id 1).
class Scene {
public:
    Scene() : m_device(kSize)
    {
        if (!m_device.ok()) return;
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
        std::string error;
        if (!gamepack::PackJson(Description(), ".", m_file, error)) return;
        size_t body = 0;
        uint32_t length = 0;
        if (!FindSprites(m_file, &body, &length)) return;
        Sprite_Init();
        g_isOrvex = true;
        g_pWADBaseAddress = m_file.data();
        g_WADLength = static_cast<uint32_t>(m_file.size());
        if (!Sprite_Load(m_file.data() + body, length, m_file.data())) return;

        const std::vector<uint32_t> pixels(32 * 32, 0xFFDCA028u);
        const int texture = GR_Texture_Create_And_Fill(32, 32, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                       static_cast<uint32_t>(pixels.size() * 4));
        m_entry = {0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(texture)};
        CSprite* bitmap = Sprite_Data(Sprite_AddEmpty());
        bitmap->m_width = bitmap->m_height = 32;
        bitmap->m_xorigin = bitmap->m_yorigin = 16;
        bitmap->m_radius = 23;
        bitmap->m_numb = 1;
        bitmap->m_frames.push_back(&m_entry);
        m_ok = true;
    }
    ~Scene()
    {
        Sprite_Init();
        g_pWADBaseAddress = nullptr;
        g_WADLength = 0;
    }
    bool ok() const { return m_ok; }

private:
    HeadlessDevice m_device;
    std::vector<uint8_t> m_file;
    QXTPageEntry m_entry{};
    bool m_ok = false;
};

void Run(benchmark::State& state, int sprite, bool aa)
{
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no headless OpenGL device or the sprites did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    g_SWF_AA = aa;
    CSprite* s = Sprite_Data(sprite);
    GR_D3D_Start_Frame();
    const int before = g_TrianglesDrawn;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            s->Draw(0, static_cast<float>(16 + i * 7 % 224), static_cast<float>(16 + i * 13 % 224), 1, 1,
                    static_cast<float>(i % 360), 0xFFFFFF, 1);
        Graphics::Flush();
        glFinish();
    }
    const int drawn = g_TrianglesDrawn - before;
    GR_D3D_Finish_Frame(false);
    g_SWF_AA = false;
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_frame_at_60fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count / 60.0, benchmark::Counter::kIsRate);
    state.counters["tris_per_s"] = benchmark::Counter(drawn / 3.0, benchmark::Counter::kIsRate);
}

void BM_VectorSprites(benchmark::State& state)
{
    Run(state, 0, false);
}
BENCHMARK(BM_VectorSprites)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VectorSpritesAntiAliased(benchmark::State& state)
{
    Run(state, 0, true);
}
BENCHMARK(BM_VectorSpritesAntiAliased)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitmapSprites(benchmark::State& state)
{
    Run(state, 1, false);
}
BENCHMARK(BM_BitmapSprites)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
