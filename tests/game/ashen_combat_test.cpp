// Ashen Drift's combat: the triangle-against-box test, the hit test's
// precedence of body over head and main triangle over sweetspots, and the
// damage a strike applies. The scripts run in the loaded game on plain
// instances whose variables the tests set; the strikes in a playing room
// are in ashen_player_test.cpp.
#include <string>
#include <utility>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_tables.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

// Two bare instances (an object without events) in the loaded game.
class AshenCombat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(game));
        // Strike triangles are stored as offsets from the attacker, so with it at (100, 100) an
        // offset of (15, 5) lands on (115, 105). The numbers in the hit tests rest on this
        // position.
        attacker = Make(100, 100);
        target = Make(300, 100);
        // A failed assertion ends SetUp and GoogleTest then skips the test body, which is why the
        // tests use both pointers without checking them.
        ASSERT_NE(attacker, nullptr);
        ASSERT_NE(target, nullptr);
        // Where a strike's pop-up would go.
        harness::SetSlot(target, iv::hitbox_head_top, 60);
    }

    static CInstance* Make(float x, float y)
    {
        // Creation gives back an id, not an instance, so the pointer comes from the id table.
        const int id = QXZVL_instance_create(x, y, obj::o_abstract_parent);
        return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    }

    // Corners go in as one flat list, x1, y1, x2, y2, x3, y3, relative to the attacker.
    QXRValue Tri(std::initializer_list<QXRValue> corners) { return Array(attacker, attacker, corners); }

    // Body and head boxes of the target: left, top, right, bottom.
    void Boxes(const std::vector<double>& body, const std::vector<double>& head)
    {
        // The boxes are room coordinates, not offsets from the target: the target stands at x 300,
        // yet a box from 112 to 118 is hit by an attacker at 100. Both vectors need four values,
        // in the order of these slots.
        const int bodySlots[] = {iv::hitbox_left, iv::hitbox_top, iv::hitbox_right, iv::hitbox_bottom};
        const int headSlots[] = {iv::hitbox_head_left, iv::hitbox_head_top, iv::hitbox_head_right,
                                 iv::hitbox_head_bottom};
        for (int k = 0; k < 4; ++k) {
            harness::SetSlot(target, bodySlots[k], body[k]);
            harness::SetSlot(target, headSlots[k], head[k]);
        }
    }

    // The hit array as three numbers, or {-1} when the result is not an array.
    std::vector<double> HitTest(const QXRValue& targetId)
    {
        // The script runs on the attacker, whose position, facing, frame and point array decide
        // where the triangles lie. The three numbers are hit, sweetspot and head. A lone -1 can't
        // equal such a triple, so "no test made" stays distinct from a miss, {0, 0, 0}.
        QXRValue result = Script(zvl_Script_check_attack_collision, attacker, attacker, {targetId});
        if (KIND_RValue(&result) != VALUE_ARRAY) return {-1};
        return {R(Elem(result, 0)), R(Elem(result, 1)), R(Elem(result, 2))};
    }
    std::vector<double> HitTest() { return HitTest(QXRValue(target->i_id)); }

    harness::HeadlessGame game;
    // Both are plain pointers to instances that live in the running game, looked up anew by SetUp
    // for each test.
    CInstance* attacker = nullptr;
    CInstance* target = nullptr;
};

TEST_F(AshenCombat, TriangleInRectangleByVertexOrCorner)
{
    // Box (0, 0) - (10, 10).
    for (const auto& c : ashen_tables::kTriangleCases) {
        QXRValue r = Script(zvl_Script_triangle_in_rectangle, attacker, attacker,
                            {c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 0, 0, 10, 10});
        // The kind is checked on its own because the comparison of plain numbers below can't show
        // what kind of value the script returned.
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << c.what;
        EXPECT_EQ(R(r), c.expected) << c.what;
    }
}

