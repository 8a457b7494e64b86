#!/usr/bin/env python3
"""Prints the tables of the calendar helpers' test in
tests/value/date_builtins_test.cpp (is_leap_year, date_is_valid,
GetSecondOfYear, _qxtimegm), worked out with Python's calendar and datetime
apart from the code under test. Paste the printed rows over the tables of
the same names.

_qxtimegm counts the years from 1970 (a year before 1970 adds nothing), then
the months of the field's own year and the day, in 32-bit arithmetic: from
1970 on that is calendar.timegm wrapped to a signed 32-bit integer; before
1970 it is the second of the year counted from 1970-01-01. Standard library
only; deterministic."""

import calendar
import datetime


def wrap32(n):
    n &= 0xFFFFFFFF
    return n - (1 << 32) if n >= 1 << 31 else n


def second_of_year(y, mo, d, h, mi, s):
    return calendar.timegm((y, mo, d, h, mi, s)) - calendar.timegm((y, 1, 1, 0, 0, 0))


def qxtimegm(y, mo, d, h, mi, s):
    years = calendar.timegm((y, 1, 1, 0, 0, 0)) if y >= 1970 else 0
    return wrap32(years + second_of_year(y, mo, d, h, mi, s))


def valid(d, mo, y):
    if y < 1970:
        return 0
    try:
        datetime.date(y, mo, d)
    except ValueError:
        return 0
    return 1


print("kLeapYears")
for y in [1900, 1970, 1972, 2000, 2015, 2016, 2100, 2400, 0, -1, -4, -100, -400]:
    print("    {%d, %d}," % (y, 1 if calendar.isleap(y) else 0))

print("kValidDates")
for d, mo, y in [(29, 2, 2016), (29, 2, 2015), (29, 2, 2000), (29, 2, 2100), (1, 1, 1969), (1, 1, 1970),
                 (31, 12, 1970), (31, 4, 2020), (30, 4, 2020), (0, 1, 2020), (32, 1, 2020), (1, 0, 2020),
                 (1, 13, 2020), (-1, 1, 2020), (1, 1, -5)]:
    print("    {%d, %d, %d, %d}," % (d, mo, y, valid(d, mo, y)))

print("kSecondsOfYear")
for f in [(2016, 1, 1, 0, 0, 30), (2016, 3, 1, 0, 0, 30), (2015, 3, 1, 0, 0, 30), (2015, 12, 31, 23, 59, 59),
          (2016, 12, 31, 23, 59, 59), (1, 1, 1, 0, 0, 0), (1969, 7, 20, 20, 17, 40), (9999, 12, 31, 0, 0, 0)]:
    print("    {%d, %d, %d, %d, %d, %d, %d}," % (f + (wrap32(second_of_year(*f)),)))

print("kTimegm")
for f in [(1970, 1, 1, 0, 0, 0), (1970, 1, 2, 0, 0, 0), (2000, 2, 29, 12, 30, 15), (2015, 6, 1, 13, 45, 10),
          (2038, 1, 19, 3, 14, 7), (2038, 1, 19, 3, 14, 8), (2106, 2, 7, 6, 28, 16), (2020, 1, 0, 25, 0, 0),
          (1969, 12, 31, 23, 59, 59), (1968, 3, 1, 0, 0, 0), (1900, 1, 1, 0, 0, 0)]:
    print("    {%d, %d, %d, %d, %d, %d, %d}," % (f + (qxtimegm(*f),)))
