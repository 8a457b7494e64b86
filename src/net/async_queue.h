#pragma once
// The asynchronous request queue: work whose result reaches the game later
// (audio group loads now; HTTP, dialogs and the like later) posts a record
// here, and the asynchronous-event stage of every game step turns each
// completed record into an asynchronous "other" event with a ds_map that
// the game reads as async_load. Main thread only, except where said.
#include <memory>
#include <string>

struct HTTP_REQ_CONTEXT;
// Result callback: publishes the event's ds_map through mapId and answers
// the event number (below 60: no event).
using AsyncResultFn = int (*)(HTTP_REQ_CONTEXT* record, void* userData, int* mapId);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int kAsyncPending = 1;
constexpr int kAsyncReceiving = 3;
constexpr int kAsyncComplete = 7;

struct HTTP_REQ_CONTEXT {
    // Takes the next request id; AsyncQueue_Post links the record.
    HTTP_REQ_CONTEXT(const char* url, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
    virtual ~HTTP_REQ_CONTEXT() = default;
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    std::unique_ptr<HTTP_REQ_CONTEXT> next;
    bool active = true;
    int status = kAsyncPending;
    AsyncResultFn resultCallback = nullptr;
    AsyncCleanupFn cleanupCallback = nullptr;
    void (*pollCallback)(HTTP_REQ_CONTEXT* record) = nullptr;
    void* userData = nullptr;
    std::string url;
    bool hasUrl = false;
    int id = 0;
    int httpStatus = 200;
};

// The first record of the list; the records own their successors.
extern std::unique_ptr<HTTP_REQ_CONTEXT> g_pHttpHead;
// The next request id (0 at start).
extern int g_HTTP_ID;
// The ds_map published as async_load while an asynchronous event runs; -1
// at all other times.
extern int g_HTTP_AsyncLoad;

// Links a record at the head of the list, or at its end when append is
// set (so such records are delivered in the order of posting). The list owns
// it until it is delivered.
HTTP_REQ_CONTEXT* AsyncQueue_Post(std::unique_ptr<HTTP_REQ_CONTEXT> record, bool append);

// Posts a completed record that delivers the ds_map as that event; the map
// then belongs to the queue. Records posted this way are delivered in the
// order of posting. Safe on any thread (native libraries post from their
// own): making and linking a record take the ds mutex.
void CreateAsynEventWithDSMap(int mapId, int eventNumber);
// The same, and the binary buffer with that id is freed after the event has
// run (unless game code freed it already). Main thread only.
void CreateAsynEventWithDSMapAndBuffer(int mapId, int bufferId, int eventNumber);

// Delivers every completed record once: raise(number) runs the event on the
// instances that handle it, with async_load set to the record's map; the
// map is destroyed and the record freed afterwards.
void AsyncQueue_Deliver(void (*raise)(int eventNumber));
// Drops every record without delivering it (end of a game).
void AsyncQueue_Clear();
