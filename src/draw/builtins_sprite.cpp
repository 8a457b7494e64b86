// The sprite resource built-ins: they read their arguments, find the sprite,
// check it and hand off to CSprite and the sprite table.
#include "draw/builtins_sprite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/bitmap32.h"
#include "draw/sprite.h"
#include "image/image_decode.h"
#include "image/image_write.h"
#include "render/builtins_texture.h"
#include "render/graphics.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

// A flag argument is on when it is greater than 0.
bool Flag(RValue* args, int i)
{
    // The test is by sign, not by C truth: 0.5 is on, while 0 and -1 are both off.
    return QXGetFloat(args, i) > 0.0f;
}

// A query's answer for the sprite named by the first argument: the value,
// or -1 when there is no such sprite.
template <typename Read>
void AnswerOf(RValue& result, RValue* args, Read read)
{
    // The null test comes before read is called, so the readers below can take a reference and
    // skip any check of their own.
    const CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    // An origin or box edge may itself be -1, so for those queries the answer alone does not prove
    // that the sprite is absent.
    Builtin_SetReal(&result, sprite != nullptr ? static_cast<double>(read(*sprite)) : -1.0);
}

// The sprite named by the first argument when it is a bitmap sprite; null
// (after the built-in's report) for a vector or skeleton one, or silently
// for none.
CSprite* BitmapSprite(RValue* args, const char* vectorMessage, const char* skeletonMessage)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) return nullptr;
    if (sprite->m_kind != kSpriteBitmap) {
        // Without a skeletonMessage, a skeleton sprite is reported with the vector text, so a
        // caller that passes nullptr still gets a report for both kinds.
        const bool skeleton = sprite->m_kind == kSpriteSkeleton && skeletonMessage != nullptr;
        Error_Show_Action(skeleton ? skeletonMessage : vectorMessage, false);
        return nullptr;
    }
    return sprite;
}

// Grabbed pixels (a memory-manager block, freed here) as a bitmap; null when
// nothing was grabbed.
std::unique_ptr<IBitmap> BitmapOf(uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr) return nullptr;
    std::unique_ptr<IBitmapLoader> loader = IBitmapLoader::Create(pixels, width, height);
    // The block is released before the frame is made, so this order relies on the loader no longer
    // needing the block once IBitmapLoader::Create has returned. The early return above has
    // nothing to free.
    MemoryManager::Free(pixels);
    return loader->GetFrameCount() > 0 ? loader->Create(0) : nullptr;
}

// A rectangle of the screen, clipped to the room's extents.
std::unique_ptr<IBitmap> GrabScreen(int x, int y, int w, int h)
{
    int width = 0, height = 0;
    // The grab reports the size it really read. BitmapOf must be given that size and not w and h,
    // since clipping can leave fewer pixels than were asked for.
    uint8_t* pixels = GR_D3D_Screenshot_Part(x, y, w, h, &width, &height);
    return BitmapOf(pixels, width, height);
}

// A rectangle of a surface, rows top first; null for no such surface or a
// rectangle that cannot be read.
std::unique_ptr<IBitmap> GrabSurface(int surface, int x, int y, int w, int h)
{
    const RSurface* s = GR_Surface_Get(surface);
    // A surface only names its texture, so there are two lookups; one null test afterwards covers
    // an unknown surface and a texture that is gone.
    Texture* texture = s != nullptr ? GR_Texture_Get(s->texture) : nullptr;
    if (texture == nullptr) return nullptr;
    return BitmapOf(Graphics::Surface_GrabRect(texture, x, y, w, h), w, h);
}

// Both sprites of sprite_assign and sprite_merge: the first failing check
// is reported and null returned.
struct Pair {
    // Either both pointers are set or both are null, so a caller needs to test only destination.
    // The source is const because assigning and merging change only the destination.
    CSprite* destination = nullptr;
    const CSprite* source = nullptr;
};

