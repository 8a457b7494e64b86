// The memory stream: growth, item layouts and round trips, reads that run
// out, strings, nested and compressed streams, the hexadecimal text form,
// copying and borrowing, files in the save area and the bundle, and the
// legacy byte scrambling.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "data/memory_stream.h"
#include "data/save_area.h"
#include "recording_console.h"
#include "config/save_paths.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const CStream& s, int64_t count)
{
    return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + count);
}

std::string Hex(const CStream& s)
{
    const char* text = nullptr;
    s.ConvertToString(text);
    std::string result = text == nullptr ? "(null)" : text;
    MemoryManager::Free(text);
    return result;
}

// A zlib stream of `plain`, as a compressed nested stream would hold it.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    packed.resize(size);
    return packed;
}

// Keeps the stream's console lines out of the test output.
class MemoryStream : public ::testing::Test {
protected:
    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_route{dbg_csol, m_console};
};

TEST_F(MemoryStream, GrowsToTheLargerOfDoubleAndNeed)
{
    CStream s;
    EXPECT_EQ(s.GetMemory(), nullptr);
    std::vector<int64_t> sizes;
    for (int i = 0; i < 5; ++i) {
        s.WriteInteger(i);
        sizes.push_back(s.GetSize());
    }
    EXPECT_EQ(sizes, (std::vector<int64_t>{4, 8, 16, 16, 32}));
    EXPECT_EQ(s.GetPosition(), 20);
    // A big write takes exactly what it needs; the bytes past it are zero.
    std::vector<uint8_t> block(100, 0xAB);
    EXPECT_EQ(s.Write(block.data(), 100), 100);
    EXPECT_EQ(s.GetSize(), 120);
    CStream sized(10);
    EXPECT_EQ(sized.GetSize(), 10);
    EXPECT_EQ(Bytes(sized, 10), std::vector<uint8_t>(10, 0));
}

TEST_F(MemoryStream, ItemsRoundTripInTheirLittleEndianLayouts)
{
    CStream s;
    s.WriteInteger(-2);
    s.WriteInteger64(0x0102030405060708LL);
    s.WriteReal(1.5);
    s.WriteBoolean(true);
    s.WriteBoolean(false);
    s.WriteString("héllo");
    s.WriteString("");
    s.WriteString(nullptr);
    const int64_t end = s.GetPosition();

    const std::vector<uint8_t> expected = {
        0xFE, 0xFF, 0xFF, 0xFF,                          // -2
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // 64-bit
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                    // 1.5
        1, 0, 0, 0, 0, 0, 0, 0,                          // true, false
        6, 0, 0, 0, 'h', 0xC3, 0xA9, 'l', 'l', 'o',      // string
        0, 0, 0, 0, 0, 0, 0, 0,                          // empty and null text
    };
    ASSERT_EQ(end, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(Bytes(s, end), expected);

    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.ReadInteger64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadReal(), 1.5);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_FALSE(s.ReadBoolean());
    char* text = s.ReadString();
    EXPECT_STREQ(text, "héllo");
    MemoryManager::Free(text);
    const char* empty = "x";
    s.ReadString(empty);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.GetPosition(), end);
}

TEST_F(MemoryStream, ReadsPastTheEndGiveZerosAndStay)
{
    CStream s;
    s.WriteInteger(7);
    s.Seek(0, 2);
    const int64_t end = s.GetPosition();
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadInteger64(), 0);
    EXPECT_EQ(s.ReadReal(), 0.0);
    EXPECT_FALSE(s.ReadBoolean());
    EXPECT_EQ(s.GetPosition(), end);

    // Read copies only what is there.
    s.SetPosition(2);
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(s.Read(out, 8), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(s.GetPosition(), 4);

    // A partial item takes the bytes that are left and ends the stream.
    CStream partial;
    const uint8_t two[2] = {0x34, 0x12};
    partial.Write(two, 2);
    partial.SetPosition(0);
    EXPECT_EQ(partial.ReadInteger(), 0x1234);
    EXPECT_EQ(partial.GetPosition(), 2);

    // Positions outside the block never read or write outside it.
    s.SetPosition(-8);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.Read(out, 4), 0);
    EXPECT_EQ(s.Write(out, 4), 0);
    EXPECT_EQ(s.GetPosition(), -8);
    EXPECT_EQ(s.Write(nullptr, 4), 0);
    EXPECT_EQ(s.Read(nullptr, 4), 0);
}

