#pragma once
// Case tables of Ashen Drift's scripts, shared by the tests of the native
// functions and the tests that run the same scripts as byte code.
#include <utility>
#include <vector>

namespace ashen_tables {

// Point lists probed against the collision tilemap of the first playing
// room (walls x < 32 and x >= 3168, floor y >= 896, platform x 448-639,
// y 768-799), and whether any point is solid.
struct ProbeCase {
    const char* what;
    std::vector<std::pair<double, double>> points;
    double solid;
};
inline const std::vector<ProbeCase> kProbeCases = {
    {"empty list", {}, 0},
    {"open air", {{100, 500}}, 0},
    {"only the last point on the floor", {{100, 500}, {200, 600}, {100, 900}}, 1},
    {"the first point on the floor", {{100, 900}, {100, 500}}, 1},
    {"on the platform", {{450, 770}}, 1},
    {"left of the tilemap", {{-1, 900}}, 0},
    {"above the tilemap", {{100, -1}}, 0},
    {"right of the tilemap", {{3200, 900}}, 0},
    {"below the tilemap", {{100, 1024}}, 0},
    {"on the floor's top boundary", {{100, 896}}, 1},
    {"one pixel above the floor", {{100, 895}}, 0},
    {"on the wall's right boundary", {{32, 500}}, 0},
    {"inside the wall's last column", {{31.5, 500}}, 1},
};

// Triangles against the box (0, 0) - (10, 10).
struct TriangleCase {
    const char* what;
    double x1, y1, x2, y2, x3, y3;
    double expected;
};
inline const std::vector<TriangleCase> kTriangleCases = {
    {"a vertex inside", 5, 5, 20, 20, 30, 5, 1},
    {"a vertex on the edge", 10, 5, 20, 20, 30, 5, 1},
    {"the box enclosed", -50, -10, 60, -10, 5, 80, 1},
    {"one corner inside, no vertex in the box", -20, -20, 30, -20, -20, 30, 1},
    {"a thin sliver across, no vertex or corner inside", -10, 4, 20, 5, -10, 6, 0},
    {"apart", 20, 20, 30, 20, 25, 30, 0},
};

// One strike with the stats [[10, -5], [50, 80], 0, 10, 2] of an attacker
// (special 5, score 1000, not an NPC) on a target with vitality 1000: what
// the target and the attacker end with.
struct DamageCase {
    const char* what;
    double sweetspot, headshot, xscale, poise;
    double vitalityTaken, poiseTaken, specialGained, score;
    double vx, vy, state;
};
inline const std::vector<DamageCase> kDamageCases = {
    {"plain", 0, 0, 1, 100, 50, 10, 2, 50, 32, 0, 0},
    {"plain facing left", 0, 0, -1, 100, 50, 10, 2, 50, -32, 0, 0},
    {"sweetspot", 1, 0, 1, 100, 80, 20, 4, 80, 32, 0, 0},
    {"headshot: pain, knocked back", 0, 1, 1, 100, 100, 20, 4, 200, 10, -5, 3},
    {"sweetspot headshot", 1, 1, -1, 100, 160, 40, 8, 320, -10, -5, 3},
    {"poise broken exactly at 0", 0, 0, 1, 10, 50, 10, 2, 50, 10, -5, 3},
};

// The state machine: the state a fighter is in, the state whose script is
// the marked one (-1: every state's), and whether the marked script runs.
struct StateCase {
    double state;
    int marked;
    bool runs;
};
inline const std::vector<StateCase> kStateCases = {
    {0.9, 0, true}, {-0.5, 0, true}, {2.7, 2, true}, {2.7, 3, false}, {7, -1, false}, {-1, -1, false},
};

}  // namespace ashen_tables
