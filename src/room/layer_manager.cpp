// The layer manager: pools, ids, the rooms' layer lists and look-ups, and
// the binding of instances to layers.
#include "room/layer_manager.h"

#include <cmath>
#include <strings.h>

#include "room/room.h"
#include "value/console.h"
#include "value/game_format.h"
#include "world/builtins_instance_commands.h"
#include "world/instance.h"

// Keeps the layers of each room in a linked list sorted by depth, each layer with its own linked
// list of elements, beside look-ups by layer id, element id and instance id. Lists and look-ups
// describe the same records, so a change to one has to be made in the other before a record goes
// back to its pool. Elements are first stored as descriptions: DuplicateRoomLayers copies them
// from room to room, and BuildRoomLayerRuntimeData then binds instance elements to instances and
// finds a layer for instances without one. The binding runs both ways, through m_pInstance on the
// element and i_layer with i_onlayer on the instance. CleanRoomLayerRuntimeData undoes it and
// leaves the layers standing.
int32_t CLayerManager::m_CurrentElementID = 0;
// The last id AddLayer gave out; kept apart from the watermark, which the loader raises.
int32_t CLayerManager::m_CurrentLayerID = 0;
int32_t CLayerManager::m_LayerIDWatermark = 0;
bool CLayerManager::m_bInitialised = false;
// -1 selects Run_Room in GetTargetRoomObj.
int32_t CLayerManager::m_nTargetRoom = -1;
uint32_t CLayerManager::m_TiledataMask = 0x7FFFFFFF;
bool CLayerManager::m_ForceDepth = false;
int32_t CLayerManager::m_ForcedDepth = 0;
// Owned here: made by BuildRoomLayerRuntimeData, deleted by Init and CleanRoomLayerRuntimeData.
CInstance* CLayerManager::m_pScriptInstance = nullptr;

CLayerManager::Pools& CLayerManager::ThePools()
{
    // Made once and never destroyed: rooms held by other statics are
    // cleaned at program exit and still return their records here.
    static Pools* const pools = new Pools();  // owned by the program
    return *pools;
}

