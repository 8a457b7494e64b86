#pragma once
// Networking: the socket table, the per-step poll, the network event and
// the network built-ins.
#include <cstdint>

class qxSocket;
class qxServer;

constexpr int kMaxSockets = 64;
// The asynchronous networking event: other event 68.
constexpr int kNetworkEventNumber = 68;

struct yySocketSlot {
    bool used = false;
    bool serverClient = false;  // accepted by a server, read by it
    qxSocket* socket = nullptr;
    qxServer* server = nullptr;
};
extern yySocketSlot g_SocketPool[kMaxSockets];

// Runs the network event on every instance that has it: asynchronous is
// true for data events (they skip the event gate).
using NetworkEventRaise = void (*)(bool asynchronous);

// Installs the code that runs the network event on the game's instances.
// The game installs it when it starts, so an event raised before its
// first poll (a blocking connect in a creation event answered by a server
// of the same game) reaches the instances too.
void SetNetworkEventRaise(NetworkEventRaise raise);

// Registers the network built-ins and clears the table.
void InitNetworkingFunctions();
// Closes every socket and server at the end of a game.
void QuitNetworkingFunctions();
// The per-step poll of every slot; events run through raise, which is
// installed as by SetNetworkEventRaise.
void ProcessNetworking(NetworkEventRaise raise);
// Polls only the servers (a blocking handshake waits with it).
void PollServersOnly();

// The lowest free slot, marked used; -1 when all are used.
int AllocSocket();
void FreeSocket(int id);
int GetSocketIndex(const qxSocket* socket);

// Fill the event map and run the event: types 1 and 2 (connected, left),
// 4 (non-blocking connect ended) and 3 (data).
void ThrowConnectingSocketNetworkEvent(int serverId, int socketId, int port, const char* ip, bool connected);
void ThrowNonBlockingConnectSocketNetworkEvent(int socketId, bool succeeded);
void ThrowNetworkEvent(int socketId, int bufferId, int size);
// The event map (-1 before the first event).
extern int g_NetworkEventMap;
