// The string built-ins, and their block of the math area's registration.
// Texts are read with QXGetString, so numbers and other convertible values
// count in their text form; a text argument the getter rejects (it has
// reported it) or a string without text counts as the empty text. Results
// are built in a std::string first, so a result may replace an argument
// that it was made from.
#include "value/builtins_string.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "platform/locale.h"
#include "value/builtins_math.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "value/utf8.h"

namespace {

// A string record holds a 32-bit length, so no result may be longer.
constexpr uint64_t kMaxTextBytes = INT32_MAX;
// string_format's width and decimals: far beyond any real use, small enough
// that the text always fits.
constexpr int64_t kMaxFormatField = 1 << 20;

struct BlockFree {
    void operator()(char* block) const { MemoryManager::Free(block); }
};
using Block = std::unique_ptr<char, BlockFree>;

// The text form of value in a new block whose first size is capacity bytes.
Block TextForm(const RValue& value, int capacity)
{
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &value);
    return Block(buffer);
}

const char* TextArg(const RValue* args, int i)
{
    const char* text = QXGetString(args, i);
    return text != nullptr ? text : "";
}

// The own text of a string value, or null.
const char* StringRecordText(const RValue& value)
{
    return value.pRefString != nullptr ? value.pRefString->get() : nullptr;
}

void SetText(RValue& result, const std::string& text) { Builtin_SetString(&result, text.c_str()); }

const char* NextChar(const char* p)
{
    utf8_extract_char(&p);
    return p;
}

// The start of the character count characters on from p, or the terminator
// when the text ends first.
const char* SkipChars(const char* p, int64_t count)
{
    for (; count > 0 && *p != '\0'; --count) p = NextChar(p);
    return p;
}

void AppendChar(std::string& out, unsigned code)
{
    char bytes[3];
    char* end = bytes;
    utf8_add_char(&end, code);
    out.append(bytes, end);
}

// Appends the characters from begin up to end (or the terminator, with a
// null end) decoded and re-encoded.
void AppendReencoded(std::string& out, const char* begin, const char* end = nullptr)
{
    while (*begin != '\0' && (end == nullptr || begin < end)) AppendChar(out, utf8_extract_char(&begin));
}

// False, after reporting it, when a result of bytes bytes cannot be a string.
bool FitsText(const char* message, uint64_t bytes)
{
    if (bytes <= kMaxTextBytes) return true;
    Error_Show_Action(message, false);
    return false;
}

// Says once, on first use, when the environment's case tables (LC_ALL,
// LC_CTYPE or LANG) are not installed and a stand-in is used.
void NoteCaseTables()
{
    [[maybe_unused]] static const bool s_noted = [] {
        if (const char* standIn = platform::CaseTablesStandIn())
            rel_csol->Output("string_lower/string_upper: the environment's locale is not installed; using %s\n",
                             standIn);
        return true;
    }();
}

// ---- Conversions ----

void F_Real(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double value = KIND_RValue(&args[0]) == VALUE_REAL ? args[0].val : REAL_RValue_Ex(&args[0]);
    Builtin_SetReal(&result, value);
}

void F_String(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Block text(QXZVL_string(args[0]));
    Builtin_SetString(&result, text.get());
}

void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int64_t value = INT64_RValue(&args[0]);
    FREE_RValue(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = VALUE_INT64;
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    void* value = PTR_RValue(&args[0]);
    FREE_RValue(&result);
    result.v64 = 0;
    result.ptr = value;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// printf's "%*.*f" with the width total + decimals. A negative width pads on
// the right; negative decimals print none. The text is sized by a first
// pass, since a large number needs far more than any fixed buffer.
void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (args[0].kind == VALUE_STRING) {
        QXCreateString(&result, args[0].pRefString);
        return;
    }
    const double value = QXGetReal(args, 0);
    const int64_t total = QXGetInt32(args, 1);
    const int64_t decimals = QXGetInt32(args, 2);
    const int64_t width = total + decimals;
    const int64_t precision = decimals > 0 ? decimals : 0;
    if (width > kMaxFormatField || width < -kMaxFormatField || precision > kMaxFormatField) {
        Error_Show_Action("string_format : width or decimals too large", false);
        Builtin_SetString(&result, "");
        return;
    }
    const int w = static_cast<int>(width);
    const int p = static_cast<int>(precision);
    const int length = std::snprintf(nullptr, 0, "%*.*f", w, p, value);
    if (length < 0) {
        Builtin_SetString(&result, "");
        return;
    }
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%*.*f", w, p, value);
    SetText(result, text);
}

