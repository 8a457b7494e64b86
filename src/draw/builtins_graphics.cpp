// The graphics area's registration, and the bodies of the names whose
// subsystem is not built yet.
#include "draw/builtins_graphics.h"

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "draw/builtins_background.h"
#include "draw/builtins_sprite_draw.h"

namespace {

// Display and window: the desktop shell.
FUNCTION_NOT_AVAILABLE(F_DisplayGetWidth, "display_get_width")
FUNCTION_NOT_AVAILABLE(F_DisplayGetHeight, "display_get_height")
FUNCTION_NOT_AVAILABLE(F_DisplayGetColordepth, "display_get_colordepth")
FUNCTION_NOT_AVAILABLE(F_DisplayGetFrequency, "display_get_frequency")
FUNCTION_NOT_AVAILABLE(F_DisplayGetOrientation, "display_get_orientation")
FUNCTION_NOT_AVAILABLE(F_DisplaySetSize, "display_set_size")
FUNCTION_NOT_AVAILABLE(F_DisplaySetColordepth, "display_set_colordepth")
FUNCTION_NOT_AVAILABLE(F_DisplaySetFrequency, "display_set_frequency")
FUNCTION_NOT_AVAILABLE(F_DisplaySetAll, "display_set_all")
FUNCTION_NOT_AVAILABLE(F_DisplayTestAll, "display_test_all")
FUNCTION_NOT_AVAILABLE(F_DisplayReset, "display_reset")
FUNCTION_NOT_AVAILABLE(F_DisplayMouseGetX, "display_mouse_get_x")
FUNCTION_NOT_AVAILABLE(F_DisplayMouseGetY, "display_mouse_get_y")
FUNCTION_NOT_AVAILABLE(F_DisplayMouseSet, "display_mouse_set")
FUNCTION_NOT_AVAILABLE(F_DrawEnableDrawevent, "draw_enable_drawevent")
FUNCTION_NOT_AVAILABLE(F_DisplayGetWindowsVertexBufferMethod, "display_get_windows_vertex_buffer_method")
FUNCTION_NOT_AVAILABLE(F_DisplayGetWindowsAlternateSync, "display_get_windows_alternate_sync")
FUNCTION_NOT_AVAILABLE(F_DisplaySetWindowsVertexBufferMethod, "display_set_windows_vertex_buffer_method")
FUNCTION_NOT_AVAILABLE(F_DisplaySetWindowsAlternateSync, "display_set_windows_alternate_sync")
FUNCTION_NOT_AVAILABLE(F_DisplaySetUiVisibility, "display_set_ui_visibility")
FUNCTION_NOT_AVAILABLE(F_DisplaySetTimingMethod, "display_set_timing_method")
FUNCTION_NOT_AVAILABLE(F_DisplayGetTimingMethod, "display_get_timing_method")
FUNCTION_NOT_AVAILABLE(F_DisplaySetSleepMargin, "display_set_sleep_margin")
FUNCTION_NOT_AVAILABLE(F_DisplayGetSleepMargin, "display_get_sleep_margin")
FUNCTION_NOT_AVAILABLE(F_WindowSetVisible, "window_set_visible")
FUNCTION_NOT_AVAILABLE(F_WindowGetVisible, "window_get_visible")
FUNCTION_NOT_AVAILABLE(F_WindowSetFullscreen, "window_set_fullscreen")
FUNCTION_NOT_AVAILABLE(F_WindowGetFullscreen, "window_get_fullscreen")
FUNCTION_NOT_AVAILABLE(F_WindowSetShowborder, "window_set_showborder")
FUNCTION_NOT_AVAILABLE(F_WindowGetShowborder, "window_get_showborder")
FUNCTION_NOT_AVAILABLE(F_WindowSetShowicons, "window_set_showicons")
FUNCTION_NOT_AVAILABLE(F_WindowGetShowicons, "window_get_showicons")
FUNCTION_NOT_AVAILABLE(F_WindowSetStayontop, "window_set_stayontop")
FUNCTION_NOT_AVAILABLE(F_WindowGetStayontop, "window_get_stayontop")
FUNCTION_NOT_AVAILABLE(F_WindowSetSizeable, "window_set_sizeable")
FUNCTION_NOT_AVAILABLE(F_WindowGetSizeable, "window_get_sizeable")
FUNCTION_NOT_AVAILABLE(F_WindowSetCaption, "window_set_caption")
FUNCTION_NOT_AVAILABLE(F_WindowGetCaption, "window_get_caption")
FUNCTION_NOT_AVAILABLE(F_WindowSetCursor, "window_set_cursor")
FUNCTION_NOT_AVAILABLE(F_WindowGetCursor, "window_get_cursor")
FUNCTION_NOT_AVAILABLE(F_WindowSetColour, "window_set_colour")
FUNCTION_NOT_AVAILABLE(F_WindowGetColour, "window_get_colour")
FUNCTION_NOT_AVAILABLE(F_WindowSetMinWidth, "window_set_min_width")
FUNCTION_NOT_AVAILABLE(F_WindowSetMaxWidth, "window_set_max_width")
FUNCTION_NOT_AVAILABLE(F_WindowSetMinHeight, "window_set_min_height")
FUNCTION_NOT_AVAILABLE(F_WindowSetMaxHeight, "window_set_max_height")
FUNCTION_NOT_AVAILABLE(F_WindowSetPosition, "window_set_position")
FUNCTION_NOT_AVAILABLE(F_WindowSetSize, "window_set_size")
FUNCTION_NOT_AVAILABLE(F_WindowSetRectangle, "window_set_rectangle")
FUNCTION_NOT_AVAILABLE(F_WindowCenter, "window_center")
FUNCTION_NOT_AVAILABLE(F_WindowDefault, "window_default")
FUNCTION_NOT_AVAILABLE(F_WindowGetX, "window_get_x")
FUNCTION_NOT_AVAILABLE(F_WindowGetY, "window_get_y")
FUNCTION_NOT_AVAILABLE(F_WindowGetWidth, "window_get_width")
FUNCTION_NOT_AVAILABLE(F_WindowGetHeight, "window_get_height")
FUNCTION_NOT_AVAILABLE(F_WindowGetVisibleRects, "window_get_visible_rects")
FUNCTION_NOT_AVAILABLE(F_WindowMouseGetX, "window_mouse_get_x")
FUNCTION_NOT_AVAILABLE(F_WindowMouseGetY, "window_mouse_get_y")
FUNCTION_NOT_AVAILABLE(F_WindowMouseSet, "window_mouse_set")
FUNCTION_NOT_AVAILABLE(F_WindowViewMouseGetX, "window_view_mouse_get_x")
FUNCTION_NOT_AVAILABLE(F_WindowViewMouseGetY, "window_view_mouse_get_y")
FUNCTION_NOT_AVAILABLE(F_WindowViewMouseSet, "window_view_mouse_set")
FUNCTION_NOT_AVAILABLE(F_WindowViewsMouseGetX, "window_views_mouse_get_x")
FUNCTION_NOT_AVAILABLE(F_WindowViewsMouseGetY, "window_views_mouse_get_y")
FUNCTION_NOT_AVAILABLE(F_WindowViewsMouseSet, "window_views_mouse_set")

// Paths are not loaded yet.
FUNCTION_NOT_AVAILABLE(F_DrawPath, "draw_path")

// Texture handles and settings.
FUNCTION_NOT_AVAILABLE(F_SpriteGetUvs, "sprite_get_uvs")
FUNCTION_NOT_AVAILABLE(F_BackgroundGetUvs, "background_get_uvs")
FUNCTION_NOT_AVAILABLE(F_FontGetUvs, "font_get_uvs")
FUNCTION_NOT_AVAILABLE(F_SpriteGetTexture, "sprite_get_texture")
FUNCTION_NOT_AVAILABLE(F_BackgroundGetTexture, "background_get_texture")
FUNCTION_NOT_AVAILABLE(F_FontGetTexture, "font_get_texture")
FUNCTION_NOT_AVAILABLE(F_TextureExists, "texture_exists")
FUNCTION_NOT_AVAILABLE(F_TextureSetInterpolation, "texture_set_interpolation")
FUNCTION_NOT_AVAILABLE(F_TextureSetInterpolationExt, "texture_set_interpolation_ext")
FUNCTION_NOT_AVAILABLE(F_TextureSetBlending, "texture_set_blending")
FUNCTION_NOT_AVAILABLE(F_TextureSetRepeat, "texture_set_repeat")
FUNCTION_NOT_AVAILABLE(F_TextureSetRepeatExt, "texture_set_repeat_ext")
FUNCTION_NOT_AVAILABLE(F_TextureGetWidth, "texture_get_width")
FUNCTION_NOT_AVAILABLE(F_TextureGetHeight, "texture_get_height")
FUNCTION_NOT_AVAILABLE(F_TexturePreload, "texture_preload")
FUNCTION_NOT_AVAILABLE(F_TextureSetPriority, "texture_set_priority")
FUNCTION_NOT_AVAILABLE(F_TextureGlobalScale, "texture_global_scale")
FUNCTION_NOT_AVAILABLE(F_TextureGetUvs, "texture_get_uvs")

// Text.
FUNCTION_NOT_AVAILABLE(F_DrawSetFont, "draw_set_font")
FUNCTION_NOT_AVAILABLE(F_DrawSetHalign, "draw_set_halign")
FUNCTION_NOT_AVAILABLE(F_DrawSetValign, "draw_set_valign")
FUNCTION_NOT_AVAILABLE(F_StringWidth, "string_width")
FUNCTION_NOT_AVAILABLE(F_StringHeight, "string_height")
FUNCTION_NOT_AVAILABLE(F_StringWidthExt, "string_width_ext")
FUNCTION_NOT_AVAILABLE(F_StringHeightExt, "string_height_ext")
FUNCTION_NOT_AVAILABLE(F_DrawText, "draw_text")
FUNCTION_NOT_AVAILABLE(F_DrawTextExt, "draw_text_ext")
FUNCTION_NOT_AVAILABLE(F_DrawTextTransformed, "draw_text_transformed")
FUNCTION_NOT_AVAILABLE(F_DrawTextExtTransformed, "draw_text_ext_transformed")
FUNCTION_NOT_AVAILABLE(F_DrawTextColour, "draw_text_colour")
FUNCTION_NOT_AVAILABLE(F_DrawTextTransformedColour, "draw_text_transformed_colour")
FUNCTION_NOT_AVAILABLE(F_DrawTextExtColour, "draw_text_ext_colour")
FUNCTION_NOT_AVAILABLE(F_DrawTextExtTransformedColour, "draw_text_ext_transformed_colour")

// Vector shapes.
FUNCTION_NOT_AVAILABLE(F_CollisionShape, "collision_shape")
FUNCTION_NOT_AVAILABLE(F_DrawShape, "draw_shape")
FUNCTION_NOT_AVAILABLE(F_DrawShapeString, "draw_shape_string")

// Shader corner ids, legacy tiles, surfaces.
FUNCTION_NOT_AVAILABLE(F_ShaderEnableCornerId, "shader_enable_corner_id")
FUNCTION_NOT_AVAILABLE(F_TileGetX, "tile_get_x")
FUNCTION_NOT_AVAILABLE(F_TileGetY, "tile_get_y")
FUNCTION_NOT_AVAILABLE(F_TileGetLeft, "tile_get_left")
FUNCTION_NOT_AVAILABLE(F_TileGetTop, "tile_get_top")
FUNCTION_NOT_AVAILABLE(F_TileGetWidth, "tile_get_width")
FUNCTION_NOT_AVAILABLE(F_TileGetHeight, "tile_get_height")
FUNCTION_NOT_AVAILABLE(F_TileGetDepth, "tile_get_depth")
FUNCTION_NOT_AVAILABLE(F_TileGetVisible, "tile_get_visible")
FUNCTION_NOT_AVAILABLE(F_TileGetXscale, "tile_get_xscale")
FUNCTION_NOT_AVAILABLE(F_TileGetYscale, "tile_get_yscale")
FUNCTION_NOT_AVAILABLE(F_TileGetBlend, "tile_get_blend")
FUNCTION_NOT_AVAILABLE(F_TileGetAlpha, "tile_get_alpha")
FUNCTION_NOT_AVAILABLE(F_TileGetBackground, "tile_get_background")
FUNCTION_NOT_AVAILABLE(F_TileSetVisible, "tile_set_visible")
FUNCTION_NOT_AVAILABLE(F_TileSetBackground, "tile_set_background")
FUNCTION_NOT_AVAILABLE(F_TileSetRegion, "tile_set_region")
FUNCTION_NOT_AVAILABLE(F_TileSetPosition, "tile_set_position")
FUNCTION_NOT_AVAILABLE(F_TileSetDepth, "tile_set_depth")
FUNCTION_NOT_AVAILABLE(F_TileSetScale, "tile_set_scale")
FUNCTION_NOT_AVAILABLE(F_TileSetBlend, "tile_set_blend")
FUNCTION_NOT_AVAILABLE(F_TileSetAlpha, "tile_set_alpha")
FUNCTION_NOT_AVAILABLE(F_TileGetCount, "tile_get_count")
FUNCTION_NOT_AVAILABLE(F_TileGetId, "tile_get_id")
FUNCTION_NOT_AVAILABLE(F_TileGetIds, "tile_get_ids")
FUNCTION_NOT_AVAILABLE(F_TileGetIdsAtDepth, "tile_get_ids_at_depth")
FUNCTION_NOT_AVAILABLE(F_TileAdd, "tile_add")
FUNCTION_NOT_AVAILABLE(F_TileExists, "tile_exists")
FUNCTION_NOT_AVAILABLE(F_TileDelete, "tile_delete")
FUNCTION_NOT_AVAILABLE(F_TileLayerHide, "tile_layer_hide")
FUNCTION_NOT_AVAILABLE(F_TileLayerShow, "tile_layer_show")
FUNCTION_NOT_AVAILABLE(F_TileLayerDelete, "tile_layer_delete")
FUNCTION_NOT_AVAILABLE(F_TileLayerShift, "tile_layer_shift")
FUNCTION_NOT_AVAILABLE(F_TileLayerFind, "tile_layer_find")
FUNCTION_NOT_AVAILABLE(F_TileLayerDeleteAt, "tile_layer_delete_at")
FUNCTION_NOT_AVAILABLE(F_TileLayerDepth, "tile_layer_depth")
FUNCTION_NOT_AVAILABLE(F_SurfaceCreate, "surface_create")
FUNCTION_NOT_AVAILABLE(F_SurfaceCreateExt, "surface_create_ext")
FUNCTION_NOT_AVAILABLE(F_SurfaceCreateSpecial, "surface_create_special")
FUNCTION_NOT_AVAILABLE(F_SurfaceResize, "surface_resize")
FUNCTION_NOT_AVAILABLE(F_SurfaceFree, "surface_free")
FUNCTION_NOT_AVAILABLE(F_SurfaceExists, "surface_exists")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetWidth, "surface_get_width")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetHeight, "surface_get_height")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetTexture, "surface_get_texture")
FUNCTION_NOT_AVAILABLE(F_SurfaceSetTarget, "surface_set_target")
FUNCTION_NOT_AVAILABLE(F_SurfaceSetTargetExt, "surface_set_target_ext")
FUNCTION_NOT_AVAILABLE(F_SurfaceResetTarget, "surface_reset_target")
FUNCTION_NOT_AVAILABLE(F_SurfaceDepthDisable, "surface_depth_disable")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetDepthDisable, "surface_get_depth_disable")
FUNCTION_NOT_AVAILABLE(F_DrawSurface, "draw_surface")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceExt, "draw_surface_ext")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceStretched, "draw_surface_stretched")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceStretchedExt, "draw_surface_stretched_ext")
FUNCTION_NOT_AVAILABLE(F_DrawSurfacePart, "draw_surface_part")
FUNCTION_NOT_AVAILABLE(F_DrawSurfacePartExt, "draw_surface_part_ext")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceGeneral, "draw_surface_general")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceTiled, "draw_surface_tiled")
FUNCTION_NOT_AVAILABLE(F_DrawSurfaceTiledExt, "draw_surface_tiled_ext")
FUNCTION_NOT_AVAILABLE(F_SurfaceSave, "surface_save")
FUNCTION_NOT_AVAILABLE(F_SurfaceSavePart, "surface_save_part")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetpixel, "surface_getpixel")
FUNCTION_NOT_AVAILABLE(F_SurfaceGetpixelExt, "surface_getpixel_ext")
FUNCTION_NOT_AVAILABLE(F_SurfaceCopy, "surface_copy")
FUNCTION_NOT_AVAILABLE(F_SurfaceCopyPart, "surface_copy_part")

