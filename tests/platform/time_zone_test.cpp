// Moments and broken-down fields in UTC and in a real zone's rules, checked
// against values worked out outside the runner (the calendar module of
// Python and the system's date command).
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <ctime>
#include <optional>
#include <string>

#include "scoped_env.h"

namespace {

std::tm Fields(int year, int month, int day, int hour, int minute, int second, int isdst = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = isdst;
    return fields;
}

TEST(TimeZone, UtcFieldsAndSecondsConvertBothWays)
{
    struct Case {
        std::tm fields;
        int64_t seconds;
    };
    const Case cases[] = {
        {Fields(2000, 1, 1, 0, 0, 0), 946684800},
        {Fields(2000, 1, 32, 0, 0, 0), 949363200},  // rolls over into February
        {Fields(1969, 12, 31, 23, 59, 59), -1},     // the library's failure value, yet a moment
        {Fields(1, 1, 1, 0, 0, 0), -62135596800},
    };
    for (const Case& c : cases) {
        int64_t seconds = 0;
        ASSERT_TRUE(platform::TimeFromFields(c.fields, platform::TimeZone::Utc, &seconds)) << c.seconds;
        EXPECT_EQ(seconds, c.seconds);
    }
    std::tm out{};
    ASSERT_TRUE(platform::BreakDownTime(946684800, platform::TimeZone::Utc, &out));
    EXPECT_EQ(out.tm_year, 100);
    EXPECT_EQ(out.tm_yday, 0);
    EXPECT_EQ(out.tm_wday, 6);  // a Saturday

    int64_t seconds = 0;
    std::tm tooLate = Fields(2000, 1, 1, 0, 0, 0);
    tooLate.tm_year = INT_MAX;
    tooLate.tm_mon = 12;  // carries the year past what a field holds
    EXPECT_FALSE(platform::TimeFromFields(tooLate, platform::TimeZone::Utc, &seconds));
    EXPECT_FALSE(platform::BreakDownTime(INT64_MAX, platform::TimeZone::Utc, &out));
}

TEST(TimeZone, LocalTimeFollowsTheZonesDaylightSaving)
{
    if (::access("/usr/share/zoneinfo/America/New_York", R_OK) != 0)
        GTEST_SKIP() << "this machine has no zoneinfo for America/New_York";
    struct Reset {
        ~Reset() { tzset(); }
    } reset;
    const test_support::ScopedEnv zone("TZ", std::string("America/New_York"));
    tzset();

    // The spring change of 2021: 01:59:59 EST is followed by 03:00:00 EDT.
    std::tm out{};
    ASSERT_TRUE(platform::BreakDownTime(1615705199, platform::TimeZone::Local, &out));
    EXPECT_EQ(out.tm_hour, 1);
    EXPECT_EQ(out.tm_isdst, 0);
    ASSERT_TRUE(platform::BreakDownTime(1615705200, platform::TimeZone::Local, &out));
    EXPECT_EQ(out.tm_hour, 3);
    EXPECT_EQ(out.tm_isdst, 1);

    struct Case {
        std::tm fields;
        int64_t seconds;
    };
    const Case cases[] = {
        {Fields(2021, 7, 1, 12, 0, 0, -1), 1625155200},   // summer: EDT, the zone decides
        {Fields(2021, 1, 15, 12, 0, 0, -1), 1610730000},  // winter: EST
        // 01:30 on the autumn change happens twice; the flag picks one.
        {Fields(2021, 11, 7, 1, 30, 0, 1), 1636263000},
        {Fields(2021, 11, 7, 1, 30, 0, 0), 1636266600},
    };
    for (const Case& c : cases) {
        int64_t seconds = 0;
        ASSERT_TRUE(platform::TimeFromFields(c.fields, platform::TimeZone::Local, &seconds)) << c.seconds;
        EXPECT_EQ(seconds, c.seconds);
    }
}

}  // namespace