// ---- Characters and code points ----

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t code = QXGetInt32(args, 0);
    unsigned char bytes[4] = {};
    if (code < 128) {
        bytes[0] = static_cast<unsigned char>(code & 0x7F);
    } else if (code < 2048) {
        bytes[0] = static_cast<unsigned char>(0xC0 | ((code >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        bytes[0] = static_cast<unsigned char>(0xE0 | ((code >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    Builtin_SetString(&result, reinterpret_cast<const char*>(bytes));
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char bytes[2] = {static_cast<char>(QXGetInt32(args, 0) & 0xFF), '\0'};
    Builtin_SetString(&result, bytes);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, QXZVL_ord(TextArg(args, 0)));
}

// ---- Measuring and searching ----

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A string's record keeps its count, so a text read as it grows is
    // not walked again.
    if (KIND_RValue(&args[0]) == VALUE_STRING && args[0].pRefString != nullptr) {
        Builtin_SetReal(&result, args[0].pRefString->chars());
        return;
    }
    Builtin_SetReal(&result, utf8_strlen(TextArg(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, static_cast<double>(std::strlen(TextArg(args, 0))));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* substr = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    Builtin_SetReal(&result, StringPos(substr, text) + 1);
}

// Occurrences may overlap: after a match the scan goes on at the next
// character of the match, as it does after a mismatch. (Going on one byte
// after the start of a match would land inside a multi-byte character and
// misread the rest of the text.) An empty substr counts every byte.
void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* substr = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    double count = 0;
    if (*substr == '\0') {
        count = static_cast<double>(std::strlen(text));
    } else {
        const int n = utf8_strlen(substr);
        for (const char* p = text; *p != '\0'; p = NextChar(p))
            if (utf8_strncmp(p, substr, n) == 0) ++count;
    }
    Builtin_SetReal(&result, count);
}

// ---- Reading characters and bytes ----

// The bytes of up to count characters from position index, as they are.
// The copy ends early at the end of the text or at a character whose code
// is 0.
void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    const int64_t index = QXGetInt32(args, 1);
    const int64_t count = QXGetInt32(args, 2);
    const char* start = SkipChars(text, index < 1 ? 0 : index - 1);
    const char* end = start;
    for (int64_t k = 0; k < count && *end != '\0'; ++k) {
        const char* next = end;
        if (utf8_extract_char(&next) == 0) break;
        end = next;
    }
    SetText(result, std::string(start, end));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    const int64_t index = QXGetInt32(args, 1);
    const char* p = SkipChars(text, index < 1 ? 0 : index - 1);
    std::string character;
    if (*p != '\0') AppendChar(character, utf8_get_char(p));
    SetText(result, character);
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    const int64_t index = QXGetInt32(args, 1);
    const char* p = SkipChars(text, index < 1 ? 0 : index - 1);
    Builtin_SetReal(&result, *p != '\0' ? utf8_get_char(p) : -1);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    Builtin_SetReal(&result, QXZVL_StringByteAt(text, QXGetInt32(args, 1)));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string text = TextArg(args, 0);
    const int64_t index = QXGetInt32(args, 1);
    const int32_t byte = QXGetInt32(args, 2);
    if (index < 1 || index > static_cast<int64_t>(text.size()))
        Error_Show_Action("string_set_byte_at : index beyond end of string", false);
    else
        text[static_cast<size_t>(index - 1)] = static_cast<char>(byte & 0xFF);
    // Copied as a zero-terminated text: a new byte of 0 ends it there.
    Builtin_SetString(&result, text.c_str());
}

// ---- Editing ----

void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    const int64_t index = QXGetInt32(args, 1);
    const int64_t count = QXGetInt32(args, 2);
    const int64_t n = utf8_strlen(text);
    if (count <= 0 || index <= 0 || index > n) {
        Builtin_SetString(&result, text);
        return;
    }
    const int64_t removed = count < n - index + 1 ? count : n - index + 1;
    const char* start = SkipChars(text, index - 1);
    std::string out(text, start);
    AppendReencoded(out, SkipChars(start, removed));
    SetText(result, out);
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* substr = TextArg(args, 0);
    const char* text = TextArg(args, 1);
    const int64_t index = QXGetInt32(args, 2);
    const int64_t n = utf8_strlen(text);
    const int64_t before = index < 1 ? 0 : (index - 1 < n ? index - 1 : n);
    const char* split = SkipChars(text, before);
    std::string out;
    AppendReencoded(out, text, split);
    out += substr;
    AppendReencoded(out, split);
    SetText(result, out);
}

// Maps each character that the environment's tables class as upper case
// (lower) through their lower-case (upper-case) mapping.
void MapCase(RValue& result, const RValue* args, bool upper)
{
    const char* text = TextArg(args, 0);
    NoteCaseTables();
    std::string out;
    for (const char* p = text; *p != '\0';) {
        const uint32_t code = utf8_extract_char(&p);
        AppendChar(out, upper ? platform::ToUpperCase(code) : platform::ToLowerCase(code));
    }
    SetText(result, out);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) { MapCase(result, args, false); }
void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) { MapCase(result, args, true); }

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = TextArg(args, 0);
    const int32_t count = QXGetInt32(args, 1);
    std::string out;
    const uint64_t length = std::strlen(text);
    if (count > 0 && length > 0 && FitsText("string_repeat : result too long", length * static_cast<uint64_t>(count))) {
        out.reserve(length * static_cast<uint64_t>(count));
        for (int32_t i = 0; i < count; ++i) out += text;
    }
    SetText(result, out);
}

bool IsLetter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

// Keeps the ASCII letters and/or digits, each as one byte; every other
// character (letters beyond ASCII included) is dropped.
void KeepChars(RValue& result, const RValue* args, bool letters, bool digits)
{
    const char* text = TextArg(args, 0);
    std::string out;
    for (const char* p = text; *p != '\0';) {
        const unsigned code = utf8_extract_char(&p);
        if ((letters && IsLetter(code)) || (digits && IsDigit(code))) out += static_cast<char>(code);
    }
    SetText(result, out);
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    KeepChars(result, args, true, false);
}
void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) { KeepChars(result, args, false, true); }
void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    KeepChars(result, args, true, true);
}

