// The shape built-ins work on single shapes of a vector sprite, named by
// their character id; the anti-aliasing built-ins set how vector sprites
// draw their edges.
#include "draw/builtins_shape.h"

#include <algorithm>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";

// The sprite of the first argument, or null after the report.
CSprite* ShapeSprite(RValue* args)
{
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 0));
    if (sprite == nullptr) Error_Show_Action(kNoSprite, false);
    return sprite;
}

void SetBool(RValue& result, bool b)
{
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

}  // namespace

void F_CollisionShape(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CSprite* sprite = ShapeSprite(args);
    const bool hit = sprite != nullptr &&
                     sprite->Collision(QXGetInt32(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                       QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6),
                                       QXGetFloat(args, 7), QXGetFloat(args, 8));
    SetBool(result, hit);
}

void F_DrawShape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = ShapeSprite(args);
    if (sprite == nullptr) return;
    sprite->DrawShape(QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetFloat(args, 4),
                      QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8),
                      QXGetUint32(args, 9), QXGetUint32(args, 10), QXGetFloat(args, 11));
}

void F_DrawShapeString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CSprite* sprite = ShapeSprite(args);
    if (sprite == nullptr) return;
    // The arguments are read as the drawing would read them; nothing is drawn.
    (void)QXGetInt32(args, 1);
    (void)QXGetString(args, 2);
    sprite->DrawShapeString();
}

void F_DrawEnableSwfAa(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_SWF_AA = QXGetBool(args, 0);
}

void F_DrawSetSwfAaLevel(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const float level = QXGetFloat(args, 0);
    // A level that is not a number keeps the old one.
    if (level == level) g_AA_extrascale = std::clamp(level, 0.0f, 1.0f);
}

void F_DrawGetSwfAaLevel(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_AA_extrascale);
}
