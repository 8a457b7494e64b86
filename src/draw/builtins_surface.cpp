/*
 * Implements the surface built-ins: creating, resizing and freeing surfaces, choosing the render
 * target, drawing, saving, reading pixels and copying. Scripted bodies convert their arguments and
 * mostly resolve the surface through SurfaceArgument, which reports a missing one, before handing
 * over to the GR_Surface_ layer. Target changes go through QXZVL_surface_set_target_ext, which
 * turns the outcome into a bool plus a message when the target stack is full; each successful set
 * must be paired with a reset, as CopySurface does around its own copy. Saving and pixel reads
 * share GrabSurface, whose buffer belongs to the caller.
 */
#include "draw/builtins_surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "image/image_write.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

// An untinted blend colour for the drawing forms that take none from the script; they pair it with
// the current draw alpha.
constexpr uint32_t kWhite = 0xFFFFFF;
// The largest side surface_resize accepts.
constexpr int kMaxResizeSide = 8192;

// The surface an id argument names, reporting a missing one.
const RSurface* SurfaceArgument(const RValue* args, int i)
{
    const RSurface* s = GR_Surface_Get(QXGetInt32(args, i));
    // The message is shown here once, so callers just return on null and must not report again.
    if (s == nullptr) Error_Show_Action(kNoSurfaceMessage, false);
    return s;
}

// The surface's back-end texture, or null.
Texture* SurfaceTexture(const RSurface& s)
{
    return GR_Texture_Get(s.texture);
}

// Sizes beyond what the device can render to are refused with a message
// rather than made smaller than asked.
bool SurfaceSizeFits(const char* what, int width, int height)
{
    if (GR_Surface_SizeFits(width, height)) return true;
    char message[160];
    // The limit is printed twice because one value bounds both sides. With "create" or "resize"
    // and the widest possible integers the text stays near 100 characters, well inside the buffer,
    // and snprintf would cut a longer one short.
    std::snprintf(message, sizeof message, "Can't %s a surface of %dx%d: this device's largest is %dx%d", what,
                  width, height, g_MaxSurfaceSize, g_MaxSurfaceSize);
    Error_Show_Action(message, false);
    return false;
}

// The sizes a new surface may take: zero stops the game as it always has;
// a negative side is refused with an error of its own and no surface.
bool SurfaceSizeAccepted(int width, int height)
{
    // Zero is tested before negative, so a size such as 0 by -5 gets the zero message, with the
    // flag set to true, and never reaches the milder negative case.
    if (width == 0 || height == 0) {
        Error_Show_Action("Can't create a surface with either a width or height of 0", true);
        return false;
    }
    if (width < 0 || height < 0) {
        Error_Show_Action("Can't create a surface with a negative width or height", false);
        return false;
    }
    // Reached only with both sides at least 1, so the device check deals with nothing but sizes
    // that are too large.
    return SurfaceSizeFits("create", width, height);
}

// The room's size, the region draw_surface_tiled covers.
void RoomRegion(float* width, float* height)
{
    *width = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 0.0f;
    *height = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 0.0f;
}

// The w x h rectangle at (x, y) of a surface, rows top first; null when it
// cannot be read. The caller frees it with MemoryManager::Free.
uint8_t* GrabSurface(const RSurface& s, int x, int y, int w, int h)
{
    Texture* texture = SurfaceTexture(s);
    // Null covers two cases, a surface without a back-end texture and a grab that failed; callers
    // treat them alike.
    if (texture == nullptr) return nullptr;
    return Graphics::Surface_GrabRect(texture, x, y, w, h);
}

void SaveSurfaceRect(const RSurface& s, const char* name, int x, int y, int w, int h)
{
    uint8_t* pixels = GrabSurface(s, x, y, w, h);
    // An unreadable surface writes no file and shows no message from here.
    if (pixels == nullptr) return;
    WritePNG32(name, pixels, w, h);
    // The buffer is released only after WritePNG32 has returned, since the writer reads straight
    // from it.
    MemoryManager::Free(pixels);
}

// The pixel at (x, y) as red | green << 8 | blue << 16 | alpha << 24.
double SurfacePixel(const RSurface& s, int x, int y)
{
    uint8_t* p = GrabSurface(s, x, y, 1, 1);
    // An unreadable pixel gives 0, the same number as a readable pixel whose four bytes are all
    // zero, so callers cannot tell the two apart.
    if (p == nullptr) return 0.0;
    // Bytes 0x10, 0x20, 0x30, 0xFF give 0xFF302010. Each byte is widened to uint32_t before its
    // shift; left as a promoted signed int, an alpha of 128 or more would be shifted into the sign
    // bit.
    const uint32_t word = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    MemoryManager::Free(p);
    // A double represents every 32-bit unsigned integer exactly, so no bits of the pixel are lost
    // on the way to the script.
    return static_cast<double>(word);
}

