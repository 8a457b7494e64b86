// The particle built-ins: they read their arguments and hand off to the
// particle types, systems, emitters and effects; invalid ids fall through
// to those, which ignore them or say so on the debug console.
#include "draw/builtins_particles.h"

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "draw/particle_layers.h"
#include "draw/particles.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// Shared argument reader for integers: ids, counts and kinds. Like the three readers below it
// takes no argc, so the index has to lie inside the arguments passed. The count registered in
// InitParticlesFunctions is therefore one more than the highest index a body reads, and the two
// must be changed together.
int I(RValue* args, int i) { return QXGetInt32(args, i); }
// Values come back in single precision, so whole numbers above 16777216 can no longer all be told
// apart: 16777217 arrives as 16777216. This matters most for large depths and positions.
float F(RValue* args, int i) { return QXGetFloat(args, i); }
bool B(RValue* args, int i) { return QXGetBool(args, i); }
// Reads a packed colour. It goes through the signed 32-bit conversion and the cast then keeps the
// bit pattern, so -1 reaches the particle code as 0xFFFFFFFF.
uint32_t C(RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }

// Gives each body the signature Function_Add expects. The two instance parameters stay unnamed
// because no body here uses them; result, argc and args must keep these names, since the bodies
// and UNUSED_ARGS refer to them.
#define PART_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
// Silences unused-parameter warnings and has no other effect, so a body may still read args or
// write result after it. The three casts form one comma expression, which is why each use ends
// with its own semicolon.
#define UNUSED_ARGS (void)result, (void)argc, (void)args

