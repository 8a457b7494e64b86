/*
 * Holds the live state of rooms and the table of room templates that the Room_ functions look up
 * by index. A template keeps stored records; entering a room means Assign copies them into a CRoom
 * and turns them into live instances and tiles. Active instances stay in a depth-sorted list,
 * deactivated ones in a second list, and each is also registered by id in
 * CInstance::ms_ID2Instance. Activation changes and deletions are only flagged on the instance;
 * UpdateActive and RemoveMarked carry them out later. Stored records are shared between copies, so
 * edits replace the whole set instead of changing it in place.
 */
#include "room/room.h"
#include "room/room_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "code/code.h"
#include "code/events.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "config/frame_clock.h"
#include "config/options.h"
#include "room/room_physics_hooks.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/object.h"

// The room being run, or null. It doesn't own the room, so code that deletes a room must also
// clear or restore this pointer.
CRoom* Run_Room = nullptr;
RoomPhysicsHooks g_RoomPhysicsHooks;
// Indexed by room number; a slot may be null. g_RoomNames runs parallel to it, and AppendRoom
// keeps the two the same length.
cARRAY_CLASS<CRoom*> g_RoomItems;
cARRAY_MEMORY<char*> g_RoomNames;

namespace {

constexpr int kCleanUpEvent = 12;
// Spare slots AddTile reserves whenever the live tile array is full.
constexpr size_t kTileGrowth = 10;

// A memory-manager copy of text that replaces *slot (freeing the old one).
void ReplaceText(char** slot, const char* text)
{
    // The copy is made before the old text is freed, so text may point at *slot itself.
    char* copy = text != nullptr ? QXStrDup(text) : nullptr;
    QXFree(*slot);
    *slot = copy;
}

// Two instances can carry the same id, for example one in a room and its counterpart in a copy of
// that room. The entry is dropped only if it still names this instance, so deleting one doesn't
// unregister the other.
void UnmapInstance(CInstance* instance)
{
    const uint32_t key = static_cast<uint32_t>(instance->i_id);
    if (CInstance::ms_ID2Instance.Find(key) == instance) CInstance::ms_ID2Instance.Delete(key, eDelete_Leave);
}

// Rereads the head each time round instead of saving a next pointer, and unlinks each instance
// before deleting it, so the list is consistent whenever a destructor runs.
void DeleteInstances(CInstanceList& list)
{
    while (CInstance* instance = list.m_pFirst) {
        list.Remove(instance);
        UnmapInstance(instance);
        delete instance;
    }
}

// Blend and alpha out of a stored record's colour word (alpha on top).
uint32_t BlendOf(uint32_t colour) { return colour & 0xFFFFFFu; }
// The top byte scaled to 0..1: 0xFF gives 1.0, 0x80 gives 128 / 255, about 0.502.
float AlphaOf(uint32_t colour) { return static_cast<float>((colour >> 24) / 255.0); }

}  // namespace

// Builds a live tile from a stored one. Position and depth turn from whole numbers into floats,
// the colour word is split into blend and alpha, and the tile starts visible whatever the record
// holds. The record's id is kept, unlike in AddTile, which assigns a new one.
RTile TileFromRecord(const QXRoomTile& record)
{
    RTile tile;
    tile.m_x = static_cast<float>(record.x);
    tile.m_y = static_cast<float>(record.y);
    tile.m_index = record.background;
    tile.m_xo = record.left;
    tile.m_yo = record.top;
    tile.m_width = record.width;
    tile.m_height = record.height;
    tile.m_depth = static_cast<float>(record.depth);
    tile.m_id = record.id;
    tile.m_xscale = record.xscale;
    tile.m_yscale = record.yscale;
    tile.m_blend = static_cast<int32_t>(BlendOf(record.colour));
    tile.m_alpha = AlphaOf(record.colour);
    tile.m_visible = true;
    return tile;
}

// ---------------------------------------------------------------------------
// Instance lists

void CInstanceList::Append(CInstance* instance)
{
    // Goes to the end whatever its depth. That suits the deactivated list, which isn't sorted; the
    // active list is filled through InsertInstance.
    instance->i_next = nullptr;
    instance->i_prev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->i_next = instance;
    else
        m_pFirst = instance;
    m_pLast = instance;
    ++m_Count;
}

