#include "code/builtin_variables.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "code/builtins_code_vars.h"
#include "physics/builtins_physics_vars.h"
#include "room/builtins_room_vars.h"
#include "runtime/builtins_global_vars.h"
#include "runtime/builtins_instance_vars.h"
#include "shell/builtins_os_vars.h"
#include "shell/message.h"
#include "value/hash_map.h"
#include "value/ref_string.h"

RVariableRoutine builtin_variables[kMaxBuiltinVariables];
int builtin_numb = 0;
int g_nStartGlobalVariables = 0;
CHashMap<const char*, int, 7>* g_builtinVarLookup = nullptr;

namespace {

// Owns the name map that g_builtinVarLookup points at.
std::unique_ptr<CHashMap<const char*, int, 7>> s_lookupOwner;

void FreeNames()
{
    for (RVariableRoutine& record : builtin_variables) {
        QXStrFree(record.f_name);
        record = RVariableRoutine{};
    }
    builtin_numb = 0;
}

}  // namespace

void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_VAR getter, PFUNC_BUILTIN_VAR setter, bool /*unused*/)
{
    if (builtin_numb >= kMaxBuiltinVariables) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (name == nullptr) return;
    if (g_builtinVarLookup == nullptr) {
        s_lookupOwner = std::make_unique<CHashMap<const char*, int, 7>>();
        g_builtinVarLookup = s_lookupOwner.get();
    }
    RVariableRoutine& record = builtin_variables[builtin_numb];
    QXStrFree(record.f_name);
    record.f_name = QXStrDup(name);
    record.f_getroutine = getter;
    record.f_setroutine = setter;
    record.f_canset = setter != nullptr;
    // The key is the record's own copy, so the map never points at a text
    // the caller may free.
    g_builtinVarLookup->Insert(record.f_name, builtin_numb);
    ++builtin_numb;
}

int Variable_BuiltIn_Find(const char* name)
{
    if (name == nullptr || g_builtinVarLookup == nullptr) return -1;
    int index = -1;
    return g_builtinVarLookup->FindValue(name, &index) ? index : -1;
}

const char* Variable_BuiltIn_Find_Name(int index)
{
    if (index < 0 || index >= builtin_numb || builtin_variables[index].f_name == nullptr)
        return "<unknown built-in variable>";
    return builtin_variables[index].f_name;
}

void INITIALIZE_Variable_BuiltIn()
{
    FINALIZE_Variable_BuiltIn();
    s_lookupOwner = std::make_unique<CHashMap<const char*, int, 7>>();
    g_builtinVarLookup = s_lookupOwner.get();
    InitLocalVariables();
    InitGlobalVariables();
}

void FINALIZE_Variable_BuiltIn()
{
    FreeNames();
    g_nStartGlobalVariables = 0;
    g_builtinVarLookup = nullptr;
    s_lookupOwner.reset();
}

