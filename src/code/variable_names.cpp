#include "code/variable_names.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "code/builtin_variables.h"
#include "code/error.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property_iterator.h"
#include "code/game_data.h"
#include "value/array_class.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

using NameHash = CHashMap<const char*, int, 7>;

char** VarNames = nullptr;
int VarNumb = 0;
cARRAY_OF_POINTERS<char> g_VarNamesGlobal(8, 8);
cARRAY_OF_POINTERS<char> g_VarNamesInstance(8, 8);
NameHash* g_instanceVarLookup = nullptr;  // owned by s_lookupOwner
VarLocalNames* g_localVariableNamesForFunctions = nullptr;
int g_numFunctionsForLocalVars = 0;

namespace {

const char kUnknownVariable[] = "<unknown variable>";

// The largest slot whose id (100000 + slot) is still an int.
constexpr int kMaxSlot = INT_MAX - kVariableIdBase;

std::unique_ptr<NameHash> s_lookupOwner;

// The flat list's names by text, to their position: the loader looks up
// every variable name of the compiled game, and a scan of the list for each
// grows with the square of their number. The keys are the list's own
// copies, which live until the list is released.
std::unordered_map<std::string_view, int> s_flatIndex;

// The highest instance slot that the name hash holds beyond the instance
// array's capacity (the array never saw it), -1 when none. Slots up to it
// may already belong to a name when the array grows into them.
int s_highestHashOnlySlot = -1;

// The name hash's keys: copies of their own, so that a key never depends on
// who else holds the text (the loader's texts, a name replaced in an
// array). They live as long as the hash that uses them.
cARRAY_OF_POINTERS<char> s_hashKeys(64);

void FreeHashKeys()
{
    for (int i = 0; i < s_hashKeys.Count(); ++i) QXStrFree(s_hashKeys.RemovePointer(i));
    s_hashKeys.m_count = 0;
}

// Replaces the name hash with a new, empty one (or none), and drops the
// keys of the old one.
void ResetLookup(bool makeNew)
{
    s_lookupOwner.reset(makeNew ? new NameHash() : nullptr);
    g_instanceVarLookup = s_lookupOwner.get();
    FreeHashKeys();
    s_highestHashOnlySlot = -1;
}

NameHash& Lookup()
{
    if (g_instanceVarLookup == nullptr) ResetLookup(true);
    return *g_instanceVarLookup;
}

// The name (other than name) that the hash maps to slot, or null.
const char* OtherNameOfSlot(int slot, const char* name)
{
    if (g_instanceVarLookup == nullptr) return nullptr;
    for (const NameHash::Element& entry : *g_instanceVarLookup) {
        if (entry.m_value == slot && std::strcmp(entry.m_key, name) != 0) return entry.m_key;
    }
    return nullptr;
}

// The slot the name hash holds for name; false when it holds none.
bool HashSlot(const char* name, int* slot)
{
    return g_instanceVarLookup != nullptr && g_instanceVarLookup->FindValue(name, slot);
}

// Maps name to slot: an entry with the same text gets the new slot, else a
// new entry is made under a copy of the name.
void HashSet(const char* name, int slot)
{
    NameHash& hash = Lookup();
    if (NameHash::Element* entry = hash.FindElement(name)) {
        entry->m_value = slot;
        return;
    }
    char* key = QXStrDup(name);
    s_hashKeys.AddPointer(key);
    hash.Insert(key, slot);
}

// Stores a copy of name at slot (slot < capacity), replacing what was there,
// and raises the count to slot + 1.
void StoreAt(cARRAY_OF_POINTERS<char>& names, int slot, const char* name)
{
    char* previous = names.m_pItems[slot];
    if (previous != nullptr && std::strcmp(previous, name) == 0) return;
    names.m_pItems[slot] = QXStrDup(name);
    QXStrFree(previous);
    if (names.m_count < slot + 1) names.m_count = slot + 1;
}

// Sets the array's capacity to n slots; names at slots from n on are
// released and the count is cut to n.
void Resize(cARRAY_OF_POINTERS<char>& names, int n)
{
    if (n < 0) n = 0;
    if (n == names.m_capacity) return;
    for (int i = n; i < names.m_count; ++i) QXStrFree(names.RemovePointer(i));
    if (names.m_count > n) names.m_count = n;
    if (n == 0) {
        MemoryManager::Free(names.m_pItems);
        names.m_pItems = nullptr;
    } else {
        names.m_pItems = static_cast<char**>(
            array_detail::ResizeBlock(names.m_pItems, sizeof(char*), names.m_capacity, n));
    }
    names.m_capacity = n;
}

void ReleaseNames(cARRAY_OF_POINTERS<char>& names)
{
    for (int i = 0; i < names.Count(); ++i) QXStrFree(names.RemovePointer(i));
    names.m_count = 0;
}

int FindGlobalSlot(const char* name)
{
    for (int i = 0; i < g_VarNamesGlobal.Count(); ++i) {
        const char* item = g_VarNamesGlobal.m_pItems[i];
        if (item != nullptr && std::strcmp(item, name) == 0) return i;
    }
    return -1;
}

bool IsGlobalSearch(QXObjectBase* object)
{
    return object != nullptr && object == g_pGlobal && !g_fJSGarbageCollection;
}

void FreeLocalNames(VarLocalNames* records, int count)
{
    if (records == nullptr) return;
    for (int f = 0; f < count; ++f) {
        QXStrFree(records[f].pFunctionName);
        for (int j = 0; j < records[f].count; ++j) QXStrFree(records[f].pNames[j]);
        MemoryManager::Free(records[f].pNames);
    }
    MemoryManager::Free(records);
}

const VarLocalNames* FindLocalRecord(const char* function)
{
    if (function == nullptr) return nullptr;
    for (int f = 0; f < g_numFunctionsForLocalVars; ++f) {
        const VarLocalNames& record = g_localVariableNamesForFunctions[f];
        if (record.pFunctionName != nullptr && std::strcmp(record.pFunctionName, function) == 0) return &record;
    }
    return nullptr;
}

// Reads the little-endian 32-bit word at data[*pos] when it lies inside
// length bytes, advancing *pos.
bool ReadWord(const unsigned char* data, size_t length, size_t* pos, uint32_t* word)
{
    if (length < 4 || *pos > length - 4) return false;
    const unsigned char* p = data + *pos;
    *word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
            static_cast<uint32_t>(p[3]) << 24;
    *pos += 4;
    return true;
}

// A copy of the name at a game-data offset (null for offset 0); false when
// the name does not lie, zero-terminated, inside the game data.
bool CopyNameAt(uint32_t offset, char** copy)
{
    *copy = nullptr;
    if (offset == 0) return true;
    if (g_pWADBaseAddress == nullptr || offset >= g_WADLength) return false;
    const void* end = std::memchr(g_pWADBaseAddress + offset, 0, g_WADLength - offset);
    if (end == nullptr) return false;
    *copy = QXStrDup(reinterpret_cast<const char*>(g_pWADBaseAddress + offset));
    return true;
}

}  // namespace

