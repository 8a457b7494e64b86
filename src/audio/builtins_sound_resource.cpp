// The sound resource built-ins over the legacy sound table.
#include "audio/builtins_sound_resource.h"

#include "audio/audio_engine.h"
#include "audio/legacy_sound.h"
#include "code/builtin_accessor.h"
#include "code/error.h"
#include "config/options.h"
#include "value/conversion.h"
#include "value/rvalue.h"

void F_SoundName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    // The same index is looked up in a different table depending on the audio system in use. In
    // the legacy table a missing sound gives "<undefined>", not an empty string.
    Builtin_SetString(&result, g_UseNewAudio ? Audio_GetName(index) : Sound_Name(index));
}

void F_SoundExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    Builtin_SetBool(&result, g_UseNewAudio ? Audio_Exists(index) : Sound_Exists(index));
}

void F_SoundGetKind(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CSound* s = Sound_Data(QXGetInt32(args, 0));
    // Reads the legacy table under either audio system. -1 means a missing sound, but also a slot
    // whose file failed to load, because Clear leaves kind at -1.
    Builtin_SetReal(&result, s != nullptr ? s->kind : -1);
}

void F_SoundGetPreload(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CSound* s = Sound_Data(QXGetInt32(args, 0));
    Builtin_SetBool(&result, s != nullptr && s->preload);
}

void F_SoundDiscard(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Leaves before the argument is read.
    if (g_UseNewAudio) return;
    if (CSound* s = Sound_Data(QXGetInt32(args, 0))) s->Discard();
}

void F_SoundRestore(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (g_UseNewAudio) return;
    if (CSound* s = Sound_Data(QXGetInt32(args, 0))) s->Restore();
}

void F_SoundAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (g_UseNewAudio) return;
    const char* name = QXGetString(args, 0);
    // Gives -1 when the file cannot be loaded, although the new slot remains in the table.
    Builtin_SetReal(&result, Sound_Add(name != nullptr ? name : "", QXGetInt32(args, 1), QXGetBool(args, 2)));
}

void F_SoundReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (g_UseNewAudio) return;
    const int index = QXGetInt32(args, 0);
    const char* name = QXGetString(args, 1);
    const int kind = QXGetInt32(args, 2);
    const bool preload = QXGetBool(args, 3);
    // Sound_Replace checks only the range and would fill a deleted slot; testing existence first
    // makes a deleted index answer false and stay empty.
    Builtin_SetBool(&result, Sound_Exists(index) && Sound_Replace(index, name != nullptr ? name : "", kind, preload));
}

void F_SoundDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (g_UseNewAudio) return;
    const int index = QXGetInt32(args, 0);
    // Tested here to show the message; Sound_Delete would just return false.
    if (!Sound_Exists(index)) {
        Error_Show_Action("Trying to delete non-existing sound.", false);
        Builtin_SetReal(&result, 0.0);
        return;
    }
    Builtin_SetBool(&result, Sound_Delete(index));
}
