#include "data/buffer_record.h"

#include "data/buffer.h"
#include "value/rvalue.h"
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
    bool ok = buffer->Read(type, &value) == 0;
    // Integer types come back as int32 (s8 to s32) or int64 (u32, u64) values.
    switch (KIND_RValue(&value)) {
    case VALUE_REAL: *v = value.val; break;
    case VALUE_INT32: *v = value.v32; break;
    case VALUE_INT64: *v = static_cast<double>(value.v64); break;
    default: ok = false; break;
    }
    if (!ok) *v = 0.0;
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

bool Record_ReadS32(IBuffer* buffer, int32_t* v)
{
    double d = 0.0;
    const bool ok = ReadNumber(buffer, eBuffer_S32, &d);
    *v = static_cast<int32_t>(d);
    return ok;
}

bool Record_ReadU32(IBuffer* buffer, uint32_t* v)
{
    double d = 0.0;
    const bool ok = ReadNumber(buffer, eBuffer_U32, &d);
    *v = static_cast<uint32_t>(d);
    return ok;
}

bool Record_ReadS16(IBuffer* buffer, int16_t* v)
{
    double d = 0.0;
    const bool ok = ReadNumber(buffer, eBuffer_S16, &d);
    *v = static_cast<int16_t>(d);
    return ok;
}

bool Record_ReadF32(IBuffer* buffer, float* v)
{
    double d = 0.0;
    const bool ok = ReadNumber(buffer, eBuffer_F32, &d);
    *v = static_cast<float>(d);
    return ok;
}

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
