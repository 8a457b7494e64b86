#include "world/builtins_instance_vars.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "draw/sprite.h"
#include "input/gesture_events.h"
#include "net/async_queue.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "world/instance_change.h"
#include "config/frame_clock.h"
#include "value/array_class.h"
#include "world/instance.h"

namespace {

// The instance an accessor works on: self when it is an instance. Plain
// objects (the global object, scopes) have no instance properties, and a
// null self has nothing to read.
CInstance* AsInstance(CInstance* self)
{
    if (self == nullptr) return nullptr;
    const QXObjectBase* object = self;
    return object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

}  // namespace

// Accessor bodies: each works on self when it is an instance and answers
// false otherwise.
#define INSTANCE_GETTER(accessor, expression)                 \
    bool accessor(CInstance* self, int, RValue* result)       \
    {                                                         \
        CInstance* instance = AsInstance(self);               \
        if (instance == nullptr) return false;                \
        Builtin_SetReal(result, (expression));                \
        return true;                                          \
    }
#define INSTANCE_SETTER(accessor, statement)                  \
    bool accessor(CInstance* self, int, RValue* value)        \
    {                                                         \
        CInstance* instance = AsInstance(self);               \
        if (instance == nullptr) return false;                \
        statement;                                            \
        return true;                                          \
    }

// ---------------------------------------------------------------------------
// Position and motion. Position and velocity writes go through the
// instance's setters, so that the box and the other form of the velocity
// follow.

INSTANCE_GETTER(GV_X, instance->i_x)
INSTANCE_SETTER(SV_X, instance->SetPosition(Builtin_Single(value), instance->i_y))
INSTANCE_GETTER(GV_Y, instance->i_y)
INSTANCE_SETTER(SV_Y, instance->SetPosition(instance->i_x, Builtin_Single(value)))
INSTANCE_GETTER(GV_XPrevious, instance->i_xprevious)
INSTANCE_SETTER(SV_XPrevious, instance->i_xprevious = Builtin_Single(value))
INSTANCE_GETTER(GV_YPrevious, instance->i_yprevious)
INSTANCE_SETTER(SV_YPrevious, instance->i_yprevious = Builtin_Single(value))
INSTANCE_GETTER(GV_XStart, instance->i_xstart)
INSTANCE_SETTER(SV_XStart, instance->i_xstart = Builtin_Single(value))
INSTANCE_GETTER(GV_YStart, instance->i_ystart)
INSTANCE_SETTER(SV_YStart, instance->i_ystart = Builtin_Single(value))
INSTANCE_GETTER(GV_Hspeed, instance->i_hspeed)
INSTANCE_SETTER(SV_HSpeed, instance->SetHspeed(Builtin_Single(value)))
INSTANCE_GETTER(GV_Vspeed, instance->i_vspeed)
INSTANCE_SETTER(SV_VSpeed, instance->SetVspeed(Builtin_Single(value)))
INSTANCE_GETTER(GV_Direction, instance->i_direction)
INSTANCE_SETTER(SV_Direction, instance->SetDirection(Builtin_Single(value)))
INSTANCE_GETTER(GV_Speed, instance->i_speed)
INSTANCE_SETTER(SV_Speed, instance->SetSpeed(Builtin_Single(value)))
INSTANCE_GETTER(GV_Friction, instance->i_friction)
INSTANCE_SETTER(SV_Friction, instance->i_friction = Builtin_Single(value))
INSTANCE_GETTER(GV_Gravity, instance->i_gravity)
INSTANCE_SETTER(SV_Gravity, instance->i_gravity = Builtin_Single(value))
INSTANCE_GETTER(GV_GravityDir, instance->i_gravitydir)
INSTANCE_SETTER(SV_GravityDir, instance->i_gravitydir = Builtin_Single(value))

// ---------------------------------------------------------------------------
// Identity, alarms and flags.

INSTANCE_GETTER(GV_ObjectIndex, instance->i_objindex)
INSTANCE_GETTER(GV_Id, instance->i_id)

bool GV_Alarm(CInstance* self, int arrayIndex, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    Builtin_SetReal(result, instance->GetTimer(Builtin_FixedIndex(arrayIndex, CInstance::kAlarmCount)));
    return true;
}

bool SV_Alarm(CInstance* self, int arrayIndex, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    instance->SetTimer(Builtin_FixedIndex(arrayIndex, CInstance::kAlarmCount), Builtin_RoundedSingle(value));
    return true;
}

INSTANCE_GETTER(GV_Solid, instance->i_solid ? 1.0 : 0.0)
INSTANCE_SETTER(SV_Solid, instance->i_solid = Builtin_NotZero(value))
INSTANCE_GETTER(GV_Visible, instance->i_visible ? 1.0 : 0.0)
INSTANCE_SETTER(SV_Visible, instance->i_visible = Builtin_NotZero(value))
INSTANCE_GETTER(GV_Persistent, instance->i_persistent ? 1.0 : 0.0)
INSTANCE_SETTER(SV_Persistent, instance->i_persistent = Builtin_NotZero(value))

// ---------------------------------------------------------------------------
// Depth and layer.

INSTANCE_GETTER(GV_Depth, instance->i_depth)

// A new depth moves an instance that sits on a layer to a layer of that
// depth at once (layer-format rooms draw by layer); its place in the room's
// depth-ordered list follows when the step re-sorts the queued instances.
// Each instance is queued once.
bool SV_Depth(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    const float depth = Builtin_Single(value);
    if (!(depth != instance->i_depth) || std::isnan(depth) || std::isnan(instance->i_depth)) return true;
    instance->i_depth = depth;
    CLayerManager::ChangeInstanceDepth(Run_Room, instance);
    const int32_t count = g_InstanceChangeDepth.Count();
    for (int32_t i = 0; i < count; ++i)
        if (g_InstanceChangeDepth[i] == instance) return true;
    g_InstanceChangeDepth.setLength(count + 1);
    g_InstanceChangeDepth[count] = instance;
    return true;
}

// The layer an instance sits on, by id; a dynamic layer (made for a depth)
// and no layer both read -1.
bool GV_Layer(CInstance* self, int, RValue* result)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    const CLayer* layer = instance->i_onlayer ? CLayerManager::GetLayerFromID(Run_Room, instance->i_layer) : nullptr;
    Builtin_SetReal(result, layer != nullptr && !layer->m_dynamic ? layer->m_id : -1.0);
    return true;
}

