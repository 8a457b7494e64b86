// Rooms read from packer-made game data in both record layouts: their
// properties, backgrounds, views, stored instances with creation codes and
// tiles; live copies made from them; bad chunks refused.
#include <cstring>
#include <string>
#include <vector>

#include "game_bytes.h"
#include "gamepack.h"
#include "room_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Where the ROOM chunk's body lies in a packed file.
bool FindChunk(const Bytes& file, const char* tag, size_t& body, uint32_t& length)
{
    // The first 8 bytes belong to the file's own header, so the walk starts behind them. A chunk
    // is a 4-byte tag, a 4-byte length and then the body: one at 8 with length 100 has its body at
    // 16, and the next tag is looked for at 116.
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, tag, 4) == 0) {
            body = at + 8;
            length = size;
            return true;
        }
        at += 8 + size;
    }
    return false;
}

// The generation goes into the header and picks the record layout. The second room has nothing but
// a name, so it shows the defaults. JSON has no hex numbers, hence the decimal colours: 2147483903
// is 0x800000FF, 4278190335 is 0xFF0000FF and 1193046 is 0x123456.
std::string Game(int generation)
{
    return R"({"header": {"generation": )" + std::to_string(generation) + R"(, "max_instance_id": 100000},
      "rooms": [
        {"name": "rm_first", "caption": "Hello", "width": 800, "height": 600, "speed": 45,
         "persistent": true, "colour": 1193046, "show_colour": false, "creation_code": 3,
         "enable_views": true, "clear_view_background": true, "clear_display_buffer": false,
         "physics": true, "gravity_x": 9.8, "gravity_y": -2.5, "pixels_to_metres": 0.5,
         "backgrounds": [{"visible": true, "foreground": true, "index": 2, "x": 5, "y": -6,
                          "htiled": false, "vtiled": true, "hspeed": 3, "vspeed": -1}],
         "views": [{"visible": true, "xview": 10, "yview": 20, "wview": 300, "hview": 200,
                    "xport": 1, "yport": 2, "wport": 600, "hport": 400, "hborder": 7, "vborder": 8,
                    "hspeed": 4, "vspeed": 5, "object": 1}],
         "instances": [{"x": 10, "y": 20, "object": 0, "creation_code": 4, "xscale": 2, "yscale": 0.5,
                        "colour": 2147483903, "angle": 90},
                       {"x": 30, "y": 40, "object": 1},
                       {"x": 50, "y": 60, "object": -1}],
         "tiles": [{"x": 1, "y": 2, "background": 3, "left": 4, "top": 5, "width": 16, "height": 8,
                    "depth": 100, "xscale": 2, "yscale": 3, "colour": 4278190335}]},
        {"name": "rm_second"}
      ]})";
}

// The parameter is the generation handed to Game(). Load packs and reads in one go; a test that
// wants damaged data packs into m_file itself, changes words with Poke and then calls LoadPacked.
class RoomLoad : public room_test::RoomFixture, public ::testing::WithParamInterface<int> {
protected:
    // Packs the game and reads its ROOM chunk; the file stays loaded.
    bool Load(const std::string& json)
    {
        std::string error;
        if (!gamepack::PackJson(json, ".", m_file, error)) {
            // A text that cannot be packed fails the test on the spot, so a test that expects Load
            // to return false cannot pass because of a mistake in its JSON.
            ADD_FAILURE() << error;
            return false;
        }
        return LoadPacked();
    }

    bool LoadPacked()
    {
        size_t body = 0;
        uint32_t length = 0;
        if (!FindChunk(m_file, "ROOM", body, length)) {
            ADD_FAILURE() << "no ROOM chunk";
            return false;
        }
        m_body = body;
        return test_support::LoadChunkBody(m_file, body, length, Room_Load);
    }

    // The position counts bytes from the start of the file and needs four bytes behind it. It may
    // be unaligned for a uint32_t, which is why both helpers copy with memcpy.
    void Poke(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, 4); }
    uint32_t Peek(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, m_file.data() + at, 4);
        return v;
    }

    Bytes m_file;
    size_t m_body = 0;
};

