#include "runtime/room_change.h"

int New_Room = -1;

void Command_EndGame()
{
    New_Room = -100;
}

void QXZVL_game_end()
{
    Command_EndGame();
}