TEST_F(MemoryStream, StringsFromDamagedLengthsStayInsideTheStream)
{
    // No length word left: an empty text, not null.
    CStream none;
    char* empty = none.ReadString();
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    MemoryManager::Free(empty);

    // A length far past the data gives the bytes that are there.
    CStream s;
    s.WriteInteger(-1);
    s.Write("abc", 3);
    s.SetPosition(0);
    char* text = s.ReadString();
    EXPECT_STREQ(text, "abc");
    MemoryManager::Free(text);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST_F(MemoryStream, SeekMovesByOrigin)
{
    CStream s;
    s.WriteInteger(5);
    s.WriteInteger(6);
    EXPECT_EQ(s.Seek(-4, 1), 4);
    EXPECT_EQ(s.ReadInteger(), 6);
    EXPECT_EQ(s.Seek(0, 2), s.GetSize());
    EXPECT_EQ(s.Seek(1, 0), 1);
    EXPECT_EQ(s.Seek(100, 3), 1);
    EXPECT_EQ(s._AllocExtraSpace(50), 50);
    EXPECT_GE(s.GetSize() - s.GetPosition(), 50);
    EXPECT_EQ(s._AllocExtraSpace(0), 0);
}

TEST_F(MemoryStream, HexTextOfTheWrittenBytes)
{
    CStream s;
    s.WriteInteger(402);
    s.WriteInteger(0);
    EXPECT_EQ(Hex(s), "9201000000000000");

    CStream sized(16);
    EXPECT_EQ(Hex(sized), "(null)");

    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0a0B", {0x0A, 0x0B}},
        {"0A0", {0x0A}},
        {"FFff00", {0xFF, 0xFF, 0x00}},
        // One valid pair, so one byte: the first pair, invalid or not.
        {"zz0A", {0x33}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CStream t;
        t.WriteInteger(99);
        t.ConvertFromString(c.text);
        EXPECT_EQ(t.GetPosition(), 0);
        ASSERT_EQ(t.GetSize(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(Bytes(t, t.GetSize()), c.bytes);
    }

    // An empty text changes nothing.
    CStream kept;
    kept.WriteInteger(1);
    kept.ConvertFromString("");
    EXPECT_EQ(kept.GetPosition(), 4);

    EXPECT_EQ(IntToHex(0x1C), 'C');
    EXPECT_EQ(Hex2Int('f'), 15);
    EXPECT_EQ(Hex2Int('7'), 7);
    EXPECT_TRUE(isHexdigit('b'));
    EXPECT_FALSE(isHexdigit('g'));
}

TEST_F(MemoryStream, NestedStreams)
{
    CStream inner;
    inner.Write("payload", 7);
    CStream s;
    s.WriteStream(&inner);
    s.WriteInteger(0);  // an empty nested stream
    s.WriteInteger(42);
    s.SetPosition(0);
    auto first = s.ReadStream();
    ASSERT_EQ(first->GetSize(), 7);
    EXPECT_EQ(first->GetPosition(), 0);
    EXPECT_EQ(std::memcmp(first->GetMemory(), "payload", 7), 0);
    auto none = s.ReadStream();
    EXPECT_EQ(none->GetSize(), 0);
    EXPECT_EQ(s.GetPosition(), 15);
    EXPECT_EQ(s.ReadInteger(), 42);

    // A length past the end takes what is left.
    CStream cut;
    cut.WriteInteger(1000);
    cut.Write("ab", 2);
    cut.SetPosition(0);
    EXPECT_EQ(cut.ReadStream()->GetSize(), cut.GetSize() - 4);
    EXPECT_EQ(cut.GetPosition(), cut.GetSize());
}

TEST_F(MemoryStream, CompressedStreamsRoundTripAcrossChunks)
{
    // More than one 16 KiB chunk each way, and not very compressible.
    std::vector<uint8_t> plain(70000);
    std::mt19937 random(7);
    for (auto& b : plain) b = static_cast<uint8_t>(random() % 16);
    CStream source;
    source.Write(plain.data(), static_cast<int>(plain.size()));
    source.SetPosition(123);

    CStream s;
    s.WriteInteger(11);
    ASSERT_TRUE(s.WriteCompressedStream(&source));
    s.WriteInteger(22);
    EXPECT_EQ(source.GetPosition(), 123);

    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), 11);
    auto unpacked = s.ReadCompressedStream();
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(unpacked->GetPosition(), 0);
    // The whole block of the source, growth included.
    ASSERT_EQ(unpacked->GetSize(), source.GetSize());
    EXPECT_EQ(Bytes(*unpacked, static_cast<int64_t>(plain.size())), plain);
    EXPECT_EQ(s.ReadInteger(), 22);
    EXPECT_TRUE(m_console.Has("Done ZDecompressStream\n"));

    s.SetPosition(4);
    s.SkipCompressedStream();
    EXPECT_EQ(s.ReadInteger(), 22);
}

TEST_F(MemoryStream, CompressedStreamEdges)
{
    const std::vector<uint8_t> plain = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> packed = Deflate(plain);

    // Zero padding after the zlib stream: the position ends after the
    // stated length.
    CStream padded;
    padded.WriteInteger(static_cast<int32_t>(packed.size() + 10));
    padded.Write(packed.data(), static_cast<int>(packed.size()));
    std::vector<uint8_t> zeros(10, 0);
    padded.Write(zeros.data(), 10);
    padded.WriteInteger(77);
    padded.SetPosition(0);
    auto unpacked = padded.ReadCompressedStream();
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(Bytes(*unpacked, unpacked->GetSize()), plain);
    EXPECT_EQ(padded.ReadInteger(), 77);

    // Corrupt, cut or absent zlib data gives null; the position still
    // moves past the stated bytes (or to the end when fewer are there).
    std::vector<uint8_t> corrupt = packed;
    corrupt[3] ^= 0xFF;
    corrupt[4] ^= 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t stated;
    };
    const Case cases[] = {
        {"corrupt", corrupt, static_cast<uint32_t>(corrupt.size())},
        {"cut short", std::vector<uint8_t>(packed.begin(), packed.end() - 5), static_cast<uint32_t>(packed.size() - 5)},
        {"cut, length past the end", std::vector<uint8_t>(packed.begin(), packed.end() - 5), 100000},
        {"empty", {}, 0},
        {"garbage", std::vector<uint8_t>(40, 0x5A), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStream s;
        s.WriteInteger(static_cast<int32_t>(c.stated));
        s.Write(c.data.data(), static_cast<int>(c.data.size()));
        const int64_t end = s.GetPosition();
        s.SetPosition(0);
        EXPECT_EQ(s.ReadCompressedStream(), nullptr);
        EXPECT_EQ(s.GetPosition(), std::min<int64_t>(end, 4 + c.stated));
    }
}

TEST_F(MemoryStream, CopyFromCopiesOrBorrows)
{
    CStream other;
    other.Write("0123456789", 10);

    // n = 0: every byte of the other's block.
    CStream all;
    all.WriteInteger(1);
    EXPECT_EQ(all.CopyFrom(&other, 0), other.GetSize());
    EXPECT_EQ(other.GetPosition(), other.GetSize());
    EXPECT_EQ(std::memcmp(all.GetMemory() + 4, "0123456789", 10), 0);

    // A counted copy, cut to what the other has left.
    other.SetPosition(6);
    CStream some;
    EXPECT_EQ(some.CopyFrom(&other, 100), other.GetSize() - 6);
    EXPECT_EQ(std::memcmp(some.GetMemory(), "6789", 4), 0);
    EXPECT_FALSE(some.IsBorrowed());

    // Borrowing shares the other's bytes from its position.
    other.SetPosition(2);
    CStream view;
    EXPECT_EQ(view.CopyFrom(&other, 3, true), 3);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetMemory(), other.GetMemory() + 2);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(other.GetPosition(), 5);

    // Writing past a borrowed block moves the bytes into the stream's own
    // block; the lender's memory is left as it was.
    view.SetPosition(3);
    view.Write("XY", 2);
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_NE(view.GetMemory(), other.GetMemory() + 2);
    EXPECT_EQ(std::memcmp(view.GetMemory(), "234XY", 5), 0);
    EXPECT_EQ(std::memcmp(other.GetMemory(), "0123456789", 10), 0);
}

