// Tests of the game's random generator against the sequences
// of tests/value/gen/gen_random.py, an independent Python implementation.
#include "value/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first outputs of the generator as the program starts (seeded with 0
// by a static initialiser), drawn during this file's dynamic
// initialisation, before any test reseeds the generator.
const std::vector<uint32_t> g_startupOutputs = [] {
    std::vector<uint32_t> out;
    for (int i = 0; i < 1000; ++i) out.push_back(QXRandom());
    return out;
}();
const uint32_t g_startupSeed = g_nRandSeed;

struct Sequence {
    std::string seedText;  // "startup" or 8 hex digits
    uint32_t seed = 0;
    int switchAt = -1;     // outputs drawn before ChangeToOldPoly(true)
    std::vector<uint32_t> values;
};

const std::map<std::string, Sequence>& Sequences()
{
    static const std::map<std::string, Sequence> table = [] {
        std::map<std::string, Sequence> t;
        std::ifstream in(std::string(TEST_DATA_DIR) + "/random.txt");
        EXPECT_TRUE(in.is_open()) << "cannot open random.txt";
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream head(line);
            std::string word, name;
            Sequence s;
            int count = 0;
            head >> word >> name >> s.seedText >> count >> s.switchAt;
            EXPECT_EQ(word, "sequence");
            if (s.seedText != "startup") s.seed = static_cast<uint32_t>(std::stoul(s.seedText, nullptr, 16));
            while (std::getline(in, line) && line != "end") {
                s.values.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
            }
            EXPECT_EQ(static_cast<int>(s.values.size()), count) << name;
            t[name] = std::move(s);
        }
        return t;
    }();
    return table;
}

const Sequence& Get(const std::string& name)
{
    const auto& t = Sequences();
    auto it = t.find(name);
    if (it == t.end()) {
        ADD_FAILURE() << "sequence " << name << " missing from random.txt";
        static const Sequence empty;
        return empty;
    }
    return it->second;
}

// Leaves the generator on the current mask after every test.
class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { ChangeToOldPoly(false); }
};

TEST_F(RandomTest, StartupStateIsSeedZero)
{
    const Sequence& s = Get("startup");
    ASSERT_EQ(s.values.size(), g_startupOutputs.size());
    EXPECT_EQ(g_startupSeed, 0u);
    for (size_t i = 0; i < s.values.size(); ++i) {
        ASSERT_EQ(g_startupOutputs[i], s.values[i]) << "output " << i;
    }
}

TEST_F(RandomTest, SeededSequencesMatchReference)
{
    ASSERT_FALSE(Sequences().empty());
    int checked = 0;
    for (const auto& [name, s] : Sequences()) {
        if (s.seedText == "startup") continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(InitRandom(s.seed), s.seed);
        EXPECT_EQ(g_nRandSeed, s.seed);
        EXPECT_EQ(g_RndIndex, 0u);
        ChangeToOldPoly(s.switchAt == 0);
        for (size_t i = 0; i < s.values.size(); ++i) {
            if (s.switchAt > 0 && static_cast<int>(i) == s.switchAt) ChangeToOldPoly(true);
            ASSERT_EQ(QXRandom(), s.values[i]) << "output " << i;
        }
        ChangeToOldPoly(false);
        ++checked;
    }
    EXPECT_GE(checked, 9);
}

TEST_F(RandomTest, SameSeedSameSequence)
{
    InitRandom(777);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(QXRandom());
    InitRandom(777);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(QXRandom(), first[i]);
}

TEST_F(RandomTest, IndexCyclesThroughState)
{
    InitRandom(5);
    for (int i = 1; i <= 32; ++i) {
        QXRandom();
        EXPECT_EQ(g_RndIndex, static_cast<uint32_t>((16 - i % 16) % 16));
    }
}

// One might expect the switch to change the sequence from the next step, but
// the step applies the mask as ((a << 5) AND mask) and the two masks differ
// only in bit 2, which (a << 5) never has: the sequences are the same. These
// tests pin the mask values, that the switch takes effect at once, and the
// reference sequences drawn with the old mask (the Python reference switches
// the mask the same way and agrees).
TEST_F(RandomTest, MaskSwitchSetsTheMask)
{
    EXPECT_EQ(s_nRandomPoly, 0xDA442D24u);
    ChangeToOldPoly(true);
    EXPECT_EQ(s_nRandomPoly, 0xDA442D20u);
    ChangeToOldPoly(true);
    EXPECT_EQ(s_nRandomPoly, 0xDA442D20u);
    ChangeToOldPoly(false);
    EXPECT_EQ(s_nRandomPoly, 0xDA442D24u);
    // The masks differ only in a bit that (a << 5) never has.
    EXPECT_EQ(kRandomPoly ^ kRandomPolyOld, 0x4u);
    EXPECT_EQ((0xFFFFFFFFu << 5) & (kRandomPoly ^ kRandomPolyOld), 0u);
}

