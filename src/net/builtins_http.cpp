// The HTTP built-ins: each checks the URL, starts a request through the
// HTTP starters and answers the request id at once; the outcome arrives as
// asynchronous event 62, whose async_load map one of the three completion
// callbacks below builds.
#include "net/builtins_http.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_values.h"
#include "data/load_save.h"
#include "net/async_queue.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// Only http:// and https:// URLs, the scheme in lower case.
bool UrlAccepted(const char* url)
{
    return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

const char* UrlOf(const HTTP_REQ_CONTEXT* record)
{
    return record->hasUrl ? record->url.c_str() : "";
}

// The valid bytes as text; the text ends at a zero byte inside them. The
// text is ended where it lies (the bytes past the valid ones are no data),
// so a large answer is not copied once more on its way to the game.
const char* TextOf(HTTP_REQ_CONTEXT* record)
{
    const size_t length = std::min(static_cast<size_t>(std::max(record->dataLength, 0)), record->data.size());
    if (length < record->data.size()) record->data[length] = '\0';
    return record->data.c_str();
}

// The record's block once its answer has gone into the event: the record
// lives on until the event has run, the answer need not.
void ReleaseData(HTTP_REQ_CONTEXT* record)
{
    std::string().swap(record->data);
}

// The map every completion publishes: id, url, http_status and the
// response-header map; the caller adds the rest.
int EventMap(const HTTP_REQ_CONTEXT* record)
{
    return CreateDsMap(4, "id", static_cast<double>(record->id), nullptr, "url", 0.0, UrlOf(record), "http_status",
                       static_cast<double>(record->httpStatus), nullptr, "response_headers",
                       static_cast<double>(record->responseHeaders), nullptr);
}

// "status": 0 for a response with data, -1 for an empty one and for a
// request that got no response at all (its data is then the error text).
double StatusOf(const HTTP_REQ_CONTEXT* record)
{
    return !record->failed && record->dataLength > 0 ? 0.0 : -1.0;
}

int HttpRequestCallback(HTTP_REQ_CONTEXT* record, void*, int* mapId)
{
    const int map = EventMap(record);
    AddToDsMap(map, "result", TextOf(record));
    ReleaseData(record);
    AddToDsMap(map, "status", StatusOf(record));
    *mapId = map;
    return kHttpEvent;
}

// The destination buffer of a request that answers into a buffer: its id
// and the serial of its slot, so a buffer the game freed in the meantime
// (its slot perhaps holding a new buffer) is not written.
struct BufferTarget {
    int id;
    uint32_t serial;
};

IBuffer* TargetBuffer(const BufferTarget* target)
{
    IBuffer* buffer = GetIBuffer(target->id);
    return buffer != nullptr && GetIBufferSerial(target->id) == target->serial ? buffer : nullptr;
}

int HttpBufferRequestCallback(HTTP_REQ_CONTEXT* record, void* userData, int* mapId)
{
    IBuffer* buffer = TargetBuffer(static_cast<const BufferTarget*>(userData));
    const int received = record->failed ? 0 : record->dataLength;
    double position = -1;
    if (buffer != nullptr) {
        // An empty answer copies nothing and puts the position back at 0; a
        // request with no answer leaves the buffer as it was.
        if (!record->failed) {
            const int end = IBuffer::CopyMemoryToBuffer(buffer, reinterpret_cast<const uint8_t*>(record->data.data()),
                                                        received, 0, received, buffer->Tell(), true, false, false);
            buffer->Seek(eBuffer_Seek_Start, std::max(end, 0));
        }
        position = buffer->Tell();
    }
    ReleaseData(record);
    const int map = EventMap(record);
    AddToDsMap(map, "result", position);
    AddToDsMap(map, "contentLength", static_cast<double>(received));
    AddToDsMap(map, "sizeDownloaded", static_cast<double>(received));
    AddToDsMap(map, "status", buffer != nullptr ? StatusOf(record) : -1.0);
    *mapId = map;
    return kHttpEvent;
}

void FreeBufferTarget(HTTP_REQ_CONTEXT* record)
{
    delete static_cast<BufferTarget*>(record->userData);
    record->userData = nullptr;
}

int HttpGetFileCallback(HTTP_REQ_CONTEXT* record, void* userData, int* mapId)
{
    const std::string& path = *static_cast<const std::string*>(userData);
    // A request without a response writes nothing: its error text is no
    // download, and an existing file keeps its contents.
    bool written = false;
    if (!record->failed && !path.empty()) {
        const int length = std::min(record->dataLength, static_cast<int>(record->data.size()));
        written = LoadSave::_WriteFile(path.c_str(), record->data.data(), std::max(length, 0));
    }
    const int map = EventMap(record);
    AddToDsMap(map, "result", path.c_str());
    AddToDsMap(map, "status", written ? 0.0 : -1.0);
    *mapId = map;
    return kHttpEvent;
}

void FreePathCopy(HTTP_REQ_CONTEXT* record)
{
    delete static_cast<std::string*>(record->userData);
    record->userData = nullptr;
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* url = QXGetString(args, 0);
    Builtin_SetReal(&result, -1.0);
    if (!UrlAccepted(url)) return;
    const int id = g_HTTP_ID;
    LoadSave::HTTP_Get(url, -1, HttpRequestCallback, nullptr, nullptr);
    Builtin_SetReal(&result, id);
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* url = QXGetString(args, 0);
    const char* body = QXGetString(args, 1);
    Builtin_SetReal(&result, -1.0);
    if (!UrlAccepted(url)) return;
    const int id = g_HTTP_ID;
    LoadSave::HTTP_Post(url, body != nullptr ? body : "", HttpRequestCallback, nullptr, nullptr);
    Builtin_SetReal(&result, id);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* url = QXGetString(args, 0);
    const char* name = QXGetString(args, 1);
    Builtin_SetReal(&result, -1.0);
    if (!UrlAccepted(url)) return;
    char path[1024] = {};
    LoadSave::_GetSaveFileName(path, sizeof path, name != nullptr ? name : "");
    auto* pathCopy = new std::string(path);
    // The folders of the destination are made before the download starts.
    const size_t cut = pathCopy->find_last_of('\\') != std::string::npos ? pathCopy->find_last_of('\\')
                                                                          : pathCopy->find_last_of('/');
    if (cut != std::string::npos && cut > 0) ForceDirectories(pathCopy->substr(0, cut).c_str());
    const int id = g_HTTP_ID;
    LoadSave::HTTP_Get(url, -1, HttpGetFileCallback, FreePathCopy, pathCopy);
    Builtin_SetReal(&result, id);
}

// The header map as "key: value\r\n" lines in the map's order; entries whose
// key or value is not a string, or holds a line break, are left out.
std::string HeaderText(int mapId)
{
    std::string text;
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMap(mapId);
    if (map == nullptr) return text;
    map->ForEach([&text](const MapStore& entry) {
        if (KIND_RValue(&entry.key) != VALUE_STRING || KIND_RValue(&entry.value) != VALUE_STRING) return;
        if (entry.key.pRefString == nullptr || entry.value.pRefString == nullptr) return;
        const char* key = entry.key.pRefString->get();
        const char* value = entry.value.pRefString->get();
        if (key == nullptr || value == nullptr) return;
        // A line break inside an entry would add header lines of its own.
        if (std::strpbrk(key, "\r\n") != nullptr || std::strpbrk(value, "\r\n") != nullptr) {
            dbg_csol->Output("http_request: header \"%s\" holds a line break and is not sent\n", key);
            return;
        }
        text += std::string(key) + ": " + value + "\r\n";
    });
    return text;
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* url = QXGetString(args, 0);
    const std::string method = QXGetString(args, 1) != nullptr ? QXGetString(args, 1) : "";
    const std::string headers = HeaderText(QXGetInt32(args, 2));
    Builtin_SetReal(&result, -1.0);
    if (!UrlAccepted(url)) return;
    const int id = g_HTTP_ID;
    const RValue* body = &args[3];
    if (KIND_RValue(body) == VALUE_STRING && body->pRefString != nullptr && body->pRefString->get() != nullptr &&
        body->pRefString->get()[0] != '\0') {
        LoadSave::HTTP_Request(url, method.c_str(), headers.c_str(), body->pRefString->get(), HttpRequestCallback,
                               nullptr, nullptr, -1);
        Builtin_SetReal(&result, id);
        return;
    }
    const int bufferId = QXGetInt32(args, 3);
    IBuffer* buffer = GetIBuffer(bufferId);
    if (buffer != nullptr && buffer->Tell() != 0) {
        // The buffer's bytes from its start are the body, as text: up to the
        // first zero, and never past the end of the block.
        const char* bytes = reinterpret_cast<const char*>(buffer->Data());
        const std::string text(bytes, bytes != nullptr ? strnlen(bytes, static_cast<size_t>(buffer->Size())) : 0);
        LoadSave::HTTP_Request(url, method.c_str(), headers.c_str(), text.c_str(), HttpRequestCallback, nullptr,
                               nullptr, -1);
    } else {
        auto* target = new BufferTarget{bufferId, buffer != nullptr ? GetIBufferSerial(bufferId) : 0};
        LoadSave::HTTP_Request(url, method.c_str(), headers.c_str(), nullptr, HttpBufferRequestCallback,
                               FreeBufferTarget, target, -1);
    }
    Builtin_SetReal(&result, id);
}

}  // namespace

void InitHttpFunctions()
{
    Function_Add("http_post_string", F_HttpPostString, 2, false);
    Function_Add("http_get", F_HttpGet, 1, false);
    Function_Add("http_get_file", F_HttpGetFile, 2, false);
    Function_Add("http_request", F_HttpRequest, 4, false);
}
