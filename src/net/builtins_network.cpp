// The network built-ins: sockets and servers live in the socket table, whose
// slot index is the id the game holds.
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "net/network_socket.h"
#include "net/networking.h"
#include "net/reliable_udp.h"
#include "platform/net_socket.h"
#include "value/conversion.h"

namespace {

// Runs the networking functions that game code calls by name, once InitNetworkingFunctions has
// registered them. A body reads its arguments by position, turns the id into a socket with
// SocketOf or ClientOf, lets the qxSocket or qxServer behind it do the work and usually leaves a
// number or a string in result. A slot of g_SocketPool carries either a client socket or a server:
// the create functions fill it and FreeSocket gives it back. A send that finds no socket or buffer
// keeps the -1 set at its start.
#define BODY(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// The socket a call acts on: a client socket, or a server's listening one.
qxSocket* SocketOf(int id)
{
    // The range is tested before the slot is read, since ids come straight from the game. A slot
    // not in use gives null as well, so callers need one test for both.
    if (id < 0 || id >= kMaxSockets || !g_SocketPool[id].used) return nullptr;
    if (g_SocketPool[id].server != nullptr) return g_SocketPool[id].server->m_pListen;
    return g_SocketPool[id].socket;
}

// The client socket of a slot (no server).
qxSocket* ClientOf(int id)
{
    // A server's slot gives null here, where SocketOf would give the listening socket; connecting
    // and the per-socket settings must not act on that one.
    if (id < 0 || id >= kMaxSockets || !g_SocketPool[id].used || g_SocketPool[id].server != nullptr) return nullptr;
    return g_SocketPool[id].socket;
}

// The bytes a send takes: size cut to the buffer, so a send never reads
// past it.
int SendSize(const IBuffer* buffer, int size)
{
    // With a buffer of 100 bytes, a size of 250 gives 100, 40 gives 40 and -5 gives 0.
    if (size < 0) return 0;
    return size < buffer->Size() ? size : buffer->Size();
}

// Returns the new slot or -1. The slot is taken first, so a full table leaves no socket object to
// undo.
int CreateClientSocket(int type, bool openNow)
{
    if (type == eSocketType_Bluetooth) Error_Show_Action("Error: Bluetooth not yet implemented", false);
    const int slot = AllocSocket();
    if (slot < 0) {
        Error_Show_Action("Cannot allocate any more sockets", false);
        return -1;
    }
    auto* socket = new qxSocket(type);
    socket->m_id = slot;
    socket->AllocateBuffer(65536);
    g_SocketPool[slot].socket = socket;
    // Both UDP types get their descriptor at once, having no connection to wait for; the others
    // get it here only when openNow is set.
    if (openNow || type == eSocketType_UDP || type == eSocketType_UDPAlias) socket->CreateSocket();
    return slot;
}

BODY(F_NetworkCreateSocket)
{
    Builtin_SetReal(&result, CreateClientSocket(QXGetInt32(args, 0), false));
}

BODY(F_NetworkCreateSocketExt)
{
    const int type = QXGetInt32(args, 0);
    const int slot = CreateClientSocket(type, true);
    if (slot >= 0 && type != eSocketType_TCPAlias) {
        qxSocket* socket = g_SocketPool[slot].socket;
        // A socket that could not be opened is caught before the bind. Either failure hands the
        // slot back, so a result of -1 leaves no slot in use.
        if (socket->m_descriptor < 0 || NetSock_Bind(socket->m_descriptor, nullptr, QXGetInt32(args, 1)) != 0) {
            FreeSocket(slot);
            Builtin_SetReal(&result, -1);
            return;
        }
    }
    Builtin_SetReal(&result, slot);
}

void CreateServer(RValue& result, RValue* args, bool raw)
{
    Builtin_SetReal(&result, -1);
    const int type = QXGetInt32(args, 0), port = QXGetInt32(args, 1), maxClients = QXGetInt32(args, 2);
    // Together with the next test this admits 1 to 1014 clients; 1015 and 0 are both refused
    // before a slot is taken.
    if (maxClients >= 1015) {
        char message[128];
        snprintf(message, sizeof message, "Maximum number of clients for server must be less than %d on this platform",
                 1014);
        Error_Show_Action(message, false);
        return;
    }
    if (maxClients <= 0) {
        Error_Show_Action("Maximum number of clients for server cannot be less than 1", false);
        return;
    }
    if (type == eSocketType_Bluetooth) Error_Show_Action("Error: Bluetooth not yet implemented", false);
    const int slot = AllocSocket();
    if (slot < 0) {
        Error_Show_Action("Cannot allocate anymore sockets", false);
        return;
    }
    auto* server = new qxServer(raw);
    g_SocketPool[slot].server = server;
    // The server is in its slot before Init runs, so a failed Init needs only FreeSocket. The game
    // gets the id after success alone.
    if (server->Init(type, port, maxClients, false) != 0) {
        FreeSocket(slot);
        return;
    }
    server->SetSocketID(slot);
    Builtin_SetReal(&result, slot);
}

BODY(F_NetworkCreateServer)
{
    CreateServer(result, args, false);
}

BODY(F_NetworkCreateServerRaw)
{
    CreateServer(result, args, true);
}

// The result tells the cases apart: 0 for a wrong argument count or a negative id, -1 for an id
// with no client socket, otherwise whatever the connect call returns.
void ConnectBody(RValue& result, int argc, RValue* args, bool raw)
{
    Builtin_SetReal(&result, 0);
    if (argc != 3) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    const int id = QXGetInt32(args, 0);
    if (id < 0) {
        Error_Show_Action("Illegal socket index", false);
        return;
    }
    // An id past the table or without a client socket connects nothing.
    qxSocket* socket = ClientOf(id);
    if (socket == nullptr) {
        Builtin_SetReal(&result, -1);
        return;
    }
    const char* host = QXGetString(args, 1);
    const int port = QXGetInt32(args, 2);
    Builtin_SetReal(&result, raw ? socket->Connect(host, port) : socket->ConnectZVS(host, port));
}

BODY(F_NetworkConnect)
{
    ConnectBody(result, argc, args, false);
}

BODY(F_NetworkConnectRaw)
{
    ConnectBody(result, argc, args, true);
}

BODY(F_NetworkSendPacket)
{
    Builtin_SetReal(&result, -1);
    qxSocket* socket = SocketOf(QXGetInt32(args, 0));
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 1));
    if (socket == nullptr || buffer == nullptr) return;
    Builtin_SetReal(&result, socket->SendPacket(buffer->Data(), SendSize(buffer, QXGetInt32(args, 2))));
}

