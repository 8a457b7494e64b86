// The binary buffer: the bytes of each typed write and the value read back,
// the alignment rule (counted over the whole stream in a wrap buffer),
// fixed buffers refusing what does not fit, grow buffers doubling, wrap
// buffers running round, reads that would pass the end refused, texts, the
// cursor's seeks and resizing, the fast buffer, peeks and pokes, fills,
// block copies, raw transfers, digests and base64 of ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/buffer.h"
#include "data/digest.h"
#include "real_value.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b, int from, int count)
{
    return std::vector<uint8_t>(b.Data() + from, b.Data() + from + count);
}

// Every test gives back each memory-manager block it takes.
class BufferTest : public testing::Test {
protected:
    void SetUp() override
    {
        QXGetString_FreeTexts();
        m_before = MemoryManager::LiveBlocks();
    }
    void TearDown() override
    {
        QXGetString_FreeTexts();
        EXPECT_EQ(MemoryManager::LiveBlocks(), m_before);
    }

    static int WriteNumber(IBuffer& b, eBuffer_Type type, double d)
    {
        RValue v = Real(d);
        return b.Write(type, &v);
    }

    int64_t m_before = 0;
};

// Bytes and read-back values from tests/data/gen/gen_buffer_types.py.
struct TypeCase {
    eBuffer_Type type;
    double written;
    std::vector<uint8_t> bytes;
    uint32_t kindBack;
    double back;
};
const TypeCase kTypeCases[] = {
    {eBuffer_U8, 300, {0x2c}, VALUE_INT32, 44},
    {eBuffer_S8, -1, {0xff}, VALUE_INT32, -1},
    {eBuffer_U8, -1, {0xff}, VALUE_INT32, 255},
    {eBuffer_U16, 70000, {0x70, 0x11}, VALUE_INT32, 4464},
    {eBuffer_S16, -2, {0xfe, 0xff}, VALUE_INT32, -2},
    {eBuffer_U16, -2, {0xfe, 0xff}, VALUE_INT32, 65534},
    {eBuffer_U32, 4294967295, {0xff, 0xff, 0xff, 0xff}, VALUE_INT64, 4294967295},
    {eBuffer_S32, 4294967295, {0xff, 0xff, 0xff, 0xff}, VALUE_INT32, -1},
    {eBuffer_S32, -123456, {0xc0, 0x1d, 0xfe, 0xff}, VALUE_INT32, -123456},
    {eBuffer_F32, 0.1, {0xcd, 0xcc, 0xcc, 0x3d}, VALUE_REAL, 0.10000000149011612},
    {eBuffer_F64, 1.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0x3f}, VALUE_REAL, 1.5},
    {eBuffer_F64, -0.1, {0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0xbf}, VALUE_REAL, -0.1},
    {eBuffer_Bool, 5, {0x01}, VALUE_INT32, 1},
    {eBuffer_Bool, 0, {0x00}, VALUE_INT32, 0},
    {eBuffer_U64, -1, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, VALUE_INT64, -1},
    {eBuffer_U64, 1099511627779, {0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, VALUE_INT64, 1099511627779},
};

double NumberOf(const RValue& v)
{
    switch (v.kind) {
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return static_cast<double>(v.v64);
        default: return v.val;
    }
}

TEST_F(BufferTest, TypedWritesStoreLittleEndianBytesAndReadBack)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.written);
        Buffer_Standard b(16, eBuffer_Format_Fixed, 1);
        ASSERT_EQ(WriteNumber(b, c.type, c.written), 0);
        EXPECT_EQ(b.Tell(), IBuffer::SizeOf(c.type));
        EXPECT_EQ(Bytes(b, 0, static_cast<int>(c.bytes.size())), c.bytes);

        b.Seek(eBuffer_Seek_Start, 0);
        RValue out = Real(99);
        ASSERT_EQ(b.Read(c.type, &out), 0);
        EXPECT_EQ(out.kind, c.kindBack);
        EXPECT_EQ(NumberOf(out), c.back);
    }
}

