/*
 * Turns script calls and typed calls into drawing operations on CSprite. A scripted body usually
 * passes its first two arguments through GetSpriteIndices, which settles the frame and reports a
 * missing sprite, then looks the sprite up and forwards the remaining arguments in order; the
 * part, general and pos forms also go through BitmapSpriteFor to turn away vector and skeleton
 * sprites. The QXZVL_ functions do the same work from typed arguments but return silently when
 * there is nothing to draw. Forms that take no colour or alpha of their own use white and the
 * current draw alpha. The two Init functions at the end tie script names to bodies and argument
 * counts.
 */
#include "draw/builtins_sprite_draw.h"

#include <cmath>
#include <cstdint>

#include "code/error.h"
#include "code/function_table.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "room/room.h"
#include "value/conversion.h"
#include "world/instance.h"

namespace {

// Shared by the three places that test for a missing sprite themselves: GetSpriteIndices,
// F_DrawSelf and F_DrawSpritePos.
constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";
// All three colour channels at 255, which leaves the sprite untinted. Opacity is not part of this
// value; it is passed beside it as a float.
constexpr uint32_t kWhite = 0xFFFFFF;

// The current draw alpha, 0..1.
float CurrentAlpha()
{
    return GR_Draw_Get_Alpha();
}

// The sprite of a drawing built-in that draws only bitmap sprites: null,
// after the built-in's own report, for a vector or skeleton sprite.
CSprite* BitmapSpriteFor(int id, const char* vectorMessage, const char* skeletonMessage)
{
    CSprite* sprite = Sprite_Data(id);
    // No report is made for a null sprite. The scripted callers have already checked that the id
    // exists, so for them a null result means a kind message has just been shown and they simply
    // return.
    if (sprite == nullptr) return nullptr;
    if (sprite->m_kind == kSpriteVector) {
        Error_Show_Action(vectorMessage, false);
        return nullptr;
    }
    if (sprite->m_kind == kSpriteSkeleton) {
        Error_Show_Action(skeletonMessage, false);
        return nullptr;
    }
    // Any kind other than vector and skeleton gets through, so a new sprite kind would be accepted
    // here until a test for it is added.
    return sprite;
}

// The area the tiled built-ins cover: the whole current room.
void RoomArea(float* width, float* height)
{
    *width = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 0.0f;
    *height = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 0.0f;
}

// The frame a direct entry draws: a negative subimage is the instance's
// image_index truncated toward zero.
int DirectFrame(CInstance* self, int subimage)
{
    if (subimage >= 0) return subimage;
    // The index goes to Sprite_FrameOf without std::floor, unlike in GetSpriteIndices. The two
    // differ only below zero: for an image_index of -0.5 the scripted path passes -1.0, this one
    // passes -0.5, which truncates to 0. Without an instance the first frame is used.
    return self != nullptr ? Sprite_FrameOf(self->i_imageindex) : 0;
}

}  // namespace

bool GetSpriteIndices(CInstance* self, RValue* args, int* sprite, int* subimage)
{
    *sprite = QXGetInt32(args, 0);
    *subimage = QXGetInt32(args, 1);
    // Flooring first makes a fractional index round down on both sides of zero: 2.7 becomes 2.0
    // and -0.5 becomes -1.0. A null instance gives frame 0.
    if (*subimage < 0) *subimage = self != nullptr ? Sprite_FrameOf(std::floor(self->i_imageindex)) : 0;
    // Both outputs are already written when this test fails, so callers must go by the return
    // value and not by the contents of id and frame. A true result is what allows them to
    // dereference Sprite_Data(id) without a null test.
    if (!Sprite_Exists(*sprite)) {
        Error_Show_Action(kNoSprite, false);
        return false;
    }
    return true;
}

