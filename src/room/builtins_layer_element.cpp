// Built-ins over background, sprite and tile elements, and the registration
// of every layer, element and tilemap built-in.
#include <strings.h>

#include <cstdint>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "room/builtins_layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

using namespace layer_builtins;

namespace {

// Gives scripts access to the background, sprite and tile elements of a room's layers, and binds
// the script names of the layer, element and tilemap functions to their handlers. A handler first
// stores a fallback result, then checks its argument count, then finds its layer or element in the
// room that CLayerManager currently names as target, and only then reads or writes. That target is
// shared state, fetched afresh through this function when a built-in runs, so it need not be the
// running room. Typed lookups turn an id of the wrong kind into null, which setters ignore and
// getters answer with a per-field default. Two macros stamp out the one-field setters and getters,
// while create, exists, destroy and region calls are written by hand. InitLayerFunctions has to
// run before scripts can reach these handlers by name.
CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

// The element of that id in the target room when it has the kind, else null.
template <typename T>
T* ElementOf(const RValue* args, int kind)
{
    // The id in argument 0 is looked up in the room as a whole, so callers of the one-field
    // built-ins pass no layer.
    CLayerElementBase* e = CLayerManager::GetElementFromID(Target(), QXGetInt32(args, 0));
    // The m_type test is what makes the static_cast valid, because nothing checks the cast at run
    // time. T and kind must therefore be changed together: pairing CLayerSpriteElement with
    // eLayerElement_Tile would compile and then read the wrong fields.
    return e != nullptr && e->m_type == kind ? static_cast<T*>(e) : nullptr;
}

// A background element keeps its drawing settings in a separate CBackZV2 object, so this goes one
// step further than SpriteOf and TileOf. The pointer returned is borrowed from the element, which
// keeps ownership; use it at once and do not store or delete it.
CBackZV2* BackgroundOf(const RValue* args)
{
    auto* e = ElementOf<CLayerBackgroundElement>(args, eLayerElement_Background);
    // An element whose m_pBackground is empty gives null here as well, so the setters and getters
    // treat it just like an unknown id.
    return e != nullptr ? e->m_pBackground.get() : nullptr;
}
// Sprite and tile settings sit directly on the element, so these two lookups need only the kind
// check. Having the same signature as BackgroundOf lets them be passed as the `find` argument of
// the macros below.
CLayerSpriteElement* SpriteOf(const RValue* args) { return ElementOf<CLayerSpriteElement>(args, eLayerElement_Sprite); }
CLayerTileElement* TileOf(const RValue* args) { return ElementOf<CLayerTileElement>(args, eLayerElement_Tile); }

// The id of the first element of the layer, front to back, named `name`
// (ignoring case) when it has the kind; -1 otherwise.
int FindNamed(const CLayer* layer, const char* name, int kind)
{
    // A null name would crash strcasecmp, so it counts as not found.
    if (name == nullptr) return -1;
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        // Unnamed elements are passed over before the comparison, so they can never match,
        // whatever name is asked for.
        if (e->m_name.empty() || strcasecmp(e->m_name.c_str(), name) != 0) continue;
        // The first name match ends the search even when its kind is wrong. With a sprite "Sky"
        // ahead of a background "sky", asking for the background gives -1, not the id of the
        // second element.
        return e->m_type == kind ? e->m_id : -1;
    }
    return -1;
}

// Whether the first element of the layer with that id has the kind.
bool HasElementOfKind(const CLayer* layer, int id, int kind)
{
    // Only this layer's list is walked, so an id that belongs to another layer of the same room
    // gives false. The first element with the id decides, and a different kind there also gives
    // false.
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_id == id) return e->m_type == kind;
    return false;
}

// The tile built-ins whose wrong-count message quotes their name.
bool TileCountIs(int argc, int want, const char* name)
{
    // A caller must return at once when this is false, since its arguments have not been shown to
    // exist. The signature follows CountIs, so either can serve as the `check` argument of the
    // macros.
    if (argc == want) return true;
    // For "layer_tile_x" the text becomes "layer_tile_x"() - wrong number of arguments, with the
    // quotes included.
    const std::string message = std::string("\"") + name + "\"() - wrong number of arguments";
    Error_Show(message.c_str(), false);
    return false;
}

// Removes the element of that id whatever its kind; an emptied dynamic
// layer goes too, an instance on an instance element lives on.
void DestroyElement(const RValue* args) { CLayerManager::RemoveElement(Target(), QXGetInt32(args, 0), true, false); }

}  // namespace

