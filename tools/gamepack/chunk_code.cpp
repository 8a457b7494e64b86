// The byte-code chunks: code entries, variables and functions with their
// reference chains. Written only when the description asks for them: a code
// chunk tells the runner that game code comes as byte code. Header versions
// from 15 on use the newer code, variable and function layouts.
//
// A reference chain links every instruction that names one variable or
// function: the record holds the file offset of the first, and each
// instruction's operand holds the distance in bytes to the next (variables:
// the low 28 bits, 29 before version 15, flag bits above; functions: the
// whole word). The runner follows the chain and writes the id over it.
//
// A code entry may give its byte code in the readable form ("asm"); the
// names it uses become records here, once the records the description gives
// itself are read.
#include <algorithm>
#include <map>

#include "chunks.h"

namespace gamepack {

namespace {

bool NewerLayout(const Description& d)
{
    return d.header.version >= 15;
}

// Operand bytes by the first value type (bits 16-19) of an instruction
// word whose bit 30 is set.
uint32_t InstructionSize(uint32_t word)
{
    // Value types 0 and 3 take 8 operand bytes, types 1, 2, 4, 5 and 6 take 4, and the rest take
    // none. For 0x40050000 bit 30 is set and the type is 5, so the instruction is 4 + 4 = 8 bytes
    // long.
    static const uint32_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return 4 + ((word & 0x40000000u) != 0 ? kSizes[(word >> 16) & 0xF] : 0);
}

// Byte offsets of the instructions of a stream; fails when the last one
// runs past the end.
std::vector<uint32_t> InstructionStarts(const std::vector<uint32_t>& words, const std::string& path)
{
    std::vector<uint32_t> starts;
    const size_t bytes = 4 * words.size();
    // Each size is a multiple of 4 and at least 4, so the walk moves forward and at / 4 is an
    // exact word index. An empty stream gives an empty list. The offsets come out ascending, which
    // the binary searches of the callers need.
    for (size_t at = 0; at < bytes;) {
        starts.push_back(static_cast<uint32_t>(at));
        const uint32_t size = InstructionSize(words[at / 4]);
        // Compared with the bytes left: at is below bytes here, so the subtraction cannot wrap.
        if (size > bytes - at) {
            Fail(path, "the instruction at byte " + std::to_string(at) + " runs past the end of the words");
        }
        at += size;
    }
    return starts;
}

// A word may be an integer or a text of 0x and one to eight hexadecimal digits. Negative integers
// are taken as their 32-bit pattern, so -1 gives 0xFFFFFFFF.
uint32_t ReadWordItem(const JsonArray& list, size_t i)
{
    if (list.IsStringAt(i)) {
        const std::string text = list.StringAt(i);
        // The length limit and the digit check come before std::stoul, so the conversion gets
        // digits alone and a value that fits 32 bits.
        const bool hex = text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                         text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (!hex) {
            Fail(list.ItemPath(i), "expected an integer or a hexadecimal text such as \"0x40050000\"");
        }
        return static_cast<uint32_t>(std::stoul(text.substr(2), nullptr, 16));
    }
    return static_cast<uint32_t>(list.IntAt(i, INT32_MIN, UINT32_MAX));
}

// Works in two passes: the first reads the entries, the second ties sub-functions to their
// parents. This lets a sub-function stand before its parent in the list. The header version must
// already be set, since it decides which keys are allowed.
void ParseCode(JsonObject& top, Description& d)
{
    ByteCode& b = d.byteCode;
    if (!top.Has("code")) {
        return;
    }
    b.codeAsked = true;
    JsonArray list = top.Array("code");
    // Maps a name to its index in the list. This is also its index in b.code as long as b.code
    // starts empty, since each pass of the loop appends one entry.
    std::map<std::string, size_t> byName;
    std::vector<std::pair<std::string, std::string>> parents;  // parent name, key path
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        CodeEntry e;
        e.name = o.String("name", "");
        if (e.name.empty()) {
            Fail(o.KeyPath("name"), "every code entry needs a name");
        }
        if (!byName.emplace(e.name, i).second) {
            Fail(o.KeyPath("name"), "a second code entry is named \"" + e.name + "\"");
        }
        const bool newer = NewerLayout(d);
        for (const char* key : {"locals", "arguments", "flags", "sub_function_of", "entry"}) {
            if (!newer && o.Has(key)) {
                Fail(o.KeyPath(key), "only code entries of header version 15 on have this");
            }
        }
        e.locals = static_cast<uint32_t>(o.Int("locals", 0, 0, 0xFFFF));
        // WriteCODE packs arguments and flags into one 16-bit word: 13 bits for arguments and 3
        // for flags. The ranges here keep the two from overlapping.
        e.arguments = static_cast<uint32_t>(o.Int("arguments", 0, 0, 0x1FFF));
        e.flags = static_cast<uint32_t>(o.Int("flags", 0, 0, 7));
        std::string parent = o.String("sub_function_of", "");
        if (o.Has("words") && o.Has("asm")) {
            Fail(o.KeyPath("asm"), "a code entry gives its byte code as \"words\" or as \"asm\", not both");
        }
        if (!parent.empty()) {
            for (const char* key : {"words", "asm"}) {
                if (o.Has(key)) {
                    Fail(o.KeyPath(key), "a sub-function has no words of its own: its code lies in its parent's");
                }
            }
            if (!o.Has("entry")) {
                Fail(o.KeyPath("entry"), "a sub-function needs the byte offset where it starts in its parent");
            }
            // The least value is 4 because offset 0 is the parent's first instruction. Whether the
            // offset really starts an instruction is checked in the second pass, when the parent's
            // words are known.
            e.entry = static_cast<uint32_t>(o.Int("entry", 0, 4, INT32_MAX));
            parents.emplace_back(parent, o.KeyPath("sub_function_of"));
        } else {
            if (o.Has("entry")) {
                Fail(o.KeyPath("entry"), "only a sub-function has an entry point");
            }
            // An empty pair keeps parents in step with b.code, which the second pass walks by the
            // same index.
            parents.emplace_back("", "");
            if (o.Has("words")) {
                JsonArray words = o.Array("words");
                for (size_t k = 0; k < words.Size(); k++) {
                    e.words.push_back(ReadWordItem(words, k));
                }
                // Called for its check alone: it fails if the last instruction lacks part of its
                // operand. The offsets are dropped.
                InstructionStarts(e.words, o.KeyPath("words"));
            }
            if (o.Has("asm")) {
                std::vector<std::string> lines;
                if (o.IsString("asm")) {
                    lines.push_back(o.String("asm", ""));
                } else {
                    JsonArray source = o.Array("asm");
                    for (size_t k = 0; k < source.Size(); k++) {
                        lines.push_back(source.StringAt(k));
                    }
                }
                e.asmPath = o.KeyPath("asm");
                // Assembling may append texts to d.strings, and the words then hold indexes into
                // that list, so its order must stay as it is from here on.
                AsmProgram program = Assemble(lines, e.asmPath, newer, d.strings);
                e.words = std::move(program.words);
                e.asmVariables = std::move(program.variables);
                e.asmFunctions = std::move(program.functions);
                // Remembers whether the count was given, because a given 0 and the default 0 look
                // the same in e.locals. BindAssembled raises a default but fails on a given count
                // that is too small.
                e.localsGiven = o.Has("locals");
                InstructionStarts(e.words, e.asmPath);  // a .word may leave an operand short
            }
        }
        o.Finish();
        b.code.push_back(e);
    }
    for (size_t i = 0; i < b.code.size(); i++) {
        const std::string& parent = parents[i].first;
        if (parent.empty()) {
            continue;
        }
        auto found = byName.find(parent);
        // Refuses an unknown name, a parent that is a sub-function already tied, and one whose
        // turn is still to come. The last test also catches an entry that names itself. So parents
        // are one level deep, and WriteCODE needs a single step to reach the words.
        if (found == byName.end() || b.code[found->second].parent >= 0 || !parents[found->second].first.empty()) {
            Fail(parents[i].second, "\"" + parent + "\" is not a code entry with words of its own");
        }
        CodeEntry& e = b.code[i];
        const CodeEntry& p = b.code[found->second];
        const std::vector<uint32_t> starts = InstructionStarts(p.words, parents[i].second);
        if (!std::binary_search(starts.begin(), starts.end(), e.entry)) {
            Fail(parents[i].second, "entry " + std::to_string(e.entry) + " is not an instruction of \"" + parent +
                                        "\" (other than its first)");
        }
        e.parent = static_cast<int>(found->second);
    }
}

// The references of one record: {"code": name, "at": byte offset}. Each
// must be an instruction with a 4-byte operand; used collects every
// instruction referred to so far, so that no operand is in two chains.
std::vector<CodeRef> ParseRefs(JsonObject& o, const Description& d, bool variable,
                               std::map<std::pair<size_t, uint32_t>, std::string>& used)
{
    // A record without refs is allowed; its chain is empty and WriteChain gives 0 for it.
    std::vector<CodeRef> refs;
    if (!o.Has("refs")) {
        return refs;
    }
    JsonArray list = o.Array("refs");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject r = list.ObjectAt(i);
        CodeRef ref;
        ref.path = list.ItemPath(i);
        const std::string code = r.String("code", "");
        if (!r.Has("at")) {
            Fail(r.KeyPath("at"), "a reference needs the byte offset of its instruction");
        }
        ref.at = static_cast<uint32_t>(r.Int("at", 0, 0, INT32_MAX));
        r.Finish();
        const std::vector<CodeEntry>& entries = d.byteCode.code;
        // A missing "code" leaves an empty name. ParseCode refuses empty entry names, so the
        // search finds nothing and the check below reports it.
        auto e = std::find_if(entries.begin(), entries.end(), [&code](const CodeEntry& c) { return c.name == code; });
        if (e == entries.end() || e->parent >= 0) {
            Fail(r.KeyPath("code"), "\"" + code + "\" is not a code entry with words of its own");
        }
        ref.code = static_cast<size_t>(e - entries.begin());
        const std::vector<uint32_t> starts = InstructionStarts(e->words, ref.path);
        // The search comes first: it proves that the offset lies inside the words and is a
        // multiple of 4 before it is used as an index. A size of 8 means one instruction word and
        // exactly one operand word.
        if (!std::binary_search(starts.begin(), starts.end(), ref.at) || InstructionSize(e->words[ref.at / 4]) != 8) {
            Fail(r.KeyPath("at"), "byte " + std::to_string(ref.at) + " of \"" + code +
                                      "\" is not an instruction with a 4-byte operand");
        }
        const uint32_t operand = e->words[ref.at / 4 + 1];
        // WriteChain overwrites bit 28 with the distance in the older layout, so a value set there
        // would be lost.
        if (variable && !NewerLayout(d) && (operand & 0x10000000u) != 0) {
            Fail(r.KeyPath("at"), "bit 28 of the operand belongs to the chain distance before header version 15");
        }
        // The key is the entry's index with the byte offset. Variables and functions share the
        // map, so an instruction cannot be in a chain of each sort either.
        auto [slot, fresh] = used.emplace(std::make_pair(ref.code, ref.at), ref.path);
        if (!fresh) {
            Fail(ref.path, "the instruction is already referred to by " + slot->second);
        }
        refs.push_back(ref);
    }
    return refs;
}

