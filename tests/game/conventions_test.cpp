// The conventions the game's native functions are written in, shown by a
// few native functions of a small packed game run through the headless
// harness: with-blocks, script calls, built-in calls through the function
// table and the call chain in an error report; and, without a game, the
// truth and comparison rules on values.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "startup_test_support.h"
#include "code/error.h"
#include "conventions.h"
#include "headless_harness.h"
#include "value/ref_string.h"
#include "world/instance.h"

namespace {

// --- The test game -------------------------------------------------------

// Variable slots (the harness gives variable i slot i).
enum Slot {
    kMode,       // what the driver's step does next: 0 nothing
    kTarget,     // the with-block's target
    kVisits,     // bodies run
    kOrder,      // visited ids, as digits (id - 100000), in visiting order
    kOtherOk,    // bodies that saw the driver as other
    kSelfAfter,  // the driver's self after the block
    kDestroy,    // mode 1: the id the first body destroys; -1 each visited one destroys itself
    kArg0,       // what the script read as its arguments
    kArg1Kind,
    kByName,     // results of the script calls
    kByNumber,
    kNoScript,
    kTag,        // an instance variable of the counters
    kTagRead,    // what the driver read of other instances' tags
    kMissingKind,
    kSlotCount,
};

constexpr int kDriver = 100001;
enum Mode { kIdle, kWith, kScripts, kFail, kOthers };

SLLVMFunc s_instanceDestroy{"instance_destroy", 0};

QXRValue& G(int slot)
{
    return zvl::Global(slot);
}

// take_two(a, b): records a and the kind of b, returns a * 2.
void zvl_Script_take_two(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_take_two");
    zvl::BeginScript(result);
    frame.Line(1);
    const QXRValue a = zvl::Arg(argc, args, 0);
    const QXRValue& b = zvl::Arg(argc, args, 1);
    G(kArg0) = QXRValue(zvl::Real(a));
    G(kArg1Kind) = QXRValue(static_cast<double>(KIND_RValue(&b)));
    zvl::Return(result, QXRValue(zvl::Real(a) * 2));
}

// fail(): subtracts from undefined, which the runner reports.
void zvl_Script_fail(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    zvl::Frame frame("zvl_Script_fail");
    zvl::BeginScript(result);
    frame.Line(1);
    QXRValue nothing;
    nothing -= QXRValue(1.0);
}

void RunWith(CInstance* self, CInstance* other)
{
    static QXRValue temporary;
    const QXRValue target = G(kTarget);
    G(kVisits) = QXRValue(0.0);
    G(kOrder) = QXRValue(0.0);
    G(kOtherOk) = QXRValue(0.0);
    CInstance* const driver = self;
    for (zvl::With with(target, self, other); with.Running(); with.Next()) {
        G(kVisits) += 1;
        G(kOrder) = QXRValue(zvl::Real(G(kOrder)) * 10 + (self->i_id - 100000));
        if (other == driver) G(kOtherOk) += 1;
        const double destroy = zvl::Real(G(kDestroy));
        if (destroy == -1) {
            zvl::CallBuiltIn(self, other, temporary, s_instanceDestroy);
        } else if (destroy > 0) {
            const QXRValue id(destroy);
            zvl::CallBuiltIn(self, other, temporary, s_instanceDestroy, {&id});
            G(kDestroy) = QXRValue(0.0);
        }
        zvl::Release(temporary);
    }
    G(kSelfAfter) = QXRValue(static_cast<double>(self->i_id));
}

void RunScripts(CInstance* self, CInstance* other)
{
    static QXRValue temporary;
    const QXRValue seven(7.0);
    const QXRValue eight(8.0);
    // One argument where the script reads two: by name, then by number.
    G(kByName) = zvl::CallScript(zvl_Script_take_two, self, other, temporary, {&seven});
    zvl::Release(temporary);
    G(kByNumber) = zvl::CallScriptNumber(self, other, temporary, QXRValue(0.0), {&eight});
    zvl::Release(temporary);
    G(kNoScript) = zvl::CallScriptNumber(self, other, temporary, QXRValue(7.0), {&eight});
    zvl::Release(temporary);
}

// child.tag = 9 (every instance of the child object), then reads
// (100004).tag and the tag of an instance that does not exist.
void RunOthers()
{
    zvl::SetOtherSlot(QXRValue(2.0), kTag, QXRValue(9.0));
    G(kTagRead) = zvl::OtherSlot(QXRValue(100004.0), kTag);
    const QXRValue missing = zvl::OtherSlot(QXRValue(100099.0), kTag);
    G(kMissingKind) = QXRValue(static_cast<double>(KIND_RValue(&missing)));
}

void zvl_Object_o_driver_Step_0(CInstance* self, CInstance* other)
{
    static QXRValue temporary;
    zvl::Frame frame("zvl_Object_o_driver_Step_0");
    frame.Line(1);
    const int mode = zvl::Int(G(kMode));
    G(kMode) = QXRValue(0.0);
    if (mode == kWith) RunWith(self, other);
    if (mode == kScripts) RunScripts(self, other);
    if (mode == kOthers) RunOthers();
    if (mode == kFail) {
        zvl::CallScript(zvl_Script_fail, self, other, temporary);
        zvl::Release(temporary);
    }
}

// Objects: 0 the driver, 1 the counter, 2 a counter's child, 3 never
// placed. The room: the driver (100001), then counters 100002, 100003, the
// child 100004 and a counter 100005.
constexpr const char* kGame = R"({
    "header": {"room_order": [0]},
    "scripts": [{"name": "take_two", "code": 0}, {"name": "fail", "code": 1}],
    "objects": [{"name": "o_driver", "events": [{"type": 3, "number": 0, "code": 2}]},
                {"name": "o_counter"}, {"name": "o_counter_child", "parent": 1}, {"name": "o_empty"}],
    "rooms": [{"name": "r", "instances": [{"object": 0}, {"object": 1}, {"object": 1}, {"object": 2},
                                          {"object": 1}]}]})";

