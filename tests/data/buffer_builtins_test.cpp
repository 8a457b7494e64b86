// The buffer built-ins through the function table: every name resolves and
// runs, ids are handed out lowest first, bad ids are reported in the words
// game code sees, and asynchronous saves and loads finish as event 72 with
// their request id and status when the event pass runs as the game loop
// runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/builtins_buffer.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "data/load_save.h"
#include "ds_test_fixture.h"
#include "net/async_queue.h"
#include "net/buffer_async_queue.h"
#include "platform/thread.h"
#include "render/builtins_vertex.h"
#include "render/vertex_buffer.h"
#include "recording_console.h"
#include "scoped_save_area.h"
#include "value/console.h"
#include "value/conversion.h"

namespace {

using ds_test::TextOf;

// What one asynchronous event delivered.
struct AsyncEvent {
    int number;
    // A field holds -99 when the async map or that key was missing as the event ran, because
    // MapNumber gives that for both.
    double id, status, error;
};
// A global because RecordEvent is a plain function handed to the event pass and cannot reach the
// fixture. It grows through a whole test and is emptied in SetUp.
std::vector<AsyncEvent> g_events;

// Both a missing map and a missing key give -99, which no test here expects as an id, status or
// error, so a lookup that failed shows up as a mismatch instead of passing for a real 0.
double MapNumber(int map, const char* key)
{
    CDS_Map* m = GetDsMap(map);
    if (m == nullptr) return -99;
    RValue k{};
    QXSetString(&k, key);
    const MapStore* entry = m->Find(&k);
    FREE_RValue(&k);
    return entry != nullptr ? REAL_RValue_Ex(&entry->value) : -99;
}

// Copies the three numbers out while the event is being delivered, so the checks made after the
// pass do not depend on what the map holds by then.
void RecordEvent(int number)
{
    g_events.push_back({number, MapNumber(g_HTTP_AsyncLoad, "id"), MapNumber(g_HTTP_AsyncLoad, "status"),
                        MapNumber(g_HTTP_AsyncLoad, "error")});
}

// Gives each test a freshly registered function table, captured consoles and an exit handler that
// records. Tests call built-ins by name through Call or Number, then look at Errors(),
// ExitStatuses() or g_events.
class BufferBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the recorder in place a fatal error leaves a status behind and returns, so a test
        // can check for it and carry on. TearDown puts std::exit back.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        test_support::ExitStatuses().clear();
        aborterror = false;
        g_events.clear();
        FINALIZE_Code_Function();
        InstallBufferAsyncQueue();
        InitBufferFunctions();
    }
    void TearDown() override
    {
        // Outstanding requests are dropped before the buffers they target are freed. The recording
        // exit handler is replaced last, so an error raised during this cleanup still does not end
        // the test process.
        AsyncQueue_Clear();
        FINALIZE_BufferAsync();
        FreeAllIBuffers();
        FINALIZE_DataStructures();
        FINALIZE_Code_Function();
        aborterror = false;
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }

    QXRValue Call(const char* name, std::vector<QXRValue> args = {})
    {
        return ds_test::CallBuiltin(name, std::move(args));
    }
    // A result of any other kind becomes -1000, so the comparison fails visibly. That includes
    // integer results: a byte read back with buffer_read is VALUE_INT32 and has to be fetched with
    // Call.
    double Number(const char* name, std::vector<QXRValue> args = {})
    {
        QXRValue r = Call(name, std::move(args));
        return KIND_RValue(&r) == VALUE_REAL ? r.val : -1000;
    }
    // Reads the release console; what goes to the debug console is captured in m_debug but not
    // counted here.
    std::vector<std::string> Errors() const { return test_support::ErrorMessages(m_release.lines); }

    // Runs the event pass once a step, as the game loop does, until n
    // events have come (or a generous number of steps has passed).
    void DeliverUntil(size_t n)
    {
        // The count n is the total since SetUp, not the number of new events, so a test waiting
        // for its second event passes 2. At 1 ms or more a step the loop gives up after roughly
        // two seconds at the earliest, and the caller's own check on g_events then fails.
        for (int step = 0; step < 2000 && g_events.size() < n; ++step) {
            AsyncQueue_Deliver(RecordEvent);
            // Pauses just when events are still owed, giving the pending file work time to finish
            // before the next pass.
            if (g_events.size() < n) CThread::Sleep(1);
        }
    }

    // Both consoles are declared before the routes that refer to them: members are destroyed in
    // reverse order, so each route is gone before its console is.
    test_support::RecordingConsole m_release;
    test_support::RecordingConsole m_debug;

