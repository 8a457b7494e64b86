// Comparisons with the kinds the language lacks (int32, int64, arrays,
// pointers, unset) and with objects, which compare through their valueOf
// (number hint) and throw when they give no primitive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/error.h"
#include "object/comparison.h"
#include "object/exceptions.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "recording_console.h"
#include "config/room_change.h"
#include "value/make_value.h"
#include "value_makers.h"

namespace {

using object_test::ObjectValue;
using object_test::Unset;

using test_support::Bool;
using test_support::Int32;
using test_support::Kind;

// valueOf and toString of the test objects: each logs "<method> <name>",
// where name is the object's "name" property, and answers its
// "valueOfAnswer" or "toStringAnswer" property (the object itself when the
// property is missing).
std::vector<std::string>& CallLog()
{
    // One log for the whole file, made on first use; SetUp empties it so that a test sees only its
    // own calls.
    static std::vector<std::string> log;
    return log;
}
void Answer(const char* method, const char* answerName, RValue& result, CInstance* self)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    RValue* name = obj->FindValue("name");
    // The name property must exist and be a string, as it is read without a check; Answering adds
    // it to its objects.
    CallLog().push_back(std::string(method) + " " + name->pRefString->get());
    RValue* answer = obj->FindValue(answerName);
    // Drops whatever the result held before it is overwritten.
    FREE_RValue(&result);
    // An unset property counts as missing. The object then answers with itself, which is no
    // primitive, and that is how the tests make a conversion fail.
    if (answer == nullptr || KIND_RValue(answer) == VALUE_UNSET)
        result = ObjectValue(obj);
    else
        COPY_RValue(&result, answer);
}
void ValueOfBody(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Answer("valueOf", "valueOfAnswer", result, self);
}
void ToStringBody(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Answer("toString", "toStringAnswer", result, self);
}

class Comparison : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        CallLog().clear();
        // The handler and the window flag are saved before they are replaced, so that TearDown can
        // put them back.
        m_savedExit = g_pfnErrorExit;
        m_savedNoWindow = g_fNoErrorWindow;
        // Errors end in this recorder instead of the installed exit handler.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        Code_Error_Occured = false;
        test_support::ExitStatuses().clear();
        g_fThrownExceptionUnwinding = false;
    }
    void TearDown() override
    {
        // A test that throws leaves these globals set, and the next one would take them for its
        // own failure.
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_pfnErrorExit = m_savedExit;
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
        ObjectRuntimeTest::TearDown();
    }
    // Gives the error messages among the lines that m_route sends to m_console.
    std::vector<std::string> Errors() const { return test_support::ErrorMessages(m_console.lines); }

    // An object named name whose valueOf answers valueOf (unset: itself)
    // and whose toString answers toString.
    static RValue Answering(const char* name, RValue valueOf, RValue toString, const char* className = "Object")
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        // The class name is the only thing that makes a "Date" of these objects; otherwise they
        // are ordinary.
        obj->m_className = className;
        obj->Add("name", name, 6);
        obj->Add("valueOfAnswer", valueOf, 6);
        obj->Add("toStringAnswer", toString, 6);
        obj->Add("valueOf", JS_NewBuiltinFunction(nullptr, ValueOfBody, 0), 6);
        obj->Add("toString", JS_NewBuiltinFunction(nullptr, ToStringBody, 0), 6);
        // The arguments are taken over: the object keeps its own hold on them, so callers can pass
        // fresh strings and must not use them afterwards.
        FREE_RValue(&valueOf);
        FREE_RValue(&toString);
        return ObjectValue(obj);
    }

    test_support::RecordingConsole m_console;
    // Declared after m_console, so the route is set up once the console exists and is gone before
    // the console is destroyed.
    test_support::ConsoleRoute m_route{rel_csol, m_console};
    void (*m_savedExit)(int) = nullptr;
    bool m_savedNoWindow = false;
};

