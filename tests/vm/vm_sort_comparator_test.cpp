// Array.prototype.sort with a comparator written as byte code: the script is
// made a function object and the sort calls it with no this, as a game's
// function literal is called. Whole and fractional differences order their
// pair by sign alone. map and filter call such a callback the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "code/script.h"
#include "code/script_function.h"
#include "object/array_object.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/property.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "../code/packed_game_fixture.h"

namespace {

// The object runtime (window flag bit 15) and three comparators, a - b,
// b - a, and a - b that first keeps a in a local and makes a function
// object (its scope the comparator's locals) that the script "made" reads
// back, as sub-functions of one script: with the object runtime every
// script that starts its block runs once at start-up, as a game's script
// that defines its functions does.
const char* kGame = R"({"header": {"version": 15, "room_order": [0], "window": {"flags": 32768}},
    "rooms": [{"name": "r"}],
    "code": [
      {"name": "bc_Script_comparators", "asm": ["b done",
        "push.v arg.0", "push.v arg.1", "sub.v.v", "ret.v",
        "push.v arg.1", "push.v arg.0", "sub.v.v", "ret.v",
        "push.v arg.0", "pop.v.v local.kept",
        "push.i 100000", "conv.i.v", "call.i @@script_ref@@ 1", "pop.v.v global.made",
        "push.v arg.0", "push.v arg.1", "sub.v.v", "ret.v",
        "push.v global.made", "ret.v",
        "done:", "push.i 0", "conv.i.v", "ret.v"]},
      {"name": "bc_Script_ascending", "sub_function_of": "bc_Script_comparators", "entry": 4, "arguments": 2},
      {"name": "bc_Script_descending", "sub_function_of": "bc_Script_comparators", "entry": 28, "arguments": 2},
      {"name": "bc_Script_closing", "sub_function_of": "bc_Script_comparators", "entry": 52, "arguments": 2,
       "locals": 1},
      {"name": "bc_Script_made", "sub_function_of": "bc_Script_comparators", "entry": 120}],
    "scripts": [{"name": "comparators", "code": 0}, {"name": "ascending", "code": 1},
                {"name": "descending", "code": 2}, {"name": "closing", "code": 3}, {"name": "made", "code": 4}]})";

constexpr int kScriptIdBase = 100000;

// Whole numbers from a fixed generator, with repeats.
std::vector<double> Generated(int count)
{
    std::vector<double> out;
    uint32_t x = 1;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        out.push_back(static_cast<double>((x >> 8) % 1000) - 500.0);
    }
    return out;
}

class VMSortComparator : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        Start(kGame, {});
    }

    // The numbers sorted in an Array by the script's function object.
    static std::vector<double> Sorted(const char* script, const std::vector<double>& numbers)
    {
        std::vector<double> out;
        RValue fn = MakeUnsetValue();
        RValue id = MakeRealValue(kScriptIdBase + Script_Find(script));
        F_JSScriptRef(fn, nullptr, nullptr, 1, &id);
        RValue arrayValue = MakeUnsetValue();
        QXObjectBase* array =
            F_JSNewArray_NoArguments(arrayValue, nullptr, nullptr, static_cast<uint32_t>(numbers.size()));
        EXPECT_EQ(KIND_RValue(&fn), VALUE_OBJECT);
        if (KIND_RValue(&fn) != VALUE_OBJECT || array == nullptr) return out;
        // Held by the global object while the sort runs, as a game's would be.
        g_pGlobal->Add("sorted array", arrayValue, 7);
        g_pGlobal->Add("comparator", fn, 7);
        QXObjectBase* store = JS_ElementStore(array);
        for (size_t i = 0; i < numbers.size(); ++i) {
            RValue v = MakeRealValue(numbers[i]);
            SetArrayEntry(store, static_cast<unsigned long>(i), &v);
        }
        RValue sort = MakeUnsetValue();
        F_JS_Object_Get(array, &sort, "sort");
        RValue result = MakeUnsetValue();
        EXPECT_EQ(Call_RValue(array, &result, &sort, 1, &fn), 0);
        EXPECT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        EXPECT_EQ(result.pObj, array);
        FREE_RValue(&result);
        FREE_RValue(&sort);
        store = JS_ElementStore(array);
        for (uint32_t i = 0; i < store->m_slotCount; ++i) out.push_back(store->m_denseValues[i].val);
        FREE_RValue(&fn);
        FREE_RValue(&arrayValue);
        return out;
    }
};