private:
    test_support::ConsoleRoute m_releaseRoute{rel_csol, m_release};
    test_support::ConsoleRoute m_debugRoute{dbg_csol, m_debug};
};

TEST_F(BufferBuiltins, EveryNameResolvesThroughTheTableAndRuns)
{
    int first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("buffer_create", &first));
    ASSERT_TRUE(Code_Function_Find("buffer_copy_from_vertex_buffer", &last));
    // A distance of 36 means 37 entries counting both ends, so a name added or dropped between
    // them changes it. The calls below cover the same 37: 32 in the list, plus buffer_create
    // before it and buffer_load, buffer_base64_decode, buffer_load_async and buffer_delete after
    // it.
    EXPECT_EQ(last - first, 36);

    test_support::ScopedSaveArea area("buffer_builtins");
    const double b = Number("buffer_create", {16.0, 1.0, 1.0});
    const double c = Number("buffer_create", {16.0, 0.0, 1.0});
    ASSERT_EQ(b, 0);
    ASSERT_EQ(c, 1);
    // The order matters: one.bin is saved before the entries that load it, and the asynchronous
    // save stands between the group's begin and end, so it is queued when the group closes.
    const std::vector<std::pair<const char*, std::vector<QXRValue>>> cases = {
        {"buffer_write", {b, 1.0, 5.0}}, {"buffer_read", {b, 1.0}}, {"buffer_poke", {b, 0.0, 1.0, 7.0}},
        {"buffer_peek", {b, 0.0, 1.0}}, {"buffer_seek", {b, 0.0, 0.0}}, {"buffer_save", {b, "one.bin"}},
        {"buffer_save_ext", {b, "two.bin", 0.0, 4.0}}, {"buffer_load_ext", {b, "one.bin", 0.0}},
        {"buffer_load_partial", {b, "one.bin", 0.0, 2.0, 0.0}}, {"buffer_async_group_option", {"showdialog", 0.0}},
        {"buffer_async_group_begin", {"grp"}}, {"buffer_save_async", {b, "three.bin", 0.0, 4.0}},
        {"buffer_async_group_end", {}}, {"buffer_copy", {b, 0.0, 4.0, c, 0.0}}, {"buffer_exists", {b}},
        {"buffer_get_type", {b}}, {"buffer_get_alignment", {b}}, {"buffer_fill", {b, 0.0, 1.0, 2.0, 4.0}},
        {"buffer_get_size", {b}}, {"buffer_tell", {b}}, {"buffer_resize", {b, 32.0}}, {"buffer_md5", {b, 0.0, -1.0}},
        {"buffer_sha1", {b, 0.0, -1.0}}, {"buffer_base64_encode", {b, 0.0, 4.0}},
        {"buffer_base64_decode_ext", {b, "AAEC", 0.0}}, {"buffer_sizeof", {9.0}}, {"buffer_get_address", {b}},
        {"buffer_get_surface", {b, 0.0, 0.0, 0.0, 0.0}}, {"buffer_set_surface", {b, 0.0, 0.0, 0.0, 0.0}},
        {"buffer_create_from_vertex_buffer", {0.0, 1.0, 1.0}},
        {"buffer_create_from_vertex_buffer_ext", {0.0, 1.0, 1.0, 0.0, 1.0}},
        {"buffer_copy_from_vertex_buffer", {0.0, 0.0, 1.0, b, 0.0}},
    };
    // Results are dropped, since several entries name vertex buffers that were not made. What
    // counts is that the calls run and that no exit status has been recorded by the end of the
    // test.
    for (const auto& [name, args] : cases) Call(name, args);
    const double loaded = Number("buffer_load", {"one.bin"});
    ASSERT_GE(loaded, 0);
    // 16 and not 32, because one.bin was written before the list resized the buffer.
    EXPECT_EQ(Number("buffer_get_size", {loaded}), 16);
    const double decoded = Number("buffer_base64_decode", {"Zm9v"});
    // Four base64 characters without padding carry three bytes.
    EXPECT_EQ(Number("buffer_get_size", {decoded}), 3);
    const double asyncLoad = Number("buffer_load_async", {c, "one.bin", 0.0, -1.0});
    EXPECT_GE(asyncLoad, 0);
    // The two events are the group save queued in the list and the load just above. Waiting for
    // both lets the requests finish before buffers are deleted.
    DeliverUntil(2);
    Call("buffer_delete", {loaded});
    Call("buffer_delete", {b});
    EXPECT_EQ(Number("buffer_exists", {b}), 0);
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