namespace {

// A depth as a layer depth: truncated toward zero, held in the int range.
int32_t DepthOf(float depth)
{
    // Only a NaN differs from itself. It has no integer value, and casting it would be undefined,
    // so it becomes depth 0.
    if (!(depth == depth)) return 0;
    // As a float this constant rounds up to 2147483648, so the test catches each value too large
    // for the cast; the next float below it, 2147483520, still fits.
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    // Truncation makes 3.7 into 3 and -3.7 into -3.
    return static_cast<int32_t>(std::trunc(depth));
}

// Null when the room has no element for the id. The room itself must not be null; the callers test
// it first.
CLayerInstanceElement* InstanceElementOf(CRoom* room, int instanceID)
{
    CLayerInstanceElement* element = nullptr;
    room->m_Layers.m_InstanceElementLookup.FindValue(instanceID, &element);
    return element;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element lists

void CLayerElementList::PushFront(CLayerElementBase* element)
{
    // Changes only the links and the count. Setting m_pLayer and filling the look-ups is left to
    // the caller. In an empty list the element becomes both first and last.
    element->m_pPrev = nullptr;
    element->m_pNext = m_pFirst;
    if (m_pFirst != nullptr)
        m_pFirst->m_pPrev = element;
    else
        m_pLast = element;
    m_pFirst = element;
    ++m_Count;
}

void CLayerElementList::PushBack(CLayerElementBase* element)
{
    element->m_pNext = nullptr;
    element->m_pPrev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->m_pNext = element;
    else
        m_pFirst = element;
    m_pLast = element;
    ++m_Count;
}

// The element must be in this very list: one from another list would spoil the ends and the count
// of both.
void CLayerElementList::Remove(CLayerElementBase* element)
{
    if (element->m_pPrev != nullptr)
        element->m_pPrev->m_pNext = element->m_pNext;
    else
        m_pFirst = element->m_pNext;
    if (element->m_pNext != nullptr)
        element->m_pNext->m_pPrev = element->m_pPrev;
    else
        m_pLast = element->m_pPrev;
    // Cleared last, as the lines above still need the neighbours. A loop that removes elements
    // must therefore save the next or previous one beforehand.
    element->m_pNext = element->m_pPrev = nullptr;
    --m_Count;
}

// ---------------------------------------------------------------------------
// Set-up

void CLayerManager::Init()
{
    // Not only a start-up step: AddLayer and BuildRoomLayers call it too. Since it deletes the
    // script instance, a pointer to that instance must not be kept across those calls.
    m_bInitialised = true;  // the pools fill on first use, batch by batch
    m_TiledataMask = 0x7FFFFFFF;
    delete m_pScriptInstance;
    m_pScriptInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Layers

void CLayerManager::UnlinkLayer(CRoom* room, CLayer* layer)
{
    // Takes the layer out of the list only. Its look-up entry stays, which is right for a move; a
    // caller that discards the layer deletes the entry and returns the record itself.
    CRoomLayers& r = room->m_Layers;
    if (layer->m_pPrev != nullptr)
        layer->m_pPrev->m_pNext = layer->m_pNext;
    else
        r.m_pFirst = layer->m_pNext;
    if (layer->m_pNext != nullptr)
        layer->m_pNext->m_pPrev = layer->m_pPrev;
    else
        r.m_pLast = layer->m_pPrev;
    layer->m_pNext = layer->m_pPrev = nullptr;
    --r.m_Count;
}

// Links the layer after `after` (null: at the front).
void CLayerManager::LinkLayerAfter(CRoom* room, CLayer* layer, CLayer* after)
{
    CRoomLayers& r = room->m_Layers;
    layer->m_pPrev = after;
    // Read before the links of the neighbours are changed, because after->m_pNext is overwritten
    // below.
    layer->m_pNext = after != nullptr ? after->m_pNext : r.m_pFirst;
    if (layer->m_pNext != nullptr)
        layer->m_pNext->m_pPrev = layer;
    else
        r.m_pLast = layer;
    if (after != nullptr)
        after->m_pNext = layer;
    else
        r.m_pFirst = layer;
    ++r.m_Count;
}

// The layer's depth and id must be final here. A later change of depth has to go through
// ChangeLayerDepth, or the list is no longer sorted.
void CLayerManager::InsertLayerIntoActiveList(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    // Before the first layer of strictly greater depth: equal depths keep
    // the order they were added in.
    CLayer* before = room->m_Layers.m_pFirst;
    while (before != nullptr && before->m_depth <= layer->m_depth) before = before->m_pNext;
    // With depths 0, 100, 100, 300, a new layer of 100 stops at 300 and goes after the second 100.
    // If no layer is deeper it goes last; if the first one is, m_pPrev is null and it goes to the
    // front.
    LinkLayerAfter(room, layer, before != nullptr ? before->m_pPrev : room->m_Layers.m_pLast);
    room->m_Layers.m_LayerLookup.Insert(layer->m_id, layer);
}

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, const char* name)
{
    Init();
    CLayer* layer = ThePools().m_LayerPool.Take();
    // With a last id of 4 and a watermark of 9 the new layer gets 10 and the one after it 11, so
    // ids read from a file are not given out again.
    m_CurrentLayerID = std::max(m_CurrentLayerID, m_LayerIDWatermark) + 1;
    layer->m_id = m_CurrentLayerID;
    layer->m_depth = depth;
    layer->m_dynamic = false;
    if (name != nullptr) layer->m_name = name;
    // Without a room the layer is in no list and no look-up, and the returned pointer is the only
    // hold on it.
    if (room != nullptr) InsertLayerIntoActiveList(room, layer);
    return layer;
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int depth)
{
    CLayer* layer = AddLayer(room, depth, nullptr);
    // The flag lets depth look-ups pick out this layer, permits merging in ChangeLayerDepth, and
    // has RemoveInstanceFromLayer drop the layer once its last element is gone.
    layer->m_dynamic = true;
    return layer;
}

// Destroys the instances on the layer as well, unlike CleanRoomLayers. Elements are removed first,
// each through RemoveElement, so that no look-up keeps an entry for them. An unknown id is
// ignored.
void CLayerManager::RemoveLayer(CRoom* room, int layerID)
{
    CLayer* layer = GetLayerFromID(room, layerID);
    if (layer == nullptr) return;
    while (layer->m_elements.m_pFirst != nullptr) RemoveElement(room, layer, layer->m_elements.m_pFirst, true);
    UnlinkLayer(room, layer);
    // Done while the layer still holds its id; after Return the record belongs to the pool.
    room->m_Layers.m_LayerLookup.Delete(layer->m_id);
    ThePools().m_LayerPool.Return(layer);
}

// Moves the layer to its place for the new depth. With mergeDynamic the layer may be absorbed by
// another and returned to the pool, so callers must not use the pointer after such a call.
void CLayerManager::ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool mergeDynamic)
{
    if (room == nullptr || layer == nullptr || layer->m_depth == depth) return;
    const int old = layer->m_depth;
    layer->m_depth = depth;
    if (depth > old) {
        CLayer* walk = layer->m_pNext;
        // Passes the layers of equal depth too, so a layer moved deeper ends up behind those
        // already at that depth.
        for (; walk != nullptr && walk->m_depth <= depth; walk = walk->m_pNext) {
            if (mergeDynamic && walk->m_depth == depth && walk->m_dynamic && layer->m_dynamic) {
                // The moving layer is absorbed: its elements follow the
                // absorbing layer's, in their order.
                while (CLayerElementBase* e = layer->m_elements.m_pFirst) {
                    // Has to leave the old list before it joins the new one, since an element has
                    // a single pair of links. Its look-up entries stay valid, because neither the
                    // record nor its ids change.
                    layer->m_elements.Remove(e);
                    e->m_pLayer = walk;
                    if (e->m_type == eLayerElement_Instance) {
                        auto* ie = static_cast<CLayerInstanceElement*>(e);
                        // Instances name their layer by id, and the old id is about to disappear
                        // from the room.
                        if (ie->m_pInstance != nullptr) ie->m_pInstance->i_layer = walk->m_id;
                    }
                    walk->m_elements.PushBack(e);
                }
                UnlinkLayer(room, layer);
                room->m_Layers.m_LayerLookup.Delete(layer->m_id);
                ThePools().m_LayerPool.Return(layer);
                return;
            }
        }
        // walk: the first following layer strictly deeper, or none.
        if (walk == layer->m_pNext) return;  // already in its place
        UnlinkLayer(room, layer);
        // Unlinking has not changed walk's predecessor: at least one other layer stands between
        // the two, or the check above would have returned.
        LinkLayerAfter(room, layer, walk != nullptr ? walk->m_pPrev : room->m_Layers.m_pLast);
    } else {
        // The search goes back past equal depths, so the layer lands before them: in 0, 100, 200,
        // 300, moving 300 to 100 gives 0, 100 (moved), 100, 200. With no shallower layer, walk is
        // null and the layer goes to the front.
        CLayer* walk = layer->m_pPrev;
        while (walk != nullptr && walk->m_depth >= depth) walk = walk->m_pPrev;
        if (walk == layer->m_pPrev) return;
        UnlinkLayer(room, layer);
        LinkLayerAfter(room, layer, walk);
    }
}

// A target number for which Room_Data has no room falls back to Run_Room as well.
CRoom* CLayerManager::GetTargetRoomObj()
{
    if (m_nTargetRoom == -1) return Run_Room;
    CRoom* room = Room_Data(m_nTargetRoom);
    return room != nullptr ? room : Run_Room;
}

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int id)
{
    if (room == nullptr) return nullptr;
    CLayer* layer = nullptr;
    room->m_Layers.m_LayerLookup.FindValue(id, &layer);
    return layer;
}

