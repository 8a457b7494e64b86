#pragma once
// The Date object of the prototype-based runtime: time values (milliseconds
// since 1970-01-01T00:00:00 UTC as a double, NaN for an invalid date), the
// Date constructor, Date called as a function, Date.now, Date.UTC,
// Date.parse and Date.prototype.toISOString. The runtime has no time zones:
// local time is UTC. The other Date methods are stubs that throw. Main
// thread only.
#include "value/function_record.h"

// new Date(...): a Date object into result. No argument: now; one string:
// its parsed time value; one other value: that number as it stands; two or
// more: the components year, month, date, hours, minutes, seconds, ms.
void JS_Date_constructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Date(...) called: ToString of a Date object made from the arguments.
void JS_DateCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The current time value, in whole seconds.
void JS_Date_now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The time value of the components (missing year and month count as 0).
void JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The time value of a text in the form YYYY-MM-DDTHH:MM:SS.mmm+HH:MM (any
// prefix of it from the year on); 0 when the text starts with no year.
void JS_Date_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The receiver's time value as "YYYY-MM-DDTHH:MM:SS.mmmZ".
void JS_Date_toISOString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
