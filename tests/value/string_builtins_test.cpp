// The string built-ins, called through the function table with values as
// game code passes them: worked examples and edge cases on ASCII and
// multi-byte UTF-8 texts, string_format against Python's '%*.*f'
// (gen/gen_string_format.py), and the reports of bad arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "registration_check.h"
#include "value/builtins_math.h"
#include "value/builtins_string.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "value_test_support.h"

using namespace value_test;

namespace {

// The block, in registration order, with argument counts.
struct Registered {
    const char* name;
    int argCount;
};
// EveryNameReachesItsBodyInOrder takes the id of the first entry and adds the index here, so an
// entry moved, added or left out shifts the expected id of those after it.
const Registered kBlock[] = {
    {"real", 1}, {"string", 1}, {"int64", 1}, {"ptr", 1}, {"string_format", 3}, {"chr", 1}, {"ansi_char", 1},
    {"ord", 1}, {"string_length", 1}, {"string_pos", 2}, {"string_copy", 3}, {"string_char_at", 2},
    {"string_ord_at", 2}, {"string_byte_length", 1}, {"string_byte_at", 2}, {"string_set_byte_at", 3},
    {"string_delete", 3}, {"string_insert", 3}, {"string_lower", 1}, {"string_upper", 1}, {"string_repeat", 2},
    {"string_letters", 1}, {"string_digits", 1}, {"string_lettersdigits", 1}, {"string_replace", 3},
    {"string_replace_all", 3}, {"string_count", 2}, {"string_hash_to_newline", 1},
};

// Most text getters reject this value, but real reads it as 0 and string gives "undefined" without
// a report.
QXRValue Undefined() { return QXRValue(); }

// A string value whose record holds no text.
QXRValue NoText() { return QXRValue(static_cast<const char*>(nullptr)); }

// Each test starts from a freshly registered table and goes through Call, so it checks the
// registration and the argument getters along with the body.
class StringBuiltins : public testing::Test {
protected:
    // The table is cleared before registering, so records left by another test in the same process
    // cannot shift the ids or answer a lookup.
    void SetUp() override
    {
        FINALIZE_Code_Function();
        InitMathFunctions();
    }
    void TearDown() override { FINALIZE_Code_Function(); }

    // Finds name in the table and runs its body with args, as the call
    // instruction does (the running record set for the getters' messages).
    QXRValue Call(const char* name, std::vector<QXRValue> args)
    {
        // Stays undefined when the name is missing; TextOf then shows it as "<kind N>" and the
        // comparison fails too.
        QXRValue result;
        int id = -1;
        if (!Code_Function_Find(name, &id)) {
            // ADD_FAILURE is used because the ASSERT macros return without a value, which a
            // function returning QXRValue cannot do.
            ADD_FAILURE() << name << " is not in the table";
            return result;
        }
        TRoutine routine = nullptr;
        Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
        // The getters name the running built-in in their messages, and the rejected-argument test
        // looks for that name. The old pointer is put back so that nested or later code does not
        // see this record.
        RFunction* running = g_pFunction;
        g_pFunction = &the_functions[id];
        // The body gets a pointer into Call's own copy of the arguments, so whatever it does to
        // them leaves the caller's case table as it was.
        routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        g_pFunction = running;
        return result;
    }

