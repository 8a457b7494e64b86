#pragma once
// Shared set-up of the network tests: the ds, buffer and network built-ins
// registered and called by name, every network event recorded with the
// fields of its map (and the payload of a data event), console lines kept,
// and every socket closed after each test. Peers talk over loopback only.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../data/ds_test_fixture.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "net/network_socket.h"
#include "net/networking.h"
#include "net/reliable_udp.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "platform/os.h"

namespace net_test {

struct NetEvent {
    int type = 0;
    int id = -1;
    int socket = -1;
    int size = -1;
    int port = -1;
    int succeeded = -1;
    std::string ip;
    std::string payload;
};

class NetFixture : public ds_test::DsFixture {
protected:
    void SetUp() override
    {
        DsFixture::SetUp();
        InitBufferFunctions();
        InitNetworkingFunctions();
        s_events = &m_events;
    }

    void TearDown() override
    {
        QuitNetworkingFunctions();
        g_pfnNetSockDatagramHook = nullptr;
        g_NetworkAsyncConnect = false;
        g_NetworkConnectTimeout = 50000;
        RelyConfig("resend_time", "3");
        RelyConfig("ack_send_time", "1");
        g_NetworkEventMap = -1;
        FreeAllIBuffers();
        s_events = nullptr;
        s_then = nullptr;
        DsFixture::TearDown();
    }

    // Reads the event map as the game's network event would.
    static void Record(bool)
    {
        const int map = g_HTTP_AsyncLoad;
        auto number = [map](const char* key) {
            QXRValue r = ds_test::CallBuiltin("ds_map_find_value", {map, key});
            return KIND_RValue(&r) == VALUE_REAL ? static_cast<int>(r.val) : -1;
        };
        NetEvent e;
        e.type = number("type");
        e.id = number("id");
        e.socket = number("socket");
        e.size = number("size");
        e.port = number("port");
        e.succeeded = number("succeeded");
        e.ip = ds_test::TextOf(ds_test::CallBuiltin("ds_map_find_value", {map, "ip"}));
        if (e.type == 3) {
            const IBuffer* buffer = GetIBuffer(number("buffer"));
            if (buffer != nullptr) e.payload.assign(reinterpret_cast<const char*>(buffer->Data()), buffer->Size());
        }
        s_events->push_back(e);
        if (s_then) s_then(e);
    }

    // One game step's poll.
    void Poll() { ProcessNetworking(Record); }
    // Polls until done() holds or the time (seconds) passes; false on
    // time-out.
    bool PollUntil(const std::function<bool()>& done, int seconds = 2)
    {
        const int64_t start = Timing_Time();
        while (!done()) {
            if (Timing_Time() - start > seconds * 1000000LL) return false;
            Poll();
            platform::SleepMicroseconds(500);
        }
        return true;
    }
    // Polls for a while whatever happens (to show that nothing arrives).
    void PollFor(int milliseconds)
    {
        const int64_t start = Timing_Time();
        while (Timing_Time() - start < milliseconds * 1000LL) {
            Poll();
            platform::SleepMicroseconds(500);
        }
    }
    std::vector<NetEvent> Of(int type) const
    {
        std::vector<NetEvent> out;
        for (const NetEvent& e : m_events)
            if (e.type == type) out.push_back(e);
        return out;
    }

    // A grow buffer holding the bytes; its id.
    int BufferOf(const std::string& bytes)
    {
        const int id = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
        if (!bytes.empty()) std::memcpy(GetIBuffer(id)->Data(), bytes.data(), bytes.size());
        return id;
    }
    // The port a server slot listens on.
    static int ServerPort(int id) { return g_SocketPool[id].server->m_port; }
    // The local port of a client socket slot.
    static int SocketPort(int id) { return NetSock_LocalPort(g_SocketPool[id].socket->m_descriptor); }

    std::vector<NetEvent> m_events;
    static inline std::vector<NetEvent>* s_events = nullptr;
    // Runs after each recorded event, as the game's event code would.
    static inline std::function<void(const NetEvent&)> s_then;
};

// A 12-byte frame header and payload.
inline std::string Frame(const std::string& payload, uint32_t announced)
{
    std::string out(12, '\0');
    const uint32_t words[3] = {kFrameTag, 12, announced};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[static_cast<size_t>(w * 4 + b)] = static_cast<char>(words[w] >> (8 * b));
    return out + payload;
}
inline std::string Frame(const std::string& payload) { return Frame(payload, static_cast<uint32_t>(payload.size())); }

}  // namespace net_test
