// The game data file: the header pre-scan and the chunk walk, on files made
// by the packer and on hand-made bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loaded_game.h"
#include "code/error.h"
#include "code/function_table.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "object/gc_context.h"
#include "object/value_pool.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "render/texture_pages.h"
#include "runtime/game_load.h"
#include "runtime/language.h"
#include "config/frame_clock.h"
#include "config/run_config.h"
#include "shell/steam.h"
#include "value/console.h"
#include "world/object.h"
#include "recording_console.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_support::RecordingConsole;

using test_support::SetU32;
using test_support::U32;

// ASSERT_LE in a void helper returns from the helper alone: an offset out of range marks the test
// as failed and leaves the bytes unchanged, but the calling test goes on.
void SetI16(Bytes& f, size_t at, int16_t v)
{
    ASSERT_LE(at + 2, f.size());
    std::memcpy(f.data() + at, &v, 2);
}

// Gives 0 instead of reading past the end, so a test that expects another value fails on its
// comparison.
int16_t I16(const Bytes& f, size_t at)
{
    int16_t v = 0;
    if (at + 2 <= f.size()) std::memcpy(&v, f.data() + at, 2);
    return v;
}

struct ChunkAt {
    std::string tag;
    size_t body;
    uint32_t length;
};

// The chunks of a well-formed container, read independently of the runner.
std::vector<ChunkAt> ChunksOf(const Bytes& f)
{
    std::vector<ChunkAt> chunks;
    // Starts behind the 8 bytes of FORM and the container length. Each step passes tag, length and
    // body: a chunk at 8 with a 4-byte body puts the next one at 20. A length that points past the
    // end still yields an entry and then ends the loop.
    for (size_t at = 8; at + 8 <= f.size(); at += 8 + U32(f, at + 4)) {
        chunks.push_back({std::string(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4),
                          at + 8, U32(f, at + 4)});
    }
    return chunks;
}