// The instance must be in this very list. Null links are read as "first" or "last", so an unlinked
// instance passed here would overwrite m_pFirst and m_pLast with null and lose the whole list.
void CInstanceList::Remove(CInstance* instance)
{
    if (instance->i_prev != nullptr)
        instance->i_prev->i_next = instance->i_next;
    else
        m_pFirst = instance->i_next;
    if (instance->i_next != nullptr)
        instance->i_next->i_prev = instance->i_prev;
    else
        m_pLast = instance->i_prev;
    // Cleared so that the instance can go straight into another list, as UpdateActive does.
    instance->i_next = nullptr;
    instance->i_prev = nullptr;
    --m_Count;
}

// Everything returns to its default except the surface id, which outlives both a Clear and an
// Assign of the room.
void CViewZV::Reset()
{
    const int32_t surface = m_surfaceID;
    *this = CViewZV();
    m_surfaceID = surface;
}

// ---------------------------------------------------------------------------
// Construction, clearing, copying

CRoom::CRoom()
{
    Clear();
}

// Frees the texts before Clear, because Clear only sets those pointers to null. The code object
// and the name aren't touched by Clear and are released here.
CRoom::~CRoom()
{
    // The instances' destructors may look at the current room.
    CRoom* const previous = Run_Room;
    Run_Room = this;
    QXFree(m_pCaption);
    m_pCaption = nullptr;
    QXFree(m_pCode);
    m_pCode = nullptr;
    Clear();
    if (m_OwnsCodeObject) delete m_pCodeObject;
    // After the instances, whose bodies live in it.
    if (m_pPhysicsWorld != nullptr) g_RoomPhysicsHooks.end(m_pPhysicsWorld);
    m_pPhysicsWorld = nullptr;
    QXFree(m_pName);
    // If this was the current room, Run_Room must not go back to it, so it ends as null.
    Run_Room = previous == this ? nullptr : previous;
}

// Brings the room back to its defaults and destroys its contents. Caption and code text are
// dropped without being freed, so a caller that still owns them frees them first, as the
// destructor and Assign do. The name, code object and physics world are left alone.
void CRoom::Clear()
{
    m_LastTile = -1;
    m_pCaption = nullptr;
    m_Speed = 30;
    m_Width = 640;
    m_Height = 480;
    m_Persistent = false;
    m_Colour = 0xC0C0C0;
    m_ShowColour = true;
    for (CBackZV& background : m_Backgrounds) background = CBackZV();
    m_EnableViews = false;
    m_ClearViewBackground = false;
    m_ClearDisplayBuffer = false;
    // The cameras of the views belong to the room (layer-format games).
    if (g_isOrvex)
        for (const CViewZV& view : m_Views)
            if (view.m_cameraID != -1) g_CM.DestroyCamera(view.m_cameraID);
    // Has to follow the camera loop, since the reset wipes the camera ids that loop needs.
    for (CViewZV& view : m_Views) view.Reset();
    m_pCode = nullptr;
    m_PhysicsWorld = false;
    // Before the instances go: elements bound to them clear their marks.
    CLayerManager::CleanRoomLayers(this);
    ClearInstances();
    ClearDeactiveInstances();
    m_pCreatedIDs.clear();
    // Gives up only this room's share; other rooms holding the same records keep them.
    m_pStorage.reset();
    m_Tiles.clear();
    m_Tiles.shrink_to_fit();
    m_LayersOffset = 0;
}

