// The debugger link over loopback: the handshake, every command's reply
// decoded against the running state, the checks that refuse what names
// nothing, the announcement datagram, and a breakpoint that stops the
// interpreter until the debugger lets it go.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "code/code.h"
#include "code/variable_access.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_format.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "data/ds_values.h"
#include "debug_client.h"
#include "debugger_link_fixture.h"
#include "net/debug_output.h"
#include "net/debugger_link.h"
#include "real_value.h"
#include "recording_console.h"
#include "config/run_status.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "vm_run.h"
#include "world/instance.h"

namespace {

using debug_client::Bytes;
using debug_client::Client;
using debug_link_test::DebuggerLink;
using debug_link_test::WaitPausedAt;

// The caller releases the returned string value with FREE_RValue, as the map test does with its
// key.
RValue Text(const char* text) { return MakeStringValue(text); }

// Runs without the fixture, so no server has been started and the port reads -1.
// DebuggerMessageLoop has to return false at once here, since no debugger could ever resume the
// game.
TEST(DebuggerLinkUnstarted, EveryEntryPointIsInert)
{
    EXPECT_EQ(Debug_ServerPort(), -1);
    TickDebugger();
    EXPECT_FALSE(DebuggerIsConnected());
    EXPECT_FALSE(DebuggerMessageLoop());
    EXPECT_FALSE(Run_Paused);
}

// The link takes the network server's handshake words and nothing else:
// not words of its own, not a wrong word, not a wrong length.
TEST_F(DebuggerLink, RefusesAWrongHandshakeAnswer)
{
    // Each row breaks one rule: foreign words, a right first word with a wrong second one, and
    // right words with a length field of 15 instead of 16.
    const uint32_t answers[][3] = {
        {0xCAFEBABEu, 0xDEADB00Bu, 16},
        {kHandshakeAnswer1, 0x12345678u, 16},
        {kHandshakeAnswer1, kHandshakeAnswer2, 15},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer[1]);
        m_console.lines.clear();
        // This client gets no service callback, so its reads do not run the link. The explicit
        // TickDebugger calls do that: one to accept the connection and send the 18 byte greeting,
        // twenty more to handle the answer.
        Client probe;
        ASSERT_TRUE(probe.Connect(m_port));
        TickDebugger();
        ASSERT_EQ(probe.Read(18).size(), 18u);
        const uint32_t wrong[4] = {answer[0], answer[1], answer[2], 0};
        // All 16 bytes go out in every case, so the third row is refused for the length it states
        // and not for missing data.
        probe.SendRaw(wrong, sizeof wrong);
        for (int i = 0; i < 20; ++i) TickDebugger();
        EXPECT_TRUE(m_console.Has("ERROR: login failed\n"));
        EXPECT_FALSE(DebuggerIsConnected());
        EXPECT_TRUE(probe.Read(1, 200).empty());  // closed, no confirmation
    }
    // The network server's words are taken.
    auto client = Connected();
}

TEST_F(DebuggerLink, StatusPauseResumeAndTheCommandsWithoutReplies)
{
    auto client = Connected();
    // Buffered before the first status request because the status reply carries the collected
    // output along with the pause state.
    Debug_BufferOutput("hello\n");

    Bytes status;
    status.Put<uint32_t>(0x1234).Put<int32_t>(2);
    Bytes reply = Ask(*client, 1, status);
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);       // not paused
    EXPECT_EQ(reply.Get<uint32_t>(), 0x1234u);  // the echo
    reply.Get<int32_t>();                       // frame rate
    reply.Get<uint32_t>();                      // memory
    EXPECT_EQ(reply.Get<uint64_t>(), 0u);
    // The console lines of the connection came first, then our text.
    const std::string output = reply.String();
    EXPECT_NE(output.find("hello\n"), std::string::npos);
    EXPECT_EQ(reply.Get<int32_t>(), 0);  // no profiler records
    EXPECT_EQ(reply.Left(), 0u);

    // Pausing has no reply. Quiet both checks that nothing comes back and, through the client's
    // callback, services the link, so the command has been handled by the time Run_Paused is read.
    client->Request(3);
    EXPECT_TRUE(client->Quiet(100));
    EXPECT_TRUE(Run_Paused);
    reply = Ask(*client, 1, status);
    EXPECT_EQ(reply.Get<uint32_t>(), 1u);
    client->Request(4);
    EXPECT_TRUE(client->Quiet(100));
    EXPECT_FALSE(Run_Paused);

    client->Request(5);
    EXPECT_TRUE(client->Quiet(100));
    client->Request(22);
    EXPECT_TRUE(client->Quiet(100));
    EXPECT_TRUE(m_console.Has("ProcessDebugPacket called with unknown command 22\n"));

    reply = Ask(*client, 15);
    EXPECT_EQ(reply.Get<uint32_t>(), 0xFFFFFFFFu);

    // No debug information file: a u32 0 after the reply header.
    reply = Ask(*client, 21);
    // Ask does not read a command word for command 21, so this 0 is the first word taken from the
    // reply.
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    EXPECT_EQ(reply.Left(), 0u);
}

