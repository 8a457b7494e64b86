#pragma once
// The readable form of byte code: one instruction a line, with labels and
// comments (the syntax is in README.md, "Byte-code source"). Assembling a
// code entry gives its instruction words and the places where it names
// variables and functions; the byte-code chunk writer turns those into
// variable and function records with their reference chains.
#include <cstdint>
#include <string>
#include <vector>

namespace gamepack {

// How the runner binds the name of a variable reference.
enum class AsmScope {
    Instance,  // an instance variable slot
    Global,    // a global variable slot
    Local,     // a slot of the running function's locals
    Builtin,   // a built-in variable, looked up by name
};

// An instruction whose operand names something: the instruction's byte
// offset in the entry's words and the source line (1 = first).
struct AsmVariableUse {
    std::string name;
    AsmScope scope = AsmScope::Instance;
    uint32_t at = 0;
    int line = 0;
};

struct AsmFunctionUse {
    std::string name;
    uint32_t at = 0;
    int line = 0;
};

struct AsmProgram {
    std::vector<uint32_t> words;
    std::vector<AsmVariableUse> variables;
    std::vector<AsmFunctionUse> functions;
};

// Assembles the lines of one code entry. path names the source in messages
// ("code[2].asm: line 4: ..."); newer is set for header version 15 on, where
// bit 28 of a variable operand is a flag (before, it belongs to the chain).
// A string operand takes the index of an equal text in strings, or appends
// the text. Throws PackError (through Fail) on the first fault.
AsmProgram Assemble(const std::vector<std::string>& lines, const std::string& path, bool newer,
                    std::vector<std::string>& strings);

// The names of the runner's built-in variables: a reference to one of these
// names is bound to the built-in variable, not to a slot.
const std::vector<std::string>& BuiltinVariableNames();
bool IsBuiltinVariableName(const std::string& name);

}  // namespace gamepack
