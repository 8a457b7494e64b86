// Array.prototype.sort of 100,000 numbers with a comparator, called through
// the Array's prototype as game code calls it. The comparator is a native
// built-in function object that compares two numbers: the closest this
// runner has to a script comparator without the interpreter, so the figure
// is the sort and its call path (argument copies, the function-object call,
// the element look-ups after each call), not script execution.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/array_object.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

constexpr int kElements = 100000;

void CompareNumbers(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const double d = argc >= 2 ? args[0].val - args[1].val : 0.0;
    FREE_RValue(&result);
    result = MakeRealValue(d);
}

void BM_ArraySortWithComparator(benchmark::State& state)
{
    // The ids the game's own variables would hold come first, as in a game.
    Code_Variable_FindAlloc_Slot_From_Name(nullptr, "first game variable");
    Code_Variable_FindAlloc_Slot_From_Name(nullptr, "second game variable");
    g_pGlobal = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pScopeHead = g_pGlobal;
    INITIALIZE_JavaScript();

    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> numbers(-1e6, 1e6);
    std::vector<double> unsorted(kElements);
    for (double& d : unsorted) d = numbers(random);

    RValue arrayValue = MakeUnsetValue();
    QXObjectBase* array = F_JSNewArray_NoArguments(arrayValue, nullptr, nullptr, kElements);
    QXObjectBase* store = JS_ElementStore(array);
    RValue comparator = MakeUnsetValue();
    JS_NewBuiltinFunction(&comparator, CompareNumbers, 2);
    RValue sort = MakeUnsetValue();
    F_JS_Object_Get(array, &sort, "sort");

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kElements; ++i) {
            RValue v = MakeRealValue(unsorted[static_cast<size_t>(i)]);
            SetArrayEntry(store, static_cast<unsigned long>(i), &v);
        }
        state.ResumeTiming();
        RValue result = MakeUnsetValue();
        Call_RValue(array, &result, &sort, 1, &comparator);
        benchmark::DoNotOptimize(store->m_denseValues[0].val);
    }
    state.SetItemsProcessed(state.iterations() * kElements);

    JS_ResetStandardObjects();
    FINALIZE_ObjectRuntime();
    FINALIZE_Code_Variable();
}
BENCHMARK(BM_ArraySortWithComparator)->Unit(benchmark::kMillisecond);

}  // namespace
