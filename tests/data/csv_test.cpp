// CSV text into grids of strings: quotes, embedded commas and line breaks,
// empty cells, ragged lines, refused texts; load_csv on save-area files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/csv.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "formats_test_fixture.h"

namespace {

using formats_test::FormatsFixture;
using formats_test::WriteBytes;

// A grid's cells row by row: the string's text, or "<0>" for the real 0 of
// a cell that no field filled.
using Rows = std::vector<std::vector<std::string>>;

Rows GridRows(int id)
{
    Rows rows;
    CDS_Grid* grid = DsGrids().Get(id);
    if (grid == nullptr) return rows;
    for (int y = 0; y < grid->Height(); ++y) {
        std::vector<std::string> row;
        for (int x = 0; x < grid->Width(); ++x) {
            const RValue* cell = grid->Cell(x, y);
            if (KIND_RValue(cell) == VALUE_REAL && cell->val == 0)
                row.push_back("<0>");
            else
                row.push_back(ds_test::TextOf(*cell));
        }
        rows.push_back(row);
    }
    return rows;
}

class Csv : public FormatsFixture {};

TEST_F(Csv, TextTable)
{
    struct Case {
        std::string text;
        Rows expected;  // empty: refused (-1)
    };
    const Case cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        // Quotes: embedded commas, doubled quotes, embedded line breaks.
        {"\"x,y\",z\n", {{"x,y", "z"}}},
        {"\"say \"\"hi\"\"\",b\n", {{"say \"hi\"", "b"}}},
        {"\"line1\nline2\",b\nc,d\n", {{"line1\nline2", "b"}, {"c", "d"}}},
        {"\"one\r\ntwo\",\"\"\r\n", {{"one\r\ntwo", ""}}},
        // A quote inside an unquoted field pairs with the next one.
        {"a\"b\"c,d\n", {{"ab\"c", "d"}}},
        // Empty cells are empty strings.
        {"a,,c\n,,\n", {{"a", "", "c"}, {"", "", ""}}},
        // Ragged lines: the first line sets the width.
        {"a,b,c\n1,2,3,4\n5,6\n", {{"a", "b", "c"}, {"1", "2", "3"}, {"5", "6", "<0>"}}},
        // A last line without its line end is a row too.
        {"a,b\n1", {{"a", "b"}, {"1", "<0>"}}},
        // An empty line is a row with one empty field.
        {"a,b\n\nc,d\n", {{"a", "b"}, {"", "<0>"}, {"c", "d"}}},
        {"\xC3\xA9,\xE2\x82\xAC\n", {{"\xC3\xA9", "\xE2\x82\xAC"}}},
        // Refused: empty, and no line end outside quotes.
        {"", {}},
        {"a,b", {}},
        {"\"a\nb\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int id = CsvToGrid(c.text.data(), c.text.size());
        if (c.expected.empty()) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        EXPECT_EQ(GridRows(id), c.expected);
        DsGrids().Destroy(id);
    }
}

// The grid is sized from the text: a small text whose first line and line
// count together ask for more cells than a grid may hold is refused before
// anything is allocated.
TEST_F(Csv, AGridLargerThanAnyGridIsRefused)
{
    const std::string text = std::string(8192, ',') + std::string(8192, '\n');
    testing::internal::CaptureStderr();
    EXPECT_EQ(CsvToGrid(text.data(), text.size()), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than a grid holds"), std::string::npos);
}

TEST_F(Csv, LoadCsvReadsTheSaveAreaThenTheBundle)
{
    WriteBytes(Saved("tables/items.csv"), "name,price\r\n\"Sword, rusty\",12\r\nShield\r\n");
    const double id = Number("load_csv", {"tables/items.csv"});
    ASSERT_GE(id, 0);
    EXPECT_EQ(GridRows(static_cast<int>(id)), (Rows{{"name", "price"}, {"Sword, rusty", "12"}, {"Shield", "<0>"}}));
    EXPECT_EQ(Text("ds_grid_get", {id, 0.0, 1.0}), "Sword, rusty");

    // The bundle's file is read when the save area has none of that name.
    WriteBytes(m_bundle / "shipped.csv", "bundle,1\n");
    const double shipped = Number("load_csv", {"shipped.csv"});
    EXPECT_EQ(GridRows(static_cast<int>(shipped)), (Rows{{"bundle", "1"}}));
    WriteBytes(Saved("shipped.csv"), "saved,2\n");
    const double saved = Number("load_csv", {"shipped.csv"});
    EXPECT_EQ(GridRows(static_cast<int>(saved)), (Rows{{"saved", "2"}}));

    WriteBytes(Saved("empty.csv"), "");
    EXPECT_EQ(Number("load_csv", {"empty.csv"}), -1);
    EXPECT_EQ(Number("load_csv", {"missing.csv"}), -1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Number("load_csv", {3.0}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"load_csv - parameter should be a filename"});
}

}  // namespace
