#include "data/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/memory_stream.h"
#include "object/gc_collect.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/random.h"

namespace {

RValue* NewCells(int64_t count)
{
    if (count <= 0) return nullptr;
    return static_cast<RValue*>(
        MemoryManager::Alloc(static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
}

void SetReal(RValue& out, double d)
{
    FREE_RValue(&out);
    out.val = d;
    out.flags = 0;
    out.kind = VALUE_REAL;
}

}  // namespace

bool CDS_Grid::SizeFits(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxCells && height <= kMaxCells && width * height <= kMaxCells;
}

CDS_Grid::CDS_Grid(int width, int height)
{
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid()
{
    SetSize(0, 0);
}

void CDS_Grid::SetSize(int width, int height)
{
    const int64_t count = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < count; ++i) FREE_RValue(&m_cells[i]);
    MemoryManager::Free(m_cells);
    m_cells = nullptr;
    if (!SizeFits(width, height)) width = height = 0;
    m_width = width;
    m_height = height;
    if (width != 0 && height != 0) m_cells = NewCells(int64_t{width} * height);
}

void CDS_Grid::Set(int x, int y, const RValue* value)
{
    if (RValue* cell = Cell(x, y)) DsStore(cell, value);
}

void CDS_Grid::Resize(int width, int height)
{
    if (!SizeFits(width, height)) return;
    RValue* fresh = width != 0 && height != 0 ? NewCells(int64_t{width} * height) : nullptr;
    for (int64_t y = 0; y < m_height; ++y) {
        for (int64_t x = 0; x < m_width; ++x) {
            RValue& old = m_cells[x + y * m_width];
            if (x < width && y < height)
                fresh[x + y * width] = old;  // moved: the reference goes with it
            else
                FREE_RValue(&old);
        }
    }
    MemoryManager::Free(m_cells);
    m_cells = fresh;
    m_width = width;
    m_height = height;
}

void CDS_Grid::Clear(const RValue* value)
{
    const int64_t count = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < count; ++i) DsStore(&m_cells[i], value);
}

void CDS_Grid::Assign(const CDS_Grid* source)
{
    if (source == this || source == nullptr) return;
    SetSize(source->m_width, source->m_height);
    const int64_t count = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < count; ++i) DsStore(&m_cells[i], &source->m_cells[i]);
}

// ---------------------------------------------------------------------------
// Areas

CDS_Grid::Area CDS_Grid::Region(int x1, int y1, int x2, int y2) const
{
    return {std::max(std::min(x1, x2), 0), std::max(std::min(y1, y2), 0), std::min(std::max(x1, x2), m_width - 1),
            std::min(std::max(y1, y2), m_height - 1)};
}

CDS_Grid::Area CDS_Grid::DiskBox(double xm, double ym, double r) const
{
    // Clamped as doubles first, so huge, infinite or NaN arguments give an
    // empty box instead of an out-of-range conversion.
    const double xl = std::max(std::floor(xm - r), 0.0), xh = std::min(std::ceil(xm + r), m_width - 1.0);
    const double yl = std::max(std::floor(ym - r), 0.0), yh = std::min(std::ceil(ym + r), m_height - 1.0);
    if (!(xl <= xh) || !(yl <= yh)) return {0, 0, -1, -1};
    return {static_cast<int>(xl), static_cast<int>(yl), static_cast<int>(xh), static_cast<int>(yh)};
}

bool CDS_Grid::InDisk(int x, int y, double xm, double ym, double r)
{
    const double dx = x - xm, dy = y - ym;
    return dx * dx + dy * dy <= r * r;
}

template <typename Fn>
void CDS_Grid::ForRegion(int x1, int y1, int x2, int y2, Fn&& fn)
{
    const Area a = Region(x1, y1, x2, y2);
    for (int x = a.x1; x <= a.x2; ++x)
        for (int y = a.y1; y <= a.y2; ++y)
            if (!fn(m_cells[x + int64_t{y} * m_width], x, y)) return;
}

template <typename Fn>
void CDS_Grid::ForDisk(double xm, double ym, double r, Fn&& fn)
{
    const Area a = DiskBox(xm, ym, r);
    for (int x = a.x1; x <= a.x2; ++x)
        for (int y = a.y1; y <= a.y2; ++y)
            if (InDisk(x, y, xm, ym, r) && !fn(m_cells[x + int64_t{y} * m_width], x, y)) return;
}

// ---------------------------------------------------------------------------
// Operations

void CDS_Grid::Cell_Operation(int id, int op, int x, int y, const RValue* value)
{
    if (RValue* cell = Cell(x, y)) {
        DoOperation(op, cell, value);
        return;
    }
    DsReport("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]", id, x, y, m_width, m_height);
}

void CDS_Grid::Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value)
{
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int, int) {
        DoOperation(op, &cell, value);
        return true;
    });
}

void CDS_Grid::Disk_Operation(int op, double xm, double ym, double r, const RValue* value)
{
    ForDisk(xm, ym, r, [&](RValue& cell, int, int) {
        DoOperation(op, &cell, value);
        return true;
    });
}

