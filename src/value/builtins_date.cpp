// The date and time built-ins and their registration group.
#include "value/builtins_date.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "platform/locale.h"
#include "platform/os.h"
#include "platform/time_zone.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

bool g_bLocalTime = true;

namespace {

constexpr double kUnixEpochDate = 25569.0;  // 1970-01-01 00:00 UTC as a date
constexpr double kSecondsPerDay = 86400.0;
// The span of seconds that converts both ways: 0001-01-01 00:00:00 UTC to
// 9999-12-31 23:59:59 UTC. A double date still resolves well under a
// second at either end.
constexpr int64_t kFirstSecond = -62135596800;
constexpr int64_t kLastSecond = 253402300799;

double DateFromSeconds(int64_t t)
{
    return (static_cast<double>(t) + 0.5) / kSecondsPerDay + kUnixEpochDate;
}

// The whole second that holds the date. Dates are made in the middle of
// their second, so taking the floor gives that second back on both sides
// of 1970 (cutting toward zero would give the next one before 1970).
bool SecondsFromDate(double date, int64_t* t)
{
    const double seconds = std::floor((date - kUnixEpochDate) * kSecondsPerDay);
    if (!(seconds >= static_cast<double>(kFirstSecond) && seconds <= static_cast<double>(kLastSecond))) return false;
    *t = static_cast<int64_t>(seconds);
    return true;
}

platform::TimeZone Zone(bool local)
{
    return local ? platform::TimeZone::Local : platform::TimeZone::Utc;
}

bool BreakSeconds(int64_t t, bool local, std::tm* out)
{
    return platform::BreakDownTime(t, Zone(local), out);
}

// The date broken into fields, local or UTC as the time-zone choice says.
bool DateFields(double date, std::tm* out)
{
    int64_t t = 0;
    return SecondsFromDate(date, &t) && BreakSeconds(t, g_bLocalTime, out);
}

// Fields to seconds, local (daylight saving decided by the system) or UTC;
// fields out of range roll over into the next larger field.
bool SecondsFromFields(const std::tm& fields, bool local, int64_t* t)
{
    int64_t seconds = 0;
    if (!platform::TimeFromFields(fields, Zone(local), &seconds)) return false;
    if (seconds < kFirstSecond || seconds > kLastSecond) return false;
    *t = seconds;
    return true;
}

// An int field plus a count, when the sum still fits a field.
bool AddToField(int* field, int64_t count)
{
    const int64_t sum = static_cast<int64_t>(*field) + count;
    if (sum < INT32_MIN || sum > INT32_MAX) return false;
    *field = static_cast<int>(sum);
    return true;
}

bool IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

// Days of a month numbered 1 to 12.
int DaysInMonth(int month, int64_t year)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The days of the first `months` months of year (at most the twelve).
int64_t DaysBeforeMonth(int64_t months, int64_t year)
{
    int64_t days = 0;
    for (int month = 1; month <= months && month <= 12; ++month) days += DaysInMonth(month, year);
    return days;
}

// The count wrapped to 32 bits, as 32-bit arithmetic leaves it.
int Wrap32(int64_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

// Leap years from 1 to year (year >= 0).
int64_t LeapYearsThrough(int64_t year)
{
    return year / 4 - year / 100 + year / 400;
}

bool ValidTime(int hour, int minute, int second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// A date from broken-down fields in the selected zone. A moment that cannot
// be formed is reported, and the date is formed from -1 as before.
double CreateDate(int64_t yearsSince1900, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    int64_t t = -1;
    const bool inRange = yearsSince1900 >= INT32_MIN && yearsSince1900 <= INT32_MAX;
    if (inRange) {
        fields.tm_year = static_cast<int>(yearsSince1900);
        fields.tm_mon = static_cast<int>(static_cast<int64_t>(month) - 1);
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        fields.tm_isdst = -1;
    }
    if (!inRange || month == INT32_MIN || !SecondsFromFields(fields, g_bLocalTime, &t)) {
        QXError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        t = -1;
    }
    return DateFromSeconds(t);
}

// The 1-based day of the year of broken-down fields.
int DayOfYear(const std::tm& fields) { return fields.tm_yday + 1; }

int64_t Year(const std::tm& fields) { return static_cast<int64_t>(fields.tm_year) + 1900; }

// Seconds since 1 January 00:00 of the fields' year (a broken-down date
// lies in the years 1 to 9999).
int SecondOfYear(const std::tm& fields)
{
    return GetSecondOfYear(static_cast<int>(Year(fields)), fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                           fields.tm_min, fields.tm_sec);
}

// The date's text by a strftime pattern in the user's locale (the
// environment's LC_* and LANG), without touching the process locale, which
// other threads read.
void SetDateText(RValue& result, double date, const char* pattern)
{
    std::tm fields{};
    if (!DateFields(date, &fields)) {
        Builtin_SetString(&result, "invalid time");
        return;
    }
    bool fellBack = false;
    const std::string text = platform::FormatTime(pattern, fields, &fellBack);
    static bool s_told = false;
    if (fellBack && !s_told) {
        dbg_csol->Output("%s\n", "date texts: the environment names no usable locale; using \"C\"");
        s_told = true;
    }
    Builtin_SetString(&result, text.c_str());
}

// ---------------------------------------------------------------------------
// The current moment

void F_DateCurrentDateTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, DateFromSeconds(platform::WallClockSeconds()));
}

// ---------------------------------------------------------------------------
// Building and validating

void F_DateCreateDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int year = QXGetInt32(args, 0);
    // Years before 1900 are taken as 1900.
    const int64_t since1900 = year < 1900 ? 0 : static_cast<int64_t>(year) - 1900;
    Builtin_SetReal(&result, CreateDate(since1900, QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                                        QXGetInt32(args, 4), QXGetInt32(args, 5)));
}

