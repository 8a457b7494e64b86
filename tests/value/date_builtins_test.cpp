// The date built-ins through the function table: every name of the group in
// its order, the table of dates worked out by Python's datetime
// (tests/value/gen/gen_dates.py: leap days, month ends, 1900, 2038, 2100,
// local zones with and without daylight saving), and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "date_builtin_names.h"
#include "code/error.h"
#include "code/function_table.h"
#include "platform/os.h"
#include "real_value.h"
#include "recording_console.h"
#include "registration_check.h"
#include "scoped_env.h"
#include "value/builtins_date.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

using test_support::ScopedEnv;

// POSIX rules, applied to every year, so the machine's zone files play no part.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// POSIX offsets count westwards, so -10 means ten hours ahead of UTC. Summer time runs from the
// first Sunday in October to the first Sunday in April at 03:00, so it spans New Year and January
// dates carry the daylight offset, the reverse of New York.
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
// Five and a half hours ahead of UTC with no daylight part, so a conversion that handles whole
// hours alone shows up here.
constexpr const char* kIndia = "IST-5:30";

// A date made from whole seconds since 1970, the way the built-ins make them.
double FromSeconds(double t) { return (t + 0.5) / 86400 + 25569; }

// The fixture is itself the console: it inherits RecordingConsole and routes rel_csol to itself,
// so a test can ask Contains() about text the built-ins wrote. Each test starts from a function
// table holding the date group and from UTC. Errors that would end the process are recorded as
// exit statuses instead.
class DateBuiltins : public ::testing::Test, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        // Emptying the table first makes the date group start at index 0. The name test relies on
        // this twice: it compares the_numb with the size of its list and uses the list index as
        // the table index.
        FINALIZE_Code_Function();
        InitDateFunctions();
        // With std::exit in this place, a reported error would end the whole test program. The
        // recorder returns, so a test can go on and look at the status.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        // The list of statuses is reached through a function and outlives the fixture, so entries
        // from an earlier test must go before this one checks for none.
        test_support::ExitStatuses().clear();
        Zone("utc");
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so they are set back by hand. The environment and the
        // console route are not handled here: their guard members undo them on destruction, which
        // comes after TearDown.
        FINALIZE_Code_Function();
        g_bLocalTime = true;
        g_pfnErrorExit = std::exit;
        g_fNoErrorWindow = false;
        aborterror = false;
        Code_Error_Occured = false;
    }

    // Selects one of the generator's zones: UTC, or local time under a rule.
    void Zone(const std::string& zone)
    {
        // "utc" installs the New York rule too. With g_bLocalTime false the rule must have no
        // effect, so a built-in that used local time by mistake would be four or five hours off
        // instead of agreeing by chance. A name other than ny, utc or syd falls through to the
        // Indian rule.
        const char* rule = zone == "ny" || zone == "utc" ? kNewYork : zone == "syd" ? kSydney : kIndia;
        setenv("TZ", rule, 1);
        // setenv changes the environment but not the zone data the C library has already read.
        // Without tzset, a conversion such as localtime_r may go on using the previous rule.
        tzset();
        g_bLocalTime = zone != "utc";
    }

    // Finds the built-in by name and runs it on real-number arguments. The caller owns the result:
    // one that holds a string has to go through FREE_RValue, as Text does.
    static RValue Call(const char* name, std::initializer_list<double> numbers)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers));
    }
    // The kind check is not fatal: after a mismatch val is still returned, so the caller's own
    // comparison runs as well and the log shows both.
    static double Number(const char* name, std::initializer_list<double> numbers)
    {
        RValue result = Call(name, numbers);
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL) << name;
        return result.val;
    }
    // pRefString is read only once the kind is known to be a string. A wrong kind or a null
    // pointer gives an empty text, so the caller's comparison still runs.
    static std::string Text(const char* name, double date)
    {
        RValue result = Call(name, {date});
        EXPECT_EQ(KIND_RValue(&result), VALUE_STRING) << name;
        std::string text = KIND_RValue(&result) == VALUE_STRING && result.pRefString != nullptr
                               ? result.pRefString->get()
                               : "";
        // The text was copied into a std::string above, so releasing the reference here cannot
        // leave the returned value pointing at freed characters.
        FREE_RValue(&result);
        return text;
    }

    // Declared first, so it runs last: the library rereads the restored TZ.
    struct ZoneReset {
        ~ZoneReset() { tzset(); }
    } m_zoneReset;
    // Zone overwrites TZ through setenv each time it is called. This guard puts the earlier value
    // back, and being declared after m_zoneReset it is destroyed before it.
    ScopedEnv m_tz{"TZ", std::nullopt};
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the machine's language
    // settings cannot reach code that takes its locale from the environment. The text lines of the
    // table are compared character by character.
    ScopedEnv m_locale{"LC_ALL", "C"};
    // Members are built after the base classes and destroyed before them, so the console behind
    // *this is complete for as long as the route is in place.
    test_support::ConsoleRoute m_release{rel_csol, *this};
};

