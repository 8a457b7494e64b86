/*
 * Keeps a table of grids laid over the room and finds routes across them for instances to follow.
 * Callers name a grid by id; the Motion_Grid functions look it up and hand the work to CGrid,
 * which turns room coordinates into cells. A search first floods step counts outward from the
 * start, writing them into the cells themselves, then walks the falling counts back from the goal
 * to build the path, and last wipes the counts. The search queue is global and shared by the
 * grids, so one search must finish before another begins.
 */
#include "world/motion_grid.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "code/error.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "draw/primitives.h"
#include "value/make_value.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/path.h"

std::vector<std::unique_ptr<CGrid>> gridstruct;

// Kept between searches: FindPath resets the positions but not the buffer, so a later search
// starts with the capacity an earlier one reached.
std::unique_ptr<int32_t[]> g_pPathBuff;
int32_t g_path_currsize = -1;
int32_t g_path_head = 0;
int32_t g_path_tail = 0;
int32_t g_path_queue_count = 0;

namespace {

// Free and forbidden must both stay below 1, because a running search stores its step counts in
// the same cells as values from 1 up.
constexpr int32_t kFree = 0;
constexpr int32_t kForbidden = -1;
// Adapt_Path divides the path's speed by 100 times the scale, so a speed of 100 at scale 1 gives a
// factor of 1.
constexpr float kRouteSpeed = 100.0f;
// Must be a power of two: ReallocQueue only ever doubles it, and the ring positions wrap with
// capacity - 1 as a mask.
constexpr int32_t kFirstQueueCapacity = 4096;
constexpr uint32_t kForbiddenColour = 255;   // red
constexpr uint32_t kFreeColour = 32768;      // green, 128 of 255

// Integer division truncating toward zero, as the cell mapping asks; the
// operands are 64-bit so that no room coordinate can overflow.
int64_t CellIndex(int64_t coordinate, int64_t edge, int64_t size) { return (coordinate - edge) / size; }

}  // namespace

// ---------------------------------------------------------------------------
// CGrid

bool CGrid::ShapeFits(int64_t hcells, int64_t vcells, int64_t cellWidth, int64_t cellHeight)
{
    if (cellWidth <= 0 || cellHeight <= 0 || hcells < 0 || vcells < 0) return false;
    // Counts that come from 32-bit values cannot overflow this 64-bit product. A count of 0
    // passes, and 8192 x 8192 is exactly the limit of 2^26.
    return hcells * vcells <= kMaxCells;
}

std::unique_ptr<CGrid> CGrid::Make(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                                   int32_t cellHeight)
{
    // This check has to come first: it keeps the 32-bit product for m_cellCount below from
    // overflowing and keeps a zero cell size out of the divisions in CellIndex.
    if (!ShapeFits(hcells, vcells, cellWidth, cellHeight)) return nullptr;
    std::unique_ptr<CGrid> grid(new CGrid());
    grid->m_left = left;
    grid->m_top = top;
    grid->m_cellWidth = cellWidth;
    grid->m_cellHeight = cellHeight;
    grid->m_hCells = hcells;
    grid->m_vCells = vcells;
    grid->m_cellCount = hcells * vcells;
    // A grid of no cells still gets a (one-entry) array, so m_cells is
    // never null.
    grid->m_cells.reset(new (std::nothrow) int32_t[std::max<int32_t>(grid->m_cellCount, 1)]);
    if (grid->m_cells == nullptr) return nullptr;
    // The new array holds indeterminate values until this fill, which relies on m_cellCount being
    // set already.
    grid->ClearAll();
    return grid;
}

CGrid::~CGrid() = default;

void CGrid::SetCell(int64_t cx, int64_t cy, int32_t value)
{
    if (Inside(cx, cy)) At(cx, cy) = value;
}

void CGrid::ClearAll() { std::fill_n(m_cells.get(), m_cellCount, kFree); }

