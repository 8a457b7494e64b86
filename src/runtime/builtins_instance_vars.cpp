/*
 * Reads and writes the built-in variables that belong to an instance, one getter or setter per
 * variable. A getter stores into the caller's result, a setter takes its input from the passed
 * value, and the returned bool tells whether the access was carried out. The accessors that touch
 * instance fields first pass self through AsInstance and give false, changing nothing, when it
 * yields null. Variables without backing state are declared through BUILTIN_NOT_AVAILABLE under
 * the name game code uses. The two display queries near the end ignore self and answer constants.
 */
#include "runtime/builtins_instance_vars.h"

#include "code/builtin_accessor.h"
#include "runtime/instance.h"

namespace {

// The instance an accessor works on: self when it is an instance. Plain
// objects (the global object, scopes) have no instance properties, and a
// null self has nothing to read.
CInstance* AsInstance(CInstance* self)
{
    // Has to come first, since the kind is read through the pointer below.
    if (self == nullptr) return nullptr;
    // The kind is read through the base class because self may point to a plain object despite its
    // declared type. Until the kind is confirmed, only the members of QXObjectBase may be touched.
    const QXObjectBase* object = self;
    // Hands back the original pointer, not the const base one, so that setters can write through
    // it.
    return object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Position. The instance has no bounding box or collision entry yet, so a
// position write is the field itself.

bool GV_X(CInstance* self, int, RValue* result)
{
    CInstance* instance = AsInstance(self);
    // On false the result has not been written, so a caller must look at the return value before
    // using it. The other instance getters keep the same rule.
    if (instance == nullptr) return false;
    Builtin_SetReal(result, instance->i_x);
    return true;
}

// The instance is checked before the value is converted, so a write to a plain object does no
// conversion and has no effect.
bool SV_X(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // What x reads back afterwards is the number as Builtin_Single gave it, which need not equal
    // the number the game wrote. Nothing else is updated by the write.
    instance->i_x = Builtin_Single(value);
    return true;
}

// Works as GV_X does; the unnamed int is the array index, which has no meaning for a single value
// such as y.
bool GV_Y(CInstance* self, int, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    Builtin_SetReal(result, instance->i_y);
    return true;
}

bool SV_Y(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // Uses the same conversion as x, so both coordinates of a point are stored with equal
    // precision. Changing one setter alone would make them differ.
    instance->i_y = Builtin_Single(value);
    return true;
}

// The previous and start positions and the motion fields are not kept by
// instances yet.
BUILTIN_NOT_AVAILABLE(GV_XPrevious, "xprevious")
BUILTIN_NOT_AVAILABLE(SV_XPrevious, "xprevious")
BUILTIN_NOT_AVAILABLE(GV_YPrevious, "yprevious")
BUILTIN_NOT_AVAILABLE(SV_YPrevious, "yprevious")
BUILTIN_NOT_AVAILABLE(GV_XStart, "xstart")
BUILTIN_NOT_AVAILABLE(SV_XStart, "xstart")
BUILTIN_NOT_AVAILABLE(GV_YStart, "ystart")
BUILTIN_NOT_AVAILABLE(SV_YStart, "ystart")
BUILTIN_NOT_AVAILABLE(GV_Hspeed, "hspeed")
BUILTIN_NOT_AVAILABLE(SV_HSpeed, "hspeed")
BUILTIN_NOT_AVAILABLE(GV_Vspeed, "vspeed")
BUILTIN_NOT_AVAILABLE(SV_VSpeed, "vspeed")
BUILTIN_NOT_AVAILABLE(GV_Direction, "direction")
BUILTIN_NOT_AVAILABLE(SV_Direction, "direction")
BUILTIN_NOT_AVAILABLE(GV_Speed, "speed")
BUILTIN_NOT_AVAILABLE(SV_Speed, "speed")
BUILTIN_NOT_AVAILABLE(GV_Friction, "friction")
BUILTIN_NOT_AVAILABLE(SV_Friction, "friction")
BUILTIN_NOT_AVAILABLE(GV_Gravity, "gravity")
BUILTIN_NOT_AVAILABLE(SV_Gravity, "gravity")
BUILTIN_NOT_AVAILABLE(GV_GravityDir, "gravity_direction")
BUILTIN_NOT_AVAILABLE(SV_GravityDir, "gravity_direction")

// ---------------------------------------------------------------------------
// Identity, alarms and flags.

bool GV_ObjectIndex(CInstance* self, int, RValue* result)
{
    // object_index has a getter only in this file; nothing here lets an assignment change the
    // object of an instance through this variable.
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    Builtin_SetReal(result, instance->i_objindex);
    return true;
}

bool GV_Id(CInstance* self, int, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // The id is handed out as a real number, so game code can store it, compare it and pass it
    // back like any other number. As with object_index, no setter accompanies it.
    Builtin_SetReal(result, instance->i_id);
    return true;
}

// Alarms are the one array among these variables, so GV_Alarm and SV_Alarm are the only accessors
// that name and use the array index.
bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // The raw index goes through Builtin_FixedIndex together with kAlarmCount before it reaches
    // GetTimer. The setter prepares its index in the same way, so a read after a write with the
    // same index meets the same alarm.
    Builtin_SetReal(result, instance->GetTimer(Builtin_FixedIndex(arrayIndex, CInstance::kAlarmCount)));
    return true;
}

bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // The value goes through Builtin_RoundedSingle, not the Builtin_Single used for positions.
    // SetTimer and GetTimer are the only access to the alarms here, so any bookkeeping in the
    // instance stays in one place.
    instance->SetTimer(Builtin_FixedIndex(arrayIndex, CInstance::kAlarmCount), Builtin_RoundedSingle(value));
    return true;
}

