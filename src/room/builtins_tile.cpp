// The legacy tile built-ins: the tiles of the current room, found by tile
// id, read and changed one at a time or a depth at a time. An unknown tile
// id is reported and the game goes on: getters answer 0, setters do nothing.
#include "room/builtins_tile.h"

#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "room/room.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// The index in the current room of the tile with the id given by argument
// 0; reported and -1 when there is none.
int TileIndexArg(const RValue* args)
{
    // With no current room the lookup is skipped and the index stays -1, so that case is reported
    // in the same way as an unknown id.
    const int index = Run_Room != nullptr ? Run_Room->FindTile(QXGetInt32(args, 0)) : -1;
    if (index < 0) Error_Show_Action("Tile does not exist.", false);
    return index;
}

// Gives a pointer into the room's own tile array, so a write through it changes the tile in place.
// Use it at once: adding, deleting or re-sorting tiles can leave it pointing at another tile or at
// nothing. Null means the missing tile has already been reported, so callers just return.
RTile* TileArg(const RValue* args)
{
    const int index = TileIndexArg(args);
    return index >= 0 ? &Run_Room->m_Tiles[static_cast<size_t>(index)] : nullptr;
}

// A getter: the field of the tile, 0 when the tile does not exist.
template <typename Field>
void GetTileField(RValue& result, const RValue* args, Field field)
{
    // The field is read only from a tile that exists, but the result is written either way. A
    // script can't tell a real 0 from a missing tile by the value alone; tile_exists tells them
    // apart.
    const RTile* tile = TileArg(args);
    Builtin_SetReal(&result, tile != nullptr ? static_cast<double>(field(*tile)) : 0.0);
}

// Makes the result a one-row array of the ids (an empty one for none).
void SetIdArray(RValue& result, const std::vector<int32_t>& ids)
{
    // What the result held is released before its kind and pointer are overwritten; after that the
    // old value could no longer be reached to free it.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    // Last cell first, so the row grows once.
    for (size_t i = ids.size(); i-- > 0;) {
        // For three ids the cells are written at 2, 1 and 0. The test compares before it
        // decrements, so the unsigned counter still handles cell 0 and then stops, and an empty
        // list writes nothing.
        RValue cell;
        cell.val = ids[i];
        cell.flags = 0;
        cell.kind = VALUE_REAL;
        SET_RValue_Array(&result, &cell, static_cast<int>(i));
    }
}

// Each use defines one complete built-in with the handler signature. The expression is compiled
// inside a lambda whose parameter is t, so it must name the tile that way, and its value is
// converted to double by GetTileField.
#define TILE_GETTER(name, expr)                                                     \
    void name(RValue& result, CInstance*, CInstance*, int, RValue* args)            \
    {                                                                               \
        GetTileField(result, args, [](const RTile& t) { return expr; });            \
    }

TILE_GETTER(F_TileGetX, t.m_x)
TILE_GETTER(F_TileGetY, t.m_y)
TILE_GETTER(F_TileGetLeft, t.m_xo)
TILE_GETTER(F_TileGetTop, t.m_yo)
TILE_GETTER(F_TileGetWidth, t.m_width)
TILE_GETTER(F_TileGetHeight, t.m_height)
TILE_GETTER(F_TileGetDepth, t.m_depth)
TILE_GETTER(F_TileGetVisible, t.m_visible ? 1 : 0)
TILE_GETTER(F_TileGetXscale, t.m_xscale)
TILE_GETTER(F_TileGetYscale, t.m_yscale)
TILE_GETTER(F_TileGetBlend, t.m_blend)
TILE_GETTER(F_TileGetAlpha, t.m_alpha)
TILE_GETTER(F_TileGetBackground, t.m_index)

#undef TILE_GETTER

void F_TileSetVisible(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The second argument is converted only when the tile was found; the other setters follow the
    // same order.
    if (RTile* t = TileArg(args)) t->m_visible = QXGetBool(args, 1);
}

void F_TileSetBackground(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Only the background index changes. The region within the background stays as it was, so a
    // background with another layout needs tile_set_region as well.
    if (RTile* t = TileArg(args)) t->m_index = QXGetInt32(args, 1);
}

void F_TileSetRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Arguments 1 to 4 are left, top, width and height, in the same places as in tile_add. The
    // position in the room and the scale are not touched.
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->m_xo = QXGetInt32(args, 1);
    t->m_yo = QXGetInt32(args, 2);
    t->m_width = QXGetInt32(args, 3);
    t->m_height = QXGetInt32(args, 4);
}

