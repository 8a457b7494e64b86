#pragma once
// The date and time built-ins, registered as one group of the miscellaneous
// area.
//
// A date is a number of days since 1899-12-30 00:00 UTC, the fraction being
// the time of day (25569 is 1970-01-01 00:00 UTC). Dates are made from
// whole seconds since 1970 as (t + 0.5) / 86400 + 25569, and read back by
// taking the whole second that holds them. Seconds are 64-bit, so every
// moment from year 1 to year 9999 (UTC) converts both ways; a date outside
// that span cannot be broken into fields and the readers give their failure
// values.
#include <ctime>

// True: dates are broken into fields and built from fields in the local
// time zone (date_set_timezone(0)); false: in UTC. Adding to a field always
// works in UTC.
extern bool g_bLocalTime;

// The current time broken into fields, local or UTC as g_bLocalTime says;
// false when the clock cannot be broken down.
bool CurrentTimeToTM(std::tm* out);

// Calendar helpers for other modules.
// 1 for a leap year (divisible by 4, and by 400 or not by 100), else 0.
int is_leap_year(int year);
// 1 when year >= 1970, month is 1 to 12 and day is 1 to that month's
// length, else 0.
int date_is_valid(int day, int month, int year);
// Seconds from 1 January 00:00 of year to the moment (month 1 to 12),
// worked in 32 bits; 0 for a negative year.
int GetSecondOfYear(int year, int month, int day, int hour, int minute, int second);
// UTC fields to seconds since 1970 by the runner's own count, worked in 32
// bits (so moments past 2038 wrap): the days of the years from 1970 to the
// field's year (a year before 1970 adds none), of the months before the
// field's month in that year, and the day of month, then the time of day.
int _qxtimegm(const std::tm* fields);

// Registers the date group, in its order, where the miscellaneous area's
// registration calls it.
void InitDateFunctions();
