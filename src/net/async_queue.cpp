#include "net/async_queue.h"

#include <cstdint>
#include <cstring>

#include "data/buffer_table.h"
#include "data/ds_services.h"
#include "data/ds_values.h"
#include "data/file_support.h"
#include "net/http_glue.h"

std::unique_ptr<HTTP_REQ_CONTEXT> g_pHttpHead;
int g_HTTP_ID = 0;
int g_HTTP_AsyncLoad = -1;

namespace {

// The payload of a ds_map event: the map, the event number, and the
// buffer freed after the event (-1 for none) with the serial of its slot
// when it was posted, so a buffer the game has freed (and whose slot a new
// buffer may hold) is left alone.
struct DsMapEvent {
    int mapId;
    int eventNumber;
    int bufferId;
    uint32_t bufferSerial;
};

// A completed record that carries its payload with it.
struct DsMapEventRecord : HTTP_REQ_CONTEXT {
    DsMapEventRecord(int mapId, int bufferId, int eventNumber);
    DsMapEvent payload;
};

// Counts the delivery passes (see progressPass).
unsigned g_deliveryPass = 0;

// Destroys the map in the slot when the slot still holds it.
void DestroyMapIfSame(int id, const void* map)
{
    if (id >= 0 && map != nullptr && GetDsMap(id) == map) DestroyDsMap(id);
}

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
    if (payload->mapId >= 0 && GetDsMap(payload->mapId) != nullptr) DestroyDsMap(payload->mapId);
    if (payload->bufferId >= 0 && GetIBuffer(payload->bufferId) != nullptr &&
        GetIBufferSerial(payload->bufferId) == payload->bufferSerial) {
        FreeIBuffer(payload->bufferId);
    }
    record->userData = nullptr;
}

DsMapEventRecord::DsMapEventRecord(int mapId, int bufferId, int eventNumber)
    : HTTP_REQ_CONTEXT(nullptr, PB_DSMap, PB_DSMapCleanup, nullptr),
      payload{mapId, eventNumber, bufferId, bufferId >= 0 ? GetIBufferSerial(bufferId) : 0}
{
    userData = &payload;
    status = kAsyncComplete;
}

// Publishes a progress map for a receiving record and raises event 62.
void RaiseProgress(HTTP_REQ_CONTEXT* record, void (*raise)(int))
{
    const int map = CreateDsMap(5, "id", static_cast<double>(record->id), nullptr, "status", 1.0, nullptr, "url",
                                0.0, record->hasUrl ? record->url.c_str() : "", "contentLength",
                                static_cast<double>(record->contentLength), nullptr, "sizeDownloaded",
                                static_cast<double>(record->dataLength), nullptr);
    const void* published = GetDsMap(map);
    g_HTTP_AsyncLoad = map;
    if (raise != nullptr) raise(kHttpEvent);
    g_HTTP_AsyncLoad = -1;
    DestroyMapIfSame(map, published);
}

// The file built-ins' shutdown: nothing queued survives the game.
void ClearAtShutdown()
{
    Http_AbortAll();
    AsyncQueue_Clear();
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* text, AsyncResultFn result, AsyncCleanupFn cleanup, void* user,
                                   int capacity)
    : resultCallback(result), cleanupCallback(cleanup), userData(user)
{
    if (capacity > 0) data.assign(static_cast<size_t>(capacity), '\xFF');
    if (text != nullptr) {
        url = text;
        hasUrl = true;
    }
    // Records are also made on other threads (a native library posting an
    // event through CreateAsynEventWithDSMap): the counter and the map
    // table are shared.
    DS_AutoMutex lock;
    id = g_HTTP_ID++;
    responseHeaders = CreateDsMap(0);
    m_headerMap = GetDsMap(responseHeaders);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    DS_AutoMutex lock;
    DestroyMapIfSame(responseHeaders, m_headerMap);
}

void HTTP_REQ_CONTEXT::SetResponseHeaders(const char* text)
{
    if (text == nullptr) return;
    DS_AutoMutex lock;
    const char* p = text;
    while (*p != '\0') {
        const char* end = p + std::strcspn(p, "\r\n");
        const std::string line(p, end);
        const size_t split = line.find(": ");
        if (split != std::string::npos) {
            AddToDsMap(responseHeaders, line.substr(0, split).c_str(), line.substr(split + 2).c_str());
        }
        p = end + std::strspn(end, "\r\n");
    }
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
    AsyncQueue_Post(std::make_unique<DsMapEventRecord>(mapId, -1, eventNumber), true);
}

void CreateAsynEventWithDSMapAndBuffer(int mapId, int bufferId, int eventNumber)
{
    AsyncQueue_Post(std::make_unique<DsMapEventRecord>(mapId, bufferId, eventNumber), true);
}

void CreateCompletedHTTPRequest(AsyncResultFn result, void* userData)
{
    auto record = std::make_unique<HTTP_REQ_CONTEXT>(nullptr, result, nullptr, userData);
    record->status = kAsyncComplete;
    AsyncQueue_Post(std::move(record), false);
}

HTTP_REQ_CONTEXT* AsyncQueue_Find(int id)
{
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead.get(); r != nullptr; r = r->next.get()) {
        if (r->id == id) return r;
    }
    return nullptr;
}

void AsyncQueue_Deliver(void (*raise)(int eventNumber))
{
    Http_Poll();
    DS_AutoMutex lock;
    const unsigned pass = ++g_deliveryPass;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_pHttpHead.get();
    while (record != nullptr) {
        if (!record->active) {
            previous = record;
            record = record->next.get();
            continue;
        }
        if (record->pollCallback != nullptr) record->pollCallback(record);
        if (record->status == kAsyncReceiving && record->resultCallback != nullptr &&
            record->progressPass != pass) {
            record->progressPass = pass;
            RaiseProgress(record, raise);
        }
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
            // The published map object, remembered so that a newer map in its
            // slot (the event code destroyed async_load and made another) is
            // left alone; the map objects are compared, as the ds table has
            // no serial per slot.
            const int map = g_HTTP_AsyncLoad;
            const void* published = map >= 0 ? GetDsMap(map) : nullptr;
            if (number >= 60 && raise != nullptr) raise(number);
            DestroyMapIfSame(map, published);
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

namespace {

// Records still queued when the program ends are freed while the ds tables
// (which hold their header maps) still exist: this object is made after
// the tables, so it is destroyed before them.
struct ClearAtExit {
    ClearAtExit() { (void)GetDsMap(-1); }
    ~ClearAtExit() { AsyncQueue_Clear(); }
    ClearAtExit(const ClearAtExit&) = delete;
    ClearAtExit& operator=(const ClearAtExit&) = delete;
};
ClearAtExit g_clearAtExit;

}  // namespace

void InstallAsyncQueueHooks()
{
    g_pfnFileShutdownQueue = ClearAtShutdown;
}
