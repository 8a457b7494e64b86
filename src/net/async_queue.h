#pragma once
// The asynchronous request queue: work whose result reaches the game later
// (audio group loads now; HTTP, dialogs and the like later) posts a record
// here, and the asynchronous-event stage of every game step turns each
// completed record into an asynchronous "other" event with a ds_map that
// the game reads as async_load. Main thread only, except where said.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HTTP_REQ_CONTEXT;
// Result callback: publishes the event's ds_map through mapId and answers
// the event number (below 60: no event).
using AsyncResultFn = int (*)(HTTP_REQ_CONTEXT* record, void* userData, int* mapId);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int kAsyncPending = 1;
constexpr int kAsyncReceiving = 3;
constexpr int kAsyncComplete = 7;
// The asynchronous event of HTTP requests.
constexpr int kHttpEvent = 62;

struct HTTP_REQ_CONTEXT {
    // Takes the next request id and a new, empty response-header map;
    // capacity is the size of the data block (every byte 0xFF), 0 for none.
    // AsyncQueue_Post links the record.
    HTTP_REQ_CONTEXT(const char* url, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData,
                     int capacity = 0);
    // Frees the data block and destroys the response-header map.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Stores the "name: value" lines of a response-header text in the
    // response-header map (the first of two equal names wins); lines
    // without ": " are dropped, null text changes nothing.
    void SetResponseHeaders(const char* text);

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
    // The response-header map's ds_map id (-1 when none).
    int responseHeaders = -1;
    // The data block: its size is the capacity; dataLength bytes are valid.
    // A string, so a whole block always has a zero behind its last byte
    // and reads as text where it lies.
    std::string data;
    int dataLength = 0;
    // The length the server announced, or -1.
    int contentLength = -1;
    // Set when the request could not be completed (no response, a broken
    // transfer): its data then holds the error text, not a response.
    bool failed = false;
    // The delivery pass that last raised a progress event for the record,
    // so a pass that starts its walk again raises at most one.
    unsigned progressPass = 0;

private:
    // The map stored at creation: the destructor destroys the slot only
    // while it still holds this map.
    const void* m_headerMap = nullptr;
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
// Posts a completed record at the head of the list that delivers through
// the result callback (no URL, no data block, no clean-up).
void CreateCompletedHTTPRequest(AsyncResultFn result, void* userData);
// The record with that id, or null.
HTTP_REQ_CONTEXT* AsyncQueue_Find(int id);

// Delivers every completed record once: raise(number) runs the event on the
// instances that handle it, with async_load set to the record's map; the
// map is destroyed and the record freed afterwards. A receiving record
// with a result callback raises one progress event 62 a pass, with a map of
// "id", "status" 1, "url", "contentLength" and "sizeDownloaded". The HTTP
// requests are moved on first, so what they finished is delivered in the
// same pass.
void AsyncQueue_Deliver(void (*raise)(int eventNumber));
// Drops every record without delivering it, running each clean-up so what
// the records hold is freed (end of a game).
void AsyncQueue_Clear();
// Connects the queue to the file built-ins' shutdown, which clears it and
// ends the HTTP requests still running.
void InstallAsyncQueueHooks();
