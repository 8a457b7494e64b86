// Datagram sockets, datagram servers, broadcast and reliable datagrams over
// loopback; losses and duplicates come from the socket layer's test hook.
#include "net_fixture.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/crc32.h"

namespace {

using net_test::Frame;

class NetUdp : public net_test::NetFixture {
protected:
    double SendUdp(const char* name, double socket, int port, const std::string& bytes)
    {
        return Number(name, {socket, "127.0.0.1", port, BufferOf(bytes), static_cast<int>(bytes.size())});
    }
};

// A reliable-datagram packet: checksum, type, id, body.
std::string RelyPacket(uint8_t type, uint32_t id, const std::string& body)
{
    std::string p(12, '\0');
    p[4] = static_cast<char>(type);
    for (int b = 0; b < 4; ++b) p[static_cast<size_t>(8 + b)] = static_cast<char>(id >> (8 * b));
    p += body;
    const uint32_t crc = CalcCRC(p.data() + 4, static_cast<int>(p.size()) - 4, 0xFFFFFFFFu);
    for (int b = 0; b < 4; ++b) p[static_cast<size_t>(b)] = static_cast<char>(crc >> (8 * b));
    return p;
}

// The datagrams the hook saw, and its plan: the share in percent of
// datagrams dropped and doubled, drawn from a fixed-seed generator (a fixed
// rhythm could fall in step with the resends and drop the same packet
// every time).
struct HookPlan {
    int dropPercent = 0;
    int doublePercent = 0;
    uint32_t seed = 12345;
    std::vector<std::string> seen;
};
HookPlan g_plan;

int PlanHook(const void* data, int size)
{
    g_plan.seen.emplace_back(static_cast<const char*>(data), static_cast<size_t>(size));
    g_plan.seed = g_plan.seed * 1103515245u + 12345u;
    const int roll = static_cast<int>((g_plan.seed >> 16) % 100);
    if (roll < g_plan.dropPercent) return 0;
    if (roll < g_plan.dropPercent + g_plan.doublePercent) return 2;
    return 1;
}

}  // namespace

TEST_F(NetUdp, DatagramServerSeesEachSender)
{
    const double server = Number("network_create_server", {1, 0, 4});
    ASSERT_GE(server, 0);
    const int port = ServerPort(static_cast<int>(server));
    const double client = Number("network_create_socket", {1});
    EXPECT_EQ(SendUdp("network_send_udp", client, port, "framed"), 18);
    EXPECT_EQ(SendUdp("network_send_udp_raw", client, port, "raw bytes"), 9);
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 2; }));
    EXPECT_EQ(Of(3)[0].payload, "framed");
    EXPECT_EQ(Of(3)[1].payload, "raw bytes");
    for (const auto& e : Of(3)) {
        EXPECT_EQ(e.id, server);
        EXPECT_EQ(e.ip, "127.0.0.1");
        EXPECT_EQ(e.port, SocketPort(static_cast<int>(client)));
    }
    // The server answers its last sender from its own socket.
    m_events.clear();
    EXPECT_EQ(SendUdp("network_send_udp", server, SocketPort(static_cast<int>(client)), "back"), 16);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].id, client);
    EXPECT_EQ(Of(3)[0].payload, "back");
    EXPECT_EQ(Of(3)[0].port, port);
}

TEST_F(NetUdp, DatagramAnnouncingMoreThanArrivedIsCut)
{
    const double receiver = Number("network_create_socket_ext", {1, 0});
    const double sender = Number("network_create_socket", {1});
    EXPECT_EQ(SendUdp("network_send_udp_raw", sender, SocketPort(static_cast<int>(receiver)), Frame("abc", 1000)), 15);
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "abc");
    EXPECT_EQ(Of(3)[0].size, 3);
}

