// The String built-ins called through the object runtime: each method is
// read from a String wrapper (or the String constructor) on a global object
// with the standard objects, and called as a function object. Expected
// values come from Node.js (tests/object/gen/make_string_tables.js); rows
// where the runtime's rules differ say why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/string_object.h"
#include "object/type_conversion.h"
#include "thrown_exceptions.h"
#include "js_call_fixture.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

#include "gen/string_tables.inc"

const char* const kSmile = "\xF0\x9F\x98\x80";     // U+1F600, two units
const char* const kDeseret = "\xF0\x90\x90\xA8";   // U+10428, two units; upper case U+10400

// A global object with the standard objects built on it, as the game data
// loader makes it with the collector on, after a game's instance variables
// have taken the first name slots (js_call::NameGameVariables says why).
class StringBuiltins : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded

    void SetUp() override
    {
        js_call::NameGameVariables();
        js_call::BuildStandardObjects();
    }
    void TearDown() override { js_call::ReleaseStandardObjects(); }

    // new String(text).
    static QXObjectBase* Wrapper(const char* text)
    {
        RValue arg = MakeStringValue(text);
        RValue out = MakeUnsetValue();
        JS_String(out, nullptr, nullptr, 1, &arg);
        FREE_RValue(&arg);
        EXPECT_EQ(KIND_RValue(&out), VALUE_OBJECT);
        return out.pObj;
    }
    static QXObjectBase* StringConstructor()
    {
        RValue ctor = MakeUnsetValue();
        F_JS_Object_Get(g_pGlobal, &ctor, "String");
        EXPECT_EQ(KIND_RValue(&ctor), VALUE_OBJECT);
        return ctor.pObj;
    }

    // Reads name from holder and calls it with self as this; the result
    // starts as the number -7, so a built-in that writes nothing leaves it.
    static RValue CallOn(QXObjectBase* holder, const char* name, QXObjectBase* self, std::vector<RValue> args)
    {
        RValue fn = MakeUnsetValue();
        F_JS_Object_Get(holder, &fn, name);
        EXPECT_EQ(KIND_RValue(&fn), VALUE_OBJECT) << name;
        RValue result = MakeRealValue(-7);
        Call_RValue(self, &result, &fn, static_cast<int>(args.size()), args.data());
        FREE_RValue(&fn);
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // receiver.name(args...) on a String wrapper of receiver.
    static RValue Method(const char* receiver, const char* name, std::vector<RValue> args = {})
    {
        QXObjectBase* wrapper = Wrapper(receiver);
        return CallOn(wrapper, name, wrapper, std::move(args));
    }
    // The text of a string result (released); a failure for any other kind.
    static std::string TextOf(RValue result)
    {
        std::string text;
        if (KIND_RValue(&result) == VALUE_STRING && result.pRefString != nullptr)
            text = result.pRefString->get();
        else
            ADD_FAILURE() << "no string result, kind " << KIND_RValue(&result);
        FREE_RValue(&result);
        return text;
    }
    // The texts of an Array result, read through its "length" and elements.
    static std::vector<std::string> Pieces(RValue result)
    {
        std::vector<std::string> pieces;
        if (KIND_RValue(&result) != VALUE_OBJECT || std::string(result.pObj->m_className) != "Array") {
            ADD_FAILURE() << "no Array result";
            return pieces;
        }
        RValue length = MakeUnsetValue();
        F_JS_Object_Get(result.pObj, &length, "length");
        for (int i = 0; i < static_cast<int>(length.val); ++i) {
            RValue element = MakeUnsetValue();
            F_JS_Object_Get(result.pObj, &element, std::to_string(i).c_str());
            pieces.push_back(TextOf(element));
        }
        return pieces;
    }
    static RValue Text(const std::string& text) { return MakeStringValue(text.c_str()); }
    static RValue Number(double d) { return MakeRealValue(d); }

    // The thrown error's class (by its prototype) and message.
    static void ExpectThrown(QXObjectBase* prototype, const char* message)
    {
        ASSERT_TRUE(g_fThrownExceptionUnwinding);
        ASSERT_EQ(KIND_RValue(&g_exceptionVar), VALUE_OBJECT);
        EXPECT_EQ(g_exceptionVar.pObj->m_pPrototype, prototype);
        RValue text = MakeUnsetValue();
        F_JS_Object_Get(g_exceptionVar.pObj, &text, "message");
        EXPECT_EQ(TextOf(text), message);
        test_support::ThrownExceptions::Clear();
    }
};

RValue ArgumentOf(const StringArg& arg)
{
    RValue v = MakeUnsetValue();
    switch (arg.kind) {
        case 's': v = MakeStringValue(arg.text); break;
        case 'n': v = MakeRealValue(arg.number); break;
        case 'b': v = MakeRealValue(arg.number); v.kind = VALUE_BOOL; break;
        case 'z': v.kind = VALUE_NULL; break;
        default: SET_Undefined(&v); break;
    }
    return v;
}