TEST_F(BufferTest, SizesAndAlignmentArguments)
{
    const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int type = 0; type <= 14; ++type) EXPECT_EQ(IBuffer::SizeOf(static_cast<eBuffer_Type>(type)), sizes[type]);

    const struct {
        int argument, alignment;
    } cases[] = {{-5, 1},      {0, 1},      {1, 1},       {2, 2},       {3, 4},      {4, 4},
                 {5, 8},       {300, 512},  {511, 512},   {512, 512},   {600, 1024}, {1024, 1024},
                 {5000, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(IBuffer::AlignmentFor(c.argument), c.alignment) << c.argument;
        Buffer_Standard b(3, eBuffer_Format_Fixed, c.argument);
        EXPECT_EQ(b.Alignment(), c.alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % c.alignment, 0u);
    }
}

TEST_F(BufferTest, GrowBufferDoublesUntilTheWriteFits)
{
    Buffer_Standard b(4, eBuffer_Format_Grow, 1);
    b.Seek(eBuffer_Seek_Start, 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(WriteNumber(b, eBuffer_U8, i + 1), 0);
    EXPECT_EQ(b.Size(), 8);
    EXPECT_EQ(b.UsedSize(), 5);
    EXPECT_EQ(b.Tell(), 5);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));

    // An f64 at 5 needs 13 bytes: 8 doubles to 16.
    ASSERT_EQ(WriteNumber(b, eBuffer_F64, 1.5), 0);
    EXPECT_EQ(b.Size(), 16);
    EXPECT_EQ(b.UsedSize(), 13);
}

TEST_F(BufferTest, EmptyGrowBufferGrowsFromNothing)
{
    Buffer_Standard b;
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Format(), eBuffer_Format_Grow);
    ASSERT_EQ(WriteNumber(b, eBuffer_U8, 7), 0);
    ASSERT_EQ(WriteNumber(b, eBuffer_S32, 9), 0);
    EXPECT_EQ(b.Size(), 8);
    EXPECT_EQ(b.UsedSize(), 5);
    EXPECT_EQ(Bytes(b, 0, 5), (std::vector<uint8_t>{7, 9, 0, 0, 0}));
}

TEST_F(BufferTest, FixedBufferRefusesWhatDoesNotFitAndWritesNothing)
{
    // Alignment 4: the second write aligns the cursor to 4, past the size.
    Buffer_Standard b(3, eBuffer_Format_Fixed, 4);
    ASSERT_EQ(WriteNumber(b, eBuffer_U8, 1), 0);
    EXPECT_EQ(b.Tell(), 1);
    EXPECT_EQ(WriteNumber(b, eBuffer_U8, 2), -2);

    // A value that starts inside but runs past the end.
    for (eBuffer_Format format : {eBuffer_Format_Fixed, eBuffer_Format_VBuffer}) {
        Buffer_Standard c(6, format, 1);
        c.Seek(eBuffer_Seek_Start, 3);
        EXPECT_EQ(WriteNumber(c, eBuffer_S32, -1), -2);
        EXPECT_EQ(c.Tell(), 3);
        EXPECT_EQ(Bytes(c, 0, 6), std::vector<uint8_t>(6, 0));
        EXPECT_EQ(c.Size(), 6);
    }
}

TEST_F(BufferTest, UnsupportedTypesWriteAndReadNothing)
{
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    for (int type : {0, 7, 14, -1}) EXPECT_EQ(WriteNumber(b, static_cast<eBuffer_Type>(type), 5), -1) << type;
    EXPECT_EQ(b.Tell(), 0);
    EXPECT_EQ(Bytes(b, 0, 8), std::vector<uint8_t>(8, 0));

    RValue out = Real(1);
    EXPECT_EQ(b.Read(static_cast<eBuffer_Type>(0), &out), -1);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 0.0);
    // buffer_f16 passes its two bytes and reads as 0.
    EXPECT_EQ(b.Read(eBuffer_F16, &out), -1);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(b.Tell(), 2);
}