void InitLocalVariables()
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

    Variable_BuiltIn_Add("phy_rotation", GV_PhysicsAngle, SV_PhysicsAngle, true);
    Variable_BuiltIn_Add("phy_position_x", GV_PhysicsPositionX, SV_PhysicsPositionX, true);
    Variable_BuiltIn_Add("phy_position_y", GV_PhysicsPositionY, SV_PhysicsPositionY, true);
    Variable_BuiltIn_Add("phy_angular_velocity", GV_PhysicsAngularVelocity, SV_PhysicsAngularVelocity, true);
    Variable_BuiltIn_Add("phy_linear_velocity_x", GV_PhysicsLinearVelocityX, SV_PhysicsLinearVelocityX, true);
    Variable_BuiltIn_Add("phy_linear_velocity_y", GV_PhysicsLinearVelocityY, SV_PhysicsLinearVelocityY, true);
    Variable_BuiltIn_Add("phy_speed_x", GV_PhysicsSpeedX, SV_PhysicsSpeedX, true);
    Variable_BuiltIn_Add("phy_speed_y", GV_PhysicsSpeedY, SV_PhysicsSpeedY, true);
    Variable_BuiltIn_Add("phy_angular_damping", GV_PhysicsAngularDamping, SV_PhysicsAngularDamping, true);
    Variable_BuiltIn_Add("phy_linear_damping", GV_PhysicsLinearDamping, SV_PhysicsLinearDamping, true);
    Variable_BuiltIn_Add("phy_bullet", GV_PhysicsBullet, SV_PhysicsBullet, true);
    Variable_BuiltIn_Add("phy_fixed_rotation", GV_PhysicsFixedRotation, SV_PhysicsFixedRotation, true);
    Variable_BuiltIn_Add("phy_active", GV_PhysicsActive, SV_PhysicsActive, true);

    Variable_BuiltIn_Add("phy_mass", GV_PhysicsMass, nullptr, false);
    Variable_BuiltIn_Add("phy_inertia", GV_PhysicsInertia, nullptr, false);
    Variable_BuiltIn_Add("phy_com_x", GV_PhysicsCOM_X, nullptr, false);
    Variable_BuiltIn_Add("phy_com_y", GV_PhysicsCOM_Y, nullptr, false);
    Variable_BuiltIn_Add("phy_speed", GV_PhysicsSpeed, nullptr, false);
    Variable_BuiltIn_Add("phy_dynamic", GV_PhysicsBodyDynamic, nullptr, false);
    Variable_BuiltIn_Add("phy_kinematic", GV_PhysicsBodyKinematic, nullptr, false);
    Variable_BuiltIn_Add("phy_sleeping", GV_PhysicsBodySleeping, nullptr, false);
    Variable_BuiltIn_Add("phy_position_xprevious", GV_PhysicsPositionXPrevious, nullptr, false);
    Variable_BuiltIn_Add("phy_position_yprevious", GV_PhysicsPositionYPrevious, nullptr, false);
    Variable_BuiltIn_Add("phy_collision_points", GV_PhysicsCollisionPointCount, nullptr, false);

    Variable_BuiltIn_Add("phy_collision_x", GV_PhysicsCollisionPositionX, nullptr, false);
    Variable_BuiltIn_Add("phy_collision_y", GV_PhysicsCollisionPositionY, nullptr, false);
    Variable_BuiltIn_Add("phy_col_normal_x", GV_PhysicsCollisionNormalX, nullptr, false);
    Variable_BuiltIn_Add("phy_col_normal_y", GV_PhysicsCollisionNormalY, nullptr, false);

    Variable_BuiltIn_Add("display_aa", GV_GetDisplayAA, nullptr, false);
    Variable_BuiltIn_Add("delta_time", GV_GetDeltaTime, nullptr, false);
    Variable_BuiltIn_Add("webgl_enabled", GV_GetWebGLEnabled, nullptr, false);

    Variable_BuiltIn_Add("layer", GV_Layer, SV_Layer, true);
}

