#include "net/network_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/networking.h"
#include "net/reliable_udp.h"
#include "platform/clock.h"
#include "platform/os.h"
#include "platform/net_socket.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "config/run_config.h"
#include "value/console.h"

int qxSocket::m_LastError = 0;
int g_NetworkConnectTimeout = 50000;
bool g_NetworkAsyncConnect = false;

namespace {

constexpr const char* kGreeting = kHandshakeGreeting;
constexpr int kGreetingSize = kHandshakeGreetingSize;
constexpr int kHandshakeWait = 5000000;  // microseconds per blocking reply

uint32_t Word(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void HexDump(const char* title, const uint8_t* data, int length)
{
    dbg_csol->Output("%s", title);
    for (int row = 0; row < length; row += 16) {
        dbg_csol->Output("%08x :: ", row);
        const int end = row + 16 < length ? row + 16 : length;
        for (int i = row; i < end; ++i) dbg_csol->Output(" %02x", data[i]);
        dbg_csol->Output("\t");
        for (int i = row; i < end; ++i) dbg_csol->Output(" %c", data[i] >= 32 && data[i] < 127 ? data[i] : '.');
        dbg_csol->Output("\n");
    }
}

bool Grow(uint8_t** block, int* capacity, int64_t need)
{
    if (need <= *capacity) return true;
    if (need > kMaxMessageSize * 2) return false;
    auto* grown = static_cast<uint8_t*>(std::realloc(*block, static_cast<size_t>(need)));
    if (grown == nullptr) return false;
    *block = grown;
    *capacity = static_cast<int>(need);
    return true;
}

}  // namespace

StreamHead ParseStreamHead(const uint8_t* data, int length, bool waitForHeader)
{
    if (data == nullptr || length <= 0) return {StreamHeadKind::NeedMore, 0};
    if (length < kFrameHeaderSize) {
        if (!waitForHeader) return {StreamHeadKind::Unframed, length};
        // The tag and header-size words of either header, as they come.
        uint8_t frame[8], debug[8];
        PutWord(frame, kFrameTag);
        PutWord(frame + 4, kFrameHeaderSize);
        PutWord(debug, kDebugPacketTag);
        PutWord(debug + 4, kDebugPacketHeaderSize);
        const size_t n = static_cast<size_t>(length < 8 ? length : 8);
        if (std::memcmp(data, frame, n) == 0 || std::memcmp(data, debug, n) == 0) return {StreamHeadKind::NeedMore, 0};
        return {StreamHeadKind::Unframed, length};
    }
    const uint32_t tag = Word(data), size = Word(data + 4), third = Word(data + 8);
    int64_t total = 0;
    if (tag == kFrameTag && size == kFrameHeaderSize) total = static_cast<int64_t>(third) + kFrameHeaderSize;
    else if (tag == kDebugPacketTag && size == kDebugPacketHeaderSize) total = third;
    else return {StreamHeadKind::Unframed, length};
    if (total > kMaxMessageSize || total < kFrameHeaderSize) return {StreamHeadKind::TooLarge, total};
    return {StreamHeadKind::Frame, total};
}

// --- Socket -------------------------------------------------------------------------

qxSocket::qxSocket(int type) : m_type(type) {}

qxSocket::qxSocket(int descriptor, int type, bool allocate) : m_descriptor(descriptor), m_type(type)
{
    if (allocate) AllocateBuffer(4096);
}

qxSocket::~qxSocket()
{
    std::free(m_pBuffer);
    std::free(m_pSend);
    std::free(m_pEvent);
    NetSock_Close(m_descriptor);
    NetSock_Close(m_broadcastDescriptor);
}

void qxSocket::AllocateBuffer(int size)
{
    std::free(m_pBuffer);
    m_pBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    m_capacity = m_pBuffer != nullptr ? size : 0;
}

bool qxSocket::GrowBuffer(int64_t capacity)
{
    return Grow(&m_pBuffer, &m_capacity, capacity);
}

int qxSocket::CreateSocket()
{
    m_descriptor = NetSock_Open(m_type == eSocketType_UDP);
    return m_descriptor;
}

int qxSocket::Create()
{
    if (m_type != eSocketType_TCP && m_type != eSocketType_UDP) return -1;
    m_descriptor = NetSock_Open(m_type == eSocketType_UDP);
    if (m_descriptor < 0) return -1;
    if (m_type == eSocketType_UDP) return 0;  // a datagram listener is read only when poll reports it
    NetSock_SetNoDelay(m_descriptor);
    NetSock_SetLinger(m_descriptor, m_debugger);
    // A restarted server can take its port back while old connections of the
    // last run are in their closing wait.
    NetSock_SetReuseAddress(m_descriptor);
    if (NetSock_SetNonBlocking(m_descriptor, true) < 0) dbg_csol->Output("Error: Can't put sopcket into ASYNC mode\n");
    return 0;
}

void qxSocket::Close()
{
    if (m_descriptor < 0) return;
    NetSock_Close(m_descriptor);
    m_descriptor = -1;
}

int qxSocket::SetTimeout(int readTimeout, int writeTimeout)
{
    m_readTimeout = readTimeout;
    m_writeTimeout = writeTimeout;
    if (m_descriptor < 0) return 0;
    return NetSock_SetTimeouts(m_descriptor, readTimeout, writeTimeout);
}

int qxSocket::AvoidTimeWait()
{
    return m_descriptor < 0 ? -1 : NetSock_SetLinger(m_descriptor, false);
}

int qxSocket::Peek() const
{
    return NetSock_Ready(m_descriptor);
}

bool qxSocket::DeliverHeld(qxServer* server, bool end)
{
    int start = 0;
    // Event code may close (destroy) the socket: what it still holds is
    // then no one's.
    while (start < m_received && !m_dropped && m_descriptor >= 0) {
        const StreamHead head = ParseStreamHead(m_pBuffer + start, m_received - start, m_framed);
        if (head.kind == StreamHeadKind::TooLarge) {
            dbg_csol->Output("Network: %s:%d announced a message of %lld bytes (limit %lld); dropping the peer\n",
                             m_peerAddress, m_peerPort, static_cast<long long>(head.length),
                             static_cast<long long>(kMaxMessageSize));
            m_dropped = true;
            break;
        }
        if (head.kind == StreamHeadKind::NeedMore) {
            m_expected = 0;
            break;
        }
        int length = m_received - start;
        if (head.kind == StreamHeadKind::Unframed) {
            // Raw bytes go out in one piece once the socket has nothing more.
            m_expected = -1;
            if (!end) break;
        } else {
            m_expected = static_cast<int>(head.length);
            m_framed = true;
            if (head.length > length) break;
            length = static_cast<int>(head.length);
        }
        const uint8_t* message = m_pBuffer + start;
        start += length;
        if (server != nullptr) server->ProcessDataPacket(this, message, length);
        else SendDataToEvent(length, message);
        m_expected = 0;
    }
    if (start > 0) {
        m_received -= start;
        if (m_received > 0) std::memmove(m_pBuffer, m_pBuffer + start, static_cast<size_t>(m_received));
    }
    if (m_dropped) return false;
    // A frame longer than the buffer gets room for all of it.
    if (m_expected > m_capacity && !GrowBuffer(m_expected)) {
        m_dropped = true;
        return false;
    }
    return true;
}

bool qxSocket::ReadAndProcessDataStream(qxServer* server)
{
    if (m_pBuffer == nullptr) AllocateBuffer(4096);
    if (m_pBuffer == nullptr) return false;
    bool readSomething = false;
    // Read while bytes are ready; each frame goes out as soon as it is
    // whole, so the buffer holds at most one partial frame besides raw bytes.
    while (!m_dropped && m_descriptor >= 0 && Peek() > 0) {
        if (m_received >= m_capacity && !GrowBuffer(static_cast<int64_t>(m_capacity) * 2)) break;
        const int n = NetSock_Recv(m_descriptor, m_pBuffer + m_received, m_capacity - m_received);
        if (n <= 0) break;
        m_received += n;
        readSomething = true;
        if (!DeliverHeld(server, false)) return false;
    }
    if (m_dropped || !DeliverHeld(server, true)) return false;
    return readSomething;
}

int qxSocket::ReadDataStream(int count)
{
    if (m_pBuffer == nullptr) AllocateBuffer(4096);
    int got = 0;
    while (Peek() > 0) {
        int room = m_capacity - got;
        if (room <= 0) {
            if (!GrowBuffer(static_cast<int64_t>(m_capacity) + 16384)) break;
            room = m_capacity - got;
        }
        // Never past count: what follows belongs to the data stream.
        const int want = count - got;
        const int n = NetSock_Recv(m_descriptor, m_pBuffer + got, want < room ? want : room);
        if (n <= 0) break;
        got += n;
        if (got >= count) break;
    }
    return got;
}

void qxSocket::ProcessUDP()
{
    if (m_pBuffer == nullptr) AllocateBuffer(65536);
    // A bounded number of datagrams per poll: a flood cannot hold the step.
    for (int i = 0; i < 4096 && !m_dropped; ++i) {
        const int ready = Peek();
        if (ready <= 0 && !NetSock_Readable(m_descriptor)) break;
        if (ready > m_capacity && !GrowBuffer(static_cast<int64_t>(m_capacity) + 32768)) break;
        const int n = NetSock_RecvFrom(m_descriptor, m_pBuffer, m_capacity, m_peerAddress, &m_peerPort);
        if (n <= 0) break;
        if (m_reliable) {
            const int offset = RelyFilterIncomingPacket(m_id, m_pBuffer, n, m_peerAddress, m_peerPort);
            if (offset < 0) continue;
            SendDataToEvent(n - offset, m_pBuffer + offset);
        } else {
            SendDataToEvent(n, m_pBuffer);
        }
    }
}

void qxSocket::SendDataToEvent(int length, const uint8_t* data)
{
    if (data == nullptr) data = m_pBuffer;
    if (length < 0) length = 0;
    if (g_DebugNetworkOutput) HexDump("RCV : ", data, length);
    if (!Grow(&m_pEvent, &m_eventCapacity, length > 0 ? length : 1)) return;
    if (length > 0) std::memcpy(m_pEvent, data, static_cast<size_t>(length));
    const uint8_t* payload = m_pEvent;
    int size = length;
    if (length >= kFrameHeaderSize && Word(m_pEvent) == kFrameTag && Word(m_pEvent + 4) == kFrameHeaderSize) {
        // A datagram may announce more than arrived: hand on only what came.
        const int64_t announced = Word(m_pEvent + 8);
        size = static_cast<int>(announced < length - kFrameHeaderSize ? announced : length - kFrameHeaderSize);
        payload = m_pEvent + kFrameHeaderSize;
    }
    const int bufferId = CreateBuffer(size, eBuffer_Format_Fixed, 1);
    IBuffer* buffer = GetIBuffer(bufferId);
    if (buffer == nullptr) return;
    if (size > 0) std::memcpy(buffer->Data(), payload, static_cast<size_t>(size));
    ThrowNetworkEvent(m_id, bufferId, size);
    FreeIBuffer(bufferId);
}

int qxSocket::Write(const void* data, int length)
{
    return NetSock_Send(m_descriptor, data, length);
}

int qxSocket::SendPacket(const void* data, int length)
{
    if (length < 0) return -1;
    if (!Grow(&m_pSend, &m_sendCapacity, static_cast<int64_t>(length) + kFrameHeaderSize)) return -1;
    PutWord(m_pSend, kFrameTag);
    PutWord(m_pSend + 4, kFrameHeaderSize);
    PutWord(m_pSend + 8, static_cast<uint32_t>(length));
    if (length > 0) std::memcpy(m_pSend + kFrameHeaderSize, data, static_cast<size_t>(length));
    if (g_DebugNetworkOutput) HexDump("WRI : ", static_cast<const uint8_t*>(data), length);
    // A stream send may take part of the message; the rest follows, so the
    // peer never sees a frame cut short.
    const int total = length + kFrameHeaderSize;
    int sent = 0;
    const int64_t start = Timing_Time();
    while (sent < total) {
        const int n = Write(m_pSend + sent, total - sent);
        if (n < 0) {
            if (sent == 0 || Timing_Time() - start > 1000000) return sent == 0 ? n : sent;
            NetSock_ConnectWait(m_descriptor, 10);
            continue;
        }
        sent += n;
    }
    return sent;
}

int qxSocket::SendTo(const char* host, int port, const void* data, int length)
{
    char address[16];
    const int resolved = NetSock_Resolve(host, address);
    if (resolved != 0) {
        m_LastError = resolved;
        return resolved > 0 ? -resolved : resolved;
    }
    const int n = NetSock_SendTo(m_descriptor, address, port, data, length);
    if (n < 0) return -2;
    return n < length ? -3 : 0;
}

int qxSocket::SendUDPPacket(const char* host, int port, const void* data, int length, bool framed)
{
    if (length < 0) return -1;
    const uint8_t* out = static_cast<const uint8_t*>(data);
    int total = length;
    if (framed) {
        if (!Grow(&m_pSend, &m_sendCapacity, static_cast<int64_t>(length) + kFrameHeaderSize)) return -1;
        PutWord(m_pSend, kFrameTag);
        PutWord(m_pSend + 4, kFrameHeaderSize);
        PutWord(m_pSend + 8, static_cast<uint32_t>(length));
        if (length > 0) std::memcpy(m_pSend + kFrameHeaderSize, data, static_cast<size_t>(length));
        out = m_pSend;
        total = length + kFrameHeaderSize;
    }
    const int result = SendTo(host, port, out, total);
    return result < 0 ? result : total;
}

int qxSocket::Broadcast(int port, const void* data, int length)
{
    if (m_broadcastDescriptor < 0) {
        m_broadcastDescriptor = NetSock_Open(true);
        if (m_broadcastDescriptor < 0) return -1;
        if (NetSock_SetBroadcast(m_broadcastDescriptor) != 0) dbg_csol->Output("Error setting SO_BROADCAST\n");
    }
    const int n = NetSock_SendTo(m_broadcastDescriptor, "255.255.255.255", port, data, length);
    if (n < 0) return -3;
    return n < length ? -4 : 0;
}

int qxSocket::Connect(const char* host, int port)
{
    char address[16];
    const int resolved = NetSock_Resolve(host, address);
    if (resolved != 0) {
        m_LastError = resolved;
        return resolved;
    }
    std::memcpy(m_peerAddress, address, sizeof m_peerAddress);
    m_peerPort = port;
    if (m_descriptor < 0) CreateSocket();
    if (m_descriptor < 0) return -1;
    const int started = NetSock_ConnectStart(m_descriptor, address, port);
    if (started < 0) {
        dbg_csol->Output("socket error connecting %d\n", errno);
        Close();
        return -1;
    }
    if (g_NetworkAsyncConnect) {
        m_connecting = true;
        m_connectStart = Timing_Time();
        return 0;
    }
    const int waited = started == 0 ? 1 : NetSock_ConnectWait(m_descriptor, g_NetworkConnectTimeout);
    if (waited == 0) {
        dbg_csol->Output("Socket timeout connecting\n");
        Close();
        return -5;
    }
    if (waited < 0) {
        // A refused connect is reported at once rather than on the first read.
        dbg_csol->Output("Socket error selecting %d\n", errno);
        Close();
        return -6;
    }
    // Reads stay non-blocking: every read follows a check that data is ready.
    return 0;
}

namespace {

// Waits for a counted read, polling the servers meanwhile (a server in this
// runner may be the one to answer).
int WaitForCount(qxSocket* socket, int count)
{
    const int64_t start = Timing_Time();
    for (;;) {
        const int n = socket->ReadDataStream(count);
        if (n > 0) return n;
        if (Timing_Time() - start > kHandshakeWait) return 0;
        PollServersOnly();
        platform::SleepMicroseconds(1000);
    }
}

}  // namespace

int qxSocket::ConnectZVS(const char* host, int port)
{
    const int result = Connect(host, port);
    if (result != 0) return result;
    // Behind the handshake the server speaks in frames.
    m_framed = true;
    if (g_NetworkAsyncConnect) {
        m_handshakeWanted = true;
        return 0;
    }
    int n = WaitForCount(this, kGreetingSize);
    if (n != kGreetingSize || std::memcmp(m_pBuffer, kGreeting, kGreetingSize) != 0) {
        Close();
        return -1;
    }
    uint8_t answer[16];
    PutWord(answer, kHandshakeAnswer1);
    PutWord(answer + 4, kHandshakeAnswer2);
    PutWord(answer + 8, 16);
    PutWord(answer + 12, 0);
    Write(answer, 16);
    n = WaitForCount(this, 12);
    if (n < 12 || Word(m_pBuffer) != kHandshakeConfirm1 || Word(m_pBuffer + 4) != kHandshakeConfirm2 ||
        Word(m_pBuffer + 8) != 12) {
        Close();
        return -1;
    }
    dbg_csol->Output("Socket Connected.\n");
    m_state = 2;
    return 0;
}

int qxSocket::ProcessZVSHandshake()
{
    const int64_t now = Timing_Time();
    const bool expired = now - m_handshakeStart > static_cast<int64_t>(g_NetworkConnectTimeout) * 1000;
    if (m_handshakeState == 0) {
        m_handshakeStart = now;
        dbg_csol->Output("handshake start %lld\n", static_cast<long long>(now));
        m_handshakeState = 1;
        return 1;
    }
    if (m_pBuffer == nullptr || m_capacity < kGreetingSize) AllocateBuffer(4096);
    const int n = Peek();
    if (m_handshakeState == 1) {
        dbg_csol->Output("handshake wait1 peek %d\n", n);
        if (n == 0 && expired) {
            dbg_csol->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(m_handshakeStart),
                             static_cast<long long>(now));
            Close();
            return 0;
        }
        if (n < kGreetingSize && !expired) {
            dbg_csol->Output("handshake wait1 %d < %d\n", n, kGreetingSize);
            return 1;
        }
        if (n != kGreetingSize) {
            Close();
            return 0;
        }
        const int got = NetSock_Recv(m_descriptor, m_pBuffer, kGreetingSize);
        dbg_csol->Output("handshake wait1 read %d\n", got);
        if (got < kGreetingSize || std::memcmp(m_pBuffer, kGreeting, kGreetingSize) != 0) {
            Close();
            return 0;
        }
        uint8_t answer[16];
        PutWord(answer, kHandshakeAnswer1);
        PutWord(answer + 4, kHandshakeAnswer2);
        PutWord(answer + 8, 16);
        PutWord(answer + 12, 0);
        Write(answer, 16);
        m_handshakeStart = now;
        m_handshakeState = 3;
        return 1;
    }
    dbg_csol->Output("handshake wait2 peek %d\n", n);
    if (n == 0 && expired) {
        Close();
        return 0;
    }
    // The server may send its first messages right behind the
    // confirmation: only the confirmation's 12 bytes are read here, the
    // rest is the data stream's.
    if (n < 12) return 1;
    const int got = NetSock_Recv(m_descriptor, m_pBuffer, 12);
    if (got < 12 || Word(m_pBuffer) != kHandshakeConfirm1 || Word(m_pBuffer + 4) != kHandshakeConfirm2 ||
        Word(m_pBuffer + 8) != 12) {
        Close();
        return 0;
    }
    dbg_csol->Output("Socket Connected.\n");
    m_state = 2;
    return 2;
}

