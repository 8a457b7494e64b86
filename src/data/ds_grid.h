#pragma once
// CDS_Grid, the ds_grid: width x height cells, cell (x, y) at x + y * width,
// with region, disk and grid-to-grid arithmetic, statistics, searches, a
// shuffle and a row sort by one column. New and resized grids hold the real
// 0 in every cell; a grid with a zero dimension has no cells.
//
// Regions (x1, y1, x2, y2) name a rectangle by two opposite corners in
// either order, both bounds inclusive, clipped to the grid. Disks (xm, ym,
// r) hold the cells whose centre distance (x - xm)^2 + (y - ym)^2 <= r^2.
// Region and disk scans run x outer, y inner. Nothing here ever touches a
// cell outside the grid.
#include <cstdint>

#include "data/ds_values.h"

class CStream;
class CGCGeneration;

class CDS_Grid {
public:
    // The most cells one grid holds (1 GiB of cells).
    static constexpr int64_t kMaxCells = int64_t{1} << 26;
    // True for sizes a grid can take: both at least 0 and at most kMaxCells
    // cells in all.
    static bool SizeFits(int64_t width, int64_t height);

    // Sizes that do not fit give an empty 0 x 0 grid (callers check first).
    CDS_Grid(int width, int height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The cell, or null outside the grid.
    RValue* Cell(int64_t x, int64_t y) { return Inside(x, y) ? &m_cells[x + y * m_width] : nullptr; }

    // Releases every cell; the grid becomes width x height real 0s.
    void SetSize(int width, int height);
    // Stores a copy into a cell inside the grid; nothing outside.
    void Set(int x, int y, const RValue* value);
    // New size keeping the cells that lie inside both sizes.
    void Resize(int width, int height);
    // Every cell takes a copy of value.
    void Clear(const RValue* value);
    void Assign(const CDS_Grid* source);

    // DoOperation(op, cell, value) on one cell; outside the grid, the
    // "index out of bounds writing" line names the grid id and sizes.
    void Cell_Operation(int id, int op, int x, int y, const RValue* value);
    void Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value);
    void Disk_Operation(int op, double xm, double ym, double r, const RValue* value);
    // The region of source (this grid or another) combined into this grid
    // with its first cell at (xpos, ypos); cells that fall outside either
    // grid are skipped, and overlapping copies within one grid read every
    // source cell before it is overwritten.
    void Grid_Operation(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos);

    void Get_Sum(RValue& out, int x1, int y1, int x2, int y2);
    void Get_Mean(RValue& out, int x1, int y1, int x2, int y2);
    void Get_Max(RValue& out, int x1, int y1, int x2, int y2);
    void Get_Min(RValue& out, int x1, int y1, int x2, int y2);
    void Get_Disk_Sum(RValue& out, double xm, double ym, double r);
    void Get_Disk_Mean(RValue& out, double xm, double ym, double r);
    void Get_Disk_Max(RValue& out, double xm, double ym, double r);
    void Get_Disk_Min(RValue& out, double xm, double ym, double r);
    void Value_Exists(RValue& out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_X(RValue& out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Y(RValue& out, int x1, int y1, int x2, int y2, const RValue* value);
    void Value_Disk_Exists(RValue& out, double xm, double ym, double r, const RValue* value);
    void Value_Disk_X(RValue& out, double xm, double ym, double r, const RValue* value);
    void Value_Disk_Y(RValue& out, double xm, double ym, double r, const RValue* value);

    void Shuffle();
    // Reorders whole rows by the cells of one column (direction 1 ascending,
    // -1 descending); a column outside the grid changes nothing.
    void Sort(int column, int direction);

    // Text form (header 602; 601 also read): width, height, then the cells
    // column by column. A refused text leaves the grid unchanged.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;

private:
    struct Area {
        int x1, y1, x2, y2;  // inclusive; empty when x1 > x2 or y1 > y2
    };
    Area Region(int x1, int y1, int x2, int y2) const;
    Area DiskBox(double xm, double ym, double r) const;
    static bool InDisk(int x, int y, double xm, double ym, double r);
    // Calls fn(cell, x, y) for the region's (disk's) cells in scan order
    // until fn returns false.
    template <typename Fn>
    void ForRegion(int x1, int y1, int x2, int y2, Fn&& fn);
    template <typename Fn>
    void ForDisk(double xm, double ym, double r, Fn&& fn);
    // The search of Get_Max/Get_Min: sign 1 max, -1 min.
    template <typename Walk>
    void Extreme(RValue& out, int sign, const char* warning, Walk&& walk);
    bool ReadFromStream(DsReader& reader, bool legacy);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
