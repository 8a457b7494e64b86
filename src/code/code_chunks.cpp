#include "code/code_chunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "code/vm_format.h"
#include "data/chunk_reader.h"
#include "platform/os.h"
#include "code/game_data.h"
#include "code/llvm_handover.h"
#include "config/room_change.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

const int g_o2nIns[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                          20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

int g_nLocalVariables = 0;

uint8_t* g_pDebugFile = nullptr;
uint32_t g_DebugFileSize = 0;
char* g_pGameDBGName = nullptr;
uint32_t* g_ppDebugInstNames = nullptr;
int g_DebugInstNameCount = 0;

namespace {

constexpr uint32_t kCompareOpcode = 21;
constexpr uint32_t kNewerEntrySize = 20;
constexpr uint32_t kOlderEntrySize = 8;
constexpr uint32_t kNewerVariableRecord = 20;
constexpr uint32_t kFunctionRecord = 12;
constexpr uint32_t kOlderVariableRecord = 12;

// Operands patched so far in the current game data, so that a chain of the
// function chunk cannot run through an operand the variable chunk patched.
std::unordered_set<uint32_t> s_patched;
const uint8_t* s_patchedFile = nullptr;

void ForgetPatchesOfOtherFiles(const uint8_t* file)
{
    if (s_patchedFile != file) {
        s_patched.clear();
        s_patchedFile = file;
    }
}

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteWord(uint8_t* at, uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// ---------------------------------------------------------------------------
// Code entries

struct CodeBlock {
    uint64_t start = 0;  // file offset of the first instruction word
    uint32_t length = 0;
    bool subFunction = false;
};

// The byte code of the code entry at a file offset. False with the reason
// when the entry or its byte code does not lie inside the file.
bool ReadCodeBlock(const GameDataView& file, uint32_t entry, bool newer, CodeBlock& block, const char*& why)
{
    if (!file.Holds(entry, newer ? kNewerEntrySize : kOlderEntrySize)) {
        why = "the entry lies outside the file";
        return false;
    }
    block.length = file.Word(entry + 4);
    int64_t start = static_cast<int64_t>(entry) + 8;
    block.subFunction = false;
    if (newer) {
        // The code offset is relative to its own field.
        start = static_cast<int64_t>(entry) + 12 + static_cast<int32_t>(file.Word(entry + 12));
        block.subFunction = file.Word(entry + 16) != 0;
    }
    if (start < 0 || !file.Holds(static_cast<uint64_t>(start), block.length)) {
        why = "its byte code lies outside the file";
        return false;
    }
    block.start = static_cast<uint64_t>(start);
    return true;
}

// Steps through a block instruction by instruction. Gives the offset of the
// first instruction that runs past the block's end, or -1 when every one
// lies inside. Instructions with a 4-byte operand are added to operands.
int64_t WalkBlock(const GameDataView& file, const CodeBlock& block, std::vector<uint32_t>* operands)
{
    for (uint64_t at = 0; at < block.length;) {
        if (block.length - at < 4) return static_cast<int64_t>(at);
        const uint32_t word = file.Word(block.start + at);
        const uint32_t size = VMInstructionSize(word);
        if (size > block.length - at) return static_cast<int64_t>(at);
        if (operands != nullptr && (word & kVMOperandFlag) != 0 && ParamSize(VMFirstType(word)) == 4)
            operands->push_back(static_cast<uint32_t>(block.start + at));
        at += size;
    }
    return -1;
}

// Reads and checks every entry of a code chunk. Sub-function entries are
// kept only when withSubFunctions is set.
bool ReadCodeBlocks(const ChunkReader& c, const char* refuseAs, bool newer, std::vector<CodeBlock>& blocks)
{
    if (c.length < 4) return RefuseChunk(refuseAs, "the code chunk is too short to hold its count");
    const uint32_t count = c.Word(0);
    if (count > (c.length - 4) / 4)
        return RefuseChunk(refuseAs, "the list of %u code entries runs past the end of the chunk", count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (entry == 0) continue;  // no entry: a code object without code
        CodeBlock block;
        const char* why = "";
        if (!ReadCodeBlock(c.file, entry, newer, block, why))
            return RefuseChunk(refuseAs, "code entry %u at offset %u: %s", i, entry, why);
        if (newer && block.subFunction) continue;  // its code lies in its parent's block
        const int64_t bad = WalkBlock(c.file, block, nullptr);
        if (bad >= 0)
            return RefuseChunk(refuseAs,
                               "code entry %u: the instruction at byte %lld runs past the end of its %u bytes of "
                               "byte code",
                               i, static_cast<long long>(bad), block.length);
        blocks.push_back(block);
    }
    return true;
}

// Where a reference may point: every instruction with a 4-byte operand in
// the byte code of the file's code chunk, sorted.
struct OperandMap {
    bool haveCode = false;
    std::vector<uint32_t> at;

    bool Has(uint64_t offset) const { return offset <= UINT32_MAX && std::binary_search(at.begin(), at.end(), offset); }
};

bool BuildOperandMap(const GameDataView& file, const char* refuseAs, OperandMap& map)
{
    for (uint64_t at = 8; file.Holds(at, 8);) {
        const uint32_t length = file.Word(at + 4);
        if (!file.Holds(at + 8, length)) break;
        if (std::memcmp(file.base + at, "CODE", 4) == 0) {
            const ChunkReader code = ChunkReader::Within("CODE", file, at + 8, length);
            std::vector<CodeBlock> blocks;
            if (!ReadCodeBlocks(code, refuseAs, g_subFunctionsOption, blocks)) return false;
            for (const CodeBlock& block : blocks) WalkBlock(file, block, &map.at);
            std::sort(map.at.begin(), map.at.end());
            map.at.erase(std::unique(map.at.begin(), map.at.end()), map.at.end());
            map.haveCode = true;
            return true;
        }
        at += 8 + static_cast<uint64_t>(length);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reference chains

struct Record {
    const char* name = nullptr;
    int32_t kind = 0;
    int32_t slot = 0;
    uint32_t count = 0;
    uint32_t first = 0;
    size_t refsBegin = 0;  // its references in the list of all references
    size_t refsEnd = 0;
    int id = -1;
};

int32_t SignExtend(uint32_t value, int bits)
{
    if (bits >= 32) return static_cast<int32_t>(value);
    return static_cast<int32_t>(value << (32 - bits)) >> (32 - bits);
}

// Follows one record's chain for exactly its count, checking every link,
// and appends the references to refs. Nothing is written.
bool FollowChain(const ChunkReader& c, const OperandMap& map, const char* what, int distanceBits, Record& r,
                 std::vector<uint32_t>& refs, std::unordered_set<uint32_t>& seen)
{
    r.refsBegin = refs.size();
    if (r.count != 0 && !map.haveCode)
        return c.Refuse("%s %s has %u references but the game data has no code chunk", what, r.name, r.count);
    if (r.count > map.at.size())
        return c.Refuse("%s %s has %u references, more than the %zu operands of the byte code", what, r.name,
                        r.count, map.at.size());
    int64_t at = r.first;
    for (uint32_t k = 0; k < r.count; ++k) {
        if (!map.Has(static_cast<uint64_t>(at)))
            return c.Refuse("reference %u of %s %s (offset %lld) is not an instruction with an operand inside the "
                            "byte code",
                            k, what, r.name, static_cast<long long>(at));
        const auto offset = static_cast<uint32_t>(at);
        if (seen.count(offset) != 0 || s_patched.count(offset) != 0)
            return c.Refuse("reference %u of %s %s (offset %u) is reached a second time: the chain loops or runs "
                            "into another chain",
                            k, what, r.name, offset);
        seen.insert(offset);
        refs.push_back(offset);
        at += SignExtend(c.file.Word(static_cast<uint64_t>(offset) + 4), distanceBits);
    }
    r.refsEnd = refs.size();
    return true;
}

// The name at a record's name offset, or null (with a refusal) when it is
// not a text inside the file.
const char* RecordName(const ChunkReader& c, const char* what, uint32_t index, uint32_t offset)
{
    const char* name = offset != 0 ? c.file.Text(offset) : nullptr;
    if (name == nullptr)
        c.Refuse("the name of %s record %u (offset %u) is not a text inside the file", what, index, offset);
    return name;
}

// Writes id into every operand of every record's chain. mask selects the
// operand bits that the id replaces; the others are flags and stay.
void PatchChains(const ChunkReader& c, const std::vector<Record>& records, const std::vector<uint32_t>& refs,
                 uint32_t mask)
{
    for (const Record& r : records) {
        for (size_t k = r.refsBegin; k < r.refsEnd; ++k) {
            uint8_t* operand = c.file.base + refs[k] + 4;
            WriteWord(operand, (ReadWord(operand) & ~mask) | (static_cast<uint32_t>(r.id) & mask));
            s_patched.insert(refs[k]);
        }
    }
}

// A name that cannot be bound ends the game: the process with status 1, or
// the game itself when it was started from the authoring tool.
void EndAfterLoadError()
{
    if (g_bLaunchedFromPlayer)
        QXZVL_game_end();
    else
        g_pfnErrorExit(1);
}

void ShowUnknownName(const char* format, const char* name)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, name);
    Error_Show(text, true);
    EndAfterLoadError();
}

constexpr const char* kUnknownVariable = "Error on load\nUnable to find variable %s\n";
constexpr const char* kUnknownFunction = "Error on load\nUnable to find function %s\n";

// Reads records of 12 bytes (name, reference count, first reference) from
// body offset from to the end of the chunk, or count of them.
bool ReadShortRecords(const ChunkReader& c, const char* what, uint64_t from, uint64_t count,
                      std::vector<Record>& records)
{
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = from + kFunctionRecord * i;
        Record r;
        r.name = RecordName(c, what, static_cast<uint32_t>(i), c.Word(at));
        if (r.name == nullptr) return false;
        r.count = c.Word(at + 4);
        r.first = c.Word(at + 8);
        records.push_back(r);
    }
    return true;
}

bool FollowAll(const ChunkReader& c, const char* what, int distanceBits, std::vector<Record>& records,
               std::vector<uint32_t>& refs)
{
    OperandMap map;
    const bool anyReference =
        std::any_of(records.begin(), records.end(), [](const Record& r) { return r.count != 0; });
    if (anyReference && !BuildOperandMap(c.file, c.tag, map)) return false;
    std::unordered_set<uint32_t> seen;
    for (Record& r : records)
        if (!FollowChain(c, map, what, distanceBits, r, refs, seen)) return false;
    return true;
}

bool ChunkInFile(const ChunkReader& c)
{
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    ForgetPatchesOfOtherFiles(c.file.base);
    return true;
}

bool FunctionsLoad(const ChunkReader& c, bool newer)
{
    if (!ChunkInFile(c)) return false;
    uint64_t count = c.length / kFunctionRecord;
    uint64_t from = 0;
    if (newer) {
        uint32_t listed = 0;
        if (!c.CountedList(listed, "function records", 0, kFunctionRecord)) return false;
        count = listed;
        from = 4;
        if (c.length - 4 - kFunctionRecord * count < 4)
            return c.Refuse("%s", "the local variable names are missing behind the function records");
    } else if (c.length % kFunctionRecord != 0) {
        return c.Refuse("%u bytes are not a whole number of %u-byte function records", c.length, kFunctionRecord);
    }

    std::vector<Record> records;
    std::vector<uint32_t> refs;
    if (!ReadShortRecords(c, "function", from, count, records)) return false;
    if (!FollowAll(c, "function", 32, records, refs)) return false;
    for (Record& r : records) {
        if (!Code_Function_Find(r.name, &r.id) || r.id < 0) {
            ShowUnknownName(kUnknownFunction, r.name);
            return false;
        }
    }
    if (newer) {
        const uint64_t names = from + kFunctionRecord * count;
        if (!Code_Variable_Read_Local_Names(c.body + names, c.length - names)) return false;
    }
    PatchChains(c, records, refs, 0xFFFFFFFFu);
    return true;
}

// ---------------------------------------------------------------------------
// Code chunk

// True when an entry of the code chunk holds byte code. Entries that cannot
// be read are left to the walk, which refuses them.
bool CarriesByteCode(const ChunkReader& c, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (entry == 0) continue;
        CodeBlock block;
        const char* why = "";
        if (ReadCodeBlock(c.file, entry, g_subFunctionsOption, block, why) && block.length > 0) return true;
    }
    return false;
}

// A hand-over of records only: no code table, but variable or built-in
// records that native functions linked into the program use while they run
// beside the byte code. It binds no code, so it has nothing to step aside
// from, and its records must still be bound.
bool RecordsOnly(const SLLVMVars& rec)
{
    const bool records = (rec.ppVars != nullptr && rec.ppVars[0] != nullptr) ||
                         (rec.ppFuncs != nullptr && rec.ppFuncs[0] != nullptr);
    return rec.pCode == nullptr && records;
}

}  // namespace