// Besides reading records, this derives the chunk's counts from their slots. BindAssembled may
// raise the counts again later.
void ParseVariables(JsonObject& top, Description& d, std::map<std::pair<size_t, uint32_t>, std::string>& used)
{
    ByteCode& b = d.byteCode;
    const bool newer = NewerLayout(d);
    if (top.Has("variables")) {
        b.variablesAsked = true;
        JsonArray list = top.Array("variables");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject o = list.ObjectAt(i);
            VariableRecord v;
            v.name = o.String("name", "");
            if (v.name.empty()) {
                Fail(o.KeyPath("name"), "every variable needs a name");
            }
            if (!newer && (o.Has("kind") || o.Has("slot"))) {
                Fail(o.Path(), "kind and slot exist only from header version 15 on");
            }
            v.kind = static_cast<int32_t>(o.Int("kind", -6, INT32_MIN, INT32_MAX));
            v.slot = static_cast<int32_t>(o.Int("slot", -6, INT32_MIN, INT32_MAX));
            v.refs = ParseRefs(o, d, true, used);
            o.Finish();
            // The count is one more than the highest slot: global slots 0 and 4 give 5, with the
            // gap included. Negative slots take no part.
            if (v.kind == -5 && v.slot >= 0) {
                b.globals = std::max(b.globals, v.slot + 1);
            }
            if (v.kind == -1 && v.slot >= 0 && v.slot < 10000000) {
                b.instances = std::max(b.instances, v.slot + 1);
            }
            b.variables.push_back(v);
        }
    }
    if (top.Has("variable_counts")) {
        if (!newer) {
            Fail(top.KeyPath("variable_counts"), "only the variable chunk of header version 15 on has counts");
        }
        JsonObject counts = top.Object("variable_counts");
        // A given count replaces the derived one, even when it is smaller. A key left out keeps
        // the derived value.
        b.globals = static_cast<int32_t>(counts.Int("globals", b.globals, 0, INT32_MAX));
        b.instances = static_cast<int32_t>(counts.Int("instances", b.instances, 0, INT32_MAX));
        b.locals = static_cast<int32_t>(counts.Int("locals", b.locals, 0, INT32_MAX));
        counts.Finish();
        // Counts alone are enough to have the chunk written, even with no variable records.
        b.variablesAsked = true;
    }
}

