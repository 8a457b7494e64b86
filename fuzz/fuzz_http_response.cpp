// Feeds arbitrary bytes to the handling of an HTTP response as the HTTP
// client hands one to the request glue. A request is made through one of
// the HTTP built-ins, to a local port that is never polled, and answered
// with the input instead:
//   byte 0    bits 0-1: http_get, http_get_file, http_request answering
//             into a buffer, or http_post_string; bit 2: the outcome is a
//             failure (no response, the data its error text);
//   bytes 1-2 the HTTP status; byte 3 the announced content length (255:
//             none announced);
//   then      the response header text up to a zero byte, the final URL up
//             to the next zero byte (empty: none), and the body.
// The client's progress report (half the body) and its outcome go to the
// glue; the request is ended, and the queue delivers the progress event and
// then the completion through the built-in's own callback. The event reads
// every field of its map; every run ends with an empty queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "net/async_queue.h"
#include "net/builtins_http.h"
#include "net/http_glue.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

#include "game_folder.h"

namespace {

// Nothing listens on the discard port; the request is never polled anyway.
constexpr const char* kUrl = "http://127.0.0.1:9/fuzz";

RValue Number(double value)
{
    RValue v;
    v.kind = VALUE_REAL;
    v.flags = 0;
    v.val = value;
    return v;
}

RValue Text(const char* text)
{
    RValue v;
    SET_Undefined(&v);
    QXCreateString(&v, text);
    return v;
}

// Runs the built-in as game code does; its result as a number.
double Call(const char* name, std::vector<RValue> args)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) std::abort();
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    RValue result = Number(0);
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) FREE_RValue(&a);
    const double value = result.kind == VALUE_REAL ? result.val : -1.0;
    FREE_RValue(&result);
    return value;
}

// Reads every entry of a map, and of the response-header map it names.
void ReadMap(int id, bool headers)
{
    const CDS_Map* map = GetDsMap(id);
    if (map == nullptr) std::abort();
    map->ForEach([&](const MapStore& entry) {
        if (entry.value.kind == VALUE_STRING && entry.value.pRefString != nullptr &&
            entry.value.pRefString->get() != nullptr)
            (void)std::strlen(entry.value.pRefString->get());
        if (headers && entry.key.kind == VALUE_STRING && entry.value.kind == VALUE_REAL &&
            std::strcmp(entry.key.pRefString->get(), "response_headers") == 0)
            ReadMap(static_cast<int>(entry.value.val), false);
    });
}

void ReadEvent(int)
{
    ReadMap(g_HTTP_AsyncLoad, true);
}

// The text from `at` up to a zero byte or the end; `at` moves past it.
std::string Field(const uint8_t* data, size_t size, size_t* at)
{
    const size_t start = *at;
    while (*at < size && data[*at] != 0) ++*at;
    std::string text(reinterpret_cast<const char*>(data + start), *at - start);
    if (*at < size) ++*at;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_http_response");
    static const bool registered = [] {
        InitHttpFunctions();
        return true;
    }();
    (void)registered;
    if (size < 4) return 0;
    const bool failed = (data[0] & 4) != 0;
    const int status = data[1] | data[2] << 8;
    size_t at = 4;
    const std::string headers = Field(data, size, &at);
    const std::string url = Field(data, size, &at);
    const uint8_t* body = data + at;
    const int length = static_cast<int>(size - at);
    const int64_t announced = data[3] == 255 ? -1 : int64_t{data[3]} * 97;

    int buffer = -1;
    double id = -1;
    switch (data[0] & 3) {
        case 0:
            id = Call("http_get", {Text(kUrl)});
            break;
        case 1:
            id = Call("http_get_file", {Text(kUrl), Text("downloads/file.bin")});
            break;
        case 2: {
            buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
            const int map = dsMapCreate();
            dsMapAddString(map, "Accept", "*/*");
            id = Call("http_request", {Text(kUrl), Text("GET"), Number(map), Number(buffer)});
            break;
        }
        default:
            id = Call("http_post_string", {Text(kUrl), Text("a=1&b=2")});
            break;
    }
    if (id < 0) std::abort();
    const int tag = static_cast<int>(id);

    Http_ReceivedBytes(tag, length / 2, announced);
    Http_AbortAll();
    AsyncQueue_Deliver(ReadEvent);
    httpResult(body, status, headers.c_str(), tag, length, url.empty() ? nullptr : url.c_str(), failed);
    AsyncQueue_Deliver(ReadEvent);
    if (AsyncQueue_Find(tag) != nullptr) std::abort();

    if (buffer >= 0) FreeIBuffer(buffer);
    FINALIZE_DataStructures();
    return 0;
}