// Ignores case and skips unnamed layers. If several share a name, the one with the lowest depth
// wins, as the list runs in depth order.
CLayer* CLayerManager::GetLayerFromName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        if (!layer->m_name.empty() && strcasecmp(layer->m_name.c_str(), name) == 0) return layer;
    }
    return nullptr;
}

CLayer* CLayerManager::GetLayerWithDepth(CRoom* room, int depth, bool dynamicOnly)
{
    if (room == nullptr) return nullptr;
    // The list is sorted, so the search can stop at the first deeper layer.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr && layer->m_depth <= depth;
         layer = layer->m_pNext) {
        if (layer->m_depth == depth && (!dynamicOnly || layer->m_dynamic)) return layer;
    }
    return nullptr;
}

int CLayerManager::GetNumLayersInRoom(CRoom* room)
{
    return room != nullptr ? room->m_Layers.m_Count : 0;
}

// Counts from 0 in depth order; null for a negative n or one past the last layer.
CLayer* CLayerManager::GetNthLayerInRoom(CRoom* room, int n)
{
    if (room == nullptr || n < 0) return nullptr;
    CLayer* layer = room->m_Layers.m_pFirst;
    for (; layer != nullptr && n > 0; --n) layer = layer->m_pNext;
    return layer;
}

// Empties the room but leaves its instances alive: they are unbound, not destroyed, because
// RemoveElement gets false here.
void CLayerManager::CleanRoomLayers(CRoom* room)
{
    if (room == nullptr) return;
    while (CLayer* layer = room->m_Layers.m_pFirst) {
        while (layer->m_elements.m_pFirst != nullptr)
            RemoveElement(room, layer, layer->m_elements.m_pFirst, false);
        UnlinkLayer(room, layer);
        room->m_Layers.m_LayerLookup.Delete(layer->m_id);
        ThePools().m_LayerPool.Return(layer);
    }
    room->m_Layers.m_pLastElementLookedUp = nullptr;
}

// ---------------------------------------------------------------------------
// Elements

CLayerBackgroundElement* CLayerManager::GetNewBackgroundElement() { return ThePools().m_BackgroundElementPool.Take(); }
// The functions in this group only take a record from its pool. Id, layer and look-up entries are
// given by whoever links the element, such as AddNewElement or AddInstanceToLayer.
CLayerInstanceElement* CLayerManager::GetNewInstanceElement() { return ThePools().m_InstanceElementPool.Take(); }
CLayerOldTilemapElement* CLayerManager::GetNewOldTilemapElement()
{
    return ThePools().m_OldTilemapElementPool.Take();
}
CLayerSpriteElement* CLayerManager::GetNewSpriteElement() { return ThePools().m_SpriteElementPool.Take(); }
CLayerTilemapElement* CLayerManager::GetNewTilemapElement() { return ThePools().m_TilemapElementPool.Take(); }
CLayerParticleElement* CLayerManager::GetNewParticleElement() { return ThePools().m_ParticleElementPool.Take(); }
CLayerTileElement* CLayerManager::GetNewTileElement() { return ThePools().m_TileElementPool.Take(); }

