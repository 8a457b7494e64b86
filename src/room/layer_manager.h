#pragma once
// Layers of layer-based rooms and the elements they hold.
//
// A room of the layer-based format keeps its content on layers sorted by
// depth (lowest first). Each layer holds a list of elements of seven kinds;
// new elements go to the front, elements of deactivated instances sit at
// the back. CLayerManager (static members only) owns the pools every layer
// and element is taken from, hands out ids, keeps each room's layer list in
// depth order and its three id look-ups in step with the lists.
//
// Records are owned by their pool for the whole run; the lists only link
// them. Names are owned copies (nothing here points into the game data).
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "room/room_tile.h"
#include "value/hash_map.h"

class CRoom;
class CInstance;
class IBuffer;
struct CLayer;

enum LayerElementKind : int32_t {
    eLayerElement_Background = 1,
    eLayerElement_Instance = 2,
    eLayerElement_OldTilemap = 3,
    eLayerElement_Sprite = 4,
    eLayerElement_Tilemap = 5,
    eLayerElement_Particle = 6,
    eLayerElement_Tile = 7,
};

// The head shared by every element record.
struct CLayerElementBase {
    int32_t m_type = 0;
    int32_t m_id = -1;  // -1 while the record sits in its pool
    bool m_runtimeDataInitialised = false;
    std::string m_name;  // empty: no name
    CLayer* m_pLayer = nullptr;
    CLayerElementBase* m_pNext = nullptr;
    CLayerElementBase* m_pPrev = nullptr;
};

// Settings of a background element.
struct CBackZV2 {
    bool m_visible = false;
    bool m_foreground = false;
    int32_t m_index = -1;  // sprite index
    bool m_htiled = false, m_vtiled = false;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    bool m_stretch = false;
    uint32_t m_blend = 0xFFFFFF;  // 24-bit colour
    float m_alpha = 1.0f;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;  // 1: frames per game frame, else per second
};

struct CLayerBackgroundElement : CLayerElementBase {
    CLayerBackgroundElement() { m_type = eLayerElement_Background; }
    std::unique_ptr<CBackZV2> m_pBackground;
};

struct CLayerInstanceElement : CLayerElementBase {
    CLayerInstanceElement() { m_type = eLayerElement_Instance; }
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr;  // bound at room start
};

// A block of up to 32 live tiles of a legacy tile set, taken from the
// manager's pool.
struct CTileSlab {
    static constexpr int kTiles = 32;
    RTile m_tiles[kTiles];
    int32_t m_count = 0;  // records in use
};

// A legacy tile set: its tiles as stored records (each tile's m_index names
// a sprite) and, while its room runs, as live tiles in blocks of 32 in
// table order. Drawn like single tile elements, from frame 0 of the sprite.
struct CLayerOldTilemapElement : CLayerElementBase {
    CLayerOldTilemapElement() { m_type = eLayerElement_OldTilemap; }
    std::optional<std::vector<QXRoomTile>> m_tileTable;  // none: no table
    int32_t m_numTiles = 0;
    std::vector<CTileSlab*> m_tiles;  // the blocks, in order (owned by the pool)
};

struct CLayerSpriteElement : CLayerElementBase {
    CLayerSpriteElement() { m_type = eLayerElement_Sprite; }
    int32_t m_spriteIndex = -1;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    float m_angle = 0.0f;  // degrees
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    float m_x = 0.0f, m_y = 0.0f;
};

struct CLayerTilemapElement : CLayerElementBase {
    CLayerTilemapElement() { m_type = eLayerElement_Tilemap; }
    int32_t m_backgroundIndex = -1;  // tile set
    float m_x = 0.0f, m_y = 0.0f;
    int32_t m_mapWidth = 0, m_mapHeight = 0;  // cells
    float m_animationFrame = 0.0f;
    std::vector<uint32_t> m_tiles;  // width x height cell words, row by row
    uint32_t m_tiledataMask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElementBase {
    CLayerParticleElement() { m_type = eLayerElement_Particle; }
    int32_t m_systemID = -1;
};

struct CLayerTileElement : CLayerElementBase {
    CLayerTileElement() { m_type = eLayerElement_Tile; }
    bool m_visible = false;
    int32_t m_index = -1;  // sprite index
    float m_x = 0.0f, m_y = 0.0f;
    int32_t m_width = 0, m_height = 0;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    float m_reserved = 0.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    int32_t m_xo = 0, m_yo = 0;  // source rectangle's top-left in frame 0
};

// A layer's element list: front to back.
struct CLayerElementList {
    CLayerElementBase* m_pFirst = nullptr;
    CLayerElementBase* m_pLast = nullptr;
    int32_t m_Count = 0;

