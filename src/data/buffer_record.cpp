#include "data/buffer_record.h"

#include "data/buffer.h"
#include "value/rvalue.h"
#include "value/conversion.h"
#include "value/ref_string.h"

namespace {

void WriteNumber(IBuffer* buffer, eBuffer_Type type, double v)
{
    RValue value;
    value.val = v;
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(type, &value);
}

// A number read back; false (and 0) when the buffer ends first.
bool ReadNumber(IBuffer* buffer, eBuffer_Type type, double* v)
{
    RValue value;
    value.val = 0.0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    // Integers come back as integer kinds, floats as numbers.
    const bool ok = buffer->Read(type, &value) == 0;
    *v = ok ? QXGetReal(&value, 0) : 0.0;
    return ok;
}

// A number read back as T (converted as a cast does).
template <typename T>
bool ReadAs(IBuffer* buffer, eBuffer_Type type, T* v)
{
    double d = 0.0;
    const bool ok = ReadNumber(buffer, type, &d);
    *v = static_cast<T>(d);
    return ok;
}

}  // namespace

void Record_WriteS32(IBuffer* buffer, int32_t v) { WriteNumber(buffer, eBuffer_S32, v); }
void Record_WriteU32(IBuffer* buffer, uint32_t v) { WriteNumber(buffer, eBuffer_U32, v); }
void Record_WriteS16(IBuffer* buffer, int16_t v) { WriteNumber(buffer, eBuffer_S16, v); }
void Record_WriteF32(IBuffer* buffer, float v) { WriteNumber(buffer, eBuffer_F32, v); }
void Record_WriteF64(IBuffer* buffer, double v) { WriteNumber(buffer, eBuffer_F64, v); }
void Record_WriteFlag(IBuffer* buffer, bool v) { WriteNumber(buffer, eBuffer_S32, v ? 1.0 : 0.0); }

void Record_WriteString(IBuffer* buffer, const char* text)
{
    RValue value;
    QXCreateString(&value, text != nullptr ? text : "");
    buffer->Write(eBuffer_String, &value);
    FREE_RValue(&value);
}

bool Record_ReadS32(IBuffer* buffer, int32_t* v) { return ReadAs(buffer, eBuffer_S32, v); }
bool Record_ReadU32(IBuffer* buffer, uint32_t* v) { return ReadAs(buffer, eBuffer_U32, v); }
bool Record_ReadS16(IBuffer* buffer, int16_t* v) { return ReadAs(buffer, eBuffer_S16, v); }
bool Record_ReadF32(IBuffer* buffer, float* v) { return ReadAs(buffer, eBuffer_F32, v); }
bool Record_ReadF64(IBuffer* buffer, double* v) { return ReadNumber(buffer, eBuffer_F64, v); }

bool Record_ReadFlag(IBuffer* buffer, bool* v)
{
    int32_t n = 0;
    const bool ok = Record_ReadS32(buffer, &n);
    *v = n != 0;
    return ok;
}

bool Record_ReadString(IBuffer* buffer, std::string* text)
{
    text->clear();
    RValue value;
    value.val = 0.0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    if (buffer->Read(eBuffer_String, &value) != 0) return false;
    // Without a terminating zero the read stops at the end of the block and
    // leaves the cursor one past it.
    const bool terminated = buffer->Tell() <= buffer->Size();
    if (terminated && KIND_RValue(&value) == VALUE_STRING && value.pRefString != nullptr)
        text->assign(value.pRefString->get());
    FREE_RValue(&value);
    return terminated;
}

bool Record_ReadCount(IBuffer* buffer, int32_t* count, int minBytesEach)
{
    if (!Record_ReadS32(buffer, count)) return false;
    if (*count < 0) return false;
    const int64_t left = static_cast<int64_t>(buffer->Size()) - buffer->Tell();
    return static_cast<int64_t>(*count) * (minBytesEach > 0 ? minBytesEach : 0) <= left;
}
