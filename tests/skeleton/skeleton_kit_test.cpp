// The skeletal-animation kit on its own: atlas text, bone world transforms
// worked by hand, animations sampled at set times, cross-fades, slot
// timelines, events, bounding polygons and the refusal of damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "skeleton/skeleton.h"

namespace {

// Reads the whole file as raw bytes: binary mode keeps line ends as they are on every platform. A
// file that cannot be opened gives an empty string rather than an error here, so the failure shows
// up later, when the reader refuses the empty text.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fixture's atlas and skeleton data, read without textures.
struct Loaded {
    // Declared before the data, so it is destroyed after it: members go in reverse order, and the
    // skeleton data was read against this atlas.
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::SkeletonData> data;
};

// Reads `stem`.atlas first, then `stem`.json against it. The checks are EXPECT because ASSERT
// needs a function that returns void, so a failed load still returns. Callers must therefore
// assert on the pointer they need before using it.
Loaded Load(const std::string& stem)
{
    Loaded l;
    const std::string atlasText = ReadFixture(stem + ".atlas");
    std::string error;
    l.atlas = skel::Atlas::Create(atlasText.data(), static_cast<int>(atlasText.size()), "", &error);
    EXPECT_TRUE(l.atlas) << error;
    skel::SkeletonJson json(l.atlas.get());
    l.data = json.ReadSkeletonData(ReadFixture(stem + ".json").c_str());
    EXPECT_TRUE(l.data) << json.Error();
    return l;
}

// The y direction is a setting of the whole kit and not of one skeleton, so it is put back to y-up
// on both sides of each test. TearDown also runs after a fatal assertion, which keeps a test that
// turned y down from changing the next one.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override { skel::SetYDown(false); }
    void TearDown() override { skel::SetYDown(false); }
};

TEST_F(KitTest, AtlasRegionsTheirTextureCoordinatesAndTheNameAfterTheLastSlash)
{
    const std::string text = ReadFixture("walker.atlas");
    std::string error;
    auto atlas = skel::Atlas::Create(text.data(), static_cast<int>(text.size()), "", &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages.size(), 1u);
    EXPECT_EQ(atlas->pages[0].name, "walker.png");
    EXPECT_EQ(atlas->regions.size(), 6u);
    const skel::AtlasRegion* leg = atlas->FindRegion("leg");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->x, 48);
    EXPECT_EQ(leg->height, 24);
    // The page is 64 wide: 48 / 64 = 0.75 on the left, and the right edge at 0.875 * 64 = 56 makes
    // the region 8 wide.
    EXPECT_FLOAT_EQ(leg->u, 0.75f);
    EXPECT_FLOAT_EQ(leg->u2, 0.875f);
    EXPECT_FLOAT_EQ(leg->v2, 0.375f);
    // Only the part after the last slash counts, so a path finds the same region object as the
    // bare name. A path ending in a slash leaves no name and finds nothing.
    EXPECT_EQ(atlas->FindRegion("parts/legs/leg"), leg);
    EXPECT_EQ(atlas->FindRegion("parts/"), nullptr);
    EXPECT_EQ(atlas->FindRegion("arm"), nullptr);
}

// Two bones from JSON, posed in y-up space unless the row says otherwise.
struct BoneCase {
    const char* what;
    const char* root;   // the root bone's JSON members
    const char* child;  // the child bone's JSON members
    bool yDown, flipX;
    // a and c are where the bone's x axis points, b and d its y axis. A quarter turn thus reads 0,
    // -1, 1, 0: x goes to (0, 1) and y to (-1, 0).
    float a, b, c, d, worldX, worldY;  // the child's world transform
};