TEST_F(BufferBuiltins, IdsAreHandedOutLowestFirstAndTheTableDoubles)
{
    EXPECT_EQ(Number("buffer_create", {4.0, 1.0, 1.0}), 0);
    EXPECT_EQ(Number("buffer_create", {4.0, 1.0, 1.0}), 1);
    Call("buffer_delete", {0.0});
    // Id 1 is still in use, so the freed 0 is the lowest one available and comes back before 2 is
    // handed out.
    EXPECT_EQ(Number("buffer_create", {4.0, 1.0, 1.0}), 0);
    for (int i = 2; i < 32; ++i) ASSERT_EQ(Number("buffer_create", {1.0, 0.0, 1.0}), i);
    // This counts slots, not live buffers: with ids 0 to 31 taken the table is exactly full, and
    // the 33rd buffer takes id 32 and doubles the count to 64.
    EXPECT_EQ(GetIBufferCount(), 32);
    EXPECT_EQ(Number("buffer_create", {1.0, 0.0, 1.0}), 32);
    EXPECT_EQ(GetIBufferCount(), 64);
}

TEST_F(BufferBuiltins, MisuseIsReportedInTheWordsGameCodeSees)
{
    EXPECT_EQ(Number("buffer_create", {0.0, 0.0, 1.0}), -1);
    // One past 1024, the largest alignment that the alignment test below accepts.
    EXPECT_EQ(Number("buffer_create", {8.0, 0.0, 1025.0}), -1);
    EXPECT_EQ(Number("buffer_write", {3.0, 1.0, 1.0}), -1);
    const double b = Number("buffer_create", {2.0, 0.0, 1.0});
    // Position 2 is the end of a two-byte buffer. The seek itself is allowed; the one-byte read
    // that follows is what fails, and its 0 comes back as a real.
    Call("buffer_seek", {b, 0.0, 2.0});
    EXPECT_EQ(Number("buffer_read", {b, 1.0}), 0);
    Call("buffer_copy", {b, 0.0, 1.0, b, 0.0});
    Call("buffer_copy", {b, 0.0, 1.0, 9.0, 0.0});
    EXPECT_EQ(Number("buffer_load", {"no_such_file.bin"}), -1);
    Call("buffer_get_address", {7.0});
    // One message for each of the eight failing calls, in call order; the seek adds none.
    // Comparing the whole list also catches a message too many.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "buffer_create: Illegal size",
                            "buffer_create: Illegal alignment size",
                            "Illegal Buffer Index",
                            "Attempting to read from outside the buffer, returning 0",
                            "Source and Destination buffers can't be the same",
                            "Illegal Source Buffer Index",
                            "Cannot load buffer file",
                            "buffer_get_address: Illegal Buffer Index",
                        }));
    // The quiet queries report nothing and keep their presets.
    m_release.lines.clear();
    EXPECT_EQ(Number("buffer_exists", {9.0}), 0);
    EXPECT_EQ(Number("buffer_get_type", {9.0}), -1);
    EXPECT_EQ(Number("buffer_get_alignment", {ds_test::Undefined()}), -1);
    EXPECT_EQ(Number("buffer_get_alignment", {b}), 1);
    EXPECT_TRUE(Errors().empty());

    // An unknown format ends the game.
    EXPECT_EQ(Number("buffer_create", {10.0, 7.0, 1.0}), -1);
    // The recorder returned where std::exit would not have, which is why the call above could
    // still hand back -1.
    EXPECT_FALSE(test_support::ExitStatuses().empty());
}

