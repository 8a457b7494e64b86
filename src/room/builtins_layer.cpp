// Built-ins over a room's layers as wholes, over elements of any kind by id,
// and over tilemaps and cell words. All act on the target room.
#include "room/builtins_layer.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/background.h"
#include "render/graphics.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/tilemap.h"
#include "world/instance_change.h"
#include "value/array.h"
#include "value/array_class.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

namespace layer_builtins {

// Compares the count exactly and builds the message from the bare built-in name, so "layer_x" is
// reported as "layer_x() - wrong number of arguments". Callers put their fallback into the result
// first, because a false answer makes them return at once without reading args.
bool CountIs(int argc, int want, const char* name)
{
    if (argc == want) return true;
    const std::string message = std::string(name) + "() - wrong number of arguments";
    Error_Show(message.c_str(), false);
    return false;
}

// Same test as CountIs, but the caller supplies the whole message, for built-ins whose wording
// differs from the common one.
bool CountOr(int argc, int want, const char* message)
{
    if (argc == want) return true;
    Error_Show(message, false);
    return false;
}

// Prints through "%s", so a percent sign in the text is not read as a format. No line end is added
// here: the messages bring their own.
void Warn(const char* text) { dbg_csol->Output("%s", text); }

// The type of the value picks the look-up: a string is taken as a layer name, anything else is
// read as an integer id. It does not know argc, so the caller must have checked that argument i
// exists. A null room gives a null layer, which lets callers test the layer alone.
CLayer* LayerArg(CRoom* room, const RValue* args, int i)
{
    if (room == nullptr) return nullptr;
    if (KIND_RValue(&args[i]) == VALUE_STRING) return CLayerManager::GetLayerFromName(room, QXGetString(args, i));
    return CLayerManager::GetLayerFromID(room, QXGetInt32(args, i));
}

// Replaces whatever result held with a new array of count real numbers, in the order of values.
// With count 0 the loop does not run and values is not read, so the null pointer an empty vector
// may hand over does no harm.
void SetNumberArray(RValue& result, const double* values, int count)
{
    // Must come before the fields are overwritten: once kind and pRefArray have changed, the old
    // value could no longer be released.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    // Last cell first, so the row grows once.
    for (int i = count - 1; i >= 0; --i) {
        // A plain real that holds no reference, so nothing has to be released after it is stored.
        RValue cell;
        cell.val = values[i];
        cell.flags = 0;
        cell.kind = VALUE_REAL;
        SET_RValue_Array(&result, &cell, i);
    }
}

}  // namespace layer_builtins

using namespace layer_builtins;

namespace {

// The room these built-ins work on. It is asked for again on each call, so a change of
// m_nTargetRoom by layer_set_target_room takes effect with the next built-in. The answer can be
// null, hence the room tests below.
CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

// The layer named by argument 0 of the target room, or null.
CLayer* LayerOf(RValue* args) { return LayerArg(Target(), args, 0); }

// Ids are gathered as doubles because script arrays are filled with reals by SetNumberArray; a
// 32-bit id fits a double exactly.
void Append(std::vector<double>& ids, int id) { ids.push_back(static_cast<double>(id)); }

// Hands the gathered numbers to SetNumberArray. The vector is only read during the call, so a
// local one is enough.
void SetArray(RValue& result, const std::vector<double>& values)
{
    SetNumberArray(result, values.data(), static_cast<int>(values.size()));
}

// Queues an instance whose depth changed for the step's re-sort, once.
void QueueDepthChange(CInstance* instance)
{
    // The count is taken once: the scan adds nothing, and the new entry goes at index count. With
    // 3 queued and no match the length becomes 4 and the instance lands in slot 3.
    const int32_t count = g_InstanceChangeDepth.Count();
    for (int32_t i = 0; i < count; ++i)
        if (g_InstanceChangeDepth[i] == instance) return;
    // The list must be lengthened before the slot at index count is written, since that slot lies
    // one past the old end.
    g_InstanceChangeDepth.setLength(count + 1);
    g_InstanceChangeDepth[count] = instance;
}

// Narrows an element to an instance element that has a live instance behind it. Null comes back
// for a null element, for another element type and for an instance element that only records an
// id, as layer_add_instance makes for a room that is not running. After a non-null answer
// m_pInstance can be used without a further test.
CLayerInstanceElement* AsBoundInstance(CLayerElementBase* e)
{
    if (e == nullptr || e->m_type != eLayerElement_Instance) return nullptr;
    auto* ie = static_cast<CLayerInstanceElement*>(e);
    return ie->m_pInstance != nullptr ? ie : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding, making and removing layers

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_id")) return;
    // Always a name: a number is looked up as its text.
    CLayer* layer = CLayerManager::GetLayerFromName(Target(), QXGetString(args, 0));
    // A name that is not found leaves the -1 set at the start, with nothing printed.
    if (layer != nullptr) Builtin_SetReal(&result, layer->m_id);
}

// Collects the ids of the non-dynamic layers at exactly the given depth, in list order. The result
// is an array in every case, also after a wrong argument count or without a room. With layers at
// depths 100, 0 and 100, asking for 100 gives two ids.
void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<double> ids;
    CRoom* room = Target();
    if (argc != 1) {
        Error_Show("layer_get_id_at_depth() - takes a single argument", false);
    } else if (room != nullptr) {
        // Read only once the count is known to be 1; the error branch above must not touch args.
        const int depth = QXGetInt32(args, 0);
        for (CLayer* l = room->m_Layers.m_pFirst; l != nullptr; l = l->m_pNext)
            if (l->m_depth == depth && !l->m_dynamic) Append(ids, l->m_id);
    }
    // Keeps the array from being empty: no match, no room and a wrong count all give the single
    // cell -1, so scripts can read cell 0 without asking for the length.
    if (ids.empty()) ids.push_back(-1.0);
    SetArray(result, ids);
}

