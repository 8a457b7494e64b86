#pragma once
// Typed values of the records the runner writes into buffers (saved games
// and their parts). Every value goes through the buffer's typed write and
// read, so it lands at the buffer's alignment in the buffer's byte order.
// The readers report false when the buffer ends before the value; a record
// read from a file is outside input and every reader checks that.
#include <cstdint>
#include <string>

class IBuffer;

void Record_WriteS32(IBuffer* buffer, int32_t v);
void Record_WriteU32(IBuffer* buffer, uint32_t v);
void Record_WriteS16(IBuffer* buffer, int16_t v);
void Record_WriteF32(IBuffer* buffer, float v);
void Record_WriteF64(IBuffer* buffer, double v);
// A flag is the s32 1 or 0.
void Record_WriteFlag(IBuffer* buffer, bool v);
// The text and its terminating zero; null is written as the empty text.
void Record_WriteString(IBuffer* buffer, const char* text);

bool Record_ReadS32(IBuffer* buffer, int32_t* v);
bool Record_ReadU32(IBuffer* buffer, uint32_t* v);
bool Record_ReadS16(IBuffer* buffer, int16_t* v);
bool Record_ReadF32(IBuffer* buffer, float* v);
bool Record_ReadF64(IBuffer* buffer, double* v);
// True for a value read that is not zero.
bool Record_ReadFlag(IBuffer* buffer, bool* v);
// The text up to its terminating zero; false when no zero comes before the
// end of the buffer.
bool Record_ReadString(IBuffer* buffer, std::string* text);
// A count of records that follow, each at least minBytesEach bytes long:
// false when it is negative or when that many records cannot fit in what
// is left of the buffer, so a damaged count never sizes an allocation.
bool Record_ReadCount(IBuffer* buffer, int32_t* count, int minBytesEach);
