#pragma once
// The script and timeline built-ins of the resource area
// (InitResourceFunctions registers them): thin bodies over the script
// table (code/script.h) and the timeline table (code/timeline.h).

class CInstance;
struct RValue;

// script_exists(index), script_get_name(index) (also script_name),
// script_get_text(index), script_execute(index or method, arguments...).
void F_ScriptExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptGetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// timeline_exists, timeline_get_name (also timeline_name), timeline_add,
// timeline_delete, timeline_moment_clear, timeline_clear,
// timeline_moment_add (deprecated: only says so), timeline_moment_add_script,
// timeline_size, timeline_max_moment.
void F_TimelineExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentAddScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMaxMoment(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