int Code_Variable_Init(int globals, int instances, int /*locals*/)
{
    Resize(g_VarNamesGlobal, globals);
    Resize(g_VarNamesInstance, instances);
    ResetLookup(true);
    JS_ForgetCallSlots();  // the slot ids of names it kept belong to the old tables
    return 0;
}

int Code_Variable_Find_Set(const char* name, int scope, int slot)
{
    if (name == nullptr) return -1;
    switch (scope) {
        case VARIABLE_SCOPE_LOOKUP: {
            int found = FindGlobalSlot(name);
            if (found >= 0) return kVariableIdBase + found;
            if (HashSlot(name, &found) && found >= 0 && found <= kMaxSlot) return kVariableIdBase + found;
            return Variable_BuiltIn_Find(name);
        }
        case VARIABLE_SCOPE_INSTANCE:
            if (slot < 0 || slot > kMaxSlot) return -1;
            if (slot < g_VarNamesInstance.Capacity())
                StoreAt(g_VarNamesInstance, slot, name);
            else if (slot > s_highestHashOnlySlot)
                s_highestHashOnlySlot = slot;
            HashSet(name, slot);
            return kVariableIdBase + slot;
        case VARIABLE_SCOPE_GLOBAL:
            // The global array was sized from the variable chunk's count: a
            // slot beyond it is bad data, and the loader reports the name.
            if (slot < 0 || slot >= g_VarNamesGlobal.Capacity()) return -1;
            StoreAt(g_VarNamesGlobal, slot, name);
            return kVariableIdBase + slot;
        default:
            if (slot < 0 || slot > kMaxSlot) return -1;
            return kVariableIdBase + slot;
    }
}

