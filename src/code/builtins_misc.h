#pragma once
// The miscellaneous area of the built-in table. Its event, debug-output,
// alarm and variable-by-name built-ins live here; its date built-ins live
// with the value core (value/builtins_date.h) and its game-speed built-ins
// with the main loop's game timer (config/builtins_game_speed.h).
// InitMiscFunctions registers the area's groups in their fixed order.

class CInstance;
struct RValue;

// The event built-ins: event_inherited(), event_perform(type, number),
// event_user(n) and event_perform_object(object, type, number). None sets
// its result.
void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The direct entry of show_debug_message for compiled game code: the
// value's text (a string unchanged, anything else converted) as one line on
// the release console.
void QXZVL_show_debug_message(const RValue& value);
// debug_event: a memory-log event, the action the text names, a tag.
void QXZVL_debug_event(const char* text);

// Registers the miscellaneous built-ins; once per run, while the game
// data's header is read. The external-library group is left out when the
// game may use workshop items (g_SteamWorkshop).
void InitMiscFunctions();