TEST_F(BufferTest, WrapBufferCountsAlignmentOverTheWholeStream)
{
    Buffer_Standard b(6, eBuffer_Format_Wrap, 4);
    ASSERT_EQ(WriteNumber(b, eBuffer_U32, 0x11111111), 0);
    // Aligned to 4; its bytes land at 4, 5, 0, 1.
    ASSERT_EQ(WriteNumber(b, eBuffer_U32, 0x44332211), 0);
    EXPECT_EQ(b.WrapOffset(), 2);
    EXPECT_EQ(b.Tell(), 2);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{0x33, 0x44, 0x11, 0x11, 0x11, 0x22}));
    // (2 + 2 + 3) rounded down to 4, minus 2: the third lands at 2 .. 5.
    ASSERT_EQ(WriteNumber(b, eBuffer_U32, 0xDDCCBBAA), 0);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD}));

    // Reading follows the same laps: seek to the start and read the three.
    b.Seek(eBuffer_Seek_Start, 0);
    RValue out = Real(0);
    ASSERT_EQ(b.Read(eBuffer_U32, &out), 0);
    EXPECT_EQ(out.v64, 0xBBAA4433LL);
    ASSERT_EQ(b.Read(eBuffer_U32, &out), 0);
    EXPECT_EQ(out.v64, 0x4433DDCCLL);  // bytes at 4, 5, 0, 1
    EXPECT_EQ(b.WrapOffset(), 2);
    ASSERT_EQ(b.Read(eBuffer_U32, &out), 0);
    EXPECT_EQ(out.v64, 0xDDCCBBAALL);
}

TEST_F(BufferTest, ReadsThatWouldPassTheEndAreRefused)
{
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    RValue out = Real(0);
    b.Seek(eBuffer_Seek_Start, 3);
    EXPECT_EQ(b.Read(eBuffer_U16, &out), -1);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, -3.0);
    EXPECT_EQ(b.Tell(), 3);

    b.Seek(eBuffer_Seek_Start, 4);
    EXPECT_EQ(b.Read(eBuffer_U8, &out), -1);
    EXPECT_EQ(out.val, -3.0);
    EXPECT_EQ(b.Read(eBuffer_String, &out), -1);
    EXPECT_EQ(out.val, -3.0);

    // Over caller memory of exactly four bytes: AddressSanitizer sees any
    // byte read beyond them.
    auto* memory = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(memory, "abcd", 4);
    {
        Buffer_Standard over(memory, 4, eBuffer_Format_Fixed, 1, false);
        EXPECT_EQ(over.Read(eBuffer_F64, &out), -1);
        // A text without a terminator stops at the end of the data.
        ASSERT_EQ(over.Read(eBuffer_String, &out), 0);
        ASSERT_EQ(out.kind, VALUE_STRING);
        EXPECT_STREQ(out.pRefString->get(), "abcd");
        EXPECT_EQ(over.Tell(), 5);
        FREE_RValue(&out);
    }
    std::free(memory);
}

TEST_F(BufferTest, StringsAndTexts)
{
    Buffer_Standard b(16, eBuffer_Format_Fixed, 1);
    RValue abc{};
    QXSetString(&abc, "abc");
    ASSERT_EQ(b.Write(eBuffer_String, &abc), 0);
    EXPECT_EQ(b.Tell(), 4);
    ASSERT_EQ(b.Write(eBuffer_Text, &abc), 0);
    EXPECT_EQ(b.Tell(), 7);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{'a', 'b', 'c', 0, 'a', 'b', 'c', 0}));
    // A string value without text writes nothing.
    RValue none{};
    none.kind = VALUE_STRING;
    EXPECT_EQ(b.Write(eBuffer_String, &none), -1);
    EXPECT_EQ(b.Tell(), 7);

    // Either type reads up to the zero byte and skips one more.
    b.Seek(eBuffer_Seek_Start, 0);
    RValue out = Real(0);
    for (eBuffer_Type type : {eBuffer_String, eBuffer_Text}) {
        ASSERT_EQ(b.Read(type, &out), 0);
        ASSERT_EQ(out.kind, VALUE_STRING);
        EXPECT_STREQ(out.pRefString->get(), "abc");
    }
    EXPECT_EQ(b.Tell(), 8);
    FREE_RValue(&out);
    FREE_RValue(&abc);
}

TEST_F(BufferTest, TextWriteAndReadStringUseTheScratchValue)
{
    Buffer_Standard b(16, eBuffer_Format_Grow, 1);
    b.Seek(eBuffer_Seek_Start, 0);
    ASSERT_EQ(b.Write("hi"), 0);
    // A missing text is stored as the one-character text of code 4.
    ASSERT_EQ(b.Write(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Bytes(b, 0, 5), (std::vector<uint8_t>{'h', 'i', 0, 4, 0}));
    EXPECT_EQ(b.m_scratch.kind, VALUE_UNDEFINED);

    b.Seek(eBuffer_Seek_Start, 0);
    char* first = b.ReadString();
    char* second = b.ReadString();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first, "hi");
    EXPECT_STREQ(second, "\x04");
    EXPECT_EQ(b.m_scratch.kind, VALUE_UNDEFINED);
    QXStrFree(first);
    QXStrFree(second);

    b.Seek(eBuffer_Seek_End, 0);
    EXPECT_EQ(b.ReadString(), nullptr);
    EXPECT_EQ(b.m_scratch.kind, VALUE_UNDEFINED);
}

