#include "room/room.h"
#include "room/room_order.h"

#include <cstring>

#include "code/code.h"
#include "runtime/instance.h"

CRoom* Run_Room = nullptr;
cARRAY_CLASS<CRoom*> g_RoomItems;
cARRAY_MEMORY<char*> g_RoomNames;

void CInstanceList::Append(CInstance* instance)
{
    instance->i_next = nullptr;
    instance->i_prev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->i_next = instance;
    else
        m_pFirst = instance;
    m_pLast = instance;
    ++m_Count;
}

void CInstanceList::Remove(CInstance* instance)
{
    if (instance->i_prev != nullptr)
        instance->i_prev->i_next = instance->i_next;
    else
        m_pFirst = instance->i_next;
    if (instance->i_next != nullptr)
        instance->i_next->i_prev = instance->i_prev;
    else
        m_pLast = instance->i_prev;
    instance->i_next = nullptr;
    instance->i_prev = nullptr;
    --m_Count;
}

namespace {

void DeleteInstances(CInstanceList& list)
{
    while (CInstance* instance = list.m_pFirst) {
        list.Remove(instance);
        if (CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(instance->i_id)) == instance)
            CInstance::ms_ID2Instance.Delete(static_cast<uint32_t>(instance->i_id), eDelete_Leave);
        delete instance;
    }
}

}  // namespace

CRoom::~CRoom()
{
    if (Run_Room == this) Run_Room = nullptr;
    DeleteInstances(m_Active);
    DeleteInstances(m_Deactive);
    delete m_pCodeObject;
}

void Room_SetCreationCode(CRoom* room, int codeIndex)
{
    if (room == nullptr) return;
    delete room->m_pCodeObject;
    room->m_pCodeObject = nullptr;
    room->m_codeIndex = codeIndex >= 0 ? codeIndex : -1;
    if (codeIndex >= 0) room->m_pCodeObject = new CCode(codeIndex, false);  // owned by the room
}

int Room_Number()
{
    return g_RoomItems.Count();
}

bool Room_Exists(int index)
{
    return g_RoomItems.Get(index) != nullptr;
}

const char* Room_Name(int index)
{
    if (!Room_Exists(index)) return "<undefined>";
    const char* name = index < g_RoomNames.Count() ? g_RoomNames[index] : nullptr;
    return name != nullptr ? name : "";
}

int Room_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < g_RoomNames.Count(); ++i) {
        if (Room_Exists(i) && g_RoomNames[i] != nullptr && std::strcmp(g_RoomNames[i], name) == 0) return i;
    }
    return -1;
}

void FINALIZE_Room_Main()
{
    Run_Room = nullptr;
    g_RoomItems.setLength(0);
    g_RoomNames.setLength(0);
    g_RoomList.setLength(0);
}

bool Room_Prepare()
{
    return true;
}
