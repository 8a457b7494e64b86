#pragma once
// The drag-and-drop action built-ins (action_*) and the direct entries that
// compiled game code calls with plain values. Actions act on self; those
// marked relative add self's current value to their argument while the
// relative flag (Argument_Relative) is set.
#include "value/rvalue.h"

class CInstance;

// Resets the action particle state and registers every action name.
void InitActionFunctions();

// The action particle system's state: the system (-1 when none), and the
// particle type and emitter of each of the sixteen action slots (-1 when
// not created).
namespace Function_Action {
constexpr int kSlots = 16;
extern int part_syst;
extern int part_type[kSlots];
extern int part_emit[kSlots];
}  // namespace Function_Action

void QXZVL_action_move(CInstance* self, const char* directions, float speed);
void QXZVL_action_set_gravity(CInstance* self, float direction, float amount);
void QXZVL_action_move_point(CInstance* self, float x, float y, float speed);
void QXZVL_action_reverse_xdir(CInstance* self);
void QXZVL_action_reverse_ydir(CInstance* self);
void QXZVL_action_path(CInstance* self, int path, float speed, int endAction, bool absolute);
void QXZVL_action_linear_step(CInstance* self, float x, float y, float speed, bool all);
void QXZVL_action_create_object(CInstance* self, int object, float x, float y);
void QXZVL_action_create_object_motion(CInstance* self, int object, float x, float y, float speed, float direction);
void QXZVL_action_change_object(CInstance* self, int object, bool perform);
void QXZVL_action_kill_object(CInstance* self);
void QXZVL_action_sound(int sound, bool loop);
void QXZVL_action_end_sound(int sound);
void QXZVL_action_next_room();
void QXZVL_action_set_alarm(CInstance* self, int steps, int alarm);
bool QXZVL_action_if_number(int object, double number, int operation);
bool QXZVL_action_if_variable(const RValue& a, const RValue& b, int operation);
void QXZVL_action_end_game();
void QXZVL_action_restart_game();
void QXZVL_action_fullscreen(int kind);
void QXZVL_action_set_relative(bool relative);
