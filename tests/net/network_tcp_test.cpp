// Stream sockets and servers over loopback, driven through the built-ins as
// a game drives them: the handshake and its events, framed messages both
// ways (split over polls, several in one read), raw peers, refusals, and
// peers that break the rules.
#include "net_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using net_test::Frame;
using net_test::NetEvent;

class NetTcp : public net_test::NetFixture {
protected:
    double Connect(double socket, int port, bool raw = false)
    {
        return Number(raw ? "network_connect_raw" : "network_connect", {socket, "127.0.0.1", port});
    }
    double SendPacket(double socket, const std::string& bytes)
    {
        return Number("network_send_packet", {socket, BufferOf(bytes), static_cast<int>(bytes.size())});
    }
    double SendRaw(double socket, const std::string& bytes)
    {
        return Number("network_send_raw", {socket, BufferOf(bytes), static_cast<int>(bytes.size())});
    }
};

// tests/net/data/frame_peer.py with its arguments, for the life of the
// object; it connects to the given port on 127.0.0.1.
class FramePeer {
public:
    explicit FramePeer(std::vector<std::string> args)
    {
        const std::string script = std::string(TEST_DATA_DIR) + "/frame_peer.py";
        args.insert(args.begin(), {"python3", "-u", script});
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
    }
    ~FramePeer()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    FramePeer(const FramePeer&) = delete;
    FramePeer& operator=(const FramePeer&) = delete;

private:
    pid_t m_pid = -1;
};

// The payload frame_peer.py puts in a frame of size bytes: the name, then
// letters.
std::string PeerPayload(const std::string& name, size_t size)
{
    std::string out = name;
    for (size_t i = 0; out.size() < size - 12; ++i) out += static_cast<char>('a' + i % 26);
    return out.substr(0, size - 12);
}

const char* const kNames[] = {
    "network_create_socket", "network_create_socket_ext", "network_create_server", "network_create_server_raw",
    "network_connect", "network_connect_raw", "network_send_packet", "network_send_raw", "network_send_broadcast",
    "network_send_udp", "network_send_udp_raw", "network_resolve", "network_destroy", "network_set_timeout",
    "network_set_config",
};
const int kCounts[] = {1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 5, 1, 1, 3, 2};

}  // namespace

TEST_F(NetTcp, EveryBuiltInIsRegisteredWithItsCount)
{
    for (size_t i = 0; i < std::size(kNames); ++i) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(kNames[i], &id)) << kNames[i];
        EXPECT_EQ(Function_GetArguments(id), kCounts[i]) << kNames[i];
    }
    EXPECT_EQ(Text("network_resolve", {"localhost"}), "127.0.0.1");
    EXPECT_EQ(Text("network_resolve", {"10.1.2.3"}), "10.1.2.3");
    EXPECT_EQ(Text("network_resolve", {"no-such-host.invalid"}), "");
    EXPECT_EQ(Number("network_set_config", {9, 0}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"network_set_config : unknown parameter"});
}

TEST_F(NetTcp, ServerAndTwoClientsExchangeFramedMessagesBothWays)
{
    const double server = Number("network_create_server", {0, 0, 8});
    ASSERT_GE(server, 0);
    const int port = ServerPort(static_cast<int>(server));
    const double a = Number("network_create_socket", {0});
    const double b = Number("network_create_socket", {0});
    Poll();  // as a game's first step does, before its connects
    // The blocking handshake polls this runner's server while it waits.
    ASSERT_EQ(Connect(a, port), 0);
    ASSERT_EQ(Connect(b, port), 0);
    const std::vector<NetEvent> joined = Of(1);
    ASSERT_EQ(joined.size(), 2u);
    for (const NetEvent& e : joined) {
        EXPECT_EQ(e.id, server);
        EXPECT_EQ(e.port, port);
        EXPECT_EQ(e.ip, "127.0.0.1");
    }
    const int slotA = joined[0].socket, slotB = joined[1].socket;
    EXPECT_NE(slotA, slotB);

    // Client to server: the framed send reports header and payload.
    EXPECT_EQ(SendPacket(a, "hello"), 17);
    EXPECT_EQ(SendPacket(b, std::string("\0bin\xff", 5)), 17);
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 2; }));
    EXPECT_EQ(Of(3)[0].id, slotA);
    EXPECT_EQ(Of(3)[0].payload, "hello");
    EXPECT_EQ(Of(3)[0].size, 5);
    EXPECT_EQ(Of(3)[1].id, slotB);
    EXPECT_EQ(Of(3)[1].payload, std::string("\0bin\xff", 5));

    // Server to client, through the accepted client's slot.
    m_events.clear();
    EXPECT_EQ(SendPacket(slotB, "to b"), 16);
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 1; }));
    EXPECT_EQ(Of(3)[0].id, b);
    EXPECT_EQ(Of(3)[0].payload, "to b");
    EXPECT_EQ(Of(3)[0].ip, "127.0.0.1");
    EXPECT_EQ(Of(3)[0].port, port);

    // A client leaving raises the disconnect with its freed slot.
    m_events.clear();
    Call("network_destroy", {a});
    ASSERT_TRUE(PollUntil([&] { return Of(2).size() == 1; }));
    EXPECT_EQ(Of(2)[0].id, server);
    EXPECT_EQ(Of(2)[0].socket, slotA);
    EXPECT_FALSE(g_SocketPool[slotA].used);
}

