// The resource area: the built-ins that inspect and change the game's
// resources by index (sprites, backgrounds, sounds, fonts, scripts, paths,
// timelines, objects, rooms) and the two look-ups of assets by name. The
// room built-ins live with the rooms (room/builtins_room.cpp), the script
// and timeline ones with their tables (code/builtins_script.h), the path
// ones with the paths (world/builtins_path.h), the sound ones with the
// legacy sound table (audio/builtins_sound_resource.h).
#include "runtime/builtins_resource.h"

#include "audio/builtins_sound_resource.h"
#include "code/asset_find.h"
#include "code/builtin_accessor.h"
#include "code/builtins_script.h"
#include "code/constant_table.h"
#include "code/function_table.h"
#include "draw/builtins_background.h"
#include "draw/builtins_font.h"
#include "draw/builtins_sprite.h"
#include "room/builtins_room.h"
#include "config/game_header.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/rvalue.h"
#include "world/builtins_object.h"
#include "world/builtins_path.h"

namespace {

// The asset's index by name in the order sprite, sound, object, audio
// sound, background, path, font, timeline, script, room, shader; else the
// value of a constant of that name; else -1.
void F_ResourceGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The name is fetched before the result is touched, so the look-up below works on the argument
    // as the caller gave it, whatever happens to the old result in between.
    const char* name = QXGetString(args, 0);
    // Code_Constant_Find is handed the result itself to fill in, so the old contents are released
    // here first. F_ResourceGetType has no such step because it answers through Builtin_SetReal.
    FREE_RValue(&result);
    // A null name is replaced so that the look-up is given a real string. The value that comes
    // back need not be an asset index: the name of a constant gives that constant's value, so a
    // result of 0 or more does not by itself prove that an asset of this name exists.
    // F_ResourceGetType consults asset look-ups only and keeps -1 for such a name.
    Code_Constant_Find(name != nullptr ? name : "", &result);
}

// The kind of the first look-up that knows the name, in its own order
// (objects first); -1 when none does.
void F_ResourceGetType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 0);
    // The look-ups in the table all receive this pointer in turn, so null is ruled out once here
    // and not at each call.
    if (name == nullptr) name = "";
    // Pairs a look-up with the number that scripts get back when it succeeds. The look-ups must
    // share the one signature, a name in and an index out with a negative value for not found,
    // because the loop calls them through the same pointer type.
    struct Kind {
        int (*find)(const char*);
        int type;
    };
    // The position in this table sets the precedence and the second member sets the answer, and
    // the two are independent: Script_Find comes ninth and answers 6, while Room_Find comes tenth
    // and answers 3. Reordering entries changes the answer only for names that more than one kind
    // knows. If a sprite and an object share a name, this gives 0 for the object, while
    // asset_get_index tries sprites first, so names need to be unique across kinds for the two
    // built-ins to speak of the same asset.
    static constexpr Kind kKinds[] = {
        {Object_Find, 0}, {Sprite_Find, 1}, {Sound_Find, 2},   {Audio_Find, 2},  {Background_Find, 4}, {Path_Find, 5},
        {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6}, {Room_Find, 3}, {Shader_Find, 10},
    };
    // Stands when the loop runs through the whole table without a match. It cannot be mistaken for
    // a kind, as the kinds in the table start at 0.
    int type = -1;
    for (const Kind& kind : kKinds) {
        // Index 0 is a valid asset, the first of its kind, so the test has to be >= 0; with > 0
        // the first sprite or object would go unrecognised. A font at index 0, for example, passes
        // the test at the seventh entry and gives 7. The loop stops there, and later look-ups are
        // not called.
        if (kind.find(name) >= 0) {
            type = kind.type;
            break;
        }
    }
    // The type goes back as a real like the other numeric answers, so a script compares it as an
    // ordinary number.
    Builtin_SetReal(&result, type);
}

}  // namespace