// Picks the pool by m_type, which must match the real class because the casts are unchecked. The
// element has to be out of its list and the look-ups before this call.
void CLayerManager::ReturnElement(CLayerElementBase* e)
{
    Pools& p = ThePools();
    switch (e->m_type) {
    case eLayerElement_Background: p.m_BackgroundElementPool.Return(static_cast<CLayerBackgroundElement*>(e)); break;
    case eLayerElement_Instance: p.m_InstanceElementPool.Return(static_cast<CLayerInstanceElement*>(e)); break;
    case eLayerElement_OldTilemap:
        // Its blocks went back with its runtime data; the table goes with the record.
        p.m_OldTilemapElementPool.Return(static_cast<CLayerOldTilemapElement*>(e));
        break;
    case eLayerElement_Sprite: p.m_SpriteElementPool.Return(static_cast<CLayerSpriteElement*>(e)); break;
    case eLayerElement_Tilemap: p.m_TilemapElementPool.Return(static_cast<CLayerTilemapElement*>(e)); break;
    case eLayerElement_Particle: p.m_ParticleElementPool.Return(static_cast<CLayerParticleElement*>(e)); break;
    case eLayerElement_Tile: p.m_TileElementPool.Return(static_cast<CLayerTileElement*>(e)); break;
    default: break;  // no pool makes other kinds
    }
}

// Returns the new element id, or -1 if a pointer is null; the element is then untouched and stays
// with the caller.
int CLayerManager::AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    // One counter serves all rooms and the loader, so elements of different rooms do not share an
    // id unless DuplicateRoomLayers copied it.
    element->m_id = m_CurrentElementID++;
    layer->m_elements.PushFront(element);
    element->m_pLayer = layer;
    room->m_Layers.m_LayerElementLookup.Insert(element->m_id, element);
    if (element->m_type == eLayerElement_Instance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // For an instance element m_instanceID must already be set, as it is the key.
        room->m_Layers.m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
    }
    if (buildRuntimeData) BuildElementRuntimeData(room, layer, element);
    return element->m_id;
}

int CLayerManager::AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool buildRuntimeData,
                                        bool dynamicOnly)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* layer = GetLayerWithDepth(room, depth, dynamicOnly);
    if (layer == nullptr) {
        // An ordinary layer is not made on demand: without one at this depth the call fails with
        // -1. Only a dynamicOnly call may add a layer.
        if (!dynamicOnly) return -1;
        layer = AddDynamicLayer(room, depth);
    }
    return AddNewElement(room, layer, element, buildRuntimeData);
}

// Takes the element out of every place that names it, then returns it to its pool. With
// destroyInstance the bound instance is destroyed too.
void CLayerManager::RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return;
    CRoomLayers& r = room->m_Layers;
    r.m_LayerElementLookup.Delete(element->m_id);
    // GetElementFromID would otherwise compare ids through a pointer to a record that is back in
    // the pool.
    if (r.m_pLastElementLookedUp == element) r.m_pLastElementLookedUp = nullptr;
    CInstance* destroy = nullptr;
    if (element->m_type == eLayerElement_Instance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        CLayerInstanceElement* listed = nullptr;
        // The entry may belong to another element with the same instance id, so it is deleted only
        // if it names this one.
        if (r.m_InstanceElementLookup.FindValue(ie->m_instanceID, &listed) && listed == ie)
            r.m_InstanceElementLookup.Delete(ie->m_instanceID);
        if (ie->m_pInstance != nullptr) {
            // Cleared here because CleanElementRuntimeData below does so only for an instance
            // still registered under the element's id.
            ie->m_pInstance->i_onlayer = 0;
            ie->m_pInstance->i_layer = -1;
            // Only remembered for now; the element is gone from list, look-ups and pool use before
            // DoDestroy runs.
            if (destroyInstance && ie->m_instanceID != -14) destroy = ie->m_pInstance;
        }
    }
    CleanElementRuntimeData(element);
    layer->m_elements.Remove(element);
    ReturnElement(element);
    // Last: the destroy event may reach the layers again.
    if (destroy != nullptr) DoDestroy(destroy, true);
}

void CLayerManager::RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamicLayer, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElementBase* element = GetElementFromID(room, elementID, &layer);
    if (element == nullptr || layer == nullptr) return;
    RemoveElement(room, layer, element, destroyInstance);
    if (removeEmptyDynamicLayer && layer->m_dynamic && layer->m_elements.m_Count == 0)
        RemoveLayer(room, layer->m_id);
}