    void PushFront(CLayerElementBase* element);
    void PushBack(CLayerElementBase* element);
    void Remove(CLayerElementBase* element);
};

struct CLayer {
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_xoffset = 0.0f, m_yoffset = 0.0f;
    float m_hspeed = 0.0f, m_vspeed = 0.0f;
    bool m_visible = true;
    bool m_dynamic = false;
    std::string m_name;  // empty: no name
    int32_t m_beginScript = -1, m_endScript = -1;
    int32_t m_shaderID = -1;
    CLayerElementList m_elements;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
};

// A room's layers (lowest depth first) and its id look-ups. The maps hold
// any int key, -1 included.
struct CRoomLayers {
    CLayer* m_pFirst = nullptr;
    CLayer* m_pLast = nullptr;
    int32_t m_Count = 0;
    CHashMap<int32_t, CLayer*, 7> m_LayerLookup;
    CHashMap<int32_t, CLayerElementBase*, 7> m_LayerElementLookup;
    CHashMap<int32_t, CLayerInstanceElement*, 7> m_InstanceElementLookup;
    CLayerElementBase* m_pLastElementLookedUp = nullptr;
};

// One record type's pool: records are made in batches of the growth count
// (which then doubles) and live until the program ends; a returned record
// is reset to its defaults and is the next one handed out.
template <typename T>
class LayerPool {
public:
    explicit LayerPool(int growth) : m_growth(growth) {}
    T* Take()
    {
        if (m_free.empty()) Grow(m_growth);
        T* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    void Return(T* record)
    {
        *record = T();
        m_free.push_back(record);
    }
    void Grow(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_all.push_back(std::make_unique<T>());
            m_free.push_back(m_all.back().get());
        }
        m_growth *= 2;
    }
    int Growth() const { return m_growth; }
    size_t FreeCount() const { return m_free.size(); }

private:
    int m_growth;
    std::vector<std::unique_ptr<T>> m_all;
    std::vector<T*> m_free;
};

class CLayerManager {
public:
    // Fills the pools once; always puts the global tile-data mask back.
    static void Init();
    // Registers the layer, element and tilemap built-ins (builtins_layer_element.cpp).
    static void InitLayerFunctions();
    // The room the layer built-ins act on: the current room, or the room
    // resource m_nTargetRoom names when there is one.
    static CRoom* GetTargetRoomObj();

    // --- Layers ------------------------------------------------------------
    // A new layer with the next layer id, inserted by depth (after layers of
    // equal depth). AddLayer copies the name (null: none).
    static CLayer* AddLayer(CRoom* room, int depth, const char* name);
    static CLayer* AddDynamicLayer(CRoom* room, int depth);
    static void InsertLayerIntoActiveList(CRoom* room, CLayer* layer);
    // Removes the layer and its elements; instances on it are destroyed.
    static void RemoveLayer(CRoom* room, int layerID);
    static void ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool mergeDynamic);
    static CLayer* GetLayerFromID(CRoom* room, int id);
    static CLayer* GetLayerFromName(CRoom* room, const char* name);
    static CLayer* GetLayerWithDepth(CRoom* room, int depth, bool dynamicOnly);
    static int GetNumLayersInRoom(CRoom* room);
    static CLayer* GetNthLayerInRoom(CRoom* room, int n);
    // Removes every element (instances stay alive) and every layer.
    static void CleanRoomLayers(CRoom* room);

