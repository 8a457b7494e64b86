// The graphics area's registration: the display and window built-ins of
// the driver, drawing, textures, the tiles of rooms and the paths' draw_path
// in one fixed order.
#include "runtime/graphics_registration.h"

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "draw/builtins_background.h"
#include "draw/builtins_font.h"
#include "draw/builtins_graphics.h"
#include "draw/builtins_shape.h"
#include "draw/builtins_skeleton.h"
#include "draw/builtins_sprite.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/builtins_text.h"
#include "draw/builtins_surface.h"
#include "render/builtins_texture.h"
#include "room/builtins_tile.h"
#include "runtime/builtins_window.h"
#include "world/builtins_path.h"

// One registration per name, in the area's fixed order: a name's id is its
// position in the built-in table.
void InitGraphicFunctions()
{
    // Display (24)
    InitDisplayFunctions();
    // Window (43)
    InitWindowFunctions();
    // Screen saving, pixels, draw state and colours (40)
    InitDrawColourFunctions();
    // Primitives (41): the paths area's draw_path sits among them.
    InitPrimitiveFunctions();
    // The primitive names are added by two calls so that this one can stand between them. Merging
    // the calls, or moving this line to the path code, would shift the position of draw_path and
    // of the colour primitives after it. The third value is the number of arguments a script
    // passes, here the path, x, y and the absolute flag.
    Function_Add("draw_path", F_DrawPath, 4, false);
    // These names take their positions straight after draw_path, so this call has to stay below
    // it.
    InitPrimitiveColourFunctions();
    // Textures (18)
    Function_Add("sprite_get_uvs", F_SpriteGetUvs, 2, false);
    Function_Add("background_get_uvs", F_BackgroundGetUvs, 2, false);
    Function_Add("font_get_uvs", F_FontGetUvs, 2, false);
    Function_Add("sprite_get_texture", F_SpriteGetTexture, 2, false);
    // One argument against two for sprite_get_texture: a background is a single image, so there is
    // no subimage to pick.
    Function_Add("background_get_texture", F_BackgroundGetTexture, 1, false);
    Function_Add("font_get_texture", F_FontGetTexture, 1, false);
    Function_Add("texture_exists", F_TextureExists, 1, false);
    Function_Add("texture_set_interpolation", F_TextureSetInterpolation, 1, false);
    // The _ext form has one argument more, the sampler stage to change, placed before the setting.
    // texture_set_repeat_ext differs from its plain form in the same way.
    Function_Add("texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, false);
    Function_Add("texture_set_blending", F_TextureSetBlending, 1, false);
    Function_Add("texture_set_repeat", F_TextureSetRepeat, 1, false);
    Function_Add("texture_set_repeat_ext", F_TextureSetRepeatExt, 2, false);
    Function_Add("texture_get_width", F_TextureGetWidth, 1, false);
    Function_Add("texture_get_height", F_TextureGetHeight, 1, false);
    Function_Add("texture_preload", F_TexturePreload, 1, false);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, false);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, false);
    Function_Add("texture_get_uvs", F_TextureGetUvs, 1, false);
    // Text (19)
    Function_Add("draw_set_font", F_DrawSetFont, 1, false);
    Function_Add("draw_set_halign", F_DrawSetHalign, 1, false);
    Function_Add("draw_set_valign", F_DrawSetValign, 1, false);
    Function_Add("string_width", F_StringWidth, 1, false);
    Function_Add("string_height", F_StringHeight, 1, false);
    // The two extra arguments are the line separation and the wrap width, the same pair that
    // draw_text_ext adds to draw_text.
    Function_Add("string_width_ext", F_StringWidthExt, 3, false);
    Function_Add("string_height_ext", F_StringHeightExt, 3, false);
    Function_Add("draw_text", F_DrawText, 3, false);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, false);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, false);
    // The counts add up from the simpler forms: 3 for draw_text, 2 more for separation and width,
    // and 3 more for the two scales and the angle, which gives 8.
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, false);
    // Each colour form takes five arguments more than its plain form, four corner colours and an
    // alpha: 3 becomes 8, 6 becomes 11, 5 becomes 10 and 8 becomes 13.
    Function_Add("draw_text_color", F_DrawTextColour, 8, false);
    // Both spellings run the same handler, yet each is an entry with a position of its own.
    // Dropping one as a duplicate would break scripts that use that spelling and move every later
    // name down by one.
    Function_Add("draw_text_colour", F_DrawTextColour, 8, false);
    Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11, false);
    Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, false);
    // The colour forms are not in the order of the plain ones: transformed comes before ext here,
    // after it above. Sorting them to match would change their ids.
    Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10, false);
    Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10, false);
    Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, false);
    Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, false);
    // Shapes, sprites and backgrounds (23)
    Function_Add("collision_shape", F_CollisionShape, 9, false);
    InitSpriteDrawFunctions();  // draw_self, draw_sprite
    Function_Add("draw_shape", F_DrawShape, 12, false);
    Function_Add("draw_shape_string", F_DrawShapeString, 11, false);
    // The sprite drawing names are also split over two calls, because draw_shape and
    // draw_shape_string lie between draw_sprite and draw_sprite_ext. By the heading's count this
    // call adds nine names: 23 less the 5 above it and the 9 backgrounds below.
    InitSpriteDrawExtFunctions();  // draw_sprite_ext ... draw_sprite_tiled_ext
    Function_Add("draw_background", F_DrawBackground, 3, false);
    Function_Add("draw_background_ext", F_DrawBackgroundExt, 8, false);
    Function_Add("draw_background_stretched", F_DrawBackgroundStretched, 5, false);
    Function_Add("draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7, false);
    Function_Add("draw_background_part", F_DrawBackgroundPart, 7, false);
    Function_Add("draw_background_part_ext", F_DrawBackgroundPartExt, 11, false);
    // The 15 arguments are the 11 of the part_ext form plus a rotation and three more colours,
    // since each corner has its own.
    Function_Add("draw_background_general", F_DrawBackgroundGeneral, 15, false);
    Function_Add("draw_background_tiled", F_DrawBackgroundTiled, 3, false);
    Function_Add("draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7, false);
    // Shader corner ids (1)
    Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1, false);
    // Legacy tiles (35)
    InitLegacyTileFunctions();
    // Surfaces (29)
    Function_Add("surface_create", F_SurfaceCreate, 2, false);
    Function_Add("surface_create_ext", F_SurfaceCreateExt, 3, false);
    Function_Add("surface_create_special", F_SurfaceCreateSpecial, 3, false);
    Function_Add("surface_resize", F_SurfaceResize, 3, false);
    Function_Add("surface_free", F_SurfaceFree, 1, false);
    Function_Add("surface_exists", F_SurfaceExists, 1, false);
    Function_Add("surface_get_width", F_SurfaceGetWidth, 1, false);
    Function_Add("surface_get_height", F_SurfaceGetHeight, 1, false);
    Function_Add("surface_get_texture", F_SurfaceGetTexture, 1, false);
    Function_Add("surface_set_target", F_SurfaceSetTarget, 1, false);
    Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2, false);
    // Takes no argument because it ends the most recent surface_set_target; scripts are expected
    // to pair the two calls.
    Function_Add("surface_reset_target", F_SurfaceResetTarget, 0, false);
    Function_Add("surface_depth_disable", F_SurfaceDepthDisable, 1, false);
    Function_Add("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, false);
    // The nine surface drawing names mirror the nine background ones above, in the same order and
    // with the same argument counts, so a change to one family's signature should be checked
    // against the other.
    Function_Add("draw_surface", F_DrawSurface, 3, false);
    Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8, false);
    Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5, false);
    Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, false);
    Function_Add("draw_surface_part", F_DrawSurfacePart, 7, false);
    Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11, false);
    Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15, false);
    Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3, false);
    Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, false);
    Function_Add("surface_save", F_SurfaceSave, 2, false);
    Function_Add("surface_save_part", F_SurfaceSavePart, 6, false);
    Function_Add("surface_getpixel", F_SurfaceGetpixel, 3, false);
    Function_Add("surface_getpixel_ext", F_SurfaceGetpixelExt, 3, false);
    Function_Add("surface_copy", F_SurfaceCopy, 4, false);
    // The four arguments beyond surface_copy give the source rectangle: left, top, width and
    // height.
    Function_Add("surface_copy_part", F_SurfaceCopyPart, 8, false);
    // Skeleton animation (30)
    Function_Add("skeleton_animation_set", F_SkeletonAnimationSet, 1, false);
    Function_Add("skeleton_animation_get", F_SkeletonAnimationGet, 0, false);
    Function_Add("skeleton_animation_mix", F_SkeletonAnimationMix, 3, false);
    Function_Add("skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, false);
    // Shares its handler with skeleton_animation_get, which is registered with 0 arguments, while
    // this name passes a track. F_SkeletonAnimationGet therefore has to work with either count,
    // unlike the set pair, which has two handlers.
    Function_Add("skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, false);
    Function_Add("skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, false);
    Function_Add("skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, false);
    Function_Add("skeleton_animation_clear", F_SkeletonAnimationClear, 1, false);
    Function_Add("skeleton_skin_set", F_SkeletonSkinSet, 1, false);
    Function_Add("skeleton_skin_get", F_SkeletonSkinGet, 0, false);
    Function_Add("skeleton_attachment_set", F_SkeletonAttachmentSet, 2, false);
    Function_Add("skeleton_attachment_get", F_SkeletonAttachmentGet, 1, false);
    Function_Add("skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, false);
    Function_Add("skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, false);
    // The second argument is a ds_map that receives the bone's values, so the script creates it
    // beforehand and destroys it afterwards.
    Function_Add("skeleton_bone_data_get", F_SkeletonBoneDataGet, 2, false);
    Function_Add("skeleton_bone_data_set", F_SkeletonBoneDataSet, 2, false);
    Function_Add("skeleton_bone_state_get", F_SkeletonBoneStateGet, 2, false);
    Function_Add("skeleton_bone_state_set", F_SkeletonBoneStateSet, 2, false);
    Function_Add("draw_skeleton", F_DrawSkeleton, 11, false);
    Function_Add("draw_skeleton_time", F_DrawSkeletonTime, 11, false);
    Function_Add("draw_skeleton_instance", F_DrawSkeletonInstance, 11, false);
    Function_Add("draw_skeleton_collision", F_DrawSkeletonCollision, 9, false);
    // Like the next two names, this takes a sprite and a ds_list to fill, rather than acting on
    // the calling instance's own skeleton.
    Function_Add("skeleton_animation_list", F_SkeletonAnimationList, 2, false);
    Function_Add("skeleton_skin_list", F_SkeletonSkinList, 2, false);
    Function_Add("skeleton_slot_data", F_SkeletonSlotData, 2, false);
    Function_Add("skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, false);
    Function_Add("skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, false);
    Function_Add("skeleton_get_minmax", F_SkeletonGetMinmax, 0, false);
    Function_Add("skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, false);
    // The argument is an index from 0 up to one less than skeleton_get_num_bounds returns.
    Function_Add("skeleton_get_bounds", F_SkeletonGetBounds, 1, false);
    // Vector-sprite smoothing (3)
    Function_Add("draw_enable_swf_aa", F_DrawEnableSwfAa, 1, false);
    Function_Add("draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1, false);
    // This is the area's last name. One added after it leaves the ids of all names above
    // unchanged, whereas one inserted higher up shifts everything that follows.
    Function_Add("draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0, false);
}
