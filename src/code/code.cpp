#include "code/code.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_validate.h"
#include "diag/profiler.h"
#include "code/game_data.h"
#include "world/instance.h"
#include "value/console.h"
#include "value/memory_manager.h"

CCode* g_pFirstCode = nullptr;
int g_TotalCodeBlocks = 0;

CCode** g_ppCodeEntries = nullptr;
int g_nCodeEntries = 0;
int g_nCodeCurrEntry = 0;

bool Argument_Relative = false;
RValue* Argument = nullptr;
int g_ArgumentCount = 0;

namespace {

// The buffers that code objects made. They outlive the code objects (the
// interpreter's handler tables stay valid for the whole run) and are
// released together by FINALIZE_Code_Main.
std::vector<std::unique_ptr<VMBuffer>> s_buffers;

VMBuffer* MakeBuffer(uint8_t* code, int32_t length, uint16_t localsCount, uint32_t argumentWord)
{
    s_buffers.push_back(std::make_unique<VMBuffer>(code, length, localsCount, argumentWord));
    return s_buffers.back().get();
}

// A block of memory that offsets found in the data are checked against.
struct Region {
    uint8_t* base;
    uint32_t length;

    // True when size bytes from offset lie inside the region.
    bool Holds(uint64_t offset, uint64_t size) const
    {
        return base != nullptr && offset <= length && size <= length - offset;
    }

    // The offset of p inside the region when size bytes from p lie inside
    // it, else -1.
    int64_t OffsetOf(const void* p, uint64_t size) const
    {
        if (base == nullptr || p == nullptr) return -1;
        auto at = reinterpret_cast<uintptr_t>(p);
        auto start = reinterpret_cast<uintptr_t>(base);
        if (at < start || !Holds(at - start, size)) return -1;
        return static_cast<int64_t>(at - start);
    }

    // The word at offset (which Holds(offset, 4) has approved), little-endian.
    uint32_t Word(uint64_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    }
    uint16_t Half(uint64_t offset) const
    {
        uint16_t value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    }

    // Word i of a table of 32-bit words at table inside the region; false
    // when that word does not lie inside it.
    bool TableWord(const uint32_t* table, int i, uint32_t* value) const
    {
        int64_t at = OffsetOf(reinterpret_cast<const uint8_t*>(table) + 4 * static_cast<uint64_t>(i), 4);
        if (at < 0) return false;
        *value = Word(static_cast<uint64_t>(at));
        return true;
    }