// The two coordinates may come in either order. With left 0, width 32 and 10 columns, 100 and 40
// give columns 1 to 3. Each end is clamped on one side only, so 400 to 500 gives first 12 and last
// 9, an empty range that the callers' loops skip.
void CGrid::RangeAcross(int32_t a, int32_t b, int64_t* first, int64_t* last) const
{
    *first = std::max<int64_t>(CellIndex(std::min(a, b), m_left, m_cellWidth), 0);
    *last = std::min<int64_t>(CellIndex(std::max(a, b), m_left, m_cellWidth), int64_t{m_hCells} - 1);
}

void CGrid::RangeDown(int32_t a, int32_t b, int64_t* first, int64_t* last) const
{
    *first = std::max<int64_t>(CellIndex(std::min(a, b), m_top, m_cellHeight), 0);
    *last = std::min<int64_t>(CellIndex(std::max(a, b), m_top, m_cellHeight), int64_t{m_vCells} - 1);
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    int64_t cx1, cx2, cy1, cy2;
    RangeAcross(x1, x2, &cx1, &cx2);
    RangeDown(y1, y2, &cy1, &cy2);
    // At does no bounds check; the clamped ranges are what keep these indexes inside the grid.
    for (int64_t cx = cx1; cx <= cx2; ++cx)
        for (int64_t cy = cy1; cy <= cy2; ++cy) At(cx, cy) = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    if (instance == nullptr) return;
    // The box is worked out lazily, so a dirty one must be refreshed before it is copied, or the
    // cells of an old position would be forbidden.
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    const CInstanceBox box = instance->i_bbox;
    int64_t cx1, cx2, cy1, cy2;
    RangeAcross(box.left, box.right, &cx1, &cx2);
    RangeDown(box.top, box.bottom, &cy1, &cy2);
    for (int64_t cx = cx1; cx <= cx2; ++cx) {
        for (int64_t cy = cy1; cy <= cy2; ++cy) {
            int32_t& cell = At(cx, cy);
            if (!precise) {
                cell = kForbidden;
                continue;
            }
            // A forbidden cell cannot change here, so the collision test is spared.
            if (cell == kForbidden) continue;
            const int64_t x1 = m_left + cx * m_cellWidth, y1 = m_top + cy * m_cellHeight;
            // The far edges are inclusive, hence the - 1: with left 0 and width 32, cell 1 spans
            // 32 to 63 and does not overlap cell 2.
            const int64_t x2 = x1 + m_cellWidth - 1, y2 = y1 + m_cellHeight - 1;
            if (Collision_Rectangle(instance, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                    static_cast<float>(y2), true))
                cell = kForbidden;
        }
    }
}

bool CGrid::CellOf(int32_t x, int32_t y, int64_t* cx, int64_t* cy) const
{
    const int64_t right = m_left + int64_t{m_cellWidth} * m_hCells;
    const int64_t bottom = m_top + int64_t{m_cellHeight} * m_vCells;
    // The range test must precede the division: CellIndex truncates toward zero, so with left 0
    // and width 32 an x of -5 would otherwise land in column 0. The far edge is outside: 10 such
    // columns take 0 to 319 and refuse 320. A grid with no cells refuses every position.
    if (x < m_left || x >= right || y < m_top || y >= bottom) return false;
    *cx = CellIndex(x, m_left, m_cellWidth);
    *cy = CellIndex(y, m_top, m_cellHeight);
    return true;
}

