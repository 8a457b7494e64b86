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

// Registers the date group, in its order, where the miscellaneous area's
// registration calls it.
void InitDateFunctions();