class Conventions : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        harness::GameSetup setup;
        setup.json = kGame;
        setup.code = {zvl::ScriptEntry("zvl_Script_take_two", zvl_Script_take_two),
                      zvl::ScriptEntry("zvl_Script_fail", zvl_Script_fail),
                      {"zvl_Object_o_driver_Step_0", zvl_Object_o_driver_Step_0}};
        for (int i = 0; i < kSlotCount; ++i) setup.variables.push_back("g7_var_" + std::to_string(i));
        setup.functions = {&s_instanceDestroy};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        // The game's set-up gives every global a value before it is read.
        for (int i = 0; i < kSlotCount; ++i) harness::SetGlobalSlot(i, 0);
    }

    void TearDown() override
    {
        m_game.Stop();
        s_instanceDestroy.val = 0;
        StartupFixture::TearDown();
    }

    // Runs one frame in which the driver's step does `mode`.
    void Step(Mode mode)
    {
        harness::SetGlobalSlot(kMode, mode);
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }

    double Global(Slot slot) const { return harness::GlobalSlot(slot); }

    harness::HeadlessGame m_game;
};

TEST_F(Conventions, WithBlockVisitsWhatItsTargetNamesAndRestoresSelf)
{
    struct Case {
        int target;
        double visits;
        double order;
    };
    const Case cases[] = {
        {1, 4, 5432},          // the object and its child's instance, the last collected first
        {2, 1, 4},             // the child object alone
        {3, 0, 0},             // an object without instances
        {99, 0, 0},            // no such object
        {100003, 1, 3},        // one instance by id
        {100099, 0, 0},        // no such instance
        {-1, 1, 1},            // self
        {-2, 1, 1},            // other (the step's other is the driver itself)
        {-3, 5, 54321},        // every instance of the room, backwards
        {-4, 0, 0},            // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        harness::SetGlobalSlot(kTarget, c.target);
        Step(kWith);
        EXPECT_EQ(Global(kVisits), c.visits);
        EXPECT_EQ(Global(kOrder), c.order);
        EXPECT_EQ(Global(kOtherOk), c.visits);
        EXPECT_EQ(Global(kSelfAfter), kDriver);
    }
}