// Types.
PART_BUILTIN(F_PartTypeCreate) { UNUSED_ARGS; Builtin_SetReal(&result, ParticleType_Create()); }
// Bodies with nothing to return, like this one, never touch result, so the script sees whatever
// the caller placed there beforehand.
PART_BUILTIN(F_PartTypeDestroy) { UNUSED_ARGS; ParticleType_Destroy(I(args, 0)); }
PART_BUILTIN(F_PartTypeExists) { UNUSED_ARGS; Builtin_SetBool(&result, ParticleType_Exists(I(args, 0))); }
PART_BUILTIN(F_PartTypeClear) { UNUSED_ARGS; ParticleType_Clear(I(args, 0)); }
PART_BUILTIN(F_PartTypeShape) { UNUSED_ARGS; ParticleType_Shape(I(args, 0), I(args, 1)); }
PART_BUILTIN(F_PartTypeSprite)
{
    UNUSED_ARGS;
    ParticleType_Sprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
}
// C++ leaves the order in which call arguments are evaluated open, so the conversions here and in
// the other bodies may run in any order. Nothing should depend on one argument being converted
// before another.
PART_BUILTIN(F_PartTypeSize) { UNUSED_ARGS; ParticleType_Size(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
PART_BUILTIN(F_PartTypeScale) { UNUSED_ARGS; ParticleType_Scale(I(args, 0), F(args, 1), F(args, 2)); }
PART_BUILTIN(F_PartTypeLife) { UNUSED_ARGS; ParticleType_Life(I(args, 0), I(args, 1), I(args, 2)); }
PART_BUILTIN(F_PartTypeStep) { UNUSED_ARGS; ParticleType_Step(I(args, 0), I(args, 1), I(args, 2)); }
PART_BUILTIN(F_PartTypeDeath) { UNUSED_ARGS; ParticleType_Death(I(args, 0), I(args, 1), I(args, 2)); }
PART_BUILTIN(F_PartTypeSpeed) { UNUSED_ARGS; ParticleType_Speed(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
PART_BUILTIN(F_PartTypeDirection)
{
    UNUSED_ARGS;
    ParticleType_Direction(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
PART_BUILTIN(F_PartTypeOrientation)
{
    UNUSED_ARGS;
    // The last argument is a flag rather than a fifth number, which is why this registers six
    // arguments where the direction built-in registers five.
    ParticleType_Orientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), B(args, 5));
}
PART_BUILTIN(F_PartTypeGravity) { UNUSED_ARGS; ParticleType_Gravity(I(args, 0), F(args, 1), F(args, 2)); }
PART_BUILTIN(F_PartTypeColorMix) { UNUSED_ARGS; ParticleType_Color_Mix(I(args, 0), C(args, 1), C(args, 2)); }
PART_BUILTIN(F_PartTypeColorRGB)
{
    UNUSED_ARGS;
    ParticleType_Color_RGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
PART_BUILTIN(F_PartTypeColorHSV)
{
    UNUSED_ARGS;
    ParticleType_Color_HSV(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
PART_BUILTIN(F_PartTypeColor1) { UNUSED_ARGS; ParticleType_Color1(I(args, 0), C(args, 1)); }
PART_BUILTIN(F_PartTypeColor2) { UNUSED_ARGS; ParticleType_Color2(I(args, 0), C(args, 1), C(args, 2)); }
PART_BUILTIN(F_PartTypeColor3) { UNUSED_ARGS; ParticleType_Color3(I(args, 0), C(args, 1), C(args, 2), C(args, 3)); }
PART_BUILTIN(F_PartTypeAlpha1) { UNUSED_ARGS; ParticleType_Alpha1(I(args, 0), F(args, 1)); }
PART_BUILTIN(F_PartTypeAlpha2) { UNUSED_ARGS; ParticleType_Alpha2(I(args, 0), F(args, 1), F(args, 2)); }
PART_BUILTIN(F_PartTypeAlpha3) { UNUSED_ARGS; ParticleType_Alpha3(I(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
PART_BUILTIN(F_PartTypeBlend) { UNUSED_ARGS; ParticleType_Blend(I(args, 0), B(args, 1)); }

// Systems.
PART_BUILTIN(F_PartSystemCreate) { UNUSED_ARGS; Builtin_SetReal(&result, ParticleSystem_Create(-1, true)); }
// Creates a system on a given layer. F_PartSystemCreate passes layer -1 and persistent true,
// whereas this one passes the layer it found and treats the system as not persistent unless told
// otherwise. It reads argc itself, so it does without UNUSED_ARGS.
PART_BUILTIN(F_PartSystemCreateLayer)
{
    // Stored first so that the early return below already carries the failure value; a successful
    // create overwrites it.
    Builtin_SetReal(&result, -1.0);
    const int layer = ParticleLayer_Find(args[0]);
    // Only negative results mean not found; layer 0 is accepted.
    if (layer < 0) return;
    // The argc test must come before the read: with one argument args[1] is not touched and the
    // flag is false, with two it is whatever args[1] converts to.
    const bool persistent = argc >= 2 ? B(args, 1) : false;
    Builtin_SetReal(&result, ParticleSystem_Create(layer, persistent));
}
PART_BUILTIN(F_PartSystemGetLayer) { UNUSED_ARGS; Builtin_SetReal(&result, ParticleSystem_GetLayer(I(args, 0))); }
// Moves an existing system to another layer. The layer is the second argument here, but the first
// in the create call above.
PART_BUILTIN(F_PartSystemLayer)
{
    UNUSED_ARGS;
    // The result is -1 on both paths, so it does not tell the script whether the layer was found.
    Builtin_SetReal(&result, -1.0);
    const int layer = ParticleLayer_Find(args[1]);
    // When the lookup fails the system is left on its current layer, and its id is not even
    // converted.
    if (layer >= 0) ParticleSystem_Layer(I(args, 0), layer);
}
PART_BUILTIN(F_PartSystemDestroy) { UNUSED_ARGS; ParticleSystem_Destroy(I(args, 0)); }
PART_BUILTIN(F_PartSystemExists) { UNUSED_ARGS; Builtin_SetBool(&result, ParticleSystem_Exists(I(args, 0))); }
PART_BUILTIN(F_PartSystemClear) { UNUSED_ARGS; ParticleSystem_Clear(I(args, 0)); }
PART_BUILTIN(F_PartSystemDrawOrder) { UNUSED_ARGS; ParticleSystem_DrawOrder(I(args, 0), B(args, 1)); }
PART_BUILTIN(F_PartSystemDepth) { UNUSED_ARGS; ParticleSystem_Depth(I(args, 0), F(args, 1)); }
PART_BUILTIN(F_PartSystemPosition) { UNUSED_ARGS; ParticleSystem_Position(I(args, 0), F(args, 1), F(args, 2)); }
PART_BUILTIN(F_PartSystemAutomaticUpdate) { UNUSED_ARGS; ParticleSystem_AutomaticUpdate(I(args, 0), B(args, 1)); }
PART_BUILTIN(F_PartSystemAutomaticDraw) { UNUSED_ARGS; ParticleSystem_AutomaticDraw(I(args, 0), B(args, 1)); }
PART_BUILTIN(F_PartSystemUpdate) { UNUSED_ARGS; ParticleSystem_Update(I(args, 0)); }
PART_BUILTIN(F_PartSystemDrawit) { UNUSED_ARGS; ParticleSystem_Draw(I(args, 0)); }

// Particles and emitters.
PART_BUILTIN(F_PartParticlesCreate)
{
    UNUSED_ARGS;
    ParticleSystem_Particles_Create(I(args, 0), F(args, 1), F(args, 2), I(args, 3), I(args, 4));
}
PART_BUILTIN(F_PartParticlesCreateColor)
{
    UNUSED_ARGS;
    // The colour sits at index 4 and pushes the final integer to index 5, so this list is not the
    // plain version with a colour appended.
    ParticleSystem_Particles_Create_Color(I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4), I(args, 5));
}
PART_BUILTIN(F_PartParticlesClear) { UNUSED_ARGS; ParticleSystem_Particles_Clear(I(args, 0)); }
PART_BUILTIN(F_PartParticlesCount) { UNUSED_ARGS; Builtin_SetReal(&result, ParticleSystem_Particles_Count(I(args, 0))); }
PART_BUILTIN(F_PartEmitterCreate) { UNUSED_ARGS; Builtin_SetReal(&result, ParticleSystem_Emitter_Create(I(args, 0))); }
// An emitter is addressed by a pair: the system id at index 0, then the emitter number within the
// call at index 1. Calls that concern all emitters of a system take the system id alone.
PART_BUILTIN(F_PartEmitterDestroy) { UNUSED_ARGS; ParticleSystem_Emitter_Destroy(I(args, 0), I(args, 1)); }
PART_BUILTIN(F_PartEmitterDestroyAll) { UNUSED_ARGS; ParticleSystem_Emitter_DestroyAll(I(args, 0)); }
PART_BUILTIN(F_PartEmitterExists)
{
    UNUSED_ARGS;
    Builtin_SetBool(&result, ParticleSystem_Emitter_Exists(I(args, 0), I(args, 1)));
}
PART_BUILTIN(F_PartEmitterClear) { UNUSED_ARGS; ParticleSystem_Emitter_Clear(I(args, 0), I(args, 1)); }
PART_BUILTIN(F_PartEmitterRegion)
{
    UNUSED_ARGS;
    // Four floats for the region are followed by two integers; the highest index read is 7, hence
    // the registered count of 8.
    ParticleSystem_Emitter_Region(I(args, 0), I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 6),
                                  I(args, 7));
}
PART_BUILTIN(F_PartEmitterBurst) { UNUSED_ARGS; ParticleSystem_Emitter_Burst(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
PART_BUILTIN(F_PartEmitterStream)
{
    UNUSED_ARGS;
    ParticleSystem_Emitter_Stream(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}

// Effects.
PART_BUILTIN(F_EffectCreateBelow)
{
    UNUSED_ARGS;
    // Both effect built-ins share Effect_Create, and the leading flag, which scripts do not pass,
    // is all that separates them: true for below, false for above. The five script arguments thus
    // become six parameters.
    Effect_Create(true, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
PART_BUILTIN(F_EffectCreateAbove)
{
    UNUSED_ARGS;
    Effect_Create(false, I(args, 0), F(args, 1), F(args, 2), I(args, 3), C(args, 4));
}
PART_BUILTIN(F_EffectClear) { UNUSED_ARGS; Effect_Clear(); }

#undef UNUSED_ARGS
#undef PART_BUILTIN

}  // namespace

// Binds each script name to its body and argument count. The bodies have internal linkage, so this
// table is the only way to reach them, and a new body does nothing until it is added here. Ids in
// the built-in table depend on registration order, so inserting, removing or swapping lines can
// shift the ids of later entries.
void InitParticlesFunctions()
{
    Function_Add("part_type_create", F_PartTypeCreate, 0, false);
    Function_Add("part_type_destroy", F_PartTypeDestroy, 1, false);
    Function_Add("part_type_exists", F_PartTypeExists, 1, false);
    Function_Add("part_type_clear", F_PartTypeClear, 1, false);
    Function_Add("part_type_shape", F_PartTypeShape, 2, false);
    Function_Add("part_type_sprite", F_PartTypeSprite, 5, false);
    Function_Add("part_type_size", F_PartTypeSize, 5, false);
    Function_Add("part_type_scale", F_PartTypeScale, 3, false);
    Function_Add("part_type_life", F_PartTypeLife, 3, false);
    Function_Add("part_type_step", F_PartTypeStep, 3, false);
    Function_Add("part_type_death", F_PartTypeDeath, 3, false);
    Function_Add("part_type_speed", F_PartTypeSpeed, 5, false);
    Function_Add("part_type_direction", F_PartTypeDirection, 5, false);
    Function_Add("part_type_orientation", F_PartTypeOrientation, 6, false);
    Function_Add("part_type_gravity", F_PartTypeGravity, 3, false);
    // Both spellings are separate entries pointing at one body, so a change to the count must be
    // made on both lines.
    Function_Add("part_type_color_mix", F_PartTypeColorMix, 3, false);
    Function_Add("part_type_colour_mix", F_PartTypeColorMix, 3, false);
    Function_Add("part_type_color_rgb", F_PartTypeColorRGB, 7, false);
    Function_Add("part_type_colour_rgb", F_PartTypeColorRGB, 7, false);
    Function_Add("part_type_color_hsv", F_PartTypeColorHSV, 7, false);
    Function_Add("part_type_colour_hsv", F_PartTypeColorHSV, 7, false);
    Function_Add("part_type_color1", F_PartTypeColor1, 2, false);
    Function_Add("part_type_colour1", F_PartTypeColor1, 2, false);
    Function_Add("part_type_color2", F_PartTypeColor2, 3, false);
    Function_Add("part_type_colour2", F_PartTypeColor2, 3, false);
    Function_Add("part_type_color3", F_PartTypeColor3, 4, false);
    Function_Add("part_type_colour3", F_PartTypeColor3, 4, false);
    // The unnumbered names are aliases of the three-colour form, giving four names for one body.
    // They need the id and all three colours, so the count is 4.
    Function_Add("part_type_color", F_PartTypeColor3, 4, false);
    Function_Add("part_type_colour", F_PartTypeColor3, 4, false);
    Function_Add("part_type_alpha1", F_PartTypeAlpha1, 2, false);
    Function_Add("part_type_alpha2", F_PartTypeAlpha2, 3, false);
    Function_Add("part_type_alpha3", F_PartTypeAlpha3, 4, false);
    // Likewise an alias of the three-value form, not of part_type_alpha1.
    Function_Add("part_type_alpha", F_PartTypeAlpha3, 4, false);
    Function_Add("part_type_blend", F_PartTypeBlend, 2, false);

    Function_Add("part_system_create", F_PartSystemCreate, 0, false);
    // The count covers the layer and the persistent flag, the two indexes the body can read.
    Function_Add("part_system_create_layer", F_PartSystemCreateLayer, 2, false);
    Function_Add("part_system_get_layer", F_PartSystemGetLayer, 1, false);
    Function_Add("part_system_layer", F_PartSystemLayer, 2, false);
    Function_Add("part_system_destroy", F_PartSystemDestroy, 1, false);
    Function_Add("part_system_exists", F_PartSystemExists, 1, false);
    Function_Add("part_system_clear", F_PartSystemClear, 1, false);
    Function_Add("part_system_draw_order", F_PartSystemDrawOrder, 2, false);
    Function_Add("part_system_depth", F_PartSystemDepth, 2, false);
    Function_Add("part_system_position", F_PartSystemPosition, 3, false);
    Function_Add("part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, false);
    Function_Add("part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, false);
    Function_Add("part_system_update", F_PartSystemUpdate, 1, false);
    Function_Add("part_system_drawit", F_PartSystemDrawit, 1, false);

    Function_Add("part_particles_create", F_PartParticlesCreate, 5, false);
    // One more argument than part_particles_create, for the colour.
    Function_Add("part_particles_create_color", F_PartParticlesCreateColor, 6, false);
    Function_Add("part_particles_create_colour", F_PartParticlesCreateColor, 6, false);
    Function_Add("part_particles_clear", F_PartParticlesClear, 1, false);
    Function_Add("part_particles_count", F_PartParticlesCount, 1, false);
    Function_Add("part_emitter_create", F_PartEmitterCreate, 1, false);
    Function_Add("part_emitter_destroy", F_PartEmitterDestroy, 2, false);
    Function_Add("part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, false);
    Function_Add("part_emitter_exists", F_PartEmitterExists, 2, false);
    Function_Add("part_emitter_clear", F_PartEmitterClear, 2, false);
    Function_Add("part_emitter_region", F_PartEmitterRegion, 8, false);
    Function_Add("part_emitter_burst", F_PartEmitterBurst, 4, false);
    Function_Add("part_emitter_stream", F_PartEmitterStream, 4, false);

    Function_Add("effect_create_below", F_EffectCreateBelow, 5, false);
    Function_Add("effect_create_above", F_EffectCreateAbove, 5, false);
    Function_Add("effect_clear", F_EffectClear, 0, false);
}
