// The packer's SHDR chunk read back through the runner's shader loader: every
// field of the entries in the plain and extended forms, skipped entries,
// the entry layout, description errors, and damaged chunks refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_bytes.h"
#include "packed_file.h"
#include "recording_console.h"
#include "render/shader.h"
#include "code/game_data.h"
#include "value/console.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One shader per entry form: sh_full takes the default version and fills the optional lists,
// sh_plain has no version word, sh_v1 has precompiled programs but no further offsets, and sh_v0
// has neither.
const char kShaders[] = R"({"shaders": [
    {"name": "sh_full", "kind": 2, "vertex": "void main() { gl_Position = vec4(0.0); }",
     "fragment_file": "shader_plain.fsh", "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
     "other_sources": ["w2", "w3", "w6", "", "w8"],
     "precompiled": ["shader_blob.bin", "", "", "shader_blob.bin"], "further": ["", "shader_blob.bin"]},
    {"name": "sh_plain", "form": "plain", "kind": 7, "vertex": "V", "fragment": ""},
    {"name": "sh_v1", "version": 1, "precompiled": ["", "shader_blob.bin"]},
    {"name": "sh_v0", "version": 0, "fragment": "F"}
]})";

// The fixture is itself the console that the loader reports to, so tests read the messages through
// Text, Has, Contains and lines. A test calls Pack, may patch words of m_file, then calls Load;
// Word and Entry read whatever m_file holds at that moment.
class ShaderChunk : public ::testing::Test, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        m_saved = dbg_csol;
        dbg_csol = this;
    }
    void TearDown() override
    {
        // The shaders go before the game data is forgotten, and the console is put back last, so a
        // message from either step still reaches this fixture and not the saved console.
        Shader_FreeAll();
        test_support::ForgetGameData();
        dbg_csol = m_saved;
    }

    // Replaces m_file and finds SHDR again, so offsets taken from an earlier packing no longer
    // hold. A failed ASSERT here leaves this helper but not the calling test.
    void Pack(const std::string& json)
    {
        m_file = packed::Pack(json);
        ASSERT_TRUE(test_support::FindChunk(m_file, "SHDR", &m_body, &m_length));
    }
    // Reads the packed chunk as the chunk walk hands it over.
    bool Load()
    {
        return test_support::LoadChunkBody(m_file, m_body, m_length, Shader_Load);
    }
    uint32_t Word(size_t at) const { return packed::U32(m_file, at); }
    // The body starts with the count, followed by one offset per shader, counted from the start of
    // the file. Entry(2) therefore reads the word at m_body + 12. The index is not checked against
    // the count.
    size_t Entry(int i) const { return Word(m_body + 4 + 4 * static_cast<size_t>(i)); }

    Bytes m_file;
    size_t m_body = 0;
    uint32_t m_length = 0;

private:
    tagIConsole* m_saved = nullptr;
};

