// The sound built-ins: thin wrappers that read their arguments, call one
// operation of the audio engine or of the legacy sound layer and turn its
// answer into the result. Every audio wrapper does nothing under -noaudio.
// Buffer sounds, play queues and recording have their bodies in
// builtins_audio_buffers.cpp.
#include "audio/builtins_audio.h"

#include <cfloat>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/audio_groups.h"
#include "audio/builtins_audio_buffers.h"
#include "audio/legacy_sound.h"
#include "audio/ogg_audio.h"
#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// The audio wrappers do nothing under -noaudio, leaving the result as it
// was.
#define AUDIO_OFF_RETURN() \
    if (g_fNoAudio) return

// Names the built-in in a console line and does nothing else. The callers test -noaudio first, so
// with audio off a deprecated call prints nothing.
void Deprecated(const char* name)
{
    rel_csol->Output("%s :: deprecated function\n", name);
}

// Answers a 32-bit listener mask as a non-negative number. The parameter must stay unsigned:
// through a signed int a mask with the top bit set would reach the script as a negative value.
void SetMask(RValue& result, uint32_t mask)
{
    // A double holds every 32-bit integer exactly, so no mask bit is lost: 0x80000000 comes out as
    // 2147483648.
    Builtin_SetReal(&result, static_cast<double>(mask));
}

// A real argument as the engine's float. Beyond the float range it becomes
// the infinity of its sign (which the engine refuses where it takes a gain
// or pitch) rather than a conversion C++ leaves undefined.
float RealArg(RValue* args, int i)
{
    // The comparisons are made on the double, before any narrowing. For example, 1e39 is above
    // FLT_MAX (about 3.4e38) and returns infinity, while 0.5 passes both tests and is simply cast.
    const double d = QXGetReal(args, i);
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    // NaN reaches this cast too, since both comparisons are false for it; it stays NaN as a float,
    // so the callee still has to deal with it.
    return static_cast<float>(d);
}

// A fade time that is not a finite number is refused as such a gain is;
// the integer getter would make it 0, a change at once.
bool FadeTimeAccepted(const RValue* args, int i, const char* name)
{
    // Only a value of kind real is tested, because val is meaningful as a double only then; the
    // short circuit keeps other kinds away from it. Those are accepted here and left to the
    // integer getter the caller uses next. The name and the words "fade time" are passed along to
    // identify what was refused.
    return KIND_RValue(&args[i]) != VALUE_REAL || Audio_FiniteOrRefused(args[i].val, name, "fade time");
}

// ---------------------------------------------------------------------------
// The legacy sound layer's built-ins: nothing under -noaudio or when the
// game uses the audio engine.

#define LEGACY_OFF_RETURN() \
    if (g_fNoAudio || g_UseNewAudio) return

// The legacy sound of an index (or of the first argument); null (with the
// non-fatal error) when there is none.
CSound* LegacySoundAt(int index)
{
    // The lookup answers null for an index without a sound, which is the one case the error
    // covers.
    CSound* s = Sound_Data(index);
    // The error does not end the call, so control comes back with null and each caller has to test
    // for it before touching the sound.
    if (s == nullptr) Error_Show_Action("Sound does not exist.", false);
    return s;
}

// Shared by the wrappers whose first argument is the sound index. It reads argument 0 only, so
// when the sound is missing the caller can return before the remaining arguments are read.
CSound* LegacySound(RValue* args)
{
    return LegacySoundAt(QXGetInt32(args, 0));
}

// The common body of playing and looping, for both the script wrappers and the QXZVL entry points.
// It takes a plain index and tests no audio switches itself, so each caller must apply
// LEGACY_OFF_RETURN first.
void PlayLegacy(int index, bool loop)
{
    CSound* s = LegacySoundAt(index);
    if (s == nullptr) return;
    // GetSoundId also loads the sample when needed, so it is fetched once, before playing, and the
    // same id is then used for the volume.
    const int sample = s->GetSoundId();
    SND_Play(s->fileName.c_str(), sample, loop);
    // The volume kept in the sound is applied on each play, after the start. This is what makes a
    // sound_volume call made before sound_play take effect, and what undoes an earlier sound_fade.
    // The last argument is the one sound_fade fills with its time.
    SND_Set_Volume(sample, s->volume, 1);
}

// Plays once. The switches are tested before the index is read, so with the legacy layer off even
// a bad index raises no error.
void F_SoundPlay(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    PlayLegacy(QXGetInt32(args, 0), false);
}

// Differs from sound_play only in the loop flag; the stored volume is applied in the same way.
void F_SoundLoop(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    PlayLegacy(QXGetInt32(args, 0), true);
}