// Looks both sprites up from arguments 0 and 1, then tests existence before kind, because the kind
// checks dereference the pointers. name is the built-in's own name for the kind messages; missing
// is shown as it stands when either sprite is absent.
Pair PairOf(RValue* args, const char* name, const char* missing)
{
    CSprite* destination = Sprite_Data(QXGetInt32(args, 0));
    const CSprite* source = Sprite_Data(QXGetInt32(args, 1));
    // Shows the text and yields an empty Pair in one step, so each failing path can return it
    // directly.
    const auto report = [](const char* text) {
        Error_Show_Action(text, false);
        return Pair{};
    };
    if (destination == nullptr || source == nullptr) return report(missing);
    // The rows are tried in order and the first match wins. With a vector destination and a
    // skeleton source, the first row matches and only the destination is reported. Each text
    // serves as a format string and must keep exactly one %s, for the built-in's name.
    struct Check {
        const CSprite* sprite;
        int kind;
        const char* text;
    } const checks[] = {
        {destination, kSpriteVector, "%s: not supported for vector sprites - destination sprite is a vector sprite"},
        {source, kSpriteVector, "%s: not supported for vector sprites - source sprite is a vector sprite"},
        {destination, kSpriteSkeleton,
         "%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, kSpriteSkeleton, "%s: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Check& check : checks) {
        if (check.sprite->m_kind != check.kind) continue;
        char line[160];
        // The longest text with sprite_assign filled in comes to 97 characters, well inside the
        // 160; snprintf would cut a longer line short instead of running past the buffer.
        std::snprintf(line, sizeof line, check.text, name);
        return report(line);
    }
    return Pair{destination, source};
}

// Creates a sprite from a grabbed rectangle: a new empty sprite, filled
// when the grab gave a bitmap; its id.
int CreateFromGrab(std::unique_ptr<IBitmap> image, bool precise, bool transparent, bool smooth, bool preload,
                   int xorigin, int yorigin, bool keepAlpha)
{
    // The id is taken before the image is looked at, so a failed grab still gives the script a
    // sprite, one with no frames, and not an error value. The image is owned here and is released
    // on return, after CreateFromBitmap has used it.
    const int id = Sprite_AddEmpty();
    if (image != nullptr)
        Sprite_Data(id)->CreateFromBitmap(image.get(), precise, transparent, smooth, preload, xorigin, yorigin,
                                          keepAlpha);
    return id;
}

// Appends a grabbed rectangle to a sprite as a new frame.
void AddFromGrab(CSprite* sprite, std::unique_ptr<IBitmap> image, bool transparent, bool smooth, const char* name)
{
    if (image == nullptr) return;
    // The last argument is the opposite of transparent, the same pairing the short forms of the
    // create built-ins use for keepAlpha: pixels either have a colour removed or keep the alpha
    // they were grabbed with.
    if (!sprite->AddFromBitmap(image.get(), transparent, smooth, !transparent))
        dbg_csol->Output("%s() requires the sprite to have been duplicated\n", name);
    // The sprite's own index is used because only the pointer is passed in, not the script's id.
    MarkInstancesAsDirty(sprite->m_index);
}

// The sprite an id of the prefetch and flush built-ins names when its
// frames have textures to cache: null for a missing sprite or a vector one
// (after the built-in's console line) and for a skeleton one. *stop is set
// for a vector sprite, which ends the call.
const CSprite* CachedSprite(const char* name, int id, bool* stop)
{
    *stop = false;
    const CSprite* sprite = Sprite_Data(id);
    // *stop stays false here, so an id with no sprite is logged without ending the call. Only the
    // vector branch below sets it.
    if (sprite == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", name, id);
        return nullptr;
    }
    if (sprite->m_kind == kSpriteVector) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", name, id);
        *stop = true;
        return nullptr;
    }
    // A skeleton sprite gives null with no console line and with *stop false, so callers pass over
    // it quietly.
    return sprite->m_kind == kSpriteBitmap ? sprite : nullptr;
}

// False when the call ends there (a vector sprite).
bool PrefetchSprite(const char* name, int id)
{
    bool stop = false;
    // The returned sprite is not needed: the call is made for its console lines and for stop. A
    // missing id therefore returns true, and so does a skeleton sprite.
    CachedSprite(name, id, &stop);
    return !stop;
}

// Shares its result rule with PrefetchSprite: only a vector sprite gives false. A bitmap sprite
// with no frames runs the loop zero times and still counts as done.
bool FlushSprite(const char* name, int id)
{
    bool stop = false;
    if (const CSprite* sprite = CachedSprite(name, id, &stop)) {
        for (int frame = 0; frame < sprite->m_numb; ++frame) GR_Texture_Flush(sprite->GetTexture(frame));
    }
    return !stop;
}

}  // namespace

