#pragma once
// Rooms as the code-execution layer sees them: the current room with its
// persistence and its two instance lists, and the room table's look-ups.
#include <cstdint>

#include "value/array_class.h"

class CCode;
class CInstance;

// A room's list of instances, chained through the instances' i_next and
// i_prev links; each instance is in at most one list.
struct CInstanceList {
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;

    // Links the instance after the last one.
    void Append(CInstance* instance);
    // Unlinks the instance, which must be in this list.
    void Remove(CInstance* instance);
};

class CRoom {
public:
    CRoom() = default;
    // The room owns its instances: deleting it deletes every instance in
    // both lists, each first taken out of the instance id map.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    int32_t m_Speed = 30;         // steps per second (older-format games pace by it)
    bool m_Persistent = false;    // the live room survives leaving it
    CInstanceList m_Active;       // the active instances
    CInstanceList m_Deactive;     // the deactivated instances
    int32_t m_codeIndex = -1;     // the creation code's code index, -1 for none
    CCode* m_pCodeObject = nullptr;  // the creation code (owned), or null
};

// Gives a room its creation code: the code index and a code object for it
// (replacing an earlier one). -1 takes the creation code away.
void Room_SetCreationCode(CRoom* room, int codeIndex);

// The room the game is in, or null.
extern CRoom* Run_Room;

// The room table: templates and names by room index (null where a room is
// absent). Rooms are loaded from the game data; until that loader exists
// the table stays empty.
extern cARRAY_CLASS<CRoom*> g_RoomItems;
extern cARRAY_MEMORY<char*> g_RoomNames;

// The size of the room table.
int Room_Number();
// True when the index is in the table and holds a room.
bool Room_Exists(int index);
// The room's name, or "<undefined>" when the room does not exist.
const char* Room_Name(int index);
// The first room index whose name equals name exactly; -1 when none.
int Room_Find(const char* name);

// Empties the room table (deleting its rooms); the current room becomes none.
void FINALIZE_Room_Main();

// Prepares the loaded rooms for running. Rooms are not loaded from the game
// data yet, so there is nothing that could fail: true.
bool Room_Prepare();
