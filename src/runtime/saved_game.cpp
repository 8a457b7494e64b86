#include "runtime/saved_game.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/variable_access.h"
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "data/buffer_table.h"
#include "data/load_save.h"
#include "input/input_virtual_keys.h"
#include "net/debug_output.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_order.h"
#include "config/game_header.h"
#include "config/room_change.h"
#include "runtime/run_state.h"
#include "config/run_status.h"
#include "runtime/score.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/object.h"

char* Load_GameName = nullptr;

// The running instances go, then every running room, as a load does
// before it puts the saved ones in place.
void SavedGame_DropRunningRooms()
{
    // The objects' instance lists are emptied first: each instance would
    // otherwise be searched for in them as it is deleted, a walk of the
    // whole list.
    Object_ClearAllInstanceInfo();
    if (Run_Room != nullptr) {
        // The layers' instance elements let go of the instances first.
        CLayerManager::CleanRoomLayerRuntimeData(Run_Room);
        Run_Room->ClearInstances();
        Run_Room->ClearDeactiveInstances();
    }
    CInstance::ms_ID2Instance.Clear(eDelete_Delete);
    Run_Room = nullptr;
    for (int i = 0; i < Run_Room_List.Count(); ++i) {
        CRoom* room = Run_Room_List[i];
        Run_Room_List[i] = nullptr;
        if (room == nullptr) continue;
        // The loaded cameras carry the ids the views name; the old rooms
        // must not destroy them.
        if (g_isOrvex)
            for (CViewZV& view : room->m_Views) view.m_cameraID = -1;
        delete room;
    }
}

namespace {

// The load waiting for the next step: the buffer's id and the serial of the
// buffer in that slot when it was queued (-1: none). The game may free or
// replace the buffer before the step comes; the serial tells.
int g_loadGameStateBuffer = -1;
uint32_t g_loadGameStateSerial = 0;
// The buffer the runner made for a file load, freed after the load (-1: none).
int g_loadGameStateBufferIndex = -1;
int g_saveGameVersion = kSavedGameVersion;

constexpr int kSaveFileBufferSize = 131072;
constexpr int kPathSize = 1024;

// A room made by a load that is not kept: the cameras its views name are
// the loaded ones (or still the running ones), not the room's to destroy.
void DeleteLoadedRoom(CRoom* room)
{
    for (CViewZV& view : room->m_Views) view.m_cameraID = -1;
    delete room;
}

// Items 2 to 18 of the record.
struct RunStateRecord {
    int32_t gameId = 0;
    int32_t currentRoom = -1;
    int32_t newRoom = -1;
    int32_t transition = 0;
    int32_t score = 0;
    bool scoreShow = false;
    bool scoreShowSet = false;
    std::string scoreCaption;
    int32_t lives = 0;
    bool livesShow = false;
    std::string livesCaption;
    double health = 0.0;
    bool healthShow = false;
    std::string healthCaption;
    int32_t cursorSprite = -1;
    int32_t cursorSubimage = 0;
    bool drawAutomatic = true;
};

// A whole saved game read into new objects, not yet in place. Rooms not
// handed over are deleted with it.
struct LoadedGame {
    RunStateRecord run;
    GlobalVariableRecord globals;
    std::vector<std::unique_ptr<CCamera>> cameras;
    int32_t maxId = 0;
    int32_t maxTileId = 0;
    std::vector<CRoom*> rooms;  // null where the room list had no room
    std::vector<SVirtualKeyDef> keys;

