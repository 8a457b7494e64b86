#pragma once
// The miscellaneous area of the built-in table. Its event built-ins live
// here, thin over event dispatch; its game-speed built-ins live with the
// main loop's game timer (runtime/builtins_game_speed.h). InitMiscFunctions
// registers the area's groups in their fixed order; the area's other groups
// take their places between them as their bodies arrive.

class CInstance;
struct RValue;

// The event built-ins: event_inherited(), event_perform(type, number),
// event_user(n) and event_perform_object(object, type, number). None sets
// its result.
void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the miscellaneous built-ins; once per run, while the game
// data's header is read.
void InitMiscFunctions();
