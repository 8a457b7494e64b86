#pragma once
// Built-in variables of the instance block: the properties of the instance
// a variable is read or written through (position, motion, alarms, flags,
// sprite and image, path, timeline, layer) and a few global values read
// through that block.
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

BUILTIN_ACCESSOR(GV_X) BUILTIN_ACCESSOR(SV_X)
BUILTIN_ACCESSOR(GV_Y) BUILTIN_ACCESSOR(SV_Y)
BUILTIN_ACCESSOR(GV_XPrevious) BUILTIN_ACCESSOR(SV_XPrevious)
BUILTIN_ACCESSOR(GV_YPrevious) BUILTIN_ACCESSOR(SV_YPrevious)
BUILTIN_ACCESSOR(GV_XStart) BUILTIN_ACCESSOR(SV_XStart)
BUILTIN_ACCESSOR(GV_YStart) BUILTIN_ACCESSOR(SV_YStart)
BUILTIN_ACCESSOR(GV_Hspeed) BUILTIN_ACCESSOR(SV_HSpeed)
BUILTIN_ACCESSOR(GV_Vspeed) BUILTIN_ACCESSOR(SV_VSpeed)
BUILTIN_ACCESSOR(GV_Direction) BUILTIN_ACCESSOR(SV_Direction)
BUILTIN_ACCESSOR(GV_Speed) BUILTIN_ACCESSOR(SV_Speed)
BUILTIN_ACCESSOR(GV_Friction) BUILTIN_ACCESSOR(SV_Friction)
BUILTIN_ACCESSOR(GV_Gravity) BUILTIN_ACCESSOR(SV_Gravity)
BUILTIN_ACCESSOR(GV_GravityDir) BUILTIN_ACCESSOR(SV_GravityDir)
BUILTIN_ACCESSOR(GV_ObjectIndex)
BUILTIN_ACCESSOR(GV_Id)
BUILTIN_ACCESSOR(GV_Alarm) BUILTIN_ACCESSOR(SV_Alarm)
BUILTIN_ACCESSOR(GV_Solid) BUILTIN_ACCESSOR(SV_Solid)
BUILTIN_ACCESSOR(GV_Visible) BUILTIN_ACCESSOR(SV_Visible)
BUILTIN_ACCESSOR(GV_Persistent) BUILTIN_ACCESSOR(SV_Persistent)
BUILTIN_ACCESSOR(GV_Depth) BUILTIN_ACCESSOR(SV_Depth)
BUILTIN_ACCESSOR(GV_Bbl)
BUILTIN_ACCESSOR(GV_Bbr)
BUILTIN_ACCESSOR(GV_Bbt)
BUILTIN_ACCESSOR(GV_Bbb)
BUILTIN_ACCESSOR(GV_SpriteIndex) BUILTIN_ACCESSOR(SV_SpriteIndex)
BUILTIN_ACCESSOR(GV_ImageIndex) BUILTIN_ACCESSOR(SV_ImageIndex)
BUILTIN_ACCESSOR(GV_ImageSingle) BUILTIN_ACCESSOR(SV_ImageSingle)
BUILTIN_ACCESSOR(GV_ImageNumber)
BUILTIN_ACCESSOR(GV_SpriteWidth)
BUILTIN_ACCESSOR(GV_SpriteHeight)
BUILTIN_ACCESSOR(GV_SpriteXOffset)
BUILTIN_ACCESSOR(GV_SpriteYOffset)
BUILTIN_ACCESSOR(GV_ImageXScale) BUILTIN_ACCESSOR(SV_ImageXScale)
BUILTIN_ACCESSOR(GV_ImageYScale) BUILTIN_ACCESSOR(SV_ImageYScale)
BUILTIN_ACCESSOR(GV_ImageAngle) BUILTIN_ACCESSOR(SV_ImageAngle)
BUILTIN_ACCESSOR(GV_ImageAlpha) BUILTIN_ACCESSOR(SV_ImageAlpha)
BUILTIN_ACCESSOR(GV_ImageBlend) BUILTIN_ACCESSOR(SV_ImageBlend)
BUILTIN_ACCESSOR(GV_ImageSpeed) BUILTIN_ACCESSOR(SV_ImageSpeed)
BUILTIN_ACCESSOR(GV_MaskIndex) BUILTIN_ACCESSOR(SV_MaskIndex)
BUILTIN_ACCESSOR(GV_PathIndex)
BUILTIN_ACCESSOR(GV_PathPosition) BUILTIN_ACCESSOR(SV_PathPosition)
BUILTIN_ACCESSOR(GV_PathPositionPrevious) BUILTIN_ACCESSOR(SV_PathPositionPrevious)
BUILTIN_ACCESSOR(GV_PathSpeed) BUILTIN_ACCESSOR(SV_PathSpeed)
BUILTIN_ACCESSOR(GV_PathScale) BUILTIN_ACCESSOR(SV_PathScale)
BUILTIN_ACCESSOR(GV_PathOrientation) BUILTIN_ACCESSOR(SV_PathOrientation)
BUILTIN_ACCESSOR(GV_PathEndAction) BUILTIN_ACCESSOR(SV_PathEndAction)
BUILTIN_ACCESSOR(GV_TimelineIndex) BUILTIN_ACCESSOR(SV_TimelineIndex)
BUILTIN_ACCESSOR(GV_TimelinePosition) BUILTIN_ACCESSOR(SV_TimelinePosition)
BUILTIN_ACCESSOR(GV_TimelineSpeed) BUILTIN_ACCESSOR(SV_TimelineSpeed)
BUILTIN_ACCESSOR(GV_TimelineRunning) BUILTIN_ACCESSOR(SV_TimelineRunning)
BUILTIN_ACCESSOR(GV_TimelineLoop) BUILTIN_ACCESSOR(SV_TimelineLoop)
BUILTIN_ACCESSOR(GV_AsyncLoad)
BUILTIN_ACCESSOR(GV_EventData)
// The ds_map of the event being dispatched that event_data returns (the
// skeleton animation event and the gesture events), -1 otherwise.
extern int32_t g_Generic_EventData;
BUILTIN_ACCESSOR(GV_GetDisplayAA)
BUILTIN_ACCESSOR(GV_GetDeltaTime)
BUILTIN_ACCESSOR(GV_GetWebGLEnabled)
BUILTIN_ACCESSOR(GV_Layer) BUILTIN_ACCESSOR(SV_Layer)

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// The instance block up to event_data: position, motion, identity, alarms,
// drawing, paths, timelines and the event payloads.
void InitInstanceVariables();
// The end of the instance block: display_aa, delta_time, webgl_enabled and
// layer.
void InitInstanceDisplayVariables();
