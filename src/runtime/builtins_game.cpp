// The game area's registration, and the game control built-ins that live
// nowhere else: ending and restarting the game, saving and loading it,
// the transition stubs and sleep.
#include "runtime/builtins_game.h"

#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "data/timing.h"
#include "room/builtins_room.h"
#include "config/room_change.h"
#include "runtime/saved_game.h"
#include "value/builtins_geometry.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/builtins_instance.h"
#include "world/builtins_instance_commands.h"
#include "world/builtins_motion.h"
#include "world/builtins_motion_plan.h"
#include "world/builtins_path.h"

namespace {

// The save and load built-ins give 1 (true) when the save was written or the
// load queued, so a game can tell a failure.
void F_GameLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // QXGetString gives a file name, and that argument type picks the Command_LoadGame overload;
    // game_load_buffer reaches another overload by passing an integer. Changing how the argument
    // is read would therefore change which load runs.
    result = MakeRealValue(Command_LoadGame(QXGetString(&args[0], 0)));
}

// Mirrors F_GameLoad: only the first argument is used, neither instance is consulted, and whatever
// the command reports becomes the whole result. Nothing is checked here, so handling a bad name is
// up to Command_SaveGame.
void F_GameSave(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    result = MakeRealValue(Command_SaveGame(QXGetString(&args[0], 0)));
}

void F_GameSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Read as an integer, the buffer's id, which selects the buffer overload of Command_SaveGame.
    // A string passed by game code is converted by QXGetInt32 and never treated as a file name.
    result = MakeRealValue(Command_SaveGame(QXGetInt32(&args[0], 0)));
}

void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The id goes on unchecked, so an id that names no buffer is for Command_LoadGame to deal
    // with. Its answer is the only sign of failure that the game gets.
    result = MakeRealValue(Command_LoadGame(QXGetInt32(&args[0], 0)));
}

// Gives no value: the result parameter is unnamed and stays as the caller prepared it. The same
// holds for F_GameRestart and F_Sleep.
void F_GameEnd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_EndGame();
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Takes no arguments and hands over to the command at once; as with game_end, nothing is
    // reported back to the game.
    Command_RestartGame();
}

// Transitions are gone from the language; both answer -1.
void F_TransitionDefine(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The arguments are never read, so the answer is the same whatever the game tries to define.
    Builtin_SetReal(&result, -1);
}

void F_TransitionExists(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Answers -1 rather than 0 for every id. Game code that tests the result as a number sees a
    // negative value, not a zero.
    Builtin_SetReal(&result, -1);
}

// Waits the milliseconds on the main thread; nothing for 0 or less, at
// most three seconds so a game cannot hang itself.
void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The cap is in milliseconds, the unit of the argument, and is applied before the conversion
    // to the unit of Timing_Sleep.
    constexpr int32_t kLongestMilliseconds = 3000;
    const int32_t ms = QXGetInt32(args, 0);
    // Leaves before Timing_Sleep, so a zero or negative wait never reaches the timer.
    if (ms <= 0) return;
    // Timing_Sleep takes microseconds, hence the factor of 1000. A request of 250 sleeps 250000
    // microseconds; a request of 5000 is first cut to 3000 and sleeps 3000000. Cutting before
    // multiplying keeps the product small even for the largest 32-bit argument.
    Timing_Sleep(static_cast<int64_t>(ms < kLongestMilliseconds ? ms : kLongestMilliseconds) * 1000);
}

}  // namespace