TEST_F(BufferTest, Seeks)
{
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    const struct {
        eBuffer_Seek base;
        int offset;
        int cursor;
    } cases[] = {
        {eBuffer_Seek_Start, 3, 3},     {eBuffer_Seek_Start, -2, 0},
        {eBuffer_Seek_Start, 9, 9},     {eBuffer_Seek_Relative, 5, 14},
        {eBuffer_Seek_Relative, -20, 0}, {eBuffer_Seek_End, 10, 0},
        {eBuffer_Seek_End, -3, 4},      {eBuffer_Seek_End, 1, 3},
        {static_cast<eBuffer_Seek>(7), 1, 3},
        // No upper limit outside wrap buffers, but no overflow either.
        {eBuffer_Seek_Relative, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(b.Seek(c.base, c.offset), c.cursor) << c.base << " " << c.offset;
}

TEST_F(BufferTest, WrapSeeksCarryLapsIntoTheWrapOffset)
{
    // Size 6, alignment 4: each lap moves the stream by 6 mod 4 = 2.
    const struct {
        int offset;
        int cursor, wrapOffset;
    } cases[] = {
        {-1, 5, 2},     // one lap back: (4 + 0 - 2) mod 4
        {7, 1, 2},      // one lap forward
        {13, 1, 0},     // two laps forward
        {-13, 5, 2},    // three laps back: 0 - 6 mod 4 = 2
        {600001, 1, 0},  // 100000 laps forward
    };
    for (const auto& c : cases) {
        Buffer_Standard b(6, eBuffer_Format_Wrap, 4);
        EXPECT_EQ(b.Seek(eBuffer_Seek_Relative, c.offset), c.cursor) << c.offset;
        EXPECT_EQ(b.WrapOffset(), c.wrapOffset) << c.offset;
    }
}

// Far relative seeks from a cursor off the start: the laps come off before
// the cursor is stored, so it stays in the block and the next write lands
// where the stream model of tests/data/gen/gen_wrap_seeks.py puts it.
TEST_F(BufferTest, FarWrapSeeksFromACursorOffTheStartStayInTheBlock)
{
    const struct {
        int size, alignment, first, offset;
        int cursor, wrapOffset, writtenAt;
    } cases[] = {
        {10, 1, 5, INT32_MAX, 2, 0, 2},
        {10, 1, 5, INT32_MAX - 4, 8, 0, 8},
        {10, 1, 5, INT32_MIN, 7, 0, 7},
        {10, 1, 9, -INT32_MAX, 2, 0, 2},
        {7, 1, 6, INT32_MAX, 0, 0, 0},
        {6, 4, 5, INT32_MAX, 0, 0, 0},
        {6, 4, 3, INT32_MAX - 1, 3, 2, 0},
        {6, 4, 5, INT32_MIN, 3, 2, 0},
        {1000, 8, 999, INT32_MAX, 646, 0, 648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.alignment << " " << c.first << " " << c.offset);
        Buffer_Standard b(c.size, eBuffer_Format_Wrap, c.alignment);
        ASSERT_EQ(b.Seek(eBuffer_Seek_Relative, c.first), c.first);
        EXPECT_EQ(b.Seek(eBuffer_Seek_Relative, c.offset), c.cursor);
        EXPECT_EQ(b.WrapOffset(), c.wrapOffset);
        ASSERT_EQ(WriteNumber(b, eBuffer_U8, 0xAB), 0);
        EXPECT_EQ(Bytes(b, c.writtenAt, 1), std::vector<uint8_t>{0xAB});
    }
}

TEST_F(BufferTest, ResizeKeepsTheBytesAndResetsACursorBeyondIt)
{
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    for (int i = 0; i < 8; ++i) WriteNumber(b, eBuffer_U8, i + 1);
    b.Seek(eBuffer_Seek_Start, 6);
    EXPECT_EQ(b.Resize(12), 12);
    EXPECT_EQ(b.Tell(), 6);
    EXPECT_EQ(Bytes(b, 0, 12), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(b.Resize(5), 5);
    EXPECT_EQ(Bytes(b, 0, 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.Tell(), 0);

    Buffer_Standard w(6, eBuffer_Format_Wrap, 4);
    WriteNumber(w, eBuffer_U32, 1);
    WriteNumber(w, eBuffer_U32, 2);
    ASSERT_EQ(w.WrapOffset(), 2);
    w.Seek(eBuffer_Seek_Relative, 2);  // cursor 4
    EXPECT_EQ(w.Resize(3), 3);
    EXPECT_EQ(w.Tell(), 0);
    EXPECT_EQ(w.WrapOffset(), 0);
    EXPECT_EQ(w.UsedSize(), 3);
}

TEST_F(BufferTest, FastBufferMovesSingleBytesOnly)
{
    Buffer_Fast b(2, 8);
    EXPECT_EQ(b.Format(), eBuffer_Format_Fast);
    EXPECT_EQ(WriteNumber(b, eBuffer_S32, 1), -4);
    ASSERT_EQ(WriteNumber(b, eBuffer_U8, 0x1FF), 0);
    ASSERT_EQ(WriteNumber(b, eBuffer_U8, 7), 0);  // no alignment: cursor 2
    EXPECT_EQ(WriteNumber(b, eBuffer_U8, 8), -2);
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0xFF, 7}));
    EXPECT_EQ(b.UsedSize(), 2);

    b.Seek(eBuffer_Seek_Start, 0);
    RValue out = Real(5);
    EXPECT_EQ(b.Read(eBuffer_U16, &out), -4);
    EXPECT_EQ(out.val, 0.0);
    ASSERT_EQ(b.Read(eBuffer_U8, &out), 0);
    EXPECT_EQ(out.kind, VALUE_REAL);  // a number, not an int32
    EXPECT_EQ(out.val, 255.0);
    ASSERT_EQ(b.Read(eBuffer_U8, &out), 0);
    EXPECT_EQ(b.Read(eBuffer_U8, &out), -2);
}

// Every type written and read back at every alignment, in each format
// that keeps what it is given; a byte written first puts the cursor off
// the boundary so each value has to be aligned.
TEST_F(BufferTest, EveryTypeRoundTripsAtEveryAlignment)
{
    RValue text{};
    QXSetString(&text, "twelve chars");
    for (int alignment = 1; alignment <= 1024; alignment *= 2) {
        for (eBuffer_Format format : {eBuffer_Format_Grow, eBuffer_Format_Fixed, eBuffer_Format_Wrap}) {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << " format " << format);
            Buffer_Standard b(format == eBuffer_Format_Grow ? 1 : 40 * 1024, format, alignment);
            ASSERT_EQ(b.Alignment(), alignment);
            for (const TypeCase& c : kTypeCases) {
                ASSERT_EQ(WriteNumber(b, eBuffer_U8, 1), 0);
                ASSERT_EQ(WriteNumber(b, c.type, c.written), 0);
            }
            ASSERT_EQ(b.Write(eBuffer_String, &text), 0);
            ASSERT_EQ(b.Write(eBuffer_Text, &text), 0);
            ASSERT_EQ(WriteNumber(b, eBuffer_U8, 0), 0);  // ends the text

            b.Seek(eBuffer_Seek_Start, 0);
            RValue out = Real(0);
            for (const TypeCase& c : kTypeCases) {
                ASSERT_EQ(b.Read(eBuffer_U8, &out), 0);
                ASSERT_EQ(b.Read(c.type, &out), 0);
                EXPECT_EQ(out.kind, c.kindBack) << c.type;
                EXPECT_EQ(NumberOf(out), c.back) << c.type;
            }
            for (eBuffer_Type type : {eBuffer_String, eBuffer_Text}) {
                ASSERT_EQ(b.Read(type, &out), 0);
                ASSERT_EQ(out.kind, VALUE_STRING);
                EXPECT_STREQ(out.pRefString->get(), "twelve chars");
            }
            FREE_RValue(&out);
        }
    }
    FREE_RValue(&text);
}

