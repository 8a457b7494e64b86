// The debugger link: server, handshake, packet assembly and the commands.
//
// The debugger names things only by ids that the runner checks against its
// own tables: instances by id, data structures and buffers by their slot,
// byte code by a code reference (the code index in the upper 32 bits, the
// byte offset in the lower 32). Raw memory addresses are never sent nor
// taken, and no code sent by the debugger is run.
#include "net/debugger_link.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/code.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "data/ds_values.h"
#include "diag/profiler.h"
#include "net/debug_output.h"
#include "net/debugger_records.h"
#include "platform/clock.h"
#include "platform/debug_socket.h"
#include "platform/thread.h"
#include "code/code_chunks.h"
#include "config/game_header.h"
#include "config/frame_clock.h"
#include "config/run_status.h"
#include "config/room_change.h"
#include "value/console.h"
#include "value/console_output.h"
#include "value/game_format.h"

// Lets one debugger at a time watch and steer the running game over a socket. Debug_StartServer
// opens the listening socket; after that TickDebugger, or DebuggerMessageLoop while it holds the
// game paused, calls ProcessServer, which accepts, reads into the input buffer and calls
// ProcessInput. That cuts the bytes into whole packets for ProcessDebugPacket, whose replies go
// back through the same socket. Commands steer through shared flags such as Run_Paused and
// g_DebugStepType, which the two loops look at afterwards. Losing a connected debugger clears its
// breakpoints and lets the game run on.
bool g_bDebuggerStart = false;
// A negative value means no port was asked for; 0 is a real request and lets the system choose
// one.
int g_DebuggerRequestedPort = -1;
char* g_pszDebuggerIP = nullptr;
int g_DebuggerIPPort = 0;

