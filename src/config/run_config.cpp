/*
 * Gives the run switches their start values: DebugMode, g_fVMUse and g_UseSingleDynamicVB begin
 * on, the other booleans off.
 */
#include "config/run_config.h"

bool DebugMode = true;
bool g_DebugMode = false;

bool g_fVMUse = true;
bool g_fVMTrace = false;
bool g_fVMDebug = false;

bool g_fNoAudio = false;
bool g_fInAWindow = false;

bool g_fHeadless = false;
bool g_fExitAfterFirstRoomCreationCode = false;
bool g_fDisableWindow = false;

bool g_SteamWorkshop = false;

bool g_SoftwareVertexProcessing = false;
bool g_IntelHWMode = false;
bool g_bVanillaGFX = false;
bool g_OverrideVBmethod = false;
// On by default while g_OverrideVBmethod is false, so the default method does not count as a
// choice made on the command line.
bool g_UseSingleDynamicVB = true;
bool g_UseDrawPrimitiveUP = false;
bool g_CompressTextures = false;
bool g_ManualVSync = false;

bool g_NoDirectInput = false;
bool g_IO_Record = false;
bool g_IO_Playback = false;
char* g_pIO_RecordFileName = nullptr;

bool g_DebugNetworkOutput = false;

char* g_ProfileDumpFileName = nullptr;
int g_ProfileDumpInterval = 0;

bool g_OverrideSleepMargin = false;