// Makes this room a copy of source. The source must be a different room, because Clear runs before
// anything is read from it. With a null source the room is just left cleared. createInstances also
// turns the stored records into live instances and tiles; copies of the source's already live
// instances are made either way.
void CRoom::Assign(CRoom* source, bool createInstances)
{
    // Code text and caption are freed here: unlike the destructor, nobody
    // else frees them before a reassignment.
    QXFree(m_pCaption);
    QXFree(m_pCode);
    Clear();
    if (source == nullptr) return;

    ReplaceText(&m_pCaption, source->m_pCaption);
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_Speed = source->m_Speed;
    m_Persistent = source->m_Persistent;
    m_Colour = source->m_Colour;
    m_ShowColour = source->m_ShowColour;
    ReplaceText(&m_pCode, source->m_pCode);
    if (m_OwnsCodeObject) delete m_pCodeObject;
    m_pCodeObject = source->m_pCodeObject;  // shared: the source keeps it
    m_OwnsCodeObject = false;
    m_codeIndex = source->m_codeIndex;
    m_PhysicsWorld = source->m_PhysicsWorld;
    m_PhysicsGravityX = source->m_PhysicsGravityX;
    m_PhysicsGravityY = source->m_PhysicsGravityY;
    m_PhysicsPixToMeters = source->m_PhysicsPixToMeters;
    if (source->m_pPhysicsWorld != nullptr) {
        if (m_pPhysicsWorld != nullptr) g_RoomPhysicsHooks.end(m_pPhysicsWorld);
        m_pPhysicsWorld = g_RoomPhysicsHooks.copy(source->m_pPhysicsWorld);
    }

    for (int i = 0; i < kSlots; ++i) m_Backgrounds[i] = source->m_Backgrounds[i];
    m_EnableViews = source->m_EnableViews;
    m_ClearViewBackground = source->m_ClearViewBackground;
    m_ClearDisplayBuffer = source->m_ClearDisplayBuffer;
    for (int i = 0; i < kSlots; ++i) {
        // The surface belongs to this room's view, so it is saved around the struct copy and the
        // source's surface id isn't taken over.
        const int32_t surface = m_Views[i].m_surfaceID;
        m_Views[i] = source->m_Views[i];
        m_Views[i].m_surfaceID = surface;
        // A copy draws through cameras of its own, so that destroying either
        // room leaves the other's cameras alone.
        if (g_isOrvex && source->m_Views[i].m_cameraID != -1) {
            const CCamera* camera = g_CM.CloneCamera(source->m_Views[i].m_cameraID);
            m_Views[i].m_cameraID = camera != nullptr ? camera->GetID() : -1;
        }
    }
    m_LayersOffset = source->m_LayersOffset;
    CLayerManager::DuplicateRoomLayers(this, source);

    // Stored records: a duplicate gets its own, every other copy shares.
    if (m_IsDuplicate) {
        // The flags are set even if the source had no records, so a duplicate ends with a set of
        // its own that may be empty. Records are copied only where the source's flag says that
        // kind is present.
        auto own = std::make_shared<CRoomStorage>();
        if (source->m_pStorage != nullptr) {
            own->speed = source->m_pStorage->speed;
            own->codeIndices = source->m_pStorage->codeIndices;
            if (source->m_pStorage->hasInstances) own->instances = source->m_pStorage->instances;
            if (source->m_pStorage->hasTiles) own->tiles = source->m_pStorage->tiles;
        }
        own->hasInstances = true;
        own->hasTiles = true;
        m_pStorage = std::move(own);
    } else {
        m_pStorage = source->m_pStorage;
    }

    // Live objects are built from the source's records. There are three outcomes for tiles: built
    // from records when createInstances is set and storage exists, otherwise copied from the
    // source's live tiles, except that a duplicate gets no live tiles and keeps just its records.
    const CRoomStorage* stored = source->m_pStorage.get();
    if (createInstances && stored != nullptr) {
        if (stored->hasInstances) {
            m_pCreatedIDs.reserve(stored->instances.size());
            for (const QXRoomInstance& record : stored->instances) {
                // A negative object index means there is nothing to create, so the record is
                // skipped and its id isn't added to m_pCreatedIDs.
                if (record.object < 0) continue;
                auto* instance = new CInstance(static_cast<float>(record.x), static_cast<float>(record.y), record.id,
                                               record.object, true);  // owned by this room's list
                instance->i_creationcode = Code_GetEntry(record.creationCode);
                instance->i_precreatecode = Code_GetEntry(record.preCreateCode);
                instance->SetImageScaleX(record.xscale);
                instance->SetImageScaleY(record.yscale);
                instance->SetImageAngle(record.angle);
                instance->i_imageblend = BlendOf(record.colour);
                instance->i_imagealpha = AlphaOf(record.colour);
                Current_Object = record.object;
                // Comes after the scales and angle are set, as does the collision insert below, so
                // both work with the instance's final size and rotation.
                instance->CreatePhysicsBody(this);
                InsertInstance(instance);
                CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(record.id), instance);
                CollisionInsert(instance);
                m_pCreatedIDs.push_back(record.id);
            }
        }
        if (stored->hasTiles) {
            m_Tiles.reserve(stored->tiles.size());
            for (const QXRoomTile& record : stored->tiles) {
                m_Tiles.push_back(TileFromRecord(record));
            }
        }
    } else if (!m_IsDuplicate) {
        m_Tiles = source->m_Tiles;
    }

    // Walking front to back keeps the source's order, since InsertInstance places equal depths
    // after those already there.
    for (CInstance* from = source->m_Active.m_pFirst; from != nullptr; from = from->i_next) {
        auto* copy = new CInstance(0.0f, 0.0f, 0, -1, false);  // owned by this room's list
        copy->Assign(from, true);
        copy->i_onlayer = 0;  // bound again, by its layer id, when this room starts
        InsertInstance(copy);
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(copy->i_id), copy);
    }
    for (CInstance* from = source->m_Deactive.m_pFirst; from != nullptr; from = from->i_next) {
        auto* copy = new CInstance(0.0f, 0.0f, 0, -1, false);  // owned by this room's list
        copy->Assign(from, false);
        copy->i_onlayer = 0;
        m_Deactive.Append(copy);
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(copy->i_id), copy);
    }
}

