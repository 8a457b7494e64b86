#pragma once
// What every ds container (map, list, stack, queue, priority queue, grid)
// does with a single value: the comparison that searching, sorting and map
// keys use, the cell arithmetic of the grid operations, how a value is
// stored into a cell and copied out of one, the nested-structure marks, the
// data-structure lock, and the value records of the ds text forms.
#include <cstddef>
#include <cstdint>

#include "platform/mutex.h"
#include "value/rvalue.h"

class CStream;

// ---------------------------------------------------------------------------
// Precision and comparison

// The epsilon of every container comparison; 1e-8 at start.
extern double theprec;
// Stores |precision| as the new epsilon.
void DS_SetPrecision(double precision);

// -1, 0 or 1. Numbers (real, int32, int64, bool) compare by value, some
// pairs within epsilon, some exactly; texts with strcmp; arrays and pointers
// by identity; two undefined values are equal; any other pair orders
// numbers first. The nested-structure marks are ignored.
int QXCompareVal(const RValue& left, const RValue& right, double epsilon);

// Grid cell arithmetic: 1 set, 2 add (numbers add, two texts join), 3
// multiply (numbers only); any other number does nothing.
void DoOperation(int operation, RValue* destination, const RValue* source);

// The checked mode of the ds built-ins (the runner's debug mode; on at
// start): the grid searches then also warn about grids that mix texts and
// numbers. Set by Setup_SetupDataStructureFunctions.
extern bool g_DsCheckedMode;

// ---------------------------------------------------------------------------
// Cells

// Nested-structure marks in the top bits of a cell's kind word: the cell's
// number is the id of a ds_map (bit 31) or a ds_list (bit 30) that the
// container holding the cell owns.
constexpr uint32_t kDsMarkMap = 0x80000000u;
constexpr uint32_t kDsMarkList = 0x40000000u;
constexpr uint32_t kDsMarkBits = kDsMarkMap | kDsMarkList;

// The kind word of a nested mark: bit 31 or 30 set and the low 16 bits 0
// (so the mark sits on a real).
inline bool DsIsNestedMark(uint32_t kind) { return (kind & kDsMarkBits) != 0 && (kind & 0xFFFFu) == 0; }
inline bool DsIsNestedMap(uint32_t kind) { return DsIsNestedMark(kind) && (kind & kDsMarkMap) != 0; }
inline bool DsIsNestedList(uint32_t kind) { return DsIsNestedMark(kind) && (kind & kDsMarkMap) == 0; }

// Stores a copy of value into cell, releasing what the cell held.
inline void DsStore(RValue* cell, const RValue* value) { ASSIGN_RValue(cell, value); }
// Releases a cell and leaves it undefined.
inline void DsRelease(RValue* cell)
{
    FREE_RValue(cell);
    SET_Undefined(cell);
}
// A read built-in's result: what the result held is released, then it takes
// a copy of the cell without the marks; a null cell gives undefined.
void DsCopyOutAny(RValue& result, const RValue* cell);
inline void DsCopyOut(RValue& result, const RValue* cell)
{
    // A number (a nested mark too) holds no reference: stored as it is.
    if (cell != nullptr) {
        const uint32_t kind = cell->kind & MASK_KIND_RVALUE;
        if (kind == VALUE_REAL || kind == VALUE_INT64 || kind == VALUE_BOOL) {
            FREE_RValue(&result);
            result.v64 = cell->v64;
            result.flags = cell->flags;
            result.kind = kind;
            return;
        }
    }
    DsCopyOutAny(result, cell);
}

// ---------------------------------------------------------------------------
// The data-structure lock

// The recursive lock around the map table and every map operation (maps are
// also filled by code that completes asynchronous work, and the collector's
// thread reads them). Made on first use, once; the thread that makes it
// (the main thread, at start) takes it cheaply.
inline HomeMutex& DsMutex()
{
    static HomeMutex mutex("DsMutex");
    return mutex;
}

class DS_AutoMutex {
public:
    DS_AutoMutex() : m_mutex(DsMutex()) { m_mutex.Lock(); }
    ~DS_AutoMutex() { m_mutex.Unlock(); }
    DS_AutoMutex(const DS_AutoMutex&) = delete;
    DS_AutoMutex& operator=(const DS_AutoMutex&) = delete;

private:
    HomeMutex& m_mutex;
};

// ---------------------------------------------------------------------------
// Text forms

// The binary form of a text form is converted to upper-case hexadecimal;
// inside it, 32-bit integers and value records (a 32-bit kind word and a
// payload by kind), all little-endian.
//
// A cell that owns a nested map or list is written as a nested record, so
// the nested structure comes back when the text is read: the kind word
// below, a 32-bit byte count, then the nested structure's own binary form
// (its header first). Older texts wrote such a cell as its kind word alone;
// those kind words still read back as undefined.
constexpr uint32_t kDsNestedMapRecord = 0xA0000000u;
constexpr uint32_t kDsNestedListRecord = 0x60000000u;

// Nested values (arrays of arrays, nested structures) deeper than this are
// neither written nor read: a text that claims more is refused.
constexpr int kDsMaxDepth = 256;

// Reads the binary form of a text with bounds checks. The first read that
// would pass the end (or a count that the remaining bytes cannot hold)
// marks the text damaged; every later read then gives zeros.
class DsReader {
public:
    DsReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit DsReader(const CStream& stream);

    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    int64_t ReadI64();
    double ReadReal();
    // The next n bytes, or null (damaged) when fewer remain.
    const uint8_t* ReadBytes(size_t n);
    // A count read from the text that is refused unless 0 <= count and
    // count * minBytes <= the bytes left (each item needs at least that
    // many); -1 when refused.
    int32_t ReadCount(size_t minBytes);

    size_t Left() const { return m_failed ? 0 : m_size - m_pos; }
    size_t Position() const { return m_pos; }
    bool Failed() const { return m_failed; }
    const char* Problem() const { return m_problem; }
    // Marks the text damaged (the first problem is kept).
    void Fail(const char* problem);

    // Nesting depth of the value being read.
    int depth = 0;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
    const char* m_problem = nullptr;
};

// Appends a value record. Kinds without a record (other than nested
// structures) write the kind word alone, with a line on the debug console.
void WriteValue(CStream& stream, const RValue& value, int depth = 0);

// Releases value, then reads one record into it in mode 0 (current layout),
// 1 (legacy: kind, real and text for every value) or 2 (the layout of the
// older headers). False when the text is damaged; value is then left
// releasable (never half made).
bool ReadValue(RValue& value, DsReader& reader, int mode);

// Reads a text form's header: the value mode of its body (1 when legacy is
// set, else 2 for the older header current - 1, else 0), or -1 with the
// reader failed when the header is neither.
int DsReadHeader(DsReader& reader, int32_t current, bool legacy);

// Fills stream with the binary form of a hexadecimal text (pairs of digits
// in either case). False, stream empty, for a null text.
bool DsTextToStream(const char* text, CStream& stream);

// The line about a text that a ds_*_read refused: the structure's kind
// ("list", "map" ...) and the problem the reader found.
void DsReportRefused(const char* kindName, const char* problem);

// Hexadecimal text of the bytes written to stream (a memory-manager block,
// never null: an empty stream gives "").
char* DsStreamToText(const CStream& stream);

// One line on the release console, and on standard error when standard
// output is silenced (-headless), about a refused or clipped operation.
void DsReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