// Setters: result -1, act only on an element of their kind. Getters: the
// field, or their missing-element value for anything else.
#define ELEMENT_SETTER(fn, check, name, find, statement)                          \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)       \
    {                                                                             \
        Builtin_SetReal(&result, -1.0);                                           \
        if (!check(argc, 2, name)) return;                                        \
        if (auto* e = find(args)) statement;                                      \
    }
// The result is written up to three times, and the last write wins. For
// layer_background_get_xscale, a wrong count leaves -1, an unknown id leaves the `missing` value
// 1, and a found element leaves its m_xscale. The `value` text is pasted into the body and relies
// on the local name `e`, so renaming that variable breaks the uses below. A comma in `value`
// outside parentheses would split it into two macro arguments.
#define ELEMENT_GETTER(fn, check, name, find, value, missing)                     \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)       \
    {                                                                             \
        Builtin_SetReal(&result, -1.0);                                           \
        if (!check(argc, 1, name)) return;                                        \
        Builtin_SetReal(&result, missing);                                        \
        if (auto* e = find(args)) Builtin_SetReal(&result, value);                \
    }

// ---------------------------------------------------------------------------
// Background elements

void F_LayerBackgroundGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Storing the fallback before any check means that each early return below still leaves a
    // defined result.
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerArg(Target(), args, 0);
    // FindNamed never matches an empty name, so a layer without one can be answered with -1
    // straight away.
    if (layer == nullptr || layer->m_name.empty()) return;
    // The script gives only a layer, and the layer's own name serves as the element name to look
    // for. On a layer named "Sky" this finds an element named "sky" if it is the first with that
    // name and is a background; a background under another name is not reported.
    Builtin_SetReal(&result, FindNamed(layer, layer->m_name.c_str(), eLayerElement_Background));
}

// The fallback is 0 instead of -1, so a wrong count, an unknown layer and an element of another
// kind all read as false in a script.
void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (!CountIs(argc, 2, "layer_background_exists")) return;
    CLayer* layer = LayerArg(Target(), args, 0);
    // Argument 1 is an element id, not a name. It is read only once the layer has been found.
    if (layer != nullptr && HasElementOfKind(layer, QXGetInt32(args, 1), eLayerElement_Background))
        Builtin_SetReal(&result, 1.0);
}

// Arguments are the layer and the sprite index. The settings are filled in completely before the
// element joins the layer, and the script gets back whatever AddNewElement returns.
void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_background_create")) return;
    // The room is fetched once and kept, so the layer lookup, the insertion and the comparison
    // with Run_Room all refer to the same room.
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    // This test comes before GetNewBackgroundElement, so a bad layer never leaves a new element
    // that belongs to no layer. The script sees the -1 stored above.
    if (layer == nullptr) {
        Warn("layer_background_create() - could not find specified layer in current room");
        return;
    }
    CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
    // The local smart pointer owns the settings until they are moved into the element further
    // down; after that move `b` is empty and must not be used.
    auto b = std::make_unique<CBackZV2>();
    b->m_visible = true;
    b->m_foreground = false;
    // m_index holds the sprite, while m_imageIndex below holds the frame position. The built-ins
    // keep the same split: layer_background_sprite writes the first and layer_background_index the
    // second.
    b->m_index = QXGetInt32(args, 1);
    b->m_htiled = b->m_vtiled = false;
    b->m_xscale = b->m_yscale = 1.0f;
    b->m_stretch = false;
    // All 32 bits are set. layer_background_get_blend converts the field to a signed 32-bit
    // number, so an untouched background reads back as -1.
    b->m_blend = 0xFFFFFFFF;
    b->m_alpha = 1.0f;
    b->m_imageIndex = 0.0f;
    b->m_imageSpeed = 1.0f;
    b->m_speedType = 0;
    // Until this assignment the new element may have no settings for BackgroundOf to return, so it
    // has to happen before the element is added to the layer.
    e->m_pBackground = std::move(b);
    // With its name cleared, the element is skipped by FindNamed, so a script should keep the
    // value returned here to reach it later.
    e->m_name.clear();
    // The last argument is true only when the target room is the one now running; a script that
    // has targeted another room passes false.
    Builtin_SetReal(&result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

// The result is -1 whether or not an element was removed, so a script cannot use it to detect
// success. Argument 0 is an element id, and no layer is passed.
void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_background_destroy")) return;
    DestroyElement(args);
}

