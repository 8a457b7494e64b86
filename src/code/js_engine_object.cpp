/*
 * Exposes the engine's registered functions, constants and built-in variables as properties of
 * script objects. JS_EngineObjectSetup walks the three tables once, so it picks up only what is
 * registered when it runs. isGlobalBuiltinVar divides the variables: those it accepts become
 * accessors on the engine object, the others become accessors on an instance passed to
 * JS_AddInstanceBuiltinProperties. Both paths wrap the raw getter and setter pointers in function
 * objects through JS_SetupBuiltinProperty. The global object and the scope head must exist before
 * the set-up runs.
 */
#include "code/js_engine_object.h"

#include <iterator>
#include <string_view>
#include <unordered_set>

#include "code/constant_table.h"
#include "code/function_table.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "value/rvalue.h"

namespace {

constexpr int kEnumerable = 1;

// The global built-in variables, in their documented order.
constexpr const char* kGlobalBuiltinVars[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load", "background_alpha",
    "background_blend", "background_color", "background_colour", "background_foreground", "background_height",
    "background_hspeed", "background_htiled", "background_index", "background_showcolor", "background_showcolour",
    "background_visible", "background_vspeed", "background_vtiled", "background_width", "background_x",
    "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width", "caption_health",
    "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
    "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode",
    "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number", "event_object",
    "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name", "game_save_id",
    "zelvane_version", "health", "instance_count", "instance_id", "keyboard_key", "keyboard_lastchar",
    "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y",
    "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null", "program_directory",
    "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent", "room_speed", "room_width",
    "score", "secure_mode", "show_health", "show_lives", "show_score", "temp_directory", "transition_color",
    "transition_kind", "transition_steps", "undefined", "view_angle", "view_current", "view_enabled",
    "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object", "view_surface_id", "view_camera",
    "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview", "view_xport", "view_xview",
    "view_yport", "view_yview"
};

// A getter or setter function object: no prototype, class name, property
// operations or native body; the accessor itself is its
// "[[Call_Cpp_Builtin]]" pointer property.
CScriptRef* NewAccessorFunction(PFUNC_BUILTIN_VAR accessor, int length)
{
    // The holder only serves this call; the function object is used through the returned pointer.
    RValue holder;
    holder.v64 = 0;
    holder.flags = 0;
    holder.kind = VALUE_UNSET;
    auto* fn = static_cast<CScriptRef*>(QXSetScriptRef(&holder));
    // The accessor is stored as an untyped pointer, so code that calls it has to cast it back to
    // PFUNC_BUILTIN_VAR.
    fn->Add("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(accessor), 0);
    fn->m_hasInstance = HasInstance;
    fn->m_construct = JS_StandardBuiltInObjectConstructor;
    fn->Add("length", length, 0);
    return fn;
}

// Slot id `id` of an accessor object becomes an accessor value holding fn.
void StoreAccessorHalf(QXObjectBase* accessor, int id, CScriptRef* fn)
{
    // Without a slot for this id the half is dropped silently and the accessor object stays as it
    // was.
    RValue* slot = JS_SlotValue(accessor, id);
    if (slot == nullptr) return;
    slot->pObj = fn;
    slot->flags = 0;
    slot->kind = VALUE_ACCESSOR;
    // The slot was written by hand, so the collector is told here that accessor now refers to fn.
    DeterminePotentialRoot(accessor, fn);
}

}  // namespace

bool isGlobalBuiltinVar(const char* name)
{
    // Built once, on the first call. The views point at string literals, which live as long as the
    // program, so no text is copied.
    static const std::unordered_set<std::string_view> names(std::begin(kGlobalBuiltinVars),
                                                            std::end(kGlobalBuiltinVars));
    // The null test has to come first, because making a string_view from a null pointer is
    // undefined. "argument0" is in the set and gives true; "x" is not, so it counts as an instance
    // variable.
    return name != nullptr && names.contains(name);
}

QXObjectBase* JS_SetupBuiltinProperty(PFUNC_BUILTIN_VAR getter, PFUNC_BUILTIN_VAR setter)
{
    // Two slots, matching ids 0 and 1. A variable without a setter gets no function in slot 1.
    QXObjectBase* accessor = QXObjectBase::Alloc(2, VALUE_UNSET, false);
    accessor->m_kind = OBJECT_KIND_ACCESSOR;
    if (getter != nullptr) StoreAccessorHalf(accessor, 0, NewAccessorFunction(getter, 0));
    if (setter != nullptr) StoreAccessorHalf(accessor, 1, NewAccessorFunction(setter, 1));
    return accessor;
}

void JS_AddInstanceBuiltinProperties(QXObjectBase* instance)
{
    for (int i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& v = builtin_variables[i];
        // The exact opposite of the test in JS_EngineObjectSetup, so a named variable ends up in
        // one of the two places and never in both. Change the two tests together.
        if (v.f_name == nullptr || isGlobalBuiltinVar(v.f_name)) continue;
        // Accessors are not shared between instances: each variable costs this instance an
        // accessor object and up to two function objects.
        instance->Add(v.f_name, JS_SetupBuiltinProperty(v.f_getroutine, v.f_setroutine), kEnumerable);
    }
}

void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JS_NewOrdinaryObject(&result);
}

void JS_EngineObjectSetup()
{
    // In the first set-up this runs before JS_ObjectSetup has stored the Object prototype, so the
    // engine object cannot have it at creation.
    QXObjectBase* zv = JS_NewOrdinaryObject(nullptr);
    g_pZVObject = zv;

    // Later definitions of a name replace earlier ones: a constant named
    // like a built-in function, and a variable accessor named like either.
    for (int i = 0; i < the_numb; ++i) {
        // The reference points into the table's block, which may move when Function_Add grows it,
        // so nothing may register a function during this loop.
        const RFunction& f = the_functions[i];
        // A record without a name can never be named by game code.
        if (f.name[0] == '\0') continue;
        // The function object is given the body the record holds now, so a Function_Replace has to
        // come before the set-up to be seen here.
        zv->Add(f.name, JS_NewBuiltinFunction(nullptr, f.routine, f.argCount), kEnumerable);
    }
    for (int i = 0; i < const_numb; ++i) {
        // A constant named "global" is left out because that name is given to the global object
        // itself below.
        if (const_names[i] == nullptr || std::string_view(const_names[i]) == "global") continue;
        zv->Add(const_names[i], const_values[i], kEnumerable);
    }
    for (int i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& v = builtin_variables[i];
        if (v.f_name == nullptr || !isGlobalBuiltinVar(v.f_name)) continue;
        zv->Add(v.f_name, JS_SetupBuiltinProperty(v.f_getroutine, v.f_setroutine), kEnumerable);
    }

    g_pGlobal->Add("zv", zv, kEnumerable);
    g_pGlobal->Add("global", g_pGlobal, kEnumerable);
    // A name not found at the scope head is looked up on the engine object next, and the null link
    // after it ends the chain.
    g_pScopeHead->m_pScopeLink = zv;
    zv->m_pScopeLink = nullptr;
}