TEST_F(KitTest, BoneWorldTransformsWorkedByHand)
{
    // The cosine of 30 degrees. With the parent turned by 30, a child at x 2 lands at (2 * h, 2 *
    // 0.5) = (1.73, 1). A shear of 30 puts the y axis at 120 degrees, which is (-0.5, h).
    const float h = std::sqrt(3.0f) / 2;
    const BoneCase cases[] = {
        {"rotated parent carries the child round", "\"x\": 10, \"y\": 20, \"rotation\": 90", "\"x\": 5", false, false,
         0, -1, 1, 0, 10, 25},
        {"child's own rotation adds", "\"rotation\": 30", "\"x\": 2, \"rotation\": 60", false, false, 0, -1, 1, 0,
         2 * h, 1},
        {"parent scale stretches position and axes", "\"scaleX\": 2, \"scaleY\": 3", "\"x\": 5, \"y\": 1", false, false,
         2, 0, 0, 3, 10, 3},
        {"translation only ignores the parent's scale and rotation", "\"rotation\": 90, \"scaleX\": 2",
         "\"x\": 5, \"transform\": \"onlyTranslation\"", false, false, 1, 0, 0, 1, 0, 10},
        {"no scale keeps the parent's rotation", "\"rotation\": 90, \"scaleX\": 2, \"scaleY\": 2",
         "\"transform\": \"noScale\"", false, false, 0, -1, 1, 0, 0, 0},
        {"no rotation keeps the parent's scale", "\"rotation\": 90, \"scaleX\": 2, \"scaleY\": 3",
         "\"inheritRotation\": false", false, false, 2, 0, 0, 3, 0, 0},
        {"shear turns the y axis", "", "\"shearY\": 30", false, false, 1, -0.5f, 0, h, 0, 0},
        {"y down mirrors y", "\"y\": 10", "\"rotation\": 90, \"x\": 4", true, false, 0, -1, -1, 0, 4, -10},
        {"flip x mirrors x", "\"x\": 10", "\"x\": 4", false, true, -1, 0, 0, 1, -14, 0},
    };
    for (const BoneCase& k : cases) {
        // The comma is added only when the row has members of its own, since an empty row would
        // otherwise leave a trailing comma and make the JSON invalid, as with the root of the
        // shear case.
        const std::string json = std::string("{\"bones\": [{\"name\": \"root\"") + (*k.root ? ", " : "") + k.root +
                                 "}, {\"name\": \"child\", \"parent\": \"root\"" + (*k.child ? ", " : "") + k.child +
                                 "}]}";
        // No atlas is needed, as these texts hold bones and no attachments.
        skel::SkeletonJson reader(nullptr);
        auto data = reader.ReadSkeletonData(json.c_str());
        ASSERT_TRUE(data) << k.what << ": " << reader.Error();
        // Set for every row, before the skeleton is built and posed, so that the y-down row does
        // not carry over into the flip row after it.
        skel::SetYDown(k.yDown);
        skel::Skeleton sk(data.get());
        sk.flipX = k.flipX;
        sk.UpdateWorldTransform();
        // Bones keep their order in the JSON: 0 is the root, 1 the child.
        const skel::Bone& b = sk.bones[1];
        EXPECT_NEAR(b.a, k.a, 1e-5) << k.what;
        EXPECT_NEAR(b.b, k.b, 1e-5) << k.what;
        EXPECT_NEAR(b.c, k.c, 1e-5) << k.what;
        EXPECT_NEAR(b.d, k.d, 1e-5) << k.what;
        EXPECT_NEAR(b.worldX, k.worldX, 1e-4) << k.what;
        EXPECT_NEAR(b.worldY, k.worldY, 1e-4) << k.what;
    }
}

// The arm's lower bone rotation when an animation is applied at a time.
struct SampleCase {
    const char* animation;
    float time;
    // Decides what a time past the end means. With a one-second "bend" from 0 to 90, 1.25 wraps to
    // 0.25 and gives 22.5 when looping, but holds the last key's 90 when not.
    bool loop;
    float rotation;
};