// In these setters `e` is the CBackZV2 from BackgroundOf, not the layer element, and argument 1 is
// read only after the lookup succeeds. The result stays -1 on success too. Blend goes through a
// signed 32-bit integer before becoming unsigned, so -1 is stored as 0xFFFFFFFF. Values go in as
// given, with no range check here: an alpha of 2 is stored as 2.
ELEMENT_SETTER(F_LayerBackgroundVisible, CountIs, "layer_background_visible", BackgroundOf,
               e->m_visible = QXGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundHtiled, CountIs, "layer_background_htiled", BackgroundOf,
               e->m_htiled = QXGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundVtiled, CountIs, "layer_background_vtiled", BackgroundOf,
               e->m_vtiled = QXGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundXscale, CountIs, "layer_background_xscale", BackgroundOf,
               e->m_xscale = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundYscale, CountIs, "layer_background_yscale", BackgroundOf,
               e->m_yscale = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundStretch, CountIs, "layer_background_stretch", BackgroundOf,
               e->m_stretch = QXGetBool(args, 1))
ELEMENT_SETTER(F_LayerBackgroundBlend, CountIs, "layer_background_blend", BackgroundOf,
               e->m_blend = static_cast<uint32_t>(QXGetInt32(args, 1)))
ELEMENT_SETTER(F_LayerBackgroundAlpha, CountIs, "layer_background_alpha", BackgroundOf,
               e->m_alpha = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundIndex, CountIs, "layer_background_index", BackgroundOf,
               e->m_imageIndex = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerBackgroundSpeed, CountIs, "layer_background_speed", BackgroundOf,
               e->m_imageSpeed = QXGetFloat(args, 1))
// Also registered as layer_background_change.
ELEMENT_SETTER(F_LayerBackgroundSprite, CountIs, "layer_background_sprite", BackgroundOf,
               e->m_index = QXGetInt32(args, 1))

// An unknown element reads as not visible, like the other flags.
ELEMENT_GETTER(F_LayerBackgroundGetVisible, CountIs, "layer_background_get_visible", BackgroundOf,
               e->m_visible ? 1.0 : 0.0, 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetSprite, CountIs, "layer_background_get_sprite", BackgroundOf, e->m_index, -1.0)
ELEMENT_GETTER(F_LayerBackgroundGetHtiled, CountIs, "layer_background_get_htiled", BackgroundOf,
               e->m_htiled ? 1.0 : 0.0, 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetVtiled, CountIs, "layer_background_get_vtiled", BackgroundOf,
               e->m_vtiled ? 1.0 : 0.0, 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetXscale, CountIs, "layer_background_get_xscale", BackgroundOf, e->m_xscale, 1.0)
ELEMENT_GETTER(F_LayerBackgroundGetYscale, CountIs, "layer_background_get_yscale", BackgroundOf, e->m_yscale, 1.0)
ELEMENT_GETTER(F_LayerBackgroundGetStretch, CountIs, "layer_background_get_stretch", BackgroundOf,
               e->m_stretch ? 1.0 : 0.0, 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetBlend, CountIs, "layer_background_get_blend", BackgroundOf,
               static_cast<int32_t>(e->m_blend), 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetAlpha, CountIs, "layer_background_get_alpha", BackgroundOf, e->m_alpha, 0.0)
ELEMENT_GETTER(F_LayerBackgroundGetIndex, CountIs, "layer_background_get_index", BackgroundOf, e->m_imageIndex,
               -1.0)
ELEMENT_GETTER(F_LayerBackgroundGetSpeed, CountIs, "layer_background_get_speed", BackgroundOf, e->m_imageSpeed,
               0.0)

// ---------------------------------------------------------------------------
// Sprite elements

void F_LayerSpriteGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Unlike the background version, the element name comes from the script as argument 1, which
    // is why this call takes two arguments. A null string is handled inside FindNamed and gives
    // -1.
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerArg(Target(), args, 0);
    if (layer == nullptr) return;
    Builtin_SetReal(&result, FindNamed(layer, QXGetString(args, 1), eLayerElement_Sprite));
}

// The layer must be the one that holds the sprite element. The right id with a different layer
// gives 0, although the element exists in the room.
void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (!CountIs(argc, 2, "layer_sprite_exists")) return;
    CLayer* layer = LayerArg(Target(), args, 0);
    if (layer != nullptr && HasElementOfKind(layer, QXGetInt32(args, 1), eLayerElement_Sprite))
        Builtin_SetReal(&result, 1.0);
}