// ---------------------------------------------------------------------------
// Instances

CInstance* CRoom::AddInstance(float x, float y, int object)
{
    return AddNewInstance(x, y, nullptr, object);
}

CInstance* CRoom::AddInstance(float x, float y, int depth, int object)
{
    const float depthAsFloat = static_cast<float>(depth);
    return AddNewInstance(x, y, &depthAsFloat, object);
}

// Shared by both AddInstance forms. A null depth keeps the one the constructor gave the instance;
// otherwise the override must be in place before InsertInstance, which sorts by i_depth. The id
// comes from room_maxid, raised first, so it lies above every id the counter has handed out.
CInstance* CRoom::AddNewInstance(float x, float y, const float* depth, int object)
{
    ++room_maxid;
    auto* instance = new CInstance(x, y, room_maxid, object, true);  // owned by m_Active
    if (depth != nullptr) instance->i_depth = *depth;
    instance->CreatePhysicsBody(this);
    InsertInstance(instance);
    CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(instance->i_id), instance);
    CollisionInsert(instance);
    // Only the running room puts new instances on layers here; for another room the layers aren't
    // touched.
    if (this == Run_Room) CLayerManager::AddInstance(this, instance);
    return instance;
}

// Keeps the active list in ascending depth, with a newcomer behind those of equal depth. Inserting
// depth 10 into 0, 10, 20 gives 0, 10, 10, 20 with the new one third. i_sortdepth records the
// depth used for this position, so a later change of i_depth doesn't upset the order the scan
// relies on.
void CRoom::InsertInstance(CInstance* instance)
{
    const float depth = instance->i_depth;
    instance->i_sortdepth = depth;
    // Scans from the back, which is short when the new instance is among the deepest. Falling off
    // the front leaves after null, and the instance becomes the first.
    CInstance* after = m_Active.m_pLast;
    while (after != nullptr && !(after->i_sortdepth <= depth)) after = after->i_prev;
    ++m_Active.m_Count;
    instance->i_prev = after;
    if (after == nullptr) {
        instance->i_next = m_Active.m_pFirst;
        m_Active.m_pFirst = instance;
    } else {
        instance->i_next = after->i_next;
        after->i_next = instance;
    }
    if (instance->i_next != nullptr)
        instance->i_next->i_prev = instance;
    else
        m_Active.m_pLast = instance;
}

// Removes the instance from its layer, the id map and its list before freeing it; null is ignored.
// The i_deactivated flag picks the list, so it must agree with the list the instance is really in.
// If the flag was changed since the last UpdateActive, the wrong list's ends and count would be
// altered.
void CRoom::DeleteInstance(CInstance* instance)
{
    if (instance == nullptr) return;
    CLayerManager::RemoveInstance(this, instance);
    UnmapInstance(instance);
    if (instance->i_deactivated)
        m_Deactive.Remove(instance);
    else
        m_Active.Remove(instance);
    delete instance;
}

// Deletes the marked instances of the active list and resets the mark count. With 250 marked they
// leave the collision tree one by one; from 251 on, and with fast collision enabled, the tree is
// dropped first and rebuilt from what remains.
void CRoom::RemoveMarked()
{
    // Many removals at once: building the collision tree afresh is cheaper
    // than taking the entries out one at a time.
    const bool rebuild = CInstance::ms_markedCount >= 251 && option_use_fast_collision;
    if (rebuild) DeleteTree();
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        // Read before the instance can be deleted, since its links go with it.
        CInstance* const next = instance->i_next;
        if (instance->i_marked) {
            // The flag chooses the list; a marked instance here is active.
            instance->i_deactivated = false;
            DeleteInstance(instance);
        }
        instance = next;
    }
    if (rebuild) RebuildTree();
    CInstance::ms_markedCount = 0;
}

// Moves instances whose i_deactivated flag no longer matches their list. An instance reactivated
// by the first loop has its flag clear, so the second loop passes over it and nothing moves twice.
// The next pointer is saved first because Remove clears the links.
void CRoom::UpdateActive()
{
    for (CInstance* instance = m_Deactive.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->i_next;
        if (!instance->i_deactivated) {
            m_Deactive.Remove(instance);
            // Sorted in again by its current i_depth, so it doesn't necessarily return to its
            // former place.
            InsertInstance(instance);
            if (instance->i_object != nullptr) instance->i_object->AddInstance(instance);
        }
        instance = next;
    }
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->i_next;
        if (instance->i_deactivated) {
            m_Active.Remove(instance);
            m_Deactive.Append(instance);
            if (instance->i_object != nullptr) instance->i_object->RemoveInstance(instance);
        }
        instance = next;
    }
}