TEST_F(DebuggerLink, SeveralReadsInOnePacket)
{
    auto client = Connected();
    Bytes body;
    // The body is a count of 2, then each command number followed by its usual body: command 1
    // with echo 77 and a 0, then command 11 with flags 0.
    body.Put<int32_t>(2).Put<int32_t>(1).Put<uint32_t>(77).Put<int32_t>(0).Put<int32_t>(11).Put<int32_t>(0);
    Bytes reply = Ask(*client, 19, body);
    EXPECT_EQ(reply.Get<uint32_t>(), 2u);
    EXPECT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    EXPECT_EQ(reply.Get<uint32_t>(), 77u);
    reply.Get<int32_t>();
    reply.Get<uint32_t>();
    reply.Get<uint64_t>();
    // The output text varies in length, so it has to be read as a string to land on the next
    // field. A wrong step here would shift the whole update entry, and the final Left check would
    // catch it.
    reply.String();
    EXPECT_EQ(reply.Get<int32_t>(), 0);
    EXPECT_EQ(reply.Get<uint32_t>(), 11u);  // the update entry
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);   // not paused: the real-time state
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);   // global variables
    for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(reply.Get<uint32_t>(), 0u);  // structure counts
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);  // instance ids not asked
    EXPECT_EQ(reply.Left(), 0u);
}

TEST_F(DebuggerLink, InstancesByIdWithTheirBuiltInValues)
{
    CInstance inst(40.5f, -8.0f, 100007, 3, false);
    inst.i_timer[2] = 15;
    // Two instance variables, a number and a text, the second at a slot
    // far past the first.
    *Variable_SlotValue(&inst, 3) = Real(5);
    QXCreateString(Variable_SlotValue(&inst, 2000), "zvl_name");
    // The link finds instances through this map, so the test's instance must be entered under the
    // id that the request names.
    CInstance::ms_ID2Instance.Insert(100007u, &inst);
    auto client = Connected();
    Bytes body;
    // One id that exists and one that does not. The answers follow each other in one reply, so the
    // second can be read only if every field of the first was stepped over correctly.
    body.Put<uint32_t>(2).Put<uint32_t>(100007).Put<uint32_t>(999);
    Bytes reply = Ask(*client, 7, body);
    // Taken out right after the reply, ahead of the ASSERTs that can end the test early, so the
    // map does not keep pointing at an instance on this stack frame. eDelete_Leave is used because
    // the map does not own it.
    CInstance::ms_ID2Instance.Delete(100007u, eDelete_Leave);

    EXPECT_EQ(reply.Get<uint32_t>(), 2u);
    EXPECT_EQ(reply.Get<uint32_t>(), 100007u);
    ASSERT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint32_t>(), 100007u);
    EXPECT_EQ(reply.Get<uint32_t>(), 3u);
    EXPECT_EQ(reply.Get<float>(), 40.5f);
    EXPECT_EQ(reply.Get<float>(), -8.0f);
    for (int i = 0; i < 9; ++i) reply.Get<float>();  // direction .. yprevious
    EXPECT_EQ(reply.Get<int32_t>(), -1);             // no sprite
    for (int i = 0; i < 3; ++i) reply.Get<uint32_t>();
    reply.Get<float>();                              // image_index
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);            // image_number without a sprite
    for (int i = 0; i < 3; ++i) reply.Get<float>();
    int32_t alarms[12];
    for (int32_t& a : alarms) a = reply.Get<int32_t>();
    EXPECT_EQ(alarms[2], 15);
    EXPECT_EQ(alarms[0], -1);
    // Past the path, placement, box, sprite, physics and timeline fields,
    // the instance variable list: ids are slot + 100000.
    reply.at += (46 + (g_isOrvex ? 1 : 0)) * 4;
    ASSERT_EQ(reply.Get<uint32_t>(), 2u);
    // Collected by id, so the check does not depend on the order in which the link lists the
    // variables. Numbers go through std::to_string on both sides, which makes 5 compare as
    // "5.000000".
    std::map<int32_t, std::string> variables;
    for (int i = 0; i < 2; ++i) {
        const int32_t id = reply.Get<int32_t>();
        const uint32_t kind = reply.Get<uint32_t>();
        variables[id] = kind == VALUE_REAL ? std::to_string(reply.Get<double>()) : reply.String();
    }
    EXPECT_EQ(variables, (std::map<int32_t, std::string>{{100003, std::to_string(5.0)}, {102000, "zvl_name"}}));
    // Then the unknown id answers 0.
    EXPECT_EQ(reply.Left(), 8u);
    EXPECT_EQ(reply.Get<uint32_t>(), 999u);
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
}

