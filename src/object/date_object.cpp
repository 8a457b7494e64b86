#include "object/date_object.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "platform/os.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/utf8.h"

namespace {

// ---------------------------------------------------------------------------
// Time-value arithmetic, in doubles throughout so that any finite input
// stays defined; each operation carries the name the language rules give it.

constexpr double kMsPerSecond = 1000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerDay = 86400000.0;
// The largest magnitude of a valid time value (100,000,000 days).
constexpr double kMaxTimeValue = 8.64e15;

// The mathematical modulo: never negative for a positive b.
double Modulo(double a, double b)
{
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

double Day(double t)
{
    return std::floor(t / kMsPerDay);
}

double DaysInYear(double y)
{
    if (Modulo(y, 4) != 0) return 365;
    if (Modulo(y, 100) != 0) return 366;
    if (Modulo(y, 400) != 0) return 365;
    return 366;
}

double DayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double TimeFromYear(double y)
{
    return kMsPerDay * DayFromYear(y);
}

// The largest year whose start is at or before t. t must be finite and of
// a size whose years a double still tells apart (the callers bound it).
double YearFromTime(double t)
{
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;  // off by one at most
    while (TimeFromYear(y) > t) --y;
    while (TimeFromYear(y + 1) <= t) ++y;
    return y;
}

bool InLeapYear(double t)
{
    return DaysInYear(YearFromTime(t)) == 366;
}

double DayWithinYear(double t)
{
    return Day(t) - DayFromYear(YearFromTime(t));
}

// The day within the year on which month m (0 to 11) starts.
double MonthStart(int m, bool leap)
{
    static constexpr int kCommonYear[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return kCommonYear[m] + (leap && m >= 2 ? 1 : 0);
}

int MonthFromTime(double t)
{
    const double day = DayWithinYear(t);
    const bool leap = InLeapYear(t);
    int m = 11;
    while (m > 0 && MonthStart(m, leap) > day) --m;
    return m;
}

double DateFromTime(double t)
{
    const int m = MonthFromTime(t);
    return DayWithinYear(t) - MonthStart(m, InLeapYear(t)) + 1;
}

double HourFromTime(double t)
{
    return Modulo(std::floor(t / kMsPerHour), 24);
}

double MinFromTime(double t)
{
    return Modulo(std::floor(t / kMsPerMinute), 60);
}

double SecFromTime(double t)
{
    return Modulo(std::floor(t / kMsPerSecond), 60);
}

double msFromTime(double t)
{
    return Modulo(t, kMsPerSecond);
}

double MakeTime(double hour, double min, double sec, double ms)
{
    if (!std::isfinite(hour) || !std::isfinite(min) || !std::isfinite(sec) || !std::isfinite(ms)) return g_Nan;
    return std::floor(hour) * kMsPerHour + std::floor(min) * kMsPerMinute + std::floor(sec) * kMsPerSecond +
           std::floor(ms);
}

double MakeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return g_Nan;
    const double m = std::floor(month);
    const double ym = std::floor(year) + std::floor(m / 12);
    // m is whole, so its modulo is a whole number from 0 to 11.
    const int mn = static_cast<int>(Modulo(m, 12));
    return DayFromYear(ym) + MonthStart(mn, DaysInYear(ym) == 366) + std::floor(date) - 1;
}

double MakeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time)) return g_Nan;
    return day * kMsPerDay + time;
}

// Rounds down rather than toward zero; + 0.0 turns -0 into +0.
double TimeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxTimeValue) return g_Nan;
    return std::floor(t) + 0.0;
}

// Local time is UTC: there are no time zones and no daylight saving time.
double UTC(double t)
{
    return t;
}

// ---------------------------------------------------------------------------