// Remembers the last hit per room, so repeated calls for one element skip the look-up. Code that
// returns an element to its pool must therefore clear m_pLastElementLookedUp. An unknown id gives
// null for both the result and the layer.
CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int id, CLayer** outLayer)
{
    if (outLayer != nullptr) *outLayer = nullptr;
    if (room == nullptr) return nullptr;
    CRoomLayers& r = room->m_Layers;
    CLayerElementBase* element = r.m_pLastElementLookedUp;
    if (element == nullptr || element->m_id != id) {
        element = nullptr;
        if (!r.m_LayerElementLookup.FindValue(id, &element)) return nullptr;
        r.m_pLastElementLookedUp = element;
    }
    if (outLayer != nullptr) *outLayer = element->m_pLayer;
    return element;
}

// Walks all layers in depth order and takes the first match, ignoring case. Unlike the search by
// id it does not update the remembered element.
CLayerElementBase* CLayerManager::GetElementFromName(CRoom* room, const char* name, CLayer** outLayer)
{
    if (outLayer != nullptr) *outLayer = nullptr;
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            if (!e->m_name.empty() && strcasecmp(e->m_name.c_str(), name) == 0) {
                if (outLayer != nullptr) *outLayer = layer;
                return e;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Copies and runtime data

void CLayerManager::DuplicateRoomLayers(CRoom* dest, CRoom* source)
{
    // Source and destination must differ, because the next step empties the destination.
    if (dest == nullptr || source == nullptr || dest == source) return;
    CleanRoomLayers(dest);
    CRoomLayers& d = dest->m_Layers;
    for (CLayer* from = source->m_Layers.m_pFirst; from != nullptr; from = from->m_pNext) {
        CLayer* layer = ThePools().m_LayerPool.Take();
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_xoffset = from->m_xoffset;
        layer->m_yoffset = from->m_yoffset;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        layer->m_beginScript = from->m_beginScript;
        layer->m_endScript = from->m_endScript;
        layer->m_shaderID = from->m_shaderID;
        layer->m_name = from->m_name;
        for (CLayerElementBase* e = from->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            CLayerElementBase* copy = nullptr;
            switch (e->m_type) {
            case eLayerElement_Background: {
                auto* src = static_cast<CLayerBackgroundElement*>(e);
                // A background element without data yields no copy and is dropped by the null
                // check below the switch.
                if (src->m_pBackground == nullptr) break;
                auto* c = GetNewBackgroundElement();
                c->m_pBackground = std::make_unique<CBackZV2>(*src->m_pBackground);
                copy = c;
                break;
            }
            case eLayerElement_Instance: {
                auto* c = GetNewInstanceElement();
                // Only the id is carried over. The copy is not bound to an instance until
                // BuildElementRuntimeData runs on the new room.
                c->m_instanceID = static_cast<CLayerInstanceElement*>(e)->m_instanceID;
                copy = c;
                break;
            }
            case eLayerElement_OldTilemap: {
                auto* src = static_cast<CLayerOldTilemapElement*>(e);
                if (!src->m_tileTable && src->m_tiles.empty()) break;
                auto* c = GetNewOldTilemapElement();
                c->m_tileTable = src->m_tileTable;
                c->m_numTiles = src->m_numTiles;
                for (const CTileSlab* block : src->m_tiles) {
                    // Each copy needs blocks of its own: an element gives its blocks back when it
                    // is cleaned, so shared ones would be returned twice.
                    CTileSlab* own = ThePools().m_TilePool.Take();
                    *own = *block;
                    c->m_tiles.push_back(own);
                }
                copy = c;
                break;
            }
            case eLayerElement_Sprite: {
                // The assignment below copies the whole record, including the links, the layer
                // pointer and the runtime flag of the source. The steps after the switch replace
                // these for sprites and tiles alike.
                auto* c = GetNewSpriteElement();
                *c = *static_cast<CLayerSpriteElement*>(e);
                copy = c;
                break;
            }
            case eLayerElement_Tilemap: {
                auto* src = static_cast<CLayerTilemapElement*>(e);
                auto* c = GetNewTilemapElement();
                c->m_backgroundIndex = src->m_backgroundIndex;
                c->m_x = src->m_x;
                c->m_y = src->m_y;
                c->m_mapWidth = src->m_mapWidth;
                c->m_mapHeight = src->m_mapHeight;
                c->m_animationFrame = src->m_animationFrame;
                c->m_tiles = src->m_tiles;
                copy = c;  // the per-tilemap mask starts afresh
                break;
            }
            case eLayerElement_Particle: {
                auto* c = GetNewParticleElement();
                c->m_systemID = static_cast<CLayerParticleElement*>(e)->m_systemID;
                copy = c;
                break;
            }
            case eLayerElement_Tile: {
                auto* c = GetNewTileElement();
                *c = *static_cast<CLayerTileElement*>(e);
                copy = c;
                break;
            }
            default: break;
            }
            if (copy == nullptr) continue;
            // The copy keeps the id, so an id known from the source room finds its counterpart
            // here. This works because each room has its own look-ups.
            copy->m_id = e->m_id;
            copy->m_name = e->m_name;
            // A copy of a legacy tile set's live blocks is built already.
            copy->m_runtimeDataInitialised =
                copy->m_type == eLayerElement_OldTilemap && !static_cast<CLayerOldTilemapElement*>(copy)->m_tiles.empty();
            copy->m_pNext = copy->m_pPrev = nullptr;
            // Front insertion reverses the source list: file order A, B, C is C, B, A in the
            // template and A, B, C again in its copy.
            layer->m_elements.PushFront(copy);
            copy->m_pLayer = layer;
            d.m_LayerElementLookup.Insert(copy->m_id, copy);
            if (copy->m_type == eLayerElement_Instance) {
                auto* ie = static_cast<CLayerInstanceElement*>(copy);
                d.m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
            }
        }
        // The source list is already sorted, so appending keeps the order, also among equal
        // depths, without a search. In an empty room m_pLast is null, which puts the layer at the
        // front.
        LinkLayerAfter(dest, layer, d.m_pLast);
        d.m_LayerLookup.Insert(layer->m_id, layer);
    }
}

std::vector<CTileSlab*> CLayerManager::GetTilesFromPool(int count)
{
    std::vector<CTileSlab*> blocks;
    if (count <= 0) return blocks;
    // Rounds up to whole blocks: at 32 tiles a block, 70 tiles need (70 + 31) / 32 = 3. The caller
    // has to return the blocks to the pool.
    const size_t n = (static_cast<size_t>(count) + CTileSlab::kTiles - 1) / CTileSlab::kTiles;
    for (size_t i = 0; i < n; ++i) blocks.push_back(ThePools().m_TilePool.Take());
    return blocks;
}

namespace {

// The live tiles of a legacy tile set from its stored records, 32 a block
// in table order, all visible.
void BuildOldTilemapElementRuntimeData(CLayerOldTilemapElement* e)
{
    const size_t n = e->m_tileTable ? e->m_tileTable->size() : 0;
    e->m_numTiles = static_cast<int32_t>(n);
    // Replaces the block list, so the element must not hold blocks at this point. The
    // m_runtimeDataInitialised check in BuildElementRuntimeData sees to that.
    e->m_tiles = CLayerManager::GetTilesFromPool(e->m_numTiles);
    for (size_t k = 0; k < n; ++k) {
        // At 32 tiles a block, tile 70 goes into block 2 at place 6.
        CTileSlab* block = e->m_tiles[k / CTileSlab::kTiles];
        block->m_tiles[k % CTileSlab::kTiles] = TileFromRecord((*e->m_tileTable)[k]);
        ++block->m_count;
    }
    e->m_runtimeDataInitialised = true;
}

}  // namespace

// Does nothing for an element that is already built, so it can be called again after new elements
// were added. For most kinds building only sets the flag; legacy tile sets get blocks and instance
// elements get bound.
void CLayerManager::BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->m_runtimeDataInitialised) return;
    if (element->m_type == eLayerElement_OldTilemap) {
        BuildOldTilemapElementRuntimeData(static_cast<CLayerOldTilemapElement*>(element));
        return;
    }
    if (element->m_type != eLayerElement_Instance) {
        element->m_runtimeDataInitialised = true;
        return;
    }
    auto* ie = static_cast<CLayerInstanceElement*>(element);
    CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(ie->m_instanceID));
    // The flag stays false, so a later call tries the binding again.
    if (instance == nullptr) return;  // stays unbound
    if (instance->i_onlayer && instance->i_layer != -1) {
        // Already bound elsewhere in this room: that element goes.
        if (CLayer* other = GetLayerFromID(room, instance->i_layer)) {
            for (CLayerElementBase* e = other->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
                auto* oe = static_cast<CLayerInstanceElement*>(e);
                // Matches by the bound instance, not by id, and passes over the element being
                // built.
                if (e == element || e->m_type != eLayerElement_Instance || oe->m_pInstance != instance) continue;
                CRoomLayers& r = room->m_Layers;
                // Detaches the old element by hand. RemoveElement is not needed, since the
                // instance's own fields are set anew below.
                r.m_LayerElementLookup.Delete(e->m_id);
                CLayerInstanceElement* listed = nullptr;
                if (r.m_InstanceElementLookup.FindValue(oe->m_instanceID, &listed) && listed == oe)
                    r.m_InstanceElementLookup.Delete(oe->m_instanceID);
                if (r.m_pLastElementLookedUp == e) r.m_pLastElementLookedUp = nullptr;
                other->m_elements.Remove(e);
                ReturnElement(e);
                // Has to leave the loop at once, as e is back in the pool and its links can no
                // longer be followed.
                break;
            }
        }
    }
    ie->m_pInstance = instance;
    instance->i_layer = layer->m_id;
    instance->i_onlayer = 1;
    // Entered again because removing the old element may have deleted the entry for this id.
    room->m_Layers.m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
    ie->m_runtimeDataInitialised = true;
}