void F_DrawSelf(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* /*args*/)
{
    if (self == nullptr) return;
    // The sprite and all drawing values come from the instance's own fields. The built-in is
    // registered with 0 arguments, so args must not be read here.
    CSprite* sprite = Sprite_Data(self->i_spriteindex);
    if (sprite == nullptr) {
        Error_Show_Action(kNoSprite, false);
        return;
    }
    sprite->Draw(Sprite_FrameOf(std::floor(self->i_imageindex)), self->i_x, self->i_y, self->i_imagescalex,
                 self->i_imagescaley, self->i_imageangle, self->i_imageblend, self->i_imagealpha);
}

void F_DrawSprite(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    // Arguments 0 and 1 were consumed by GetSpriteIndices, so the position starts at argument 2.
    Sprite_Data(id)->DrawSimple(frame, QXGetFloat(args, 2), QXGetFloat(args, 3));
}

void F_DrawSpriteExt(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    // Arguments 2 to 8 are position, scales, angle, colour and alpha. The colour is read as a
    // signed integer and cast, which keeps its bits: -1 becomes 0xFFFFFFFF. Alpha is the script's
    // own, so the current draw alpha plays no part.
    Sprite_Data(id)->Draw(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                          QXGetFloat(args, 5), QXGetFloat(args, 6), static_cast<uint32_t>(QXGetInt32(args, 7)),
                          QXGetFloat(args, 8));
}

void F_DrawSpritePos(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // The subimage is taken as given: a negative one wraps to the last
    // frames rather than standing for the instance's image.
    const int id = QXGetInt32(args, 0);
    const int frame = QXGetInt32(args, 1);
    // Since GetSpriteIndices is bypassed to keep negative subimages, the existence test has to be
    // repeated here; BitmapSpriteFor would return null for a missing sprite without any message.
    if (!Sprite_Exists(id)) {
        Error_Show_Action(kNoSprite, false);
        return;
    }
    CSprite* sprite = BitmapSpriteFor(id, "draw_sprite_pos: not supported for vector sprites",
                                      "draw_sprite_pos: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    // Arguments 2 to 9 are forwarded as eight coordinates in script order, and argument 10, the
    // last of the eleven registered, is the alpha.
    sprite->DrawPos(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                    QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8), QXGetFloat(args, 9),
                    0xFFFFFFFFu, QXGetFloat(args, 10));
}

void F_DrawSpriteStretched(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    // No kind test is made, so vector and skeleton sprites reach DrawStretched as well.
    Sprite_Data(id)->DrawStretched(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                                   QXGetFloat(args, 5), kWhite, CurrentAlpha());
}

void F_DrawSpriteStretchedExt(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    Sprite_Data(id)->DrawStretched(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                                   QXGetFloat(args, 5), static_cast<uint32_t>(QXGetInt32(args, 6)),
                                   QXGetFloat(args, 7));
}

void F_DrawSpritePart(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    CSprite* sprite = BitmapSpriteFor(id, "draw_sprite_part: not supported for vector sprites",
                                      "draw_sprite_part: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    // The two 1.0f values are the scales that F_DrawSpritePartExt takes from arguments 8 and 9, so
    // this form draws the part at its own size.
    sprite->DrawPart(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                     QXGetFloat(args, 6), QXGetFloat(args, 7), 1.0f, 1.0f, kWhite, CurrentAlpha());
}

void F_DrawSpritePartExt(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    CSprite* sprite = BitmapSpriteFor(id, "draw_sprite_part_ext: not supported for vector sprites",
                                      "draw_sprite_part_ext: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    sprite->DrawPart(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                     QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8), QXGetFloat(args, 9),
                     static_cast<uint32_t>(QXGetInt32(args, 10)), QXGetFloat(args, 11));
}

void F_DrawSpriteGeneral(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    CSprite* sprite = BitmapSpriteFor(id, "draw_sprite_general: not supported for vector sprites",
                                      "draw_sprite_general: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    // Arguments 11 to 14 are four separate colours, each cast like the single colour of the other
    // forms, and argument 15 is the one alpha shared by them.
    sprite->DrawGeneral(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                        QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8), QXGetFloat(args, 9),
                        QXGetFloat(args, 10), static_cast<uint32_t>(QXGetInt32(args, 11)),
                        static_cast<uint32_t>(QXGetInt32(args, 12)), static_cast<uint32_t>(QXGetInt32(args, 13)),
                        static_cast<uint32_t>(QXGetInt32(args, 14)), QXGetFloat(args, 15));
}

void F_DrawSpriteTiled(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    float width = 0.0f, height = 0.0f;
    // With no current room both sizes stay 0, so the tiled area handed on is empty.
    RoomArea(&width, &height);
    Sprite_Data(id)->DrawTiled(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), 1.0f, 1.0f, true, true, 0.0f, 0.0f,
                               width, height, kWhite, CurrentAlpha());
}