TEST_F(DateBuiltins, EveryNameResolvesInOrderAndRuns)
{
    const auto& entries = kDateBuiltinNames;
    // Fatal on purpose: the loop below takes i as the position in the function table, which makes
    // no sense if the sizes differ.
    ASSERT_EQ(the_numb, static_cast<int>(std::size(entries)));
    // Fields of 2016-02-29 12:00:00 for the six- and three-argument names;
    // 2015-06-01 13:45:10 UTC and a count of 2 for the others.
    const std::vector<double> fields = {2016, 2, 29, 12, 0, 0}, dates = {FromSeconds(1433166310), 2};
    for (size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].first);
        const int argCount = entries[i].second;
        TRoutine routine = nullptr;
        // A fatal failure inside a helper returns from the helper alone. This wrapper stops the
        // test as well, before routine is used.
        ASSERT_NO_FATAL_FAILURE(
                test_support::ExpectRecord(static_cast<int>(i), entries[i].first, argCount, 0, &routine));
        ASSERT_NE(routine, nullptr);
        std::vector<RValue> values;
        // Arguments are taken from the front of the sample. A three-argument name gets 2016, 2,
        // 29, and a two-argument name gets the 2015 date and then 2, which serves as a count for
        // date_inc_day and as a second date, day 2 of the calendar, for date_day_span.
        const std::vector<double>& sample = argCount >= 3 ? fields : dates;
        for (int a = 0; a < argCount; ++a) values.push_back(Real(sample[a]));
        RValue result = Real(-7);
        routine(result, nullptr, nullptr, argCount, values.data());
        EXPECT_TRUE(KIND_RValue(&result) == VALUE_REAL || KIND_RValue(&result) == VALUE_STRING);
        // Some names of the group return text, so the result may hold a string reference that has
        // to be released on each round.
        FREE_RValue(&result);
    }
    // The loop has also run date_set_timezone, which writes this flag, so it is put back to UTC.
    g_bLocalTime = false;
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

// Every line of the table that Python's datetime wrote.
TEST_F(DateBuiltins, AgreeWithPythonsCalendar)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/dates.txt");
    ASSERT_TRUE(in) << "tests/value/data/dates.txt";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # carry no case and do not add to the count checked
        // at the end.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        // Cells are separated by tabs alone, so date texts may contain spaces. An increment line
        // has five cells: inc, the unit, the date, the count and the wanted date.
        for (std::string cell; std::getline(split, cell, '\t');) f.push_back(cell);
        SCOPED_TRACE(line);
        // at() throws on a line with too few cells, which ends the test as a failure instead of
        // reading past the vector.
        const auto n = [&](size_t i) { return std::strtod(f.at(i).c_str(), nullptr); };
        const std::string& kind = f.at(0);
        if (kind == "inc") {
            // Increment lines name no zone. The flag is set directly, because a TZ rule left by an
            // earlier line does not matter in UTC.
            g_bLocalTime = false;
            const std::string name = "date_inc_" + f[1];
            EXPECT_EQ(Number(name.c_str(), {n(2), n(3)}), n(4));
        } else if (kind == "create") {
            Zone(f[1]);
            // Doubles are compared exactly here, so the table has to give its dates with enough
            // digits to read back as the same double.
            EXPECT_EQ(Number("date_create_datetime", {n(2), n(3), n(4), n(5), n(6), n(7)}), n(8));
        } else if (kind == "create_date") {
            Zone(f[1]);
            EXPECT_EQ(Number("date_create_date", {n(2), n(3), n(4)}), n(5));
        } else if (kind == "create_time") {
            Zone(f[1]);
            EXPECT_EQ(Number("date_create_time", {n(2), n(3), n(4)}), n(5));
        } else if (kind == "fields") {
            Zone(f[1]);
            // The order must match the cells of the line: reader r is compared with cell 3 + r, so
            // the fifteen names use cells 3 to 17 and date_get_week, at r = 8, is checked against
            // cell 11.
            const char* readers[] = {"date_get_year", "date_get_month", "date_get_day", "date_get_hour",
                                     "date_get_minute", "date_get_second", "date_get_weekday",
                                     "date_get_day_of_year", "date_get_week", "date_get_hour_of_year",
                                     "date_get_minute_of_year", "date_get_second_of_year", "date_days_in_month",
                                     "date_days_in_year", "date_leap_year"};
            for (size_t r = 0; r < std::size(readers); ++r) EXPECT_EQ(Number(readers[r], {n(2)}), n(3 + r)) << readers[r];
        } else if (kind == "text") {
            Zone(f[1]);
            EXPECT_EQ(Text("date_datetime_string", n(2)), f.at(3));
            EXPECT_EQ(Text("date_date_string", n(2)), f.at(4));
            EXPECT_EQ(Text("date_time_string", n(2)), f.at(5));
        } else {
            ADD_FAILURE() << "unknown line kind";
        }
        ++checked;
    }
    // A table with nothing but comments would otherwise pass without testing anything.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

