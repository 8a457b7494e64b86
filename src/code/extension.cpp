#include "code/extension.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "code/constant_table.h"
#include "code/error.h"
#include "code/extension_package.h"
#include "code/native_call.h"
#include "code/script.h"
#include "data/chunk_reader.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

// Function ids from the game data index the call tables directly; an id at
// or above this bound would make the tables larger than any game needs, so
// a chunk that gives one is refused rather than allocating gigabytes.
constexpr int32_t kMaxFunctionId = (1 << 20) - 1;

struct PackageDeleter {
    void operator()(CExtensionPackage* package) const { CExtensionPackage::Free(package); }
};
using PackagePtr = std::unique_ptr<CExtensionPackage, PackageDeleter>;

// The package slots (null: empty, or removed at preparation) and the call
// tables, indexed by the function's id from the game data.
std::vector<PackagePtr> s_packages;
int s_maxFunction = 0;
std::vector<int> s_callList;  // native-function index, -1 when unbound
std::vector<int> s_callKind;  // 0 when the id has a function, else -1

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

// Reads the text at a file offset: null for offset 0. False when the text
// does not end inside the game data.
bool ReadText(const ChunkReader& c, uint32_t offset, const char*& text)
{
    text = nullptr;
    if (offset == 0) return true;
    text = c.file.Text(offset);
    return text != nullptr;
}

// Every record the chunk builds is named by a word of one of its lists, so
// an honest chunk builds at most a record per word of its length. Records
// named from many slots (or lists that overlap) would each be built again;
// the count of what is built is held to that bound instead.
class RecordBudget {
public:
    explicit RecordBudget(uint32_t chunkLength) : m_left(chunkLength / 4) {}
    // Takes a list of `count` records from the budget; false (with the
    // chunk refused) when it does not fit.
    bool Take(const ChunkReader& c, uint64_t count, const char* what, uint32_t p, int64_t j = -1)
    {
        if (count <= m_left) {
            m_left -= count;
            return true;
        }
        const uint32_t bound = c.length / 4;
        if (j < 0)
            return c.Refuse("package %u: its %llu %s would build more records than the chunk's %u words can name", p,
                            static_cast<unsigned long long>(count), what, bound);
        return c.Refuse("package %u, file %lld: its %llu %s would build more records than the chunk's %u words can "
                        "name",
                        p, static_cast<long long>(j), static_cast<unsigned long long>(count), what, bound);
    }

private:
    uint64_t m_left;
};

bool LoadFunction(const ChunkReader& c, uint32_t at, CExtensionFunction* function, uint32_t p, uint32_t j,
                  uint32_t k)
{
    if (!c.file.Holds(at, 24))
        return c.Refuse("package %u, file %u, function %u: its record lies outside the game data", p, j, k);
    const char* name = nullptr;
    const char* external = nullptr;
    if (!ReadText(c, c.file.Word(at), name))
        return c.Refuse("package %u, file %u, function %u: its name does not end inside the game data", p, j, k);
    if (!ReadText(c, c.file.Word(at + 16ull), external))
        return c.Refuse("package %u, file %u, function %u: its external name does not end inside the game data", p,
                        j, k);
    const auto id = static_cast<int32_t>(c.file.Word(at + 4ull));
    if (id > kMaxFunctionId)
        return c.Refuse("package %u, file %u, function %u: its id %d is above the highest id allowed (%d)", p, j, k,
                        id, kMaxFunctionId);
    const auto argCount = static_cast<int32_t>(c.file.Word(at + 20ull));
    const uint64_t types = argCount > 0 ? static_cast<uint64_t>(argCount) : 0;
    if (!c.file.Holds(at + 24ull, 4 * types))
        return c.Refuse("package %u, file %u, function %u: its %d argument types run past the end of the game data",
                        p, j, k, argCount);

    function->SetName(name);
    function->SetId(id);
    function->SetKind(static_cast<int32_t>(c.file.Word(at + 8ull)));
    function->SetReturnType(static_cast<int32_t>(c.file.Word(at + 12ull)));
    function->SetExternalName(external);
    function->SetArgCount(argCount);
    for (uint64_t i = 0; i < types && i < CExtensionFunction::kArgTypes; ++i)
        function->SetArgType(static_cast<int>(i), static_cast<int32_t>(c.file.Word(at + 24ull + 4 * i)));
    return true;
}