// Returns the first chunk with the tag. When none matches, the failure is non-fatal and the offset
// is 0, so the caller goes on with the start of the file.
size_t BodyOf(const Bytes& f, const std::string& tag)
{
    for (const ChunkAt& c : ChunksOf(f)) {
        if (c.tag == tag) return c.body;
    }
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

// A packer error fails the test without stopping it; the caller then works on whatever the packer
// left in out.
Bytes Pack(const std::string& json)
{
    Bytes out;
    std::string error;
    EXPECT_TRUE(gamepack::PackJson(json, TEST_DATA_DIR, out, error)) << error;
    return out;
}

// A file that can't be opened gives an empty result and no failure here, so callers should check
// the size, as the texture test does with its remainders.
Bytes ReadFile(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hand-made game data: chunks appended in order behind "FORM" and the
// container length, which Finish fills in.
class FileBuilder {
public:
    // The length word stays 0 until Finish writes it, so chunks can be appended without keeping it
    // up to date.
    FileBuilder() : m_bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0} {}
    // The file offset the next chunk's body will have.
    size_t NextBody() const { return m_bytes.size() + 8; }
    // The body is the words followed by the raw tail, with no padding added, so offsets worked out
    // by hand stay exact. Chunk("SOND", {0}) takes 12 bytes: tag, length 4 and one word. Returning
    // the builder lets calls be chained.
    FileBuilder& Chunk(const char* tag, const std::vector<uint32_t>& words, const Bytes& tail = {})
    {
        const size_t length = words.size() * 4 + tail.size();
        m_bytes.insert(m_bytes.end(), tag, tag + 4);
        Word(static_cast<uint32_t>(length));
        for (uint32_t w : words) Word(w);
        m_bytes.insert(m_bytes.end(), tail.begin(), tail.end());
        return *this;
    }
    // Patches a copy, so the builder itself keeps its 0 length. The stored length leaves out the
    // first 8 bytes: a file of 88 bytes stores 80.
    Bytes Finish()
    {
        Bytes f = m_bytes;
        SetU32(f, 4, static_cast<uint32_t>(f.size() - 8));
        return f;
    }

private:
    void Word(uint32_t w)
    {
        // Copies the bytes in host order, which gives the container's little-endian words on a
        // little-endian host.
        const auto* p = reinterpret_cast<const uint8_t*>(&w);
        m_bytes.insert(m_bytes.end(), p, p + 4);
    }
    Bytes m_bytes;
};

// Routes the two consoles to recorders for the length of one test and puts the runner's global
// state back afterwards, because a load leaves its results in globals that the next test would
// otherwise see.
class GameFileTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so anything printed during cleanup still
    // reaches the recorders. A Bytes local to the test body is already gone by now, so nothing
    // here may read through pointers into the file.
    void TearDown() override
    {
        test_support::ReleaseLoadedGame();
        // Loading writes the header's game speed into this timer, so a later test would otherwise
        // start with this one's rate.
        g_GameTimer = CTimingSource{};
        g_SteamWorkshop = false;
        g_fInAWindow = false;
        g_bLaunchedFromPlayer = false;
        // A header with an app id starts (or fails to start) Steam.
        Steam_ResetForTest();
    }

    // Start-up's two steps on the file, as the runner takes them.
    bool Load(Bytes& f)
    {
        // The && keeps LoadGameData from running on a file the pre-scan refused. The buffer is
        // taken as non-const because loading writes texture ids into it, and it must outlive the
        // loaded game, since globals and textures point into it.
        return GetResolution(f.data(), static_cast<int>(f.size())) &&
               LoadGameData(f.data(), static_cast<unsigned>(f.size()));
    }

    // Picks the chunk announcements out of the progress text, in printed order. The recorder isn't
    // cleared here, so a test that loads twice gets the lines of both loads.
    std::vector<std::string> ProcessedChunks() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_init.lines) {
            // rfind with position 0 can match at the start of the line and nowhere else, which
            // makes it a prefix test.
            if (line.rfind("Process Chunk: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // Start-up progress goes to m_init and complaints to m_dbg, which is why tests print m_dbg
    // when a load fails. Both are declared before the routes that refer to them, so they are built
    // first and destroyed last.
    RecordingConsole m_init;
    RecordingConsole m_dbg;

private:
    test_support::ConsoleRoute m_initRoute{init_csol, m_init};
    test_support::ConsoleRoute m_dbgRoute{dbg_csol, m_dbg};
};

// Values are chosen to tell fields apart: window flags 36865 are 0x9001, the room order isn't
// sorted, and the texture items name pages 1, 0, 1, so an item's position can't pass for its page
// index.
const char kFullGame[] = R"({
    "header": {"name": "Ashen", "config": "Cfg", "project": "Proj", "display_name": "Disp", "debug": 1,
               "game_id": 77, "guid": "00112233-4455-6677-8899-aabbccddeeff", "max_instance_id": 100123,
               "max_tile_id": 10000456, "window": {"width": 640, "height": 360, "flags": 36865},
               "room_order": [3, 1, 2], "game_speed": 30.5},
    "options": {"constants": [{"name": "VersionMajor", "value": "1"}]},
    "languages": [{"name": "en", "texts": {"title": "Ashen"}}],
    "strings": ["first", "second"],
    "texture_pages": [{"file": "game_file_page_4x4.png", "flags": 1, "mips": 3},
                      {"file": "game_file_page_8x2.png"}],
    "texture_items": [{"w": 2, "h": 2, "page": 1}, {"w": 4, "h": 4, "page": 0}, {"w": 1, "h": 1, "page": 1}],
    "global_scripts": [], "code": [], "variables": [], "functions": [], "fonts": [], "embedded_images": []
})";

