// The sound chunks: SOND records, AGRP names and AUDO entries holding the
// sound files' bytes, and the description errors of "sounds".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "packed_file.h"

namespace {

using packed::Find;
using packed::NameAt;
using packed::U32;
using packed::Walk;

// Packs two sounds and checks that their records, the group names and the stored data agree with
// each other and with the sound file on disk. FileBytes supplies the bytes that the packed entry
// is compared with. The second test passes faulty sounds and expects an error that names the
// field.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackSounds, RecordsGroupsAndData)
{
    const std::vector<uint8_t> f = packed::Pack(R"({
        "audio_groups": ["audiogroup_default", "music"],
        "sounds": [{"name": "snd_click", "file": "click.wav", "volume": 0.5, "group": 1},
                   {"name": "mus_theme", "file": "theme.ogg", "kind": 100}]
    })");
    const auto chunks = Walk(f);
    const auto sond = Find(chunks, "SOND");
    const auto agrp = Find(chunks, "AGRP");
    const auto audo = Find(chunks, "AUDO");
    ASSERT_TRUE(sond && agrp && audo);

    ASSERT_EQ(U32(f, sond->body), 2u);
    const size_t click = U32(f, sond->body + 4);
    EXPECT_EQ(NameAt(f, click), "snd_click");
    // No kind is given for this sound, so 101 comes from the .wav ending; the other sound keeps
    // the 100 it states.
    EXPECT_EQ(U32(f, click + 4), 101u);
    EXPECT_EQ(NameAt(f, click + 8), ".wav");
    EXPECT_EQ(NameAt(f, click + 12), "click.wav");
    EXPECT_EQ(packed::Read<float>(f, click + 20), 0.5f);
    // The group is an index into audio_groups, so 1 means the second name, checked below as
    // \"music\".
    EXPECT_EQ(U32(f, click + 28), 1u);
    EXPECT_EQ(U32(f, click + 32), 0u);
    const size_t theme = U32(f, sond->body + 8);
    EXPECT_EQ(U32(f, theme + 4), 100u);

    ASSERT_EQ(U32(f, agrp->body), 2u);
    // The list holds offsets of records, and the name's offset is the record's first word, hence
    // the two steps.
    EXPECT_EQ(NameAt(f, U32(f, agrp->body + 8)), "music");

    // Only the in-memory sound has data; its entry is the file's bytes.
    ASSERT_EQ(U32(f, audo->body), 1u);
    const size_t entry = U32(f, audo->body + 4);
    const std::vector<uint8_t> wav = FileBytes(TEST_DATA_DIR "/click.wav");
    ASSERT_EQ(U32(f, entry), wav.size());
    // The entry is a length word followed by the data, so the bytes start 4 behind it.
    EXPECT_TRUE(std::equal(wav.begin(), wav.end(), f.begin() + static_cast<ptrdiff_t>(entry + 4)));
}

TEST(PackSounds, BadSoundsAreRefusedWithTheirPath)
{
    struct Case {
        const char* json;
        const char* error;
    };
    // The picture is a file that can be read but is no sound, so these cases get past the reading
    // and fail on the kind or the content. Group 1 is refused because no audio_groups are given.
    const Case cases[] = {
        {R"({"sounds": [{"name": "a", "file": "page_4x4.png"}]})",
         "sounds[0].kind: give the kind of a file that is neither .wav nor .ogg"},
        {R"({"sounds": [{"name": "a", "file": "page_4x4.png", "kind": 101}]})", "sounds[0].file: not a RIFF/WAVE file"},
        {R"({"sounds": [{"name": "a", "file": "click.wav", "kind": 102}]})", "sounds[0].file: not an Ogg stream"},
        {R"({"sounds": [{"name": "a", "file": "click.wav", "group": 1}]})", "sounds[0].group"},
        {R"({"sounds": [{"file": "click.wav"}]})", "sounds[0].name: missing"},
        {R"({"sounds": [{"name": "a", "file": "absent.wav"}]})", "sounds[0].file: cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(c.json, TEST_DATA_DIR, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