// --- Queries -------------------------------------------------------------------

void F_SpriteName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, Sprite_Name(QXGetInt32(args, 0)));
}

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Sprite_Exists(QXGetInt32(args, 0)));
}

void F_SpriteGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_numb; });
}

void F_SpriteGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_width; });
}

void F_SpriteGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_height; });
}

void F_SpriteGetTransparent(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Flags are turned into 1 or 0, which keeps them apart from the -1 that stands for no sprite.
    AnswerOf(result, args, [](const CSprite& s) { return s.m_transparent ? 1 : 0; });
}

void F_SpriteGetSmooth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_smooth ? 1 : 0; });
}

void F_SpriteGetPreload(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_preload ? 1 : 0; });
}

void F_SpriteGetXoffset(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_xorigin; });
}

void F_SpriteGetYoffset(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_yorigin; });
}

void F_SpriteGetBboxMode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_bboxMode; });
}

void F_SpriteGetBboxLeft(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_bboxLeft; });
}

void F_SpriteGetBboxRight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_bboxRight; });
}

void F_SpriteGetBboxTop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_bboxTop; });
}

void F_SpriteGetBboxBottom(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_bboxBottom; });
}

void F_SpriteGetPrecise(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerOf(result, args, [](const CSprite& s) { return s.m_precise ? 1 : 0; });
}

void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The lookup is written out here instead of going through AnswerOf because a missing sprite is
    // also logged, and the console line needs the id.
    const int id = QXGetInt32(args, 0);
    const CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) dbg_csol->Output("Sprite id %d not found\n", id);
    Builtin_SetReal(&result, sprite != nullptr ? static_cast<double>(sprite->m_playbackSpeed) : -1.0);
}

void F_SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    const CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) dbg_csol->Output("Sprite id %d not found\n", id);
    // The type number gives the speed its meaning, so the two queries belong together;
    // sprite_set_speed stores both in one call.
    Builtin_SetReal(&result, sprite != nullptr ? static_cast<double>(sprite->m_playbackSpeedType) : -1.0);
}

// --- Setters -------------------------------------------------------------------

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) return;
    // The origin is stored as given, with no clamping to the sprite's size, so negative values and
    // points outside the image are accepted.
    sprite->m_xorigin = QXGetInt32(args, 1);
    sprite->m_yorigin = QXGetInt32(args, 2);
    // Instances are marked only after the new values are in place, and the early return for a
    // missing sprite leaves them unmarked. The other setters that mark instances keep the same
    // order.
    MarkInstancesAsDirty(QXGetInt32(args, 0));
}

void F_SpriteSetBboxMode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) return;
    sprite->SetBoundingBoxMode(QXGetInt32(args, 1));
    MarkInstancesAsDirty(QXGetInt32(args, 0));
}

void F_SpriteSetBbox(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) return;
    // Arguments 1 to 4 fill the rectangle by position, so reordering SpriteRect's members would
    // swap edges here without any compile error.
    sprite->SetBoundingBox(SpriteRect{QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                                      QXGetInt32(args, 4)});
    MarkInstancesAsDirty(QXGetInt32(args, 0));
}

