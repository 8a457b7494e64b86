#pragma once
// The value-stack check of the load check: follows what every path through a
// stream leaves on the value stack, slot by slot, so that no instruction
// takes bytes the code made up (two 8-byte pushes) as a variable, a string
// or a with-record.
#include <cstdint>
#include <string>
#include <vector>

// Checks the stream from start (an empty stack) and every instruction no
// path from there reaches as a place where a caught throw resumes (one
// variable on the stack). starts lists every instruction's offset in order;
// operands and jump targets are already known to be inside the stream. On a
// fault returns false and sets why to one line.
bool VM_VerifyStack(const uint8_t* code, int32_t length, int32_t start, const std::vector<int32_t>& starts,
                    std::string& why);
