#include "code/native_call.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "data/builtins_ds.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "platform/files.h"
#include "platform/library.h"
#include "config/save_paths.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

bool ExtDisabled = false;

// A call through a function pointer whose type the library's function was
// not compiled with is the whole point here: the signature is known only at
// run time, and the x86-64 calling convention passes these arguments the
// same way whatever the declared type (text pointers in the integer
// registers, doubles in the vector registers, extra doubles on the stack,
// which the caller removes). The sanitizer's check of the pointer's type
// would refuse every such call, so it is switched off where they are made.
#if defined(__clang__)
#define NATIVE_CALL_SITE __attribute__((no_sanitize("function")))
#else
#define NATIVE_CALL_SITE
#endif

namespace {

// Every path buffer handed to TryLoadModule is this big.
constexpr int kPathSize = 1024;
// The table grows by this many records when a definition finds it full.
constexpr int kTableGrowth = 5;

char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

void ClearRecord(DLL_RFunction& record)
{
    std::free(record.m_libraryPath);
    std::free(record.m_symbolName);
    std::free(record.m_requestedName);
    record = DLL_RFunction{};
}

// The native function table. Records are only added; when the process ends
// their texts are freed and their libraries are left open (other code of
// the process may still be running in them).
struct FunctionTable {
    std::unique_ptr<DLL_RFunction[]> records;
    int capacity = 0;
    int function_number = 0;

    ~FunctionTable()
    {
        // The position after the last defined record may hold the texts of a
        // definition whose symbol was not found.
        for (int i = 0; i < capacity; ++i) ClearRecord(records[i]);
    }

