// The header chunk: the game's identity, window, room order and speed. Its
// layout grows with the header version byte: each version adds fields in
// front of the room order, which therefore moves.
#include <cctype>
#include <cstring>

#include "chunks.h"
#include "gamepack.h"

namespace gamepack {

// Reads the description's header object into Header and writes it as the GEN8 chunk. ParseHeader
// takes the version before the other keys, since it decides which of them are accepted. WriteGEN8
// emits the fields in file order, with a longer block for later versions, and compares the bytes
// written with HeaderRoomOrderOffset before it adds the room order. A new or resized field in
// front of the room order therefore has to change both the writer and the offsets returned here.
int HeaderRoomOrderOffset(int version)
{
    if (version <= 7) {
        return 36;
    }
    if (version <= 9) {
        return 100;
    }
    // Offsets count from the start of the chunk body. Each step is the size of what that version
    // adds: 10 adds one word to 100, 11 eight zero bytes, 12 a 64-bit value, 13 and 14 one word
    // each, so 14 and 15 both give 128.
    switch (version) {
    case 10:
        return 104;
    case 11:
        return 112;
    case 12:
        return 120;
    case 13:
        return 124;
    default:
        return 128;
    }
}

// Packs two digits into each byte in text order, high half first: "3F" stores 3 << 4 = 0x30, then
// 0x30 | 15 = 0x3F. Dashes and braces are skipped wherever they stand; only the digit count is
// strict.
static std::array<uint8_t, 16> ParseGuid(const std::string& text, const std::string& path)
{
    std::array<uint8_t, 16> guid{};
    size_t digits = 0;
    for (char c : text) {
        if (c == '-' || c == '{' || c == '}') {
            continue;
        }
        // Refusing a 33rd digit here keeps digits / 2 at 15 or less, inside the array. The cast
        // matters because isxdigit is undefined for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || digits == 32) {
            Fail(path, "expected 32 hexadecimal digits (dashes and braces allowed)");
        }
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        guid[digits / 2] = static_cast<uint8_t>(guid[digits / 2] | (digits % 2 == 0 ? v << 4 : v));
        digits++;
    }
    // Catches text that is too short, the empty string included.
    if (digits != 32) {
        Fail(path, "expected 32 hexadecimal digits (dashes and braces allowed)");
    }
    return guid;
}

// A field that the chosen header version has no room for is an error rather
// than silently dropped.
static void NeedVersion(JsonObject& o, const char* key, int version, int from)
{
    if (version < from && o.Has(key)) {
        Fail(o.KeyPath(key), "needs header version " + std::to_string(from) + " or more");
    }
}