// Runs the walk directly instead of through LoadGameData, then compares three results with an
// independent reading of the file: the announcements, the list of deferred chunks and the progress
// text.
TEST_F(GameFileTest, WalkProcessesEveryChunkInFileOrder)
{
    Bytes f = Pack(kFullGame);
    ASSERT_TRUE(GetResolution(f.data(), static_cast<int>(f.size())));
    // RunnerLoadWad takes no arguments and finds the file through these two globals, so they must
    // be set before the call.
    g_pGameFileBuffer = f.data();
    g_GameFileLength = static_cast<int>(f.size());
    const bool loaded = RunnerLoadWad();
    // Cleared before the assertion, because a failed ASSERT leaves the test at once and the global
    // would keep pointing at a destroyed buffer.
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    ASSERT_TRUE(loaded) << m_dbg.Text();
    EXPECT_EQ(m_dbg.Text(), "");

    std::vector<std::string> expected;
    std::vector<std::string> deferred;
    for (const ChunkAt& c : ChunksOf(f)) {
        expected.push_back("Process Chunk: " + c.tag + "   " + std::to_string(c.length) + "\n");
        // The audio engine or the legacy sound layer reads the sound
        // chunks; the legacy layer has no audio groups.
        const bool recorded = c.tag != "GEN8" && c.tag != "OPTN" && c.tag != "LANG" && c.tag != "TPAG" &&
                              c.tag != "TXTR" && c.tag != "GLOB" && c.tag != "STRG" && c.tag != "CODE" &&
                              c.tag != "VARI" && c.tag != "FUNC" && c.tag != "OBJT" && c.tag != "ROOM" &&
                              c.tag != "SHDR" && c.tag != "SPRT" && c.tag != "EMBI" && c.tag != "SCPT" &&
                              c.tag != "TMLN" && c.tag != "EXTN" && c.tag != "BGND" && c.tag != "FONT" &&
                              c.tag != "PATH" &&
                              c.length != 0 &&
                              c.tag != "AGRP" && c.tag != "SOND" && c.tag != "AUDO";
        // What is left has a body and no loader of its own in the list above, so the walk is
        // expected to record it for later.
        if (recorded) deferred.push_back(c.tag);
    }
    EXPECT_EQ(ProcessedChunks(), expected);
    // Guards against a nearly empty container, for which the comparison above would prove little.
    EXPECT_GE(expected.size(), 20u);

    std::vector<std::string> recorded;
    for (const DeferredChunk& c : g_DeferredChunks) recorded.push_back(c.tag);
    // Sorting both sides leaves the order of the deferred list open, while a missing or doubled
    // chunk still shows.
    std::sort(deferred.begin(), deferred.end());
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, deferred);

    const std::string progress = m_init.Text();
    EXPECT_EQ(progress.rfind("Get Header Information\n", 0), 0u) << progress;
    EXPECT_NE(progress.find("LoadGameData()\ninitialise everything!\n"), std::string::npos);
}

// An empty description and the pre-scan alone are enough to trigger the registration. The text is
// searched as one unbroken run, so a changed order of areas or other output between them fails the
// test.
TEST_F(GameFileTest, PreScanRegistersTheBuiltinsAreaByArea)
{
    Bytes f = Pack("{}");
    ASSERT_TRUE(GetResolution(f.data(), static_cast<int>(f.size())));
    EXPECT_NE(m_init.Text().find("InitZVLFunctions\nHighScore..Game..Math..Graphic..Action..File..Resource.."
                                 "Interaction..3D..Particle..Misc..DS..Sound..Physics..Gamepad..Buffers.."
                                 "Networking..Shaders..Quix..Fini\n"),
              std::string::npos)
        << m_init.Text();
}

TEST_F(GameFileTest, HeaderFieldsLandInTheirGlobals)
{
    Bytes f = Pack(kFullGame);
    // Has to be set before the load: it is what makes the full-screen bit drop out, turning flags
    // 0x9001 into the 0x9000 expected below.
    g_fInAWindow = true;
    ASSERT_TRUE(Load(f)) << m_dbg.Text();

    EXPECT_EQ(g_pQXHeader, f.data() + BodyOf(f, "GEN8"));
    EXPECT_EQ(g_DebugWad, 1);
    EXPECT_EQ(g_DebugBuild, 1);
    // The description names no version, so 15 is what the packer writes by default.
    EXPECT_EQ(g_wadVersion, 15);
    EXPECT_EQ(g_fileVersion, 800);
    EXPECT_STREQ(g_pQuixConfig, "Cfg");
    EXPECT_STREQ(g_pGameProjectName, "Proj");
    EXPECT_STREQ(g_pGameDisplayName, "Disp");
    EXPECT_EQ(Game_Id, 77);
    // The bytes follow the printed order of the GUID from left to right; the first three groups
    // aren't byte-swapped.
    const uint8_t guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(std::memcmp(Game_GUID, guid, 16), 0);
    EXPECT_EQ(room_maxid, 100123);
    EXPECT_EQ(room_maxtileid, 10000456);
    ASSERT_EQ(g_RoomList.Count(), 3);
    EXPECT_EQ(g_RoomList[0], 3);
    EXPECT_EQ(g_RoomList[1], 1);
    EXPECT_EQ(g_RoomList[2], 2);

    // Flags 0x9001: full screen (dropped: the game stays in a window),
    // workshop and the object collector.
    EXPECT_EQ(g_InitialScreenSizeX, 640);
    EXPECT_EQ(g_InitialScreenSizeY, 360);
    EXPECT_EQ(g_ApplicationWidth, 640);
    EXPECT_EQ(g_ApplicationHeight, 360);
    EXPECT_EQ(g_InitialScreenFlags, 0x9000u);
    EXPECT_TRUE(g_SteamWorkshop);
    EXPECT_TRUE(g_fJSGarbageCollection);
    EXPECT_TRUE(g_isOrvex);
    EXPECT_TRUE(g_subFunctionsOption);

    ASSERT_EQ(g_QXStringCount, 2);
    uint32_t second = 0;
    // The string table holds 32-bit file offsets. An offset leads to a length word with the
    // characters 4 bytes behind it, so "second" has the length 6, without its terminator, at the
    // offset itself.
    std::memcpy(&second, g_ppQXString + 1, 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + second + 4), "second");
    EXPECT_EQ(U32(f, second), 6u);
    // A code list with no entries still counts as compiled for the VM.
    EXPECT_TRUE(g_fCompiledToVM);
    EXPECT_EQ(g_nQXCode, 0);
}

