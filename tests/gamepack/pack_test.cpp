// The packed game data file read back field by field: the container and its
// chunk order, the header layout of each version, the string pool, the
// texture and texture-page chunks, options, languages and the forms of the
// chunks that hold no entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "packed_file.h"

using packed::Chunk;
using packed::I16;
using packed::I32;
using packed::NameAt;
using packed::Pack;
using packed::TextAt;
using packed::U32;

namespace {

// Packs small descriptions in memory and reads the results back at fixed offsets, chunk by chunk.
// The tests walk the container into a list of chunks, pick one by its tag and follow the offsets
// in its body, which count from the start of the file. Tags reduces a chunk list to its order, and
// FileBytes supplies the pictures that the texture data is compared with. Several tests pack under
// more than one header version or generation, as these decide which fields exist.
std::vector<std::string> Tags(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> tags;
    for (const Chunk& c : chunks) {
        tags.push_back(c.tag);
    }
    return tags;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // EXPECT and the check below take the place of ASSERT, which cannot be used in a function
    // returning a value. A file that does not open gives an empty result.
    EXPECT_NE(f, nullptr) << path;
    if (f != nullptr) {
        // An int, so that the byte 0xFF stays distinct from EOF; as a char the loop could stop
        // early in binary data.
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            bytes.push_back(static_cast<uint8_t>(c));
        }
        std::fclose(f);
    }
    return bytes;
}

TEST(GamePackContainer, MinimalDescriptionGivesTheListChunksEmpty)
{
    std::vector<uint8_t> f = Pack("{}");
    std::vector<Chunk> chunks = packed::Walk(f);
    EXPECT_EQ(Tags(chunks), (std::vector<std::string>{"GEN8", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH",
                                                      "SCPT", "GLOB", "SHDR", "TMLN", "OBJT", "ROOM", "TPAG",
                                                      "TXTR", "AUDO", "STRG"}));
    for (const Chunk& c : chunks) {
        EXPECT_EQ(c.body % 4, 0u) << c.tag;
        // The header always has fields, and the string chunk also holds the pool with the header's
        // default texts. The other chunks are a single word, the count 0.
        if (c.tag != "GEN8" && c.tag != "STRG") {
            EXPECT_EQ(c.length, 4u) << c.tag;
            EXPECT_EQ(U32(f, c.body), 0u) << c.tag;
        }
    }
}

TEST(GamePackContainer, EveryChunkInTheOrderTheRunnerNeeds)
{
    // Options, languages, fonts, embedded images, code, variables and functions get a chunk only
    // when the description names them, and an empty list is enough. They bring the 17 chunks of
    // the minimal file to 24.
    std::vector<uint8_t> f = Pack(R"({
        "options": {}, "languages": [], "strings": ["s"],
        "texture_pages": [{"file": "page_4x4.png"}], "texture_items": [{"w": 4, "h": 4, "page": 0}],
        "fonts": [], "embedded_images": [], "code": [], "variables": [], "functions": [],
        "sprites": [], "rooms": []
    })");
    std::vector<Chunk> chunks = packed::Walk(f);
    EXPECT_EQ(Tags(chunks),
              (std::vector<std::string>{"GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND",
                                        "PATH", "SCPT", "GLOB", "SHDR", "FONT", "TMLN", "OBJT", "ROOM",
                                        "TPAG", "TXTR", "AUDO", "EMBI", "CODE", "VARI", "FUNC", "STRG"}));
    for (const Chunk& c : chunks) {
        EXPECT_EQ(c.body % 4, 0u) << c.tag;
    }
}

// One header version: the fields it holds and where its room order lies
// (the offsets are the layout's own table, not computed).
struct HeaderCase {
    int version;
    int roomOrderAt;
};

class GamePackHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GamePackHeader, FieldsAtTheirOffsets)
{
    const HeaderCase& hc = GetParam();
    const int v = hc.version;
    // The text stays open here and both objects are closed after the last addition. Each step
    // below adds only keys that the version's header has room for.
    std::string json = R"({"header": {"version": )" + std::to_string(v) + R"(, "debug": 1, "name": "Game",
        "config": "Cfg", "max_instance_id": 1234, "max_tile_id": 5678, "game_id": 42,
        "room_order": [3, 1])";
    if (v >= 8) {
        json += R"(, "guid": "00112233-4455-6677-8899-aabbccddeeff", "project": "Proj", "generation": 2,
            "window": {"width": 640, "height": 360, "flags": 32769})";
    }
    if (v >= 10) {
        json += R"(, "display_name": "Shown")";
    }
    if (v >= 12) {
        // The decimal form of 0x0123456789ABCDEF, since JSON has no hexadecimal numbers; its eight
        // different bytes would reveal a wrong byte order.
        json += R"(, "function_classifications": 81985529216486895)";
    }
    if (v >= 13) {
        json += R"(, "steam_app_id": 480)";
    }
    if (v >= 14) {
        json += R"(, "debugger_port": 6509, "game_speed": 30)";
    }
    json += "}}";
    std::vector<uint8_t> f = Pack(json);
    std::vector<Chunk> chunks = packed::Walk(f);
    // Has to stop the test here, because the next line reads the first element.
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].tag, "GEN8");
    const size_t b = chunks[0].body;

    // Compares the packer's own calculation with the table, before the same offset is used to read
    // the file.
    EXPECT_EQ(gamepack::HeaderRoomOrderOffset(v), hc.roomOrderAt);
    EXPECT_EQ(f[b + 0], 1);
    // The debug flag and the version are single bytes, not words.
    EXPECT_EQ(f[b + 1], v);
    EXPECT_EQ(NameAt(f, b + 4), "Game");
    EXPECT_EQ(NameAt(f, b + 8), "Cfg");
    EXPECT_EQ(I32(f, b + 12), 1234);
    EXPECT_EQ(I32(f, b + 16), 5678);
    EXPECT_EQ(U32(f, b + 20), 42u);
    const uint8_t guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    if (v >= 8) {
        // The identifier's bytes are stored in the order they are written, without swapping its
        // first groups. In version 7 the room order already starts at 36, so these fields do not
        // exist there.
        EXPECT_EQ(std::memcmp(&f[b + 24], guid, 16), 0);
        EXPECT_EQ(NameAt(f, b + 40), "Proj");
        EXPECT_EQ(I32(f, b + 44), 2);
        EXPECT_EQ(I32(f, b + 60), 640);
        EXPECT_EQ(I32(f, b + 64), 360);
        // 32769 in the description is 0x8001, so the highest bit of the low half has to survive.
        EXPECT_EQ(U32(f, b + 68), 0x8001u);
    }
    if (v >= 10) {
        EXPECT_EQ(NameAt(f, b + 100), "Shown");
    }
    if (v >= 12) {
        EXPECT_EQ(packed::Read<uint64_t>(f, b + 112), 0x0123456789ABCDEFull);
    }
    if (v >= 13) {
        EXPECT_EQ(U32(f, b + 120), 480u);
    }
    if (v >= 14) {
        EXPECT_EQ(U32(f, b + 124), 6509u);
    }
    const size_t rooms = b + static_cast<size_t>(hc.roomOrderAt);
    EXPECT_EQ(U32(f, rooms), 2u);
    EXPECT_EQ(I32(f, rooms + 4), 3);
    EXPECT_EQ(I32(f, rooms + 8), 1);
    // The room order is a count and two indices, 12 bytes; for version 7 the header thus ends at
    // 36 + 12 = 48.
    size_t end = static_cast<size_t>(hc.roomOrderAt) + 12;
    if (v >= 14) {
        // 40 bytes the runner does not interpret, then the game speed at
        // 172 + 4n (n = 2 rooms).
        for (size_t i = 0; i < 40; i++) {
            EXPECT_EQ(f[rooms + 12 + i], 0) << i;
        }
        EXPECT_EQ(packed::Read<float>(f, b + 180), 30.0f);
        // The speed sits at 128 + 12 + 40 = 180 and takes 4 bytes.
        end = 184;
    }
    EXPECT_EQ(chunks[0].length, end);
}

