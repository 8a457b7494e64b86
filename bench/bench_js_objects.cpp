// The JSON object and string building of the prototype-based runtime, called
// as game code calls them: the built-in read from its object and called as a
// function object. JSON.parse of a 1 MB document (the same one
// bench/compare_js_node.js makes for Node.js) with the collection of its
// objects inside the timing, JSON.stringify of the same records (their
// arrays engine arrays, which are written as JSON arrays), and 10,000 appends
// of a short text to a growing string through String.prototype.concat, and the first String wrapper of a
// 256 KB text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_collect.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "code/game_data.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "value/array.h"
#include "value/rvalue.h"
#include "value/variable_count.h"

namespace {

// The compact JSON text of records 0, 1, ... until it reaches 1 MiB; the
// same text as JSON.stringify of the records compare_js_node.js makes.
std::string MakeDocument()
{
    std::string text = "[";
    for (int i = 0; text.size() < (1u << 20); ++i) {
        if (i > 0) text += ',';
        // i * 0.25 as Node writes it: no fraction for whole numbers.
        std::string x = std::to_string(i / 4);
        if (i % 4 == 1) x += ".25";
        if (i % 4 == 2) x += ".5";
        if (i % 4 == 3) x += ".75";
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item-" + std::to_string(i) + "\",\"x\":" + x +
                ",\"flags\":[" + std::to_string(i % 2) + "," + std::to_string(i % 3) + "," + std::to_string(i % 5) +
                "],\"pos\":{\"x\":" + std::to_string(i % 640) + ",\"y\":" + std::to_string(i % 480) +
                "},\"label\":\"abcdefghij\"}";
    }
    return text + "]";
}

// The object runtime with its standard objects, as the game data loader
// leaves it, for the length of one benchmark. A throw, which has no
// frame to go to here, is left in the exception flags for the benchmark to
// see instead of ending the program.
class Runtime {
public:
    Runtime() : m_savedUnwind(g_pfnUnwindExceptionStack)
    {
        // Small blocks from the memory manager's buckets, as in the runner
        // from its start-up on (before Init every block is a C-heap block).
        MemoryManager::Init();
        g_pfnUnwindExceptionStack = [] {};
        // As in a loaded game: the game's instance variables hold the first
        // slot ids (Array objects keep their holder and element store under
        // 0 and 1), objects have slots for them, and names are kept per slot.
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "first game variable");
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "second game variable");
        g_nInstanceVariables = 2;
        g_subFunctionsOption = true;
        g_fJSGarbageCollection = true;
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
        g_pGlobal = QXObjectBase::Alloc(0, VALUE_UNSET, false);
        g_pGlobal->m_generation = kGCGenerations - 1;
        g_pScopeHead = g_pGlobal;
        g_GCGens[kGCGenerations - 1].AddRoot(g_pGlobal);
        INITIALIZE_JavaScript();
    }
    ~Runtime()
    {
        FREE_RValue(&g_exceptionVar);
        SET_Undefined(&g_exceptionVar);
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_pfnUnwindExceptionStack = m_savedUnwind;
        JS_ResetStandardObjects();
        g_fJSGarbageCollection = false;
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
    }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The function object holder.method, into fn (released by the caller).
    static QXObjectBase* Method(const char* holder, const char* method, RValue* fn)
    {
        RValue object = MakeUnsetValue();
        F_JS_Object_Get(g_pGlobal, &object, holder);
        QXObjectBase* obj = KIND_RValue(&object) == VALUE_OBJECT ? object.pObj : nullptr;
        *fn = MakeUnsetValue();
        if (obj != nullptr) F_JS_Object_Get(obj, fn, method);
        return obj;
    }

private:
    void (*m_savedUnwind)();
};

void BM_JsonParse1MB(benchmark::State& state)
{
    const std::string document = MakeDocument();
    Runtime runtime;
    RValue parse;
    QXObjectBase* json = Runtime::Method("JSON", "parse", &parse);
    for (auto _ : state) {
        RValue text = MakeStringValue(document.c_str());
        RValue result = MakeUnsetValue();
        Call_RValue(json, &result, &parse, 1, &text);
        benchmark::DoNotOptimize(result);
        FREE_RValue(&text);
        FREE_RValue(&result);
        // The document's objects are garbage from here on; collecting them
        // is part of the work, as it is inside Node's timing.
        MarkAndSweep(nullptr);
    }
    FREE_RValue(&parse);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_JsonParse1MB)->Unit(benchmark::kMillisecond);

// The records of MakeDocument as values: plain objects whose "flags" are
// engine arrays, in an engine array, so that JSON.stringify writes JSON
// arrays where Node's does (an Array object is written as a JSON object).
RValue MakeRecords()
{
    RValue records;
    SET_Undefined(&records);
    // As many records as the document holds.
    const std::string document = MakeDocument();
    size_t count = 0;
    for (size_t at = document.find("{\"id\":"); at != std::string::npos; at = document.find("{\"id\":", at + 1))
        ++count;
    for (size_t n = 0; n < count; ++n) {
        const int i = static_cast<int>(n);
        RValue record = MakeUnsetValue();
        QXObjectBase* obj = JS_NewOrdinaryObject(&record);
        obj->Add("id", static_cast<double>(i), 7);
        const std::string name = "item-" + std::to_string(i);
        obj->Add("name", name.c_str(), 7);
        obj->Add("x", i * 0.25, 7);
        RValue flags;
        SET_Undefined(&flags);
        for (int k = 0; k < 3; ++k) {
            RValue cell = MakeRealValue(i % (k == 0 ? 2 : k == 1 ? 3 : 5));
            SET_RValue(&flags, &cell, k);
        }
        obj->Add("flags", flags, 7);
        FREE_RValue(&flags);
        RValue pos = MakeUnsetValue();
        QXObjectBase* p = JS_NewOrdinaryObject(&pos);
        p->Add("x", static_cast<double>(i % 640), 7);
        p->Add("y", static_cast<double>(i % 480), 7);
        obj->Add("pos", pos, 7);
        obj->Add("label", "abcdefghij", 7);
        SET_RValue(&records, &record, i);
    }
    return records;
}