// Takes the instance off its layer and puts it on the layer with the id
// written; an id naming no layer is kept with the instance on no layer.
bool SV_Layer(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    CLayerManager::RemoveInstance(Run_Room, instance);
    const double number = std::trunc(Builtin_Number(value));
    instance->i_layer = number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<int32_t>(number) : -1;
    instance->i_onlayer = 0;
    if (CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, instance->i_layer))
        CLayerManager::AddInstanceToLayer(Run_Room, layer, instance);
    return true;
}

// ---------------------------------------------------------------------------
// Bounding box: recomputed first when it is out of date.

namespace {

const CInstanceBox* CurrentBox(CInstance* instance)
{
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    return &instance->i_bbox;
}

}  // namespace

INSTANCE_GETTER(GV_Bbl, CurrentBox(instance)->left)
INSTANCE_GETTER(GV_Bbr, CurrentBox(instance)->right)
INSTANCE_GETTER(GV_Bbt, CurrentBox(instance)->top)
INSTANCE_GETTER(GV_Bbb, CurrentBox(instance)->bottom)

// ---------------------------------------------------------------------------
// Sprite and image.

INSTANCE_GETTER(GV_SpriteIndex, instance->i_spriteindex)
INSTANCE_SETTER(SV_SpriteIndex, instance->SetSpriteIndex(INT32_RValue(value)))
INSTANCE_GETTER(GV_ImageIndex, instance->i_imageindex)
INSTANCE_SETTER(SV_ImageIndex, instance->i_imageindex = Builtin_Single(value))

// -1 while the image animates; a NaN speed counts as still.
INSTANCE_GETTER(GV_ImageSingle, instance->i_imagespeed != 0.0f && !std::isnan(instance->i_imagespeed)
                                    ? -1.0
                                    : static_cast<double>(instance->i_imageindex))

