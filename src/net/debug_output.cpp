// The debug tag store, the debugger output buffer and the reply writer.
#include "net/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/error.h"
#include "value/console.h"

// Gathers debug tags and console text until the debugger link fetches them, and packs values into
// reply bytes. Debug_AddTag and Debug_BufferOutput fill two stores that are allocated on first use
// and keep their memory when emptied. A reader walks the tags by index and then calls
// Debug_FreeTags, while Debug_WriteOutput copies the text out and empties it in one step.
bool g_bSendDebuggerOutput = false;

namespace {

DebugTag** g_tags = nullptr;  // created on the first tag
uint16_t g_tagCapacity = 0;
uint16_t g_tagCount = 0;
bool g_tagWarned = false;

char* g_output = nullptr;  // created on the first output, always NUL-ended
uint32_t g_outputPos = 0;
// Text of up to this many bytes is stored; the NUL takes the last byte but
// one, leaving one byte spare.
constexpr uint32_t kOutputLimit = kDebugOutputSize - 2;

}  // namespace

void Debug_AddTag(int kind, const char* format, ...)
{
    if (g_tagCount >= kMaxDebugTags) {
        if (!g_tagWarned) {
            rel_csol->Output("Tag name array exceeds max length of %i per frame (reduce calls to debug_event)\n",
                             kMaxDebugTags);
            g_tagWarned = true;
        }
        return;
    }
    if (g_tags == nullptr) {
        g_tagCapacity = 64;
        g_tags = static_cast<DebugTag**>(std::calloc(g_tagCapacity, sizeof(DebugTag*)));
    } else if (g_tagCount + 1 >= g_tagCapacity) {
        // One slot is always left over: with 64 slots, the tag arriving at a count of 63 doubles
        // the array to 128. The last doubling, at a count of 4095, gives 8192, which uint16_t
        // still holds.
        const uint16_t capacity = static_cast<uint16_t>(g_tagCapacity * 2);
        auto** grown = static_cast<DebugTag**>(std::calloc(capacity, sizeof(DebugTag*)));
        std::memcpy(grown, g_tags, g_tagCount * sizeof(DebugTag*));
        std::free(g_tags);
        g_tags = grown;
        g_tagCapacity = capacity;
    }
    char text[kDebugTagTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // strdup allocates with malloc, so Debug_FreeTags uses free for the text and delete for the
    // record.
    auto* tag = new DebugTag{kind, strdup(text)};
    g_tags[g_tagCount++] = tag;
}

void Debug_FreeTags()
{
    for (int i = 0; i < g_tagCount; ++i) {
        std::free(g_tags[i]->text);
        delete g_tags[i];
        g_tags[i] = nullptr;
    }
    g_tagCount = 0;
    g_tagWarned = false;
}

int Debug_TagCount()
{
    return g_tagCount;
}

// The pointer is good only until Debug_FreeTags; an index out of range gives null.
const DebugTag* Debug_Tag(int index)
{
    return index >= 0 && index < g_tagCount ? g_tags[index] : nullptr;
}

void Debug_BufferOutput(const char* text)
{
    if (text == nullptr) return;
    if (g_output == nullptr) {
        g_output = static_cast<char*>(std::calloc(kDebugOutputSize, 1));
        g_outputPos = 0;
    }
    const size_t length = std::strlen(text);
    // At position 32760 a text of 10 bytes is dropped whole, while a later one of 6 still fits.
    if (g_outputPos + length > kOutputLimit) return;
    std::memcpy(g_output + g_outputPos, text, length);
    g_outputPos += static_cast<uint32_t>(length);
    g_output[g_outputPos] = '\0';
}

const char* Debug_OutputText()
{
    return g_output != nullptr ? g_output : "";
}

void DbgWriter::Raw(const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
}

void DbgWriter::String(const char* text)
{
    if (text == nullptr) text = "<null>";
    // The text "ab" becomes the length 3 and then three bytes, seven in all.
    const size_t n = std::strlen(text) + 1;
    U32(static_cast<uint32_t>(n));
    Raw(text, n);
}

void DbgWriter::PatchU32(size_t at, uint32_t v)
{
    // The four bytes at this offset must have been written already.
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

void Debug_WriteOutput(DbgWriter& reply)
{
    if (g_output == nullptr) {
        reply.String("");
        return;
    }
    reply.U32(g_outputPos + 1);
    reply.Raw(g_output, g_outputPos + 1);
    g_outputPos = 0;
    g_output[0] = '\0';
}

void Debug_WriteErrorMessage(DbgWriter& reply)
{
    reply.String(g_pszDebuggerErrorMsg != nullptr ? g_pszDebuggerErrorMsg : "");
    // Only the pointer is dropped; the text is not freed here.
    g_pszDebuggerErrorMsg = nullptr;
}