TEST_F(NetTcp, FramesSplitOverPollsAndSeveralInOneRead)
{
    const double server = Number("network_create_server_raw", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    ASSERT_EQ(Connect(client, port, true), 0);
    // A raw server reports the client at accept, with no greeting.
    ASSERT_TRUE(PollUntil([&] { return Of(1).size() == 1; }));

    const std::string big(10000, 'x');  // past the accepted socket's 4,096 bytes
    const std::string whole = Frame("first") + Frame(big);
    EXPECT_EQ(SendRaw(client, whole.substr(0, 14)), 14);  // a header and part of its payload
    PollFor(30);
    EXPECT_TRUE(Of(3).empty());
    EXPECT_EQ(SendRaw(client, whole.substr(14, 115)), 115);  // the first frame and part of the second
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 1; }));
    PollFor(30);
    EXPECT_EQ(Of(3).size(), 1u);
    EXPECT_EQ(SendRaw(client, whole.substr(129)), static_cast<double>(whole.size() - 129));
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 2; }));
    EXPECT_EQ(Of(3)[0].payload, "first");
    EXPECT_EQ(Of(3)[1].payload, big);

    // Three frames in one send: three events in one poll.
    m_events.clear();
    EXPECT_EQ(SendRaw(client, Frame("a") + Frame("bb") + Frame("ccc")), 42);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    ASSERT_EQ(Of(3).size(), 3u);
    EXPECT_EQ(Of(3)[2].payload, "ccc");

    // Bytes without a frame header come as they are.
    m_events.clear();
    EXPECT_EQ(SendRaw(client, "GET / plain bytes"), 17);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "GET / plain bytes");
}

TEST_F(NetTcp, RealPeerFramesArriveWholeAndOnceHoweverTheyAreCut)
{
    // Thousands of frames in one write reach the socket in pieces cut
    // anywhere, headers included; the last frame comes a byte at a time.
    constexpr size_t kSize = 97;
    const struct {
        bool raw;
        int frames;
    } cases[] = {{false, 20000}, {true, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw ? "raw server" : "greeting server");
        m_events.clear();
        const double server = Number(c.raw ? "network_create_server_raw" : "network_create_server", {0, 0, 4});
        FramePeer peer({std::to_string(ServerPort(static_cast<int>(server))), c.raw ? "raw" : "greet",
                        std::to_string(c.frames), std::to_string(kSize)});
        auto data = [&] {
            return std::count_if(m_events.begin(), m_events.end(), [](const NetEvent& e) { return e.type == 3; });
        };
        ASSERT_TRUE(PollUntil([&] { return data() > c.frames; }, 120)) << data() << " data events";
        PollFor(50);
        const std::vector<NetEvent> got = Of(3);
        ASSERT_EQ(got.size(), static_cast<size_t>(c.frames) + 1);
        char name[16];
        for (int n = 0; n < c.frames; ++n) {
            std::snprintf(name, sizeof name, "%08d", n);
            ASSERT_EQ(got[static_cast<size_t>(n)].payload, PeerPayload(name, kSize)) << "frame " << n;
        }
        EXPECT_EQ(got.back().payload, PeerPayload("last", kSize));
        Call("network_destroy", {server});
    }
}

TEST_F(NetTcp, RawSocketPassesOnBytesThatOnlyBeginLikeAHeader)
{
    // A raw connection that has carried no frame takes a short read as it
    // comes, even when it could be the start of a header.
    const double server = Number("network_create_server_raw", {0, 0, 4});
    const double client = Number("network_create_socket", {0});
    ASSERT_EQ(Connect(client, ServerPort(static_cast<int>(server)), true), 0);
    ASSERT_TRUE(PollUntil([&] { return Of(1).size() == 1; }));
    EXPECT_EQ(SendRaw(client, "\xDE\xC0"), 2);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "\xDE\xC0");
}