// The start of the room order moves with each added field: the display name takes it from 100 to
// 104, the 64-bit classifications end at 112 + 8 = 120, and the Steam id and debugger port bring
// it to 128.
INSTANTIATE_TEST_SUITE_P(Versions, GamePackHeader,
                         ::testing::Values(HeaderCase{7, 36}, HeaderCase{8, 100}, HeaderCase{10, 104},
                                           HeaderCase{12, 120}, HeaderCase{14, 128}, HeaderCase{15, 128}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) {
                             // Names each case by its version instead of its position; test names
                             // may hold only letters, digits and underscores.
                             return "Version" + std::to_string(info.param.version);
                         });

TEST(GamePackHeaderDefaults, NewerFormatSpeedAndOlderFormatWithout)
{
    std::vector<uint8_t> f = Pack("{}");
    // Copied by value, because the vector that Walk returns is gone at the end of the statement
    // and a pointer into it would dangle.
    const Chunk h = packed::Walk(f)[0];
    EXPECT_EQ(f[h.body + 1], 15);
    EXPECT_EQ(NameAt(f, h.body + 4), "game");
    EXPECT_EQ(I32(f, h.body + 44), 2);
    EXPECT_EQ(I32(f, h.body + 60), 800);
    EXPECT_EQ(I32(f, h.body + 64), 480);
    EXPECT_EQ(packed::Read<uint64_t>(f, h.body + 112), ~0ull);
    EXPECT_EQ(U32(f, h.body + 128), 0u);
    // With no rooms the speed is at 172 + 4 * 0, and the header ends right behind it at 176.
    EXPECT_EQ(packed::Read<float>(f, h.body + 172), 60.0f);
    EXPECT_EQ(h.length, 176u);

    // Generation 1 is the older format: no speed behind the room order.
    std::vector<uint8_t> older = Pack(R"({"header": {"generation": 1, "room_order": [0]}})");
    const Chunk oh = packed::Walk(older)[0];
    // 128 bytes of fields, the count and one room index: 128 + 4 + 4.
    EXPECT_EQ(oh.length, 136u);
}

TEST(GamePackStrings, PoolHoldsEachTextOnceAndTheListPointsAtLengths)
{
    std::vector<uint8_t> f = Pack(R"({
        "header": {"name": "Same", "display_name": "Same", "project": "Same", "config": "Other"},
        "strings": ["Same", "", "Other", "caf\u00e9"]
    })");
    std::vector<Chunk> chunks = packed::Walk(f);
    const size_t h = chunks[0].body;
    const uint32_t name = U32(f, h + 4);
    // Three fields with the same text must hold the same offset, which shows that they share one
    // pool entry.
    EXPECT_EQ(U32(f, h + 40), name);
    EXPECT_EQ(U32(f, h + 100), name);

    const std::optional<Chunk> strg = packed::Find(chunks, "STRG");
    ASSERT_TRUE(strg);
    ASSERT_EQ(U32(f, strg->body), 4u);
    const std::vector<std::string> expected = {"Same", "", "Other", "caf\xC3\xA9"};
    for (size_t i = 0; i < expected.size(); i++) {
        uint32_t entry = U32(f, strg->body + 4 + 4 * i);
        EXPECT_EQ(entry % 4, 0u);
        // The length counts bytes, not characters: the accented letter takes two in UTF-8, so the
        // last text has length 5.
        EXPECT_EQ(U32(f, entry), expected[i].size()) << i;
        EXPECT_EQ(TextAt(f, entry + 4), expected[i]) << i;
        // A zero byte follows each text and is not part of its length, so the empty text has one
        // too.
        EXPECT_EQ(f[entry + 4 + expected[i].size()], 0) << i;
        // The pool lies inside the string chunk.
        EXPECT_GT(entry, strg->body);
        EXPECT_LT(entry, strg->body + strg->length);
    }
    // Fields elsewhere point at the first character, but this list points at the length word 4
    // bytes before it. Both must lead to the same entry.
    EXPECT_EQ(U32(f, strg->body + 4), name - 4);
    EXPECT_EQ(U32(f, strg->body + 12), U32(f, h + 8) - 4);

    // "Same" appears once in the whole file.
    const char needle[] = "Same";
    size_t count = 0;
    // The needle includes its terminating zero, 5 bytes in all. Adding its size on the left keeps
    // the last comparison inside the file without an unsigned subtraction that could wrap.
    for (size_t i = 0; i + sizeof needle <= f.size(); i++) {
        count += std::memcmp(&f[i], needle, sizeof needle) == 0 ? 1 : 0;
    }
    EXPECT_EQ(count, 1u);
}

