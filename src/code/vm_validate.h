#pragma once
// Byte code arrives with the game data: outside input. Every stream is
// checked once at load, before anything can run it: each instruction and its
// operand inside the stream, every jump and with-block target on an
// instruction start, every function id of a call inside the tables it
// names, every variable reference and string index in range. A stream that
// fails is refused: its code entry runs as nothing, and stderr names the
// entry and the fault.
#include <cstdint>
#include <string>

// Checks length bytes of words at code, the entry's own start offset
// start. On a fault returns false and sets why to one line (without the
// entry's name) such as "the jump at byte 12 leads to byte 7, which is not
// an instruction".
bool VM_CheckStream(const uint8_t* code, int32_t length, int32_t start, std::string& why);

// What the ids and indexes of a stream are checked against.
struct VMStreamLimits {
    int builtinFunctions = 0;  // built-in function ids 0 .. builtinFunctions - 1
    int scripts = 0;           // script ids 100000 .. 100000 + scripts - 1
    int strings = 0;           // string table indexes 0 .. strings - 1
    int builtinVariables = 0;  // built-in variable indexes 0 .. builtinVariables - 1
    // True when an extension function has this index (function id - 500000).
    bool (*extensionFunctionExists)(int index) = nullptr;
};

// The limits of the loaded game: the function table, the scripts, the
// string table, the built-in variables and the extension functions.
VMStreamLimits VM_LoadedStreamLimits();

// The check against given limits (VM_CheckStream uses the loaded game's).
bool VM_CheckStream(const uint8_t* code, int32_t length, int32_t start, const VMStreamLimits& limits,
                    std::string& why);
