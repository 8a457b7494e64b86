/*
 * Gives the game C-like file calls over files held whole in memory. fopen loads a file or starts
 * an empty one, the reads and writes then work on the record's buffer at m_cursor, and storage
 * changes only when fclose writes a writable record back. m_length counts the data, while the
 * buffer stays at least one byte larger. The cursor may stand past m_length, so the readers
 * compare with >= or clamp what is left.
 */
#include "data/qx_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

_QXFILE* NewFile()
{
    auto* file = new _QXFILE;
    file->m_pBuffer = new Buffer_Standard(1, eBuffer_Format_Grow, 1);
    return file;
}

// A record over a whole-file block of the memory manager (one zero byte
// past the data), which the buffer then owns.
_QXFILE* FileOver(uint8_t* block, int length)
{
    // The size passed is length + 1 because the block's extra zero byte counts as part of the
    // buffer; freadreal relies on it as a terminator.
    auto* file = new _QXFILE;
    file->m_pBuffer = new Buffer_Standard(block, length + 1, eBuffer_Format_Grow, 1, true);
    file->m_length = length;
    return file;
}

// Makes room for the file to be end bytes long, keeping one zero byte past
// it; false when that passes the largest buffer.
bool Reserve(_QXFILE* file, int64_t end)
{
    if (end + 1 > IBuffer::kMaxSize) return false;
    const int64_t size = file->m_pBuffer->Size();
    if (end + 1 <= size) return true;
    // Doubling keeps a run of small writes from resizing each time. With size 100 and end 100, 101
    // bytes are needed and the buffer becomes 200.
    const int64_t grown = std::min<int64_t>(std::max(size * 2, end + 1), IBuffer::kMaxSize);
    file->m_pBuffer->Resize(static_cast<int>(grown));
    // Resize reports nothing here, so the size is read again to see whether it worked.
    return file->m_pBuffer->Size() >= end + 1;
}

// Copies count bytes in at the cursor, extending the file; the bytes
// written.
int WriteAtCursor(_QXFILE* file, const void* bytes, int count)
{
    if (file == nullptr || bytes == nullptr || count <= 0) return 0;
    const int64_t end = static_cast<int64_t>(file->m_cursor) + count;
    if (!Reserve(file, end)) return 0;
    std::memcpy(file->m_pBuffer->Data() + file->m_cursor, bytes, static_cast<size_t>(count));
    file->m_cursor = static_cast<int>(end);
    // Overwriting inside the file must not shorten it: with length 10, 3 bytes written at cursor 4
    // leave the cursor at 7 and the length at 10.
    file->m_length = std::max(file->m_length, file->m_cursor);
    return count;
}

void FreeFile(_QXFILE* file)
{
    QXStrFree(file->m_pName);
    delete file->m_pBuffer;
    delete file;
}

}  // namespace

// Copies the bytes, so the caller keeps its own memory. Null bytes or a length of 0 or less give
// an empty record.
_QXFILE* QXFile_FromBytes(const void* bytes, int length)
{
    _QXFILE* file = NewFile();
    if (length > 0 && bytes != nullptr) {
        WriteAtCursor(file, bytes, length);
        // The write left the cursor at the end; reading has to start at the first byte.
        file->m_cursor = 0;
    }
    return file;
}

// The mode letters are looked for anywhere in the string. The bundle is tried before the save
// area. A plain "r" gives null when neither has the file, whereas "r+" and "a" then start an empty
// one; "w" without "r" or "a" loads nothing.
_QXFILE* LoadSave::fopen(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;

    _QXFILE* file = nullptr;
    if (read || append) {
        int length = 0;
        uint8_t* block = ReadBundleFile(name, &length);
        if (block == nullptr) block = ReadSaveFile(name, &length);
        if (block != nullptr) {
            file = FileOver(block, length);
            // Skips a UTF-8 byte order mark. It stays in the data and in m_length, so ftell starts
            // at 3 and writing the file back keeps it.
            if (text && length > 2 && block[0] == 0xEF && block[1] == 0xBB && block[2] == 0xBF) file->m_cursor = 3;
        }
    }
    if (write || append || plus) {
        if (file == nullptr) {
            file = NewFile();
        } else if (append) {
            file->m_cursor = file->m_length;
        }
        // fclose needs the name to write the file, so it is kept just for writable records.
        file->m_pName = QXStrDup(name);
        file->m_writable = true;
    }
    if (file != nullptr) file->m_text = text;
    return file;
}

// The record is freed even when writing fails, so the pointer must not be used afterwards. False
// means a null file or a failed write.
bool LoadSave::fclose(_QXFILE* file)
{
    if (file == nullptr) return false;
    bool written = true;
    if (file->m_writable && file->m_pName != nullptr) {
        written = WriteFile(file->m_pName, file->m_pBuffer->Data(), file->m_length);
        // The game has no way to learn of it, so at least the user does.
        if (!written) std::fprintf(stderr, "Could not write the file %s: its data is lost\n", file->m_pName);
    }
    FreeFile(file);
    return written;
}