// Draws (part of) the source into the destination at (x, y) without
// blending or depth test. Whole source when w is negative.
void CopySurface(RValue* args, int sx, int sy, int w, int h)
{
    // The argument layout is common to both copy built-ins: destination id at 0, its x and y at 1
    // and 2, source id at 3. The source rectangle is passed in separately because only the part
    // form has one.
    const RSurface* destination = SurfaceArgument(args, 0);
    if (destination == nullptr) return;
    const RSurface* source = SurfaceArgument(args, 3);
    if (source == nullptr) return;
    // A negative w alone selects the whole source and replaces h too, whatever h was. A w of 0 is
    // not negative and remains an empty width.
    if (w < 0) {
        w = source->width;
        h = source->height;
    }
    // The id, the size and both textures are taken out of the surface records before the target
    // changes; after that point neither record pointer is used again.
    const int destinationId = destination->id;
    Texture* to = SurfaceTexture(*destination);
    Texture* from = SurfaceTexture(*source);
    if (to == nullptr || from == nullptr) return;
    // On failure nothing has been pushed or saved yet, so returning here needs no clean-up. After
    // success every path must reach the reset at the end.
    if (!QXZVL_surface_set_target_ext(0, destinationId)) return;
    // States are saved after the target is set and restored before it is reset, so the two pairs
    // nest and the caller's blending and depth settings come back unchanged.
    g_States.SaveStates();
    g_States.SetRenderState(RS_AlphaBlendEnable, 0);
    g_States.SetRenderState(RS_DepthEnable, 0);
    // The flush belongs between the state changes and the copy, so that the copy runs with
    // blending and depth testing already off.
    g_States.Flush();
    Graphics::SurfaceCopy(to, QXGetInt32(args, 1), QXGetInt32(args, 2), from, sx, sy, w, h);
    g_States.RestoreStates();
    QXZVL_surface_reset_target();
}

}  // namespace

bool QXZVL_surface_set_target_ext(int slot, int id)
{
    // Only a full stack produces a message here. A refused target returns false quietly, so
    // callers that need to react must check the result.
    switch (Surface_SetTarget(slot, id)) {
        case SurfaceTargetResult::Ok: return true;
        case SurfaceTargetResult::StackFull:
            Error_Show("surface stack is full - ensure surface_reset_target() is called for each "
                       "surface_set_target().",
                       false);
            return false;
        case SurfaceTargetResult::Refused: break;
    }
    return false;
}

bool Surface_CheckStackBalanced()
{
    // A depth of zero means each set has been matched by a reset. The check only reports an
    // imbalance; it does not unwind the targets that are left.
    if (Surface_StackDepth() == 0) return true;
    Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
    return false;
}

bool QXZVL_surface_set_target(int id)
{
    return QXZVL_surface_set_target_ext(0, id);
}

bool QXZVL_surface_reset_target()
{
    return Surface_ResetTarget();
}

bool QXZVL_draw_surface_part_ext(int id, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha)
{
    // The draw call itself tells whether the surface exists, so no lookup is made beforehand and a
    // missing surface is reported once.
    if (!GR_Surface_DrawPart(id, left, top, width, height, x, y, xscale, yscale, colour, alpha)) {
        Error_Show_Action(kNoSurfaceMessage, false);
        return false;
    }
    return true;
}

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is set to -1 first, so a refused size leaves the script with an id that stands
    // for no surface.
    Builtin_SetReal(&result, -1.0);
    const int w = QXGetInt32(args, 0);
    const int h = QXGetInt32(args, 1);
    if (!SurfaceSizeAccepted(w, h)) return;
    Builtin_SetReal(&result, GR_Surface_Create(w, h, -1));
}

void F_SurfaceCreateSpecial(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    const int w = QXGetInt32(args, 0);
    const int h = QXGetInt32(args, 1);
    if (!SurfaceSizeAccepted(w, h)) return;
    // Differs from F_SurfaceCreate only in passing argument 2 on as the last parameter; the size
    // rules are the same.
    Builtin_SetReal(&result, GR_Surface_Create_Special(w, h, -1, QXGetInt32(args, 2)));
}

void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Error_Show_Action("surface_create_ext() not supported", false);
    Builtin_SetReal(&result, -1.0);
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const int w = QXGetInt32(args, 1);
    const int h = QXGetInt32(args, 2);
    // Both ends are inclusive: 1 and 8192 pass, 0 and 8193 do not. The test comes first, so it
    // also holds for the application surface handled next.
    if (w < 1 || w > kMaxResizeSide || h < 1 || h > kMaxResizeSide) {
        Error_Show_Action("Invalid surface dimensions", false);
        return;
    }
    // The application surface is not resized here. Its new size and a flag are stored for other
    // code to act on, and true is returned for the request, so the surface still has its old size
    // when this call ends.
    if (id == g_ApplicationSurface) {
        g_NewApplicationSize = true;
        g_NewApplicationWidth = w;
        g_NewApplicationHeight = h;
        Builtin_SetBool(&result, true);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Show_Action("Surface does not exist", false);
        return;
    }
    // The device limit can be lower than kMaxResizeSide: where the largest side is 4096, a request
    // for 8192 passes the first test and is refused here.
    if (!SurfaceSizeFits("resize", w, h)) return;
    if (GR_Surface_Resize(id, w, h)) Builtin_SetBool(&result, true);
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Surface_Free(QXGetInt32(args, 0), false);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, GR_Surface_Exists(QXGetInt32(args, 0)));
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Surface_Get_Width(QXGetInt32(args, 0)));
}