TEST(GamePackTextures, PagesAndEntriesPointAtTheirData)
{
    const std::string items = R"("texture_items": [
        {"x": 2, "y": 1, "w": 8, "h": 4, "x_offset": 1, "y_offset": 2, "page": 0},
        {"w": 4, "h": 4, "crop_w": 3, "crop_h": 2, "full_w": 5, "full_h": 6, "page": 1}])";
    const std::vector<uint8_t> png0 = FileBytes(std::string(TEST_DATA_DIR) + "/page_16x8.png");
    const std::vector<uint8_t> png1 = FileBytes(std::string(TEST_DATA_DIR) + "/page_4x4.png");

    for (int generation : {2, 1}) {
        SCOPED_TRACE("generation " + std::to_string(generation));
        // Only the newer generation has a word for the mip count, so the key is left out for
        // generation 1.
        std::string mips = generation > 1 ? R"(, "mips": 3)" : "";
        std::vector<uint8_t> f = Pack(R"({"header": {"generation": )" + std::to_string(generation) +
                                      R"(}, "texture_pages": [{"file": "page_16x8.png", "flags": 1)" + mips +
                                      R"(}, {"file": "page_4x4.png"}], )" + items + "}");
        std::vector<Chunk> chunks = packed::Walk(f);

        const std::optional<Chunk> tpag = packed::Find(chunks, "TPAG");
        ASSERT_TRUE(tpag);
        ASSERT_EQ(U32(f, tpag->body), 2u);
        // In order: x, y, w, h, the two offsets, the crop size, the full size and the page. The
        // first item leaves out crop and full size, so the crop becomes 8 by 4 and the full size
        // adds the offsets, 1 + 8 = 9 and 2 + 4 = 6.
        const int16_t expected[2][11] = {{2, 1, 8, 4, 1, 2, 8, 4, 9, 6, 0}, {0, 0, 4, 4, 0, 0, 3, 2, 5, 6, 1}};
        for (size_t i = 0; i < 2; i++) {
            uint32_t entry = U32(f, tpag->body + 4 + 4 * i);
            // The first entry can start only behind the count and two offsets, 4 + 2 * 4 = 12
            // bytes; an entry is eleven 16-bit values, 22 bytes.
            EXPECT_GE(entry, tpag->body + 12);
            EXPECT_LE(entry + 22, tpag->body + tpag->length);
            for (size_t k = 0; k < 11; k++) {
                EXPECT_EQ(I16(f, entry + 2 * k), expected[i][k]) << "entry " << i << " field " << k;
            }
        }

        const std::optional<Chunk> txtr = packed::Find(chunks, "TXTR");
        ASSERT_TRUE(txtr);
        ASSERT_EQ(U32(f, txtr->body), 2u);
        const std::vector<uint8_t>* pngs[2] = {&png0, &png1};
        for (size_t i = 0; i < 2; i++) {
            uint32_t entry = U32(f, txtr->body + 4 + 4 * i);
            EXPECT_EQ(U32(f, entry), i == 0 ? 1u : 0u);
            uint32_t data;
            if (generation > 1) {
                EXPECT_EQ(U32(f, entry + 4), i == 0 ? 3u : 0u);
                // The mip count pushes the data offset from the second word to the third.
                data = U32(f, entry + 8);
            } else {
                data = U32(f, entry + 4);
            }
            // Must hold before the next line, which builds iterators up to this end.
            ASSERT_LE(data + pngs[i]->size(), txtr->body + txtr->length);
            EXPECT_EQ(std::vector<uint8_t>(f.begin() + data, f.begin() + data + pngs[i]->size()), *pngs[i]);
        }
    }
}