bool Code_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c("CODE", body, length, file);
    uint32_t count = 0;
    if (!c.CountedList(count, "code entries")) return false;
    g_fCompiledToVM = true;
    // The game data decides the mode: byte code in it runs as byte code, so
    // a compiled game linked into the program steps aside before the chunk
    // walk. Its first binding would otherwise name the variable slots after
    // its own table, dropping the names the variable chunk has just given.
    if (g_pLLVMVars != nullptr && !RecordsOnly(*g_pLLVMVars) && CarriesByteCode(c, count)) {
        init_csol->Output("%s", "The game data carries byte code: the compiled game is not used\n");
        FINALIZE_LLVM();
    }
    // A compiled game's code objects take their functions from its own
    // table: the count stays the one the hand-over gave, or code indices
    // would be checked against the chunk and read past the table.
    if (g_fQXC) return true;
    g_nQXCode = static_cast<int>(count);
    g_ppQXCode = reinterpret_cast<uint32_t*>(body + 4);
    return true;
}

bool Code_Patch(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c("CODE", body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    const bool newer = g_subFunctionsOption;
    std::vector<CodeBlock> blocks;
    if (!ReadCodeBlocks(c, "CODE", newer, blocks)) return false;
    if (newer) return true;  // newer byte code is already in the current numbering

    // Older byte code is translated in place, so each block exactly once:
    // entries that share or overlap byte code are refused.
    std::sort(blocks.begin(), blocks.end(), [](const CodeBlock& a, const CodeBlock& b) { return a.start < b.start; });
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i].start < blocks[i - 1].start + blocks[i - 1].length)
            return c.Refuse("two code entries share the byte code at offset %llu",
                            static_cast<unsigned long long>(blocks[i].start));
    }
    for (const CodeBlock& block : blocks) {
        if (block.length > 0) RewriteOldCode(c.file.base + block.start, static_cast<int>(block.length));
    }
    return true;
}

