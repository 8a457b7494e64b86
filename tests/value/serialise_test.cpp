// The saved-game form of values: each kind written as the committed table
// says (tests/value/gen/gen_serialise.py), read back to an equal value and
// written again to the same bytes; what the form cannot hold said on
// stderr; truncated and damaged data refused with a line on stderr, never
// read past its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "object/object_base.h"
#include "value_test_support.h"

namespace {

using value_test::Raw;

std::vector<uint8_t> Written(const IBuffer& b)
{
    return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Little-endian 32-bit words, for hand-made damaged data.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// A grow buffer holding bytes, its cursor at 0. Its block is larger than
// the data (doubling), and the bytes past the data are zero.
void Fill(IBuffer& b, const std::vector<uint8_t>& bytes)
{
    RValue byte = Raw(VALUE_REAL);
    for (uint8_t v : bytes) {
        byte.val = v;
        b.Write(eBuffer_U8, &byte);
    }
    b.Seek(eBuffer_Seek_Start, 0);
}

// Kind, payload and (recursively) cells equal; the kinds without payload
// must come back with a zero one.
void ExpectSame(const RValue& back, const RValue& original)
{
    ASSERT_EQ(back.kind, original.kind);
    switch (original.kind) {
        case VALUE_STRING:
            ASSERT_NE(back.pRefString, nullptr);
            EXPECT_STREQ(back.pRefString->get(), original.pRefString->get());
            EXPECT_EQ(back.pRefString->m_refCount.load(), 1);
            break;
        case VALUE_ARRAY: {
            ASSERT_NE(back.pRefArray, nullptr);
            EXPECT_NE(back.pRefArray, original.pRefArray);
            EXPECT_EQ(back.pRefArray->refcount.load(), 1);
            EXPECT_EQ(back.pRefArray->owner.load(), &back);
            int rows = original.pRefArray != nullptr ? original.pRefArray->rowCount : 0;
            ASSERT_EQ(back.pRefArray->rowCount, rows);
            for (int r = 0; r < rows; ++r) {
                const ArrayRow& a = back.pRefArray->rows[r];
                const ArrayRow& b = original.pRefArray->rows[r];
                ASSERT_EQ(a.length, b.length);
                for (int c = 0; c < a.length; ++c) ExpectSame(a.cells[c], b.cells[c]);
            }
            break;
        }
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_INT32:
            EXPECT_EQ(back.v64, original.v64);
            break;
        default:
            EXPECT_EQ(back.v64, 0);
            break;
    }
}

RValue Number(double d)
{
    RValue v = Raw(VALUE_REAL);
    v.val = d;
    return v;
}

RValue Text(const char* text)
{
    RValue v = Raw(VALUE_UNDEFINED);
    QXSetString(&v, text);
    return v;
}

// Stores each cell at its packed index of v (an array value made here).
void Put(RValue* v, int index, RValue cell)
{
    SET_RValue(v, &cell, index);
    FREE_RValue(&cell);
}

// The values of the committed table, by case name.
const std::map<std::string, std::function<RValue()>>& Makers()
{
    static const std::map<std::string, std::function<RValue()>> makers = {
        {"number", [] { return Number(2.5); }},
        {"negative_zero", [] { return Number(-0.0); }},
        {"bool", [] { return Raw(VALUE_BOOL, 0x3FF0000000000000LL); }},
        {"string", [] { return Text("abc"); }},
        {"empty_string", [] { return Text(""); }},
        {"int32", [] { RValue v = Raw(VALUE_INT32); v.v32 = -7; return v; }},
        {"int64", [] { return Raw(VALUE_INT64, (1LL << 40) + 5); }},
        {"int64_min", [] { return Raw(VALUE_INT64, INT64_MIN); }},
        {"pointer", [] { return Raw(VALUE_PTR, 0x1234); }},
        {"undefined", [] { return Raw(VALUE_UNDEFINED); }},
        {"vec3", [] { return Raw(VALUE_VEC3); }},
        {"null", [] { return Raw(VALUE_NULL); }},
        {"unset", [] { return Raw(VALUE_UNSET); }},
        {"two_rows",
         [] {
             RValue v = Raw(VALUE_UNDEFINED);
             Put(&v, 0, Number(7.25));
             Put(&v, ARRAY_ROW_STRIDE, Number(1));  // makes row 1 ...
             v.pRefArray->rows[1].length = 0;       // ... and empties it
             MemoryManager::Free(v.pRefArray->rows[1].cells);
             v.pRefArray->rows[1].cells = nullptr;
             return v;
         }},
        {"no_record", [] { return Raw(VALUE_ARRAY); }},
        {"nested",
         [] {
             RValue inner = Raw(VALUE_UNDEFINED);
             Put(&inner, 0, Raw(VALUE_INT64, 1));
             RValue v = Raw(VALUE_UNDEFINED);
             Put(&v, 0, Text("x"));
             Put(&v, 1, inner);
             return v;
         }},
        {"aligned",
         [] {
             RValue v = Raw(VALUE_UNDEFINED);
             Put(&v, 0, Text("ab"));
             Put(&v, 1, Number(1.5));
             RValue three = Raw(VALUE_INT32);
             three.v32 = 3;
             Put(&v, 2, three);
             return v;
         }},
        {"aligned_number", [] { return Number(2.5); }},
    };
    return makers;
}

struct TableCase {
    std::string name;
    int alignment;
    std::vector<uint8_t> bytes;
};

std::vector<TableCase> LoadTable()
{
    std::vector<TableCase> cases;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/serialise.txt");
    std::string name, hex;
    int alignment;
    while (in >> name >> alignment >> hex) cases.push_back({name, alignment, FromHex(hex)});
    return cases;
}

class Serialise : public testing::Test {
protected:
    // The stderr lines written while f ran.
    static std::string Stderr(const std::function<void()>& f)
    {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Serialise, EveryKindIsWrittenAsTheTableSaysAndReadBackByteExact)
{
    std::vector<TableCase> cases = LoadTable();
    ASSERT_EQ(cases.size(), Makers().size());
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        RValue value = Makers().at(c.name)();
        Buffer_Standard b(1, eBuffer_Format_Grow, c.alignment);
        std::string err = Stderr([&] { EXPECT_TRUE(value.Serialise(&b)); });
        EXPECT_EQ(err, "");
        EXPECT_EQ(Written(b), c.bytes);
        EXPECT_EQ(b.m_scratch.kind, VALUE_UNDEFINED);

        b.Seek(eBuffer_Seek_Start, 0);
        RValue back = Raw(VALUE_UNDEFINED);
        back.flags = RVALUE_FLAG_WRITABLE;
        ASSERT_TRUE(back.DeSerialise(&b));
        EXPECT_EQ(b.Tell(), b.UsedSize());  // exactly the bytes written
        ExpectSame(back, value);
        EXPECT_EQ(back.flags, RVALUE_FLAG_WRITABLE);  // the flags word is never written

        Buffer_Standard again(1, eBuffer_Format_Grow, c.alignment);
        EXPECT_TRUE(back.Serialise(&again));
        EXPECT_EQ(Written(again), c.bytes);
        FREE_RValue(&back);
        FREE_RValue(&value);
    }
}

TEST_F(Serialise, ASharedArrayComesBackAsTwoArrays)
{
    RValue a = Raw(VALUE_UNDEFINED);
    Put(&a, 0, Text("s"));
    RValue b = Raw(VALUE_UNDEFINED);
    COPY_RValue(&b, &a);
    Buffer_Standard buffer;
    EXPECT_TRUE(a.Serialise(&buffer));
    EXPECT_TRUE(b.Serialise(&buffer));
    EXPECT_EQ(buffer.UsedSize(), 2 * 18);  // written twice in full

    buffer.Seek(eBuffer_Seek_Start, 0);
    RValue x = Raw(VALUE_UNDEFINED), y = Raw(VALUE_UNDEFINED);
    ASSERT_TRUE(x.DeSerialise(&buffer));
    ASSERT_TRUE(y.DeSerialise(&buffer));
    EXPECT_NE(x.pRefArray, y.pRefArray);
    ExpectSame(x, a);
    ExpectSame(y, a);
    for (RValue* v : {&a, &b, &x, &y}) FREE_RValue(v);
}

// Objects, accessors and iterators keep only their kind: said on stderr,
// naming the kind, and they load with no value. Without this the loss was
// silent.
TEST_F(Serialise, WhatTheFormCannotHoldIsReported)
{
    RValue plain = Raw(VALUE_UNSET);
    QXSetInstance(&plain);
    RValue method = Raw(VALUE_UNSET);
    QXSetScriptRef(&method);
    const struct {
        RValue value;
        const char* kindName;
        uint32_t kind;
    } cases[] = {
        {plain, "object", VALUE_OBJECT},
        {method, "method", VALUE_OBJECT},
        {Raw(VALUE_ACCESSOR, 0x40), "accessor", VALUE_ACCESSOR},
        {Raw(VALUE_ITERATOR, 0x40), "iterator", VALUE_ITERATOR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kindName);
        Buffer_Standard b;
        bool complete = true;
        std::string err = Stderr([&] { complete = c.value.Serialise(&b); });
        EXPECT_FALSE(complete);
        EXPECT_NE(err.find(std::string("kind ") + c.kindName), std::string::npos) << err;
        EXPECT_EQ(Written(b), Words({c.kind}));

        b.Seek(eBuffer_Seek_Start, 0);
        RValue back = Raw(VALUE_UNDEFINED);
        ASSERT_TRUE(back.DeSerialise(&b));
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.v64, 0);
    }
    // An object value without an object loses nothing and says nothing.
    Buffer_Standard b;
    RValue none = Raw(VALUE_OBJECT);
    EXPECT_EQ(Stderr([&] { EXPECT_TRUE(none.Serialise(&b)); }), "");
}

// An array that holds itself is written once, its inner reference as an
// empty array; before, the writer recursed until the stack ran out.
TEST_F(Serialise, AnArrayThatContainsItselfEnds)
{
    RValue a = Raw(VALUE_UNDEFINED);
    Put(&a, 0, Number(1));
    SET_RValue_Array(&a, &a, 1);  // a[1] is a itself
    Buffer_Standard b;
    bool complete = true;
    std::string err = Stderr([&] { complete = a.Serialise(&b); });
    EXPECT_FALSE(complete);
    EXPECT_NE(err.find("contains itself"), std::string::npos) << err;
    EXPECT_EQ(Written(b), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,  // array, 1 row, 2 cells
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  // 1.0
                                                2, 0, 0, 0, 0, 0, 0, 0}));  // the inner reference: no rows
    // Break the cycle so that the array can be released.
    RValue* inner = &a.pRefArray->rows[0].cells[1];
    FREE_RValue(inner);
    *inner = Number(0);
    FREE_RValue(&a);
}

