// The ds text forms against texts written by an independent writer
// (tests/data/gen/gen_ds_texts.py): the runner writes the same texts for the
// same contents, reads them back to the same contents, and refuses damaged
// texts with one line, leaving the structure as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "data/ds_tables.h"
#include "ds_test_fixture.h"
#include "value/array.h"

namespace {

using ds_test::Int32;
using ds_test::Int64;
using ds_test::TextOf;

// One line of the case file without its name: the kind word that goes into a built-in's name, such
// as "list" in ds_list_read, and the text as it is passed to the read call and compared with the
// written one.
struct TextCase {
    std::string kind;
    std::string hex;
};

// Keyed by case name. The tests look names up with at(), which throws for a missing one, so a case
// file that cannot be opened gives failing tests and not tests that check nothing.
const std::map<std::string, TextCase>& Texts()
{
    // Filled on the first call and kept until the program ends, so references taken into the map
    // stay valid.
    static const std::map<std::string, TextCase> texts = [] {
        std::map<std::string, TextCase> t;
        std::ifstream in(TEST_DATA_DIR "/ds_texts.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind, name, hex;
            fields >> kind >> name >> hex;
            // The fields are split at white space, so neither a name nor a text may contain any.
            // When two lines share a name, the later one replaces the earlier.
            t[name] = {kind, hex};
        }
        return t;
    }();
    return texts;
}

class DsText : public ds_test::DsFixture {
protected:
    std::string Name(const std::string& kind, const char* op) { return "ds_" + kind + "_" + op; }

    double Create(const std::string& kind)
    {
        // A grid needs a width and a height at creation. The 1 by 1 size does not limit a later
        // read: once the grid_3x2 text is read in, the same grid reports 3 by 2.
        if (kind == "grid") return Number("ds_grid_create", {1.0, 1.0});
        return Number(Name(kind, "create").c_str());
    }
    std::string Write(const std::string& kind, double id) { return Text(Name(kind, "write").c_str(), {id}); }
    void Read(const std::string& kind, double id, const std::string& hex, double legacy = -1)
    {
        // A negative legacy leaves the third argument out altogether, which is a different call
        // from passing 0.
        if (legacy < 0)
            Call(Name(kind, "read").c_str(), {id, QXRValue(hex.c_str())});
        else
            Call(Name(kind, "read").c_str(), {id, QXRValue(hex.c_str()), legacy});
    }
    // A fresh structure of the case's kind holding the case's text.
    double ReadCase(const std::string& name, double legacy = -1)
    {
        const auto& t = Texts().at(name);
        const double id = Create(t.kind);
        Read(t.kind, id, t.hex, legacy);
        return id;
    }
    // Live structures of every kind.
    static int Live()
    {
        // Slots that hold nothing are null and do not count. Lists and maps are the kinds that
        // list_nested and map_nested put inside other structures, so one left over from a refused
        // read would raise this sum. Stacks, queues, priorities and grids do not enter into it.
        int n = 0;
        for (int i = 0; i < DsLists().Used(); ++i) n += DsLists().Get(i) != nullptr;
        for (int i = 0; i < DsMaps().Used(); ++i) n += DsMaps().Get(i) != nullptr;
        return n;
    }
};

}  // namespace

