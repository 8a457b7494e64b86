#pragma once
// Moments and their broken-down fields, in the local time zone (the
// system's, as TZ names it) or in UTC. Seconds count from 1970-01-01 UTC.
#include <cstdint>
#include <ctime>

namespace platform {

enum class TimeZone { Local, Utc };

// The moment broken into fields in the zone; false when it cannot be (a
// year the fields cannot hold).
bool BreakDownTime(int64_t seconds, TimeZone zone, std::tm* out);

// Fields to a moment in the zone. Fields out of range roll over into the
// next larger field; in the local zone a negative tm_isdst lets the zone's
// rules decide whether daylight saving applies. False when the fields name
// no moment the system can count.
bool TimeFromFields(std::tm fields, TimeZone zone, int64_t* seconds);

}  // namespace platform