void SetNumber(RValue& result, double d)
{
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

double Now()
{
    // Whole seconds of the wall clock, counted in 64 bits.
    return static_cast<double>(platform::WallClockSeconds()) * kMsPerSecond;
}

// The time value of the components year, month, date, hours, minutes,
// seconds and ms in args, read in that order; missing ones count as 0,
// except the date, which counts as 1. A year from 0 to 99, compared before
// it is rounded down, means 1900 to 1999.
double TimeFromComponents(int argc, RValue* args)
{
    double c[7] = {0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) c[i] = QXGetReal(args, i);
    if (!std::isnan(c[0]) && c[0] >= 0 && c[0] <= 99) c[0] += 1900;
    return TimeClip(MakeDate(MakeDay(c[0], c[1], c[2]), MakeTime(c[3], c[4], c[5], c[6])));
}

// Reads a date text one code point at a time; the end of the text reads
// as code 0 and is never passed.
class DateTextReader {
public:
    explicit DateTextReader(const char* text) : m_cursor(text != nullptr ? text : "") {}

    unsigned Next()
    {
        if (*m_cursor == '\0') return 0;
        return utf8_extract_char(&m_cursor);
    }

    // n decimal digits into *value, which is left alone when one is missing.
    bool Digits(int n, double* value)
    {
        double v = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned c = Next();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    }

    // The separator and then n digits.
    bool Field(unsigned separator, int n, double* value) { return Next() == separator && Digits(n, value); }

    // "+HH:MM" or "-HH:MM" in milliseconds; malformed hours count as 0 and
    // end the reading, missing minutes count as 0. Anything else
    // ("Z" included) is no offset.
    double Offset()
    {
        const unsigned c = Next();
        if (c != '+' && c != '-') return 0;
        double hours = 0;
        double minutes = 0;
        if (Digits(2, &hours)) Field(':', 2, &minutes);
        const double offset = hours * kMsPerHour + minutes * kMsPerMinute;
        return c == '+' ? offset : -offset;
    }

private:
    const char* m_cursor;
};

// The time value of a text in the form YYYY-MM-DDTHH:MM:SS.mmm+HH:MM or a
// prefix of it that keeps the year; the first missing or malformed field
// ends the reading, and the fields not read take their smallest value. A
// text without its four year digits reads as 1970-01-01T00:00:00. No
// clipping.
double ParseDateText(const char* text)
{
    DateTextReader reader(text);
    double year = 0;
    if (!reader.Digits(4, &year)) return 0;
    double month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0, offset = 0;
    if (reader.Field('-', 2, &month) && reader.Field('-', 2, &day) && reader.Field('T', 2, &hours) &&
        reader.Field(':', 2, &minutes) && reader.Field(':', 2, &seconds) && reader.Field('.', 3, &ms))
        offset = reader.Offset();
    return MakeDate(MakeDay(year, month - 1, day), MakeTime(hours, minutes, seconds, ms)) - offset;
}

// The fields are written as 32-bit integers: beyond these times the year
// no longer fits one (about 2.1e9 years either side of 1970).
constexpr double kMaxFormattableTime = 6.7e19;

}  // namespace

void JS_Date_constructor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double t = 0;
    if (argc == 0) {
        t = Now();
    } else if (argc == 1) {
        // Only a string itself is parsed; any other value is its number,
        // unclipped.
        t = args[0].kind == VALUE_STRING ? ParseDateText(QXGetString(args, 0)) : QXGetReal(args, 0);
    } else {
        t = UTC(TimeFromComponents(argc, args));
        // A component whose conversion threw leaves no meaningful time.
        if (g_fThrownExceptionUnwinding) t = 0;
    }
    FREE_RValue(&result);
    result.v64 = 0;
    result.flags = 0;
    QXObjectBase* date = QXSetInstance(&result);
    JS_SetupOrdinaryObject(date);
    date->m_pPrototype = JS_Standard_Builtin_Date_Prototype;
    DeterminePotentialRoot(date, JS_Standard_Builtin_Date_Prototype);
    date->m_className = "Date";
    date->Add("[[PrimitiveValue]]", t, 0);
}

void JS_DateCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue date;
    date.v64 = 0;
    date.flags = 0;
    date.kind = VALUE_UNSET;
    JS_Date_constructor(date, self, other, argc, args);
    // The text goes through the Date prototype's toString, which this
    // runtime leaves out, so this throws its ReferenceError.
    if (F_JS_ToString(result, &date) == 1) JSThrowTypeError("Could not convert the date to a string");
    FREE_RValue(&date);
}

void JS_Date_now(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetNumber(result, Now());
}

void JS_Date_UTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetNumber(result, TimeFromComponents(argc, args));
}

void JS_Date_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // No argument reads as no text.
    SetNumber(result, ParseDateText(argc > 0 ? QXGetString(args, 0) : nullptr));
}

void JS_Date_toISOString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    // The receiver's class is not checked: whatever its "[[PrimitiveValue]]"
    // holds is read as a time value.
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    RValue* slot = obj != nullptr ? obj->FindValue("[[PrimitiveValue]]") : nullptr;
    if (slot == nullptr) {
        JSThrowRangeError("NoMessage");
        return;
    }
    // Formatting whole milliseconds keeps every field in range (a fraction
    // just below a whole time could otherwise round a field up to its
    // modulus).
    const double t = std::floor(slot->val);
    if (!(std::fabs(t) <= kMaxFormattableTime)) {
        JSThrowRangeError("Invalid time value");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int32_t>(YearFromTime(t)),
                  MonthFromTime(t) + 1, static_cast<int32_t>(DateFromTime(t)),
                  static_cast<int32_t>(HourFromTime(t)), static_cast<int32_t>(MinFromTime(t)),
                  static_cast<int32_t>(SecFromTime(t)), static_cast<int32_t>(msFromTime(t)));
    QXCreateString(&result, text);
}
