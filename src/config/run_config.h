#pragma once
// The run configuration that the command line sets and that no module of
// its own holds yet: debug and trace switches, the headless switches, the
// graphics-driver workarounds, input recording and the profile dump. Each
// later moves beside the module that reads it. Main thread only.
#include <cstdint>

// Debug mode of the runner (on at start; the command line's -debug and the
// options file's Debug key decide it for a run).
extern bool DebugMode;
// The checked (debug) forms of the data-structure and vertex-buffer
// built-ins are registered; set by SetDebugMode.
extern bool g_DebugMode;

// The byte-code interpreter: in use (-oldexec clears it), instruction trace
// (-trace), interpreter debugging (-vmtrace).
extern bool g_fVMUse;
extern bool g_fVMTrace;
extern bool g_fVMDebug;

// No sound at all (-noaudio).
extern bool g_fNoAudio;
// Keep the game in a window: the header's full-screen flag is ignored
// (-inawindow).
extern bool g_fInAWindow;

// -headless: no window, no default console output, no error window, and the
// process ends after the first room's creation code.
extern bool g_fHeadless;
extern bool g_fExitAfterFirstRoomCreationCode;
extern bool g_fDisableWindow;

// The game may use workshop items (-steam, or the header's workshop flag).
extern bool g_SteamWorkshop;

// Graphics-driver workarounds: software vertex processing (-software),
// integrated-graphics mode with manual clears (-intel, g_bManualClear in
// render/graphics.h), the plain pipeline
// (-vanillaGFX), the vertex-buffer method (-multivb, -novb: g_OverrideVBmethod
// records that the command line chose it), compressed textures
// (-compresstextures) and manual vertical sync (-manualvsync).
extern bool g_SoftwareVertexProcessing;
extern bool g_IntelHWMode;
extern bool g_bVanillaGFX;
extern bool g_OverrideVBmethod;
extern bool g_UseSingleDynamicVB;
extern bool g_UseDrawPrimitiveUP;
extern bool g_CompressTextures;
extern bool g_ManualVSync;

// Input: no direct-input devices (-nodirectinput); record the input of every
// step to a file (-record) or play a recording back (-playback). Both use
// the one file name, a memory-manager block owned here.
extern bool g_NoDirectInput;
extern bool g_IO_Record;
extern bool g_IO_Playback;
extern char* g_pIO_RecordFileName;

// Debug lines of the networking layer (-networkdebug).
extern bool g_DebugNetworkOutput;

// -profiledump: the file the profiler writes its dump to (a memory-manager
// block owned here, null when not asked for) and the dump interval.
extern char* g_ProfileDumpFileName;
extern int g_ProfileDumpInterval;

// The sleep margin was set on the command line (-sleepmargin) and wins over
// the game's own setting.
extern bool g_OverrideSleepMargin;
