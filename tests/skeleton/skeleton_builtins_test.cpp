// The skeleton built-ins through the function table: every name on an
// instance without skeleton state gives its stated answer, and on a walker
// they set and read animations, skins, attachments, bones and bounds and
// fill ds_lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "real_value.h"
#include "recording_console.h"
#include "render/texture.h"
#include "value/array.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

using test_support::Arg;

// The plain instance gets no sprite and so has no skeleton state, while the walker instance takes
// its state from walker.json. The helpers turn a result of the wrong kind into a marker (-999, "?"
// or an empty list) that no test expects, so a wrong kind fails the ordinary comparison.
class SkeletonBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error reports are recorded, not shown, and end nothing.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        // The flag is global, so it is cleared here and again in TearDown to keep an error raised
        // by one test from reaching the next.
        aborterror = false;
        InitGraphicFunctions();
        Sprite_Init();
        m_walkerSprite = Sprite_AddEmpty();
        Sprite_Data(m_walkerSprite)
            ->LoadFromFile((std::string(TEST_DATA_DIR) + "/walker.json").c_str(), 1, true, false, false, false, 0, 0,
                           false);
        // Neither instance is reachable by its id: the draw test below relies on 300001 not being
        // found.
        m_plain = std::make_unique<CInstance>(0.0f, 0.0f, 300001, -1, false);
        m_walker = std::make_unique<CInstance>(50.0f, 100.0f, 300002, -1, false);
        // This comes after the load, because the instance takes its skeleton state from the data
        // the sprite holds.
        m_walker->SetSpriteIndex(m_walkerSprite);
        // Both console routes lead to the same recorder, so a test can look for a message without
        // knowing which of the two consoles a built-in writes to.
        m_route = std::make_unique<test_support::ConsoleRoute>(dbg_csol, m_console);
        m_relRoute = std::make_unique<test_support::ConsoleRoute>(rel_csol, m_console);
    }
    void TearDown() override
    {
        // Teardown undoes SetUp backwards: the routes go while the recorder still exists, then the
        // instances, then the sprites they show.
        m_relRoute.reset();
        m_route.reset();
        m_walker.reset();
        m_plain.reset();
        Sprite_Init();
        aborterror = false;
        g_fNoErrorWindow = false;
        // The exit handler is a process-wide pointer, so the real one is put back for whatever
        // test runs after this fixture.
        g_pfnErrorExit = std::exit;
    }

    // The instance is passed as both self and other. The caller owns the returned value and has to
    // free it, as the helpers below do.
    RValue Call(const char* name, const std::vector<Arg>& args, CInstance* self)
    {
        return test_support::CallBuiltin(self, self, name, test_support::ArgValues(args));
    }
    double Number(const char* name, const std::vector<Arg>& args, CInstance* self)
    {
        RValue r = Call(name, args, self);
        // The kind is checked before val is read, since val means nothing for a string or an
        // array. The number is copied out before the value is freed.
        const double d = KIND_RValue(&r) == VALUE_REAL ? r.val : -999;
        FREE_RValue(&r);
        return d;
    }
    std::string Text(const char* name, const std::vector<Arg>& args, CInstance* self)
    {
        RValue r = Call(name, args, self);
        // "?" marks a result that is no string or has no text object behind it, so a test that
        // expects "" also proves that a real string came back.
        std::string s = KIND_RValue(&r) == VALUE_STRING && r.pRefString ? r.pRefString->get() : "?";
        FREE_RValue(&r);
        return s;
    }
    // An array result's first row, texts as themselves and numbers printed.
    std::vector<std::string> Cells(const char* name, const std::vector<Arg>& args, CInstance* self)
    {
        RValue r = Call(name, args, self);
        std::vector<std::string> out;
        // Anything but an array with at least one row gives an empty list.
        if (KIND_RValue(&r) == VALUE_ARRAY && r.pRefArray->rowCount > 0) {
            for (int i = 0; i < r.pRefArray->rows[0].length; ++i) {
                // The cell still belongs to the array, so its text is copied into the list before
                // the array is freed below. Numbers are rounded to the nearest whole: 37.6 would
                // print as "38".
                const RValue* cell = ARRAY_RVAL_RValue(&r, i);
                out.push_back(KIND_RValue(cell) == VALUE_STRING ? cell->pRefString->get()
                                                                : std::to_string(std::lround(cell->val)));
            }
        }
        FREE_RValue(&r);
        return out;
    }
    // A number under a key of a ds_map, or -999.
    static double MapNumber(int map, const char* key)
    {
        // The key value is needed just for the lookup and is freed at once; the entry found
        // belongs to the map and stays readable. The map has to exist and the key has to hold a
        // number, as neither is checked here.
        RValue k = MakeStringValue(key);
        MapStore* store = GetDsMap(map)->Find(&k);
        FREE_RValue(&k);
        return store != nullptr ? store->value.val : -999;
    }

    int m_walkerSprite = -1;
    std::unique_ptr<CInstance> m_plain, m_walker;
    test_support::RecordingConsole m_console;
    // These are declared after the recorder they point to, so they are destroyed before it even if
    // TearDown did not reset them.
    std::unique_ptr<test_support::ConsoleRoute> m_route, m_relRoute;
};