TEST_F(AshenCombat, HitTestPrecedence)
{
    // Frame 1 strikes: main triangle around (115, 95..105), one sweetspot
    // triangle around (135, 95..105); frame 0 does not.
    QXRValue frames = Array(attacker, attacker,
                            {Array(attacker, attacker),
                             Array(attacker, attacker, {Tri({10, -5, 20, -5, 15, 5}),
                                                        Array(attacker, attacker, {Tri({30, -5, 40, -5, 35, 5})})})});
    V(attacker, iv::current_point_array) = frames;
    // Rounding instead of flooring would give 2, past the end of the two frames.
    attacker->i_imageindex = 1.7f;  // floor: frame 1

    // Each narrow box holds just the lower tip of one triangle: (115, 105) for the main one, (135,
    // 105) for the sweetspot. The wide box holds both triangles whole.
    const std::vector<double> onMain = {112, 100, 118, 110};
    const std::vector<double> onSweet = {132, 100, 138, 110};
    const std::vector<double> onBoth = {100, 90, 150, 110};
    const std::vector<double> away = {1000, 1000, 1010, 1010};
    struct Case {
        const char* what;
        std::vector<double> body, head;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"main on body (head covered too)", onMain, onSweet, {1, 0, 0}},
        {"both on body", onBoth, onBoth, {1, 0, 0}},
        {"sweetspot on body beats main on head", onSweet, onMain, {1, 1, 0}},
        {"main on head", away, onMain, {1, 0, 1}},
        {"sweetspot on head", away, onSweet, {1, 1, 1}},
        {"nothing", away, away, {0, 0, 0}},
    };
    // The attacker and its frame stay the same throughout; only the target's boxes change from
    // case to case.
    for (const Case& c : cases) {
        Boxes(c.body, c.head);
        EXPECT_EQ(HitTest(), c.expected) << c.what;
    }

    // Facing left mirrors the x offsets about the attacker's x.
    attacker->SetImageScaleX(-1);
    Boxes(onMain, away);
    EXPECT_EQ(HitTest(), (std::vector<double>{0, 0, 0}));
    // The main triangle's tip is now at 100 - 15 = 85, inside 82 to 88, while the box that was hit
    // before is missed.
    Boxes({82, 100, 88, 110}, away);
    EXPECT_EQ(HitTest(), (std::vector<double>{1, 0, 0}));
}

TEST_F(AshenCombat, HitTestMakesNoTestForNoTargetOrAnEmptyFrame)
{
    V(attacker, iv::current_point_array) =
        Array(attacker, attacker,
              {Array(attacker, attacker),
               Array(attacker, attacker, {Tri({10, -5, 20, -5, 15, 5}), Array(attacker, attacker)})});
    // Body and head both cover the main triangle, so a -1 below can't come from boxes out of
    // reach.
    Boxes({100, 90, 150, 110}, {100, 90, 150, 110});

    attacker->i_imageindex = 0.9f;  // frame 0: empty
    EXPECT_EQ(HitTest(), std::vector<double>{-1});
    attacker->i_imageindex = 1;  // an empty sweetspot list: the main triangle alone
    EXPECT_EQ(HitTest(), (std::vector<double>{1, 0, 0}));
    // The image index is still 1, a frame that strikes, so here the -1 is due to the target alone.
    EXPECT_EQ(HitTest(QXRValue(-4)), std::vector<double>{-1});
    EXPECT_EQ(HitTest(QXRValue()), std::vector<double>{-1});

    // With no frames at all, image index 1 lies past the end of the array, and the answer is still
    // -1.
    V(attacker, iv::current_point_array) = Array(attacker, attacker);
    EXPECT_EQ(HitTest(), std::vector<double>{-1});
}