    void GrowIfFull()
    {
        if (function_number < capacity) return;
        auto grown = std::make_unique<DLL_RFunction[]>(static_cast<size_t>(capacity + kTableGrowth));
        for (int i = 0; i < capacity; ++i) grown[i] = records[i];
        records = std::move(grown);
        capacity += kTableGrowth;
    }
};

FunctionTable s_table;

// ---------------------------------------------------------------------------
// Library look-up

// Whether the name can only name a file beside the game or the runner: no
// folder part, no climbing out, not absolute. The name comes from the game
// data or from game code, so it must not pick a library anywhere else, and
// never one in the save area, which the game itself can write to.
bool IsPlainFileName(const char* name)
{
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
           std::strstr(name, "..") == nullptr;
}

// The path that `name` is opened from: beside the game data file when it is
// there, else beside the executable (also when it is in neither, so that
// the attempt fails with the loader's own words). A game data file that
// lies in the save area has only the executable's folder: game code could
// have written the library beside it.
std::string LibraryPath(const char* name)
{
    const std::string besideGame = platform::JoinPath(sysGetFilePrePend(), name);
    if (platform::IsFile(besideGame)) {
        const std::string saveArea = platform::ResolvedPath(sysGetSavePrePend());
        if (saveArea.empty() || !platform::LiesUnder(platform::ResolvedPath(besideGame), saveArea))
            return besideGame;
        rel_csol->Output("%s lies in the save area, which game code can write: it is not loaded\n",
                         besideGame.c_str());
    }
    return platform::JoinPath(ShellBundleFolder(), name);
}

void ReportLoadFailure(const char* path, const char* reason)
{
    rel_csol->Output("error trying to load %s - %s\n", path, reason);
}

// The handle of the last defined record opened from `path`, when that one
// is still open.
void* OpenHandleFor(const char* path)
{
    for (int i = s_table.function_number - 1; i >= 0; --i) {
        const DLL_RFunction& record = s_table.records[i];
        if (record.m_libraryPath != nullptr && std::strcmp(record.m_libraryPath, path) == 0) return record.m_library;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Calling

// The prototypes of up to kNativeMaxMixedArgs arguments: bit i of Mask set
// makes argument i a text pointer, else a double.
template <int Mask, size_t I>
using ArgType = std::conditional_t<((Mask >> I) & 1) != 0, const char*, double>;

template <int Mask, size_t I>
ArgType<Mask, I> Argument(const double* reals, const char* const* texts)
{
    if constexpr (((Mask >> I) & 1) != 0)
        return texts[I];
    else
        return reals[I];
}

template <typename Result>
using Invoker = Result (*)(void* symbol, const double* reals, const char* const* texts);

template <typename Result, int Mask, size_t... I>
NATIVE_CALL_SITE Result InvokeWith(void* symbol, [[maybe_unused]] const double* reals,
                                   [[maybe_unused]] const char* const* texts, std::index_sequence<I...>)
{
    using Prototype = Result (*)(ArgType<Mask, I>...);
    return reinterpret_cast<Prototype>(symbol)(Argument<Mask, I>(reals, texts)...);
}

template <typename Result, int Count, int Mask>
Result Invoke(void* symbol, const double* reals, const char* const* texts)
{
    return InvokeWith<Result, Mask>(symbol, reals, texts, std::make_index_sequence<Count>{});
}

// One row a count: the invokers of that count's 2^count masks.
template <typename Result, int Count, size_t... Mask>
constexpr std::array<Invoker<Result>, 16> Row(std::index_sequence<Mask...>)
{
    return {{&Invoke<Result, Count, static_cast<int>(Mask)>...}};
}

// Every signature of 0 to 4 real or text arguments, by count and mask: 31
// for each of the two result kinds.
template <typename Result>
constexpr std::array<std::array<Invoker<Result>, 16>, kNativeMaxMixedArgs + 1> kPrototypes = {
    Row<Result, 0>(std::make_index_sequence<1>{}), Row<Result, 1>(std::make_index_sequence<2>{}),
    Row<Result, 2>(std::make_index_sequence<4>{}), Row<Result, 3>(std::make_index_sequence<8>{}),
    Row<Result, 4>(std::make_index_sequence<16>{})};

// From 5 arguments on, every argument is a real, and the function is always
// passed 16 of them: those beyond its own count are ignored by it.
template <typename Result>
NATIVE_CALL_SITE Result InvokeReals(void* symbol, const double* r)
{
    using Prototype = Result (*)(double, double, double, double, double, double, double, double, double, double,
                                 double, double, double, double, double, double);
    return reinterpret_cast<Prototype>(symbol)(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10],
                                               r[11], r[12], r[13], r[14], r[15]);
}

// The function's value into result, which holds the real 0: a real as the
// number, a text copied into a new string (the library keeps its own text;
// null gives the empty string).
void StoreReal(RValue* result, double value) { result->val = value; }
void StoreText(RValue* result, const char* text) { QXCreateString(result, text != nullptr ? text : ""); }

int MaskOf(const DLL_RFunction& f)
{
    int mask = 0;
    for (int i = 0; i < f.m_argCount && i < kNativeMaxMixedArgs; ++i)
        if (f.m_argKinds[i] != 0) mask |= 1 << i;
    return mask;
}

// The call routines. x86-64 has a single calling convention, so the
// standard-call forms make the very same call as the C-convention ones.
void Call_Normal(const DLL_RFunction& f, const double* reals, const char* const* texts, RValue* result)
{
    if (ExtDisabled) return;
    const int mask = MaskOf(f);
    if (f.m_resultKind == 1)
        StoreText(result, kPrototypes<const char*>[static_cast<size_t>(f.m_argCount)][static_cast<size_t>(mask)](
                              f.m_symbol, reals, texts));
    else
        StoreReal(result, kPrototypes<double>[static_cast<size_t>(f.m_argCount)][static_cast<size_t>(mask)](
                              f.m_symbol, reals, texts));
}

void Call_Normal_std(const DLL_RFunction& f, const double* reals, const char* const* texts, RValue* result)
{
    Call_Normal(f, reals, texts, result);
}

void Call_Real(const DLL_RFunction& f, const double* reals, RValue* result)
{
    if (ExtDisabled) return;
    if (f.m_resultKind == 1)
        StoreText(result, InvokeReals<const char*>(f.m_symbol, reals));
    else
        StoreReal(result, InvokeReals<double>(f.m_symbol, reals));
}

void Call_Real_std(const DLL_RFunction& f, const double* reals, RValue* result) { Call_Real(f, reals, result); }

// The double an argument passes as a real.
double RealArgument(const RValue* args, int i)
{
    switch (KIND_RValue(&args[i])) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return QXGetReal(args, i);
        default:
            return 0.0;
    }
}

// The text pointer an argument passes as a string: a pointer value's
// address (only when the whole kind word says pointer), a string's text.
const char* TextArgument(const RValue& arg)
{
    if (arg.kind == VALUE_PTR) return static_cast<const char*>(arg.ptr);
    if (KIND_RValue(&arg) == VALUE_STRING) return arg.pRefString != nullptr ? arg.pRefString->get() : nullptr;
    return nullptr;
}

// The engine functions a library's callback registration receives.
using RegisterCallbacksFn = void (*)(void* postMapEvent, void* makeMap, void* addReal, void* addText);

NATIVE_CALL_SITE void RegisterCallbacks(void* symbol)
{
    bool (*addReal)(int, char*, double) = F_DsMapAdd_Internal;
    bool (*addText)(int, char*, char*) = F_DsMapAdd_Internal;
    reinterpret_cast<RegisterCallbacksFn>(symbol)(reinterpret_cast<void*>(&CreateAsynEventWithDSMap),
                                                  reinterpret_cast<void*>(&CreateDsMap),
                                                  reinterpret_cast<void*>(addReal), reinterpret_cast<void*>(addText));
}

}  // namespace

void* TryLoadModule(const char* name, char* path, int size)
{
    if (path == nullptr || size <= 0) return nullptr;
    path[0] = '\0';
    if (name == nullptr) name = "";
    if (!IsPlainFileName(name)) {
        ReportLoadFailure(name, "only a plain file name beside the game or the runner can be loaded");
        return nullptr;
    }
    const std::string found = LibraryPath(name);
    if (found.size() >= static_cast<size_t>(size)) {
        ReportLoadFailure(found.c_str(), "the path is too long");
        return nullptr;
    }
    std::memcpy(path, found.c_str(), found.size() + 1);

    if (void* open = OpenHandleFor(path)) return open;
    std::string reason;
    void* library = platform::OpenLibrary(path, &reason);
    if (library == nullptr) ReportLoadFailure(path, reason.c_str());
    return library;
}