BODY(F_NetworkSendRaw)
{
    Builtin_SetReal(&result, -1);
    qxSocket* socket = SocketOf(QXGetInt32(args, 0));
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 1));
    if (socket == nullptr || buffer == nullptr) return;
    Builtin_SetReal(&result, socket->Write(buffer->Data(), SendSize(buffer, QXGetInt32(args, 2))));
}

BODY(F_NetworkSendBroadcast)
{
    Builtin_SetReal(&result, -1);
    qxSocket* socket = SocketOf(QXGetInt32(args, 0));
    if (socket == nullptr) return;
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 2));
    if (buffer == nullptr) {
        // Only broadcast reports a missing buffer as an error; the other sends just return -1.
        Error_Show_Action("Illegal Buffer ID", false);
        return;
    }
    const int size = SendSize(buffer, QXGetInt32(args, 3));
    const int sent = socket->Broadcast(QXGetInt32(args, 1), buffer->Data(), size);
    // Success reports the payload size, not Broadcast's own count, while a negative code passes
    // through. If Broadcast returned 62 for 50 bytes, the game would get 50.
    Builtin_SetReal(&result, sent < 0 ? sent : size);
}

void SendUdp(RValue& result, RValue* args, bool framed)
{
    Builtin_SetReal(&result, -1);
    const int id = QXGetInt32(args, 0);
    qxSocket* socket = SocketOf(id);
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 3));
    if (socket == nullptr || buffer == nullptr) return;
    const char* host = QXGetString(args, 1);
    const int port = QXGetInt32(args, 2);
    const int size = SendSize(buffer, QXGetInt32(args, 4));
    // The reliable path needs all three: a framed call, m_reliable switched on through
    // network_set_config, and a client slot. A server id always goes out by SendUDPPacket.
    if (framed && socket->m_reliable && ClientOf(id) != nullptr) {
        char address[16];
        // The reliable sender takes a resolved address, and the buffer's id instead of its bytes.
        // A host that does not resolve leaves the result at -1.
        if (NetSock_Resolve(host, address) != 0) return;
        Builtin_SetReal(&result, RelySendReliable(id, address, port, QXGetInt32(args, 3), size));
        return;
    }
    Builtin_SetReal(&result, socket->SendUDPPacket(host, port, buffer->Data(), size, framed));
}