TEST_F(NetTcp, RawSocketToAPeerThatIsNoGame)
{
    // A plain listening socket of the test's own stands for the other program.
    const int listener = NetSock_Open(false);
    ASSERT_EQ(NetSock_Bind(listener, "127.0.0.1", 0), 0);
    ASSERT_EQ(NetSock_Listen(listener, 1), 0);
    const double client = Number("network_create_socket", {0});
    ASSERT_EQ(Connect(client, NetSock_LocalPort(listener), true), 0);
    char address[16];
    int port = 0;
    const int peer = NetSock_Accept(listener, address, &port);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(SendRaw(client, "ping"), 4);
    char got[8] = {};
    for (int i = 0; i < 200 && NetSock_Ready(peer) < 4; ++i) platform::SleepMicroseconds(1000);
    EXPECT_EQ(NetSock_Recv(peer, got, 8), 4);
    EXPECT_STREQ(got, "ping");
    EXPECT_EQ(NetSock_Send(peer, "pong!", 5), 5);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "pong!");
    EXPECT_EQ(Of(3)[0].id, client);
    NetSock_Close(peer);
    NetSock_Close(listener);
}

TEST_F(NetTcp, WrongHandshakeWordsAreDroppedWithoutAnEvent)
{
    const double server = Number("network_create_server", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    ASSERT_EQ(Connect(client, port, true), 0);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));  // the greeting, seen as raw data
    EXPECT_EQ(Of(3)[0].payload, std::string("ZV:Studio-Connect\0", 18));
    EXPECT_EQ(SendRaw(client, std::string(16, '\x01')), 16);
    ASSERT_TRUE(PollUntil([&] { return m_debug.Has("ERROR: login failed\n"); }));
    PollFor(30);
    EXPECT_TRUE(Of(1).empty());
    EXPECT_TRUE(Of(2).empty());
    EXPECT_EQ(g_SocketPool[static_cast<int>(server)].server->m_clientCount, 0);
}

