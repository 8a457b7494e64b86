/*
 * Turns CSV text into a grid of strings and answers the new grid's id, or -1 on failure. The text
 * is walked twice by the same reader, once to measure and once to fill, so both passes split it
 * alike. LoadCSV fetches the bytes of a named file and hands them to CsvToGrid.
 */
#include "data/csv.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "data/load_save.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Walks CSV text one record at a time.
class CsvReader {
public:
    CsvReader(const char* text, size_t length) : m_text(text), m_length(length) {}

    bool AtEnd() const { return m_pos >= m_length; }

    // Reads the record at the reading position, handing each field to
    // onField(column, text) in order, and moves past its line end. True when
    // the record ended with a line end (not with the end of the text).
    template <typename OnField>
    bool ReadRecord(OnField onField)
    {
        // These states last for one record; only the reading position carries over to the next
        // call.
        bool quoting = false;
        bool fieldStart = true;
        bool pairOpen = false;  // the first quote of a pair was dropped
        int64_t column = 0;
        m_field.clear();
        while (m_pos < m_length) {
            const char c = m_text[m_pos];
            // Inside quotes a line end is ordinary text, so a field may span lines.
            if (IsLineEnd(c) && !quoting) {
                onField(column, m_field);
                // CR LF ends one record.
                m_pos += c == '\r' && m_pos + 1 < m_length && m_text[m_pos + 1] == '\n' ? 2 : 1;
                return true;
            }
            // From here on m_pos is the character after c, which the closing-quote test below
            // relies on.
            ++m_pos;
            if (c == '"') {
                if (fieldStart && !quoting) {
                    quoting = true;
                    fieldStart = false;
                    continue;
                }
                // A quote closes the field only before a comma, a line end or the end of the text.
                // In "a""b",c the second quote is followed by another quote and is dropped, the
                // third is kept, and the fourth stands before the comma and closes, giving a"b.
                if (quoting && (m_pos >= m_length || m_text[m_pos] == ',' || IsLineEnd(m_text[m_pos]))) {
                    quoting = false;
                    continue;
                }
                if (pairOpen) m_field += '"';
                pairOpen = !pairOpen;
                fieldStart = false;
                continue;
            }
            if (c == ',' && !quoting) {
                onField(column++, m_field);
                m_field.clear();
                fieldStart = true;
                continue;
            }
            m_field += c;
            fieldStart = false;
        }
        // The text ran out: the last field is still handed over, even if its quote was never
        // closed.
        onField(column, m_field);
        return false;
    }

private:
    const char* m_text;
    size_t m_length;
    size_t m_pos = 0;
    // Reused for each field, so onField must not keep the reference it is given.
    std::string m_field;
};

}  // namespace

int CsvToGrid(const char* text, size_t length)
{
    if (text == nullptr || length == 0) return -1;

    // The width from the first record; the rows from all of them.
    CsvReader counter(text, length);
    int64_t width = 0;
    int64_t rows = 0;
    int64_t lineEnds = 0;
    // A final line end adds no row, but a blank line counts as a record with one empty field. For
    // "a,b", a line end and "c", this gives width 2, 2 rows and 1 line end.
    while (!counter.AtEnd()) {
        if (rows == 0)
            lineEnds += counter.ReadRecord([&](int64_t column, const std::string&) { width = column + 1; });
        else
            lineEnds += counter.ReadRecord([](int64_t, const std::string&) {});
        ++rows;
    }
    // Text without a line end outside quotes is refused, even if it holds commas.
    if (lineEnds == 0) return -1;
    // Checked while both sizes are still 64-bit, before they are narrowed to int.
    if (!CDS_Grid::SizeFits(width, rows)) {
        std::fprintf(stderr, "CSV text of %zu bytes would make a grid of %lld x %lld cells, more than a grid holds\n",
                     length, static_cast<long long>(width), static_cast<long long>(rows));
        std::fflush(stderr);
        return -1;
    }

    auto grid = std::make_unique<CDS_Grid>(static_cast<int>(width), static_cast<int>(rows));
    CsvReader reader(text, length);
    for (int64_t row = 0; row < rows; ++row) {
        reader.ReadRecord([&](int64_t column, const std::string& field) {
            // Fields without a cell are dropped. A record shorter than the first leaves its
            // remaining cells as the grid made them.
            if (RValue* cell = grid->Cell(column, row)) QXCreateString(cell, field.c_str());
        });
    }
    return DsGrids().Add(std::move(grid));
}

int LoadCSV(const char* name)
{
    if (name == nullptr) return -1;
    int length = 0;
    uint8_t* text = nullptr;
    // The save area's copy takes precedence over the bundle's.
    if (LoadSave::SaveFileExists(name))
        text = LoadSave::ReadSaveFile(name, &length);
    else if (LoadSave::BundleFileExists(name))
        text = LoadSave::ReadBundleFile(name, &length);
    if (text == nullptr) return -1;
    // An empty file gives -1 but still reaches the Free below. The buffer can go then, since the
    // reader collects each field in its own string.
    const int id = length > 0 ? CsvToGrid(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) : -1;
    MemoryManager::Free(text);
    return id;
}