void qxSocket::Process()
{
    if (m_connecting) {
        const int done = NetSock_ConnectWait(m_descriptor, 0);
        if (done > 0) {
            m_connecting = false;
            m_connectStart = 0;
            if (m_handshakeWanted) {
                m_handshakeWanted = false;
                m_handshakeState = 0;
                m_handshaking = true;
            } else {
                ThrowNonBlockingConnectSocketNetworkEvent(m_id, true);
            }
        } else if (done < 0 || Timing_Time() - m_connectStart > static_cast<int64_t>(g_NetworkConnectTimeout) * 1000) {
            // A refused connect ends at once rather than waiting out the time.
            m_connecting = false;
            m_handshakeWanted = false;
            Close();
            ThrowNonBlockingConnectSocketNetworkEvent(m_id, false);
            return;
        }
    }
    if (m_handshaking) {
        const int result = ProcessZVSHandshake();
        if (result == 1) return;
        m_handshaking = false;
        ThrowNonBlockingConnectSocketNetworkEvent(m_id, result == 2);
    }
}

// --- Server -------------------------------------------------------------------------

qxServer::qxServer(bool raw) : m_raw(raw) {}

qxServer::~qxServer()
{
    delete m_pListen;
    delete[] m_pClients;
}

int qxServer::Init(int type, int port, int maxClients, bool debugger)
{
    m_maxClients = maxClients;
    m_type = type;
    if (type > 4 || type == eSocketType_Bluetooth || type < 0) return -1;
    auto* listen = new qxSocket(type);
    listen->m_debugger = debugger;
    listen->Create();
    if (listen->m_descriptor < 0) {
        dbg_csol->Output("Error: Can't open main server socket\n");
        delete listen;
        return -1;
    }
    // The game names only a port: the server listens on every interface at
    // it. The handshake words identify the protocol and are no access
    // control.
    const int bound = NetSock_Bind(listen->m_descriptor, nullptr, port);
    if (bound != 0) {
        dbg_csol->Output("Error: Socket %d Can't bind port %d -- %d\n", listen->m_descriptor, bound, errno);
        dbg_csol->Output("cannot bind port ");
        delete listen;
        return bound;
    }
    if (SocketTypeIsStream(type)) {
        const int listened = NetSock_Listen(listen->m_descriptor, 5);
        if (listened != 0) {
            dbg_csol->Output("cannot listen on selected port");
            delete listen;
            return listened;
        }
    } else {
        listen->AllocateBuffer(65536);
    }
    m_pListen = listen;
    m_port = port != 0 ? port : NetSock_LocalPort(listen->m_descriptor);
    listen->m_peerPort = m_port;
    // Room for every client the server admits; polled with poll(), so any
    // descriptor number works.
    m_clientCapacity = maxClients;
    m_pClients = new qxSocket*[static_cast<size_t>(m_clientCapacity)]();
    return 0;
}