// Unlike DeleteInstance, this doesn't take the instances off their layers, which is why Clear
// empties the layers beforehand.
void CRoom::ClearInstances()
{
    DeleteInstances(m_Active);
}

void CRoom::ClearDeactiveInstances()
{
    DeleteInstances(m_Deactive);
}

// Runs the clean-up event for the active persistent instances without deleting them; deactivated
// ones are not visited.
void CRoom::CleanPersistent()
{
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->i_next;
        if (instance->i_persistent) Perform_Event(instance, instance, kCleanUpEvent, 0);
        instance = next;
    }
}

void CRoom::ScrollBackground()
{
    for (CBackZV& background : m_Backgrounds) {
        background.m_x += background.m_hspeed;
        background.m_y += background.m_vspeed;
    }
}

namespace {

// One step of a background or sprite element's animation over the frames of
// its sprite: speed type 1 counts frames per game frame, any other frames
// per second. One wrap a step, so an index far out of range comes back
// over several steps.
void AnimateElement(float& index, float speed, int32_t speedType, int32_t spriteIndex, double fps)
{
    // With speed 15 at 60 frames per second the index grows by 0.25 a step; with speed type 1 it
    // would grow by the full 15. At an fps of 0 a per-second speed stands still, which avoids the
    // division.
    if (speedType == 1)
        index += speed;
    else if (fps != 0.0)
        index = static_cast<float>(index + speed / fps);
    const CSprite* sprite = Sprite_Data(spriteIndex);
    // A missing sprite counts as 0 frames, so the wrap below adds or subtracts nothing. A skeleton
    // sprite counts as one frame, which keeps its index within 0..1.
    const float frames = sprite == nullptr ? 0.0f : sprite->m_kind == kSpriteSkeleton ? 1.0f
                                                                                        : static_cast<float>(sprite->m_numb);
    // With 4 frames, 4.5 becomes 0.5 and -0.5 becomes 3.5.
    if (index >= frames)
        index -= frames;
    else if (index < 0.0f)
        index += frames;
}

// A tilemap advances by the part of its tile set's frame time that one game
// frame lasts, wrapped at the frames per tile.
void AnimateTilemap(CLayerTilemapElement* map, double fps)
{
    const CBackground* tileSet = Background_Data(map->m_backgroundIndex);
    // Without these checks a zero fps or frame time would divide by zero, and a frame count of 0
    // would make fmod return NaN, which would then stay in m_animationFrame.
    if (tileSet == nullptr || fps == 0.0 || tileSet->m_frameTime == 0 || tileSet->m_framesPerTile <= 0) return;
    // The frame time is in microseconds: 100000 at 60 fps gives 1000000 / 6000000, about 0.167, so
    // each tile frame lasts six game frames.
    const double step = 1000000.0 / (static_cast<double>(tileSet->m_frameTime) * fps);
    map->m_animationFrame = std::fmod(static_cast<float>(map->m_animationFrame + step),
                                      static_cast<float>(tileSet->m_framesPerTile));
}

}  // namespace