TEST_F(DebuggerLink, DataStructuresByKindAndId)
{
    // Element i holds i * 10, so the first value of a reply shows which index it started at: 550
    // means index 55.
    auto list60 = std::make_unique<CDS_List>();
    for (int i = 0; i < 60; ++i) {
        RValue v = Real(i * 10);
        list60->Add(&v);
    }
    const int listId = DsLists().Add(std::move(list60));
    auto map = std::make_unique<CDS_Map>();
    {
        RValue key = Text("hp");
        RValue value = Real(75);
        map->Add(&key, &value);
        // The test's own key is freed here, yet the reply below must still show "hp", so the map
        // cannot depend on this value staying alive.
        FREE_RValue(&key);
    }
    int mapId;
    {
        // The map is added under the data structure lock. The inner scope releases it before the
        // link starts answering on this same thread.
        DS_AutoMutex lock;
        mapId = DsMaps().Add(std::move(map));
    }
    const int gridId = DsGrids().Add(std::make_unique<CDS_Grid>(30, 20));
    {
        RValue v = Real(5);
        // Column 3, last row. The value sits at the end of its column, so reading it back proves
        // that all 20 rows were sent.
        DsGrids().Get(gridId)->Set(3, 19, &v);
    }
    auto client = Connected();

    struct Case {
        uint32_t kind;
        int id;
        int32_t first;
        uint32_t size;
        uint32_t sent;
        double firstValue;
    };
    // A first index of -1 asks for the structure from its start, and one reply holds at most 50
    // elements. From index 55 only 60 - 55 = 5 are left.
    const Case cases[] = {
        {0, listId, -1, 60, 0, 0},    // more than 50: none from the start
        {0, listId, 5, 60, 50, 50},   // fifty from index 5
        {0, listId, 55, 60, 5, 550},  // the rest
        {1, mapId, -1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Bytes body;
        body.Put<uint32_t>(1).Put<uint32_t>(c.kind).Put<uint32_t>(static_cast<uint32_t>(c.id)).Put<int32_t>(c.first);
        Bytes reply = Ask(*client, 13, body);
        EXPECT_EQ(reply.Get<uint32_t>(), 1u);
        EXPECT_EQ(reply.Get<uint32_t>(), c.kind);
        reply.Get<uint32_t>();
        // The reply gives the start index that was used, so the requested -1 comes back as 0.
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(std::max(c.first, 0)));
        EXPECT_EQ(reply.Get<uint32_t>(), c.size);
        ASSERT_EQ(reply.Get<uint32_t>(), c.sent);
        if (c.sent == 0) continue;
        // A map entry is sent as two values, key then value, each led by its kind. A list element
        // is one such value.
        if (c.kind == 1) {
            EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(VALUE_STRING));
            EXPECT_EQ(reply.String(), "hp");
        }
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(reply.Get<double>(), c.kind == 1 ? 75.0 : c.firstValue);
    }

    // A grid of 30 x 20: 600 cells are too many to send whole; column 3
    // alone comes when asked.
    for (const int32_t first : {-1, 3}) {
        Bytes body;
        body.Put<uint32_t>(1).Put<uint32_t>(5).Put<uint32_t>(static_cast<uint32_t>(gridId)).Put<int32_t>(first);
        Bytes reply = Ask(*client, 13, body);
        // Skips the count, the kind, the id and the start index, four words, to reach the size.
        reply.at += 16;
        EXPECT_EQ(reply.Get<uint32_t>(), 600u);
        reply.Get<uint32_t>();
        EXPECT_EQ(reply.Get<uint32_t>(), 30u);
        EXPECT_EQ(reply.Get<uint32_t>(), 20u);
        const uint32_t columns = reply.Get<uint32_t>();
        EXPECT_EQ(columns, first < 0 ? 0u : 1u);
        if (columns == 1) {
            // Each cell takes 12 bytes, a four byte kind and an eight byte double, so 19 * 12 =
            // 228 bytes lead to row 19, where the 5 was stored.
            reply.at += 19 * 12;  // rows 0 .. 18 of the column
            EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(VALUE_REAL));
            EXPECT_EQ(reply.Get<double>(), 5.0);
        }
    }

    // A structure that does not exist answers none.
    Bytes body;
    body.Put<uint32_t>(1).Put<uint32_t>(0).Put<uint32_t>(4000).Put<int32_t>(-1);
    Bytes reply = Ask(*client, 13, body);
    reply.at += 16;
    // The all-ones word stands where the size would be, which tells a structure that does not
    // exist from an empty one.
    EXPECT_EQ(reply.Get<uint32_t>(), 0xFFFFFFFFu);

    // Edits: inside the list stores, at its size answers 0.
    for (const auto& [index, stored] : {std::pair{59u, 1u}, std::pair{60u, 0u}}) {
        Bytes poke;
        poke.Put<uint32_t>(0).Put<uint32_t>(static_cast<uint32_t>(listId)).Put<uint32_t>(index).Put<uint32_t>(0);
        poke.Put<uint32_t>(0).Put<double>(-3.0);
        Bytes answer = Ask(*client, 17, poke);
        EXPECT_EQ(answer.Get<uint32_t>(), stored);
    }
    EXPECT_EQ(DsLists().Get(listId)->GetValue(59)->val, -3.0);
}

