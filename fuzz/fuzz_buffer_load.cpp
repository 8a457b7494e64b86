// Feeds arbitrary bytes to the buffer loads as a game takes a file or a
// base64 text into a buffer. The first byte chooses the load and the
// existing buffer's format and alignment, the next four that buffer's size,
// the source offset, the length and the destination offset, and from the
// seventh byte on the input is the file or the text:
//   mode 0  buffer_load: the file into a new buffer;
//   mode 1  buffer_load_partial: part of the file into an existing buffer;
//   mode 2  buffer_base64_decode: the text into a new buffer;
//   mode 3  buffer_base64_decode_ext: the text into an existing buffer.
// The loaded buffer is then read value after value from its start, the
// types taken in turn from the input's bytes from the sixth on, as a game
// reads what it loaded; every text read is read whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/buffer.h"
#include "value/console.h"
#include "value/rvalue.h"

#include "game_folder.h"

namespace {

// A small signed number from one byte: mostly in range, sometimes far out.
int Small(uint8_t byte)
{
    if (byte == 0xFF) return -1;
    if (byte == 0xFE) return INT32_MAX;
    if (byte == 0xFD) return INT32_MIN;
    return static_cast<int8_t>(byte) * 3;
}

// Reads up to 64 values; the types come from `types` in turn.
void ReadBack(IBuffer& buffer, const uint8_t* types, size_t count)
{
    if (buffer.Size() < 0 || buffer.Tell() < 0 || buffer.Tell() > buffer.Size()) std::abort();
    if (buffer.Size() > 0 && buffer.Data() == nullptr) std::abort();
    buffer.Seek(eBuffer_Seek_Start, 0);
    RValue value;
    SET_Undefined(&value);
    for (size_t i = 0; i < 64; ++i) {
        const auto type = static_cast<eBuffer_Type>(types[i % count] % 13 + 1);
        if (buffer.Read(type, &value) < 0) break;
        if (value.kind == VALUE_STRING && value.pRefString != nullptr && value.pRefString->get() != nullptr)
            (void)std::strlen(value.pRefString->get());
    }
    FREE_RValue(&value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_buffer_load");
    if (size < 7) return 0;
    const uint8_t choice = data[0];
    static const eBuffer_Format kFormats[] = {eBuffer_Format_Fixed, eBuffer_Format_Grow, eBuffer_Format_Wrap,
                                              eBuffer_Format_Fixed};
    const eBuffer_Format format = kFormats[(choice >> 2) & 3];
    const int alignment = 1 << ((choice >> 4) & 3);
    const int existingSize = data[1];
    const int srcOffset = Small(data[2]);
    const int length = Small(data[3]);
    const int destOffset = Small(data[4]);
    const uint8_t* body = data + 7;
    const size_t bodySize = size - 7;

    std::unique_ptr<IBuffer> buffer;
    switch (choice & 3) {
        case 0:
            folder.Write("saved.bin", body, bodySize);
            buffer = std::make_unique<Buffer_Standard>();
            if (!buffer->Load("saved.bin", 0, -1, 0)) std::abort();
            break;
        case 1:
            folder.Write("saved.bin", body, bodySize);
            buffer = std::make_unique<Buffer_Standard>(existingSize, format, alignment);
            if (!buffer->Load("saved.bin", srcOffset, length, destOffset)) std::abort();
            break;
        case 2: {
            const std::string text(reinterpret_cast<const char*>(body), bodySize);
            buffer = std::make_unique<Buffer_Standard>();
            (void)buffer->Base64decode(text.c_str(), 0, -1);
            break;
        }
        default: {
            const std::string text(reinterpret_cast<const char*>(body), bodySize);
            buffer = std::make_unique<Buffer_Standard>(existingSize, format, alignment);
            (void)buffer->Base64decode(text.c_str(), destOffset, length);
            break;
        }
    }
    ReadBack(*buffer, data + 5, size - 5);
    return 0;
}
