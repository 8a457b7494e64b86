// json_encode and json_decode through the function table: nested maps and
// lists both ways, numbers, booleans and null, the text json-c writes,
// damaged JSON refused with a line and nothing made, the mends (a plain
// text is taken literally, never pasted into JSON; 64-bit integers and
// fractional keys survive), the nesting bound, and a 10 MB document.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json_ds.h"
#include "ds_test_fixture.h"
#include "runtime/builtins_process.h"

namespace {

using ds_test::Int64;
using ds_test::TextOf;

class Json : public ds_test::DsFixture {
protected:
    void SetUp() override
    {
        DsFixture::SetUp();
        InitFileFunctions();
    }

    int Decode(const std::string& text) { return static_cast<int>(Number("json_decode", {QXRValue(text.c_str())})); }
    std::string Encode(int id) { return Text("json_encode", {QXRValue(id)}); }

    // The stored cell of a member (marks included), or null.
    static const RValue* Member(int map, const char* key)
    {
        CDS_Map* m = DsMaps().Get(map);
        if (m == nullptr) return nullptr;
        QXRValue k(key);
        MapStore* e = m->Find(&k);
        return e != nullptr ? &e->value : nullptr;
    }
    static int NestedId(const RValue* cell) { return static_cast<int>(cell->val); }

    // Two JSON texts hold the same values (member order aside).
    static bool SameJson(const std::string& a, const std::string& b)
    {
        json_object* ja = json_tokener_parse(a.c_str());
        json_object* jb = json_tokener_parse(b.c_str());
        const bool same = ja != nullptr && jb != nullptr && json_object_equal(ja, jb) != 0;
        json_object_put(ja);
        json_object_put(jb);
        return same;
    }
};

TEST_F(Json, NestedStructuresDecodeMarkedAndEncodeBack)
{
    const std::string text =
        R"({ "n": 1.5, "s": "text \"q\" \u00e9", "t": true, "f": false, "z": null,
             "list": [1, [2, 3], {"inner": "x"}, null], "map": {"deep": {"k": -7}} })";
    const int id = Decode(text);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Member(id, "n")->val, 1.5);
    EXPECT_EQ(TextOf(*Member(id, "s")), "text \"q\" \xc3\xa9");
    EXPECT_EQ(Member(id, "t")->val, 1.0);
    EXPECT_EQ(Member(id, "f")->val, 0.0);
    EXPECT_EQ(Member(id, "z"), nullptr);  // a null member is left out

    const RValue* list = Member(id, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, VALUE_REAL | kDsMarkList);
    CDS_List* l = DsLists().Get(NestedId(list));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Size(), 4);
    EXPECT_EQ(l->GetValue(1)->kind, VALUE_REAL | kDsMarkList);
    EXPECT_EQ(l->GetValue(2)->kind, VALUE_REAL | kDsMarkMap);
    EXPECT_EQ(l->GetValue(3)->kind, VALUE_REAL);  // a null element is 0
    EXPECT_EQ(l->GetValue(3)->val, 0.0);
    EXPECT_EQ(Member(id, "map")->kind, VALUE_REAL | kDsMarkMap);

    // Back to text: the same values, the nulls as decoded (member gone,
    // element 0), numbers written with six decimals.
    const std::string encoded = Encode(id);
    EXPECT_TRUE(SameJson(encoded, R"({ "n": 1.5, "s": "text \"q\" \u00e9", "t": 1.0, "f": 0.0,
             "list": [1.0, [2.0, 3.0], {"inner": "x"}, 0.0], "map": {"deep": {"k": -7.0}} })"))
        << encoded;
    EXPECT_NE(encoded.find("\"n\": 1.500000"), std::string::npos) << encoded;

    // Decoding the encoding gives the same structure again.
    EXPECT_TRUE(SameJson(Encode(Decode(encoded)), encoded));
}

