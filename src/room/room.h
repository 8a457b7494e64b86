#pragma once
// Rooms: the room templates read from the game data, the live copies the
// game runs in, their depth-ordered instance lists, their legacy
// backgrounds, views and tiles, and the room table with its look-ups.
#include <cstdint>
#include <memory>
#include <vector>

#include "room/layer_manager.h"
#include "room/room_tile.h"
#include "value/array_class.h"

class CCode;
class CInstance;
class IBuffer;

// A room's list of instances, chained through the instances' i_next and
// i_prev links; each instance is in at most one list.
struct CInstanceList {
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;

    // Links the instance after the last one.
    void Append(CInstance* instance);
    // Unlinks the instance, which must be in this list.
    void Remove(CInstance* instance);
};

// One legacy background slot of a room.
struct CBackZV {
    bool m_visible = false;
    bool m_foreground = false;
    int32_t m_index = -1;  // background resource, -1 none
    float m_x = 0.0f, m_y = 0.0f;
    bool m_htiled = true, m_vtiled = true;
    float m_hspeed = 0.0f, m_vspeed = 0.0f;  // added to x, y every step
    float m_xscale = 1.0f, m_yscale = 1.0f;
    uint32_t m_blend = 0xFFFFFF;
    float m_alpha = 1.0f;
};

// One legacy view of a room.
struct CViewZV {
    bool m_visible = false;
    float m_xview = 0.0f, m_yview = 0.0f, m_wview = 640.0f, m_hview = 480.0f;
    int32_t m_xport = 0, m_yport = 0, m_wport = 640, m_hport = 480;
    float m_angle = 0.0f;
    int32_t m_hborder = 32, m_vborder = 32;
    int32_t m_hspeed = -1, m_vspeed = -1;  // -1 unlimited
    int32_t m_object = -1;                 // followed object or instance, -1 none
    int32_t m_surfaceID = -1;              // -1 draws into the window
    int32_t m_cameraID = -1;

    // Every field but the surface id back to its default.
    void Reset();
};

// An instance a room places when it is entered, in the file's 40-byte
// layout. For records of a loaded room the two code fields hold positions
// in the code-entry table, not code indices.
struct QXRoomInstance {
    int32_t x, y, object, id, creationCode;
    float xscale, yscale;
    uint32_t colour;  // alpha in the top byte
    float angle;
    int32_t preCreateCode;
};
static_assert(sizeof(QXRoomInstance) == 40, "room instance records are 40 bytes");

// The stored records of a room resource. A template and its live copies
// share one; an edit of a template's records (room_instance_add and the
// like) makes a new one, so copies already running keep what they had.
struct CRoomStorage {
    bool hasInstances = false;  // the resource has an instance list
    bool hasTiles = false;      // the resource has a tile list
    int32_t speed = 30;
    std::vector<int32_t> codeIndices;  // the code indices the instance records named
    std::vector<QXRoomInstance> instances;
    std::vector<QXRoomTile> tiles;
};

class CPhysicsWorld;
class CRoom {
public:
    static constexpr int kSlots = 8;  // backgrounds and views per room

    CRoom();
    // Deletes the room's instances (each first taken out of the instance
    // id map) and everything else the room owns.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Every field back to the value of a new room; the instances are
    // deleted, the caption, code text and stored records forgotten.
    void Clear();
    // Makes this room a copy of source (a null source leaves it cleared).
    // With createInstances the stored instances of source are created in
    // this room (their ids listed in m_pCreatedIDs) and its stored tiles
    // become live tiles; otherwise the live tiles of source are copied. The
    // live instances of source are always copied.
    void Assign(CRoom* source, bool createInstances);

    // Instances. AddInstance makes an instance of object at (x, y) with the
    // next instance id, inserts it by depth and enters it in the id map; no
    // event runs. The second form sets the depth before the insertion.
    CInstance* AddInstance(float x, float y, int object);
    CInstance* AddInstance(float x, float y, int depth, int object);
    // Links the instance into m_Active in ascending depth order: after the
    // last instance whose sort depth is <= its depth. Sets its sort depth.
    void InsertInstance(CInstance* instance);
    // Takes the instance out of the id map and its list and deletes it.
    void DeleteInstance(CInstance* instance);
    // Deletes every active instance marked for removal (each leaves the
    // step's pending depth and object-change queues as it is deleted).
    void RemoveMarked();
    // Moves instances whose deactivated flag changed to the other list.
    void UpdateActive();
    void ClearInstances();
    void ClearDeactiveInstances();
    // Runs the clean-up event of every persistent active instance.
    void CleanPersistent();
    // Per-step motion of the legacy backgrounds.
    void ScrollBackground();
    // Per-step motion of the layers: each layer's offset moves by its speed.
    void UpdateLayers();

    // Live tiles. AddTile appends a copy with the next tile id and returns
    // its index; FindTile gives the index of a tile id, -1 when none;
    // DeleteTile ignores an index out of range; SortTiles orders the tiles
    // by depth, highest first, keeping the order of equal depths.
    int AddTile(const RTile& tile);
    int FindTile(int id);
    void DeleteTile(int index);
    void SortTiles();
    // Tiles by depth (exact float equality). Hide and show set the visible
    // flag; delete keeps the order of the rest; shift moves by (dx, dy);
    // change gives the tiles of oldDepth the new depth without re-sorting.
    // FindTileAtDepth gives the index of the tile of that depth whose box
    // holds the point and whose centre is nearest (the earlier one on a
    // tie), -1 when none; DeleteTilesAtDepth removes every such tile. A box
    // runs from x to x + width * xscale (either way round), left and top
    // included, right and bottom excluded.
    void HideTilesDepth(float depth);
    void ShowTilesDepth(float depth);
    void DeleteTilesDepth(float depth);
    void ShiftTilesDepth(float depth, float dx, float dy);
    int FindTileAtDepth(float depth, float x, float y) const;
    void DeleteTilesAtDepth(float depth, float x, float y);
    void ChangeTilesDepth(float oldDepth, float newDepth);

