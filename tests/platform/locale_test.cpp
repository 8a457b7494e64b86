// Date texts and case mapping in the user's locale, and the stand-ins used
// when the environment names a locale that is not installed.
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "scoped_env.h"

namespace {

constexpr const char* kMissingLocale = "xx_NOWHERE.UTF-8";

TEST(Locale, DateTextsFollowThePatternAndFallBackToC)
{
    std::tm fields{};
    fields.tm_year = 100;
    fields.tm_mon = 1;
    fields.tm_mday = 29;
    fields.tm_hour = 13;
    fields.tm_min = 5;
    fields.tm_wday = 2;
    struct Case {
        const char* locale;
        bool fellBack;
    };
    for (const Case c : {Case{"C.UTF-8", false}, Case{kMissingLocale, true}}) {
        const test_support::ScopedEnv all("LC_ALL", std::string(c.locale));
        bool fellBack = !c.fellBack;
        EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S %A %B", fields, &fellBack),
                  "2000-02-29 13:05:00 Tuesday February")
            << c.locale;
        EXPECT_EQ(fellBack, c.fellBack) << c.locale;
    }
    // A text that does not fit the 1023 bytes comes back empty.
    EXPECT_EQ(platform::FormatTime(std::string(1024, 'x').c_str(), fields), "");
    EXPECT_EQ(platform::FormatTime(std::string(1023, 'x').c_str(), fields), std::string(1023, 'x'));
}

// The tables are made once a process, so this is the only test that maps
// case: under a locale that is not installed, C.UTF-8's tables stand in.
TEST(Locale, CaseMapsThroughTheStandInTables)
{
    const test_support::ScopedEnv all("LC_ALL", std::string(kMissingLocale));
    ASSERT_STREQ(platform::CaseTablesStandIn(), "C.UTF-8");
    struct Case {
        uint32_t code, upper, lower;
    };
    const Case cases[] = {
        {'a', 'A', 'a'},
        {'Z', 'Z', 'z'},
        {0xE9, 0xC9, 0xE9},      // e acute
        {0x3A3, 0x3A3, 0x3C3},   // capital sigma
        {0x5D0, 0x5D0, 0x5D0},   // alef: no case
        {'7', '7', '7'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ToUpperCase(c.code), c.upper) << c.code;
        EXPECT_EQ(platform::ToLowerCase(c.code), c.lower) << c.code;
    }
}

}  // namespace