void ParseHeader(JsonObject& top, Description& d)
{
    Header& h = d.header;
    if (!top.Has("header")) {
        // The other fields keep their Header defaults, but these two follow the name, just as they
        // do below when their own keys are absent.
        h.project = h.displayName = h.name;
        return;
    }
    JsonObject o = top.Object("header");
    h.version = static_cast<int>(o.Int("version", h.version, 0, 15));
    h.debug = static_cast<uint8_t>(o.Int("debug", h.debug, 0, 255));
    // Must come before project and display_name, which use the value read here as their default.
    h.name = o.String("name", h.name);
    h.config = o.String("config", h.config);
    h.maxInstanceId = static_cast<int32_t>(o.Int("max_instance_id", h.maxInstanceId, 0, INT32_MAX));
    h.maxTileId = static_cast<int32_t>(o.Int("max_tile_id", h.maxTileId, 0, INT32_MAX));
    h.gameId = static_cast<uint32_t>(o.Int("game_id", h.gameId, 0, UINT32_MAX));

    NeedVersion(o, "guid", h.version, 8);
    NeedVersion(o, "project", h.version, 8);
    NeedVersion(o, "generation", h.version, 8);
    if (o.Has("guid")) {
        h.guid = ParseGuid(o.String("guid", ""), o.KeyPath("guid"));
    }
    h.project = o.String("project", h.name);
    // Versions up to 7 have no generation word: they are the older format.
    h.generation = h.version <= 7 ? 1 : static_cast<int32_t>(o.Int("generation", h.generation, 0, INT32_MAX));

    NeedVersion(o, "window", h.version, 8);
    if (o.Has("window")) {
        JsonObject win = o.Object("window");
        h.windowWidth = static_cast<int32_t>(win.Int("width", h.windowWidth, 1, INT32_MAX));
        h.windowHeight = static_cast<int32_t>(win.Int("height", h.windowHeight, 1, INT32_MAX));
        h.windowFlags = static_cast<uint32_t>(win.Int("flags", h.windowFlags, 0, UINT32_MAX));
        win.Finish();
    }
    NeedVersion(o, "display_name", h.version, 10);
    h.displayName = o.String("display_name", h.name);
    NeedVersion(o, "function_classifications", h.version, 12);
    h.classifications = o.Uint64("function_classifications", h.classifications);
    NeedVersion(o, "steam_app_id", h.version, 13);
    h.steamAppId = static_cast<uint32_t>(o.Int("steam_app_id", h.steamAppId, 0, UINT32_MAX));
    NeedVersion(o, "debugger_port", h.version, 14);
    h.debuggerPort = static_cast<uint32_t>(o.Int("debugger_port", h.debuggerPort, 0, 65535));

    // This is the condition under which WriteGEN8 writes the speed, so the two tests have to
    // change together.
    if (o.Has("game_speed") && (h.version < 14 || !h.NewerFormat())) {
        Fail(o.KeyPath("game_speed"), "needs header version 14 or more and generation 2 or more");
    }
    // The check that follows is phrased as !(speed > 0.0) so that a NaN, for which every
    // comparison is false, is refused as well.
    double speed = o.Number("game_speed", h.gameSpeed);
    // The runner divides by the speed to get its frame budget.
    if (!(speed > 0.0) || speed > 1e6) {
        Fail(o.KeyPath("game_speed"), "expected a number above 0 and at most 1000000");
    }
    h.gameSpeed = static_cast<float>(speed);

    if (o.Has("room_order")) {
        JsonArray rooms = o.Array("room_order");
        for (size_t i = 0; i < rooms.Size(); i++) {
            h.roomOrder.push_back(static_cast<int32_t>(rooms.IntAt(i, 0, INT32_MAX)));
        }
    }
    o.Finish();
}

void WriteGEN8(Writer& w, const Description& d, Layout&)
{
    const Header& h = d.header;
    size_t chunk = w.BeginChunk("GEN8");
    // Taken after BeginChunk, so the layout check further down measures the body alone.
    size_t body = w.Pos();
    w.U8(h.debug);
    w.U8(static_cast<uint8_t>(h.version));
    w.U16(0);
    w.Text(h.name);
    w.Text(h.config);
    w.I32(h.maxInstanceId);
    w.I32(h.maxTileId);
    w.U32(h.gameId);
    if (h.version <= 7) {
        // The room order starts inside what later versions use for the GUID.
        w.Bytes(h.guid.data(), 12);
    } else {
        w.Bytes(h.guid.data(), h.guid.size());
        w.Text(h.project);
        w.I32(h.generation);
        w.Zeros(12);
        w.I32(h.windowWidth);
        w.I32(h.windowHeight);
        w.U32(h.windowFlags);
        w.Zeros(28);
        if (h.version >= 10) {
            w.Text(h.displayName);
        }
        if (h.version >= 11) {
            w.Zeros(8);
        }
        if (h.version >= 12) {
            w.U64(h.classifications);
        }
        if (h.version >= 13) {
            w.U32(h.steamAppId);
        }
        if (h.version >= 14) {
            w.U32(h.debuggerPort);
        }
    }
    // The fields up to the game id take 24 bytes. Version 7 adds 12 for 36; version 8 adds 16 + 4
    // + 4 + 12 + 12 + 28 for 100.
    if (w.Pos() - body != static_cast<size_t>(HeaderRoomOrderOffset(h.version))) {
        Fail("", "internal error: header layout does not match its version");
    }
    // The count is written even when the list is empty, and the rooms follow in the order the
    // description gave.
    w.U32(static_cast<uint32_t>(h.roomOrder.size()));
    for (int32_t room : h.roomOrder) {
        w.I32(room);
    }
    if (h.version >= 14 && h.NewerFormat()) {
        w.Zeros(40);
        w.F32(h.gameSpeed);
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