TEST_F(Serialise, NestingBeyondTheLimitIsCutWhenWrittenAndRefusedWhenRead)
{
    constexpr int kLimit = 4096;  // deepest array level kept (0 is the outermost)
    RValue chain = Raw(VALUE_UNDEFINED);
    for (int i = 0; i < kLimit + 2; ++i) {
        RValue outer = Raw(VALUE_UNDEFINED);
        SET_RValue(&outer, &chain, 0);
        FREE_RValue(&chain);
        chain = outer;
        chain.pRefArray->owner.store(nullptr);
    }
    Buffer_Standard b;
    bool complete = true;
    std::string err = Stderr([&] { complete = chain.Serialise(&b); });
    EXPECT_FALSE(complete);
    EXPECT_NE(err.find("deeper than 4096"), std::string::npos) << err;

    // What was written reads back: levels 0 to 4095 whole, 4096 empty.
    b.Seek(eBuffer_Seek_Start, 0);
    RValue back = Raw(VALUE_UNDEFINED);
    ASSERT_TRUE(back.DeSerialise(&b));
    int levels = 0;
    for (const RValue* v = &back; v->kind == VALUE_ARRAY; ++levels) {
        if (v->pRefArray->rowCount == 0) break;
        v = &v->pRefArray->rows[0].cells[0];
    }
    EXPECT_EQ(levels, kLimit);
    FREE_RValue(&back);
    FREE_RValue(&chain);

    // Hand-made data one level deeper is refused.
    std::vector<uint8_t> deep;
    for (int i = 0; i < kLimit + 2; ++i) {
        std::vector<uint8_t> level = Words({VALUE_ARRAY, 1, 1});
        deep.insert(deep.end(), level.begin(), level.end());
    }
    std::vector<uint8_t> last = Words({VALUE_UNDEFINED});
    deep.insert(deep.end(), last.begin(), last.end());
    Buffer_Standard d;
    Fill(d, deep);
    RValue refused = Raw(VALUE_UNDEFINED);
    err = Stderr([&] { EXPECT_FALSE(refused.DeSerialise(&d)); });
    EXPECT_NE(err.find("DeSerialise: saved value refused: arrays nested deeper than 4096"), std::string::npos) << err;
    EXPECT_EQ(refused.kind, VALUE_UNDEFINED);
}