TEST_P(RoomLoad, ReadsEveryFieldOfTheRecords)
{
    g_wadVersion = 15;
    g_fCompiledToVM = true;
    ASSERT_TRUE(Load(Game(GetParam())));
    ASSERT_EQ(Room_Number(), 2);
    EXPECT_STREQ(Room_Name(0), "rm_first");
    EXPECT_EQ(Room_Find("rm_second"), 1);
    EXPECT_EQ(Room_Find("RM_SECOND"), -1);

    const CRoom* r = Room_Data(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->m_pCaption, "Hello");
    EXPECT_EQ(r->m_Width, 800);
    EXPECT_EQ(r->m_Height, 600);
    EXPECT_EQ(r->m_Speed, 45);
    EXPECT_TRUE(r->m_Persistent);
    EXPECT_EQ(r->m_Colour, 1193046u);
    EXPECT_FALSE(r->m_ShowColour);
    EXPECT_TRUE(r->m_EnableViews);
    EXPECT_TRUE(r->m_ClearViewBackground);
    EXPECT_FALSE(r->m_ClearDisplayBuffer);
    EXPECT_EQ(r->m_codeIndex, 3);
    ASSERT_NE(r->m_pCodeObject, nullptr);
    // With compiled code the text is an empty string and not null, even though the room has a code
    // object. Without it both pointers are null, as a later test checks.
    EXPECT_STREQ(r->m_pCode, "");
    EXPECT_TRUE(r->m_PhysicsWorld);
    // Gravity is cut to a whole number toward zero: 9.8 gives 9, and -2.5 gives -2 where rounding
    // down would give -3. The pixel scale below keeps its fraction.
    EXPECT_EQ(r->m_PhysicsGravityX, 9);
    EXPECT_EQ(r->m_PhysicsGravityY, -2);
    EXPECT_FLOAT_EQ(r->m_PhysicsPixToMeters, 0.5f);
    // The layer list exists in the newer layout alone, so the offset has to be zero for generation
    // 1 and set for generation 2.
    EXPECT_EQ(r->m_LayersOffset != 0, GetParam() > 1);

    const CBackZV& b = r->m_Backgrounds[0];
    EXPECT_TRUE(b.m_visible);
    EXPECT_TRUE(b.m_foreground);
    EXPECT_EQ(b.m_index, 2);
    EXPECT_EQ(b.m_x, 5.0f);
    EXPECT_EQ(b.m_y, -6.0f);
    EXPECT_FALSE(b.m_htiled);
    EXPECT_TRUE(b.m_vtiled);
    EXPECT_EQ(b.m_hspeed, 3.0f);
    EXPECT_EQ(b.m_vspeed, -1.0f);
    EXPECT_EQ(b.m_blend, 0xFFFFFFu);
    EXPECT_EQ(r->m_Backgrounds[1].m_index, -1);

    const CViewZV& v = r->m_Views[0];
    EXPECT_TRUE(v.m_visible);
    EXPECT_EQ(v.m_xview, 10.0f);
    EXPECT_EQ(v.m_hview, 200.0f);
    EXPECT_EQ(v.m_xport, 1);
    EXPECT_EQ(v.m_hport, 400);
    EXPECT_EQ(v.m_hborder, 7);
    EXPECT_EQ(v.m_vspeed, 5);
    EXPECT_EQ(v.m_object, 1);
    EXPECT_EQ(v.m_surfaceID, -1);
    EXPECT_EQ(r->m_Views[1].m_wview, 640.0f);

    ASSERT_NE(r->m_pStorage, nullptr);
    // The template keeps the third record too, although its object is -1; it is the live copy that
    // leaves it out.
    ASSERT_EQ(r->m_pStorage->instances.size(), 3u);
    const QXRoomInstance& first = r->m_pStorage->instances[0];
    // The text gives no ids, so numbering goes on from the header's max_instance_id of 100000:
    // 100001, then 100002.
    EXPECT_EQ(first.id, 100001);
    EXPECT_EQ(r->m_pStorage->instances[1].id, 100002);
    ASSERT_NE(Code_GetEntry(first.creationCode), nullptr);
    EXPECT_EQ(Code_GetEntry(first.creationCode)->m_index, 4);
    EXPECT_EQ(Code_GetEntry(r->m_pStorage->instances[1].creationCode), nullptr);
    ASSERT_EQ(r->m_pStorage->tiles.size(), 1u);
    EXPECT_TRUE(r->m_Tiles.empty());  // a template has no live tiles

    const CRoom* second = Room_Data(1);
    ASSERT_NE(second, nullptr);
    // From here the values are defaults: a room without a caption has a null pointer, not an empty
    // string, and the size and speed fall back to 640 and 30.
    EXPECT_EQ(second->m_pCaption, nullptr);
    EXPECT_EQ(second->m_Width, 640);
    EXPECT_EQ(second->m_Speed, 30);
    EXPECT_FALSE(second->m_pStorage->hasInstances);
}