    LoadedGame() = default;
    LoadedGame(const LoadedGame&) = delete;
    LoadedGame& operator=(const LoadedGame&) = delete;
    ~LoadedGame()
    {
        for (CRoom* room : rooms)
            if (room != nullptr) DeleteLoadedRoom(room);
    }
};

const char* CaptionText(const RefString* caption)
{
    return caption != nullptr && caption->get() != nullptr ? caption->get() : "";
}

void WriteRecord(IBuffer* buffer)
{
    Record_WriteS32(buffer, kSavedGameVersion);
    Record_WriteS32(buffer, Game_Id);
    Record_WriteS32(buffer, Current_Room);
    Record_WriteS32(buffer, New_Room);
    Record_WriteS32(buffer, Transition_Kind);
    Record_WriteS32(buffer, Score);
    Record_WriteFlag(buffer, Score_ShowCaption);
    Record_WriteFlag(buffer, Score_ShowCaptionSet);
    Record_WriteString(buffer, CaptionText(Score_Caption));
    Record_WriteS32(buffer, Lives);
    Record_WriteFlag(buffer, Lives_ShowCaption);
    Record_WriteString(buffer, CaptionText(Lives_Caption));
    Record_WriteF64(buffer, Health);
    Record_WriteFlag(buffer, Health_ShowCaption);
    Record_WriteString(buffer, CaptionText(Health_Caption));
    Record_WriteS32(buffer, Cursor_Sprite);
    Record_WriteS32(buffer, Cursor_Subimage);
    Record_WriteFlag(buffer, Draw_Automatic);
    Variable_Global_Serialise(buffer);
    g_CM.Serialize(buffer);
    const int rooms = Run_Room_List.Count();
    Record_WriteS32(buffer, rooms);
    Record_WriteS32(buffer, room_maxid);
    Record_WriteS32(buffer, room_maxtileid);
    for (int i = 0; i < rooms; ++i) {
        CRoom* room = Run_Room_List[i];
        Record_WriteFlag(buffer, room != nullptr);
        if (room != nullptr) room->Serialise(buffer);
    }
    VirtualKeys_Serialise(buffer);
}

bool ReadRunState(IBuffer* buffer, RunStateRecord* run)
{
    return Record_ReadS32(buffer, &run->gameId) && Record_ReadS32(buffer, &run->currentRoom) &&
           Record_ReadS32(buffer, &run->newRoom) && Record_ReadS32(buffer, &run->transition) &&
           Record_ReadS32(buffer, &run->score) && Record_ReadFlag(buffer, &run->scoreShow) &&
           Record_ReadFlag(buffer, &run->scoreShowSet) && Record_ReadString(buffer, &run->scoreCaption) &&
           Record_ReadS32(buffer, &run->lives) && Record_ReadFlag(buffer, &run->livesShow) &&
           Record_ReadString(buffer, &run->livesCaption) && Record_ReadF64(buffer, &run->health) &&
           Record_ReadFlag(buffer, &run->healthShow) && Record_ReadString(buffer, &run->healthCaption) &&
           Record_ReadS32(buffer, &run->cursorSprite) && Record_ReadS32(buffer, &run->cursorSubimage) &&
           Record_ReadFlag(buffer, &run->drawAutomatic);
}

// Reads the whole record; false, with the reason on stderr, when any of it
// is cut short, damaged or not this game's. Nothing running changes.
bool ReadRecord(IBuffer* buffer, LoadedGame* game)
{
    int32_t version = 0;
    if (!Record_ReadS32(buffer, &version)) {
        std::fprintf(stderr, "Saved game: the record is empty; nothing was loaded.\n");
        return false;
    }
    g_saveGameVersion = version;
    if (version != kSavedGameVersion) {
        std::fprintf(stderr, "Saved game: version %d is not the version this runner reads (%d); nothing was loaded.\n",
                     version, kSavedGameVersion);
        return false;
    }
    if (!ReadRunState(buffer, &game->run)) {
        std::fprintf(stderr, "Saved game: the run state is cut short; nothing was loaded.\n");
        return false;
    }
    if (game->run.gameId != Game_Id) {
        std::fprintf(stderr, "Saved game: it was made by another game (id %d, this game is %d); nothing was loaded.\n",
                     game->run.gameId, Game_Id);
        return false;
    }
    if (!Variable_Global_ReadRecord(buffer, &game->globals)) return false;
    if (!CCameraManager::ReadCameras(buffer, &game->cameras)) return false;

    // Each room entry is at least its presence flag.
    int32_t rooms = 0;
    if (!Record_ReadCount(buffer, &rooms, 4) || !Record_ReadS32(buffer, &game->maxId) ||
        !Record_ReadS32(buffer, &game->maxTileId)) {
        std::fprintf(stderr, "Saved game: the room list is damaged; nothing was loaded.\n");
        return false;
    }
    game->rooms.assign(static_cast<size_t>(rooms), nullptr);
    for (int32_t i = 0; i < rooms; ++i) {
        bool present = false;
        if (!Record_ReadFlag(buffer, &present)) {
            std::fprintf(stderr, "Saved game: the room list is cut short; nothing was loaded.\n");
            return false;
        }
        if (!present) continue;
        auto* room = new CRoom();
        game->rooms[static_cast<size_t>(i)] = room;
        if (!room->DeSerialise(buffer, false)) {
            std::fprintf(stderr, "Saved game: room %d is cut short or damaged; nothing was loaded.\n", i);
            return false;
        }
    }
    const int32_t current = game->run.currentRoom;
    if (current < 0 || current >= rooms || game->rooms[static_cast<size_t>(current)] == nullptr) {
        std::fprintf(stderr, "Saved game: the current room %d has no room record; nothing was loaded.\n", current);
        return false;
    }
    // The pending change is none, one of the game-wide ones, or a room the
    // list holds (saved, or still to be made from the game's rooms).
    const int32_t next = game->run.newRoom;
    const bool gameWide = next == -1 || next == -100 || next == -200 || next == -300 || next == -400;
    const bool room = next >= 0 && next < rooms &&
                      (game->rooms[static_cast<size_t>(next)] != nullptr || Room_Exists(next));
    if (!gameWide && !room) {
        std::fprintf(stderr, "Saved game: the next room %d is no room of the game; nothing was loaded.\n", next);
        return false;
    }
    if (!VirtualKeys_ReadRecord(buffer, &game->keys)) return false;
    return true;
}

// A caption is saved as its text, and no caption as the empty text; both
// come back as no caption.
void ReplaceCaption(RefString** caption, const std::string& text)
{
    if (*caption != nullptr) (*caption)->dec();
    *caption = text.empty() ? nullptr : RefString::assign(text.c_str());
}

// The current room's instances enter their objects' lists (the active
// ones), the id map and the collision tree; the other rooms' wait in their
// lists until the room is entered again, as those of a room left behind do.
void EnterInstances(CRoom* room)
{
    for (CInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        const bool active = list == &room->m_Active;
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (active && instance->i_object != nullptr) instance->i_object->AddInstance(instance);
            const auto key = static_cast<uint32_t>(instance->i_id);
            if (CInstance::ms_ID2Instance.Find(key) == nullptr) CInstance::ms_ID2Instance.Insert(key, instance);
            if (active) CollisionInsert(instance);
        }
    }
}