TEST(GamePackOptions, NewerLayoutFlagsValuesAndConstants)
{
    std::vector<uint8_t> f = Pack(R"({"options": {
        "fullscreen": true, "use_new_audio": false, "showcursor": false, "closeesc": false,
        "use_fast_collision": true, "scale": 0, "windowcolor": 1193046, "sync_vertex": 1, "priority": 2,
        "loadalpha": 0, "constants": [{"name": "@@SleepMargin", "value": "5"},
        {"name": "@@DrawColour", "value": "0xFF0000"}, {"name": "VersionMajor", "value": "2"}]}})");
    const std::optional<Chunk> optn = packed::Find(packed::Walk(f), "OPTN");
    ASSERT_TRUE(optn);
    const size_t b = optn->body;
    // A negative first word sets this layout apart; in the older one the same word is an ordinary
    // setting, 1 in the test below.
    EXPECT_LT(I32(f, b), 0);
    EXPECT_EQ(U32(f, b + 4), 2u);
    // Nine bits are expected though the description names only five switches, so defaults are part
    // of the value. Comparing the whole word also shows that no other bit is set.
    const uint32_t flags = 1u << 0 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 16 | 1u << 18 |
                           1u << 26;
    EXPECT_EQ(U32(f, b + 8), flags);
    EXPECT_EQ(U32(f, b + 12), 0u);
    EXPECT_EQ(I32(f, b + 16), 0);
    EXPECT_EQ(U32(f, b + 20), 0x123456u);
    EXPECT_EQ(I32(f, b + 36), 1);
    EXPECT_EQ(I32(f, b + 40), 2);
    EXPECT_EQ(U32(f, b + 52), 0u);
    EXPECT_EQ(I32(f, b + 56), 0);
    // The count is followed by pairs of name and value offsets, so three constants end at 64 + 3 *
    // 8 = 88. Values stay text, even those that look like numbers.
    ASSERT_EQ(U32(f, b + 60), 3u);
    EXPECT_EQ(NameAt(f, b + 64), "@@SleepMargin");
    EXPECT_EQ(NameAt(f, b + 68), "5");
    EXPECT_EQ(NameAt(f, b + 72), "@@DrawColour");
    EXPECT_EQ(NameAt(f, b + 76), "0xFF0000");
    EXPECT_EQ(NameAt(f, b + 80), "VersionMajor");
    EXPECT_EQ(NameAt(f, b + 84), "2");
    EXPECT_EQ(optn->length, 88u);
}

TEST(GamePackOptions, OlderLayoutOneWordPerSetting)
{
    std::vector<uint8_t> f = Pack(R"({"options": {"layout": "older", "fullscreen": true, "scale": 50,
        "windowcolor": 7, "priority": 3, "creation_event_order": true, "loadalpha": 255,
        "constants": [{"name": "VersionMinor", "value": "4"}]}})");
    const std::optional<Chunk> optn = packed::Find(packed::Walk(f), "OPTN");
    ASSERT_TRUE(optn);
    // Word index -> value; the defaults of the other settings included.
    const std::vector<std::pair<int, int32_t>> words = {
        {0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 50}, {8, 7}, {14, 0}, {15, 1}, {20, 1},
        {21, 3}, {22, 0}, {23, 1}, {26, 0}, {27, 0}, {28, 255}, {29, 1}, {33, 0}, {34, 1}, {35, 1}};
    for (const auto& [word, value] : words) {
        // Each setting has a word of its own: the scale 50 is word 5, at byte 20, and the priority
        // 3 is word 21, at byte 84.
        EXPECT_EQ(I32(f, optn->body + 4 * word), value) << "word " << word;
    }
    // Word 35 is the number of constants, and their pairs start at word 36. One pair makes 38
    // words, 152 bytes.
    EXPECT_EQ(NameAt(f, optn->body + 36 * 4), "VersionMinor");
    EXPECT_EQ(NameAt(f, optn->body + 37 * 4), "4");
    EXPECT_EQ(optn->length, 38u * 4);
}