TEST_P(RoomLoad, LiveCopyCreatesTheStoredInstancesAndTiles)
{
    g_wadVersion = 15;
    g_fCompiledToVM = true;
    ASSERT_TRUE(Load(Game(GetParam())));
    CRoom live;
    live.Assign(Room_Data(0), true);

    // The record with a negative object is skipped.
    ASSERT_EQ(live.m_pCreatedIDs, (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(live.m_Active.m_Count, 2);
    CInstance* a = CInstance::ms_ID2Instance.Find(100001);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->i_x, 10.0f);
    EXPECT_EQ(a->i_y, 20.0f);
    EXPECT_EQ(a->i_imagescalex, 2.0f);
    EXPECT_EQ(a->i_imagescaley, 0.5f);
    EXPECT_EQ(a->i_imageangle, 90.0f);
    // The stored colour 0x800000FF is split in two: the low three bytes become the blend 0x0000FF,
    // and the high byte 0x80 becomes the alpha, 128 / 255.
    EXPECT_EQ(a->i_imageblend, 0xFFu);
    EXPECT_FLOAT_EQ(a->i_imagealpha, 128.0f / 255.0f);
    ASSERT_NE(a->i_creationcode, nullptr);
    EXPECT_EQ(a->i_creationcode->m_index, 4);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100002)->i_creationcode, nullptr);

    ASSERT_EQ(live.m_Tiles.size(), 1u);
    const RTile& t = live.m_Tiles[0];
    EXPECT_EQ(t.m_x, 1.0f);
    EXPECT_EQ(t.m_index, 3);
    EXPECT_EQ(t.m_xo, 4);
    EXPECT_EQ(t.m_height, 8);
    EXPECT_EQ(t.m_depth, 100.0f);
    EXPECT_EQ(t.m_id, 10000001);
    EXPECT_EQ(t.m_yscale, 3.0f);
    // Tiles split their colour the same way. 0xFF0000FF leaves 0xFF as the blend, and its high
    // byte 255 gives an alpha of 1.
    EXPECT_EQ(t.m_blend, 0xFF);
    EXPECT_FLOAT_EQ(t.m_alpha, 1.0f);

    EXPECT_STREQ(live.m_pCaption, "Hello");
    EXPECT_EQ(live.m_pCodeObject, Room_Data(0)->m_pCodeObject);  // shared with the template
    EXPECT_EQ(live.m_Views[0].m_wport, 600);
}

// The whole parameterised suite runs once per layout. The names below replace the index in the
// test's name, so a failure tells which layout broke.
INSTANTIATE_TEST_SUITE_P(BothLayouts, RoomLoad, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > 1 ? std::string("LayerFormat") : std::string("Older");
                         });

using RoomLoadRules = RoomLoad;

// The alias gives these tests a suite name of their own, apart from the parameterised one. They
// run without a parameter, so they must not call GetParam().
TEST_F(RoomLoadRules, OlderHeaderVersionsIgnoreThePhysicsWords)
{
    // The reader's global and the version in the packed header are set to the same 5, so the
    // record is written and read under one version.
    g_wadVersion = 5;
    ASSERT_TRUE(Load(R"({"header": {"version": 5},
                          "rooms": [{"name": "r", "physics": true, "gravity_x": 3}]})"));
    EXPECT_FALSE(Room_Data(0)->m_PhysicsWorld);
    EXPECT_EQ(Room_Data(0)->m_PhysicsGravityX, 0);
}

TEST_F(RoomLoadRules, WithoutCodeRoomsGetNoCreationCode)
{
    g_wadVersion = 15;
    // g_fCompiledToVM is not set here, unlike in the tests above, so the creation code index in
    // the record must lead to neither a text nor a code object.
    ASSERT_TRUE(Load(R"({"rooms": [{"name": "r", "creation_code": 2}]})"));
    EXPECT_EQ(Room_Data(0)->m_pCode, nullptr);
    EXPECT_EQ(Room_Data(0)->m_pCodeObject, nullptr);
}

