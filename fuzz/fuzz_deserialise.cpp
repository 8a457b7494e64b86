// Feeds arbitrary bytes to the reader of the saved form of values
// (RValue::DeSerialise), as a game reads values back from a buffer it
// loaded. The first byte chooses the buffer's format (fixed, grow or wrap)
// and its alignment; the rest is the buffer's content, read value after
// value from the start until a value is refused or the data is used up.
// Every value read is walked (each text and every cell touched), must
// write a form that reads back and writes the same bytes again, and is
// released; anything else stops the run (abort).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/buffer.h"
#include "value/console.h"
#include "value/rvalue.h"

namespace {

// Reads every byte the value holds, so the address checks see them.
void Touch(const RValue& value)
{
    switch (value.kind) {
        case VALUE_STRING:
            if (value.pRefString == nullptr || value.pRefString->get() == nullptr) std::abort();
            (void)std::strlen(value.pRefString->get());
            break;
        case VALUE_ARRAY: {
            const RefDynamicArrayOfRValue* array = value.pRefArray;
            if (array == nullptr || array->rowCount < 0) std::abort();
            for (int r = 0; r < array->rowCount; ++r) {
                const ArrayRow& row = array->rows[r];
                if (row.length < 0 || (row.length > 0 && row.cells == nullptr)) std::abort();
                for (int c = 0; c < row.length; ++c) Touch(row.cells[c]);
            }
            break;
        }
        default:
            break;
    }
}

std::vector<uint8_t> Written(const IBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

// The saved form of a value, in a fresh grow buffer; false when the form
// cannot hold the whole value (it says so on stderr).
bool Save(const RValue& value, std::vector<uint8_t>* bytes)
{
    Buffer_Standard buffer;
    if (!value.Serialise(&buffer)) return false;
    *bytes = Written(buffer);
    return true;
}

// A value whose form was written whole reads back from that form, and the
// value read writes the same bytes.
void CheckRoundTrip(const RValue& value)
{
    std::vector<uint8_t> first;
    if (!Save(value, &first)) return;
    Buffer_Standard buffer(static_cast<int>(first.size()), eBuffer_Format_Fixed, 1);
    if (!first.empty()) std::memcpy(buffer.Data(), first.data(), first.size());
    RValue back;
    SET_Undefined(&back);
    if (!back.DeSerialise(&buffer) || buffer.Tell() != static_cast<int>(first.size())) std::abort();
    std::vector<uint8_t> second;
    if (!Save(back, &second) || second != first) std::abort();
    FREE_RValue(&back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    if (size == 0) return 0;
    static const eBuffer_Format kFormats[] = {eBuffer_Format_Fixed, eBuffer_Format_Grow, eBuffer_Format_Wrap,
                                              eBuffer_Format_Fixed};
    const eBuffer_Format format = kFormats[data[0] & 3];
    const int alignment = 1 << ((data[0] >> 2) & 3);
    const int length = static_cast<int>(size - 1);
    Buffer_Standard buffer(length, format, alignment);
    if (length > 0) std::memcpy(buffer.Data(), data + 1, static_cast<size_t>(length));

    // Every value takes at least 4 bytes, so this many reads use up any
    // data; a wrap buffer would otherwise go round for ever.
    const int reads = length / 4 + 1;
    for (int i = 0; i < reads && buffer.Tell() < buffer.UsedSize(); ++i) {
        RValue value;
        SET_Undefined(&value);
        const bool read = value.DeSerialise(&buffer);
        if (!read && value.kind != VALUE_UNDEFINED) std::abort();
        Touch(value);
        if (read) CheckRoundTrip(value);
        FREE_RValue(&value);
        if (!read) break;
    }
    return 0;
}