TEST_F(Json, TheWrittenTextAndTheDecodingTable)
{
    // [1,2] becomes the list "default"; integers come back as reals.
    EXPECT_EQ(Encode(Decode("[1,2]")), "{ \"default\": [ 1.000000, 2.000000 ] }");
    EXPECT_EQ(Encode(Decode("  { \"a\" : \"b\" }\n ")), "{ \"a\": \"b\" }");
    EXPECT_EQ(Encode(static_cast<int>(Number("ds_map_create"))), "{ }");
    EXPECT_EQ(Encode(Decode("{\"e\": []}")), "{ \"e\": [ ] }");
    EXPECT_EQ(Encode(Decode("{\"o\": {}}")), "{ \"o\": { } }");

    // Not JSON: the text itself becomes the string "default".
    const int hello = Decode("hello");
    EXPECT_EQ(TextOf(*Member(hello, "default")), "hello");
    const int blank = Decode("   ");
    EXPECT_EQ(TextOf(*Member(blank, "default")), "   ");
    // A number argument is its text with two decimals.
    const int pi = static_cast<int>(Number("json_decode", {QXRValue(3.14159)}));
    EXPECT_EQ(TextOf(*Member(pi, "default")), "3.14");
    // Braces around plain words are a string too.
    EXPECT_EQ(TextOf(*Member(Decode("{not json}"), "default")), "{not json}");

    // Children first: the inner map takes id 0 of empty tables.
    FINALIZE_DataStructures();
    EXPECT_EQ(Decode(R"({"outer": {"inner": 1}})"), 1);
    EXPECT_EQ(NestedId(Member(1, "outer")), 0);
}

TEST_F(Json, EncodingOfEachKindOfValue)
{
    const int id = static_cast<int>(Number("ds_map_create"));
    CDS_Map* map = DsMaps().Get(id);
    ASSERT_NE(map, nullptr);
    auto put = [map](const char* key, const RValue& value) {
        QXRValue k(key);
        map->Add(&k, &value);
    };
    RValue v;
    SET_Undefined(&v);
    put("undefined", v);
    put("int32", ds_test::Int32(-5));
    put("int64", Int64(4294967301));  // all 64 bits, not the low 32
    put("bool", QXRValue(true));
    v.val = NAN;
    v.flags = 0;
    v.kind = VALUE_REAL;
    put("nan", v);  // JSON has no NaN: null
    v.val = 3;
    v.kind = VALUE_INT32 | kDsMarkList;  // the marks count only on reals
    put("marked int32", v);
    v.val = 99;
    v.kind = VALUE_REAL | kDsMarkMap;  // names no map
    put("missing map", v);
    const std::string encoded = Encode(id);
    EXPECT_TRUE(SameJson(encoded, R"({"undefined": null, "int32": -5, "int64": 4294967301, "bool": true,
        "nan": null, "marked int32": null, "missing map": null})"))
        << encoded;
    // A map id that names nothing gives a string without text.
    QXRValue missing = Call("json_encode", {QXRValue(42)});
    EXPECT_EQ(KIND_RValue(&missing), VALUE_STRING);
    EXPECT_EQ(TextOf(missing), "");
}

// A number keeps its six-decimal text where that text reads back as the
// same number; otherwise it is written in its shortest text that does
// (the texts are Python's repr of each double), and decoding gives the
// number back.
TEST_F(Json, NumbersAreWrittenSoThatTheyReadBackTheSame)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.500000"},
        {-2.25, "-2.250000"},
        {0.1, "0.100000"},
        {1e-5, "0.000010"},
        {1234567.125, "1234567.125000"},
        {1.5e-7, "1.5e-07"},
        {1.5e-6, "1.5e-06"},
        {0.1234567, "0.1234567"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.7890123, "123456.7890123"},
        {-2.5e-300, "-2.5e-300"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double id = Number("ds_map_create");
        Call("ds_map_add", {id, "n", c.value});
        const std::string encoded = Encode(static_cast<int>(id));
        EXPECT_EQ(encoded, std::string("{ \"n\": ") + c.text + " }");
        const RValue* back = Member(Decode(encoded), "n");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->val, c.value);
    }
}