TEST_F(BufferTest, PeekAndPokeUseAbsoluteOffsetsAndLeaveTheCursor)
{
    Buffer_Standard b(8, eBuffer_Format_Fixed, 4);
    RValue v = Real(1.5);
    b.Poke(0, eBuffer_F64, &v);
    RValue out = Real(7);
    b.Peek(0, eBuffer_F64, &out);
    EXPECT_EQ(out.val, 1.5);
    EXPECT_EQ(b.Tell(), 0);

    // Unaligned offsets are taken as they are.
    v = Real(-2);
    b.Poke(3, eBuffer_S16, &v);
    EXPECT_EQ(Bytes(b, 3, 2), (std::vector<uint8_t>{0xfe, 0xff}));
    b.Peek(3, eBuffer_S16, &out);
    EXPECT_EQ(out.kind, VALUE_INT32);
    EXPECT_EQ(out.v32, -2);

    // Outside the block: nothing written, a peek gives the number 0.
    const std::vector<uint8_t> before = Bytes(b, 0, 8);
    for (int offset : {-1, 5, 8, 1000}) {
        v = Real(0x01020304);
        b.Poke(offset, eBuffer_U32, &v);
        b.Peek(offset, eBuffer_U32, &out);
        EXPECT_EQ(out.kind, VALUE_REAL) << offset;
        EXPECT_EQ(out.val, 0.0) << offset;
    }
    EXPECT_EQ(Bytes(b, 0, 8), before);
    // Texts are poked but never peeked.
    RValue hi{};
    QXSetString(&hi, "hi");
    b.Poke(5, eBuffer_String, &hi);
    EXPECT_EQ(Bytes(b, 5, 3), (std::vector<uint8_t>{'h', 'i', 0}));
    b.Peek(5, eBuffer_String, &out);
    EXPECT_EQ(out.kind, VALUE_REAL);
    FREE_RValue(&hi);

    // A wrap buffer takes the offset modulo the size and wraps each byte.
    Buffer_Standard w(6, eBuffer_Format_Wrap, 1);
    v = Real(0x44332211);
    w.Poke(10, eBuffer_U32, &v);
    EXPECT_EQ(Bytes(w, 0, 6), (std::vector<uint8_t>{0x33, 0x44, 0, 0, 0x11, 0x22}));
    w.Peek(4, eBuffer_U32, &out);
    EXPECT_EQ(out.v64, 0x44332211);
    EXPECT_EQ(w.Tell(), 0);
}

