#pragma once
// The motion-planning grids: a rectangle of the room cut into equal cells,
// each free (0) or forbidden (-1), and a breadth-first flood over them that
// writes the route it finds into a path. Grids are kept by id in one table
// (an id is its slot); main thread only.
#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CPath;

class CGrid {
public:
    // The most cells one grid holds, the same bound as a ds_grid so that
    // every grid can be copied into one.
    static constexpr int64_t kMaxCells = int64_t{1} << 26;
    // True for a shape a grid can take: cell sizes above 0, cell counts at
    // least 0 and at most kMaxCells cells in all.
    static bool ShapeFits(int64_t hcells, int64_t vcells, int64_t cellWidth, int64_t cellHeight);
    // Makes a grid with every cell free, or null when the shape does not
    // fit or its cells cannot be allocated.
    static std::unique_ptr<CGrid> Make(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                                       int32_t cellHeight);

    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    bool Inside(int64_t cx, int64_t cy) const { return cx >= 0 && cy >= 0 && cx < m_hCells && cy < m_vCells; }
    // The cell's value; only for a cell Inside.
    int32_t& At(int64_t cx, int64_t cy) { return m_cells[cx * m_vCells + cy]; }
    // The cell value, -1 outside the grid.
    int32_t GetCell(int64_t cx, int64_t cy) const { return Inside(cx, cy) ? m_cells[cx * m_vCells + cy] : -1; }
    // Sets a cell inside the grid; outside nothing happens.
    void SetCell(int64_t cx, int64_t cy, int32_t value);
    void ClearAll();
    // Every cell the room rectangle reaches takes the value.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Forbids the cells the instance occupies: its whole box, or with
    // precise only the cells its mask touches. Null does nothing.
    void AddInstance(CInstance* instance, bool precise);
    // Searches a route of cells from the start to the goal position and,
    // when found, writes it into the path; false (path untouched) else.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
    // Grows the search queue shared by every grid; false when it cannot.
    static bool ReallocQueue();

    int32_t m_left;
    int32_t m_top;
    int32_t m_cellWidth;
    int32_t m_cellHeight;
    int32_t m_hCells;
    int32_t m_vCells;
    std::unique_ptr<int32_t[]> m_cells;
    int32_t m_cellCount;

private:
    CGrid() = default;
    // The cell range across (or down) that room coordinates a..b reach,
    // clamped to the grid; empty when first > last.
    void RangeAcross(int32_t a, int32_t b, int64_t* first, int64_t* last) const;
    void RangeDown(int32_t a, int32_t b, int64_t* first, int64_t* last) const;
    // The cell of a room position, false when it lies outside the grid.
    bool CellOf(int32_t x, int32_t y, int64_t* cx, int64_t* cy) const;
    bool Enqueue(int32_t entry);
    void Flood(int64_t gx, int64_t gy, bool diagonal, bool* found);
    void WriteRoute(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int64_t sx, int64_t sy, int64_t gx,
                    int64_t gy, bool diagonal);
};

// The grid table: a grid's id is its slot, null for a free slot.
extern std::vector<std::unique_ptr<CGrid>> gridstruct;

// The shared search queue: a ring of cell entries (cx * vcells + cy),
// capacity -1 before its first use and a power of two afterwards.
extern std::unique_ptr<int32_t[]> g_pPathBuff;
extern int32_t g_path_currsize;
extern int32_t g_path_head;
extern int32_t g_path_tail;
extern int32_t g_path_queue_count;

// The grid of a valid id, else null.
CGrid* Motion_Grid_Get(int id);
// The new grid's id; -1, with a report, for a shape that cannot be a grid.
int Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                       int32_t cellHeight);
void Motion_Grid_Destroy(int id);
void Motion_Grid_ClearAll(int id);
void Motion_Grid_ClearCell(int id, int32_t cx, int32_t cy);
void Motion_Grid_AddCell(int id, int32_t cx, int32_t cy);
int32_t Motion_Grid_GetCell(int id, int32_t cx, int32_t cy);
void Motion_Grid_ClearRectangle(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddRectangle(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddInstance(int id, CInstance* instance, bool precise);
bool Motion_Grid_Path(int id, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
void Motion_Grid_Draw(int id);
void Motion_Grid_to_dsGrid(int id, int dsGridId);

// Destroys every grid at shutdown.
void FINALIZE_Motion_Grid();