    // --- Elements ----------------------------------------------------------
    static CLayerBackgroundElement* GetNewBackgroundElement();
    static CLayerInstanceElement* GetNewInstanceElement();
    static CLayerOldTilemapElement* GetNewOldTilemapElement();
    static CLayerSpriteElement* GetNewSpriteElement();
    static CLayerTilemapElement* GetNewTilemapElement();
    static CLayerParticleElement* GetNewParticleElement();
    static CLayerTileElement* GetNewTileElement();
    // Gives the element the next element id, puts it at the front of the
    // layer and enters it in the room's look-ups; -1 for a null argument.
    static int AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData);
    static int AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool buildRuntimeData,
                                    bool dynamicOnly);
    static void RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
    static void RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamicLayer, bool destroyInstance);
    static CLayerElementBase* GetElementFromID(CRoom* room, int id, CLayer** outLayer = nullptr);
    static CLayerElementBase* GetElementFromName(CRoom* room, const char* name, CLayer** outLayer = nullptr);

    // --- Room start, room end and copies -------------------------------------
    // Replaces dest's layers with copies of source's (same ids; element
    // order reversed, as every copy does).
    static void DuplicateRoomLayers(CRoom* dest, CRoom* source);
    static void BuildRoomLayerRuntimeData(CRoom* room);
    static void BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element);
    static void CleanRoomLayerRuntimeData(CRoom* room);
    static void CleanElementRuntimeData(CLayerElementBase* element);
    // (count + 31) / 32 empty tile blocks from the pool, in order; none for
    // a count of 0 or less.
    static std::vector<CTileSlab*> GetTilesFromPool(int count);

    // --- Saved games ---------------------------------------------------------
    // Writes one layer record: its fields, then its background, tilemap,
    // sprite and tile elements, each kind in list order.
    static void SerializeLayer(CLayer* layer, IBuffer* buffer);
    // Reads one layer record into a layer from the pool, inserts it into the
    // room (when not null) by depth and adds its elements, each with a new
    // element id. Null when the record is cut short or damaged (the layer
    // and what was read of it go back to the pools).
    static CLayer* DeSerializeLayer(CRoom* room, IBuffer* buffer, bool isCurrentRoom);

    // --- Instances on layers -----------------------------------------------
    static void AddInstance(CRoom* room, CInstance* instance);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void UpdateInstanceActivation(CRoom* room, CInstance* instance);
    static void RemoveInstance(CRoom* room, CInstance* instance);
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void ChangeInstanceDepth(CRoom* room, CInstance* instance);
    static int GetLayerIDForInstance(CRoom* room, int instanceID);
    static void SortDeactivatedInstances(CLayer* layer);

    static int32_t m_CurrentElementID;
    static int32_t m_CurrentLayerID;
    static int32_t m_LayerIDWatermark;
    static bool m_bInitialised;
    static int32_t m_nTargetRoom;
    static uint32_t m_TiledataMask;
    static bool m_ForceDepth;
    static int32_t m_ForcedDepth;
    // Runs the layer scripts when the object collector is off; made at room
    // start, destroyed at room end.
    static CInstance* m_pScriptInstance;

    struct Pools {
        LayerPool<CLayer> m_LayerPool{32};
        LayerPool<CLayerBackgroundElement> m_BackgroundElementPool{32};
        LayerPool<CLayerInstanceElement> m_InstanceElementPool{256};
        LayerPool<CLayerOldTilemapElement> m_OldTilemapElementPool{32};
        LayerPool<CLayerSpriteElement> m_SpriteElementPool{64};
        LayerPool<CLayerTilemapElement> m_TilemapElementPool{32};
        LayerPool<CLayerParticleElement> m_ParticleElementPool{32};
        LayerPool<CLayerTileElement> m_TileElementPool{1024};
        LayerPool<CTileSlab> m_TilePool{32};
    };
    // The pools outlive every room, whatever order the program's statics
    // are destroyed in.
    static Pools& ThePools();

private:
    static void ReturnElement(CLayerElementBase* element);
    static void UnlinkLayer(CRoom* room, CLayer* layer);
    static void LinkLayerAfter(CRoom* room, CLayer* layer, CLayer* after);
};

// --- Drawing (layer_draw.cpp) ------------------------------------------------

// The part of the room being drawn, in room coordinates (room_draw.h).
struct tagQXRECT;

// Draws the current room's layers, deepest first, each at its depth. Called
// by room drawing once per view for a room that has layers.
void DrawRoomLayers(const tagQXRECT& rect);
// One tilemap: with a layer at the layer's offset and the current 2D
// depth, else at (x, y) and depth. Only the cells inside rect are drawn.
void DrawLayerTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerTilemapElement* element, float x,
                             float y, float depth);
void DrawLayerInstanceElement(const tagQXRECT& rect, CLayer* layer, CLayerInstanceElement* element);
// Runs a layer's begin or end script (nothing for -1) with the layer as the
// current object and the given event as the current event; returns the
// event number in force afterwards.
int ExecuteLayerScript(int layerID, int script, int eventType, int eventNumber);
// Makes a layer's shader (not -1) the active user shader, and back to the
// built-in shaders after the layer.
void SetLayerShader(int shader);
void ResetLayerShader(int shader);
class CBackground;
// One tile of a tile set at (x, y) and depth, not culled: the frame's
// remainder by the frames per tile picks the image tile. Used by draw_tile.
void DrawTile(const tagQXRECT& rect, CBackground* tileSet, uint32_t tiledata, int frame, float x, float y,
              float depth);