// The layer is given both the file name and the sample id, the same pair SND_Play was given at the
// start. Asking for the id may load the sample even though nothing is playing.
void F_SoundStop(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    if (CSound* s = LegacySound(args)) SND_Stop(s->fileName.c_str(), s->GetSoundId());
}

}  // namespace

// Callable from other source files with a plain integer, which is why it stands outside the
// unnamed namespace. It repeats the switch test of the script wrapper because PlayLegacy has none,
// and a missing sound gives the same non-fatal error.
void QXZVL_sound_play(int index)
{
    LEGACY_OFF_RETURN();
    PlayLegacy(index, false);
}

// The plain-integer counterpart of sound_stop. It goes through LegacySoundAt, since there is no
// argument array for LegacySound to read.
void QXZVL_sound_stop(int index)
{
    LEGACY_OFF_RETURN();
    if (CSound* s = LegacySoundAt(index)) SND_Stop(s->fileName.c_str(), s->GetSoundId());
}

namespace {

// Needs no sound lookup, so it cannot raise the missing-sound error.
void F_SoundStopAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    LEGACY_OFF_RETURN();
    SND_StopAll();
}

// A query, so it looks the sound up directly with Sound_Data: an index without a sound answers
// false and raises no error, unlike the play and stop wrappers.
void F_SoundIsplaying(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    CSound* s = Sound_Data(QXGetInt32(args, 0));
    // The null test has to come first; the short circuit then keeps the file name and sample id
    // from being read through a null pointer.
    Builtin_SetBool(&result, s != nullptr && SND_IsPlaying(s->fileName.c_str(), s->GetSoundId()));
}

// Changes the volume for now and for later: the value is kept in the sound, where PlayLegacy picks
// it up on the next play, and is also sent to the layer at once.
void F_SoundVolume(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    CSound* s = LegacySound(args);
    if (s == nullptr) return;
    // The argument is stored as given, with no clamping at this point, so whatever range applies
    // has to be enforced further down.
    s->volume = QXGetReal(args, 1);
    SND_Set_Volume(s->GetSoundId(), s->volume, 1);
}

// Sends the new volume to the layer with a time but leaves the sound's own volume field alone.
// With a stored volume of 1, fading to 0 and then calling sound_play starts the sound at 1 again.
void F_SoundFade(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    CSound* s = LegacySound(args);
    if (s == nullptr) return;
    // Read into a local first so that argument 1 is read before argument 2; C++ does not fix the
    // order in which the arguments of one call are evaluated.
    const double volume = QXGetReal(args, 1);
    SND_Set_Volume(s->GetSoundId(), volume, QXGetInt32(args, 2));
}

// Applies to the whole layer, so no sound is looked up and no sound's stored volume changes.
// RealArg narrows the argument, so 1e39 arrives as infinity.
void F_SoundGlobalVolume(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    SND_Set_Global_Volume(RealArg(args, 0));
}

// Panning, effects and 3D placement are kept by no layer: the arguments are
// read and the sample is resolved (loaded when it was not).
template <int Reads, bool OnlyNoAudio>
void F_ResolveSample(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // OnlyNoAudio chooses which switch turns the built-in off. With false it stops under -noaudio
    // or when the game uses the audio engine; with true the second half is always false, so it
    // still resolves the sample while the engine is in use.
    if (g_fNoAudio || (!OnlyNoAudio && g_UseNewAudio)) return;
    // Reads counts the sound index as well, so it equals the registered argument count: with 4 the
    // loop reads arguments 1, 2 and 3, and LegacySound reads argument 0 afterwards. The values are
    // discarded.
    for (int i = 1; i < Reads; ++i) QXGetReal(args, i);
    // The id is not used; the call is made for its side effect of loading the sample. A missing
    // sound still gives the non-fatal error.
    if (CSound* s = LegacySound(args)) s->GetSoundId();
}

// Operations no layer performs: the argument is read.
void F_SoundBackgroundTempo(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    QXGetReal(args, 0);
}

void F_SoundSetSearchDirectory(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    LEGACY_OFF_RETURN();
    QXGetString(args, 0);
}

// The CD and MCI built-ins: there is no CD; a disc is said to be present
// and every query answers 0.
void F_CdNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Like the other CD built-ins it tests neither audio switch, so a script gets the same answer with
// audio off.
void F_CdPresent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 1.0);
}

// Registered under several query names, so changing the answer here changes all of them.
void F_CdZero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}

// Separate from F_CdZero only because this query takes a track argument, which is read before the
// fixed answer is given.
void F_CdTrackLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    QXGetInt32(args, 0);
    Builtin_SetReal(&result, 0.0);
}

// One body for the CD commands that take arguments. The loop starts at 0, unlike the one in
// F_ResolveSample, because there is no sound index to leave for later. The result is not touched.
template <int Reads>
void F_CdCommand(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    for (int i = 0; i < Reads; ++i) QXGetInt32(args, i);
}