TEST_F(BufferTest, FillPlacesValuesOnBoundariesAndZeroesTheGaps)
{
    const struct {
        int size, alignment;
        eBuffer_Format format;
        int offset, count, stride;
        eBuffer_Type type;
        double value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // The built-in's form: stride -1, gaps zeroed.
        {8, 4, eBuffer_Format_Fixed, 0, 8, -1, eBuffer_U8, 7, {7, 0, 0, 0, 7, 0, 0, 0}},
        {8, 1, eBuffer_Format_Fixed, 2, -1, -1, eBuffer_U16, 0x0102, {9, 9, 2, 1, 2, 1, 2, 1}},
        // A piece that no longer fits is not placed.
        {7, 2, eBuffer_Format_Fixed, 0, -1, -1, eBuffer_S32, -1, {0xff, 0xff, 0xff, 0xff, 9, 9, 9}},
        // An unaligned start moves to the next boundary.
        {8, 4, eBuffer_Format_Fixed, 1, 7, -1, eBuffer_U8, 5, {9, 0, 0, 0, 5, 0, 0, 0}},
        // A stride shorter than the value cuts the piece.
        {6, 1, eBuffer_Format_Fixed, 0, 6, 2, eBuffer_U32, 0x0A0B0C0D, {0x0D, 0x0C, 0x0D, 0x0C, 0x0D, 0x0C}},
        // A wrap buffer brings the offset into the block and wraps.
        {4, 1, eBuffer_Format_Wrap, 6, 4, -1, eBuffer_U16, 0x0201, {1, 2, 1, 2}},
        // Outside a fixed buffer: nothing.
        {4, 1, eBuffer_Format_Fixed, 4, 4, -1, eBuffer_U8, 1, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " type " << c.type);
        Buffer_Standard b(c.size, c.format, c.alignment);
        std::memset(b.Data(), 9, static_cast<size_t>(c.size));
        RValue v = Real(c.value);
        b.Fill(c.offset, c.count, c.type, &v, c.stride, true);
        EXPECT_EQ(Bytes(b, 0, c.size), c.bytes);
    }
    // An empty text has nothing to repeat: the fill ends at once.
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    RValue empty{};
    QXSetString(&empty, "");
    b.Fill(0, -1, eBuffer_Text, &empty, -1, true);
    EXPECT_EQ(Bytes(b, 0, 4), std::vector<uint8_t>(4, 0));
    FREE_RValue(&empty);
}