TEST_F(NetUdp, BroadcastReachesALoopbackListener)
{
    const double receiver = Number("network_create_socket_ext", {1, 0});
    const int port = SocketPort(static_cast<int>(receiver));
    const double sender = Number("network_create_socket", {1});
    const double sent = Number("network_send_broadcast", {sender, port, BufferOf("hi all"), 6});
    if (sent < 0) GTEST_SKIP() << "this machine has no route for broadcasts";
    EXPECT_EQ(sent, 6);
    // Broadcasts go out unframed from a descriptor of their own.
    ASSERT_TRUE(PollUntil([&] { return !Of(3).empty(); }));
    EXPECT_EQ(Of(3)[0].payload, "hi all");
    EXPECT_EQ(Number("network_send_broadcast", {sender, port, 999, 6}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Illegal Buffer ID"});
}

TEST_F(NetUdp, ReliableDatagramsArriveOnceThroughLossAndDuplicates)
{
    RelyConfig("resend_time", "0.02");
    RelyConfig("ack_send_time", "0.01");
    const double receiver = Number("network_create_socket_ext", {1, 0});
    const double sender = Number("network_create_socket", {1});
    Call("network_set_config", {2, receiver});
    Call("network_set_config", {2, sender});
    g_plan = HookPlan{30, 25, 12345, {}};  // 30 in 100 datagrams lost, 25 doubled
    g_pfnNetSockDatagramHook = PlanHook;
    const int port = SocketPort(static_cast<int>(receiver));
    const uint32_t firstId = RelyNextId();
    const int kCount = 30;
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(SendUdp("network_send_udp", sender, port, "payload " + std::to_string(i)),
                  static_cast<double>(("payload " + std::to_string(i)).size()));
    std::map<std::string, int> arrived;
    ASSERT_TRUE(PollUntil([&] {
        arrived.clear();
        for (const auto& e : Of(3)) ++arrived[e.payload];
        return static_cast<int>(arrived.size()) == kCount;
    }, 20));
    PollFor(100);
    for (const auto& e : Of(3)) EXPECT_EQ(e.id, receiver);
    arrived.clear();
    for (const auto& e : Of(3)) ++arrived[e.payload];
    for (const auto& [payload, times] : arrived) EXPECT_EQ(times, 1) << payload;
    EXPECT_EQ(static_cast<int>(Of(3).size()), kCount);
    EXPECT_TRUE(m_debug.Contains("Already received packet"));
    // Every data packet was acknowledged: none of them waits to be resent.
    ASSERT_TRUE(PollUntil([&] {
        for (uint32_t id = firstId; id < firstId + kCount; ++id)
            if (RelyIsPending(id)) return false;
        return true;
    }, 20));
    // And the resends stopped: no data packet goes out again.
    const size_t before = g_plan.seen.size();
    PollFor(100);
    for (size_t i = before; i < g_plan.seen.size(); ++i) EXPECT_NE(g_plan.seen[i][4], 1) << "a data packet resent";
}

TEST_F(NetUdp, ReliableFilterChecksDropsAndAcknowledges)
{
    const double socket = Number("network_create_socket", {1});
    const int id = static_cast<int>(socket);
    const std::string good = RelyPacket(kRelyReliable, 7, "body");
    auto filter = [&](const std::string& p, int port = 4000) {
        return RelyFilterIncomingPacket(id, reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()),
                                        "127.0.0.1", port);
    };
    std::string flipped = good;
    flipped[13] ^= 0x20;
    EXPECT_EQ(filter(flipped), -1);
    EXPECT_TRUE(m_debug.Has("RELY: crc on incoming packet from 127.0.0.1:4000 does not match, discarding!\n"));
    EXPECT_EQ(filter(good), 12);
    EXPECT_EQ(filter(good), -1);
    EXPECT_TRUE(m_debug.Has("Already received packet 7 from 127.0.0.1:4000\n"));
    EXPECT_EQ(filter(RelyPacket(kRelyUnreliable, 0, "x").substr(0, 8) + "x"), -1);  // checksum covers the cut
    std::string plain(8, '\0');
    plain[4] = kRelyUnreliable;
    plain += "free";
    const uint32_t crc = CalcCRC(plain.data() + 4, static_cast<int>(plain.size()) - 4, 0xFFFFFFFFu);
    for (int b = 0; b < 4; ++b) plain[static_cast<size_t>(b)] = static_cast<char>(crc >> (8 * b));
    EXPECT_EQ(filter(plain), 8);
    EXPECT_EQ(filter(RelyPacket(9, 8, "")), -1);
    EXPECT_TRUE(m_debug.Has("RELY: malformed packet from 127.0.0.1:4000 (unknown type).  discarding!\n"));
}

TEST_F(NetUdp, AcknowledgementPacketsClearTheResendList)
{
    const double socket = Number("network_create_socket", {1});
    const int id = static_cast<int>(socket);
    g_plan = HookPlan{};
    g_pfnNetSockDatagramHook = PlanHook;
    const uint32_t first = RelyNextId();
    for (int i = 0; i < 3; ++i) RelySendReliable(id, "127.0.0.1", 9, BufferOf("p"), 1);
    EXPECT_EQ(RelyPendingCount(), 3);
    std::string body;
    for (uint32_t a : {first, first + 2})
        for (int b = 0; b < 4; ++b) body += static_cast<char>(a >> (8 * b));
    const std::string ack = RelyPacket(kRelyAck, 5000, body);
    EXPECT_EQ(RelyFilterIncomingPacket(id, reinterpret_cast<const uint8_t*>(ack.data()), static_cast<int>(ack.size()),
                                       "127.0.0.1", 9),
              -1);  // never delivered
    EXPECT_FALSE(RelyIsPending(first));
    EXPECT_TRUE(RelyIsPending(first + 1));
    EXPECT_FALSE(RelyIsPending(first + 2));
}

TEST_F(NetUdp, DuePacketsAreResentOnePerStep)
{
    const double socket = Number("network_create_socket", {1});
    g_plan = HookPlan{};
    g_pfnNetSockDatagramHook = PlanHook;
    for (int i = 0; i < 3; ++i) RelySendReliable(static_cast<int>(socket), "127.0.0.1", 9, BufferOf("p"), 1);
    RelyConfig("RESEND_TIME", "45");  // over the limit: no change
    platform::SleepMicroseconds(20000);
    RelyTick();
    EXPECT_EQ(g_plan.seen.size(), 3u);  // still 3 s
    RelyConfig("RESEND_TIME", "0.01");
    platform::SleepMicroseconds(20000);
    for (size_t step = 1; step <= 3; ++step) {
        RelyTick();
        EXPECT_EQ(g_plan.seen.size(), 3u + step);
    }
}

TEST_F(NetUdp, SpoofedSendersAndLongBurstsStayBounded)
{
    const double socket = Number("network_create_socket", {1});
    const int id = static_cast<int>(socket);
    g_plan = HookPlan{};
    g_pfnNetSockDatagramHook = PlanHook;
    // Reliable packets from thousands of made-up source ports.
    for (int port = 1; port <= 5000; ++port) {
        const std::string p = RelyPacket(kRelyReliable, 1, "x");
        RelyFilterIncomingPacket(id, reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()),
                                 "127.0.0.1", port);
    }
    EXPECT_LE(RelyPeerCount(), kRelyMaxPeers);

    // 600 packets from one peer between two batches: every id is
    // acknowledged, none lost to the ring wrapping.
    g_plan.seen.clear();
    for (uint32_t n = 1; n <= 600; ++n) {
        const std::string p = RelyPacket(kRelyReliable, 100000 + n, "y");
        RelyFilterIncomingPacket(id, reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()),
                                 "127.0.0.1", 7777);
    }
    RelyConfig("ack_send_time", "0");
    platform::SleepMicroseconds(1000);
    RelyTick();
    std::set<uint32_t> acked;
    for (const std::string& d : g_plan.seen) {
        if (d.size() < 12 || d[4] != kRelyAck) continue;
        for (size_t at = 12; at + 4 <= d.size(); at += 4) {
            uint32_t v = 0;
            for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(d[at + static_cast<size_t>(b)])) << (8 * b);
            acked.insert(v);
        }
    }
    for (uint32_t n = 1; n <= 600; ++n) EXPECT_TRUE(acked.count(100000 + n)) << n;
}