bool SV_ImageSingle(CInstance* self, int, RValue* value)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) return false;
    const double number = Builtin_Number(value);
    if (number >= 0.0) {
        instance->i_imageindex = static_cast<float>(number);
        instance->i_imagespeed = 0.0f;
    } else {
        instance->i_imagespeed = 1.0f;
    }
    return true;
}

INSTANCE_GETTER(GV_ImageNumber, instance->GetImageNumber())

namespace {

// The sprite of the instance's sprite index, or null.
const CSprite* InstanceSprite(const CInstance* instance) { return Sprite_Data(instance->i_spriteindex); }

}  // namespace

INSTANCE_GETTER(GV_SpriteWidth, InstanceSprite(instance) == nullptr
                                    ? 0.0
                                    : static_cast<float>(InstanceSprite(instance)->m_width) * instance->i_imagescalex)
INSTANCE_GETTER(GV_SpriteHeight, InstanceSprite(instance) == nullptr
                                     ? 0.0
                                     : static_cast<float>(InstanceSprite(instance)->m_height) * instance->i_imagescaley)
INSTANCE_GETTER(GV_SpriteXOffset, InstanceSprite(instance) == nullptr
                                      ? 0.0
                                      : static_cast<float>(InstanceSprite(instance)->m_xorigin) * instance->i_imagescalex)
INSTANCE_GETTER(GV_SpriteYOffset, InstanceSprite(instance) == nullptr
                                      ? 0.0
                                      : static_cast<float>(InstanceSprite(instance)->m_yorigin) * instance->i_imagescaley)
INSTANCE_GETTER(GV_ImageXScale, instance->i_imagescalex)
INSTANCE_SETTER(SV_ImageXScale, instance->SetImageScaleX(Builtin_Single(value)))
INSTANCE_GETTER(GV_ImageYScale, instance->i_imagescaley)
INSTANCE_SETTER(SV_ImageYScale, instance->SetImageScaleY(Builtin_Single(value)))
INSTANCE_GETTER(GV_ImageAngle, instance->i_imageangle)
INSTANCE_SETTER(SV_ImageAngle, instance->SetImageAngle(Builtin_Single(value)))
INSTANCE_GETTER(GV_ImageAlpha, instance->i_imagealpha)
INSTANCE_SETTER(SV_ImageAlpha, instance->i_imagealpha = Builtin_Single(value))
INSTANCE_GETTER(GV_ImageBlend, static_cast<double>(instance->i_imageblend))
INSTANCE_SETTER(SV_ImageBlend, instance->i_imageblend = static_cast<uint32_t>(Builtin_RoundedSingle(value)))
INSTANCE_GETTER(GV_ImageSpeed, instance->i_imagespeed)
INSTANCE_SETTER(SV_ImageSpeed, instance->i_imagespeed = Builtin_Single(value))
INSTANCE_GETTER(GV_MaskIndex, instance->i_maskindex)
INSTANCE_SETTER(SV_MaskIndex, instance->Set_MaskIndex(Builtin_RoundedSingle(value)))

// ---------------------------------------------------------------------------
// Path and timeline. The fields are kept and read back; following a path
// and running a timeline come with the paths and the timeline stage.

