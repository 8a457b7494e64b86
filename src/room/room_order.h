#pragma once
// What the game data header gives the rooms: the room order (which room
// comes first, and which is next or previous) and the counters from which
// new instance and tile ids are drawn.
#include <cstdint>

#include "value/array_class.h"

// The room order: room indices in the order of the game, first room first.
extern cARRAY_STRUCTURE<int32_t> g_RoomList;

// The highest instance id and tile id in use; new ids are drawn above them.
extern int32_t room_maxid;
extern int32_t room_maxtileid;

void Room_Set_maxid(int32_t id);
void Room_Set_maxtileid(int32_t id);

// Empties the room table and the room order before a game data file is
// loaded; the current room becomes none.
void Room_Init();

// Where the room order starts in a header of that version (byte 1 of the
// header): each header version adds fields in front of it. The order is a
// 32-bit count at this offset followed by that many 32-bit room indices.
uint32_t Room_OrderOffset(int headerVersion);

// Copies the room order out of the game data header of `length` bytes. The
// version argument is not used: the header's own version byte places the
// order. False, with the order left empty, when the header does not hold
// the count and every index it names.
bool Room_LoadOrder(const uint8_t* header, uint32_t length, int version);