void qxServer::SetSocketID(int id)
{
    m_id = id;
    if (m_pListen != nullptr) m_pListen->m_id = id;
}

void qxServer::Process()
{
    if (m_pListen == nullptr) return;
    if (SocketTypeIsStream(m_type)) {
        ProcessTCP();
    } else if (NetSock_Readable(m_pListen->m_descriptor)) {
        m_pListen->ProcessUDP();
    }
}

void qxServer::Accept()
{
    char address[16] = {};
    int port = 0;
    const int descriptor = NetSock_Accept(m_pListen->m_descriptor, address, &port);
    if (descriptor < 0) return;
    auto* socket = new qxSocket(descriptor, m_type, true);
    std::memcpy(socket->m_peerAddress, address, sizeof address);
    NetSock_SetNoDelay(descriptor);
    int slot = -1;
    if (m_clientCount < m_maxClients && !m_pListen->m_debugger) slot = AllocSocket();
    if (m_clientCount >= m_maxClients || (slot < 0 && !m_pListen->m_debugger)) {
        if (slot >= 0) FreeSocket(slot);
        dbg_csol->Output("Client Refused: %s\n", address);
        if (socket->Write(kHandshakeRefusal, kHandshakeRefusalSize) != kHandshakeRefusalSize) dbg_csol->Output("send error");
        delete socket;
        return;
    }
    if (m_pListen->m_debugger) {
        socket->m_debugger = true;
        socket->m_id = -1;
    } else {
        g_SocketPool[slot].serverClient = true;
        g_SocketPool[slot].socket = socket;
        socket->m_id = slot;
    }
    ++m_clientCount;
    int entry = 0;
    while (entry < m_clientCapacity && m_pClients[entry] != nullptr) ++entry;
    m_pClients[entry] = socket;
    dbg_csol->Output("Client(%d) Connected: %s\n", slot, address);
    socket->m_peerPort = m_port;
    if (!m_raw) {
        socket->m_framed = true;
        socket->m_state = 1;
        if (socket->Write(kGreeting, kGreetingSize) < kGreetingSize) {
            m_pClients[entry] = nullptr;
            dbg_csol->Output("send error");
        }
    } else {
        socket->m_state = 2;
        ThrowConnectingSocketNetworkEvent(m_id, socket->m_id, m_port, address, true);
    }
}