    // Tests that loop over failing cases clear its lines before each call, so a report is matched
    // to the call that made it.
    ErrorCapture m_errors;
};

// The text of a string result; "<kind N>" for any other kind, so a wrong
// kind never passes for a text.
std::string TextOf(const RValue& v)
{
    if (KIND_RValue(&v) != VALUE_STRING) return "<kind " + std::to_string(KIND_RValue(&v)) + ">";
    // A missing record and a record without text both come out as "", so a test that must tell
    // them apart has to look at pRefString itself.
    const char* text = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
    return text != nullptr ? text : "";
}

double NumberOf(const RValue& v)
{
    // EXPECT rather than ASSERT, since the function returns a value. On a wrong kind val is still
    // read and returned, but the test has already failed.
    EXPECT_EQ(KIND_RValue(&v), VALUE_REAL);
    return v.val;
}

TEST_F(StringBuiltins, EveryNameReachesItsBodyInOrder)
{
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("real", &first));
    for (size_t i = 0; i < std::size(kBlock); ++i) {
        const Registered& r = kBlock[i];
        SCOPED_TRACE(r.name);
        // A fatal failure inside the helper would only leave the helper; the macro makes it end
        // this test as well. For index 1, "string", the expected id is first + 1.
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(first + static_cast<int>(i), r.name, r.argCount, 0));
        // Every body runs on a text and numbers and gives a result.
        std::vector<QXRValue> args = {QXRValue("a#b"), QXRValue(2), QXRValue(2)};
        // Cuts the list to the registered count: string_length gets "a#b" alone, string_pos gets
        // "a#b" and 2. A number in a text position must therefore be accepted without a report.
        args.resize(static_cast<size_t>(r.argCount));
        const QXRValue result = Call(r.name, args);
        EXPECT_NE(KIND_RValue(&result), VALUE_UNDEFINED);
    }
    EXPECT_EQ(m_errors.Messages(), std::vector<std::string>{});
}

// Each case: name, arguments, expected result (a text or a number).
struct Example {
    const char* name;
    std::vector<QXRValue> args;
    // Its kind picks the comparison: a string is compared as text, anything else as a number that
    // must come back as VALUE_REAL.
    QXRValue expected;
};

