#pragma once
// The game description as the chunk writers see it: read from JSON by the
// Parse* functions (each beside the writer of its chunk), checked, with
// defaults filled in.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler.h"
#include "json_reader.h"

namespace gamepack {

struct Header {
    uint8_t debug = 0;
    int version = 15;  // header version byte: selects the header layout
    std::string name = "game";
    std::string config = "Default";
    std::string project;       // defaults to name
    std::string displayName;   // defaults to name
    int32_t maxInstanceId = 100000;
    int32_t maxTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> guid{};
    int32_t generation = 2;    // above 1: the newer, layer-based format
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t windowFlags = 0;
    uint64_t classifications = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 0;
    float gameSpeed = 60.0f;
    std::vector<int32_t> roomOrder;

    bool NewerFormat() const { return generation > 1; }
};

struct OptionConstant {
    std::string name;
    std::string value;
};

struct Options {
    bool present = false;
    bool olderLayout = false;
    // Flags, by the bit they take in the newer layout.
    bool fullscreen = false, interpolate = false, useNewAudio = true, noBorder = false, showCursor = true,
         sizeable = false, stayOnTop = false, changeResolution = false, noButtons = false, screenKey = true,
         helpKey = true, quitKey = true, saveKey = true, screenshotKey = true, closeEsc = true, freeze = false,
         showProgress = true, loadTransparent = false, scaleProgress = true, writeErrors = false,
         abortErrors = false, variableErrors = false, creationEventOrder = false, useFrontTouch = false,
         useRearTouch = false, useFastCollision = false, fastCollisionCompatibility = false;
    int32_t scale = 100;
    uint32_t windowColor = 0xFFFFFF;
    int32_t colorDepth = 0, resolution = 0, frequency = 0, syncVertex = 0, priority = 0;
    int32_t loadAlpha = 255;
    std::vector<OptionConstant> constants;
};

struct Language {
    std::string name;
    std::string region;
    std::vector<std::string> texts;  // one per identifier, in identifier order
};

struct Languages {
    bool present = false;
    std::vector<std::string> ids;
    std::vector<Language> list;
};

struct TexturePage {
    std::string file;           // as written in the description
    std::vector<uint8_t> data;  // the PNG file's bytes
    uint32_t flags = 0;
    uint32_t mips = 0;
    uint32_t width = 0, height = 0;
};

// Eleven 16-bit fields, in file order.
struct TextureItem {
    int16_t x = 0, y = 0, w = 0, h = 0, xOffset = 0, yOffset = 0, cropW = 0, cropH = 0, fullW = 0, fullH = 0;
    int16_t page = 0;
};

// Resource lists that are written as chunks holding no entries yet; later
// work fills them. `asked` records that the description named the list.
struct EmptyList {
    bool asked = false;
};

// Extension packages (EXTN). The constants do not go into that chunk: the
// options chunk carries them, before the game's own option constants.
struct ExtensionFunctionEntry {
    std::string name;
    std::string externalName;
    int32_t id = 0;
    int32_t kind = 12;       // 12: the C calling convention
    int32_t returnType = 2;  // 1 string, 2 real
    std::vector<int32_t> argTypes;
};

struct ExtensionFileEntry {
    std::string fileName;
    int32_t kind = 1;
    std::string init;   // empty: none
    std::string final;  // empty: none
    std::vector<ExtensionFunctionEntry> functions;
    std::vector<OptionConstant> constants;
};

struct ExtensionPackageEntry {
    std::string name;
    std::string folder;
    std::string className;
    std::vector<ExtensionFileEntry> files;
};

// A script slot: empty, or a name with a code index (or, instead, its
// source text for a game without code).
struct ScriptEntry {
    bool empty = false;
    std::string name;
    int32_t code = 0;
    bool hasSource = false;
    std::string source;
};

// A path slot: empty, or a name with the path's settings and its control
// points (x, y, speed in percent).
struct PathEntry {
    bool empty = false;
    std::string name;
    bool smooth = false;
    bool closed = true;
    int32_t precision = 4;
    std::vector<std::array<float, 3>> points;
};

// A timeline moment: its step and the code index its event runs.
struct TimelineMoment {
    int32_t step = 0;
    int32_t code = 0;
};

// A timeline slot: empty, or a name with moments in ascending step order.
struct TimelineEntry {
    bool empty = false;
    std::string name;
    std::vector<TimelineMoment> moments;
};

// Where a variable or function is named in byte code: the instruction at
// byte `at` of the words of code entry `code`.
struct CodeRef {
    size_t code = 0;
    uint32_t at = 0;
    std::string path;  // key path, for messages
};

// One code entry. An entry with a parent is a sub-function: its code starts
// `entry` bytes into its parent's words and it has no words of its own.
struct CodeEntry {
    std::string name;
    std::vector<uint32_t> words;
    uint32_t locals = 0, arguments = 0, flags = 0;  // newer layout only
    int parent = -1;
    uint32_t entry = 0;
    // Given as "asm": where the source names variables and functions, bound
    // to records once every record of the description is read.
    std::string asmPath;
    bool localsGiven = false;
    std::vector<AsmVariableUse> asmVariables;
    std::vector<AsmFunctionUse> asmFunctions;
};

struct VariableRecord {
    std::string name;
    int32_t kind = -6;  // -1 instance, -5 global, -6 look the name up
    int32_t slot = -6;
    std::vector<CodeRef> refs;
};

struct FunctionRecord {
    std::string name;
    std::vector<CodeRef> refs;
};

struct LocalNames {
    std::string function;
    std::vector<std::string> names;
};

struct ByteCode {
    bool codeAsked = false, variablesAsked = false, functionsAsked = false;
    std::vector<CodeEntry> code;
    std::vector<VariableRecord> variables;
    std::vector<FunctionRecord> functions;
    std::vector<LocalNames> localNames;
    // The newer variable chunk's three counts; by default the globals and
    // instances cover the slots of the records and locals is 0.
    int32_t globals = 0, instances = 0, locals = 0;
};

// The debug information file: per code index its source text and its
// debug words, and the names of the room instances.
struct DebugCode {
    std::string source;
    std::vector<uint32_t> info;
};

struct DebugDescription {
    bool present = false;
    std::vector<DebugCode> code;
    std::vector<std::string> instances;
};

// An event of an object: its type (0 .. 14), number and the code index
// its action runs.
struct ObjectEvent {
    int32_t type = 0;
    int32_t number = 0;
    int32_t code = 0;
};

// An object; parent, sprite and mask are indexes (-1 none).
// An object's physics properties, written in the object's physics block.
struct ObjectPhysics {
    bool enabled = false, sensor = false;
    int32_t shape = 0;  // 0 circle, 1 box, 2 polygon
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
    bool awake = true, kinematic = false;
    std::vector<std::array<float, 2>> points;
};

struct GameObject {
    std::string name;
    int32_t parent = -1;
    int32_t sprite = -1;
    int32_t mask = -1;
    int32_t depth = 0;
    bool visible = true, solid = false, persistent = false;
    ObjectPhysics physics;
    std::vector<ObjectEvent> events;
};

// A room: its properties, up to eight legacy backgrounds and views, the
// instances and tiles it places, in the record's own terms.
struct RoomBackground {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};

struct RoomInstance {
    int32_t x = 0, y = 0, object = 0, id = 0, creationCode = -1;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t preCreateCode = -1;
};

struct RoomTile {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

// A layer of a layer-format room and the elements of its kind.
struct LayerTile {
    int32_t x = 0, y = 0, sprite = -1, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

struct LayerSprite {
    bool hasName = false;
    std::string name;
    int32_t sprite = -1, x = 0, y = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float imageIndex = 0.0f, angle = 0.0f;
};

struct RoomLayer {
    bool hasName = false;
    std::string name;
    int32_t id = 0, type = 0, depth = 0;  // type: 1 background, 2 instances, 3 assets, 4 tilemap
    float xoffset = 0.0f, yoffset = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    // type 1
    bool bgVisible = true, bgForeground = false, bgHtiled = false, bgVtiled = false, bgStretch = false;
    int32_t bgSprite = -1;
    uint32_t bgColour = 0xFFFFFFFF;
    float bgImageIndex = 0.0f, bgImageSpeed = 1.0f;
    int32_t bgSpeedType = 0;
    // type 2
    std::vector<int32_t> instances;
    // type 3
    std::vector<LayerTile> tiles;
    std::vector<LayerSprite> sprites;
    // type 4
    int32_t tileSet = -1, mapWidth = 0, mapHeight = 0;
    std::vector<uint32_t> cells;  // width x height, row by row
};

struct Room {
    std::string name;
    bool hasCaption = false;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1;
    bool enableViews = false, clearViewBackground = false, clearDisplayBuffer = true;
    bool physics = false;
    float gravityX = 0.0f, gravityY = 10.0f, pixToMeters = 0.1f;
    std::vector<RoomBackground> backgrounds;
    std::vector<RoomView> views;
    std::vector<RoomInstance> instances;
    std::vector<RoomTile> tiles;
    std::vector<RoomLayer> layers;  // layer format only
};

// A shader source text; an absent one is written as offset 0.
struct ShaderSource {
    bool present = false;
    std::string text;
};

// One shader entry: its name, kind (the type word's low 31 bits), the GLSL
// vertex and fragment sources, the six sources for other targets (entry
// words 2, 3, 6 .. 9), attribute names, and in the extended form its
// version with the precompiled programs (version 1 on) and the two further
// blobs (version 2) of other targets. An empty blob is none.
struct ShaderEntry {
    std::string name;
    uint32_t kind = 0;
    ShaderSource vertex, fragment;
    std::array<ShaderSource, 6> others;
    std::vector<std::string> attributes;
    bool extended = true;
    int32_t version = 2;
    std::vector<std::vector<uint8_t>> precompiled;  // 4 entries
    std::vector<std::vector<uint8_t>> further;      // 2 entries
};

// One sprite. Its frames are placed on texture pages that the packer makes
// (one texture item each, `frameItems`) and its packed masks are computed
// from the frames' pixels; the entry fields are as the SPRT entry stores
// them.
struct SpriteEntry {
    std::string name;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t bboxMode = 0;  // 0 automatic, 1 full image, 2 manual
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true, precise = true;
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = 1;  // 0 frames per second, 1 frames per game frame
    std::vector<size_t> frameItems;  // index into textureItems, one per frame
    int32_t maskCount = 0;
    std::vector<uint8_t> packedMasks;  // maskCount packed masks, back to back
};

// One background: an image on a texture page of its own (item `item`, when
// it has one) and, in the newer format, the tile-set words of its entry.
// A font: its glyphs are rendered from a TrueType file at pack time and
// placed on a texture page of their own.
struct FontGlyph {
    uint16_t code = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
};
struct FontEntry {
    std::string name;
    std::string face;
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t charset = 0;
    int32_t antialias = 3;  // level; 0 is off
    int32_t first = 32, last = 127;
    float xScale = 1.0f, yScale = 1.0f;
    std::vector<FontGlyph> glyphs;  // ascending codes
    size_t item = 0;                // texture item of the glyph page
};

// A sound: its SOND record and, unless it is streamed from its own file
// (kind 100), the file's bytes for AUDO.
struct SoundEntry {
    std::string name;
    std::string file;
    int32_t kind = 101;
    int32_t effects = 0;
    float volume = 1.0f;
    float pitch = 0.0f;
    int32_t group = 0;
    bool hasData = false;
    uint32_t dataIndex = 0;  // entry in AUDO
    std::vector<uint8_t> data;
};

struct BackgroundEntry {
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    bool hasImage = false;
    size_t item = 0;  // index into textureItems
    bool tileSet = false;
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, columns = 0;
    int32_t framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0;        // microseconds per animation frame
    std::vector<uint32_t> tiles;  // tile count x frames per tile cell numbers
};

// A named image of the EMBI chunk. Its texture-page entry is written among
// the texture items (item `item`), so the runner points it at its texture
// like every other entry.
struct EmbeddedImageEntry {
    std::string name;
    size_t item = 0;  // index into textureItems
};

struct EmbeddedImages {
    bool asked = false;
    std::vector<EmbeddedImageEntry> list;
};

struct Description {
    Header header;
    Options options;
    Languages languages;
    std::vector<std::string> strings;
    std::vector<TexturePage> texturePages;
    std::vector<TextureItem> textureItems;
    std::vector<int32_t> globalScripts;
    EmptyList sounds, audioGroups, fonts, audio;
    std::vector<PathEntry> paths;
    std::vector<ExtensionPackageEntry> extensions;
    std::vector<BackgroundEntry> backgrounds;
    std::vector<FontEntry> fontEntries;
    std::vector<SoundEntry> soundEntries;
    std::vector<std::string> audioGroupEntries;
    std::vector<ScriptEntry> scripts;
    std::vector<TimelineEntry> timelines;
    EmbeddedImages embeddedImages;
    std::vector<SpriteEntry> sprites;
    std::vector<ShaderEntry> shaders;
    ByteCode byteCode;
    DebugDescription debug;
    std::vector<GameObject> objects;
    std::vector<Room> rooms;
};

// Section readers; each reads its top-level key (when present) and checks
// its values. baseDir resolves file names.
void ParseHeader(JsonObject& top, Description& d);
void ParseOptions(JsonObject& top, Description& d);
void ParseLanguages(JsonObject& top, Description& d);
void ParseStrings(JsonObject& top, Description& d);
void ParseTexturePages(JsonObject& top, const std::string& baseDir, Description& d);
void ParseTextureItems(JsonObject& top, Description& d);
// The fields of one texture-page entry (the keys of a "texture_items" item)
// from o, checked against the texture pages read so far.
TextureItem ReadTextureItemFields(JsonObject& o, const Description& d);
// Reads "embedded_images" after the texture pages: each adds its entry to
// the texture items.
void ParseEmbeddedImages(JsonObject& top, Description& d);
// Reads "sprites" after the texture pages and items: adds the pages its
// frames are placed on and their texture items. Frame files resolve
// against baseDir.
void ParseSprites(JsonObject& top, const std::string& baseDir, Description& d);
// Reads "backgrounds" after the texture pages and items: each image gets a
// page and a texture item of its own. Image files resolve against baseDir.
void ParseBackgrounds(JsonObject& top, const std::string& baseDir, Description& d);
// Reads "fonts": renders each font's glyphs from its TrueType file onto a
// texture page of its own.
void ParseFonts(JsonObject& top, const std::string& baseDir, Description& d);
// Reads "audio_groups" and "sounds"; sound files resolve against baseDir.
void ParseSounds(JsonObject& top, const std::string& baseDir, Description& d);
void ParseGlobalScripts(JsonObject& top, Description& d);
void ParseEmptyLists(JsonObject& top, Description& d);
// Reads "extensions" after the options: their constants join the options'
// constant list.
void ParseExtensions(JsonObject& top, Description& d);
void ParseScripts(JsonObject& top, Description& d);
void ParseTimelines(JsonObject& top, Description& d);
void ParsePaths(JsonObject& top, Description& d);
void ParseObjects(JsonObject& top, Description& d);
// Reads "shaders"; source and blob files resolve against baseDir.
void ParseShaders(JsonObject& top, const std::string& baseDir, Description& d);
// Reads "rooms"; raises the header's last instance and tile ids to the
// highest ids the rooms use.
void ParseRooms(JsonObject& top, Description& d);
// code, variables, variable_counts, functions, local_names, then debug.
void ParseByteCode(JsonObject& top, Description& d);
void ParseDebug(JsonObject& top, Description& d);

// The whole description; throws PackError.
void ParseDescription(const std::string& jsonText, const std::string& baseDir, Description& d);

}  // namespace gamepack
