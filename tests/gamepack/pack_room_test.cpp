// The packer's ROOM chunk, byte by byte, in the older record layout and in
// the layer format with its empty layer list.
#include <gtest/gtest.h>

#include <string>

#include "packed_file.h"

namespace {

using namespace packed;

// Packs one room that has a background, a view, an instance and a tile, and reads its record back
// at fixed offsets. PackRooms takes the header as JSON, since the header decides the layout, and
// returns the file with the room chunk's position. ExpectCommonRecord checks the part that the
// layouts share, and each layout test then looks at what differs behind or inside it. The last
// test covers a refused room and the effect of a given instance id on the header.
struct Packed {
    std::vector<uint8_t> file;
    // Stays 0 until the chunk is found; no chunk body can start there, as the container's own
    // header comes first.
    size_t body = 0;
};

// The header text is pasted in as a whole JSON object. The instance and the tile are given without
// an id, so that the numbers the packer hands out can be checked.
Packed PackRooms(const std::string& header)
{
    const std::string json = R"({"header": )" + header + R"(, "rooms": [
        {"name": "rm_a", "caption": "Cap", "width": 320, "height": 240, "speed": 50, "persistent": true,
         "colour": 255, "show_colour": false, "creation_code": 7, "enable_views": true,
         "clear_display_buffer": false, "physics": true, "gravity_x": 1.5,
         "backgrounds": [{"visible": true, "index": 4, "x": -2, "stretch": true}],
         "views": [{"visible": true, "wport": 100, "object": 3}],
         "instances": [{"x": 11, "y": 12, "object": 2, "creation_code": 5, "xscale": 2, "colour": 16777215,
                        "angle": 45, "pre_create_code": 6}],
         "tiles": [{"x": 1, "y": 2, "background": 3, "left": 4, "top": 5, "width": 6, "height": 7, "depth": 8,
                    "xscale": 0.5}]}]})";
    Packed p;
    std::string error;
    EXPECT_TRUE(gamepack::PackJson(json, ".", p.file, error)) << error;
    for (const Chunk& c : Walk(p.file)) {
        if (c.tag == "ROOM") p.body = c.body;
    }
    EXPECT_NE(p.body, 0u);
    return p;
}

// r is the record's offset in the file. The four lists are reached through the offsets at r + 40
// to r + 52, and each begins with its count. A failed ASSERT leaves only this function, so the
// calling test still runs on.
void ExpectCommonRecord(const Packed& p, size_t r)
{
    const auto& f = p.file;
    EXPECT_EQ(NameAt(f, r), "rm_a");
    EXPECT_EQ(NameAt(f, r + 4), "Cap");
    EXPECT_EQ(I32(f, r + 8), 320);
    EXPECT_EQ(I32(f, r + 12), 240);
    EXPECT_EQ(I32(f, r + 16), 50);
    EXPECT_EQ(I32(f, r + 20), 1);
    EXPECT_EQ(U32(f, r + 24), 255u);
    EXPECT_EQ(I32(f, r + 28), 0);
    EXPECT_EQ(I32(f, r + 32), 7);
    // Only the low half is compared, because the high half depends on the layout: the callers
    // expect 0 there for the older one and 2 for the layer format.
    EXPECT_EQ(U32(f, r + 36) & 0xFFFF, 1u | 4u);

    const size_t backgrounds = U32(f, r + 40);
    ASSERT_EQ(U32(f, backgrounds), 1u);
    const size_t b = U32(f, backgrounds + 4);
    EXPECT_EQ(I32(f, b), 1);
    EXPECT_EQ(I32(f, b + 8), 4);
    EXPECT_EQ(I32(f, b + 12), -2);
    EXPECT_EQ(I32(f, b + 20), 1);  // htiled by default
    EXPECT_EQ(I32(f, b + 36), 1);  // stretch

    const size_t views = U32(f, r + 44);
    ASSERT_EQ(U32(f, views), 1u);
    const size_t v = U32(f, views + 4);
    EXPECT_EQ(I32(f, v), 1);
    // The description gives this view only its visibility, wport and object, so 640, 32 and -1 are
    // the packer's defaults.
    EXPECT_EQ(I32(f, v + 12), 640);
    EXPECT_EQ(I32(f, v + 28), 100);
    EXPECT_EQ(I32(f, v + 36), 32);
    EXPECT_EQ(I32(f, v + 44), -1);
    EXPECT_EQ(I32(f, v + 52), 3);

    const size_t instances = U32(f, r + 48);
    ASSERT_EQ(U32(f, instances), 1u);
    const size_t i = U32(f, instances + 4);
    EXPECT_EQ(I32(f, i), 11);
    EXPECT_EQ(I32(f, i + 4), 12);
    EXPECT_EQ(I32(f, i + 8), 2);
    EXPECT_EQ(I32(f, i + 12), 100001);  // numbered after the header's last id
    EXPECT_EQ(I32(f, i + 16), 5);
    EXPECT_EQ(Read<float>(f, i + 20), 2.0f);
    EXPECT_EQ(Read<float>(f, i + 24), 1.0f);
    EXPECT_EQ(U32(f, i + 28), 16777215u);
    EXPECT_EQ(Read<float>(f, i + 32), 45.0f);
    EXPECT_EQ(I32(f, i + 36), 6);

    const size_t tiles = U32(f, r + 52);
    ASSERT_EQ(U32(f, tiles), 1u);
    const size_t t = U32(f, tiles + 4);
    // The tile's values in the description count from 1 to 8 in record order, so a swapped or
    // shifted field shows up as a wrong number.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(I32(f, t + 4 * k), k + 1) << k;
    EXPECT_EQ(I32(f, t + 32), 10000001);
    EXPECT_EQ(Read<float>(f, t + 36), 0.5f);
    EXPECT_EQ(Read<float>(f, t + 40), 1.0f);
    EXPECT_EQ(U32(f, t + 44), 0xFFFFFFFFu);
}

