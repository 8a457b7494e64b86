// The priority-queue and grid built-ins.
#include <cstdio>
#include <memory>

#include "data/builtins_ds.h"
#include "data/builtins_ds_support.h"
#include "data/ds_grid.h"
#include "data/ds_priority.h"

// ---------------------------------------------------------------------------
// Priority queue

void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, DsPriorities().Add(std::make_unique<CDS_Priority>()));
}

void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinDestroy(DsPriorities(), args, false);
}

void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinClear(DsPriorities(), args);
}

void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinCopy(DsPriorities(), args);
}

void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinSize(result, DsPriorities(), args);
}

void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinEmpty(result, DsPriorities(), args);
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) queue->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) queue->Change(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) DsCopyOut(result, queue->Find(&args[1]));
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) queue->Delete(&args[1]);
}

void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) queue->DeleteMin(result);
}

void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) DsCopyOut(result, queue->FindMin());
}

void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) queue->DeleteMax(result);
}

void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* queue = DsArg(DsPriorities(), args, 0)) DsCopyOut(result, queue->FindMax());
}

void F_DsPriorityWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinWrite(result, DsPriorities(), args);
}

void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Unlike the other read built-ins, the flag is read as a truth value.
    DsBuiltinRead(DsPriorities(), args, argc == 3 && QXGetBool(args, 2));
}

// ---------------------------------------------------------------------------
// Grid

namespace {

constexpr const char* kWriting = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]";
constexpr const char* kReading = "Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]";

// The cell (x, y) of grid id for a store or a read: null, after the
// missing-structure report or the out-of-bounds line, when there is none.
RValue* CheckedCell(int id, int x, int y, const char* boundsLine)
{
    CDS_Grid* grid = DsFind(DsGrids(), id);
    if (grid == nullptr) return nullptr;
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) DsReport(boundsLine, id, x, y, grid->Width(), grid->Height());
    return cell;
}

// ds_grid_set and its pre and post forms: arguments read, then checked.
void SetCell(RValue* result, bool post, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int x = QXGetInt32(args, 1);
    const int y = QXGetInt32(args, 2);
    RValue* cell = CheckedCell(id, x, y, kWriting);
    if (cell == nullptr) return;
    if (result != nullptr && post) DsCopyOut(*result, cell);
    DsStore(cell, &args[3]);
    if (result != nullptr && !post) DsCopyOut(*result, &args[3]);
}

void GetCell(RValue& result, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int x = QXGetInt32(args, 1);
    const int y = QXGetInt32(args, 2);
    if (CDS_Grid* grid = DsFind(DsGrids(), id)) {
        RValue* cell = grid->Cell(x, y);
        if (cell == nullptr) DsReport(kReading, id, x, y, grid->Width(), grid->Height());
        DsCopyOut(result, cell);
    }
}

// The grid of argument 0 after the other arguments have been read.
CDS_Grid* GridAfterArgs(int id)
{
    return DsFind(DsGrids(), id);
}

}  // namespace

int QXZVL_ds_grid_create(int width, int height)
{
    if (!CDS_Grid::SizeFits(width, height)) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "ds_grid_create: %d x %d is not a grid size (each at least 0, at most %lld cells in all)", width,
                      height, static_cast<long long>(CDS_Grid::kMaxCells));
        Error_Show_Action(message, false);
        return -1;
    }
    return DsGrids().Add(std::make_unique<CDS_Grid>(width, height));
}

void QXZVL_ds_grid_set(int id, int x, int y, const QXRValue& value)
{
    if (RValue* cell = CheckedCell(id, x, y, kWriting)) DsStore(cell, &value);
}

RValue* QXZVL_ds_grid_get(int id, int x, int y)
{
    CDS_Grid* grid = DsFind(DsGrids(), id);
    if (grid == nullptr) return nullptr;
    if (RValue* cell = grid->Cell(x, y)) return cell;
    DsReport(kReading, id, x, y, grid->Width(), grid->Height());
    return grid->Cell(0, 0);
}

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, QXZVL_ds_grid_create(QXGetInt32(args, 0), QXGetInt32(args, 1)));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinDestroy(DsGrids(), args, false);
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinCopy(DsGrids(), args);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int width = QXGetInt32(args, 1);
    const int height = QXGetInt32(args, 2);
    CDS_Grid* grid = DsArg(DsGrids(), args, 0);
    if (grid == nullptr) return;
    if (width <= 0 || height <= 0) {
        Error_Show_Action("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    if (!CDS_Grid::SizeFits(width, height)) {
        Error_Show_Action("Error: Can not resize a grid to more cells than a grid can hold\n", false);
        return;
    }
    grid->Resize(width, height);
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, 0);
    if (CDS_Grid* grid = DsArg(DsGrids(), args, 0)) Builtin_SetReal(&result, grid->Width());
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, 0);
    if (CDS_Grid* grid = DsArg(DsGrids(), args, 0)) Builtin_SetReal(&result, grid->Height());
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* grid = DsArg(DsGrids(), args, 0)) grid->Clear(&args[1]);
}

void F_DsGridSet_debug(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetCell(nullptr, false, args);
}

// The fast body checks the id and the position too: the checks cost two
// comparisons, and without them a bad position writes outside the grid.
void F_DsGridSet_release(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetCell(nullptr, false, args);
}

void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetCell(&result, false, args);
}

void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetCell(&result, true, args);
}