bool LoadFile(const ChunkReader& c, uint32_t at, CExtensionFile* file, uint32_t p, uint32_t j, RecordBudget& budget)
{
    if (!c.file.Holds(at, 20)) return c.Refuse("package %u, file %u: its record lies outside the game data", p, j);
    const char* fileName = nullptr;
    const char* final = nullptr;
    const char* init = nullptr;
    if (!ReadText(c, c.file.Word(at), fileName) || !ReadText(c, c.file.Word(at + 4ull), final) ||
        !ReadText(c, c.file.Word(at + 8ull), init))
        return c.Refuse("package %u, file %u: a name does not end inside the game data", p, j);
    const uint32_t count = c.file.Word(at + 16ull);
    if (!c.file.Holds(at + 20ull, 4ull * count))
        return c.Refuse("package %u, file %u: its list of %u functions runs past the end of the game data", p, j,
                        count);
    if (!budget.Take(c, count, "functions", p, j)) return false;

    file->SetFileName(fileName);
    file->SetFunction_Final(final);
    file->SetFunction_Init(init);
    file->SetKind(static_cast<int32_t>(c.file.Word(at + 12ull)));
    file->SetFunctionsCount(static_cast<int>(count));
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t record = c.file.Word(at + 20ull + 4ull * k);
        if (record == 0) continue;  // keeps a default record
        if (!LoadFunction(c, record, file->GetFunctionsData(static_cast<int>(k)), p, j, k)) return false;
    }
    return true;
}

bool LoadPackage(const ChunkReader& c, uint32_t at, CExtensionPackage* package, uint32_t p, RecordBudget& budget)
{
    if (!c.file.Holds(at, 16)) return c.Refuse("package %u: its record lies outside the game data", p);
    const char* folder = nullptr;
    const char* name = nullptr;
    const char* className = nullptr;
    if (!ReadText(c, c.file.Word(at), folder) || !ReadText(c, c.file.Word(at + 4ull), name) ||
        !ReadText(c, c.file.Word(at + 8ull), className))
        return c.Refuse("package %u: a name does not end inside the game data", p);
    const uint32_t count = c.file.Word(at + 12ull);
    if (!c.file.Holds(at + 16ull, 4ull * count))
        return c.Refuse("package %u: its list of %u files runs past the end of the game data", p, count);
    if (!budget.Take(c, count, "files", p)) return false;

    package->SetFolder(folder);
    package->SetName(name);
    package->SetClassName(className);
    package->SetIncludesCount(static_cast<int>(count));
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t record = c.file.Word(at + 16ull + 4ull * j);
        if (record == 0) continue;  // keeps a default file
        if (!LoadFile(c, record, package->GetIncludesFile(static_cast<int>(j)), p, j, budget)) return false;
    }
    return true;
}

// Runs the initialisation (or finalisation) function of every included
// file, with a free-standing instance as self and other.
bool RunLifeCycle(bool initialise)
{
    for (const PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        for (int j = 0; j < package->GetIncludesCount(); ++j) {
            const CExtensionFile* file = package->GetIncludesFile(j);
            const char* name = initialise ? file->GetFunction_Init() : file->GetFunction_Final();
            if (!HasText(name)) continue;

            auto self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
            RValue args[kNativeMaxArgs];
            for (RValue& a : args) SET_Undefined(&a);
            RValue result;
            SET_Undefined(&result);

            const int script = Script_Find(name);
            if (script >= 0) {
                const bool ran = Script_Perform(script, self.get(), self.get(), 0, &result, nullptr);
                FREE_RValue(&result);
                if (!ran) {
                    const char* text = Code_Error_String != nullptr ? Code_Error_String->get() : nullptr;
                    Error_Show(text != nullptr ? text : "", true);
                    return false;
                }
                continue;
            }
            const CExtensionFunction* function = package->FunctionFindName(name);
            if (function == nullptr) {
                char message[1024];
                std::snprintf(message, sizeof message,
                              initialise ? "Could not locate initialization function %s"
                                         : "Could not locate finalization function %s",
                              name);
                Error_Show(message, true);
                return false;
            }
            // A function defined with arguments is refused by the native
            // side: it is not called with none.
            const int id = function->GetId();
            if (Extension_HasFunction(id)) DLL_Call(s_callList[static_cast<size_t>(id)], 0, args, &result);
            FREE_RValue(&result);
        }
    }
    return true;
}

}  // namespace

bool Extension_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    Extension_Clear();
    const ChunkReader c("EXTN", body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "packages")) return false;

    RecordBudget budget(c.length);
    std::vector<PackagePtr> packages(count);
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t record = c.Word(4 + 4ull * p);
        if (record == 0) continue;
        packages[p].reset(new CExtensionPackage());
        if (!LoadPackage(c, record, packages[p].get(), p, budget)) return false;
    }
    s_packages = std::move(packages);
    return true;
}