namespace {

// A plain datagram socket on loopback standing for a peer that speaks the
// reliable packets itself; it reads only when the test asks.
class PlainPeer {
public:
    PlainPeer() : m_fd(NetSock_Open(true))
    {
        NetSock_Bind(m_fd, "127.0.0.1", 0);
        m_port = NetSock_LocalPort(m_fd);
    }
    ~PlainPeer() { NetSock_Close(m_fd); }
    PlainPeer(const PlainPeer&) = delete;
    PlainPeer& operator=(const PlainPeer&) = delete;

    int Port() const { return m_port; }
    void SendTo(int port, const std::string& bytes) const
    {
        NetSock_SendTo(m_fd, "127.0.0.1", port, bytes.data(), static_cast<int>(bytes.size()));
    }
    // The ids listed by every acknowledgement packet waiting on the socket.
    std::vector<uint32_t> AcknowledgedIds() const
    {
        std::vector<uint32_t> ids;
        char address[16];
        int port = 0;
        std::string d(65536, '\0');
        while (NetSock_Ready(m_fd) > 0) {
            const int n = NetSock_RecvFrom(m_fd, d.data(), static_cast<int>(d.size()), address, &port);
            if (n < 12 || d[4] != kRelyAck) continue;
            for (int at = 12; at + 4 <= n; at += 4) {
                uint32_t v = 0;
                for (int b = 0; b < 4; ++b) {
                    const auto byte = static_cast<uint8_t>(d[static_cast<size_t>(at + b)]);
                    v |= static_cast<uint32_t>(byte) << (8 * b);
                }
                ids.push_back(v);
            }
        }
        return ids;
    }

private:
    int m_fd;
    int m_port = 0;
};

}  // namespace

