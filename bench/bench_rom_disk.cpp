// Setting up the ROM disk at start-up: unpacking the runner's built-in file
// table (about 25 KB packed, 493 KB unpacked) into its own block.
#include <benchmark/benchmark.h>

#include "config/rom_disk.h"

namespace {

void BM_RomDiskInit(benchmark::State& state)
{
    for (auto _ : state) {
        RomDisk::Init(g_RomDisk);
        benchmark::DoNotOptimize(RomDisk::Load(15));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(RomDisk::ms_nRomDiskSize));
    FINALIZE_RomDisk();
}
BENCHMARK(BM_RomDiskInit)->Unit(benchmark::kMillisecond);

}  // namespace