// Doubles the ring and unrolls it to start at 0. With capacity 4096, tail 4000 and 4095 entries,
// old slots 4000 to 4095 become 0 to 95, old slot 0 becomes 96, and head ends at 4095. On first
// use the count is 0, so the null buffer is not read. On failure the old queue stays as it was.
bool CGrid::ReallocQueue()
{
    // The capacity stays a power of two so that positions wrap with a mask;
    // a grid holds at most kMaxCells cells, so the queue never needs more.
    const int64_t capacity = g_path_currsize < 0 ? kFirstQueueCapacity : int64_t{g_path_currsize} * 2;
    if (capacity > 2 * CGrid::kMaxCells) return false;
    std::unique_ptr<int32_t[]> fresh(new (std::nothrow) int32_t[static_cast<size_t>(capacity)]);
    if (fresh == nullptr) return false;
    for (int32_t i = 0; i < g_path_queue_count; ++i)
        fresh[i] = g_pPathBuff[(g_path_tail + i) & (g_path_currsize - 1)];
    g_pPathBuff = std::move(fresh);
    g_path_currsize = static_cast<int32_t>(capacity);
    g_path_tail = 0;
    g_path_head = g_path_queue_count;
    return true;
}

bool CGrid::Enqueue(int32_t entry)
{
    // The ring counts as full with one slot still empty; filling that slot would make head equal
    // tail, which is how an empty ring looks. The capacity test comes first because there is no
    // buffer or usable mask before the first allocation.
    if (g_path_currsize < 0 || ((g_path_head + 1) & (g_path_currsize - 1)) == g_path_tail)
        if (!ReallocQueue()) return false;
    g_pPathBuff[g_path_head] = entry;
    g_path_head = (g_path_head + 1) & (g_path_currsize - 1);
    ++g_path_queue_count;
    return true;
}

// The breadth-first flood from the cell already queued; every reached cell
// holds its step count from the start plus one. Stops at the goal cell.
void CGrid::Flood(int64_t gx, int64_t gy, bool diagonal, bool* found)
{
    *found = false;
    while (g_path_queue_count > 0) {
        const int32_t entry = g_pPathBuff[g_path_tail];
        g_path_tail = (g_path_tail + 1) & (g_path_currsize - 1);
        --g_path_queue_count;
        // Undoes the packing cx * m_vCells + cy: with 20 rows, entry 65 is column 3, row 5.
        // m_vCells cannot be 0 here, since the queued start cell lies in the grid.
        const int64_t x = entry / m_vCells, y = entry % m_vCells;
        if (x == gx && y == gy) {
            *found = true;
            return;
        }
        const int32_t next = At(x, y) + 1;
        // Every note is taken before this round marks anything.
        auto open = [&](int64_t cx, int64_t cy) { return Inside(cx, cy) && At(cx, cy) == kFree; };
        const bool left = open(x - 1, y), right = open(x + 1, y), up = open(x, y - 1), down = open(x, y + 1);
        const bool downLeft = open(x - 1, y + 1), upLeft = open(x - 1, y - 1);
        const bool downRight = open(x + 1, y + 1), upRight = open(x + 1, y - 1);
        // Marks the cell as it is queued, not when it is taken out, so no later cell finds it open
        // again and each cell enters the queue at most once.
        auto reach = [&](int64_t cx, int64_t cy) {
            At(cx, cy) = next;
            return Enqueue(static_cast<int32_t>(cx * m_vCells + cy));
        };
        // After a failed reach the && chain stops further marking; the marks already made are
        // wiped by FindPath.
        bool ok = true;
        if (left) ok = ok && reach(x - 1, y);
        if (right) ok = ok && reach(x + 1, y);
        if (up) ok = ok && reach(x, y - 1);
        if (down) ok = ok && reach(x, y + 1);
        if (diagonal) {
            // A diagonal step needs both cells beside it open, so that a
            // route never squeezes through a corner between two walls.
            if (downLeft && left && down) ok = ok && reach(x - 1, y + 1);
            if (upLeft && left && up) ok = ok && reach(x - 1, y - 1);
            if (downRight && right && down) ok = ok && reach(x + 1, y + 1);
            if (upRight && right && up) ok = ok && reach(x + 1, y - 1);
        }
        if (!ok) return;  // the queue could not grow: no route
    }
}

