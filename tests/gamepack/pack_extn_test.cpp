// The extension chunk's bytes, the extension constants in the options
// chunk, and the description checks of the extensions list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packed_file.h"

namespace {

// Packs extension descriptions and checks the written bytes by following the offsets from package
// to file to function, each level being a count followed by a list of offsets. A second test reads
// the options chunk instead, since the constants declared by extension files are written there.
// The helper finds a chunk's body by its tag, and the tests do the rest with plain offset
// arithmetic, so a change of record layout shows up as a shifted field.
size_t BodyOf(const std::vector<uint8_t>& f, const std::string& tag)
{
    for (const packed::Chunk& c : packed::Walk(f))
        if (c.tag == tag) return c.body;
    // A function that returns a value can't use ASSERT, so the failure is recorded and 0 returned;
    // checks that follow then read from the start of the file and are likely to fail too.
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

TEST(PackExtn, PackagesFilesAndFunctionsFieldByField)
{
    // "sum" leaves out its kind, while "echo" gives 11. "other.dll" and "bare" leave out nearly
    // everything, to show what is written for absent fields.
    const std::string json = R"({"options": {}, "extensions": [
        {"name": "pkg", "folder": "fold", "className": "Cls", "files": [
            {"filename": "ext_fixture.dll", "kind": 1, "init": "fx_init", "final": "fx_final",
             "functions": [
               {"name": "sum", "externalName": "fx_r_rr", "id": 3, "returnType": 2, "argTypes": [2, 2]},
               {"name": "echo", "externalName": "fx_s_s", "id": 7, "kind": 11, "returnType": 1, "argTypes": [1]}]},
            {"filename": "other.dll"}]},
        {"name": "bare"}]})";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(json, ".", f, error)) << error;
    const size_t body = BodyOf(f, "EXTN");
    ASSERT_EQ(packed::U32(f, body), 2u);

    // A package record is folder, name, class name and file count, 16 bytes, with the file offsets
    // after it. The folder comes first, although the description names the package first.
    const size_t pkg = packed::U32(f, body + 4);
    EXPECT_EQ(packed::NameAt(f, pkg), "fold");
    EXPECT_EQ(packed::NameAt(f, pkg + 4), "pkg");
    EXPECT_EQ(packed::NameAt(f, pkg + 8), "Cls");
    ASSERT_EQ(packed::U32(f, pkg + 12), 2u);

    const size_t file = packed::U32(f, pkg + 16);
    EXPECT_EQ(packed::NameAt(f, file), "ext_fixture.dll");
    EXPECT_EQ(packed::NameAt(f, file + 4), "fx_final");  // finalisation first
    EXPECT_EQ(packed::NameAt(f, file + 8), "fx_init");
    EXPECT_EQ(packed::I32(f, file + 12), 1);
    ASSERT_EQ(packed::U32(f, file + 16), 2u);

    struct Expected {
        const char* name;
        int32_t id, kind, returnType;
        const char* external;
        std::vector<int32_t> types;
    };
    // The 12 for "sum" is the value written when the description gives no kind.
    const Expected functions[] = {{"sum", 3, 12, 2, "fx_r_rr", {2, 2}}, {"echo", 7, 11, 1, "fx_s_s", {1}}};
    for (size_t k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        // Five words come before the function offsets in a file record: three texts, the kind and
        // the function count. The offset of function k is therefore at 20 + 4 * k, which is 24 for
        // "echo".
        const size_t fn = packed::U32(f, file + 20 + 4 * k);
        EXPECT_EQ(packed::NameAt(f, fn), functions[k].name);
        EXPECT_EQ(packed::I32(f, fn + 4), functions[k].id);
        EXPECT_EQ(packed::I32(f, fn + 8), functions[k].kind);
        EXPECT_EQ(packed::I32(f, fn + 12), functions[k].returnType);
        EXPECT_EQ(packed::NameAt(f, fn + 16), functions[k].external);
        // ASSERT, because the loop below reads as many types as the test expects and would run
        // into other data if fewer were written.
        ASSERT_EQ(packed::I32(f, fn + 20), static_cast<int32_t>(functions[k].types.size()));
        for (size_t i = 0; i < functions[k].types.size(); i++)
            EXPECT_EQ(packed::I32(f, fn + 24 + 4 * i), functions[k].types[i]);
    }

    // Texts left out are offset 0; a file without functions has count 0.
    const size_t other = packed::U32(f, pkg + 20);
    EXPECT_EQ(packed::NameAt(f, other), "other.dll");
    EXPECT_EQ(packed::U32(f, other + 4), 0u);
    EXPECT_EQ(packed::U32(f, other + 8), 0u);
    EXPECT_EQ(packed::U32(f, other + 16), 0u);
    const size_t bare = packed::U32(f, body + 8);
    EXPECT_EQ(packed::U32(f, bare), 0u);
    EXPECT_EQ(packed::NameAt(f, bare + 4), "bare");
    EXPECT_EQ(packed::U32(f, bare + 8), 0u);
    EXPECT_EQ(packed::U32(f, bare + 12), 0u);
}

// The constants ride in the options chunk, every file's in order, ahead of
// the options' own.
TEST(PackExtn, ConstantsGoAheadOfTheOptionConstants)
{
    // OWN stands first in the description but must come out last, so the order checked below can't
    // come from the order of the text.
    const std::string json = R"({"options": {"constants": [{"name": "OWN", "value": "1"}]}, "extensions": [
        {"name": "a", "files": [{"filename": "a.dll", "constants": [{"name": "EXT_A", "value": "12"}]},
                                {"filename": "b.dll", "constants": [{"name": "EXT_B", "value": "\"text\""}]}]}]})";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(json, ".", f, error)) << error;
    // The newer layout's constant list follows 15 words of settings.
    const size_t list = BodyOf(f, "OPTN") + 60;
    ASSERT_EQ(packed::U32(f, list), 3u);
    const char* names[] = {"EXT_A", "EXT_B", "OWN"};
    const char* values[] = {"12", "\"text\"", "1"};
    // After the count each constant takes 8 bytes, a name offset and a value offset. EXT_B, at
    // index 1, has its name at list + 12 and its value at list + 16. The quotes around "text" are
    // part of the stored value.
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(packed::NameAt(f, list + 4 + 8 * i), names[i]);
        EXPECT_EQ(packed::NameAt(f, list + 8 + 8 * i), values[i]);
    }
}

TEST(PackExtn, DescriptionErrorsNameTheKey)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // The messages are kept to the key that matters, in some rows without its path. The last row
    // differs from the others: its extension is well formed, but without an options section there
    // is no chunk to hold the constant.
    const Case cases[] = {
        {R"({"extensions": [{"folder": "f"}]})", "extensions[0].name"},
        {R"({"extensions": [{"name": "p", "files": [{"init": "x"}]}]})", "filename"},
        {R"({"extensions": [{"name": "p", "files": [{"filename": "a", "functions": [{"name": "f"}]}]}]})", "id"},
        {R"({"extensions": [{"name": "p", "files": [{"filename": "a", "functions": [
            {"name": "f", "id": 1, "argTypes": [3]}]}]}]})", "argTypes"},
        {R"({"extensions": [{"name": "p", "files": [{"filename": "a", "constants": [
            {"name": "C", "value": "1"}]}]}]})", "needs an \"options\" section"},
    };
    for (const Case& c : cases) {
        // Adds the description to a failure's output, since all cases run inside one test and the
        // line number alone would not tell them apart.
        SCOPED_TRACE(c.json);
        std::vector<uint8_t> f;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(c.json, ".", f, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