TEST_F(BufferBuiltins, AlignmentsUpTo1024AreKept)
{
    for (double alignment : {1.0, 3.0, 300.0, 512.0, 1024.0}) {
        const double b = Number("buffer_create", {8.0, 1.0, alignment});
        // Alignments are rounded up to a power of two: 3 becomes 4 and 300 becomes 512, while 1,
        // 512 and 1024 stay as they are.
        const double expected = alignment == 3 ? 4 : alignment == 300 ? 512 : alignment;
        EXPECT_EQ(Number("buffer_get_alignment", {b}), expected);
        IBuffer* buffer = GetIBuffer(static_cast<int>(b));
        // Checks the block's real address, not just the alignment the buffer reports.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->Data()) % static_cast<uintptr_t>(expected), 0u);
    }
}

TEST_F(BufferBuiltins, ValuesRoundTripThroughTheBuiltins)
{
    const double b = Number("buffer_create", {1.0, 1.0, 4.0});
    EXPECT_EQ(Number("buffer_write", {b, 1.0, 200.0}), 0);
    EXPECT_EQ(Number("buffer_write", {b, 9.0, 2.25}), 0);
    EXPECT_EQ(Number("buffer_write", {b, 11.0, "text"}), 0);
    // With alignment 4 the byte sits at 0, the eight-byte real starts at 4 and ends before 12, and
    // the text with its terminator fills 12 to 16, leaving the position at 17.
    EXPECT_EQ(Number("buffer_tell", {b}), 17);
    // The reads below repeat the types in the order they were written, so they step over the same
    // padding.
    Call("buffer_seek", {b, 0.0, 0.0});
    QXRValue u8 = Call("buffer_read", {b, 1.0});
    EXPECT_EQ(u8.kind, VALUE_INT32);
    EXPECT_EQ(u8.v32, 200);
    EXPECT_EQ(Number("buffer_read", {b, 9.0}), 2.25);
    EXPECT_EQ(TextOf(Call("buffer_read", {b, 11.0})), "text");
    EXPECT_EQ(TextOf(Call("buffer_md5", {b, 0.0, -1.0})).size(), 32u);
    EXPECT_EQ(Number("buffer_sizeof", {12.0}), 8);
}

TEST_F(BufferBuiltins, AsyncSaveThenAsyncLoadDeliverTheirEvents)
{
    test_support::ScopedSaveArea area("buffer_async");
    const double b = Number("buffer_create", {8.0, 0.0, 1.0});
    for (int i = 0; i < 8; ++i) Call("buffer_poke", {b, static_cast<double>(i), 1.0, 10.0 + i});

    // Two saves in one group: one event, both files in the group's folder.
    Call("buffer_async_group_begin", {"slot1"});
    // Inside a group a save returns -1; the id that the event will carry comes from
    // buffer_async_group_end.
    EXPECT_EQ(Number("buffer_save_async", {b, "a.bin", 0.0, 4.0}), -1);
    // A range past the end is clipped, never read outside the block.
    EXPECT_EQ(Number("buffer_save_async", {b, "b.bin", 6.0, 100.0}), -1);
    const double saveId = Number("buffer_async_group_end");
    ASSERT_GE(saveId, 0);
    DeliverUntil(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].number, kBufferAsyncEvent);
    EXPECT_EQ(g_events[0].id, saveId);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(g_events[0].error, 0);
    EXPECT_EQ(std::filesystem::file_size(area.SaveArea() / "slot1" / "a.bin"), 4u);
    // Offset 6 in an 8-byte buffer leaves two bytes, whatever larger size was asked for.
    EXPECT_EQ(std::filesystem::file_size(area.SaveArea() / "slot1" / "b.bin"), 2u);

    // A load without a group falls back to the bare name; a grow buffer takes
    // what it is given at the offset.
    {
        // The inner block closes the stream, so the three bytes are in the file before the load is
        // requested.
        std::ofstream bare(area.SaveArea() / "bare.bin", std::ios::binary);
        bare << "xyz";
    }
    const double target = Number("buffer_create", {1.0, 1.0, 1.0});
    const double loadId = Number("buffer_load_async", {target, "bare.bin", 2.0, -1.0});
    ASSERT_GE(loadId, 0);
    // Two in total, one of them the save's event from before. A stray second event from the group
    // would take this place and fail the id check below.
    DeliverUntil(2);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].id, loadId);
    EXPECT_EQ(g_events[1].status, 1);
    IBuffer* loaded = GetIBuffer(static_cast<int>(target));
    // Three bytes loaded at offset 2 grow the one-byte buffer to 5.
    ASSERT_EQ(loaded->Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded->Data()) + 2, 3), "xyz");

    // A file that cannot be read gives status 0.
    const double missingId = Number("buffer_load_async", {target, "missing.bin", 0.0, -1.0});
    DeliverUntil(3);
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[2].id, missingId);
    EXPECT_EQ(g_events[2].status, 0);
}