void ParseFunctions(JsonObject& top, Description& d, std::map<std::pair<size_t, uint32_t>, std::string>& used)
{
    ByteCode& b = d.byteCode;
    if (top.Has("functions")) {
        b.functionsAsked = true;
        JsonArray list = top.Array("functions");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject o = list.ObjectAt(i);
            FunctionRecord f;
            f.name = o.String("name", "");
            if (f.name.empty()) {
                Fail(o.KeyPath("name"), "every function needs a name");
            }
            // Passes the same map that the variables used, so an instruction already claimed there
            // is refused here.
            f.refs = ParseRefs(o, d, false, used);
            o.Finish();
            b.functions.push_back(f);
        }
    }
    if (top.Has("local_names")) {
        if (!NewerLayout(d)) {
            Fail(top.KeyPath("local_names"), "only the function chunk of header version 15 on has local names");
        }
        // Local names are stored in the function chunk, so giving them asks for that chunk even
        // when no functions are listed.
        b.functionsAsked = true;
        JsonArray list = top.Array("local_names");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject o = list.ObjectAt(i);
            LocalNames l;
            l.function = o.String("function", "");
            if (o.Has("names")) {
                JsonArray names = o.Array("names");
                for (size_t k = 0; k < names.Size(); k++) {
                    // The position in this list becomes the local slot number when WriteFUNC
                    // writes the names.
                    l.names.push_back(names.StringAt(k));
                }
            }
            o.Finish();
            b.localNames.push_back(l);
        }
    }
}

