#include "runtime/game_file.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "config/game_header.h"
#include "audio/sound.h"
#include "code/code.h"
#include "code/error.h"
#include "code/extension.h"
#include "code/js_setup.h"
#include "code/script.h"
#include "code/timeline.h"
#include "draw/background.h"
#include "draw/font.h"
#include "draw/particles.h"
#include "draw/sprite.h"
#include "object/gc_context.h"
#include "object/gc_collect.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object/value_pool.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/texture.h"
#include "render/texture_pages.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "physics/physics_world.h"
#include "room/room_draw.h"
#include "room/room_order.h"
#include "data/chunk_reader.h"
#include "code/code_chunks.h"
#include "runtime/function_registration.h"
#include "code/game_data.h"
#include "runtime/game_load.h"
#include "runtime/gc_roots.h"
#include "runtime/language.h"
#include "runtime/resource_object.h"
#include "code/llvm_handover.h"
#include "config/frame_clock.h"
#include "world/object.h"
#include "config/options.h"
#include "runtime/options_chunk.h"
#include "world/path.h"
#include "config/run_config.h"
#include "data/run_failure.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

// The window of a game whose header gives no size.
constexpr int32_t kDefaultWindowWidth = 800;
constexpr int32_t kDefaultWindowHeight = 480;

// A chunk tag as printable text: bytes outside printable ASCII show as '?'.
struct TagText {
    char text[5];
};

TagText MakeTagText(const uint8_t* tag)
{
    TagText t{};
    for (int i = 0; i < 4; ++i) t.text[i] = (tag[i] >= 0x20 && tag[i] < 0x7F) ? static_cast<char>(tag[i]) : '?';
    return t;
}

bool TagIs(const uint8_t* tag, const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}

