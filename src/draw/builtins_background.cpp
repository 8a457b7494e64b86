// The background built-ins: they read their arguments, find the background
// and hand off to CBackground and the background table. In layer-based
// games backgrounds have become sprites, so the drawing built-ins draw
// frame 0 of the sprite with the given id instead.
#include "draw/builtins_background.h"

#include <cstdint>
#include <memory>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/background.h"
#include "draw/bitmap32.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "image/image_decode.h"
#include "image/image_write.h"
#include "render/builtins_texture.h"
#include "render/graphics.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "room/room.h"
#include "code/game_data.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

// TargetOf reports this text whichever table it searched, so a layer-based game that lacks the
// sprite gets the background wording too.
constexpr const char* kNoBackground = "Trying to draw non-existing background.";
// Shared by the texture and UV getters, so both report a missing background in the same words.
constexpr const char* kNoTextureBackground = "Trying to get texture from non-existing background.";
// The colour passed by the forms that take no colour argument. All three channels are 255, so it
// reads the same whichever end red is on; opacity travels separately as a float.
constexpr uint32_t kWhite = 0xFFFFFF;

// What a drawing built-in draws with: a sprite in a layer-based game, a
// background otherwise; neither (after the report) for an unknown id.
struct DrawTarget {
    // At most one of these two pointers is set, because TargetOf searches a single table per call.
    // The drawing code relies on that: it tests both in turn without an else, and still draws once
    // at most.
    CSprite* sprite = nullptr;
    CBackground* background = nullptr;
    explicit operator bool() const { return sprite != nullptr || background != nullptr; }
};

// Argument 0 is the id in every drawing built-in, so the lookup and the report for an unknown id
// are kept here. The callers don't test the result as a whole; an empty target simply fails both
// of their pointer tests and nothing is drawn.
DrawTarget TargetOf(RValue* args)
{
    const int id = QXGetInt32(args, 0);
    DrawTarget target;
    // The same number means a sprite id in one kind of game and a background id in the other. Only
    // the table that applies is searched, with no fallback to the other one.
    if (g_isOrvex) {
        target.sprite = Sprite_Data(id);
    } else {
        target.background = Background_Data(id);
    }
    if (!target) Error_Show_Action(kNoBackground, false);
    return target;
}

// The area the tiled built-ins cover: the whole current room.
void RoomArea(float* width, float* height)
{
    *width = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 0.0f;
    *height = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 0.0f;
}

// The conversion to unsigned keeps the 32 bits of the integer, so a negative argument is not
// clamped: -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* args, int i)
{
    return static_cast<uint32_t>(QXGetInt32(args, i));
}

// A getter's answer for an id: the value, or -1 for no background.
template <typename Read>
void AnswerOf(RValue& result, RValue* args, Read read)
{
    // The read callback runs only on a background that was found, so the getters below need no
    // null check of their own. Its value is widened to double: a width of 640 answers 640.0, an
    // unknown id answers -1.0.
    const CBackground* background = Background_Data(QXGetInt32(args, 0));
    Builtin_SetReal(&result, background != nullptr ? static_cast<double>(read(*background)) : -1.0);
}

// Grabbed RGBA pixels (a memory-manager block, freed here) become the image
// of a new background; its id. Nothing grabbed leaves it empty.
int BackgroundFromPixels(uint8_t* pixels, int width, int height, bool transparent, bool smooth, bool preload,
                         bool keepAlpha)
{
    // The entry is made before the pixels are looked at, so a failed grab still uses up an id and
    // still answers it. Callers cannot tell from the id alone whether the image was filled.
    const int id = Background_AddEmpty();
    if (pixels != nullptr) {
        Background_Data(id)->LoadFromData(pixels, width, height, transparent, smooth, preload, keepAlpha);
        // The block is released as soon as the load returns, so the caller's pointer is dead after
        // this function and must not be freed again.
        MemoryManager::Free(pixels);
    }
    return id;
}

// The background an id of the prefetch and flush built-ins names; null,
// after the built-in's not-found line, when there is none. A missing
// background never ends an array walk.
const CBackground* CachedBackground(const char* name, int id)
{
    // The lookup and the message are shared by prefetch and flush; the name passed in is the
    // script-facing one, so the console line tells which built-in was given the bad id.
    const CBackground* background = Background_Data(id);
    if (background == nullptr) dbg_csol->Output("%s: Background id %d not found\n", name, id);
    return background;
}

