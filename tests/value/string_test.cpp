// Reference-counted strings, plain texts, _itoa and the text builder.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "value/array.h"
#include "value/ref_string.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"
#include "value/utf8.h"
#include "value_test_support.h"

using namespace value_test;

namespace {
// A text long enough that appends to it grow it rather than join it.
constexpr int kLongText = 100;
}  // namespace

TEST(RefStringCreate, NullTextGivesRecordWithoutText)
{
    int64_t before = LiveBlocks();
    RValue v = Raw(VALUE_UNDEFINED);
    QXCreateString(&v, static_cast<const char*>(nullptr));
    EXPECT_EQ(v.kind, VALUE_STRING);
    ASSERT_NE(v.pRefString, nullptr);
    EXPECT_EQ(v.pRefString->get(), nullptr);
    EXPECT_EQ(v.pRefString->size(), 0);
    EXPECT_EQ(RefCount(v), 1);
    EXPECT_EQ(LiveBlocks(), before + 1);  // the record, and no text block
    FREE_RValue(&v);                      // frees the record only
    EXPECT_EQ(v.pRefString, nullptr);
}

TEST(RefStringCreate, CopiesTextAndClearsFlags)
{
    char text[] = "hello";
    RValue v = Raw(VALUE_REAL);
    v.flags = 7;
    QXCreateString(&v, text);
    text[0] = 'j';
    EXPECT_STREQ(v.pRefString->get(), "hello");
    EXPECT_EQ(v.pRefString->size(), 5);
    EXPECT_EQ(v.flags, 0u);
    FREE_RValue(&v);
}

TEST(RefStringCreate, OverSharedArrayDropsOneReference)
{
    QXRValue a, b;
    QXRValue one(1.0);
    SET_RValue(&a, &one, 0);
    b = a;
    RefDynamicArrayOfRValue* record = a.pRefArray;
    ASSERT_EQ(record->refcount.load(), 2);
    QXCreateString(&b, "text");
    EXPECT_EQ(record->refcount.load(), 1);
    EXPECT_EQ(b.kind, VALUE_STRING);
}

TEST(RefStringCreate, FromItsOwnText)
{
    QXRValue v("self");
    QXCreateString(&v, v.pRefString->get());
    EXPECT_STREQ(v.pRefString->get(), "self");
}

TEST(RefStringSetString, KeepsFlagsAndReleasesNothing)
{
    RValue v = Raw(VALUE_UNDEFINED);
    v.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
    QXSetString(&v, "attr");
    EXPECT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(v.flags, RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE);
    EXPECT_STREQ(v.pRefString->get(), "attr");
    FREE_RValue(&v);
}

TEST(RefStringShare, RecordSharedByManyFreesTextOnce)
{
    int64_t before = LiveBlocks();
    RefString* record = RefString::assign("shared");
    RValue a = Raw(VALUE_UNDEFINED), b = Raw(VALUE_UNDEFINED);
    QXCreateString(&a, record);
    QXCreateString(&b, record);
    EXPECT_EQ(record->m_refCount.load(), 3);
    EXPECT_EQ(a.pRefString, record);
    record->dec();  // the maker's reference
    FREE_RValue(&a);
    EXPECT_STREQ(b.pRefString->get(), "shared");
    FREE_RValue(&b);
    EXPECT_EQ(LiveBlocks(), before);
}

TEST(RefStringShare, RecordReassignedToItsOnlyHolder)
{
    QXRValue v("only");
    RefString* record = v.pRefString;
    QXCreateString(&v, record);  // must not free the record before taking it
    EXPECT_EQ(v.pRefString, record);
    EXPECT_EQ(RefCount(v), 1);
    EXPECT_STREQ(v.pRefString->get(), "only");
}

TEST(RefStringText, DupAndAdd)
{
    EXPECT_EQ(QXStrDup(nullptr), nullptr);
    char* dup = QXStrDup("abc");
    EXPECT_STREQ(dup, "abc");
    QXStrFree(dup);

    char* joined = QXZVL_AddString("ab", "cd");
    EXPECT_STREQ(joined, "abcd");
    QXStrFree(joined);

    const char* one = "x";
    char* onlySecond = QXZVL_AddString(nullptr, one);
    EXPECT_STREQ(onlySecond, "x");
    EXPECT_NE(onlySecond, one);
    QXStrFree(onlySecond);

    char* onlyFirst = QXZVL_AddString("y", nullptr);
    EXPECT_STREQ(onlyFirst, "y");
    QXStrFree(onlyFirst);

    EXPECT_EQ(QXZVL_AddString(nullptr, nullptr), nullptr);
}