BUILTIN_NOT_AVAILABLE(GV_Solid, "solid")
BUILTIN_NOT_AVAILABLE(SV_Solid, "solid")
BUILTIN_NOT_AVAILABLE(GV_Visible, "visible")
BUILTIN_NOT_AVAILABLE(SV_Visible, "visible")

bool GV_Persistent(CInstance* self, int, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // Stored through the bool setter, unlike the numeric getters, so the result has the kind that
    // game code gets for a truth value.
    Builtin_SetBool(result, instance->i_persistent);
    return true;
}

bool SV_Persistent(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    // The test is Builtin_NotZero, whereas flags such as show_score use Builtin_AboveZero.
    // Exchanging the two could change what a negative number means to existing games.
    instance->i_persistent = Builtin_NotZero(value);
    return true;
}

// Depth needs the instance's depth field and the step's depth queue.
BUILTIN_NOT_AVAILABLE(GV_Depth, "depth")
BUILTIN_NOT_AVAILABLE(SV_Depth, "depth")

// ---------------------------------------------------------------------------
// Bounding box, sprite and image: instances keep no box or image state yet.

BUILTIN_NOT_AVAILABLE(GV_Bbl, "bbox_left")
BUILTIN_NOT_AVAILABLE(GV_Bbr, "bbox_right")
BUILTIN_NOT_AVAILABLE(GV_Bbt, "bbox_top")
BUILTIN_NOT_AVAILABLE(GV_Bbb, "bbox_bottom")
BUILTIN_NOT_AVAILABLE(GV_SpriteIndex, "sprite_index")
BUILTIN_NOT_AVAILABLE(SV_SpriteIndex, "sprite_index")
BUILTIN_NOT_AVAILABLE(GV_ImageIndex, "image_index")
BUILTIN_NOT_AVAILABLE(SV_ImageIndex, "image_index")
BUILTIN_NOT_AVAILABLE(GV_ImageSingle, "image_single")
BUILTIN_NOT_AVAILABLE(SV_ImageSingle, "image_single")
BUILTIN_NOT_AVAILABLE(GV_ImageNumber, "image_number")
BUILTIN_NOT_AVAILABLE(GV_SpriteWidth, "sprite_width")
BUILTIN_NOT_AVAILABLE(GV_SpriteHeight, "sprite_height")
BUILTIN_NOT_AVAILABLE(GV_SpriteXOffset, "sprite_xoffset")
BUILTIN_NOT_AVAILABLE(GV_SpriteYOffset, "sprite_yoffset")
BUILTIN_NOT_AVAILABLE(GV_ImageXScale, "image_xscale")
BUILTIN_NOT_AVAILABLE(SV_ImageXScale, "image_xscale")
BUILTIN_NOT_AVAILABLE(GV_ImageYScale, "image_yscale")
BUILTIN_NOT_AVAILABLE(SV_ImageYScale, "image_yscale")
BUILTIN_NOT_AVAILABLE(GV_ImageAngle, "image_angle")
BUILTIN_NOT_AVAILABLE(SV_ImageAngle, "image_angle")
BUILTIN_NOT_AVAILABLE(GV_ImageAlpha, "image_alpha")
BUILTIN_NOT_AVAILABLE(SV_ImageAlpha, "image_alpha")
BUILTIN_NOT_AVAILABLE(GV_ImageBlend, "image_blend")
BUILTIN_NOT_AVAILABLE(SV_ImageBlend, "image_blend")
BUILTIN_NOT_AVAILABLE(GV_ImageSpeed, "image_speed")
BUILTIN_NOT_AVAILABLE(SV_ImageSpeed, "image_speed")
BUILTIN_NOT_AVAILABLE(GV_MaskIndex, "mask_index")
BUILTIN_NOT_AVAILABLE(SV_MaskIndex, "mask_index")