TEST_F(MemoryStream, LoadFromMemoryUsesTheBlockInPlace)
{
    uint8_t memory[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    CStream s(16);
    s.LoadFromMemory(memory, 8);
    s.SetBorrowed(true);
    EXPECT_EQ(s.GetMemory(), memory);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInteger(), 2);
    s.WriteInteger(3);  // grows into a block of its own
    EXPECT_NE(s.GetMemory(), memory);
    EXPECT_EQ(memory[7], 0);
    s.Clear();
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetPosition(), 12);
}

TEST_F(MemoryStream, StreamsReleasedFromTheirOwnerFreeThemselves)
{
    auto nested = std::make_unique<CStream>(32);
    nested.release()->Free();
}

TEST_F(MemoryStream, ScramblingIsUndoneInPlace)
{
    std::vector<uint8_t> plain(300);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    CStream s;
    s.Write(plain.data(), static_cast<int>(plain.size()));
    s.Encrypt(1234, 10, 200);
    EXPECT_EQ(Bytes(s, 10), std::vector<uint8_t>(plain.begin(), plain.begin() + 10));
    EXPECT_NE(Bytes(s, 210), std::vector<uint8_t>(plain.begin(), plain.begin() + 210));
    s.Decrypt(1234, 10, 200);
    EXPECT_EQ(Bytes(s, 300), plain);
    s.Encrypt2(99, 0, 0);
    s.Decrypt2(99, 0, 0);
    EXPECT_EQ(Bytes(s, 300), plain);

    // A scrambled nested stream behind its filler words.
    CStream scrambled;
    scrambled.Write(plain.data(), 50);
    scrambled.Encrypt(77, 0, 0);
    CStream wrapped;
    wrapped.WriteInteger(2);
    wrapped.WriteInteger(0x11111111);
    wrapped.WriteInteger(0x22222222);
    wrapped.WriteInteger(77);
    wrapped.WriteInteger(50);
    wrapped.Write(scrambled.GetMemory(), 50);
    wrapped.SetPosition(0);
    auto restored = wrapped.ReadEncryptedStream();
    EXPECT_EQ(Bytes(*restored, 50), std::vector<uint8_t>(plain.begin(), plain.begin() + 50));
    EXPECT_EQ(s.CheckSum(), 0);
}