void F_DrawSpriteTiledExt(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    int id = 0, frame = 0;
    if (!GetSpriteIndices(self, args, &id, &frame)) return;
    float width = 0.0f, height = 0.0f;
    RoomArea(&width, &height);
    Sprite_Data(id)->DrawTiled(frame, QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                               QXGetFloat(args, 5), true, true, 0.0f, 0.0f, width, height,
                               static_cast<uint32_t>(QXGetInt32(args, 6)), QXGetFloat(args, 7));
}

void QXZVL_draw_self(CInstance* self)
{
    if (self == nullptr) return;
    CSprite* sprite = Sprite_Data(self->i_spriteindex);
    // Same drawing as F_DrawSelf, flooring included, but a missing sprite is passed over without a
    // message.
    if (sprite == nullptr) return;
    sprite->Draw(Sprite_FrameOf(std::floor(self->i_imageindex)), self->i_x, self->i_y, self->i_imagescalex,
                 self->i_imagescaley, self->i_imageangle, self->i_imageblend, self->i_imagealpha);
}

void QXZVL_draw_sprite(CInstance* self, int sprite, int subimage, float x, float y)
{
    CSprite* record = Sprite_Data(sprite);
    if (record == nullptr) return;
    record->DrawSimple(DirectFrame(self, subimage), x, y);
}

void QXZVL_draw_sprite_ext(CInstance* self, int sprite, int subimage, float x, float y, float xscale, float yscale,
                           float angle, int colour, float alpha)
{
    CSprite* record = Sprite_Data(sprite);
    if (record == nullptr) return;
    record->Draw(DirectFrame(self, subimage), x, y, xscale, yscale, angle, static_cast<uint32_t>(colour), alpha);
}

void QXZVL_draw_sprite_part(CInstance* self, int sprite, int subimage, float left, float top, float width,
                            float height, float x, float y)
{
    CSprite* record = Sprite_Data(sprite);
    // The null test must come first because m_kind is read through the pointer. Only kSpriteBitmap
    // is let through, which is stricter than BitmapSpriteFor, where just the two named kinds are
    // rejected.
    if (record == nullptr || record->m_kind != kSpriteBitmap) return;
    record->DrawPart(DirectFrame(self, subimage), left, top, width, height, x, y, 1.0f, 1.0f, kWhite, CurrentAlpha());
}

// The sprite drawing names in their fixed order, in two runs because the
// shape names sit between them; InitGraphicFunctions calls both in their
// places.
void InitSpriteDrawFunctions()
{
    // The number is the argument count and has to cover the highest index the body reads:
    // draw_sprite reads args 0 to 3, hence 4. Bodies do not check argc themselves.
    Function_Add("draw_self", F_DrawSelf, 0, false);
    Function_Add("draw_sprite", F_DrawSprite, 4, false);
}

void InitSpriteDrawExtFunctions()
{
    Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9, false);
    Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, false);
    Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, false);
    Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, false);
    Function_Add("draw_sprite_part", F_DrawSpritePart, 8, false);
    Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, false);
    // F_DrawSpriteGeneral reads up to args[15], so 16 is the least count that covers it.
    Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, false);
    Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, false);
    Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, false);
}