bool Extension_Prepare()
{
    // The reserved folder takes no part; the others give their constants.
    for (PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        const char* folder = package->GetFolder();
        if (folder != nullptr && std::string_view(folder) == kExtensionReservedFolder) {
            package.reset();
            continue;
        }
        for (int j = 0; j < package->GetIncludesCount(); ++j) {
            const CExtensionFile* file = package->GetIncludesFile(j);
            for (int k = 0; k < file->GetConstantsCount(); ++k) {
                const CExtensionConstant* constant = file->GetConstantsData(k);
                Code_Constant_Add(constant->GetName(), constant->GetValue());
            }
        }
    }

    s_maxFunction = 0;
    for (const PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        for (int j = 0; j < package->GetIncludesCount(); ++j) {
            const CExtensionFile* file = package->GetIncludesFile(j);
            for (int k = 0; k < file->GetFunctionsCount(); ++k)
                s_maxFunction = std::max(s_maxFunction, file->GetFunctionsData(k)->GetId());
        }
    }
    s_callList.assign(static_cast<size_t>(s_maxFunction) + 1, -1);
    s_callKind.assign(static_cast<size_t>(s_maxFunction) + 1, -1);

    // Bind every function; a later one with the same id overwrites.
    for (const PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        for (int j = 0; j < package->GetIncludesCount(); ++j) {
            const CExtensionFile* file = package->GetIncludesFile(j);
            for (int k = 0; k < file->GetFunctionsCount(); ++k) {
                CExtensionFunction* function = file->GetFunctionsData(k);
                const int id = function->GetId();
                if (id < 0) continue;
                function->SetPackage(package.get());
                int flags[kNativeMaxArgs + 1];
                for (int i = 0; i <= kNativeMaxArgs; ++i)
                    flags[i] = function->GetArgType(i) == CExtensionFunction::kString ? 1 : 0;
                const int resultFlag = function->GetReturnType() == CExtensionFunction::kString ? 1 : 0;
                const int convention = function->GetKind() == CExtensionFunction::kKindCDecl ? 0 : 1;
                // Without a library or a symbol name there is nothing to
                // look up, and no signature has a negative argument count:
                // the function stays unbound.
                int index = -1;
                if (file->GetFileName() != nullptr && function->GetExternalName() != nullptr &&
                    function->GetArgCount() >= 0)
                    index = DLL_Define(file->GetFileName(), function->GetExternalName(), convention,
                                       function->GetArgCount(), flags, resultFlag);
                s_callList[static_cast<size_t>(id)] = index;
                s_callKind[static_cast<size_t>(id)] = 0;
            }
        }
    }
    // A library or symbol that cannot be found does not stop the game: the
    // native side has said so on the console, and calls yield 0.
    return true;
}

bool Extension_Initialize()
{
    return RunLifeCycle(true);
}

bool Extension_Finalize()
{
    return RunLifeCycle(false);
}

bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result)
{
    if (!Extension_HasFunction(id)) return false;
    DLL_Call(s_callList[static_cast<size_t>(id)], argc, args, result);
    return true;
}

int Extension_Function_GetId(const char* name)
{
    if (name == nullptr) return -1;
    for (const PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        const CExtensionFunction* function = package->FunctionFindName(name);
        if (function != nullptr && function->GetId() >= 0) return function->GetId();
    }
    return -1;
}

int Extension_Function_GetArguments(int id)
{
    for (const PackagePtr& package : s_packages) {
        if (package == nullptr) continue;
        const CExtensionFunction* function = package->FunctionFindId(id);
        if (function != nullptr && function->GetArgCount() >= 0) return function->GetArgCount();
    }
    return -100;
}

int Extension_Count()
{
    return static_cast<int>(s_packages.size());
}

CExtensionPackage* Extension_Package(int slot)
{
    if (slot < 0 || slot >= Extension_Count()) return nullptr;
    return s_packages[static_cast<size_t>(slot)].get();
}

int Extension_MaxFunction()
{
    return s_maxFunction;
}

int Extension_CallIndex(int id)
{
    return Extension_HasFunction(id) ? s_callList[static_cast<size_t>(id)] : -1;
}

bool Extension_HasFunction(int id)
{
    return id >= 0 && static_cast<size_t>(id) < s_callKind.size() && s_callKind[static_cast<size_t>(id)] == 0;
}

void Extension_Clear()
{
    s_packages.clear();
    s_packages.shrink_to_fit();
    s_callList.clear();
    s_callKind.clear();
    s_maxFunction = 0;
}
