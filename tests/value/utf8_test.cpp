// Tests of the UTF-8 text helpers. Encoding and decoding of the
// whole Basic Multilingual Plane are checked against glibc's iconv; the
// surrogate codes, which iconv rejects, against the table that
// tests/value/gen/gen_utf8.py writes with Python's "surrogatepass".
#include "value/utf8.h"

#include <gtest/gtest.h>

#include <ostream>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bytes of one character, for messages.
std::string HexBytes(const std::string& bytes)
{
    std::string out;
    char text[4];
    for (unsigned char c : bytes) {
        std::snprintf(text, sizeof text, "%02X", c);
        out += text;
    }
    return out;
}

std::string Encode(unsigned code)
{
    char buffer[8] = {};
    char* cursor = buffer;
    utf8_add_char(&cursor, code);
    return std::string(buffer, cursor);
}

// Checks one code against its reference bytes: encoding, size, decoding.
void CheckCode(unsigned code, const std::string& reference)
{
    SCOPED_TRACE(testing::Message() << "code " << std::hex << code << " bytes " << HexBytes(reference));
    ASSERT_EQ(HexBytes(Encode(code)), HexBytes(reference));
    ASSERT_EQ(utf8_char_size(code), static_cast<int>(reference.size()));
    std::string text = reference + '\0' + "z";
    ASSERT_EQ(utf8_get_char(text.c_str()), code);
    const char* cursor = text.c_str();
    ASSERT_EQ(utf8_extract_char(&cursor), code);
    ASSERT_EQ(cursor - text.c_str(), static_cast<long>(reference.size()));
    char* mutableCursor = text.data();
    ASSERT_EQ(utf8_extract_char(&mutableCursor), code);
    ASSERT_EQ(mutableCursor - text.data(), static_cast<long>(reference.size()));
    if (code != 0) {
        ASSERT_EQ(utf8_strlen(text.c_str()), 1);
    }
}

TEST(Utf8Plane, AgreesWithIconvOverBasicMultilingualPlane)
{
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << std::strerror(errno);
    int checked = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        char in[2] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
        char out[8];
        char* inp = in;
        char* outp = out;
        size_t inLeft = 2, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the state
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        ASSERT_NE(r, static_cast<size_t>(-1)) << "iconv failed for " << std::hex << code;
        ASSERT_EQ(inLeft, 0u);
        CheckCode(code, std::string(out, outp));
        if (HasFatalFailure()) break;
        ++checked;
    }
    iconv_close(cd);
    EXPECT_EQ(checked, 0x10000 - 0x800);
}

TEST(Utf8Plane, SurrogatesUseThePlainThreeByteForm)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/utf8_surrogates.txt");
    ASSERT_TRUE(in.is_open());
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string codeHex, bytesHex;
        fields >> codeHex >> bytesHex;
        std::string bytes;
        for (size_t i = 0; i + 1 < bytesHex.size(); i += 2) {
            bytes += static_cast<char>(std::stoul(bytesHex.substr(i, 2), nullptr, 16));
        }
        CheckCode(static_cast<unsigned>(std::stoul(codeHex, nullptr, 16)), bytes);
        if (HasFatalFailure()) break;
        ++checked;
    }
    EXPECT_EQ(checked, 0x800);
}

TEST(Utf8Codec, SectionExamples)
{
    EXPECT_EQ(utf8_get_char("\xC3\xA9"), 0xE9);
    const char* p = "\xC3\xA9";
    EXPECT_EQ(utf8_extract_char(&p), 0xE9);
    EXPECT_EQ(*p, '\0');
    const char* q = "\xE2\x82\xAC";
    EXPECT_EQ(utf8_extract_char(&q), 0x20AC);
    EXPECT_EQ(*q, '\0');
    EXPECT_EQ(Encode(0x20AC), "\xE2\x82\xAC");
    // Only the low 16 bits are encoded.
    EXPECT_EQ(Encode(0x1F600), Encode(0xF600));
    EXPECT_EQ(Encode(0x1F600), "\xEF\x98\x80");
    EXPECT_EQ(utf8_char_size(0x1F600), 3);
    EXPECT_EQ(utf8_char_size(0x10041), 1);
    EXPECT_EQ(utf8_char_size(0x107FF), 2);
    EXPECT_EQ(Encode(0x10041), "A");
}