// Arguments are layer, x, y and sprite index, and the code reads them in a different order from
// the script's. For (layer, 32, 64, 5) the element gets m_x 32, m_y 64 and m_spriteIndex 5.
void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 4, "layer_sprite_create")) return;
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Only sprite, position and name are set here. Scale, angle, blend, alpha and animation fields
    // keep whatever GetNewSpriteElement supplied, so that function decides a new sprite element's
    // defaults.
    CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
    e->m_spriteIndex = QXGetInt32(args, 3);
    e->m_x = QXGetFloat(args, 1);
    e->m_y = QXGetFloat(args, 2);
    e->m_name.clear();
    Builtin_SetReal(&result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

// Works from the element id alone, without first checking through SpriteOf that a sprite element
// is meant.
void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_sprite_destroy")) return;
    DestroyElement(args);
}

// layer_sprite_change swaps the sprite (m_spriteIndex), whereas layer_sprite_index picks the frame
// (m_imageIndex); the two are easily confused. Here `e` is the layer element itself. The matching
// getters fall back to 1 for the scales, to -1 for sprite and frame, and to 0 for the rest, so an
// unknown id yields a neutral number instead of an error.
ELEMENT_SETTER(F_LayerSpriteChange, CountIs, "layer_sprite_change", SpriteOf, e->m_spriteIndex = QXGetInt32(args, 1))
ELEMENT_SETTER(F_LayerSpriteIndex, CountIs, "layer_sprite_index", SpriteOf, e->m_imageIndex = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteSpeed, CountIs, "layer_sprite_speed", SpriteOf, e->m_imageSpeed = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteXScale, CountIs, "layer_sprite_xscale", SpriteOf, e->m_xscale = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteYScale, CountIs, "layer_sprite_yscale", SpriteOf, e->m_yscale = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteAngle, CountIs, "layer_sprite_angle", SpriteOf, e->m_angle = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteBlend, CountIs, "layer_sprite_blend", SpriteOf,
               e->m_blend = static_cast<uint32_t>(QXGetInt32(args, 1)))
ELEMENT_SETTER(F_LayerSpriteAlpha, CountIs, "layer_sprite_alpha", SpriteOf, e->m_alpha = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteX, CountIs, "layer_sprite_x", SpriteOf, e->m_x = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerSpriteY, CountIs, "layer_sprite_y", SpriteOf, e->m_y = QXGetFloat(args, 1))

ELEMENT_GETTER(F_LayerSpriteGetSprite, CountIs, "layer_sprite_get_sprite", SpriteOf, e->m_spriteIndex, -1.0)
ELEMENT_GETTER(F_LayerSpriteGetIndex, CountIs, "layer_sprite_get_index", SpriteOf, e->m_imageIndex, -1.0)
ELEMENT_GETTER(F_LayerSpriteGetSpeed, CountIs, "layer_sprite_get_speed", SpriteOf, e->m_imageSpeed, 0.0)
ELEMENT_GETTER(F_LayerSpriteGetXScale, CountIs, "layer_sprite_get_xscale", SpriteOf, e->m_xscale, 1.0)
ELEMENT_GETTER(F_LayerSpriteGetYScale, CountIs, "layer_sprite_get_yscale", SpriteOf, e->m_yscale, 1.0)
ELEMENT_GETTER(F_LayerSpriteGetAngle, CountIs, "layer_sprite_get_angle", SpriteOf, e->m_angle, 0.0)
ELEMENT_GETTER(F_LayerSpriteGetBlend, CountIs, "layer_sprite_get_blend", SpriteOf, e->m_blend, 0.0)
ELEMENT_GETTER(F_LayerSpriteGetAlpha, CountIs, "layer_sprite_get_alpha", SpriteOf, e->m_alpha, 0.0)
ELEMENT_GETTER(F_LayerSpriteGetX, CountIs, "layer_sprite_get_x", SpriteOf, e->m_x, 0.0)
ELEMENT_GETTER(F_LayerSpriteGetY, CountIs, "layer_sprite_get_y", SpriteOf, e->m_y, 0.0)

// ---------------------------------------------------------------------------
// Tile elements

void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Two call forms share this handler, so it tests the count itself instead of using CountIs,
    // which takes a single expected number.
    Builtin_SetReal(&result, 0.0);
    if (argc != 1 && argc != 2) {
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    CRoom* room = Target();
    // The one-argument form takes just an element id and searches the whole room. Its kind is not
    // compared, so an element of another kind also gives 1.
    if (argc == 1) {
        if (CLayerManager::GetElementFromID(room, QXGetInt32(args, 0)) != nullptr) Builtin_SetReal(&result, 1.0);
        return;
    }
    // In the two-argument form the layer comes first and the id moves to argument 1; the element
    // must be on that layer and be a tile.
    CLayer* layer = LayerArg(room, args, 0);
    if (layer != nullptr && HasElementOfKind(layer, QXGetInt32(args, 1), eLayerElement_Tile))
        Builtin_SetReal(&result, 1.0);
}