// Positions count from 1, and those outside the text are treated differently by each built-in.
// string_copy from 0 and string_char_at at -5 start at the first character, string_delete from 0
// or past the end changes nothing, string_insert puts the piece at the nearer end, and
// string_byte_at takes the nearest byte.
TEST_F(StringBuiltins, WorkedExamplesAndEdgeCases)
{
    // Bytes read back signed: "é" is C3 A9, so 0xC3 = 195 gives 195 - 256 = -61. Written bytes
    // keep the low eight bits: 0x158 becomes 0x58, "X". chr keeps 16 bits in its three-byte form:
    // 65601 is 0x10041, so 0x0041 is written as E0 81 81. Matches may overlap when counted but not
    // when replaced: "aa" is found three times in "aaaa", while replacing "aa" in "aaa" uses up
    // two letters and leaves "ba".
    const Example cases[] = {
        // Measuring: characters, not bytes.
        {"string_length", {"héllo"}, 5},
        {"string_byte_length", {"héllo"}, 6},
        {"string_length", {"a€😀"}, 4},  // a 4-byte form reads as 3 bytes and 1 more
        {"string_length", {""}, 0},
        {"string_length", {12.5}, 5},  // a number counts in its text form "12.50"
        // Searching.
        {"string_pos", {"", "abc"}, 0},
        {"string_pos", {"x", ""}, 0},
        {"string_pos", {"l", "hello"}, 3},
        {"string_pos", {"l", "héllo"}, 3},
        {"string_pos", {"€x", "a€€x"}, 3},
        {"string_pos", {"abcd", "abc"}, 0},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"", "é"}, 2},  // an empty substr counts bytes
        {"string_count", {"x", ""}, 0},
        {"string_count", {"é", "éé"}, 2},
        {"string_count", {"éé", "ééé"}, 2},
        {"string_count", {"€", "a€b€"}, 2},
        // Cutting.
        {"string_copy", {"hello", 0, 2}, "he"},
        {"string_copy", {"hello", 4, 10}, "lo"},
        {"string_copy", {"hello", 9, 2}, ""},
        {"string_copy", {"hello", 2, -1}, ""},
        {"string_copy", {"añb€c", 2, 3}, "ñb€"},
        {"string_char_at", {"héllo", 2}, "é"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"abc", -5}, "a"},
        {"string_char_at", {"a€b", 2}, "€"},
        {"string_char_at", {"", 1}, ""},
        {"string_ord_at", {"abc", 0}, 97},
        {"string_ord_at", {"", 1}, -1},
        {"string_ord_at", {"abc", 4}, -1},
        {"string_ord_at", {"a€", 2}, 8364},
        // Bytes.
        {"string_byte_at", {"é", 1}, -61},
        {"string_byte_at", {"é", 2}, -87},
        {"string_byte_at", {"abc", 9}, 99},
        {"string_byte_at", {"abc", 0}, 97},
        {"string_byte_at", {"", 1}, 0},
        {"string_set_byte_at", {"abc", 2, 88}, "aXc"},
        {"string_set_byte_at", {"abc", 2, 0x158}, "aXc"},
        {"string_set_byte_at", {"abc", 2, 0}, "a"},
        {"string_set_byte_at", {"é", 1, 0x41}, "A\xA9"},
        // Editing.
        {"string_delete", {"hello", 2, 100}, "h"},
        {"string_delete", {"hello", 0, 1}, "hello"},
        {"string_delete", {"hello", 6, 1}, "hello"},
        {"string_delete", {"hello", 2, 0}, "hello"},
        {"string_delete", {"hello", 2, 2}, "hlo"},
        {"string_delete", {"hello", 5, 1}, "hell"},  // the last character
        {"string_delete", {"ab€", 3, 5}, "ab"},
        {"string_delete", {"héllo", 2, 1}, "hllo"},
        {"string_delete", {"a€b€c", 2, 2}, "a€c"},
        {"string_insert", {"XY", "abc", 2}, "aXYbc"},
        {"string_insert", {"XY", "abc", 10}, "abcXY"},
        {"string_insert", {"XY", "abc", 0}, "XYabc"},
        {"string_insert", {"é", "a€b", 3}, "a€éb"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -1}, ""},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"é", 2}, "éé"},
        {"string_letters", {"a1 b2-é"}, "ab"},
        {"string_digits", {"a1 b2-é٣"}, "12"},
        {"string_lettersdigits", {"a1 b2-é"}, "a1b2"},
        // Case, from the environment's tables (C.UTF-8 in the tests); the
        // expected texts are Python's str.lower() and str.upper().
        {"string_lower", {"HÉLLO Wörld ΑΒΓ ЁЖ 123"}, "héllo wörld αβγ ёж 123"},
        {"string_upper", {"héllo Wörld αβγ ёж 123"}, "HÉLLO WÖRLD ΑΒΓ ЁЖ 123"},
        // Replacing.
        {"string_replace", {"aaa", "a", "b"}, "baa"},
        {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace", {"abc", "x", "y"}, "abc"},
        {"string_replace", {"", "x", "y"}, ""},
        {"string_replace", {"€€€", "€", "e"}, "e€€"},
        {"string_replace_all", {"héllo wörld", "ö", "oe"}, "héllo woerld"},
        {"string_replace_all", {"aXbXc", "X", "XX"}, "aXXbXXc"},
        {"string_replace_all", {"aaa", "a", ""}, ""},
        {"string_replace", {"a", "a", ""}, ""},
        // # to line breaks.
        {"string_hash_to_newline", {"a#b\\#c"}, "a\r\nb\\#c"},
        {"string_hash_to_newline", {"#é#"}, "\r\né\r\n"},
        {"string_hash_to_newline", {"\\\\#"}, "\\\\#"},
        {"string_hash_to_newline", {12}, "12"},
        // Code points.
        {"chr", {233}, "é"},
        {"chr", {65601}, "\xE0\x81\x81"},
        {"chr", {-1}, "\x7F"},
        {"chr", {0}, ""},
        {"chr", {2047}, "\xDF\xBF"},
        {"chr", {2048}, "\xE0\xA0\x80"},
        {"chr", {8364}, "€"},
        {"ansi_char", {65}, "A"},
        {"ansi_char", {0}, ""},
        {"ansi_char", {0x1E9}, "\xE9"},
        {"ord", {"é"}, 233},
        {"ord", {"€uro"}, 8364},
        {"ord", {""}, 0},
        // Conversions.
        {"real", {"12.5"}, 12.5},
        {"real", {7.25}, 7.25},
        {"real", {Undefined()}, 0},
        {"string", {1.5}, "1.50"},
        {"string", {42}, "42"},
        {"string", {"é"}, "é"},
        {"string", {Undefined()}, "undefined"},
        // string_format: a string passes unchanged whatever the counts.
        {"string_format", {3.14159, 1, 2}, "3.14"},
        {"string_format", {1.5, 3, 2}, " 1.50"},
        {"string_format", {"abc", 9, 9}, "abc"},
    };
    for (const Example& c : cases) {
        std::ostringstream trace;
        // Many cases share a name, so the trace spells out the whole call. Texts are quoted to
        // tell "12" from 12.
        trace << c.name << "(";
        for (const QXRValue& a : c.args)
            trace << (KIND_RValue(&a) == VALUE_STRING ? "'" + TextOf(a) + "'" : Text(a)) << ",";
        trace << ")";
        SCOPED_TRACE(trace.str());
        const QXRValue got = Call(c.name, c.args);
        if (KIND_RValue(&c.expected) == VALUE_STRING)
            EXPECT_EQ(TextOf(got), TextOf(c.expected));
        else
            EXPECT_EQ(NumberOf(got), c.expected.val);
    }
    // Checked once for the whole table, so out-of-range positions and the undefined values given
    // to real and string must pass without a report.
    EXPECT_EQ(m_errors.Messages(), std::vector<std::string>{});
}

