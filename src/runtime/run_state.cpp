#include "runtime/run_state.h"
#include "config/run_status.h"
#include "runtime/score.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code/extension.h"
#include "audio/audio_engine.h"
#include "draw/draw_color.h"
#include "draw/particles.h"
#include "draw/text_layout.h"
#include "object/gc_collect.h"
#include "render/render_states.h"
#include "world/instance_change.h"
#include "world/object.h"
#include "value/array_class.h"
#include "value/rvalue.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "config/save_paths.h"
#include "runtime/game_step.h"
#include "input/input.h"
#include "input/input_virtual_keys.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "code/llvm_handover.h"
#include "config/room_change.h"
#include "config/run_config.h"
#include "runtime/saved_game.h"
#include "value/console.h"
#include "value/memory_manager.h"

bool Draw_Automatic = true;

cARRAY_CLASS<CRoom*> Run_Room_List;
cARRAY_CLASS_NO_DELETE<CInstance*> persinst;
int persnumb = 0;
uint32_t g_InitialDrawColor = 0xFF000000;

int Run_FirstRoom()
{
    const int room = Room_First();
    return Room_Exists(room) ? room : -1;
}

namespace {

constexpr int kOtherGameStart = 2;
constexpr int kOtherGameEnd = 3;
constexpr int kOtherRoomStart = 4;
constexpr int kOtherRoomEnd = 5;

void RemoveMarked()
{
    if (Run_Room != nullptr) Run_Room->RemoveMarked();
}

// Deletes the persistent instance copies still held (none are kept between
// a room's end and the next room's start, except when the game ended).
void FreeCarriedInstances()
{
    for (int i = 0; i < persinst.Count(); ++i) {
        delete persinst[i];
        persinst[i] = nullptr;
    }
    persinst.setLength(0);
    persnumb = 0;
}

// Runs code with self and other both `self`.
void RunCode(CInstance* self, CCode* code)
{
    RValue result;
    SET_Undefined(&result);
    Code_Execute(self, self, code, &result, 0);
    FREE_RValue(&result);
}

// Runs a room's creation code with a free-standing instance as self and
// other: room creation code has no instance of its own. (The global object
// is no instance, so it cannot stand in for one even with the collector on.)
void RunRoomCreationCode(CRoom* room)
{
    if (room == nullptr || room->m_pCode == nullptr || room->m_pCodeObject == nullptr) return;
    auto self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    RunCode(self.get(), room->m_pCodeObject);
}

// Places the persistent instances carried from the room left before: an
// instance with the same id already in the room takes over the carried
// state; otherwise the carried instance's state enters the room as a new
// instance. Either way its creation events do not run again.
void PlaceCarriedInstances(CRoom* room)
{
    for (int i = 0; i < persnumb && i < persinst.Count(); ++i) {
        CInstance* carried = persinst[i];
        if (carried == nullptr) continue;
        CInstance* found = nullptr;
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (instance->i_id == carried->i_id) {
                found = instance;
                break;
            }
        }
        if (found != nullptr) {
            const int32_t layer = found->i_layer;  // it stays on the layer this room gave it
            found->Assign(carried, true);
            found->i_layer = layer;
            found->i_carriedover = 1;
        } else {
            auto* placed = new CInstance(carried->i_x, carried->i_y, carried->i_id, carried->i_objindex, false);
            placed->i_depth = carried->i_depth;
            placed->Assign(carried, true);
            room->InsertInstance(placed);  // owned by the room from here
            CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(placed->i_id), placed);
            CLayerManager::AddInstance(room, placed);
            CollisionInsert(placed);
            placed->i_carriedover = 1;
        }
        delete carried;
        persinst[i] = nullptr;
    }
    persinst.setLength(0);
    persnumb = 0;
}