void F_SpriteSetPrecise(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) return;
    const bool on = Flag(args, 1);
    // Only turning precision on can be refused, and only for a sprite that is not a bitmap and has
    // no masks. For a vector sprite without masks, argument 1 as 1 gives the error, while 0 passes
    // on to SetCollisionChecking. Skeleton sprites get the same vector wording.
    if (sprite->m_kind != kSpriteBitmap && !sprite->m_maskCreated && on) {
        Error_Show_Action(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
            false);
        return;
    }
    sprite->SetCollisionChecking(on);
    MarkInstancesAsDirty(QXGetInt32(args, 0));
}

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    // A sprite with no frames has nothing to build a mask from, so it is left alone before its
    // kind is even tested, and no error is shown for it.
    if (sprite == nullptr || sprite->m_numb <= 0) return;
    if (sprite->m_kind != kSpriteBitmap) {
        Error_Show_Action("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // Asking for a mask implies precise collision, so the flag is set directly, ahead of the
    // computation, and whatever the arguments say.
    sprite->m_precise = true;
    // Argument 1 is an on/off flag, argument 2 a number, 3 to 6 the rectangle in SpriteRect's
    // member order, and 7 and 8 two further numbers. None of them is range checked here.
    sprite->ComputeMask(Flag(args, 1), QXGetInt32(args, 2),
                        SpriteRect{QXGetInt32(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5), QXGetInt32(args, 6)},
                        QXGetInt32(args, 7), QXGetInt32(args, 8));
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    const CSprite* source = Sprite_Data(QXGetInt32(args, 1));
    if (sprite == nullptr || source == nullptr) return;
    // Both sprites must be bitmaps. The one to change is tested first, so when neither qualifies
    // only the first message appears; a skeleton sprite fails these tests too.
    if (sprite->m_kind != kSpriteBitmap) {
        Error_Show_Action(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
            false);
        return;
    }
    if (source->m_kind != kSpriteBitmap) {
        Error_Show_Action("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                          "transparency from is a vector sprite",
                          false);
        return;
    }
    sprite->SetAlphaFromSprite(source);
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) {
        dbg_csol->Output("Sprite id %d not found\n", id);
        return;
    }
    // Speed and type are written together so that a speed is not left paired with the previous
    // type. Both are stored as read, without a range check.
    sprite->m_playbackSpeed = QXGetFloat(args, 1);
    sprite->m_playbackSpeedType = QXGetInt32(args, 2);
}

// --- Making and changing sprites ---------------------------------------------
// The shorter argument lists are the current ones; the longer ones, which
// name precise and preload, come from games of older data files.

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = QXGetString(args, 0);
    const int frames = QXGetInt32(args, 1);
    int id;
    // The count of arguments picks the layout, because the same position means different things in
    // each. Argument 2 is precise in the long list but transparent in the short one, and the
    // origin moves from 6 and 7 to 4 and 5. The short list passes false for both precise and
    // preload.
    if (argc >= 8) {
        id = Sprite_Add(name, frames, Flag(args, 2), Flag(args, 3), Flag(args, 4), Flag(args, 5), QXGetInt32(args, 6),
                        QXGetInt32(args, 7));
    } else {
        id = Sprite_Add(name, frames, false, Flag(args, 2), Flag(args, 3), false, QXGetInt32(args, 4),
                        QXGetInt32(args, 5));
    }
    Builtin_SetReal(&result, id);
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    // Existence is tested first so that the script can tell two outcomes apart: -1 means no such
    // sprite, while a false answer means that Sprite_Replace itself failed.
    if (!Sprite_Exists(id)) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    const char* name = QXGetString(args, 1);
    const int frames = QXGetInt32(args, 2);
    bool replaced;
    // The limit is one higher than in sprite_add because the sprite id comes first and shifts the
    // rest. The short list passes true for precise and preload here, where sprite_add passes
    // false.
    if (argc >= 9) {
        replaced = Sprite_Replace(id, name, frames, Flag(args, 3), Flag(args, 4), Flag(args, 5), Flag(args, 6),
                                  QXGetInt32(args, 7), QXGetInt32(args, 8));
    } else {
        replaced = Sprite_Replace(id, name, frames, true, Flag(args, 3), Flag(args, 4), true, QXGetInt32(args, 5),
                                  QXGetInt32(args, 6));
    }
    Builtin_SetBool(&result, replaced);
}

void F_SpriteAddAlpha(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The two flags are read by different rules: argument 2 goes through Flag, so it must be above
    // 0, while argument 3 goes through QXGetBool. Swapping the readers could change what a
    // script's odd values mean.
    Builtin_SetReal(&result, Sprite_Add_Alpha(QXGetString(args, 0), QXGetInt32(args, 1), Flag(args, 2),
                                              QXGetBool(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5)));
}

void F_SpriteReplaceAlpha(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Sprite_Replace_Alpha(QXGetInt32(args, 0), QXGetString(args, 1), QXGetInt32(args, 2), Flag(args, 3),
                         QXGetBool(args, 4), QXGetInt32(args, 5), QXGetInt32(args, 6));
    // This is a fixed answer and not a status: Sprite_Replace_Alpha's outcome is not reported to
    // the script.
    Builtin_SetReal(&result, -1.0);
}