TEST_F(BufferBuiltins, ABufferWithAPendingLoadIsNeverWrittenAfterItGoes)
{
    test_support::ScopedSaveArea area("buffer_async_delete");
    {
        std::ofstream file(area.SaveArea() / "data.bin", std::ios::binary);
        file << "0123456789";
    }
    const double target = Number("buffer_create", {4.0, 1.0, 1.0});
    // No event pass runs between this request and the delete below, so its event is still
    // undelivered when the delete is tried.
    const double id = Number("buffer_load_async", {target, "data.bin", 0.0, -1.0});
    // Game code may not delete it while the load is pending.
    Call("buffer_delete", {target});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Cannot delete buffer, it's in use"}));
    EXPECT_EQ(Number("buffer_exists", {target}), 1);
    // Other subsystems may; the load then finishes without writing, and
    // the buffer that now has the id is left alone.
    FreeIBuffer(static_cast<int>(target));
    // Lowest-first ids give the new buffer the number that the pending load was asked to fill. A
    // load that went by the id alone would write into the wrong buffer.
    const double other = Number("buffer_create", {4.0, 0.0, 1.0});
    ASSERT_EQ(other, target);
    DeliverUntil(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].id, id);
    // Status 0 although data.bin exists, because the buffer it was meant for is gone.
    EXPECT_EQ(g_events[0].status, 0);
    IBuffer* now = GetIBuffer(static_cast<int>(other));
    EXPECT_EQ(now->Size(), 4);
    // Digits from the file would show here as non-zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(now->Data(), now->Data() + 4), std::vector<uint8_t>(4, 0));
}

TEST_F(BufferBuiltins, GroupMisuseEndsTheGame)
{
    const double b = Number("buffer_create", {4.0, 1.0, 1.0});
    // Each case is a sequence of calls that must record an exit: an end without a begin, a group
    // name with a space, a begin inside an open group, an empty group, and a load and a save mixed
    // in one group.
    const struct {
        std::vector<std::pair<const char*, std::vector<QXRValue>>> calls;
    } cases[] = {
        {{{"buffer_async_group_end", {}}}},
        {{{"buffer_async_group_begin", {"a b"}}}},
        {{{"buffer_async_group_begin", {"a"}}, {"buffer_async_group_begin", {"b"}}}},
        {{{"buffer_async_group_begin", {"a"}}, {"buffer_async_group_end", {}}}},
        {{{"buffer_async_group_begin", {"a"}},
          {"buffer_load_async", {b, "x", 0.0, -1.0}},
          {"buffer_save_async", {b, "y", 0.0, -1.0}}}},
    };
    for (const auto& c : cases) {
        test_support::ExitStatuses().clear();
        for (const auto& [name, args] : c.calls) Call(name, args);
        EXPECT_FALSE(test_support::ExitStatuses().empty()) << c.calls.back().first;
        // Drops the group a case may have left open. Without this the third case's open group
        // would make the next begin fail, and the empty group would not be what is tested.
        FINALIZE_BufferAsync();
    }
    // "temprloc" never widens where files may be written.
    EXPECT_EQ(Number("buffer_async_group_option", {"temprloc", "/tmp"}), 0);
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, "/tmp"));
    EXPECT_FALSE(IsFilenameInWhiteList(g_pSaveWhitelist, "/tmp/x.bin"));
    // 1 means the option was taken and 0 that it was not, as for "temprloc" above and the unknown
    // name below.
    EXPECT_EQ(Number("buffer_async_group_option", {"subtitle", "Saving"}), 1);
    EXPECT_EQ(Number("buffer_async_group_option", {"bogus", 1.0}), 0);
}