TEST_F(SkeletonBuiltins, WithoutSkeletonStateEveryNameGivesItsStatedAnswer)
{
    CInstance* self = m_plain.get();
    // The stated answer is 0 for some names and -1 for others, so each row carries its own. Names
    // such as "walk", "red" and "hip" exist in the walker, so the answers come from the missing
    // state or sprite and not from a misspelt name.
    const struct {
        const char* name;
        std::vector<Arg> args;
        double result;
    } numbers[] = {
        {"skeleton_animation_set", {"walk"}, 0},
        {"skeleton_animation_set_ext", {"walk", 0.0}, -1},
        {"skeleton_animation_mix", {"walk", "idle", 0.5}, -1},
        {"skeleton_animation_get_duration", {"walk"}, 0},
        {"skeleton_animation_get_frames", {"walk"}, 0},
        {"skeleton_animation_clear", {0.0}, 0},
        {"skeleton_animation_get_frame", {0.0}, 0},
        {"skeleton_animation_set_frame", {0.0, 3.0}, 0},
        {"skeleton_skin_set", {"red"}, -1},
        {"skeleton_attachment_set", {"head", "head"}, -1},
        {"skeleton_attachment_create", {"a", 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0}, -1},
        {"skeleton_collision_draw_set", {1.0}, -1},
        {"skeleton_bone_data_get", {"hip", 0.0}, -1},
        {"skeleton_bone_data_set", {"hip", 0.0}, -1},
        {"skeleton_bone_state_get", {"hip", 0.0}, -1},
        {"skeleton_bone_state_set", {"hip", 0.0}, -1},
        {"skeleton_get_num_bounds", {}, 0},
        {"draw_skeleton", {-1.0, "walk", "red", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0}, -1},
        {"draw_skeleton_time", {-1.0, "walk", "red", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0}, -1},
        {"draw_skeleton_collision", {-1.0, "walk", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0}, -1},
    };
    for (const auto& k : numbers) EXPECT_EQ(Number(k.name, k.args, self), k.result) << k.name;
    for (const char* name : {"skeleton_animation_get", "skeleton_skin_get"}) EXPECT_EQ(Text(name, {}, self), "");
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1.0}, self), "");
    EXPECT_EQ(Text("skeleton_attachment_get", {"head"}, self), "");
    // The array keeps its usual shape without a skeleton: four zeros for the extent, and for the
    // bounds a point count of 0 followed by an empty name.
    EXPECT_EQ(Cells("skeleton_get_minmax", {}, self), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(Cells("skeleton_get_bounds", {0.0}, self), (std::vector<std::string>{"0", ""}));

    // Instances to draw are looked up by id.
    m_console.lines.clear();
    // These are the arguments after the instance id, kept apart so that just the first one changes
    // between the two calls.
    const std::vector<Arg> drawArgs = {"walk", "red", 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0};
    std::vector<Arg> args = {-1.0};
    args.insert(args.end(), drawArgs.begin(), drawArgs.end());
    EXPECT_EQ(Number("draw_skeleton_instance", args, self), -1);
    args[0] = 300001.0;  // not in the id map
    EXPECT_EQ(Number("draw_skeleton_instance", args, self), -1);
    // The message puts the words of the name in another order than the built-in called, so search
    // for this text and not for draw_skeleton_instance.
    EXPECT_TRUE(m_console.Has("skeleton_draw_instance: could not find specified instance -1\n")) << m_console.Text();
    EXPECT_TRUE(m_console.Has("skeleton_draw_instance: could not find specified instance 300001\n"));

    // The list built-ins want a skeleton sprite and an existing list.
    m_console.lines.clear();
    const int list = dsListCreate();
    // The list built-ins return -1 on success too, as the last test shows, so the messages and the
    // size of the list are what prove that these calls were refused.
    EXPECT_EQ(Number("skeleton_animation_list", {-1.0, static_cast<double>(list)}, self), -1);
    EXPECT_EQ(Number("skeleton_skin_list", {-1.0, static_cast<double>(list)}, self), -1);
    EXPECT_EQ(Number("skeleton_slot_data", {-1.0, static_cast<double>(list)}, self), -1);
    // Here the sprite is a skeleton and the list index is 5 past the one just created, so the call
    // gets past the sprite check and fails on the list.
    EXPECT_EQ(Number("skeleton_slot_data", {static_cast<double>(m_walkerSprite), list + 5.0}, self), -1);
    EXPECT_TRUE(m_console.Contains("skeleton_animation_list: Sprite is not a Skeleton")) << m_console.Text();
    EXPECT_TRUE(m_console.Contains("skeleton_skin_list: Sprite is not a Skeleton"));
    EXPECT_TRUE(m_console.Contains("skeleton_slot_map: Sprite is not a Skeleton"));
    EXPECT_TRUE(m_console.Contains("Data structure with index does not exist."));
    EXPECT_EQ(DsLists().Get(list)->Size(), 0);

    // A skeleton sprite has no frame texture to give.
    m_console.lines.clear();
    // The result is freed without being looked at; the test is about the message.
    RValue uvs = Call("sprite_get_uvs", {static_cast<double>(m_walkerSprite), 0.0}, self);
    FREE_RValue(&uvs);
    EXPECT_TRUE(m_console.Contains("sprite_get_uvs: not supported for vector sprites")) << m_console.Text();
}