TEST_F(KitTest, AnimationsSampledAtSetTimes)
{
    Loaded arm = Load("arm");
    ASSERT_TRUE(arm.data);
    const SampleCase cases[] = {
        {"bend", 0, true, 0},         {"bend", 0.5f, true, 45},       {"bend", 1.25f, true, 22.5f},
        {"bend", 1.25f, false, 90},   {"bend", 1, false, 90},         {"stepped", 0.5f, false, 0},
        {"stepped", 1, false, 90},    {"eased", 0.5f, false, 11.25f},  // y = t cubed for these controls
        {"reach", 0.25f, false, -90},
    };
    for (const SampleCase& k : cases) {
        // A new skeleton for each row starts from the setup pose, so no row can pass on a rotation
        // left by the one before. The eased row expects 0.5 cubed * 90 = 11.25, where a straight
        // line would give 45.
        skel::Skeleton sk(arm.data.get());
        arm.data->FindAnimation(k.animation)->Apply(sk, -1, k.time, k.loop, nullptr, 1);
        EXPECT_NEAR(sk.bones[2].rotation, k.rotation, 1e-3) << k.animation << " at " << k.time;
    }
    // Translation keys start at 0.5: before them the setup value stands.
    skel::Skeleton sk(arm.data.get());
    const skel::Animation* reach = arm.data->FindAnimation("reach");
    EXPECT_FLOAT_EQ(reach->duration, 1.0f);
    reach->Apply(sk, -1, 0.25f, false, nullptr, 1);
    EXPECT_FLOAT_EQ(sk.bones[1].x, 0);
    // The same skeleton is used again on purpose: the earlier sample left x at its setup value, so
    // the 5 and -2 can come only from this one.
    reach->Apply(sk, -1, 0.75f, false, nullptr, 1);
    EXPECT_FLOAT_EQ(sk.bones[1].x, 5);
    EXPECT_FLOAT_EQ(sk.bones[1].y, -2);
}

TEST_F(KitTest, CrossFadeIsHalfWayAtTheMidpointOfTheMix)
{
    Loaded arm = Load("arm");
    ASSERT_TRUE(arm.data);
    // Holds the mix times by pair of animations, from the first to the second. The state keeps
    // using it through the pointer it is given, so it is declared first and outlives the state.
    skel::AnimationStateData mixes(arm.data.get());
    ASSERT_TRUE(mixes.SetMixByName("stepped", "reach", 0.5f));
    // An unknown animation name is reported by the return value and does not stop the test's other
    // mix from working.
    EXPECT_FALSE(mixes.SetMixByName("stepped", "missing", 0.5f));
    skel::AnimationState state(&mixes);
    skel::Skeleton sk(arm.data.get());
    state.SetAnimation(0, arm.data->FindAnimation("stepped"),
                       true);  // holds 0 until its last key
    // Update only moves the tracks' time on; the skeleton changes in Apply. Each step here needs
    // both, in this order.
    state.Update(0.25f);
    state.Apply(sk);
    EXPECT_FLOAT_EQ(sk.bones[2].rotation, 0);
    state.SetAnimation(0, arm.data->FindAnimation("reach"),
                       true);  // -90 throughout
    // 0.25 s into a mix of 0.5 s is a weight of one half. The old animation is then at 0.5 and
    // still holds 0, so the result is 0 + (-90 - 0) * 0.5 = -45.
    state.Update(0.25f);
    state.Apply(sk);
    EXPECT_NEAR(sk.bones[2].rotation, -45, 1e-4);
    state.Update(0.25f);
    state.Apply(sk);
    EXPECT_NEAR(sk.bones[2].rotation, -90, 1e-4);
    // Once the mix time has run out the old entry is dropped, so it no longer takes part in the
    // pose.
    EXPECT_EQ(state.Current(0)->previous, nullptr);
    // Without a mix time the new animation replaces the old at once.
    state.SetAnimation(0, arm.data->FindAnimation("bend"), true);
    EXPECT_EQ(state.Current(0)->previous, nullptr);
}

TEST_F(KitTest, ColourAttachmentAndDrawOrderTimelines)
{
    Loaded walker = Load("walker");
    ASSERT_TRUE(walker.data);
    skel::Skeleton sk(walker.data.get());
    ASSERT_TRUE(sk.SetSkinByName("red"));
    // Comes after the skin is chosen, because the setup attachment of the head is looked up by
    // name in the current skin.
    sk.SetSlotsToSetupPose();
    const int glow = sk.FindSlot("glow"), head = sk.FindSlot("head");
    ASSERT_NE(sk.slots[head].attachment, nullptr);
    EXPECT_EQ(sk.slots[head].attachment->path, "head-red");
    const skel::Animation* fade = walker.data->FindAnimation("fade");
    fade->Apply(sk, -1, 0.25f, false, nullptr, 1);
    EXPECT_NEAR(sk.slots[glow].color.r, 0.75f, 1e-5);
    EXPECT_NEAR(sk.slots[glow].color.g, 1.0f, 1e-5);
    // The expected alpha is three quarters of 128 / 255, about 0.376, while green stays at 1: each
    // channel is worked out on its own.
    EXPECT_NEAR(sk.slots[glow].color.a, 0.75f * 128 / 255, 1e-5);
    EXPECT_NE(sk.slots[head].attachment, nullptr);
    EXPECT_EQ(sk.drawOrder[0], 0);
    fade->Apply(sk, -1, 0.5f, false, nullptr, 1);
    EXPECT_EQ(sk.slots[head].attachment, nullptr);
    // The entries are slot indices in drawing order. The head moves to the first place and the
    // other slots keep their order behind it; none is lost or named twice.
    EXPECT_EQ(sk.drawOrder, (std::vector<int>{head, 0, 1, 2, 3, glow, 6}));
    // Undoes the timelines' work on both the attachment and the order but keeps the skin, which is
    // why the head comes back red.
    sk.SetSlotsToSetupPose();
    EXPECT_EQ(sk.slots[head].attachment->path, "head-red");
    EXPECT_EQ(sk.drawOrder[0], 0);
}