// Arguments are layer, x, y, index, then the region as xo, yo, width and height. For (layer, 32,
// 64, 5, 16, 0, 8, 8) the tile sits at 32, 64 with m_index 5 and region 16, 0, 8, 8.
void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 8, "layer_tile_create")) return;
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // As in the other create calls, the element is obtained only after the layer is known. Scale,
    // blend and alpha are not assigned here and stay as GetNewTileElement left them.
    CLayerTileElement* e = CLayerManager::GetNewTileElement();
    e->m_index = QXGetInt32(args, 3);
    e->m_x = QXGetFloat(args, 1);
    e->m_y = QXGetFloat(args, 2);
    // The four region values are read as integers, unlike the position, which keeps its fraction.
    // Nothing here checks them against the size of the image.
    e->m_xo = QXGetInt32(args, 4);
    e->m_yo = QXGetInt32(args, 5);
    e->m_width = QXGetInt32(args, 6);
    e->m_height = QXGetInt32(args, 7);
    e->m_visible = true;
    e->m_name.clear();
    Builtin_SetReal(&result, CLayerManager::AddNewElement(room, layer, e, room == Run_Room));
}

void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_tile_destroy")) return;
    DestroyElement(args);
}

// These follow the same pattern as the sprite setters but use TileCountIs, so only the wording of
// the wrong-count error differs. Blend is read as a float, truncated and then cut to 32 bits:
// 255.9 becomes 255, and -1 becomes 0xFFFFFFFF. The visible flag is likewise read as a number, so
// 0.25 shows the tile and only 0 hides it.
ELEMENT_SETTER(F_LayerTileChange, TileCountIs, "layer_tile_change", TileOf, e->m_index = QXGetInt32(args, 1))
ELEMENT_SETTER(F_LayerTileXScale, TileCountIs, "layer_tile_xscale", TileOf, e->m_xscale = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerTileYScale, TileCountIs, "layer_tile_yscale", TileOf, e->m_yscale = QXGetFloat(args, 1))
// The colour arrives as a number: truncated, its low 32 bits kept.
ELEMENT_SETTER(F_LayerTileBlend, TileCountIs, "layer_tile_blend", TileOf,
               e->m_blend = static_cast<uint32_t>(TruncToInt64(QXGetFloat(args, 1))))
ELEMENT_SETTER(F_LayerTileAlpha, TileCountIs, "layer_tile_alpha", TileOf, e->m_alpha = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerTileX, TileCountIs, "layer_tile_x", TileOf, e->m_x = QXGetFloat(args, 1))
ELEMENT_SETTER(F_LayerTileY, TileCountIs, "layer_tile_y", TileOf, e->m_y = QXGetFloat(args, 1))
// Any non-zero number makes the tile visible.
ELEMENT_SETTER(F_LayerTileVisible, TileCountIs, "layer_tile_visible", TileOf,
               e->m_visible = QXGetFloat(args, 1) != 0.0f)

ELEMENT_GETTER(F_LayerTileGetSprite, TileCountIs, "layer_tile_get_sprite", TileOf, e->m_index, -1.0)
ELEMENT_GETTER(F_LayerTileGetXScale, TileCountIs, "layer_tile_get_xscale", TileOf, e->m_xscale, 1.0)
ELEMENT_GETTER(F_LayerTileGetYScale, TileCountIs, "layer_tile_get_yscale", TileOf, e->m_yscale, 1.0)
ELEMENT_GETTER(F_LayerTileGetBlend, TileCountIs, "layer_tile_get_blend", TileOf, e->m_blend, 0.0)
ELEMENT_GETTER(F_LayerTileGetAlpha, TileCountIs, "layer_tile_get_alpha", TileOf, e->m_alpha, 0.0)
ELEMENT_GETTER(F_LayerTileGetX, TileCountIs, "layer_tile_get_x", TileOf, e->m_x, 0.0)
ELEMENT_GETTER(F_LayerTileGetY, TileCountIs, "layer_tile_get_y", TileOf, e->m_y, 0.0)
ELEMENT_GETTER(F_LayerTileGetVisible, TileCountIs, "layer_tile_get_visible", TileOf, e->m_visible ? 1.0 : 0.0,
               0.0)

#undef ELEMENT_SETTER
#undef ELEMENT_GETTER