// Instances are collected when the block starts; one destroyed by an
// earlier visit (through instance_destroy, called by table number) is not
// visited, and a visited instance may destroy itself.
TEST_F(Conventions, WithBlockPassesOverInstancesDestroyedInsideIt)
{
    harness::SetGlobalSlot(kTarget, 1);
    harness::SetGlobalSlot(kDestroy, 100003);
    Step(kWith);
    EXPECT_EQ(Global(kVisits), 3);
    EXPECT_EQ(Global(kOrder), 542);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100003), nullptr);

    harness::SetGlobalSlot(kDestroy, -1);
    Step(kWith);
    EXPECT_EQ(Global(kVisits), 3);
    EXPECT_EQ(Global(kOrder), 542);
    EXPECT_EQ(Global(kSelfAfter), kDriver);
    for (int id : {100002, 100004, 100005}) EXPECT_EQ(CInstance::ms_ID2Instance.Find(id), nullptr) << id;
    EXPECT_NE(CInstance::ms_ID2Instance.Find(kDriver), nullptr);
}

// A script that reads more arguments than its caller passed reads undefined
// for the missing ones, whether called by name or by number; a number that
// names no script answers 0.
TEST_F(Conventions, ScriptCalledWithFewerArgumentsReadsUndefined)
{
    harness::SetGlobalSlot(kNoScript, 99);
    Step(kScripts);
    EXPECT_EQ(Global(kByName), 14);
    EXPECT_EQ(Global(kByNumber), 16);
    EXPECT_EQ(Global(kArg0), 8);
    EXPECT_EQ(Global(kArg1Kind), VALUE_UNDEFINED);
    EXPECT_EQ(Global(kNoScript), 0);
}

// Another instance's variable by slot: written on every instance of an
// object, read from one instance; a read that finds no instance gives
// undefined.
TEST_F(Conventions, OtherInstancesVariablesAreReachedBySlot)
{
    Step(kOthers);
    EXPECT_EQ(Global(kTagRead), 9);
    EXPECT_EQ(Global(kMissingKind), VALUE_UNDEFINED);
    EXPECT_EQ(harness::Slot(CInstance::ms_ID2Instance.Find(100004), kTag), 9);
    EXPECT_TRUE(std::isnan(harness::Slot(CInstance::ms_ID2Instance.Find(100002), kTag)));
}