int Code_Patch_Instruction(const unsigned char* code, int offset)
{
    return offset + static_cast<int>(VMInstructionSize(ReadWord(code + offset)));
}

uint32_t RewriteOldWord(uint32_t word)
{
    const auto opcode = static_cast<uint32_t>(g_o2nIns[VMOpcode(word)]);
    uint32_t result = (word & ~(kVMOpcodeMask << kVMOpcodeShift)) | (opcode << kVMOpcodeShift);
    if (opcode == kCompareOpcode) {
        // The older compare opcodes 17 to 22 become comparison kinds 1 to 6.
        result = (result & ~kVMKindMask) | ((word >> 24) * 256u - 4096u);
    }
    return result;
}

int RewriteOldCodeInstruction(unsigned char* code, int offset)
{
    const uint32_t word = ReadWord(code + offset);
    WriteWord(code + offset, RewriteOldWord(word));
    return offset + static_cast<int>(VMInstructionSize(word));
}

bool RewriteOldCode(unsigned char* code, int length)
{
    for (int at = 0; at < length;) {
        if (length - at < 4) return false;
        if (static_cast<int64_t>(VMInstructionSize(ReadWord(code + at))) > length - at) return false;
        at = RewriteOldCodeInstruction(code, at);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Variable and function chunks

bool VARI_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    g_nGlobalVariables = 0;
    g_nInstanceVariables = 0;
    g_nLocalVariables = 0;
    if (!g_subFunctionsOption) return OLD_VARI_Load(body, length, file);

    const ChunkReader c("VARI", body, length, file);
    if (!ChunkInFile(c)) return false;
    if (c.length < 12) return c.Refuse("%s", "the chunk is too short to hold its three counts");
    if ((c.length - 12) % kNewerVariableRecord != 0)
        return c.Refuse("%u bytes of records are not a whole number of %u-byte records", c.length - 12,
                        kNewerVariableRecord);
    const int32_t globals = c.Int(0);
    int32_t instances = c.Int(4);
    const int32_t locals = c.Int(8);
    if (instances == 0) instances = 2;
    for (const int32_t count : {globals, instances, locals}) {
        if (count < 0 || count >= kArgumentsSlot)
            return c.Refuse("the variable counts %d, %d, %d are not counts of variables", globals, instances, locals);
    }

    const uint64_t count = (c.length - 12) / kNewerVariableRecord;
    std::vector<Record> records;
    std::vector<uint32_t> refs;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = 12 + kNewerVariableRecord * i;
        Record r;
        r.name = RecordName(c, "variable", static_cast<uint32_t>(i), c.Word(at));
        if (r.name == nullptr) return false;
        r.kind = c.Int(at + 4);
        r.slot = c.Int(at + 8);
        r.count = c.Word(at + 12);
        r.first = c.Word(at + 16);
        records.push_back(r);
    }
    if (!FollowAll(c, "variable", 28, records, refs)) return false;

    g_nGlobalVariables = globals;
    g_nInstanceVariables = instances;
    g_nLocalVariables = locals;
    Code_Variable_Init(globals, instances, locals);
    init_csol->Output("got %d global variables\n", globals);
    init_csol->Output("got %d instance variables\n", instances);
    init_csol->Output("got %d local variables\n", locals);
    Code_Variable_Find_Set("arguments", VARIABLE_SCOPE_INSTANCE, kArgumentsSlot);
    for (Record& r : records) {
        int kind = r.kind;
        int slot = r.slot;
        if (slot == VARIABLE_SCOPE_LOOKUP) {
            const bool arguments = std::strcmp(r.name, "arguments") == 0;
            kind = arguments ? VARIABLE_SCOPE_INSTANCE : VARIABLE_SCOPE_LOOKUP;
            slot = arguments ? kArgumentsSlot : VARIABLE_SCOPE_LOOKUP;
        }
        r.id = Code_Variable_Find_Set(r.name, kind, slot);
        if (r.id < 0) {
            QXError(kUnknownVariable, r.name);
            return false;
        }
    }
    PatchChains(c, records, refs, 0x0FFFFFFFu);
    return true;
}