namespace {

void CellOperation(int op, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int x = QXGetInt32(args, 1);
    const int y = QXGetInt32(args, 2);
    if (CDS_Grid* grid = GridAfterArgs(id)) grid->Cell_Operation(id, op, x, y, &args[3]);
}

void RegionOperation(int op, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int x1 = QXGetInt32(args, 1), y1 = QXGetInt32(args, 2);
    const int x2 = QXGetInt32(args, 3), y2 = QXGetInt32(args, 4);
    if (CDS_Grid* grid = GridAfterArgs(id)) grid->Region_Operation(op, x1, y1, x2, y2, &args[5]);
}

void DiskOperation(int op, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const double xm = QXGetReal(args, 1), ym = QXGetReal(args, 2), r = QXGetReal(args, 3);
    if (CDS_Grid* grid = GridAfterArgs(id)) grid->Disk_Operation(op, xm, ym, r, &args[4]);
}

void GridOperation(int op, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int source = QXGetInt32(args, 1);
    const int x1 = QXGetInt32(args, 2), y1 = QXGetInt32(args, 3);
    const int x2 = QXGetInt32(args, 4), y2 = QXGetInt32(args, 5);
    const int xpos = QXGetInt32(args, 6), ypos = QXGetInt32(args, 7);
    CDS_Grid* grid = GridAfterArgs(id);
    if (grid == nullptr) return;
    if (CDS_Grid* from = DsFind(DsGrids(), source)) grid->Grid_Operation(op, from, x1, y1, x2, y2, xpos, ypos);
}

}  // namespace

void F_DsGridAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CellOperation(2, args);
}

void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CellOperation(3, args);
}

void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    RegionOperation(1, args);
}

void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    RegionOperation(2, args);
}

void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    RegionOperation(3, args);
}

void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DiskOperation(1, args);
}

void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DiskOperation(2, args);
}

void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DiskOperation(3, args);
}

void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GridOperation(1, args);
}

void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GridOperation(2, args);
}

void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GridOperation(3, args);
}

void F_DsGridGet_debug(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GetCell(result, args);
}

// Checked as the validating body: see F_DsGridSet_release.
void F_DsGridGet_release(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GetCell(result, args);
}

namespace {

using RegionQuery = void (CDS_Grid::*)(RValue&, int, int, int, int);
using DiskQuery = void (CDS_Grid::*)(RValue&, double, double, double);
using RegionSearch = void (CDS_Grid::*)(RValue&, int, int, int, int, const RValue*);
using DiskSearch = void (CDS_Grid::*)(RValue&, double, double, double, const RValue*);

void Region(RValue& result, RValue* args, RegionQuery query)
{
    const int id = QXGetInt32(args, 0);
    const int x1 = QXGetInt32(args, 1), y1 = QXGetInt32(args, 2);
    const int x2 = QXGetInt32(args, 3), y2 = QXGetInt32(args, 4);
    if (CDS_Grid* grid = GridAfterArgs(id)) (grid->*query)(result, x1, y1, x2, y2);
}

void Disk(RValue& result, RValue* args, DiskQuery query)
{
    const int id = QXGetInt32(args, 0);
    const double xm = QXGetReal(args, 1), ym = QXGetReal(args, 2), r = QXGetReal(args, 3);
    if (CDS_Grid* grid = GridAfterArgs(id)) (grid->*query)(result, xm, ym, r);
}

void Search(RValue& result, RValue* args, RegionSearch search)
{
    const int id = QXGetInt32(args, 0);
    const int x1 = QXGetInt32(args, 1), y1 = QXGetInt32(args, 2);
    const int x2 = QXGetInt32(args, 3), y2 = QXGetInt32(args, 4);
    if (CDS_Grid* grid = GridAfterArgs(id)) (grid->*search)(result, x1, y1, x2, y2, &args[5]);
}

void DiskSearchAt(RValue& result, RValue* args, DiskSearch search)
{
    const int id = QXGetInt32(args, 0);
    const double xm = QXGetReal(args, 1), ym = QXGetReal(args, 2), r = QXGetReal(args, 3);
    if (CDS_Grid* grid = GridAfterArgs(id)) (grid->*search)(result, xm, ym, r, &args[4]);
}

}  // namespace

void F_DsGridGetSum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Region(result, args, &CDS_Grid::Get_Sum);
}

void F_DsGridGetMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Region(result, args, &CDS_Grid::Get_Max);
}

void F_DsGridGetMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Region(result, args, &CDS_Grid::Get_Min);
}

void F_DsGridGetMean(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Region(result, args, &CDS_Grid::Get_Mean);
}

void F_DsGridGetDiskSum(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Disk(result, args, &CDS_Grid::Get_Disk_Sum);
}

void F_DsGridGetDiskMax(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Disk(result, args, &CDS_Grid::Get_Disk_Max);
}

void F_DsGridGetDiskMin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Disk(result, args, &CDS_Grid::Get_Disk_Min);
}

void F_DsGridGetDiskMean(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Disk(result, args, &CDS_Grid::Get_Disk_Mean);
}

void F_DsGridValueExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Search(result, args, &CDS_Grid::Value_Exists);
}

void F_DsGridValueX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Search(result, args, &CDS_Grid::Value_X);
}

void F_DsGridValueY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Search(result, args, &CDS_Grid::Value_Y);
}

void F_DsGridValueDiskExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DiskSearchAt(result, args, &CDS_Grid::Value_Disk_Exists);
}

void F_DsGridValueDiskX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DiskSearchAt(result, args, &CDS_Grid::Value_Disk_X);
}

void F_DsGridValueDiskY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DiskSearchAt(result, args, &CDS_Grid::Value_Disk_Y);
}

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Grid* grid = DsArg(DsGrids(), args, 0)) grid->Shuffle();
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinWrite(result, DsGrids(), args);
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DsBuiltinRead(DsGrids(), args, DsLegacyFlag(argc, args));
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int column = QXGetInt32(args, 1);
    const int direction = QXGetBool(args, 2) ? 1 : -1;
    if (CDS_Grid* grid = GridAfterArgs(id)) grid->Sort(column, direction);
}