INSTANCE_GETTER(GV_PathIndex, instance->i_pathindex)
INSTANCE_GETTER(GV_PathPosition, instance->i_pathposition)
INSTANCE_SETTER(SV_PathPosition, instance->SetPathPosition(Builtin_Single(value)))
INSTANCE_GETTER(GV_PathPositionPrevious, instance->i_pathpositionprevious)
INSTANCE_SETTER(SV_PathPositionPrevious, instance->SetPathPositionPrevious(Builtin_Single(value)))
INSTANCE_GETTER(GV_PathSpeed, instance->i_pathspeed)
INSTANCE_SETTER(SV_PathSpeed, instance->SetPathSpeed(Builtin_Single(value)))
INSTANCE_GETTER(GV_PathScale, instance->i_pathscale)
INSTANCE_SETTER(SV_PathScale, instance->i_pathscale = Builtin_Single(value))
INSTANCE_GETTER(GV_PathOrientation, instance->i_pathorientation)
INSTANCE_SETTER(SV_PathOrientation, instance->i_pathorientation = Builtin_Single(value))
INSTANCE_GETTER(GV_PathEndAction, instance->i_pathend)
INSTANCE_SETTER(SV_PathEndAction, instance->i_pathend = Builtin_RoundedSingle(value))
INSTANCE_GETTER(GV_TimelineIndex, instance->i_timelineindex)
INSTANCE_SETTER(SV_TimelineIndex, instance->i_timelineindex = Builtin_RoundedSingle(value))
INSTANCE_GETTER(GV_TimelinePosition, instance->i_timelineposition)
INSTANCE_SETTER(SV_TimelinePosition, instance->i_timelineposition = Builtin_Single(value))
INSTANCE_GETTER(GV_TimelineSpeed, instance->i_timelinespeed)
INSTANCE_SETTER(SV_TimelineSpeed, instance->i_timelinespeed = Builtin_Single(value))
INSTANCE_GETTER(GV_TimelineRunning, instance->i_timelinerunning ? 1.0 : 0.0)
INSTANCE_SETTER(SV_TimelineRunning, instance->i_timelinerunning = Builtin_AboveZero(value))
INSTANCE_GETTER(GV_TimelineLoop, instance->i_timelineloop ? 1.0 : 0.0)
INSTANCE_SETTER(SV_TimelineLoop, instance->i_timelineloop = Builtin_AboveZero(value))

#undef INSTANCE_GETTER
#undef INSTANCE_SETTER

// ---------------------------------------------------------------------------
// Global values read through the instance block.

// The ds_map of the asynchronous event being dispatched, -1 otherwise.
bool GV_AsyncLoad(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, static_cast<double>(g_HTTP_AsyncLoad));
    return true;
}

int32_t g_Generic_EventData = -1;

bool GV_EventData(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, static_cast<double>(g_Generic_EventData));
    return true;
}

bool GV_GetDeltaTime(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, static_cast<double>(g_ZVL_DeltaTime));
    return true;
}

// Multisampling is never made available by the graphics device.
bool GV_GetDisplayAA(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, 0.0);
    return true;
}

bool GV_GetWebGLEnabled(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, 1.0);
    return true;
}