TEST_F(ShaderChunk, ReadsEveryFieldOfTheEntries)
{
    Pack(kShaders);
    ASSERT_TRUE(Load()) << Text();
    ASSERT_EQ(g_ShaderTotal, 4);
    const std::vector<uint8_t> blob = {1, 2, 3, 4, 5};

    const Shader* full = GetShader(0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->index, 0);
    EXPECT_EQ(full->name, "sh_full");
    EXPECT_EQ(full->type, 2);
    EXPECT_EQ(full->sources[SHADER_SRC_GLSLVertex], "void main() { gl_Position = vec4(0.0); }");
    EXPECT_EQ(full->sources[SHADER_SRC_GLSLFragment],
              "varying vec4 v_vColour;\nvoid main()\n{\n    gl_FragColor = v_vColour;\n}\n");
    // Words 2, 3, 6, 7, 8, 9 in that order; "" was written as none.
    EXPECT_EQ(full->sources[0], "w2");
    // A source's index is its word number minus 2: word 3 is sources[1] and word 6 is sources[4].
    // Words 4 and 5, between them, hold the GLSL vertex and fragment texts.
    EXPECT_EQ(full->sources[1], "w3");
    EXPECT_EQ(full->sources[4], "w6");
    EXPECT_FALSE(full->sources[5].has_value());
    EXPECT_EQ(full->sources[6], "w8");
    // The description lists five other sources, so the sixth, word 9, was left out; it reads back
    // as none, just like the "" given for word 7.
    EXPECT_FALSE(full->sources[7].has_value());
    ASSERT_EQ(full->attributeNames.size(), 3u);
    EXPECT_EQ(full->attributeNames[0], "in_Position");
    EXPECT_EQ(full->attributeNames[2], "in_TextureCoord");
    EXPECT_EQ(full->precompiled[0], blob);
    EXPECT_TRUE(full->precompiled[1].empty());
    EXPECT_EQ(full->precompiled[3], blob);
    EXPECT_EQ(full->furtherOffsets[0], 0u);
    // For the further blobs the loader keeps a file offset and not the bytes, with 0 for none. The
    // range is checked first so that memcmp cannot read past m_file.
    ASSERT_LE(full->furtherOffsets[1] + blob.size(), m_file.size());
    EXPECT_EQ(std::memcmp(m_file.data() + full->furtherOffsets[1], blob.data(), blob.size()), 0);

    const Shader* plain = GetShader(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->type, 7);
    EXPECT_EQ(plain->sources[SHADER_SRC_GLSLVertex], "V");
    EXPECT_EQ(plain->sources[SHADER_SRC_GLSLFragment], "");  // present, empty
    EXPECT_TRUE(plain->attributeNames.empty());
    EXPECT_TRUE(plain->precompiled[0].empty());

    EXPECT_EQ(GetShader(2)->precompiled[1], blob);
    // A version 1 entry ends after its precompiled programs, so there is no further word to read
    // and the offset must stay 0.
    EXPECT_EQ(GetShader(2)->furtherOffsets[1], 0u);
    EXPECT_FALSE(GetShader(3)->sources[SHADER_SRC_GLSLVertex].has_value());

    EXPECT_EQ(Shader_Find("sh_v1"), 2);
    EXPECT_EQ(Shader_Find("SH_V1"), -1);
    EXPECT_EQ(Shader_Find(nullptr), -1);
    EXPECT_EQ(GetShader(4), nullptr);
    EXPECT_EQ(GetShader(-1), nullptr);
    EXPECT_FALSE(ShaderExists(4));

    // Nothing can be built without a graphics device: each shader is kept
    // with the text that says so, and without a program.
    for (int id = 0; id < g_ShaderTotal; ++id) {
        EXPECT_EQ(GetShader(id)->error, "Invalid shader");
        EXPECT_EQ(GetShader(id)->program, -1);
        EXPECT_EQ(GetShader(id)->baseTextureStage, -1);
    }
    EXPECT_TRUE(Has("Invalid shader (is it marked as incompatible type for this target?) \"sh_v0\":\n")) << Text();
}

TEST_F(ShaderChunk, EntryLayoutFollowsTheForm)
{
    // Entries lie back to back: each one's length shows which words it has.
    Pack(R"({"shaders": [{"name": "a", "form": "plain", "attributes": ["x"]},
                         {"name": "b", "version": 0, "attributes": ["x", "y"]},
                         {"name": "c", "version": 1}, {"name": "d"}, {"name": "e"}]})");
    // Eleven words are fixed: name, kind with the form bit, eight sources and the attribute count.
    // The attribute names follow, so "a" with one name takes 12 words, or 48 bytes.
    EXPECT_EQ(Entry(1) - Entry(0), 4u * (11 + 1));
    EXPECT_EQ(Entry(2) - Entry(1), 4u * (11 + 2 + 1));
    EXPECT_EQ(Entry(3) - Entry(2), 4u * (11 + 1 + 8));
    // Version 1 adds four offset and size pairs, which is 8 words, and version 2 adds 4 more.
    // Entry "e" is there to mark where "d" ends.
    EXPECT_EQ(Entry(4) - Entry(3), 4u * (11 + 1 + 8 + 4));
    EXPECT_EQ(Word(Entry(0) + 4), 0u);  // plain: bit 31 clear
    EXPECT_EQ(Word(Entry(1) + 4), 0x80000000u);
    // Attribute names start at byte 44, after the eleven fixed words. Two names take 8 bytes,
    // which puts the version at 52; with no names, as in "d", it sits at 44.
    EXPECT_EQ(Word(Entry(1) + 52), 0u);  // the version after two attribute names
    EXPECT_EQ(Word(Entry(3) + 44), 2u);  // the default version
}

TEST_F(ShaderChunk, AnEntryOffsetOfZeroIsSkipped)
{
    Pack(R"({"shaders": [{"name": "first"}, {"name": "second"}, {"name": "third"}]})");
    // Clears the first offset in the table while the stored count stays 3. The loader numbers the
    // shaders it keeps without a gap, so "second" becomes 0 and "third" becomes 1.
    test_support::PutWord(m_file, m_body + 4, 0);
    ASSERT_TRUE(Load());
    ASSERT_EQ(g_ShaderTotal, 2);
    EXPECT_EQ(GetShader(0)->name, "second");
    EXPECT_EQ(GetShader(1)->index, 1);

    // Reading the chunk again replaces the shaders.
    Pack(R"({"shaders": [{"name": "only"}]})");
    ASSERT_TRUE(Load());
    EXPECT_EQ(g_ShaderTotal, 1);
    EXPECT_EQ(Shader_Find("second"), -1);
}

