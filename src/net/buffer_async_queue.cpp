#include "net/buffer_async_queue.h"

#include <memory>

#include "data/buffer_table.h"
#include "net/async_queue.h"

namespace {

struct BufferAsyncRecord : HTTP_REQ_CONTEXT {
    explicit BufferAsyncRecord(BufferAsyncWork* job) : HTTP_REQ_CONTEXT(nullptr, Result, nullptr, nullptr), work(job)
    {
        pollCallback = Poll;
    }

    static void Poll(HTTP_REQ_CONTEXT* record)
    {
        auto* self = static_cast<BufferAsyncRecord*>(record);
        if (self->status != kAsyncComplete && self->work->Poll()) self->status = kAsyncComplete;
    }

    static int Result(HTTP_REQ_CONTEXT* record, void*, int* mapId)
    {
        auto* self = static_cast<BufferAsyncRecord*>(record);
        *mapId = self->work->EventMap(self->id);
        return kBufferAsyncEvent;
    }

    std::unique_ptr<BufferAsyncWork> work;
};

int PostBufferAsync(BufferAsyncWork* work)
{
    auto record = std::make_unique<BufferAsyncRecord>(work);
    const int id = record->id;
    AsyncQueue_Post(std::move(record), false);
    return id;
}

}  // namespace

void InstallBufferAsyncQueue()
{
    g_pfnBufferAsyncPost = PostBufferAsync;
}
