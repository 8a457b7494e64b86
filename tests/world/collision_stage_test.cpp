// The collision tree and the collision stage. The tree is checked on its
// own (splits, removals, stale boxes, segments); the stage runs through the
// headless harness on packed games whose collision events are native
// functions logging (frame, self, other, event number), in both collision
// modes: the order of the pairs, once per pair per step, events through a
// parent, solid move-back, and instances destroyed or deactivated inside a
// collision event.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "code/events.h"
#include "headless_harness.h"
#include "config/options.h"
#include "world/builtins_instance.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "solid_png.h"
#include "startup_test_support.h"

namespace {

// ---------------------------------------------------------------------------
// The tree on its own: entries are distinct tags, never dereferenced.

CInstance* Tag(int n)
{
    return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(n) * 16);
}

CCollisionTree::Branch Entry(int n, int x1, int y1, int x2, int y2)
{
    CCollisionTree::Branch branch{};
    branch.rect = {x1, y1, x2, y2};
    branch.instance = Tag(n);
    return branch;
}

std::vector<CInstance*> Found(CCollisionTree& tree, const CCollisionTree::Rect& rect)
{
    std::vector<CInstance*> found;
    int count = 0;
    tree.Search(rect, count, [](CInstance* i, void* out) {
        static_cast<std::vector<CInstance*>*>(out)->push_back(i);
        return true;
    }, &found);
    EXPECT_EQ(count, static_cast<int>(found.size()));
    return found;
}

// Entries i = 0 .. n-1: 10 × 10 boxes along a row, 20 apart.
void InsertRow(CCollisionTree& tree, int n)
{
    for (int i = 0; i < n; ++i) tree.InsertRect(Entry(i, 20 * i, 0, 20 * i + 9, 9), 0);
}

TEST(CollisionTree, SixEntriesFillTheRootLeafAndTheSeventhSplitsIt)
{
    CCollisionTree tree(1024);
    InsertRow(tree, 6);
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 6);

    EXPECT_TRUE(tree.InsertRect(Entry(6, 120, 0, 129, 9), 0));
    const auto* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    EXPECT_GE(root->branch[0].child->count, 2);
    EXPECT_GE(root->branch[1].child->count, 2);
    EXPECT_EQ(root->branch[0].child->count + root->branch[1].child->count, 7);
    // The two ends of the row are the seeds: far apart, in different halves.
    EXPECT_EQ(Found(tree, {0, 0, 0, 0}), std::vector<CInstance*>{Tag(0)});
    EXPECT_EQ(Found(tree, {125, 5, 125, 5}), std::vector<CInstance*>{Tag(6)});
    EXPECT_EQ(Found(tree, {-1000, -1000, 1000, 1000}).size(), 7u);
}

TEST(CollisionTree, TouchingBoxesOverlapAndSearchesStopWhenAsked)
{
    CCollisionTree tree(1024);
    InsertRow(tree, 3);  // x 0..9, 20..29, 40..49
    EXPECT_EQ(Found(tree, {9, 9, 20, 20}).size(), 2u);    // touches the corner of 0 and the edge of 1
    EXPECT_EQ(Found(tree, {10, 0, 19, 9}).size(), 0u);    // the gap between 0 and 1
    int count = 0;
    EXPECT_FALSE(tree.Search({0, 0, 49, 9}, count, [](CInstance*, void*) { return false; }, nullptr));
    EXPECT_EQ(count, 1);
}

TEST(CollisionTree, RemovalReinsertsAnUnderfullNodeAndCollapsesTheRoot)
{
    CCollisionTree tree(1024);
    InsertRow(tree, 7);
    ASSERT_EQ(tree.Root()->level, 1);
    // The split puts 0..3 in the first leaf and 4..6 in the second.
    // Removing 0, 1 and 2 leaves the first leaf with one entry: the leaf
    // leaves the tree, 3 goes back in (into the other leaf), and the root
    // with a single child gives way to that child.
    for (int i = 0; i < 4; ++i) {
        const int min[2] = {20 * i, 0}, max[2] = {20 * i + 9, 9};
        tree.Remove(min, max, Tag(i), false);
    }
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.NodesInUse(), 1);
    EXPECT_EQ(Found(tree, {-1000, -1000, 1000, 1000}), (std::vector<CInstance*>{Tag(4), Tag(5), Tag(6)}));
}

