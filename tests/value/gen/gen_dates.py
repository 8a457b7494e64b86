#!/usr/bin/env python3
"""Writes ../data/dates.txt, the reference table for the date built-ins.

Every expected value comes from Python's datetime, independently of the C
library the built-ins use. Dates are days since 1899-12-30 00:00 UTC, made
from whole seconds t since 1970 as (t + 0.5) / 86400 + 25569.

Zones (the test sets TZ to the rule and selects local time, or UTC):
  utc  UTC selected (TZ holds the New York rule, which must not matter)
  ny   EST5EDT,M3.2.0,M11.1.0      (daylight saving in the northern summer)
  syd  AEST-10AEDT,M10.1.0,M4.1.0/3 (daylight saving across the new year)
  ind  IST-5:30                     (a half-hour offset, no daylight saving)
The rules apply to every year, as POSIX TZ rules do, so no zone database is
involved on either side. The C library starts a rule's daylight saving in
1970, so the zones with daylight saving take their moments from 1970 on;
earlier moments are checked in UTC and in the fixed-offset zone.

Lines, fields separated by tabs:
  create      zone y mo d h mi s  date    date_create_datetime
  create_date zone y mo d         date    date_create_date
  create_time zone h mi s         date    date_create_time
  fields      zone date  year month day hour minute second weekday
              day_of_year week hour_of_year minute_of_year second_of_year
              days_in_month days_in_year leap_year
  inc         unit date n  date          date_inc_<unit> (always UTC)
  text        zone date  %c  %x  %X      texts in the "C" locale
Standard library only; deterministic."""

import datetime as dt
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "dates.txt")

EPOCH = dt.datetime(1970, 1, 1)
H = 3600


def nth_weekday(year, month, week, weekday):
    """POSIX Mm.w.d: day d (0 Sunday) of week w (5 = last) of month m."""
    first = dt.date(year, month, 1)
    # Python: Monday 0 .. Sunday 6; POSIX: Sunday 0.
    offset = (weekday - (first.weekday() + 1) % 7) % 7
    day = first + dt.timedelta(days=offset + 7 * (week - 1))
    while day.month != month:
        day -= dt.timedelta(days=7)
    return day


class Rule:
    """A POSIX TZ rule: offsets in seconds east of UTC."""

    def __init__(self, std, dst=None, start=None, end=None):
        self.std, self.dst, self.start, self.end = std, dst, start, end

    def _switches(self, year):
        (sm, sw, sd, st), (em, ew, ed, et) = self.start, self.end
        on = dt.datetime.combine(nth_weekday(year, sm, sw, sd), dt.time()) + dt.timedelta(hours=st)
        off = dt.datetime.combine(nth_weekday(year, em, ew, ed), dt.time()) + dt.timedelta(hours=et)
        # Switch moments as UTC: the start in standard time, the end in
        # daylight time.
        return on - dt.timedelta(seconds=self.std), off - dt.timedelta(seconds=self.dst)

    def offset_at_utc(self, utc):
        if self.dst is None:
            return self.std
        on, off = self._switches(utc.year)
        if on < off:
            summer = on <= utc < off
        else:
            summer = utc < off or utc >= on
        return self.dst if summer else self.std

    def to_utc(self, local):
        """Local wall time to UTC; the cases avoid the switch hours, so
        exactly one offset fits."""
        fits = {o for o in {self.std, self.dst or self.std}
                if self.offset_at_utc(local - dt.timedelta(seconds=o)) == o}
        assert len(fits) == 1, local
        return local - dt.timedelta(seconds=fits.pop())

    def to_local(self, utc):
        return utc + dt.timedelta(seconds=self.offset_at_utc(utc))


ZONES = {
    "utc": Rule(0),
    "ny": Rule(-5 * H, -4 * H, (3, 2, 0, 2), (11, 1, 0, 2)),
    "syd": Rule(10 * H, 11 * H, (10, 1, 0, 2), (4, 1, 0, 3)),
    "ind": Rule(5 * H + 30 * 60),
}


def seconds(utc):
    delta = utc - EPOCH
    return delta.days * 86400 + delta.seconds


def date_value(t):
    return (t + 0.5) / 86400 + 25569


def wall(y, mo, d, h, mi, s):
    """Fields with roll-over, as the C library normalises them: months into
    years, then days, hours, minutes and seconds counted on from the 1st."""
    years, month0 = divmod(y * 12 + mo - 1, 12)
    return dt.datetime(years, month0 + 1, 1) + dt.timedelta(days=d - 1, hours=h, minutes=mi, seconds=s)


def leap(y):
    return y % 4 == 0 and (y % 400 == 0 or y % 100 != 0)


def month_days(y, m):
    return [31, 29 if leap(y) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]


def fields_line(zone, t):
    local = ZONES[zone].to_local(EPOCH + dt.timedelta(seconds=t))
    yday = local.timetuple().tm_yday
    soy = (yday - 1) * 86400 + local.hour * 3600 + local.minute * 60 + local.second
    weekday = (local.weekday() + 1) % 7
    values = [local.year, local.month, local.day, local.hour, local.minute, local.second, weekday, yday,
              yday // 7, soy // 3600, soy // 60, soy, month_days(local.year, local.month),
              366 if leap(local.year) else 365, 1 if leap(local.year) else 0]
    return ["fields", zone, repr(date_value(t))] + [str(v) for v in values]


DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def text_line(zone, t):
    # The "C" locale's %c is "%a %b %e %H:%M:%S %Y", %x "%m/%d/%y", %X "%H:%M:%S".
    local = ZONES[zone].to_local(EPOCH + dt.timedelta(seconds=t))
    clock = "%02d:%02d:%02d" % (local.hour, local.minute, local.second)
    c = "%s %s %2d %s %d" % (DAYS[(local.weekday() + 1) % 7], MONTHS[local.month - 1], local.day, clock, local.year)
    x = "%02d/%02d/%02d" % (local.month, local.day, local.year % 100)
    return ["text", zone, repr(date_value(t)), c, x, clock]


# Moments around leap days, month ends, 1900, 1970, the 32-bit limits of
# 2038 and 2106, and 2100, plus fields that roll over.
MOMENTS = [
    (1970, 1, 1, 0, 0, 0), (1970, 1, 2, 0, 0, 0), (1969, 12, 31, 23, 59, 59), (2015, 6, 1, 13, 45, 10),
    (2016, 2, 29, 12, 0, 0), (2000, 2, 29, 23, 59, 59), (2015, 12, 31, 23, 59, 59), (2016, 12, 31, 0, 0, 0),
    (2024, 1, 31, 12, 0, 0), (2023, 4, 30, 10, 0, 0), (1900, 1, 1, 0, 0, 0), (1900, 2, 28, 12, 0, 0),
    (1900, 3, 1, 0, 0, 0), (1900, 12, 31, 23, 59, 59), (1901, 12, 13, 20, 45, 51), (2038, 1, 19, 3, 14, 7),
    (2038, 1, 19, 3, 14, 8), (2040, 7, 4, 18, 30, 0), (2106, 2, 7, 6, 28, 16), (2100, 2, 28, 23, 59, 59),
    (2100, 3, 1, 0, 0, 0), (2199, 12, 31, 23, 59, 59), (2400, 2, 29, 0, 0, 0), (2015, 1, 6, 9, 0, 0),
    (2015, 1, 7, 9, 0, 0), (2015, 13, 1, 0, 0, 0), (2015, 2, 29, 8, 0, 0), (2015, 1, 32, 0, 0, 0),
    (2016, 1, 1, 24, 0, 0), (2016, 3, 1, 0, 0, -1),
]
# date_create_datetime takes a year before 1900 as 1900.
CLAMPED = [(1899, 6, 15, 12, 0, 0), (1066, 10, 14, 9, 0, 0)]
DATES_ONLY = [(1899, 12, 31), (1800, 3, 1), (1970, 1, 1), (2016, 2, 29), (2100, 2, 28), (2038, 1, 20), (2015, 2, 29)]
TIMES_ONLY = [(0, 0, 0), (13, 45, 10), (23, 59, 59)]
INCREMENTS = [
    ("month", (2015, 1, 31, 0, 0, 0), 1), ("month", (2016, 1, 31, 0, 0, 0), 1), ("day", (2016, 3, 1, 0, 0, 0), -1),
    ("year", (2016, 2, 29, 12, 0, 0), 1), ("year", (2000, 2, 29, 0, 0, 0), 100), ("month", (2015, 12, 15, 6, 0, 0), 1),
    ("month", (2015, 3, 31, 0, 0, 0), -1), ("week", (2037, 12, 31, 0, 0, 0), 3), ("week", (1900, 3, 7, 0, 0, 0), -1),
    ("second", (2038, 1, 19, 3, 14, 7), 1), ("hour", (1900, 1, 1, 0, 0, 0), -1), ("minute", (1999, 12, 31, 23, 59, 0), 1),
    ("year", (2038, 1, 19, 0, 0, 0), 62), ("day", (2099, 12, 31, 0, 0, 0), 60), ("month", (2100, 1, 29, 0, 0, 0), 1),
    ("hour", (2016, 2, 28, 23, 0, 0), 25), ("second", (1969, 12, 31, 23, 59, 59), 1),
]
UNIT_FIELD = {"year": 0, "month": 1, "week": 2, "day": 2, "hour": 3, "minute": 4, "second": 5}


def main():
    lines = []
    for zone, rule in ZONES.items():
        first_year = 1970 if rule.dst is not None else 1
        for y, mo, d, h, mi, s in MOMENTS + CLAMPED:
            if wall(max(y, 1900), mo, d, h, mi, s).year < first_year:
                continue
            t = seconds(rule.to_utc(wall(max(y, 1900), mo, d, h, mi, s)))
            lines.append(["create", zone, y, mo, d, h, mi, s, repr(date_value(t))])
            lines.append(fields_line(zone, t))
        for y, mo, d in DATES_ONLY:
            if y < first_year:
                continue
            t = seconds(rule.to_utc(wall(y, mo, d, 0, 0, 0)))
            lines.append(["create_date", zone, y, mo, d, repr(date_value(t))])
        for h, mi, s in TIMES_ONLY if first_year == 1 else []:
            t = seconds(rule.to_utc(wall(1899, 12, 30, h, mi, s)))
            lines.append(["create_time", zone, h, mi, s, repr(date_value(t))])
            lines.append(fields_line(zone, t))
        for moment in MOMENTS[:24]:
            if moment[0] >= first_year:
                lines.append(text_line(zone, seconds(rule.to_utc(wall(*moment)))))
    for unit, moment, n in INCREMENTS:
        fields = list(moment)
        fields[UNIT_FIELD[unit]] += n * (7 if unit == "week" else 1)
        before, after = seconds(wall(*moment)), seconds(wall(*fields))
        lines.append(["inc", unit, repr(date_value(before)), n, repr(date_value(after))])
    with open(OUT, "w") as out:
        out.write("# Written by tests/value/gen/gen_dates.py; see there for the layout.\n")
        for line in lines:
            out.write("\t".join(str(v) for v in line) + "\n")


if __name__ == "__main__":
    main()