void InitGlobalVariables()
{
    g_nStartGlobalVariables = builtin_numb;

    Variable_BuiltIn_Add("argument_relative", GV_ArgumentRelative, nullptr, false);
    Variable_BuiltIn_Add("argument", GV_Argument, SV_Argument, true);
    static const struct {
        const char* name;
        PFUNC_BUILTIN_VAR getter;
        PFUNC_BUILTIN_VAR setter;
    } kNumberedArguments[] = {
        {"argument0", GV_Argument0, SV_Argument0},    {"argument1", GV_Argument1, SV_Argument1},
        {"argument2", GV_Argument2, SV_Argument2},    {"argument3", GV_Argument3, SV_Argument3},
        {"argument4", GV_Argument4, SV_Argument4},    {"argument5", GV_Argument5, SV_Argument5},
        {"argument6", GV_Argument6, SV_Argument6},    {"argument7", GV_Argument7, SV_Argument7},
        {"argument8", GV_Argument8, SV_Argument8},    {"argument9", GV_Argument9, SV_Argument9},
        {"argument10", GV_Argument10, SV_Argument10}, {"argument11", GV_Argument11, SV_Argument11},
        {"argument12", GV_Argument12, SV_Argument12}, {"argument13", GV_Argument13, SV_Argument13},
        {"argument14", GV_Argument14, SV_Argument14}, {"argument15", GV_Argument15, SV_Argument15},
    };
    for (const auto& argument : kNumberedArguments)
        Variable_BuiltIn_Add(argument.name, argument.getter, argument.setter, true);

    Variable_BuiltIn_Add("argument_count", GV_ArgumentCount, nullptr, false);
    Variable_BuiltIn_Add("debug_mode", GV_DebugMode, nullptr, false);
    Variable_BuiltIn_Add("pointer_invalid", GV_PointerInvalid, nullptr, false);
    Variable_BuiltIn_Add("pointer_null", GV_PointerNull, nullptr, false);
    Variable_BuiltIn_Add("undefined", GV_Undefined, nullptr, false);

    Variable_BuiltIn_Add("room", GV_Room, SV_Room, true);

    Variable_BuiltIn_Add("room_first", GV_RoomFirst, nullptr, false);
    Variable_BuiltIn_Add("room_last", GV_RoomLast, nullptr, false);

    Variable_BuiltIn_Add("transition_kind", GV_TransitionKind, SV_TransitionKind, true);
    Variable_BuiltIn_Add("transition_steps", GV_TransitionSteps, SV_TransitionSteps, true);
    Variable_BuiltIn_Add("score", GV_Score, SV_Score, true);
    Variable_BuiltIn_Add("lives", GV_Lives, SV_Lives, true);
    Variable_BuiltIn_Add("health", GV_Health, SV_Health, true);

    Variable_BuiltIn_Add("game_id", GV_GameId, nullptr, false);
    Variable_BuiltIn_Add("game_guid", GV_GameGuId, nullptr, false);
    Variable_BuiltIn_Add("game_display_name", GV_GameDisplayName, nullptr, false);
    Variable_BuiltIn_Add("game_project_name", GV_GameProjectName, nullptr, false);
    Variable_BuiltIn_Add("game_save_id", GV_SaveDirectory, nullptr, false);
    Variable_BuiltIn_Add("working_directory", GV_WorkingDirectory, nullptr, false);
    Variable_BuiltIn_Add("temp_directory", GV_TempDirectory, nullptr, false);
    Variable_BuiltIn_Add("program_directory", GV_ProgramDirectory, nullptr, false);
    Variable_BuiltIn_Add("instance_count", GV_InstanceCount, nullptr, false);

    Variable_BuiltIn_Add("instance_id", GV_InstanceId, nullptr, false);

    Variable_BuiltIn_Add("room_width", GV_RoomWidth, SV_RoomWidth, true);
    Variable_BuiltIn_Add("room_height", GV_RoomHeight, SV_RoomHeight, true);
    Variable_BuiltIn_Add("room_caption", GV_RoomCaption, SV_RoomCaption, true);
    Variable_BuiltIn_Add("room_speed", GV_RoomSpeed, SV_RoomSpeed, true);
    Variable_BuiltIn_Add("room_persistent", GV_RoomPersistent, SV_RoomPersistent, true);
    Variable_BuiltIn_Add("background_color", GV_BackgroundColor, SV_BackgroundColor, true);
    Variable_BuiltIn_Add("background_showcolor", GV_BackgroundShowColor, SV_BackgroundShowColor, true);
    // The British spellings are aliases with ids of their own.
    Variable_BuiltIn_Add("background_colour", GV_BackgroundColor, SV_BackgroundColor, true);
    Variable_BuiltIn_Add("background_showcolour", GV_BackgroundShowColor, SV_BackgroundShowColor, true);

    Variable_BuiltIn_Add("background_visible", GV_BackgroundVisible, SV_BackgroundVisible, true);
    Variable_BuiltIn_Add("background_foreground", GV_BackgroundForeground, SV_BackgroundForeground, true);
    Variable_BuiltIn_Add("background_index", GV_BackgroundIndex, SV_BackgroundIndex, true);
    Variable_BuiltIn_Add("background_x", GV_BackgroundX, SV_BackgroundX, true);
    Variable_BuiltIn_Add("background_y", GV_BackgroundY, SV_BackgroundY, true);

    Variable_BuiltIn_Add("background_width", GV_BackgroundWidth, nullptr, false);
    Variable_BuiltIn_Add("background_height", GV_BackgroundHeight, nullptr, false);

    Variable_BuiltIn_Add("background_htiled", GV_BackgroundHTiled, SV_BackgroundHTiled, true);
    Variable_BuiltIn_Add("background_vtiled", GV_BackgroundVTiled, SV_BackgroundVTiled, true);
    Variable_BuiltIn_Add("background_xscale", GV_BackgroundXScale, SV_BackgroundXScale, true);
    Variable_BuiltIn_Add("background_yscale", GV_BackgroundYScale, SV_BackgroundYScale, true);
    Variable_BuiltIn_Add("background_hspeed", GV_BackgroundHSpeed, SV_BackgroundHSpeed, true);
    Variable_BuiltIn_Add("background_vspeed", GV_BackgroundVSpeed, SV_BackgroundVSpeed, true);
    Variable_BuiltIn_Add("background_blend", GV_BackgroundBlend, SV_BackgroundBlend, true);
    Variable_BuiltIn_Add("background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha, true);

    Variable_BuiltIn_Add("view_enabled", GV_ViewEnabled, SV_ViewEnabled, true);

    Variable_BuiltIn_Add("view_current", GV_ViewCurrent, nullptr, false);

    Variable_BuiltIn_Add("view_visible", GV_ViewVisible, SV_ViewVisible, true);
    Variable_BuiltIn_Add("view_xview", GV_ViewXview, SV_ViewXview, true);
    Variable_BuiltIn_Add("view_yview", GV_ViewYview, SV_ViewYview, true);
    Variable_BuiltIn_Add("view_wview", GV_ViewWview, SV_ViewWview, true);
    Variable_BuiltIn_Add("view_hview", GV_ViewHview, SV_ViewHview, true);
    Variable_BuiltIn_Add("view_xport", GV_ViewXport, SV_ViewXport, true);
    Variable_BuiltIn_Add("view_yport", GV_ViewYport, SV_ViewYport, true);
    Variable_BuiltIn_Add("view_wport", GV_ViewWport, SV_ViewWport, true);
    Variable_BuiltIn_Add("view_hport", GV_ViewHport, SV_ViewHport, true);
    Variable_BuiltIn_Add("view_angle", GV_ViewAngle, SV_ViewAngle, true);
    Variable_BuiltIn_Add("view_hborder", GV_ViewHBorder, SV_ViewHBorder, true);
    Variable_BuiltIn_Add("view_vborder", GV_ViewVBorder, SV_ViewVBorder, true);
    Variable_BuiltIn_Add("view_hspeed", GV_ViewHSpeed, SV_ViewHSpeed, true);
    Variable_BuiltIn_Add("view_vspeed", GV_ViewVspeed, SV_ViewVSpeed, true);
    Variable_BuiltIn_Add("view_object", GV_ViewObject, SV_ViewObject, true);
    Variable_BuiltIn_Add("view_surface_id", GV_ViewSurfaceID, SV_ViewSurfaceID, true);
    Variable_BuiltIn_Add("view_camera", GV_ViewCamera, SV_ViewCamera, true);

    Variable_BuiltIn_Add("mouse_x", GV_MouseX, nullptr, false);
    Variable_BuiltIn_Add("mouse_y", GV_MouseY, nullptr, false);

    Variable_BuiltIn_Add("mouse_button", GV_MouseButton, SV_MouseButton, true);
    Variable_BuiltIn_Add("mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton, true);
    Variable_BuiltIn_Add("keyboard_key", GV_KeyboardKey, SV_KeyboardKey, true);
    Variable_BuiltIn_Add("keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey, true);
    Variable_BuiltIn_Add("keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar, true);
    Variable_BuiltIn_Add("keyboard_string", GV_KeyboardString, SV_KeyboardString, true);
    Variable_BuiltIn_Add("cursor_sprite", GV_CursorSprite, SV_CursorSprite, true);
    Variable_BuiltIn_Add("show_score", GV_ShowScore, SV_ShowScore, true);
    Variable_BuiltIn_Add("show_lives", GV_ShowLives, SV_ShowLives, true);
    Variable_BuiltIn_Add("show_health", GV_ShowHealth, SV_ShowHealth, true);
    Variable_BuiltIn_Add("caption_score", GV_CaptionScore, SV_CaptionScore, true);
    Variable_BuiltIn_Add("caption_lives", GV_CaptionLives, SV_CaptionLives, true);
    Variable_BuiltIn_Add("caption_health", GV_CaptionHealth, SV_CaptionHealth, true);

    Variable_BuiltIn_Add("fps", GV_Fps, nullptr, false);
    Variable_BuiltIn_Add("fps_real", GV_FpsReal, nullptr, false);
    Variable_BuiltIn_Add("current_time", GV_CurrentTime, nullptr, false);
    Variable_BuiltIn_Add("current_year", GV_CurrentYear, nullptr, false);
    Variable_BuiltIn_Add("current_month", GV_CurrentMonth, nullptr, false);
    Variable_BuiltIn_Add("current_day", GV_CurrentDay, nullptr, false);
    Variable_BuiltIn_Add("current_weekday", GV_CurrentWeekday, nullptr, false);
    Variable_BuiltIn_Add("current_hour", GV_CurrentHour, nullptr, false);
    Variable_BuiltIn_Add("current_minute", GV_CurrentMinute, nullptr, false);
    Variable_BuiltIn_Add("current_second", GV_CurrentSecond, nullptr, false);
    Variable_BuiltIn_Add("event_type", GV_EventType, nullptr, false);
    Variable_BuiltIn_Add("event_number", GV_EventNumber, nullptr, false);
    Variable_BuiltIn_Add("event_object", GV_EventObject, nullptr, false);
    Variable_BuiltIn_Add("event_action", GV_EventAction, nullptr, false);
    Variable_BuiltIn_Add("secure_mode", GV_SecureMode, nullptr, false);

    Variable_BuiltIn_Add("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred, true);
    Variable_BuiltIn_Add("error_last", GV_ErrorLast, SV_ErrorLast, true);

    Variable_BuiltIn_Add("application_surface", GV_ApplicationSurface, nullptr, false);

    Variable_BuiltIn_Add("font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize, true);

    InitQuixBuiltInVariables();
}

void CreateNameFile()
{
    std::FILE* file = std::fopen("vnames.txt", "wt");
    if (file == nullptr) return;
    for (int i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& record = builtin_variables[i];
        std::fprintf(file, record.f_canset ? "%s\n" : "%s*\n", record.f_name != nullptr ? record.f_name : "");
    }
    std::fclose(file);
}