// The creation events of the instances the room copy made: pre-create,
// its pre-create code, create, its creation code. Carried instances and
// instances already destroyed get none.
void RunCreationEvents(CRoom* room)
{
    const std::vector<int32_t> ids = std::move(room->m_pCreatedIDs);
    room->m_pCreatedIDs.clear();
    for (int32_t id : ids) {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
        if (instance == nullptr) continue;
        if (instance->i_carriedover) {
            instance->i_carriedover = 0;
            continue;
        }
        if (instance->i_marked) continue;
        Perform_Event_Object(instance, instance, instance->i_objindex, EVENT_PRE_CREATE, 0);
        if (instance->i_precreatecode != nullptr) RunCode(instance, instance->i_precreatecode);
        Perform_Event_Object(instance, instance, instance->i_objindex, EVENT_CREATE, 0);
        if (instance->i_creationcode != nullptr) RunCode(instance, instance->i_creationcode);
        instance->i_created = 1;
    }
}

}  // namespace

void StartRoom(int index, bool first)
{
    New_Room = -1;
    if (first) IO_Clear();
    // Effect particles never cross a room change.
    Effect_Clear();
    if (index < 0) return;
    if (index >= Run_Room_List.Count()) {
        const int old = Run_Room_List.Count();
        Run_Room_List.setLength(index + 1);
        for (int i = old; i <= index; ++i) Run_Room_List[i] = nullptr;
    }

    Current_Room = index;
    CRoom* room = Run_Room_List[index];
    const bool revisit = room != nullptr;
    if (revisit) {
        // The instances kept with the room come back into their objects'
        // lists and the id map.
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (instance->i_object != nullptr) instance->i_object->AddInstance(instance);
            CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(instance->i_id), instance);
            CollisionInsert(instance);
        }
    } else {
        room = new CRoom();  // owned by Run_Room_List
        Run_Room_List[index] = room;
        room->Assign(Room_Data(index), true);
    }
    Run_Room = room;
    CLayerManager::BuildRoomLayerRuntimeData(room);
    ParticleSystem_AddAllToLayers();
    // Camera scripts of layer-format games run on the manager's instance.
    if (g_isOrvex) g_CM.StartRoom();
    Draw_Room_SetSize();

    PlaceCarriedInstances(room);
    if (!revisit) RunCreationEvents(room);
    RemoveMarked();
    persnumb = 0;

    if (first) {
        Perform_Event_All(EVENT_OTHER, kOtherGameStart);
        RemoveMarked();
    }

    if (!revisit) {
        RunRoomCreationCode(room);
        // -headless: the run ends right after the first room's creation
        // code, as a normal end.
        if (g_fExitAfterFirstRoomCreationCode) {
            Run_Running = false;
            return;
        }
    }

    Perform_Event_All(EVENT_OTHER, kOtherRoomStart);
    RemoveMarked();
}