TEST(Utf8Codec, CursorWritesConsecutively)
{
    char buffer[32] = {};
    char* cursor = buffer;
    for (unsigned code : {0x41u, 0xE9u, 0x20ACu, 0x7FFu, 0x800u}) utf8_add_char(&cursor, code);
    EXPECT_EQ(cursor - buffer, 1 + 2 + 3 + 2 + 3);
    EXPECT_EQ(utf8_strlen(buffer), 5);
    const char* read = buffer;
    for (unsigned code : {0x41u, 0xE9u, 0x20ACu, 0x7FFu, 0x800u}) EXPECT_EQ(utf8_extract_char(&read), code);
    EXPECT_EQ(read, cursor);
}

struct Decoding {
    const char* bytes;
    unsigned code;
    int length;
};

// Test names show the bytes in hex rather than the struct's raw memory.
void PrintTo(const Decoding& d, std::ostream* os)
{
    for (const char* p = d.bytes; *p != 0; ++p) *os << std::hex << (static_cast<unsigned>(*p) & 0xFF) << ' ';
    *os << "-> " << d.code;
}

class Utf8Malformed : public ::testing::TestWithParam<Decoding> {};

TEST_P(Utf8Malformed, DecodesByTheLeadByteRule)
{
    const Decoding& d = GetParam();
    EXPECT_EQ(utf8_get_char(d.bytes), d.code);
    const char* cursor = d.bytes;
    EXPECT_EQ(utf8_extract_char(&cursor), d.code);
    EXPECT_EQ(cursor - d.bytes, d.length);
}

// No validation: whatever the lead byte rule gives.
INSTANTIATE_TEST_SUITE_P(Utf8LeadByteRule, Utf8Malformed, ::testing::Values(
    Decoding{"\x80" "A", 0x01, 2},            // lone continuation, bit 5 clear: 2-byte form
    Decoding{"\x9F" "o", 0x7EF, 2},
    Decoding{"\xA0\x80\x80", 0x0000, 3},      // continuation with bit 5 set: 3-byte form
    Decoding{"\xBF\xBF\xBF", 0xFFFF, 3},
    Decoding{"\xC0\x80", 0x0000, 2},          // overlong zero
    Decoding{"\xC1\xBF", 0x7F, 2},            // overlong
    Decoding{"\xE0\x80\x80", 0x0000, 3},
    Decoding{"\xEF\xBF\xBF", 0xFFFF, 3},
    Decoding{"\xF0\x9F\x98\x80", 0x07D8, 3},  // 4-byte form read as 3 bytes, masked
    Decoding{"\xF4\x8F\xBF\xBF", 0x43FF, 3},
    Decoding{"\xFF\xFF\xFF", 0xFFFF, 3},
    Decoding{"\xC3" "A", 0xC1, 2},            // second byte not a continuation
    Decoding{"\xC3\xE9", 0xE9, 2},
    // The mend: a continuation byte that would be the terminating zero is
    // not read past; the character ends at the zero.
    Decoding{"\xC3", 0xC0, 1},
    Decoding{"\xE2", 0x2000, 1},
    Decoding{"\xE2\x82", 0x2080, 2},
    Decoding{"\x80", 0x00, 1},
    Decoding{"\xA5", 0x5000, 1},
    Decoding{"\xF0\x9F", 0x07C0, 2}));

TEST(Utf8Mend, TruncatedSequenceStopsAtTerminator)
{
    // Bytes after the terminating zero that an unmended decoder would take as
    // continuation bytes.
    const char text[] = {'a', '\xE2', '\0', '\x82', '\xAC', '\0'};
    EXPECT_EQ(utf8_strlen(text), 2);
    const char* cursor = text;
    EXPECT_EQ(utf8_extract_char(&cursor), 'a');
    EXPECT_EQ(utf8_extract_char(&cursor), 0x2000);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(*cursor, '\0');

    const char two[] = {'\xC3', '\0', '\xA9', '\0'};
    EXPECT_EQ(utf8_strlen(two), 1);
    EXPECT_EQ(utf8_get_char(two), 0xC0);

    const char three[] = {'x', '\xE2', '\x82', '\0', '\xAC', '\0'};
    EXPECT_EQ(utf8_strlen(three), 2);
    cursor = three + 1;
    EXPECT_EQ(utf8_extract_char(&cursor), 0x2080);
    EXPECT_EQ(cursor, three + 3);
}

