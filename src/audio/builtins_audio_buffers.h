/*
 * Gives the registering code handlers that share one signature, so that script calls can all be
 * dispatched alike. Values come in through args and the answer leaves through result. With audio
 * off a handler returns before writing result, so the caller's earlier value stands. Forward
 * declarations are enough, since only references and pointers appear.
 */
#pragma once
// The built-ins of buffer sounds, play queues and recording
// (builtins_audio_buffers.cpp); InitSoundFunctions registers them in its
// order.
struct RValue;
class CInstance;

void F_AudioCreateBufferSound(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioFreeBufferSound(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioCreatePlayQueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioFreePlayQueue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioQueueSound(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioStartRecording(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioStopRecording(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetRecorderCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AudioGetRecorderInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