// Answers with a string rather than a number, so a script that treats the reply as text keeps
// working. The command argument is not read.
void F_MciCommand(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetString(&result, "");
}

// The short form without a listener argument: it always addresses listener 0, so the coordinates
// start at argument 0. F_AudioListenerSetPosition is the form that names a listener and has them
// one place later.
void F_AudioListenerPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetListenerPosition(0, RealArg(args, 0), RealArg(args, 1), RealArg(args, 2));
}

// Also fixed to listener 0. Components beyond the float range reach the engine as infinities
// through RealArg.
void F_AudioListenerVelocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetListenerVelocity(0, RealArg(args, 0), RealArg(args, 1), RealArg(args, 2));
}

void F_AudioListenerOrientation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    // Six numbers are gathered in order before the call. The loop makes the reading order
    // definite, which separate reads inside the call's argument list would not be.
    float o[6];
    for (int i = 0; i < 6; ++i) o[i] = RealArg(args, i);
    Audio_SetListenerOrientation(0, o[0], o[1], o[2], o[3], o[4], o[5]);
}

// Argument 0 is the emitter, so x, y and z are arguments 1 to 3.
void F_AudioEmitterPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetEmitterPosition(QXGetInt32(args, 0), RealArg(args, 1), RealArg(args, 2), RealArg(args, 3));
}

void F_AudioEmitterVelocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetEmitterVelocity(QXGetInt32(args, 0), RealArg(args, 1), RealArg(args, 2), RealArg(args, 3));
}

void F_AudioSystem(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_Model());
}

// The engine's answer is handed to the script as a real; the other emitter built-ins read it back
// as an integer with QXGetInt32, so it has to be a whole number.
void F_AudioEmitterCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_CreateEmitter());
}

// The emitter is only passed on by number; nothing is kept here that would need clearing.
void F_AudioEmitterFree(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_ReleaseEmitter(QXGetInt32(args, 0));
}

// The middle argument is read as a double and the other two as integers. Note the order when
// comparing with audio_play_sound_on, where the double comes last.
void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_PlaySound(QXGetInt32(args, 0), QXGetReal(args, 1), QXGetInt32(args, 2)));
}

// Passes three integers followed by a double, so an argument list written for audio_play_sound
// cannot be reused by just adding the emitter in front.
void F_AudioPlaySoundOn(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(
        &result, Audio_PlaySoundOn(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetReal(args, 3)));
}

// Combines nine arguments of three types: 0 is the sound, 1 to 6 are floats, 7 is an integer and 8
// a double.
void F_AudioPlaySoundAt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float f[6];
    // The offset of one skips the sound index, so f[0] is argument 1 and f[5] is argument 6. The
    // integer that follows must therefore be read from 7.
    for (int i = 0; i < 6; ++i) f[i] = RealArg(args, i + 1);
    Builtin_SetReal(&result, Audio_PlaySoundAt(QXGetInt32(args, 0), f[0], f[1], f[2], f[3], f[4], f[5],
                                               QXGetInt32(args, 7), QXGetReal(args, 8)));
}

void F_AudioFalloffSetModel(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_FalloffSet(QXGetInt32(args, 0));
}

// The number goes to the engine unchanged, and no error is raised here for one that matches
// nothing.
void F_AudioStopSound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_StopSound(QXGetInt32(args, 0));
}

void F_AudioPauseSound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_PauseSound(QXGetInt32(args, 0));
}

void F_AudioResumeSound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_ResumeSound(QXGetInt32(args, 0));
}

// Takes no argument and keeps no record of what was playing; undoing it with audio_resume_all
// relies on the engine's own state.
void F_AudioPauseAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Audio_PauseAll();
}

void F_AudioResumeAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Audio_ResumeAll();
}

// Under -noaudio the result is not set to false but left alone, as with the other queries, so
// whatever the caller put there beforehand is what the script sees.
void F_AudioIsPlaying(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, Audio_SoundIsPlaying(QXGetInt32(args, 0)));
}

void F_AudioIsPaused(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, Audio_SoundIsPaused(QXGetInt32(args, 0)));
}

void F_AudioExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, Audio_Exists(QXGetInt32(args, 0)));
}

// The short form of audio_set_master_gain, fixed to listener 0. The gain is passed as a double, so
// it does not go through RealArg's narrowing.
void F_AudioMasterGain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetMasterGain(0, QXGetReal(args, 0));
}

void F_AudioEmitterExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, Audio_EmitterExists(QXGetInt32(args, 0)));
}

void F_AudioGetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetSoundType(QXGetInt32(args, 0)));
}

