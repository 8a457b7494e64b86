// Routes on a planning grid: 256 x 256 cells of 16 pixels with 30% of the
// cells forbidden, drawn from a fixed seed, and a fixed list of start and
// goal positions in free cells. One iteration is one search (flood, route
// written into a path, marks cleared); items per second is paths per
// second. Argument: 0 orthogonal steps only, 1 diagonal steps allowed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "world/motion_grid.h"
#include "world/path.h"

namespace {

constexpr int kCells = 256;
constexpr int kCellSize = 16;
constexpr int kPairs = 256;

// A fixed sequence of pseudo-random numbers (the same in every run).
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void BM_MotionGridPath(benchmark::State& state)
{
    const bool diagonal = state.range(0) != 0;
    uint32_t seed = 12345;
    const int grid = Motion_Grid_Create(0, 0, kCells, kCells, kCellSize, kCellSize);
    for (int cx = 0; cx < kCells; ++cx)
        for (int cy = 0; cy < kCells; ++cy)
            if (Next(seed) % 100 < 30) Motion_Grid_AddCell(grid, cx, cy);
    // Start and goal positions at the centres of free cells.
    std::vector<std::pair<int, int>> free;
    for (int cx = 0; cx < kCells; ++cx)
        for (int cy = 0; cy < kCells; ++cy)
            if (Motion_Grid_GetCell(grid, cx, cy) == 0) free.push_back({cx * kCellSize + 8, cy * kCellSize + 8});
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> pairs;
    for (int i = 0; i < kPairs; ++i)
        pairs.push_back({free[Next(seed) % free.size()], free[Next(seed) % free.size()]});

    CPath path;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const auto& [start, goal] = pairs[i++ % pairs.size()];
        found += Motion_Grid_Path(grid, &path, start.first, start.second, goal.first, goal.second, diagonal);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
    FINALIZE_Motion_Grid();
}

}  // namespace

BENCHMARK(BM_MotionGridPath)->Arg(0)->Arg(1);
