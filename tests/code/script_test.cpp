// Scripts of a packed game run through the headless harness in compiled
// mode: the script table as the SCPT chunk fills it, look-ups by index and
// by name, and script_execute with fewer and more arguments than a script
// reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "packed_game_fixture.h"

namespace {

// What one run of the recording script saw.
struct Seen {
    int argc = -1;
    int globalCount = -1;
    std::vector<uint32_t> kinds;  // of all kScriptMaxArguments pointers
    std::vector<double> values;   // the reals among the first argc
};
std::vector<Seen> s_seen;

// The game's script: reads every argument pointer a compiled script may
// read, whatever the count, and returns the sum of its real arguments.
void RecordingScript(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    Seen seen;
    seen.argc = argc;
    seen.globalCount = g_ArgumentCount;
    double sum = 0;
    for (int i = 0; i < kScriptMaxArguments; ++i) {
        seen.kinds.push_back(KIND_RValue(args[i]));
        if (i < argc && KIND_RValue(args[i]) == VALUE_REAL) {
            seen.values.push_back(args[i]->val);
            sum += args[i]->val;
        }
    }
    s_seen.push_back(seen);
    FREE_RValue(result);
    *result = Real(sum);
}

// Slot 1 is empty; two scripts share the name "twin".
const char* kGame = R"({"header": {"room_order": [0]}, "rooms": [{"name": "r0"}],
    "scripts": [{"name": "scr_sum", "code": 0}, {"empty": true}, {"name": "twin", "code": 0},
                {"name": "twin", "code": 0}]})";

class Scripts : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_seen.clear();
        Start(kGame, {{"scr_sum", packed_game_test::AsCodeEntry(RecordingScript)}});
    }
};

TEST_F(Scripts, TableAndLookUpsFollowTheChunk)
{
    EXPECT_EQ(Script_Number(), 4);
    EXPECT_EQ(Number("script_exists", {Real(0)}), 1);
    EXPECT_EQ(Number("script_exists", {Real(1)}), 0);
    EXPECT_EQ(Number("script_exists", {Real(4)}), 0);
    EXPECT_EQ(String("script_get_name", {Real(0)}), "scr_sum");
    EXPECT_EQ(String("script_name", {Real(1)}), "<undefined>");
    EXPECT_EQ(String("script_get_text", {Real(0)}), "");  // compiled mode keeps no text
    // By name: the higher of two equal names wins.
    EXPECT_EQ(Number("asset_get_index", {Text("twin")}), 3);
    EXPECT_EQ(Number("asset_get_index", {Text("scr_sum")}), 0);
    EXPECT_EQ(Number("asset_get_type", {Text("scr_sum")}), 6);
}

TEST_F(Scripts, ExecuteWithFewerArgumentsThanTheScriptReads)
{
    RValue r = Call("script_execute", {Real(0), Real(5)});
    EXPECT_EQ(r.val, 5);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].argc, 1);
    EXPECT_EQ(s_seen[0].globalCount, 1);
    EXPECT_EQ(s_seen[0].values, std::vector<double>{5});
    // The pointers past the count are there and name undefined values.
    for (int i = 1; i < kScriptMaxArguments; ++i) EXPECT_EQ(s_seen[0].kinds[i], VALUE_UNDEFINED) << i;
}

TEST_F(Scripts, ExecuteWithMoreArgumentsPassesFifteen)
{
    std::vector<RValue> args{Real(0)};
    for (int i = 1; i <= 20; ++i) args.push_back(Real(i));
    RValue r = Call("script_execute", args);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].argc, 15);
    EXPECT_EQ(s_seen[0].globalCount, 15);
    EXPECT_EQ(r.val, 120);  // 1 + ... + 15
    EXPECT_EQ(s_seen[0].kinds[15], VALUE_UNDEFINED);
}

TEST_F(Scripts, ExecuteOfAMissingScriptReportsAndLeavesTheResult)
{
    for (double index : {1.0, 4.0, -1.0}) {
        RValue r = Call("script_execute", {Real(index), Real(1)});
        EXPECT_EQ(r.val, -7) << index;
    }
    RValue none = Call("script_execute", {});
    EXPECT_EQ(none.val, -7);
    EXPECT_TRUE(s_seen.empty());
    EXPECT_TRUE(AnyConsoleContains("Trying to execute non-existing script.")) << m_rel.Text();
}

TEST_F(Scripts, PerformConsumesItsArgumentsAndNeverReadsPastTheArray)
{
    RValue cells[2] = {Real(3), Text("x")};
    DynamicArrayOfRValue array{2, cells};
    RValue* const outerArgument = Argument;
    RValue result = Real(0);
    // A count beyond the array is cut to the array.
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 5, &result, &array));
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].argc, 2);
    EXPECT_EQ(s_seen[0].kinds[1], VALUE_STRING);
    EXPECT_EQ(s_seen[0].kinds[2], VALUE_UNDEFINED);
    EXPECT_EQ(KIND_RValue(&cells[0]), VALUE_UNDEFINED);
    EXPECT_EQ(KIND_RValue(&cells[1]), VALUE_UNDEFINED);
    EXPECT_EQ(Argument, outerArgument);
    EXPECT_FALSE(Script_Perform(1, nullptr, nullptr, 0, &result, nullptr));
}

}  // namespace
