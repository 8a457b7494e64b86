/*
 * Requests are only stored in New_Room, so a later one replaces an earlier one.
 */
#include "config/room_change.h"

int New_Room = -1;
int Current_Room = -1;
int Transition_Kind = 0;

void Command_EndGame()
{
    New_Room = -100;
}

void QXZVL_game_end()
{
    Command_EndGame();
}

void Command_RestartGame()
{
    New_Room = -200;
}