// ---- Replacing ----

// Replaces the first occurrence of substr (every occurrence, without
// overlaps, with all set); inserted text is never scanned again. The text
// between matches, and after a single replacement the rest, is decoded and
// re-encoded; text after the last match of a replace-all, or a text without
// a match, is kept as it is.
void ReplaceText(RValue& result, const RValue* args, bool all, const char* tooLong)
{
    const char* text = TextArg(args, 0);
    const char* substr = TextArg(args, 1);
    const char* replacement = TextArg(args, 2);
    if (*text == '\0' || *substr == '\0') {
        Builtin_SetString(&result, text);
        return;
    }
    const int n = utf8_strlen(substr);
    const uint64_t replacementLength = std::strlen(replacement);
    std::string out;
    const char* rest = text;
    bool replaced = false;
    for (const char* p = text; *p != '\0';) {
        if (utf8_strncmp(p, substr, n) != 0) {
            p = NextChar(p);
            continue;
        }
        AppendReencoded(out, rest, p);
        if (!FitsText(tooLong, out.size() + replacementLength)) {
            Builtin_SetString(&result, "");
            return;
        }
        out += replacement;
        rest = p = SkipChars(p, n);
        replaced = true;
        if (!all) break;
    }
    if (replaced && !all)
        AppendReencoded(out, rest);
    else
        out += rest;
    SetText(result, out);
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceText(result, args, false, "string_replace : result too long");
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceText(result, args, true, "string_replace_all : result too long");
}

