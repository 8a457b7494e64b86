#include "net/async_queue.h"

#include <cstdint>

#include "data/buffer_table.h"
#include "data/ds_services.h"
#include "data/ds_values.h"

std::unique_ptr<HTTP_REQ_CONTEXT> g_pHttpHead;
int g_HTTP_ID = 0;
int g_HTTP_AsyncLoad = -1;

namespace {

// The payload of a ds_map event.
struct DsMapEvent {
    int mapId;
    int eventNumber;
    int bufferId;            // -1: none
    uint32_t bufferSerial;   // tells that buffer from a later one in its slot
};

// A completed record that carries its payload with it.
struct DsMapEventRecord : HTTP_REQ_CONTEXT {
    DsMapEventRecord(int mapId, int eventNumber, int bufferId = -1);
    DsMapEvent payload;
};

int PB_DSMap(HTTP_REQ_CONTEXT*, void* userData, int* mapId)
{
    const auto* payload = static_cast<const DsMapEvent*>(userData);
    *mapId = payload->mapId;
    return payload->eventNumber;
}

void PB_DSMapCleanup(HTTP_REQ_CONTEXT* record)
{
    const auto* payload = static_cast<const DsMapEvent*>(record->userData);
    // Nothing happens when the dispatcher has destroyed the map already.
    if (GetDsMap(payload->mapId) != nullptr) DestroyDsMap(payload->mapId);
    // The event's buffer goes too, unless the game freed it (and its slot
    // may since hold another buffer).
    if (payload->bufferId >= 0 && GetIBufferSerial(payload->bufferId) == payload->bufferSerial)
        FreeIBuffer(payload->bufferId);
    record->userData = nullptr;
}

DsMapEventRecord::DsMapEventRecord(int mapId, int eventNumber, int bufferId)
    : HTTP_REQ_CONTEXT(nullptr, PB_DSMap, PB_DSMapCleanup, nullptr),
      payload{mapId, eventNumber, bufferId, bufferId >= 0 ? GetIBufferSerial(bufferId) : 0}
{
    userData = &payload;
    status = kAsyncComplete;
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* text, AsyncResultFn result, AsyncCleanupFn cleanup, void* data)
    : resultCallback(result), cleanupCallback(cleanup), userData(data)
{
    if (text != nullptr) {
        url = text;
        hasUrl = true;
    }
    // Records are also made on other threads (a native library posting an
    // event through CreateAsynEventWithDSMap): the counter is shared.
    DS_AutoMutex lock;
    id = g_HTTP_ID++;
}

HTTP_REQ_CONTEXT* AsyncQueue_Post(std::unique_ptr<HTTP_REQ_CONTEXT> record, bool append)
{
    DS_AutoMutex lock;
    HTTP_REQ_CONTEXT* posted = record.get();
    if (append && g_pHttpHead != nullptr) {
        HTTP_REQ_CONTEXT* last = g_pHttpHead.get();
        while (last->next != nullptr) last = last->next.get();
        last->next = std::move(record);
    } else {
        record->next = std::move(g_pHttpHead);
        g_pHttpHead = std::move(record);
    }
    return posted;
}

void CreateAsynEventWithDSMap(int mapId, int eventNumber)
{
    AsyncQueue_Post(std::make_unique<DsMapEventRecord>(mapId, eventNumber), true);
}

void CreateAsynEventWithDSMapAndBuffer(int mapId, int bufferId, int eventNumber)
{
    AsyncQueue_Post(std::make_unique<DsMapEventRecord>(mapId, eventNumber, bufferId), true);
}

void AsyncQueue_Deliver(void (*raise)(int eventNumber))
{
    DS_AutoMutex lock;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_pHttpHead.get();
    while (record != nullptr) {
        if (!record->active) {
            previous = record;
            record = record->next.get();
            continue;
        }
        if (record->pollCallback != nullptr) record->pollCallback(record);
        if (record->status != kAsyncComplete) {
            previous = record;
            record = record->next.get();
            continue;
        }
        // Unlink: the owned record leaves the list with its successors
        // handed to its predecessor.
        std::unique_ptr<HTTP_REQ_CONTEXT>& link = previous != nullptr ? previous->next : g_pHttpHead;
        std::unique_ptr<HTTP_REQ_CONTEXT> taken = std::move(link);
        link = std::move(taken->next);
        g_HTTP_AsyncLoad = -1;
        if (taken->resultCallback != nullptr) {
            const int number = taken->resultCallback(taken.get(), taken->userData, &g_HTTP_AsyncLoad);
            if (number >= 60 && raise != nullptr) raise(number);
            if (g_HTTP_AsyncLoad >= 0 && GetDsMap(g_HTTP_AsyncLoad) != nullptr) DestroyDsMap(g_HTTP_AsyncLoad);
        }
        g_HTTP_AsyncLoad = -1;
        if (taken->cleanupCallback != nullptr) taken->cleanupCallback(taken.get());
        taken.reset();
        // Event code may have posted or delivered records: start again.
        previous = nullptr;
        record = g_pHttpHead.get();
    }
}

void AsyncQueue_Clear()
{
    DS_AutoMutex lock;
    // Free iteratively so a long list cannot exhaust the stack.
    while (g_pHttpHead != nullptr) {
        std::unique_ptr<HTTP_REQ_CONTEXT> taken = std::move(g_pHttpHead);
        g_pHttpHead = std::move(taken->next);
        if (taken->cleanupCallback != nullptr) taken->cleanupCallback(taken.get());
    }
}