// The answer -1 stands for a failed call, but a layer may itself lie at depth -1. The console line
// is what tells a missing layer from such a depth.
void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_depth")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_get_depth() - layer not found in current room\n");
        return;
    }
    Builtin_SetReal(&result, layer->m_depth);
}

// Takes a depth and, if given, a name; further arguments are ignored. The result is the id of the
// new layer, or -1 if none was made.
void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (argc < 1) {
        Error_Show("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Target();
    // Without a room the new layer would belong nowhere: nothing is made.
    if (room == nullptr) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    const int depth = QXGetInt32(args, 0);
    // Argument 1 exists only from a count of 2 on. Without it AddLayer gets a null name, not an
    // empty one.
    const char* name = argc >= 2 ? QXGetString(args, 1) : nullptr;
    CLayer* layer = CLayerManager::AddLayer(room, depth, name);
    if (layer == nullptr) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    Builtin_SetReal(&result, layer->m_id);
}

// The result stays -1 even when the layer was removed, so a script cannot read success from it;
// layer_exists can tell.
void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_destroy")) return;
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_destroy() - layer not found in current room\n");
        return;
    }
    // The layer may have been given by name, so the removal goes by the id of the layer found. The
    // room cannot be null here, since LayerArg gives no layer without one.
    CLayerManager::RemoveLayer(room, layer->m_id);
}

// Removes the instance elements of one layer and leaves its other elements, such as tilemaps, in
// place. The result stays -1 on success too.
void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Target();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    CLayerElementBase* e = layer->m_elements.m_pFirst;
    while (e != nullptr) {
        if (e->m_type != eLayerElement_Instance) {
            e = e->m_pNext;
            continue;
        }
        // The destroy event may change the list: go on from the noted
        // predecessor, which stays.
        CLayerElementBase* prev = e->m_pPrev;
        // The element is looked up again by id to learn the layer that holds it now, and the
        // removal uses that layer, not the one the walk began with.
        CLayer* elementLayer = nullptr;
        CLayerElementBase* found = CLayerManager::GetElementFromID(room, e->m_id, &elementLayer);
        // Stops the whole walk. An element that cannot be removed would otherwise stay in the list
        // and come up again after the restart below, without end.
        if (found == nullptr || elementLayer == nullptr) break;
        CLayerManager::RemoveElement(room, elementLayer, found, true);
        // With a tilemap T followed by instances A and B, A is removed and T's next is then B. If
        // A stood first there is no predecessor, so the walk takes the new head of the list. The
        // removed element itself must not be read any more.
        e = prev != nullptr ? prev->m_pNext : layer->m_elements.m_pFirst;
    }
}

// Puts an instance on a layer, first taking it off the layer it was on. In the running room this
// works on the live instance; in another room only on elements that record an id. The result stays
// -1 on both paths.
void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_add_instance")) return;
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Error_Show("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int id = QXGetInt32(args, 1);
    // Live instances are looked up only when the target is the running room. For another room the
    // id is recorded without a check that such an instance exists.
    if (room == Run_Room) {
        // Negative ids are refused before the cast: -1 as an unsigned key would be 4294967295.
        CInstance* instance = id < 0 ? nullptr : CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
        if (instance == nullptr) {
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        // An instance must leave its old layer before it joins the new one, or two layers would
        // list it.
        if (instance->i_onlayer) {
            if (CLayer* old = CLayerManager::GetLayerFromID(room, instance->i_layer)) {
                CLayerManager::RemoveInstanceFromLayer(room, old, instance);
            } else {
                // The recorded layer no longer exists, so there is no list to unlink from. The two
                // fields are reset by hand and the instance goes on as one without a layer.
                instance->i_onlayer = 0;
                instance->i_layer = -1;
            }
        }
        CLayerManager::AddInstanceToLayer(room, layer, instance);
        return;
    }
    // A room that is not running: the element only records the id. Any id
    // is a valid key of the look-ups, -1 included.
    CLayerInstanceElement* existing = nullptr;
    // Finds an element that already records this id and drops it from its layer first, so that
    // adding the same id again moves the record rather than doubling it.
    if (room->m_Layers.m_InstanceElementLookup.FindValue(id, &existing) && existing != nullptr &&
        existing->m_pLayer != nullptr && existing->m_pLayer->m_id != -1) {
        if (CLayer* old = CLayerManager::GetLayerFromID(room, existing->m_pLayer->m_id))
            CLayerManager::RemoveElement(room, old, existing, false);
    }
    // The null m_pInstance marks the element as having no live instance: AsBoundInstance passes it
    // over, while layer_instance_get_instance still answers from m_instanceID.
    CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
    element->m_instanceID = id;
    element->m_pInstance = nullptr;
    CLayerManager::AddNewElement(room, layer, element, false);
}

// Answers 1 if the instance, or an instance of the object, is on the layer, and -1 otherwise.
// There is no 0 for "not there", so scripts must compare with 1 or test for a positive number.
void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_has_instance")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int n = QXGetInt32(args, 1);
    // One number serves two meanings: 100000 and up is an instance id, 99999 and below an object
    // index. The first is settled from the instance's own fields, the second by walking the layer.
    if (n > 99999) {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(n));
        if (instance == nullptr) {
            Warn("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // Relies on i_onlayer and i_layer agreeing with the element lists. Code that moves an
        // element must therefore update both, as layer_element_move does. The flag is tested
        // first, so a leftover i_layer of an instance without a layer does not count.
        if (instance->i_onlayer && instance->i_layer == layer->m_id) Builtin_SetReal(&result, 1.0);
        return;
    }
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        // Elements without a live instance are skipped: the object index is read from the
        // instance, so a record that holds just an id cannot match.
        CLayerInstanceElement* ie = AsBoundInstance(e);
        if (ie == nullptr) continue;
        CInstance* instance = ie->m_pInstance;
        CObjectZV* object = Object_Data(instance->i_objindex);
        // An instance of a child object counts as one of its ancestor. If the object data cannot
        // be found, the equal index still matches and just the ancestry test is left out.
        if (instance->i_objindex == n || (object != nullptr && object->IsDecendentOf(n))) {
            Builtin_SetReal(&result, 1.0);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Simple layer properties

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_set_visible")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_set_visible() - could not find specified layer in current room\n");
        return;
    }
    layer->m_visible = QXGetBool(args, 1);
}