// Needs the marks of a Flood that reached the goal. The ends are the exact positions asked for and
// the points between are cell centres. With a goal mark of 4 the walk adds the centres of cells
// marked 3 and 2, then meets the start, giving four points. When start and goal share a cell the
// loop does not run and the path has just its two ends.
void CGrid::WriteRoute(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int64_t sx, int64_t sy,
                       int64_t gx, int64_t gy, bool diagonal)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(static_cast<float>(xg), static_cast<float>(yg), kRouteSpeed);
    // Back from the goal along falling marks; the first neighbour found in
    // this order is taken.
    static constexpr int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // The first four entries of kSteps are the straight steps, so the table's order matters when
    // diagonals are off.
    const int stepCount = diagonal ? 8 : 4;
    int64_t cx = gx, cy = gy;
    while (!(cx == sx && cy == sy)) {
        const int32_t wanted = At(cx, cy) - 1;
        int64_t nx = 0, ny = 0;
        bool stepped = false;
        for (int i = 0; i < stepCount && !stepped; ++i) {
            nx = cx + kSteps[i][0];
            ny = cy + kSteps[i][1];
            stepped = Inside(nx, ny) && At(nx, ny) == wanted;
        }
        // The start cell ends the walk before its centre is added, because the exact start
        // position is appended below.
        if (!stepped || (nx == sx && ny == sy)) break;
        const int64_t centreX = m_left + nx * m_cellWidth + m_cellWidth / 2;
        const int64_t centreY = m_top + ny * m_cellHeight + m_cellHeight / 2;
        path->AddPoint(static_cast<float>(centreX), static_cast<float>(centreY), kRouteSpeed);
        cx = nx;
        cy = ny;
    }
    path->AddPoint(static_cast<float>(xs), static_cast<float>(ys), kRouteSpeed);
    // The points were gathered from goal to start; instances follow the path from the start.
    path->Reverse();
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal)
{
    if (path == nullptr) return false;
    // Flood returns as soon as it takes out the goal, which can leave entries queued; without this
    // reset the next search would begin with them.
    g_path_head = g_path_tail = g_path_queue_count = 0;
    int64_t sx, sy, gx, gy;
    // Both ends are checked before any cell is marked, so these early returns leave nothing to
    // wipe.
    if (!CellOf(xs, ys, &sx, &sy) || At(sx, sy) == kForbidden) return false;
    if (!CellOf(xg, yg, &gx, &gy) || At(gx, gy) == kForbidden) return false;
    // The start is marked 1, not 0, or the flood would see it as free and reach it again.
    At(sx, sy) = 1;
    bool found = false;
    if (Enqueue(static_cast<int32_t>(sx * m_vCells + sy))) Flood(gx, gy, diagonal, &found);
    if (found) WriteRoute(path, xs, ys, xg, yg, sx, sy, gx, gy, diagonal);
    // Runs whether or not a route was found, and only after WriteRoute has read the marks.
    // Forbidden cells are negative and survive.
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = kFree;
    return found;
}

// ---------------------------------------------------------------------------
// The grid table

CGrid* Motion_Grid_Get(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= gridstruct.size()) return nullptr;
    return gridstruct[static_cast<size_t>(id)].get();
}

int Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                       int32_t cellHeight)
{
    std::unique_ptr<CGrid> grid = CGrid::Make(left, top, hcells, vcells, cellWidth, cellHeight);
    // A failed allocation also ends here, with the same message as a bad shape.
    if (grid == nullptr) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "mp_grid_create: %" PRId32 " x %" PRId32 " cells of %" PRId32 " x %" PRId32
                      " pixels is not a grid (cell sizes above 0, cell counts at least 0, at most %" PRId64
                      " cells in all)",
                      hcells, vcells, cellWidth, cellHeight, CGrid::kMaxCells);
        Error_Show_Action(message, false);
        return -1;
    }
    // The lowest empty slot is reused: after grid 1 of 0, 1 and 2 is destroyed, the next grid gets
    // id 1, and an old copy of that id then names the new grid.
    for (size_t i = 0; i < gridstruct.size(); ++i) {
        if (gridstruct[i] == nullptr) {
            gridstruct[i] = std::move(grid);
            return static_cast<int>(i);
        }
    }
    gridstruct.push_back(std::move(grid));
    return static_cast<int>(gridstruct.size() - 1);
}