// Writes a line about game data that cannot be loaded on dbg_csol, and on
// standard error (the run ends on it); always false.
bool RefuseFile(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool RefuseFile(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    dbg_csol->Output("%s\n", line);
    ReportRunFailure("%s", line);
    return false;
}

// Checks the container and the length of every chunk, so that the walks
// that follow may step from chunk to chunk without further checks. False,
// with a console line, for anything that is not a whole container.
bool CheckContainer(const uint8_t* file, uint64_t length)
{
    if (file == nullptr) {
        return RefuseFile("%s", "Game data: there is no game data");
    }
    if (length < 9) {
        return RefuseFile("Game data: the file is too short to hold any chunk (%llu bytes)",
                          static_cast<unsigned long long>(length));
    }
    if (std::memcmp(file, "FORM", 4) != 0 && std::memcmp(file, "MROF", 4) != 0) {
        return RefuseFile("%s", "Game data: the file does not begin with the tag FORM");
    }
    uint32_t stored;
    std::memcpy(&stored, file + 4, sizeof stored);
    if (stored != length - 8) {
        return RefuseFile("Game data: the stored length %u does not match the file (%llu bytes, so %llu expected)",
                          stored, static_cast<unsigned long long>(length), static_cast<unsigned long long>(length - 8));
    }
    for (uint64_t at = 8; at < length;) {
        if (length - at < 8) {
            return RefuseFile("Game data: the chunk at offset %llu is cut short (%llu bytes left)",
                              static_cast<unsigned long long>(at), static_cast<unsigned long long>(length - at));
        }
        uint32_t chunkLength;
        std::memcpy(&chunkLength, file + at + 4, sizeof chunkLength);
        if (chunkLength > length - at - 8) {
            return RefuseFile("Game data: chunk %s at offset %llu: its length %u runs past the end of the file "
                              "(%llu bytes left)",
                              MakeTagText(file + at).text, static_cast<unsigned long long>(at), chunkLength,
                              static_cast<unsigned long long>(length - at - 8));
        }
        at += 8 + static_cast<uint64_t>(chunkLength);
    }
    return true;
}

struct Chunk {
    const uint8_t* tag;
    TagText name;
    uint8_t* body;
    uint32_t length;
};

// Calls visit for every chunk of a container that CheckContainer accepted,
// in file order, until visit returns false; false when it did.
template <typename Visit>
bool ForEachChunk(uint8_t* file, uint64_t length, Visit visit)
{
    for (uint64_t at = 8; at < length;) {
        Chunk chunk{file + at, MakeTagText(file + at), file + at + 8, 0};
        std::memcpy(&chunk.length, file + at + 4, sizeof chunk.length);
        at += 8 + static_cast<uint64_t>(chunk.length);
        if (!visit(chunk)) return false;
    }
    return true;
}

// A copy of the text at a file offset, or null for offset 0. The header
// check has made sure the text ends inside the file.
char* CopyText(const GameDataView& file, uint32_t offset)
{
    if (offset == 0) return nullptr;
    return QXStrDup(reinterpret_cast<const char*>(file.base + offset));
}

void ReplaceText(char*& text, char* copy)
{
    QXFree(text);
    text = copy;
}

// ---------------------------------------------------------------------------
// The header

// Byte offsets inside the header body.
constexpr uint32_t kHeaderGameName = 4;
constexpr uint32_t kHeaderConfigName = 8;
constexpr uint32_t kHeaderMaxId = 12;
constexpr uint32_t kHeaderMaxTileId = 16;
constexpr uint32_t kHeaderGameId = 20;
constexpr uint32_t kHeaderGUID = 24;
constexpr uint32_t kHeaderProjectName = 40;
constexpr uint32_t kHeaderGeneration = 44;
constexpr uint32_t kHeaderWindowWidth = 60;
constexpr uint32_t kHeaderWindowHeight = 64;
constexpr uint32_t kHeaderWindowFlags = 68;
constexpr uint32_t kHeaderDisplayName = 100;
constexpr uint32_t kHeaderClassifications = 112;
constexpr uint32_t kHeaderSteamAppId = 120;
constexpr uint32_t kHeaderDebuggerPort = 124;
// Behind the room order of a newer-format header from version 14 on: 40
// bytes the runner does not read, then the game speed.
constexpr uint32_t kHeaderSpeedAfterRooms = 40;

// The generation word (version 8 on) marks the newer, layer-based format.
bool HeaderIsNewerFormat(const ChunkReader& h, int version)
{
    return version >= 8 && static_cast<int32_t>(h.Word(kHeaderGeneration)) > 1;
}

// Offset of the game speed inside the header, or 0 when it has none.
uint64_t HeaderGameSpeedOffset(const ChunkReader& h, int version)
{
    if (version < 14 || !HeaderIsNewerFormat(h, version)) return 0;
    const uint32_t order = Room_OrderOffset(version);
    return order + 4 + 4 * static_cast<uint64_t>(h.Word(order)) + kHeaderSpeedAfterRooms;
}

// Checks that the header holds every field its version has, that its room
// order fits, and that the texts it names lie inside the file.
bool CheckHeader(const char* tag, const ChunkReader& h)
{
    if (h.length < 2) return RefuseChunk(tag, "the header is too short to hold its version (%u bytes)", h.length);
    const int version = h.file.base[h.at + 1];
    const uint32_t order = Room_OrderOffset(version);
    if (h.length < order + 4)
        return RefuseChunk(tag, "a version %d header needs at least %u bytes, it has %u", version, order + 4, h.length);
    const uint32_t rooms = h.Word(order);
    if (rooms > (h.length - order - 4) / 4)
        return RefuseChunk(tag, "the room order of %u rooms runs past the end of the header (%u bytes)", rooms, h.length);

    const uint64_t speed = HeaderGameSpeedOffset(h, version);
    if (speed != 0) {
        if (speed + 4 > h.length)
            return RefuseChunk(tag, "the header is too short to hold its game speed (%u bytes)", h.length);
        float value;
        std::memcpy(&value, h.file.base + h.at + speed, sizeof value);
        if (!std::isfinite(value)) return RefuseChunk(tag, "the game speed is not a number");
    }
    if (version >= 8) {
        const auto width = static_cast<int32_t>(h.Word(kHeaderWindowWidth));
        const auto height = static_cast<int32_t>(h.Word(kHeaderWindowHeight));
        // 0 x 0 asks for no size in particular: the default window.
        const bool noSize = width == 0 && height == 0;
        if (!noSize && (width <= 0 || height <= 0))
            return RefuseChunk(tag, "the window size %d x %d is not a size", width, height);
    }

    struct NamedText {
        const char* what;
        uint32_t field;
        int fromVersion;
    };
    const NamedText texts[] = {
        {"game name", kHeaderGameName, 0},
        {"configuration name", kHeaderConfigName, 0},
        {"project name", kHeaderProjectName, 8},
        {"display name", kHeaderDisplayName, 10},
    };
    for (const NamedText& text : texts) {
        if (version < text.fromVersion) continue;
        const uint32_t offset = h.Word(text.field);
        if (offset != 0 && !h.file.HoldsText(offset))
            return RefuseChunk(tag, "the %s at offset %u is not a text inside the file", text.what, offset);
    }
    return true;
}

// The window the header asks for; the full-screen bit is dropped when the
// game must stay in a window.
void ReadHeaderWindow(const ChunkReader& h)
{
    const auto width = static_cast<int32_t>(h.Word(kHeaderWindowWidth));
    const auto height = static_cast<int32_t>(h.Word(kHeaderWindowHeight));
    // The header check lets 0 x 0 through as "no size given".
    const bool noSize = width == 0 && height == 0;
    g_InitialScreenSizeX = g_ApplicationWidth = noSize ? kDefaultWindowWidth : width;
    g_InitialScreenSizeY = g_ApplicationHeight = noSize ? kDefaultWindowHeight : height;
    g_InitialScreenFlags = h.Word(kHeaderWindowFlags);
    if (g_fInAWindow) g_InitialScreenFlags &= ~kWindowFlagFullScreen;
}

// The pre-scan's part of the header: what start-up needs before the window
// exists, then the registration of every built-in.
bool ScanHeader(const Chunk& chunk, const GameDataView& file)
{
    init_csol->Output("%s", "Get Header Information\n");
    const ChunkReader h = ChunkReader::Within(chunk.name.text, file, static_cast<uint64_t>(chunk.body - file.base), chunk.length);
    if (!CheckHeader(chunk.name.text, h)) return false;

    g_pQXHeader = chunk.body;
    g_DebugWad = g_DebugBuild = chunk.body[0];
    g_wadVersion = chunk.body[1];
    const int version = g_wadVersion;
    ReplaceText(g_pQuixConfig, CopyText(file, h.Word(kHeaderConfigName)));
    Game_Id = static_cast<int32_t>(h.Word(kHeaderGameId));
    if (version >= 8) {
        ReplaceText(g_pGameProjectName, CopyText(file, h.Word(kHeaderProjectName)));
        const uint32_t flags = h.Word(kHeaderWindowFlags);
        if ((flags & kWindowFlagSteamWorkshop) != 0) g_SteamWorkshop = true;
        g_fJSGarbageCollection = (flags & kWindowFlagGarbageCollection) != 0;
        ReadHeaderWindow(h);
    }
    if (g_bLaunchedFromPlayer) g_SteamWorkshop = true;
    if (version >= 10) ReplaceText(g_pGameDisplayName, CopyText(file, h.Word(kHeaderDisplayName)));
    g_FunctionClassifications = version >= 12 ? file.Word64(h.at + kHeaderClassifications) : ~0ull;
    if (version >= 13) g_SteamAppId = static_cast<int32_t>(h.Word(kHeaderSteamAppId));
    if (version >= 14) g_DebuggerServerPort = static_cast<int32_t>(h.Word(kHeaderDebuggerPort));
    g_subFunctionsOption = version > 14;
    g_fileVersion = 800;
    init_csol->Output("%s", "InitZVLFunctions\n");
    g_isOrvex = HeaderIsNewerFormat(h, version);
    InitZVLFunctions();
    return true;
}

bool HeaderLoad(const char* tag, uint8_t* body, uint32_t length, uint8_t* file)
{
    const ChunkReader h(tag, body, length, file);
    if (!h.inFile) return h.Refuse("%s", "the chunk does not lie in the game data");
    if (!CheckHeader(tag, h)) return false;

    g_pQXHeader = body;
    g_wadVersion = body[1];
    const int version = g_wadVersion;
    Game_Id = static_cast<int32_t>(h.Word(kHeaderGameId));
    // Headers before version 8 end their GUID after 12 bytes, where the room
    // order begins.
    std::memset(Game_GUID, 0, sizeof Game_GUID);
    std::memcpy(Game_GUID, body + kHeaderGUID, version >= 8 ? 16 : 12);
    Room_Set_maxid(static_cast<int32_t>(h.Word(kHeaderMaxId)));
    Room_Set_maxtileid(static_cast<int32_t>(h.Word(kHeaderMaxTileId)));
    if (version >= 8) ReadHeaderWindow(h);
    if (!Room_LoadOrder(body, length, version)) return RefuseChunk(tag, "the room order cannot be read");

    const uint64_t speed = HeaderGameSpeedOffset(h, version);
    if (speed != 0) {
        g_pZVS2Header = body + speed;
        float value;
        std::memcpy(&value, g_pZVS2Header, sizeof value);
        g_WadGameSpeed = value;
        g_GameTimer.SetFrameRate(g_WadGameSpeed);
    }
    // The standard objects hang on the global object, made before the walk.
    if (g_fJSGarbageCollection && g_pGlobal != nullptr) INITIALIZE_JavaScript();
    return true;
}

// ---------------------------------------------------------------------------
// Code, string and variable chunks (pre-scan)

bool ScanCode(const Chunk& chunk, const GameDataView& file)
{
    init_csol->Output("%s", "Code_Load()\n");
    return Code_Load(chunk.body, chunk.length, file.base);
}

// Every string must have its text and the zero behind it inside the file:
// readers may use either the stored length or the terminator.
bool ScanStrings(const Chunk& chunk, const GameDataView& file)
{
    init_csol->Output("%s", "ID_STRG\n");
    const char* tag = chunk.name.text;
    const ChunkReader c = ChunkReader::Within(chunk.name.text, file, static_cast<uint64_t>(chunk.body - file.base), chunk.length);
    uint32_t count = 0;
    if (!c.CountedList(count, "strings")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (offset == 0 || !file.Holds(offset, 4))
            return RefuseChunk(tag, "string %u at offset %u lies outside the file", i, offset);
        const uint32_t textLength = file.Word(offset);
        const uint64_t text = static_cast<uint64_t>(offset) + 4;
        if (!file.Holds(text, static_cast<uint64_t>(textLength) + 1) || file.base[text + textLength] != 0)
            return RefuseChunk(tag, "string %u at offset %u (%u bytes) does not end inside the file", i, offset,
                            textLength);
    }
    g_ppQXString = reinterpret_cast<uint32_t*>(chunk.body + 4);
    g_QXStringCount = static_cast<int>(count);
    return true;
}

// No chunk waits for its loader at present; kept for one that will.
[[maybe_unused]] void RecordDeferred(const char* tag, uint8_t* body, uint32_t length)
{
    DeferredChunk chunk{};
    std::memcpy(chunk.tag, tag, 4);
    chunk.body = body;
    chunk.length = length;
    g_DeferredChunks.push_back(chunk);
    init_csol->Output("Chunk %s not loaded yet (%u bytes kept for its loader)\n", tag, length);
}

bool GlobLoad(const char* tag, uint8_t* body, uint32_t length, uint8_t* file)
{
    const ChunkReader c(tag, body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "global scripts")) return false;
    g_numGlobalScripts = static_cast<int>(count);
    g_pGlobalScripts = reinterpret_cast<int32_t*>(body + 4);
    return true;
}