bool OLD_VARI_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c("VARI", body, length, file);
    if (!ChunkInFile(c)) return false;
    if (c.length % kOlderVariableRecord != 0)
        return c.Refuse("%u bytes are not a whole number of %u-byte variable records", c.length,
                        kOlderVariableRecord);
    std::vector<Record> records;
    std::vector<uint32_t> refs;
    if (!ReadShortRecords(c, "variable", 0, c.length / kOlderVariableRecord, records)) return false;
    if (!FollowAll(c, "variable", 29, records, refs)) return false;
    for (Record& r : records) {
        r.id = Code_Variable_Find(r.name);
        if (r.id < 0) {
            ShowUnknownName(kUnknownVariable, r.name);
            return false;
        }
    }
    // Bit 28 belongs to the chain distance in this layout, so it is not kept
    // as a flag: only bits 29 to 31 stay.
    PatchChains(c, records, refs, 0x1FFFFFFFu);
    return true;
}

bool FUNC_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    if (!g_subFunctionsOption) return OLD_FUNC_Load(body, length, file);
    return FunctionsLoad(ChunkReader("FUNC", body, length, file), true);
}

bool OLD_FUNC_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    return FunctionsLoad(ChunkReader("FUNC", body, length, file), false);
}

void Code_Chunks_Reset()
{
    s_patched.clear();
    s_patchedFile = nullptr;
}