int Code_Variable_Find_Slot_From_Name(QXObjectBase* object, const char* name)
{
    if (name == nullptr) return -1;
    if (IsGlobalSearch(object)) return FindGlobalSlot(name);
    int slot = -1;
    return HashSlot(name, &slot) ? slot : -1;
}

int Code_Variable_FindAlloc_Slot_From_Name(QXObjectBase* object, const char* name)
{
    if (name == nullptr) return -1;
    if (IsGlobalSearch(object)) {
        int slot = FindGlobalSlot(name);
        if (slot < 0) slot = g_VarNamesGlobal.AddPointer(QXStrDup(name));
        return slot;
    }
    int slot = -1;
    if (HashSlot(name, &slot) && slot >= 0) return slot;
    // A slot the hash already gives to another name (recorded beyond the
    // array's capacity) is that name's: it is filled with it and the next
    // free slot is tried, so that two names never share a slot.
    char* copy = QXStrDup(name);
    for (;;) {
        slot = g_VarNamesInstance.AddPointer(copy);
        const char* owner = slot <= s_highestHashOnlySlot ? OtherNameOfSlot(slot, name) : nullptr;
        if (owner == nullptr) break;
        g_VarNamesInstance.m_pItems[slot] = QXStrDup(owner);
    }
    HashSet(name, slot);
    return slot;
}

int Code_Variable_Find_Slot_From_Local_Name(const char* name)
{
    if (name == nullptr) return -1;
    int slot = -1;
    return HashSlot(name, &slot) ? slot : -1;
}

int Code_Variable_Find_Slot_From_Global_Name(const char* name)
{
    if (name == nullptr) return -1;
    return FindGlobalSlot(name);
}

int New_Code_Variable_Find(const char* name)
{
    if (name == nullptr) return -1;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    int slot = -1;
    if (HashSlot(name, &slot) && slot >= 0 && slot <= kMaxSlot) return kVariableIdBase + slot;
    slot = FindGlobalSlot(name);
    if (slot >= 0) return kVariableIdBase + slot;
    // The running function's local names are searched here once the
    // interpreter keeps its running frame.
    return -1;
}

int Variable_FindNameNoAlloc(const char* name)
{
    if (name == nullptr) return -1;
    const auto found = s_flatIndex.find(name);
    return found != s_flatIndex.end() ? kVariableIdBase + found->second : -1;
}