// The record kind an assembled reference is bound through (newer layout):
// the runner gives instance and global names their slots, looks built-in
// names up, and takes local slots as they are.
int32_t KindOf(AsmScope scope)
{
    // The numbers must agree with the kinds tested elsewhere: -5 and -1 feed the global and
    // instance counts, and -7 feeds the local count in BindAssembled.
    switch (scope) {
        case AsmScope::Instance: return -1;
        case AsmScope::Global: return -5;
        case AsmScope::Local: return -7;
        case AsmScope::Builtin: break;
    }
    return -6;
}

// The first slot after every slot that records of a kind take (the
// runner's own slot for "arguments", 10000000, not counted).
int32_t NextSlot(const ByteCode& b, int32_t kind)
{
    // Gaps are not filled: slots 0 and 5 give 6. With no record of the kind the result is 0.
    int32_t next = 0;
    for (const VariableRecord& v : b.variables) {
        if (v.kind == kind && v.slot >= 0 && v.slot < 10000000) {
            next = std::max(next, v.slot + 1);
        }
    }
    return next;
}

// Adds the references of the assembled entries to the records: one record
// per variable name and kind (per name before version 15) and one per
// function name, each shared with a record the description gives itself.
void BindAssembled(Description& d, std::map<std::pair<size_t, uint32_t>, std::string>& used)
{
    // Runs after the given records are read, so a name can join one of them and new slots start
    // after theirs. New records are appended in the order of first use. Local names are numbered
    // across all entries: if one entry uses x and the next uses y, they get slots 0 and 1, and the
    // same name shares one slot.
    ByteCode& b = d.byteCode;
    const bool newer = NewerLayout(d);
    for (size_t i = 0; i < b.code.size(); i++) {
        CodeEntry& e = b.code[i];
        auto reference = [&](uint32_t at, int line) {
            CodeRef ref;
            ref.code = i;
            ref.at = at;
            ref.path = e.asmPath + " line " + std::to_string(line);
            // Fails when the description already lists this instruction in the refs of a record,
            // since its operand can hold just one chain distance.
            auto [slot, fresh] = used.emplace(std::make_pair(i, at), ref.path);
            if (!fresh) {
                Fail(slot->second, "the instruction is also referred to by " + ref.path);
            }
            return ref;
        };
        // -1 stands for no local used, which keeps an entry without locals out of the checks
        // below.
        int32_t highestLocal = -1;
        for (const AsmVariableUse& u : e.asmVariables) {
            // Before version 15 the scope is ignored: the lookup goes by name alone, so uses of
            // one name in different scopes share a record.
            const int32_t kind = newer ? KindOf(u.scope) : -6;
            auto found = std::find_if(b.variables.begin(), b.variables.end(), [&](const VariableRecord& v) {
                return v.name == u.name && (!newer || v.kind == kind);
            });
            if (found == b.variables.end()) {
                VariableRecord v;
                v.name = u.name;
                if (newer) {
                    v.kind = kind;
                    // Built-in names take the fixed slot -6. The others take the next free slot of
                    // their kind, worked out before the new record is in the list.
                    v.slot = kind == -6 ? -6 : NextSlot(b, kind);
                }
                b.variables.push_back(v);
                // push_back may move the vector's storage and leave found dangling, so it is set
                // anew before use.
                found = b.variables.end() - 1;
            }
            found->refs.push_back(reference(u.at, u.line));
            b.variablesAsked = true;
            // Leaves out the slot -6 of built-in names and the runner's own slot 10000000, which
            // would blow up the counts.
            if (newer && found->slot >= 0 && found->slot < 10000000) {
                const int32_t after = found->slot + 1;
                if (kind == -5) b.globals = std::max(b.globals, after);
                if (kind == -1) b.instances = std::max(b.instances, after);
                if (kind == -7) {
                    b.locals = std::max(b.locals, after);
                    highestLocal = std::max(highestLocal, found->slot);
                }
            }
        }
        // Slot 65534 is the highest allowed, as it needs 65535 locals, the most that the entry's
        // 16-bit field holds. The check stands before e.locals is raised, so the count cannot be
        // cut when it is written.
        if (highestLocal >= 0xFFFF) {
            Fail(e.asmPath, "uses local slot " + std::to_string(highestLocal) + ", beyond a code entry's 65535 locals");
        }
        // With highest slot 2 and no given count, locals becomes 3. If the description gave 2, the
        // branch below fails instead of changing it.
        if (highestLocal >= 0 && !e.localsGiven) {
            e.locals = std::max(e.locals, static_cast<uint32_t>(highestLocal) + 1);
        } else if (highestLocal >= 0 && e.locals <= static_cast<uint32_t>(highestLocal)) {
            Fail(e.asmPath, "uses local slot " + std::to_string(highestLocal) + " but \"locals\" is " +
                                std::to_string(e.locals));
        }
        for (const AsmFunctionUse& u : e.asmFunctions) {
            // Functions have no kinds, so one record serves a name in all entries, in both
            // layouts.
            auto found = std::find_if(b.functions.begin(), b.functions.end(),
                                      [&](const FunctionRecord& f) { return f.name == u.name; });
            if (found == b.functions.end()) {
                FunctionRecord f;
                f.name = u.name;
                b.functions.push_back(f);
                found = b.functions.end() - 1;
            }
            found->refs.push_back(reference(u.at, u.line));
            b.functionsAsked = true;
        }
    }
}