// Each entry gives the name game code uses, the body and the argument count. Since the order fixes
// the ids, a new entry placed in the middle, or a tidier sorting, would renumber everything after
// it.
void InitGameFunctions()
{
    // Movement and placement
    Function_Add("move_random", F_MoveRandom, 2, false);
    Function_Add("place_free", F_PlaceFree, 2, false);
    Function_Add("place_empty", F_PlaceEmpty, 2, false);
    Function_Add("place_meeting", F_PlaceMeeting, 3, false);
    Function_Add("place_snapped", F_PlaceSnapped, 2, false);
    Function_Add("move_snap", F_MoveSnap, 2, false);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, false);
    Function_Add("move_contact", F_MoveContact, 1, false);
    Function_Add("move_contact_solid", F_MoveContactSolid, 2, false);
    Function_Add("move_contact_all", F_MoveContactAll, 2, false);
    Function_Add("move_outside_solid", F_MoveOutsideSolid, 2, false);
    Function_Add("move_outside_all", F_MoveOutsideAll, 2, false);
    // move_bounce and move_bounce_solid share one body, so a change to F_MoveBounceSolid affects
    // both names. Both entries are needed, as each holds its own place in the order.
    Function_Add("move_bounce", F_MoveBounceSolid, 1, false);
    Function_Add("move_bounce_solid", F_MoveBounceSolid, 1, false);
    Function_Add("move_bounce_all", F_MoveBounceAll, 1, false);
    Function_Add("move_wrap", F_MoveWrap, 3, false);
    // Motion and paths
    Function_Add("motion_set", F_MotionSet, 2, false);
    Function_Add("motion_add", F_MotionAdd, 2, false);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, false);
    Function_Add("distance_to_object", F_DistanceToObject, 1, false);
    Function_Add("path_start", F_PathStart, 4, false);
    Function_Add("path_end", F_PathEnd, 0, false);
    // Motion planning
    Function_Add("mp_linear_step", F_MpLinearStep, 4, false);
    Function_Add("mp_linear_path", F_MpLinearPath, 5, true);
    Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4, false);
    Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5, true);
    Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, false);
    Function_Add("mp_potential_step", F_MpPotentialStep, 4, false);
    Function_Add("mp_potential_path", F_MpPotentialPath, 6, true);
    Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4, false);
    Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6, true);
    // Planning grids
    Function_Add("mp_grid_create", F_MpGridCreate, 6, true);
    Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, true);
    Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, true);
    Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3, true);
    Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, true);
    Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3, true);
    Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, true);
    Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5, true);
    Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, true);
    Function_Add("mp_grid_path", F_MpGridPath, 7, true);
    Function_Add("mp_grid_draw", F_MpGridDraw, 1, true);
    Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, true);
    // Collision queries
    Function_Add("collision_point", F_CollisionPoint, 5, false);
    // The counts follow the shape: collision_point takes 5 arguments, a circle adds a radius for
    // 6, and the shapes given by two points add a second x and y for 7.
    Function_Add("collision_rectangle", F_CollisionRectangle, 7, false);
    Function_Add("collision_circle", F_CollisionCircle, 6, false);
    Function_Add("collision_ellipse", F_CollisionEllipse, 7, false);
    Function_Add("collision_line", F_CollisionLine, 7, false);
    // Instances
    Function_Add("instance_find", F_InstanceFind, 2, false);
    Function_Add("instance_exists", F_InstanceExists, 1, false);
    Function_Add("instance_number", F_InstanceNumber, 1, false);
    Function_Add("instance_position", F_InstancePosition, 3, false);
    Function_Add("instance_nearest", F_InstanceNearest, 3, false);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, false);
    Function_Add("instance_place", F_InstancePlace, 3, false);
    // The layer-based format creates instances by depth or layer only.
    if (!g_isOrvex) Function_Add("instance_create", F_InstanceCreate, 3, false);
    // When g_isOrvex leaves instance_create out, this entry and all that follow are registered one
    // place earlier than in the other format.
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, false);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, false);
    Function_Add("instance_copy", F_InstanceCopy, 1, false);
    Function_Add("instance_change", F_InstanceChange, 2, false);
    // Registered with -1 where the neighbouring entries give a fixed count, so the body has to
    // look at how many arguments it was given.
    Function_Add("instance_destroy", F_InstanceDestroy, -1, false);
    Function_Add("instance_sprite", F_InstanceSprite, 1, false);
    Function_Add("position_empty", F_PositionEmpty, 2, false);
    Function_Add("position_meeting", F_PositionMeeting, 3, false);
    Function_Add("position_destroy", F_PositionDestroy, 2, false);
    Function_Add("position_change", F_PositionChange, 4, false);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, false);
    // Activation
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, false);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, false);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, false);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, false);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, false);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, false);
    Function_Add("instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 8, false);
    // The room area adds its own entries here, between activation and game control. Moving the
    // call would shift the ids of both the room entries and those below.
    InitRoomGameFunctions();
    // Game
    Function_Add("game_end", F_GameEnd, 0, false);
    Function_Add("game_restart", F_GameRestart, 0, false);
    Function_Add("game_load", F_GameLoad, 1, false);
    Function_Add("game_save", F_GameSave, 1, false);
    // The buffer pair has save before load while the file pair above has load before save.
    // Swapping either pair to match would exchange the ids of its two functions.
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, false);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, false);
    Function_Add("transition_define", F_TransitionDefine, 2, true);
    Function_Add("transition_exists", F_TransitionExists, 1, true);
    Function_Add("sleep", F_Sleep, 1, false);
    // Containment tests
    InitShapeTestFunctions();
}