// Scrolls each layer by its speed and steps its animated elements, for layer-format games only.
// Instance elements aren't animated here; they are looked at just to find where the deactivated
// ones begin.
void CRoom::UpdateLayers()
{
    if (!g_isOrvex) return;
    for (CLayer* layer = m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        const double fps = g_GameTimer.GetFPS();
        layer->m_xoffset += layer->m_hspeed;
        layer->m_yoffset += layer->m_vspeed;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            if (e->m_type == eLayerElement_Background) {
                if (CBackZV2* b = static_cast<CLayerBackgroundElement*>(e)->m_pBackground.get())
                    AnimateElement(b->m_imageIndex, b->m_imageSpeed, b->m_speedType, b->m_index, fps);
            } else if (e->m_type == eLayerElement_Instance) {
                // Deactivated instances sit at the back: nothing after them animates.
                const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
                // Depends on the element order that puts deactivated instances last. An animated
                // element placed behind one would stop moving.
                if (instance != nullptr && instance->i_deactivated) break;
            } else if (e->m_type == eLayerElement_Sprite) {
                auto* sprite = static_cast<CLayerSpriteElement*>(e);
                AnimateElement(sprite->m_imageIndex, sprite->m_imageSpeed, sprite->m_speedType, sprite->m_spriteIndex,
                               fps);
            } else if (e->m_type == eLayerElement_Tilemap) {
                AnimateTilemap(static_cast<CLayerTilemapElement*>(e), fps);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Live tiles

int CRoom::AddTile(const RTile& tile)
{
    // Grows by a fixed ten slots: a full array of 20 gets room for 30. The reserve may move the
    // storage, so the tile passed in must not be a reference into m_Tiles.
    if (m_Tiles.size() == m_Tiles.capacity()) m_Tiles.reserve(m_Tiles.size() + kTileGrowth);
    m_Tiles.push_back(tile);
    m_Tiles.back().m_id = ++room_maxtileid;
    m_LastTile = static_cast<int32_t>(m_Tiles.size() - 1);
    return m_LastTile;
}

// Returns the index of the tile with this id, or -1. m_LastTile is a hint from the previous lookup
// or add; deleting and sorting shift tiles without updating it, so it is used only after checking
// its range and that the id still matches.
int CRoom::FindTile(int id)
{
    const int count = static_cast<int>(m_Tiles.size());
    if (m_LastTile >= 0 && m_LastTile < count && m_Tiles[static_cast<size_t>(m_LastTile)].m_id == id)
        return m_LastTile;
    for (int i = 0; i < count; ++i) {
        if (m_Tiles[static_cast<size_t>(i)].m_id == id) {
            m_LastTile = i;
            return i;
        }
    }
    return -1;
}

// An index out of range is ignored. Later tiles move down by one, so indices held elsewhere have
// to be looked up again by id.
void CRoom::DeleteTile(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Tiles.size())) return;
    m_Tiles.erase(m_Tiles.begin() + index);
    if (m_Tiles.empty()) m_Tiles.shrink_to_fit();
}

// Deepest first, and tiles of equal depth keep their order: depths 0, 100, 50 become 100, 50, 0.
void CRoom::SortTiles()
{
    std::stable_sort(m_Tiles.begin(), m_Tiles.end(),
                     [](const RTile& a, const RTile& b) { return a.m_depth > b.m_depth; });
}

namespace {

// A tile's box holds the point: left and top included, right and bottom
// excluded, for either sign of the scales. The box's centre goes to cx, cy.
bool TileBoxHolds(const RTile& t, float px, float py, float* cx = nullptr, float* cy = nullptr)
{
    // A negative scale puts the far corner to the left or above: x 100, width 16 and scale -1 give
    // x2 = 84, so the box covers 84 up to but not including 100. A zero width or scale gives a box
    // that holds no point.
    const float x2 = t.m_x + static_cast<float>(t.m_width) * t.m_xscale;
    const float y2 = t.m_y + static_cast<float>(t.m_height) * t.m_yscale;
    const float left = std::min(t.m_x, x2), right = std::max(t.m_x, x2);
    const float top = std::min(t.m_y, y2), bottom = std::max(t.m_y, y2);
    if (cx != nullptr) *cx = (left + right) / 2;
    if (cy != nullptr) *cy = (top + bottom) / 2;
    return left <= px && px < right && top <= py && py < bottom;
}

// Removes the tiles that match, keeping the order of the rest; an emptied
// array gives its storage back.
template <typename Match>
void EraseTiles(std::vector<RTile>& tiles, Match match)
{
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(), match), tiles.end());
    if (tiles.empty()) tiles.shrink_to_fit();
}

}  // namespace

// Depths are compared exactly here and in the other depth functions, so a call for 100 leaves a
// tile at 100.5 alone.
void CRoom::HideTilesDepth(float depth)
{
    for (RTile& t : m_Tiles)
        if (t.m_depth == depth) t.m_visible = false;
}

void CRoom::ShowTilesDepth(float depth)
{
    for (RTile& t : m_Tiles)
        if (t.m_depth == depth) t.m_visible = true;
}

void CRoom::DeleteTilesDepth(float depth)
{
    EraseTiles(m_Tiles, [depth](const RTile& t) { return t.m_depth == depth; });
}

void CRoom::ShiftTilesDepth(float depth, float dx, float dy)
{
    for (RTile& t : m_Tiles) {
        if (t.m_depth != depth) continue;
        t.m_x += dx;
        t.m_y += dy;
    }
}

// Of the tiles at this depth whose box holds the point, picks the one whose centre is nearest. The
// squared distance is enough for comparing. On a tie the lower index wins because the test is
// strict; -1 means no tile matched.
int CRoom::FindTileAtDepth(float depth, float x, float y) const
{
    float best = 3.4028235e38f;
    int result = -1;
    for (size_t i = 0; i < m_Tiles.size(); ++i) {
        float cx = 0.0f, cy = 0.0f;
        if (m_Tiles[i].m_depth != depth || !TileBoxHolds(m_Tiles[i], x, y, &cx, &cy)) continue;
        const float d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
        if (d < best) {
            best = d;
            result = static_cast<int>(i);
        }
    }
    return result;
}