// Seconds past 2^31 (2038-01-19 03:14:08 UTC) and 2^32 are ordinary moments.
TEST_F(DateBuiltins, MomentsPastThe32BitSecondsAreRight)
{
    const double at2038 = Number("date_create_datetime", {2038, 1, 19, 3, 14, 8});
    // 2147483648.5 / 86400 + 25569 is about 50424.1348. The fraction is 03:14:08 plus the half
    // second that keeps rounding from slipping into the second before.
    EXPECT_EQ(at2038, FromSeconds(2147483648.0));
    // The step starts on the last second a signed 32-bit count can hold, 2^31 - 1, so the addition
    // itself crosses the limit.
    EXPECT_EQ(Number("date_inc_second", {FromSeconds(2147483647.0), 1}), at2038);
    EXPECT_EQ(Number("date_get_year", {at2038}), 2038);
    EXPECT_EQ(Number("date_get_second", {at2038}), 8);
    const double at2106 = Number("date_create_datetime", {2106, 2, 7, 6, 28, 16});
    EXPECT_EQ(at2106, FromSeconds(4294967296.0));
    // A count cut to 32 bits would wrap from 2^32 to 0, midnight on 1 January 1970, and give
    // minute 0 instead of 28.
    EXPECT_EQ(Number("date_get_minute", {at2106}), 28);
    EXPECT_EQ(Number("date_valid_date", {2040, 2, 29}), 1);
}