TEST_F(RoomLoadRules, AnEmptySlotHoldsNoRoom)
{
    g_wadVersion = 15;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(R"({"rooms": [{"name": "a"}, {"name": "b"}]})", ".", m_file, error)) << error;
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(FindChunk(m_file, "ROOM", body, length));
    // The chunk body starts with the room count, followed by one offset per room. The word at body
    // + 4 is therefore room 0's offset, and zero there marks the slot as empty. The count stays 2,
    // so room 1 keeps its index.
    Poke(body + 4, 0);
    ASSERT_TRUE(LoadPacked());
    EXPECT_EQ(Room_Number(), 2);
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_STREQ(Room_Name(0), "<undefined>");
    EXPECT_STREQ(Room_Name(1), "b");
}

// The id map holds one instance per id: a room whose instances share one is
// refused, naming both; a record that makes no instance (no object) does not
// count.
TEST_F(RoomLoadRules, RefusesTwoInstancesWithOneId)
{
    g_wadVersion = 15;
    // The clash is between records 0 and 2, with an unrelated one in between, so the check has to
    // compare more than neighbours.
    EXPECT_FALSE(Load(R"({"rooms": [{"name": "a", "instances": [
        {"object": 0, "id": 100007}, {"object": 1}, {"object": 0, "id": 100007}]}]})"));
    EXPECT_NE(Text().find("Game data: chunk ROOM: room 0 (a): instances 0 and 2 both have id 100007"), std::string::npos)
        << Text();
    EXPECT_EQ(Room_Number(), 0);

    lines.clear();
    ASSERT_TRUE(Load(R"({"rooms": [{"name": "a", "instances": [{"object": -1, "id": 100007}, {"object": 0, "id": 100007}]}]})"))
        << Text();
}

// Each case damages one offset or count of a packed chunk: the load is
// refused with a line naming the chunk, and no room is kept.
struct Damage {
    const char* what;
    bool inRecord;  // at counts from the first room record, else from the chunk body
    uint32_t at;
    uint32_t value;
};

TEST_F(RoomLoadRules, RefusesBadOffsetsAndCounts)
{
    // Record positions used here: 0 holds the name offset, 4 the caption, 40 the backgrounds, 44
    // the views, 48 the instances and 52 the tiles. 0x7FFFFFF0 lies far past the end but is still
    // positive as a signed number. A zero name offset is refused as well.
    const Damage cases[] = {
        {"room count past the chunk", false, 0, 1000},
        {"record offset past the file", false, 4, 0x7FFFFFF0},
        {"name offset past the file", true, 0, 0x7FFFFFF0},
        {"no name", true, 0, 0},
        {"caption offset past the file", true, 4, 0x7FFFFFF0},
        {"background list past the file", true, 40, 0x7FFFFFF0},
        {"view list past the file", true, 44, 0x7FFFFFF0},
        {"instance list past the file", true, 48, 0x7FFFFFF0},
        {"tile list past the file", true, 52, 0x7FFFFFF0},
    };
    g_wadVersion = 15;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::string error;
        // The game is packed afresh for each case, so that one case's damage does not carry over
        // into the next.
        ASSERT_TRUE(gamepack::PackJson(
            R"({"rooms": [{"name": "a", "caption": "c", "instances": [{"object": 0}], "tiles": [{}]}]})", ".", m_file,
            error))
            << error;
        size_t body = 0;
        uint32_t length = 0;
        ASSERT_TRUE(FindChunk(m_file, "ROOM", body, length));
        // Offsets in the chunk count from the start of the file, so the word at body + 4 can be
        // used directly as the position of the first record.
        Poke((d.inRecord ? Peek(body + 4) : body) + d.at, d.value);
        lines.clear();
        EXPECT_FALSE(LoadPacked());
        EXPECT_NE(Text().find("Game data: chunk ROOM: "), std::string::npos) << Text();
        EXPECT_EQ(Room_Number(), 0);
    }
    // A list whose count runs past the file.
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(R"({"rooms": [{"name": "a", "instances": [{"object": 0}]}]})", ".", m_file, error));
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(FindChunk(m_file, "ROOM", body, length));
    // Two steps lead to the count: the word at body + 4 finds the record, and the word at 48 in it
    // finds the instance list, which starts with its count. 0x40000000 times 4 bytes is 2^32,
    // which is 0 in 32-bit arithmetic.
    Poke(Peek(Peek(body + 4) + 48), 0x40000000);
    EXPECT_FALSE(LoadPacked());
    EXPECT_EQ(Room_Number(), 0);
}

}  // namespace