int LoadSave::ftell(_QXFILE* file)
{
    return file != nullptr ? file->m_cursor : 0;
}

int LoadSave::fseek(_QXFILE* file, int offset, int origin)
{
    if (file == nullptr) return 0;
    int64_t cursor = file->m_cursor;
    switch (origin) {
        case 0:
            cursor = offset;
            break;
        case 1:
            cursor += offset;
            break;
        case 2:
            // From the end, the offset counts backwards: length 10 and offset 3 give 7, and a
            // negative offset gives the end itself.
            cursor = file->m_length - std::clamp(offset, 0, file->m_length);
            break;
        default:
            break;
    }
    // The upper limit is the buffer maximum, not m_length, so a seek may go past the data.
    file->m_cursor = static_cast<int>(std::clamp<int64_t>(cursor, 0, IBuffer::kMaxSize - 1));
    return file->m_cursor;
}

bool LoadSave::qxfeof(_QXFILE* file)
{
    return file == nullptr || file->m_cursor >= file->m_length;
}

bool LoadSave::qxfeoln(_QXFILE* file)
{
    // Covers null and the end of the file, which counts as a line end, before a byte is read.
    if (qxfeof(file)) return true;
    const uint8_t c = file->m_pBuffer->Data()[file->m_cursor];
    return c == '\r' || c == '\n';
}

int LoadSave::fgetc(_QXFILE* file)
{
    if (file == nullptr) return -1;
    if (file->m_cursor >= file->m_length) {
        // Reading at the end still advances the cursor by one, so ftell can exceed the length.
        fseek(file, 1, 1);
        return -1;
    }
    // The byte is sign-extended: 0xE9 gives -23, and 0xFF gives -1 just like the end of the file,
    // so use qxfeof to tell them apart.
    return static_cast<int8_t>(file->m_pBuffer->Data()[file->m_cursor++]);
}

// Returns the characters converted, without the white space skipped before them: "  12.5x" gives 4
// and leaves the cursor at 6. Without a number it returns 0, but the white space stays skipped.
int LoadSave::freadreal(_QXFILE* file, double* number)
{
    if (number != nullptr) *number = 0.0;
    if (file == nullptr) return 0;
    const uint8_t* data = file->m_pBuffer->Data();
    while (file->m_cursor < file->m_length && std::isspace(data[file->m_cursor])) ++file->m_cursor;
    if (file->m_cursor >= file->m_length) return 0;
    // The byte past the file is zero, so the conversion stops there.
    const char* start = reinterpret_cast<const char*>(data + file->m_cursor);
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    const int count = static_cast<int>(end - start);
    if (count > 0 && number != nullptr) *number = value;
    file->m_cursor += count;
    return count;
}

// Returns bytes, not items as the C function does: size 4 and count 2 with 6 bytes left give 6.
int LoadSave::fread(void* memory, int size, int count, _QXFILE* file)
{
    if (file == nullptr || memory == nullptr || size <= 0 || count <= 0) return 0;
    const int64_t wanted = static_cast<int64_t>(size) * count;
    const int64_t left = std::max<int64_t>(file->m_length - static_cast<int64_t>(file->m_cursor), 0);
    const int got = static_cast<int>(std::min(wanted, left));
    if (got > 0) std::memcpy(memory, file->m_pBuffer->Data() + file->m_cursor, static_cast<size_t>(got));
    file->m_cursor += got;
    return got;
}

int LoadSave::fwrite(const void* memory, int size, int count, _QXFILE* file)
{
    if (size <= 0 || count <= 0) return 0;
    // The product is taken in 64 bits and checked before the cast to int, which it could otherwise
    // overflow.
    const int64_t bytes = static_cast<int64_t>(size) * count;
    if (bytes > IBuffer::kMaxSize) return 0;
    return WriteAtCursor(file, memory, static_cast<int>(bytes));
}

int LoadSave::fputs(_QXFILE* file, const char* text)
{
    if (file == nullptr || text == nullptr || text[0] == '\0') return 0;
    // Text files always get CR LF line ends.
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        // A line feed already preceded by a carriage return is left alone: "a\nb\r\n" becomes 6
        // bytes, and that is the count returned. Testing c == text first avoids reading before the
        // string.
        if (*c == '\n' && (c == text || c[-1] != '\r')) out += '\r';
        out += *c;
    }
    if (out.size() > static_cast<size_t>(IBuffer::kMaxSize)) return 0;
    return WriteAtCursor(file, out.data(), static_cast<int>(out.size()));
}