TEST_F(KitTest, SkinChangeSwapsTheAttachmentsOfTheOldSkin)
{
    Loaded walker = Load("walker");
    ASSERT_TRUE(walker.data);
    skel::Skeleton sk(walker.data.get());
    const int head = sk.FindSlot("head");
    EXPECT_EQ(sk.slots[head].attachment,
              nullptr);  // the head is in no default skin
    ASSERT_TRUE(sk.SetSkinByName("red"));
    EXPECT_EQ(sk.slots[head].attachment->path, "head-red");
    // The head is showing an attachment of the old skin, so it takes the one of the same place in
    // the new skin.
    ASSERT_TRUE(sk.SetSkinByName("blue"));
    EXPECT_EQ(sk.slots[head].attachment->path, "head-blue");
    EXPECT_FALSE(sk.SetSkinByName("green"));
    // A name that is not found leaves the current skin as it was.
    EXPECT_EQ(sk.skin->name, "blue");
    EXPECT_TRUE(sk.SetAttachment("legL", "leg"));
    // Both an attachment unknown to the slot and a slot unknown to the skeleton give false, so
    // callers can tell that nothing was set.
    EXPECT_FALSE(sk.SetAttachment("legL", "wing"));
    EXPECT_FALSE(sk.SetAttachment("tail", "leg"));
}

struct Heard {
    int track;
    std::string name;
    int intValue;
    std::string text;
};
// The listener is a plain function with nowhere of its own to put results, so they go here. The
// list lasts between tests and must be cleared before counting.
std::vector<Heard> g_heard;

// Copies what it needs out of the event, so a record does not depend on the event living on. Any
// other type of notice fails the test and is not recorded, as the assertion returns from here.
void Listen(skel::AnimationState&, int track, int type, const skel::Event* e, int)
{
    ASSERT_EQ(type, skel::kEventTypeEvent);
    g_heard.push_back({track, e->data->name, e->intValue, e->stringValue});
}