// ---------------------------------------------------------------------------
// The debug file

namespace {

void ClearDebugTables()
{
    g_ppDebugInfo = nullptr;
    g_ppDebugScript = nullptr;
    g_ppDebugInstNames = nullptr;
    g_DebugInstNameCount = 0;
    g_pDEBUGBaseAddress = nullptr;
    g_DEBUGLength = 0;
}

// The reader of a debug chunk: the whole debug file is readable when file
// is the debug file being walked.
ChunkReader DebugChunk(const char* tag, unsigned char* body, unsigned length, unsigned char* file)
{
    if (file != nullptr && file == g_pDEBUGBaseAddress && body >= file &&
        static_cast<uint64_t>(body - file) + length <= g_DEBUGLength)
        return ChunkReader::Within(tag, GameDataView{file, g_DEBUGLength}, static_cast<uint64_t>(body - file),
                                   length);
    return ChunkReader(tag, body, length, file);
}

// The list every debug chunk starts with: a count and that many offsets.
// Calls check for every non-zero offset; false when the list or a record it
// names does not lie inside the file.
template <typename Check>
bool CheckDebugList(const ChunkReader& c, const char* what, Check check)
{
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the debug file");
    uint32_t count = 0;
    if (!c.CountedList(count, what)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (offset != 0 && !check(offset))
            return c.Refuse("%s %u at offset %u does not lie inside the debug file", what, i, offset);
    }
    return true;
}

}  // namespace