namespace {

constexpr int kDefaultDebuggerPort = 6502;
constexpr int kSendTimeoutMs = 5000;
constexpr int64_t kPingInterval = 500000;

struct DbgServer {
    int listenFd = -1;
    int port = -1;
    int clientFd = -1;
    int clientState = 0;  // 1 greeting sent, 2 connected
    std::vector<uint8_t> in;
};

DbgServer* g_pServer = nullptr;
bool g_connected = false;
bool g_kill = false;
bool g_gotBreakpoints = false;
// Sum and count of Fps over the unpaused ticks since the last status reply, which averages and
// clears them.
float g_fpsSum = 0.0f;
int g_fpsCount = 0;
bool g_roomSpeedSync = true;
int g_pingFd = -1;
bool g_pingOn = false;
int64_t g_lastPing = 0;
int64_t g_tickTime = 0;

// Leaves out what the debugging itself holds: with 1,000,000 bytes in use and a reply of 100 so
// far, 1,000,000 - 100 - 32,768 gives 967,132. It stops at 0 rather than wrapping below it.
uint32_t MemoryEstimate(size_t replySize)
{
    const uint64_t used = DebugHeap_BytesInUse();
    const uint64_t held = replySize + kDebugOutputSize;
    return static_cast<uint32_t>(used > held ? used - held : 0);
}

// Clears the input too, so that leftovers are not read as the next client's answer. Breakpoints
// and the pause stay as they are; a caller that drops a connected client runs OnDisconnect as
// well.
void DropClient(DbgServer& server)
{
    DebugSocket_Close(server.clientFd);
    server.clientFd = -1;
    server.clientState = 0;
    server.in.clear();
}

bool Send(DbgServer& server, const DbgWriter& reply)
{
    if (server.clientFd < 0) return false;
    return DebugSocket_SendAll(server.clientFd, reply.bytes.data(), reply.bytes.size(), kSendTimeoutMs);
}

void ConsoleCopy(const char* text)
{
    Debug_BufferOutput(text);
}

// --- Commands -------------------------------------------------------------

void StatusReply(DbgWriter& reply, DbgReader& request)
{
    const uint32_t echo = request.U32();
    const int32_t flags = request.S32();
    reply.U32(Run_Paused ? 1 : 0);
    reply.U32(echo);
    // Ticks of 60, 58 and 63 give 181 / 3, cut to 60; with no unpaused tick since the last status
    // it is 0.
    reply.S32(g_fpsCount > 0 ? static_cast<int32_t>(g_fpsSum / static_cast<float>(g_fpsCount)) : 0);
    g_fpsSum = 0.0f;
    g_fpsCount = 0;
    if (g_isOrvex) reply.S32(Fps);
    reply.U32(MemoryEstimate(reply.Tell()));
    reply.U64(0);
    if (g_isOrvex) {
        const int count = Debug_TagCount();
        reply.U16(static_cast<uint16_t>(count));
        for (int i = 0; i < count; ++i) {
            const DebugTag* tag = Debug_Tag(i);
            reply.U16(static_cast<uint16_t>(tag->kind));
            reply.String(tag->text);
        }
        // Freed once they are in the reply, so the next status carries only tags recorded after
        // this one.
        Debug_FreeTags();
    }
    Debug_WriteOutput(reply);
    // Bit 0 asks for the profiler, which this link does not drive; bit 1
    // lets the game run as fast as it can.
    g_roomSpeedSync = (flags & 2) == 0;
    // No profiler records.
    reply.S32(0);
}

void UpdateReply(DbgWriter& reply, DbgReader& request)
{
    const int32_t flags = request.S32();
    reply.U32(Run_Paused ? 1 : 0);
    if (!Run_Paused) {
        Debug_WriteRuntimeStateRealtime(reply, flags);
    } else {
        reply.U32(MemoryEstimate(reply.Tell()));
        reply.U64(0);
        Debug_WriteRuntimeState(reply, flags);
    }
}

void ReadCommand(uint32_t command, DbgWriter& reply, DbgReader& request)
{
    switch (command) {
    case 1: StatusReply(reply, request); break;
    case 7: Debug_GetInstances(reply, request); break;
    case 8: Debug_GetObjects(reply, request); break;
    case 10: Debug_GetWatches(reply, request); break;
    case 11: UpdateReply(reply, request); break;
    case 12: Debug_GetArrays(reply, request); break;
    case 13: Debug_GetStructures(reply, request); break;
    case 15: reply.U32(0xFFFFFFFFu); break;
    case 16: Debug_GetBuffers(reply, request); break;
    case 17: Debug_PokeStructure(reply, request); break;
    case 18: Debug_GetTextures(reply, request); break;
    default: dbg_csol->Output("Debug_ReadCommand: unknown command %u\n", command); break;
    }
}

void StartReply(DbgWriter& reply, uint32_t command)
{
    reply.U32(kDebugPacketTag);
    // Placeholder for the total length, header words included, which is patched in at offset 4
    // once the reply is complete.
    reply.U32(0);
    reply.U32(command);
}

void FinishAndSend(DbgServer& server, DbgWriter& reply)
{
    reply.PatchU32(4, static_cast<uint32_t>(reply.Tell()));
    Send(server, reply);
}

void GetData(DbgServer& server, uint32_t command, const uint8_t* packet, size_t length)
{
    DbgReader request{packet, length};
    // The contents begin after the 12-byte header and the 4-byte command. ProcessInput accepts no
    // length under 16, so this offset never lies past the packet's end.
    request.at = 16;
    DbgWriter reply;
    StartReply(reply, command);
    // Command 19 is a batch: a count, then command numbers, each followed directly by that
    // command's own arguments. Entries carry no length, so a handler must consume exactly its
    // arguments or the next number is read from the wrong place. A nested 19 falls to
    // ReadCommand's default and does not recurse.
    if (command == 19) {
        const int32_t count = request.S32();
        reply.U32(static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count && !request.bad; ++i) {
            const uint32_t entry = static_cast<uint32_t>(request.S32());
            if (request.bad) break;
            reply.U32(entry);
            ReadCommand(entry, reply, request);
        }
    } else {
        ReadCommand(command, reply, request);
    }
    if (request.bad) {
        // A request shorter than its own counts says: answered with an
        // empty reply of its command, so the debugger is not left waiting.
        std::fprintf(stderr, "Debugger: request of command %u is shorter than its contents; refused\n", command);
        reply.bytes.resize(12);
    }
    FinishAndSend(server, reply);
}

// Applies a list of changes and sends no reply. A record is a 64-bit reference and an on/off word,
// 12 bytes, plus a counted condition under g_isOrvex. Records handled before a short one stay in
// effect.
void SetBreakpoints(const uint8_t* packet, size_t length)
{
    DbgReader request{packet, length};
    request.at = 16;
    const uint32_t count = request.U32();
    g_gotBreakpoints = true;
    for (uint32_t i = 0; i < count && !request.bad; ++i) {
        const uint64_t reference = request.U64();
        const uint32_t on = request.U32();
        if (g_isOrvex) {
            // A condition comes as compiled code, which the link does not
            // run: it is read past, and the breakpoint stops every time.
            const uint32_t n = request.U32();
            // The size is compared with what is left, not added to the offset first, so a huge n
            // cannot wrap past the test.
            if (request.bad || length - request.at < n) break;
            request.at += n;
        }
        if (request.bad) break;
        unsigned int* address = Debug_CodeAddress(reference);
        if (address == nullptr) {
            dbg_csol->Output("Debug_SetBreakPoint: no instruction at reference 0x%llx\n",
                             static_cast<unsigned long long>(reference));
            continue;
        }
        if (on != 0)
            VM::SetBreakpoint(address, 0, nullptr);
        else
            VM::ClearBreakpoint(address);
    }
}

void ClearSteppingState()
{
    // -1 stands for no step; DebuggerMessageLoop takes any value from 0 up as a step to carry out.
    g_DebugStepType = -1;
    g_DoSingleStep = false;
}

void SetPaused(bool paused)
{
    g_Profiler.Pause(paused);
    Run_Paused = paused;
    ClearSteppingState();
}

// Lets the game run with a step pending. The line, script and call depth of the current frame are
// kept as the place the step starts from; with no frame or no code, -1, null and 0 stand in for
// them.
void SingleStep(int32_t type)
{
    if (const VMExec* frame = g_pCurrentExec; frame != nullptr && frame->m_pCode != nullptr) {
        VMDebugInfo* record = VM::DebugInfo(frame->m_pDebugInfo, frame->m_pc);
        g_SingleStepCurrentLine = VM::DebugLineNumber(record, frame->m_pScriptText, nullptr);
        g_SingleStepCurrentScript = frame->m_pScriptName;
        g_SingleStepRetCount = frame->m_callDepth;
    } else {
        g_SingleStepCurrentLine = -1;
        g_SingleStepCurrentScript = nullptr;
        g_SingleStepRetCount = 0;
    }
    Run_Paused = false;
    g_DebugStepType = type;
}

// This reply has no command word: the file's bytes, or a zero word when there is no file, come
// straight after the length.
void SendDebugFile(DbgServer& server)
{
    DbgWriter reply;
    reply.U32(kDebugPacketTag);
    reply.U32(0);
    if (g_pDebugFile != nullptr && g_DebugFileSize > 0)
        reply.Raw(g_pDebugFile, g_DebugFileSize);
    else
        reply.U32(0);
    dbg_csol->Output("Debug_SendQXDebug: packet size %d\n", static_cast<int>(reply.Tell()));
    FinishAndSend(server, reply);
}

void ProcessDebugPacket(DbgServer& server, const uint8_t* packet, size_t length)
{
    uint32_t command;
    std::memcpy(&command, packet + 12, 4);
    switch (command) {
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19:
        GetData(server, command, packet, length);
        break;
    case 2: {
        DbgWriter reply;
        StartReply(reply, 2);
        Debug_WriteGameStructure(reply);
        reply.PatchU32(4, static_cast<uint32_t>(reply.Tell()));
        dbg_csol->Output("Debug_SendGameStructure: packet size %d\n", static_cast<int>(reply.Tell()));
        Send(server, reply);
        break;
    }
    case 3: SetPaused(true); break;
    case 4: SetPaused(false); break;
    case 5: break;
    case 6: {
        int32_t type = -1;
        // Without a type word the value stays -1, and the game resumes with no step pending.
        if (length >= 20) std::memcpy(&type, packet + 16, 4);
        SingleStep(type);
        break;
    }
    case 9: SetBreakpoints(packet, length); break;
    case 14: Command_RestartGame(); break;
    case 15: {
        DbgWriter reply;
        StartReply(reply, 15);
        reply.U32(0xFFFFFFFFu);
        FinishAndSend(server, reply);
        break;
    }
    case 20:
        // Only notes the wish to quit. ProcessServer is still using the server at this point, so
        // TickDebugger stops it later, once no debugger is connected.
        g_kill = true;
        rel_csol->Output("%s", "Got Debugger quit command\n");
        break;
    case 21: SendDebugFile(server); break;
    default: rel_csol->Output("ProcessDebugPacket called with unknown command %u\n", command); break;
    }
}

void DestroyIPSocket()
{
    if (g_pingFd >= 0) {
        rel_csol->Output("DebuggerDestroyIPSocket %d\n", g_pingFd);
        DebugSocket_Close(g_pingFd);
    }
    g_pingFd = -1;
    g_pingOn = false;
}

void CreateIPSocket()
{
    if (g_pszDebuggerIP == nullptr) return;
    rel_csol->Output("%s", "DebuggerCreateIPSocket\n");
    g_pingFd = DebugSocket_Datagram();
    g_pingOn = g_pingFd >= 0;
}

void PingIP()
{
    const int64_t now = Timing_Time();
    // A g_lastPing of 0 means none was sent yet, so the first call goes out at once; later ones
    // wait until 500000 units of Timing_Time have passed.
    if (g_lastPing != 0 && now - g_lastPing < kPingInterval) return;
    g_lastPing = now;
    rel_csol->Output("PingIP %s Port:%d\n", g_pszDebuggerIP, g_DebuggerIPPort);
    // A framed datagram: tag, header size, payload length, then the text.
    static constexpr char kPing[] = "ZVS:Ping";
    uint8_t datagram[12 + 8];
    const uint32_t header[3] = {0xDEADC0DEu, 12u, 8u};
    std::memcpy(datagram, header, sizeof header);
    // The eight characters go without their NUL, matching the payload length of 8; the whole
    // datagram is 20 bytes.
    std::memcpy(datagram + 12, kPing, 8);
    const long sent = DebugSocket_SendTo(g_pingFd, g_pszDebuggerIP, g_DebuggerIPPort, datagram, sizeof datagram);
    dbg_csol->Output("---sent= %d\n", static_cast<int>(sent));
}

// Undoes what a debugger may have left behind: a game still paused would wait in
// DebuggerMessageLoop with nobody to resume it, and a remaining breakpoint could stop it again.
void OnDisconnect()
{
    VM::ResetBreakpoints();
    Run_Paused = false;
    ClearSteppingState();
    DebuggerSetConnected(false);
}

// The handshake answer and the packets that have arrived whole.
void ProcessInput(DbgServer& server)
{
    if (server.clientState == 1) {
        // The answer may arrive in pieces; nothing is judged before all 16 bytes are in.
        if (server.in.size() < kHandshakeAnswerSize) return;
        uint32_t words[3];
        std::memcpy(words, server.in.data(), sizeof words);
        if (words[0] != kHandshakeAnswer1 || words[1] != kHandshakeAnswer2 || words[2] != kHandshakeAnswerSize) {
            rel_csol->Output("%s", "ERROR: login failed\n");
            DropClient(server);
            return;
        }
        // Only the answer is removed. Bytes behind it belong to the first packet, and the loop
        // below takes them up in the same call.
        server.in.erase(server.in.begin(), server.in.begin() + kHandshakeAnswerSize);
        const uint32_t confirm[3] = {kHandshakeConfirm1, kHandshakeConfirm2, kHandshakeConfirmSize};
        if (!DebugSocket_SendAll(server.clientFd, confirm, sizeof confirm, kSendTimeoutMs)) {
            DropClient(server);
            return;
        }
        // The pings stop here and start again only with the next Debug_StartServer.
        DestroyIPSocket();
        server.clientState = 2;
        DebuggerSetConnected(true);
    }
    while (server.clientFd >= 0 && server.in.size() >= 12) {
        uint32_t header[3];
        std::memcpy(header, server.in.data(), sizeof header);
        if (header[0] != kDebugPacketTag || header[1] != kDebugPacketHeaderSize || header[2] < 16 ||
            header[2] > kDebugMaxRequest) {
            // The stream cannot be followed past a broken header.
            std::fprintf(stderr, "Debugger: bad packet header (0x%08x, %u, length %u); connection closed\n",
                         header[0], header[1], header[2]);
            DropClient(server);
            OnDisconnect();
            return;
        }
        // With a length of 20 and 18 bytes in, the packet stays in the input until the other two
        // arrive, and its header is then read again.
        if (server.in.size() < header[2]) return;
        const std::vector<uint8_t> packet(server.in.begin(), server.in.begin() + header[2]);
        server.in.erase(server.in.begin(), server.in.begin() + header[2]);
        ProcessDebugPacket(server, packet.data(), packet.size());
    }
}

// One service of the server: accept, read, answer.
void ProcessServer(DbgServer& server)
{
    for (int fd; (fd = DebugSocket_Accept(server.listenFd)) >= 0;) {
        if (server.clientFd >= 0) {
            // One debugger at a time.
            rel_csol->Output("%s", "Client Refused: 127.0.0.1\n");
            DebugSocket_SendAll(fd, kHandshakeRefusal, kHandshakeRefusalSize, 100);
            DebugSocket_Close(fd);
            continue;
        }
        server.clientFd = fd;
        server.in.clear();
        rel_csol->Output("Client(%d) Connected: 127.0.0.1\n", -1);
        if (!DebugSocket_SendAll(fd, kHandshakeGreeting, kHandshakeGreetingSize, kSendTimeoutMs)) {
            rel_csol->Output("%s", "send error");
            DropClient(server);
            continue;
        }
        server.clientState = 1;
    }
    if (server.clientFd < 0) return;
    uint8_t chunk[16384];
    for (;;) {
        const long n = DebugSocket_Recv(server.clientFd, chunk, sizeof chunk);
        // 0 means nothing more has arrived for now, and a negative value that the connection is
        // gone.
        if (n == 0) break;
        if (n < 0) {
            rel_csol->Output("Client(%d) Disconnected: 127.0.0.1\n", -1);
            // Noted before DropClient sets the state to 0. A client lost during the handshake has
            // sent no command yet, so there is nothing for OnDisconnect to undo.
            const bool wasConnected = server.clientState == 2;
            DropClient(server);
            if (wasConnected) OnDisconnect();
            return;
        }
        server.in.insert(server.in.end(), chunk, chunk + n);
        if (server.in.size() > kDebugMaxRequest + 16) break;
        ProcessInput(server);
        // ProcessInput may have dropped the client, and a closed descriptor must not be read
        // again.
        if (server.clientFd < 0) return;
    }
    ProcessInput(server);
}

}  // namespace

