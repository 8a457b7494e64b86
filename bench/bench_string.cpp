// The string built-ins on a 1 KB mixed ASCII and multi-byte UTF-8 text,
// and string_format, called through the function table with value
// arguments as game code calls them (ns per call); and the number-to-text
// conversions per value: the shortest round-trip digits (g_dfmt) and the
// text form that string() builds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "code/function_table.h"
#include "value/builtins_math.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/number_text.h"
#include "value/rvalue.h"

namespace {

// About 1 KB: 2-byte, 3-byte and ASCII characters, a # now and then.
std::string KilobyteText()
{
    const std::string piece = "Ashen drift: café €12, naïve #route 7; ";
    std::string text;
    while (text.size() + piece.size() <= 1024) text += piece;
    return text;
}

// The string block registered once, with buckets on as in a running game.
void RegisterOnce()
{
    static const bool done = [] {
        MemoryManager::Init();
        InitStringFunctions();
        return true;
    }();
    (void)done;
}

// An argument as written in the list below: a text or a number. The values
// are made when a benchmark runs, not during static initialisation.
struct Arg {
    Arg(const char* t) : text(t) {}
    Arg(double n) : number(n) {}
    Arg(int n) : number(n) {}
    const char* text = nullptr;
    double number = 0;
};

// Calls one built-in with the given arguments as the call instruction does.
void BM_Builtin(benchmark::State& state, const char* name, const std::vector<Arg>& list)
{
    RegisterOnce();
    std::vector<QXRValue> args;
    for (const Arg& a : list) args.push_back(a.text != nullptr ? QXRValue(a.text) : QXRValue(a.number));
    int id = -1;
    if (!Code_Function_Find(name, &id)) {
        state.SkipWithError("not registered");
        return;
    }
    QXRValue result;
    for (auto _ : state) {
        g_pFunction = &the_functions[id];
        g_pFunction->routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        g_pFunction = nullptr;
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

const std::string kText = KilobyteText();
const char* Text() { return kText.c_str(); }

// Positions near the middle, in characters.
const int kMiddle = 500;

#define STRING_BENCH(name, ...)                                                                     \
    BENCHMARK_CAPTURE(BM_Builtin, name, #name, std::vector<Arg>{__VA_ARGS__})

STRING_BENCH(string_length, Text());
STRING_BENCH(string_byte_length, Text());
STRING_BENCH(string_pos, "zq€", Text());  // not found: the whole text is scanned
STRING_BENCH(string_count, "€", Text());
STRING_BENCH(string_copy, Text(), kMiddle, 100);
STRING_BENCH(string_char_at, Text(), kMiddle);
STRING_BENCH(string_ord_at, Text(), kMiddle);
STRING_BENCH(string_byte_at, Text(), kMiddle);
STRING_BENCH(string_set_byte_at, Text(), kMiddle, 65);
STRING_BENCH(string_delete, Text(), kMiddle, 100);
STRING_BENCH(string_insert, "inserted", Text(), kMiddle);
STRING_BENCH(string_lower, Text());
STRING_BENCH(string_upper, Text());
STRING_BENCH(string_repeat, Text(), 4);
STRING_BENCH(string_letters, Text());
STRING_BENCH(string_digits, Text());
STRING_BENCH(string_lettersdigits, Text());
STRING_BENCH(string_replace, Text(), "€", "EUR");
STRING_BENCH(string_replace_all, Text(), "€", "EUR");
STRING_BENCH(string_hash_to_newline, Text());
BENCHMARK_CAPTURE(BM_Builtin, string_format_small, "string_format", std::vector<Arg>{3.14159, 8, 3});
BENCHMARK_CAPTURE(BM_Builtin, string_format_huge, "string_format", std::vector<Arg>{1e300, 3, 2});

// Values whose texts take every layout: fixed, fraction, exponential.
const double kNumbers[] = {
    0.5, 123.456, 1.0 / 3.0, 1e-7, 1.23e22, 1e300, -2.5, 42.0, 6.02214076e23, 9007199254740993.0,
};

void BM_ShortestDigits(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        for (double d : kNumbers) {
            double value = d;
            benchmark::DoNotOptimize(g_dfmt(buffer, &value, 0, sizeof buffer));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kNumbers)));
}
BENCHMARK(BM_ShortestDigits);

void BM_ValueText(benchmark::State& state)
{
    RegisterOnce();
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    for (auto _ : state) {
        for (double d : kNumbers) {
            const QXRValue value(d);
            char* cursor = buffer;
            STRING_RValue(&cursor, &buffer, &capacity, &value);
            benchmark::DoNotOptimize(buffer);
        }
    }
    MemoryManager::Free(buffer);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kNumbers)));
}
BENCHMARK(BM_ValueText);

}  // namespace