TEST_F(Json, NumberKeysKeepTheirFractionsAndIntegersTheirSize)
{
    const double id = Number("ds_map_create");
    Call("ds_map_add", {id, 2.7, "fraction"});
    Call("ds_map_add", {id, 2.0, "whole"});
    Call("ds_map_add", {id, -3.0, "negative"});
    const std::string encoded = Encode(static_cast<int>(id));
    EXPECT_TRUE(SameJson(encoded, R"({"2.7": "fraction", "2": "whole", "-3": "negative"})")) << encoded;

    // Integers beyond 32 bits do not saturate; beyond 2^53 they stay
    // exact as 64-bit integers.
    const int big = Decode(R"({"a": 3000000000, "b": 9007199254740993, "c": -9007199254740993})");
    EXPECT_EQ(Member(big, "a")->kind, VALUE_REAL);
    EXPECT_EQ(Member(big, "a")->val, 3000000000.0);
    EXPECT_EQ(Member(big, "b")->kind, VALUE_INT64);
    EXPECT_EQ(Member(big, "b")->v64, 9007199254740993);
    EXPECT_EQ(Member(big, "c")->v64, -9007199254740993);
    EXPECT_TRUE(SameJson(Encode(big), R"({"a": 3000000000.0, "b": 9007199254740993, "c": -9007199254740993})"));
}

TEST_F(Json, DecodingAndEncodingAgreeWithTheLibrarysTree)
{
    // json_decode reads plain JSON itself and hands the rest to the parser;
    // json_encode writes the text itself unless a map has two members of
    // one name. Either way the results are those of the parser's tree
    // (read by the map reader, which always builds it) and of the text the
    // library writes for the encoding tree.
    std::string wide = "{";
    for (int i = 0; i < 40; ++i) wide += (i > 0 ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    wide += "}";
    const std::string texts[] = {
        R"({"a": 1, "b": [1, 2.5, -0, -0.0, 1e3, 1E-2, 0.1, 9007199254740993, -9223372036854775808], "c": {"d": "e"}})",
        R"({"esc": "q\" b\\ s\/ \b\f\n\r\t \u0041 \u00e9 \u20ac \ud83d\ude00", "ctl": "\u0001\u001f\u007f"})",
        "{\"raw\": \"\xc3\xa9 \x01 \x7f\"}",
        R"({"n": null, "x": 1, "n2": null, "": "empty name"})",
        R"({"dup": 1, "dup": 2})",
        R"({"dup": 1, "dup": null})",
        R"({"dup": null, "k": 0, "dup": {"m": [1]}})",
        R"({"dup": [1], "dup": [2]})",
        R"({"n": null, "x": [1], "n": null})",
        R"({"l": [[1, 2], {"m": [3]}, bad]})",
        R"({"big": 18446744073709551615, "huge": 1e400, "tiny": 1e-400})",
        R"({"c": /* a comment */ 1, "d": [1, 2, ]})",
        R"({"zero": "a\u0000b", "lone": "\ud800"})",
        R"({"lit": [true, false, null], "e": {}, "l": [], "deep": [[[{"k": [[]]}]]]})",
        " \t\n{\"ws\" : [ 1 , 2 ] }\r\n ",
        "\v{\"vt\": 1}\f",
        R"({"words": [True, nul]})",
        wide,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const int tree = JSONToDSMap(text.c_str(), -1);
        const int direct = Decode(text);
        if (tree < 0) {
            EXPECT_EQ(direct, -1);
            continue;
        }
        ASSERT_GE(direct, 0);
        const std::string written = Encode(direct);
        EXPECT_EQ(written, Encode(tree));
        json_object* encoded = EncodeDSMap(DsMaps().Get(direct));
        EXPECT_EQ(written, json_object_to_json_string_ext(encoded, JSON_C_TO_STRING_SPACED));
        json_object_put(encoded);
    }

    // Keys of different kinds with one name: the tree keeps the first
    // one's place and the last one's value.
    const double id = Number("ds_map_create");
    Call("ds_map_add", {id, 1.0, "number"});
    Call("ds_map_add", {id, "1", "text"});
    Call("ds_map_add", {id, "a/b", "\x01\"\\"});
    json_object* encoded = EncodeDSMap(DsMaps().Get(static_cast<int>(id)));
    EXPECT_EQ(Encode(static_cast<int>(id)), json_object_to_json_string_ext(encoded, JSON_C_TO_STRING_SPACED));
    json_object_put(encoded);
}