TEST_F(KitTest, EventsAreRaisedOnceEachAcrossLoops)
{
    Loaded walker = Load("walker");
    ASSERT_TRUE(walker.data);
    skel::AnimationStateData mixes(walker.data.get());
    skel::AnimationState state(&mixes);
    state.listener = Listen;
    skel::Skeleton sk(walker.data.get());
    // Track 1 rather than 0, so a listener given a fixed or missing track number would be noticed.
    state.SetAnimation(1, walker.data->FindAnimation("walk"), true);
    g_heard.clear();
    // 16 * 0.125 = 2 s, and 0.125 is exact in binary, so the steps add up without rounding and
    // land right on the loop ends. Three events a loop make the six expected; a key raised twice
    // at a step's edge would make more.
    for (int i = 0; i < 16; ++i) {  // 0.125 s steps up to two whole loops
        state.Update(0.125f);
        state.Apply(sk);
    }
    ASSERT_EQ(g_heard.size(), 6u);
    const char* names[] = {"step", "blink", "step"};
    for (size_t i = 0; i < g_heard.size(); ++i) {
        EXPECT_EQ(g_heard[i].track, 1);
        EXPECT_EQ(g_heard[i].name, names[i % 3]);
    }
    EXPECT_EQ(g_heard[0].text, "left");
    EXPECT_EQ(g_heard[0].intValue, 1);
    EXPECT_EQ(g_heard[1].text, "");
    EXPECT_EQ(g_heard[1].intValue, 7);
    EXPECT_EQ(g_heard[2].text, "right");
    // Going back in time raises nothing.
    g_heard.clear();
    // Takes the track from 2 s back to 1.5 s, past keys already heard.
    state.Update(-0.5f);
    state.Apply(sk);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(KitTest, BoundingPolygonsAgainstPointsAndSegments)
{
    Loaded arm = Load("arm");
    ASSERT_TRUE(arm.data);
    skel::Skeleton sk(arm.data.get());
    sk.x = 100;
    sk.y = 50;
    sk.UpdateWorldTransform();
    skel::SkeletonBounds bounds;
    // The polygons are worked out from the bones' world transforms, so UpdateWorldTransform must
    // come first. A later change of pose does not show in the bounds until both calls are made
    // again.
    bounds.Update(sk, true);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    // The reach box lies along the lower bone: x 120..140, y 46..54.
    EXPECT_FLOAT_EQ(bounds.minX, 120);
    EXPECT_FLOAT_EQ(bounds.maxX, 140);
    EXPECT_FLOAT_EQ(bounds.minY, 46);
    EXPECT_FLOAT_EQ(bounds.maxY, 54);
    EXPECT_NE(bounds.ContainsPoint(130, 50), nullptr);
    EXPECT_EQ(bounds.ContainsPoint(119, 50), nullptr);
    EXPECT_EQ(bounds.ContainsPoint(130, 55), nullptr);
    EXPECT_NE(bounds.IntersectsSegment(110, 50, 130, 50), nullptr);
    // Only a segment that crosses an edge counts. The one from x 110 to 130 cuts the left edge at
    // 120; this one touches none, and a caller that wants it must also ask ContainsPoint.
    EXPECT_EQ(bounds.IntersectsSegment(125, 49, 135, 51),
              nullptr);  // wholly inside
    EXPECT_EQ(bounds.IntersectsSegment(110, 40, 150, 40), nullptr);
    // Bending the lower bone a quarter turn stands the box upright.
    arm.data->FindAnimation("bend")->Apply(sk, -1, 1, false, nullptr, 1);
    sk.UpdateWorldTransform();
    bounds.Update(sk, true);
    // The box is 0..20 along the bone and 4 to either side, with the bone's origin at (120, 50). A
    // quarter turn sends (x, y) to (-y, x), giving x 120 - 4 to 120 + 4 and y 50 + 0 to 50 + 20.
    EXPECT_NEAR(bounds.minX, 116, 1e-4);
    EXPECT_NEAR(bounds.maxX, 124, 1e-4);
    EXPECT_NEAR(bounds.minY, 50, 1e-4);
    EXPECT_NEAR(bounds.maxY, 70, 1e-4);
}

TEST_F(KitTest, RegionAndMeshVerticesFollowTheirBones)
{
    Loaded walker = Load("walker");
    ASSERT_TRUE(walker.data);
    // Must come before UpdateWorldTransform, which applies the direction. The hip, 24 up, is then
    // at 100 - 24 = 76.
    skel::SetYDown(true);
    skel::Skeleton sk(walker.data.get());
    sk.x = 50;
    sk.y = 100;
    sk.UpdateWorldTransform();
    // The body stands on the hip (24 up), 16 wide and 32 tall: on screen
    // x 42..58 and y 76 (hip) up to 44.
    const int body = sk.FindSlot("body");
    float corners[8];
    sk.RegionWorldVertices(*sk.slots[body].attachment, sk.bones[sk.slots[body].bone], corners);
    const float expected[8] = {42, 76, 42, 44, 58, 44, 58, 76};  // BL, UL, UR, BR of the image
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
    const int cape = sk.FindSlot("cape");
    const skel::Attachment* cloth = sk.slots[cape].attachment;
    ASSERT_EQ(cloth->type, skel::AttachmentType::Mesh);
    // Room for four vertices as x, y pairs, so vertex n is at 2n and 2n + 1.
    std::vector<float> world(8);
    sk.VertexWorldVertices(*cloth, sk.slots[cape], world.data());
    EXPECT_NEAR(world[2], 74,
                1e-4);  // vertex 1: (24, -16) on the cape bone, 16 above the hip
    EXPECT_NEAR(world[3], 76, 1e-4);
    walker.data->FindAnimation("flap")->Apply(sk, -1, 0.5f, false, nullptr, 1);
    // The bones are not posed again in between, so the move from 74 to 82 comes from the keyed
    // vertex offsets alone.
    sk.VertexWorldVertices(*cloth, sk.slots[cape], world.data());
    EXPECT_NEAR(world[2], 82, 1e-4);
    EXPECT_NEAR(world[0], 58, 1e-4);  // vertex 0 is not keyed
}

// Damaged skeleton texts, each refused with a message naming the fault.
TEST_F(KitTest, DamagedSkeletonJsonIsRefusedWithAMessageNamingTheFault)
{
    // A real atlas is needed because the triangle case must find its "leg" region to get as far as
    // the triangles, while "hat" must be missing.
    Loaded walker = Load("walker");
    ASSERT_TRUE(walker.atlas);
    const struct {
        const char* json;
        // A part of the expected message, not the whole of it. Each text is sound up to its one
        // fault, so that no earlier check answers first: three vertices allow triangle indices 0
        // to 2, and the mesh names 3.
        const char* message;
    } cases[] = {
        {"{\"bones\": [", "invalid JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{\"slots\": []}", "no \"bones\""},
        {"{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}]}", "bone 'a': parent bone not found: b"},
        {"{\"bones\": [{\"name\": \"a\", \"x\": \"far\"}]}", "bone 'a': \"x\" is not a number"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", "
         "\"bone\": \"z\"}]}",
         "slot 's': bone not found: z"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", "
         "\"bone\": \"a\", \"color\": \"12\"}]}",
         "slot 's': \"color\" is not a colour"},
        {"{\"bones\": [{\"name\": \"a\"}], \"skins\": {\"default\": {\"q\": "
         "{}}}}",
         "skin 'default': slot not found: q"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", "
         "\"bone\": \"a\"}],"
         " \"skins\": {\"default\": {\"s\": {\"hat\": {}}}}}",
         "region not found in the atlas: hat"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", "
         "\"bone\": \"a\"}],"
         " \"skins\": {\"default\": {\"s\": {\"m\": {\"type\": \"mesh\", "
         "\"path\": \"leg\", \"uvs\": [0,0,1,0,1,1],"
         " \"vertices\": [0,0,1,0,1,1], \"triangles\": [0,1,3]}}}}}",
         "a triangle names a vertex that does not exist"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"run\": {\"bones\": "
         "{\"b\": {}}}}}",
         "animation 'run': bone not found: b"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"run\": {\"bones\": "
         "{\"a\": {\"rotate\":"
         " [{\"time\": 1}, {\"time\": 0.5}]}}}}}",
         "key times must not go back"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"run\": "
         "{\"events\": [{\"name\": \"boom\"}]}}}",
         "animation 'run': event not found: boom"},
    };
    for (const auto& k : cases) {
        // A new reader for each text, so the message checked cannot be left over from the case
        // before.
        skel::SkeletonJson reader(walker.atlas.get());
        EXPECT_EQ(reader.ReadSkeletonData(k.json), nullptr) << k.json;
        EXPECT_NE(reader.Error().find(k.message), std::string::npos) << reader.Error();
    }
}

TEST_F(KitTest, DamagedAtlasTextIsRefusedWithAMessageNamingTheFault)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "atlas has no page"},
        {"size: 4,4\n", "atlas line 1: a value before any page"},
        {"p.png\nsize: 4\n", "atlas line 2: bad page size: 4"},
        {"p.png\nformat: RGBA8888\nr\n  xy: 0,0\n  size: 1,1\n", "atlas line 3: page has no size: p.png"},
        {"p.png\nsize: 4,4\nr\n  xy: 0,zero\n  size: 1,1\n", "atlas line 4: bad xy: 0,zero"},
        {"p.png\nsize: 4,4\nr\n  xy: 0,0\n", "region has no size: r"},
        {"p.png\nsize: 4,4\nr\n  twist: 9\n", "atlas line 4: unknown region key: twist"},
    };
    for (const auto& k : cases) {
        std::string error;
        EXPECT_EQ(skel::Atlas::Create(k.text, static_cast<int>(std::strlen(k.text)), "", &error), nullptr) << k.text;
        EXPECT_NE(error.find(k.message), std::string::npos) << error;
    }
}

}  // namespace
