/*
 * Turns room requests into a value of New_Room. The relative commands stop with -400 at either end
 * of the room order and otherwise pass the neighbour's number to Command_GotoRoom.
 */
#include "room/room_commands.h"

#include <string>

#include "code/error.h"
#include "config/room_change.h"
#include "room/room.h"

bool Command_GotoRoom(int room, int /*transition*/)
{
    // Set before the check, so New_Room still holds the requested number while the error is shown;
    // -400 replaces it afterwards.
    New_Room = room;
    Transition_Kind = 0;
    if (Room_Exists(room)) return true;
    const std::string message = "Unexisting room number: " + std::to_string(room);
    Error_Show_Action(message.c_str(), true);
    New_Room = -400;
    return false;
}

void Command_PreviousRoom(int transition)
{
    if (Current_Room == Room_First()) {
        Error_Show_Action("Moving to previous room before the first room.", true);
        New_Room = -400;
        return;
    }
    Command_GotoRoom(Room_Previous(Current_Room), transition);
}

void Command_NextRoom(int transition)
{
    if (Current_Room == Room_Last()) {
        Error_Show_Action("Moving to next room after the last room.", true);
        New_Room = -400;
        return;
    }
    Command_GotoRoom(Room_Next(Current_Room), transition);
}

void Command_CurrentRoom(int transition)
{
    Command_GotoRoom(Current_Room, transition);
}