// Gives three kinds of answer: -1 for a wrong count, 0 for a missing layer and otherwise the flag.
// A missing layer therefore reads like a hidden one, apart from the console line.
void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_get_visible")) return;
    // Replaces the -1 once the count is right, so that a missing layer reads as not visible.
    Builtin_SetReal(&result, 0.0);
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_get_visible() - could not find specified layer in current room\n");
        return;
    }
    Builtin_SetBool(&result, layer->m_visible);
}

// Nothing is printed for a missing layer, since that is an ordinary answer here. Without a target
// room LayerOf gives null and the answer is false.
void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_exists")) return;
    Builtin_SetBool(&result, LayerOf(args) != nullptr);
}

// A setter of one layer field: result -1, nothing printed for a missing layer.
#define LAYER_SETTER(fn, name, field, read)                                       \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)       \
    {                                                                             \
        Builtin_SetReal(&result, -1.0);                                           \
        if (!CountIs(argc, 2, name)) return;                                      \
        if (CLayer* layer = LayerOf(args)) layer->field = read(args, 1);          \
    }

// A getter of one layer field with its missing-layer value.
#define LAYER_GETTER(fn, name, field, missing)                                    \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)       \
    {                                                                             \
        Builtin_SetReal(&result, -1.0);                                           \
        if (!CountIs(argc, 1, name)) return;                                      \
        Builtin_SetReal(&result, missing);                                        \
        if (CLayer* layer = LayerOf(args)) Builtin_SetReal(&result, layer->field); \
    }

// A missing layer gives 0 from the offset and speed getters but -1 from those for scripts and
// shader, where 0 could be taken for a real index. A wrong count gives -1 from all of them. The
// offsets set here are also what the at-pixel built-ins pass on when they look for a cell.
LAYER_SETTER(F_LayerX, "layer_x", m_xoffset, QXGetFloat)
LAYER_SETTER(F_LayerY, "layer_y", m_yoffset, QXGetFloat)
LAYER_GETTER(F_LayerGetX, "layer_get_x", m_xoffset, 0.0)
LAYER_GETTER(F_LayerGetY, "layer_get_y", m_yoffset, 0.0)
LAYER_SETTER(F_LayerHspeed, "layer_hspeed", m_hspeed, QXGetFloat)
LAYER_SETTER(F_LayerVspeed, "layer_vspeed", m_vspeed, QXGetFloat)
LAYER_GETTER(F_LayerGetHspeed, "layer_get_hspeed", m_hspeed, 0.0)
LAYER_GETTER(F_LayerGetVspeed, "layer_get_vspeed", m_vspeed, 0.0)
LAYER_SETTER(F_LayerScriptBegin, "layer_script_begin", m_beginScript, QXGetInt32)
LAYER_SETTER(F_LayerScriptEnd, "layer_script_end", m_endScript, QXGetInt32)
LAYER_SETTER(F_LayerShader, "layer_shader", m_shaderID, QXGetInt32)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", m_beginScript, -1.0)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", m_endScript, -1.0)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", m_shaderID, -1.0)

#undef LAYER_SETTER
#undef LAYER_GETTER

// ---------------------------------------------------------------------------
// Target room and forced depth

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Takes any count; without an argument there is nothing to read.
    if (argc >= 1) CLayerManager::m_nTargetRoom = QXGetInt32(args, 0);
}

// Gives the stored number as it is, not the room it leads to: after a reset the answer is -1. The
// argument count is not looked at.
void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, CLayerManager::m_nTargetRoom);
}

// Puts back -1, the value for no chosen room. A script that set a target calls this when done,
// because the number otherwise stays in force for the later layer and tilemap calls.
void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) { CLayerManager::m_nTargetRoom = -1; }

// Stores both values even when argument 0 is false, so switching the forcing off also replaces the
// remembered depth. The result is left untouched.
void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CountOr(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    CLayerManager::m_ForceDepth = QXGetBool(args, 0);
    CLayerManager::m_ForcedDepth = QXGetInt32(args, 1);
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, CLayerManager::m_ForceDepth);
}

// Answers the stored depth whether or not forcing is on; layer_is_draw_depth_forced tells if it is
// in use.
void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, CLayerManager::m_ForcedDepth);
}