TEST(Utf8Mend, TruncatedSequenceAtEndOfAllocation)
{
    // Exactly sized heap blocks: reading one byte too far is an
    // AddressSanitizer error in the sanitizer build.
    for (const char* bytes : {"\xE2", "\xE2\x82", "\xC3", "\xF0\x9F\x98", "ab\xEF"}) {
        const size_t n = std::strlen(bytes) + 1;
        std::unique_ptr<char[]> block(new char[n]);
        std::memcpy(block.get(), bytes, n);
        const int length = utf8_strlen(block.get());
        EXPECT_GE(length, 1);
        EXPECT_EQ(utf8_strncmp(block.get(), block.get(), 10), 0);
        EXPECT_EQ(utf8_stricmp(block.get(), block.get()), 0);
        EXPECT_EQ(utf8_strrchr(block.get(), '/', '\\'), nullptr);
        const char* cursor = block.get();
        for (int i = 0; i < length; ++i) utf8_extract_char(&cursor);
        EXPECT_EQ(cursor, block.get() + n - 1);
    }
}

TEST(Utf8Strlen, CountsCharacters)
{
    EXPECT_EQ(utf8_strlen(""), 0);
    EXPECT_EQ(utf8_strlen("abc"), 3);
    EXPECT_EQ(utf8_strlen("\xC3\xA9" "a"), 2);  // one 2-byte and one 1-byte character
    EXPECT_EQ(utf8_strlen("\xE2\x82\xAC\xC3\xA9z"), 3);
    EXPECT_EQ(utf8_strlen("\xF0\x9F\x98\x80"), 2);  // 3 bytes, then a lone 0x80
}

struct Comparison {
    const char* a;
    const char* b;
    int n;
    int result;
};

void PrintTo(const Comparison& c, std::ostream* os)
{
    *os << c.a << " | " << c.b << " | " << c.n;
}

class Utf8Strncmp : public ::testing::TestWithParam<Comparison> {};

TEST_P(Utf8Strncmp, Compares)
{
    const Comparison& c = GetParam();
    EXPECT_EQ(utf8_strncmp(c.a, c.b, c.n), c.result) << '"' << c.a << "\" \"" << c.b << "\" " << c.n;
}