// Joining makes a new record of both texts and its own length; the joined
// records, however many hold them, keep their texts. A null record or text
// counts as the empty text.
TEST(RefStringText, JoinMakesANewRecordAndLeavesItsPartsAlone)
{
    RefString* left = RefString::assign("head");
    left->inc();  // a second holder
    RefString* right = RefString::assign(std::string(100000, 'r').c_str());
    RefString* none = RefString::assign(nullptr);
    struct Case {
        const RefString* a;
        const RefString* b;
        std::string text;
    };
    const Case cases[] = {
        {left, right, "head" + std::string(100000, 'r')},
        {right, left, std::string(100000, 'r') + "head"},
        {left, nullptr, "head"},
        {nullptr, left, "head"},
        {none, left, "head"},
        {none, nullptr, ""},
    };
    for (const Case& c : cases) {
        RefString* joined = RefString_Join(c.a, c.b);
        ASSERT_NE(joined, nullptr);
        EXPECT_NE(joined, c.a);
        ASSERT_NE(joined->get(), nullptr);
        EXPECT_EQ(std::string(joined->get()), c.text);
        EXPECT_EQ(joined->size(), static_cast<int>(c.text.size()));
        joined->dec();
    }
    EXPECT_STREQ(left->get(), "head");
    EXPECT_EQ(left->size(), 4);

    // The first bytes of a longer text, measured by the caller.
    RefString* cut = RefString_FromBytes("abcdef", 3);
    EXPECT_STREQ(cut->get(), "abc");
    EXPECT_EQ(cut->size(), 3);
    cut->dec();
    left->dec();
    left->dec();
    right->dec();
    none->dec();
}

// Appends through RefString_Concat as a script's s = s + piece makes them:
// the old text dropped by its variable after each append, except the
// versions a second holder keeps, which must still read as they did.
TEST(RefStringConcat, AppendsKeepEveryHoldersText)
{
    const int64_t before = LiveBlocks();
    struct Case {
        const char* piece;
        int appends;
        int readEvery;  // read the text after this many appends (0: only at the end)
        int keepAt;     // a second holder takes the text after this many (-1: none)
    };
    const Case cases[] = {
        {"abcdefgh", 2000, 0, -1},
        {"abcdefgh", 2000, 1, -1},
        {"abcdefgh", 2000, 7, 500},
        {"x", 300, 0, 100},
        {"\xC3\xA9t\xC3\xA9", 500, 3, 1},
    };
    for (const Case& c : cases) {
        RefString* s = RefString::assign("");
        RefString* kept = nullptr;
        std::string expected, keptText;
        for (int i = 1; i <= c.appends; ++i) {
            RefString* piece = RefString::assign(c.piece);
            RefString* next = RefString_Concat(s, piece);
            piece->dec();
            s->dec();
            s = next;
            expected += c.piece;
            if (c.readEvery != 0 && i % c.readEvery == 0) {
                ASSERT_EQ(s->chars(), utf8_strlen(expected.c_str())) << c.piece << " at " << i;
                ASSERT_EQ(std::string(s->get()), expected) << c.piece << " at " << i;
            }
            if (i == c.keepAt) {
                kept = s;
                kept->inc();
                keptText = expected;
            }
        }
        EXPECT_EQ(s->size(), static_cast<int>(expected.size()));
        EXPECT_EQ(s->chars(), utf8_strlen(expected.c_str()));
        EXPECT_EQ(std::string(s->get()), expected);
        if (kept != nullptr) {
            EXPECT_EQ(std::string(kept->get()), keptText);
            EXPECT_EQ(kept->size(), static_cast<int>(keptText.size()));
            kept->dec();
        }
        s->dec();
    }
    EXPECT_EQ(LiveBlocks(), before);
}