void F_TileSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Moves the tile in the room and leaves its region within the background alone.
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->m_x = QXGetFloat(args, 1);
    t->m_y = QXGetFloat(args, 2);
}

// The array is re-sorted when the room is next drawn.
void F_TileSetDepth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (RTile* t = TileArg(args)) t->m_depth = QXGetFloat(args, 1);
}

void F_TileSetScale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    RTile* t = TileArg(args);
    if (t == nullptr) return;
    t->m_xscale = QXGetFloat(args, 1);
    t->m_yscale = QXGetFloat(args, 2);
}

// The whole integer is kept; drawing uses its low 24 bits.
void F_TileSetBlend(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (RTile* t = TileArg(args)) t->m_blend = QXGetInt32(args, 1);
}

void F_TileSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The value is stored as given, with no clamping at this point.
    if (RTile* t = TileArg(args)) t->m_alpha = QXGetFloat(args, 1);
}

void F_TileGetCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // No current room counts as zero tiles and is not reported.
    Builtin_SetReal(&result, Run_Room != nullptr ? static_cast<double>(Run_Room->m_Tiles.size()) : 0.0);
}

void F_TileGetId(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is a position in the tile array, not a tile id. With three tiles, 0 to 2 give
    // an id, while -1 or 3 gives -1 without a report. Positions can change when tiles are deleted
    // or re-sorted by depth, so keep the returned id rather than the position.
    const int index = QXGetInt32(args, 0);
    const bool inRange = Run_Room != nullptr && index >= 0 && static_cast<size_t>(index) < Run_Room->m_Tiles.size();
    Builtin_SetReal(&result, inRange ? Run_Room->m_Tiles[static_cast<size_t>(index)].m_id : -1);
}

// With no tiles the result is left as it was.
void F_TileGetIds(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    if (argc != 0) {
        Error_Show_Action("Incorrect argument count", false);
        return;
    }
    if (Run_Room == nullptr || Run_Room->m_Tiles.empty()) return;
    // The ids come out in the array's present order, which a later re-sort by depth can change.
    std::vector<int32_t> ids;
    for (const RTile& t : Run_Room->m_Tiles) ids.push_back(t.m_id);
    SetIdArray(result, ids);
}

// With no tiles the result is left as it was; with tiles but none of that
// depth it is an empty array.
void F_TileGetIdsAtDepth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (Run_Room == nullptr || Run_Room->m_Tiles.empty()) return;
    const float depth = QXGetFloat(args, 0);
    std::vector<int32_t> ids;
    // The depth must match exactly, with no tolerance; the argument has already been narrowed to
    // float.
    for (const RTile& t : Run_Room->m_Tiles)
        if (t.m_depth == depth) ids.push_back(t.m_id);
    SetIdArray(result, ids);
}

void F_TileAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so both early returns below, for a missing background and for no current room,
    // answer -1.
    Builtin_SetReal(&result, -1.0);
    if (!Background_Exists(QXGetInt32(args, 0))) {
        Error_Show_Action("Background does not exist.", false);
        return;
    }
    if (Run_Room == nullptr) return;
    // Fields not assigned below, such as scale, blend, alpha and visibility, go to AddTile as
    // RTile's own construction leaves them.
    RTile tile;
    tile.m_index = QXGetInt32(args, 0);
    tile.m_xo = QXGetInt32(args, 1);
    tile.m_yo = QXGetInt32(args, 2);
    tile.m_width = QXGetInt32(args, 3);
    tile.m_height = QXGetInt32(args, 4);
    tile.m_x = QXGetFloat(args, 5);
    tile.m_y = QXGetFloat(args, 6);
    tile.m_depth = QXGetFloat(args, 7);
    const int index = Run_Room->AddTile(tile);
    // The local tile was never given an id here, so the id is read from the stored tile at the
    // position AddTile returned.
    Builtin_SetReal(&result, Run_Room->m_Tiles[static_cast<size_t>(index)].m_id);
}

void F_TileExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Looks the id up directly instead of through TileIndexArg, so a script can test an id without
    // raising the missing tile report.
    Builtin_SetBool(&result, Run_Room != nullptr && Run_Room->FindTile(QXGetInt32(args, 0)) >= 0);
}

void F_TileDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // DeleteTile takes the array position, not the id, so the id is translated first; an unknown
    // one is reported there and nothing is deleted.
    const int index = TileIndexArg(args);
    if (index >= 0) Run_Room->DeleteTile(index);
}