void CDS_Grid::Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos)
{
    if (source == nullptr) return;
    // The source region, clipped to the source.
    const Area s = source->Region(x1, y1, x2, y2);
    if (s.x1 > s.x2 || s.y1 > s.y2) return;
    // Source cell (x, y) goes to (x + dx, y + dy); the columns and rows
    // whose targets fall outside this grid are dropped.
    const int64_t dx = int64_t{xpos} - s.x1, dy = int64_t{ypos} - s.y1;
    const int64_t fx1 = std::max<int64_t>(s.x1, -dx), fx2 = std::min<int64_t>(s.x2, m_width - 1 - dx);
    const int64_t fy1 = std::max<int64_t>(s.y1, -dy), fy2 = std::min<int64_t>(s.y2, m_height - 1 - dy);
    if (fx1 > fx2 || fy1 > fy2) return;
    // Walking away from the target keeps an overlapping copy within one
    // grid from reading cells it has already written.
    const bool xBack = dx > 0, yBack = dy > 0;
    for (int64_t i = 0; i <= fx2 - fx1; ++i) {
        const int64_t x = xBack ? fx2 - i : fx1 + i;
        for (int64_t j = 0; j <= fy2 - fy1; ++j) {
            const int64_t y = yBack ? fy2 - j : fy1 + j;
            DoOperation(op, &m_cells[(x + dx) + (y + dy) * m_width], &source->m_cells[x + y * source->m_width]);
        }
    }
}

// ---------------------------------------------------------------------------
// Statistics and searches

void CDS_Grid::Get_Sum(RValue& out, int x1, int y1, int x2, int y2)
{
    double sum = 0;
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int, int) {
        sum += QXGetReal(&cell, 0);
        return true;
    });
    SetReal(out, sum);
}

void CDS_Grid::Get_Mean(RValue& out, int x1, int y1, int x2, int y2)
{
    double sum = 0;
    int64_t n = 0;
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int, int) {
        if (cell.kind == VALUE_REAL) {
            sum += cell.val;
            ++n;
        }
        return true;
    });
    SetReal(out, n == 0 ? 0.0 : sum / static_cast<double>(n));
}

void CDS_Grid::Get_Disk_Sum(RValue& out, double xm, double ym, double r)
{
    double sum = 0;
    ForDisk(xm, ym, r, [&](RValue& cell, int, int) {
        if (cell.kind == VALUE_REAL) sum += cell.val;
        return true;
    });
    SetReal(out, sum);
}

void CDS_Grid::Get_Disk_Mean(RValue& out, double xm, double ym, double r)
{
    double sum = 0;
    int64_t n = 0;
    ForDisk(xm, ym, r, [&](RValue& cell, int, int) {
        if (cell.kind == VALUE_REAL) {
            sum += cell.val;
            ++n;
        }
        return true;
    });
    SetReal(out, n == 0 ? 0.0 : sum / static_cast<double>(n));
}

template <typename Walk>
void CDS_Grid::Extreme(RValue& out, int sign, const char* warning, Walk&& walk)
{
    RValue* best = nullptr;
    bool texts = false, others = false;
    walk([&](RValue& cell, int, int) {
        (cell.kind == VALUE_STRING ? texts : others) = true;
        if (best == nullptr || QXCompareVal(*best, cell, theprec) * sign < 0) best = &cell;
        return true;
    });
    if (g_DsCheckedMode && texts && others) rel_csol->Output("%s", warning);
    if (best != nullptr) DsCopyOut(out, best);
}

void CDS_Grid::Get_Max(RValue& out, int x1, int y1, int x2, int y2)
{
    Extreme(out, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForRegion(x1, y1, x2, y2, fn); });
}

void CDS_Grid::Get_Min(RValue& out, int x1, int y1, int x2, int y2)
{
    Extreme(out, -1, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForRegion(x1, y1, x2, y2, fn); });
}

void CDS_Grid::Get_Disk_Max(RValue& out, double xm, double ym, double r)
{
    Extreme(out, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForDisk(xm, ym, r, fn); });
}

void CDS_Grid::Get_Disk_Min(RValue& out, double xm, double ym, double r)
{
    Extreme(out, -1, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForDisk(xm, ym, r, fn); });
}

namespace {

// What a search reports: 0 whether found, 1 the column, 2 the row.
double Found(int what, int x, int y)
{
    return what == 0 ? 1.0 : (what == 1 ? x : y);
}

}  // namespace

void CDS_Grid::Value_Exists(RValue& out, int x1, int y1, int x2, int y2, const RValue* value)
{
    double result = 0;
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(0, x, y);
        return false;
    });
    SetReal(out, result);
}

void CDS_Grid::Value_X(RValue& out, int x1, int y1, int x2, int y2, const RValue* value)
{
    double result = -1;
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(1, x, y);
        return false;
    });
    SetReal(out, result);
}