// Game file names resolve to the save area first, then the bundle.
class StreamFiles : public MemoryStream {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("memory_stream_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "bundle");
        m_xdg.emplace("XDG_DATA_HOME", (m_dir / "data").string());
        MemoryManager::Free(g_pGameName);
        g_pGameName = QXStrDup((m_dir / "bundle" / "game.ios").c_str());
        g_InitFilePathBuffer = false;
    }
    void TearDown() override
    {
        MemoryManager::Free(g_pGameName);
        g_pGameName = nullptr;
        m_xdg.reset();
        g_InitFilePathBuffer = false;
        fs::remove_all(m_dir);
    }
    static void Put(const fs::path& file, const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string Contents(const CStream& s) const
    {
        return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
    }

    fs::path m_dir;
    std::optional<test_support::ScopedEnv> m_xdg;
};

TEST_F(StreamFiles, LoadFromFileTriesTheSaveAreaThenTheBundle)
{
    const fs::path save = fs::path(GetSavePrePend());
    Put(m_dir / "bundle" / "levels" / "map_one.dat", "bundled");
    Put(m_dir / "bundle" / "both.dat", "from bundle");
    Put(save / "both.dat", "from save area");
    Put(m_dir / "outside.dat", "secret");

    CStream s;
    s.SetPosition(3);
    ASSERT_TRUE(s.LoadFromFile("Levels/Map One.dat"));
    EXPECT_EQ(Contents(s), "bundled");
    EXPECT_EQ(s.GetPosition(), 3);
    ASSERT_TRUE(s.LoadFromFile("both.dat", 5));
    EXPECT_EQ(Contents(s), "save area");
    ASSERT_TRUE(s.LoadFromFile((m_dir / "bundle" / "both.dat").c_str()));
    EXPECT_EQ(Contents(s), "from bundle");

    // Names that leave both places, and missing files, give an empty stream.
    for (const char* name : {"../outside.dat", "levels/../../outside.dat", "missing.dat", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(s.LoadFromFile(name));
        EXPECT_EQ(s.GetSize(), 0);
        EXPECT_EQ(s.GetMemory(), nullptr);
    }
    EXPECT_FALSE(s.LoadFromFile((m_dir / "outside.dat").c_str()));
}

// A program that never installs the runtime's folders has neither a save
// area nor a bundle: names map nowhere and nothing is read.
TEST_F(StreamFiles, WithoutInstalledFoldersNothingIsRead)
{
    Put(m_dir / "bundle" / "both.dat", "from bundle");
    Put(fs::path(GetSavePrePend()) / "both.dat", "from save area");
    struct Restore {
        ~Restore() { SetSaveAreaLookups(sysGetFilePrePend, sysGetSavePrePend); }
    } restore;
    SetSaveAreaLookups(nullptr, nullptr);
    EXPECT_EQ(GetFilePrePend(), nullptr);
    EXPECT_EQ(GetSavePrePend(), nullptr);
    CStream s;
    EXPECT_FALSE(s.LoadFromFile("both.dat"));
    EXPECT_FALSE(s.LoadFromFile((m_dir / "bundle" / "both.dat").c_str()));
    EXPECT_EQ(s.GetSize(), 0);
}

TEST_F(StreamFiles, SaveToFileWritesTheBytesBeforeThePosition)
{
    CStream s;
    s.Write("written", 7);
    s.SetPosition(5);
    const fs::path file = m_dir / "out.bin";
    ASSERT_TRUE(s.SaveToFile(file.c_str()));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "writt");
    CStream empty;
    EXPECT_FALSE(empty.SaveToFile(file.c_str()));
    EXPECT_FALSE(s.SaveToFile((m_dir / "no" / "such" / "folder" / "x").c_str()));
}

}  // namespace