// A header that asks for a window of 0 x 0 asks for no size: the game gets
// the default 800 x 480 window (a single side of 0 stays refused, below).
TEST_F(GameFileTest, AWindowOfNoSizeGetsTheDefaultWindow)
{
    Bytes f = Pack(kFullGame);
    // Offsets 60 and 64 in the header body are the two sides of the window. Both have to be 0
    // here, since a file with just the first one cleared is refused.
    SetU32(f, BodyOf(f, "GEN8") + 60, 0);
    SetU32(f, BodyOf(f, "GEN8") + 64, 0);
    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    EXPECT_EQ(g_InitialScreenSizeX, 800);
    EXPECT_EQ(g_InitialScreenSizeY, 480);
    EXPECT_EQ(g_ApplicationWidth, 800);
    EXPECT_EQ(g_ApplicationHeight, 480);
}

// The second load matters as much as the first: a file without the newer header must reset the
// pointer and the speed, not keep the 30.5 of the game before it.
TEST_F(GameFileTest, GameSpeedComesFromTheNewerHeader)
{
    Bytes f = Pack(kFullGame);
    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    ASSERT_NE(g_pZVS2Header, nullptr);
    float stored = 0;
    // The speed is the first field of the newer header, stored as a float. 30.5 has an exact float
    // form, so the comparisons need no tolerance.
    std::memcpy(&stored, g_pZVS2Header, 4);
    EXPECT_EQ(stored, 30.5f);
    EXPECT_EQ(g_WadGameSpeed, 30.5);
    EXPECT_EQ(g_GameTimer.m_rate, 30.5);

    Bytes older = Pack(R"({"header": {"generation": 1}})");
    ASSERT_TRUE(Load(older)) << m_dbg.Text();
    EXPECT_EQ(g_pZVS2Header, nullptr);
    EXPECT_EQ(g_WadGameSpeed, 60.0);
    EXPECT_FALSE(g_isOrvex);
}

// Changes nothing but the tag, so the file version must follow the tag while the header's own
// version stays 15.
TEST_F(GameFileTest, HeaderTagSetsTheFileVersion)
{
    const struct {
        const char* tag;
        int fileVersion;
    } cases[] = {{"GEN8", 800}, {"GEN7", 700}, {"GENL", 700}};
    for (const auto& c : cases) {
        Bytes f = Pack("{}");
        // Makes sure the header is the first chunk, with its tag at bytes 8 to 11, before those
        // bytes are overwritten.
        ASSERT_EQ(std::string(f.begin() + 8, f.begin() + 12), "GEN8");
        std::memcpy(f.data() + 8, c.tag, 4);
        ASSERT_TRUE(Load(f)) << c.tag << m_dbg.Text();
        EXPECT_EQ(g_fileVersion, c.fileVersion) << c.tag;
        EXPECT_EQ(g_wadVersion, 15) << c.tag;
    }
}