// Puts a loaded game in place of the running one.
void ApplyRecord(LoadedGame* game)
{
    const RunStateRecord& run = game->run;
    Current_Room = run.currentRoom;
    New_Room = run.newRoom;
    Transition_Kind = run.transition;
    Score = run.score;
    Score_ShowCaption = run.scoreShow;
    Score_ShowCaptionSet = run.scoreShowSet;
    ReplaceCaption(&Score_Caption, run.scoreCaption);
    Lives = run.lives;
    Lives_ShowCaption = run.livesShow;
    ReplaceCaption(&Lives_Caption, run.livesCaption);
    Health = run.health;
    Health_ShowCaption = run.healthShow;
    ReplaceCaption(&Health_Caption, run.healthCaption);
    Cursor_Sprite = run.cursorSprite;
    Cursor_Subimage = run.cursorSubimage;
    Draw_Automatic = run.drawAutomatic;
    Variable_Global_ApplyRecord(&game->globals);
    g_CM.ReplaceCameras(&game->cameras);

    SavedGame_DropRunningRooms();
    const int rooms = static_cast<int>(game->rooms.size());
    Run_Room_List.setLength(0);
    Run_Room_List.setLength(rooms);
    for (int i = 0; i < rooms; ++i) {
        Run_Room_List[i] = game->rooms[static_cast<size_t>(i)];
        game->rooms[static_cast<size_t>(i)] = nullptr;
    }
    room_maxid = game->maxId;
    room_maxtileid = game->maxTileId;

    Run_Room = Run_Room_List[Current_Room];
    Draw_Room_SetSize();
    EnterInstances(Run_Room);
    // The restored elements get their runtime data, and every instance goes
    // on its layer (the record keeps no instance elements).
    CLayerManager::BuildRoomLayerRuntimeData(Run_Room);
    VirtualKeys_ApplyRecord(game->keys);
}

