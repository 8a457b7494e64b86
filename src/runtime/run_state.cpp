#include "runtime/run_state.h"

#include "room/room.h"
#include "room/room_order.h"
#include "runtime/game_load.h"
#include "runtime/io_clear.h"
#include "runtime/room_change.h"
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

// Entering rooms is not written yet: a game starts without a room.
void StartGame() {}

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
}

void FINALIZE_Run_Global()
{
    MemoryManager::Free(g_pGameName);
    g_pGameName = nullptr;
}