TEST_F(Comparison, EqualityOfKindsAndMixedPairs)
{
    // The payloads are made-up addresses, so comparing these values must not follow them.
    RValue array = Kind(VALUE_ARRAY, 0x1000);
    RValue pointer = Kind(VALUE_PTR, 0x2000);
    RValue object = ObjectValue(JS_NewOrdinaryObject(nullptr));
    RValue other = ObjectValue(JS_NewOrdinaryObject(nullptr));
    // A string value without a record; the table expects it to equal the empty string, even
    // strictly.
    RValue noRecord = Kind(VALUE_STRING);
    RValue empty = MakeStringValue("");
    RValue one = MakeStringValue("1");
    RValue trueText = MakeStringValue("true");
    struct Row {
        RValue x, y;
        bool equal, strictEqual;
    };
    // Numbers of different kinds are unequal even with the same value, as int32 7 and real 7, and
    // arrays, pointers and unset do not even equal themselves. A boolean meets a real or a text as
    // a number: "1" gives 1 and equals true, "" gives 0 and equals false, but "true" gives NaN and
    // equals nothing.
    const Row rows[] = {
        {Int32(7), Int32(7), true, true},
        {Int32(7), MakeRealValue(7), false, false},
        {MakeRealValue(7), Int32(7), false, false},
        {Kind(VALUE_INT64, 7), Kind(VALUE_INT64, 7), true, true},
        {Kind(VALUE_INT64, 7), Int32(7), false, false},
        {array, array, false, false},
        {pointer, pointer, false, false},
        {Unset(), Unset(), false, false},
        {Kind(VALUE_UNDEFINED), Kind(VALUE_UNDEFINED), true, true},
        {Kind(VALUE_NULL), Kind(VALUE_UNDEFINED), true, false},
        {Kind(VALUE_UNDEFINED), Kind(VALUE_NULL), true, false},
        {Kind(VALUE_NULL), MakeRealValue(0), false, false},
        {Kind(VALUE_UNDEFINED), MakeRealValue(0), false, false},
        {Bool(true), MakeRealValue(1), true, false},
        {MakeRealValue(1), Bool(true), true, false},
        {trueText, Bool(true), false, false},
        {one, Bool(true), true, false},
        {Bool(false), empty, true, false},
        {Bool(true), Bool(true), true, true},
        {object, object, true, true},
        {object, other, false, false},
        {noRecord, empty, true, true},
        {Int32(1), Bool(true), false, false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        RValue x = rows[i].x;
        RValue y = rows[i].y;
        // Starts at -1, which is neither answer, so an unwritten result shows.
        RValue result = MakeRealValue(-1);
        // The return value is only the status, 0 for success; the answer is 1 or 0 in result. The
        // strict comparison returns its answer directly.
        EXPECT_EQ(JS_Global_abstractEqualityComparison(result, x, y), 0) << "row " << i;
        EXPECT_EQ(result.val, rows[i].equal ? 1.0 : 0.0) << "row " << i;
        EXPECT_EQ(JS_Global_abstractStrictEqualityComparison(x, y), rows[i].strictEqual) << "row " << i;
    }
    // Even the kinds that never compare equal are answered without an error message.
    EXPECT_TRUE(Errors().empty());
    for (RValue* text : {&empty, &one, &trueText}) FREE_RValue(text);
}

// An object equals what its valueOf gives, from either side, and a Date too
// is asked for valueOf first; when neither method gives a primitive, == fails
// with a thrown TypeError.
TEST_F(Comparison, ObjectsCompareThroughTheirPrimitive)
{
    RValue three = Answering("three", MakeRealValue(3), MakeStringValue("three"));
    // The two answers tell the methods apart: valueOf gives 5, which equals five, while "5
    // o'clock" would become NaN and equal nothing.
    RValue date = Answering("date", MakeRealValue(5), MakeStringValue("5 o'clock"), "Date");
    RValue threeText = MakeStringValue("3");
    RValue number = MakeRealValue(3);
    RValue five = MakeRealValue(5);
    RValue result = MakeRealValue(-1);
    EXPECT_EQ(JS_Global_abstractEqualityComparison(result, three, number), 0);
    EXPECT_EQ(result.val, 1.0);
    // Takes two conversions: the object gives 3 through valueOf, then the text "3" becomes the
    // number 3.
    EXPECT_EQ(JS_Global_abstractEqualityComparison(result, threeText, three), 0);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_EQ(JS_Global_abstractEqualityComparison(result, five, date), 0);
    EXPECT_EQ(result.val, 1.0);
    // One valueOf for each comparison and no toString, since the first answer was already a
    // primitive.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"valueOf three", "valueOf three", "valueOf date"}));
    EXPECT_FALSE(g_fThrownExceptionUnwinding);

    // Both methods answer with the object itself, so neither gives a primitive.
    RValue stubborn = Answering("stubborn", Unset(), Unset());
    EXPECT_EQ(JS_Global_abstractEqualityComparison(result, stubborn, number), 1);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    // Cleared by hand, so that the next check sees the throw of its own comparison.
    g_fThrownExceptionUnwinding = false;
    EXPECT_EQ(JS_Global_abstractEqualityComparison(result, threeText, stubborn), 1);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    FREE_RValue(&threeText);
}

TEST_F(Comparison, RelationalComparisonConvertsInTheOrderAsked)
{
    RValue one = Answering("one", MakeRealValue(1), Unset());
    RValue two = Answering("two", MakeRealValue(2), Unset());
    RValue result = MakeStringValue("replaced");
    // The last argument only sets which operand is converted first: the left for true, the right
    // for false. The question stays 1 < 2, so both calls answer 1, and only the log shows the
    // order.
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, one, two, true), 0);
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, one, two, false), 0);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"valueOf one", "valueOf two", "valueOf two", "valueOf one"}));

    // int32 and int64 compare as numbers.
    RValue small = Int32(5);
    RValue big = Kind(VALUE_INT64, 7);
    // 5 < 7 gives 1, and the swapped call gives 0.
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, small, big, true), 0);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, big, small, true), 0);
    EXPECT_EQ(result.val, 0.0);

    // The result may be the left operand itself.
    RValue ab = MakeStringValue("ab");
    RValue abc = MakeStringValue("abc");
    // Both texts must be read before the result is written, as writing it replaces "ab". A text
    // sorts before a longer one that begins with it, so the answer is 1.
    EXPECT_EQ(JS_Global_abstractRelationalComparison(ab, ab, abc, true), 0);
    EXPECT_EQ(KIND_RValue(&ab), VALUE_REAL);
    EXPECT_EQ(ab.val, 1.0);
    // Only abc still holds a string; ab has become a number.
    FREE_RValue(&abc);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
}

TEST_F(Comparison, RelationalComparisonWithAnArrayThrows)
{
    RValue array = Kind(VALUE_ARRAY);
    RValue number = MakeRealValue(1);
    RValue result = MakeRealValue(-1);
    // Unlike ==, which answers false for an array, < must convert it to a primitive, and that
    // fails with status 1, a message and a throw.
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, number, array, true), 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"unhandled type for F_JS_ToPrimitive (2)"});
    EXPECT_TRUE(g_fThrownExceptionUnwinding);

    // An object without a primitive fails the same way.
    g_fThrownExceptionUnwinding = false;
    RValue stubborn = Answering("stubborn", Unset(), Unset());
    EXPECT_EQ(JS_Global_abstractRelationalComparison(result, stubborn, number, true), 1);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
}

}  // namespace