// ---------------------------------------------------------------------------
// Listing, naming and moving

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Stays as the result, a plain number and not an array, for a wrong count or a missing room.
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Target();
    if (room == nullptr) return;
    std::vector<double> ids;
    for (CLayer* l = room->m_Layers.m_pFirst; l != nullptr; l = l->m_pNext)
        if (!l->m_dynamic) Append(ids, l->m_id);
    // A room whose layers are all dynamic, or which has none, gives an array of length 0, unlike
    // layer_get_id_at_depth with its cell of -1.
    SetArray(result, ids);
}

// Lists the ids of the layer's elements of every type, front of the list first. An element just
// moved by layer_element_move is put at the front, so positions in the array are not stable; the
// ids are what to keep. An empty layer gives an array of length 0.
void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CRoom* room = Target();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<double> ids;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) Append(ids, e->m_id);
    SetArray(result, ids);
}

// The result is a string on success and the number -1 for a missing layer, which is not reported
// on the console.
void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    if (CLayer* layer = LayerOf(args)) Builtin_SetString(&result, layer->m_name.c_str());
}

// Changes the depth of the layer and carries it over to the live instances on it, which keep a
// depth of their own. Without the second part they would go on with the old value. The result
// stays -1 on success too.
void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Target();
    if (room == nullptr) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_depth() - can't find specified layer\n");
        return;
    }
    const int depth = QXGetInt32(args, 1);
    // An unchanged depth ends the call before the instances are touched, so nothing is queued and
    // an instance whose own depth differs keeps it.
    if (depth == layer->m_depth) return;
    CLayerManager::ChangeLayerDepth(room, layer, depth, false);
    // Writing i_depth alone is not enough: the instance must also be queued, or the step's re-sort
    // would not learn of it. QueueDepthChange drops repeats, so two depth changes in one step
    // queue an instance once, and it holds the later depth.
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        CLayerInstanceElement* ie = AsBoundInstance(e);
        if (ie == nullptr) continue;
        ie->m_pInstance->i_depth = static_cast<float>(depth);
        QueueDepthChange(ie->m_pInstance);
    }
}

// Finds an element by id across the target room and answers the id of its layer. The three ways to
// fail all give -1 and differ in the console line alone.
void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = Target();
    if (room == nullptr) {
        Warn("layer_get_element_layer() - room is invalid\n");
        return;
    }
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, QXGetInt32(args, 0));
    if (e == nullptr) {
        Warn("layer_get_element_layer() - can't find specified element\n");
        return;
    }
    // An element can exist without a layer. This test must stand before m_id is read through
    // m_pLayer.
    if (e->m_pLayer == nullptr) {
        Warn("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    Builtin_SetReal(&result, e->m_pLayer->m_id);
}

// The answer is the numeric value of the element type, so the numbering of that enum is part of
// what scripts see and must not be shifted.
void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = Target();
    if (room == nullptr) {
        Warn("layer_get_element_type() - room is invalid\n");
        return;
    }
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, QXGetInt32(args, 0));
    if (e == nullptr) {
        Warn("layer_get_element_type() - can't find specified element\n");
        return;
    }
    Builtin_SetReal(&result, e->m_type);
}

// Takes an element out of its present layer and puts it at the front of another in the same room,
// keeping the element and its id. For a live instance the layer fields are changed along with the
// list. The result stays -1 on success too.
void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountOr(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = Target();
    if (room == nullptr) {
        Warn("layer_element_move() - room is invalid\n");
        return;
    }
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, QXGetInt32(args, 0));
    if (e == nullptr) {
        Warn("layer_element_move() - can't find specified element\n");
        return;
    }
    // Only an id: a layer name is not looked up here.
    CLayer* target = CLayerManager::GetLayerFromID(room, QXGetInt32(args, 1));
    if (target == nullptr) {
        Warn("layer_element_move() - can't find target layer\n");
        return;
    }
    // Moving to the same layer is no change: without this return the element would jump to the
    // front of its own list.
    if (e->m_pLayer == target) return;
    // Must run while m_pLayer still names the old layer, and before PushFront reuses the links of
    // the element. An element without a layer has nothing to be unlinked from.
    if (e->m_pLayer != nullptr) e->m_pLayer->m_elements.Remove(e);
    CInstance* instance = nullptr;
    // Keeps the instance's record in step with the list, which layer_has_instance depends on. The
    // pointer is kept for the activation update below, which has to wait until the element is in
    // its new list.
    if (CLayerInstanceElement* ie = AsBoundInstance(e)) {
        instance = ie->m_pInstance;
        instance->i_layer = target->m_id;
        instance->i_onlayer = 1;
    }
    target->m_elements.PushFront(e);
    e->m_pLayer = target;
    // A deactivated instance's element belongs at the back.
    if (instance != nullptr) CLayerManager::UpdateInstanceActivation(room, instance);
}

// Answers the recorded id and not the live pointer, so it also works for elements of a room that
// is not running.
void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_instance_get_instance")) return;
    // From here on the call was well formed, so a missing element or one of another type gives -4,
    // while -1 stays the mark of a wrong argument count.
    Builtin_SetReal(&result, -4.0);
    CLayerElementBase* e = CLayerManager::GetElementFromID(Target(), QXGetInt32(args, 0));
    if (e != nullptr && e->m_type == eLayerElement_Instance)
        Builtin_SetReal(&result, static_cast<CLayerInstanceElement*>(e)->m_instanceID);
}

// ---------------------------------------------------------------------------
// Activating and deactivating a layer's instances