TEST_F(VMSortComparator, ByteCodeComparatorOrdersByTheSignOfItsResult)
{
    const std::vector<double> generated = Generated(300);
    const struct {
        const char* script;
        std::vector<double> numbers;
    } rows[] = {
        {"ascending", {5, 3, 8, 1, 9, 2}},
        {"descending", {5, 3, 8, 1, 9, 2}},
        // Every difference lies between -1 and 1.
        {"ascending", {0.3, -0.25, 0.1, 0.2, 0.15, -0.5}},
        {"descending", {0.3, -0.25, 0.1, 0.2, 0.15, -0.5}},
        {"ascending", {6e9, -6e9, 0, 3e9, -1}},
        {"ascending", generated},
        {"ascending", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.script) + " of " + std::to_string(row.numbers.size()) + " numbers");
        std::vector<double> expected = row.numbers;
        if (std::string(row.script) == "ascending")
            std::sort(expected.begin(), expected.end());
        else
            std::sort(expected.begin(), expected.end(), [](double a, double b) { return a > b; });
        EXPECT_EQ(Sorted(row.script, row.numbers), expected);
    }
}

// map and filter call a byte-code callback with (element, index, array):
// "ascending" answers element - index.
TEST_F(VMSortComparator, MapAndFilterCallAByteCodeCallback)
{
    RValue fn = MakeUnsetValue();
    RValue id = MakeRealValue(kScriptIdBase + Script_Find("ascending"));
    F_JSScriptRef(fn, nullptr, nullptr, 1, &id);
    ASSERT_EQ(KIND_RValue(&fn), VALUE_OBJECT);
    g_pGlobal->Add("callback", fn, 7);
    const std::vector<double> numbers = {5, 1, 7, 3};
    const struct {
        const char* method;
        std::vector<double> expected;
    } rows[] = {{"map", {5, 0, 5, 0}}, {"filter", {5, 7}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        RValue arrayValue = MakeUnsetValue();
        QXObjectBase* array =
            F_JSNewArray_NoArguments(arrayValue, nullptr, nullptr, static_cast<uint32_t>(numbers.size()));
        ASSERT_NE(array, nullptr);
        g_pGlobal->Add("walked array", arrayValue, 7);
        for (size_t i = 0; i < numbers.size(); ++i) {
            RValue v = MakeRealValue(numbers[i]);
            SetArrayEntry(JS_ElementStore(array), static_cast<unsigned long>(i), &v);
        }
        RValue method = MakeUnsetValue();
        F_JS_Object_Get(array, &method, row.method);
        RValue result = MakeUnsetValue();
        EXPECT_EQ(Call_RValue(array, &result, &method, 1, &fn), 0);
        ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        std::vector<double> out;
        QXObjectBase* store = JS_ElementStore(result.pObj);
        for (uint32_t i = 0; store != nullptr && i < store->m_slotCount; ++i) out.push_back(store->m_denseValues[i].val);
        EXPECT_EQ(out, row.expected);
        FREE_RValue(&result);
        FREE_RValue(&method);
        FREE_RValue(&arrayValue);
    }
    FREE_RValue(&fn);
}

// A function object made by the comparator keeps the locals of the call
// that made it: the sort does not empty them for its next call.
TEST_F(VMSortComparator, FunctionObjectMadeByTheComparatorKeepsItsLocals)
{
    EXPECT_EQ(Sorted("closing", {5, 3, 8, 1}), (std::vector<double>{1, 3, 5, 8}));
    // The last function object made, as the script "made" reads it.
    RValue reader = MakeUnsetValue();
    RValue id = MakeRealValue(kScriptIdBase + Script_Find("made"));
    F_JSScriptRef(reader, nullptr, nullptr, 1, &id);
    RValue made = MakeUnsetValue();
    EXPECT_EQ(Call_RValue(nullptr, &made, &reader, 0, nullptr), 0);
    FREE_RValue(&reader);
    ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
    const auto* fn = static_cast<CScriptRef*>(made.pObj);
    ASSERT_EQ(KIND_RValue(&fn->m_scope), VALUE_OBJECT);
    QXObjectBase* locals = fn->m_scope.pObj;
    ASSERT_NE(locals, nullptr);
    bool keptNumber = false;
    for (uint32_t i = 0; i < locals->m_capacity; ++i)
        keptNumber = keptNumber || KIND_RValue(&locals->m_denseValues[i]) == VALUE_REAL;
    if (locals->m_pPropertyMap != nullptr)
        for (auto& e : *locals->m_pPropertyMap) keptNumber = keptNumber || KIND_RValue(e.m_value) == VALUE_REAL;
    EXPECT_TRUE(keptNumber);
}

}  // namespace