void EndRoom(bool gameEnding)
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;

    room->RemoveMarked();
    // Room changes asked for by the end events are dropped.
    const int pending = New_Room;
    New_Room = -1;
    Perform_Event_All(EVENT_OTHER, kOtherRoomEnd);
    room->RemoveMarked();
    if (gameEnding) {
        room->CleanPersistent();
        Perform_Event_All(EVENT_OTHER, kOtherGameEnd);
        room->RemoveMarked();
    }
    New_Room = pending;
    ParticleSystem_RemoveAllFromLayers();
    DeleteAllVirtualKeys();
    // The end events queued their depth and object changes against this
    // room; they are applied while it is still the current room. Left in
    // the queues, the next room's step would unlink a kept instance from the
    // wrong room's list and insert it into that room.
    ChangeInstanceTypes();
    ChangeInstanceDepths();

    // Persistent instances travel as copies; the originals leave with the
    // room's marked instances.
    FreeCarriedInstances();
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
        if (!instance->i_persistent || instance->i_marked || instance->i_deactivated) continue;
        auto* copy = new CInstance(instance->i_x, instance->i_y, instance->i_id, instance->i_objindex, false);
        copy->Assign(instance, false);
        persinst.setLength(persnumb + 1);
        persinst[persnumb++] = copy;  // owned by persinst until the next room places it
        instance->i_marked = 1;
        ++CInstance::ms_markedCount;
    }
    room->RemoveMarked();
    CLayerManager::CleanRoomLayerRuntimeData(room);

    if (room->m_Persistent && !gameEnding) {
        // The room keeps its instances for the next visit, unregistered.
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (instance->i_marked || instance->i_deactivated || instance->i_persistent) continue;
            if (instance->i_object != nullptr) instance->i_object->RemoveInstance(instance);
            CollisionRemove(instance);  // kept out of the tree the next room searches
            if (CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(instance->i_id)) == instance)
                CInstance::ms_ID2Instance.Delete(static_cast<uint32_t>(instance->i_id), eDelete_Leave);
        }
    } else {
        for (int i = 0; i < Run_Room_List.Count(); ++i) {
            if (Run_Room_List[i] == room) Run_Room_List[i] = nullptr;
        }
        delete room;
    }
    if (g_isOrvex) g_CM.EndRoom();
    Run_Room = nullptr;
    g_InstanceActivateDeactive.setLength(0);
}

void StartGame()
{
    // Network events raised from here on reach the instances, also those
    // raised before the first step polls the sockets.
    GameStep_InstallNetworkEvent();
    // A layer-based game starts (and restarts) with its own draw colour; the
    // draw alpha follows the colour's alpha byte, as the two always agree.
    if (g_isOrvex) {
        Draw_Color = g_InitialDrawColor;
        Draw_Alpha = static_cast<int32_t>(g_InitialDrawColor >> 24);
    }
    Create_Object_Lists();
    Score = 0;
    Lives = -1;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Transition_Kind = 0;
    // A package's initialisation that cannot run has reported the error
    // and ended the game: no room starts.
    if (!Extension_Initialize()) return;

    const int rooms = Room_Number();
    Run_Room_List.setLength(0);
    Run_Room_List.setLength(rooms);
    for (int i = 0; i < rooms; ++i) Run_Room_List[i] = nullptr;
    FreeCarriedInstances();

    if (g_bWaitForDebuggerConnect) return;
    const int room = Run_FirstRoom();
    if (room < 0) return;
    New_Room = room;
    StartRoom(room, true);
    if (New_Room >= 0) SwitchRoom(New_Room);
}

void SwitchRoom(int room)
{
    EndRoom(false);
    StartRoom(room, false);
}

void Run_EndGame()
{
    EndRoom(true);
    // The copies of persistent rooms still hold their instances.
    Run_Room_List.setLength(0);
    Run_Room = nullptr;
    Current_Room = -1;
    FreeCarriedInstances();
    // A finalisation that cannot run has reported the error; the rest of
    // the ending is skipped.
    if (!Extension_Finalize()) return;
    // What the ended game set must not carry into the next one: its sounds,
    // its text state and drawing colour, and its render states.
    Audio_StopAll(true);
    GR_Text_ResetToDefault();
    g_States.Reset();
    // Every room is gone: a full collection frees what the game left.
    MarkAndSweep(nullptr);
}

void LoadGame()
{
    New_Room = -1;
    IO_Clear();
    Command_LoadGame(Load_GameName);
}

void INITIALIZE_Run_Global()
{
    Current_Room = -1;
    Transition_Kind = 0;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Run_Running = false;
    Run_Paused = false;
    Draw_Automatic = true;
    Run_ScoreState_Init();
}

void FINALIZE_Run_Global()
{
    LLVM_FreeGlobalObject();
    Run_ScoreState_Free();
    FreeWorkingDirectory();
    MemoryManager::Free(g_pGameName);
    g_pGameName = nullptr;
    MemoryManager::Free(Load_GameName);
    Load_GameName = nullptr;
}