TEST_F(DebuggerLink, BufferBytesFromTheRequestedOffset)
{
    const int id = CreateBuffer(3000, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(id);
    // Each byte is the low byte of its own offset, so the ends of a reply can be checked against
    // the offsets it claims to cover.
    for (int i = 0; i < 3000; ++i) buffer->Data()[i] = static_cast<uint8_t>(i & 0xFF);
    auto client = Connected();

    struct Case {
        uint32_t kib;
        uint32_t start;
        uint32_t length;
    };
    // The offset is given in units of 1024 bytes, and a reply holds at most 1024 bytes. Offset 2
    // starts at 2048 and leaves 3000 - 2048 = 952. Offset 9 would start at 9216, past the end, and
    // is moved back to the last block that holds data, again 2048.
    for (const Case c : {Case{0, 0, 1024}, Case{2, 2048, 952}, Case{9, 2048, 952}}) {
        SCOPED_TRACE(c.kib);
        Bytes body;
        body.Put<int32_t>(1).Put<int32_t>(id).Put<uint32_t>(c.kib);
        Bytes reply = Ask(*client, 16, body);
        EXPECT_EQ(reply.Get<uint32_t>(), 1u);
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(id));
        EXPECT_EQ(reply.Get<uint32_t>(), 3000u);
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(eBuffer_Format_Grow));
        EXPECT_EQ(reply.Get<uint32_t>(), 1u);
        EXPECT_EQ(reply.Get<uint32_t>(), 0u);
        EXPECT_EQ(reply.Get<uint32_t>(), c.start);
        ASSERT_EQ(reply.Get<uint32_t>(), c.length);
        ASSERT_EQ(reply.Left(), c.length);
        EXPECT_EQ(reply.data[reply.at], static_cast<uint8_t>(c.start & 0xFF));
        // For the last block this is offset 2999, whose low byte is 183.
        EXPECT_EQ(reply.data.back(), static_cast<uint8_t>((c.start + c.length - 1) & 0xFF));
    }
    Bytes body;
    body.Put<int32_t>(1).Put<int32_t>(id + 50).Put<uint32_t>(0);
    Bytes reply = Ask(*client, 16, body);
    // Steps over the count and the id. The all-ones word then takes the place of the buffer's
    // size.
    reply.at += 8;
    EXPECT_EQ(reply.Get<uint32_t>(), 0xFFFFFFFFu);
    FreeIBuffer(id);
}