void FreeFileBuffer()
{
    if (g_loadGameStateBufferIndex == -1) return;
    FreeIBuffer(g_loadGameStateBufferIndex);
    g_loadGameStateBufferIndex = -1;
}

// Layer-based games that are not debug builds mark saves and queued loads
// on the debugger's timeline.
void TagSaveLoad(const char* text)
{
    if (g_isOrvex && g_DebugBuild == 0) Debug_AddTag(eTagName_SaveLoad, "%s", text);
}

void Queue(int buffer)
{
    g_loadGameStateBuffer = buffer;
    g_loadGameStateSerial = GetIBufferSerial(buffer);
}

}  // namespace

bool Command_SaveGame(int buffer)
{
    IBuffer* target = GetIBuffer(buffer);
    if (target == nullptr) return false;
    WriteRecord(target);
    TagSaveLoad("Save game");
    return true;
}

bool Command_SaveGame(const char* name)
{
    if (name == nullptr) return false;
    const int id = CreateBuffer(kSaveFileBufferSize, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr) return false;
    WriteRecord(buffer);
    const bool written = LoadSave::WriteFile(name, buffer->Data(), buffer->Tell());
    FreeIBuffer(id);
    if (!written) std::fprintf(stderr, "Saved game: \"%s\" could not be written to the save area.\n", name);
    return written;
}

bool Command_LoadGame(int buffer)
{
    if (g_loadGameStateBufferIndex != -1) {
        dbg_csol->Output("%s", "WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (GetIBuffer(buffer) == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", buffer);
        return false;
    }
    Queue(buffer);
    TagSaveLoad("Load game");
    return true;
}

bool Command_LoadGame(const char* name)
{
    if (name == nullptr) {
        dbg_csol->Output("%s", "WARNING: Game load failed, null filename passed\n");
        return false;
    }
    char path[kPathSize] = {};
    uint8_t* data = nullptr;
    int length = 0;
    if (LoadSave::SaveFileExists(name)) {
        LoadSave::_GetSaveFileName(path, kPathSize, name);
        data = LoadSave::ReadSaveFile(name, &length);
    } else if (LoadSave::BundleFileExists(name)) {
        LoadSave::_GetBundleFileName(path, kPathSize, name);
        data = LoadSave::ReadBundleFile(name, &length);
    }
    if (data == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, %s not found\n", path);
        return false;
    }
    const int id = CreateBuffer(length > 0 ? length : 1, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(id);
    if (buffer != nullptr && length > 0) std::memcpy(buffer->Data(), data, static_cast<size_t>(length));
    MemoryManager::Free(data);
    if (buffer == nullptr) return false;
    if (g_loadGameStateBufferIndex != -1) {
        dbg_csol->Output("%s", "WARNING: Load game being ignored due to load game already queued\n");
        FreeIBuffer(id);
        return false;
    }
    Queue(id);
    g_loadGameStateBufferIndex = id;
    TagSaveLoad("Load game");
    return true;
}

bool Check_LoadGameState()
{
    if (g_loadGameStateBuffer == -1) return false;
    const int id = g_loadGameStateBuffer;
    const uint32_t serial = g_loadGameStateSerial;
    g_loadGameStateBuffer = -1;
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr || GetIBufferSerial(id) != serial) {
        std::fprintf(stderr, "Saved game: buffer %d was freed before the load; nothing was loaded.\n", id);
        FreeFileBuffer();
        return false;
    }
    LoadedGame game;
    const bool read = ReadRecord(buffer, &game);
    if (read) ApplyRecord(&game);
    FreeFileBuffer();
    return read;
}

int Get_SaveGameVersion()
{
    return g_saveGameVersion;
}