// Byte buffers made from vertex buffers and back: the vertex bytes pass
// unchanged, counts are clipped to the vertices there are, and the checks
// come in the order of their messages.
TEST_F(BufferBuiltins, VertexBuffersAndByteBuffersCopyEachOther)
{
    // SetUp registers just the buffer functions; the vertex_create_buffer calls below need these
    // names as well.
    InitBufferVertexFunctions();
    ASSERT_EQ(VertexFormat_Begin(), FormatStep::Ok);
    VertexFormat_Add(2, 1);  // position: two floats
    VertexFormat_Add(5, 2);  // colour: four bytes
    const double format = VertexFormat_End();
    ASSERT_EQ(GetVertexFormat(static_cast<int>(format))->stride, 12);
    const int vb = AllocBufferVertex(256);
    Buffer_Vertex* v = GetBufferVertex(vb);
    // Every byte holds its own offset, so a copied byte tells where it came from. Three vertices
    // of 12 bytes make the 36.
    for (int i = 0; i < 36; ++i) v->store[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    v->writeOffset = 36;
    v->vertexCount = 3;
    v->format = static_cast<int>(format);

    // Vertices 1 and 2 (five asked, two there).
    const double part = Number("buffer_create_from_vertex_buffer_ext", {vb, 1.0, 1.0, 1.0, 5.0});
    ASSERT_GE(part, 0);
    IBuffer* b = GetIBuffer(static_cast<int>(part));
    // Starting at vertex 1, two vertices are bytes 12 to 35, which gives 24 bytes with 12 first
    // and 35 last.
    ASSERT_EQ(b->Size(), 24);
    EXPECT_EQ(b->Data()[0], 12);
    EXPECT_EQ(b->Data()[23], 35);
    // Vertex 0 into a grow buffer at 30: it grows to take it.
    Call("buffer_copy_from_vertex_buffer", {vb, 0.0, 1.0, part, 30.0});
    // 30 plus one vertex of 12 bytes is 42, and the last byte is vertex 0's byte 11.
    ASSERT_EQ(b->Size(), 42);
    EXPECT_EQ(b->Data()[41], 11);

    // And back: a vertex buffer of the byte buffer's used bytes.
    const double back = Number("vertex_create_buffer_from_buffer", {part, format});
    ASSERT_GE(back, 0);
    const Buffer_Vertex* w = GetBufferVertex(static_cast<int>(back));
    EXPECT_EQ(w->writeOffset, 42);
    // 42 bytes hold three whole vertices of 12; the six left over stay in writeOffset but are not
    // counted as a vertex.
    EXPECT_EQ(w->vertexCount, 3);
    EXPECT_EQ(w->store[0], 12);
    // From a wrap buffer the copy runs round its end.
    const double ring = Number("buffer_create", {6.0, 2.0, 1.0});
    for (int i = 0; i < 6; ++i) Call("buffer_poke", {ring, static_cast<double>(i), 1.0, 100.0 + i});
    const double wrapped = Number("vertex_create_buffer_from_buffer_ext", {ring, format, 4.0, 1.0});
    const Buffer_Vertex* r = GetBufferVertex(static_cast<int>(wrapped));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->writeOffset, 12);
    // Byte i of the vertex comes from ring position (4 + i) % 6: byte 0 from 4, byte 2 from 0, and
    // byte 11 from 3 on the third time round.
    EXPECT_EQ(r->store[0], 104);
    EXPECT_EQ(r->store[2], 100);
    EXPECT_EQ(r->store[11], 103);

    // The copies so far must have been silent, so the list checked below holds the messages of the
    // next three calls alone.
    EXPECT_TRUE(Errors().empty());
    Number("buffer_create_from_vertex_buffer", {99.0, 1.0, 1.0});
    // The vertices are numbered 0 to 2, so start 3 is the first one out of range.
    Number("buffer_create_from_vertex_buffer_ext", {vb, 1.0, 1.0, 3.0, 1.0});
    v->frozen = true;
    Call("buffer_copy_from_vertex_buffer", {vb, 0.0, 1.0, part, 0.0});
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
                            "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.",
                            "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.",
                        }));
    v->frozen = false;
    // The fixture's TearDown does not cover vertex buffers or formats, so the test that made them
    // clears them.
    FreeAllBufferVertex();
    FINALIZE_VertexFormats();
}

}  // namespace