TEST_F(SkeletonBuiltins, AnimationsSkinsAndAttachmentsOfTheCallingInstance)
{
    CInstance* self = m_walker.get();
    // A value other than 0 is set first, so that the reset to 0 by the animation change can be
    // seen.
    self->i_imageindex = 5;
    EXPECT_EQ(Number("skeleton_animation_set", {"idle"}, self), 1);
    EXPECT_EQ(self->i_imageindex, 0);
    EXPECT_EQ(Text("skeleton_animation_get", {}, self), "idle");
    self->i_imageindex = 5;
    EXPECT_EQ(Number("skeleton_animation_set_ext", {"fade", 1.0}, self), 1);
    EXPECT_EQ(self->i_imageindex, 5);  // track 1 leaves the image index
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1.0}, self), "fade");
    // The count is duration times speed: 1.5 s at 30 frames a second gives 45.
    EXPECT_EQ(Number("skeleton_animation_get_frames", {"idle"}, self), 45);
    EXPECT_EQ(Number("skeleton_animation_get_duration", {"idle"}, self), 1.5);
    EXPECT_EQ(Number("skeleton_animation_set_frame", {0.0, 9.0}, self), 0);
    // The set call answers 0 even without a skeleton, so reading the frame back is the real check.
    // The tolerance allows for the frame being kept as a time, 9 / 30 = 0.3 s.
    EXPECT_NEAR(Number("skeleton_animation_get_frame", {0.0}, self), 9, 1e-4);
    EXPECT_EQ(Number("skeleton_animation_mix", {"idle", "walk", 0.5}, self), 1);
    // Clearing answers 0 in either case as well, so the proof is that track 1 no longer names
    // "fade".
    EXPECT_EQ(Number("skeleton_animation_clear", {1.0}, self), 0);
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1.0}, self), "");

    EXPECT_EQ(Number("skeleton_skin_set", {"red"}, self), 1);
    EXPECT_EQ(Text("skeleton_skin_get", {}, self), "red");
    EXPECT_EQ(Text("skeleton_attachment_get", {"head"}, self), "head");
    EXPECT_EQ(Number("skeleton_attachment_set", {"head", "head"}, self), 1);

    // A sprite id makes an attachment named after the sprite, only once.
    const int boxSprite = Sprite_AddEmpty();
    CSprite* box = Sprite_Data(boxSprite);
    // The sprite stores a pointer to this entry and outlives the test body, because the sprites
    // are reset in TearDown. A local that is not static would leave that pointer dangling.
    static QXTPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    box->m_frames.push_back(&entry);
    box->m_numb = 1;
    const char* boxName = Sprite_Name(boxSprite);
    // The first call creates the attachment and the second finds it again under the sprite's name,
    // which is why the created count below stays at 1.
    EXPECT_EQ(Number("skeleton_attachment_set", {"head", static_cast<double>(boxSprite)}, self), 1);
    EXPECT_EQ(Number("skeleton_attachment_set", {"head", static_cast<double>(boxSprite)}, self), 1);
    EXPECT_EQ(self->i_skeleton->CreatedCount(), 1);
    EXPECT_EQ(Text("skeleton_attachment_get", {"head"}, self), boxName);
    EXPECT_EQ(Number("skeleton_attachment_create",
                     {"patch", static_cast<double>(boxSprite), 0.0, 2.0, 2.0, 1.0, 1.0, 0.0}, self),
              1);
    // This differs from the call before just in its third argument, -1 in place of 0, and is
    // refused. The "patch" made before it can still be used on the next line.
    EXPECT_EQ(Number("skeleton_attachment_create",
                     {"patch", static_cast<double>(boxSprite), -1.0, 2.0, 2.0, 1.0, 1.0, 0.0}, self),
              -1);
    // An attachment is created without naming a slot, and this puts it into one by its name.
    EXPECT_EQ(Number("skeleton_attachment_set", {"legL", "patch"}, self), 1);
    EXPECT_EQ(Text("skeleton_attachment_get", {"legL"}, self), "patch");
    EXPECT_EQ(Number("skeleton_attachment_set", {"legL", -5.0}, self), 1);  // no such sprite: emptied
    EXPECT_EQ(Text("skeleton_attachment_get", {"legL"}, self), "");
    EXPECT_EQ(Number("skeleton_collision_draw_set", {1.0}, self), 1);
    EXPECT_TRUE(self->i_skeleton->m_drawCollision);
}