void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Surface_Get_Height(QXGetInt32(args, 0)));
}

void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A texture id travels as a pointer-kind value; texture built-ins read
    // it back with QXGetPtrOrInt.
    Builtin_SetReal(&result, 0.0);
    // Builtin_SetReal has to run before these two writes. It leaves an ordinary number in the
    // result, and called afterwards it would undo the pointer kind.
    result.v64 = GR_Surface_Get_Texture(QXGetInt32(args, 0));
    result.kind = VALUE_PTR;
}

void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The plain form always uses slot 0; F_SurfaceSetTargetExt takes the slot from argument 0 and
    // the id from argument 1.
    Builtin_SetBool(&result, QXZVL_surface_set_target_ext(0, QXGetInt32(args, 0)));
}

void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, QXZVL_surface_set_target_ext(QXGetInt32(args, 0), QXGetInt32(args, 1)));
}

void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, QXZVL_surface_reset_target());
}

void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The script speaks of disabling while the global says whether depth buffers are created, so
    // the value is inverted here and inverted again in F_SurfaceGetDepthDisable. Passing true
    // stores false, and the getter then returns true.
    g_createsurfacedepthbuffers = !QXGetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, !g_createsurfacedepthbuffers);
}

void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0))
        GR_Surface_DrawSimple(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2));
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0))
        GR_Surface_Draw(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                        QXGetFloat(args, 5), QXGetUint32(args, 6), QXGetFloat(args, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0))
        GR_Surface_DrawStretched(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                 QXGetFloat(args, 4), kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0))
        GR_Surface_DrawStretched(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                 QXGetFloat(args, 4), QXGetUint32(args, 5), QXGetFloat(args, 6));
}

void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // No SurfaceArgument call is made because the shared function already reports a missing
    // surface; adding one would show the message twice. The scales are fixed at 1.
    QXZVL_draw_surface_part_ext(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), 1.0f, 1.0f, kWhite,
                                GR_Draw_Get_Alpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_draw_surface_part_ext(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                                QXGetFloat(args, 8), QXGetUint32(args, 9), QXGetFloat(args, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Arguments 10 to 13 are four separate colours and argument 14 is the single alpha for all of
    // them.
    if (const RSurface* s = SurfaceArgument(args, 0))
        GR_Surface_DrawGeneral(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                               QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                               QXGetFloat(args, 8), QXGetFloat(args, 9), QXGetUint32(args, 10),
                               QXGetUint32(args, 11), QXGetUint32(args, 12), QXGetUint32(args, 13),
                               QXGetFloat(args, 14));
}

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const RSurface* s = SurfaceArgument(args, 0);
    if (s == nullptr) return;
    float w = 0.0f;
    float h = 0.0f;
    RoomRegion(&w, &h);
    // The area runs from 0, 0 to the room's size, which is 0 by 0 when there is no current room.
    // Scales are 1 here, while the ext form reads them from arguments 3 and 4.
    GR_Surface_DrawTiled(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f, w, h,
                         kWhite, GR_Draw_Get_Alpha());
}

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const RSurface* s = SurfaceArgument(args, 0);
    if (s == nullptr) return;
    float w = 0.0f;
    float h = 0.0f;
    RoomRegion(&w, &h);
    GR_Surface_DrawTiled(s->id, QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                         true, true, 0.0f, 0.0f, w, h, QXGetUint32(args, 5), QXGetFloat(args, 6));
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0)) SaveSurfaceRect(*s, QXGetString(args, 1), 0, 0, s->width, s->height);
}

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (const RSurface* s = SurfaceArgument(args, 0))
        SaveSurfaceRect(*s, QXGetString(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4),
                        QXGetInt32(args, 5));
}

void F_SurfaceGetpixel(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (const RSurface* s = SurfaceArgument(args, 0)) {
        const double word = SurfacePixel(*s, QXGetInt32(args, 1), QXGetInt32(args, 2));
        // The mask drops the alpha byte: 0xFF302010 becomes 0x302010. The number is turned back
        // into an integer first because a double cannot be masked.
        Builtin_SetReal(&result, static_cast<double>(static_cast<uint32_t>(word) & 0xFFFFFFu));
    }
}

void F_SurfaceGetpixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    // Keeps all four bytes, so an opaque pixel gives a value of at least 0xFF000000.
    if (const RSurface* s = SurfaceArgument(args, 0))
        Builtin_SetReal(&result, SurfacePixel(*s, QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The negative width asks CopySurface for the whole source; the height is then ignored.
    CopySurface(args, 0, 0, -1, -1);
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Clamping to 0 keeps a negative width from the script from being taken as the whole-source
    // marker: -5 becomes 0 and gives an empty part rather than a full copy.
    CopySurface(args, QXGetInt32(args, 4), QXGetInt32(args, 5), std::max(QXGetInt32(args, 6), 0),
                std::max(QXGetInt32(args, 7), 0));
}
