// The asynchronous request queue and the HTTP glue that fills its records:
// response headers, delivery order, progress events, the maps and buffers
// the queue owns, and what a server's announced length may (not) do.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code/error.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "data/load_save.h"
#include "local_http_server.h"
#include "net/async_queue.h"
#include "net/http_glue.h"
#include "platform/http_client.h"
#include "platform/thread.h"
#include "recording_console.h"
#include "value/console.h"
#include "value/conversion.h"

namespace {

struct Raised {
    int number;
    int map;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
};
std::vector<Raised> g_raised;

void Record(int number)
{
    Raised r{number, g_HTTP_AsyncLoad, {}, {}};
    if (const CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad)) {
        map->ForEach([&](const MapStore& e) {
            const std::string key = e.key.pRefString->get();
            if (KIND_RValue(&e.value) == VALUE_STRING) r.texts[key] = e.value.pRefString->get();
            else r.numbers[key] = REAL_RValue_Ex(&e.value);
        });
    }
    g_raised.push_back(r);
}

// A result callback that publishes a map holding the record id.
int IdResult(HTTP_REQ_CONTEXT* record, void*, int* mapId)
{
    *mapId = CreateDsMap(1, "id", static_cast<double>(record->id), nullptr);
    return kHttpEvent;
}

HTTP_REQ_CONTEXT* PostRecord(AsyncResultFn result = IdResult)
{
    return AsyncQueue_Post(std::make_unique<HTTP_REQ_CONTEXT>("http://x/", result, nullptr, nullptr, 131072),
                           false);
}

std::map<std::string, std::string> MapTexts(int id)
{
    std::map<std::string, std::string> out;
    if (const CDS_Map* map = GetDsMap(id)) {
        map->ForEach([&](const MapStore& e) { out[e.key.pRefString->get()] = e.value.pRefString->get(); });
    }
    return out;
}

class AsyncQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        g_raised.clear();
    }
    void TearDown() override
    {
        AsyncQueue_Clear();
        Http_AbortAll();
        FreeAllIBuffers();
        FINALIZE_DataStructures();
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }
};

TEST_F(AsyncQueue, ResponseHeaderTextBecomesTheRecordsMap)
{
    struct Case {
        const char* text;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"Content-Type: text/plain\r\nX-Two: a b\r\n", {{"Content-Type", "text/plain"}, {"X-Two", "a b"}}},
        {"X-Dup: first\r\nX-Dup: second\r\n", {{"X-Dup", "first"}}},
        {"NoBlank:x\r\nNothing\r\n\r\n\nX-Ok: y", {{"X-Ok", "y"}}},
        {"X-Colon: a: b\n\rX-Last: z", {{"X-Colon", "a: b"}, {"X-Last", "z"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HTTP_REQ_CONTEXT* record = PostRecord();
        record->SetResponseHeaders(c.text);
        EXPECT_EQ(MapTexts(record->responseHeaders), c.expected);
    }
    HTTP_REQ_CONTEXT* record = PostRecord();
    record->SetResponseHeaders(nullptr);
    EXPECT_TRUE(MapTexts(record->responseHeaders).empty());
    // The data block starts as 131072 bytes of 0xFF, nothing valid.
    EXPECT_EQ(record->data.size(), 131072u);
    EXPECT_EQ(static_cast<uint8_t>(record->data[131071]), 0xFF);
    EXPECT_EQ(record->dataLength, 0);
    EXPECT_EQ(record->contentLength, -1);
}

TEST_F(AsyncQueue, DeliveryOrderMapsAndBuffers)
{
    // Two requests completed in the same step come newest first; a record
    // completed behind a pending one does not wait for it; posted events
    // come in the order of posting, after the head records.
    const int firstPosted = CreateDsMap(1, "n", 1.0, nullptr);
    CreateAsynEventWithDSMap(firstPosted, 70);
    HTTP_REQ_CONTEXT* older = PostRecord();
    HTTP_REQ_CONTEXT* pending = PostRecord();
    HTTP_REQ_CONTEXT* newer = PostRecord();
    const int olderId = older->id, newerId = newer->id, pendingId = pending->id;
    const int buffer = CreateBuffer(8, 1, 1);
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(1, "n", 2.0, nullptr), buffer, 71);
    older->status = kAsyncComplete;
    newer->status = kAsyncComplete;
    AsyncQueue_Deliver(Record);
    ASSERT_EQ(g_raised.size(), 4u);
    EXPECT_EQ(g_raised[0].numbers["id"], newerId);
    EXPECT_EQ(g_raised[1].numbers["id"], olderId);
    EXPECT_EQ(g_raised[2].number, 70);
    EXPECT_EQ(g_raised[2].map, firstPosted);
    EXPECT_EQ(g_raised[3].number, 71);
    EXPECT_EQ(g_raised[3].numbers["n"], 2);
    // Only the pending record is left; the maps published and the buffer
    // handed over are gone, and async_load reads -1 between events.
    ASSERT_NE(g_pHttpHead, nullptr);
    EXPECT_EQ(g_pHttpHead->id, pendingId);
    EXPECT_EQ(g_pHttpHead->next, nullptr);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    for (const Raised& r : g_raised) EXPECT_EQ(GetDsMap(r.map), nullptr);
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
}

TEST_F(AsyncQueue, ABufferTheEventCodeFreedIsLeftToItsNewOwner)
{
    // The game frees the handed-over buffer during the event and makes a
    // new one, which takes the same slot: the new one survives the
    // delivery.
    const int buffer = CreateBuffer(8, 1, 1);
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(0), buffer, 72);
    static int s_newBuffer = -1;
    AsyncQueue_Deliver([](int) {
        FreeIBuffer(0);
        s_newBuffer = CreateBuffer(4, 1, 1);
    });
    EXPECT_EQ(s_newBuffer, buffer);
    EXPECT_NE(GetIBuffer(s_newBuffer), nullptr);
}