// Each # becomes a carriage return and line feed, unless a backslash comes
// right before it; the backslash pair stays as it is.
void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Block converted;
    const char* text;
    if (KIND_RValue(&args[0]) == VALUE_STRING) {
        text = StringRecordText(args[0]);
    } else {
        converted = TextForm(args[0], 1024);
        text = converted.get();
    }
    if (text == nullptr || *text == '\0') {
        QXCreateString(&result, static_cast<const char*>(nullptr));
        return;
    }
    std::string out;
    bool escaped = false;
    for (const char* p = text; *p != '\0';) {
        const unsigned code = utf8_extract_char(&p);
        if (code == '\\') {
            out += '\\';
            escaped = true;
            continue;
        }
        if (code == '#')
            out += escaped ? "#" : "\r\n";
        else
            AppendChar(out, code);
        escaped = false;
    }
    SetText(result, out);
}

}  // namespace

char* QXZVL_string(const RValue& value)
{
    return TextForm(value, 256).release();
}

int QXZVL_ord(const char* text)
{
    return text != nullptr ? utf8_get_char(text) : 0;
}

int QXZVL_StringByteAt(const char* text, int index)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) return 0;
    size_t at = 0;
    if (index > 0) at = static_cast<size_t>(index) > length ? length - 1 : static_cast<size_t>(index) - 1;
    return static_cast<signed char>(text[at]);
}

int StringPos(const char* substr, const char* text)
{
    if (substr == nullptr || text == nullptr || *substr == '\0') return -1;
    const int n = utf8_strlen(substr);
    int position = 0;
    for (const char* p = text; *p != '\0'; p = NextChar(p), ++position)
        if (utf8_strncmp(p, substr, n) == 0) return position;
    return -1;
}

void InitStringFunctions()
{
    Function_Add("real", F_Real, 1, false);
    Function_Add("string", F_String, 1, false);
    Function_Add("int64", F_Int64, 1, false);
    Function_Add("ptr", F_Ptr, 1, false);
    Function_Add("string_format", F_StringFormat, 3, false);
    Function_Add("chr", F_Chr, 1, false);
    Function_Add("ansi_char", F_AnsiChar, 1, false);
    Function_Add("ord", F_Ord, 1, false);
    Function_Add("string_length", F_StringLength, 1, false);
    Function_Add("string_pos", F_StringPos, 2, false);
    Function_Add("string_copy", F_StringCopy, 3, false);
    Function_Add("string_char_at", F_StringCharAt, 2, false);
    Function_Add("string_ord_at", F_StringOrdAt, 2, false);
    Function_Add("string_byte_length", F_StringByteLength, 1, false);
    Function_Add("string_byte_at", F_StringByteAt, 2, false);
    Function_Add("string_set_byte_at", F_StringSetByteAt, 3, false);
    Function_Add("string_delete", F_StringDelete, 3, false);
    Function_Add("string_insert", F_StringInsert, 3, false);
    Function_Add("string_lower", F_StringLower, 1, false);
    Function_Add("string_upper", F_StringUpper, 1, false);
    Function_Add("string_repeat", F_StringRepeat, 2, false);
    Function_Add("string_letters", F_StringLetters, 1, false);
    Function_Add("string_digits", F_StringDigits, 1, false);
    Function_Add("string_lettersdigits", F_StringLettersDigits, 1, false);
    Function_Add("string_replace", F_StringReplace, 3, false);
    Function_Add("string_replace_all", F_StringReplaceAll, 3, false);
    Function_Add("string_count", F_StringCount, 2, false);
    Function_Add("string_hash_to_newline", F_StringHashToNewline, 1, false);
}
