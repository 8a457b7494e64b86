#pragma once
// The debugger link started on a free loopback port for one test, with a
// connected test client whose waits service the link on the test's thread,
// and the wait for a game that the debugger sees paused.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "code/vm.h"
#include "data/ds_tables.h"
#include "debug_client.h"
#include "net/debugger_link.h"
#include "recording_console.h"
#include "config/run_status.h"
#include "runtime/run_state.h"
#include "value/console.h"

namespace debug_link_test {

using debug_client::Bytes;
using debug_client::Client;

class DebuggerLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_DebuggerRequestedPort = 0;
        ASSERT_TRUE(Debug_StartServer());
        m_port = Debug_ServerPort();
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override
    {
        Debug_StopServer();
        g_DebuggerRequestedPort = -1;
        Run_Paused = false;
        VM::ResetBreakpoints();
        FINALIZE_DataStructures();
    }

    // A connected client whose waits service the server on this thread.
    std::unique_ptr<Client> Connected()
    {
        auto client = std::make_unique<Client>([] { TickDebugger(); });
        EXPECT_TRUE(client->Connect(m_port));
        EXPECT_TRUE(client->Handshake());
        // The confirmation went out before the flag; one more service.
        TickDebugger();
        EXPECT_TRUE(DebuggerIsConnected());
        return client;
    }

    static Bytes Ask(Client& client, uint32_t command, const Bytes& body = {})
    {
        client.Request(command, body);
        Bytes reply;
        EXPECT_TRUE(client.Reply(reply)) << "no reply to command " << command;
        if (command != 21) {
            EXPECT_EQ(reply.Get<uint32_t>(), command);
        }
        return reply;
    }

    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_release{rel_csol, m_console};
    test_support::ConsoleRoute m_debug{dbg_csol, m_console};
    int m_port = -1;
};

// Waits until the game reports itself paused, then reads the paused
// state (asked with flags) up to its code reference and position; the rest
// of the state, when asked for, stays in *rest, read up to there.
inline bool WaitPausedAt(Client& client, uint64_t& reference, uint32_t& position, int32_t flags = 0,
                         Bytes* rest = nullptr)
{
    bool paused = false;
    for (int i = 0; i < 300 && !paused; ++i) {
        Bytes status;
        status.Put<uint32_t>(1).Put<int32_t>(0);
        client.Request(1, status);
        Bytes reply;
        if (!client.Reply(reply)) return false;
        reply.Get<uint32_t>();
        paused = reply.Get<uint32_t>() == 1;
        if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Bytes update;
    update.Put<int32_t>(flags);
    client.Request(11, update);
    Bytes state;
    if (!paused || !client.Reply(state)) return false;
    state.Get<uint32_t>();  // command
    if (state.Get<uint32_t>() != 1) return false;
    state.Get<uint32_t>();  // memory
    state.Get<uint64_t>();
    reference = state.Get<uint64_t>();
    position = state.Get<uint32_t>();
    if (rest != nullptr) *rest = state;
    return true;
}

}  // namespace debug_link_test