TEST_F(NetUdp, PeerThatNeverAcknowledgesHoldsABoundedResendList)
{
    RelyConfig("ack_send_time", "0");
    const double receiver = Number("network_create_socket_ext", {1, 0});
    Call("network_set_config", {2, receiver});
    const int socket = static_cast<int>(receiver);
    PlainPeer silent;
    // Each round one new packet and one acknowledgement batch to a peer that
    // never acknowledges it.
    const int rounds = kRelyMaxResendPerPeer + 40;
    for (int n = 1; n <= rounds; ++n) {
        silent.SendTo(SocketPort(socket), RelyPacket(kRelyReliable, static_cast<uint32_t>(n), "r"));
        ASSERT_TRUE(PollUntil([&] { return static_cast<int>(Of(3).size()) == n; }));
        platform::SleepMicroseconds(100);
        Poll();
    }
    EXPECT_EQ(RelyPendingCountTo(socket, "127.0.0.1", silent.Port()), kRelyMaxResendPerPeer);
    EXPECT_EQ(RelyPendingCount(), kRelyMaxResendPerPeer);
}

TEST_F(NetUdp, PeerPutAsideByNewSendersIsNeitherDeliveredTwiceNorOwed)
{
    RelyConfig("ack_send_time", "0");
    const double receiver = Number("network_create_socket_ext", {1, 0});
    Call("network_set_config", {2, receiver});
    const int socket = static_cast<int>(receiver);
    PlainPeer peer;
    const std::string packet = RelyPacket(kRelyReliable, 42, "once");
    peer.SendTo(SocketPort(socket), packet);
    ASSERT_TRUE(PollUntil([&] { return Of(3).size() == 1; }));
    platform::SleepMicroseconds(100);
    Poll();
    ASSERT_EQ(RelyPendingCountTo(socket, "127.0.0.1", peer.Port()), 1);  // our acknowledgement batch

    // A table's worth of made-up senders pushes the peer's record aside: its
    // batch leaves the resend list.
    for (int port = 1; port <= kRelyMaxPeers; ++port) {
        const std::string p = RelyPacket(kRelyReliable, 7, "x");
        RelyFilterIncomingPacket(socket, reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()),
                                 "127.0.0.1", port);
    }
    EXPECT_LE(RelyPeerCount(), kRelyMaxPeers);
    EXPECT_EQ(RelyPendingCountTo(socket, "127.0.0.1", peer.Port()), 0);

    // The peer, not having heard back, sends the packet again: it is not
    // delivered again, and it is acknowledged again.
    m_events.clear();
    peer.SendTo(SocketPort(socket), packet);
    ASSERT_TRUE(PollUntil([&] { return m_debug.Contains("Already received packet 42 from 127.0.0.1:"); }));
    platform::SleepMicroseconds(100);
    PollFor(30);
    EXPECT_TRUE(Of(3).empty());
    const std::vector<uint32_t> acked = peer.AcknowledgedIds();
    EXPECT_EQ(std::count(acked.begin(), acked.end(), 42u), 2);
}