void qxServer::Drop(int entry, bool raiseEvent)
{
    qxSocket* socket = m_pClients[entry];
    const int id = socket->m_id;
    const bool wasConnected = socket->m_state == 2;
    char address[16];
    std::memcpy(address, socket->m_peerAddress, sizeof address);
    const int port = socket->m_peerPort;
    --m_clientCount;
    m_pClients[entry] = nullptr;
    socket->Close();
    socket->m_state = 3;
    if (socket->m_debugger || id < 0) {
        delete socket;
        return;
    }
    FreeSocket(id);
    if (raiseEvent && wasConnected) ThrowConnectingSocketNetworkEvent(m_id, id, port, address, false);
}

void qxServer::ProcessTCP()
{
    // One poll over the listening socket and every client.
    const int count = m_clientCapacity + 1;
    auto* fds = new int[static_cast<size_t>(count)];
    auto* ready = new bool[static_cast<size_t>(count)];
    fds[0] = m_pListen->m_descriptor;
    for (int i = 0; i < m_clientCapacity; ++i) fds[i + 1] = m_pClients[i] != nullptr ? m_pClients[i]->m_descriptor : -1;
    const int n = NetSock_PollRead(fds, ready, count);
    if (n > 0) {
        // Clients first (their entries are those polled), then new ones.
        for (int i = 0; i < m_clientCapacity; ++i) {
            if (!ready[i + 1] || m_pClients[i] == nullptr || m_pClients[i]->m_descriptor != fds[i + 1]) continue;
            qxSocket* socket = m_pClients[i];
            if (!socket->ReadAndProcessDataStream(this)) {
                if (m_pClients[i] != socket) continue;  // dropped while its data was handled
                dbg_csol->Output("Client(%d) Disconnected: %s\n", socket->m_id, socket->m_peerAddress);
                Drop(i, true);
            }
        }
        if (ready[0]) Accept();
    }
    delete[] fds;
    delete[] ready;
}