// The lookup is made only for its not-found line, and its result is dropped. The signature is the
// one Builtin_ForEachId takes, and the constant true lets a walk go on past a missing id.
bool PrefetchBackground(const char* name, int id)
{
    CachedBackground(name, id);
    return true;
}

// Has the same shape as PrefetchBackground, so that it serves both the single and the array form.
// The texture is touched only when the background exists, yet the answer is true either way.
bool FlushBackground(const char* name, int id)
{
    if (const CBackground* background = CachedBackground(name, id)) GR_Texture_Flush(background->GetTexture());
    return true;
}

}  // namespace

// --- Drawing ----------------------------------------------------------------

void F_DrawBackground(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // Runs before the position is read, so an unknown id is reported first. The position arguments
    // are still converted afterwards, although nothing is drawn with them.
    const DrawTarget t = TargetOf(args);
    const float x = QXGetFloat(args, 1), y = QXGetFloat(args, 2);
    if (t.sprite != nullptr) t.sprite->DrawSimple(0, x, y);
    if (t.background != nullptr) t.background->DrawSimple(x, y);
}

void F_DrawBackgroundExt(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // Arguments run id, x, y, x scale, y scale, angle, colour, alpha. Alpha (7) is read together
    // with the other floats, ahead of the colour (6), so the order of reading is not the order of
    // the arguments.
    const DrawTarget t = TargetOf(args);
    const float x = QXGetFloat(args, 1), y = QXGetFloat(args, 2), xs = QXGetFloat(args, 3),
                ys = QXGetFloat(args, 4), angle = QXGetFloat(args, 5), alpha = QXGetFloat(args, 7);
    const uint32_t colour = Colour(args, 6);
    if (t.sprite != nullptr) t.sprite->Draw(0, x, y, xs, ys, angle, colour, alpha);
    if (t.background != nullptr) t.background->Draw(x, y, xs, ys, angle, colour, alpha);
}

