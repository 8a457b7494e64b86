// Skeleton sprites as a game uses them: N walking figures (the test
// fixture's walker: seven bones, six drawn slots with a mesh and an additive
// glow, a bounding polygon) each posed at its next frame and drawn, one
// frame of all of them per iteration on a headless device; and the posing
// alone (animation state advanced and applied, world transform, bounds) per
// instance, without drawing.
//
//   BM_SkeletonPoseAndDraw/N: ms per frame for N walkers; under 16.7 ms holds 60 fps.
//   BM_SkeletonPose: time per instance posed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "headless_device.h"
#include "render/vertex_batch.h"

namespace {

// The walker loaded from its files, as sprite_add would.
int LoadWalker()
{
    Sprite_Init();
    const int id = Sprite_AddEmpty();
    const std::string path = std::string(SKELETON_FIXTURES) + "/walker.json";
    if (!Sprite_Data(id)->LoadFromFile(path.c_str(), 1, true, false, false, false, 0, 0, false)) return -1;
    return Sprite_Data(id)->m_kind == kSpriteSkeleton ? id : -1;
}

void BM_SkeletonPoseAndDraw(benchmark::State& state)
{
    HeadlessDevice device(512);
    if (!device.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    const int sprite = LoadWalker();
    if (sprite < 0) {
        state.SkipWithError("the walker fixture did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CSkeletonInstance>> walkers;
    for (int i = 0; i < count; ++i)
        walkers.push_back(std::make_unique<CSkeletonInstance>(Sprite_Data(sprite)->m_skeleton.get()));
    int frame = 0;
    GR_D3D_Start_Frame();
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(16 + (i * 37) % 480), y = static_cast<float>(40 + (i * 53) % 460);
            walkers[static_cast<size_t>(i)]->SetAnimationTransform(frame + i, x, y, 0.5f, 0.5f, 0, nullptr);
            walkers[static_cast<size_t>(i)]->DrawSelf(0xFFFFFF, 1.0f);
        }
        Graphics::Flush();
        glFinish();
    }
    GR_D3D_Finish_Frame(false);
    walkers.clear();
    Sprite_Init();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SkeletonPoseAndDraw)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SkeletonPose(benchmark::State& state)
{
    const int sprite = LoadWalker();
    if (sprite < 0) {
        state.SkipWithError("the walker fixture did not load");
        return;
    }
    CSkeletonInstance walker(Sprite_Data(sprite)->m_skeleton.get());
    int frame = 0;
    for (auto _ : state) {
        walker.SetAnimationTransform(++frame, 100, 100, 1, 1, 0, nullptr);
        benchmark::DoNotOptimize(walker.Skeleton()->bones.back().worldX);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkeletonPose)->Unit(benchmark::kMicrosecond);

}  // namespace