TEST_F(DateBuiltins, ValidationSpansAndComparisons)
{
    struct Valid {
        const char* name;
        // An initializer_list refers to numbers stored elsewhere. Brace initialisation of the
        // local array keeps them alive as long as valid itself, but a copy of an entry must not
        // outlive it.
        std::initializer_list<double> args;
        double expected;
    };
    const Valid valid[] = {
        {"date_valid_date", {2016, 2, 29}, 1}, {"date_valid_date", {2015, 2, 29}, 0},
        {"date_valid_date", {1969, 1, 1}, 0},  {"date_valid_date", {2100, 2, 29}, 0},
        {"date_valid_date", {2000, 2, 29}, 1}, {"date_valid_date", {2015, 4, 31}, 0},
        {"date_valid_date", {2015, 13, 1}, 0}, {"date_valid_date", {2015, 1, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},    {"date_valid_time", {-1, 0, 0}, 0},
        {"date_valid_time", {23, 59, 59}, 1},  {"date_valid_time", {0, 60, 0}, 0},
        {"date_valid_datetime", {2015, 6, 1, 13, 45, 10}, 1}, {"date_valid_datetime", {2015, 6, 1, 13, 45, 60}, 0},
    };
    for (const Valid& v : valid) EXPECT_EQ(Number(v.name, v.args), v.expected) << v.name;

    // 2015-06-01 10:00 and 2015-06-03 09:00 UTC.
    const double earlier = FromSeconds(1433152800), later = FromSeconds(1433322000);
    EXPECT_EQ(Number("date_day_span", {earlier, later}), Number("date_day_span", {later, earlier}));
    EXPECT_NEAR(Number("date_hour_span", {earlier, later}), 47.0, 1e-6);
    EXPECT_DOUBLE_EQ(Number("date_week_span", {earlier, later}), (later - earlier) / 7);
    // 0.3 of a day is 7 hours 12 minutes, so the second moment is 17:12 on the same day and the
    // dates compare equal.
    EXPECT_EQ(Number("date_compare_date", {earlier, earlier + 0.3}), 0);
    EXPECT_EQ(Number("date_compare_date", {earlier, later}), -1);
    // 10:00 is after 09:00, so the answer is 1 although the first moment lies two calendar days
    // earlier.
    EXPECT_EQ(Number("date_compare_time", {earlier, later}), 1);
    EXPECT_EQ(Number("date_compare_datetime", {later, earlier}), 1);
    EXPECT_EQ(Number("date_compare_datetime", {earlier, earlier}), 0);
    // 1433152800 / 86400 + 25569 is about 42156.4167, and the time of day is dropped.
    EXPECT_EQ(Number("date_date_of", {earlier}), 42156);
    // The fraction keeps the sign of the date. Rounding down instead of towards zero would give
    // 0.75.
    EXPECT_DOUBLE_EQ(Number("date_time_of", {-1.25}), -0.25);
}

// The calendar helpers that other modules call, against values from
// Python's calendar (tests/value/gen/gen_date_helpers.py).
TEST_F(DateBuiltins, CalendarHelpersAgreeWithPythonsCalendar)
{
    // Negative years follow the same divisibility rule: -4 and -400 are leap years, -100 is not.
    const struct {
        int year, leap;
    } kLeapYears[] = {
        {1900, 0}, {1970, 0}, {1972, 1}, {2000, 1}, {2015, 0},
        {2016, 1}, {2100, 0}, {2400, 1}, {0, 1}, {-1, 0},
        {-4, 1}, {-100, 0}, {-400, 1},
    };
    for (const auto& c : kLeapYears) EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;

    const struct {
        int day, month, year, valid;
    } kValidDates[] = {
        {29, 2, 2016, 1}, {29, 2, 2015, 0}, {29, 2, 2000, 1}, {29, 2, 2100, 0},
        {1, 1, 1969, 0}, {1, 1, 1970, 1}, {31, 12, 1970, 1}, {31, 4, 2020, 0},
        {30, 4, 2020, 1}, {0, 1, 2020, 0}, {32, 1, 2020, 0}, {1, 0, 2020, 0},
        {1, 13, 2020, 0}, {-1, 1, 2020, 0}, {1, 1, -5, 0},
    };
    for (const auto& c : kValidDates)
        EXPECT_EQ(date_is_valid(c.day, c.month, c.year), c.valid) << c.day << "/" << c.month << "/" << c.year;

    // 1 March 2016 follows 31 + 29 = 60 days, so 60 * 86400 + 30 = 5184030. In 2015 it follows 59
    // days, which gives 5097630.
    const struct {
        int year, month, day, hour, minute, second, want;
    } kSecondsOfYear[] = {
        {2016, 1, 1, 0, 0, 30, 30}, {2016, 3, 1, 0, 0, 30, 5184030},
        {2015, 3, 1, 0, 0, 30, 5097630}, {2015, 12, 31, 23, 59, 59, 31535999},
        {2016, 12, 31, 23, 59, 59, 31622399}, {1, 1, 1, 0, 0, 0, 0},
        {1969, 7, 20, 20, 17, 40, 17353060}, {9999, 12, 31, 0, 0, 0, 31449600},
    };
    for (const auto& c : kSecondsOfYear)
        EXPECT_EQ(GetSecondOfYear(c.year, c.month, c.day, c.hour, c.minute, c.second), c.want)
            << c.year << "-" << c.month;
    EXPECT_EQ(GetSecondOfYear(-1, 3, 1, 0, 0, 0), 0);

    // From 1970 on: calendar.timegm wrapped to 32 bits; before 1970 the
    // years add nothing.
    const struct {
        int year, month, day, hour, minute, second, want;
    } kTimegm[] = {
        {1970, 1, 1, 0, 0, 0, 0}, {1970, 1, 2, 0, 0, 0, 86400},
        {2000, 2, 29, 12, 30, 15, 951827415}, {2015, 6, 1, 13, 45, 10, 1433166310},
        {2038, 1, 19, 3, 14, 7, 2147483647}, {2038, 1, 19, 3, 14, 8, -2147483648},
        {2106, 2, 7, 6, 28, 16, 0}, {2020, 1, 0, 25, 0, 0, 1577840400},
        {1969, 12, 31, 23, 59, 59, 31535999}, {1968, 3, 1, 0, 0, 0, 5184000},
        {1900, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : kTimegm) {
        std::tm fields{};
        // std::tm counts years from 1900 and months from 0, while the table uses calendar numbers.
        fields.tm_year = c.year - 1900;
        fields.tm_mon = c.month - 1;
        fields.tm_mday = c.day;
        fields.tm_hour = c.hour;
        fields.tm_min = c.minute;
        fields.tm_sec = c.second;
        EXPECT_EQ(_qxtimegm(&fields), c.want) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(DateBuiltins, TimeZoneChoice)
{
    EXPECT_EQ(Number("date_set_timezone", {1}), 0);
    EXPECT_EQ(Number("date_get_timezone", {}), 1);
    EXPECT_FALSE(g_bLocalTime);
    // 0 selects local time and 1 selects UTC. The value is ignored here, but Number still checks
    // that a real number came back.
    Number("date_set_timezone", {0});
    EXPECT_EQ(Number("date_get_timezone", {}), 0);
    // 2015-06-01 13:45:10 UTC is 09:45:10 in New York's summer.
    EXPECT_EQ(Number("date_get_hour", {FromSeconds(1433166310)}), 9);
}

TEST_F(DateBuiltins, DatesThatCannotBeBrokenDownGiveTheFailureValues)
{
    // Besides the huge values and NaN, 3e6 days lands beyond the year 10000 and -7e5 days before
    // the year 1, so plain finite numbers outside the span of dates are covered too.
    for (double bad : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 3e6, -7e5}) {
        SCOPED_TRACE(bad);
        // These readers answer -1, which cannot be mistaken for a real hour, minute or second,
        // where 0 is an ordinary value.
        for (const char* name : {"date_get_year", "date_get_month", "date_get_week", "date_get_day", "date_get_hour",
                                 "date_get_minute", "date_get_second", "date_get_weekday"})
            EXPECT_EQ(Number(name, {bad}), -1) << name;
        for (const char* name : {"date_get_day_of_year", "date_get_hour_of_year", "date_get_minute_of_year",
                                 "date_get_second_of_year", "date_days_in_month", "date_leap_year", "date_is_today"})
            EXPECT_EQ(Number(name, {bad}), 0) << name;
        EXPECT_EQ(Number("date_days_in_year", {bad}), 365);
        EXPECT_EQ(Number("date_inc_day", {bad, 1}), -1);
        EXPECT_EQ(Text("date_datetime_string", bad), "invalid time");
        EXPECT_EQ(Text("date_time_string", bad), "invalid time");
    }
    // A count that leaves the span of dates.
    EXPECT_EQ(Number("date_inc_year", {FromSeconds(0), 2147483647}), -1);
    // Failure values are returned quietly, unlike the creation failure in the next test, which
    // goes through the error exit.
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

TEST_F(DateBuiltins, AMomentThatCannotBeFormedIsReported)
{
    // The failed conversion leaves -1 seconds, which then passes through the usual formula: -0.5 /
    // 86400 + 25569, just under 25569.
    EXPECT_EQ(Number("date_create_datetime", {2147483647, 1, 1, 0, 0, 0}), FromSeconds(-1));
    EXPECT_TRUE(Contains("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect"));
    EXPECT_FALSE(test_support::ExitStatuses().empty());
}

TEST_F(DateBuiltins, TheCurrentMomentAndToday)
{
    // The clock may tick between the calls, so it is read on both sides and each result has to
    // fall between the two, ends included. date_current_date and date_current_time are held to the
    // same window, so both return the full moment and not just a part of it.
    const int64_t before = platform::WallClockSeconds();
    const double now = Number("date_current_datetime", {});
    const double date = Number("date_current_date", {});
    const double time = Number("date_current_time", {});
    const int64_t after = platform::WallClockSeconds();
    for (double d : {now, date, time}) {
        EXPECT_GE(d, FromSeconds(static_cast<double>(before)));
        EXPECT_LE(d, FromSeconds(static_cast<double>(after)));
    }
    EXPECT_EQ(Number("date_is_today", {now}), 1);
    EXPECT_EQ(Number("date_is_today", {now - 1}), 0);
    // In a span that contains a leap day, 366 days later is the same day and month of the next
    // year, so the year has to be part of the comparison.
    EXPECT_EQ(Number("date_is_today", {now + 366}), 0);
    std::tm fields{};
    ASSERT_TRUE(CurrentTimeToTM(&fields));
    EXPECT_EQ(fields.tm_year + 1900, Number("date_get_year", {Number("date_current_datetime", {})}));
}

}  // namespace