void F_DateCreateDate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int64_t since1900 = static_cast<int64_t>(QXGetInt32(args, 0)) - 1900;
    Builtin_SetReal(&result, CreateDate(since1900, QXGetInt32(args, 1), QXGetInt32(args, 2), 0, 0, 0));
}

// A time of day alone is that time on day 0 of the calendar, 1899-12-30,
// in the selected zone: its whole days are 0 (in UTC) and its fraction is
// the time, so date_time_of and date_compare_time read it as expected.
void F_DateCreateTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, CreateDate(-1, 12, 30, QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_DateValidDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int year = QXGetInt32(args, 0), month = QXGetInt32(args, 1), day = QXGetInt32(args, 2);
    const bool valid = date_is_valid(day, month, year) != 0 &&
                       ValidTime(QXGetInt32(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5));
    Builtin_SetBool(&result, valid);
}

void F_DateValidDate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int year = QXGetInt32(args, 0), month = QXGetInt32(args, 1), day = QXGetInt32(args, 2);
    Builtin_SetBool(&result, date_is_valid(day, month, year) != 0);
}

void F_DateValidTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, ValidTime(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

// ---------------------------------------------------------------------------
// Adding to a field, in UTC

enum class Field { Year, Month, Day, Hour, Minute, Second };

void IncrementDate(RValue& result, RValue* args, Field field, int64_t per)
{
    const double date = QXGetReal(args, 0);
    const int64_t count = static_cast<int64_t>(QXGetInt32(args, 1)) * per;
    int64_t t = 0;
    std::tm fields{};
    bool ok = SecondsFromDate(date, &t) && BreakSeconds(t, false, &fields);
    if (ok) {
        int* target = nullptr;
        switch (field) {
            case Field::Year: target = &fields.tm_year; break;
            case Field::Month: target = &fields.tm_mon; break;
            case Field::Day: target = &fields.tm_mday; break;
            case Field::Hour: target = &fields.tm_hour; break;
            case Field::Minute: target = &fields.tm_min; break;
            case Field::Second: target = &fields.tm_sec; break;
        }
        fields.tm_isdst = 0;
        ok = AddToField(target, count) && SecondsFromFields(fields, false, &t);
    }
    Builtin_SetReal(&result, ok ? DateFromSeconds(t) : -1.0);
}

#define DATE_INC(body, field, per) \
    void body(RValue& result, CInstance*, CInstance*, int, RValue* args) { IncrementDate(result, args, field, per); }

DATE_INC(F_DateIncYear, Field::Year, 1)
DATE_INC(F_DateIncMonth, Field::Month, 1)
DATE_INC(F_DateIncWeek, Field::Day, 7)
DATE_INC(F_DateIncDay, Field::Day, 1)
DATE_INC(F_DateIncHour, Field::Hour, 1)
DATE_INC(F_DateIncMinute, Field::Minute, 1)
DATE_INC(F_DateIncSecond, Field::Second, 1)

#undef DATE_INC

// ---------------------------------------------------------------------------
// Reading fields, local or UTC

// A reader: the value read from the date's fields, or the failure value.
#define DATE_GET(body, failure, expression)                                         \
    void body(RValue& result, CInstance*, CInstance*, int, RValue* args)            \
    {                                                                               \
        std::tm fields{};                                                           \
        const bool ok = DateFields(QXGetReal(args, 0), &fields);                    \
        Builtin_SetReal(&result, ok ? static_cast<double>(expression) : (failure)); \
    }

DATE_GET(F_DateGetYear, -1.0, Year(fields))
DATE_GET(F_DateGetMonth, -1.0, fields.tm_mon + 1)
// 1 to 6 January are week 0, 7 January starts week 1.
DATE_GET(F_DateGetWeek, -1.0, DayOfYear(fields) / 7)
DATE_GET(F_DateGetDay, -1.0, fields.tm_mday)
DATE_GET(F_DateGetHour, -1.0, fields.tm_hour)
DATE_GET(F_DateGetMinute, -1.0, fields.tm_min)
DATE_GET(F_DateGetSecond, -1.0, fields.tm_sec)
DATE_GET(F_DateGetWeekday, -1.0, fields.tm_wday)
DATE_GET(F_DateGetDayOfYear, 0.0, DayOfYear(fields))
DATE_GET(F_DateGetHourOfYear, 0.0, SecondOfYear(fields) / 3600)
DATE_GET(F_DateGetMinuteOfYear, 0.0, SecondOfYear(fields) / 60)
DATE_GET(F_DateGetSecondOfYear, 0.0, SecondOfYear(fields))
DATE_GET(F_DateDaysInMonth, 0.0, DaysInMonth(fields.tm_mon + 1, Year(fields)))
DATE_GET(F_DateDaysInYear, 365.0, IsLeapYear(Year(fields)) ? 366 : 365)
DATE_GET(F_DateLeapYear, 0.0, IsLeapYear(Year(fields)) ? 1 : 0)

#undef DATE_GET

// ---------------------------------------------------------------------------
// Spans and comparisons

#define DATE_SPAN(body, factor)                                                                \
    void body(RValue& result, CInstance*, CInstance*, int, RValue* args)                       \
    {                                                                                          \
        Builtin_SetReal(&result, std::fabs(QXGetReal(args, 0) - QXGetReal(args, 1)) * (factor)); \
    }

DATE_SPAN(F_DateYearSpan, 0.0027378507871321013)
DATE_SPAN(F_DateMonthSpan, 0.03285420944558522)
DATE_SPAN(F_DateWeekSpan, 0.14285714285714285)
DATE_SPAN(F_DateDaySpan, 1.0)
DATE_SPAN(F_DateHourSpan, 24.0)
DATE_SPAN(F_DateMinuteSpan, 1440.0)
DATE_SPAN(F_DateSecondSpan, 86400.0)

#undef DATE_SPAN

double Compare(double a, double b)
{
    if (a == b) return 0.0;
    return a > b ? 1.0 : -1.0;
}

// The time of day of a date, with the date's sign.
double TimePart(double date)
{
    double whole = 0.0;
    return std::modf(date, &whole);
}

void F_DateCompareDateTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Compare(QXGetReal(args, 0), QXGetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Compare(QXGetInt32(args, 0), QXGetInt32(args, 1)));
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Compare(TimePart(QXGetReal(args, 0)), TimePart(QXGetReal(args, 1))));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, QXGetInt32(args, 0));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, TimePart(QXGetReal(args, 0)));
}