// Each header version adds fields; a field the version lacks keeps its
// default (a window of 800 x 480, every classification bit set, no ids).
TEST_F(GameFileTest, HeaderVersionDecidesWhichFieldsAreRead)
{
    const uint64_t kAll = ~0ull;
    // Equals the decimal 81985529216486895 given to the packer below. All its hex digits differ,
    // so swapped or lost halves would show.
    const uint64_t kBits = 0x0123456789ABCDEFull;
    const struct {
        int version;
        int width, height;
        const char* displayName;
        uint64_t classifications;
        int32_t steamAppId, debuggerPort;
        bool subFunctions;
    } cases[] = {
        {7, 800, 480, nullptr, kAll, 0, 0, false},
        {8, 640, 360, nullptr, kAll, 0, 0, false},
        {10, 640, 360, "Shown", kAll, 0, 0, false},
        {11, 640, 360, "Shown", kAll, 0, 0, false},
        {12, 640, 360, "Shown", kBits, 0, 0, false},
        {13, 640, 360, "Shown", kBits, 4242, 0, false},
        {14, 640, 360, "Shown", kBits, 4242, 6510, false},
        {15, 640, 360, "Shown", kBits, 4242, 6510, true},
    };
    for (const auto& c : cases) {
        const int v = c.version;
        std::string header = "\"version\": " + std::to_string(v) + ", \"room_order\": [4, 5]";
        // A field goes into the description from the version that first has it, matching the
        // table: version 7 gets no window and must report 800 x 480, version 8 must report 640 x
        // 360.
        if (v >= 8) header += R"(, "window": {"width": 640, "height": 360})";
        if (v >= 10) header += R"(, "display_name": "Shown")";
        if (v >= 12) header += R"(, "function_classifications": 81985529216486895)";
        if (v >= 13) header += R"(, "steam_app_id": 4242)";
        if (v >= 14) header += R"(, "debugger_port": 6510)";
        Bytes f = Pack("{\"header\": {" + header + "}}");
        ASSERT_TRUE(Load(f)) << v << m_dbg.Text();

        EXPECT_EQ(g_wadVersion, v);
        EXPECT_EQ(g_InitialScreenSizeX, c.width) << v;
        EXPECT_EQ(g_InitialScreenSizeY, c.height) << v;
        if (c.displayName == nullptr) {
            EXPECT_EQ(g_pGameDisplayName, nullptr) << v;
        } else {
            EXPECT_STREQ(g_pGameDisplayName, c.displayName) << v;
        }
        EXPECT_EQ(g_FunctionClassifications, c.classifications) << v;
        EXPECT_EQ(g_SteamAppId, c.steamAppId) << v;
        EXPECT_EQ(g_DebuggerServerPort, c.debuggerPort) << v;
        EXPECT_EQ(g_subFunctionsOption, c.subFunctions) << v;
        ASSERT_EQ(g_RoomList.Count(), 2) << v;
        EXPECT_EQ(g_RoomList[0], 4) << v;
        EXPECT_EQ(g_RoomList[1], 5) << v;
        // The game speed field exists from version 14 in the newer format.
        EXPECT_EQ(g_pZVS2Header != nullptr, v >= 14) << v;
    }
}

