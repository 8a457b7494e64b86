// The Date object, called as game code calls it: the standard objects are
// built on a global object, and Date, its statics and toISOString are read
// from there and called through the object runtime. Expected values come
// from Node.js (gen/make_date_tables.js); the runtime is UTC-only.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/date_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "platform/os.h"
#include "thrown_exceptions.h"
#include "js_call_fixture.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/value_error.h"
#include "value_makers.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

#include "gen/date_tables.inc"

using test_support::Unset;

RValue Number(double d)
{
    RValue v = Unset();
    v.val = d;
    v.kind = VALUE_REAL;
    return v;
}

RValue Text(const char* text)
{
    RValue v = Unset();
    QXCreateString(&v, text);
    return v;
}

using test_support::Undefined;

std::vector<RValue> Numbers(const double* values, int n)
{
    std::vector<RValue> args;
    for (int i = 0; i < n; ++i) args.push_back(Number(values[i]));
    return args;
}

// The same time value; any NaN matches any NaN.
bool SameTime(double a, double b)
{
    return std::isnan(a) ? std::isnan(b) : a == b;
}

// A global object as the game data loader makes it, with the collector on,
// and the standard objects built on it.
class DateObjectTest : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded

    void SetUp() override
    {
        js_call::BuildStandardObjects();
        m_date = Get(g_pGlobal, "Date");
    }
    void TearDown() override
    {
        FREE_RValue(&m_date);
        js_call::ReleaseStandardObjects();
    }

    // [[Get]] of a property; the caller owns the copy.
    static RValue Get(QXObjectBase* obj, const char* name)
    {
        RValue v = Unset();
        F_JS_Object_Get(obj, &v, name);
        return v;
    }

    // Calls obj[name] with obj as this; the arguments are released. *status
    // (when given) receives the call's status.
    static RValue CallMethod(QXObjectBase* obj, const char* name, std::vector<RValue> args = {}, int* status = nullptr)
    {
        RValue fn = Get(obj, name);
        RValue result = Unset();
        const int s = Call_RValue(obj, &result, &fn, static_cast<int>(args.size()), args.data());
        if (status != nullptr) *status = s;
        else EXPECT_EQ(s, 0) << name;
        FREE_RValue(&fn);
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }

    // Date.name(args) as a number (NaN when it gives none).
    double CallStatic(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallMethod(m_date.pObj, name, std::move(args));
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        const double t = KIND_RValue(&r) == VALUE_REAL ? r.val : kNaN;
        FREE_RValue(&r);
        return t;
    }

    // new Date(args) through @@new@@; the arguments are released.
    RValue New(std::vector<RValue> args = {})
    {
        std::vector<RValue> all{m_date};
        all.insert(all.end(), args.begin(), args.end());
        RValue result = Unset();
        F_JSNew(result, nullptr, nullptr, static_cast<int>(all.size()), all.data());
        for (RValue& a : args) FREE_RValue(&a);
        EXPECT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        return result;
    }

    // The time value a Date object holds.
    static double TimeOf(const RValue& date)
    {
        if (KIND_RValue(&date) != VALUE_OBJECT) return kNaN;
        RValue v = Get(date.pObj, "[[PrimitiveValue]]");
        EXPECT_EQ(KIND_RValue(&v), VALUE_REAL);
        const double t = v.val;
        FREE_RValue(&v);
        return t;
    }

    // The class name and message of the error in flight, then cleared.
    static std::string TakeError()
    {
        if (!g_fThrownExceptionUnwinding || KIND_RValue(&g_exceptionVar) != VALUE_OBJECT) return "no error";
        QXObjectBase* error = g_exceptionVar.pObj;
        RValue name = Get(error, "name");
        RValue message = Get(error, "message");
        std::string text = std::string(KIND_RValue(&name) == VALUE_STRING ? name.pRefString->get() : "?") + ": " +
                           (KIND_RValue(&message) == VALUE_STRING ? message.pRefString->get() : "?");
        FREE_RValue(&name);
        FREE_RValue(&message);
        test_support::ThrownExceptions::Clear();
        return text;
    }

    // receiver.toISOString(): the text, or nullopt after a throw (its text
    // in *error).
    static std::optional<std::string> Iso(QXObjectBase* receiver, std::string* error = nullptr)
    {
        RValue fn = Get(JS_Standard_Builtin_Date_Prototype, "toISOString");
        RValue r = Unset();
        Call_RValue(receiver, &r, &fn, 0, nullptr);
        FREE_RValue(&fn);
        std::optional<std::string> text;
        if (KIND_RValue(&r) == VALUE_STRING) text = r.pRefString->get();
        FREE_RValue(&r);
        const std::string thrown = TakeError();
        if (error != nullptr) *error = thrown;
        return text;
    }

    RValue m_date = Unset();  // the Date constructor
};