// ---------------------------------------------------------------------------
// The walk

// A chunk's loader: its body, its length and the start of the file; false
// when it refuses the chunk.
using ChunkLoader = bool (*)(uint8_t* body, uint32_t length, uint8_t* file);

// GEN7 and GENL have GEN8's layout; only the file version differs.
bool LoadHeader7(uint8_t* body, uint32_t length, uint8_t* file)
{
    g_fileVersion = 700;
    return HeaderLoad("GEN7", body, length, file);
}

bool LoadHeaderL(uint8_t* body, uint32_t length, uint8_t* file)
{
    g_fileVersion = 700;
    return HeaderLoad("GENL", body, length, file);
}

bool LoadEmbeddedImages(uint8_t* body, uint32_t length, uint8_t* file)
{
    if (!EmbeddedImages_Load(body, length, file)) return false;
    Part_SetupEmbeddedImages();  // shapes the game data replaces
    return true;
}

// Audio groups exist only for the sound engine; the legacy sound layer has
// none and passes over them.
bool LoadAudioGroups(uint8_t* body, uint32_t length, uint8_t* file)
{
    return g_UseNewAudio ? AudioGroup_Load(body, length, file) : true;
}

// The sound chunks go to the audio engine, or for games of the legacy sound
// layer to that layer.
bool LoadSounds(uint8_t* body, uint32_t length, uint8_t* file)
{
    return g_UseNewAudio ? Audio_Load(body, length, file) : Sound_Load(body, length, file);
}

