// A with-block's collection of instances: appending 100 instances to the
// handled-instance list (each once) and moving them into the block's array.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "code/handled_list.h"
#include "world/instance.h"

namespace {

constexpr int kInstances = 100;

void BM_HandleAndIterate100(benchmark::State& state)
{
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < kInstances; ++i) instances.push_back(std::make_unique<CInstance>(0, 0, 100000 + i, -1, false));
    std::vector<QXObjectBase*> array(kInstances);
    for (auto _ : state) {
        for (auto& instance : instances) HandleInstance(instance.get());
        QXObjectBase* self = nullptr;
        benchmark::DoNotOptimize(IterateInstances(array.data(), &self));
        benchmark::DoNotOptimize(self);
    }
}
BENCHMARK(BM_HandleAndIterate100);

}  // namespace