// Every cut of a written value is refused, whether the block ends with the
// data (caller memory of exactly that size: AddressSanitizer sees a read
// past it) or a grow buffer's zeroed spare bytes follow (read as data,
// they would make a value up).
TEST_F(Serialise, EveryTruncationIsRefused)
{
    RValue value = Raw(VALUE_UNDEFINED);
    Put(&value, 0, Text("hello"));
    Put(&value, 1, Number(-0.5));
    RValue inner = Raw(VALUE_UNDEFINED);
    Put(&inner, 0, Raw(VALUE_INT64, 99));
    Put(&value, ARRAY_ROW_STRIDE, inner);
    Put(&value, ARRAY_ROW_STRIDE + 1, Text("end"));  // a cut text last: nothing after it to run short
    Buffer_Standard whole;
    ASSERT_TRUE(value.Serialise(&whole));
    std::vector<uint8_t> bytes = Written(whole);

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));

        void* exact = std::malloc(cut > 0 ? cut : 1);
        if (cut > 0) std::memcpy(exact, part.data(), cut);
        Buffer_Standard over(exact, static_cast<int>(cut), eBuffer_Format_Fixed, 1, false);
        Buffer_Standard grown;
        Fill(grown, part);
        for (IBuffer* b : {static_cast<IBuffer*>(&over), static_cast<IBuffer*>(&grown)}) {
            RValue back = Raw(VALUE_UNDEFINED);
            bool read = true;
            std::string err = Stderr([&] { read = back.DeSerialise(b); });
            EXPECT_FALSE(read);
            EXPECT_NE(err.find("DeSerialise: saved value refused"), std::string::npos) << err;
            EXPECT_EQ(back.kind, VALUE_UNDEFINED);
            EXPECT_EQ(back.v64, 0);
        }
        std::free(exact);
    }
    FREE_RValue(&value);
}