// Skeleton animation.
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationSet, "skeleton_animation_set")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationGet, "skeleton_animation_get")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationMix, "skeleton_animation_mix")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationSetExt, "skeleton_animation_set_ext")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationGetDuration, "skeleton_animation_get_duration")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationGetFrames, "skeleton_animation_get_frames")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationClear, "skeleton_animation_clear")
FUNCTION_NOT_AVAILABLE(F_SkeletonSkinSet, "skeleton_skin_set")
FUNCTION_NOT_AVAILABLE(F_SkeletonSkinGet, "skeleton_skin_get")
FUNCTION_NOT_AVAILABLE(F_SkeletonAttachmentSet, "skeleton_attachment_set")
FUNCTION_NOT_AVAILABLE(F_SkeletonAttachmentGet, "skeleton_attachment_get")
FUNCTION_NOT_AVAILABLE(F_SkeletonAttachmentCreate, "skeleton_attachment_create")
FUNCTION_NOT_AVAILABLE(F_SkeletonCollisionDrawSet, "skeleton_collision_draw_set")
FUNCTION_NOT_AVAILABLE(F_SkeletonBoneDataGet, "skeleton_bone_data_get")
FUNCTION_NOT_AVAILABLE(F_SkeletonBoneDataSet, "skeleton_bone_data_set")
FUNCTION_NOT_AVAILABLE(F_SkeletonBoneStateGet, "skeleton_bone_state_get")
FUNCTION_NOT_AVAILABLE(F_SkeletonBoneStateSet, "skeleton_bone_state_set")
FUNCTION_NOT_AVAILABLE(F_DrawSkeleton, "draw_skeleton")
FUNCTION_NOT_AVAILABLE(F_DrawSkeletonTime, "draw_skeleton_time")
FUNCTION_NOT_AVAILABLE(F_DrawSkeletonInstance, "draw_skeleton_instance")
FUNCTION_NOT_AVAILABLE(F_DrawSkeletonCollision, "draw_skeleton_collision")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationList, "skeleton_animation_list")
FUNCTION_NOT_AVAILABLE(F_SkeletonSkinList, "skeleton_skin_list")
FUNCTION_NOT_AVAILABLE(F_SkeletonSlotData, "skeleton_slot_data")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationGetFrame, "skeleton_animation_get_frame")
FUNCTION_NOT_AVAILABLE(F_SkeletonAnimationSetFrame, "skeleton_animation_set_frame")
FUNCTION_NOT_AVAILABLE(F_SkeletonGetMinmax, "skeleton_get_minmax")
FUNCTION_NOT_AVAILABLE(F_SkeletonGetNumBounds, "skeleton_get_num_bounds")
FUNCTION_NOT_AVAILABLE(F_SkeletonGetBounds, "skeleton_get_bounds")