TEST_F(StringBuiltins, ConversionsGiveTheirKinds)
{
    // This is 2^53 + 1, which a double cannot hold; a conversion by way of double would end in
    // 992.
    const QXRValue big = Call("int64", {"9007199254740993"});
    ASSERT_EQ(KIND_RValue(&big), VALUE_INT64);
    EXPECT_EQ(big.v64, 9007199254740993LL);
    // Truncation goes toward zero; rounding down would give -4.
    const QXRValue truncated = Call("int64", {-3.9});
    ASSERT_EQ(KIND_RValue(&truncated), VALUE_INT64);
    EXPECT_EQ(truncated.v64, -3);
    const QXRValue pointer = Call("ptr", {QXRValue(int64_t{0x1234})});
    ASSERT_EQ(KIND_RValue(&pointer), VALUE_PTR);
    EXPECT_EQ(pointer.ptr, reinterpret_cast<void*>(0x1234));
    // A string without text counts as the empty text.
    EXPECT_EQ(NumberOf(Call("string_length", {NoText()})), 0);
    const QXRValue copy = Call("string_format", {NoText(), 3, 2});
    EXPECT_EQ(TextOf(copy), "");
}

// Checked on the record itself, because TextOf would show a missing text and an empty one alike.
TEST_F(StringBuiltins, AnEmptyTextGivesAStringWithoutTextFromHashToNewline)
{
    const QXRValue got = Call("string_hash_to_newline", {""});
    ASSERT_EQ(KIND_RValue(&got), VALUE_STRING);
    ASSERT_NE(got.pRefString, nullptr);
    EXPECT_EQ(got.pRefString->get(), nullptr);
}

// One line of gen/gen_string_format.py's table.
struct FormatRow {
    // The double's bit pattern in hexadecimal, so no decimal parsing can round the input before it
    // is formatted.
    uint64_t bits;
    int total;
    int decimals;
    std::string text;
};