void F_LayerDeactivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "instance_deactivate_layer")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) return;
    // Deactivated elements sit at the back: the walk ends where they begin.
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
        // Noted before the state changes, because deactivating may relink the element to the back.
        // With active A and B the walk goes from A to B; the list is then B, A, so the next stop
        // is A, already deactivated, and the walk ends. Reading A's own next after the move would
        // end it before B.
        CLayerElementBase* next = e->m_pNext;
        if (CLayerInstanceElement* ie = AsBoundInstance(e)) {
            if (ie->m_pInstance->i_deactivated) break;
            ie->m_pInstance->SetDeactivated(true);
        }
        e = next;
    }
}

// The mirror of instance_deactivate_layer: it walks from the back, where the deactivated elements
// are, and stops at the first active instance. Both depend on the list keeping active instances in
// front of deactivated ones.
void F_LayerActivate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (!CountIs(argc, 1, "instance_activate_layer")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) return;
    for (CLayerElementBase* e = layer->m_elements.m_pLast; e != nullptr;) {
        // Noted before activation for the same reason as in the other walk: the element may leave
        // its place when its state changes.
        CLayerElementBase* prev = e->m_pPrev;
        if (CLayerInstanceElement* ie = AsBoundInstance(e)) {
            // Only a live, active instance ends the walk. Tilemaps and elements without an
            // instance are passed over, so they may lie among the deactivated ones.
            if (!ie->m_pInstance->i_deactivated) break;
            ie->m_pInstance->SetDeactivated(false);
        }
        e = prev;
    }
}

// ---------------------------------------------------------------------------
// Tilemaps

namespace {

// The tilemap element of that id in the room, or null.
CLayerTilemapElement* TilemapArg(CRoom* room, const RValue* args, int i)
{
    // Ids are shared by the element types, so the type is checked before the cast. The id of an
    // instance element gives null just like an unknown id.
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, QXGetInt32(args, i));
    return e != nullptr && e->m_type == eLayerElement_Tilemap ? static_cast<CLayerTilemapElement*>(e) : nullptr;
}

// The map built-ins take the map as argument 0 and look it up in the target room, so a map of
// another room is not found until that room is the target.
CLayerTilemapElement* TilemapOf(const RValue* args) { return TilemapArg(Target(), args, 0); }

// True when the map has at least one cell and the cell vector fits its size, which must hold
// before a cell is read. A map of 0 by 5 answers false even though its vector is rightly empty.
bool HasCells(const CLayerTilemapElement* map)
{
    // Both sides are widened before the product: 70000 by 70000 is 4900000000, too much for a
    // 32-bit int. The sign tests come first, since a negative size would turn into a huge unsigned
    // one.
    return map->m_mapWidth > 0 && map->m_mapHeight > 0 &&
           map->m_tiles.size() == static_cast<size_t>(map->m_mapWidth) * static_cast<size_t>(map->m_mapHeight);
}

// Maps larger than this many cells are refused: the size comes from game
// code and a careless value must not exhaust memory.
constexpr int64_t kMaxTilemapCells = int64_t{1} << 24;

// The messages of one at-pixel built-in.
struct AtPixelMessages {
    // Shown as an error when HasCells rejects the map, which includes a map of size 0.
    const char* corrupted;
    // Shown as an error when the map's m_backgroundIndex leads to no tile set, without which the
    // pixel cannot be turned into a cell.
    const char* noTileSet;
    // Goes to the console through Warn, so it carries its own line end. It also covers a map that
    // is on no layer.
    const char* notFound;
};

// Resolves the map and the cell under the pixel of arguments px and py.
// Answers false with found false when the built-in must stop (its message
// already shown), and false with found true when the pixel is outside.
bool CellAtPixel(const RValue* args, int px, int py, const AtPixelMessages& m, CLayerTilemapElement*& map,
                 int& cx, int& cy)
{
    // On each early stop map is set to null, while for a pixel outside the map it stays set; that
    // is how a caller can tell the two apart. The layer is required because its offsets are needed
    // below.
    map = TilemapOf(args);
    if (map == nullptr || map->m_pLayer == nullptr) {
        Warn(m.notFound);
        map = nullptr;
        return false;
    }
    if (!HasCells(map)) {
        Error_Show(m.corrupted, false);
        map = nullptr;
        return false;
    }
    // The size of a tile belongs to the tile set, not to the map, so a map with good cells can
    // still fail here.
    const CBackground* tileSet = Background_Data(map->m_backgroundIndex);
    if (tileSet == nullptr) {
        Error_Show(m.noTileSet, false);
        map = nullptr;
        return false;
    }
    // The layer's offsets are handed over next to the pixel, so the same pixel can give another
    // cell after layer_x or layer_y. Use cx and cy only after a true answer.
    return Tilemap_CellAtPixel(map, tileSet, map->m_pLayer->m_xoffset, map->m_pLayer->m_yoffset,
                               QXGetFloat(args, px), QXGetFloat(args, py), cx, cy);
}

}  // namespace

// Looks for the tilemap that bears the same name as its layer, compared without regard to case.
// Other tilemaps on the layer are not found this way and must be reached by their element ids.
void F_LayerTilemapGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // A nameless layer cannot match; without this return the loop would run through the elements
    // for nothing.
    if (layer->m_name.empty()) return;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        // The first element with the name decides. If it is not a tilemap the search ends with -1,
        // even if a tilemap of that name follows later.
        if (e->m_name.empty() || strcasecmp(e->m_name.c_str(), layer->m_name.c_str()) != 0) continue;
        if (e->m_type == eLayerElement_Tilemap) Builtin_SetReal(&result, e->m_id);
        return;
    }
}