// Vector-sprite smoothing.
FUNCTION_NOT_AVAILABLE(F_DrawEnableSwfAa, "draw_enable_swf_aa")
FUNCTION_NOT_AVAILABLE(F_DrawSetSwfAaLevel, "draw_set_swf_aa_level")
FUNCTION_NOT_AVAILABLE(F_DrawGetSwfAaLevel, "draw_get_swf_aa_level")

#undef GRAPHICS_NOT_AVAILABLE

}  // namespace

// One registration per name, in the area's fixed order: a name's id is its
// position in the built-in table.
void InitGraphicFunctions()
{
    // Display (24)
    Function_Add("display_get_width", F_DisplayGetWidth, 0, false);
    // Slots named in the comments below count from 0 at display_get_width, so this name is slot 1.
    // They are offsets within this area; the id also depends on how many built-ins were added
    // before this function ran. Adding or removing a call shifts the names after it, so a name is
    // registered even while its body comes from FUNCTION_NOT_AVAILABLE. Giving it a real body
    // means changing the second argument and leaving the line where it is.
    Function_Add("display_get_height", F_DisplayGetHeight, 0, false);
    // The third argument is the number of values the script passes. The display getters take none,
    // so they are registered with 0.
    Function_Add("display_get_colordepth", F_DisplayGetColordepth, 0, false);
    Function_Add("display_get_frequency", F_DisplayGetFrequency, 0, false);
    Function_Add("display_get_orientation", F_DisplayGetOrientation, 0, false);
    Function_Add("display_set_size", F_DisplaySetSize, 2, false);
    Function_Add("display_set_colordepth", F_DisplaySetColordepth, 1, false);
    Function_Add("display_set_frequency", F_DisplaySetFrequency, 1, false);
    // Four arguments, as many as display_set_size (2), display_set_colordepth (1) and
    // display_set_frequency (1) take together. display_test_all is registered with the same count.
    Function_Add("display_set_all", F_DisplaySetAll, 4, false);
    Function_Add("display_test_all", F_DisplayTestAll, 4, false);
    Function_Add("display_reset", F_DisplayReset, 1, false);
    // The two mouse getters take nothing, and display_mouse_set takes 2.
    Function_Add("display_mouse_get_x", F_DisplayMouseGetX, 0, false);
    Function_Add("display_mouse_get_y", F_DisplayMouseGetY, 0, false);
    Function_Add("display_mouse_set", F_DisplayMouseSet, 2, false);
    // Slot 14. The name starts with draw_ but belongs to the display block; moving it down to the
    // drawing names would lower the slot of each name it passes by one.
    Function_Add("draw_enable_drawevent", F_DrawEnableDrawevent, 1, false);
    // Here both getters come first and both setters follow, while the timing and sleep margin
    // names below go setter, getter, setter, getter. The order is part of the table and should not
    // be tidied into one pattern.
    Function_Add("display_get_windows_vertex_buffer_method", F_DisplayGetWindowsVertexBufferMethod, 0, false);
    Function_Add("display_get_windows_alternate_sync", F_DisplayGetWindowsAlternateSync, 0, false);
    Function_Add("display_set_windows_vertex_buffer_method", F_DisplaySetWindowsVertexBufferMethod, 1, false);
    Function_Add("display_set_windows_alternate_sync", F_DisplaySetWindowsAlternateSync, 1, false);
    Function_Add("display_set_ui_visibility", F_DisplaySetUiVisibility, 1, false);
    Function_Add("display_set_timing_method", F_DisplaySetTimingMethod, 1, false);
    Function_Add("display_get_timing_method", F_DisplayGetTimingMethod, 0, false);
    Function_Add("display_set_sleep_margin", F_DisplaySetSleepMargin, 1, false);
    // Slot 23, the last of the 24 display names, so window_set_visible is slot 24.
    Function_Add("display_get_sleep_margin", F_DisplayGetSleepMargin, 0, false);
    // Window (43)
    Function_Add("window_set_visible", F_WindowSetVisible, 1, false);
    // From window_set_visible to window_get_cursor the names alternate: a setter with 1 argument,
    // then its getter with 0. That makes eight pairs in slots 24 to 39.
    Function_Add("window_get_visible", F_WindowGetVisible, 0, false);
    Function_Add("window_set_fullscreen", F_WindowSetFullscreen, 1, false);
    Function_Add("window_get_fullscreen", F_WindowGetFullscreen, 0, false);
    Function_Add("window_set_showborder", F_WindowSetShowborder, 1, false);
    Function_Add("window_get_showborder", F_WindowGetShowborder, 0, false);
    Function_Add("window_set_showicons", F_WindowSetShowicons, 1, false);
    Function_Add("window_get_showicons", F_WindowGetShowicons, 0, false);
    Function_Add("window_set_stayontop", F_WindowSetStayontop, 1, false);
    Function_Add("window_get_stayontop", F_WindowGetStayontop, 0, false);
    Function_Add("window_set_sizeable", F_WindowSetSizeable, 1, false);
    Function_Add("window_get_sizeable", F_WindowGetSizeable, 0, false);
    Function_Add("window_set_caption", F_WindowSetCaption, 1, false);
    Function_Add("window_get_caption", F_WindowGetCaption, 0, false);
    Function_Add("window_set_cursor", F_WindowSetCursor, 1, false);
    Function_Add("window_get_cursor", F_WindowGetCursor, 0, false);
    // Both spellings are separate table entries, slots 40 and 41, and share one body. The body was
    // made with the name window_set_colour, so it knows itself by that spelling whichever name the
    // script used.
    Function_Add("window_set_color", F_WindowSetColour, 1, false);
    Function_Add("window_set_colour", F_WindowSetColour, 1, false);
    // The getter has two spellings as well, in slots 42 and 43. Dropping one as a duplicate would
    // shift each name that follows.
    Function_Add("window_get_color", F_WindowGetColour, 0, false);
    Function_Add("window_get_colour", F_WindowGetColour, 0, false);
    // The four limits go width minimum, width maximum, height minimum, height maximum, and have no
    // getters in this block.
    Function_Add("window_set_min_width", F_WindowSetMinWidth, 1, false);
    Function_Add("window_set_max_width", F_WindowSetMaxWidth, 1, false);
    Function_Add("window_set_min_height", F_WindowSetMinHeight, 1, false);
    Function_Add("window_set_max_height", F_WindowSetMaxHeight, 1, false);
    Function_Add("window_set_position", F_WindowSetPosition, 2, false);
    Function_Add("window_set_size", F_WindowSetSize, 2, false);
    // Takes 4 arguments, the 2 of window_set_position plus the 2 of window_set_size.
    Function_Add("window_set_rectangle", F_WindowSetRectangle, 4, false);
    // This name and window_default take no arguments and have no getter beside them.
    Function_Add("window_center", F_WindowCenter, 0, false);
    Function_Add("window_default", F_WindowDefault, 0, false);
    // Four plain getters in slots 53 to 56, each without arguments.
    Function_Add("window_get_x", F_WindowGetX, 0, false);
    Function_Add("window_get_y", F_WindowGetY, 0, false);
    Function_Add("window_get_width", F_WindowGetWidth, 0, false);
    Function_Add("window_get_height", F_WindowGetHeight, 0, false);
    // A getter by name that still takes 4 arguments, unlike the four getters just above.
    Function_Add("window_get_visible_rects", F_WindowGetVisibleRects, 4, false);
    // Three mouse families follow, each with two getters and a setter. This one is registered with
    // 0, 0 and 2 arguments.
    Function_Add("window_mouse_get_x", F_WindowMouseGetX, 0, false);
    Function_Add("window_mouse_get_y", F_WindowMouseGetY, 0, false);
    Function_Add("window_mouse_set", F_WindowMouseSet, 2, false);
    // The single view family takes one argument more than window_mouse in each place: 1, 1 and 3
    // instead of 0, 0 and 2.
    Function_Add("window_view_mouse_get_x", F_WindowViewMouseGetX, 1, false);
    Function_Add("window_view_mouse_get_y", F_WindowViewMouseGetY, 1, false);
    Function_Add("window_view_mouse_set", F_WindowViewMouseSet, 3, false);
    // The names with views in the plural go back to 0, 0 and 2 arguments. They differ from the
    // family above by one letter, so check both the name and the count when editing here.
    Function_Add("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, false);
    Function_Add("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, false);
    // Slot 66, the last of 43 window names. InitDrawColourFunctions then adds 40 names, from
    // screen_save in slot 67 to draw_clear_alpha in slot 106. A name added inside that function
    // moves what is registered below just as a line added here would.
    Function_Add("window_views_mouse_set", F_WindowViewsMouseSet, 2, false);
    // Screen saving, pixels, draw state and colours (40)
    InitDrawColourFunctions();
    // Primitives (41): the paths area's draw_path sits among them.
    InitPrimitiveFunctions();
    // This one name is the reason the primitives are registered by two calls.
    // InitPrimitiveFunctions has to run before it and InitPrimitiveColourFunctions after it;
    // joining the calls would move draw_path and the names of one of them.
    Function_Add("draw_path", F_DrawPath, 4, false);
    // By the heading's count the two primitive calls add 40 names between them, with draw_path as
    // the forty-first. The block then covers slots 107 to 147, and sprite_get_uvs is slot 148.
    InitPrimitiveColourFunctions();
    // Textures (18)
    Function_Add("sprite_get_uvs", F_SpriteGetUvs, 2, false);
    Function_Add("background_get_uvs", F_BackgroundGetUvs, 2, false);
    Function_Add("font_get_uvs", F_FontGetUvs, 2, false);
    // The sprite form takes 2 arguments, while the background and font forms take 1. The three
    // _uvs names above take 2 each.
    Function_Add("sprite_get_texture", F_SpriteGetTexture, 2, false);
    Function_Add("background_get_texture", F_BackgroundGetTexture, 1, false);
    Function_Add("font_get_texture", F_FontGetTexture, 1, false);
    Function_Add("texture_exists", F_TextureExists, 1, false);
    // The plain name takes 1 argument and its _ext form 2. texture_set_repeat and
    // texture_set_repeat_ext below follow the same rule.
    Function_Add("texture_set_interpolation", F_TextureSetInterpolation, 1, false);
    Function_Add("texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, false);
    Function_Add("texture_set_blending", F_TextureSetBlending, 1, false);
    Function_Add("texture_set_repeat", F_TextureSetRepeat, 1, false);
    Function_Add("texture_set_repeat_ext", F_TextureSetRepeatExt, 2, false);
    // The size getters and texture_preload take 1 argument each, and texture_set_priority takes 2.
    Function_Add("texture_get_width", F_TextureGetWidth, 1, false);
    Function_Add("texture_get_height", F_TextureGetHeight, 1, false);
    Function_Add("texture_preload", F_TexturePreload, 1, false);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, false);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, false);
    // Slot 165, the last of 18 texture names. It takes 1 argument, one fewer than the sprite,
    // background and font forms that open the block.
    Function_Add("texture_get_uvs", F_TextureGetUvs, 1, false);
    // Text (19)
    Function_Add("draw_set_font", F_DrawSetFont, 1, false);
    // The three text settings, draw_set_font and the two alignments, take 1 argument each and have
    // no getters in this block.
    Function_Add("draw_set_halign", F_DrawSetHalign, 1, false);
    Function_Add("draw_set_valign", F_DrawSetValign, 1, false);
    Function_Add("string_width", F_StringWidth, 1, false);
    Function_Add("string_height", F_StringHeight, 1, false);
    // The _ext measuring names take 2 arguments more than the plain ones, 3 instead of 1.
    // draw_text_ext adds the same 2 to draw_text.
    Function_Add("string_width_ext", F_StringWidthExt, 3, false);
    Function_Add("string_height_ext", F_StringHeightExt, 3, false);
    // The argument counts of the drawing names add up from this base of 3: ext adds 2, transformed
    // adds 3 and colour adds 5. So draw_text_ext_transformed takes 3 + 2 + 3 = 8. The sum is a
    // quick check when one of these lines changes.
    Function_Add("draw_text", F_DrawText, 3, false);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, false);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, false);
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, false);
    // 3 + 5 = 8 arguments. This is the same number as draw_text_ext_transformed just above, so the
    // count alone does not tell the two apart.
    Function_Add("draw_text_color", F_DrawTextColour, 8, false);
    Function_Add("draw_text_colour", F_DrawTextColour, 8, false);
    // 3 + 3 + 5 = 11 arguments, the same for both spellings, which share one body.
    Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11, false);
    Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, false);
    // 3 + 2 + 5 = 10 arguments. In this block the transformed colour names come before the ext
    // colour names, the reverse of the plain forms above.
    Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10, false);
    Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10, false);
    // 3 + 2 + 3 + 5 = 13 arguments, the highest count in the text block.
    Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, false);
    // Slot 184, the last of 19 text names. Four of those 19 are the color spellings, which have
    // entries of their own.
    Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, false);
    // Shapes, sprites and backgrounds (23)
    Function_Add("collision_shape", F_CollisionShape, 9, false);
    // The sprite names are registered in two parts because draw_shape and draw_shape_string stand
    // between them. This call fills slots 186 and 187, right after collision_shape in slot 185.
    InitSpriteDrawFunctions();  // draw_self, draw_sprite
    // Slots 188 and 189 belong to the two shape names. They take 12 and 11 arguments, so the
    // string form has one fewer.
    Function_Add("draw_shape", F_DrawShape, 12, false);
    Function_Add("draw_shape_string", F_DrawShapeString, 11, false);
    // The heading counts 23 names. Taking away collision_shape, the two sprite names above, the
    // two shape names and the nine backgrounds leaves 9 for this call, slots 190 to 198.
    InitSpriteDrawExtFunctions();  // draw_sprite_ext ... draw_sprite_tiled_ext
    // The nine draw_background names use the functions declared in draw/builtins_background.h, not
    // bodies made at the top of this file. They fill slots 199 to 207.
    Function_Add("draw_background", F_DrawBackground, 3, false);
    // The _ext forms add a different number of arguments to each base: 5 here (3 to 8), 2 for
    // stretched (5 to 7), and 4 for part (7 to 11) and tiled (3 to 7).
    Function_Add("draw_background_ext", F_DrawBackgroundExt, 8, false);
    Function_Add("draw_background_stretched", F_DrawBackgroundStretched, 5, false);
    Function_Add("draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, false);
    Function_Add("draw_background_part", F_DrawBackgroundPart, 7, false);
    Function_Add("draw_background_part_ext", F_DrawBackgroundPartExt, 11, false);
    // 15 arguments, the highest count written in this function; draw_surface_general has the same.
    Function_Add("draw_background_general", F_DrawBackgroundGeneral, 15, false);
    Function_Add("draw_background_tiled", F_DrawBackgroundTiled, 3, false);
    // Slot 207 ends this block. shader_enable_corner_id stands alone in slot 208, and the tiles
    // begin at slot 209.
    Function_Add("draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, false);
    // Shader corner ids (1)
    Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1, false);
    // Legacy tiles (35)
    Function_Add("tile_get_x", F_TileGetX, 1, false);
    // Thirteen tile getters, from tile_get_x to tile_get_background, take 1 argument each and fill
    // slots 209 to 221.
    Function_Add("tile_get_y", F_TileGetY, 1, false);
    Function_Add("tile_get_left", F_TileGetLeft, 1, false);
    Function_Add("tile_get_top", F_TileGetTop, 1, false);
    Function_Add("tile_get_width", F_TileGetWidth, 1, false);
    Function_Add("tile_get_height", F_TileGetHeight, 1, false);
    Function_Add("tile_get_depth", F_TileGetDepth, 1, false);
    Function_Add("tile_get_visible", F_TileGetVisible, 1, false);
    Function_Add("tile_get_xscale", F_TileGetXscale, 1, false);
    Function_Add("tile_get_yscale", F_TileGetYscale, 1, false);
    Function_Add("tile_get_blend", F_TileGetBlend, 1, false);
    Function_Add("tile_get_alpha", F_TileGetAlpha, 1, false);
    Function_Add("tile_get_background", F_TileGetBackground, 1, false);
    // Eight setters follow the thirteen getters, because some of them set several values at once.
    // A setter that covers one value takes 2 arguments, one more than the getter.
    Function_Add("tile_set_visible", F_TileSetVisible, 2, false);
    Function_Add("tile_set_background", F_TileSetBackground, 2, false);
    // Takes 5 arguments, 1 + 4. By the names there is no separate setter for left, top, width or
    // height, the four getters this one stands against.
    Function_Add("tile_set_region", F_TileSetRegion, 5, false);
    // Takes 3 arguments, 1 + 2, and stands against the two getters tile_get_x and tile_get_y.
    Function_Add("tile_set_position", F_TileSetPosition, 3, false);
    Function_Add("tile_set_depth", F_TileSetDepth, 2, false);
    // Takes 3 arguments, 1 + 2, and stands against tile_get_xscale and tile_get_yscale.
    Function_Add("tile_set_scale", F_TileSetScale, 3, false);
    Function_Add("tile_set_blend", F_TileSetBlend, 2, false);
    Function_Add("tile_set_alpha", F_TileSetAlpha, 2, false);
    // tile_get_count and tile_get_ids take nothing. tile_get_id and tile_get_ids_at_depth take 1
    // argument each, so names that look alike differ in their counts.
    Function_Add("tile_get_count", F_TileGetCount, 0, false);
    Function_Add("tile_get_id", F_TileGetId, 1, false);
    Function_Add("tile_get_ids", F_TileGetIds, 0, false);
    Function_Add("tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1, false);
    // Takes 8 arguments, the most in the tile block. tile_exists and tile_delete after it take 1.
    Function_Add("tile_add", F_TileAdd, 8, false);
    Function_Add("tile_exists", F_TileExists, 1, false);
    Function_Add("tile_delete", F_TileDelete, 1, false);
    // The last seven tile names carry the tile_layer prefix. Hide, show and delete take 1 argument
    // each.
    Function_Add("tile_layer_hide", F_TileLayerHide, 1, false);
    Function_Add("tile_layer_show", F_TileLayerShow, 1, false);
    Function_Add("tile_layer_delete", F_TileLayerDelete, 1, false);
    // Shift, find and delete_at take 3 arguments each. tile_layer_delete_at is a different entry
    // from tile_layer_delete, which takes 1.
    Function_Add("tile_layer_shift", F_TileLayerShift, 3, false);
    Function_Add("tile_layer_find", F_TileLayerFind, 3, false);
    Function_Add("tile_layer_delete_at", F_TileLayerDeleteAt, 3, false);
    // Slot 243, the last of 35 tile names, so surface_create is slot 244.
    Function_Add("tile_layer_depth", F_TileLayerDepth, 2, false);
    // Surfaces (29)
    Function_Add("surface_create", F_SurfaceCreate, 2, false);
    // The _ext and _special forms take 3 arguments, one more than surface_create.
    Function_Add("surface_create_ext", F_SurfaceCreateExt, 3, false);
    Function_Add("surface_create_special", F_SurfaceCreateSpecial, 3, false);
    // Takes 3 arguments, the same count as surface_create_ext, while the names from surface_free
    // to surface_set_target take 1 each.
    Function_Add("surface_resize", F_SurfaceResize, 3, false);
    Function_Add("surface_free", F_SurfaceFree, 1, false);
    Function_Add("surface_exists", F_SurfaceExists, 1, false);
    Function_Add("surface_get_width", F_SurfaceGetWidth, 1, false);
    Function_Add("surface_get_height", F_SurfaceGetHeight, 1, false);
    Function_Add("surface_get_texture", F_SurfaceGetTexture, 1, false);
    Function_Add("surface_set_target", F_SurfaceSetTarget, 1, false);
    // The three target names take 1, 2 and 0 arguments: the _ext form needs one more than
    // surface_set_target, and the reset needs none.
    Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2, false);
    Function_Add("surface_reset_target", F_SurfaceResetTarget, 0, false);
    // The setter of this pair has no set in its name. Its getter, surface_get_depth_disable, takes
    // no arguments.
    Function_Add("surface_depth_disable", F_SurfaceDepthDisable, 1, false);
    Function_Add("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, false);
    // The nine draw_surface names repeat the order and the counts of the draw_background names: 3,
    // 8, 5, 7, 7, 11, 15, 3 and 7. They fill slots 258 to 266. A count changed in one family
    // should be compared with the other.
    Function_Add("draw_surface", F_DrawSurface, 3, false);
    Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8, false);
    Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5, false);
    Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, false);
    Function_Add("draw_surface_part", F_DrawSurfacePart, 7, false);
    Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11, false);
    Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15, false);
    Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3, false);
    Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, false);
    // Takes 2 arguments where screen_save takes 1, and surface_save_part takes 6 where
    // screen_save_part takes 5: one more in each case.
    Function_Add("surface_save", F_SurfaceSave, 2, false);
    Function_Add("surface_save_part", F_SurfaceSavePart, 6, false);
    // Both pixel readers take 3 arguments, one more than draw_getpixel and draw_getpixel_ext.
    Function_Add("surface_getpixel", F_SurfaceGetpixel, 3, false);
    Function_Add("surface_getpixel_ext", F_SurfaceGetpixelExt, 3, false);
    // Takes 4 arguments, and surface_copy_part takes 8, twice as many.
    Function_Add("surface_copy", F_SurfaceCopy, 4, false);
    // Slot 272, the last of 29 surface names, so skeleton_animation_set is slot 273.
    Function_Add("surface_copy_part", F_SurfaceCopyPart, 8, false);
    // Skeleton animation (30)
    Function_Add("skeleton_animation_set", F_SkeletonAnimationSet, 1, false);
    // This body is used twice: here with no arguments and again for skeleton_animation_get_ext
    // with 1.
    Function_Add("skeleton_animation_get", F_SkeletonAnimationGet, 0, false);
    Function_Add("skeleton_animation_mix", F_SkeletonAnimationMix, 3, false);
    // Takes 2 arguments, one more than skeleton_animation_set, just as the _ext getter below takes
    // one more than its plain form.
    Function_Add("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, false);
    // This name has no body of its own and shares the one of skeleton_animation_get. If the two
    // ever need to behave differently, the body has to tell them apart by its argument count or be
    // split in two. Slot 277 stays the same either way.
    Function_Add("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, false);
    Function_Add("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, false);
    Function_Add("skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, false);
    Function_Add("skeleton_animation_clear", F_SkeletonAnimationClear, 1, false);
    // For skins and attachments alike, the setter takes one argument more than the getter: 1
    // against 0 here, and 2 against 1 for attachments.
    Function_Add("skeleton_skin_set", F_SkeletonSkinSet, 1, false);
    Function_Add("skeleton_skin_get", F_SkeletonSkinGet, 0, false);
    Function_Add("skeleton_attachment_set", F_SkeletonAttachmentSet, 2, false);
    Function_Add("skeleton_attachment_get", F_SkeletonAttachmentGet, 1, false);
    // Takes 8 arguments, far more than the attachment setter and getter beside it.
    Function_Add("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, false);
    Function_Add("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, false);
    // The four bone names take 2 arguments each, so here a getter needs as many as its setter.
    Function_Add("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2, false);
    Function_Add("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2, false);
    Function_Add("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2, false);
    Function_Add("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2, false);
    // The first three draw_skeleton names take 11 arguments each, and draw_skeleton_collision
    // takes 9. They fill slots 291 to 294, in the middle of the skeleton block.
    Function_Add("draw_skeleton", F_DrawSkeleton, 11, false);
    Function_Add("draw_skeleton_time", F_DrawSkeletonTime, 11, false);
    Function_Add("draw_skeleton_instance", F_DrawSkeletonInstance, 11, false);
    Function_Add("draw_skeleton_collision", F_DrawSkeletonCollision, 9, false);
    // The two lists and skeleton_slot_data take 2 arguments each.
    Function_Add("skeleton_animation_list", F_SkeletonAnimationList, 2, false);
    Function_Add("skeleton_skin_list", F_SkeletonSkinList, 2, false);
    Function_Add("skeleton_slot_data", F_SkeletonSlotData, 2, false);
    // The frame pair stands in slots 298 and 299, apart from the other animation names in slots
    // 273 to 280. The getter takes 1 argument and the setter 2.
    Function_Add("skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, false);
    Function_Add("skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, false);
    // The last three skeleton names are getters: two take no arguments, and skeleton_get_bounds
    // takes 1.
    Function_Add("skeleton_get_minmax", F_SkeletonGetMinmax, 0, false);
    Function_Add("skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, false);
    // Slot 302, the last of 30 skeleton names. These are 30 entries over 29 bodies, since
    // skeleton_animation_get serves two of them.
    Function_Add("skeleton_get_bounds", F_SkeletonGetBounds, 1, false);
    // Vector-sprite smoothing (3)
    Function_Add("draw_enable_swf_aa", F_DrawEnableSwfAa, 1, false);
    // The setter takes 1 argument and its getter none, in slots 304 and 305.
    Function_Add("draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1, false);
    // Slot 305 closes the area. The headings add up to 24 + 43 + 40 + 41 + 18 + 19 + 23 + 1 + 35 +
    // 29 + 30 + 3 = 306 names, so whatever is registered after this function starts 306 places
    // after display_get_width. A name added at this end leaves the slots above unchanged but still
    // shifts the built-ins registered later.
    Function_Add("draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0, false);
}
