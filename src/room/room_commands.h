#pragma once
// The room-change commands of the game and its built-ins: each asks for a
// room change (config/room_change.h) that the main loop carries out at the
// end of the frame.

// Room requests: each sets New_Room (and Transition_Kind to 0), and the
// frame carries the change out at its end. A room that does not exist is a
// fatal error and ends the game (-400), as is moving before the first or
// after the last room of the room order. The transition argument is not
// used. GotoRoom answers whether the room exists.
bool Command_GotoRoom(int room, int transition);
void Command_PreviousRoom(int transition);
void Command_NextRoom(int transition);
void Command_CurrentRoom(int transition);