// Asks about one layer, not the room: a tilemap on another layer gives false. A wrong count or a
// missing layer gives -1.
void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerOf(args);
    if (layer == nullptr) {
        Warn("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const int id = QXGetInt32(args, 1);
    bool found = false;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_id == id) {
            // The first element with the id settles the answer, so the id of an element of another
            // type gives false rather than a further search.
            found = e->m_type == eLayerElement_Tilemap;
            break;
        }
    }
    Builtin_SetBool(&result, found);
}

// Arguments are the layer, x, y, tile set index, width and height, with the size in cells. The
// result is what AddNewElement returns for the new map, or -1 if it was refused. Sizes are checked
// before the element is taken, so a refusal leaves nothing behind.
void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Target();
    CLayer* layer = LayerArg(room, args, 0);
    if (layer == nullptr) {
        Warn("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // A negative size makes an empty map.
    const int width = std::max(0, QXGetInt32(args, 4));
    const int height = std::max(0, QXGetInt32(args, 5));
    // Multiplied in 64 bits, since 65536 by 65536 would overflow an int and slip past the limit.
    // The limit is 16777216 cells: 4096 by 4096 is still made, 4097 by 4096 is refused.
    if (static_cast<int64_t>(width) * height > kMaxTilemapCells) {
        Warn("layer_tilemap_create() - tilemap too large\n");
        return;
    }
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_x = QXGetFloat(args, 1);
    map->m_y = QXGetFloat(args, 2);
    map->m_backgroundIndex = QXGetInt32(args, 3);
    map->m_mapWidth = width;
    map->m_mapHeight = height;
    // Sizes the vector to width times height, as HasCells demands, and fills it with zero words,
    // which tilemap_tile_get_empty calls empty. Code that changes the width or height must resize
    // the vector with it.
    map->m_tiles.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    // The map is filled in completely before it is added to the layer. The last argument is true
    // just when the target is the running room.
    Builtin_SetReal(&result, CLayerManager::AddNewElement(room, layer, map, room == Run_Room));
}

// Hands the id straight to the removal, without a message of its own if nothing is found. The
// result is -1 in either case.
void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "layer_tilemap_destroy")) return;
    CLayerManager::RemoveElement(Target(), QXGetInt32(args, 0), true, false);
}

// Makes a setter of one tilemap field. The result is -1 whether or not the map was found, and a
// missing map is passed over silently.
#define TILEMAP_SETTER(fn, name, field, read)                                               \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)                 \
    {                                                                                       \
        Builtin_SetReal(&result, -1.0);                                                     \
        if (!CountIs(argc, 2, name)) return;                                                \
        if (CLayerTilemapElement* map = TilemapOf(args)) map->field = read(args, 1);        \
    }
// Makes a getter of one tilemap value. The value is an expression pasted in where the local named
// map is in scope, so the uses below must spell that name. A missing map gives -1 and prints
// nothing.
#define TILEMAP_GETTER(fn, name, value)                                                     \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)                 \
    {                                                                                       \
        Builtin_SetReal(&result, -1.0);                                                     \
        if (!CountIs(argc, 1, name)) return;                                                \
        if (CLayerTilemapElement* map = TilemapOf(args)) Builtin_SetReal(&result, value);   \
    }

// The tile set index is stored as given. Whether it leads to a tile set shows later, when
// tilemap_get_tile_width or an at-pixel built-in looks it up. Coordinates may be negative, so -1
// from the x and y getters can be a real position as well as a missing map.
TILEMAP_SETTER(F_TilemapTileset, "tilemap_tileset", m_backgroundIndex, QXGetInt32)
TILEMAP_SETTER(F_TilemapX, "tilemap_x", m_x, QXGetFloat)
TILEMAP_SETTER(F_TilemapY, "tilemap_y", m_y, QXGetFloat)
TILEMAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", map->m_backgroundIndex)
TILEMAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", map->m_mapWidth)
TILEMAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", map->m_mapHeight)
TILEMAP_GETTER(F_TilemapGetX, "tilemap_get_x", map->m_x)
TILEMAP_GETTER(F_TilemapGetY, "tilemap_get_y", map->m_y)
TILEMAP_GETTER(F_TilemapGetMask, "tilemap_get_mask", map->m_tiledataMask)

#undef TILEMAP_SETTER
#undef TILEMAP_GETTER

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "tilemap_get_tile_width")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) return;
    // The map holds just an index, so the width is read from the tile set at each call and follows
    // a change made by tilemap_tileset.
    const CBackground* tileSet = Background_Data(map->m_backgroundIndex);
    if (tileSet == nullptr) {
        Error_Show("tilemap_get_tile_width() - could not find tileset for this map", false);
        return;
    }
    Builtin_SetReal(&result, tileSet->m_tileWidth);
}

// Like tilemap_get_tile_width: a missing map gives -1 silently, a missing tile set gives -1 with
// an error.
void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "tilemap_get_tile_height")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) return;
    const CBackground* tileSet = Background_Data(map->m_backgroundIndex);
    if (tileSet == nullptr) {
        Error_Show("tilemap_get_tile_height() - could not find tileset for this map", false);
        return;
    }
    Builtin_SetReal(&result, tileSet->m_tileHeight);
}

// Sets the mask of one map, read as unsigned so that the top bit can be part of it. The mask
// shared by all maps is set by tilemap_set_global_mask; the two are stored apart and neither call
// changes the other.
void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "tilemap_set_mask")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) {
        Warn("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    map->m_tiledataMask = QXGetUint32(args, 1);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "tilemap_get_frame")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) {
        Warn("tilemap_get_frame() - couldn't find specified tilemap\n");
        return;
    }
    Builtin_SetReal(&result, map->m_animationFrame);
}

