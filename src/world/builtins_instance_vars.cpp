#include "world/builtins_instance_vars.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "draw/sprite.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "world/instance_change.h"
#include "config/frame_clock.h"
#include "value/array_class.h"
#include "world/instance.h"

int32_t g_Generic_EventData = -1;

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

// Accessor bodies: each works on self when it is an instance and answers
// false otherwise.
#define INSTANCE_GET(expression)                          \
    [](CInstance* self, int, RValue* result) {            \
        CInstance* instance = AsInstance(self);           \
        if (instance == nullptr) return false;            \
        Builtin_SetReal(result, (expression));            \
        return true;                                      \
    }
#define INSTANCE_SET(statement)                           \
    [](CInstance* self, int, RValue* value) {             \
        CInstance* instance = AsInstance(self);           \
        if (instance == nullptr) return false;            \
        statement;                                        \
        return true;                                      \
    }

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

// The bounding box, recomputed first when it is out of date.
const CInstanceBox* CurrentBox(CInstance* instance)
{
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    return &instance->i_bbox;
}

// -1 while the image animates; a NaN speed counts as still.
double ImageSingle(const CInstance* instance)
{
    return instance->i_imagespeed != 0.0f && !std::isnan(instance->i_imagespeed)
               ? -1.0
               : static_cast<double>(instance->i_imageindex);
}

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

// A size or origin of the instance's sprite, scaled; 0 without a sprite.
double SpriteMeasure(const CInstance* instance, int32_t CSprite::*field, float scale)
{
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    return sprite == nullptr ? 0.0 : static_cast<float>(sprite->*field) * scale;
}