TEST_F(BufferTest, BlockCopiesGrowClipAndWrap)
{
    const uint8_t src[] = {1, 2, 3, 4, 5, 6};
    // Grow: the destination is resized to offset + size.
    Buffer_Standard grow(2, eBuffer_Format_Grow, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&grow, src, 6, 1, 4, 3, true, false, false), 7);
    EXPECT_EQ(grow.Size(), 7);
    EXPECT_EQ(Bytes(grow, 0, 7), (std::vector<uint8_t>{0, 0, 0, 2, 3, 4, 5}));

    // Fixed: the size is clipped at the destination's end; an offset past it
    // copies nothing.
    Buffer_Standard fixed(4, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, src, 6, 0, -1, 2, false, false, false), 4);
    EXPECT_EQ(Bytes(fixed, 0, 4), (std::vector<uint8_t>{0, 0, 1, 2}));
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, src, 6, 0, -1, 4, false, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, src, 0, 0, -1, 0, false, false, false), -1);

    // Both ends wrapping: a source of 6 from 4, five bytes, into a block of 4 from 3.
    Buffer_Standard wrap(4, eBuffer_Format_Wrap, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&wrap, src, 6, 4, 5, 3, false, true, true), 0);
    // 5 6 1 2 3 placed from 3: the destination wraps after the first byte.
    EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{6, 1, 2, 3}));

    // A size from a file or game code that no buffer can hold is refused
    // before anything is allocated.
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&grow, src, 6, 0, 6, IBuffer::kMaxSize, true, false, true), -1);
    EXPECT_EQ(grow.Size(), 7);

    uint8_t plain[4] = {};
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(plain, 4, src, 6, 5, 3, 1, false, true), 4);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 4), (std::vector<uint8_t>{0, 6, 1, 2}));

    // Copy between buffers, and within one buffer that grows as it copies.
    Buffer_Standard from(6, eBuffer_Format_Fixed, 1);
    std::memcpy(from.Data(), src, 6);
    Buffer_Standard to(3, eBuffer_Format_Fixed, 1);
    from.Copy(2, 10, &to, 1);
    EXPECT_EQ(Bytes(to, 0, 3), (std::vector<uint8_t>{0, 3, 4}));
    Buffer_Standard self(4, eBuffer_Format_Grow, 1);
    std::memcpy(self.Data(), src, 4);
    self.Copy(0, 4, &self, 4);
    EXPECT_EQ(Bytes(self, 0, 8), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(BufferTest, RawTransfersGrowClipAndWrap)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    Buffer_Standard grow(2, eBuffer_Format_Grow, 8);
    EXPECT_EQ(grow.Write(data, 1, 5), 5);  // no alignment; exactly cursor + n
    EXPECT_EQ(grow.Size(), 5);
    Buffer_Standard fixed(3, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(fixed.Write(data, 1, 5), 3);
    EXPECT_EQ(fixed.Write(data, 1, 5), 0);
    Buffer_Standard wrap(3, eBuffer_Format_Wrap, 1);
    EXPECT_EQ(wrap.Write(data, 1, 5), 5);
    EXPECT_EQ(Bytes(wrap, 0, 3), (std::vector<uint8_t>{4, 5, 3}));
    EXPECT_EQ(wrap.Tell(), 2);

    uint8_t back[5] = {};
    wrap.Seek(eBuffer_Seek_Start, 1);
    EXPECT_EQ(wrap.Read(back, 1, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{5, 3, 4, 5, 3}));
    fixed.Seek(eBuffer_Seek_Start, 1);
    EXPECT_EQ(fixed.Read(back, 2, 4), 2);
    EXPECT_EQ(fixed.Read(back, 2, 4), 0);
    // Counts whose product overflows move nothing.
    EXPECT_EQ(grow.Write(data, 65536, 65536), 0);
}

// Ranges of a buffer over "abcdef": expected values from
// tests/data/gen/gen_buffer_digests.py (hashlib, base64).
struct DigestCase {
    bool wrap;
    int offset, size;
    const char* md5;
    const char* sha1;
    const char* base64;
};
const DigestCase kDigestCases[] = {
    {false, 0, -1, "e80b5017098950fc58aad83c8c14978e", "1f8ac10f23c5b5bc1167bda84b833e5c057a77d2", "YWJjZGVm"},
    {false, 2, 3, "a256e6b336afdc38c564789c399b516c", "5af13954a67eab2973b4ade01186602dd8739787", "Y2Rl"},
    {false, -4, 2, "187ef4436122d1cc2f40dc2b92f0eba0", "da23614e02469a0d7c7bd1bdab5c9c474b1904dc", "YWI="},
    {false, 4, 100, "feb78cc258bdc76867354f01c22dbe43", "f822051471957b7bbebb8ab088fe9bd6d14f4261", "ZWY="},
    {true, 4, 5, "57180d84de11326487efd35d7af975a9", "c9cc7115e1e22832b6f045735bd6b1c63ec7c9ed", "ZWY="},
    {true, -1, 8, "ed84abd95f61019e4d44fc79ffed7162", "6ec12b0c6a969cec7adee5be8c3cdf38c4342d2f", "YWJjZGVm"},
};

TEST_F(BufferTest, DigestsAndBase64OfRanges)
{
    for (const DigestCase& c : kDigestCases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " offset " << c.offset << " size " << c.size);
        Buffer_Standard b(6, c.wrap ? eBuffer_Format_Wrap : eBuffer_Format_Fixed, 1);
        std::memcpy(b.Data(), "abcdef", 6);
        RValue out{};
        b.MD5(&out, c.offset, c.size);
        ASSERT_EQ(out.kind, VALUE_STRING);
        EXPECT_STREQ(out.pRefString->get(), c.md5);
        b.SHA1(&out, c.offset, c.size);
        EXPECT_STREQ(out.pRefString->get(), c.sha1);
        b.Base64encode(&out, c.offset, c.size);
        EXPECT_STREQ(out.pRefString->get(), c.base64);
        FREE_RValue(&out);
    }
    // A buffer of size 0 leaves the digest's value as it was.
    Buffer_Standard empty;
    RValue out = Real(5);
    empty.MD5(&out, 0, -1);
    EXPECT_EQ(out.val, 5.0);
}