void InitInstanceVariables()
{
    Variable_BuiltIn_Add("x", GV_X, SV_X, true);
    Variable_BuiltIn_Add("y", GV_Y, SV_Y, true);
    Variable_BuiltIn_Add("xprevious", GV_XPrevious, SV_XPrevious, true);
    Variable_BuiltIn_Add("yprevious", GV_YPrevious, SV_YPrevious, true);
    Variable_BuiltIn_Add("xstart", GV_XStart, SV_XStart, true);
    Variable_BuiltIn_Add("ystart", GV_YStart, SV_YStart, true);
    Variable_BuiltIn_Add("hspeed", GV_Hspeed, SV_HSpeed, true);
    Variable_BuiltIn_Add("vspeed", GV_Vspeed, SV_VSpeed, true);
    Variable_BuiltIn_Add("direction", GV_Direction, SV_Direction, true);
    Variable_BuiltIn_Add("speed", GV_Speed, SV_Speed, true);
    Variable_BuiltIn_Add("friction", GV_Friction, SV_Friction, true);
    Variable_BuiltIn_Add("gravity", GV_Gravity, SV_Gravity, true);
    Variable_BuiltIn_Add("gravity_direction", GV_GravityDir, SV_GravityDir, true);

    Variable_BuiltIn_Add("object_index", GV_ObjectIndex, nullptr, false);
    Variable_BuiltIn_Add("id", GV_Id, nullptr, false);

    Variable_BuiltIn_Add("alarm", GV_Alarm, SV_Alarm, true);

    Variable_BuiltIn_Add("solid", GV_Solid, SV_Solid, true);
    Variable_BuiltIn_Add("visible", GV_Visible, SV_Visible, true);
    Variable_BuiltIn_Add("persistent", GV_Persistent, SV_Persistent, true);
    Variable_BuiltIn_Add("depth", GV_Depth, SV_Depth, true);

    Variable_BuiltIn_Add("bbox_left", GV_Bbl, nullptr, false);
    Variable_BuiltIn_Add("bbox_right", GV_Bbr, nullptr, false);
    Variable_BuiltIn_Add("bbox_top", GV_Bbt, nullptr, false);
    Variable_BuiltIn_Add("bbox_bottom", GV_Bbb, nullptr, false);

    Variable_BuiltIn_Add("sprite_index", GV_SpriteIndex, SV_SpriteIndex, true);
    Variable_BuiltIn_Add("image_index", GV_ImageIndex, SV_ImageIndex, true);
    Variable_BuiltIn_Add("image_single", GV_ImageSingle, SV_ImageSingle, true);

    Variable_BuiltIn_Add("image_number", GV_ImageNumber, nullptr, false);
    Variable_BuiltIn_Add("sprite_width", GV_SpriteWidth, nullptr, false);
    Variable_BuiltIn_Add("sprite_height", GV_SpriteHeight, nullptr, false);
    Variable_BuiltIn_Add("sprite_xoffset", GV_SpriteXOffset, nullptr, false);
    Variable_BuiltIn_Add("sprite_yoffset", GV_SpriteYOffset, nullptr, false);

    Variable_BuiltIn_Add("image_xscale", GV_ImageXScale, SV_ImageXScale, true);
    Variable_BuiltIn_Add("image_yscale", GV_ImageYScale, SV_ImageYScale, true);
    Variable_BuiltIn_Add("image_angle", GV_ImageAngle, SV_ImageAngle, true);
    Variable_BuiltIn_Add("image_alpha", GV_ImageAlpha, SV_ImageAlpha, true);
    Variable_BuiltIn_Add("image_blend", GV_ImageBlend, SV_ImageBlend, true);
    Variable_BuiltIn_Add("image_speed", GV_ImageSpeed, SV_ImageSpeed, true);
    Variable_BuiltIn_Add("mask_index", GV_MaskIndex, SV_MaskIndex, true);

    Variable_BuiltIn_Add("path_index", GV_PathIndex, nullptr, false);

    Variable_BuiltIn_Add("path_position", GV_PathPosition, SV_PathPosition, true);
    Variable_BuiltIn_Add("path_positionprevious", GV_PathPositionPrevious, SV_PathPositionPrevious, true);
    Variable_BuiltIn_Add("path_speed", GV_PathSpeed, SV_PathSpeed, true);
    Variable_BuiltIn_Add("path_scale", GV_PathScale, SV_PathScale, true);
    Variable_BuiltIn_Add("path_orientation", GV_PathOrientation, SV_PathOrientation, true);
    Variable_BuiltIn_Add("path_endaction", GV_PathEndAction, SV_PathEndAction, true);
    Variable_BuiltIn_Add("timeline_index", GV_TimelineIndex, SV_TimelineIndex, true);
    Variable_BuiltIn_Add("timeline_position", GV_TimelinePosition, SV_TimelinePosition, true);
    Variable_BuiltIn_Add("timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed, true);
    Variable_BuiltIn_Add("timeline_running", GV_TimelineRunning, SV_TimelineRunning, true);
    Variable_BuiltIn_Add("timeline_loop", GV_TimelineLoop, SV_TimelineLoop, true);

    Variable_BuiltIn_Add("async_load", GV_AsyncLoad, nullptr, false);
    Variable_BuiltIn_Add("event_data", GV_EventData, nullptr, false);
}

void InitInstanceDisplayVariables()
{
    Variable_BuiltIn_Add("display_aa", GV_GetDisplayAA, nullptr, false);
    Variable_BuiltIn_Add("delta_time", GV_GetDeltaTime, nullptr, false);
    Variable_BuiltIn_Add("webgl_enabled", GV_GetWebGLEnabled, nullptr, false);

    Variable_BuiltIn_Add("layer", GV_Layer, SV_Layer, true);
}
