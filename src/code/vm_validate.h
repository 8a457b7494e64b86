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