TEST(GamePackLanguages, IdentifiersThenEachLanguage)
{
    std::vector<uint8_t> f = Pack(R"({"languages": [
        {"name": "en", "region": "US", "texts": {"a": "A", "b": "B"}},
        {"name": "de", "texts": {"b": "Bde", "a": "Ade"}}]})");
    const std::optional<Chunk> lang = packed::Find(packed::Walk(f), "LANG");
    ASSERT_TRUE(lang);
    const size_t b = lang->body;
    EXPECT_EQ(U32(f, b + 4), 2u);
    EXPECT_EQ(U32(f, b + 8), 2u);
    // The shared identifiers come first, then name, region and texts for each language. German
    // lists \"b\" before \"a\" but is stored in the identifiers' order, and its missing region
    // becomes an empty text.
    const std::vector<std::string> texts = {"a", "b", "en", "US", "A", "B", "de", "", "Ade", "Bde"};
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_EQ(NameAt(f, b + 12 + 4 * i), texts[i]) << "word " << 3 + i;
    }
    EXPECT_EQ(lang->length, 12u + 4 * texts.size());

    std::vector<uint8_t> none = Pack(R"({"languages": []})");
    const std::optional<Chunk> empty = packed::Find(packed::Walk(none), "LANG");
    ASSERT_TRUE(empty);
    // Without languages the three leading words remain, with both counts at 0.
    EXPECT_EQ(empty->length, 12u);
    EXPECT_EQ(U32(none, empty->body + 4), 0u);
    EXPECT_EQ(U32(none, empty->body + 8), 0u);
}

TEST(GamePackEmptyForms, AskedChunksFollowTheHeaderVersion)
{
    const std::string lists = R"("global_scripts": [4, 0], "fonts": [], "embedded_images": [], "code": [],
        "variables": [], "functions": [])";
    for (int version : {15, 14}) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::vector<uint8_t> f = Pack(R"({"header": {"version": )" + std::to_string(version) + "}, " + lists + "}");
        std::vector<Chunk> chunks = packed::Walk(f);
        const std::optional<Chunk> code = packed::Find(chunks, "CODE");
        const std::optional<Chunk> vari = packed::Find(chunks, "VARI");
        const std::optional<Chunk> func = packed::Find(chunks, "FUNC");
        const std::optional<Chunk> font = packed::Find(chunks, "FONT");
        const std::optional<Chunk> embi = packed::Find(chunks, "EMBI");
        const std::optional<Chunk> glob = packed::Find(chunks, "GLOB");
        // The optionals are dereferenced below, so a missing chunk has to end the test here.
        ASSERT_TRUE(code && vari && func && font && embi && glob);
        EXPECT_EQ(code->length, 4u);
        // From version 15 on, these two chunks keep their leading words even without entries; for
        // version 14 they have no body at all. The code chunk is just its count in both.
        EXPECT_EQ(vari->length, version >= 15 ? 12u : 0u);
        EXPECT_EQ(func->length, version >= 15 ? 8u : 0u);
        // Count 0, then the 256-entry code-page table at the very end.
        EXPECT_EQ(font->length, 4u + 512);
        EXPECT_EQ(U32(f, font->body), 0u);
        // Each entry of the table holds its own index as 16 bits, so entry 200 lies 400 bytes into
        // it.
        EXPECT_EQ(I16(f, font->body + 4 + 2 * 200), 200);
        EXPECT_EQ(embi->length, 8u);
        // The first word is 1 although there are no images; the count is the second word.
        EXPECT_EQ(U32(f, embi->body), 1u);
        EXPECT_EQ(U32(f, embi->body + 4), 0u);
        EXPECT_EQ(glob->length, 12u);
        // The scripts keep the order of the description, 4 before 0, and are not sorted.
        EXPECT_EQ(I32(f, glob->body + 4), 4);
        EXPECT_EQ(I32(f, glob->body + 8), 0);
    }
}

}  // namespace