bool SameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

TEST_F(StringBuiltins, CallsGiveTheGeneratedResults)
{
    QXObjectBase* ctor = StringConstructor();
    ASSERT_NE(ctor, nullptr);
    for (const StringCallRow& row : kStringCallRows) {
        SCOPED_TRACE(std::string(row.method) + " on \"" + (row.receiver != nullptr ? row.receiver : "") + "\"");
        std::vector<RValue> args;
        for (int i = 0; i < row.argc; ++i) args.push_back(ArgumentOf(row.args[i]));
        RValue result;
        if (std::string(row.method) == "String") {
            result = CallOn(g_pGlobal, "String", nullptr, std::move(args));
        } else if (std::string(row.method) == "fromCharCode") {
            result = CallOn(ctor, "fromCharCode", ctor, std::move(args));
        } else {
            QXObjectBase* wrapper = Wrapper(row.receiver);
            result = CallOn(wrapper, row.method, wrapper, std::move(args));
        }
        EXPECT_FALSE(g_fThrownExceptionUnwinding);
        switch (row.kind) {
            case 's':
                EXPECT_EQ(TextOf(result), row.text);
                break;
            case 'n':
                EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
                EXPECT_TRUE(SameNumber(result.val, row.number)) << result.val << " expected " << row.number;
                break;
            default: {
                const std::vector<std::string> expected(row.pieces, row.pieces + row.pieceCount);
                EXPECT_EQ(Pieces(result), expected);
                break;
            }
        }
    }
}

// Positions count UTF-16 units, yet pieces cut at any unit join back into
// the same units, and whole pairs come back as four-byte characters.
TEST_F(StringBuiltins, SurrogatePairsSurviveRoundTrips)
{
    const std::string text = std::string("x") + kSmile + "y" + kDeseret + kSmile;
    const C_UTF16String units(text.c_str());
    ASSERT_EQ(units.count, 8);

    // charAt of every position, joined, has the same units; slice of the
    // joined text writes the pairs in their four-byte form again.
    std::string joined;
    for (int i = 0; i < units.count; ++i) joined += TextOf(Method(text.c_str(), "charAt", {Number(i)}));
    const C_UTF16String joinedUnits(joined.c_str());
    ASSERT_EQ(joinedUnits.count, units.count);
    for (int i = 0; i < units.count; ++i) {
        EXPECT_EQ(joinedUnits.units[i], units.units[i]) << i;
        EXPECT_EQ(Method(joined.c_str(), "charCodeAt", {Number(i)}).val, units.units[i]) << i;
    }
    EXPECT_EQ(TextOf(Method(joined.c_str(), "slice", {Number(0)})), text);

    // substring on each side of every cut, joined and sliced again.
    for (int cut = 0; cut <= units.count; ++cut) {
        const std::string left = TextOf(Method(text.c_str(), "substring", {Number(0), Number(cut)}));
        const std::string right = TextOf(Method(text.c_str(), "substring", {Number(cut)}));
        EXPECT_EQ(TextOf(Method((left + right).c_str(), "substring", {Number(0)})), text) << cut;
    }
    EXPECT_EQ(TextOf(Method(text.c_str(), "substring", {Number(1), Number(3)})), kSmile);

    // split at a character and at the empty text; the pieces join back.
    for (const std::string& separator : {std::string("y"), std::string(kSmile), std::string()}) {
        std::string back;
        const std::vector<std::string> pieces = Pieces(Method(text.c_str(), "split", {Text(separator)}));
        for (size_t i = 0; i < pieces.size(); ++i) back += (i > 0 ? separator : "") + pieces[i];
        EXPECT_EQ(back, text) << separator;
    }
    EXPECT_EQ(Pieces(Method(text.c_str(), "split", {Text("y")})),
              (std::vector<std::string>{std::string("x") + kSmile, std::string(kDeseret) + kSmile}));

    // Case mappings keep the pair whole and map the Deseret letter.
    const std::string upper = TextOf(Method(text.c_str(), "toUpperCase"));
    EXPECT_EQ(upper, std::string("X") + kSmile + "Y" + "\xF0\x90\x90\x80" + kSmile);
    EXPECT_EQ(TextOf(Method(upper.c_str(), "toLowerCase")), text);
    EXPECT_EQ(Method(upper.c_str(), "indexOf", {Text(kSmile), Number(2)}).val, 6);
}