TEST_F(SkeletonBuiltins, BonesBoundsAndListsThroughDsStructures)
{
    CInstance* self = m_walker.get();
    const int map = dsMapCreate();
    // The key is filled beforehand to show that the built-in adds missing keys, such as "y", but
    // does not overwrite one that is there.
    dsMapAddDouble(map, "x", 99);
    EXPECT_EQ(Number("skeleton_bone_data_get", {"hip", static_cast<double>(map)}, self), 1);
    EXPECT_EQ(MapNumber(map, "x"), 99);  // an existing key is kept
    EXPECT_EQ(MapNumber(map, "y"), 24);
    EXPECT_EQ(Number("skeleton_bone_data_get", {"tail", static_cast<double>(map)}, self), 0);
    // A missing bone and a missing map both answer 0, unlike the -1 given without a skeleton.
    EXPECT_EQ(Number("skeleton_bone_data_get", {"hip", map + 50.0}, self), 0);

    const int pose = dsMapCreate();
    // The map holds just the key under test; a pose map need not name every value of the bone.
    dsMapAddDouble(pose, "angle", 30);
    EXPECT_EQ(Number("skeleton_bone_state_set", {"head", static_cast<double>(pose)}, self), 1);
    EXPECT_FLOAT_EQ(self->i_skeleton->Skeleton()->bones[self->i_skeleton->Skeleton()->FindBone("head")].rotation, 30);
    const int state = dsMapCreate();
    // World values exist only once the skeleton is posed, so this comes before the state is read.
    // The hip lies 24 above the feet and y grows downwards, so its world y is 100 - 24 = 76.
    self->i_skeleton->SetAnimationTransform(0, 50, 100, 1, 1, 0, nullptr);
    EXPECT_EQ(Number("skeleton_bone_state_get", {"hip", static_cast<double>(state)}, self), 1);
    EXPECT_EQ(MapNumber(state, "worldX"), 50);
    EXPECT_EQ(MapNumber(state, "worldY"), 76);
    EXPECT_EQ(MapNumber(state, "worldScaleX"), 1);

    // The order is left, top, right, bottom. The hitbox is 24 wide and 72 tall with its foot at
    // (50, 100): 50 - 12 = 38, 100 - 72 = 28, 50 + 12 = 62.
    EXPECT_EQ(Cells("skeleton_get_minmax", {}, self), (std::vector<std::string>{"38", "28", "62", "100"}));
    EXPECT_EQ(Number("skeleton_get_num_bounds", {}, self), 1);
    // The cells are the point count, the name and then an x and y for each point, so 4 points give
    // 2 + 8 = 10 cells.
    EXPECT_EQ(Cells("skeleton_get_bounds", {0.0}, self),
              (std::vector<std::string>{"4", "hitbox", "38", "100", "62", "100", "62", "28", "38", "28"}));
    // An index past the last bound gives the same empty answer as an instance without a skeleton.
    EXPECT_EQ(Cells("skeleton_get_bounds", {1.0}, self), (std::vector<std::string>{"0", ""}));

    const int list = dsListCreate();
    const double sprite = m_walkerSprite;
    // Both calls fill the same list, so the size of 7 also shows that the second one appends and
    // does not clear what the first one wrote.
    EXPECT_EQ(Number("skeleton_animation_list", {sprite, static_cast<double>(list)}, self), -1);
    EXPECT_EQ(Number("skeleton_skin_list", {sprite, static_cast<double>(list)}, self), -1);
    EXPECT_EQ(DsLists().Get(list)->Size(), 7);  // four animations, three skins
    // The slots get a list of their own: the first already holds seven entries, and its size could
    // not show what this call added.
    const int slots = dsListCreate();
    EXPECT_EQ(Number("skeleton_slot_data", {sprite, static_cast<double>(slots)}, self), -1);
    ASSERT_EQ(DsLists().Get(slots)->Size(), 7);
}

}  // namespace