// RealArg matters here: a gain such as 1e39 becomes infinity, which the engine refuses, instead of
// an undefined float conversion.
void F_AudioEmitterGain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetEmitterGain(QXGetInt32(args, 0), RealArg(args, 1));
}

void F_AudioEmitterPitch(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetEmitterPitch(QXGetInt32(args, 0), RealArg(args, 1));
}

// The three distances or factors are passed in script order; no check is made here that they fit
// together.
void F_AudioEmitterFalloff(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetEmitterFalloff(QXGetInt32(args, 0), RealArg(args, 1), RealArg(args, 2), RealArg(args, 3));
}

void F_AudioChannelNum(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetNumChannels(QXGetInt32(args, 0));
}

// Prints the notice without reading its arguments or setting the result. The other music built-ins
// follow the same pattern, so old scripts that call them keep running.
void F_AudioPlayMusic(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_play_music");
}

void F_AudioStopMusic(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_stop_music");
}

void F_AudioPauseMusic(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_pause_music");
}

void F_AudioResumeMusic(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_resume_music");
}

// The one music built-in that sets a result: after the notice it answers 0, so a script waiting
// for music to end does not wait for ever.
void F_AudioMusicIsPlaying(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_music_is_playing");
    Builtin_SetReal(&result, 0.0);
}

void F_AudioMusicGain(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Deprecated("audio_music_gain");
}

// Changes a sound's gain over a time. The argument numbers matter: 1 is the gain and 2 the time,
// and the time is the one tested first.
void F_AudioSoundGain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    // This has to run before QXGetInt32 reads the same argument, since the integer no longer shows
    // that the time was infinite or NaN. A refusal returns at once, so the gain change is dropped
    // along with the time.
    if (!FadeTimeAccepted(args, 2, "audio_sound_gain")) return;
    Audio_SoundGain(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2));
}

// There is no fade time to test here, so the pitch goes straight to the engine.
void F_AudioSoundPitch(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SoundPitch(QXGetInt32(args, 0), QXGetFloat(args, 1));
}

void F_AudioStopAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Audio_StopAll(false);
}

void F_AudioSoundLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_SoundLength(QXGetInt32(args, 0)));
}

void F_AudioEmitterGetGain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetEmitterGain(QXGetInt32(args, 0)));
}

void F_AudioEmitterGetPitch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetEmitterPitch(QXGetInt32(args, 0)));
}

// The engine returns all three coordinates through the array and this built-in keeps element 0;
// the y and z built-ins make the same call and keep elements 1 and 2. A script that wants the full
// position therefore makes the engine call three times.
void F_AudioEmitterGetX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float p[3];
    Audio_GetEmitterPosition(QXGetInt32(args, 0), p);
    Builtin_SetReal(&result, p[0]);
}

void F_AudioEmitterGetY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float p[3];
    Audio_GetEmitterPosition(QXGetInt32(args, 0), p);
    Builtin_SetReal(&result, p[1]);
}

void F_AudioEmitterGetZ(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float p[3];
    Audio_GetEmitterPosition(QXGetInt32(args, 0), p);
    Builtin_SetReal(&result, p[2]);
}

// The velocity counterpart of the position getters: one engine call fills three components and a
// single one is answered.
void F_AudioEmitterGetVx(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float v[3];
    Audio_GetEmitterVelocity(QXGetInt32(args, 0), v);
    Builtin_SetReal(&result, v[0]);
}

void F_AudioEmitterGetVy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float v[3];
    Audio_GetEmitterVelocity(QXGetInt32(args, 0), v);
    Builtin_SetReal(&result, v[1]);
}

void F_AudioEmitterGetVz(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float v[3];
    Audio_GetEmitterVelocity(QXGetInt32(args, 0), v);
    Builtin_SetReal(&result, v[2]);
}

// Names the listener in argument 0, which moves each coordinate one place up from
// audio_listener_position. Passing 0 there gives exactly what the short form does.
void F_AudioListenerSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetListenerPosition(QXGetInt32(args, 0), RealArg(args, 1), RealArg(args, 2), RealArg(args, 3));
}

void F_AudioListenerSetVelocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetListenerVelocity(QXGetInt32(args, 0), RealArg(args, 1), RealArg(args, 2), RealArg(args, 3));
}

// Takes seven arguments: the listener, then the six orientation numbers.
void F_AudioListenerSetOrientation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    float o[6];
    // The offset of one leaves out the listener index, so o[0] is argument 1 and o[5] is argument
    // 6; audio_listener_orientation runs the same loop without it.
    for (int i = 0; i < 6; ++i) o[i] = RealArg(args, i + 1);
    Audio_SetListenerOrientation(QXGetInt32(args, 0), o[0], o[1], o[2], o[3], o[4], o[5]);
}

void F_AudioListenerGetData(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetListenerData(QXGetInt32(args, 0)));
}