TEST_F(DateObjectTest, SetUpWiresTheBodiesWithTheirLengths)
{
    ASSERT_EQ(KIND_RValue(&m_date), VALUE_OBJECT);
    auto* ctor = static_cast<CScriptRef*>(m_date.pObj);
    EXPECT_EQ(ctor->m_callCppBuiltin, JS_DateCall);
    EXPECT_EQ(ctor->m_construct, JS_Date_constructor);
    const struct {
        QXObjectBase* owner;
        const char* name;
        TRoutine body;
        double length;
    } cases[] = {
        {g_pGlobal, "Date", JS_DateCall, 7},
        {ctor, "now", JS_Date_now, 0},
        {ctor, "UTC", JS_Date_UTC, 7},
        {ctor, "parse", JS_Date_parse, 0},
        {JS_Standard_Builtin_Date_Prototype, "toISOString", JS_Date_toISOString, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RValue fn = Get(c.owner, c.name);
        ASSERT_EQ(KIND_RValue(&fn), VALUE_OBJECT);
        EXPECT_EQ(static_cast<CScriptRef*>(fn.pObj)->m_callCppBuiltin, c.body);
        RValue length = Get(fn.pObj, "length");
        EXPECT_EQ(length.val, c.length);
        FREE_RValue(&length);
        FREE_RValue(&fn);
    }
}

TEST_F(DateObjectTest, NewDateIsAnObjectOfClassDateHoldingItsTimeValue)
{
    RValue date = New({Number(951782400000)});
    ASSERT_EQ(KIND_RValue(&date), VALUE_OBJECT);
    QXObjectBase* obj = date.pObj;
    EXPECT_STREQ(obj->m_className, "Date");
    EXPECT_EQ(obj->m_pPrototype, JS_Standard_Builtin_Date_Prototype);
    EXPECT_TRUE(obj->IsExtensible());
    RValue* primitive = obj->FindValue("[[PrimitiveValue]]");
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(KIND_RValue(primitive), VALUE_REAL);
    EXPECT_EQ(primitive->flags, 0u);
    EXPECT_EQ(primitive->val, 951782400000.0);
    EXPECT_EQ(Iso(obj), "2000-02-29T00:00:00.000Z");
    // The text and the number of the same day hold the same time value.
    RValue fromText = New({Text("2014-03-07")});
    RValue fromNumber = New({Number(1394150400000)});
    EXPECT_EQ(TimeOf(fromText), TimeOf(fromNumber));
    FREE_RValue(&fromText);
    FREE_RValue(&fromNumber);
    FREE_RValue(&date);
}

TEST_F(DateObjectTest, IsoTextsRoundTripThroughParse)
{
    for (const IsoRow& row : kIsoRows) {
        SCOPED_TRACE(row.iso);
        RValue date = New({Number(row.time)});
        EXPECT_EQ(Iso(date.pObj), row.iso);
        FREE_RValue(&date);
        EXPECT_EQ(CallStatic("parse", {Text(row.iso)}), row.parsed);
        // new Date(text) reads the text as Date.parse does.
        RValue again = New({Text(row.iso)});
        EXPECT_EQ(TimeOf(again), row.parsed);
        FREE_RValue(&again);
    }
}

TEST_F(DateObjectTest, ParseReadsTheDateTimeFormOrAPrefixOfIt)
{
    for (const ParseRow& row : kParseRows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CallStatic("parse", {Text(row.text)}), row.time);
        RValue date = New({Text(row.text)});
        EXPECT_EQ(TimeOf(date), row.time);
        FREE_RValue(&date);
    }
    // A number argument is read through its text; no argument is no text.
    EXPECT_EQ(CallStatic("parse", {Number(2014)}), 1388534400000.0);
    EXPECT_EQ(CallStatic("parse", {}), 0.0);
}

TEST_F(DateObjectTest, UtcAndTheConstructorMakeTimeValuesFromComponents)
{
    for (const UtcRow& row : kUtcRows) {
        SCOPED_TRACE(::testing::Message() << row.argc << " components from " << row.args[0] << ", " << row.args[1]
                                          << ", " << row.args[2] << ", " << row.args[3] << ", " << row.args[6]);
        EXPECT_PRED2(SameTime, CallStatic("UTC", Numbers(row.args, row.argc)), row.time);
        // Local time is UTC, so new Date with two or more components holds
        // what Date.UTC gives for them.
        if (row.argc >= 2) {
            RValue date = New(Numbers(row.args, row.argc));
            EXPECT_PRED2(SameTime, TimeOf(date), row.time);
            FREE_RValue(&date);
        }
    }
}

TEST_F(DateObjectTest, ToIsoStringFormatsAnUnclippedNumberOrThrowsARangeError)
{
    for (const FormatRow& row : kFormatRows) {
        SCOPED_TRACE(::testing::Message() << row.time);
        RValue date = New({Number(row.time)});
        // One number is kept as it is, without clipping.
        EXPECT_EQ(std::bit_cast<uint64_t>(TimeOf(date)), std::bit_cast<uint64_t>(row.time));
        std::string error;
        const std::optional<std::string> text = Iso(date.pObj, &error);
        if (row.iso != nullptr) {
            EXPECT_EQ(text, row.iso);
            EXPECT_EQ(error, "no error");
        } else {
            EXPECT_EQ(text, std::nullopt);
            EXPECT_EQ(error, "RangeError: Invalid time value");
        }
        FREE_RValue(&date);
    }
}

