#pragma once
// The surface built-ins (surface_*, draw_surface_*) and the direct entries
// compiled game code calls without the function table. Thin over the
// surface table and targets of render/render_target.h.
#include <cstdint>

class CInstance;
struct RValue;

#define SURFACE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

SURFACE_BUILTIN(F_SurfaceCreate)
SURFACE_BUILTIN(F_SurfaceCreateExt)
SURFACE_BUILTIN(F_SurfaceCreateSpecial)
SURFACE_BUILTIN(F_SurfaceResize)
SURFACE_BUILTIN(F_SurfaceFree)
SURFACE_BUILTIN(F_SurfaceExists)
SURFACE_BUILTIN(F_SurfaceGetWidth)
SURFACE_BUILTIN(F_SurfaceGetHeight)
SURFACE_BUILTIN(F_SurfaceGetTexture)
SURFACE_BUILTIN(F_SurfaceSetTarget)
SURFACE_BUILTIN(F_SurfaceSetTargetExt)
SURFACE_BUILTIN(F_SurfaceResetTarget)
SURFACE_BUILTIN(F_SurfaceDepthDisable)
SURFACE_BUILTIN(F_SurfaceGetDepthDisable)
SURFACE_BUILTIN(F_DrawSurface)
SURFACE_BUILTIN(F_DrawSurfaceExt)
SURFACE_BUILTIN(F_DrawSurfaceStretched)
SURFACE_BUILTIN(F_DrawSurfaceStretchedExt)
SURFACE_BUILTIN(F_DrawSurfacePart)
SURFACE_BUILTIN(F_DrawSurfacePartExt)
SURFACE_BUILTIN(F_DrawSurfaceGeneral)
SURFACE_BUILTIN(F_DrawSurfaceTiled)
SURFACE_BUILTIN(F_DrawSurfaceTiledExt)
SURFACE_BUILTIN(F_SurfaceSave)
SURFACE_BUILTIN(F_SurfaceSavePart)
SURFACE_BUILTIN(F_SurfaceGetpixel)
SURFACE_BUILTIN(F_SurfaceGetpixelExt)
SURFACE_BUILTIN(F_SurfaceCopy)
SURFACE_BUILTIN(F_SurfaceCopyPart)

#undef SURFACE_BUILTIN

// Direct entries. The set and reset report the full render-buffer stack
// ("surface stack is full ...") and draw_surface_part reports a missing
// surface; each answers false when nothing was done.
bool QXZVL_surface_set_target_ext(int slot, int id);
bool QXZVL_surface_set_target(int id);
bool QXZVL_surface_reset_target();
bool QXZVL_draw_surface_part_ext(int id, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha);

// Said when a surface built-in is given an id without a surface.
constexpr const char* kNoSurfaceMessage = "Trying to use non-existing surface.";
// The frame's end: true when every surface_set_target was reset; otherwise
// reports the unbalanced stack (not fatal) and answers false.
bool Surface_CheckStackBalanced();