// A receiver whose toString gives a long text. (A String wrapper of it
// would name every one of its characters as a property.)
struct LongText {
    static inline std::string text;
    static void ToString(RValue& result, CInstance*, CInstance*, int, RValue*)
    {
        FREE_RValue(&result);
        result = MakeStringValue(text.c_str());
    }
    static QXObjectBase* Receiver(std::string value)
    {
        text = std::move(value);
        QXObjectBase* receiver = JS_NewOrdinaryObject(nullptr);
        receiver->Add("toString", JS_NewBuiltinFunction(nullptr, ToString, 0), 6);
        return receiver;
    }
};

// Results of any length: the replacement text, fromCharCode's units and
// the texts of the case mappings and trim are sized from their input.
TEST_F(StringBuiltins, LongInputsAndResultsFitTheirBuffers)
{
    QXObjectBase* proto = JS_Standard_Builtin_String_Prototype;
    // A replacement result beyond 32,768 bytes.
    const std::string prefix(40000, 'a');
    EXPECT_EQ(TextOf(CallOn(proto, "replace", LongText::Receiver(prefix + "X"), {Text("X"), Text("$`$`")})),
              prefix + prefix + prefix);

    // fromCharCode of two million units: 6 bytes each would be a 12 MB
    // stack buffer.
    std::vector<RValue> units(2000000, MakeRealValue(0x20AC));  // the euro sign, three bytes
    const std::string euros = TextOf(CallOn(StringConstructor(), "fromCharCode", nullptr, std::move(units)));
    ASSERT_EQ(euros.size(), 6000000u);
    EXPECT_EQ(euros.substr(euros.size() - 3), "\xE2\x82\xAC");

    // Four megabytes of text through the case mappings and trim.
    const std::string big(4 << 20, 'q');
    EXPECT_EQ(TextOf(CallOn(proto, "toUpperCase", LongText::Receiver(big), {})), std::string(4 << 20, 'Q'));
    EXPECT_EQ(TextOf(CallOn(proto, "trim", LongText::Receiver("  " + big + "\t"), {})), big);
}

// concat writes a new text: the texts it joins, even one shared by several
// holders, stay as they were, and the result's recorded length is its own.
TEST_F(StringBuiltins, ConcatLeavesTheJoinedTextsUnchanged)
{
    QXObjectBase* proto = JS_Standard_Builtin_String_Prototype;
    RValue shared = MakeStringValue("head");
    RValue other = shared;
    shared.pRefString->inc();  // a second holder of the same record
    const std::string tail(70000, 't');
    RValue args[2] = {shared, Text(tail)};
    shared.pRefString->inc();  // the argument's own reference, released by CallOn
    const std::string joined = TextOf(CallOn(proto, "concat", LongText::Receiver("x"), {args[0], args[1]}));
    EXPECT_EQ(joined, "xhead" + tail);
    EXPECT_STREQ(shared.pRefString->get(), "head");
    EXPECT_EQ(shared.pRefString->size(), 4);
    EXPECT_EQ(other.pRefString, shared.pRefString);
    FREE_RValue(&shared);
    FREE_RValue(&other);

    RValue result = CallOn(proto, "concat", LongText::Receiver(tail), {Text("ab"), Number(3)});
    ASSERT_EQ(KIND_RValue(&result), VALUE_STRING);
    EXPECT_EQ(result.pRefString->size(), static_cast<int>(std::strlen(result.pRefString->get())));
    EXPECT_EQ(TextOf(result), tail + "ab3");
}

// A text grown by s = "".concat(s, piece), as scripts build one: it reads
// whole at the end, and a copy kept midway still reads as it did.
TEST_F(StringBuiltins, ConcatGrowingATextKeepsEarlierCopies)
{
    QXObjectBase* proto = JS_Standard_Builtin_String_Prototype;
    RValue s = Text("");
    RValue kept = MakeUnsetValue();
    std::string expected, keptText;
    for (int i = 0; i < 300; ++i) {
        RValue held = s;
        s.pRefString->inc();  // the argument's own reference, released by CallOn
        RValue next = CallOn(proto, "concat", LongText::Receiver(""), {held, Text("abc")});
        FREE_RValue(&s);
        s = next;
        expected += "abc";
        if (i == 100) {
            kept = s;
            kept.pRefString->inc();
            keptText = expected;
        }
    }
    ASSERT_EQ(KIND_RValue(&s), VALUE_STRING);
    EXPECT_EQ(s.pRefString->size(), static_cast<int>(expected.size()));
    EXPECT_EQ(TextOf(s), expected);
    EXPECT_EQ(TextOf(kept), keptText);
}

// A native function standing in for a script's replacement function: it
// keeps what it was called with and returns the number 7.
struct ReplaceCall {
    static inline std::vector<std::string> args;
    static inline double position = -1;
    static inline QXObjectBase* self = nullptr;
    static void Body(RValue& result, CInstance* self, CInstance*, int argc, RValue* argv)
    {
        ReplaceCall::self = reinterpret_cast<QXObjectBase*>(self);
        args.clear();
        for (int i = 0; i < argc; ++i)
            if (KIND_RValue(&argv[i]) == VALUE_STRING) args.push_back(argv[i].pRefString->get());
        position = argc > 1 ? argv[1].val : -1;
        FREE_RValue(&result);
        result = MakeRealValue(7);
    }
    static void Throws(RValue&, CInstance*, CInstance*, int, RValue*) { JSThrowRangeError("from the function"); }
};