    // Stored records of a template. AddInstanceToStorage and
    // AddTileToStorage return the new record's id.
    void CreateWADStorage();
    int AddInstanceToStorage(int x, int y, int object);
    int AddTileToStorage(int background, int left, int top, int width, int height, int x, int y, int depth,
                         float xscale, float yscale, uint32_t colour);
    void ClearStorageTiles();
    // Leaves the stored instances as they are (nothing asks more of it).
    void ClearStorageInstances() {}

    // Saved games. Serialise writes the room record: properties, the eight
    // backgrounds and views, the legacy tiles, the layers with their
    // background, tilemap, sprite and tile elements, then the active and the
    // deactivated instances. DeSerialise reads one into a newly constructed
    // room; false when the record is cut short or a count in it is damaged,
    // in which case the caller deletes the room. With isCurrentRoom false it
    // changes nothing outside this room (no instance id map, object lists or
    // layer runtime data), so a load can read every room before it replaces
    // the running ones.
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer, bool isCurrentRoom);

    int32_t m_LastTile = -1;         // index of the tile last found or added; a hint only
    char* m_pCaption = nullptr;      // owned copy, may be null
    int32_t m_Speed = 30;            // steps per second (older-format games pace by it)
    int32_t m_Width = 640;
    int32_t m_Height = 480;
    bool m_Persistent = false;       // the live room survives leaving it
    uint32_t m_Colour = 0xC0C0C0;
    bool m_ShowColour = true;
    CBackZV m_Backgrounds[kSlots];
    bool m_EnableViews = false;
    bool m_ClearViewBackground = false;
    bool m_ClearDisplayBuffer = false;
    CViewZV m_Views[kSlots];
    char* m_pCode = nullptr;         // creation code text (owned); the code runs only when set
    int32_t m_codeIndex = -1;        // the creation code's code index, -1 for none
    CCode* m_pCodeObject = nullptr;  // the creation code, shared by a template and its copies
    bool m_OwnsCodeObject = false;   // m_pCodeObject was made for this room alone
    bool m_PhysicsWorld = false;
    int32_t m_PhysicsGravityX = 0, m_PhysicsGravityY = 0;
    float m_PhysicsPixToMeters = 0.1f;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;  // the room's physics world (owned), null without physics
    CInstanceList m_Active;          // ascending sort depth, first to last
    CInstanceList m_Deactive;        // in order of deactivation
    std::vector<int32_t> m_pCreatedIDs;  // ids the last Assign created from stored records
    std::shared_ptr<CRoomStorage> m_pStorage;  // null: no stored records
    std::vector<RTile> m_Tiles;
    char* m_pName = nullptr;         // owned copy of the room's name
    bool m_IsDuplicate = false;      // made by Room_Duplicate: owns private stored records
    uint32_t m_LayersOffset = 0;     // file offset of the layer list, 0 when none
    CRoomLayers m_Layers;            // layer-based rooms: layers and their look-ups

private:
    // Both forms of AddInstance: depth null keeps the object's depth.
    CInstance* AddNewInstance(float x, float y, const float* depth, int object);
};

// Gives a room its own creation code: the code index and a code object for
// it (replacing an earlier one). -1 takes the creation code away.
void Room_SetCreationCode(CRoom* room, int codeIndex);

// The room the game is in, or null.
extern CRoom* Run_Room;

// The room table: templates and names by room index (null where a room is
// absent).
extern cARRAY_CLASS<CRoom*> g_RoomItems;
extern cARRAY_MEMORY<char*> g_RoomNames;

// The size of the room table.
int Room_Number();
// True when the index is in the table and holds a room.
bool Room_Exists(int index);
// The template, or null.
CRoom* Room_Data(int index);
// The room's name, or "<undefined>" when the room does not exist.
const char* Room_Name(int index);
// The first room index whose name equals name exactly; -1 when none.
int Room_Find(const char* name);

// Rooms made at run time: a default room named "__newroom<n>", a copy of a
// room (-1 when it does not exist), and a room replaced by a fresh copy of
// another (false when either is missing); the copy shares the other's
// stored instances, which are created when the room is entered.
int Room_Add();
int Room_Duplicate(int index);
bool Room_Assign(int index, int source);

// The room order: first and last entry (-1 when empty), and the neighbours
// of a room in it (-1 when there is none).
int Room_First();
int Room_Last();
int Room_Previous(int room);
int Room_Next(int room);

// Reads the ROOM chunk: one template per record. False, with the problem
// on dbg_csol, when a count, offset or text lies outside the chunk or the
// file, when two instances of a room share an id, or when in a compiled
// game a room or instance names a code index outside the game's table; the
// room table is then left empty.
bool Room_Load(uint8_t* chunk, uint32_t size, uint8_t* fileBase);

// Empties the room table (deleting its rooms); the current room becomes none.
void Room_Free();
void FINALIZE_Room_Main();

// Checks the loaded rooms against the header before the game runs: new
// instances take ids above room_maxid (the header's largest instance id),
// so a stored instance with a larger id would later share its id with one
// made at run time. False, with the problem on dbg_csol and standard error,
// when one has.
bool Room_CheckInstanceIds();

// Checks the loaded rooms before the game runs: in a compiled game every
// creation code index must name a function of the game. False, with the
// problem on dbg_csol, otherwise.
bool Room_Prepare();