void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result stays -1 even when the region is changed, as with the one-field setters.
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 5, "layer_tile_region")) return;
    if (CLayerTileElement* e = TileOf(args)) {
        // The region starts at argument 1 here but at argument 4 in layer_tile_create, because
        // this call has no layer, position or index. All four values are replaced together, and
        // the tile's position and scale are untouched.
        e->m_xo = QXGetInt32(args, 1);
        e->m_yo = QXGetInt32(args, 2);
        e->m_width = QXGetInt32(args, 3);
        e->m_height = QXGetInt32(args, 4);
    }
}

void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // An unknown tile leaves the plain number -1 instead of an array, so a script must test the
    // result before indexing it.
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_tile_get_region")) return;
    if (const CLayerTileElement* e = TileOf(args)) {
        // The order matches arguments 1 to 4 of layer_tile_region, so the elements can be passed
        // back in sequence to restore a region. Changing one order means changing the other.
        const double region[4] = {static_cast<double>(e->m_xo), static_cast<double>(e->m_yo),
                                  static_cast<double>(e->m_width), static_cast<double>(e->m_height)};
        SetNumberArray(result, region, 4);
    }
}

// ---------------------------------------------------------------------------
// Registration: the order fixes the built-ins' ids.

void CLayerManager::InitLayerFunctions()
{
    // The third argument is the argument count, and the handlers above check the count again
    // themselves. A change to a built-in's parameters therefore has to be made in both places. As
    // position determines the id, inserting, removing or sorting entries would shift the ids after
    // them; a new built-in belongs at the end.
    Function_Add("layer_get_id", F_LayerGetId, 1, true);
    Function_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, true);
    Function_Add("layer_get_depth", F_LayerGetDepth, 1, true);
    Function_Add("layer_create", F_LayerCreate, 2, true);
    Function_Add("layer_destroy", F_LayerDestroy, 1, true);
    Function_Add("layer_destroy_instances", F_LayerDestroyInstances, 1, true);
    Function_Add("layer_add_instance", F_LayerAddInstance, 2, true);
    Function_Add("layer_has_instance", F_LayerHasInstance, 2, true);
    Function_Add("layer_set_visible", F_LayerSetVisible, 2, true);
    Function_Add("layer_get_visible", F_LayerGetVisible, 1, true);
    Function_Add("layer_exists", F_LayerExists, 1, true);
    Function_Add("layer_x", F_LayerX, 2, true);
    Function_Add("layer_y", F_LayerY, 2, true);
    Function_Add("layer_get_x", F_LayerGetX, 1, true);
    Function_Add("layer_get_y", F_LayerGetY, 1, true);
    Function_Add("layer_hspeed", F_LayerHspeed, 2, true);
    Function_Add("layer_vspeed", F_LayerVspeed, 2, true);
    Function_Add("layer_get_hspeed", F_LayerGetHspeed, 1, true);
    Function_Add("layer_get_vspeed", F_LayerGetVspeed, 1, true);
    Function_Add("layer_script_begin", F_LayerScriptBegin, 2, true);
    Function_Add("layer_script_end", F_LayerScriptEnd, 2, true);
    Function_Add("layer_shader", F_LayerShader, 2, true);
    Function_Add("layer_get_script_begin", F_LayerGetScriptBegin, 1, true);
    Function_Add("layer_get_script_end", F_LayerGetScriptEnd, 1, true);
    Function_Add("layer_get_shader", F_LayerGetShader, 1, true);
    Function_Add("layer_set_target_room", F_LayerSetTargetRoom, 1, true);
    Function_Add("layer_get_target_room", F_LayerGetTargetRoom, 0, true);
    Function_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0, true);
    Function_Add("layer_get_all", F_LayerGetAll, 0, true);
    Function_Add("layer_get_all_elements", F_LayerGetAllElements, 1, true);
    Function_Add("layer_get_name", F_LayerGetName, 1, true);
    Function_Add("layer_depth", F_LayerDepth, 2, true);
    Function_Add("layer_get_element_layer", F_LayerGetElementLayer, 1, true);
    Function_Add("layer_get_element_type", F_LayerGetElementType, 1, true);
    Function_Add("layer_element_move", F_LayerElementMove, 2, true);
    Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2, true);
    Function_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, true);
    Function_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0, true);
    Function_Add("layer_background_get_id", F_LayerBackgroundGetID, 1, true);
    Function_Add("layer_background_exists", F_LayerBackgroundExists, 2, true);
    Function_Add("layer_background_create", F_LayerBackgroundCreate, 2, true);
    Function_Add("layer_background_destroy", F_LayerBackgroundDestroy, 1, true);
    Function_Add("layer_background_visible", F_LayerBackgroundVisible, 2, true);
    Function_Add("layer_background_htiled", F_LayerBackgroundHtiled, 2, true);
    Function_Add("layer_background_vtiled", F_LayerBackgroundVtiled, 2, true);
    Function_Add("layer_background_xscale", F_LayerBackgroundXscale, 2, true);
    Function_Add("layer_background_yscale", F_LayerBackgroundYscale, 2, true);
    Function_Add("layer_background_stretch", F_LayerBackgroundStretch, 2, true);
    Function_Add("layer_background_blend", F_LayerBackgroundBlend, 2, true);
    Function_Add("layer_background_alpha", F_LayerBackgroundAlpha, 2, true);
    Function_Add("layer_background_index", F_LayerBackgroundIndex, 2, true);
    Function_Add("layer_background_speed", F_LayerBackgroundSpeed, 2, true);
    Function_Add("layer_background_sprite", F_LayerBackgroundSprite, 2, true);
    // A second name for the handler registered just above, with an id of its own. The handler
    // passes "layer_background_sprite" to its count check, whichever name the script called.
    Function_Add("layer_background_change", F_LayerBackgroundSprite, 2, true);
    Function_Add("layer_background_get_visible", F_LayerBackgroundGetVisible, 1, true);
    Function_Add("layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, true);
    Function_Add("layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1, true);
    Function_Add("layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1, true);
    Function_Add("layer_background_get_xscale", F_LayerBackgroundGetXscale, 1, true);
    Function_Add("layer_background_get_yscale", F_LayerBackgroundGetYscale, 1, true);
    Function_Add("layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, true);
    Function_Add("layer_background_get_blend", F_LayerBackgroundGetBlend, 1, true);
    Function_Add("layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, true);
    Function_Add("layer_background_get_index", F_LayerBackgroundGetIndex, 1, true);
    Function_Add("layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, true);
    // Takes two arguments where layer_background_get_id takes one, because the sprite element's
    // name must be given.
    Function_Add("layer_sprite_get_id", F_LayerSpriteGetID, 2, true);
    Function_Add("layer_sprite_exists", F_LayerSpriteExists, 2, true);
    Function_Add("layer_sprite_create", F_LayerSpriteCreate, 4, true);
    Function_Add("layer_sprite_destroy", F_LayerSpriteDestroy, 1, true);
    Function_Add("layer_sprite_change", F_LayerSpriteChange, 2, true);
    Function_Add("layer_sprite_index", F_LayerSpriteIndex, 2, true);
    Function_Add("layer_sprite_speed", F_LayerSpriteSpeed, 2, true);
    Function_Add("layer_sprite_xscale", F_LayerSpriteXScale, 2, true);
    Function_Add("layer_sprite_yscale", F_LayerSpriteYScale, 2, true);
    Function_Add("layer_sprite_angle", F_LayerSpriteAngle, 2, true);
    Function_Add("layer_sprite_blend", F_LayerSpriteBlend, 2, true);
    Function_Add("layer_sprite_alpha", F_LayerSpriteAlpha, 2, true);
    Function_Add("layer_sprite_x", F_LayerSpriteX, 2, true);
    Function_Add("layer_sprite_y", F_LayerSpriteY, 2, true);
    Function_Add("layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, true);
    Function_Add("layer_sprite_get_index", F_LayerSpriteGetIndex, 1, true);
    Function_Add("layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, true);
    Function_Add("layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1, true);
    Function_Add("layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1, true);
    Function_Add("layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, true);
    Function_Add("layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, true);
    Function_Add("layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, true);
    Function_Add("layer_sprite_get_x", F_LayerSpriteGetX, 1, true);
    Function_Add("layer_sprite_get_y", F_LayerSpriteGetY, 1, true);
    // The script names here start with "instance_" although the handlers are F_Layer functions, so
    // search by handler when tracing them.
    Function_Add("instance_activate_layer", F_LayerActivate, 1, true);
    Function_Add("instance_deactivate_layer", F_LayerDeactivate, 1, true);
    Function_Add("layer_tilemap_get_id", F_LayerTilemapGetID, 1, true);
    Function_Add("layer_tilemap_exists", F_LayerTilemapExists, 2, true);
    Function_Add("layer_tilemap_create", F_LayerTilemapCreate, 6, true);
    Function_Add("layer_tilemap_destroy", F_LayerTilemapDestroy, 1, true);
    Function_Add("tilemap_tileset", F_TilemapTileset, 2, true);
    Function_Add("tilemap_x", F_TilemapX, 2, true);
    Function_Add("tilemap_y", F_TilemapY, 2, true);
    Function_Add("tilemap_set", F_TilemapSet, 4, true);
    Function_Add("tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, true);
    Function_Add("tilemap_get_tileset", F_TilemapGetTileset, 1, true);
    Function_Add("tilemap_get_tile_width", F_TilemapGetTileWidth, 1, true);
    Function_Add("tilemap_get_tile_height", F_TilemapGetTileHeight, 1, true);
    Function_Add("tilemap_get_width", F_TilemapGetWidth, 1, true);
    Function_Add("tilemap_get_height", F_TilemapGetHeight, 1, true);
    Function_Add("tilemap_get_x", F_TilemapGetX, 1, true);
    Function_Add("tilemap_get_y", F_TilemapGetY, 1, true);
    Function_Add("tilemap_get", F_TilemapGet, 3, true);
    Function_Add("tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, true);
    Function_Add("tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, true);
    Function_Add("tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, true);
    Function_Add("tilemap_clear", F_TilemapClear, 2, true);
    Function_Add("draw_tilemap", F_DrawTilemap, 3, true);
    Function_Add("draw_tile", F_DrawTile, 5, true);
    Function_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, true);
    Function_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, true);
    Function_Add("tilemap_set_mask", F_TilemapSetMask, 2, true);
    Function_Add("tilemap_get_mask", F_TilemapGetMask, 1, true);
    Function_Add("tilemap_get_frame", F_TilemapGetFrame, 1, true);
    Function_Add("tile_set_empty", F_TileSetEmpty, 1, true);
    Function_Add("tile_set_index", F_TileSetIndex, 2, true);
    Function_Add("tile_set_flip", F_TileSetFlip, 2, true);
    Function_Add("tile_set_mirror", F_TileSetMirror, 2, true);
    Function_Add("tile_set_rotate", F_TileSetRotate, 2, true);
    // The tile_get_ handlers carry an F_TilemapTile prefix, while the tile_set_ handlers above use
    // F_TileSet. The string is the name bound for scripts, so renaming a C++ function does not
    // affect them.
    Function_Add("tile_get_empty", F_TilemapTileGetEmpty, 1, true);
    Function_Add("tile_get_index", F_TilemapTileGetIndex, 1, true);
    Function_Add("tile_get_flip", F_TilemapTileGetFlip, 1, true);
    Function_Add("tile_get_mirror", F_TilemapTileGetMirror, 1, true);
    Function_Add("tile_get_rotate", F_TilemapTileGetRotate, 1, true);
    // The count given is the larger of the two that the handler accepts.
    Function_Add("layer_tile_exists", F_LayerTileExists, 2, true);
    Function_Add("layer_tile_create", F_LayerTileCreate, 8, true);
    Function_Add("layer_tile_destroy", F_LayerTileDestroy, 1, true);
    Function_Add("layer_tile_change", F_LayerTileChange, 2, true);
    Function_Add("layer_tile_xscale", F_LayerTileXScale, 2, true);
    Function_Add("layer_tile_yscale", F_LayerTileYScale, 2, true);
    Function_Add("layer_tile_blend", F_LayerTileBlend, 2, true);
    Function_Add("layer_tile_alpha", F_LayerTileAlpha, 2, true);
    Function_Add("layer_tile_x", F_LayerTileX, 2, true);
    Function_Add("layer_tile_y", F_LayerTileY, 2, true);
    // The region setter sits between y and visible, unlike the order in which the functions are
    // defined above. The order of this list is the one that matters.
    Function_Add("layer_tile_region", F_LayerTileRegion, 5, true);
    Function_Add("layer_tile_visible", F_LayerTileVisible, 2, true);
    Function_Add("layer_tile_get_sprite", F_LayerTileGetSprite, 1, true);
    Function_Add("layer_tile_get_xscale", F_LayerTileGetXScale, 1, true);
    Function_Add("layer_tile_get_yscale", F_LayerTileGetYScale, 1, true);
    Function_Add("layer_tile_get_blend", F_LayerTileGetBlend, 1, true);
    Function_Add("layer_tile_get_alpha", F_LayerTileGetAlpha, 1, true);
    Function_Add("layer_tile_get_x", F_LayerTileGetX, 1, true);
    Function_Add("layer_tile_get_y", F_LayerTileGetY, 1, true);
    Function_Add("layer_tile_get_region", F_LayerTileGetRegion, 1, true);
    Function_Add("layer_tile_get_visible", F_LayerTileGetVisible, 1, true);
    Function_Add("layer_instance_get_instance", F_LayerInstanceGetInstance, 1, true);
}
