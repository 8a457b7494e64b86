// Skeleton sprites loaded from files and the skeleton state of instances:
// the frame model, posing, skins and attachments, bounding boxes and the
// collision tests of instances through their bounding polygons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "recording_console.h"
#include "value/console.h"
#include "world/instance.h"
#include "world/instance_collision.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete when the function returns.
void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each test starts with no sprites and a scratch directory of its own. The fixture owns the
// instances, so tests work with plain pointers and never delete them.
class SkeletonInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_Init();
        // The process id and the test name together keep tests that run in parallel processes out
        // of each other's directory.
        m_dir = fs::temp_directory_path() / ("skeleton_instances_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The instances are destroyed before the sprites they were made from are reset.
        m_instances.clear();
        Sprite_Init();
        std::error_code ec;
        // With an error code the removal cannot throw, so a file that will not go away does not
        // fail the test.
        fs::remove_all(m_dir, ec);
    }

    // A sprite loaded from a path as sprite_add loads it.
    int AddSprite(const std::string& path)
    {
        const int id = Sprite_AddEmpty();
        Sprite_Data(id)->LoadFromFile(path.c_str(), 1, true, false, false, false, 0, 0, false);
        return id;
    }
    int Walker() { return AddSprite(std::string(TEST_DATA_DIR) + "/walker.json"); }

    // Ids count up from 200001 in order of creation. The pointer returned stays valid when later
    // calls grow the vector, since just the owning pointers move, not the instances.
    CInstance* Make(int sprite, float x, float y)
    {
        m_instances.push_back(
            std::make_unique<CInstance>(x, y, 200001 + static_cast<int>(m_instances.size()), -1, false));
        m_instances.back()->SetSpriteIndex(sprite);
        return m_instances.back().get();
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<CInstance>> m_instances;
};

TEST_F(SkeletonInstances, JsonPathsLoadAsSkeletonsWhateverTheCaseOfTheExtension)
{
    const fs::path data(TEST_DATA_DIR);
    fs::create_directories(m_dir / "sub");
    // The path decides that a skeleton is tried; the files read are the
    // name part with ".atlas" and ".json".
    fs::copy_file(data / "walker.json", m_dir / "sub" / "HERO.json");
    // The atlas is copied with its contents unchanged, so the image beside it keeps the name
    // walker.png while the other two files are renamed.
    fs::copy_file(data / "walker.atlas", m_dir / "sub" / "HERO.atlas");
    fs::copy_file(data / "walker.png", m_dir / "sub" / "walker.png");
    // No file is called HERO.JSON. Where file names are case-sensitive, this loads only because
    // the loader builds the names it reads from the part before the extension.
    const CSprite* hero = Sprite_Data(AddSprite((m_dir / "sub" / "HERO.JSON").string()));
    ASSERT_EQ(hero->m_kind, kSpriteSkeleton);
    EXPECT_EQ(hero->m_numb, kSkeletonFrameCount);
    ASSERT_TRUE(hero->m_skeleton && hero->m_skeleton->HasData());
    EXPECT_EQ(hero->m_skeleton->Data()->animations.size(), 4u);

    // A damaged description is no skeleton: the reason reaches the debug
    // console and the file is then tried as an image.
    fs::copy_file(data / "walker.atlas", m_dir / "sub" / "bad.atlas");
    // Bone "a" names a parent that is defined nowhere. The atlas beside it is good, so the bone is
    // what gets the skeleton refused.
    WriteText(m_dir / "sub" / "bad.json", "{\"bones\": [{\"name\": \"a\", \"parent\": \"z\"}]}");
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    const CSprite* bad = Sprite_Data(AddSprite((m_dir / "sub" / "bad.json").string()));
    EXPECT_NE(bad->m_kind, kSpriteSkeleton);
    EXPECT_TRUE(console.Has("Error: bone 'a': parent bone not found: z\n")) << console.Text();
}

TEST_F(SkeletonInstances, UnscramblingStartsFromTheSeedAndTouchesOnlyItsLength)
{
    // The second byte lies outside the length passed and shows that decoding stops there.
    uint8_t one[2] = {0x10, 0x20};
    CSkeletonSprite::SimpleDecode(one, 1);
    // The subtraction is done in int and can go below zero, so the cast brings it back to a byte,
    // modulo 256.
    EXPECT_EQ(one[0], static_cast<uint8_t>(0x10 - kSkeletonKeySeed));
    EXPECT_EQ(one[1], 0x20);
    // Two equal buffers decoded one after the other must agree, which proves that no key is
    // carried over from one call to the next.
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 4};
    CSkeletonSprite::SimpleDecode(a, 4);
    CSkeletonSprite::SimpleDecode(b, 4);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4));
    // Key 1 follows k1 = k0 x (k0 + 1) mod 256.
    EXPECT_EQ(a[1], static_cast<uint8_t>(2 - static_cast<uint8_t>(kSkeletonKeySeed * (kSkeletonKeySeed + 1))));
    // Lengths of zero and below change nothing: a still equals b, which was decoded just once.
    CSkeletonSprite::SimpleDecode(a, 0);
    CSkeletonSprite::SimpleDecode(a, -3);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), std::vector<uint8_t>(b, b + 4));
}