// Links the references of one record into its chain (in file order) and
// gives the file offset of the first, 0 for none. keep selects the operand
// bits that stay (flags); the distance goes into the others.
uint32_t WriteChain(Writer& w, const Description& d, const Layout& layout, const std::vector<CodeRef>& refs,
                    uint32_t keep, int distanceBits, const std::string& what)
{
    // The code chunk must be written before this runs: the chain uses the word positions that
    // WriteCODE left in layout and patches operands already in the output.
    if (refs.empty()) {
        return 0;
    }
    std::vector<std::pair<size_t, const CodeRef*>> at;
    for (const CodeRef& r : refs) {
        at.emplace_back(layout.codeWords[r.code] + r.at, &r);
    }
    // Orders the references by file offset, which may differ from the order in the description.
    // The distances below would turn negative without it.
    std::sort(at.begin(), at.end());
    // Keeps the top bit of the distance field clear: 28 bits allow up to 2^27 - 1 = 134217727
    // bytes, and 29 bits up to 2^28 - 1.
    const int64_t limit = distanceBits >= 32 ? INT32_MAX : (int64_t{1} << (distanceBits - 1)) - 1;
    for (size_t k = 0; k < at.size(); k++) {
        // The last reference gets 0. Instructions at 100, 140 and 200 get the distances 40, 60 and
        // 0, and the function returns 100.
        const int64_t distance = k + 1 < at.size() ? static_cast<int64_t>(at[k + 1].first - at[k].first) : 0;
        if (distance > limit) {
            Fail(at[k].second->path, "the next reference of " + what + " is too far away for its chain");
        }
        const CodeRef& r = *at[k].second;
        const uint32_t operand = d.byteCode.code[r.code].words[r.at / 4 + 1];
        // The operand lies 4 bytes after its instruction. With keep 0xF0000000, an operand of
        // 0xA0000001 and a distance of 40 give 0xA0000028: the flags stay and the old low bits are
        // replaced.
        w.Patch32(at[k].first + 4, (operand & keep) | (static_cast<uint32_t>(distance) & ~keep));
    }
    return static_cast<uint32_t>(at.front().first);
}

}  // namespace