std::vector<FormatRow> ReadFormatTable()
{
    std::vector<FormatRow> rows;
    // A failed open is reported here and leaves the rows empty, which then stops the test that
    // reads them.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/string_format.txt");
    EXPECT_TRUE(in.is_open()) << "cannot open string_format.txt";
    std::string line;
    while (std::getline(in, line)) {
        // The text lies between the first and the last bar, so its leading spaces survive. A line
        // "3FF8000000000000 3 2| 1.50|" has bars at 20 and 26 and yields the 5 characters " 1.50".
        const size_t open = line.find('|');
        const size_t close = line.rfind('|');
        // Skips lines with no bar, and those with a single one, where both searches find the same
        // position.
        if (open == std::string::npos || close <= open) continue;
        std::istringstream fields(line.substr(0, open));
        std::string hex;
        FormatRow row;
        fields >> hex >> row.total >> row.decimals;
        // stoull throws when there are no digits, so a line with bars must start with its
        // hexadecimal field.
        row.bits = std::stoull(hex, nullptr, 16);
        row.text = line.substr(open + 1, close - open - 1);
        rows.push_back(row);
    }
    return rows;
}

double FromBits(uint64_t bits)
{
    double d;
    // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TEST_F(StringBuiltins, StringFormatMatchesPythonAcrossWidthsAndDecimals)
{
    const std::vector<FormatRow> rows = ReadFormatTable();
    // Without rows the loop would check nothing and the test would pass.
    ASSERT_FALSE(rows.empty());
    for (const FormatRow& row : rows) {
        const QXRValue got = Call("string_format", {FromBits(row.bits), row.total, row.decimals});
        EXPECT_EQ(TextOf(got), row.text) << std::hex << row.bits << std::dec << " total " << row.total
                                         << " decimals " << row.decimals;
    }
}

// The result is longer than any small fixed buffer: it comes out whole.
TEST_F(StringBuiltins, StringFormatOfAHugeNumberIsWhole)
{
    // Python: '%*.*f' % (5, 2, 1e300)
    const std::string expected =
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704"
        "4438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689532349707999"
        "45081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.00";
    // The digits are the exact value of the nearest double, not a 1 followed by zeros. With 301
    // digits before the point the width has no effect, so the negative number only gains its sign.
    EXPECT_EQ(TextOf(Call("string_format", {1e300, 3, 2})), expected);
    EXPECT_EQ(TextOf(Call("string_format", {-1e300, 3, 2})), "-" + expected);
}

// Requests no text could hold give the empty string and a report, instead
// of exhausting memory.
TEST_F(StringBuiltins, ResultsTooLongAreReportedAndEmpty)
{
    // The width limit applies to negative values too. Repeating two bytes 2147483647 times needs
    // 4294967294 bytes, more than a 32-bit int can hold.
    const struct {
        const char* name;
        std::vector<QXRValue> args;
        const char* message;
    } cases[] = {
        {"string_format", {1, 2000000, 0}, "string_format : width or decimals too large"},
        {"string_format", {1, 0, 2000000}, "string_format : width or decimals too large"},
        {"string_format", {1, -2000000, 0}, "string_format : width or decimals too large"},
        {"string_repeat", {"ab", 2147483647}, "string_repeat : result too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.lines.clear();
        EXPECT_EQ(TextOf(Call(c.name, c.args)), "");
        EXPECT_EQ(m_errors.OnlyMessage(), c.message);
    }
}

TEST_F(StringBuiltins, SetByteAtOutsideTheTextReportsAndKeepsIt)
{
    // Valid positions in "abc" are 1 to 3. Writing does not move to the nearest byte as
    // string_byte_at does when reading.
    for (int index : {0, 4, -1}) {
        SCOPED_TRACE(index);
        m_errors.lines.clear();
        EXPECT_EQ(TextOf(Call("string_set_byte_at", {"abc", index, 88})), "abc");
        EXPECT_EQ(m_errors.OnlyMessage(), "string_set_byte_at : index beyond end of string");
    }
}

// A text argument of a kind the getter rejects is reported by the getter
// and then read as the empty text.
TEST_F(StringBuiltins, RejectedTextArgumentIsReportedThenEmpty)
{
    // A plain RValue, set to undefined before it is filled and released by hand at the end of the
    // test.
    RValue array;
    SET_Undefined(&array);
    MakeArray(&array, {1, 2});
    const struct {
        const char* name;
        std::vector<QXRValue> args;
        // What the built-in gives for "" in that place: string_insert returns the other text, an
        // empty search text replaces nothing, and an empty replacement deletes "b" from "abc".
        QXRValue expected;
    } cases[] = {
        {"string_length", {Undefined()}, 0},
        {"string_byte_length", {Undefined()}, 0},
        {"ord", {Undefined()}, 0},
        {"string_pos", {Undefined(), "abc"}, 0},
        {"string_pos", {"a", Undefined()}, 0},
        {"string_count", {"a", Undefined()}, 0},
        {"string_copy", {Undefined(), 1, 2}, ""},
        {"string_char_at", {Undefined(), 1}, ""},
        {"string_ord_at", {Undefined(), 1}, -1},
        {"string_byte_at", {Undefined(), 1}, 0},
        {"string_delete", {Undefined(), 1, 1}, ""},
        {"string_insert", {Undefined(), "abc", 2}, "abc"},
        {"string_insert", {"x", Undefined(), 2}, "x"},
        {"string_lower", {Undefined()}, ""},
        {"string_upper", {Undefined()}, ""},
        {"string_repeat", {Undefined(), 3}, ""},
        {"string_letters", {Undefined()}, ""},
        {"string_digits", {Undefined()}, ""},
        {"string_lettersdigits", {Undefined()}, ""},
        {"string_replace", {Undefined(), "a", "b"}, ""},
        {"string_replace", {"abc", Undefined(), "x"}, "abc"},
        {"string_replace_all", {"abc", "b", Undefined()}, "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.lines.clear();
        const QXRValue got = Call(c.name, c.args);
        if (KIND_RValue(&c.expected) == VALUE_STRING)
            EXPECT_EQ(TextOf(got), TextOf(c.expected));
        else
            EXPECT_EQ(NumberOf(got), c.expected.val);
        const std::string message = m_errors.OnlyMessage();
        // The name reaches the message through the running record that Call sets.
        EXPECT_NE(message.find(std::string(c.name) + " argument"), std::string::npos) << message;
        EXPECT_NE(message.find("(undefined) expecting a String (QXGS)"), std::string::npos) << message;
    }
    // An array is rejected the same way.
    m_errors.lines.clear();
    std::vector<QXRValue> args(1);
    // The argument gets its own copy, so the original is still released separately below.
    COPY_RValue(&args[0], &array);
    EXPECT_EQ(NumberOf(Call("string_length", args)), 0);
    EXPECT_NE(m_errors.OnlyMessage().find("(array) expecting a String (QXGS)"), std::string::npos);
    FREE_RValue(&array);
}

// Runs without the fixture, since these functions are called directly and need no function table.
TEST(StringDirectEntries, AnswerAsTheirBuiltins)
{
    QXRValue number(2.5);
    char* text = QXZVL_string(number);
    EXPECT_STREQ(text, "2.50");
    // The caller owns the returned text and must give it back to MemoryManager.
    MemoryManager::Free(text);

    EXPECT_EQ(QXZVL_ord("€"), 8364);
    EXPECT_EQ(QXZVL_ord(""), 0);
    EXPECT_EQ(QXZVL_ord(nullptr), 0);
    EXPECT_EQ(QXZVL_StringByteAt("é", 1), -61);
    EXPECT_EQ(QXZVL_StringByteAt("abc", 100), 99);
    EXPECT_EQ(QXZVL_StringByteAt(nullptr, 1), 0);
    // Counts characters from 0, unlike string_pos: "a" is 0, "€" is 1, so the match at "b" is 2,
    // though its byte offset is 4. That leaves -1, not 0, for no match, and an empty search text
    // counts as none.
    EXPECT_EQ(StringPos("b€", "a€b€"), 2);
    EXPECT_EQ(StringPos("x", "abc"), -1);
    EXPECT_EQ(StringPos("", "abc"), -1);
}

}  // namespace