void F_SpriteCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The first four arguments are the rectangle in both layouts, so the grab can be made before
    // argc is examined.
    auto image = GrabScreen(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3));
    int id;
    if (argc >= 10) {
        id = CreateFromGrab(std::move(image), Flag(args, 4), Flag(args, 5), Flag(args, 6), Flag(args, 7),
                            QXGetInt32(args, 8), QXGetInt32(args, 9), false);
    } else {
        // One flag decides two things, since removing a colour and keeping the grabbed alpha
        // exclude each other. With argument 4 as 1, transparent is true and keepAlpha false; with
        // 0 it is the reverse. The long layout above always passes false for keepAlpha.
        const bool remove = Flag(args, 4);
        id = CreateFromGrab(std::move(image), true, remove, Flag(args, 5), true, QXGetInt32(args, 6),
                            QXGetInt32(args, 7), !remove);
    }
    Builtin_SetReal(&result, id);
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    auto image = GrabSurface(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                             QXGetInt32(args, 4));
    int id;
    // The surface id in front shifts every later argument by one, hence 11 here against 10 for the
    // screen version. The long layout keeps the surface's alpha even when transparent is set,
    // which the screen version does not do.
    if (argc >= 11) {
        id = CreateFromGrab(std::move(image), Flag(args, 5), Flag(args, 6), Flag(args, 7), Flag(args, 8),
                            QXGetInt32(args, 9), QXGetInt32(args, 10), true);
    } else {
        // As in the screen version, keepAlpha is the opposite of this flag, but preload is passed
        // as false here and as true there.
        const bool remove = Flag(args, 5);
        id = CreateFromGrab(std::move(image), true, remove, Flag(args, 6), false, QXGetInt32(args, 7),
                            QXGetInt32(args, 8), !remove);
    }
    Builtin_SetReal(&result, id);
}

void F_SpriteAddFromScreen(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The sprite is checked before the grab, so an unsuitable one costs no screen read. Passing
    // nullptr makes a skeleton sprite use the vector text.
    CSprite* sprite = BitmapSprite(args, "sprite_add_from_screen: not supported with vector sprites", nullptr);
    if (sprite == nullptr) return;
    // The two flags count only when both were passed. A call with five arguments gets false for
    // each, and with six the lone flag is ignored; testing argc first also keeps args from being
    // read past its end.
    const bool remove = argc >= 7 && Flag(args, 5), smooth = argc >= 7 && Flag(args, 6);
    AddFromGrab(sprite, GrabScreen(QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4)),
                remove, smooth, "sprite_add_from_screen");
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CSprite* sprite = BitmapSprite(args, "sprite_add_from_surface: not supported with vector sprites", nullptr);
    if (sprite == nullptr) return;
    // The limit is 8, not 7, because the surface id takes argument 1 and pushes the flags to 6 and
    // 7.
    const bool remove = argc >= 8 && Flag(args, 6), smooth = argc >= 8 && Flag(args, 7);
    AddFromGrab(sprite,
                GrabSurface(QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4),
                            QXGetInt32(args, 5)),
                remove, smooth, "sprite_add_from_surface");
}

void F_SpriteAddSprite(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The arguments are not read and no sprite changes; the script gets a console line and -1.
    dbg_csol->Output("%s", "unsupported function\n");
    Builtin_SetReal(&result, -1.0);
}

void F_SpriteReplaceSprite(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    dbg_csol->Output("%s", "unsupported function\n");
    Builtin_SetReal(&result, -1.0);
}

