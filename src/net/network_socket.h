#pragma once
// The socket behind the network built-ins: message framing on stream
// connections, reassembly across polls, datagram receive, broadcast, the
// client side of the connect handshake; and the server that accepts clients
// and greets them. Everything here runs on the main thread and never waits
// long: reads happen only after the socket reports data.
#include <cstdint>

#include "net/connect_handshake.h"

constexpr uint32_t kFrameTag = 0xDEADC0DEu;
constexpr int kFrameHeaderSize = 12;
constexpr uint32_t kDebugPacketTag = 0xBE11C0DEu;
constexpr int kDebugPacketHeaderSize = 44;
// The largest message (header included) a peer may announce. A header past
// it drops the peer instead of allocating what the peer asks for.
constexpr int64_t kMaxMessageSize = 16 * 1024 * 1024;

enum eSocketType : int32_t {
    eSocketType_TCP = 0,
    eSocketType_UDP = 1,
    eSocketType_Bluetooth = 2,
    eSocketType_TCPAlias = 3,  // read and sent like TCP
    eSocketType_UDPAlias = 4,     // read and sent like UDP
};

// Stream types read their data as a stream; the others as datagrams.
inline bool SocketTypeIsStream(int type) { return type == eSocketType_TCP || type == eSocketType_TCPAlias; }

class qxServer;

// What the bytes at the head of a stream hold.
enum class StreamHeadKind {
    NeedMore,  // the start of a header that may still be completed
    Frame,     // a whole frame or debugger header; length is the message's total
    Unframed,  // no header: raw bytes
    TooLarge,  // a header announcing a length past kMaxMessageSize (or shorter than itself)
};
struct StreamHead {
    StreamHeadKind kind = StreamHeadKind::NeedMore;
    int64_t length = 0;
};
// Reads the head of length stream bytes. With waitForHeader set, bytes that
// begin like a header are held (NeedMore) until twelve have come; otherwise
// fewer than twelve bytes are raw.
StreamHead ParseStreamHead(const uint8_t* data, int length, bool waitForHeader);

class qxSocket {
public:
    explicit qxSocket(int type);
    // Around an accepted descriptor; allocate gives a 4,096-byte buffer.
    qxSocket(int descriptor, int type, bool allocate);
    ~qxSocket();
    qxSocket(const qxSocket&) = delete;
    qxSocket& operator=(const qxSocket&) = delete;

    void AllocateBuffer(int size);
    // Opens the descriptor: datagram for type 1, stream for the others.
    int CreateSocket();
    // The set-up of a server's listening socket (types 0 and 1 only).
    int Create();
    void Close();
    int SetTimeout(int readTimeout, int writeTimeout);
    int AvoidTimeWait();

    // Bytes ready to read.
    int Peek() const;
    // Reads what is ready and delivers each whole message once (to the
    // server, or to the game); a partial header or payload waits in the
    // receive buffer for the next poll. False when nothing could be read
    // (the peer is gone) or the peer announced a message past
    // kMaxMessageSize.
    bool ReadAndProcessDataStream(qxServer* server);
    int ReadDataStream(int count);
    void ProcessUDP();
    void SendDataToEvent(int length, const uint8_t* data);

    int Write(const void* data, int length);
    int SendPacket(const void* data, int length);
    int SendTo(const char* host, int port, const void* data, int length);
    int SendUDPPacket(const char* host, int port, const void* data, int length, bool framed);
    int Broadcast(int port, const void* data, int length);

    int Connect(const char* host, int port);
    int ConnectZVS(const char* host, int port);
    int ProcessZVSHandshake();
    void Process();

    int m_descriptor = -1;
    int m_broadcastDescriptor = -1;
    int m_type = 0;
    int m_state = 0;  // 0 new, 1 greeting sent, 2 connected, 3 closed
    bool m_debugger = false;
    bool m_connecting = false;
    bool m_handshakeWanted = false;
    bool m_handshaking = false;
    bool m_reliable = false;
    bool m_dropped = false;  // the peer broke the frame limit
    // The peer sends frames (a greeting connection, or a raw one on which a
    // whole frame header has come): a partial header waits for the rest
    // instead of being taken as raw bytes.
    bool m_framed = false;
    int m_handshakeState = 0;
    int64_t m_handshakeStart = 0;
    int64_t m_connectStart = 0;
    uint8_t* m_pBuffer = nullptr;
    int m_capacity = 0;
    uint8_t* m_pSend = nullptr;
    int m_sendCapacity = 0;
    uint8_t* m_pEvent = nullptr;
    int m_eventCapacity = 0;
    int m_id = -1;
    char m_peerAddress[16] = {};
    int m_peerPort = 0;
    int m_readTimeout = 120;
    int m_writeTimeout = 120;
    int m_expected = 0;  // 0 no header, -1 unframed, > 0 total message length
    int m_received = 0;

    static int m_LastError;

private:
    bool GrowBuffer(int64_t capacity);
    // Delivers the whole messages held at the start of the receive buffer
    // and moves what is left to the front; with end set, raw bytes held are
    // delivered too. False when the peer is to be dropped.
    bool DeliverHeld(qxServer* server, bool end);
};

class qxServer {
public:
    explicit qxServer(bool raw);
    ~qxServer();
    qxServer(const qxServer&) = delete;
    qxServer& operator=(const qxServer&) = delete;

    int Init(int type, int port, int maxClients, bool debugger);
    void SetSocketID(int id);
    void Process();
    void ProcessDataPacket(qxSocket* socket, const uint8_t* data, int length);
    bool DeleteSocket(qxSocket* socket);

    qxSocket* m_pListen = nullptr;
    // The accepted clients the server polls; an empty entry is null.
    qxSocket** m_pClients = nullptr;
    int m_clientCapacity = 0;
    int m_id = -1;
    bool m_raw = false;
    int m_type = 0;
    int m_maxClients = 1014;
    int m_clientCount = 0;
    int m_port = 0;

private:
    void ProcessTCP();
    void Accept();
    void Drop(int entry, bool raiseEvent);
};

// The connect time-out in milliseconds and the asynchronous connect flag
// (network_set_config parameters 0 and 1).
extern int g_NetworkConnectTimeout;
extern bool g_NetworkAsyncConnect;

