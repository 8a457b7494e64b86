#include "platform/time_zone.h"

namespace platform {

bool BreakDownTime(int64_t seconds, TimeZone zone, std::tm* out)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    return (zone == TimeZone::Local ? localtime_r(&when, out) : gmtime_r(&when, out)) != nullptr;
}

// The library answers -1 both for failure and for 1969-12-31 23:59:59 UTC,
// so failure is told by the weekday it leaves unset.
bool TimeFromFields(std::tm fields, TimeZone zone, int64_t* seconds)
{
    fields.tm_wday = -1;
    const std::time_t when = zone == TimeZone::Local ? std::mktime(&fields) : timegm(&fields);
    if (fields.tm_wday < 0) return false;
    *seconds = static_cast<int64_t>(when);
    return true;
}

}  // namespace platform