TEST_F(AshenCombat, DamageTable)
{
    // [knockback, [damage, sweetspot damage], cost, poise damage, special]
    for (const auto& c : ashen_tables::kDamageCases) {
        // All rows share one attacker and one target, so what a strike changes is set back before
        // the next. The scale's sign is the attacker's facing.
        attacker->SetImageScaleX(static_cast<float>(c.xscale));
        harness::SetSlot(attacker, iv::special, 5);
        harness::SetSlot(attacker, iv::NPC, 0);
        Set(attacker, bv::score, 1000.0);
        const std::pair<int, double> fresh[] = {{iv::invincible, 0}, {iv::dead, 0},         {iv::vitality, 1000},
                                                {iv::poise, c.poise},  {iv::current_state, 0}, {iv::starting, 0}};
        for (const auto& [slot, value] : fresh) harness::SetSlot(target, slot, value);
        QXRValue stats = Array(attacker, attacker,
                               {Array(attacker, attacker, {10, -5}), Array(attacker, attacker, {50, 80}), 0, 10, 2});
        QXRValue r = Script(zvl_Script_apply_damage_other, attacker, attacker,
                            {stats, target->i_id, c.sweetspot, c.headshot});
        // A strike that lands returns 0, so its effects have to be read from the variables of both
        // instances.
        EXPECT_EQ(R(r), 0) << c.what;
        EXPECT_DOUBLE_EQ(harness::Slot(target, iv::vitality), 1000 - c.vitalityTaken) << c.what;
        EXPECT_DOUBLE_EQ(harness::Slot(target, iv::poise), c.poise - c.poiseTaken) << c.what;
        EXPECT_DOUBLE_EQ(harness::Slot(attacker, iv::special), 5 + c.specialGained) << c.what;
        EXPECT_DOUBLE_EQ(R(Get(attacker, bv::score)), 1000 + c.score) << c.what;
        EXPECT_EQ(harness::Slot(target, iv::just_hit), 1) << c.what;
        // The velocity is not reset between rows, so a strike that added its knockback to the old
        // velocity would show up here.
        EXPECT_EQ(R(Elem(V(target, iv::velocity), 0)), c.vx) << c.what;
        EXPECT_EQ(R(Elem(V(target, iv::velocity), 1)), c.vy) << c.what;
        EXPECT_EQ(harness::Slot(target, iv::current_state), c.state) << c.what;
        // State 3 is pain. A strike that brings it on also sets starting; otherwise starting keeps
        // the 0 given above.
        EXPECT_EQ(harness::Slot(target, iv::starting), c.state == 3 ? 1 : 0) << c.what;
    }
}

TEST_F(AshenCombat, DamageSparesTheInvincibleAndTheDeadAndScoresOnlyForThePlayer)
{
    QXRValue stats = Array(attacker, attacker,
                           {Array(attacker, attacker, {10, -5}), Array(attacker, attacker, {50, 80}), 0, 10, 2});
    Set(attacker, bv::score, 0.0);
    harness::SetSlot(attacker, iv::special, 0);
    harness::SetSlot(target, iv::vitality, 1000);
    harness::SetSlot(target, iv::poise, 100);
    for (int slot : {iv::invincible, iv::dead}) {
        // Both flags are cleared before one is set, so each has to spare the target by itself.
        harness::SetSlot(target, iv::invincible, 0);
        harness::SetSlot(target, iv::dead, 0);
        harness::SetSlot(target, slot, 1);
        Script(zvl_Script_apply_damage_other, attacker, attacker, {stats, target->i_id, 0, 0});
        EXPECT_EQ(harness::Slot(target, iv::vitality), 1000);
        EXPECT_EQ(harness::Slot(target, iv::poise), 100);
        EXPECT_EQ(harness::Slot(attacker, iv::special), 0);
        EXPECT_EQ(R(Get(attacker, bv::score)), 0);
    }

    // The loop leaves dead at 1. Without clearing it the strike would be spared, and the unchanged
    // score would prove nothing about NPCs.
    harness::SetSlot(target, iv::invincible, 0);
    harness::SetSlot(target, iv::dead, 0);
    harness::SetSlot(attacker, iv::NPC, 1);
    Script(zvl_Script_apply_damage_other, attacker, attacker, {stats, target->i_id, 0, 1});
    // The lost vitality shows that the strike landed: the headshot doubles the damage of 50, and
    // 1000 - 100 = 900. Only the score is withheld from an NPC.
    EXPECT_EQ(harness::Slot(target, iv::vitality), 900);
    EXPECT_EQ(R(Get(attacker, bv::score)), 0);
}

}  // namespace