TEST_F(RandomTest, MaskSwitchMidSequenceMatchesReference)
{
    const Sequence& fresh = Get("seed12345");
    const Sequence& switched = Get("switch12345");
    ASSERT_EQ(switched.switchAt, 500);
    InitRandom(12345);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(QXRandom(), switched.values[i]) << i;
    ChangeToOldPoly(true);
    for (size_t i = 500; i < switched.values.size(); ++i) ASSERT_EQ(QXRandom(), switched.values[i]) << i;
    // The old mask leaves the sequence as it was (see above).
    EXPECT_EQ(switched.values, fresh.values);
}

TEST_F(RandomTest, OldMaskFromTheStart)
{
    const Sequence& old = Get("old12345");
    InitRandom(12345);
    ChangeToOldPoly(true);
    for (size_t i = 0; i < old.values.size(); ++i) ASSERT_EQ(QXRandom(), old.values[i]) << i;
    // Reseeding does not reset the mask.
    InitRandom(12345);
    EXPECT_EQ(s_nRandomPoly, kRandomPolyOld);
    EXPECT_EQ(QXRandom(), old.values[0]);
}

TEST_F(RandomTest, BoundedDrawIsModuloOfAbsoluteValue)
{
    const Sequence& s = Get("seed2101988");
    InitRandom(2101988);
    const int bounds[] = {6, -6, 1, -1, 7, 1000, -999, INT_MAX, INT_MIN, 3};
    for (size_t i = 0; i < s.values.size(); ++i) {
        const int n = bounds[i % std::size(bounds)];
        const uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
        const int r = QXRandom(n);
        ASSERT_EQ(r, static_cast<int>(s.values[i] % m)) << "n=" << n;
        ASSERT_GE(r, 0);
        ASSERT_LT(static_cast<uint32_t>(r), m);
    }
}

TEST_F(RandomTest, NegativeBoundLiesInRange)
{
    InitRandom(99);
    bool seen[6] = {};
    for (int i = 0; i < 10000; ++i) {
        const int r = QXRandom(-6);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 5);
        seen[r] = true;
    }
    for (bool b : seen) EXPECT_TRUE(b);
    // Same draws as the positive bound.
    InitRandom(99);
    std::vector<int> neg;
    for (int i = 0; i < 100; ++i) neg.push_back(QXRandom(-6));
    InitRandom(99);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(QXRandom(6), neg[i]);
}

TEST_F(RandomTest, ZeroBoundGivesZeroAndStillSteps)
{
    const Sequence& s = Get("seed1");
    InitRandom(1);
    EXPECT_EQ(QXRandom(0), 0);
    EXPECT_EQ(QXRandom(0), 0);
    EXPECT_EQ(QXRandom(), s.values[2]);
}

TEST_F(RandomTest, FloatDrawIsExactQuotient)
{
    const Sequence& s = Get("seedFFFFFFFF");
    InitRandom(0xFFFFFFFFu);
    for (size_t i = 0; i < s.values.size(); ++i) {
        const double expected = static_cast<double>(s.values[i]) / 4294967296.0;
        if (i % 2 == 0) {
            ASSERT_EQ(fQXRandom(1.0), expected);
        } else {
            ASSERT_EQ(fQXRandom(10.0), expected * 10.0);
        }
    }
}

TEST_F(RandomTest, FloatDrawStaysBelowItsBound)
{
    // The largest possible output, 2^32 - 1.
    const double largest = 4294967295.0 / 4294967296.0;
    EXPECT_LT(largest, 1.0);
    EXPECT_LT(largest * 10.0, 10.0);
    InitRandom(4);
    for (int i = 0; i < 10000; ++i) {
        const double r = fQXRandom(10.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 10.0);
    }
}

TEST_F(RandomTest, IntegerDrawClearsTopBit)
{
    const Sequence& s = Get("seedDEADBEEF");
    InitRandom(0xDEADBEEFu);
    for (size_t i = 0; i < s.values.size(); ++i) {
        ASSERT_EQ(iQXRandom(), static_cast<int>(s.values[i] & 0x7FFFFFFFu));
    }
}

}  // namespace