// Calls the same engine operation as audio_master_gain but lets the script choose the listener.
void F_AudioSetMasterGain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetMasterGain(QXGetInt32(args, 0), QXGetReal(args, 1));
}

void F_AudioGetMasterGain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetMasterGain(QXGetInt32(args, 0)));
}

void F_AudioSoundGetGain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetSoundGain(QXGetInt32(args, 0)));
}

void F_AudioSoundGetPitch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetSoundPitch(QXGetInt32(args, 0)));
}

// The result becomes a string, not a number, also when the index names no sound; what text it
// holds then is up to Audio_GetName.
void F_AudioGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetString(&result, Audio_GetName(QXGetInt32(args, 0)));
}

// The position is narrowed to a float before the engine sees it, so large positions lose
// precision: above 16777216 a float can no longer tell neighbouring whole numbers apart.
void F_AudioSoundSetTrackPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetTrackPos(QXGetInt32(args, 0), QXGetFloat(args, 1));
}

void F_AudioSoundGetTrackPosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetTrackPos(QXGetInt32(args, 0)));
}

// Loading, unloading and the group queries go to g_AudioGroups, while stopping a group and setting
// its gain go to the audio engine. The answer reports what LoadGroup returned.
void F_AudioGroupLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, g_AudioGroups.LoadGroup(QXGetInt32(args, 0)));
}

void F_AudioGroupUnload(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, g_AudioGroups.UnloadGroup(QXGetInt32(args, 0)));
}

void F_AudioGroupIsLoaded(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetBool(&result, g_AudioGroups.IsGroupLoaded(QXGetInt32(args, 0)));
}

// The number is passed on without scaling or clamping, so its range is whatever GetLoadProgress
// uses.
void F_AudioGroupLoadProgress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, g_AudioGroups.GetLoadProgress(QXGetInt32(args, 0)));
}

void F_AudioGroupName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetString(&result, g_AudioGroups.GetGroupName(QXGetInt32(args, 0)));
}

// Handled by the engine rather than by g_AudioGroups, so this call in itself asks for no unloading
// of the group.
void F_AudioGroupStopAll(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_StopAllGroup(QXGetInt32(args, 0));
}

// The group form of audio_sound_gain, with the same argument layout and the same rule that a time
// which is infinite or NaN cancels the whole change.
void F_AudioGroupSetGain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    if (!FadeTimeAccepted(args, 2, "audio_group_set_gain")) return;
    Audio_SetGainGroup(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2));
}


// Goes through SetMask, like the other mask getters, so that a mask with bit 31 set is answered as
// a positive number.
void F_AudioSoundGetListenerMask(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    SetMask(result, Audio_SoundGetListenerMask(QXGetInt32(args, 0)));
}

// The mask is read as a signed integer and then cast, which keeps the bit pattern: -1 becomes
// 0xFFFFFFFF, which SetMask would answer as 4294967295. A script that compares a mask with -1
// after reading it back will not find them equal.
void F_AudioSoundSetListenerMask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SoundSetListenerMask(QXGetInt32(args, 0), static_cast<uint32_t>(QXGetInt32(args, 1)));
}

void F_AudioEmitterGetListenerMask(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    SetMask(result, Audio_EmitterGetListenerMask(QXGetInt32(args, 0)));
}

// Takes the mask in the same signed-then-unsigned way as the sound version, but for an emitter.
void F_AudioEmitterSetListenerMask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_EmitterSetListenerMask(QXGetInt32(args, 0), static_cast<uint32_t>(QXGetInt32(args, 1)));
}

void F_AudioGetListenerMask(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    SetMask(result, Audio_GetListenerMask());
}

// The mask is argument 0 here, as no sound or emitter comes before it.
void F_AudioSetListenerMask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SetListenerMask(static_cast<uint32_t>(QXGetInt32(args, 0)));
}

// The index is passed on as read, with no check here against audio_get_listener_count.
void F_AudioGetListenerInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetListenerInfo(QXGetInt32(args, 0)));
}

void F_AudioGetListenerCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_GetListenerCount());
}

// Sets the result's kind to real and keeps its value (a string or other
// payload is released first rather than read as a number).
void KindOnly(RValue& result)
{
    // A result that already is a real keeps its number, for example 7 stays 7. Any other kind
    // takes the next line and ends up as a real 0. Either way the caller gets back a value it can
    // read as a number.
    if (KIND_RValue(&result) == VALUE_REAL) return;
    Builtin_SetReal(&result, 0.0);
}

// The flag is turned into an integer before it is compared with 0, so a fraction is converted
// first; audio_debug compares the real itself.
void F_AudioCreateSyncGroup(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_CreateSyncGroup(QXGetInt32(args, 0) > 0));
}