BODY(F_NetworkSendUdp)
{
    SendUdp(result, args, true);
}

BODY(F_NetworkSendUdpRaw)
{
    SendUdp(result, args, false);
}

BODY(F_NetworkResolve)
{
    char address[16];
    const int code = NetSock_Resolve(QXGetString(args, 0), address);
    // Written on failure only, so a later success does not wipe an earlier error code.
    if (code != 0) qxSocket::m_LastError = code;
    Builtin_SetString(&result, code == 0 ? address : "");
}

BODY(F_NetworkDestroy)
{
    FreeSocket(QXGetInt32(args, 0));
}

BODY(F_NetworkSetTimeout)
{
    qxSocket* socket = SocketOf(QXGetInt32(args, 0));
    Builtin_SetReal(&result, socket == nullptr ? 0 : socket->SetTimeout(QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

BODY(F_NetworkSetConfig)
{
    Builtin_SetReal(&result, 0);
    const int parameter = QXGetInt32(args, 0);
    // Parameters 2 and 3 switch reliable sending on and off for the client socket named in
    // args[1], and 4 calls AvoidTimeWait on it. With no such client the result stays 0; an unknown
    // parameter gives -1.
    switch (parameter) {
        case 0:
            g_NetworkConnectTimeout = QXGetInt32(args, 1);
            return;
        case 1:
            g_NetworkAsyncConnect = QXGetBool(args, 1);
            return;
        case 2:
        case 3:
        case 4: {
            qxSocket* socket = ClientOf(QXGetInt32(args, 1));
            if (socket == nullptr) return;
            if (parameter == 4) Builtin_SetReal(&result, socket->AvoidTimeWait());
            else socket->m_reliable = parameter == 2;
            return;
        }
        default:
            Error_Show_Action("network_set_config : unknown parameter", false);
            Builtin_SetReal(&result, -1);
    }
}

}  // namespace

void InitNetworkingFunctions()
{
    // The slots are blanked, not released, so this must run before the first socket is created.
    for (auto& slot : g_SocketPool) slot = yySocketSlot{};
    // The number is how many arguments a body reads: network_send_udp uses args[0] to args[4],
    // hence 5. A body that starts to read a further argument needs its number raised here.
    Function_Add("network_create_socket", F_NetworkCreateSocket, 1, false);
    Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2, false);
    Function_Add("network_create_server", F_NetworkCreateServer, 3, false);
    Function_Add("network_create_server_raw", F_NetworkCreateServerRaw, 3, false);
    Function_Add("network_connect", F_NetworkConnect, 3, false);
    Function_Add("network_connect_raw", F_NetworkConnectRaw, 3, false);
    Function_Add("network_send_packet", F_NetworkSendPacket, 3, false);
    Function_Add("network_send_raw", F_NetworkSendRaw, 3, false);
    Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 4, false);
    Function_Add("network_send_udp", F_NetworkSendUdp, 5, false);
    Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5, false);
    Function_Add("network_resolve", F_NetworkResolve, 1, false);
    Function_Add("network_destroy", F_NetworkDestroy, 1, false);
    Function_Add("network_set_timeout", F_NetworkSetTimeout, 3, false);
    Function_Add("network_set_config", F_NetworkSetConfig, 2, false);
}