void CRoom::DeleteTilesAtDepth(float depth, float x, float y)
{
    EraseTiles(m_Tiles, [=](const RTile& t) { return t.m_depth == depth && TileBoxHolds(t, x, y); });
}

// Only the depth values change; the array keeps its order until SortTiles runs.
void CRoom::ChangeTilesDepth(float oldDepth, float newDepth)
{
    for (RTile& t : m_Tiles)
        if (t.m_depth == oldDepth) t.m_depth = newDepth;
}

// ---------------------------------------------------------------------------
// Stored records

void CRoom::CreateWADStorage()
{
    auto storage = std::make_shared<CRoomStorage>();
    storage->hasInstances = true;
    storage->hasTiles = true;
    m_pStorage = std::move(storage);
}

namespace {

// A private copy of a room's stored records to edit (the old ones stay with
// the live copies that share them); an empty set when there are none.
std::shared_ptr<CRoomStorage> EditableStorage(const std::shared_ptr<CRoomStorage>& old)
{
    auto copy = old != nullptr ? std::make_shared<CRoomStorage>(*old) : std::make_shared<CRoomStorage>();
    copy->hasInstances = true;
    copy->hasTiles = true;
    return copy;
}

}  // namespace

// Adds a record for instances to be created when the room is next built from storage; no live
// instance appears now. The id comes from the same counter as live instances, so the two don't
// collide.
int CRoom::AddInstanceToStorage(int x, int y, int object)
{
    auto storage = EditableStorage(m_pStorage);
    QXRoomInstance record{};
    record.x = x;
    record.y = y;
    record.object = object;
    record.id = ++room_maxid;
    record.creationCode = -1;
    record.xscale = 1.0f;
    record.yscale = 1.0f;
    // Splits into white blend and full alpha when the instance is made.
    record.colour = 0xFFFFFFFFu;
    record.angle = 0.0f;
    record.preCreateCode = -1;
    storage->instances.push_back(record);
    // Publishing the edited copy affects this room alone; rooms that took the old set through
    // Assign still hold it.
    m_pStorage = std::move(storage);
    return record.id;
}

int CRoom::AddTileToStorage(int background, int left, int top, int width, int height, int x, int y, int depth,
                            float xscale, float yscale, uint32_t colour)
{
    auto storage = EditableStorage(m_pStorage);
    QXRoomTile record{};
    record.x = x;
    record.y = y;
    record.background = background;
    record.left = left;
    record.top = top;
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.id = ++room_maxtileid;
    record.xscale = xscale;
    record.yscale = yscale;
    record.colour = colour;
    storage->tiles.push_back(record);
    m_pStorage = std::move(storage);
    return record.id;
}

// Live tiles in m_Tiles stay; only the stored ones go.
void CRoom::ClearStorageTiles()
{
    auto storage = EditableStorage(m_pStorage);
    storage->tiles.clear();
    m_pStorage = std::move(storage);
}

// Replaces the room's code object with one for codeIndex; a negative index leaves the room without
// any. An old object is deleted only if this room owns it, since Assign lets a copy point at its
// source's object.
void Room_SetCreationCode(CRoom* room, int codeIndex)
{
    if (room == nullptr) return;
    if (room->m_OwnsCodeObject) delete room->m_pCodeObject;
    room->m_pCodeObject = nullptr;
    room->m_OwnsCodeObject = false;
    room->m_codeIndex = codeIndex >= 0 ? codeIndex : -1;
    if (codeIndex >= 0) {
        room->m_pCodeObject = new CCode(codeIndex, false);  // owned by the room (m_OwnsCodeObject)
        room->m_OwnsCodeObject = true;
        if (room->m_pCode == nullptr) room->m_pCode = QXStrDup("");
    }
}

// ---------------------------------------------------------------------------
// The room table

int Room_Number()
{
    return g_RoomItems.Count();
}

bool Room_Exists(int index)
{
    return g_RoomItems.Get(index) != nullptr;
}

CRoom* Room_Data(int index)
{
    return g_RoomItems.Get(index);
}

// Tells two cases apart: "<undefined>" when there is no such room, and an empty text when the room
// exists without a name. The result belongs to the table and must not be freed.
const char* Room_Name(int index)
{
    if (!Room_Exists(index)) return "<undefined>";
    const char* name = index < g_RoomNames.Count() ? g_RoomNames[index] : nullptr;
    return name != nullptr ? name : "";
}