    // True when a zero-terminated text starts at offset inside the region.
    bool HoldsText(uint64_t offset) const
    {
        return Holds(offset, 1) && std::memchr(base + offset, 0, length - offset) != nullptr;
    }
};

Region GameData()
{
    return Region{g_pWADBaseAddress, g_WADLength};
}

Region DebugData()
{
    return Region{g_pDEBUGBaseAddress, g_DEBUGLength};
}

// Where a code entry's words lie and what its header gives.
struct CodeEntryView {
    uint8_t* words = nullptr;  // null: an entry without code
    int32_t length = 0;
    const char* name = nullptr;
    uint16_t localsCount = 0;
    uint16_t argumentWord = 0;
    int32_t subFunctionOffset = 0;
};

// Reads the code entry of index. On an entry that does not lie inside the
// game data, names the part that does not.
const char* ParseCodeEntry(int index, CodeEntryView& view)
{
    const Region data = GameData();
    uint32_t entry = 0;
    if (!data.TableWord(g_ppQXCode, index, &entry)) return "its place in the code table";
    if (entry == 0) return nullptr;  // no entry: a code object without code

    const bool newForm = g_subFunctionsOption;
    if (!data.Holds(entry, newForm ? 20 : 8)) return "its header";

    const uint32_t nameOffset = data.Word(entry);
    if (nameOffset != 0 && !data.HoldsText(nameOffset)) return "its name";
    const uint32_t length = data.Word(entry + 4);

    // The locals and argument words sit at 8 and 10 in both forms (in the
    // old form they are the start of the first instruction and mean nothing).
    const uint16_t localsCount = data.Holds(entry + 8, 2) ? data.Half(entry + 8) : 0;
    const uint16_t argumentWord = data.Holds(entry + 10, 2) ? data.Half(entry + 10) : 0;

    int64_t words = static_cast<int64_t>(entry) + 8;
    int32_t subFunctionOffset = 0;
    if (newForm) {
        words = static_cast<int64_t>(entry) + 12 + static_cast<int32_t>(data.Word(entry + 12));
        subFunctionOffset = static_cast<int32_t>(data.Word(entry + 16));
    }
    if (length > INT32_MAX || words < 0 || !data.Holds(static_cast<uint64_t>(words), length))
        return "its instruction words";
    if (subFunctionOffset < 0 || static_cast<uint32_t>(subFunctionOffset) > length) return "its sub-function offset";

    view.words = data.base + words;
    view.length = static_cast<int32_t>(length);
    view.name = nameOffset != 0 ? reinterpret_cast<const char*>(data.base + nameOffset) : nullptr;
    view.localsCount = localsCount;
    view.argumentWord = argumentWord;
    view.subFunctionOffset = subFunctionOffset;
    return nullptr;
}

// Code indexes whose byte code the load check refused.
std::vector<bool> s_refusedByteCode;

bool ByteCodeRefused(int index)
{
    return index >= 0 && static_cast<size_t>(index) < s_refusedByteCode.size() &&
           s_refusedByteCode[static_cast<size_t>(index)];
}

// Reads the code entry of index into code. On an entry that does not lie
// inside the game data, names the part that does not and leaves code
// without code. Refused byte code is left out too.
const char* ReadCodeEntry(CCode& code, int index)
{
    CodeEntryView view;
    if (const char* part = ParseCodeEntry(index, view)) return part;
    if (view.words == nullptr) return nullptr;

    code.m_pVM = ByteCodeRefused(index) ? nullptr
                                        : MakeBuffer(view.words, view.length, view.localsCount, view.argumentWord);
    code.m_pName = view.name;
    code.m_flags = view.argumentWord >> 13;
    if (g_subFunctionsOption) {
        code.m_subFunctionOffset = view.subFunctionOffset;
        code.m_localsCount = view.localsCount;
        code.m_argumentCount = view.argumentWord & 0x1FFF;
    }
    return nullptr;
}

// The debug data of index: the source text and the debug-info words. A
// record that does not lie inside the debug data is left out with a line on
// the console; the code itself still runs.
void ReadDebugData(CCode& code, int index)
{
    const Region debug = DebugData();
    if (debug.base == nullptr) return;

    if (g_ppDebugScript != nullptr) {
        uint32_t record = 0;
        if (debug.TableWord(g_ppDebugScript, index, &record) && debug.Holds(record, 4) &&
            debug.HoldsText(debug.Word(record))) {
            code.m_pText = reinterpret_cast<const char*>(debug.base + debug.Word(record));
        } else {
            rel_csol->Output("Debug script of code %d lies outside the debug data\n", index);
        }
    }

    if (g_ppDebugInfo != nullptr) {
        uint32_t record = 0;
        if (debug.TableWord(g_ppDebugInfo, index, &record) && debug.Holds(record, 4) &&
            debug.Holds(static_cast<uint64_t>(record) + 4, 4 * static_cast<uint64_t>(debug.Word(record))) &&
            debug.Word(record) <= INT32_MAX / 4) {
            int32_t bytes = static_cast<int32_t>(4 * debug.Word(record));
            code.m_pVMDebugInfo = MakeBuffer(debug.base + record + 4, bytes, 0, 0);
        } else {
            rel_csol->Output("Debug info of code %d lies outside the debug data\n", index);
        }
    }
}

void ReportIndexOutside(int index)
{
    rel_csol->Output("Code index %d is outside the %d code entries\n", index, g_nQXCode);
}

bool ExecuteIt(CInstance* self, CInstance* other, CCode* code, RValue* result, int pass, int argc = 0,
               RValue* args = nullptr)
{
    Code_Error_Occured = false;
    if (code == nullptr) return true;

    switch (code->m_kind) {
        case CODE_KIND_CODE:
        case CODE_KIND_CODE_FLAGGED:
            if (code->m_pFunc != nullptr) {
                if (code->m_pFunc->pFunc != nullptr) code->m_pFunc->pFunc(self, other);
                return true;
            }
            if (code->m_pVM != nullptr && code->m_pVM->m_size > 0) {
                const bool profiled = g_bProfile;
                if (profiled) g_Profiler.Push(CProfiler::KIND_CODE, code->m_index);
                VM::Exec(code, self, other, result, nullptr, argc, args, pass, nullptr);
                if (profiled) g_Profiler.Pop();
            }
            return true;
        case CODE_KIND_CONSTANT:
            if (result != nullptr) {
                FREE_RValue(result);
                COPY_RValue(result, &code->m_value);
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

CCode::CCode(int index, bool flag)
    : m_pNext(nullptr),
      m_kind(flag ? CODE_KIND_CODE_FLAGGED : CODE_KIND_CODE),
      m_pText(nullptr),
      m_pVM(nullptr),
      m_pVMDebugInfo(nullptr),
      m_pName(nullptr),
      m_index(index),
      m_pFunc(nullptr),
      m_keep(false),
      m_subFunctionOffset(0),
      m_localsCount(0),
      m_argumentCount(0),
      m_flags(0)
{
    m_value.val = 0.0;
    m_value.flags = 0;
    m_value.kind = VALUE_REAL;

    const bool inTable = index >= 0 && index < g_nQXCode;
    if (g_fQXC) {
        m_pText = "";
        if (inTable && g_pZVLFuncs != nullptr) {
            m_pFunc = &g_pZVLFuncs[index];
            m_pName = m_pFunc->pName;
        } else if (index >= 0) {
            ReportIndexOutside(index);
        }
    } else if (g_fCompiledToVM) {
        if (inTable) {
            if (const char* part = ReadCodeEntry(*this, index)) {
                QXError("Error on load\nCode entry %d is malformed: %s lies outside the game data\n", index, part);
                m_pText = "";
            } else if (m_pVM == nullptr) {
                m_pText = "";  // the entry's offset is 0: no code
            } else {
                ReadDebugData(*this, index);
            }
        } else {
            if (index >= 0) ReportIndexOutside(index);
            m_pText = "";
        }
    }

    if (index >= 0) {
        m_pNext = g_pFirstCode;
        g_pFirstCode = this;
        ++g_TotalCodeBlocks;
    }
}

CCode::~CCode()
{
    if (!m_keep) {
        for (CCode** link = &g_pFirstCode; *link != nullptr; link = &(*link)->m_pNext) {
            if (*link == this) {
                *link = m_pNext;
                --g_TotalCodeBlocks;
                break;
            }
        }
    }
    FREE_RValue(&m_value);
}

int Code_CreateEntry(unsigned index, bool flag)
{
    if (g_nCodeCurrEntry >= g_nCodeEntries) {
        int capacity = g_nCodeEntries == 0 ? g_nQXCode : (3 * g_nCodeEntries + 1) / 2;
        // A game without code entries still gets room for this one.
        if (capacity <= g_nCodeCurrEntry) capacity = g_nCodeCurrEntry + 1;
        void* block = MemoryManager::ReAlloc(g_ppCodeEntries, sizeof(CCode*) * static_cast<size_t>(capacity),
                                             __FILE__, __LINE__, true);
        if (block == nullptr) return -1;
        g_ppCodeEntries = static_cast<CCode**>(block);
        g_nCodeEntries = capacity;
    }
    CCode* code = nullptr;
    if (index != 0xFFFFFFFFu && (g_fQXC || g_fCompiledToVM))
        code = new CCode(static_cast<int>(index), flag);  // owned by the table
    g_ppCodeEntries[g_nCodeCurrEntry] = code;
    return g_nCodeCurrEntry++;
}

CCode* Code_GetEntry(int position)
{
    return position >= 0 && position < g_nCodeCurrEntry ? g_ppCodeEntries[position] : nullptr;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int pass)
{
    return ExecuteIt(self, other, code, result, pass);
}

bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int pass)
{
    // A script's run: the arguments its caller set up (Argument and
    // g_ArgumentCount) are handed to the interpreter, which would otherwise
    // start the script with none of them.
    return ExecuteIt(self, other, code, result, pass, g_ArgumentCount, Argument);
}

int Code_Main_GET_Argument_Relative()
{
    return Argument_Relative ? 1 : 0;
}

void Code_Main_SET_Argument_Relative(int value)
{
    Argument_Relative = value == 1;
}

void Code_CheckByteCode()
{
    s_refusedByteCode.assign(g_nQXCode > 0 ? static_cast<size_t>(g_nQXCode) : 0, false);
    if (g_fQXC || !g_fCompiledToVM) return;
    const VMStreamLimits limits = VM_LoadedStreamLimits();
    for (int index = 0; index < g_nQXCode; ++index) {
        CodeEntryView view;
        // A malformed entry is reported when a code object is made from it.
        if (ParseCodeEntry(index, view) != nullptr || view.words == nullptr || view.length == 0) continue;
        std::string why;
        if (VM_CheckStream(view.words, view.length, view.subFunctionOffset, limits, why)) continue;
        std::fprintf(stderr, "Byte code of %s refused: %s\n", view.name != nullptr ? view.name : "<unnamed code>",
                     why.c_str());
        s_refusedByteCode[static_cast<size_t>(index)] = true;
    }
    // Code objects made while the game data loaded run as nothing too.
    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext)
        if (ByteCodeRefused(code->m_index)) code->m_pVM = nullptr;
}

void FINALIZE_Code_Main()
{
    s_refusedByteCode.clear();
    for (int i = 0; i < g_nCodeCurrEntry; ++i) delete g_ppCodeEntries[i];
    MemoryManager::Free(g_ppCodeEntries);
    g_ppCodeEntries = nullptr;
    g_nCodeEntries = 0;
    g_nCodeCurrEntry = 0;

    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext) {
        code->m_pVM = nullptr;
        code->m_pVMDebugInfo = nullptr;
    }
    s_buffers.clear();
}