// Stores one mask on the layer manager, not on a room, so changing the target room does not change
// it.
void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "tilemap_set_global_mask")) return;
    CLayerManager::m_TiledataMask = QXGetUint32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 0, "tilemap_get_global_mask")) return;
    Builtin_SetReal(&result, CLayerManager::m_TiledataMask);
}

// Arguments are the map, the cell word, then the column and row. Answers true only if the word was
// stored; every failure, a wrong count included, gives false rather than -1.
void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetBool(&result, false);
    if (!CountOr(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) {
        Warn("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    // Tilemap_Set makes the checks and this switch turns its outcome into a result and a message.
    // HasCells is not asked first, so a map without cells is reported here with its own text.
    switch (Tilemap_Set(map, QXGetUint32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3))) {
        case TilemapWrite::Written: Builtin_SetBool(&result, true); break;
        case TilemapWrite::NoCells: Warn("tilemap_set() - tilemap is 0 by 0, not setting anything\n"); break;
        case TilemapWrite::IndexTooLarge: Warn("tilemap_set() - tile index outside tile set size\n"); break;
        // A cell outside the map gives false with no message, so scripts may write past the edge
        // without filling the console.
        case TilemapWrite::OutsideMap: break;
    }
}

// Argument 1 is the cell word, so the pixel is in arguments 2 and 3, one place later than in the
// at-pixel getters.
void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetBool(&result, false);
    if (!CountIs(argc, 4, "tilemap_set_at_pixel")) return;
    static const AtPixelMessages messages{"tilemap_set_at_pixel() - tilemap element corrupted\n",
                                          "tilemap_set_at_pixel() - could not find tileset for this map\n",
                                          "tilemap_set_at_pixel() - couldn't find specified tilemap\n"};
    CLayerTilemapElement* map = nullptr;
    int cx = 0, cy = 0;
    // Stops alike for a failed look-up, already reported, and for a pixel outside the map, which
    // is silent. Both leave the false set above.
    if (!CellAtPixel(args, 2, 3, messages, map, cx, cy)) return;
    const TilemapWrite w = Tilemap_Set(map, QXGetUint32(args, 1), cx, cy);
    if (w == TilemapWrite::IndexTooLarge) Warn("tilemap_set_at_pixel() - tile index outside tile set count\n");
    // A map without cells was already turned away by CellAtPixel, so the index message is the one
    // left to give here. Other outcomes just read as false.
    Builtin_SetBool(&result, w == TilemapWrite::Written);
}

// Answers the whole cell word, index and flags together; the tilemap_tile_get built-ins take it
// apart.
void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 3, "tilemap_get")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) {
        Warn("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    if (!HasCells(map)) {
        Error_Show("tilemap_get() - tilemap element corrupted", false);
        return;
    }
    uint32_t word = 0;
    // A cell outside the map keeps the -1. The word is passed on unsigned, so no stored word can
    // be mistaken for it: 0x80000000 reads as 2147483648.
    if (Tilemap_Get(map, QXGetInt32(args, 1), QXGetInt32(args, 2), word)) Builtin_SetReal(&result, word);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 3, "tilemap_get_at_pixel")) return;
    static const AtPixelMessages messages{"tilemap_get_at_pixel() - tilemap element corrupted",
                                          "tilemap_get_at_pixel() - could not find tileset for this map",
                                          "tilemap_get_at_pixel() - couldn't find specified tilemap\n"};
    CLayerTilemapElement* map = nullptr;
    int cx = 0, cy = 0;
    uint32_t word = 0;
    // The order matters: the cell may be read only after CellAtPixel has answered true, since
    // before that map can be null and cx and cy mean nothing.
    if (CellAtPixel(args, 1, 2, messages, map, cx, cy) && Tilemap_Get(map, cx, cy, word))
        Builtin_SetReal(&result, word);
}

// Answers the column under the pixel without reading the cell. Columns start at 0, so -1 is free
// to mean a failed look-up or a pixel outside the map.
void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 3, "tilemap_get_cell_x_at_pixel")) return;
    static const AtPixelMessages messages{"tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
                                          "tilemap_get_cell_x_at_pixel() - could not find tileset for this map",
                                          "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n"};
    CLayerTilemapElement* map = nullptr;
    int cx = 0, cy = 0;
    if (CellAtPixel(args, 1, 2, messages, map, cx, cy)) Builtin_SetReal(&result, cx);
}

// The counterpart for the row: same look-up, same failures, but cy is answered.
void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 3, "tilemap_get_cell_y_at_pixel")) return;
    static const AtPixelMessages messages{"tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
                                          "tilemap_get_cell_y_at_pixel() - could not find tileset for this map",
                                          "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n"};
    CLayerTilemapElement* map = nullptr;
    int cx = 0, cy = 0;
    if (CellAtPixel(args, 1, 2, messages, map, cx, cy)) Builtin_SetReal(&result, cy);
}