TEST_F(NetTcp, FrameLengthPastTheLimitDropsThePeer)
{
    const double server = Number("network_create_server_raw", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    ASSERT_EQ(Connect(client, port, true), 0);
    ASSERT_TRUE(PollUntil([&] { return Of(1).size() == 1; }));
    const int slot = Of(1)[0].socket;
    // 4 GiB less a little: the header alone must not make the server
    // allocate it.
    EXPECT_EQ(SendRaw(client, Frame("", 0xFFFFFFF0u)), 12);
    ASSERT_TRUE(PollUntil([&] { return Of(2).size() == 1; }));
    EXPECT_EQ(Of(2)[0].socket, slot);
    EXPECT_TRUE(m_debug.Contains("(limit 16777216); dropping the peer"));
    EXPECT_FALSE(g_SocketPool[slot].used);
    EXPECT_TRUE(Of(3).empty());
}

TEST_F(NetTcp, FullServerRefusesAndKeepsItsCount)
{
    const double server = Number("network_create_server", {0, 0, 1});
    const int port = ServerPort(static_cast<int>(server));
    const double first = Number("network_create_socket", {0});
    const double second = Number("network_create_socket", {0});
    Poll();
    ASSERT_EQ(Connect(first, port), 0);
    EXPECT_EQ(Connect(second, port), -1);  // "ZV:BYE" instead of the greeting
    EXPECT_TRUE(m_debug.Contains("Client Refused: 127.0.0.1"));
    EXPECT_EQ(g_SocketPool[static_cast<int>(server)].server->m_clientCount, 1);
    EXPECT_EQ(Of(1).size(), 1u);
}

TEST_F(NetTcp, AsynchronousConnectEndsInOneEvent)
{
    EXPECT_EQ(Number("network_set_config", {1, 1}), 0);
    const double server = Number("network_create_server", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    EXPECT_EQ(Connect(client, port), 0);
    ASSERT_TRUE(PollUntil([&] { return !Of(4).empty(); }));
    EXPECT_EQ(Of(4)[0].succeeded, 1);
    EXPECT_EQ(Of(4)[0].id, client);
    EXPECT_EQ(Of(4)[0].socket, client);
    EXPECT_EQ(Of(4)[0].port, port);
    EXPECT_EQ(Of(1).size(), 1u);

    // Nobody listens at the port of a closed server: one failed event.
    m_events.clear();
    Call("network_destroy", {server});
    const double lone = Number("network_create_socket", {0});
    EXPECT_EQ(Connect(lone, port), 0);
    ASSERT_TRUE(PollUntil([&] { return !Of(4).empty(); }));
    PollFor(30);
    ASSERT_EQ(Of(4).size(), 1u);
    EXPECT_EQ(Of(4)[0].succeeded, 0);
}

// The server greets a new client from its connect event, so its first
// message follows the handshake's confirmation in the same read: the
// asynchronous client still completes, then receives the message.
TEST_F(NetTcp, AsynchronousConnectCompletesWhenTheServerSpeaksAtOnce)
{
    EXPECT_EQ(Number("network_set_config", {1, 1}), 0);
    const double server = Number("network_create_server", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    s_then = [this](const NetEvent& e) {
        if (e.type == 1) SendPacket(e.socket, "welcome");
    };
    const double client = Number("network_create_socket", {0});
    EXPECT_EQ(Connect(client, port), 0);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    ASSERT_EQ(Of(4).size(), 1u);
    EXPECT_EQ(Of(4)[0].succeeded, 1);
    EXPECT_EQ(Of(3)[0].id, client);
    EXPECT_EQ(Of(3)[0].payload, "welcome");
}

TEST_F(NetTcp, SocketTableHoldsSixtyFourAndReusesTheLowestSlot)
{
    std::vector<double> ids;
    for (int i = 0; i < kMaxSockets; ++i) ids.push_back(Number("network_create_socket", {0}));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 63);
    EXPECT_EQ(Number("network_create_socket", {0}), -1);
    EXPECT_EQ(Number("network_create_server", {0, 0, 1}), -1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Cannot allocate any more sockets", "Cannot allocate anymore sockets"}));
    Call("network_destroy", {7});
    Call("network_destroy", {3});
    EXPECT_EQ(Number("network_create_socket", {0}), 3);
    // Bad ids: no message, -1 or 0 as the built-in says.
    ClearRecords();
    EXPECT_EQ(Number("network_send_raw", {99, BufferOf("x"), 1}), -1);
    EXPECT_EQ(Number("network_set_timeout", {7, 1, 1}), 0);
    EXPECT_EQ(Number("network_create_server", {0, 0, 1015}), -1);
    EXPECT_EQ(Number("network_create_server", {0, 0, 0}), -1);
    EXPECT_EQ(Number("network_connect", {-1, "127.0.0.1", 1}), 0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Maximum number of clients for server must be less than 1014 on this platform",
                            "Maximum number of clients for server cannot be less than 1", "Illegal socket index"}));
}

TEST_F(NetTcp, ServesDescriptorsPastTheSelectLimit)
{
    // Fill the low descriptor numbers so the server's sockets get numbers
    // past 1023, which a fixed 1024-bit descriptor set cannot hold.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1200) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1200);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 1200) GTEST_SKIP() << "the descriptor limit is below 1200";
    std::vector<int> fillers;
    while (fillers.empty() || fillers.back() < 1100) {
        const int fd = dup(0);
        ASSERT_GE(fd, 0);
        fillers.push_back(fd);
    }
    const double server = Number("network_create_server", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    Poll();
    ASSERT_EQ(Connect(client, port), 0);
    EXPECT_GT(g_SocketPool[static_cast<int>(server)].server->m_pListen->m_descriptor, 1023);
    ASSERT_EQ(Of(1).size(), 1u);
    EXPECT_EQ(SendPacket(client, "far"), 15);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "far");
    for (int fd : fillers) close(fd);
}

TEST_F(NetTcp, EventCodeMayDestroyTheSocketAndServerItIsReading)
{
    const double server = Number("network_create_server", {0, 0, 4});
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {0});
    Poll();
    ASSERT_EQ(Connect(client, port), 0);
    // The server's side destroys the client that spoke, and then the server,
    // from inside the data events; the rest of the read must not touch them.
    s_then = [&](const NetEvent& e) {
        if (e.type != 3) return;
        Call("network_destroy", {e.id});
        Call("network_destroy", {server});
    };
    EXPECT_EQ(SendRaw(client, Frame("one") + Frame("two")), 30);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    PollFor(30);
    EXPECT_EQ(Of(3).size(), 1u);
    EXPECT_FALSE(g_SocketPool[static_cast<int>(server)].used);
    // A client socket destroyed by its own data event.
    const double receiver = Number("network_create_socket_ext", {1, 0});
    const double sender = Number("network_create_socket", {1});
    m_events.clear();
    for (int i = 0; i < 3; ++i)
        Call("network_send_udp", {sender, "127.0.0.1", SocketPort(static_cast<int>(receiver)), BufferOf("d"), 1});
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    PollFor(30);
    EXPECT_EQ(Of(3).size(), 1u);
    EXPECT_FALSE(g_SocketPool[static_cast<int>(receiver)].used);
}