TEST_F(DebuggerLink, RefusesShortRequestsBrokenHeadersAndUnknownCode)
{
    auto client = Connected();
    // Asks for three instances but names one: an empty reply of its command.
    Bytes body;
    body.Put<uint32_t>(3).Put<uint32_t>(100001);
    Bytes reply = Ask(*client, 7, body);
    EXPECT_EQ(reply.Left(), 0u);

    // A breakpoint at a code index that has no byte code is not set.
    Bytes breakpoints;
    // A code reference has the code index in its upper 32 bits and the byte offset in its lower
    // 32, here code 777 at offset 8.
    breakpoints.Put<uint32_t>(1).Put<uint64_t>((uint64_t{777} << 32) | 8).Put<uint32_t>(1);
    client->Request(9, breakpoints);
    EXPECT_TRUE(client->Quiet(100));
    // Quiet has serviced the link by now, so an empty table means the request was handled and
    // refused, not that it is still waiting.
    for (const VMBreakpoint& entry : VM::m_breakpoints) EXPECT_EQ(entry.m_pAddress, nullptr);

    // A header that is not the packet header ends the connection.
    const uint32_t junk[4] = {0xDEADBEEFu, 44, 16, 1};
    client->SendRaw(junk, sizeof junk);
    EXPECT_TRUE(client->Read(1, 300).empty());
    EXPECT_FALSE(DebuggerIsConnected());
}

TEST_F(DebuggerLink, QuitDeletesTheServerOnceTheDebuggerHasGone)
{
    auto client = Connected();
    client->Request(20);
    EXPECT_TRUE(client->Quiet(100));
    EXPECT_TRUE(m_console.Has("Got Debugger quit command\n"));
    // The quit command alone does not take the server down. It keeps its port while the debugger
    // is connected and goes in a later tick, after the client has closed.
    EXPECT_GT(Debug_ServerPort(), 0);
    client->Close();
    // The close has to travel over the socket before a tick can notice it, so the loop tries up to
    // 50 times and does not expect the first tick to do it.
    for (int i = 0; i < 50 && Debug_ServerPort() > 0; ++i) {
        TickDebugger();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Debug_ServerPort(), -1);
    EXPECT_TRUE(m_console.Has("Killing debug server\n"));
}

// Code index 900, one instruction per source line: push 1.0, push 2.0,
// add, and the sum made a value; the breakpoint goes on the second (byte
// offset 12).
class BreakpointProgram {
public:
    BreakpointProgram()
    {
        using vm_test::Word;
        const uint32_t push = Word(eVMI_PUSH, eVMT_Double, 0, 0, true);
        // A push is one instruction word and an eight byte double, 12 bytes. The second push
        // therefore starts at 12, the add at 24 and the conversion at 28, for 32 bytes in all.
        m_words = {push};
        vm_test::AddDouble(m_words, 1.0);
        m_words.push_back(push);
        vm_test::AddDouble(m_words, 2.0);
        m_words.push_back(Word(eVMI_ADD, eVMT_Double, eVMT_Double));
        m_words.push_back(Word(eVMI_CONV, eVMT_Double, eVMT_Variable));
        m_code = std::make_unique<CCode>(900, false);
        // The buffer is built on the storage of m_words, and the breakpoint test takes its address
        // from the same vector. Nothing may be added to m_words after this point, since growing
        // could move the code.
        m_buffer = std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(m_words.data()),
                                              static_cast<int32_t>(4 * m_words.size()), 0, 0);
        m_code->m_pVM = m_buffer.get();
        m_code->m_pName = "zvl_Script_sum";
        m_code->m_pText = "a\nb\nc\nd";
        // Each pair is a byte offset in the code and a character offset in m_pText. {12, 2} ties
        // the second push to "b", the second line.
        m_debugInfo = {{0, 0}, {12, 2}, {24, 4}, {28, 6}};
        m_debugBuffer = std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(m_debugInfo.data()),
                                                   static_cast<int32_t>(sizeof(VMDebugInfo) * m_debugInfo.size()), 0, 0);
        m_code->m_pVMDebugInfo = m_debugBuffer.get();
        m_buffer->convertBuffer();
    }
    ~BreakpointProgram()
    {
        // Members are destroyed in reverse order of declaration, so both buffers go before m_code.
        // Clearing the pointers keeps the CCode from holding addresses of freed buffers while it
        // is destroyed.
        m_code->m_pVM = nullptr;
        m_code->m_pVMDebugInfo = nullptr;
    }

    // Returns the sum, or -1 when the code leaves something other than a real, so a failed run
    // cannot pass for the expected 3.0. The number is read before the result is freed.
    double Run()
    {
        RValue result = MakeUnsetValue();
        VM::Exec(m_code.get(), nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : -1;
        FREE_RValue(&result);
        return value;
    }

    // The two vectors are declared first and so destroyed last, which keeps the bytes alive for as
    // long as the buffers that point at them.
    std::vector<uint32_t> m_words;
    std::vector<VMDebugInfo> m_debugInfo;
    std::unique_ptr<CCode> m_code;
    std::unique_ptr<VMBuffer> m_buffer;
    std::unique_ptr<VMBuffer> m_debugBuffer;
};

