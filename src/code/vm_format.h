#pragma once
// The byte-code format: the fields of an instruction word, the value-type
// codes, the opcode numbering and the operand sizes. The game-data loader
// walks and rewrites streams with these; the interpreter decodes with them.
//
// Instruction word (32 bits, little-endian in the stream):
//   bit 31, 29  set only in the break words (top byte 0xFF)
//   bit 30      an operand follows the word
//   bits 24-28  opcode
//   bits 20-23  second value type
//   bits 16-19  first value type (the operand's type)
//   bits 8-15   comparison kind of a compare, mode of an operator
// An instruction is 4 bytes plus, when bit 30 is set, the operand whose
// size ParamSize gives for the first type.
#include <cstdint>

constexpr uint32_t kVMOperandFlag = 0x40000000u;
constexpr int kVMOpcodeShift = 24;
constexpr uint32_t kVMOpcodeMask = 0x1Fu;
constexpr int kVMTypeShift = 16;
constexpr uint32_t kVMKindMask = 0x0000FF00u;

// Value-type codes.
enum eVM_Type : int {
    eVMT_Double = 0,
    eVMT_Float = 1,
    eVMT_Int = 2,
    eVMT_Long = 3,
    eVMT_Bool = 4,
    eVMT_Variable = 5,
    eVMT_String = 6,
    eVMT_DebugString = 7,
    eVMT_Undefined = 9,
    eVMT_Short = 15,
};

// Opcodes, in the numbering the interpreter runs.
enum eVM_Opcode : int {
    eVMI_PUSH = 0,
    eVMI_PUSHLOC = 1,
    eVMI_PUSHGLB = 2,
    eVMI_PUSHBLTN = 3,
    eVMI_PUSHI = 4,
    eVMI_POP = 5,
    eVMI_DUP = 6,
    eVMI_CONV = 7,
    eVMI_MUL = 8,
    eVMI_DIV = 9,
    eVMI_REM = 10,
    eVMI_MOD = 11,
    eVMI_ADD = 12,
    eVMI_SUB = 13,
    eVMI_AND = 14,
    eVMI_OR = 15,
    eVMI_XOR = 16,
    eVMI_NEG = 17,
    eVMI_NOT = 18,
    eVMI_SHL = 19,
    eVMI_SHR = 20,
    eVMI_SET = 21,
    eVMI_B = 22,
    eVMI_BT = 23,
    eVMI_BF = 24,
    eVMI_CALL = 25,
    eVMI_PUSHENV = 26,
    eVMI_POPENV = 27,
    eVMI_RET = 28,
    eVMI_EXIT = 29,
    eVMI_POPNULL = 30,
    eVMI_BREAK = 31,
};

inline int VMOpcode(uint32_t word)
{
    return static_cast<int>((word >> kVMOpcodeShift) & kVMOpcodeMask);
}

inline int VMFirstType(uint32_t word)
{
    return static_cast<int>((word >> kVMTypeShift) & 0xFu);
}

// Operand bytes of a value type in a stream, as the loader walks it: only
// the low four bits of the type count; types without an operand give 0.
inline int ParamSize(int type)
{
    static constexpr int kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

// Bytes of the instruction that starts with word: 4, plus its operand.
inline uint32_t VMInstructionSize(uint32_t word)
{
    return 4u + ((word & kVMOperandFlag) != 0 ? static_cast<uint32_t>(ParamSize(VMFirstType(word))) : 0u);
}