TEST(PackRoom, OlderLayoutRecord)
{
    const Packed p = PackRooms(R"({"generation": 1, "max_instance_id": 100000})");
    ASSERT_EQ(U32(p.file, p.body), 1u);
    const size_t r = U32(p.file, p.body + 4);
    ExpectCommonRecord(p, r);
    EXPECT_EQ(U32(p.file, r + 36) >> 16, 0u);
    EXPECT_EQ(I32(p.file, r + 56), 1);  // physics words for header version 6 and above
    EXPECT_EQ(Read<float>(p.file, r + 76), 1.5f);
    // Not in the description, so this is the default that goes with the given gravity_x.
    EXPECT_EQ(Read<float>(p.file, r + 84), 0.1f);
}

TEST(PackRoom, OlderLayoutWithoutPhysicsBeforeHeaderVersionSix)
{
    const Packed p = PackRooms(R"({"version": 5})");
    const size_t r = U32(p.file, p.body + 4);
    ExpectCommonRecord(p, r);
    // The background list follows the 56-byte record directly.
    EXPECT_EQ(U32(p.file, r + 40), r + 56);
}

TEST(PackRoom, LayerFormatRecordHasAnEmptyLayerList)
{
    const Packed p = PackRooms(R"({"generation": 2})");
    const size_t r = U32(p.file, p.body + 4);
    ExpectCommonRecord(p, r);
    EXPECT_EQ(U32(p.file, r + 36) >> 16, 2u);
    // The layer list's offset comes behind the 56 common bytes and 32 bytes of physics words, 56 +
    // 32 = 88.
    const size_t layers = U32(p.file, r + 88);
    ASSERT_NE(layers, 0u);
    EXPECT_EQ(U32(p.file, layers), 0u);
}

TEST(PackRoom, RoomsNeedANameAndRaiseTheHeaderIds)
{
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(gamepack::PackJson(R"({"rooms": [{"width": 3}]})", ".", file, error));
    EXPECT_NE(error.find("rooms[0].name"), std::string::npos) << error;

    ASSERT_TRUE(gamepack::PackJson(
        R"({"header": {"max_instance_id": 5}, "rooms": [{"name": "r", "instances": [{"id": 900}]}]})", ".", file,
        error))
        << error;
    size_t gen8 = 0;
    for (const Chunk& c : Walk(file)) {
        if (c.tag == "GEN8") gen8 = c.body;
    }
    // The id 900 is above the 5 given in the header, so the header's highest instance id has to be
    // raised to it.
    EXPECT_EQ(I32(file, gen8 + 12), 900);
}

}  // namespace