TEST_F(Serialise, DamagedDataIsRefused)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"kind 15", Words({15}), "kind word 0x0000000F at byte 0 names no kind"},
        {"marked kind 15", Words({0x8000000Fu}), "kind word 0x8000000F"},
        {"row count", Words({VALUE_ARRAY, 0x7FFFFFFF}), "claims 2147483647 rows at byte 4"},
        {"negative rows", Words({VALUE_ARRAY, 0xFFFFFFFFu}), "claims -1 rows"},
        {"cell count", Words({VALUE_ARRAY, 1, 0x10000000}), "claims 268435456 cells at byte 8"},
        {"bad cell", Words({VALUE_ARRAY, 1, 2, VALUE_UNDEFINED, 99}), "kind word 0x00000063 at byte 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_Standard b;
        Fill(b, c.bytes);
        RValue back = Raw(VALUE_UNDEFINED);
        bool read = true;
        std::string err = Stderr([&] { read = back.DeSerialise(&b); });
        EXPECT_FALSE(read);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(back.kind, VALUE_UNDEFINED);
    }
}

// A kind word with marks above its low 24 bits is read as the word alone:
// that cell keeps the word with a zero payload, the ones after it are read
// as written.
TEST_F(Serialise, AMarkedKindWordIsReadAloneAndTheRestKept)
{
    Buffer_Standard b;
    Fill(b, Words({VALUE_ARRAY, 1, 4, 0x80000000u, VALUE_INT32, 7, 0x40000002u, VALUE_INT32, 9}));
    RValue back = Raw(VALUE_UNDEFINED);
    std::string err = Stderr([&] { EXPECT_TRUE(back.DeSerialise(&b)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(b.Tell(), b.UsedSize());
    ASSERT_EQ(back.kind, VALUE_ARRAY);
    ASSERT_EQ(back.pRefArray->rows[0].length, 4);
    const RValue* cells = back.pRefArray->rows[0].cells;
    EXPECT_EQ(cells[0].kind, 0x80000000u);
    EXPECT_EQ(cells[0].v64, 0);
    EXPECT_EQ(cells[1].kind, VALUE_INT32);
    EXPECT_EQ(cells[1].v32, 7);
    EXPECT_EQ(cells[2].kind, 0x40000002u);
    EXPECT_EQ(cells[2].v64, 0);
    EXPECT_EQ(cells[3].v32, 9);
    FREE_RValue(&back);
}

// A pointer from another run may land in a slot whose flags say that the
// value owns its object: releasing it would delete whatever the number
// points at. It comes back owning nothing; other flags stay.
TEST_F(Serialise, ALoadedPointerOwnsNothing)
{
    Buffer_Standard b;
    Fill(b, Words({VALUE_PTR, 0xDEAD0, 0}));
    RValue slot = Raw(VALUE_UNDEFINED);
    slot.flags = RVALUE_FLAG_OWNED | RVALUE_FLAG_ENUMERABLE;
    ASSERT_TRUE(slot.DeSerialise(&b));
    EXPECT_EQ(slot.kind, VALUE_PTR);
    EXPECT_EQ(slot.v64, 0xDEAD0);
    EXPECT_EQ(slot.flags, RVALUE_FLAG_ENUMERABLE);
}

// A buffer that cannot take the whole value says so instead of reporting
// success.
TEST_F(Serialise, AFullBufferIsReported)
{
    RValue text = Text("too long for the buffer");
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    bool complete = true;
    std::string err = Stderr([&] { complete = text.Serialise(&b); });
    EXPECT_FALSE(complete);
    EXPECT_NE(err.find("the buffer refused a write (result -2, at byte 4 of 8)"), std::string::npos) << err;
    FREE_RValue(&text);
}

}  // namespace