// The engine call answers nothing, so KindOnly makes sure the script still gets a real back.
void F_AudioDestroySyncGroup(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_DestroySyncGroup(QXGetInt32(args, 0));
    KindOnly(result);
}

void F_AudioPlayInSyncGroup(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_PlayInSyncGroup(QXGetInt32(args, 0), QXGetInt32(args, 1)));
}

// The group operations that change state and answer nothing.
template <void (COggAudio::*Operation)(int)>
void F_SyncGroupOperation(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Operation is fixed at compile time, so each registered sync group command is its own
    // function with the plain built-in signature the table needs. The return must come before the
    // call, which would otherwise reach g_OggAudio under -noaudio.
    AUDIO_OFF_RETURN();
    (g_OggAudio.*Operation)(QXGetInt32(args, 0));
    // Runs after the operation, which has no answer of its own; a real result stays as it was.
    KindOnly(result);
}

void F_AudioSyncGroupGetTrackPos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_SyncGroupGetTrackPos(QXGetInt32(args, 0)));
}

void F_AudioSyncGroupDebug(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Audio_SyncGroupDebug(QXGetInt32(args, 0));
    KindOnly(result);
}

// Answers 1.0 or 0.0 through Builtin_SetReal, as a sync group query, where audio_is_playing
// answers through Builtin_SetBool. Keep the difference if scripts may look at the kind of the
// value.
void F_AudioSyncGroupIsPlaying(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_SyncGroupIsPlaying(QXGetInt32(args, 0)) ? 1.0 : 0.0);
}

// Argument 0 is a string, while audio_destroy_stream takes a number; the value answered here is
// what links the two calls.
void F_AudioCreateStream(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_CreateStream(QXGetString(args, 0)));
}

// Sets the result from the engine's answer, so unlike audio_destroy_sync_group it needs no
// KindOnly.
void F_AudioDestroyStream(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    Builtin_SetReal(&result, Audio_DestroyStream(QXGetInt32(args, 0)));
}

void F_AudioDebug(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AUDIO_OFF_RETURN();
    // Any positive number switches it on, 0.5 too.
    Audio_Debug(QXGetReal(args, 0) > 0.0);
    KindOnly(result);
}

}  // namespace