bool LoadSoundData(uint8_t* body, uint32_t length, uint8_t* file)
{
    return g_UseNewAudio ? Audio_WAVs(body, length, file, 0) : Sound_WAVs(body, length, file);
}

// Chunks the walk passes over: the pre-scan has read VARI and STRG, and the
// rest carry nothing the runner uses.
bool SkipChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

struct ChunkStep {
    const char* tag;
    ChunkLoader load;
};

const ChunkStep kChunkSteps[] = {
    {"GEN8", Header_Load},
    {"GEN7", LoadHeader7},
    {"GENL", LoadHeaderL},
    {"OPTN", Option_Load},
    {"LANG", CLangMan::Language_Load},
    {"TPAG", TexturePages_Load},
    {"TXTR", Texture_Load},
    {"EMBI", LoadEmbeddedImages},
    {"GLOB", GLOB_Load},
    {"CODE", Code_Patch},
    {"FUNC", FUNC_Load},
    {"ROOM", Room_Load},
    {"SHDR", Shader_Load},
    {"OBJT", Object_Load},
    {"SPRT", Sprite_Load},
    {"BGND", Background_Load},
    {"FONT", Font_Load},
    {"SCPT", Script_Load},
    {"TMLN", TimeLine_Load},
    {"EXTN", Extension_Load},
    {"PATH", Path_Load},
    {"AGRP", LoadAudioGroups},
    {"SOND", LoadSounds},
    {"AUDO", LoadSoundData},
    {"VARI", SkipChunk},
    {"STRG", SkipChunk},
    {"DAFL", SkipChunk},
    {"HELP", SkipChunk},
    {"PSPS", SkipChunk},
    {"STAT", SkipChunk},
    {"RASP", SkipChunk},
};

