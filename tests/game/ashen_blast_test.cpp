// Ashen Drift's particle blast and debug damage block as room 4 places
// them: the blast bursts 10 to 19 red sparks around itself when it is made,
// which shrink away and die; on a real Mesa device the sparks, the blast's
// sprite and the block's four coloured lines are in the first frames of the
// room. The shadow script writes the two triangles of an edge's shadow.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "ashen/api.h"
#include "ashen/functions.h"
#include "ashen_game.h"
#include "ashen_picture.h"
#include "builtin_call.h"
#include "draw/particles.h"
#include "render/vertex_buffer.h"

namespace {

using namespace ashen;

constexpr int kBlastCreate = 90;  // code index of o_particle_blast's create event
// Where room 4 places the blast and the debug block.
constexpr double kBlastX = 448;
constexpr double kBlastY = 880;
constexpr double kBlockX = 300;
constexpr double kBlockY = 840;

RParticleSystem* SystemOf(CInstance* blast)
{
    return ParticleSystem_Data(static_cast<int>(harness::Slot(blast, iv::FirstParticleSystem)));
}

// The sparks of one burst as they are made, for several seeds: 10 to 19 of
// them, each inside the 10 x 10 ellipse around the blast, red, opaque, with
// the size, speed, direction and life the blast gives its type. Later they
// shrink to nothing within 20 steps and are gone by step 120.
TEST(AshenBlast, RoomFourPlacesABlastThatBurstsTenToNineteenSparksAroundIt)
{
    std::set<int> counts;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::vector<RParticle> made;
        CInstance* blast = nullptr;
        ashen_test::EventHook hook(kBlastCreate, [&](CInstance* self, CInstance*) {
            blast = self;
            const RParticleSystem* system = SystemOf(self);
            ASSERT_NE(system, nullptr);
            for (int i = 0; i < system->count; ++i) made.push_back(system->particles.Get(static_cast<size_t>(i)));
        });
        harness::HeadlessGame game;
        ASSERT_TRUE(ashen_test::StartAshen(game, seed));
        ASSERT_EQ(game.RunFrames(2), 2);
        ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_particle_blast).size(), 1u);
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_particle_blast)[0], blast);
        EXPECT_EQ(blast->i_x, kBlastX);
        EXPECT_EQ(blast->i_y, kBlastY);
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_damage_popup_debug).size(), 1u);

        counts.insert(static_cast<int>(made.size()));
        EXPECT_GE(made.size(), 10u);
        EXPECT_LE(made.size(), 19u);
        for (const RParticle& p : made) {
            const double dx = (p.x - kBlastX) / 5;
            const double dy = (p.y - kBlastY) / 5;
            EXPECT_LE(dx * dx + dy * dy, 1 + 1e-6);
            EXPECT_EQ(p.colour & 0xFFFFFFu, 255u);
            EXPECT_EQ(p.alpha, 1);
            EXPECT_GE(p.size, 0.05f);
            EXPECT_LE(p.size, 0.1f);
            EXPECT_GE(p.speed, 0.5f);
            EXPECT_LE(p.speed, 2);
            EXPECT_GE(p.direction, 60);
            EXPECT_LE(p.direction, 120);
            EXPECT_GE(p.life, 80);
            EXPECT_LE(p.life, 119);
        }

        if (seed == 1) {
            ASSERT_EQ(game.RunFrames(20), 20);
            const RParticleSystem* system = SystemOf(blast);
            ASSERT_NE(system, nullptr);
            EXPECT_EQ(system->count, static_cast<int>(made.size()));
            for (int i = 0; i < system->count; ++i) EXPECT_EQ(system->particles.size[static_cast<size_t>(i)], 0);
            ASSERT_EQ(game.RunFrames(100), 100);
            EXPECT_EQ(SystemOf(blast)->count, 0);
        }
        game.Stop();
    }
    EXPECT_GT(counts.size(), 2u) << "the count is drawn anew for every burst";
}

// Pixels of a frame whose colour is near `rgb`, in a rectangle of the window.
int PixelsNear(const ashen_test::Picture& shot, int left, int top, int width, int height, const int (&rgb)[3])
{
    int found = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, shot.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, shot.width); ++x) {
            const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
            if (std::abs(p[0] - rgb[0]) < 40 && std::abs(p[1] - rgb[1]) < 40 && std::abs(p[2] - rgb[2]) < 40) ++found;
        }
    }
    return found;
}