// ---------------------------------------------------------------------------
// Texts, today, the time zone

void F_DateDateTimeString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetDateText(result, QXGetReal(args, 0), "%c");
}

void F_DateDateString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetDateText(result, QXGetReal(args, 0), "%x");
}

void F_DateTimeString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetDateText(result, QXGetReal(args, 0), "%X");
}

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::tm fields{}, now{};
    const bool today = DateFields(QXGetReal(args, 0), &fields) && CurrentTimeToTM(&now) &&
                       fields.tm_year == now.tm_year && fields.tm_mon == now.tm_mon && fields.tm_yday == now.tm_yday;
    Builtin_SetBool(&result, today);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    g_bLocalTime = QXGetInt32(args, 0) == 0;
    Builtin_SetReal(&result, 0.0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_bLocalTime ? 0.0 : 1.0);
}

}  // namespace

int is_leap_year(int year)
{
    return IsLeapYear(year) ? 1 : 0;
}

int date_is_valid(int day, int month, int year)
{
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year) ? 1 : 0;
}

int GetSecondOfYear(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 0) return 0;
    const int64_t days = DaysBeforeMonth(int64_t{month} - 1, year) + day - 1;
    return Wrap32(days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second);
}

int _qxtimegm(const std::tm* fields)
{
    const int64_t year = Year(*fields);
    // 365 days a year from 1970, and one more for each leap year among them.
    const int64_t years = year > 1970 ? year - 1970 : 0;
    const int64_t leapDays = year > 1970 ? LeapYearsThrough(year - 1) - LeapYearsThrough(1969) : 0;
    const int64_t days = years * 365 + leapDays + DaysBeforeMonth(fields->tm_mon, year) + fields->tm_mday;
    // Worked in 64 bits, where nothing overflows, and wrapped once: the same
    // count as 32-bit arithmetic step by step.
    return Wrap32(days * 86400 + int64_t{fields->tm_hour} * 3600 + int64_t{fields->tm_min} * 60 + fields->tm_sec -
                  86400);
}