int DLL_Define(const char* file, const char* symbol, int convention, int argc, const int* flags, int resultFlag)
{
    if (file == nullptr || symbol == nullptr) return -1;
    if (argc < 0 || argc > kNativeMaxArgs) return -1;
    if (argc > 0 && flags == nullptr) return -1;
    if (argc > kNativeMaxMixedArgs)
        for (int i = 0; i < argc; ++i)
            if (flags[i] != 0) return -1;

    char path[kPathSize];
    void* library = TryLoadModule(file, path, kPathSize);
    if (library == nullptr) {
        // A name meant for another system (foo.dll, foo.dylib) is looked for
        // under this system's names: foo.so, then libfoo.so.
        const char* dot = std::strrchr(file, '.');
        if (dot == nullptr) return -1;
        const std::string stem(file, static_cast<size_t>(dot - file));
        for (const std::string& name : {stem + ".so", "lib" + stem + ".so"}) {
            library = TryLoadModule(name.c_str(), path, kPathSize);
            if (library != nullptr) break;
        }
        if (library == nullptr) return -1;
    }

    s_table.GrowIfFull();
    DLL_RFunction& record = s_table.records[s_table.function_number];
    ClearRecord(record);  // the texts of an earlier definition whose symbol was missing
    record.m_library = library;
    record.m_libraryPath = CopyText(path);
    record.m_symbolName = CopyText(symbol);
    record.m_requestedName = CopyText(file);
    record.m_symbol = platform::LibrarySymbol(library, symbol);
    // A missing symbol leaves the library open and the position free for
    // the next definition.
    if (record.m_symbol == nullptr) return -1;

    const int index = s_table.function_number++;
    record.m_convention = convention;
    record.m_argCount = argc;
    for (int i = 0; i < argc; ++i) record.m_argKinds[i] = flags[i] != 0 ? 1 : 0;
    record.m_resultKind = resultFlag != 0 ? 1 : 0;

    // Such a function keeps the engine functions through which the library
    // reports results back to the game later, possibly from its own threads.
    // Under -ext no native function runs, this one included.
    if (std::strstr(symbol, "RegisterCallbacks") != nullptr && !ExtDisabled) RegisterCallbacks(record.m_symbol);
    return index;
}

void DLL_Call(int index, int argc, RValue* args, RValue* result)
{
    FREE_RValue(result);
    result->val = 0.0;
    result->flags = 0;
    result->kind = VALUE_REAL;
    if (index < 0 || index >= s_table.function_number) return;
    const DLL_RFunction& f = s_table.records[index];
    if (argc != f.m_argCount || f.m_library == nullptr) return;

    double reals[kNativeMaxArgs] = {};
    const char* texts[kNativeMaxArgs + 1] = {};
    for (int i = 0; i < argc; ++i) {
        reals[i] = RealArgument(args, i);
        texts[i] = TextArgument(args[i]);
    }
    if (f.m_convention == 1) {
        if (argc <= kNativeMaxMixedArgs)
            Call_Normal_std(f, reals, texts, result);
        else
            Call_Real_std(f, reals, result);
    } else {
        if (argc <= kNativeMaxMixedArgs)
            Call_Normal(f, reals, texts, result);
        else
            Call_Real(f, reals, result);
    }
}

void DLL_Free(const char* path)
{
    if (path == nullptr) return;
    // Game code cannot know the full path the runner opened, so the file
    // name a function was defined under closes its library too. All open
    // records of one path share one opening of it: they are closed
    // together, and the library once.
    for (int i = 0; i < s_table.function_number; ++i) {
        DLL_RFunction& match = s_table.records[i];
        if (match.m_library == nullptr) continue;
        const bool byPath = match.m_libraryPath != nullptr && std::strcmp(match.m_libraryPath, path) == 0;
        const bool byName = match.m_requestedName != nullptr && std::strcmp(match.m_requestedName, path) == 0;
        if (!byPath && !byName) continue;
        void* library = match.m_library;
        const std::string opened = match.m_libraryPath != nullptr ? match.m_libraryPath : "";
        for (int j = 0; j < s_table.function_number; ++j) {
            DLL_RFunction& record = s_table.records[j];
            if (record.m_library != nullptr && record.m_libraryPath != nullptr && opened == record.m_libraryPath)
                record.m_library = nullptr;
        }
        platform::CloseLibrary(library);
    }
}

int DLL_FunctionCount() { return s_table.function_number; }

const DLL_RFunction* DLL_Function(int index)
{
    if (index < 0 || index >= s_table.function_number) return nullptr;
    return &s_table.records[index];
}