// A text read as it grows reuses its block while nothing else holds it,
// and leaves it alone while something does.
TEST(RefStringConcat, ReusesTheBlockOnlyWhenNothingElseHoldsIt)
{
    RefString* piece = RefString::assign("abcdefgh");
    RefString* s = RefString::assign(std::string(100, 'a').c_str());
    RefString* next = RefString_Concat(s, piece);
    s->dec();
    s = next;
    const char* block = s->get();  // made whole, with room to grow
    next = RefString_Concat(s, piece);
    s->dec();
    s = next;
    EXPECT_EQ(s->get(), block);
    EXPECT_EQ(std::string(s->get()), std::string(100, 'a') + "abcdefghabcdefgh");

    RefString* other = s;
    other->inc();
    next = RefString_Concat(s, piece);
    s->dec();
    s = next;
    EXPECT_NE(s->get(), block);
    EXPECT_EQ(std::string(other->get()), std::string(100, 'a') + "abcdefghabcdefgh");
    EXPECT_EQ(other->get(), block);
    other->dec();
    s->dec();
    piece->dec();
}

// Counts added over joins agree with counting the joined text, also where
// a character's bytes fall on both sides of a seam.
TEST(RefStringConcat, CharactersAcrossSeams)
{
    const std::string head(80, 'h');
    const char* pieces[][2] = {
        {"\xC3", "\xA9"},              // a two-byte character split
        {"\xE2\x82", "\xACx"},        // a three-byte one split after two
        {"\xE2", "\x82\xAC"},         // and after one
        {"\xC3\xA9", "\xE2\x82\xAC"},  // whole on both sides
        {"a", "\xE2"},                 // cut short at the very end
    };
    for (const auto& p : pieces) {
        RefString* left = RefString::assign(head.c_str());
        left->chars();  // counted before the join, as a text read as it grows is
        RefString* a = RefString::assign(p[0]);
        RefString* b = RefString::assign(p[1]);
        RefString* first = RefString_Concat(left, a);
        first->chars();
        RefString* second = RefString_Concat(first, b);
        const std::string joined = head + p[0] + p[1];
        EXPECT_EQ(second->chars(), utf8_strlen(joined.c_str())) << p[0] << p[1];
        EXPECT_EQ(std::string(second->get()), joined);
        for (RefString* r : {left, a, b, first, second}) r->dec();
    }
}

// A long chain of appends that is never read is released without
// recursion.
TEST(RefStringConcat, LongUnreadChainIsReleased)
{
    const int64_t before = LiveBlocks();
    RefString* piece = RefString::assign("z");
    RefString* s = RefString::assign(std::string(64, 'a').c_str());
    for (int i = 0; i < 300000; ++i) {
        RefString* next = RefString_Concat(s, piece);
        s->dec();
        s = next;
    }
    EXPECT_EQ(s->size(), 64 + 300000);
    EXPECT_EQ(s->chars(), 64 + 300000);
    s->dec();
    piece->dec();
    EXPECT_EQ(LiveBlocks(), before);
}

// Appends that hand over the only reference to the growing text, as the
// byte-code + does with its operands: the text grows in its own record,
// except after a second holder took it, whose text must stay as it was.
// Character counts read after every append (or only at the end) agree with
// counting the text, also where pieces cut characters in two.
TEST(RefStringAppend, SoleHolderGrowsInPlaceAndOthersKeepTheirText)
{
    const int64_t before = LiveBlocks();
    struct Case {
        std::vector<const char*> pieces;  // appended in turn, round and round
        int appends;
        bool readEvery;  // the length read after every append
        int keepAt;      // a second holder takes the text after this many (-1: none)
    };
    const Case cases[] = {
        {{"abcdefgh"}, 3000, false, -1},
        {{"abcdefgh"}, 3000, true, 1500},
        {{"\xC3\xA9t\xE2\x82\xAC"}, 800, true, 10},
        {{"\xC3", "\xA9", "\xE2\x82", "\xAC", "x"}, 1000, true, 333},
        {{"\xE2", "\x82\xAC" "a"}, 1000, false, 7},
    };
    for (const Case& c : cases) {
        RefString* s = RefString::assign(std::string(kLongText, 'h').c_str());
        std::string expected(kLongText, 'h');
        RefString* kept = nullptr;
        std::string keptText;
        for (int i = 1; i <= c.appends; ++i) {
            const char* text = c.pieces[static_cast<size_t>(i) % c.pieces.size()];
            RefString* piece = RefString::assign(text);
            const bool shared = kept == s;
            RefString* was = s;
            s = RefString_ConcatTaking(s, piece);  // both references handed over
            expected += text;
            EXPECT_EQ(s == was, !shared) << "append " << i;
            if (c.readEvery) ASSERT_EQ(s->chars(), utf8_strlen(expected.c_str())) << "append " << i;
            if (i == c.keepAt) {
                kept = s;
                kept->inc();
                keptText = expected;
            }
        }
        EXPECT_EQ(std::string(s->get()), expected);
        EXPECT_EQ(s->size(), static_cast<int>(expected.size()));
        EXPECT_EQ(s->chars(), utf8_strlen(expected.c_str()));
        if (kept != nullptr) {
            EXPECT_EQ(std::string(kept->get()), keptText);
            EXPECT_EQ(kept->chars(), utf8_strlen(keptText.c_str()));
            kept->dec();
        }
        s->dec();
    }
    EXPECT_EQ(LiveBlocks(), before);
}