TEST_F(StringBuiltins, ReplaceCallsAFunctionWithTheMatchItsBytePositionAndTheText)
{
    const struct {
        const char* receiver;
        const char* search;
        const char* expected;
        double position;  // in UTF-8 bytes (a UTF-16 position would be 3 for the second row)
    } cases[] = {
        {"abc", "b", "a7c", 1},
        {"\xC3\xA9\xF0\x9F\x98\x80" "b", "b", "\xC3\xA9\xF0\x9F\x98\x80" "7", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiver);
        QXObjectBase* wrapper = Wrapper(c.receiver);
        RValue fn = MakeUnsetValue();
        JS_NewBuiltinFunction(&fn, ReplaceCall::Body, 3);
        EXPECT_EQ(TextOf(CallOn(wrapper, "replace", wrapper, {Text(c.search), fn})), c.expected);
        EXPECT_EQ(ReplaceCall::args, (std::vector<std::string>{c.search, c.receiver}));
        EXPECT_EQ(ReplaceCall::position, c.position);
        EXPECT_EQ(ReplaceCall::self, wrapper);
    }
    // Without a match the function is not called.
    ReplaceCall::args.clear();
    RValue fn = MakeUnsetValue();
    JS_NewBuiltinFunction(&fn, ReplaceCall::Body, 3);
    EXPECT_EQ(TextOf(Method("abc", "replace", {Text("x"), fn})), "abc");
    EXPECT_TRUE(ReplaceCall::args.empty());

    // A function that throws ends replace with its exception; the result is
    // left as it was. The throw finds a handler, as in a script's try.
    JS_NewBuiltinFunction(&fn, ReplaceCall::Throws, 3);
    void (*recordOnly)() = g_pfnUnwindExceptionStack;
    g_pfnUnwindExceptionStack = [] { g_fDoExceptionUnwind = true; };
    RValue result = Method("abc", "replace", {Text("b"), fn});
    g_pfnUnwindExceptionStack = recordOnly;
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, -7);
    ExpectThrown(JS_Standard_Builtin_RangeError_Prototype, "from the function");
}

TEST_F(StringBuiltins, FailedConversionsThrowATypeErrorAndLeaveTheResult)
{
    // An object without toString and valueOf has no primitive value.
    QXObjectBase* bare = JS_NewOrdinaryObject(nullptr);
    bare->m_pPrototype = nullptr;
    const auto bareValue = [&] {
        RValue v = MakeUnsetValue();
        v.pObj = bare;
        v.kind = VALUE_OBJECT;
        return v;
    };
    QXObjectBase* proto = JS_Standard_Builtin_String_Prototype;
    const struct {
        const char* name;
        QXObjectBase* self;
        int bareArgument;  // -1: the receiver is the object without text
    } cases[] = {
        {"toString", bare, -1},   // not a String wrapper
        {"valueOf", proto, -1},   // the prototype's class name is not "String"
        {"charAt", bare, -1},     {"trim", bare, -1},     {"toUpperCase", bare, -1},
        {"split", bare, -1},      {"concat", nullptr, 1}, {"indexOf", nullptr, 0},
        {"replace", nullptr, 0},  {"replace", nullptr, 1}, {"split", nullptr, 0},
        {"localeCompare", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bareArgument));
        QXObjectBase* self = c.self != nullptr ? c.self : Wrapper("abc");
        std::vector<RValue> args{Text("b"), Text("c")};
        if (c.bareArgument >= 0) {
            FREE_RValue(&args[c.bareArgument]);
            args[c.bareArgument] = bareValue();
        }
        RValue result = CallOn(proto, c.name, self, std::move(args));
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
        EXPECT_EQ(result.val, -7);
        ExpectThrown(JS_Standard_Builtin_TypeError_Prototype, "NoMessage");
    }
    // String called with an unset argument gives the empty text.
    EXPECT_EQ(TextOf(CallOn(g_pGlobal, "String", nullptr, {MakeUnsetValue()})), "");
}

TEST_F(StringBuiltins, LeftOutMethodsThrowAReferenceError)
{
    for (const char* name : {"match", "search", "toLocaleLowerCase", "toLocaleUpperCase"}) {
        SCOPED_TRACE(name);
        RValue result = Method("abc", name, {Text("b")});
        EXPECT_EQ(result.val, -7);
        ExpectThrown(JS_Standard_Builtin_ReferenceError_Prototype, "unimplemented function");
    }
}

}  // namespace