int Variable_FindName(const char* name)
{
    if (name == nullptr) return -1;
    const int id = Variable_FindNameNoAlloc(name);
    if (id >= 0) return id;
    // The list grows by exactly one name: it is only filled while loading.
    const size_t bytes = sizeof(char*) * static_cast<size_t>(VarNumb + 1);
    VarNames = static_cast<char**>(VarNames != nullptr
                                       ? MemoryManager::ReAlloc(VarNames, bytes, __FILE__, __LINE__, true)
                                       : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    VarNames[VarNumb] = QXStrDup(name);
    s_flatIndex.emplace(VarNames[VarNumb], VarNumb);
    return kVariableIdBase + VarNumb++;
}

int Code_Variable_Find(const char* name)
{
    if (name == nullptr) return -1;
    const int builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindName(name);
}

const char* Variable_GetName(int id)
{
    if (id < kVariableIdBase || id - kVariableIdBase >= VarNumb) return kUnknownVariable;
    return VarNames[id - kVariableIdBase];
}

const char* Variable_GetName_Scope(const char* function, int scope, int id)
{
    if (!g_subFunctionsOption) return Variable_GetName(id);
    if (id < kVariableIdBase) return kUnknownVariable;
    const int slot = id - kVariableIdBase;

    if (scope == VARIABLE_SCOPE_GLOBAL) {
        if (slot >= g_VarNamesGlobal.Count()) return kUnknownVariable;
        return g_VarNamesGlobal.m_pItems[slot];
    }
    if (scope == VARIABLE_SCOPE_LOCAL || scope == -12) {
        const VarLocalNames* record = FindLocalRecord(function);
        if (record == nullptr || slot >= record->count) return kUnknownVariable;
        return record->pNames[slot];
    }
    if (scope == VARIABLE_SCOPE_INSTANCE || scope == -9 || scope == -11 || scope > kVariableIdBase) {
        if (slot < g_VarNamesInstance.Count()) return g_VarNamesInstance.m_pItems[slot];
        // Beyond the array only the hash knows the name: its entries are
        // searched from the last slot of the hash to the first.
        if (g_instanceVarLookup != nullptr) {
            const NameHash::Element* elements = g_instanceVarLookup->Elements();
            for (int i = g_instanceVarLookup->Capacity() - 1; i >= 0; --i) {
                if (elements[i].m_hash != 0 && elements[i].m_value == slot) return elements[i].m_key;
            }
        }
        return kUnknownVariable;
    }
    return kUnknownVariable;
}

const char* Code_Variable_Find_Name(const char* function, int scope, int id)
{
    if (id < kVariableIdBase) return Variable_BuiltIn_Find_Name(id);
    return Variable_GetName_Scope(function, scope, id);
}

bool Code_Variable_Read_Local_Names(const unsigned char* data, size_t length)
{
    size_t pos = 0;
    uint32_t functionCount = 0;
    bool ok = data != nullptr && ReadWord(data, length, &pos, &functionCount);
    // Each function takes at least 8 bytes: a count beyond what the block
    // holds is refused before anything is allocated for it.
    ok = ok && functionCount <= (length - pos) / 8 && functionCount <= INT_MAX;

    const int count = ok ? static_cast<int>(functionCount) : 0;
    VarLocalNames* records = nullptr;
    if (count > 0) {
        records = static_cast<VarLocalNames*>(
            MemoryManager::Alloc(sizeof(VarLocalNames) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    }
    int made = 0;
    for (; ok && made < count; ++made) {
        VarLocalNames& record = records[made];
        uint32_t localCount = 0;
        uint32_t nameOffset = 0;
        ok = ReadWord(data, length, &pos, &localCount) && ReadWord(data, length, &pos, &nameOffset) &&
             localCount <= (length - pos) / 8 && CopyNameAt(nameOffset, &record.pFunctionName);
        if (!ok || localCount == 0) continue;
        record.pNames = static_cast<char**>(
            MemoryManager::Alloc(sizeof(char*) * localCount, __FILE__, __LINE__, true));
        for (uint32_t j = 0; ok && j < localCount; ++j) {
            uint32_t slot = 0;
            uint32_t localName = 0;
            // The slot word is not needed: position j holds the j-th name.
            ok = ReadWord(data, length, &pos, &slot) && ReadWord(data, length, &pos, &localName) &&
                 CopyNameAt(localName, &record.pNames[j]);
            // Names read so far are counted so that they are released on a
            // refusal.
            record.count = static_cast<int32_t>(j + 1);
        }
    }

    if (!ok) {
        FreeLocalNames(records, count);
        QXError("%s", "Error on load\nThe local variable names of the function chunk lie outside the game data\n");
        return false;
    }
    FreeLocalNames(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = records;
    g_numFunctionsForLocalVars = count;
    return true;
}

void FINALIZE_Code_Variable()
{
    s_flatIndex.clear();
    for (int i = 0; i < VarNumb; ++i) QXStrFree(VarNames[i]);
    MemoryManager::Free(VarNames);
    VarNames = nullptr;
    VarNumb = 0;
    ReleaseNames(g_VarNamesGlobal);
    ReleaseNames(g_VarNamesInstance);
    ResetLookup(false);
    FreeLocalNames(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = nullptr;
    g_numFunctionsForLocalVars = 0;
    JS_ForgetCallSlots();
}

namespace {

// A run that ends without the finaliser still releases every name: this
// object is made after the tables, so it goes before them at exit.
struct VariableNamesAtExit {
    ~VariableNamesAtExit() { FINALIZE_Code_Variable(); }
} s_atExit;

int PropertySlot(QXObjectBase* object, const char* name, bool alloc)
{
    if (alloc) return Code_Variable_FindAlloc_Slot_From_Name(object, name);
    return Code_Variable_Find_Slot_From_Name(object, name);
}

const char* PropertySlotName(int slot)
{
    return Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_INSTANCE, kVariableIdBase + slot);
}

// Objects find their properties' slots, and the property-name listing their
// names, through these tables as soon as this module is part of the program.
struct PropertySlotLookup {
    PropertySlotLookup()
    {
        g_pfnPropertySlot = PropertySlot;
        g_pfnPropertySlotName = PropertySlotName;
    }
} s_propertySlotLookup;

}  // namespace