INSTANTIATE_TEST_SUITE_P(Utf8Section, Utf8Strncmp, ::testing::Values(
    Comparison{"abcdef", "abcxyz", 3, 0},     // differ only after n characters
    Comparison{"abcdef", "abcxyz", 4, 'd' - 'x'},
    Comparison{"abc", "abc", 10, 0},          // end together
    Comparison{"abc", "abcd", 10, -'d'},      // different lengths, n beyond both
    Comparison{"abcd", "abc", 10, 'd'},
    Comparison{"", "", 5, 0},
    Comparison{"", "abc", 2, -'a'},
    Comparison{"abc", "", 2, 'a'},
    Comparison{"a", "b", 0, 0},
    Comparison{"abc", "xbc", -1, 'a' - 'x'},  // negative n compares the first characters
    Comparison{"abc", "abc", -1, 0},
    Comparison{"", "x", -1, -'x'},
    Comparison{"ab", "abc", 2, 0},
    Comparison{"ab", "abc", 3, -'c'},
    Comparison{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA8", 2, 0},
    Comparison{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA8", 3, 0xE9 - 0xE8},
    Comparison{"\xEF\xBF\xBF", "a", 1, 0xFFFF - 'a'},  // unsigned 16-bit codes
    Comparison{"a", "\xEF\xBF\xBF", 1, 'a' - 0xFFFF},
    Comparison{"\xE2\x82\xAC" "1", "\xE2\x82\xAC" "2", 1, 0},
    Comparison{"A", "a", 1, 'A' - 'a'}));      // case matters

class Utf8Stricmp : public ::testing::TestWithParam<Comparison> {};

TEST_P(Utf8Stricmp, ComparesIgnoringAsciiCase)
{
    const Comparison& c = GetParam();
    EXPECT_EQ(utf8_stricmp(c.a, c.b), c.result) << '"' << c.a << "\" \"" << c.b << '"';
}

INSTANTIATE_TEST_SUITE_P(Utf8Section, Utf8Stricmp, ::testing::Values(
    Comparison{"Hello", "hELLO", 0, 0},
    Comparison{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", 0, 0},
    Comparison{"", "", 0, 0},
    Comparison{"abc", "ABD", 0, 'c' - 'D'},      // the codes as decoded, not lowered
    Comparison{"A", "b", 0, 'A' - 'b'},
    Comparison{"abc", "ab", 0, 'c'},
    Comparison{"AB", "abc", 0, -'c'},
    Comparison{"@", "`", 0, '@' - '`'},          // neighbours of the letter ranges
    Comparison{"[", "{", 0, '[' - '{'},
    Comparison{"\xC3\x89", "\xC3\xA9", 0, 0xC9 - 0xE9},  // only ASCII letters fold
    Comparison{"Gr\xC3\xBC\xC3\x9F", "gR\xC3\xBC\xC3\x9F", 0, 0},
    Comparison{"x\xE2\x82\xAC", "X\xE2\x82\xAD", 0, 0x20AC - 0x20AD}));

TEST(Utf8Strrchr, FindsEitherSeparator)
{
    const char* path = "dir/sub\\file";
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), path + 7);
    EXPECT_EQ(utf8_strrchr(path, '/', '/'), path + 3);
    EXPECT_EQ(utf8_strrchr(path, 'x', 'y'), nullptr);
    EXPECT_EQ(utf8_strrchr(path, 'd', 'd'), path);
}

TEST(Utf8Strrchr, TwoByteCharacterBeforeSeparator)
{
    const char* path = "a/\xC3\xA9/b";
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), path + 4);
    const char* path2 = "\xE2\x82\xAC\\\xC3\xA9";
    EXPECT_EQ(utf8_strrchr(path2, '/', '\\'), path2 + 3);
}

TEST(Utf8Strrchr, NoFalseMatchInsideCharacter)
{
    // U+0100 is C4 80; the pair 80 'a' would decode as '!' and 80 'o' as
    // '/', but 0x80 is never the start of a character in the scan.
    const char* text = "\xC4\x80" "a";
    EXPECT_EQ(utf8_strrchr(text, '!', '!'), nullptr);
    const char* path = "x\xC4\x80o";
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), nullptr);
    EXPECT_EQ(utf8_strrchr(path, 'x', 'x'), path);
}

TEST(Utf8Strrchr, TargetZeroFindsTheEnd)
{
    const char* text = "ab\xC3\xA9";
    EXPECT_EQ(utf8_strrchr(text, 0, 0), text + 4);
    const char* empty = "";
    EXPECT_EQ(utf8_strrchr(empty, 0, 'q'), empty);
    EXPECT_EQ(utf8_strrchr(empty, 'q', 'q'), nullptr);
}

TEST(Utf8Strrchr, TargetsAreSignedBytes)
{
    const char* text = "\xC3\xA9" "A";
    // 0xE9 as a signed byte is negative and never equals a code.
    EXPECT_EQ(utf8_strrchr(text, 0xE9, 0xE9), nullptr);
    // 0x141 as a byte is 0x41, 'A'.
    EXPECT_EQ(utf8_strrchr(text, 0x141, 0x141), text + 2);
}

TEST(Utf8Strrchr, ContinuationByteAtStartIsPassed)
{
    // Stepping back over the leading 0x80 passes the start: null, even
    // though "\x80o" would decode as '/'.
    const char* text = "\x80o";
    EXPECT_EQ(utf8_strrchr(text, '/', '/'), nullptr);
}

TEST(Utf8Strrchr, MutableOverload)
{
    char path[] = "a/b/c";
    char* found = utf8_strrchr(path, '/', '\\');
    ASSERT_EQ(found, path + 3);
    *found = '\0';
    EXPECT_STREQ(path, "a/b");
}

}  // namespace