std::string DebugFileNameFor(const char* gamePath)
{
    if (gamePath == nullptr) return {};
    const std::string path = gamePath;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(0, dot) + ".qxdebug";
}

bool DebugInfo_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c = DebugChunk("DBGI", body, length, file);
    const bool whole = CheckDebugList(c, "debug records", [&c](uint32_t offset) {
        return c.file.Holds(offset, 4) && c.file.Holds(static_cast<uint64_t>(offset) + 4,
                                                       4 * static_cast<uint64_t>(c.file.Word(offset)));
    });
    if (whole) g_ppDebugInfo = reinterpret_cast<uint32_t*>(body + 4);
    return whole;
}

bool DebugScript_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c = DebugChunk("SCPT", body, length, file);
    const bool whole = CheckDebugList(c, "script records", [&c](uint32_t offset) {
        if (!c.file.Holds(offset, 4)) return false;
        const uint32_t text = c.file.Word(offset);
        return text == 0 || c.file.HoldsText(text);
    });
    if (whole) g_ppDebugScript = reinterpret_cast<uint32_t*>(body + 4);
    return whole;
}

bool DebugInstNames_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    const ChunkReader c = DebugChunk("INST", body, length, file);
    const bool whole = CheckDebugList(c, "instance names", [&c](uint32_t offset) {
        if (!c.file.Holds(offset, 4)) return false;
        const uint32_t name = c.file.Word(offset);
        return name == 0 || c.file.HoldsText(name);
    });
    if (whole) {
        g_DebugInstNameCount = static_cast<int>(c.Word(0));
        g_ppDebugInstNames = reinterpret_cast<uint32_t*>(body + 4);
    }
    return whole;
}