// The version of the game data picks the older or newer argument lists of
// the creation built-ins; the layer-based generation adds and drops a few.
void InitResourceFunctions()
{
    // Sprites
    Function_Add("sprite_name", F_SpriteName, 1, false);
    Function_Add("sprite_exists", F_SpriteExists, 1, false);
    // Shares its handler with sprite_name above. The other kinds repeat this pair of a short name
    // and a _get_name form, so a change to such a handler shows under both names.
    Function_Add("sprite_get_name", F_SpriteName, 1, false);
    Function_Add("sprite_get_number", F_SpriteGetNumber, 1, false);
    Function_Add("sprite_get_width", F_SpriteGetWidth, 1, false);
    Function_Add("sprite_get_height", F_SpriteGetHeight, 1, false);
    Function_Add("sprite_get_transparent", F_SpriteGetTransparent, 1, false);
    Function_Add("sprite_get_smooth", F_SpriteGetSmooth, 1, false);
    Function_Add("sprite_get_preload", F_SpriteGetPreload, 1, false);
    Function_Add("sprite_get_xoffset", F_SpriteGetXoffset, 1, false);
    Function_Add("sprite_get_yoffset", F_SpriteGetYoffset, 1, false);
    Function_Add("sprite_get_bbox_mode", F_SpriteGetBboxMode, 1, false);
    Function_Add("sprite_get_bbox_left", F_SpriteGetBboxLeft, 1, false);
    Function_Add("sprite_get_bbox_right", F_SpriteGetBboxRight, 1, false);
    Function_Add("sprite_get_bbox_top", F_SpriteGetBboxTop, 1, false);
    Function_Add("sprite_get_bbox_bottom", F_SpriteGetBboxBottom, 1, false);
    Function_Add("sprite_get_precise", F_SpriteGetPrecise, 1, false);
    Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, false);
    Function_Add("sprite_set_cache_size", F_SpriteSetCacheSize, 2, false);
    Function_Add("sprite_set_cache_size_ext", F_SpriteSetCacheSizeExt, 3, false);
    // A font built-in placed among the sprite ones. The table is filled in a fixed order, so it
    // stays here and does not move to the font block.
    Function_Add("font_set_cache_size", F_FontSetCacheSize, 2, false);
    Function_Add("sprite_get_tpe", F_SpriteGetTpe, 2, false);
    Function_Add("sprite_set_offset", F_SpriteSetOffset, 3, true);
    Function_Add("sprite_set_bbox_mode", F_SpriteSetBboxMode, 2, true);
    Function_Add("sprite_set_bbox", F_SpriteSetBbox, 5, true);
    Function_Add("sprite_set_precise", F_SpriteSetPrecise, 2, true);
    Function_Add("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, true);
    // This test and the one for < 800 below exclude each other, so exactly one of the two blocks
    // runs and a name found in both, such as sprite_add, is registered once. The handler is the
    // same in both cases; only the argument count differs, 6 here against 8 for older data. A
    // handler in these blocks therefore has to understand both argument lists, and a change to its
    // arguments has to be made to both counts.
    if (g_fileVersion >= 800) {
        Function_Add("sprite_add", F_SpriteAdd, 6, true);
        Function_Add("sprite_create_from_screen", F_SpriteCreateFromScreen, 8, true);
        // The one pair of names whose list is longer with newer data: sprite_add_from_screen takes
        // 7 arguments here and 5 below, sprite_add_from_surface 8 here and 6 below. The other
        // names shared by the two blocks lose two arguments.
        Function_Add("sprite_add_from_screen", F_SpriteAddFromScreen, 7, true);
        Function_Add("sprite_create_from_surface", F_SpriteCreateFromSurface, 9, true);
        Function_Add("sprite_add_from_surface", F_SpriteAddFromSurface, 8, true);
        // A replace form takes one argument more than the add form it belongs to, for the resource
        // to be replaced: 7 against 6 here, 9 against 8 for older data. The background, sound and
        // font built-ins follow the same rule.
        Function_Add("sprite_replace", F_SpriteReplace, 7, true);
        Function_Add("sprite_add_sprite", F_SpriteAddSprite, 1, true);
        Function_Add("sprite_replace_sprite", F_SpriteReplaceSprite, 2, true);
        Function_Add("sprite_save_strip", F_SpriteSaveStrip, 2, true);
    }
    if (g_fileVersion < 800) {
        Function_Add("sprite_add", F_SpriteAdd, 8, true);
        Function_Add("sprite_create_from_screen", F_SpriteCreateFromScreen, 10, true);
        Function_Add("sprite_add_from_screen", F_SpriteAddFromScreen, 5, true);
        Function_Add("sprite_create_from_surface", F_SpriteCreateFromSurface, 11, true);
        Function_Add("sprite_add_from_surface", F_SpriteAddFromSurface, 6, true);
        Function_Add("sprite_replace", F_SpriteReplace, 9, true);
        // The two _alpha names exist for data below 800 only. Newer data has sprite_add_sprite,
        // sprite_replace_sprite and sprite_save_strip in their place, so a script can count on one
        // set or the other but not on both.
        Function_Add("sprite_add_alpha", F_SpriteAddAlpha, 6, true);
        Function_Add("sprite_replace_alpha", F_SpriteReplaceAlpha, 7, true);
    }
    // From here on the version no longer matters for sprites. The newer block makes nine
    // registrations and the older one eight, so this entry and those after it come one place later
    // with newer data.
    Function_Add("sprite_delete", F_SpriteDelete, 1, true);
    Function_Add("sprite_duplicate", F_SpriteDuplicate, 1, true);
    Function_Add("sprite_assign", F_SpriteAssign, 2, true);
    Function_Add("sprite_merge", F_SpriteMerge, 2, true);
    Function_Add("sprite_save", F_SpriteSave, 3, true);
    Function_Add("sprite_prefetch", F_SpritePrefetch, 1, true);
    Function_Add("sprite_prefetch_multi", F_SpritePrefetchMulti, 1, true);
    Function_Add("sprite_flush", F_SpriteFlush, 1, true);
    Function_Add("sprite_flush_multi", F_SpriteFlushMulti, 1, true);
    // Present only for the layer-based generation. Elsewhere these three names are not registered
    // here at all, so g_isOrvex must already be set when this line is reached.
    if (g_isOrvex) {
        Function_Add("sprite_set_speed", F_SpriteSetSpeed, 3, true);
        Function_Add("sprite_get_speed_type", F_SpriteGetSpeedType, 1, true);
        Function_Add("sprite_get_speed", F_SpriteGetSpeed, 1, true);
    }
    // Backgrounds
    Function_Add("background_name", F_BackgroundName, 1, false);
    Function_Add("background_exists", F_BackgroundExists, 1, false);
    Function_Add("background_get_name", F_BackgroundName, 1, false);
    Function_Add("background_get_width", F_BackgroundGetWidth, 1, false);
    Function_Add("background_get_height", F_BackgroundGetHeight, 1, false);
    Function_Add("background_get_transparent", F_BackgroundGetTransparent, 1, false);
    Function_Add("background_get_smooth", F_BackgroundGetSmooth, 1, false);
    Function_Add("background_get_preload", F_BackgroundGetPreload, 1, false);
    Function_Add("background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, true);
    // The same scheme as for sprites, with one block for each side of version 800. Each name that
    // appears in both blocks takes exactly one argument fewer here: background_add has 3 against
    // 4, background_create_gradient 5 against 6.
    if (g_fileVersion >= 800) {
        Function_Add("background_create_color", F_BackgroundCreateColor, 3, true);
        // Both spellings lead to one handler and must carry the same argument count, so a change
        // to one line belongs in the other as well, in this block and in the one for older data.
        Function_Add("background_create_colour", F_BackgroundCreateColor, 3, true);
        Function_Add("background_replace", F_BackgroundReplace, 4, true);
        Function_Add("background_create_from_screen", F_BackgroundCreateFromScreen, 6, true);
        Function_Add("background_create_from_surface", F_BackgroundCreateFromSurface, 7, true);
        Function_Add("background_create_gradient", F_BackgroundCreateGradient, 5, true);
        Function_Add("background_add", F_BackgroundAdd, 3, true);
        Function_Add("background_add_background", F_BackgroundAddBackground, 1, true);
        Function_Add("background_replace_background", F_BackgroundReplaceBackground, 2, true);
    }
    if (g_fileVersion < 800) {
        Function_Add("background_create_color", F_BackgroundCreateColor, 4, true);
        Function_Add("background_create_colour", F_BackgroundCreateColor, 4, true);
        Function_Add("background_replace", F_BackgroundReplace, 5, true);
        Function_Add("background_create_from_screen", F_BackgroundCreateFromScreen, 7, true);
        Function_Add("background_create_from_surface", F_BackgroundCreateFromSurface, 8, true);
        Function_Add("background_create_gradient", F_BackgroundCreateGradient, 6, true);
        Function_Add("background_add", F_BackgroundAdd, 4, true);
        // Only older data gets the two _alpha names; newer data gets background_add_background and
        // background_replace_background. Both blocks make nine registrations, so the entries after
        // them keep their place whichever one ran.
        Function_Add("background_add_alpha", F_BackgroundAddAlpha, 2, true);
        Function_Add("background_replace_alpha", F_BackgroundReplaceAlpha, 3, true);
    }
    Function_Add("background_delete", F_BackgroundDelete, 1, true);
    Function_Add("background_duplicate", F_BackgroundDuplicate, 1, true);
    Function_Add("background_assign", F_BackgroundAssign, 2, true);
    Function_Add("background_save", F_BackgroundSave, 2, true);
    Function_Add("background_prefetch", F_BackgroundPrefetch, 1, true);
    Function_Add("background_prefetch_multi", F_BackgroundPrefetchMulti, 1, true);
    Function_Add("background_flush", F_BackgroundFlush, 1, true);
    Function_Add("background_flush_multi", F_BackgroundFlushMulti, 1, true);
    // Sounds
    Function_Add("sound_name", F_SoundName, 1, false);
    Function_Add("sound_exists", F_SoundExists, 1, false);
    Function_Add("sound_get_name", F_SoundName, 1, false);
    Function_Add("sound_get_kind", F_SoundGetKind, 1, false);
    Function_Add("sound_get_preload", F_SoundGetPreload, 1, false);
    Function_Add("sound_discard", F_SoundDiscard, 1, false);
    Function_Add("sound_restore", F_SoundRestore, 1, false);
    Function_Add("sound_add", F_SoundAdd, 3, true);
    Function_Add("sound_replace", F_SoundReplace, 4, true);
    Function_Add("sound_delete", F_SoundDelete, 1, true);
    // An audio name bound to the handler of sound_delete, so both names delete in the same way.
    Function_Add("audio_delete", F_SoundDelete, 1, true);
    // Fonts
    Function_Add("font_name", F_FontName, 1, false);
    Function_Add("font_exists", F_FontExists, 1, false);
    Function_Add("font_get_name", F_FontName, 1, false);
    Function_Add("font_get_fontname", F_FontGetFontname, 1, false);
    Function_Add("font_get_size", F_FontGetSize, 1, false);
    Function_Add("font_get_bold", F_FontGetBold, 1, false);
    Function_Add("font_get_italic", F_FontGetItalic, 1, false);
    Function_Add("font_get_first", F_FontGetFirst, 1, false);
    Function_Add("font_get_last", F_FontGetLast, 1, false);
    Function_Add("font_add_enable_aa", F_FontAddEnableAa, 1, true);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAa, 0, true);
    Function_Add("font_add", F_FontAdd, 6, true);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, true);
    // The plain and the _ext form take the same number of arguments but have separate handlers, so
    // the count cannot tell them apart and the two must not be merged on that ground. The replace
    // forms below add one argument to each.
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, true);
    Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, true);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, true);
    Function_Add("font_delete", F_FontDelete, 1, true);
    Function_Add("font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1, true);
    Function_Add("font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0, true);
    // Scripts
    Function_Add("script_name", F_ScriptName, 1, false);
    Function_Add("script_exists", F_ScriptExists, 1, false);
    Function_Add("script_get_name", F_ScriptName, 1, false);
    Function_Add("script_get_text", F_ScriptGetText, 1, false);
    // The count of -1 stands for a varying number of arguments: the script to run comes first and
    // whatever is to be passed on to it follows. The handler has to go by the argument count it
    // receives, not by a fixed one.
    Function_Add("script_execute", F_ScriptExecute, -1, false);
    // Paths
    Function_Add("path_name", F_PathName, 1, false);
    Function_Add("path_exists", F_PathExists, 1, false);
    Function_Add("path_get_name", F_PathName, 1, false);
    Function_Add("path_get_length", F_PathGetLength, 1, false);
    Function_Add("path_get_time", F_PathGetTime, 2, false);
    Function_Add("path_get_kind", F_PathGetKind, 1, false);
    Function_Add("path_get_closed", F_PathGetClosed, 1, false);
    Function_Add("path_get_precision", F_PathGetPrecision, 1, false);
    Function_Add("path_get_number", F_PathGetNumber, 1, false);
    Function_Add("path_get_point_x", F_PathGetPointX, 2, false);
    Function_Add("path_get_point_y", F_PathGetPointY, 2, false);
    Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2, false);
    Function_Add("path_get_x", F_PathGetX, 2, false);
    Function_Add("path_get_y", F_PathGetY, 2, false);
    Function_Add("path_get_speed", F_PathGetSpeed, 2, false);
    Function_Add("path_set_kind", F_PathSetKind, 2, true);
    Function_Add("path_set_closed", F_PathSetClosed, 2, true);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, true);
    Function_Add("path_add", F_PathAdd, 0, true);
    Function_Add("path_duplicate", F_PathDuplicate, 1, true);
    Function_Add("path_assign", F_PathAssign, 2, true);
    Function_Add("path_append", F_PathAppend, 2, true);
    Function_Add("path_delete", F_PathDelete, 1, true);
    Function_Add("path_add_point", F_PathAddPoint, 4, true);
    // Takes 5 arguments where path_add_point takes 4, since an insertion also needs the place in
    // the path. path_change_point has the same five for the same reason.
    Function_Add("path_insert_point", F_PathInsertPoint, 5, true);
    Function_Add("path_change_point", F_PathChangePoint, 5, true);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, true);
    Function_Add("path_clear_points", F_PathClearPoints, 1, true);
    Function_Add("path_reverse", F_PathReverse, 1, true);
    Function_Add("path_mirror", F_PathMirror, 1, true);
    Function_Add("path_flip", F_PathFlip, 1, true);
    Function_Add("path_rotate", F_PathRotate, 2, true);
    Function_Add("path_rescale", F_PathRescale, 3, true);
    Function_Add("path_shift", F_PathShift, 3, true);
    // Timelines
    Function_Add("timeline_name", F_TimelineName, 1, false);
    Function_Add("timeline_exists", F_TimelineExists, 1, false);
    Function_Add("timeline_get_name", F_TimelineName, 1, false);
    // Takes no arguments, like path_add and object_add: a new, empty resource is made first and
    // then filled by further calls, here by timeline_moment_add or timeline_moment_add_script.
    Function_Add("timeline_add", F_TimelineAdd, 0, true);
    Function_Add("timeline_delete", F_TimelineDelete, 1, true);
    Function_Add("timeline_moment_clear", F_TimelineMomentClear, 2, true);
    Function_Add("timeline_clear", F_TimelineClear, 1, true);
    Function_Add("timeline_moment_add", F_TimelineMomentAdd, 3, true);
    Function_Add("timeline_moment_add_script", F_TimelineMomentAddScript, 3, true);
    Function_Add("timeline_size", F_TimelineSize, 1, true);
    Function_Add("timeline_max_moment", F_TimelineMaxMoment, 1, true);
    // Objects
    Function_Add("object_name", F_ObjectName, 1, false);
    Function_Add("object_exists", F_ObjectExists, 1, false);
    Function_Add("object_get_name", F_ObjectName, 1, false);
    Function_Add("object_get_sprite", F_ObjectGetSprite, 1, false);
    Function_Add("object_get_solid", F_ObjectGetSolid, 1, false);
    Function_Add("object_get_visible", F_ObjectGetVisible, 1, false);
    // The depth pair is left out for the layer-based generation, the reverse of the sprite speed
    // built-ins above, which exist only there. Getter and setter stay under the one condition so
    // that a game has both or neither.
    if (!g_isOrvex) {
        Function_Add("object_get_depth", F_ObjectGetDepth, 1, false);
        Function_Add("object_set_depth", F_ObjectSetDepth, 2, true);
    }
    Function_Add("object_get_persistent", F_ObjectGetPersistent, 1, false);
    Function_Add("object_get_mask", F_ObjectGetMask, 1, false);
    Function_Add("object_get_parent", F_ObjectGetParent, 1, false);
    Function_Add("object_get_physics", F_ObjectGetPhysics, 1, false);
    Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, false);
    Function_Add("object_set_sprite", F_ObjectSetSprite, 2, true);
    Function_Add("object_set_solid", F_ObjectSetSolid, 2, true);
    Function_Add("object_set_visible", F_ObjectSetVisible, 2, true);
    Function_Add("object_set_persistent", F_ObjectSetPersistent, 2, true);
    Function_Add("object_set_mask", F_ObjectSetMask, 2, true);
    Function_Add("object_set_parent", F_ObjectSetParent, 2, true);
    Function_Add("object_set_collisions", F_ObjectSetCollisions, 2, true);
    Function_Add("object_add", F_ObjectAdd, 0, true);
    Function_Add("object_delete", F_ObjectDelete, 1, true);
    Function_Add("object_event_clear", F_ObjectEventClear, 3, true);
    Function_Add("object_event_add", F_ObjectEventAdd, 4, true);
    // The room built-ins are registered by their own module but have to be added at this point,
    // after the objects and before the asset look-ups, to keep the fixed order of the table.
    // Moving the call would shift the two entries that follow.
    InitRoomResourceFunctions();
    // Assets
    Function_Add("asset_get_index", F_ResourceGetIndex, 1, true);
    // Takes a name, not an index, like asset_get_index above it. Used together they turn a string
    // into an index and the kind that index belongs to, since equal indices occur in different
    // kinds.
    Function_Add("asset_get_type", F_ResourceGetType, 1, true);
}