TEST_F(Json, DamagedJsonIsRefusedWithALineAndNothingMade)
{
    const char* damaged[] = {
        R"({"a": 1, "b": })",
        R"({"a": [1, 2})",
        R"([1, 2]])",
        R"({"a": 1} {"b": 2})",
        "[1, \"x]",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        ClearRecords();
        EXPECT_EQ(Decode(text), -1);
        ASSERT_EQ(ReleaseLines().size(), 1u);
        EXPECT_NE(ReleaseLines()[0].find("json_decode: the text is not valid JSON"), std::string::npos);
    }
    // Nothing was made: the first map still takes id 0.
    EXPECT_EQ(Number("ds_map_create"), 0);
}

TEST_F(Json, TextIsNeverPastedIntoJson)
{
    // A text with quotation marks cannot add members of its own.
    const char* injected = R"(x", "admin": "1)";
    const int id = Decode(injected);
    EXPECT_EQ(TextOf(*Member(id, "default")), injected);
    EXPECT_EQ(Member(id, "admin"), nullptr);
    EXPECT_EQ(DsMaps().Get(id)->Size(), 1);
    // An array text followed by members is damaged, not a map of them.
    EXPECT_EQ(Decode(R"([1], "admin": [1])"), -1);
}

TEST_F(Json, NestingIsBoundedBothWays)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_GE(Decode(nested(kJsonMaxDepth - 2)), 0);
    EXPECT_EQ(Decode(nested(kJsonMaxDepth + 10)), -1);
    EXPECT_EQ(Decode(nested(100000)), -1);

    // A map that holds itself (placed directly, past the built-ins' own
    // check) is written as null where it recurs.
    const int id = static_cast<int>(Number("ds_map_create"));
    RValue self;
    self.val = id;
    self.flags = 0;
    self.kind = VALUE_REAL | kDsMarkMap;
    QXRValue key("me");
    DsMaps().Get(id)->Add(&key, &self);
    EXPECT_EQ(Encode(id), "{ \"me\": null }");
    DsMaps().Get(id)->Delete(&key);  // so destroying it does not recurse
}

TEST_F(Json, TenMegabyteDocument)
{
    std::string text = "{ \"records\": [";
    int records = 0;
    while (text.size() < 10u * 1024 * 1024) {
        if (records > 0) text += ", ";
        text += "{\"id\": " + std::to_string(records) + ", \"name\": \"record " + std::to_string(records) +
                "\", \"score\": " + std::to_string(records % 1000) + ".25, \"ok\": " +
                (records % 2 == 0 ? "true" : "false") + ", \"tags\": [\"a\", \"b\", null], \"none\": null}";
        ++records;
    }
    text += "] }";
    const int id = Decode(text);
    ASSERT_GE(id, 0);
    CDS_List* list = DsLists().Get(NestedId(Member(id, "records")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), records);
    const int last = NestedId(list->GetValue(records - 1));
    EXPECT_EQ(Member(last, "id")->val, records - 1);
    EXPECT_EQ(TextOf(*Member(last, "name")), "record " + std::to_string(records - 1));
    EXPECT_EQ(Member(last, "none"), nullptr);

    const std::string encoded = Encode(id);
    EXPECT_GT(encoded.size(), 10u * 1024 * 1024);
    // Decoded again, it encodes to the same text.
    EXPECT_EQ(Encode(Decode(encoded)), encoded);
}

}  // namespace