// Order matters: elements of the room claim their instances first, then the remaining instances
// are placed, and only then are deactivated ones sorted to the back.
void CLayerManager::BuildRoomLayerRuntimeData(CRoom* room)
{
    if (room == nullptr || !g_isOrvex) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
            CLayerElementBase* next = e->m_pNext;
            BuildElementRuntimeData(room, layer, e);
            e = next;
        }
    }
    // Every instance of the room that no element names goes on a layer.
    for (CInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        // AddInstance returns at once for an instance bound above. This loop must run before the
        // script instance is made: it can add dynamic layers, and Init, called by AddLayer,
        // deletes that instance.
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->i_next)
            AddInstance(room, instance);
    }
    // Layer scripts run on an instance of no object when the collector is off.
    if (m_pScriptInstance == nullptr) m_pScriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        SortDeactivatedInstances(layer);
}

// Brings the element back to a bare description that can be built again. It stays in its list and
// look-ups.
void CLayerManager::CleanElementRuntimeData(CLayerElementBase* element)
{
    if (element == nullptr) return;
    if (element->m_type == eLayerElement_Instance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // The pointer is followed only if the registry still gives the same instance for the id,
        // since the instance may have been deleted meanwhile. A negative id is left out because
        // the cast would make it a large one.
        if (ie->m_instanceID >= 0 && ie->m_pInstance != nullptr &&
            CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(ie->m_instanceID)) == ie->m_pInstance) {
            ie->m_pInstance->i_onlayer = 0;
            ie->m_pInstance->i_layer = -1;
        }
        ie->m_pInstance = nullptr;
    } else if (element->m_type == eLayerElement_OldTilemap) {
        auto* oe = static_cast<CLayerOldTilemapElement*>(element);
        for (CTileSlab* block : oe->m_tiles) ThePools().m_TilePool.Return(block);
        // Emptied so that a second call cannot return the same blocks again.
        oe->m_tiles.clear();
    }
    element->m_runtimeDataInitialised = false;
}