bool Debug_StartServer()
{
    if (g_pServer != nullptr) return true;
    int port = g_DebuggerRequestedPort >= 0 ? g_DebuggerRequestedPort
               : g_DebuggerServerPort > 0   ? g_DebuggerServerPort
                                            : kDefaultDebuggerPort;
    rel_csol->Output("Creating Debugger server port:%d\n", port);
    // Tries up to five ports in a row, 6502 to 6506 by default. Port 0 is tried once: the system
    // already picks a free port for it, so counting up would gain nothing.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = DebugSocket_Listen(port);
        if (fd >= 0) {
            g_pServer = new DbgServer;
            g_pServer->listenFd = fd;
            // Asked from the socket, because port is still 0 when the system made the choice.
            g_pServer->port = DebugSocket_LocalPort(fd);
            rel_csol->Output("[DbgServer]%d\n", g_pServer->port);
            // The flag is read once, here, so it must be set before the server starts, as
            // Debug_InitRemoteInterface does.
            g_pConsoleDebuggerCopy = g_bSendDebuggerOutput ? ConsoleCopy : nullptr;
            CreateIPSocket();
            return true;
        }
        if (port == 0) break;
        ++port;
        rel_csol->Output("Creating Debugger server port:%d\n", port);
    }
    std::fprintf(stderr, "Debugger: no port could be bound; the game runs without a debugger\n");
    return false;
}