// The order of the calls matters: references are checked against the code entries, so those come
// first. The map of used instructions lives through all the steps, so that a clash between any two
// of them is found.
void ParseByteCode(JsonObject& top, Description& d)
{
    std::map<std::pair<size_t, uint32_t>, std::string> used;
    ParseCode(top, d);
    ParseVariables(top, d, used);
    ParseFunctions(top, d, used);
    BindAssembled(d, used);
}

// Also records in layout where each entry's words begin. WriteVARI and WriteFUNC build their
// chains from these positions and must run later.
void WriteCODE(Writer& w, const Description& d, Layout& layout)
{
    const ByteCode& b = d.byteCode;
    if (!b.codeAsked) {
        return;
    }
    size_t chunk = w.BeginChunk("CODE");
    w.U32(static_cast<uint32_t>(b.code.size()));
    std::vector<size_t> offsets;
    for (size_t i = 0; i < b.code.size(); i++) {
        // Reserves a word per entry, filled in with the entry's file offset once that is known.
        offsets.push_back(w.Reserve32());
    }
    // Sub-functions keep the 0 in the newer layout. It is not used as a position: their fields are
    // taken from the parent, and ParseRefs refuses references to them.
    layout.codeWords.assign(b.code.size(), 0);
    auto writeWords = [&w](const CodeEntry& e) {
        for (uint32_t word : e.words) {
            w.U32(word);
        }
    };
    if (!NewerLayout(d)) {
        // Older layout: name, byte length, the byte code inline.
        for (size_t i = 0; i < b.code.size(); i++) {
            const CodeEntry& e = b.code[i];
            w.Patch32(offsets[i], static_cast<uint32_t>(w.Pos()));
            w.Text(e.name);
            w.U32(static_cast<uint32_t>(4 * e.words.size()));
            // Taken after the length is written, so that it is the position of the first
            // instruction word.
            layout.codeWords[i] = w.Pos();
            writeWords(e);
        }
    } else {
        // Newer layout: the byte code of every entry first, then the
        // entries, each pointing at its code relative to its own field.
        for (size_t i = 0; i < b.code.size(); i++) {
            if (b.code[i].parent < 0) {
                layout.codeWords[i] = w.Pos();
                writeWords(b.code[i]);
            }
        }
        for (size_t i = 0; i < b.code.size(); i++) {
            const CodeEntry& e = b.code[i];
            const bool sub = e.parent >= 0;
            // A sub-function gives the length and position of its parent's words, and its own
            // entry offset says where it starts in them.
            const size_t owner = sub ? static_cast<size_t>(e.parent) : i;
            w.Patch32(offsets[i], static_cast<uint32_t>(w.Pos()));
            w.Text(e.name);
            w.U32(static_cast<uint32_t>(4 * b.code[owner].words.size()));
            w.U16(static_cast<uint16_t>(e.locals));
            // Arguments fill the low 13 bits and flags the top 3: 2 arguments with flags 1 give
            // 0x2002.
            w.U16(static_cast<uint16_t>(e.arguments | (e.flags << 13)));
            // w.Pos() is still the position of this field, as nothing of it is written yet. The
            // code lies before the entries, so the distance is negative: code at 1000 and the
            // field at 1500 give -500.
            w.I32(static_cast<int32_t>(static_cast<int64_t>(layout.codeWords[owner]) - static_cast<int64_t>(w.Pos())));
            w.U32(sub ? e.entry : 0);
        }
    }
    w.EndChunk(chunk);
}

