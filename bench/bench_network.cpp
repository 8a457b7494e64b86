// Two peers of one runner on loopback, each polled as a game step polls:
// framed messages per second one way, and the round trip of one message
// and its echo, over a stream connection and over reliable datagrams.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "net/async_queue.h"
#include "net/networking.h"
#include "net/network_socket.h"
#include "net/reliable_udp.h"
#include "platform/net_socket.h"
#include "value/rvalue.h"

namespace {

// Shared by both peers: Count adds to it whichever end received, so a round trip shows as 1 and
// then 2. Each timed iteration sets it back to 0 before sending.
int g_received = 0;

void Count(bool)
{
    ++g_received;
}

// Looks the built-in up by name on each call and runs it with null for both instance arguments.
// Only the result's number comes back, which is enough for the socket ids used here.
double Call(const char* name, std::vector<QXRValue> args)
{
    int id = -1;
    Code_Function_Find(name, &id);
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    QXRValue result;
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.val;
}

struct Peers {
    int server = -1;
    int client = -1;
    int accepted = -1;  // the server's slot for the client (stream) or the receiver (datagrams)
    int port = 0;
    int buffer = -1;
    bool reliable = false;

    explicit Peers(bool datagrams)
    {
        // Shared by all Peers objects, because each benchmark run builds its own Peers while the
        // functions are registered once per process.
        static bool registered = false;
        if (!registered) {
            InitNetworkingFunctions();
            registered = true;
        }
        reliable = datagrams;
        buffer = CreateBuffer(64, eBuffer_Format_Fixed, 1);
        std::memset(GetIBuffer(buffer)->Data(), 'm', 64);
        if (!datagrams) {
            server = static_cast<int>(Call("network_create_server", {0, 0, 4}));
            port = g_SocketPool[server].server->m_port;
            client = static_cast<int>(Call("network_create_socket", {0}));
            Call("network_connect", {client, "127.0.0.1", port});
            // Runs straight after the connect with no polling between, so it relies on the
            // server's slot for the client being in the pool by then; otherwise accepted stays -1.
            for (int i = 0; i < kMaxSockets; ++i)
                if (g_SocketPool[i].used && g_SocketPool[i].serverClient) accepted = i;
        } else {
            // The receiver is made first and its port read back from the socket, as the client's
            // sends need that port as their target.
            accepted = static_cast<int>(Call("network_create_socket_ext", {1, 0}));
            port = NetSock_LocalPort(g_SocketPool[accepted].socket->m_descriptor);
            client = static_cast<int>(Call("network_create_socket", {1}));
            Call("network_set_config", {2, accepted});
            Call("network_set_config", {2, client});
        }
    }
    ~Peers()
    {
        QuitNetworkingFunctions();
        FreeIBuffer(buffer);
    }

    // One message from `from` to the peer.
    void Send(int from, int toPort)
    {
        // A stream sender is already connected, so toPort is ignored here; RoundTrip passes 0 for
        // it.
        if (!reliable) Call("network_send_packet", {from, buffer, 64});
        else Call("network_send_udp", {from, "127.0.0.1", toPort, buffer, 64});
    }
    // The count is the total since g_received was last zeroed, not a number of further messages.
    // There is no time limit: it polls until the total is reached.
    void WaitFor(int count)
    {
        while (g_received < count) ProcessNetworking(Count);
    }
};

void Throughput(benchmark::State& state, bool datagrams)
{
    Peers peers(datagrams);
    const int batch = 64;
    for (auto _ : state) {
        g_received = 0;
        for (int i = 0; i < batch; ++i) peers.Send(peers.client, peers.port);
        peers.WaitFor(batch);
    }
    // Ten iterations count as 640 items, since each one sends and receives 64 messages.
    state.SetItemsProcessed(state.iterations() * batch);
}

void RoundTrip(benchmark::State& state, bool datagrams)
{
    Peers peers(datagrams);
    for (auto _ : state) {
        g_received = 0;
        peers.Send(peers.client, peers.port);
        // The echo is sent only after the first message has arrived, so one message at a time is
        // under way.
        peers.WaitFor(1);
        if (datagrams) {
            // The reply goes back to the client's port from the receiver.
            const int clientPort = NetSock_LocalPort(g_SocketPool[peers.client].socket->m_descriptor);
            Call("network_send_udp", {peers.accepted, "127.0.0.1", clientPort, peers.buffer, 64});
        } else {
            peers.Send(peers.accepted, 0);
        }
        peers.WaitFor(2);
    }
    // One item is a message plus its echo, so 1,000 items stand for 2,000 messages.
    state.SetItemsProcessed(state.iterations());
}

void BM_StreamMessages(benchmark::State& state) { Throughput(state, false); }
void BM_ReliableDatagramMessages(benchmark::State& state) { Throughput(state, true); }
void BM_StreamRoundTrip(benchmark::State& state) { RoundTrip(state, false); }
void BM_ReliableDatagramRoundTrip(benchmark::State& state) { RoundTrip(state, true); }

}  // namespace

// The time shown is per iteration: 640 microseconds here means 10 per message, while in the round
// trips it covers one exchange.
BENCHMARK(BM_StreamMessages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReliableDatagramMessages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReliableDatagramRoundTrip)->Unit(benchmark::kMicrosecond);