TEST_F(BufferTest, Base64DecodeGivesExactlyTheDecodedBytes)
{
    // RFC 4648 section 10: "foobar".
    Buffer_Standard b;
    ASSERT_TRUE(b.Base64decode("Zm9vYmFy", 0, -1));
    EXPECT_EQ(b.Size(), 6);  // no trailing zeros
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    // Into a fixed buffer at an offset, clipped at its end.
    Buffer_Standard fixed(4, eBuffer_Format_Fixed, 1);
    ASSERT_TRUE(fixed.Base64decode("Zm8=", 2, -1));
    EXPECT_EQ(Bytes(fixed, 0, 4), (std::vector<uint8_t>{0, 0, 'f', 'o'}));
    EXPECT_FALSE(fixed.Base64decode(nullptr, 0, -1));

    // The file header is read from base64 text: "BUFF", version 1, 3 words.
    const uint8_t header[20] = {'B', 'U', 'F', 'F', 1, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
    BufferFileHeader h{};
    EXPECT_TRUE(IBuffer::GetBufferFileHeaderFromBase64(Base64Encode(header, 20).c_str(), &h));
    EXPECT_EQ(h.magic, 0x46465542u);
    EXPECT_EQ(h.words[2], 9u);
    EXPECT_FALSE(IBuffer::GetBufferFileHeaderFromBase64(Base64Encode(header, 19).c_str(), &h));
    uint8_t version2[20];
    std::memcpy(version2, header, 20);
    version2[4] = 2;
    EXPECT_FALSE(IBuffer::GetBufferFileHeaderFromBase64(Base64Encode(version2, 20).c_str(), &h));
}

TEST_F(BufferTest, FastBufferPeeksAndPokesBytesOnly)
{
    Buffer_Fast b(2, 1);
    RValue v = Real(0x1AB);
    b.Poke(1, eBuffer_U8, &v);
    b.Poke(0, eBuffer_U16, &v);
    b.Poke(2, eBuffer_U8, &v);
    EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{0, 0xAB}));
    RValue out = Real(3);
    b.Peek(1, eBuffer_U8, &out);
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 171.0);
    b.Peek(0, eBuffer_S16, &out);
    EXPECT_EQ(out.val, 0.0);
}

}  // namespace