// ---------------------------------------------------------------------------
// Path and timeline: instances do not follow paths or timelines yet.

BUILTIN_NOT_AVAILABLE(GV_PathIndex, "path_index")
BUILTIN_NOT_AVAILABLE(GV_PathPosition, "path_position")
BUILTIN_NOT_AVAILABLE(SV_PathPosition, "path_position")
BUILTIN_NOT_AVAILABLE(GV_PathPositionPrevious, "path_positionprevious")
BUILTIN_NOT_AVAILABLE(SV_PathPositionPrevious, "path_positionprevious")
BUILTIN_NOT_AVAILABLE(GV_PathSpeed, "path_speed")
BUILTIN_NOT_AVAILABLE(SV_PathSpeed, "path_speed")
BUILTIN_NOT_AVAILABLE(GV_PathScale, "path_scale")
BUILTIN_NOT_AVAILABLE(SV_PathScale, "path_scale")
BUILTIN_NOT_AVAILABLE(GV_PathOrientation, "path_orientation")
BUILTIN_NOT_AVAILABLE(SV_PathOrientation, "path_orientation")
BUILTIN_NOT_AVAILABLE(GV_PathEndAction, "path_endaction")
BUILTIN_NOT_AVAILABLE(SV_PathEndAction, "path_endaction")
BUILTIN_NOT_AVAILABLE(GV_TimelineIndex, "timeline_index")
BUILTIN_NOT_AVAILABLE(SV_TimelineIndex, "timeline_index")
BUILTIN_NOT_AVAILABLE(GV_TimelinePosition, "timeline_position")
BUILTIN_NOT_AVAILABLE(SV_TimelinePosition, "timeline_position")
BUILTIN_NOT_AVAILABLE(GV_TimelineSpeed, "timeline_speed")
BUILTIN_NOT_AVAILABLE(SV_TimelineSpeed, "timeline_speed")
BUILTIN_NOT_AVAILABLE(GV_TimelineRunning, "timeline_running")
BUILTIN_NOT_AVAILABLE(SV_TimelineRunning, "timeline_running")
BUILTIN_NOT_AVAILABLE(GV_TimelineLoop, "timeline_loop")
BUILTIN_NOT_AVAILABLE(SV_TimelineLoop, "timeline_loop")

// ---------------------------------------------------------------------------
// Global values read through the instance block.

// The asynchronous and gesture event stages, and the step's delta time,
// are not built yet.
BUILTIN_NOT_AVAILABLE(GV_AsyncLoad, "async_load")
BUILTIN_NOT_AVAILABLE(GV_EventData, "event_data")
BUILTIN_NOT_AVAILABLE(GV_GetDeltaTime, "delta_time")

// Multisampling is never made available by the graphics device.
bool GV_GetDisplayAA(CInstance*, int, RValue* result)
{
    // A constant that needs no instance: self is not looked at, so the read succeeds even when
    // self is null or a plain object.
    Builtin_SetReal(result, 0.0);
    return true;
}

// Answers 1 without asking the graphics device, and like the query above it returns true for any
// self.
bool GV_GetWebGLEnabled(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, 1.0);
    return true;
}

// Layers are not built yet.
BUILTIN_NOT_AVAILABLE(GV_Layer, "layer")
BUILTIN_NOT_AVAILABLE(SV_Layer, "layer")