// Neither image size is a multiple of 4, so a size that took in the padding behind an image would
// fail the byte comparison. It also checks that each page's flags and mip count reach its own
// texture.
TEST_F(GameFileTest, TexturesAreMadeFromEachImagesOwnBytes)
{
    Bytes f = Pack(kFullGame);
    const Bytes pageA = ReadFile("game_file_page_4x4.png");
    const Bytes pageB = ReadFile("game_file_page_8x2.png");
    ASSERT_EQ(pageA.size() % 4, 3u);  // the packer pads behind each image
    ASSERT_EQ(pageB.size() % 4, 2u);

    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    ASSERT_EQ(g_QXTextureCount, 2);
    // g_QXTextures holds runtime texture ids, not pointers, so each one goes through the lookup
    // first.
    const Texture* a = GR_Texture_Get(g_QXTextures[0]);
    const Texture* b = GR_Texture_Get(g_QXTextures[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Bytes(a->m_pData, a->m_pData + a->m_dataSize), pageA);
    EXPECT_EQ(Bytes(b->m_pData, b->m_pData + b->m_dataSize), pageB);
    // Entry flags bit 0 and the mip count of the newer format.
    EXPECT_TRUE(a->m_allowScaling);
    EXPECT_FALSE(b->m_allowScaling);
    // Page 0 asks for 3 mips and gets the generate flag with the count; page 1 names none and gets
    // neither.
    EXPECT_EQ(a->m_flags, kTextureGenerateMips);
    EXPECT_EQ(a->m_mipLevels, 3);
    EXPECT_EQ(b->m_flags, 0u);
    EXPECT_EQ(b->m_mipLevels, 0);
}

// Sizes without PNG framing: each image runs to the next image's data,
// whichever entry names it, and the last to the end of the chunk.
TEST_F(GameFileTest, ImagesAreSizedByTheirNeighbours)
{
    // The body starts at 16. The count and three offsets take 16 bytes, so the entries start at
    // 32; three entries of 8 bytes end at 56, where the first image begins. The second begins at
    // 76 and the chunk ends at 88, which gives sizes 20 and 12.
    FileBuilder builder;
    const uint32_t body = static_cast<uint32_t>(builder.NextBody());
    const uint32_t entries = body + 16;
    const uint32_t first = body + 40;   // 20 bytes
    const uint32_t second = body + 60;  // 12 bytes, to the end of the chunk
    Bytes tail(32, 0xAB);
    // The first image starts with "RAW " and the second with 0xAB bytes, so neither can be taken
    // for a PNG and sized by its own framing.
    std::memcpy(tail.data(), "RAW ", 4);
    // An entry is a flags word followed by a data offset. Entry 0 names the later image, so
    // subtracting offsets in entry order would give wrong sizes; they have to be compared in file
    // order.
    Bytes f = builder
                  .Chunk("TXTR", {3, entries, entries + 8, entries + 16,  //
                                  0, second, 1, first, 0, 0},
                         tail)
                  .Finish();
    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    ASSERT_EQ(g_QXTextureCount, 3);
    const Texture* t0 = GR_Texture_Get(g_QXTextures[0]);
    const Texture* t1 = GR_Texture_Get(g_QXTextures[1]);
    const Texture* t2 = GR_Texture_Get(g_QXTextures[2]);
    // The texture points straight into the file buffer, so f has to stay alive and unmoved while
    // the texture is used.
    EXPECT_EQ(t0->m_pData, f.data() + second);
    EXPECT_EQ(t0->m_dataSize, 12u);
    EXPECT_EQ(t1->m_pData, f.data() + first);
    EXPECT_EQ(t1->m_dataSize, 20u);
    EXPECT_TRUE(t1->m_allowScaling);
    // Data offset 0: a texture from no data.
    EXPECT_EQ(t2->m_pData, nullptr);
    EXPECT_EQ(t2->m_dataSize, 0u);
}

// The page index in the file is replaced in place by the runtime texture id. An index with no
// texture is reported and left alone, and the load still succeeds.
TEST_F(GameFileTest, TexturePageEntriesNameRuntimeTextureIds)
{
    Bytes f = Pack(kFullGame);
    const size_t pages = BodyOf(f, "TPAG");
    ASSERT_EQ(U32(f, pages), 3u);
    // The chunk starts with a count and then one offset per entry, so the third offset is at 12.
    // The 16-bit page index is at offset 20 of the entry.
    const uint32_t third = U32(f, pages + 12);
    SetI16(f, third + 20, 7);  // names texture 7 of 2

    // A texture made earlier takes id 0, so runtime ids differ from indices.
    const int earlier = GR_Texture_Create(nullptr, 0, false, false);
    // Without this shift, ids 0 and 1 would equal the page indices and a load that skipped the
    // rewriting could pass.
    ASSERT_EQ(earlier, 0);
    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    ASSERT_EQ(g_QXTextureCount, 2);
    EXPECT_EQ(g_QXTextures[0], 1);
    EXPECT_EQ(g_QXTextures[1], 2);

    EXPECT_EQ(I16(f, U32(f, pages + 4) + 20), 2);  // page 1
    EXPECT_EQ(I16(f, U32(f, pages + 8) + 20), 1);  // page 0
    EXPECT_EQ(I16(f, third + 20), 7);              // left as it was
    EXPECT_EQ(m_dbg.Text(), "what!!!!\n");
}

TEST_F(GameFileTest, EmptyChunksArePrintedButNotLoaded)
{
    // ZZZZ is a tag the runner doesn't know, yet with no body it neither draws a complaint nor
    // fails the load. The file also shows that a header chunk isn't required.
    Bytes f = FileBuilder().Chunk("SOND", {}).Chunk("ZZZZ", {}).Chunk("SOND", {0}).Finish();
    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    EXPECT_EQ(ProcessedChunks(), (std::vector<std::string>{"Process Chunk: SOND   0\n", "Process Chunk: ZZZZ   0\n",
                                                           "Process Chunk: SOND   4\n"}));
    // The non-empty one reached the legacy sound layer: a table of none.
    EXPECT_TRUE(g_DeferredChunks.empty());
    EXPECT_EQ(m_dbg.Text(), "");
}

// The refusal comes at the end of the walk: LoadGameData returns false, but the GLOB chunk behind
// the unknown one has been read by then, so its two script numbers are in place.
TEST_F(GameFileTest, UnknownChunkIsReportedAndTheWalkGoesOn)
{
    Bytes f = FileBuilder().Chunk("ABCD", {1}).Chunk("GLOB", {2, 7, 9}).Finish();
    ASSERT_TRUE(GetResolution(f.data(), static_cast<int>(f.size())));
    EXPECT_FALSE(LoadGameData(f.data(), static_cast<unsigned>(f.size())));
    EXPECT_EQ(m_dbg.Text(), "unknown Chunk ABCD:4\n"
                            "Game data: the file holds chunks this runner does not know; the game is not loaded\n");
    ASSERT_EQ(g_numGlobalScripts, 2);
    int32_t scripts[2];
    std::memcpy(scripts, g_pGlobalScripts, sizeof scripts);
    EXPECT_EQ(scripts[0], 7);
    EXPECT_EQ(scripts[1], 9);
}

// Python's standard chunk module reads the same container: its tags and
// lengths are the ones the walk announces.
TEST_F(GameFileTest, OutsideReaderSeesTheSameChunks)
{
    // A non-zero status covers both a missing interpreter and one without the module, which newer
    // Python releases no longer include.
    if (std::system("python3 -W ignore -c 'import chunk' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with the chunk module is not available";
    Bytes f = Pack(kFullGame);
    char dir[] = "/tmp/game_file_test_XXXXXX";
    // mkdtemp writes the final name over the X characters, so dir has to be a writable array and
    // not a string literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/game.ios";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));

    // The outer Chunk takes FORM and the inner ones read from its body until EOFError. Alignment
    // is off because chunks follow each other without pad bytes, and the printed text copies the
    // runner's announcement exactly.
    const std::string script =
        "import chunk, sys\n"
        "f = open(sys.argv[1], 'rb')\n"
        "form = chunk.Chunk(f, bigendian=False, align=False)\n"
        "while True:\n"
        "    try:\n"
        "        c = chunk.Chunk(form, bigendian=False, align=False)\n"
        "    except EOFError:\n"
        "        break\n"
        "    print('Process Chunk: %s   %d' % (c.getname().decode(), c.getsize()))\n"
        "    c.skip()\n";
    std::ofstream(std::string(dir) + "/walk.py") << script;
    std::string output;
    {
        // The pipe closes at the end of this block, and pclose waits for Python to finish, so the
        // directory isn't removed while the script may still be using it.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(
            popen(("python3 -W ignore " + std::string(dir) + "/walk.py " + path).c_str(), "r"), pclose);
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    }
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(Load(f)) << m_dbg.Text();
    std::string announced;
    for (const std::string& line : ProcessedChunks()) announced += line;
    EXPECT_EQ(announced, output);
    EXPECT_NE(output.find("Process Chunk: TXTR"), std::string::npos);
}

// Bad input: every case is refused with a line that says what is wrong, and
// nothing is read outside the buffer (the sanitizer build checks that).
TEST_F(GameFileTest, MalformedFilesAreRefused)
{
    // Stays unchanged; each case spoils its own copy, so one kind of damage can't hide another.
    const Bytes good = Pack(kFullGame);
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* message;
        // True when GetResolution already returns false. For the others the pre-scan must accept
        // the file and LoadGameData must refuse it.
        bool refusedByPreScan;
    };
    // The numbers sit just past a limit. A string offset of size - 2 has no room for the 4-byte
    // length, while size - 4 fits the length but no characters. A texture-page entry reaches
    // through byte 21, so size - 21 is one byte short. The room count at 128 is the last word of
    // the 132 bytes a version 15 header needs.
    const Case cases[] = {
        {"empty file", [](Bytes& f) { f.clear(); }, "too short", true},
        {"truncated file", [](Bytes& f) { f.resize(f.size() / 2); }, "stored length", true},
        {"wrong stored length", [](Bytes& f) { SetU32(f, 4, U32(f, 4) + 1); }, "stored length", true},
        {"not a container", [](Bytes& f) { std::memcpy(f.data(), "RIFF", 4); }, "does not begin with the tag FORM",
         true},
        {"chunk past the end",
         [](Bytes& f) {
             // The length word lies 4 bytes before the body. The container length isn't touched,
             // so the stored-length check passes and the chunk check has to catch this.
             const ChunkAt last = ChunksOf(f).back();
             SetU32(f, last.body - 4, last.length + 8);
         },
         "runs past the end of the file", true},
        {"chunk header cut short",
         [](Bytes& f) {
             // Adds a tag with no length behind it, then corrects the container length so that the
             // refusal comes from the cut header and not from the total.
             f.insert(f.end(), {'A', 'B', 'C', 'D'});
             SetU32(f, 4, static_cast<uint32_t>(f.size() - 8));
         },
         "cut short", true},
        {"header too short for its version",
         [](Bytes& f) { f = FileBuilder().Chunk("GEN8", {0x0F00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}).Finish(); },
         "a version 15 header needs at least 132 bytes", true},
        {"room order past the header",
         [](Bytes& f) { SetU32(f, BodyOf(f, "GEN8") + 128, 1000); }, "room order of 1000 rooms", true},
        {"name offset past the end", [size](Bytes& f) { SetU32(f, BodyOf(f, "GEN8") + 8, size + 10); },
         "configuration name", true},
        {"name without its terminator inside the file",
         [size](Bytes& f) {
             // The name starts on the last byte of the file, which is made non-zero, so a search
             // for the terminator would have to leave the buffer.
             f.back() = 'x';
             SetU32(f, BodyOf(f, "GEN8") + 40, size - 1);
         },
         "project name", true},
        {"window of no size", [](Bytes& f) { SetU32(f, BodyOf(f, "GEN8") + 60, 0); }, "window size", true},
        {"code list past the chunk", [](Bytes& f) { SetU32(f, BodyOf(f, "CODE"), 5); }, "5 code entries", true},
        {"string offset past the end", [size](Bytes& f) { SetU32(f, BodyOf(f, "STRG") + 4, size - 2); },
         "string 0", true},
        {"string running off the end", [size](Bytes& f) { SetU32(f, BodyOf(f, "STRG") + 8, size - 4); },
         "string 1", true},
        {"texture entry past the end", [size](Bytes& f) { SetU32(f, BodyOf(f, "TXTR") + 4, size); },
         "texture entry 0", false},
        {"texture image past the end",
         [size](Bytes& f) { SetU32(f, U32(f, BodyOf(f, "TXTR") + 8) + 8, size + 1); }, "the image of texture 1",
         false},
        {"texture list past the chunk", [](Bytes& f) { SetU32(f, BodyOf(f, "TXTR"), 1000); }, "1000 textures",
         false},
        {"texture-page entry past the end", [size](Bytes& f) { SetU32(f, BodyOf(f, "TPAG") + 8, size - 21); },
         "texture-page entry 1", false},
        {"global scripts past the chunk", [](Bytes& f) { SetU32(f, BodyOf(f, "GLOB"), 3); }, "3 global scripts",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = good;
        c.spoil(f);
        // Drops the messages of the case before, so an old line can't satisfy this case's search.
        m_dbg.lines.clear();
        const bool scanned = GetResolution(f.data(), static_cast<int>(f.size()));
        EXPECT_EQ(scanned, !c.refusedByPreScan);
        if (scanned) {
            EXPECT_FALSE(LoadGameData(f.data(), static_cast<unsigned>(f.size())));
        }
        EXPECT_NE(m_dbg.Text().find(c.message), std::string::npos) << m_dbg.Text();
        // Holds even where texture 0 is good and just the image of texture 1 is bad.
        EXPECT_EQ(g_QXTextureCount, 0);  // a refused texture chunk makes no textures
        // Clears what a partly accepted file left in the globals while f is still alive, so the
        // next case starts from nothing.
        FINALIZE_Game_File();
        FINALIZE_Code_Function();
    }
}

// A container the walk cannot trust is refused by the walk itself, whether
// or not the pre-scan ran.
TEST_F(GameFileTest, WalkRefusesACorruptContainer)
{
    // LoadGameData is called without GetResolution before it, so these refusals can't rest on
    // checks made by the pre-scan.
    const Bytes good = Pack("{}");
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"stored length", [&good] {
             Bytes f = good;
             SetU32(f, 4, U32(f, 4) - 1);
             return f;
         }()},
        {"shorter than 9 bytes", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0}},
        {"chunk past the end", [&good] {
             Bytes f = good;
             // Offset 12 is the length word of the first chunk, whose tag is at 8. The container
             // length stays correct, so it is the chunk that runs past the end.
             SetU32(f, 12, U32(f, 12) + 1000);
             return f;
         }()},
    };
    for (const auto& c : cases) {
        Bytes f = c.file;
        m_dbg.lines.clear();
        EXPECT_FALSE(LoadGameData(f.data(), static_cast<unsigned>(f.size()))) << c.name;
        EXPECT_NE(m_dbg.Text().find("Game data: "), std::string::npos) << c.name;
        // The refusal has to come before the first chunk is announced, so the container is checked
        // before any chunk is handled. m_init isn't cleared between cases, so a line from an
        // earlier case would fail here too.
        EXPECT_TRUE(ProcessedChunks().empty()) << c.name;
    }
    // A null buffer is refused even when it comes with a length that would pass the size check.
    EXPECT_FALSE(LoadGameData(nullptr, 100));
}

}  // namespace