void qxServer::ProcessDataPacket(qxSocket* socket, const uint8_t* data, int length)
{
    if (socket->m_state == 1) {
        if (length >= 12 && Word(data) == kHandshakeAnswer1 && Word(data + 4) == kHandshakeAnswer2 &&
            Word(data + 8) == 16) {
            uint8_t confirm[12];
            PutWord(confirm, kHandshakeConfirm1);
            PutWord(confirm + 4, kHandshakeConfirm2);
            PutWord(confirm + 8, 12);
            socket->Write(confirm, 12);
            socket->m_state = 2;
            if (!socket->m_debugger)
                ThrowConnectingSocketNetworkEvent(m_id, socket->m_id, m_port, socket->m_peerAddress, true);
            return;
        }
        dbg_csol->Output("ERROR: login failed\n");
        // The read that delivered this ends and the poll drops the client,
        // with no event: it never connected.
        socket->m_dropped = true;
        return;
    }
    if ((socket->m_state == 0 || socket->m_state == 3) && SocketTypeIsStream(m_type)) return;
    socket->SendDataToEvent(length, data);
}

bool qxServer::DeleteSocket(qxSocket* socket)
{
    for (int i = 0; i < m_clientCapacity; ++i) {
        if (m_pClients[i] == socket) {
            m_pClients[i] = nullptr;
            --m_clientCount;
            return true;
        }
    }
    return false;
}