TEST(CollisionTree, StaleBoxStillFindsTheEntryThroughTheWholeTree)
{
    CCollisionTree tree(1024);
    InsertRow(tree, 20);
    const int min[2] = {5000, 5000}, max[2] = {5009, 5009};  // far from every entry
    tree.Remove(min, max, Tag(13), false);
    EXPECT_EQ(Found(tree, {260, 0, 269, 9}).size(), 1u);  // not found without the whole-tree search
    tree.Remove(min, max, Tag(13), true);
    EXPECT_EQ(Found(tree, {260, 0, 269, 9}).size(), 0u);
    EXPECT_EQ(Found(tree, {-1000, -1000, 10000, 1000}).size(), 19u);
    // Removing what is not there changes nothing.
    tree.Remove(min, max, Tag(99), true);
    EXPECT_EQ(Found(tree, {-1000, -1000, 10000, 1000}).size(), 19u);
}

// Checks the R-tree shape below node: every node but the root holds 2 to 6
// branches, an internal branch's rect is its child's cover, and the leaves
// are all at level 0. Answers the entries below.
int CheckNode(const CCollisionTree::Node* node, bool isRoot)
{
    if (!isRoot) {
        EXPECT_GE(node->count, 2);
    }
    EXPECT_LE(node->count, 6);
    if (node->IsLeaf()) return node->count;
    int entries = 0;
    for (int i = 0; i < node->count; ++i) {
        const CCollisionTree::Node* child = node->branch[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        const CCollisionTree::Rect cover = CCollisionTree::NodeCover(child);
        const CCollisionTree::Rect& rect = node->branch[i].rect;
        EXPECT_TRUE(rect.x1 == cover.x1 && rect.y1 == cover.y1 && rect.x2 == cover.x2 && rect.y2 == cover.y2);
        entries += CheckNode(child, false);
    }
    return entries;
}

TEST(CollisionTree, ATreeOfManyEntriesKeepsEveryNodeInBoundsAndFindsWhatABruteForceFinds)
{
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (const int n : {0, 1, 6, 7, 8, 13, 36, 37, 200, 1001}) {
        SCOPED_TRACE(n);
        std::vector<CCollisionTree::Branch> entries;
        for (int i = 0; i < n; ++i) {
            const int x = next(400) - 200, y = next(400) - 200;
            entries.push_back(Entry(i, x, y, x + next(30), y + next(30)));
        }
        const std::vector<CCollisionTree::Branch> all = entries;
        CCollisionTree tree(16);  // small blocks: the tree spans several
        for (const CCollisionTree::Branch& entry : entries) tree.InsertRect(entry, 0);
        EXPECT_EQ(tree.Count(), n);
        EXPECT_EQ(CheckNode(tree.Root(), true), n);

        const auto brute = [&all](const CCollisionTree::Rect& rect) {
            std::vector<CInstance*> hits;
            for (const auto& e : all)
                if (CCollisionTree::Overlap(e.rect, rect)) hits.push_back(e.instance);
            std::sort(hits.begin(), hits.end());
            return hits;
        };
        for (int q = 0; q < 20; ++q) {
            const int x = next(440) - 220, y = next(440) - 220;
            const CCollisionTree::Rect rect{x, y, x + next(60), y + next(60)};
            std::vector<CInstance*> gathered(3);  // room left over is no part of the answer
            gathered.resize(tree.Gather(rect, gathered));
            EXPECT_EQ(gathered, Found(tree, rect));  // the same entries in the same order
            std::sort(gathered.begin(), gathered.end());
            EXPECT_EQ(gathered, brute(rect));
        }

        // Removals and a later insertion keep the tree whole.
        for (int i = 0; i < n; i += 3) {
            const int min[2] = {all[i].rect.x1, all[i].rect.y1}, max[2] = {all[i].rect.x2, all[i].rect.y2};
            tree.Remove(min, max, all[i].instance, false);
        }
        tree.InsertRect(Entry(n, 500, 500, 509, 509), 0);
        EXPECT_EQ(tree.Count(), n - (n + 2) / 3 + 1);
        EXPECT_EQ(CheckNode(tree.Root(), true), tree.Count());
        EXPECT_EQ(Found(tree, {-1000, -1000, 1000, 1000}).size(), static_cast<size_t>(tree.Count()));
    }
}

// The leaves the tree notes for the tags of the next test, by tag number.
std::vector<void*> s_leafOfTag;

void** LeafOfTag(CInstance* tag)
{
    return &s_leafOfTag[reinterpret_cast<uintptr_t>(tag) / 16];
}

// The same shape, node by node and branch by branch in order; in the tree
// keeping leaves, every parent link and noted leaf is right.
void ExpectSameNodes(const CCollisionTree::Node* searched, const CCollisionTree::Node* linked)
{
    ASSERT_EQ(searched->count, linked->count);
    ASSERT_EQ(searched->level, linked->level);
    for (int i = 0; i < searched->count; ++i) {
        const CCollisionTree::Branch& a = searched->branch[i];
        const CCollisionTree::Branch& b = linked->branch[i];
        ASSERT_EQ(std::tie(a.rect.x1, a.rect.y1, a.rect.x2, a.rect.y2), std::tie(b.rect.x1, b.rect.y1, b.rect.x2, b.rect.y2));
        if (searched->IsLeaf()) {
            ASSERT_EQ(a.instance, b.instance);
            ASSERT_EQ(*LeafOfTag(b.instance), linked);
        } else {
            ASSERT_EQ(b.child->parent, linked);
            ExpectSameNodes(a.child, b.child);
        }
    }
}

TEST(CollisionTree, RemovingFromTheNotedLeafLeavesTheSameTreeAsSearchingForTheEntry)
{
    uint32_t seed = 11;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    const int kTags = 150;
    s_leafOfTag.assign(kTags, nullptr);
    std::vector<CCollisionTree::Rect> box(kTags);
    std::vector<bool> in(kTags, false);
    CCollisionTree searched(16), linked(16, LeafOfTag);
    // Mostly moves (out and back in, as every box update), some removals
    // and insertions, with each removal condensing and re-inserting the
    // same way in both trees.
    for (int step = 0; step < 4000; ++step) {
        const int n = next(kTags);
        if (in[n]) {
            const int min[2] = {box[n].x1, box[n].y1}, max[2] = {box[n].x2, box[n].y2};
            searched.Remove(min, max, Tag(n), false);
            ASSERT_TRUE(linked.RemoveFromLeaf(*LeafOfTag(Tag(n)), Tag(n)));
            in[n] = false;
            if (next(5) == 0) continue;
        }
        const int x = next(300) - 150, y = next(300) - 150;
        box[n] = {x, y, x + next(40), y + next(40)};
        CCollisionTree::Branch entry{};
        entry.rect = box[n];
        entry.instance = Tag(n);
        searched.InsertRect(entry, 0);
        linked.InsertRect(entry, 0);
        in[n] = true;
        ASSERT_EQ(searched.Count(), linked.Count());
        ASSERT_EQ(linked.Root()->parent, nullptr);
        ASSERT_NO_FATAL_FAILURE(ExpectSameNodes(searched.Root(), linked.Root())) << "step " << step;
    }
    // A leaf that does not hold the entry changes nothing.
    const int held = static_cast<int>(std::find(in.begin(), in.end(), true) - in.begin());
    const int other = static_cast<int>(std::find(in.begin(), in.end(), false) - in.begin());
    ASSERT_LT(held, kTags);
    ASSERT_LT(other, kTags);
    EXPECT_FALSE(linked.RemoveFromLeaf(*LeafOfTag(Tag(held)), Tag(other)));
    EXPECT_FALSE(linked.RemoveFromLeaf(nullptr, Tag(held)));
    ExpectSameNodes(searched.Root(), linked.Root());
}

TEST(CollisionTree, SegmentsCrossBoxesByTheirPixels)
{
    struct Case {
        const char* name;
        CCollisionTree::Line line;
        bool crosses;
    };
    // One box x 10..19, y 10..19: its pixels reach x 20 and y 20.
    const Case cases[] = {
        {"vertical, left of the box", {9, 0, 0, 30}, false},
        {"vertical, first column", {10, 0, 0, 30}, true},
        {"vertical, last column", {19, 0, 0, 30}, true},
        {"vertical, right of the box", {20, 0, 0, 30}, false},
        {"vertical, ends above the box", {15, 0, 0, 9}, false},
        {"horizontal through", {0, 15, 30, 0}, true},
        {"diagonal through the middle", {0, 0, 30, 30}, true},
        {"diagonal passing above", {0, 0, 30, -30}, false},
        {"steep diagonal missing the left edge", {0, 0, 5, 40}, false},
        {"rising diagonal through", {0, 30, 30, -30}, true},
    };
    CCollisionTree tree(1024);
    tree.InsertRect(Entry(1, 10, 10, 19, 19), 0);
    for (const Case& c : cases) {
        int count = 0;
        tree.SearchLine(c.line, count, nullptr, nullptr);
        EXPECT_EQ(count, c.crosses ? 1 : 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The stage, through packed games.

struct Event {
    int frame;
    int self;
    int other;
    int number;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{frame " << e.frame << ", " << e.self << " hits " << e.other << " /" << e.number << "}";
}

int s_frame = -1;
std::vector<Event> s_trace;
// What a collision event does besides logging, by the instance id of self.
std::map<int, std::function<void(CInstance* self, CInstance* other)>> s_actions;
float s_startHspeed = 0.0f;

void OnCollision(CInstance* self, CInstance* other)
{
    s_trace.push_back({s_frame, self->i_id, other != nullptr ? other->i_id : -1, Current_Event_Number});
    auto it = s_actions.find(self->i_id);
    if (it != s_actions.end()) it->second(self, other);
}

void OnCreate(CInstance* self, CInstance*)
{
    if (self->i_objindex == 1) self->SetHspeed(s_startHspeed);
}

constexpr int kA = 100001;

namespace fs = std::filesystem;

fs::path BlockPath()
{
    return fs::temp_directory_path() / ("collision_stage_" + std::to_string(getpid()) + ".png");
}

// Objects: 0 "base" (no events), 1 "a" (a collision event with base,
// which answers for base's children too), 2 "b" (child of base, a
// collision event with a), 3 "c" (no events). All use an opaque 10 × 10
// sprite and are invisible: nothing is drawn (these games run without a
// graphics device).
std::string Game(bool fast, bool solidA, const std::string& instances)
{
    return std::string(R"({"header": {"room_order": [0]}, "options": {"use_fast_collision": )") +
           (fast ? "true" : "false") +
           R"(}, "sprites": [{"name": "s", "frames": [")" + BlockPath().string() + R"("], "precise": false}],
        "objects": [
          {"name": "base"},
          {"name": "a", "sprite": 0, "visible": false, "solid": )" +
           (solidA ? "true" : "false") + R"(, "events": [{"type": 0, "number": 0, "code": 1},
                                                   {"type": 4, "number": 0, "code": 0}]},
          {"name": "b", "sprite": 0, "visible": false, "parent": 0, "events": [{"type": 4, "number": 1, "code": 0}]},
          {"name": "c", "sprite": 0, "visible": false, "solid": true}],
        "rooms": [{"name": "r0", "width": 300, "height": 300, "instances": )" +
           instances + "}]}";
}

class CollisionStage : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        ASSERT_TRUE(test_support::WriteSolidPng(BlockPath(), 10, 200, 100, 50));
        s_frame = -1;
        s_trace.clear();
        s_actions.clear();
        s_startHspeed = 0.0f;
    }
    void TearDown() override
    {
        m_game.Stop();
        s_actions.clear();
        std::error_code ignored;
        fs::remove(BlockPath(), ignored);
        // The mode is a process-wide option that a game without options
        // would otherwise inherit.
        option_use_fast_collision = false;
        StartupFixture::TearDown();
    }

    void Start(const std::string& json)
    {
        harness::GameSetup setup;
        setup.json = json;
        setup.code = {{"on_collision", OnCollision}, {"on_create", OnCreate}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            s_frame = m_game.Frame();
            m_game.RunFrames(1);
        }
    }

    harness::HeadlessGame m_game;
};

// a (100001) and b (100002) overlap; c (100003) overlaps both but neither
// side has an event for it.
const char* kPairWithBystander =
    R"([{"x": 0, "y": 0, "object": 1}, {"x": 5, "y": 5, "object": 2}, {"x": 3, "y": 3, "object": 3}])";
// a (100001) in the middle, b1 (100002) over its top left, b2 (100003)
// over its bottom right; b1 and b2 do not touch.
const char* kOneAgainstTwo =
    R"([{"x": 10, "y": 10, "object": 1}, {"x": 2, "y": 2, "object": 2}, {"x": 18, "y": 18, "object": 2}])";

constexpr int kB = 100002, kB2 = 100003;

TEST_F(CollisionStage, PairsRaiseBothEventsOncePerStepInTheModesOrder)
{
    struct Case {
        const char* name;
        bool fast;
        std::vector<Event> expected;
    };
    // Fast mode: the instances searched last step's pair found are searched
    // first, so the pair's first event alternates between the two sides.
    // Slow mode: the object pair (a, b) always runs a's event first. The
    // bystander c never appears; a's event for base answers for b (number
    // 2, b's object).
    const Case cases[] = {
        {"fast",
         true,
         {{0, kB, kA, 1}, {0, kA, kB, 2}, {1, kA, kB, 2}, {1, kB, kA, 1}, {2, kB, kA, 1}, {2, kA, kB, 2}}},
        {"slow",
         false,
         {{0, kA, kB, 2}, {0, kB, kA, 1}, {1, kA, kB, 2}, {1, kB, kA, 1}, {2, kA, kB, 2}, {2, kB, kA, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_trace.clear();
        Start(Game(c.fast, false, kPairWithBystander));
        Frames(3);
        EXPECT_EQ(s_trace, c.expected);
        m_game.Stop();
    }
}

TEST_F(CollisionStage, InstanceDestroyedOrDeactivatedInsideAnEventTakesNoFurtherPart)
{
    struct Case {
        const char* name;
        bool fast;
        int actor;  // whose event acts
        std::function<void(CInstance*, CInstance*)> action;
        std::vector<Event> expected;
    };
    const auto destroySelf = [](CInstance* self, CInstance*) { Command_Destroy(self); };
    const auto deactivateOther = [](CInstance*, CInstance* other) { Instance_Deactivate(other); };
    // Fast: the pairs are {b2, a} then {b1, a}. Slow: a against b1 then b2.
    // Both events of the running pair still run; later pairs with the
    // destroyed or deactivated instance are skipped, and it is gone from
    // later steps.
    const Case cases[] = {
        {"fast, no action", true, 0, nullptr,
         {{0, kB2, kA, 1}, {0, kA, kB2, 2}, {0, kB, kA, 1}, {0, kA, kB, 2}}},
        {"fast, a destroys itself", true, kA, destroySelf, {{0, kB2, kA, 1}, {0, kA, kB2, 2}}},
        {"fast, b2 deactivates a", true, kB2, deactivateOther, {{0, kB2, kA, 1}, {0, kA, kB2, 2}}},
        {"slow, a destroys itself", false, kA, destroySelf, {{0, kA, kB, 2}, {0, kB, kA, 1}}},
        {"slow, b1 deactivates a", false, kB, deactivateOther, {{0, kA, kB, 2}, {0, kB, kA, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_trace.clear();
        s_actions.clear();
        if (c.action) s_actions[c.actor] = c.action;
        Start(Game(c.fast, false, kOneAgainstTwo));
        Frames(1);
        s_actions.clear();
        Frames(1);
        std::vector<Event> expected = c.expected;
        if (c.action == nullptr) {
            // Without an action the same pairs come back in the next step.
            ASSERT_EQ(s_trace.size(), 8u);
            s_trace.resize(4);
        }
        EXPECT_EQ(s_trace, expected);
        m_game.Stop();
    }
}

TEST_F(CollisionStage, SolidInstancesGoBackBeforeTheEventsAndStayOutWhenStillColliding)
{
    struct Case {
        const char* name;
        bool fast;
        bool solid;
        double x;  // a's x after one step
    };
    // a moves 4 to the right into b (b's box starts at x 12, a's is 10
    // wide). Solid: back to 0, the events, a step of 4 that still collides,
    // back to 0 again. Not solid: a stays where it moved.
    const Case cases[] = {
        {"fast, solid", true, true, 0.0},
        {"fast, not solid", true, false, 4.0},
        {"slow, solid", false, true, 0.0},
        {"slow, not solid", false, false, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_trace.clear();
        s_startHspeed = 4.0f;
        Start(Game(c.fast, c.solid, R"([{"x": 0, "y": 0, "object": 1}, {"x": 12, "y": 0, "object": 2}])"));
        Frames(1);
        EXPECT_EQ(m_game.InstanceReal(kA, "x"), c.x);
        EXPECT_EQ(s_trace.size(), 2u);
        m_game.Stop();
    }
}

// Eight rows of fifteen instances 8 pixels apart (their 10 × 10 boxes
// overlap their neighbours'): in each row two of a, then one of b, and so
// on. Every a moves 3 pixels right a step, so most tree entries must be
// renewed every step.
std::string Crowd()
{
    std::string instances = "[";
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 15; ++column) {
            if (instances.size() > 1) instances += ", ";
            instances += R"({"x": )" + std::to_string(8 * column + 4) + R"(, "y": )" + std::to_string(20 * row) +
                         R"(, "object": )" + (column % 3 == 2 ? "2" : "1") + "}";
        }
    }
    return instances + "]";
}

TEST_F(CollisionStage, ACrowdMovingTogetherRaisesTheSameEventsInBothModes)
{
    s_startHspeed = 3.0f;
    std::vector<Event> traces[2];
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        s_trace.clear();
        Start(Game(fast, false, Crowd()));
        Frames(4);
        if (fast) {
            ASSERT_NE(g_tree, nullptr);
            EXPECT_EQ(g_tree->Count(), 120);
        }
        m_game.Stop();
        const auto byStep = [](const Event& x, const Event& y) {
            return std::tie(x.frame, x.self, x.other, x.number) < std::tie(y.frame, y.self, y.other, y.number);
        };
        std::sort(s_trace.begin(), s_trace.end(), byStep);
        EXPECT_EQ(std::adjacent_find(s_trace.begin(), s_trace.end()), s_trace.end()) << "an event ran twice in a step";
        traces[fast] = s_trace;
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[1], traces[0]);
}

TEST_F(CollisionStage, ATreeQueryFindsOnlyTheCurrentRoomsLiveInstances)
{
    Start(Game(true, false, kOneAgainstTwo));
    Frames(1);
    std::vector<int> ids;
    Collision_SearchRect(0, 0, 40, 40, [](CInstance* i, void* out) {
        static_cast<std::vector<int>*>(out)->push_back(i->i_id);
        return true;
    }, &ids);
    EXPECT_EQ(ids.size(), 3u);

    CInstance* b2 = CInstance::ms_ID2Instance.Find(kB2);
    ASSERT_NE(b2, nullptr);
    Instance_Deactivate(b2);
    ids.clear();
    Collision_SearchRect(0, 0, 40, 40, [](CInstance* i, void* out) {
        static_cast<std::vector<int>*>(out)->push_back(i->i_id);
        return true;
    }, &ids);
    std::sort(ids.begin(), ids.end());  // tree order is not list order
    EXPECT_EQ(ids, (std::vector<int>{kA, kB}));
}

}  // namespace

namespace {

std::vector<int> IdsIn(int x1, int y1, int x2, int y2)
{
    std::vector<int> ids;
    Collision_SearchRect(x1, y1, x2, y2, [](CInstance* i, void* out) {
        static_cast<std::vector<int>*>(out)->push_back(i->i_id);
        return true;
    }, &ids);
    return ids;
}

// The tree entry follows the box exactly, small moves and large: queries
// answer by the boxes themselves.
TEST_F(CollisionStage, TreeQueriesAnswerByTheBoxesThemselvesAsInstancesMoveALittle)
{
    Start(Game(true, false, R"([{"x": 10, "y": 10, "object": 1}])"));
    Frames(1);
    CInstance* a = CInstance::ms_ID2Instance.Find(kA);
    ASSERT_NE(a, nullptr);
    // The box covers 10 .. 19 on both axes.
    EXPECT_EQ(IdsIn(19, 19, 25, 25), std::vector<int>{kA});
    EXPECT_TRUE(IdsIn(20, 10, 25, 12).empty());
    EXPECT_TRUE(IdsIn(4, 4, 9, 9).empty());
    auto onLine = [](int x1, int y1, int x2, int y2) {
        int hits = 0;
        Collision_SearchLine(x1, y1, x2, y2, [](CInstance*, void* n) { return ++*static_cast<int*>(n), true; }, &hits);
        return hits;
    };
    EXPECT_EQ(onLine(19, 0, 19, 30), 1);
    EXPECT_EQ(onLine(20, 0, 20, 30), 0);
    EXPECT_EQ(onLine(0, 9, 30, 9), 0);

    // Three pixels right: now 13 .. 22.
    a->SetPosition(13.0f, 10.0f);
    EXPECT_EQ(IdsIn(21, 10, 22, 12), std::vector<int>{kA});
    EXPECT_TRUE(IdsIn(10, 10, 12, 12).empty());

    // Far away, then back: the entry follows every time.
    a->SetPosition(200.0f, 200.0f);
    EXPECT_TRUE(IdsIn(13, 10, 22, 19).empty());
    EXPECT_EQ(IdsIn(205, 205, 205, 205), std::vector<int>{kA});
    a->SetPosition(10.0f, 10.0f);
    EXPECT_EQ(IdsIn(10, 10, 10, 10), std::vector<int>{kA});
    EXPECT_TRUE(IdsIn(200, 200, 209, 209).empty());
}

}  // namespace
