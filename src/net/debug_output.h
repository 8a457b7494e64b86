#pragma once
// The debugging support that runs in every game: the per-frame store of
// debug tags that the debugger shows on its timeline, the buffer that
// collects console text for the debugger, and the pending error message.
// The debugger link reads and empties them; without a debugger they fill
// up to their limits and stay there.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Tag kinds.
enum eTagNameType : int32_t {
    eTagName_Debug = 1,     // a debug message or event text
    eTagName_SaveLoad = 2,  // a save or a queued load
};

struct DebugTag {
    int32_t kind;
    char* text;  // own copy
};

constexpr int kMaxDebugTags = 4096;
constexpr int kDebugTagTextSize = 512;
constexpr uint32_t kDebugOutputSize = 32768;

// Records a tag for the current frame (text cut to 511 bytes). With 4096
// tags stored the tag is dropped, and the first drop prints a warning.
void Debug_AddTag(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Frees every tag record; the store is empty and the warning armed again.
void Debug_FreeTags();
int Debug_TagCount();
const DebugTag* Debug_Tag(int index);

// Appends console text to the debugger output buffer; a text that does not
// fit whole (32,766 bytes in all) is dropped.
void Debug_BufferOutput(const char* text);
// The collected text so far (empty before the first output).
const char* Debug_OutputText();

// Set by the debugger link: the consoles pass their text to the buffer.
extern bool g_bSendDebuggerOutput;

// A growable little-endian byte writer for the debugger's replies.
struct DbgWriter {
    std::vector<uint8_t> bytes;

    size_t Tell() const { return bytes.size(); }
    void Raw(const void* data, size_t n);
    void U8(uint8_t v) { Raw(&v, 1); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void S32(int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void U64(uint64_t v) { Raw(&v, 8); }
    // u32 length with the NUL, the bytes and the NUL; "<null>" for none.
    void String(const char* text);
    void PatchU32(size_t at, uint32_t v);
};

// Reads a debugger request in order; reading past its end marks the
// request bad and gives 0.
struct DbgReader {
    const uint8_t* data;
    size_t length;
    size_t at = 0;
    bool bad = false;

    bool Take(void* out, size_t n)
    {
        if (bad || length - at < n) {
            bad = true;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    uint32_t U32() { uint32_t v; Take(&v, 4); return v; }
    int32_t S32() { int32_t v; Take(&v, 4); return v; }
    uint64_t U64() { uint64_t v; Take(&v, 8); return v; }
    double F64() { double v; Take(&v, 8); return v; }
    // A u32 count and that many bytes (trailing NULs dropped).
    std::string String()
    {
        const uint32_t n = U32();
        if (bad || length - at < n) {
            bad = true;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += n;
        while (!text.empty() && text.back() == '\0') text.pop_back();
        return text;
    }
};

// The collected output as u32 length + 1 and the text with its NUL, after
// which the buffer is empty; without a buffer an empty string.
void Debug_WriteOutput(DbgWriter& reply);
// The pending error message as a string, then none is pending; without one
// an empty string.
void Debug_WriteErrorMessage(DbgWriter& reply);
