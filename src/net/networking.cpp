#include "net/networking.h"

#include <vector>

#include "data/ds_services.h"
#include "net/async_queue.h"
#include "net/network_socket.h"
#include "net/reliable_udp.h"

yySocketSlot g_SocketPool[kMaxSockets];
int g_NetworkEventMap = -1;

namespace {

NetworkEventRaise g_raise = nullptr;

// While a poll runs, the game's event code may destroy the very socket or
// server being read; they are closed at once but deleted when the poll ends.
int g_pollDepth = 0;
std::vector<qxSocket*> g_deadSockets;
std::vector<qxServer*> g_deadServers;

void DeleteDead()
{
    if (g_pollDepth > 0) return;
    for (qxSocket* socket : g_deadSockets) delete socket;
    for (qxServer* server : g_deadServers) delete server;
    g_deadSockets.clear();
    g_deadServers.clear();
}

void InitNetworkEvent()
{
    if (g_NetworkEventMap < 0) g_NetworkEventMap = dsMapCreate();
    else dsMapClear(g_NetworkEventMap);
}

void Dispatch(bool asynchronous)
{
    const int saved = g_HTTP_AsyncLoad;
    g_HTTP_AsyncLoad = g_NetworkEventMap;
    if (g_raise != nullptr) g_raise(asynchronous);
    g_HTTP_AsyncLoad = saved;
}

// The address and port the events of types 3 and 4 report for a slot.
const qxSocket* SlotSocket(int id)
{
    if (id < 0 || id >= kMaxSockets || !g_SocketPool[id].used) return nullptr;
    if (g_SocketPool[id].server != nullptr) return g_SocketPool[id].server->m_pListen;
    return g_SocketPool[id].socket;
}

void AddPeer(int id)
{
    const qxSocket* socket = SlotSocket(id);
    dsMapAddString(g_NetworkEventMap, "ip", socket != nullptr ? socket->m_peerAddress : "");
    dsMapAddDouble(g_NetworkEventMap, "port", socket != nullptr ? socket->m_peerPort : 0);
}

}  // namespace

void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, const char* ip, bool connected)
{
    InitNetworkEvent();
    dsMapAddDouble(g_NetworkEventMap, "type", connected ? 1 : 2);
    dsMapAddDouble(g_NetworkEventMap, "id", serverId);
    dsMapAddDouble(g_NetworkEventMap, "socket", socketId);
    dsMapAddDouble(g_NetworkEventMap, "port", port);
    dsMapAddString(g_NetworkEventMap, "ip", ip);
    Dispatch(false);
}

void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded)
{
    InitNetworkEvent();
    dsMapAddDouble(g_NetworkEventMap, "type", 4);
    dsMapAddDouble(g_NetworkEventMap, "socket", socketId);
    dsMapAddDouble(g_NetworkEventMap, "id", socketId);
    dsMapAddDouble(g_NetworkEventMap, "succeeded", succeeded ? 1 : 0);
    AddPeer(socketId);
    Dispatch(false);
}

void ThrowNetworkEvent(int socketId, int bufferId, int size)
{
    InitNetworkEvent();
    dsMapAddDouble(g_NetworkEventMap, "type", 3);
    dsMapAddDouble(g_NetworkEventMap, "id", socketId);
    dsMapAddDouble(g_NetworkEventMap, "buffer", bufferId);
    dsMapAddDouble(g_NetworkEventMap, "size", size);
    AddPeer(socketId);
    Dispatch(true);
}

int AllocSocket()
{
    for (int i = 0; i < kMaxSockets; ++i) {
        if (g_SocketPool[i].used) continue;
        g_SocketPool[i] = yySocketSlot{};
        g_SocketPool[i].used = true;
        return i;
    }
    return -1;
}

int GetSocketIndex(const qxSocket* socket)
{
    for (int i = 0; i < kMaxSockets; ++i)
        if (g_SocketPool[i].used && g_SocketPool[i].socket == socket) return i;
    return -1;
}

void FreeSocket(int id)
{
    if (id < 0 || id >= kMaxSockets || !g_SocketPool[id].used) return;
    yySocketSlot& slot = g_SocketPool[id];
    slot.used = false;
    slot.serverClient = false;
    if (slot.server != nullptr) {
        // Its accepted clients stay open as sockets of their own.
        for (auto& other : g_SocketPool) {
            if (other.serverClient && other.socket != nullptr && slot.server->DeleteSocket(other.socket))
                other.serverClient = false;
        }
        if (g_pollDepth > 0) {
            slot.server->m_pListen->Close();
            g_deadServers.push_back(slot.server);
        } else {
            delete slot.server;
        }
    } else if (slot.socket != nullptr) {
        for (auto& other : g_SocketPool)
            if (other.used && other.server != nullptr) other.server->DeleteSocket(slot.socket);
        slot.socket->Close();
        slot.socket->m_state = 3;
        if (g_pollDepth > 0) {
            slot.socket->m_dropped = true;  // ends a read in progress
            g_deadSockets.push_back(slot.socket);
        } else {
            delete slot.socket;
        }
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

void PollServersOnly()
{
    ++g_pollDepth;
    for (auto& slot : g_SocketPool)
        if (slot.used && slot.server != nullptr) slot.server->Process();
    --g_pollDepth;
    DeleteDead();
}

void SetNetworkEventRaise(NetworkEventRaise raise)
{
    g_raise = raise;
}

void ProcessNetworking(NetworkEventRaise raise)
{
    g_raise = raise;
    ++g_pollDepth;
    for (int i = 0; i < kMaxSockets; ++i) {
        yySocketSlot& slot = g_SocketPool[i];
        if (!slot.used) continue;
        if (slot.socket != nullptr) slot.socket->Process();
        if (!slot.used) continue;
        if (slot.server != nullptr) {
            slot.server->Process();
            continue;
        }
        qxSocket* socket = slot.socket;
        if (socket == nullptr || socket->m_pBuffer == nullptr || slot.serverClient || socket->m_connecting ||
            socket->m_handshaking || socket->m_descriptor < 0)
            continue;
        if (SocketTypeIsStream(socket->m_type)) {
            if (!socket->ReadAndProcessDataStream(nullptr) && socket->m_dropped) {
                // A peer past the frame limit is cut off; the socket stays in
                // its slot, closed, until the game destroys it.
                socket->Close();
                socket->m_state = 3;
            }
        } else {
            socket->ProcessUDP();
        }
    }
    RelyTick();
    --g_pollDepth;
    DeleteDead();
}

void QuitNetworkingFunctions()
{
    for (int i = 0; i < kMaxSockets; ++i) FreeSocket(i);
    DeleteDead();
    RelyClear();
}
