/*
 * Keeps the room order and the highest instance and tile ids. Room_LoadOrder empties the order,
 * finds its place through the version byte inside the header and copies it only after the count
 * has been checked against the header's length. A refused header therefore leaves the order empty.
 */
#include "room/room_order.h"

#include <cstring>

#include "room/room.h"

cARRAY_STRUCTURE<int32_t> g_RoomList;
int32_t room_maxid = 0;
int32_t room_maxtileid = 0;

namespace {

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

void Room_Set_maxid(int32_t id)
{
    room_maxid = id;
}

void Room_Set_maxtileid(int32_t id)
{
    room_maxtileid = id;
}

void Room_Init()
{
    FINALIZE_Room_Main();
}

uint32_t Room_OrderOffset(int headerVersion)
{
    if (headerVersion <= 7) return 36;
    if (headerVersion <= 9) return 100;
    switch (headerVersion) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 128;
    }
}

bool Room_LoadOrder(const uint8_t* header, uint32_t length, int version)
{
    (void)version;
    g_RoomList.setLength(0);
    if (header == nullptr || length < 2) return false;
    const uint32_t at = Room_OrderOffset(header[1]);
    if (length < at + 4) return false;
    const uint32_t count = ReadWord(header + at);
    // Dividing avoids overflow from a huge count: 12 bytes after it allow 3 indices.
    if (count > (length - at - 4) / 4) return false;

    g_RoomList.setLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        g_RoomList[static_cast<int32_t>(i)] = static_cast<int32_t>(ReadWord(header + at + 4 + 4 * i));
    }
    return true;
}
