// Animation events as the game sees them: a walker instance drawn every
// frame of a packed game on a real Mesa device gets its animation-update
// event each draw and one animation event per keyed event of its walk, with
// the event map that event_data names, which is gone once the event ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "draw/skeleton_sprite.h"
#include "graphics_device.h"
#include "headless_harness.h"
#include "startup_test_support.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "world/builtins_instance_vars.h"
#include "world/instance.h"

namespace {

struct Heard {
    int frame;
    std::string name;
    double track, integer, number;
    std::string text;
    int map;
};
std::vector<Heard> s_heard;
int s_updates = 0;
int s_frame = 0;

std::string TextAt(CDS_Map* map, const char* key)
{
    RValue k = MakeStringValue(key);
    MapStore* store = map->Find(&k);
    FREE_RValue(&k);
    if (store == nullptr || KIND_RValue(&store->value) != VALUE_STRING) return "?";
    return store->value.pRefString && store->value.pRefString->get() ? store->value.pRefString->get() : "";
}

double NumberAt(CDS_Map* map, const char* key)
{
    RValue k = MakeStringValue(key);
    MapStore* store = map->Find(&k);
    FREE_RValue(&k);
    return store != nullptr && KIND_RValue(&store->value) == VALUE_REAL ? store->value.val : -999;
}

void OnAnimationEvent(CInstance*, CInstance*)
{
    CDS_Map* map = GetDsMap(g_Generic_EventData);
    ASSERT_NE(map, nullptr);
    s_heard.push_back({s_frame, TextAt(map, "name"), NumberAt(map, "track"), NumberAt(map, "integer"),
                       NumberAt(map, "float"), TextAt(map, "string"), g_Generic_EventData});
}

void OnAnimationUpdate(CInstance*, CInstance*)
{
    ++s_updates;
}

class SkeletonEvents : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_heard.clear();
        s_updates = 0;
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        StartupFixture::TearDown();
    }

    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

TEST_F(SkeletonEvents, EachKeyedEventReachesTheDrawnInstanceOnce)
{
    const std::string json = std::string(R"({"header": {"generation": 2, "room_order": [0]},
        "sprites": [{"name": "walker", "skeleton": ")") +
                             TEST_DATA_DIR + R"(/walker.json"}],
        "objects": [{"name": "figure", "sprite": 0, "events": [
            {"type": 7, "number": 59, "code": 0}, {"type": 7, "number": 58, "code": 1}]}],
        "rooms": [{"name": "r", "width": 64, "height": 64, "instances": [{"x": 32, "y": 60, "object": 0}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"on_animation_event", OnAnimationEvent}, {"on_animation_update", OnAnimationUpdate}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    // One loop of the walk (1 s at the game's speed) and a third of the
    // next: its events lie at 0.25, 0.5 and 0.75 s.
    const int fps = Skeleton_FPS();
    ASSERT_GT(fps, 0);
    const int frames = fps * 4 / 3;
    for (s_frame = 0; s_frame < frames; ++s_frame) ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(s_updates, frames);
    ASSERT_EQ(s_heard.size(), 4u);
    const char* names[] = {"step", "blink", "step", "step"};
    for (size_t i = 0; i < s_heard.size(); ++i) {
        EXPECT_EQ(s_heard[i].name, names[i]);
        EXPECT_EQ(s_heard[i].track, 0);
        EXPECT_EQ(DsMaps().Get(s_heard[i].map), nullptr);  // destroyed after its event
    }
    // The map holds the event data's values; an event without a string
    // gives the empty string.
    EXPECT_EQ(s_heard[0].integer, 1);
    EXPECT_EQ(s_heard[0].number, 0.5);
    EXPECT_EQ(s_heard[0].text, "left");
    EXPECT_EQ(s_heard[1].integer, 7);
    EXPECT_EQ(s_heard[1].text, "");
    EXPECT_LT(s_heard[0].frame, s_heard[1].frame);
    // A loop later, give or take the frame that the summed frame times of
    // the state round into.
    EXPECT_NEAR(s_heard[3].frame - s_heard[0].frame, fps, 1);
    EXPECT_EQ(g_Generic_EventData, -1);
}

}  // namespace