// Four steps into room 4 on Mesa: every spark is drawn additively in red
// over the dark, nearly grey ground under the light pass, so where it stands
// red stands well above green and blue; the blast's own sprite (the
// particle controller's draw) shows at the blast, and the debug block's
// lines, from 100 pixels above and left of it, are red, orange, yellow and
// yellow. The view is 640 x 360 of the room at twice the size: its left edge
// at the room's, its top 360 above the room's bottom (1024).
TEST(AshenBlastPicture, SparksSpriteAndDebugBlockShowAtTheRoomsStart)
{
    constexpr int kViewTop = 1024 - 360;
    ashen_test::AshenDevice device(1280, 720);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    ASSERT_EQ(game.RunFrames(4), 4);
    CInstance* blast = ashen_test::FirstOf(obj::o_particle_blast);
    CInstance* block = ashen_test::FirstOf(obj::o_damage_popup_debug);
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(block, nullptr);
    const RParticleSystem* system = SystemOf(blast);
    ASSERT_NE(system, nullptr);
    ASSERT_GE(system->count, 10);
    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());

    int seen = 0;
    for (int i = 0; i < system->count; ++i) {
        const RParticle p = system->particles.Get(static_cast<size_t>(i));
        SCOPED_TRACE(i);
        const int x = 2 * static_cast<int>(p.x);
        const int y = 2 * (static_cast<int>(p.y) - kViewTop);
        ASSERT_TRUE(x >= 0 && x < shot.width && y >= 0 && y < shot.height);
        const uint8_t* rgb = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
        if (rgb[1] >= 150) continue;  // under the spark sprite, drawn after the sparks
        ++seen;
        EXPECT_GE(rgb[0] - std::max(rgb[1], rgb[2]), 40) << +rgb[0] << " " << +rgb[1] << " " << +rgb[2];
    }
    EXPECT_GE(seen * 2, system->count);
    // The spark sprite's orange and pale yellow on the dark ground.
    const int spark[] = {255, 200, 90};
    EXPECT_GT(PixelsNear(shot, 2 * static_cast<int>(kBlastX) - 16, 2 * (static_cast<int>(kBlastY) - kViewTop) - 16, 32,
                         32, spark),
              4);

    const int colours[][3] = {{255, 0, 0}, {255, 160, 64}, {255, 255, 0}, {255, 255, 0}};
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        const int left = 2 * static_cast<int>(block->i_x - 100);
        const int top = 2 * (static_cast<int>(block->i_y - 100 + 15 * line) - kViewTop);
        EXPECT_GT(PixelsNear(shot, left, top, 200, 30, colours[line]), 10);
    }
    EXPECT_LE(std::abs(block->i_x - kBlockX), 20);
    EXPECT_LE(std::abs(block->i_y - kBlockY), 20);
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_blast"));
}

// The shadow of the edge A-B away from the light L: each end pushed 2000
// pixels further along the ray from L, written as the triangles (A, B, A')
// and (B, A', B') in opaque black, into the player's light's buffer opened
// in the light's own vertex format (a 2D position, then a colour).
TEST(AshenShadow, ProjectShadowWritesTheTwoTrianglesOfTheShadow)
{
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(2), 2);
    ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
    CInstance* light = ashen_test::FirstOf(obj::o_light_source);
    ASSERT_NE(light, nullptr);
    const double buffer = harness::Slot(light, iv::light_vbuffer);
    const double format = harness::Slot(light, iv::light_vertex_format);

    struct Point {
        double x, y;
    };
    struct Case {
        Point a, b, l;
        Point farA, farB;  // A' and B', by hand
    } const cases[] = {
        {{3, 4}, {6, 8}, {0, 0}, {1203, 1604}, {1206, 1608}},
        {{100, 80}, {140, 50}, {100, 50}, {100, 2080}, {2140, 50}},
        {{-30, 10}, {10, -30}, {10, 10}, {-2030, 10}, {10, -2030}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.x);
        test_support::CallBuiltin("vertex_begin", {buffer, format});
        const QXRValue result = Script(zvl_Script_project_shadow, light, light,
                                       {buffer, c.a.x, c.a.y, c.b.x, c.b.y, c.l.x, c.l.y});
        test_support::CallBuiltin("vertex_end", {buffer});
        EXPECT_EQ(R(result), 0);

        const Buffer_Vertex* written = GetBufferVertex(static_cast<int>(buffer));
        ASSERT_NE(written, nullptr);
        ASSERT_EQ(written->vertexCount, 6);
        const Point expected[] = {c.a, c.b, c.farA, c.b, c.farA, c.farB};
        for (int v = 0; v < 6; ++v) {
            SCOPED_TRACE(v);
            float xy[2];
            uint32_t colour = 0;
            std::memcpy(xy, written->store.get() + v * 12, sizeof xy);
            std::memcpy(&colour, written->store.get() + v * 12 + 8, sizeof colour);
            EXPECT_FLOAT_EQ(xy[0], static_cast<float>(expected[v].x));
            EXPECT_FLOAT_EQ(xy[1], static_cast<float>(expected[v].y));
            EXPECT_EQ(colour, 0xFF000000u);
        }
    }
    game.Stop();
}

}  // namespace