TEST_F(DebuggerLink, BreakpointStopsTheInterpreterAStepMovesOneLineAndResumeGoesOn)
{
    BreakpointProgram program;
    // The stages order the two threads: 1 is connected, 2 is breakpoint sent, 3 is resume about to
    // be sent, and 4 lets the debugger thread end. The game side runs on the test's thread, the
    // debugger side on its own, because the interpreter blocks while it is paused.
    std::atomic<int> stage{0};
    std::atomic<bool> pausedAtBreak{false};
    std::atomic<uint64_t> reference{0};
    std::atomic<uint32_t> position{0};
    std::atomic<bool> codeListed{false};
    std::atomic<uint32_t> steppedTo{0};

    std::thread debugger([&] {
        // No service callback here: TickDebugger must run on the test's thread only, so this
        // client just waits for its replies.
        Client client;
        if (!client.Connect(m_port) || !client.Handshake()) return;
        stage = 1;
        // The game structure lists the code with its byte code.
        client.Request(2);
        Bytes structure;
        if (client.Reply(structure)) {
            structure.at = 4 + 12 + 4;  // command, version section, code tag
            const uint32_t blocks = structure.Get<uint32_t>();
            for (uint32_t i = 0; i < blocks && structure.Left() > 0; ++i) {
                const uint32_t index = structure.Get<uint32_t>();
                const std::string name = structure.String();
                const uint32_t n = structure.Get<uint32_t>();
                if (index == 900 && name == "zvl_Script_sum" && n == 32 &&
                    std::memcmp(structure.data.data() + structure.at, program.m_words.data(), 32) == 0)
                    codeListed = true;
                // Byte code is padded to whole words in the reply, so the step is rounded up: 32
                // stays 32, and 33 would become 36.
                structure.at += (n + 3) / 4 * 4;
            }
        }
        Bytes breakpoints;
        breakpoints.Put<uint32_t>(1).Put<uint64_t>((uint64_t{900} << 32) | 12).Put<uint32_t>(1);
        client.Request(9, breakpoints);
        stage = 2;
        uint64_t ref = 0;
        uint32_t pos = 0;
        if (!WaitPausedAt(client, ref, pos)) return;
        reference = ref;
        position = pos;
        pausedAtBreak = true;
        // One step moves to the next line's instruction and stops there.
        Bytes step;
        step.Put<int32_t>(0);
        client.Request(6, step);
        if (!WaitPausedAt(client, ref, pos)) return;
        steppedTo = pos;
        // Set before the resume is sent. Run can return as soon as the game goes on, and the test
        // then expects to find stage 3.
        stage = 3;
        client.Request(4);
        // Stay connected until the game has gone on.
        while (stage < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });

    // However the test ends, the debugger thread is let go and joined.
    struct Join {
        std::thread& thread;
        std::atomic<int>& stage;
        ~Join()
        {
            // Stage 4 must come before the join, because the thread may be waiting for it. Without
            // this guard a failed ASSERT would destroy a thread that is still joinable, which ends
            // the whole process.
            stage = 4;
            thread.join();
        }
    } join{debugger, stage};

    // The deadline covers both waits below, so a debugger thread that gives up early makes the
    // test fail and not hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stage < 2 && std::chrono::steady_clock::now() < end) TickDebugger();
    // Three words of four bytes are byte offset 12, the second push, where the debugger asked for
    // the breakpoint.
    auto* address = reinterpret_cast<unsigned int*>(program.m_words.data() + 3);
    while (VM::GetBreakpoint(address) == nullptr && std::chrono::steady_clock::now() < end) TickDebugger();
    ASSERT_NE(VM::GetBreakpoint(address), nullptr);
    // Can be checked here because the thread reads the game structure before it sets stage 2, and
    // the address is found only after the later breakpoint request was handled.
    EXPECT_TRUE(codeListed);
    ASSERT_TRUE(DebuggerIsConnected());

    // The run stops in the debugger's loop until the resume command.
    EXPECT_EQ(program.Run(), 3.0);
    EXPECT_TRUE(pausedAtBreak);
    EXPECT_EQ(stage.load(), 3);
    // The reference names only the code, with its lower half 0. The place within it comes
    // separately as the position: 12 at the break, then 24 after one step, the add on the third
    // line.
    EXPECT_EQ(reference.load(), (uint64_t{900} << 32));
    EXPECT_EQ(position.load(), 12u);
    EXPECT_EQ(steppedTo.load(), 24u);
    EXPECT_FALSE(Run_Paused);
    // Done while the program still exists, since the breakpoint's address lies inside its m_words.
    VM::ClearBreakpointsFromMemory();
}

TEST(DebuggerLinkPorts, TakenPortsMoveTheServerUpByOne)
{
    // Hold a port, and ask the link for it.
    const int held = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one, and getsockname below tells which. A
    // fixed number could already be in use on the machine running the test.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(held, 1), 0);
    socklen_t length = sizeof at;
    getsockname(held, reinterpret_cast<sockaddr*>(&at), &length);
    const int port = ntohs(at.sin_port);
    g_DebuggerRequestedPort = port;
    if (Debug_StartServer()) {
        // The next port may itself be taken by someone else: up by one at
        // least, at most four.
        EXPECT_GT(Debug_ServerPort(), port);
        EXPECT_LE(Debug_ServerPort(), port + 4);
        Debug_StopServer();
    }
    g_DebuggerRequestedPort = -1;
    close(held);
}

TEST(DebuggerLinkPing, AnnouncesTheGameTwiceASecondUntilADebuggerConnects)
{
    const int listener = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);

    // A local array, so the global that points at it has to be cleared before the test returns.
    char address[] = "127.0.0.1";
    g_pszDebuggerIP = address;
    g_DebuggerIPPort = ntohs(at.sin_port);
    g_DebuggerRequestedPort = 0;
    ASSERT_TRUE(Debug_StartServer());

    int datagrams = 0;
    // The window takes in the announcements at 0, 500 and 1000 ms and closes well before the one
    // at 1500.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        TickDebugger();
        pollfd p{listener, POLLIN, 0};
        // Waits up to 5 ms for a datagram, which also paces the loop between ticks.
        if (poll(&p, 1, 5) <= 0) continue;
        uint8_t data[64];
        const ssize_t n = recv(listener, data, sizeof data, 0);
        // The datagram is a 12 byte header and 8 characters without a terminating zero. The
        // header's second word matches its own size and the third the length of the text.
        ASSERT_EQ(n, 20);
        uint32_t header[3];
        std::memcpy(header, data, 12);
        EXPECT_EQ(header[0], 0xDEADC0DEu);
        EXPECT_EQ(header[1], 12u);
        EXPECT_EQ(header[2], 8u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 12), 8), "ZVS:Ping");
        ++datagrams;
    }
    // At 0, 500 and 1000 ms.
    EXPECT_GE(datagrams, 2);
    EXPECT_LE(datagrams, 3);

    // A connected debugger stops the announcement.
    Client client([] { TickDebugger(); });
    ASSERT_TRUE(client.Connect(Debug_ServerPort()));
    ASSERT_TRUE(client.Handshake());
    TickDebugger();
    // Services the link for about 600 ms, longer than the 500 ms between announcements. The socket
    // is emptied only afterwards, so that earlier datagrams are not counted against the connected
    // state.
    for (int i = 0; i < 60; ++i) {
        TickDebugger();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pollfd p{listener, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        uint8_t data[64];
        recv(listener, data, sizeof data, 0);  // any sent before the handshake
        p.revents = 0;
    }
    // Another 600 ms or so, in which at least one announcement would have come due. The socket
    // must still be empty after it.
    for (int i = 0; i < 60; ++i) {
        TickDebugger();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(poll(&p, 1, 0), 0);

    client.Close();
    Debug_StopServer();
    g_pszDebuggerIP = nullptr;
    g_DebuggerRequestedPort = -1;
    close(listener);
}

}  // namespace