// Writes the records and, through WriteChain, also changes operands in the code chunk written
// earlier. Nothing is written if no variables were asked for, while a request with no records
// still gives a chunk.
void WriteVARI(Writer& w, const Description& d, Layout& layout)
{
    const ByteCode& b = d.byteCode;
    if (!b.variablesAsked) {
        return;
    }
    const bool newer = NewerLayout(d);
    size_t chunk = w.BeginChunk("VARI");
    if (newer) {
        w.I32(b.globals);
        w.I32(b.instances);  // the runner reads 0 as 2
        w.I32(b.locals);
    }
    for (const VariableRecord& v : b.variables) {
        w.Text(v.name);
        if (newer) {
            w.I32(v.kind);
            w.I32(v.slot);
        }
        w.U32(static_cast<uint32_t>(v.refs.size()));
        // The mask and the bit count passed below must match: 0xF0000000 leaves 28 bits for the
        // distance and 0xE0000000 leaves 29.
        const uint32_t keep = newer ? 0xF0000000u : 0xE0000000u;
        w.U32(WriteChain(w, d, layout, v.refs, keep, newer ? 28 : 29, "variable " + v.name));
    }
    w.EndChunk(chunk);
}

void WriteFUNC(Writer& w, const Description& d, Layout& layout)
{
    const ByteCode& b = d.byteCode;
    if (!b.functionsAsked) {
        return;
    }
    const bool newer = NewerLayout(d);
    size_t chunk = w.BeginChunk("FUNC");
    // Only the newer layout starts with a count of the functions. The older one goes straight to
    // the records.
    if (newer) {
        w.U32(static_cast<uint32_t>(b.functions.size()));
    }
    for (const FunctionRecord& f : b.functions) {
        w.Text(f.name);
        w.U32(static_cast<uint32_t>(f.refs.size()));
        // A keep of 0 gives the whole operand to the distance, so nothing of its earlier value
        // remains.
        w.U32(WriteChain(w, d, layout, f.refs, 0, 32, "function " + f.name));
    }
    if (newer) {
        // The local-variable names: a count, then per function its number
        // of names, its name and {local slot, name} pairs.
        w.U32(static_cast<uint32_t>(b.localNames.size()));
        for (const LocalNames& l : b.localNames) {
            w.U32(static_cast<uint32_t>(l.names.size()));
            w.Text(l.function);
            for (size_t k = 0; k < l.names.size(); k++) {
                // The slot is the name's place in the list, so the names must be given in slot
                // order from 0.
                w.U32(static_cast<uint32_t>(k));
                w.Text(l.names[k]);
            }
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