TEST_F(DsText, TheRunnerWritesWhatTheIndependentWriterWrites)
{
    struct Case {
        const char* name;
        std::function<double()> build;
    };
    // Each build fills a structure through the built-ins and returns its id; the name must also be
    // a case in the file. The order of the calls matters, because the written text is compared as
    // a whole.
    const Case cases[] = {
        {"stack_basic",
         [&] {
             const double s = Number("ds_stack_create");
             Call("ds_stack_push", {s, 1.0, "two", Int64(3)});
             return s;
         }},
        {"queue_leftover",
         [&] {
             const double q = Number("ds_queue_create");
             Call("ds_queue_enqueue", {q, 1.0, 2.0, 3.0});
             // Taking out the 1 leaves 2 at the head and 3 at the tail, so the queue is written
             // after its front has moved.
             Call("ds_queue_dequeue", {q});
             return q;
         }},
        {"list_kinds",
         [&] {
             QXRValue array;
             const QXRValue one(1.0), a("a"), four(Int32(4));
             // The packed index is row times ARRAY_ROW_STRIDE plus column. These three stores fill
             // row 0 with 1.0 and "a", and row 2 with the int32 4. Row 1 is never set, yet it
             // counts towards the three rows.
             ASSIGN_RValue(ARRAY_LVAL_RValue(&array, 0), &one);
             ASSIGN_RValue(ARRAY_LVAL_RValue(&array, 1), &a);
             ASSIGN_RValue(ARRAY_LVAL_RValue(&array, 2 * ARRAY_ROW_STRIDE), &four);
             // A bool keeps its number as a real does; changing the kind afterwards is what makes
             // it a bool.
             QXRValue truth(1.0);
             truth.kind = VALUE_BOOL;
             const double l = Number("ds_list_create");
             // One value of each kind the case covers. The int64 is 2 to the power 40 plus 5, so a
             // form that kept 32 bits of it would lose the upper part and leave 5.
             Call("ds_list_add", {l, 1.5, "h\xc3\xa9llo", QXRValue(), Int32(-7), Int64((int64_t{1} << 40) + 5), truth,
                                  array});
             return l;
         }},
        {"map_mixed",
         [&] {
             const double m = Number("ds_map_create");
             Call("ds_map_add", {m, "a", 1.0});
             Call("ds_map_add", {m, 2.0, "b"});
             Call("ds_map_add", {m, "zebra", Int64(7)});
             return m;
         }},
        {"priority_basic",
         [&] {
             const double p = Number("ds_priority_create");
             Call("ds_priority_add", {p, "x", 3.0});
             Call("ds_priority_add", {p, "y", 1.0});
             return p;
         }},
        {"grid_3x2",
         [&] {
             const double g = Number("ds_grid_create", {3.0, 2.0});
             // Each cell holds x * 10 + y, so a swap of columns and rows shows: cell (2, 1) is 21,
             // while (1, 2) would be 12. Cell (1, 1) holds a text instead.
             for (int x = 0; x < 3; ++x)
                 for (int y = 0; y < 2; ++y)
                     Call("ds_grid_set", {g, double(x), double(y), x == 1 && y == 1 ? QXRValue("s") : QXRValue(x * 10.0 + y)});
             return g;
         }},
        {"list_nested",
         [&] {
             const double inner = Number("ds_map_create");
             Call("ds_map_add", {inner, "k", "v"});
             const double sub = Number("ds_list_create");
             Call("ds_list_add", {sub, 1.0, 2.0});
             const double l = Number("ds_list_create");
             Call("ds_list_add", {l, 5.0, inner, sub});
             // The ids were added as plain numbers. The marks on positions 1 and 2 tell the list
             // that those numbers stand for a map and a list, whose contents then belong in the
             // text.
             Call("ds_list_mark_as_map", {l, 1.0});
             Call("ds_list_mark_as_list", {l, 2.0});
             return l;
         }},
        {"map_nested",
         [&] {
             const double inner = Number("ds_map_create");
             Call("ds_map_add", {inner, "n", 1.0});
             const double m = Number("ds_map_create");
             Call("ds_map_add_map", {m, "inner", inner});
             Call("ds_map_add", {m, "plain", 4.0});
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& expected = Texts().at(c.name);
        const double id = c.build();
        const std::string written = Write(expected.kind, id);
        EXPECT_EQ(written, expected.hex);
        // Read back into a fresh structure and written again: the same text.
        const double copy = Create(expected.kind);
        // The runner's own text is read here, not the expected one, so this half tests the round
        // trip by itself even when the comparison above has failed.
        Read(expected.kind, copy, written);
        EXPECT_EQ(Write(expected.kind, copy), expected.hex);
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(ReleaseLines().empty());
}

TEST_F(DsText, TextsOfTheIndependentWriterReadBack)
{
    double s = ReadCase("stack_basic");
    EXPECT_EQ(Number("ds_stack_size", {s}), 3);
    // Values come off in reverse order of the pushes: the int64 3, then "two", then 1. Call is
    // used here because Number would reject a kind other than real.
    QXRValue top = Call("ds_stack_pop", {s});
    EXPECT_EQ(top.kind, VALUE_INT64);
    EXPECT_EQ(top.v64, 3);
    EXPECT_EQ(Text("ds_stack_pop", {s}), "two");
    EXPECT_EQ(Number("ds_stack_pop", {s}), 1);

    const double q = ReadCase("queue_leftover");
    EXPECT_EQ(Number("ds_queue_size", {q}), 2);
    EXPECT_EQ(Number("ds_queue_head", {q}), 2);
    EXPECT_EQ(Number("ds_queue_tail", {q}), 3);

    const double l = ReadCase("list_kinds");
    EXPECT_EQ(Number("ds_list_size", {l}), 7);
    EXPECT_EQ(Number("ds_list_find_value", {l, 0.0}), 1.5);
    EXPECT_EQ(Text("ds_list_find_value", {l, 1.0}), "h\xc3\xa9llo");
    EXPECT_EQ(Call("ds_list_find_value", {l, 2.0}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_find_value", {l, 3.0}).v32, -7);
    EXPECT_EQ(Call("ds_list_find_value", {l, 4.0}).v64, (int64_t{1} << 40) + 5);
    EXPECT_EQ(Call("ds_list_find_value", {l, 5.0}).kind, VALUE_BOOL);
    QXRValue array = Call("ds_list_find_value", {l, 6.0});
    // The checks on the kind and the row count are assertions that end the test, since the lines
    // after them follow the array pointer and index row 2.
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    ASSERT_EQ(array.pRefArray->rowCount, 3);
    EXPECT_EQ(TextOf(array.pRefArray->rows[0].cells[1]), "a");
    EXPECT_EQ(array.pRefArray->rows[2].cells[0].v32, 4);

    const double m = ReadCase("map_mixed");
    EXPECT_EQ(Number("ds_map_size", {m}), 3);
    EXPECT_EQ(Number("ds_map_find_value", {m, "a"}), 1);
    EXPECT_EQ(Text("ds_map_find_value", {m, 2.0}), "b");
    EXPECT_EQ(Call("ds_map_find_value", {m, "zebra"}).v64, 7);

    const double p = ReadCase("priority_basic");
    EXPECT_EQ(Text("ds_priority_find_min", {p}), "y");
    EXPECT_EQ(Text("ds_priority_find_max", {p}), "x");

    const double g = ReadCase("grid_3x2");
    EXPECT_EQ(Number("ds_grid_width", {g}), 3);
    EXPECT_EQ(Number("ds_grid_height", {g}), 2);
    EXPECT_EQ(Number("ds_grid_get", {g, 2.0, 1.0}), 21);
    EXPECT_EQ(Text("ds_grid_get", {g, 1.0, 1.0}), "s");

    // The older layouts.
    const double old = ReadCase("list_301");
    EXPECT_EQ(Number("ds_list_find_value", {old, 0.0}), 2.5);
    EXPECT_EQ(Text("ds_list_find_value", {old, 1.0}), "old");
    QXRValue int32 = Call("ds_list_find_value", {old, 2.0});
    EXPECT_EQ(int32.kind, VALUE_INT32);
    EXPECT_EQ(int32.v32, 0);
    EXPECT_EQ(Call("ds_list_find_value", {old, 3.0}).kind, VALUE_BOOL);
    // The layout of this text is chosen by the third argument of the read, here 1; the other old
    // texts are read without it.
    s = ReadCase("stack_legacy", 1.0);
    EXPECT_EQ(Text("ds_stack_pop", {s}), "leg");
    EXPECT_EQ(Number("ds_stack_pop", {s}), 4.5);
    EXPECT_EQ(Number("ds_map_find_value", {ReadCase("map_401"), "k"}), 9);
    const double repeat = ReadCase("map_repeat");
    EXPECT_EQ(Number("ds_map_size", {repeat}), 1);  // the first of two equal keys stays
    EXPECT_EQ(Number("ds_map_find_value", {repeat, "d"}), 1);
    const double oldForm = ReadCase("map_old_form");
    EXPECT_EQ(Number("ds_map_size", {oldForm}), 1);
    EXPECT_EQ(Number("ds_map_find_value", {oldForm, "key"}), 1.0);
    EXPECT_EQ(Number("ds_map_size", {ReadCase("map_old_repeat")}), 2);  // the old form keeps both

    // A nested mark written as its kind word alone (older writers) reads as
    // undefined and keeps the place of the cells after it.
    const double mark = ReadCase("list_old_mark");
    // The number in the message is the bit pattern 0x80000000 printed as a signed 32-bit value.
    // Nothing past that kind word is consumed, so the next cell still reads as 3.
    EXPECT_EQ(Call("ds_list_find_value", {mark, 0.0}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Number("ds_list_find_value", {mark, 1.0}), 3);
    EXPECT_TRUE(m_debug.Has("Attempting to ReadValue for unsupported type -2147483648\n"));
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(ReleaseLines().empty());
}

TEST_F(DsText, NestedStructuresComeBackAsStructuresOfTheirOwn)
{
    const double l = ReadCase("list_nested");
    // The stored value is the id of a structure made during the read, so it can be handed straight
    // to the map and list built-ins.
    const double map = Number("ds_list_find_value", {l, 1.0});
    const double sub = Number("ds_list_find_value", {l, 2.0});
    EXPECT_EQ(Text("ds_map_find_value", {map, "k"}), "v");
    EXPECT_EQ(Number("ds_list_size", {sub}), 2);
    EXPECT_EQ(Number("ds_list_find_value", {sub, 1.0}), 2);
    // The list owns them: destroying it destroys them.
    Call("ds_list_destroy", {l});
    // The second argument names the kind to look for: 1 for a map and 2 for a list. An id alone
    // would not do, as each kind has its own table.
    EXPECT_EQ(Number("ds_exists", {map, 1.0}), 0);
    EXPECT_EQ(Number("ds_exists", {sub, 2.0}), 0);

    const double m = ReadCase("map_nested");
    const double inner = Number("ds_map_find_value", {m, "inner"});
    EXPECT_EQ(Number("ds_map_find_value", {inner, "n"}), 1);
    // Clearing is enough to destroy a nested map; the outer map itself lives on.
    Call("ds_map_clear", {m});
    EXPECT_EQ(Number("ds_exists", {inner, 1.0}), 0);
}

TEST_F(DsText, DamagedTextsAreRefusedAndChangeNothing)
{
    // From case name to the reason given in the refusal line. Several kinds of damage share one
    // reason, so the case name in the trace is needed to tell them apart.
    const std::map<std::string, std::string> reasons = {
        {"bad_truncated", "it ends inside a value"},
        {"bad_count", "a count is larger than the text can hold"},
        {"bad_header", "its header is not one of this kind of structure"},
        {"bad_string_length", "it ends inside a value"},
        {"bad_array_rows", "a count is larger than the text can hold"},
        {"bad_nested_length", "it ends inside a value"},
        {"bad_nested_inner", "it ends inside a value"},
        {"bad_deep", "values are nested too deeply"},
        {"bad_grid_size", "its width and height are more than the text can hold"},
        {"bad_grid_negative", "its width and height are more than the text can hold"},
        {"bad_queue_order", "its start and end do not lie within its slots"},
        {"bad_stack_truncated", "it ends inside a value"},
        {"bad_priority_values", "it ends inside a value"},
        {"bad_map_nested_key", "a key holds a nested structure"},
        {"bad_map_truncated", "it ends inside a value"},
        {"bad_old_odd", "a field of the old form is not whole hexadecimal"},
        {"bad_old_type", "an entry of the old form has no type digit"},
        {"bad_short", "it is too short"},
    };
    for (const auto& [name, reason] : reasons) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Texts().count(name), 1u);
        const TextCase& text = Texts().at(name);
        // A structure holding one value before the read.
        const double id = Create(text.kind);
        // The 42 makes the earlier contents differ from an empty structure, so a read that cleared
        // first and refused afterwards would be noticed.
        if (text.kind == "stack") Call("ds_stack_push", {id, 42.0});
        if (text.kind == "queue") Call("ds_queue_enqueue", {id, 42.0});
        if (text.kind == "list") Call("ds_list_add", {id, 42.0});
        if (text.kind == "map") Call("ds_map_add", {id, "keep", 42.0});
        if (text.kind == "priority") Call("ds_priority_add", {id, 42.0, 1.0});
        if (text.kind == "grid") Call("ds_grid_set", {id, 0.0, 0.0, 42.0});
        const std::string before = Write(text.kind, id);
        // Counted after the structure itself exists, so the number must be the same after the
        // read. The records are cleared last, which keeps lines from the set-up out of the count
        // of one below.
        const int live = Live();
        ClearRecords();

        Read(text.kind, id, text.hex);
        EXPECT_EQ(Write(text.kind, id), before);
        EXPECT_EQ(Live(), live);  // nothing nested was left behind
        // An assertion, because the next check indexes the first line. For the kind list and the
        // reason "it is too short" that line starts "ds_list_read: the text is refused (it is too
        // short)".
        ASSERT_EQ(ReleaseLines().size(), 1u);
        EXPECT_EQ(ReleaseLines()[0],
                  "ds_" + text.kind + "_read: the text is refused (" + reason + "); the structure is unchanged\n");
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(DsText, ATextArgumentWithoutTextLeavesTheListAsItWas)
{
    const double l = Number("ds_list_create");
    Call("ds_list_add", {l, 1.0});
    // The cast picks the constructor that takes a C string, giving a string value without text.
    // Unlike a damaged text, this one adds no refusal line: the release console must stay wholly
    // empty.
    Call("ds_list_read", {l, QXRValue(static_cast<const char*>(nullptr))});
    EXPECT_EQ(Number("ds_list_size", {l}), 1);
    EXPECT_TRUE(m_release.lines.empty());
}