TEST_F(SkeletonInstances, AnimationsCountFramesAtTheGameSpeed)
{
    CInstance* walker = Make(Walker(), 0, 0);
    ASSERT_NE(walker->i_skeleton, nullptr);
    // The image number of the instance follows its current animation and not the frame count kept
    // in the sprite.
    EXPECT_EQ(walker->GetImageNumber(), 30);  // "walk", 1 s at 30
    CSkeletonInstance& s = *walker->i_skeleton;
    EXPECT_EQ(s.GetFrames("idle"), 45);  // 1.5 s
    EXPECT_FLOAT_EQ(s.GetDuration("idle"), 1.5f);
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    // An unknown animation counts as 0 frames and leaves a warning, so callers get a number and no
    // failure.
    EXPECT_EQ(s.GetFrames("run"), 0);
    EXPECT_TRUE(console.Has("WARNING: Could not find animation \"run\"\n")) << console.Text();
    // Track 1 has no animation and -1 is no track; both count as 0 frames.
    EXPECT_EQ(s.FrameCount(1), 0);
    EXPECT_EQ(s.FrameCount(-1), 0);
}

TEST_F(SkeletonInstances, PosingFramesAdvancesByOneFrameEachAndWrapsForward)
{
    CSkeletonInstance& s = *Make(Walker(), 0, 0)->i_skeleton;
    s.SelectAnimation("idle");
    // The entry is held across the calls below, which is possible because they move its time and
    // do not select another animation.
    const skel::TrackEntry* entry = s.State()->Current(0);
    // The first pose at frame 0 adds no time, so three calls advance by two frames, 2 / 30 s.
    for (int frame = 0; frame <= 2; ++frame) s.SetAnimationTransform(frame, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(entry->time, 2.0f / 30, 1e-5);
    EXPECT_NEAR(s.ImageIndex(0), 2, 1e-3);
    s.SetAnimationTransform(44, 0, 0, 1, 1, 0, nullptr);
    EXPECT_NEAR(entry->time, 44.0f / 30, 1e-5);
    // Frame 45 wraps to 0, and from 44 that is one step forward. The time therefore runs on to 45
    // / 30 = 1.5 s and does not fall back to 0.
    s.SetAnimationTransform(45, 0, 0, 1, 1, 0, nullptr);  // frame 0 of the next loop
    EXPECT_NEAR(entry->time, 1.5f, 1e-5);
    // Setting the index places the time directly, even backwards: 50 - 45 = 5, so the time becomes
    // 5 / 30 s.
    s.SetImageIndex(0, 50);  // wraps into the 45 frames
    EXPECT_NEAR(entry->time, 5.0f / 30, 1e-5);
}

TEST_F(SkeletonInstances, APoseRepeatedWithoutAnInstanceIsKeptUntilMarkedDirty)
{
    CSkeletonInstance& s = *Make(Walker(), 0, 0)->i_skeleton;
    skel::Skeleton& sk = *s.Skeleton();
    const int head = sk.FindBone("head");
    s.SetAnimationTransform(3, 10, 10, 1, 1, 0, nullptr);
    const float before = sk.bones[head].a;
    // The rotation is changed by hand as a probe: the matrix value a follows it only if the world
    // transforms are worked out again.
    sk.bones[head].rotation += 45;
    s.SetAnimationTransform(3, 10, 10, 1, 1, 0, nullptr);
    EXPECT_EQ(sk.bones[head].a, before);
    // The index is set to the frame already shown. That moves nothing but marks the pose dirty, so
    // the same call as before now recomputes it.
    s.SetImageIndex(0, 3);
    s.SetAnimationTransform(3, 10, 10, 1, 1, 0, nullptr);
    EXPECT_NE(sk.bones[head].a, before);
}

TEST_F(SkeletonInstances, BoundingBoxesComeFromThePose)
{
    CSkeletonInstance& s = *Make(Walker(), 0, 0)->i_skeleton;
    SpriteRect box;
    // A box needs a posed skeleton, so the call reports failure until the first transform.
    EXPECT_FALSE(s.ComputeBoundingBox(&box, 0, 50, 100, 1, 1, 0));  // never posed
    s.SetAnimationTransform(0, 50, 100, 1, 1, 0, nullptr);
    ASSERT_TRUE(s.ComputeBoundingBox(&box, 0, 50, 100, 1, 1, 0));
    EXPECT_EQ(box, (SpriteRect{38, 28, 62, 100}));  // the hitbox, 24 wide and 72 tall above the feet
    // The scale passed here applies without posing again: the width becomes 24 x 2 = 48, so x runs
    // 26 to 74, and the height 72 x 0.5 = 36, so y runs 64 to 100.
    ASSERT_TRUE(s.ComputeBoundingBox(&box, 0, 50, 100, 2, 0.5f, 0));
    EXPECT_EQ(box, (SpriteRect{26, 64, 74, 100}));
    // A negative x scale flips the skeleton; the root keeps a positive scale.
    s.SetAnimationTransform(0, 50, 100, -1, 1, 0, nullptr);
    const skel::Skeleton& sk = *s.Skeleton();
    EXPECT_TRUE(sk.flipX);
    EXPECT_FLOAT_EQ(sk.bones[0].scaleX, 1);
    // The left leg normally stands 6 to the left of the feet, at 44; flipped about x 50 it stands
    // at 56.
    EXPECT_FLOAT_EQ(sk.bones[sk.FindBone("legL")].worldX, 56);
    EXPECT_EQ(s.GetNumBoundingBoxAttachments(), 1);
    std::string name;
    int count = 0;
    std::vector<float> points;
    ASSERT_TRUE(s.GetBoundingBoxAttachment(0, &name, &count, &points));
    EXPECT_EQ(name, "hitbox");
    EXPECT_EQ(count, 4);
    // The walker has one bounding polygon, so index 1 is already past the end.
    EXPECT_FALSE(s.GetBoundingBoxAttachment(1, &name, &count, &points));
}

TEST_F(SkeletonInstances, SkinsAndAttachmentsByName)
{
    CSkeletonInstance& s = *Make(Walker(), 0, 0)->i_skeleton;
    EXPECT_STREQ(s.GetSkin(), "default");
    // The default skin has no head, so the slot starts out empty.
    EXPECT_STREQ(s.GetAttachment("head"), "");
    // An attachment of another skin is found when the current one lacks it.
    s.SetAttachment("head", "head", false);
    // The attachment is called "head" in the red and the blue skin alike, so the path is what
    // tells which skin it came from.
    EXPECT_EQ(s.Skeleton()->slots[s.Skeleton()->FindSlot("head")].attachment->path, "head-red");
    // Changing the skin also replaces what a slot already shows by the new skin's attachment of
    // the same name.
    s.SelectSkin("blue");
    EXPECT_STREQ(s.GetSkin(), "blue");
    EXPECT_EQ(s.Skeleton()->slots[s.Skeleton()->FindSlot("head")].attachment->path, "head-blue");
    // A null name empties the slot, while the unknown name below leaves it as it was.
    s.SetAttachment("head", nullptr, false);
    EXPECT_STREQ(s.GetAttachment("head"), "");
    s.SetAttachment("head", "hat", false);  // unknown: unchanged
    EXPECT_STREQ(s.GetAttachment("head"), "");
    // This only looks a name up for a slot and attaches nothing. "head" exists, but not for the
    // leg's slot, so the answer is null.
    EXPECT_STREQ(s.FindAttachment("legL", "leg"), "leg");
    EXPECT_EQ(s.FindAttachment("legL", "head"), nullptr);
    s.SelectSkin("green");  // unknown: the skin stays
    EXPECT_STREQ(s.GetSkin(), "blue");
    s.SelectAnimationExt("fade", 1);
    EXPECT_STREQ(s.GetAnimation(1), "fade");
    // The tracks are independent: "fade" on track 1 leaves "walk" running on track 0, and clearing
    // track 1 empties just that one.
    EXPECT_STREQ(s.GetAnimation(0), "walk");
    s.ClearAnimation(1);
    EXPECT_STREQ(s.GetAnimation(1), "");
}

// The walker at (50, 100): its hitbox spans x 38..62 and y 28..100.
TEST_F(SkeletonInstances, InstanceCollisionsGoThroughTheBoundingPolygons)
{
    CInstance* walker = Make(Walker(), 50, 100);
    walker->i_skeleton->SetAnimationTransform(0, 50, 100, 1, 1, 0, nullptr);  // drawn once
    // The misses lie close to the edges: 1 left of x 38, half a pixel right of x 62 and 1 above y
    // 28.
    const struct {
        float x, y;
        bool hit;
    } points[] = {{50, 60, true}, {39, 29, true}, {37, 60, false}, {62.5f, 60, false}, {50, 27, false}};
    for (const auto& p : points) EXPECT_EQ(Collision_Point(walker, p.x, p.y, true), p.hit) << p.x << ", " << p.y;
    EXPECT_EQ(walker->i_bbox.left, 38);
    EXPECT_EQ(walker->i_bbox.bottom, 100);
    const struct {
        float x1, y1, x2, y2;
        bool hit;
    } rects[] = {
        {30, 50, 45, 70, true},   // across the left edge
        {45, 50, 55, 70, false},  // wholly inside: no segment crosses an edge
        {20, 20, 80, 110, true},  // around it: the diagonal crosses it
        {55, 90, 70, 110, true},  // over the corner at the feet
        {70, 50, 80, 60, false},
    };
    // For the rectangle around the hitbox, the diagonal from (20, 20) to (80, 110) enters the left
    // edge at y 47 and leaves the right one at y 83. For the one over the corner, it leaves
    // through the right edge at about y 99.3, just above the feet.
    for (const auto& r : rects)
        EXPECT_EQ(Collision_Rectangle(walker, r.x1, r.y1, r.x2, r.y2, true), r.hit) << r.x1 << ", " << r.y1;
    EXPECT_TRUE(Collision_Line(walker, 0, 50, 100, 50, true));
    // The ellipse is centred on (38, 60), right on the left edge of the hitbox.
    EXPECT_TRUE(Collision_Ellipse(walker, 30, 40, 46, 80, true));

    // At x 70 the hitbox spans 58 to 82 and overlaps the walker's by 4. The far one at x 120
    // starts at 108, well clear of 62.
    CInstance* near = Make(Walker(), 70, 100);
    near->i_skeleton->SetAnimationTransform(0, 70, 100, 1, 1, 0, nullptr);
    CInstance* far = Make(Walker(), 120, 100);
    far->i_skeleton->SetAnimationTransform(0, 120, 100, 1, 1, 0, nullptr);
    EXPECT_TRUE(Collision_Instance(walker, near, true));
    EXPECT_FALSE(Collision_Instance(walker, far, true));
}

// The fault: an instance's skeleton state read the data of its sprite after
// the sprite was deleted.
TEST_F(SkeletonInstances, SkeletonStateOutlivesItsDeletedSprite)
{
    const int sprite = Walker();
    CInstance* walker = Make(sprite, 50, 100);
    // The sprite goes before anything is selected or posed, so all that follows has to work from
    // data the state keeps alive itself.
    ASSERT_TRUE(Sprite_Delete(sprite));
    CSkeletonInstance& s = *walker->i_skeleton;
    s.SelectAnimation("idle");
    s.SetAnimationTransform(4, 50, 100, 1, 1, 0, nullptr);
    float minx, miny, maxx, maxy;
    ASSERT_TRUE(s.GetBoundingBox(&minx, &miny, &maxx, &maxy));
    // The hitbox is still 24 wide around x 50, so its left edge is 50 - 12 = 38.
    EXPECT_FLOAT_EQ(minx, 38);
    EXPECT_STREQ(s.GetAttachment("body"), "body");
}

TEST_F(SkeletonInstances, ACopyKeepsAnimationSkinAttachmentsAndMixes)
{
    CInstance* walker = Make(Walker(), 0, 0);
    CSkeletonInstance& s = *walker->i_skeleton;
    s.SelectAnimation("idle");
    s.SelectSkin("red");
    s.SetAttachment("legL", nullptr, false);
    // The mix shows no effect until the copy changes from "idle" to "walk" at the end of the test.
    s.SetAnimationMix("idle", "walk", 0.25f);
    s.m_drawCollision = true;
    // Frame 7 and the position (5, 6) differ from the values of a fresh state, so finding them in
    // the copy proves that they were carried over.
    s.SetAnimationTransform(7, 5, 6, 1, 1, 0, nullptr);
    CSkeletonInstance copy(&s);
    EXPECT_STREQ(copy.GetAnimation(0), "idle");
    EXPECT_STREQ(copy.GetSkin(), "red");
    EXPECT_STREQ(copy.GetAttachment("head"), "head");
    EXPECT_STREQ(copy.GetAttachment("legL"), "leg");  // a slot the source emptied shows its setup attachment
    EXPECT_TRUE(copy.m_drawCollision);
    EXPECT_EQ(copy.LastFrame(), 7);
    // The time is copied along with the last frame, so the next pose of the copy advances from
    // where the source stood.
    EXPECT_NEAR(copy.State()->Current(0)->time, s.State()->Current(0)->time, 1e-6);
    EXPECT_FLOAT_EQ(copy.Skeleton()->x, 5);
    copy.SelectAnimation("walk");
    EXPECT_NE(copy.State()->Current(0)->previous, nullptr);  // the mix was copied
}

}  // namespace