void CDS_Grid::Value_Y(RValue& out, int x1, int y1, int x2, int y2, const RValue* value)
{
    double result = -1;
    ForRegion(x1, y1, x2, y2, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(2, x, y);
        return false;
    });
    SetReal(out, result);
}

void CDS_Grid::Value_Disk_Exists(RValue& out, double xm, double ym, double r, const RValue* value)
{
    double result = 0;
    ForDisk(xm, ym, r, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(0, x, y);
        return false;
    });
    SetReal(out, result);
}

void CDS_Grid::Value_Disk_X(RValue& out, double xm, double ym, double r, const RValue* value)
{
    double result = -1;
    ForDisk(xm, ym, r, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(1, x, y);
        return false;
    });
    SetReal(out, result);
}

void CDS_Grid::Value_Disk_Y(RValue& out, double xm, double ym, double r, const RValue* value)
{
    double result = -1;
    ForDisk(xm, ym, r, [&](RValue& cell, int x, int y) {
        if (QXCompareVal(cell, *value, theprec) != 0) return true;
        result = Found(2, x, y);
        return false;
    });
    SetReal(out, result);
}

// ---------------------------------------------------------------------------
// Shuffle and sort

void CDS_Grid::Shuffle()
{
    for (int64_t n = int64_t{8} * m_width * m_height; n > 0; --n) {
        const int x1 = QXRandom(m_width);
        const int x2 = QXRandom(m_width);
        const int y1 = QXRandom(m_height);
        const int y2 = QXRandom(m_height);
        if (x1 == x2 && y1 == y2) continue;
        std::swap(m_cells[x1 + int64_t{y1} * m_width], m_cells[x2 + int64_t{y2} * m_width]);
    }
}

void CDS_Grid::Sort(int column, int direction)
{
    if (column < 0 || column >= m_width) return;
    // Row numbers in order of their key cells: a merge sort, which never
    // reads outside the rows whatever the comparison answers.
    std::vector<int32_t> rows(static_cast<size_t>(m_height)), scratch(rows.size());
    for (int32_t i = 0; i < m_height; ++i) rows[static_cast<size_t>(i)] = i;
    const auto key = [&](int32_t row) -> const RValue& { return m_cells[column + int64_t{row} * m_width]; };
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                scratch[k++] = QXCompareVal(key(rows[i]), key(rows[j]), theprec) * direction <= 0 ? rows[i++] : rows[j++];
            while (i < mid) scratch[k++] = rows[i++];
            while (j < hi) scratch[k++] = rows[j++];
        }
        rows.swap(scratch);
    }
    // Every row takes, whole, the cells of the row that sorted into its place.
    const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(RValue);
    std::vector<RValue> old(m_cells, m_cells + int64_t{m_width} * m_height);
    for (int32_t i = 0; i < m_height; ++i)
        std::memcpy(static_cast<void*>(&m_cells[int64_t{i} * m_width]), &old[static_cast<size_t>(rows[static_cast<size_t>(i)]) * m_width],
                    rowBytes);
}

// ---------------------------------------------------------------------------
// Text form

char* CDS_Grid::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(602);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    for (int64_t x = 0; x < m_width; ++x)
        for (int64_t y = 0; y < m_height; ++y) WriteValue(stream, m_cells[x + y * m_width], 1);
    return DsStreamToText(stream);
}

bool CDS_Grid::ReadFromStream(DsReader& reader, bool legacy)
{
    const int mode = DsReadHeader(reader, 602, legacy);
    const int32_t width = reader.ReadI32();
    const int32_t height = reader.ReadI32();
    if (mode < 0 || reader.Failed()) return false;
    // Every cell takes at least its 4-byte kind word.
    if (!SizeFits(width, height) || int64_t{width} * height > static_cast<int64_t>(reader.Left() / 4)) {
        reader.Fail("its width and height are more than the text can hold");
        return false;
    }
    SetSize(width, height);
    for (int64_t x = 0; x < m_width; ++x)
        for (int64_t y = 0; y < m_height; ++y)
            if (!ReadValue(m_cells[x + y * m_width], reader, mode)) return false;
    return true;
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    if (!DsTextToStream(text, stream)) return false;
    DsReader reader(stream);
    CDS_Grid fresh(0, 0);
    if (!fresh.ReadFromStream(reader, legacy)) {
        DsReportRefused("grid", reader.Problem());
        return false;
    }
    SetSize(0, 0);
    std::swap(m_cells, fresh.m_cells);
    std::swap(m_width, fresh.m_width);
    std::swap(m_height, fresh.m_height);
    return true;
}

// The collectors' walks visit every cell, rows outer, columns inner.
void CDS_Grid::Mark4GC(unsigned* bitmap, int count) const
{
    const int64_t cells = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < cells; ++i) RVALUE_GC(&m_cells[i], bitmap, count);
}

void CDS_Grid::Add4GC(CGCGeneration* gen) const
{
    const int64_t cells = int64_t{m_width} * m_height;
    for (int64_t i = 0; i < cells; ++i) RVALUE_GC_ADDROOT(&m_cells[i], gen);
}