void BM_JsonStringify1MB(benchmark::State& state)
{
    Runtime runtime;
    RValue stringify;
    QXObjectBase* json = Runtime::Method("JSON", "stringify", &stringify);
    RValue value = MakeRecords();
    // Held by the global object, so collections keep it.
    g_pGlobal->Add("document", value, 7);
    size_t written = 0;
    for (auto _ : state) {
        RValue result = MakeUnsetValue();
        Call_RValue(json, &result, &stringify, 1, &value);
        if (KIND_RValue(&result) == VALUE_STRING) written = static_cast<size_t>(result.pRefString->size());
        FREE_RValue(&result);
    }
    FREE_RValue(&value);
    FREE_RValue(&stringify);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written));
    state.counters["text_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_JsonStringify1MB)->Unit(benchmark::kMillisecond);

// s = "".concat(s, "abcdefgh") 10,000 times, from the empty string: the
// method called on one String wrapper of the empty string, as a call on a
// primitive string is. The receiver stays empty on purpose: a String
// wrapper holds one index property per UTF-16 unit of its text, so
// wrapping the growing s at each step (s.concat(...)) would make 400
// million properties over the loop and measure that, not the appending.
void BM_StringConcatLoop(benchmark::State& state)
{
    Runtime runtime;
    // Read from the String prototype itself: a constructor keeps its
    // prototype in slot id 0, which the name "prototype" reaches only in
    // a game whose name tables put it there.
    RValue concat = MakeUnsetValue();
    if (JS_Standard_Builtin_String_Prototype != nullptr)
        F_JS_Object_Get(JS_Standard_Builtin_String_Prototype, &concat, "concat");
    RValue empty = MakeStringValue("");
    RValue receiver = MakeUnsetValue();
    F_JS_ToObject(receiver, &empty);
    FREE_RValue(&empty);
    // Held by the global object, so collections keep it.
    g_pGlobal->Add("receiver", receiver, 7);
    QXObjectBase* self = KIND_RValue(&receiver) == VALUE_OBJECT ? receiver.pObj : nullptr;

    constexpr int kAppends = 10000;
    bool built = true;
    for (auto _ : state) {
        RValue s = MakeStringValue("");
        for (int i = 0; i < kAppends && built; ++i) {
            RValue args[2] = {s, MakeStringValue("abcdefgh")};
            RValue next = MakeUnsetValue();
            Call_RValue(self, &next, &concat, 2, args);
            FREE_RValue(&args[0]);  // s
            FREE_RValue(&args[1]);
            built = KIND_RValue(&next) == VALUE_STRING && !g_fThrownExceptionUnwinding;
            s = next;
        }
        if (built) built = s.pRefString->size() == 8 * kAppends;
        FREE_RValue(&s);
        state.PauseTiming();
        MarkAndSweep(nullptr);
        state.ResumeTiming();
        if (!built) break;
    }
    FREE_RValue(&receiver);
    FREE_RValue(&concat);
    if (!built) state.SkipWithError("String.prototype.concat gives no string on this build");
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_StringConcatLoop)->Unit(benchmark::kMillisecond);

// new String(s).length of a 256 KB text s, with the name tables fresh at
// each run: the wrapper holds one index property per UTF-16 unit, and this
// first wrapper of the text makes every index name anew. Making and
// releasing the runtime is left out of the time.
void BM_FirstStringWrapper256KB(benchmark::State& state)
{
    constexpr int kLength = 256 * 1024;
    std::string text(kLength, 'a');
    for (int i = 0; i < kLength; ++i) text[i] = static_cast<char>('a' + i % 26);
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = std::make_unique<Runtime>();
        RValue primitive = MakeStringValue(text.c_str());
        state.ResumeTiming();
        RValue wrapper = MakeUnsetValue();
        F_JS_ToObject(wrapper, &primitive);
        RValue length = MakeUnsetValue();
        if (KIND_RValue(&wrapper) == VALUE_OBJECT) F_JS_Object_Get(wrapper.pObj, &length, "length");
        right = KIND_RValue(&length) == VALUE_REAL && length.val == kLength;
        state.PauseTiming();
        FREE_RValue(&length);
        FREE_RValue(&wrapper);
        FREE_RValue(&primitive);
        runtime.reset();
        state.ResumeTiming();
        if (!right) break;
    }
    if (!right) state.SkipWithError("the wrapper's length is not the text's");
    state.SetBytesProcessed(state.iterations() * kLength);
}
BENCHMARK(BM_FirstStringWrapper256KB)->Unit(benchmark::kMillisecond);

}  // namespace