TEST_F(AsyncQueue, OneProgressEventAPassForAReceivingRecord)
{
    HTTP_REQ_CONTEXT* receiving = PostRecord();
    const int id = receiving->id;
    Http_ReceivedBytes(id, 100, 400);
    Http_ReceivedBytes(id, 50, 400);
    // A completed record behind it makes the walk start again at the head.
    CreateAsynEventWithDSMap(CreateDsMap(0), 70);
    HTTP_REQ_CONTEXT* quiet = PostRecord(nullptr);  // no result callback: no progress
    Http_ReceivedBytes(quiet->id, 10, -1);
    AsyncQueue_Deliver(Record);
    ASSERT_EQ(g_raised.size(), 2u);
    EXPECT_EQ(g_raised[0].number, 62);
    EXPECT_EQ(g_raised[0].numbers["id"], id);
    EXPECT_EQ(g_raised[0].numbers["status"], 1);
    EXPECT_EQ(g_raised[0].numbers["contentLength"], 400);
    EXPECT_EQ(g_raised[0].numbers["sizeDownloaded"], 150);
    EXPECT_EQ(g_raised[0].texts["url"], "http://x/");
    EXPECT_EQ(g_raised[1].number, 70);
    // Without an announced length the content length stays -1.
    EXPECT_EQ(quiet->status, kAsyncReceiving);
    EXPECT_EQ(quiet->contentLength, -1);
    // Next step: the next progress event.
    AsyncQueue_Deliver(Record);
    EXPECT_EQ(g_raised.size(), 3u);
}

TEST_F(AsyncQueue, AnnouncedLengthIsReportedButDoesNotSizeTheBlock)
{
    // Reports for a record: a huge announcement is kept as the content
    // length (within its 32 bits) and takes no memory.
    HTTP_REQ_CONTEXT* record = PostRecord();
    Http_ReceivedBytes(record->id, 10, 2000000000);
    EXPECT_EQ(record->status, kAsyncReceiving);
    EXPECT_EQ(record->contentLength, 2000000000);
    EXPECT_EQ(record->dataLength, 10);
    EXPECT_EQ(record->data.size(), 131072u);
    Http_ReceivedBytes(record->id, 10, int64_t{1} << 40);
    EXPECT_EQ(record->contentLength, INT32_MAX);
    EXPECT_EQ(record->data.size(), 131072u);
    // A report for an id no record has changes nothing.
    Http_ReceivedBytes(record->id + 100, 10, 5);
    EXPECT_EQ(record->dataLength, 20);

    // The same through a real server that announces 2000000000 bytes, sends
    // ten and hangs up: the record receives, then fails with no large block.
    test_support::LocalHttpServer server;
    platform::HttpSetTimeouts(5, 5);
    const int id = g_HTTP_ID;
    LoadSave::HTTP_Get(server.Url("/claim").c_str(), -1, IdResult, nullptr, nullptr);
    HTTP_REQ_CONTEXT* claim = AsyncQueue_Find(id);
    for (int step = 0; step < 2000 && claim->status == kAsyncPending; ++step) {
        Http_Poll();
        CThread::Sleep(5);
    }
    EXPECT_EQ(claim->status, kAsyncReceiving);
    EXPECT_EQ(claim->contentLength, 2000000000);
    EXPECT_EQ(claim->data.size(), 131072u);
    for (int step = 0; step < 2000 && claim->status != kAsyncComplete; ++step) {
        Http_Poll();
        CThread::Sleep(5);
    }
    EXPECT_TRUE(claim->failed);
    platform::HttpSetTimeouts(30, 60);
}

TEST_F(AsyncQueue, LargeAnswerIsTakenOverNotCopied)
{
    // An answer longer than the record's block becomes the block: the bytes
    // the client gathered are the bytes the record holds.
    HTTP_REQ_CONTEXT* large = PostRecord();
    std::string body(1 << 20, 'q');
    const char* gathered = body.data();
    httpResult(std::move(body), 200, "", large->id, nullptr, false);
    EXPECT_EQ(large->status, kAsyncComplete);
    EXPECT_EQ(large->data.data(), gathered);
    EXPECT_EQ(large->dataLength, 1 << 20);
    // A short one goes into the block, which keeps its size.
    HTTP_REQ_CONTEXT* small = PostRecord();
    httpResult(std::string("short"), 404, "", small->id, nullptr, false);
    EXPECT_EQ(small->data.size(), 131072u);
    EXPECT_EQ(small->data.substr(0, 6), std::string("short\xFF"));
    EXPECT_EQ(small->dataLength, 5);
    EXPECT_EQ(small->httpStatus, 404);
}

}  // namespace
