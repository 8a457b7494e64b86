// The object chunk's bytes in the three entry layouts, and the description
// checks of the objects list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packed_file.h"

namespace {

// Packs a fixed pair of objects under a chosen header version and follows the offsets in the
// result down to single words. PackObjects builds the file, ObjtBody finds the object chunk in it,
// and the parameterized test reads both entries, with the event block's position given by the
// version. A second test feeds in lists that must be refused and checks that the message starts
// with the path of the faulty entry.
std::vector<uint8_t> PackObjects(int version, std::string& error)
{
    const std::string json = R"({"header": {"version": )" + std::to_string(version) + R"(},
      "objects": [
        {"name": "obj_a", "sprite": 4, "depth": -3, "solid": true,
         "events": [{"type": 3, "number": 0, "code": 7}, {"type": 4, "number": 1, "code": 8}]},
        {"parent": 0, "mask": 2, "visible": false, "persistent": true}
      ]})";
    std::vector<uint8_t> file;
    gamepack::PackJson(json, ".", file, error);
    return file;
}

size_t ObjtBody(const std::vector<uint8_t>& f)
{
    for (const packed::Chunk& c : packed::Walk(f))
        if (c.tag == "OBJT") return c.body;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // caller goes on with offset 0.
    ADD_FAILURE() << "no OBJT chunk";
    return 0;
}

// Header version, and where the event block starts in an entry without
// shape points.
class PackObjt : public ::testing::TestWithParam<std::pair<int, size_t>> {};

TEST_P(PackObjt, EntriesFollowTheHeaderVersionLayout)
{
    const auto [version, eventsAt] = GetParam();
    std::string error;
    const std::vector<uint8_t> f = PackObjects(version, error);
    ASSERT_EQ(error, "");
    const size_t body = ObjtBody(f);
    ASSERT_EQ(packed::U32(f, body), 2u);

    const size_t a = packed::U32(f, body + 4);
    EXPECT_EQ(packed::NameAt(f, a), "obj_a");
    const std::vector<int32_t> words = {4, 1, 1, -3, 0, -1, -1};  // sprite .. mask
    // Word i lies 4 + 4 * i bytes into the entry, behind the name: the depth, i = 3, is at a + 16.
    for (size_t i = 0; i < words.size(); i++) EXPECT_EQ(packed::I32(f, a + 4 + 4 * i), words[i]) << "word " << i + 1;
    if (version >= 6) {
        EXPECT_EQ(packed::U32(f, a + 64), 0u);  // no shape points
    }
    if (version >= 9) {
        EXPECT_EQ(packed::Read<float>(f, a + 68), 0.2f);
    }

    // Event block: 15 types; step (3) holds event 0 with code 7, collision
    // (4) event 1 with code 8; the others are empty lists.
    const size_t block = a + eventsAt;
    ASSERT_EQ(packed::U32(f, block), 15u);
    // Goes from a type to its list and from there to the list's first event record. For type 3 the
    // list's offset is read at block + 16, behind the count of types and three other offsets.
    const auto eventOf = [&](int type) {
        const size_t list = packed::U32(f, block + 4 + 4 * static_cast<size_t>(type));
        EXPECT_EQ(packed::U32(f, list), 1u) << "type " << type;
        return static_cast<size_t>(packed::U32(f, list + 4));
    };
    const size_t step = eventOf(3);
    EXPECT_EQ(packed::I32(f, step), 0);
    // The word behind the event number leads to a further record, which holds the code index at
    // byte 32.
    EXPECT_EQ(packed::I32(f, packed::U32(f, step + 4) + 32), 7);
    const size_t hit = eventOf(4);
    EXPECT_EQ(packed::I32(f, hit), 1);
    EXPECT_EQ(packed::I32(f, packed::U32(f, hit + 4) + 32), 8);
    EXPECT_EQ(packed::U32(f, packed::U32(f, block + 4)), 0u);  // no create events

    const size_t b = packed::U32(f, body + 8);
    EXPECT_EQ(packed::U32(f, b), 0u);  // no name
    const std::vector<int32_t> bWords = {-1, 0, 0, 0, 1, 0, 2};
    for (size_t i = 0; i < bWords.size(); i++) EXPECT_EQ(packed::I32(f, b + 4 + 4 * i), bWords[i]) << "word " << i + 1;
}

// Up to version 5 the name and seven words end at 32. Version 8 has the shape fields up to 68, and
// version 15 three more words, up to 80.
INSTANTIATE_TEST_SUITE_P(PackObjtVersions, PackObjt,
                         ::testing::Values(std::make_pair(5, size_t{32}), std::make_pair(8, size_t{68}),
                                           std::make_pair(15, size_t{80})));

TEST(PackObjtDescription, BadObjectsAreRejectedWithTheirPath)
{
    // An object may not be its own parent, types run from 0 to 14, and event number 1 of type 4 is
    // refused here with one object though PackObjects, with two, may use it. The last case repeats
    // a pair of type and number.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"parent": 0}])", "objects[0].parent"},
        {R"([{"events": [{"type": 15, "number": 0, "code": 0}]}])", "objects[0].events[0].type"},
        {R"([{"events": [{"type": 4, "number": 1, "code": 0}]}])", "objects[0].events[0].number"},
        {R"([{"events": [{"type": 3, "number": 0}]}])", "objects[0].events[0].code"},
        {R"([{"events": [{"type": 3, "number": 0, "code": 0}, {"type": 3, "number": 0, "code": 1}]}])",
         "objects[0].events[1]"},
    };
    for (const auto& [objects, path] : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(std::string(R"({"objects": )") + objects + "}", ".", file, error)) << objects;
        // Searching backwards from position 0 matches only at the start, so the message has to
        // begin with the path.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
    }
}

}  // namespace