bool LoadDebugInfo(void* data, unsigned length)
{
    ClearDebugTables();
    auto* file = static_cast<uint8_t*>(data);
    if (file == nullptr || length <= 8 || (std::memcmp(file, "FORM", 4) != 0 && std::memcmp(file, "MROF", 4) != 0) ||
        ReadWord(file + 4) != length - 8) {
        dbg_csol->Output("%s", "Debug file: not a whole debug file; code runs without debug information\n");
        return false;
    }
    g_pDEBUGBaseAddress = file;
    g_DEBUGLength = length;
    const GameDataView view{file, length};
    for (uint64_t at = 8; at < length;) {
        if (!view.Holds(at, 8) || !view.Holds(at + 8, view.Word(at + 4))) {
            dbg_csol->Output("Debug file: the chunk at offset %llu runs past the end of the file\n",
                             static_cast<unsigned long long>(at));
            ClearDebugTables();
            return false;
        }
        char tag[5] = {};
        std::memcpy(tag, file + at, 4);
        for (char& ch : tag)
            if (ch != '\0' && (ch < 0x20 || ch > 0x7E)) ch = '?';
        const uint32_t chunkLength = view.Word(at + 4);
        uint8_t* body = file + at + 8;
        at += 8 + static_cast<uint64_t>(chunkLength);
        init_csol->Output("Process Chunk: %s   %d\n", tag, static_cast<int>(chunkLength));
        if (chunkLength == 0) continue;
        bool whole = true;
        if (std::strcmp(tag, "DBGI") == 0) whole = DebugInfo_Load(body, chunkLength, file);
        if (std::strcmp(tag, "SCPT") == 0) whole = DebugScript_Load(body, chunkLength, file);
        if (std::strcmp(tag, "INST") == 0) whole = DebugInstNames_Load(body, chunkLength, file);
        if (!whole) {
            ClearDebugTables();
            return false;
        }
    }
    return true;
}

bool LoadDebugFile(const char* gamePath)
{
    FINALIZE_Debug_File();
    const std::string name = DebugFileNameFor(gamePath);
    if (name.empty()) return false;
    std::vector<uint8_t> contents;
    const platform::FileRead result = platform::ReadWholeFile(name, UINT32_MAX, &contents, nullptr);
    if (result == platform::FileRead::CannotOpen) return false;  // no debug file: not an error
    if (result == platform::FileRead::TooBig || (result == platform::FileRead::Ok && contents.size() <= 8)) {
        dbg_csol->Output("Debug file: %s cannot be read as a debug file\n", name.c_str());
        return false;
    }
    const bool read = result == platform::FileRead::Ok;
    if (!read) {
        dbg_csol->Output("Debug file: %s cannot be read\n", name.c_str());
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(contents.size()));
    std::memcpy(bytes, contents.data(), contents.size());
    g_pDebugFile = bytes;
    g_DebugFileSize = static_cast<uint32_t>(contents.size());
    g_pGameDBGName = QXStrDup(name.c_str());
    if (!LoadDebugInfo(g_pDebugFile, g_DebugFileSize)) {
        FINALIZE_Debug_File();
        return false;
    }
    return true;
}

void FINALIZE_Debug_File()
{
    ClearDebugTables();
    MemoryManager::Free(g_pDebugFile);
    g_pDebugFile = nullptr;
    g_DebugFileSize = 0;
    QXFree(g_pGameDBGName);
    g_pGameDBGName = nullptr;
}