namespace {

// Common body of the two stretched built-ins. It reads only arguments 0 to 4, which both forms
// have; colour and alpha come in as parameters because just the extended form has them in its
// argument list.
void Stretched(RValue* args, uint32_t colour, float alpha)
{
    const DrawTarget t = TargetOf(args);
    const float x = QXGetFloat(args, 1), y = QXGetFloat(args, 2), w = QXGetFloat(args, 3), h = QXGetFloat(args, 4);
    if (t.sprite != nullptr) t.sprite->DrawStretched(0, x, y, w, h, colour, alpha);
    if (t.background != nullptr) t.background->DrawStretched(x, y, w, h, colour, alpha);
}

// Common body of the two part built-ins, reading arguments 0 to 6: id, then the source rectangle
// (left, top, width, height), then the position. Whatever follows in the extended form must be
// read by the caller, since the plain form has no such arguments.
void Part(RValue* args, float xscale, float yscale, uint32_t colour, float alpha)
{
    const DrawTarget t = TargetOf(args);
    const float left = QXGetFloat(args, 1), top = QXGetFloat(args, 2), w = QXGetFloat(args, 3),
                h = QXGetFloat(args, 4), x = QXGetFloat(args, 5), y = QXGetFloat(args, 6);
    if (t.sprite != nullptr) t.sprite->DrawPart(0, left, top, w, h, x, y, xscale, yscale, colour, alpha);
    if (t.background != nullptr) t.background->DrawPart(left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

// Common body of the two tiled built-ins, reading the id and the starting position. Scale, colour
// and alpha are left to the caller.
void Tiled(RValue* args, float xscale, float yscale, uint32_t colour, float alpha)
{
    const DrawTarget t = TargetOf(args);
    const float x = QXGetFloat(args, 1), y = QXGetFloat(args, 2);
    float width = 0.0f, height = 0.0f;
    // The tiles cover a rectangle from (0, 0) to the room's size, not to that of the view. A room
    // of 1024 x 768 gives 1024.0 and 768.0; with no current room the area is 0 x 0.
    RoomArea(&width, &height);
    if (t.sprite != nullptr)
        t.sprite->DrawTiled(0, x, y, xscale, yscale, true, true, 0.0f, 0.0f, width, height, colour, alpha);
    if (t.background != nullptr)
        t.background->DrawTiled(x, y, xscale, yscale, true, true, 0.0f, 0.0f, width, height, colour, alpha);
}

}  // namespace

void F_DrawBackgroundStretched(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                               RValue* args)
{
    // The plain form has no alpha argument, so the current drawing alpha is read at the moment of
    // the call. The plain part and tiled forms do the same, while the extended forms use their own
    // alpha and leave the drawing alpha out.
    Stretched(args, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawBackgroundStretchedExt(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                  RValue* args)
{
    // Colour and alpha sit right behind the four arguments that Stretched reads, at 5 and 6. They
    // are converted before Stretched looks up the id.
    Stretched(args, Colour(args, 5), QXGetFloat(args, 6));
}

void F_DrawBackgroundPart(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Part(args, 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawBackgroundPartExt(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                             RValue* args)
{
    // The arguments behind the seven that Part reads: x scale, y scale, colour, alpha.
    Part(args, QXGetFloat(args, 7), QXGetFloat(args, 8), Colour(args, 9), QXGetFloat(args, 10));
}

void F_DrawBackgroundGeneral(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                             RValue* args)
{
    // Does not go through Part, because it adds an angle and four separate colours. Arguments 0 to
    // 8 still follow the order of the extended part form; then come the angle (9), the colours (10
    // to 13) and alpha (14).
    const DrawTarget t = TargetOf(args);
    const float left = QXGetFloat(args, 1), top = QXGetFloat(args, 2), w = QXGetFloat(args, 3),
                h = QXGetFloat(args, 4), x = QXGetFloat(args, 5), y = QXGetFloat(args, 6),
                xs = QXGetFloat(args, 7), ys = QXGetFloat(args, 8), angle = QXGetFloat(args, 9),
                alpha = QXGetFloat(args, 14);
    const uint32_t c1 = Colour(args, 10), c2 = Colour(args, 11), c3 = Colour(args, 12), c4 = Colour(args, 13);
    if (t.sprite != nullptr) t.sprite->DrawGeneral(0, left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
    if (t.background != nullptr) t.background->DrawGeneral(left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
}

void F_DrawBackgroundTiled(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Tiled(args, 1.0f, 1.0f, kWhite, GR_Draw_Get_Alpha());
}

void F_DrawBackgroundTiledExt(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                              RValue* args)
{
    // Scales come at 3 and 4 here, directly behind the position, as a tiled draw has no size or
    // source rectangle.
    Tiled(args, QXGetFloat(args, 3), QXGetFloat(args, 4), Colour(args, 5), QXGetFloat(args, 6));
}

// --- The table ----------------------------------------------------------------

void F_BackgroundName(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // The id goes straight to the table without an existence check, so the text for an unknown id
    // is whatever Background_Name gives.
    Builtin_SetString(&result, Background_Name(QXGetInt32(args, 0)));
}

void F_BackgroundExists(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Builtin_SetBool(&result, Background_Exists(QXGetInt32(args, 0)));
}

void F_BackgroundGetWidth(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    AnswerOf(result, args, [](const CBackground& b) { return b.GetWidth(); });
}

void F_BackgroundGetHeight(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    AnswerOf(result, args, [](const CBackground& b) { return b.GetHeight(); });
}

void F_BackgroundGetTransparent(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                RValue* args)
{
    // The flag is turned into 1 or 0 so that a plain "no" stays distinct from the -1 that AnswerOf
    // gives for an unknown id. The smooth and preload getters follow the same scheme.
    AnswerOf(result, args, [](const CBackground& b) { return b.GetTransparent() ? 1 : 0; });
}

void F_BackgroundGetSmooth(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    AnswerOf(result, args, [](const CBackground& b) { return b.Smooth() ? 1 : 0; });
}

void F_BackgroundGetPreload(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    AnswerOf(result, args, [](const CBackground& b) { return b.GetPreload() ? 1 : 0; });
}

void F_BackgroundSetAlphaFromBackground(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                        RValue* args)
{
    CBackground* background = Background_Data(QXGetInt32(args, 0));
    const CBackground* source = Background_Data(QXGetInt32(args, 1));
    // Both ids must name a background; if either is unknown the call does nothing and reports
    // nothing. Argument 0 is the one changed, argument 1 is only read.
    if (background != nullptr && source != nullptr) background->SetAlphaFromBackground(source);
}

void F_BackgroundCreateColor(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // The empty entry has to exist first, since CreateColor fills a background already in the
    // table. The id is answered without looking at how the fill went.
    const int id = Background_AddEmpty();
    Background_Data(id)->CreateColor(QXGetInt32(args, 0), QXGetInt32(args, 1), Colour(args, 2), true);
    Builtin_SetReal(&result, id);
}

void F_BackgroundReplace(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    // Checked here so that an unknown id gets an error and the answer 0, and the file name is
    // never read.
    if (!Background_Exists(id)) {
        Error_Show_Action("Trying to replace non-existing background.", false);
        Builtin_SetReal(&result, 0.0);
        return;
    }
    // Arguments 2 and 3 choose colour removal and edge smoothing, the two options that the alpha
    // form of this built-in fixes at false.
    Builtin_SetBool(&result,
                    Background_Replace(id, QXGetString(args, 1), QXGetBool(args, 2), QXGetBool(args, 3), true));
}

void F_BackgroundCreateFromScreen(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                  RValue* args)
{
    // Not const, because the grab receives their addresses. The load below must use the values as
    // the grab leaves them, not read the arguments afresh, or the size could disagree with the
    // pixels.
    int width = QXGetInt32(args, 2), height = QXGetInt32(args, 3);
    uint8_t* pixels = Graphics::GrabScreenRect(0, 0, QXGetInt32(args, 0), QXGetInt32(args, 1), &width, &height);
    // Tested as a number above 0, not as a boolean: 1 turns removal on, while 0 and -1 leave it
    // off. The smoothing argument is treated alike.
    const bool remove = QXGetInt32(args, 4) > 0;
    // Keeping the alpha is always the opposite of removing the colour: with removal on, the
    // grabbed alpha is dropped; with it off, it is kept. Preload is false here but true in the
    // surface form.
    const int id = BackgroundFromPixels(pixels, width, height, remove, QXGetInt32(args, 5) > 0, false, !remove);
    Builtin_SetReal(&result, id);
}

void F_BackgroundCreateFromSurface(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                   RValue* args)
{
    const int width = QXGetInt32(args, 3), height = QXGetInt32(args, 4);
    // An id that names no surface gives null pixels, and the grab is skipped. The built-in then
    // still answers the id of a new, empty background.
    Texture* surface = GR_Texture_Get_Surface(QXGetInt32(args, 0));
    uint8_t* pixels = surface != nullptr
                          ? Graphics::Surface_GrabRect(surface, QXGetInt32(args, 1), QXGetInt32(args, 2), width, height)
                          : nullptr;
    const bool remove = QXGetBool(args, 5);
    const int id = BackgroundFromPixels(pixels, width, height, remove, QXGetBool(args, 6), true, !remove);
    Builtin_SetReal(&result, id);
}

void F_BackgroundCreateGradient(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                RValue* args)
{
    const int id = Background_AddEmpty();
    // Size, both colours and the kind are handed on as given, with no range check at this level.
    // As in F_BackgroundCreateColor, the entry is made first and its id is the answer.
    Background_Data(id)->CreateGradient(QXGetInt32(args, 0), QXGetInt32(args, 1), Colour(args, 2), Colour(args, 3),
                                        QXGetInt32(args, 4), true);
    Builtin_SetReal(&result, id);
}

void F_BackgroundAdd(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Builtin_SetReal(&result, Background_Add(QXGetString(args, 0), QXGetBool(args, 1), QXGetBool(args, 2), true));
}

void F_BackgroundAddBackground(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                               RValue* /*args*/)
{
    // The arguments are not read and the table is not touched. The built-in still answers, with
    // -1, so a script receives a number.
    dbg_csol->Output("%s", "unsupported function\n");
    Builtin_SetReal(&result, -1.0);
}

void F_BackgroundReplaceBackground(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                                   RValue* /*args*/)
{
    dbg_csol->Output("%s", "unsupported function\n");
    Builtin_SetReal(&result, -1.0);
}

void F_BackgroundDelete(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    // A second delete of the same id ends here too once the first has removed the entry: it
    // reports and answers 0.
    if (!Background_Exists(id)) {
        Error_Show_Action("Trying to delete non-existing background.", false);
        Builtin_SetReal(&result, 0.0);
        return;
    }
    Builtin_SetBool(&result, Background_Delete(id));
}

void F_BackgroundDuplicate(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    if (!Background_Exists(id)) {
        Error_Show_Action("Trying to duplicate non-existing background.", false);
        // This built-in answers an id, so failure is -1 as in the getters, not the 0 that delete
        // and replace use for their success flags.
        Builtin_SetReal(&result, -1.0);
        return;
    }
    Builtin_SetReal(&result, Background_Duplicate(id));
}

void F_BackgroundAssign(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // No existence check comes first; a false from Background_Assign is the only sign of failure,
    // so one message covers every cause.
    if (!Background_Assign(QXGetInt32(args, 0), QXGetInt32(args, 1)))
        Error_Show_Action("Error assigning a background.", false);
}

void F_BackgroundSave(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const CBackground* background = Background_Data(QXGetInt32(args, 0));
    const char* name = QXGetString(args, 1);
    // A missing file name shares the message for a missing background. Both are ruled out before
    // the bitmap is asked for.
    if (background == nullptr || name == nullptr) {
        Error_Show_Action("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = background->GetBitmap();
    // A background can exist without a usable bitmap. An invalid one holds no pixels, so it must
    // not reach the writer. This case gets a console line, not an action error.
    if (bitmap == nullptr || !bitmap->IsValid()) {
        dbg_csol->Output("%s", "background_save() failed - no bitmap data available\n");
        return;
    }
    // The pixels go out unconverted: they are already RGBA bytes, top row first and without
    // padding, so a 10 x 4 image is exactly 160 bytes.
    WritePNG32(name, bitmap->GetData().data(), bitmap->GetWidth(), bitmap->GetHeight());
}

// The older alpha forms: the image keeps its own alpha, with neither the
// background colour removed nor the edges smoothed.
void F_BackgroundAddAlpha(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    // The last flag comes from argument 1 here, where F_BackgroundAdd always passes true.
    Builtin_SetReal(&result, Background_Add(QXGetString(args, 0), false, false, QXGetBool(args, 1)));
}

void F_BackgroundReplaceAlpha(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                              RValue* args)
{
    const int id = QXGetInt32(args, 0);
    if (!Background_Exists(id)) {
        Error_Show_Action("Trying to replace non-existing background.", false);
        Builtin_SetReal(&result, 0.0);
        return;
    }
    Builtin_SetBool(&result, Background_Replace(id, QXGetString(args, 1), false, false, QXGetBool(args, 2)));
}

// --- Textures ---------------------------------------------------------------

void F_BackgroundGetTexture(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const CBackground* background = Background_Data(QXGetInt32(args, 0));
    if (background == nullptr) {
        // On this path the result is left as it was on entry; no -1 is set, unlike in the getters
        // above. F_BackgroundGetUvs behaves the same way.
        Error_Show_Action(kNoTextureBackground, false);
        return;
    }
    Builtin_SetTexture(result, background->GetTexture());
}

void F_BackgroundGetUvs(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    const CBackground* background = Background_Data(QXGetInt32(args, 0));
    if (background == nullptr) {
        Error_Show_Action(kNoTextureBackground, false);
        return;
    }
    Builtin_SetTextureUvs(result, background->GetTexture(), false);
}

// Prefetching looks a texture up, which uploads nothing on this back end;
// flushing drops its GL objects until the next use. Both answer -1 until
// the work is done, then 0.
void F_BackgroundPrefetch(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    PrefetchBackground("background_prefetch", QXGetInt32(args, 0));
    // Reached for an unknown id as well, so 0 means that the request was handled, not that the
    // background exists.
    Builtin_SetReal(&result, 0.0);
}

void F_BackgroundPrefetchMulti(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                               RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // The whole first argument is passed on, since it holds the ids to walk. The answer stays -1
    // only when the walk itself gives false, as the callback does not.
    if (Builtin_ForEachId("background_prefetch_multi", &args[0], PrefetchBackground)) Builtin_SetReal(&result, 0.0);
}

void F_BackgroundFlush(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // Comes before the texture is flushed, so that anything this call submits still finds the
    // texture's GL objects in place. Keep the two in this order.
    Graphics::Flush();
    FlushBackground("background_flush", QXGetInt32(args, 0));
    Builtin_SetReal(&result, 0.0);
}

void F_BackgroundFlushMulti(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // Done once ahead of the whole walk, not per id: FlushBackground draws nothing, so no new work
    // arises between two entries.
    Graphics::Flush();
    if (Builtin_ForEachId("background_flush_multi", &args[0], FlushBackground)) Builtin_SetReal(&result, 0.0);
}