// The form taking a plain id. A missing sprite and a failed delete both come back as false,
// whereas F_SpriteDelete below answers -1 for the first. The && keeps Sprite_Delete from being
// called with an id that names nothing.
bool QXZVL_sprite_delete(int sprite)
{
    return Sprite_Exists(sprite) && Sprite_Delete(sprite);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    if (!Sprite_Exists(id)) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    Builtin_SetBool(&result, Sprite_Delete(id));
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // This test has to come before BitmapSprite, which returns null for a missing sprite and for a
    // wrong kind alike. Only the missing case answers -1; a wrong kind is reported and leaves
    // result as it was passed in.
    if (!Sprite_Exists(QXGetInt32(args, 0))) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    const CSprite* sprite = BitmapSprite(args, "sprite_duplicate: not supported for vector sprites",
                                         "sprite_duplicate: not supported for skeleton based sprites");
    if (sprite == nullptr) return;
    Builtin_SetReal(&result, Sprite_Duplicate(QXGetInt32(args, 0)));
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const Pair pair = PairOf(args, "sprite_assign", "Cannot assign to or from non-existing sprite");
    // PairOf has already shown its message, so nothing more is said here, and testing destination
    // covers the source as well.
    if (pair.destination == nullptr) return;
    // Sprite_Assign takes ids and not pointers, so the pair serves only as the check; a failure
    // past that point gets this separate message.
    if (!Sprite_Assign(QXGetInt32(args, 0), QXGetInt32(args, 1))) Error_Show_Action("Error assigning a sprite.", false);
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const Pair pair = PairOf(args, "sprite_merge", "Cannot merge to or from non-existing sprite");
    if (pair.destination == nullptr) return;
    // Instances are marked only when frames were really added, so a refused merge leaves them
    // alone.
    if (pair.destination->AddFromSprite(pair.source)) MarkInstancesAsDirty(QXGetInt32(args, 0));
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The same text is given for both kinds, so a skeleton sprite is reported as a vector one.
    const CSprite* sprite = BitmapSprite(args, "sprite_save: not supported for vector sprites",
                                         "sprite_save: not supported for vector sprites");
    if (sprite == nullptr) return;
    const int frame = QXGetInt32(args, 1);
    const char* name = QXGetString(args, 2);
    if (name == nullptr) return;
    // The frame is tested against the frame count and against the bitmap list, because the list
    // may be shorter than m_numb. The test for a negative frame must stay in front: cast to
    // size_t, -1 would turn into a huge index.
    const bool inFrames = frame >= 0 && frame < sprite->m_numb && static_cast<size_t>(frame) < sprite->m_bitmaps.size();
    const CBitmap32* bitmap = inFrames ? sprite->m_bitmaps[static_cast<size_t>(frame)].get() : nullptr;
    // One message covers a frame out of range, an empty slot and a bitmap with no valid pixels,
    // since none of them leaves anything to write.
    if (bitmap == nullptr || !bitmap->IsValid()) {
        dbg_csol->Output("%s", "sprite_save() failed - no bitmap data available\n");
        return;
    }
    WritePNG32(name, bitmap->GetData().data(), bitmap->GetWidth(), bitmap->GetHeight());
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 1);
    if (name == nullptr || !Sprite_Exists(QXGetInt32(args, 0))) return;
    const CSprite* sprite = BitmapSprite(args, "sprite_save_strip: not supported for vector sprites",
                                         "sprite_save_strip: not supported for vector sprites");
    if (sprite == nullptr || sprite->m_numb <= 0) return;
    // The sizes are widened to 64 bits so that the products below cannot overflow before they are
    // checked. For example, 70000 frames of 40000 pixels make 2800000000, which is more than a
    // 32-bit int can hold.
    const int64_t frames = sprite->m_numb, width = sprite->m_width, height = sprite->m_height;
    // Every frame must be present and exactly the sprite's size, because the copy below reads
    // width by height pixels from each one. A smaller bitmap would be read past its end, so a
    // single bad frame refuses the whole strip.
    bool complete = sprite->m_bitmaps.size() == static_cast<size_t>(frames);
    for (const auto& bitmap : sprite->m_bitmaps)
        complete = complete && bitmap != nullptr && bitmap->IsValid() && bitmap->GetWidth() == width &&
                   bitmap->GetHeight() == height;
    if (!complete) {
        dbg_csol->Output("%s", "sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    // This has to come before the strip is allocated, and the casts to int in the final WritePNG32
    // call depend on it too.
    if (!ImageSizeAcceptable(frames * width, height)) {
        dbg_csol->Output("sprite_save_strip() failed - a strip of %lld x %lld pixels is too large\n",
                         static_cast<long long>(frames * width), static_cast<long long>(height));
        return;
    }
    // Row lengths are in bytes, four to a pixel. Three frames of 16 by 8 give a frameRow of 64, a
    // stripRow of 192 and a strip of 1536 bytes.
    const size_t stripRow = static_cast<size_t>(frames * width) * 4, frameRow = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> strip(stripRow * static_cast<size_t>(height));
    // Starts every pixel as opaque black. The frames then overwrite colour and alpha alike, so
    // their own transparency is what reaches the file.
    for (size_t i = 0; i < strip.size(); i += 4) {
        strip[i] = strip[i + 1] = strip[i + 2] = 0;
        strip[i + 3] = 0xFF;
    }
    // Frames go side by side, left to right, one row at a time because a strip row is longer than
    // a frame row. In the 16 by 8 example, frame 2 row 1 is copied to byte 1 * 192 + 2 * 64 = 320.
    for (int64_t f = 0; f < frames; ++f) {
        const uint8_t* from = sprite->m_bitmaps[static_cast<size_t>(f)]->GetData().data();
        for (int64_t row = 0; row < height; ++row)
            std::memcpy(&strip[static_cast<size_t>(row) * stripRow + static_cast<size_t>(f) * frameRow],
                        from + static_cast<size_t>(row) * frameRow, frameRow);
    }
    WritePNG32(name, strip.data(), static_cast<int>(frames * width), static_cast<int>(height));
}

void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    // A missing sprite is reported but leaves result untouched, unlike the two wrong kinds below,
    // which also answer -1.
    if (sprite == nullptr) {
        Error_Show_Action("Trying to get texture from non-existing sprite.", false);
        return;
    }
    if (sprite->m_kind == kSpriteVector) {
        Error_Show_Action("sprite_get_texture: not supported for vector sprites", false);
        Builtin_SetReal(&result, -1.0);
        return;
    }
    if (sprite->m_kind == kSpriteSkeleton) {
        Error_Show_Action("sprite_get_texture: not supported for skeleton based sprites", false);
        Builtin_SetReal(&result, -1.0);
        return;
    }
    // A negative frame asks for the frame the calling instance shows.
    int frame = QXGetInt32(args, 1);
    // The index is floored first, so an instance at 2.7 gives 2. It comes from self whichever
    // sprite was named, and without a calling instance frame 0 is used.
    if (frame < 0) frame = self != nullptr ? Sprite_FrameOf(std::floor(self->i_imageindex)) : 0;
    Builtin_SetTexture(result, sprite->GetTexture(frame));
}