// The byte-form append refuses what the record form refuses: a shared
// text, a short one that is not growing, and a sum of 2 GiB or more.
TEST(RefStringAppend, BytesOnlyIntoASoleLongText)
{
    RefString* shortText = RefString::assign("abc");
    EXPECT_FALSE(RefString_AppendBytesUnique(shortText, "de", 2));
    RefString* s = RefString::assign(std::string(kLongText, 'a').c_str());
    EXPECT_EQ(s->chars(), kLongText);
    EXPECT_TRUE(RefString_AppendBytesUnique(s, "\xC3\xA9xyz", 3));  // the first three bytes
    EXPECT_EQ(std::string(s->get()), std::string(kLongText, 'a') + "\xC3\xA9x");
    EXPECT_EQ(s->chars(), kLongText + 2);
    EXPECT_FALSE(RefString_AppendBytesUnique(s, "x", size_t{INT32_MAX}));
    s->inc();
    EXPECT_FALSE(RefString_AppendBytesUnique(s, "x", 1));
    EXPECT_FALSE(RefString_AppendUnique(s, shortText));
    s->dec();
    EXPECT_FALSE(RefString_AppendUnique(s, s));
    EXPECT_EQ(s->size(), kLongText + 3);
    s->dec();
    shortText->dec();
}

TEST(RefStringText, Strnlen)
{
    EXPECT_EQ(QXstrnlen("abc", 2), 2);
    EXPECT_EQ(QXstrnlen("abc", 10), 3);
    EXPECT_EQ(QXstrnlen("", 5), 0);
    EXPECT_EQ(QXstrnlen("abc", 0), 0);
}

TEST(RefStringItoa, Table)
{
    struct Case {
        int value;
        int radix;
        const char* text;
    } cases[] = {
        {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},
        {5, 1, ""},
        {5, 37, ""},
        {0, 10, "0"},
        {-255, 16, "-ff"},
        {35, 36, "z"},
        {INT_MAX, 2, "1111111111111111111111111111111"},
        {INT_MIN, 2, "-10000000000000000000000000000000"},
        {INT_MIN, 16, "-80000000"},
        {123456, 10, "123456"},
    };
    for (const Case& c : cases) {
        char buffer[34];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
    }
}

TEST(RefStringBuilder, NullTextChangesNothing)
{
    QXStrBuilder builder;
    builder << static_cast<const char*>(nullptr);
    EXPECT_EQ(builder.m_pText, nullptr);
    EXPECT_EQ(builder.m_capacity, 0);
    EXPECT_EQ(builder.m_length, 0);
}

TEST(RefStringBuilder, GrowsByHalf)
{
    QXStrBuilder builder;
    builder << "abc";
    EXPECT_EQ(builder.m_capacity, 6);
    EXPECT_EQ(builder.m_length, 3);
    builder << "def";
    EXPECT_EQ(builder.m_capacity, 9);
    EXPECT_EQ(builder.m_length, 6);
    EXPECT_STREQ(builder.m_pText, "abcdef");
    // A text much longer than the block: (n + length) * 3 / 2.
    builder << "0123456789012345678";  // n = 20, length 6 -> 39
    EXPECT_EQ(builder.m_capacity, 39);
    EXPECT_STREQ(builder.m_pText, "abcdef0123456789012345678");
}

TEST(RefStringBuilder, IntsAndValues)
{
    QXRValue text("t");
    QXRValue number(2.5);
    QXRValue array;
    QXRValue one(1.0);
    SET_RValue(&array, &one, 0);

    QXStrBuilder builder;
    builder << "n=" << -42 << " " << number << " " << text << " " << array;
    EXPECT_STREQ(builder.m_pText, "n=-42 2.50 t { { 1 },  }");
    EXPECT_EQ(builder.m_length, static_cast<int>(std::strlen(builder.m_pText)));
}