// Hands one chunk to its loader. False when the loader refuses the chunk;
// `known` is cleared for a tag the walk does not know.
bool LoadChunk(const Chunk& chunk, uint8_t* file, bool& known)
{
    for (const ChunkStep& step : kChunkSteps) {
        if (TagIs(chunk.tag, step.tag)) return step.load(chunk.body, chunk.length, file);
    }
    dbg_csol->Output("unknown Chunk %s:%d\n", chunk.name.text, static_cast<int>(chunk.length));
    known = false;
    return true;
}

// Forgets what an earlier walk kept, before a new walk.
void ResetWalkState()
{
    TexturePages_Reset();
    g_numGlobalScripts = 0;
    g_pGlobalScripts = nullptr;
}

void ResetHeaderState()
{
    g_pQXHeader = nullptr;
    g_DebugWad = g_DebugBuild = 0;
    g_wadVersion = 0;
    g_fileVersion = 0;
    ReplaceText(g_pQuixConfig, nullptr);
    ReplaceText(g_pGameProjectName, nullptr);
    ReplaceText(g_pGameDisplayName, nullptr);
    Game_Id = 0;
    std::memset(Game_GUID, 0, sizeof Game_GUID);
    g_InitialScreenSizeX = g_ApplicationWidth = kDefaultWindowWidth;
    g_InitialScreenSizeY = g_ApplicationHeight = kDefaultWindowHeight;
    g_InitialScreenFlags = 0;
    g_FunctionClassifications = ~0ull;
    g_SteamAppId = 0;
    g_DebuggerServerPort = 0;
    g_pZVS2Header = nullptr;
    g_WadGameSpeed = 60.0;
    g_isOrvex = false;
    g_subFunctionsOption = false;
    g_fJSGarbageCollection = false;
}

}  // namespace

