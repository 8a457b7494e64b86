// Descriptions that must be refused: each gives false and an error that
// names the key path (or the position in the text) of what is wrong.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gamepack.h"

namespace {

// Runs the packer over a table of faulty JSON descriptions and checks each refusal in three ways:
// the call returns false, the message contains the expected fragment, and the output buffer holds
// nothing. A row joins a test name, a description and that fragment, and the parameterised test
// turns each row into a case of its own, so covering another refusal takes one more row and no new
// code. A separate test cuts one good description short at each possible length, to cover the
// places where the text can run out.
struct BadCase {
    // Becomes the last part of the gtest case name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    const char* name;
    // Relative file names inside the text are looked up in TEST_DATA_DIR, while the rows with the
    // DejaVu path need that font installed on the machine. Rows about a format limit set the
    // version or generation themselves. BackgroundTilesOfTheWrongCount sets generation 2 because
    // tile_set is refused outright under generation 1, and the count (2 declared, 1 given) could
    // not be reported there.
    const char* json;
    // FontFileNotAFont builds this text around TEST_DATA_DIR by joining adjacent string literals,
    // so that macro has to expand to a literal and not to a variable.
    const char* error;  // must appear in the message
};

// Lines and columns in the syntax rows count from 1. In TextAfterTheValue the first object fills
// columns 1 and 2 and the blank column 3, so the second brace is reported at column 4; in
// TrailingComma the bracket after the comma is the 18th character. Later rows are valid JSON with
// a wrong meaning, and their fragment usually starts with a key path whose list entries count from
// 0. ItemOutsidePage fails by one pixel: x 1 plus w 16 reaches 17 on a page 16 wide.
const BadCase kBadCases[] = {
    {"UnclosedObject", "{\"header\": {\n  \"name\": \"x\"", "bad JSON at line 2"},
    {"SyntaxError", "{\"header\": [1, }", "bad JSON at line 1, column"},
    {"TextAfterTheValue", "{} {}", "bad JSON at line 1, column 4"},
    {"EmptyText", "", "bad JSON"},
    {"TrailingComma", R"({"strings": ["a",]})", "bad JSON at line 1, column 18"},
    {"Comment", R"({/* note */ "strings": []})", "bad JSON at line 1, column 2"},
    {"NotAnObject", "[1, 2]", "the description must be a JSON object"},
    {"StringForInteger", R"({"header": {"window": {"width": "800"}}})", "header.window.width: expected an integer"},
    {"FractionForInteger", R"({"header": {"window": {"height": 480.5}}})",
     "header.window.height: expected an integer"},
    {"HugeInteger", R"({"header": {"game_id": 99999999999999999999}})", "header.game_id: expected an integer"},
    {"UnknownNestedKey", R"({"header": {"windw": {}}})", "header.windw: unknown key"},
    {"UnknownTopKey", R"({"sprits": []})", "sprits: unknown key"},
    {"NullValue", R"({"header": {"name": null}})", "header.name: null is not allowed here"},
    {"ObjectForArray", R"({"strings": {}})", "strings: expected an array"},
    {"VersionOutOfRange", R"({"header": {"version": 16}})", "header.version: expected an integer from 0 to 15"},
    {"FieldNewerThanVersion", R"({"header": {"version": 9, "display_name": "x"}})",
     "header.display_name: needs header version 10 or more"},
    {"WindowBeforeVersion8", R"({"header": {"version": 7, "window": {}}})",
     "header.window: needs header version 8 or more"},
    {"SpeedInOlderFormat", R"({"header": {"generation": 1, "game_speed": 30}})",
     "header.game_speed: needs header version 14 or more"},
    {"ZeroSpeed", R"({"header": {"game_speed": 0}})", "header.game_speed: expected a number above 0"},
    {"BadGuid", R"({"header": {"guid": "0011-xyz"}})", "header.guid: expected 32 hexadecimal digits"},
    {"NulInText", R"({"strings": ["a\u0000b"]})", "strings[0]: a text may not contain a NUL character"},
    {"MissingFile", R"({"texture_pages": [{"file": "no_such_page.png"}]})",
     "texture_pages[0].file: cannot read"},
    {"NotAPng", R"({"texture_pages": [{"file": "not_a_png.png"}]})", "is not a PNG image"},
    {"PageWithoutFile", R"({"texture_pages": [{"flags": 1}]})", "texture_pages[0].file: missing"},
    {"MipsInOlderFormat", R"({"header": {"generation": 1}, "texture_pages": [{"file": "page_4x4.png", "mips": 2}]})",
     "texture_pages[0].mips: needs the newer format"},
    {"ItemOutsidePage",
     R"({"texture_pages": [{"file": "page_16x8.png"}], "texture_items": [{"x": 1, "w": 16, "h": 8, "page": 0}]})",
     "texture_items[0]: the rectangle does not lie inside texture page 0 (16 x 8)"},
    {"ItemPageOutOfRange",
     R"({"texture_pages": [{"file": "page_4x4.png"}], "texture_items": [{"w": 1, "h": 1, "page": 1}]})",
     "texture_items[0].page: expected an integer from 0 to 0"},
    {"ItemWithoutPages", R"({"texture_items": [{"w": 1, "h": 1, "page": 0}]})",
     "texture_items[0].page: there are no texture_pages"},
    {"ItemFieldTooLarge",
     R"({"texture_pages": [{"file": "page_4x4.png"}], "texture_items": [{"w": 40000, "h": 1, "page": 0}]})",
     "texture_items[0].w: expected an integer from 1 to 32767"},
    {"OptionsLayout", R"({"options": {"layout": "middle"}})", "options.layout: expected \"newer\" or \"older\""},
    {"TouchInOlderLayout", R"({"options": {"layout": "older", "use_front_touch": true}})",
     "options.use_front_touch: needs the newer layout"},
    {"FlagNotBoolean", R"({"options": {"fullscreen": 1}})", "options.fullscreen: expected true or false"},
    {"ConstantWithoutValue", R"({"options": {"constants": [{"name": "A"}]}})",
     "options.constants[0]: needs both \"name\" and \"value\""},
    {"LanguageExtraId",
     R"({"languages": [{"name": "en", "texts": {"a": "A"}}, {"name": "de", "texts": {"a": "A", "c": "C"}}]})",
     "languages[1].texts.c: not an identifier of the first language"},
    {"LanguageMissingId",
     R"({"languages": [{"name": "en", "texts": {"a": "A", "b": "B"}}, {"name": "de", "texts": {"a": "A"}}]})",
     "languages[1].texts.b: missing"},
    {"LanguageWithoutName", R"({"languages": [{"texts": {}}]})", "languages[0].name: missing"},
    {"ListEntriesNotYetSupported", R"({"audio": [{}]})", "audio[0]: entries of this list are not supported"},
    {"PathWithoutName", R"({"paths": [{"points": [[0, 0]]}]})", "paths[0].name: missing"},
    {"PathPointOfOneNumber", R"({"paths": [{"name": "p", "points": [[1]]}]})",
     "paths[0].points[0]: expected [x, y] or [x, y, speed]"},
    {"PathPrecisionOutOfRange", R"({"paths": [{"name": "p", "precision": 9}]})", "paths[0].precision: expected"},
    {"BackgroundWithoutName", R"({"backgrounds": [{}]})", "backgrounds[0].name: missing"},
    {"BackgroundImageMissing", R"({"backgrounds": [{"name": "b", "image": "no_such.png"}]})",
     "backgrounds[0].image: cannot read"},
    {"BackgroundTileSetNeedsNewerFormat",
     R"({"header": {"generation": 1}, "backgrounds": [{"name": "b", "tile_set": {}}]})",
     "backgrounds[0].tile_set: needs the newer format"},
    {"BackgroundTilesOfTheWrongCount",
     R"({"header": {"generation": 2}, "backgrounds": [{"name": "b", "tile_set": {"tile_count": 2, "tiles": [0]}}]})",
     "backgrounds[0].tile_set.tiles: expected 2 cell numbers"},
    {"NegativeRoom", R"({"header": {"room_order": [0, -1]}})", "header.room_order[1]: expected an integer from 0"},
    {"FontWithoutName", R"({"fonts": [{"file": "x.ttf"}]})", "fonts[0].name: missing"},
    {"FontWithoutFile", R"({"fonts": [{"name": "f"}]})", "fonts[0].file: missing"},
    {"FontFileMissing", R"({"fonts": [{"name": "f", "file": "no_such.ttf"}]})", "fonts[0].file: cannot read"},
    {"FontFileNotAFont", R"({"fonts": [{"name": "f", "file": "not_a_png.png"}]})",
     "fonts[0].file: \"" TEST_DATA_DIR "/not_a_png.png\" is not a font file FreeType can open"},
    {"FontSizeZero", R"({"fonts": [{"name": "f", "file": "x.ttf", "size": 0}]})",
     "fonts[0].size: expected an integer from 1 to 256"},
    {"FontRangeBackwards",
     R"({"fonts": [{"name": "f", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "ranges": [{"first": 66, "last": 65}]}]})",
     "fonts[0].ranges[0].last: expected an integer from 66 to 65535"},
    {"FontWithoutTheseCharacters",
     R"({"fonts": [{"name": "f", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "ranges": [{"first": 57344, "last": 57350}]}]})",
     "fonts[0].ranges: the font has none of these characters"},
    {"SkeletonInOlderFormat", R"({"header": {"generation": 1}, "sprites": [{"name": "s", "skeleton": "a.json"}]})",
     "sprites[0].skeleton: needs the newer format"},
    {"SkeletonNotJson", R"({"header": {"generation": 2}, "sprites": [{"name": "s", "skeleton": "a.atlas"}]})",
     "sprites[0].skeleton: expected a \".json\" file"},
    {"SkeletonFileMissing",
     R"({"header": {"generation": 2}, "sprites": [{"name": "s", "skeleton": "no_such_skeleton.json"}]})",
     "sprites[0].skeleton: cannot read"},
    {"LegacySoundKindOutOfRange",
     R"({"options": {"use_new_audio": false}, "sounds": [{"name": "s", "file": "x.wav", "kind": 100}]})",
     "sounds[0].kind: expected an integer from 0 to 3"},
    {"LegacySoundGroupKey",
     R"({"options": {"use_new_audio": false}, "sounds": [{"name": "s", "file": "m.mp3", "group": 0}]})",
     "sounds[0].group: unknown key"},
    {"LegacySampleNotWav",
     R"({"options": {"use_new_audio": false}, "sounds": [{"name": "s", "file": "shader_blob.bin", "kind": 2}]})",
     "sounds[0].file: not a RIFF/WAVE file"},
};

// gtest finds this function by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. Without it a failing case would print the raw bytes of the struct, which are three
// pointers.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class GamePackBadDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(GamePackBadDescription, IsRefusedWithItsPath)
{
    const BadCase& c = GetParam();
    std::vector<uint8_t> out;
    std::string error;
    // EXPECT and not ASSERT, so that a description accepted by mistake still has its message and
    // its output checked below.
    EXPECT_FALSE(gamepack::PackJson(c.json, TEST_DATA_DIR, out, error));
    // A search and not a comparison, since a row may hold just the start of a message or a piece
    // from its middle, such as "is not a PNG image". The full message is printed on failure, which
    // is what a new row's fragment can be taken from.
    EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
    // The buffer starts empty, so this catches bytes that were written before the fault was found
    // and then left behind.
    EXPECT_TRUE(out.empty());
}

// ValuesIn copies the rows, but a row holds just pointers to string literals, which live as long
// as the program. The lambda names each case after its row instead of by its index, so inserting a
// row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, GamePackBadDescription, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(GamePackBadDescriptionText, TruncatedAtEveryLengthNeverCrashes)
{
    // The text has to end exactly at the closing brace. With a blank or a line break after it, the
    // text cut by one character would still be complete JSON and the loop's first check would
    // fail.
    const std::string full = R"({"header": {"name": "N", "window": {"width": 10}}, "strings": ["a", "b"],
        "options": {"constants": [{"name": "A", "value": "1"}]}, "languages": []})";
    // Starts at 0, the empty text, and stops one short of the full size, so each piece lacks at
    // least the outer closing brace and can't be valid.
    for (size_t n = 0; n < full.size(); n++) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(full.substr(0, n), TEST_DATA_DIR, out, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
    // The whole text must be accepted. Otherwise the loop would prove little, because the pieces
    // might be refused for a fault they share with the full text.
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(gamepack::PackJson(full, TEST_DATA_DIR, out, error)) << error;
}

}  // namespace