// Fills the map with one cell word, flags included, rather than always with the empty one. A
// missing map gives -1 and prints nothing.
void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "tilemap_clear")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) return;
    if (!Tilemap_Clear(map, QXGetUint32(args, 1))) {
        Error_Show("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    // Says that the map was cleared.
    Builtin_SetBool(&result, true);
}

// ---------------------------------------------------------------------------
// Drawing on demand

namespace {

// Copies the four edges of g_roomExtents into the rectangle type the draw calls take, so drawing
// on demand uses the extents in force at the moment of the call.
tagQXRECT ViewExtents()
{
    return {g_roomExtents.left, g_roomExtents.top, g_roomExtents.right, g_roomExtents.bottom};
}

// Draws at the depth of the instance whose code is running, and at 0 if there is none.
float CallerDepth(CInstance* self) { return self != nullptr ? self->i_depth : 0.0f; }

}  // namespace

// Draws a map at once, at a place chosen by the caller. HasCells is asked first, so a map of size
// 0 is reported and not drawn.
void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 3, "draw_tilemap")) return;
    CLayerTilemapElement* map = TilemapOf(args);
    if (map == nullptr) {
        Warn("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    if (!HasCells(map)) {
        Error_Show("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    // Arguments 1 and 2 are handed over and m_x and m_y are left as they are, so one map can be
    // drawn at several places without being moved. No layer is passed.
    DrawLayerTilemapElement(ViewExtents(), nullptr, map, QXGetFloat(args, 1), QXGetFloat(args, 2), CallerDepth(self));
}

// Draws a single tile straight from a tile set, with no tilemap involved. Arguments are the tile
// set index, the cell word, the frame, then x and y.
void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 5, "draw_tile")) return;
    const int tileSetIndex = QXGetInt32(args, 0);
    CBackground* tileSet = Background_Data(tileSetIndex);
    if (tileSet == nullptr) {
        Warn("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = QXGetUint32(args, 1);
    // The negative count is tested before the cast, because -1 as unsigned is 4294967295 and would
    // let nearly any index through. With 16 tiles, index 15 is drawn and 16 is refused. Only the
    // index part is compared, so a flipped or rotated tile is judged like a plain one.
    if (tileSet->m_tileCount < 0 || TileIndex(word) >= static_cast<uint32_t>(tileSet->m_tileCount)) {
        Warn("draw_tile() - tile index outside tile set count\n");
        return;
    }
    // The whole word is passed on, not just its index, because the flip, mirror and rotate bits
    // are still in it.
    DrawTile(ViewExtents(), tileSet, word, QXGetInt32(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
             CallerDepth(self));
}

// ---------------------------------------------------------------------------
// Cell words

namespace {

// Reads a cell word as a signed integer and keeps its bits, so a negative number handed out by
// SetSigned comes back as the same word: -1 is 0xFFFFFFFF again.
uint32_t Word(const RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }
// Gives the word as a signed number: with the top bit set it is negative, so 0x80000000 becomes
// -2147483648. tilemap_get gives the same bits as a positive number, so compare words from the two
// sources by their parts and not as numbers.
void SetSigned(RValue& result, uint32_t word) { Builtin_SetReal(&result, static_cast<int32_t>(word)); }

}  // namespace

// Clears the index bits and keeps the others. A flipped tile 5 becomes index 0 with the flip bit
// still set, which tilemap_tile_get_empty reports as empty though the word is not 0.
void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "tile_set_empty")) return;
    SetSigned(result, Word(args, 0) & ~kTileIndexMask);
}

// Works on the number alone and changes no map: the script has to store the new word with
// tilemap_set. Argument 0 is the word, argument 1 the new index.
void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 2, "tile_set_index")) return;
    SetSigned(result, TileSetIndex(Word(args, 0), Word(args, 1)));
}

// Makes a built-in that sets or clears one flag of a word. Argument 1 counts as true above 0.5, so
// 0.5 itself clears the flag. The changed word is the result; nothing is stored in a map.
#define TILE_SET_BIT(fn, name, bit)                                                           \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)                   \
    {                                                                                         \
        Builtin_SetReal(&result, -1.0);                                                       \
        if (!CountIs(argc, 2, name)) return;                                                  \
        SetSigned(result, TileSetBit(Word(args, 0), bit, QXGetReal(args, 1) > 0.5));          \
    }
// Makes a built-in that reads one part of a word. The expression is pasted in where the local w
// holds the word, so the uses below must refer to it by that name.
#define TILE_GET(fn, name, expr)                                                              \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args)                   \
    {                                                                                         \
        Builtin_SetReal(&result, -1.0);                                                       \
        if (!CountIs(argc, 1, name)) return;                                                  \
        const uint32_t w = Word(args, 0);                                                     \
        Builtin_SetReal(&result, expr);                                                       \
    }

// The flag getters turn a masked bit into 1 or 0, so scripts do not see where the bit lies.
// Emptiness looks at the index alone: a word with index 0 and the mirror bit set is still empty.
TILE_SET_BIT(F_TileSetFlip, "tile_set_flip", kTileFlip)
TILE_SET_BIT(F_TileSetMirror, "tile_set_mirror", kTileMirror)
TILE_SET_BIT(F_TileSetRotate, "tile_set_rotate", kTileRotate)
TILE_GET(F_TilemapTileGetEmpty, "tilemap_tile_get_empty", TileIndex(w) == 0 ? 1.0 : 0.0)
TILE_GET(F_TilemapTileGetIndex, "tilemap_tile_get_index", TileIndex(w))
TILE_GET(F_TilemapTileGetFlip, "tilemap_tile_get_flip", (w & kTileFlip) != 0 ? 1.0 : 0.0)
TILE_GET(F_TilemapTileGetMirror, "tilemap_tile_get_mirror", (w & kTileMirror) != 0 ? 1.0 : 0.0)
TILE_GET(F_TilemapTileGetRotate, "tilemap_tile_get_rotate", (w & kTileRotate) != 0 ? 1.0 : 0.0)

#undef TILE_SET_BIT
#undef TILE_GET