// Case-sensitive search that returns the lowest matching index. Names left on slots without a room
// are passed over.
int Room_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < g_RoomNames.Count(); ++i) {
        if (Room_Exists(i) && g_RoomNames[i] != nullptr && std::strcmp(g_RoomNames[i], name) == 0) return i;
    }
    return -1;
}

namespace {

// Appends a room and its name "__newroom<number>" to the table (the two
// arrays grow in step); returns its index.
int AppendRoom(CRoom* room, int number)
{
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", number);
    // Taking the larger count brings both arrays to the same length even if one was behind: 4
    // rooms and 5 names give index 5 and two arrays of 6.
    const int index = std::max(g_RoomItems.Count(), g_RoomNames.Count());
    g_RoomNames.setLength(index + 1);
    g_RoomNames[index] = QXStrDup(name);
    g_RoomItems.setLength(index + 1);
    g_RoomItems[index] = room;
    QXFree(room->m_pName);
    // The table and the room each hold their own copy of the name, so either can be freed without
    // the other.
    room->m_pName = QXStrDup(name);
    return index;
}

}  // namespace

int Room_Add()
{
    auto* room = new CRoom();  // owned by the room table
    room->CreateWADStorage();
    return AppendRoom(room, g_RoomNames.Count());
}

int Room_Duplicate(int index)
{
    CRoom* source = Room_Data(index);
    if (source == nullptr) return -1;
    auto* room = new CRoom();  // owned by the room table
    // Must be set before Assign, which checks it to give the room its own records instead of
    // sharing the source's.
    room->m_IsDuplicate = true;
    const int result = AppendRoom(room, g_RoomItems.Count());
    room->Assign(source, false);
    return result;
}

// Builds a complete replacement from source and then swaps it into the slot. Returns false, with
// nothing changed, if either room is missing.
bool Room_Assign(int index, int source)
{
    CRoom* from = Room_Data(source);
    if (Room_Data(index) == nullptr || from == nullptr) return false;
    auto* room = new CRoom();  // owned by the room table
    // A template makes no live instances of its own: its stored instances
    // are made when the room is entered. Made here as well, they would be
    // registered under the ids of the stored records while no room runs
    // them, and entering the room would copy them next to the ones made
    // from the records.
    room->Assign(from, false);
    room->m_pName = QXStrDup(from->m_pName);
    // The old template goes only now: assigning a room to itself copies
    // it, where building in place would first have cleared the source.
    CRoom* old = g_RoomItems[index];
    // True when both templates point at one code object, as when a room is assigned to itself.
    // Ownership moves to the new room; otherwise deleting the old one would leave it with a
    // dangling pointer.
    if (old->m_OwnsCodeObject && room->m_pCodeObject == old->m_pCodeObject) {
        room->m_OwnsCodeObject = true;  // the code object outlives the old template
        old->m_OwnsCodeObject = false;
    }
    g_RoomItems[index] = room;
    // Cleared before the delete, because the destructor puts back whatever Run_Room held on entry.
    if (Run_Room == old) Run_Room = nullptr;
    delete old;
    return true;
}

int Room_First()
{
    return g_RoomList.Count() > 0 ? g_RoomList[0] : -1;
}

int Room_Last()
{
    const int count = g_RoomList.Count();
    return count > 0 ? g_RoomList[count - 1] : -1;
}

// Looks in g_RoomList, whose order can differ from the room indices. For the list 5, 2, 9 the room
// before 2 is 5. The first room, an unlisted one and a list shorter than two give -1.
int Room_Previous(int room)
{
    const int count = g_RoomList.Count();
    if (count < 2) return -1;
    for (int i = 1; i < count; ++i) {
        if (g_RoomList[i] == room) return g_RoomList[i - 1];
    }
    return -1;
}

// Searches from the end, so a room listed twice continues after its last occurrence, while
// Room_Previous goes by the earliest occurrence that has a predecessor. In 1, 2, 1, 3 the room
// after 1 is 3 and the one before it is 2.
int Room_Next(int room)
{
    const int count = g_RoomList.Count();
    if (count < 2) return -1;
    for (int i = count - 1; i >= 1; --i) {
        if (g_RoomList[i - 1] == room) return g_RoomList[i];
    }
    return -1;
}

// Run_Room may point at a room in the table, so it is cleared before the table is emptied.
void Room_Free()
{
    Run_Room = nullptr;
    g_RoomItems.setLength(0);
    g_RoomNames.setLength(0);
    g_RoomList.setLength(0);
}

void FINALIZE_Room_Main()
{
    Room_Free();
}