void Debug_StopServer()
{
    if (g_pServer == nullptr) return;
    if (g_pServer->clientState == 2) OnDisconnect();
    DropClient(*g_pServer);
    DebugSocket_Close(g_pServer->listenFd);
    delete g_pServer;
    g_pServer = nullptr;
    g_pConsoleDebuggerCopy = nullptr;
    DestroyIPSocket();
    g_kill = false;
    g_lastPing = 0;
}

int Debug_ServerPort()
{
    return g_pServer != nullptr ? g_pServer->port : -1;
}

void Debug_InitRemoteInterface()
{
    if (!g_bDebuggerStart) return;
    g_bSendDebuggerOutput = true;
    Debug_StartServer();
}

void TickDebugger(void (*startWaitingRun)())
{
    if (g_pServer == nullptr) return;
    g_tickTime = Timing_Time();
    // The server reads byte code without the break words in it.
    VM::ClearBreakpointsFromMemory();
    ProcessServer(*g_pServer);
    VM::WriteBreakpointsToMemory();
    // The wait ends on the first tick that finds the game unpaused. The flag is cleared before the
    // callback, so the callback runs once for each wait, and Run_Paused is cleared again
    // afterwards in case the callback set it.
    if (g_bWaitForDebuggerConnect && !Run_Paused) {
        g_bWaitForDebuggerConnect = false;
        if (startWaitingRun != nullptr) startWaitingRun();
        Run_Paused = false;
    }
    if (g_pingOn) PingIP();
    if (!Run_Paused) {
        g_fpsSum += static_cast<float>(Fps);
        ++g_fpsCount;
    }
    if (!g_connected && g_kill) {
        rel_csol->Output("%s", "Killing debug server\n");
        Debug_StopServer();
    }
}

bool DebuggerIsConnected()
{
    return g_connected;
}

void DebuggerSetConnected(bool connected)
{
    g_connected = connected;
    rel_csol->Output("%s", connected ? "Debugger connected\n" : "Debugger disconnected\n");
    // Takes back what bit 1 of a status request may have set, so the setting does not outlive the
    // debugger that asked for it.
    if (!connected) g_roomSpeedSync = true;
}

bool DebuggerMessageLoop()
{
    if (g_pServer == nullptr) return false;
    g_DoSingleStep = false;
    Run_Paused = true;
    // The window's events wait meanwhile: this platform has no message
    // queue to drain here (the shell pumps the window between frames).
    do {
        g_tickTime = Timing_Time();
        ProcessServer(*g_pServer);
        // SingleStep clears Run_Paused too, so the step type is looked at first: true means a step
        // is pending, false that the game was resumed or has no server.
        if (g_DebugStepType >= 0) return true;
        if (Run_Paused) CThread::Sleep(1);
    } while (Run_Paused);
    return false;
}

double Debug_ExecuteBreakCondition(const unsigned char* condition, unsigned int length)
{
    (void)condition;
    (void)length;
    // Any condition counts as met, in line with SetBreakpoints, which passes the VM none.
    return 1.0;
}
