// The achievement cache: the file image in the save area, the reload at a
// restart, the one-at-a-time posting with its retry delay, the limit, and
// files cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scoped_save_area.h"
#include "shell/achievement_cache.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A double holds each float and each int32_t exactly, so both kinds of report fit one record and
// the tests can compare with EXPECT_EQ.
struct Post {
    int kind;
    std::string name;
    double value;
};
// Filled by the two recorders below, which are plain functions and have no fixture to write to.
// SetUp empties it, so the counts in a test start from zero.
std::vector<Post> g_posts;

int RecordAchievement(int kind, const char* name, float value)
{
    g_posts.push_back({kind, name, value});
    return 0;
}
int RecordScore(int kind, const char* name, int32_t value)
{
    g_posts.push_back({kind, name, static_cast<double>(value)});
    return 0;
}
const AchievementBackEnd kRecorder = {RecordAchievement, RecordScore};

// The cache keeps a value as 32 raw bits whatever its kind, so progress is copied bit for bit, not
// converted: 0.5f becomes 0x3F000000, which is 00 00 00 3F in the file.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

class AchievementCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        AchievementCache_Clear();
        g_posts.clear();
        Achievement_SetBackEnd(&kRecorder);
    }
    void TearDown() override
    {
        AchievementCache_Clear();
        // SetUp does not touch this switch, so turning it off here is what lets a test that needs
        // no online service run after one that turned it on.
        Set_AchievementSystem(false);
        Achievement_SetBackEnd(nullptr);
    }
    std::filesystem::path File() const { return m_save.SaveArea() / "playerachievementcache.dat"; }
    Bytes FileBytes() const
    {
        // A file that cannot be opened also gives an empty result, the same as a file of no bytes.
        std::ifstream in(File(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const Bytes& bytes) const
    {
        std::filesystem::create_directories(m_save.SaveArea());
        // The temporary stream truncates the old file and closes at the end of the statement, so
        // the bytes are on disk before a reload reads them.
        std::ofstream(File(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    // A start of the runner: the list emptied and the file read again.
    static void Restart()
    {
        // Clearing must empty only the list in memory; the records that UpdateCache brings back
        // come from the file left behind.
        AchievementCache_Clear();
        UpdateCache();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both run with the save
    // area in place.
    test_support::ScopedSaveArea m_save{"achievement_cache"};
};

// A score "hi" of -2 and progress 0.5 under the empty name: kind, name with
// its 0, value, all little-endian; the empty name takes 9 bytes.
const Bytes kTwoRecords = {1, 0, 0, 0, 'h', 'i', 0, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F};

TEST_F(AchievementCache, RecordsAreWrittenToTheSaveAreaAndKeptAcrossARestart)
{
    ASSERT_TRUE(AddAchievementCacheBlock(kCacheScore, "hi", static_cast<uint32_t>(-2)));
    ASSERT_TRUE(AddAchievementCacheBlock(kCacheAchievement, "", FloatBits(0.5f)));
    EXPECT_EQ(FileBytes(), kTwoRecords);

    Restart();
    const std::vector<AchievementRecord> records = AchievementCache_Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, kCacheScore);
    EXPECT_EQ(records[0].name, "hi");
    EXPECT_EQ(static_cast<int32_t>(records[0].value), -2);
    EXPECT_EQ(records[1].name, "");
    EXPECT_EQ(records[1].value, FloatBits(0.5f));
    EXPECT_EQ(FileBytes(), kTwoRecords);  // rewritten with the same bytes
}

TEST_F(AchievementCache, ReportsArePostedOneAtATimeAndRemovedWhenTaken)
{
    Set_AchievementSystem(true);
    CacheAchievement(kCacheAchievement, "first", FloatBits(25.0f));
    CacheAchievement(kCacheScore, "second", 700);

    UpdateAchievementCache();
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0].kind, kCacheAchievement);
    EXPECT_EQ(g_posts[0].name, "first");
    EXPECT_EQ(g_posts[0].value, 25.0);
    UpdateAchievementCache();  // still posting: nothing more goes out
    EXPECT_EQ(g_posts.size(), 1u);

    // The recorders never report an outcome, so the test sets it itself; until then the posting
    // stays open.
    Threaded_UpdateComsState(COMS_POSTED);
    UpdateAchievementCache();
    EXPECT_EQ(AchievementCache_Count(), 1);
    UpdateAchievementCache();
    ASSERT_EQ(g_posts.size(), 2u);
    EXPECT_EQ(g_posts[1].kind, kCacheScore);
    EXPECT_EQ(g_posts[1].value, 700.0);
    Threaded_UpdateComsState(COMS_POSTED);
    UpdateAchievementCache();

    // Every report taken: the file is emptied, so none comes back at the
    // next start.
    EXPECT_EQ(AchievementCache_Count(), 0);
    EXPECT_TRUE(FileBytes().empty());
    Restart();
    EXPECT_EQ(AchievementCache_Count(), 0);
}

TEST_F(AchievementCache, AFailedReportIsRetriedBehindTheOthersAfterTheDelay)
{
    Set_AchievementSystem(true);
    CacheAchievement(kCacheAchievement, "a", FloatBits(1.0f));
    CacheAchievement(kCacheAchievement, "b", FloatBits(2.0f));
    UpdateAchievementCache();
    // The failed "a" moves to the back, so the list a, b becomes b, a and "b" is the next to go
    // out.
    Threaded_UpdateComsState(COMS_FAILED);
    UpdateAchievementCache();
    EXPECT_EQ(AchievementCache_State(), COMS_WAITING);
    ASSERT_EQ(AchievementCache_Records().size(), 2u);
    EXPECT_EQ(AchievementCache_Records()[0].name, "b");
    EXPECT_EQ(AchievementCache_Records()[1].name, "a");

    // The wait outlasts exactly this many updates: one more ends it, and the post of "b" is
    // checked after a further one.
    for (int step = 0; step < kAchievementRetrySteps; ++step) UpdateAchievementCache();
    EXPECT_EQ(AchievementCache_State(), COMS_WAITING);
    EXPECT_EQ(g_posts.size(), 1u);
    UpdateAchievementCache();  // the wait is over
    UpdateAchievementCache();
    ASSERT_EQ(g_posts.size(), 2u);
    EXPECT_EQ(g_posts[1].name, "b");
}

TEST_F(AchievementCache, AnUnknownKindIsDroppedAndTheMachineWaits)
{
    Set_AchievementSystem(true);
    CacheAchievement(0, "odd", 0);
    CacheAchievement(kCacheScore, "kept", 5);
    UpdateAchievementCache();
    // The update that drops the odd record does not go on to post "kept" in the same call.
    EXPECT_TRUE(g_posts.empty());
    EXPECT_EQ(AchievementCache_State(), COMS_WAITING);
    ASSERT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(AchievementCache_Records()[0].name, "kept");
}

TEST_F(AchievementCache, WithoutAnOnlineServiceNothingIsPosted)
{
    CacheAchievement(kCacheScore, "s", 1);
    UpdateAchievementCache();
    EXPECT_TRUE(g_posts.empty());
    EXPECT_EQ(AchievementCache_State(), COMS_IDLE);
}

TEST_F(AchievementCache, HoldsAtMostTheLimit)
{
    for (int i = 0; i < kAchievementCacheMax; ++i) ASSERT_TRUE(AddAchievementCacheBlock(kCacheScore, "", 0)) << i;
    EXPECT_FALSE(AddAchievementCacheBlock(kCacheScore, "", 0));
    // The number is written out, so a change of kAchievementCacheMax fails here and not only in
    // the loop.
    EXPECT_EQ(AchievementCache_Count(), 2048);
    // Each record is 4 bytes of kind, 1 for the empty name's 0 and 4 of value. The refused record
    // must add nothing.
    EXPECT_EQ(FileBytes().size(), 2048u * 9u);
}

TEST_F(AchievementCache, AFileCutShortIsNotReadBeyondItsEnd)
{
    // The first record takes 4 + 3 + 4 = 11 bytes and the second 9, 20 in all. So 15 ends after
    // the second kind, 13 halfway through it, and 9 two bytes into the first value. A record
    // counts only when whole, and a cut one leaves those before it readable.
    const struct {
        const char* what;
        size_t length;
        size_t records;
    } cases[] = {
        {"whole", kTwoRecords.size(), 2},
        {"value cut short", kTwoRecords.size() - 1, 1},
        {"second record's kind only", 15, 1},
        {"second kind cut short", 13, 1},
        {"first record cut short", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because a reload may itself rewrite the file.
        WriteBytes(Bytes(kTwoRecords.begin(), kTwoRecords.begin() + static_cast<std::ptrdiff_t>(c.length)));
        Restart();
        EXPECT_EQ(static_cast<size_t>(AchievementCache_Count()), c.records);
    }
}

}  // namespace