// Enters each built-in in the function table under its script name with its function and argument
// count. The wrappers in this file ignore the count they are called with and index args directly,
// so the number given here has to cover the highest argument read: audio_play_sound_at reads
// argument 8 and is registered with 9. Adding a read to a wrapper means raising its count here as
// well.
void InitSoundFunctions()
{
    Function_Add("sound_play", F_SoundPlay, 1, false);
    Function_Add("sound_loop", F_SoundLoop, 1, false);
    Function_Add("sound_stop", F_SoundStop, 1, false);
    Function_Add("sound_stop_all", F_SoundStopAll, 0, false);
    Function_Add("sound_isplaying", F_SoundIsplaying, 1, false);
    Function_Add("sound_volume", F_SoundVolume, 2, false);
    Function_Add("sound_fade", F_SoundFade, 3, false);
    // For the F_ResolveSample entries the first template number must not exceed the registered
    // count, or the loop would read past the arguments; here both are 2.
    Function_Add("sound_pan", F_ResolveSample<2, false>, 2, false);
    Function_Add("sound_background_tempo", F_SoundBackgroundTempo, 1, false);
    Function_Add("sound_global_volume", F_SoundGlobalVolume, 1, false);
    Function_Add("sound_set_search_directory", F_SoundSetSearchDirectory, 1, false);
    Function_Add("sound_effect_set", F_ResolveSample<2, false>, 2, true);
    Function_Add("sound_effect_chorus", F_ResolveSample<8, false>, 8, true);
    Function_Add("sound_effect_compressor", F_ResolveSample<7, false>, 7, true);
    Function_Add("sound_effect_echo", F_ResolveSample<6, false>, 6, true);
    Function_Add("sound_effect_flanger", F_ResolveSample<8, false>, 8, true);
    Function_Add("sound_effect_gargle", F_ResolveSample<3, false>, 3, true);
    Function_Add("sound_effect_equalizer", F_ResolveSample<4, false>, 4, true);
    Function_Add("sound_effect_reverb", F_ResolveSample<5, false>, 5, true);
    Function_Add("sound_3d_set_sound_position", F_ResolveSample<4, false>, 4, true);
    // From here on the second template argument is true, so velocity, distance and cone still
    // resolve the sample when the game uses the audio engine, while the position entry above does
    // nothing then.
    Function_Add("sound_3d_set_sound_velocity", F_ResolveSample<4, true>, 4, true);
    Function_Add("sound_3d_set_sound_distance", F_ResolveSample<3, true>, 3, true);
    Function_Add("sound_3d_set_sound_cone", F_ResolveSample<7, true>, 7, true);
    Function_Add("cd_init", F_CdNothing, 0, true);
    Function_Add("cd_present", F_CdPresent, 0, true);
    Function_Add("cd_number", F_CdZero, 0, true);
    Function_Add("cd_playing", F_CdZero, 0, true);
    Function_Add("cd_paused", F_CdZero, 0, true);
    Function_Add("cd_track", F_CdZero, 0, true);
    Function_Add("cd_length", F_CdZero, 0, true);
    Function_Add("cd_track_length", F_CdTrackLength, 1, true);
    Function_Add("cd_position", F_CdZero, 0, true);
    Function_Add("cd_track_position", F_CdZero, 0, true);
    // The template number is how many integers are read and matches the registered count, 2 here
    // and 1 for the two position commands below.
    Function_Add("cd_play", F_CdCommand<2>, 2, true);
    Function_Add("cd_stop", F_CdNothing, 0, true);
    Function_Add("cd_pause", F_CdNothing, 0, true);
    Function_Add("cd_resume", F_CdNothing, 0, true);
    Function_Add("cd_set_position", F_CdCommand<1>, 1, true);
    Function_Add("cd_set_track_position", F_CdCommand<1>, 1, true);
    Function_Add("cd_open_door", F_CdNothing, 0, true);
    Function_Add("cd_close_door", F_CdNothing, 0, true);
    Function_Add("MCI_command", F_MciCommand, 1, true);
    Function_Add("audio_listener_position", F_AudioListenerPosition, 3, true);
    Function_Add("audio_listener_velocity", F_AudioListenerVelocity, 3, true);
    Function_Add("audio_listener_orientation", F_AudioListenerOrientation, 6, true);
    Function_Add("audio_emitter_position", F_AudioEmitterPosition, 4, true);
    Function_Add("audio_emitter_velocity", F_AudioEmitterVelocity, 4, true);
    Function_Add("audio_system", F_AudioSystem, 0, true);
    Function_Add("audio_emitter_create", F_AudioEmitterCreate, 0, true);
    Function_Add("audio_emitter_free", F_AudioEmitterFree, 1, true);
    Function_Add("audio_play_sound", F_AudioPlaySound, 3, true);
    Function_Add("audio_play_sound_on", F_AudioPlaySoundOn, 4, true);
    Function_Add("audio_play_sound_at", F_AudioPlaySoundAt, 9, true);
    Function_Add("audio_falloff_set_model", F_AudioFalloffSetModel, 1, true);
    Function_Add("audio_stop_sound", F_AudioStopSound, 1, true);
    Function_Add("audio_pause_sound", F_AudioPauseSound, 1, true);
    Function_Add("audio_resume_sound", F_AudioResumeSound, 1, true);
    Function_Add("audio_pause_all", F_AudioPauseAll, 0, true);
    Function_Add("audio_resume_all", F_AudioResumeAll, 0, true);
    Function_Add("audio_is_playing", F_AudioIsPlaying, 1, true);
    Function_Add("audio_is_paused", F_AudioIsPaused, 1, true);
    Function_Add("audio_exists", F_AudioExists, 1, true);
    Function_Add("audio_master_gain", F_AudioMasterGain, 1, true);
    Function_Add("audio_emitter_exists", F_AudioEmitterExists, 1, true);
    Function_Add("audio_get_type", F_AudioGetType, 1, true);
    Function_Add("audio_emitter_gain", F_AudioEmitterGain, 2, true);
    Function_Add("audio_emitter_pitch", F_AudioEmitterPitch, 2, true);
    Function_Add("audio_emitter_falloff", F_AudioEmitterFalloff, 4, true);
    Function_Add("audio_channel_num", F_AudioChannelNum, 1, true);
    // The deprecated music names stay registered with their argument counts although the arguments
    // are ignored, so scripts that use them still find a function.
    Function_Add("audio_play_music", F_AudioPlayMusic, 2, false);
    Function_Add("audio_stop_music", F_AudioStopMusic, 0, true);
    Function_Add("audio_pause_music", F_AudioPauseMusic, 0, true);
    Function_Add("audio_resume_music", F_AudioResumeMusic, 0, true);
    Function_Add("audio_music_is_playing", F_AudioMusicIsPlaying, 0, true);
    Function_Add("audio_music_gain", F_AudioMusicGain, 2, true);
    Function_Add("audio_sound_gain", F_AudioSoundGain, 3, true);
    Function_Add("audio_sound_pitch", F_AudioSoundPitch, 2, true);
    Function_Add("audio_stop_all", F_AudioStopAll, 0, true);
    Function_Add("audio_sound_length", F_AudioSoundLength, 1, true);
    Function_Add("audio_emitter_get_gain", F_AudioEmitterGetGain, 1, true);
    Function_Add("audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, true);
    Function_Add("audio_emitter_get_x", F_AudioEmitterGetX, 1, true);
    Function_Add("audio_emitter_get_y", F_AudioEmitterGetY, 1, true);
    Function_Add("audio_emitter_get_z", F_AudioEmitterGetZ, 1, true);
    Function_Add("audio_emitter_get_vx", F_AudioEmitterGetVx, 1, true);
    Function_Add("audio_emitter_get_vy", F_AudioEmitterGetVy, 1, true);
    Function_Add("audio_emitter_get_vz", F_AudioEmitterGetVz, 1, true);
    Function_Add("audio_listener_set_position", F_AudioListenerSetPosition, 4, true);
    Function_Add("audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, true);
    Function_Add("audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, true);
    Function_Add("audio_listener_get_data", F_AudioListenerGetData, 1, true);
    Function_Add("audio_set_master_gain", F_AudioSetMasterGain, 2, true);
    Function_Add("audio_get_master_gain", F_AudioGetMasterGain, 1, true);
    Function_Add("audio_sound_get_gain", F_AudioSoundGetGain, 1, true);
    Function_Add("audio_sound_get_pitch", F_AudioSoundGetPitch, 1, true);
    Function_Add("audio_get_name", F_AudioGetName, 1, true);
    Function_Add("audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, true);
    Function_Add("audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, true);
    Function_Add("audio_group_load", F_AudioGroupLoad, 1, false);
    Function_Add("audio_group_unload", F_AudioGroupUnload, 1, false);
    Function_Add("audio_group_is_loaded", F_AudioGroupIsLoaded, 1, false);
    Function_Add("audio_group_load_progress", F_AudioGroupLoadProgress, 1, false);
    Function_Add("audio_group_name", F_AudioGroupName, 1, false);
    Function_Add("audio_group_stop_all", F_AudioGroupStopAll, 1, false);
    Function_Add("audio_group_set_gain", F_AudioGroupSetGain, 3, false);
    // The nine entries from here to audio_get_recorder_info use functions declared in
    // builtins_audio_buffers.h; a change to what those read needs its count changed here.
    Function_Add("audio_create_buffer_sound", F_AudioCreateBufferSound, 6, false);
    Function_Add("audio_free_buffer_sound", F_AudioFreeBufferSound, 1, false);
    Function_Add("audio_create_play_queue", F_AudioCreatePlayQueue, 3, false);
    Function_Add("audio_free_play_queue", F_AudioFreePlayQueue, 1, false);
    Function_Add("audio_queue_sound", F_AudioQueueSound, 4, false);
    Function_Add("audio_start_recording", F_AudioStartRecording, 1, false);
    Function_Add("audio_stop_recording", F_AudioStopRecording, 1, false);
    Function_Add("audio_get_recorder_count", F_AudioGetRecorderCount, 0, false);
    Function_Add("audio_get_recorder_info", F_AudioGetRecorderInfo, 1, false);
    Function_Add("audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, true);
    Function_Add("audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, true);
    Function_Add("audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, true);
    Function_Add("audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, true);
    Function_Add("audio_get_listener_mask", F_AudioGetListenerMask, 0, true);
    Function_Add("audio_set_listener_mask", F_AudioSetListenerMask, 1, true);
    Function_Add("audio_get_listener_info", F_AudioGetListenerInfo, 1, true);
    Function_Add("audio_get_listener_count", F_AudioGetListenerCount, 0, true);
    Function_Add("audio_create_sync_group", F_AudioCreateSyncGroup, 1, false);
    Function_Add("audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, false);
    Function_Add("audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, false);
    // The four commands share one template, and the member function named here is the only
    // difference between them. A further command of the same form, taking one int and returning
    // nothing, needs only another line like these.
    Function_Add("audio_start_sync_group", F_SyncGroupOperation<&COggAudio::StartSyncGroup>, 1, false);
    Function_Add("audio_pause_sync_group", F_SyncGroupOperation<&COggAudio::PauseSyncGroup>, 1, false);
    Function_Add("audio_resume_sync_group", F_SyncGroupOperation<&COggAudio::ResumeSyncGroup>, 1, false);
    Function_Add("audio_stop_sync_group", F_SyncGroupOperation<&COggAudio::StopSyncGroup>, 1, false);
    Function_Add("audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, false);
    Function_Add("audio_sync_group_debug", F_AudioSyncGroupDebug, 1, false);
    Function_Add("audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, false);
    Function_Add("audio_create_stream", F_AudioCreateStream, 1, false);
    Function_Add("audio_destroy_stream", F_AudioDestroyStream, 1, false);
    Function_Add("audio_debug", F_AudioDebug, 1, false);
}
