#include "runtime/run_state.h"
#include "runtime/builtins_global_vars.h"
#include "runtime/score_state.h"

#include <memory>

#include "code/code.h"
#include "room/room.h"
#include "room/room_order.h"
#include "runtime/game_load.h"
#include "runtime/instance.h"
#include "runtime/io_clear.h"
#include "runtime/llvm_handover.h"
#include "runtime/room_change.h"
#include "runtime/run_config.h"
#include "value/console.h"
#include "value/memory_manager.h"

bool Run_Running = false;
bool Run_Paused = false;
bool Draw_Automatic = true;

int Run_FirstRoom()
{
    if (g_RoomList.Count() == 0) return -1;
    const int room = g_RoomList[0];
    return Room_Exists(room) ? room : -1;
}

namespace {

// Runs a room's creation code with a free-standing instance as self and
// other, as room creation code has no instance of its own.
void RunRoomCreationCode(CRoom* room)
{
    if (room->m_pCodeObject == nullptr) return;
    auto self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    RValue result;
    SET_Undefined(&result);
    Code_Execute(self.get(), self.get(), room->m_pCodeObject, &result, 0);
    FREE_RValue(&result);
}

// Enters a room. Rooms are not copied into live rooms yet, nor do they hold
// instances: the room template itself becomes the running room, and only
// its creation code runs.
void StartRoom(int index, bool first)
{
    New_Room = -1;
    if (first) IO_Clear();
    CRoom* room = g_RoomItems.Get(index);
    Run_Room = room;
    if (room == nullptr) return;
    RunRoomCreationCode(room);
    // -headless with its exit request: the run ends here, normally.
    if (g_fExitAfterFirstRoomCreationCode) Run_Running = false;
}

}  // namespace

void StartGame()
{
    const int room = Run_FirstRoom();
    if (room < 0) return;
    New_Room = room;
    StartRoom(room, true);
    if (New_Room >= 0) SwitchRoom(New_Room);
}

// Entering rooms is not written yet: the request is dropped (and said so),
// so that the frame loop does not meet it again every frame.
void SwitchRoom(int room)
{
    New_Room = -1;
    rel_csol->Output("Rooms cannot be entered yet: the switch to room %d is dropped\n", room);
}

// No room is ever entered yet, so there is none to leave.
void Run_EndGame() {}

void LoadGame()
{
    New_Room = -1;
    IO_Clear();
    rel_csol->Output("%s", "Saved games cannot be loaded yet: the request is dropped\n");
}

void INITIALIZE_Run_Global()
{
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
}