// Position and velocity writes go through the instance's setters, so that
// the box and the other form of the velocity follow. The path and timeline
// fields are kept and read back; following a path and running a timeline
// come with the paths and the timeline stage.
const BuiltinVariableSpec kInstanceVariables[] = {
    {"x", INSTANCE_GET(instance->i_x), INSTANCE_SET(instance->SetPosition(Builtin_Single(value), instance->i_y))},
    {"y", INSTANCE_GET(instance->i_y), INSTANCE_SET(instance->SetPosition(instance->i_x, Builtin_Single(value)))},
    {"xprevious", INSTANCE_GET(instance->i_xprevious), INSTANCE_SET(instance->i_xprevious = Builtin_Single(value))},
    {"yprevious", INSTANCE_GET(instance->i_yprevious), INSTANCE_SET(instance->i_yprevious = Builtin_Single(value))},
    {"xstart", INSTANCE_GET(instance->i_xstart), INSTANCE_SET(instance->i_xstart = Builtin_Single(value))},
    {"ystart", INSTANCE_GET(instance->i_ystart), INSTANCE_SET(instance->i_ystart = Builtin_Single(value))},
    {"hspeed", INSTANCE_GET(instance->i_hspeed), INSTANCE_SET(instance->SetHspeed(Builtin_Single(value)))},
    {"vspeed", INSTANCE_GET(instance->i_vspeed), INSTANCE_SET(instance->SetVspeed(Builtin_Single(value)))},
    {"direction", INSTANCE_GET(instance->i_direction), INSTANCE_SET(instance->SetDirection(Builtin_Single(value)))},
    {"speed", INSTANCE_GET(instance->i_speed), INSTANCE_SET(instance->SetSpeed(Builtin_Single(value)))},
    {"friction", INSTANCE_GET(instance->i_friction), INSTANCE_SET(instance->i_friction = Builtin_Single(value))},
    {"gravity", INSTANCE_GET(instance->i_gravity), INSTANCE_SET(instance->i_gravity = Builtin_Single(value))},
    {"gravity_direction", INSTANCE_GET(instance->i_gravitydir),
     INSTANCE_SET(instance->i_gravitydir = Builtin_Single(value))},

    {"object_index", INSTANCE_GET(instance->i_objindex), nullptr},
    {"id", INSTANCE_GET(instance->i_id), nullptr},

    {"alarm", GV_Alarm, SV_Alarm},

    {"solid", INSTANCE_GET(instance->i_solid ? 1.0 : 0.0), INSTANCE_SET(instance->i_solid = Builtin_NotZero(value))},
    {"visible", INSTANCE_GET(instance->i_visible ? 1.0 : 0.0),
     INSTANCE_SET(instance->i_visible = Builtin_NotZero(value))},
    {"persistent", INSTANCE_GET(instance->i_persistent ? 1.0 : 0.0),
     INSTANCE_SET(instance->i_persistent = Builtin_NotZero(value))},
    {"depth", INSTANCE_GET(instance->i_depth), SV_Depth},

    {"bbox_left", INSTANCE_GET(CurrentBox(instance)->left), nullptr},
    {"bbox_right", INSTANCE_GET(CurrentBox(instance)->right), nullptr},
    {"bbox_top", INSTANCE_GET(CurrentBox(instance)->top), nullptr},
    {"bbox_bottom", INSTANCE_GET(CurrentBox(instance)->bottom), nullptr},

    {"sprite_index", INSTANCE_GET(instance->i_spriteindex),
     INSTANCE_SET(instance->SetSpriteIndex(INT32_RValue(value)))},
    {"image_index", INSTANCE_GET(instance->i_imageindex), INSTANCE_SET(instance->i_imageindex = Builtin_Single(value))},
    {"image_single", INSTANCE_GET(ImageSingle(instance)), SV_ImageSingle},

    {"image_number", INSTANCE_GET(instance->GetImageNumber()), nullptr},
    {"sprite_width", INSTANCE_GET(SpriteMeasure(instance, &CSprite::m_width, instance->i_imagescalex)), nullptr},
    {"sprite_height", INSTANCE_GET(SpriteMeasure(instance, &CSprite::m_height, instance->i_imagescaley)), nullptr},
    {"sprite_xoffset", INSTANCE_GET(SpriteMeasure(instance, &CSprite::m_xorigin, instance->i_imagescalex)), nullptr},
    {"sprite_yoffset", INSTANCE_GET(SpriteMeasure(instance, &CSprite::m_yorigin, instance->i_imagescaley)), nullptr},

    {"image_xscale", INSTANCE_GET(instance->i_imagescalex),
     INSTANCE_SET(instance->SetImageScaleX(Builtin_Single(value)))},
    {"image_yscale", INSTANCE_GET(instance->i_imagescaley),
     INSTANCE_SET(instance->SetImageScaleY(Builtin_Single(value)))},
    {"image_angle", INSTANCE_GET(instance->i_imageangle), INSTANCE_SET(instance->SetImageAngle(Builtin_Single(value)))},
    {"image_alpha", INSTANCE_GET(instance->i_imagealpha), INSTANCE_SET(instance->i_imagealpha = Builtin_Single(value))},
    {"image_blend", INSTANCE_GET(static_cast<double>(instance->i_imageblend)),
     INSTANCE_SET(instance->i_imageblend = static_cast<uint32_t>(Builtin_RoundedSingle(value)))},
    {"image_speed", INSTANCE_GET(instance->i_imagespeed), INSTANCE_SET(instance->i_imagespeed = Builtin_Single(value))},
    {"mask_index", INSTANCE_GET(instance->i_maskindex),
     INSTANCE_SET(instance->Set_MaskIndex(Builtin_RoundedSingle(value)))},

    {"path_index", INSTANCE_GET(instance->i_pathindex), nullptr},

    {"path_position", INSTANCE_GET(instance->i_pathposition),
     INSTANCE_SET(instance->SetPathPosition(Builtin_Single(value)))},
    {"path_positionprevious", INSTANCE_GET(instance->i_pathpositionprevious),
     INSTANCE_SET(instance->SetPathPositionPrevious(Builtin_Single(value)))},
    {"path_speed", INSTANCE_GET(instance->i_pathspeed), INSTANCE_SET(instance->SetPathSpeed(Builtin_Single(value)))},
    {"path_scale", INSTANCE_GET(instance->i_pathscale), INSTANCE_SET(instance->i_pathscale = Builtin_Single(value))},
    {"path_orientation", INSTANCE_GET(instance->i_pathorientation),
     INSTANCE_SET(instance->i_pathorientation = Builtin_Single(value))},
    {"path_endaction", INSTANCE_GET(instance->i_pathend),
     INSTANCE_SET(instance->i_pathend = Builtin_RoundedSingle(value))},
    {"timeline_index", INSTANCE_GET(instance->i_timelineindex),
     INSTANCE_SET(instance->i_timelineindex = Builtin_RoundedSingle(value))},
    {"timeline_position", INSTANCE_GET(instance->i_timelineposition),
     INSTANCE_SET(instance->i_timelineposition = Builtin_Single(value))},
    {"timeline_speed", INSTANCE_GET(instance->i_timelinespeed),
     INSTANCE_SET(instance->i_timelinespeed = Builtin_Single(value))},
    {"timeline_running", INSTANCE_GET(instance->i_timelinerunning ? 1.0 : 0.0),
     INSTANCE_SET(instance->i_timelinerunning = Builtin_AboveZero(value))},
    {"timeline_loop", INSTANCE_GET(instance->i_timelineloop ? 1.0 : 0.0),
     INSTANCE_SET(instance->i_timelineloop = Builtin_AboveZero(value))},
};

// A global value read through the instance block: the event's payload.
const BuiltinVariableSpec kEventDataVariables[] = {
    {"event_data", BUILTIN_REAL_GETTER(static_cast<double>(g_Generic_EventData)), nullptr},
};

// Multisampling is never made available by the graphics device.
const BuiltinVariableSpec kInstanceDisplayVariables[] = {
    {"display_aa", BUILTIN_REAL_GETTER(0.0), nullptr},
    {"delta_time", BUILTIN_REAL_GETTER(static_cast<double>(g_ZVL_DeltaTime)), nullptr},
    {"webgl_enabled", BUILTIN_REAL_GETTER(1.0), nullptr},

    {"layer", GV_Layer, SV_Layer},
};

#undef INSTANCE_GET
#undef INSTANCE_SET

}  // namespace

void InitInstanceVariables() { Variable_BuiltIn_AddTable(kInstanceVariables); }

void InitEventDataVariable() { Variable_BuiltIn_AddTable(kEventDataVariables); }

void InitInstanceDisplayVariables() { Variable_BuiltIn_AddTable(kInstanceDisplayVariables); }