bool GetResolution(unsigned char* file, int length)
{
    ResetHeaderState();
    g_ppQXString = nullptr;
    g_QXStringCount = 0;
    g_ppVariables = nullptr;
    g_VariableCount = 0;
    g_DeferredChunks.clear();
    Code_Chunks_Reset();

    const uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;
    g_pWADBaseAddress = file;
    g_WADLength = size;
    g_pWADEndAddress = file != nullptr ? file + size : nullptr;
    if (length < 0 || !CheckContainer(file, size)) return false;

    const GameDataView view{file, size};
    return ForEachChunk(file, size, [&view](const Chunk& chunk) {
        if (chunk.length == 0) return true;
        if (TagIs(chunk.tag, "GEN7") || TagIs(chunk.tag, "GEN8") || TagIs(chunk.tag, "GENL"))
            return ScanHeader(chunk, view);
        if (TagIs(chunk.tag, "CODE")) return ScanCode(chunk, view);
        if (TagIs(chunk.tag, "STRG")) return ScanStrings(chunk, view);
        if (TagIs(chunk.tag, "VARI")) {
            init_csol->Output("%s", "VARI_Load()\n");
            if (!VARI_Load(chunk.body, chunk.length, view.base)) return false;
            g_ppVariables = chunk.body;
            g_VariableCount = static_cast<int>(chunk.length / 4);
        }
        return true;
    });
}

bool RunnerLoadWad()
{
    init_csol->Output("%s", "LoadGameData()\n");
    return LoadGameData(g_pGameFileBuffer, static_cast<unsigned>(g_GameFileLength));
}

bool LoadGameData(void* data, unsigned length)
{
    init_csol->Output("%s", "initialise everything!\n");
    Sound_Init();
    Sprite_Init();
    Background_Init();
    Path_Init();
    Font_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    Script_Init();
    TimeLine_Init();
    Extension_Clear();
    // Layer-format games draw through cameras: the default one is made first
    // and so has id 0.
    if (g_isOrvex) {
        g_CM.Clean();
        CreateDefaultCamera();
    }
    RoomDraw_Init();
    RoomDraw_ResetForRoom();
    // Rooms read from the game data make their physics worlds through it.
    Physics_InstallHooks();
    ResetWalkState();
    // The compiled game's variables get their slots and the global object
    // is made before any chunk can refer to them.
    if (!LLVM_FirstBinding()) return false;
    InstallGCRootHooks();
    if (g_fJSGarbageCollection) {
        CREATE_RVALUE_MUTEX();
        StartGCThread();
    }

    auto* file = static_cast<uint8_t*>(data);
    if (file == nullptr) {
        return RefuseFile("%s", "Game data: there is no game data to load");
    }
    g_pWADBaseAddress = file;
    g_WADLength = length;
    g_pWADEndAddress = file + length;
    if (!CheckContainer(file, length)) return false;

    bool allKnown = true;
    const bool loaded = ForEachChunk(file, length, [file, &allKnown](const Chunk& chunk) {
        init_csol->Output("Process Chunk: %s   %d\n", chunk.name.text, static_cast<int>(chunk.length));
        if (chunk.length == 0) return true;
        memLogPushContext(chunk.name.text);
        bool known = true;
        const bool accepted = LoadChunk(chunk, file, known);
        memLogPopContext();
        if (!known) allKnown = false;
        if (!accepted) RefuseFile("Game data: the %s chunk is refused; the game is not loaded", chunk.name.text);
        return accepted;
    });
    // Byte code runs only after the load check, which needs every table the
    // walk has filled and the calls' ids bound by the function chunk.
    if (loaded) Code_CheckByteCode();
    // The resource object names what every chunk has loaded.
    if (loaded && g_fJSGarbageCollection) JS_ResourceSetup();
    // The compiled game's tables receive the runner's ids for their names.
    if (loaded && !LLVM_SecondBinding()) return false;
    if (loaded && !allKnown)
        return RefuseFile("%s", "Game data: the file holds chunks this runner does not know; the game is not loaded");
    return loaded;
}

bool Header_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    return HeaderLoad("GEN8", body, length, file);
}

bool GLOB_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    return GlobLoad("GLOB", body, length, file);
}

int RunnerGetWADSize()
{
    return 0;
}

void FINALIZE_Game_File()
{
    // The standard objects belong to the ended game's global object.
    JS_ResetStandardObjects();
    Code_Chunks_Reset();
    ResetHeaderState();
    ResetWalkState();
    g_ppQXString = nullptr;
    g_QXStringCount = 0;
    g_ppVariables = nullptr;
    g_VariableCount = 0;
    g_DeferredChunks.clear();
    g_DeferredChunks.shrink_to_fit();
    if (g_fCompiledToVM) {
        g_fCompiledToVM = false;
        g_ppQXCode = nullptr;
        g_nQXCode = 0;
    }
    g_pWADBaseAddress = nullptr;
    g_WADLength = 0;
    g_pWADEndAddress = nullptr;
}