void CLayerManager::CleanRoomLayerRuntimeData(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        // Cleaning does not change the list, so following m_pNext afterwards works.
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            CleanElementRuntimeData(e);
    }
    delete m_pScriptInstance;
    m_pScriptInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Instances on layers

void CLayerManager::AddInstance(CRoom* room, CInstance* instance)
{
    // An instance already on a layer is left alone, which lets callers pass it more than once.
    if (room == nullptr || instance == nullptr || !g_isOrvex || instance->i_onlayer) return;
    // A layer named by the instance wins over its depth. If the room does not have that layer, the
    // depth decides as if none had been named.
    if (instance->i_layer != -1) {
        if (CLayer* layer = GetLayerFromID(room, instance->i_layer)) {
            AddInstanceToLayer(room, layer, instance);
            return;
        }
    }
    const int32_t depth = DepthOf(instance->i_depth);
    // Asks for dynamic layers only, so an instance placed by depth does not join an ordinary layer
    // of equal depth.
    CLayer* layer = GetLayerWithDepth(room, depth, true);
    if (layer == nullptr) layer = AddDynamicLayer(room, depth);
    AddInstanceToLayer(room, layer, instance);
}

// Binds the instance to the element that already waits for its id, or to a new one if there is
// none.
void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr || instance->i_onlayer) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->i_id);
    // An element that is present but unbound is normal, as it comes from the room's stored layers;
    // only a bound one means a second add.
    if (element != nullptr && element->m_pInstance != nullptr) {
        dbg_csol->Output("Attempting to add instance %d multiple times to a layer", instance->i_id);
        return;
    }
    const bool reused = element != nullptr;
    if (!reused) {
        element = GetNewInstanceElement();
        element->m_id = m_CurrentElementID++;
        element->m_instanceID = instance->i_id;
    }
    element->m_pInstance = instance;
    instance->i_layer = layer->m_id;
    instance->i_onlayer = 1;
    // The layer's depth replaces the instance's own, so a caller with a particular depth in mind
    // must choose the layer by it first.
    instance->i_depth = static_cast<float>(layer->m_depth);
    element->m_runtimeDataInitialised = true;
    if (reused) {
        // An element from the stored layers keeps its place in the list, unless its instance is
        // deactivated and belongs at the back.
        if (instance->i_deactivated) UpdateInstanceActivation(room, instance);
        return;
    }
    // Keeps active instances ahead of deactivated ones, the same order SortDeactivatedInstances
    // sets up.
    if (instance->i_deactivated)
        layer->m_elements.PushBack(element);
    else
        layer->m_elements.PushFront(element);
    element->m_pLayer = layer;
    room->m_Layers.m_LayerElementLookup.Insert(element->m_id, element);
    room->m_Layers.m_InstanceElementLookup.Insert(element->m_instanceID, element);
}

