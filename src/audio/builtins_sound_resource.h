#pragma once
// The sound resource built-ins (registered by the resource area): queries
// of the legacy sound table, and sounds added, replaced and deleted at run
// time. Under the audio engine the name and existence queries answer for
// its sounds and the changes do nothing.
struct RValue;
class CInstance;

void F_SoundName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundGetKind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundGetPreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundDiscard(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundRestore(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SoundDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