// The error report of an invalid operand names the running compiled
// functions, innermost first, each with its line; when they return the
// chain is empty again.
TEST_F(Conventions, ErrorReportNamesTheRunningFunctions)
{
    g_fNoErrorWindow = true;
    Step(kFail);
    ASSERT_NE(Display_Error_Message, nullptr);
    const std::string report = Display_Error_Message->get();
    EXPECT_NE(report.find("invalid type for -="), std::string::npos) << report;
    EXPECT_NE(report.find("called from - zvl_Script_fail (line 1)\n"
                          "called from - zvl_Object_o_driver_Step_0 (line 1)\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(zvl::CallChainTop(), nullptr);
}

// --- Without a game ------------------------------------------------------

QXRValue Kind(uint32_t kind, double d)
{
    QXRValue v;
    v.kind = kind;
    v.flags = 0;
    v.v64 = 0;
    if (kind == VALUE_INT32)
        v.v32 = static_cast<int32_t>(d);
    else if (kind == VALUE_BOOL || kind == VALUE_REAL)
        v.val = d;
    return v;
}

TEST(ConventionsValues, TruthIsGreaterThanOneHalf)
{
    struct Case {
        QXRValue value;
        bool truth;
        double negation;
        double toggled;
    };
    const Case cases[] = {
        {Kind(VALUE_REAL, 0.5), false, 1, 1},
        {Kind(VALUE_REAL, 0.51), true, 0, 0},
        {Kind(VALUE_REAL, 0.5000000001), true, 0, 0},
        {Kind(VALUE_REAL, 1), true, 0, 0},
        {Kind(VALUE_REAL, 0), false, 1, 1},
        {Kind(VALUE_REAL, -3), false, 1, 1},
        {Kind(VALUE_INT32, 1), true, 0, 0},
        {Kind(VALUE_INT32, 0), false, 1, 1},
        {Kind(VALUE_BOOL, 1), true, 0, 0},
        {Kind(VALUE_UNDEFINED, 0), false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value.kind) + " " + std::to_string(zvl::Real(c.value)));
        EXPECT_EQ(zvl::Truth(c.value), c.truth);
        EXPECT_EQ(zvl::Not(c.value), c.negation);
        EXPECT_EQ(zvl::Toggle(c.value), c.toggled);
    }
}

// With the start epsilon 1e-10: numbers closer than it are equal in every
// form, including == with an integer constant; farther apart they order.
TEST(ConventionsValues, ComparisonsHoldWithinTheEpsilon)
{
    struct Case {
        double a;
        double b;
        int compare;
    };
    const Case cases[] = {
        {1.0, 1.0 + 5e-11, 0},
        {1.0 + 5e-11, 1.0, 0},
        {3.0, 3.0 - 9e-11, 0},
        {1.0, 1.0 + 1e-9, -1},
        {1.0 + 1e-9, 1.0, 1},
        {-2.0, 2.0, -1},
    };
    ASSERT_EQ(g_ZVLMathEpsilon, 1e-10);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        const QXRValue a(c.a);
        const QXRValue b(c.b);
        EXPECT_EQ(zvl::Compare(a, b), c.compare);
        EXPECT_EQ(zvl::Less(a, b), c.compare < 0);
        EXPECT_EQ(zvl::LessEqual(a, b), c.compare <= 0);
        EXPECT_EQ(zvl::Equal(a, b), c.compare == 0);
        EXPECT_EQ(zvl::NotEqual(a, b), c.compare != 0);
        EXPECT_EQ(zvl::GreaterEqual(a, b), c.compare >= 0);
        EXPECT_EQ(zvl::Greater(a, b), c.compare > 0);
        EXPECT_EQ(zvl::LessEqualConst(c.a, c.b), c.compare <= 0);
        EXPECT_EQ(zvl::GreaterEqualConst(c.a, c.b), c.compare >= 0);
        const int rounded = static_cast<int>(std::lround(c.b));
        if (std::fabs(c.b - rounded) < 1e-10) {
            EXPECT_EQ(a == rounded, c.compare == 0);
        }
    }
}

// A frame leaves the chain as it found it, also when an exception unwinds
// through the function that pushed it.
TEST(ConventionsValues, FramesPopWhileAnExceptionUnwinds)
{
    ASSERT_EQ(zvl::CallChainTop(), nullptr);
    {
        zvl::Frame outer("outer");
        try {
            zvl::Frame inner("inner");
            inner.Line(1);
            EXPECT_EQ(zvl::CallChainTop(), &inner.Record());
            EXPECT_EQ(inner.Record().pNext, &outer.Record());
            throw std::runtime_error("from a built-in");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(zvl::CallChainTop(), &outer.Record());
    }
    EXPECT_EQ(zvl::CallChainTop(), nullptr);
}

// Arguments past the count, or a null array, read as undefined; a script's
// prologue makes the result the number 0, releasing what it held.
TEST(ConventionsValues, MissingArgumentsReadUndefined)
{
    QXRValue first(4.0);
    RValue* one[] = {&first};
    EXPECT_EQ(zvl::Real(zvl::Arg(1, one, 0)), 4.0);
    EXPECT_EQ(KIND_RValue(&zvl::Arg(1, one, 1)), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(KIND_RValue(&zvl::Arg(0, nullptr, 0)), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(KIND_RValue(&zvl::Arg(1, one, -1)), static_cast<uint32_t>(VALUE_UNDEFINED));

    QXRValue result("held text");
    zvl::BeginScript(&result);
    EXPECT_EQ(KIND_RValue(&result), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.val, 0.0);
}

}  // namespace