bool CurrentTimeToTM(std::tm* out)
{
    return BreakSeconds(platform::WallClockSeconds(), g_bLocalTime, out);
}

void InitDateFunctions()
{
    Function_Add("date_current_datetime", F_DateCurrentDateTime, 0, false);
    Function_Add("date_current_date", F_DateCurrentDateTime, 0, false);
    Function_Add("date_current_time", F_DateCurrentDateTime, 0, false);
    Function_Add("date_create_datetime", F_DateCreateDateTime, 6, false);
    Function_Add("date_create_date", F_DateCreateDate, 3, false);
    Function_Add("date_create_time", F_DateCreateTime, 3, false);
    Function_Add("date_valid_datetime", F_DateValidDateTime, 6, false);
    Function_Add("date_valid_date", F_DateValidDate, 3, false);
    Function_Add("date_valid_time", F_DateValidTime, 3, false);
    Function_Add("date_inc_year", F_DateIncYear, 2, false);
    Function_Add("date_inc_month", F_DateIncMonth, 2, false);
    Function_Add("date_inc_week", F_DateIncWeek, 2, false);
    Function_Add("date_inc_day", F_DateIncDay, 2, false);
    Function_Add("date_inc_hour", F_DateIncHour, 2, false);
    Function_Add("date_inc_minute", F_DateIncMinute, 2, false);
    Function_Add("date_inc_second", F_DateIncSecond, 2, false);
    Function_Add("date_get_year", F_DateGetYear, 1, false);
    Function_Add("date_get_month", F_DateGetMonth, 1, false);
    Function_Add("date_get_week", F_DateGetWeek, 1, false);
    Function_Add("date_get_day", F_DateGetDay, 1, false);
    Function_Add("date_get_hour", F_DateGetHour, 1, false);
    Function_Add("date_get_minute", F_DateGetMinute, 1, false);
    Function_Add("date_get_second", F_DateGetSecond, 1, false);
    Function_Add("date_get_weekday", F_DateGetWeekday, 1, false);
    Function_Add("date_get_day_of_year", F_DateGetDayOfYear, 1, false);
    Function_Add("date_get_hour_of_year", F_DateGetHourOfYear, 1, false);
    Function_Add("date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false);
    Function_Add("date_get_second_of_year", F_DateGetSecondOfYear, 1, false);
    Function_Add("date_year_span", F_DateYearSpan, 2, false);
    Function_Add("date_month_span", F_DateMonthSpan, 2, false);
    Function_Add("date_week_span", F_DateWeekSpan, 2, false);
    Function_Add("date_day_span", F_DateDaySpan, 2, false);
    Function_Add("date_hour_span", F_DateHourSpan, 2, false);
    Function_Add("date_minute_span", F_DateMinuteSpan, 2, false);
    Function_Add("date_second_span", F_DateSecondSpan, 2, false);
    Function_Add("date_compare_datetime", F_DateCompareDateTime, 2, false);
    Function_Add("date_compare_date", F_DateCompareDate, 2, false);
    Function_Add("date_compare_time", F_DateCompareTime, 2, false);
    Function_Add("date_date_of", F_DateDateOf, 1, false);
    Function_Add("date_time_of", F_DateTimeOf, 1, false);
    Function_Add("date_datetime_string", F_DateDateTimeString, 1, false);
    Function_Add("date_date_string", F_DateDateString, 1, false);
    Function_Add("date_time_string", F_DateTimeString, 1, false);
    Function_Add("date_days_in_month", F_DateDaysInMonth, 1, false);
    Function_Add("date_days_in_year", F_DateDaysInYear, 1, false);
    Function_Add("date_leap_year", F_DateLeapYear, 1, false);
    Function_Add("date_is_today", F_DateIsToday, 1, false);
    Function_Add("date_set_timezone", F_DateSetTimezone, 1, false);
    Function_Add("date_get_timezone", F_DateGetTimezone, 0, false);
}