// To be called after i_deactivated has changed: moves the element to the end of the list that fits
// the new state. Layer, ids and look-ups stay as they are.
void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !g_isOrvex || !instance->i_onlayer) return;
    CLayer* layer = GetLayerFromID(room, instance->i_layer);
    CLayerInstanceElement* element = InstanceElementOf(room, instance->i_id);
    if (layer == nullptr || element == nullptr || element->m_pLayer == nullptr) return;
    // Takes the list from the element itself, because Remove needs the list the element is really
    // in.
    CLayerElementList& list = element->m_pLayer->m_elements;
    list.Remove(element);
    if (instance->i_deactivated)
        list.PushBack(element);
    else
        list.PushFront(element);
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !instance->i_onlayer) return;
    if (CLayer* layer = GetLayerFromID(room, instance->i_layer)) {
        RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    // The room no longer knows the layer, so there is no list to correct and only the instance's
    // fields are reset.
    instance->i_onlayer = 0;
    instance->i_layer = -1;
}

// The layer may be gone after this call: a dynamic one is removed along with its last element.
void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr || !instance->i_onlayer) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->i_id);
    if (element == nullptr || element->m_pLayer == nullptr) return;
    // On a mismatch nothing is changed beyond the message, since removing from the wrong list
    // would damage both.
    if (element->m_pLayer != layer) {
        dbg_csol->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                         layer->m_id);
        return;
    }
    CRoomLayers& r = room->m_Layers;
    // Both keys are read from the element, so the entries go before it returns to the pool.
    r.m_LayerElementLookup.Delete(element->m_id);
    r.m_InstanceElementLookup.Delete(element->m_instanceID);
    if (r.m_pLastElementLookedUp == element) r.m_pLastElementLookedUp = nullptr;
    layer->m_elements.Remove(element);
    ReturnElement(element);
    instance->i_onlayer = 0;
    instance->i_layer = -1;
    if (layer->m_dynamic && layer->m_elements.m_Count == 0) RemoveLayer(room, layer->m_id);
}

// Follows a change of i_depth. The instance either takes its layer along or moves to another one.
void CLayerManager::ChangeInstanceDepth(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !instance->i_onlayer) return;
    CLayer* layer = GetLayerFromID(room, instance->i_layer);
    if (layer == nullptr) return;
    const int32_t depth = DepthOf(instance->i_depth);
    // Compared as whole numbers: going from 100.4 to 100.9 stays at 100 and moves nothing.
    if (depth == layer->m_depth) return;
    // An instance alone on a dynamic layer moves the layer itself, which saves removing one layer
    // and adding another.
    if (layer->m_dynamic && layer->m_elements.m_Count == 1) {
        CLayerInstanceElement* own = InstanceElementOf(room, instance->i_id);
        if (own != nullptr && layer->m_elements.m_pFirst == own) {
            ChangeLayerDepth(room, layer, depth, true);  // a merge re-aims i_layer
        }
        return;
    }
    const float wanted = instance->i_depth;
    RemoveInstanceFromLayer(room, layer, instance);
    // With -1 AddInstance chooses by depth and does not look for the old layer.
    instance->i_layer = -1;
    instance->i_depth = wanted;
    // The instance ends with the whole depth of its new layer: a wanted 50.7 becomes 50.
    AddInstance(room, instance);
}

// Goes by the element, not by i_layer, so it also answers for an element whose instance is not
// bound yet. Gives -1 if there is none.
int CLayerManager::GetLayerIDForInstance(CRoom* room, int instanceID)
{
    if (room == nullptr) return -1;
    CLayerInstanceElement* element = InstanceElementOf(room, instanceID);
    return element != nullptr && element->m_pLayer != nullptr ? element->m_pLayer->m_id : -1;
}

// The deactivated ones end up in reverse order: A, d1, B, d2 becomes A, B, d2, d1.
void CLayerManager::SortDeactivatedInstances(CLayer* layer)
{
    if (layer == nullptr) return;
    // Walking from the back, every deactivated instance's element is moved
    // to the back; the rest keep their order in front.
    int32_t left = layer->m_elements.m_Count;
    for (CLayerElementBase* e = layer->m_elements.m_pLast; e != nullptr && left > 0; --left) {
        // Saved first, because Remove clears the links and PushBack sets new ones.
        CLayerElementBase* prev = e->m_pPrev;
        if (e->m_type == eLayerElement_Instance) {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            if (ie->m_pInstance != nullptr && ie->m_pInstance->i_deactivated) {
                layer->m_elements.Remove(e);
                layer->m_elements.PushBack(e);
            }
        }
        e = prev;
    }
}