void F_TileLayerHide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The layer built-ins work by depth rather than by tile id, so there is no missing tile to
    // report; without a current room they do nothing.
    if (Run_Room != nullptr) Run_Room->HideTilesDepth(QXGetFloat(args, 0));
}

void F_TileLayerShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (Run_Room != nullptr) Run_Room->ShowTilesDepth(QXGetFloat(args, 0));
}

void F_TileLayerDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (Run_Room != nullptr) Run_Room->DeleteTilesDepth(QXGetFloat(args, 0));
}

void F_TileLayerShift(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (Run_Room != nullptr) Run_Room->ShiftTilesDepth(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
}

void F_TileLayerFind(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Without a room the index is -1, which also keeps the next statement from touching Run_Room.
    // The script receives the tile's id, not its position, and a miss gives -1 without a report.
    const int index =
        Run_Room != nullptr ? Run_Room->FindTileAtDepth(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2))
                            : -1;
    Builtin_SetReal(&result, index >= 0 ? Run_Room->m_Tiles[static_cast<size_t>(index)].m_id : -1);
}

void F_TileLayerDeleteAt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Takes its three arguments in the same order as tile_layer_find.
    if (Run_Room != nullptr)
        Run_Room->DeleteTilesAtDepth(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
}

void F_TileLayerDepth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (Run_Room != nullptr) Run_Room->ChangeTilesDepth(QXGetFloat(args, 0), QXGetFloat(args, 1));
}

}  // namespace

// Ties each script name to its handler and argument count. Apart from tile_get_ids the handlers
// don't look at the count they are passed and read arguments by fixed position, so the number here
// must cover the highest position read: tile_add reads 0 to 7 and is registered with 8. Change
// both together.
void InitLegacyTileFunctions()
{
    Function_Add("tile_get_x", F_TileGetX, 1, false);
    Function_Add("tile_get_y", F_TileGetY, 1, false);
    Function_Add("tile_get_left", F_TileGetLeft, 1, false);
    Function_Add("tile_get_top", F_TileGetTop, 1, false);
    Function_Add("tile_get_width", F_TileGetWidth, 1, false);
    Function_Add("tile_get_height", F_TileGetHeight, 1, false);
    Function_Add("tile_get_depth", F_TileGetDepth, 1, false);
    Function_Add("tile_get_visible", F_TileGetVisible, 1, false);
    Function_Add("tile_get_xscale", F_TileGetXscale, 1, false);
    Function_Add("tile_get_yscale", F_TileGetYscale, 1, false);
    Function_Add("tile_get_blend", F_TileGetBlend, 1, false);
    Function_Add("tile_get_alpha", F_TileGetAlpha, 1, false);
    Function_Add("tile_get_background", F_TileGetBackground, 1, false);
    Function_Add("tile_set_visible", F_TileSetVisible, 2, false);
    Function_Add("tile_set_background", F_TileSetBackground, 2, false);
    Function_Add("tile_set_region", F_TileSetRegion, 5, false);
    Function_Add("tile_set_position", F_TileSetPosition, 3, false);
    Function_Add("tile_set_depth", F_TileSetDepth, 2, false);
    Function_Add("tile_set_scale", F_TileSetScale, 3, false);
    Function_Add("tile_set_blend", F_TileSetBlend, 2, true);
    Function_Add("tile_set_alpha", F_TileSetAlpha, 2, false);
    Function_Add("tile_get_count", F_TileGetCount, 0, false);
    Function_Add("tile_get_id", F_TileGetId, 1, false);
    Function_Add("tile_get_ids", F_TileGetIds, 0, false);
    Function_Add("tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, false);
    Function_Add("tile_add", F_TileAdd, 8, false);
    Function_Add("tile_exists", F_TileExists, 1, false);
    Function_Add("tile_delete", F_TileDelete, 1, false);
    Function_Add("tile_layer_hide", F_TileLayerHide, 1, false);
    Function_Add("tile_layer_show", F_TileLayerShow, 1, false);
    Function_Add("tile_layer_delete", F_TileLayerDelete, 1, false);
    Function_Add("tile_layer_shift", F_TileLayerShift, 3, false);
    Function_Add("tile_layer_find", F_TileLayerFind, 3, false);
    Function_Add("tile_layer_delete_at", F_TileLayerDeleteAt, 3, false);
    Function_Add("tile_layer_depth", F_TileLayerDepth, 2, false);
}