// The receiver's class is not checked: its "[[PrimitiveValue]]" is read as
// a time value, and an object without one reads as 0. Without a receiver
// there is nothing to read.
TEST_F(DateObjectTest, ToIsoStringReadsAnyReceiversPrimitiveValue)
{
    RValue numberCtor = Get(g_pGlobal, "Number");
    std::vector<RValue> args{numberCtor, Number(951782400000)};
    RValue number = Unset();
    F_JSNew(number, nullptr, nullptr, 2, args.data());
    ASSERT_EQ(KIND_RValue(&number), VALUE_OBJECT);
    EXPECT_EQ(Iso(number.pObj), "2000-02-29T00:00:00.000Z");

    RValue plain = Unset();
    JS_NewOrdinaryObject(&plain);
    EXPECT_EQ(Iso(plain.pObj), "1970-01-01T00:00:00.000Z");

    std::string error;
    EXPECT_EQ(Iso(nullptr, &error), std::nullopt);
    EXPECT_EQ(error, "RangeError: NoMessage");
    FREE_RValue(&plain);
    FREE_RValue(&number);
    FREE_RValue(&numberCtor);
}

TEST_F(DateObjectTest, NowAndNewDateHoldWholeSecondsOfTheWallClock)
{
    const double before = static_cast<double>(platform::WallClockSeconds()) * 1000;
    const double now = CallStatic("now");
    RValue date = New();
    const double after = static_cast<double>(platform::WallClockSeconds()) * 1000;
    for (double t : {now, TimeOf(date)}) {
        EXPECT_EQ(std::fmod(t, 1000), 0.0) << t;
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
    FREE_RValue(&date);
}

TEST_F(DateObjectTest, DateCalledAsAFunctionEndsInTheMissingToString)
{
    // A handler frame takes the throw, so the conversion stops at the
    // first method that throws.
    g_pfnUnwindExceptionStack = [] { g_fDoExceptionUnwind = true; };
    RValue result = Number(5);
    std::vector<RValue> args{Number(0)};
    EXPECT_EQ(Call_RValue(g_pGlobal, &result, &m_date, 1, args.data()), 2);
    EXPECT_EQ(TakeError(), "ReferenceError: unimplemented function");
    EXPECT_EQ(KIND_RValue(&result), VALUE_UNSET);
    FREE_RValue(&result);
    // The methods this runtime leaves out throw the same error.
    RValue date = New({Number(0)});
    for (const char* name : {"valueOf", "getTime", "getUTCFullYear", "setTime", "toJSON"}) {
        SCOPED_TRACE(name);
        int status = 0;
        RValue r = CallMethod(date.pObj, name, {}, &status);
        EXPECT_EQ(status, 2);
        FREE_RValue(&r);
        EXPECT_EQ(TakeError(), "ReferenceError: unimplemented function");
    }
    FREE_RValue(&date);
}

// A component whose conversion throws leaves the time value 0; the error
// stays in flight for the caller.
TEST_F(DateObjectTest, AThrowingComponentLeavesTimeZero)
{
    RValue throwing = Unset();
    QXObjectBase* obj = JS_NewOrdinaryObject(&throwing);
    obj->Add("valueOf", JS_NewBuiltinFunction(nullptr, JS_Global_unimplemented, 0), 6);
    RValue date = New({Number(2000), throwing});
    EXPECT_EQ(TimeOf(date), 0.0);
    EXPECT_EQ(TakeError(), "ReferenceError: unimplemented function");
    FREE_RValue(&date);
}

// Kinds the number getter refuses are reported and count as 0.
class DateObjectReportTest : public DateObjectTest {
protected:
    static inline std::vector<std::string> s_reports;
    static void Record(const char* text) { s_reports.emplace_back(text); }

    void SetUp() override
    {
        DateObjectTest::SetUp();
        m_saved = g_pfnFatalError;
        g_pfnFatalError = Record;
        s_reports.clear();
    }
    void TearDown() override
    {
        g_pfnFatalError = m_saved;
        DateObjectTest::TearDown();
    }

private:
    void (*m_saved)(const char*) = nullptr;
};

TEST_F(DateObjectReportTest, RefusedComponentKindsAreReportedAndCountAsZero)
{
    // Month undefined counts as January.
    RValue date = New({Number(2000), Undefined()});
    EXPECT_EQ(TimeOf(date), 946684800000.0);
    FREE_RValue(&date);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("expecting a Number"), std::string::npos) << s_reports[0];

    // Date undefined counts as day 0 of February: 2000-01-31.
    EXPECT_EQ(CallStatic("UTC", {Number(2000), Number(1), Undefined()}), 949276800000.0);
    EXPECT_EQ(s_reports.size(), 2u);
}

}  // namespace