TEST_F(ShaderChunk, DescriptionErrorsNameTheKey)
{
    struct Case {
        const char* shader;
        const char* message;
    };
    const Case cases[] = {
        {R"({"vertex": "v"})", "shaders[0].name: missing"},
        {R"({"name": "a", "vertex": "v", "vertex_file": "shader_plain.fsh"})", "give the text or a file, not both"},
        {R"({"name": "a", "fragment_file": "no_such.fsh"})", "shaders[0].fragment_file: cannot read"},
        {R"({"name": "a", "form": "other"})", "expected \"extended\" or \"plain\""},
        {R"({"name": "a", "form": "plain", "version": 1})", "only the extended form has a version"},
        {R"({"name": "a", "version": 3})", "shaders[0].version"},
        {R"({"name": "a", "version": 0, "precompiled": []})", "needs the extended form with version 1 or more"},
        {R"({"name": "a", "version": 1, "further": []})", "needs the extended form with version 2"},
        {R"({"name": "a", "precompiled": ["", "", "", "", ""]})", "at most 4 entries"},
        {R"({"name": "a", "precompiled": ["no_such.bin"]})", "shaders[0].precompiled[0]: cannot read"},
        {R"({"name": "a", "other_sources": ["", "", "", "", "", "", ""]})", "at most 6 entries"},
        {R"({"name": "a", "kind": -1})", "shaders[0].kind"},
        {R"({"name": "a", "colour": 1})", "colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        Bytes out;
        std::string error;
        // Each snippet is wrapped as the sole array element, which is why the paths in the
        // messages say shaders[0]. The message is searched for anywhere in the error, so a case
        // may give just a part of it.
        EXPECT_FALSE(gamepack::PackJson(std::string(R"({"shaders": [)") + c.shader + "]}", TEST_DATA_DIR, out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each case damages one word of a packed chunk: the load is refused with a
// line naming the chunk, and no shader is kept.
TEST_F(ShaderChunk, RefusesBadOffsetsAndCounts)
{
    struct Damage {
        const char* what;
        bool inEntry;  // at counts from the first entry, else from the chunk body
        uint32_t at;
        uint32_t value;
    };
    // With one attribute name at 44, the version is at 48, the precompiled pairs run from 52 to 83
    // with each offset before its size, and the further offsets begin at 84. The attribute count
    // 0x40000000 is chosen so that four bytes per name come to 2^32, which wraps to 0 in 32-bit
    // arithmetic; a range check done that way would let it through.
    const Damage cases[] = {
        {"shader count past the chunk", false, 0, 1000},
        {"entry offset past the file", false, 4, 0x7FFFFFF0},
        {"name offset past the file", true, 0, 0x7FFFFFF0},
        {"GLSL vertex source past the file", true, 16, 0x7FFFFFF0},
        {"another target's source past the file", true, 36, 0x7FFFFFF0},
        {"attribute count past the file", true, 40, 0x40000000},
        {"attribute name past the file", true, 44, 0x7FFFFFF0},
        {"precompiled program past the file", true, 52, 0x7FFFFFF0},
        {"precompiled size past the file", true, 56, 0x7FFFFFF0},
        {"further offset past the file", true, 84, 0x7FFFFFF0},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Packed afresh for each case, so that one damaged word is the sole reason for the
        // refusal.
        Pack(R"({"shaders": [{"name": "a", "vertex": "v", "fragment": "f", "attributes": ["in_Position"],
                              "precompiled": ["shader_blob.bin"], "further": ["shader_blob.bin"]},
                             {"name": "b"}]})");
        test_support::PutWord(m_file, (d.inEntry ? Entry(0) : m_body) + d.at, d.value);
        // Drops messages from the previous case, which would otherwise satisfy the Contains check
        // below.
        lines.clear();
        EXPECT_FALSE(Load());
        EXPECT_TRUE(Contains("Game data: chunk SHDR: ")) << Text();
        EXPECT_EQ(g_ShaderTotal, 0);
        EXPECT_EQ(GetShader(0), nullptr);
    }

    // A body too short for its count, and one that does not lie in the file.
    Pack(R"({"shaders": []})");
    lines.clear();
    // Three bytes cannot hold the four-byte count. The next call passes a null file start, so the
    // body cannot lie in the file. Each refusal must report exactly one line, hence the two lines
    // expected.
    EXPECT_FALSE(Shader_Load(m_file.data() + m_body, 3, m_file.data()));
    EXPECT_FALSE(Shader_Load(m_file.data() + m_body, m_length, nullptr));
    EXPECT_EQ(lines.size(), 2u) << Text();
}

}  // namespace