void Motion_Grid_Destroy(int id)
{
    // The slot is emptied, not erased, so the ids of the other grids do not shift.
    if (Motion_Grid_Get(id) != nullptr) gridstruct[static_cast<size_t>(id)].reset();
}

void Motion_Grid_ClearAll(int id)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->ClearAll();
}

void Motion_Grid_ClearCell(int id, int32_t cx, int32_t cy)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->SetCell(cx, cy, kFree);
}

void Motion_Grid_AddCell(int id, int32_t cx, int32_t cy)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->SetCell(cx, cy, kForbidden);
}

int32_t Motion_Grid_GetCell(int id, int32_t cx, int32_t cy)
{
    const CGrid* grid = Motion_Grid_Get(id);
    // An unknown id reads as forbidden, the same answer as a cell outside the grid.
    return grid != nullptr ? grid->GetCell(cx, cy) : kForbidden;
}

void Motion_Grid_ClearRectangle(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, kFree);
}

void Motion_Grid_AddRectangle(int id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, kForbidden);
}

void Motion_Grid_AddInstance(int id, CInstance* instance, bool precise)
{
    if (CGrid* grid = Motion_Grid_Get(id)) grid->AddInstance(instance, precise);
}

bool Motion_Grid_Path(int id, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal)
{
    CGrid* grid = Motion_Grid_Get(id);
    return grid != nullptr && grid->FindPath(path, xs, ys, xg, yg, diagonal);
}

void Motion_Grid_Draw(int id)
{
    CGrid* grid = Motion_Grid_Get(id);
    if (grid == nullptr) return;
    for (int64_t cx = 0; cx < grid->m_hCells; ++cx) {
        for (int64_t cy = 0; cy < grid->m_vCells; ++cy) {
            const int64_t x = grid->m_left + cx * grid->m_cellWidth, y = grid->m_top + cy * grid->m_cellHeight;
            const uint32_t colour = grid->At(cx, cy) == kForbidden ? kForbiddenColour : kFreeColour;
            GR_Draw_Rectangle_Ext(static_cast<float>(x), static_cast<float>(y),
                                  static_cast<float>(x + grid->m_cellWidth),
                                  static_cast<float>(y + grid->m_cellHeight), colour, colour, colour, colour, false);
        }
    }
}

void Motion_Grid_to_dsGrid(int id, int dsGridId)
{
    int dsCount = 0;
    CDS_Grid** dsGrids = GetTheGrids(dsCount);
    CGrid* grid = Motion_Grid_Get(id);
    CDS_Grid* target = dsGridId >= 0 && dsGridId < dsCount ? dsGrids[dsGridId] : nullptr;
    if (grid == nullptr || target == nullptr) {
        Error_Show_Action("Invalid source or destination grid", false);
        return;
    }
    // Equal sizes let the loops below use one pair of indexes for both grids.
    if (grid->m_hCells != target->Width() || grid->m_vCells != target->Height()) {
        Error_Show_Action("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t cy = 0; cy < grid->m_vCells; ++cy) {
        for (int32_t cx = 0; cx < grid->m_hCells; ++cx) {
            // The stored value is a real number, -1 for forbidden and 0 for anything else.
            const RValue value = MakeRealValue(grid->At(cx, cy) == kForbidden ? -1.0 : 0.0);
            target->Set(cx, cy, &value);
        }
    }
}

void FINALIZE_Motion_Grid()
{
    gridstruct.clear();
    gridstruct.shrink_to_fit();
}