void F_SpriteGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) {
        Error_Show_Action("Trying to get texture from non-existing sprite.", false);
        return;
    }
    if (sprite->m_kind != kSpriteBitmap) {
        Error_Show_Action("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    // The frame goes to GetTexture as it was read: a negative one is not replaced by the calling
    // instance's frame, as sprite_get_texture does.
    Builtin_SetTextureUvs(result, sprite->GetTexture(QXGetInt32(args, 1)), false);
}

// Textures are not cached by size on this back end, and scripts get no
// texture-page entry this way: these answer 0 and do nothing.
void F_SpriteSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}

void F_SpriteSetCacheSizeExt(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}

void F_SpriteGetTpe(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}

// Prefetching looks the frames' textures up, which uploads nothing on this
// back end; flushing drops their GL objects until the next use. Both answer
// -1 until the work is done, then 0; a vector sprite leaves -1.
void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // Only a vector sprite keeps the -1. An id with no sprite is logged but still ends in 0,
    // because PrefetchSprite returns true for it.
    if (PrefetchSprite("sprite_prefetch", QXGetInt32(args, 0))) Builtin_SetReal(&result, 0.0);
}

void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // PrefetchSprite is handed over as the per-id step, so its name and id parameters and its bool
    // result must fit what Builtin_ForEachId expects. The answer turns to 0 only if the whole walk
    // returns true.
    if (Builtin_ForEachId("sprite_prefetch_multi", &args[0], PrefetchSprite)) Builtin_SetReal(&result, 0.0);
}

void F_SpriteFlush(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // Keep this ahead of FlushSprite, so that pending drawing is dealt with before the textures'
    // GL objects are dropped. It runs before the id is looked at, so even a missing sprite causes
    // it.
    Graphics::Flush();
    if (FlushSprite("sprite_flush", QXGetInt32(args, 0))) Builtin_SetReal(&result, 0.0);
}

void F_SpriteFlushMulti(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // One flush in front serves the whole list, as FlushSprite draws nothing between ids.
    Graphics::Flush();
    if (Builtin_ForEachId("sprite_flush_multi", &args[0], FlushSprite)) Builtin_SetReal(&result, 0.0);
}
