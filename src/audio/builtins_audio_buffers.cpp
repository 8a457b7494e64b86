// The built-ins of buffer sounds, play queues and recording: each reads its
// arguments and hands off to the engine. Like every audio wrapper they do
// nothing under -noaudio.
#include "audio/builtins_audio_buffers.h"

#include "audio/audio_buffer_sounds.h"
#include "code/builtin_accessor.h"
#include "config/run_config.h"
#include "value/conversion.h"
#include "value/rvalue.h"

// Expands to a return from the function that uses it, so it goes first: with audio off no argument
// is read and result keeps whatever the caller put there. It ends in a bare if, and an else
// written after it would bind to that if.
#define AUDIO_OFF_RETURN() \
    if (g_fNoAudio) return

// The argument count arrives unnamed and is not checked here, so args must hold six values.
void F_AudioCreateBufferSound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_CreateBufferSound(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2),
                                                     QXGetInt32(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5)));
}

void F_AudioFreeBufferSound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_FreeBufferSound(QXGetInt32(args, 0)));
}

void F_AudioCreatePlayQueue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    // The engine's integer answer goes back to the script as a real, unchanged; a failure code, if
    // there is one, passes through the same way.
    Builtin_SetReal(&result, Audio_CreatePlayQueue(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_AudioFreePlayQueue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_FreePlayQueue(QXGetInt32(args, 0)));
}

// Needs four values in args, handed on in script order.
void F_AudioQueueSound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_QueueBufferSound(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2),
                                                    QXGetInt32(args, 3)));
}

void F_AudioStartRecording(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_StartRecording(QXGetInt32(args, 0)));
}

void F_AudioStopRecording(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_StopRecording(QXGetInt32(args, 0)));
}

// Takes nothing from the script: args is left unnamed and never read, unlike in the other wrappers
// here.
void F_AudioGetRecorderCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetRecorderCount());
}

void F_AudioGetRecorderInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetRecorderInfo(QXGetInt32(args, 0)));
}
