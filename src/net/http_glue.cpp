#include "net/http_glue.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "data/load_save.h"
#include "net/async_queue.h"
#include "platform/http_client.h"
#include "value/console.h"

namespace {

// The data block of an HTTP request record.
constexpr int kRequestCapacity = 131072;

// A token of the HTTP grammar (method and header names): no blanks, no
// separators, no control characters, so no text of the game can change
// the shape of the request it is put in.
bool IsToken(std::string_view text)
{
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
    }
    return true;
}

// A header value may not carry line breaks (or a zero): it would start a
// header, or a request, of its own.
bool IsHeaderValue(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The header lines of a header text: split at CR LF, each line at ": ";
// only a line that splits into exactly a name and a value is sent.
std::vector<std::pair<std::string, std::string>> SplitHeaders(const char* text)
{
    std::vector<std::pair<std::string, std::string>> headers;
    if (text == nullptr) return headers;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const size_t split = line.find(": ");
        if (split == std::string_view::npos || line.find(": ", split + 2) != std::string_view::npos) continue;
        const std::string_view name = line.substr(0, split);
        const std::string_view value = line.substr(split + 2);
        if (!IsToken(name) || !IsHeaderValue(value)) {
            dbg_csol->Output("HTTP header \"%.*s\" refused\n", static_cast<int>(name.size()), name.data());
            continue;
        }
        headers.emplace_back(name, value);
    }
    return headers;
}

// Completes the record as failed with the reason as its data.
void FailNow(int id, const char* url, const std::string& error)
{
    rel_csol->Output("Download Error : %s\n", error.c_str());
    httpResult(reinterpret_cast<const uint8_t*>(error.data()), 0, "", id, static_cast<int>(error.size()), url,
               true);
}

void Start(platform::HttpRequestOptions request, int id)
{
    request.tag = id;
    std::string error;
    if (!platform::HttpStart(request, &error)) FailNow(id, request.url.c_str(), error);
}

void OnReceived(int tag, int count, int64_t contentLength)
{
    Http_ReceivedBytes(tag, count, contentLength);
}

void OnFinished(int tag, platform::HttpOutcome&& outcome)
{
    const char* finalUrl = outcome.finalUrl.empty() ? nullptr : outcome.finalUrl.c_str();
    if (outcome.failed) {
        rel_csol->Output("Download Error : %s\n", outcome.error.c_str());
        // The answer's own text when one came, else the reason.
        std::string text = !outcome.body.empty()    ? std::move(outcome.body)
                           : !outcome.error.empty() ? outcome.error
                                                    : std::string("unknown error");
        httpResult(std::move(text), outcome.status, "", tag, finalUrl, true);
        return;
    }
    httpResult(std::move(outcome.body), outcome.status, outcome.headers.c_str(), tag, finalUrl, false);
}

// Makes the request record (at the head of the list) and answers its id.
int MakeRecord(const char* url, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData)
{
    auto record = std::make_unique<HTTP_REQ_CONTEXT>(url, result, cleanup, userData, kRequestCapacity);
    const int id = record->id;
    AsyncQueue_Post(std::move(record), false);
    return id;
}

}  // namespace

void httpGet(const char* url, int id)
{
    platform::HttpRequestOptions request;
    request.url = url != nullptr ? url : "";
    request.progress = true;
    Start(std::move(request), id);
}

void httpPost(const char* url, const char* body, int id)
{
    platform::HttpRequestOptions request;
    request.url = url != nullptr ? url : "";
    // A body makes the request a POST.
    request.hasBody = true;
    request.body = body != nullptr ? body : "";
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    Start(std::move(request), id);
}

void httpRequest(const char* url, const char* method, const char* headers, const char* body, int id)
{
    platform::HttpRequestOptions request;
    request.url = url != nullptr ? url : "";
    request.method = method != nullptr ? method : "";
    if (!IsToken(request.method)) {
        FailNow(id, request.url.c_str(), "invalid HTTP method \"" + request.method + "\"");
        return;
    }
    request.headers = SplitHeaders(headers);
    if (body != nullptr) {
        request.hasBody = true;
        request.body = body;
    }
    Start(std::move(request), id);
}

namespace {

// Marks the record with that id complete; the record, or null.
HTTP_REQ_CONTEXT* Complete(int status, const char* headers, int id, const char* url, bool failed)
{
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead.get(); r != nullptr; r = r->next.get()) {
        if (r->id != id) continue;
        r->status = kAsyncComplete;
        r->httpStatus = status;
        r->failed = failed;
        r->SetResponseHeaders(headers);
        if (url != nullptr) {
            r->url = url;
            r->hasUrl = true;
        }
        return r;
    }
    return nullptr;
}

}  // namespace

void httpResult(const uint8_t* data, int status, const char* headers, int id, int length, const char* url,
                bool failed)
{
    HTTP_REQ_CONTEXT* r = Complete(status, headers, id, url, failed);
    if (r == nullptr || data == nullptr || length < 0) return;
    if (r->data.size() < static_cast<size_t>(length)) r->data.resize(static_cast<size_t>(length), '\0');
    std::copy(data, data + length, r->data.begin());
    r->dataLength = length;
}

void httpResult(std::string&& data, int status, const char* headers, int id, const char* url, bool failed)
{
    HTTP_REQ_CONTEXT* r = Complete(status, headers, id, url, failed);
    if (r == nullptr) return;
    // The client caps an answer well below the largest length a record
    // counts; a longer one is cut there.
    if (data.size() > static_cast<size_t>(INT_MAX)) data.resize(static_cast<size_t>(INT_MAX));
    const int length = static_cast<int>(data.size());
    if (data.size() > r->data.size()) r->data = std::move(data);
    else std::copy(data.begin(), data.end(), r->data.begin());
    r->dataLength = length;
}

void Http_ReceivedBytes(int id, int count, int64_t contentLength)
{
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead.get(); r != nullptr; r = r->next.get()) {
        if (!r->active || r->id != id) continue;
        if (r->status == kAsyncPending) r->status = kAsyncReceiving;
        r->dataLength = static_cast<int>(std::min<int64_t>(int64_t{r->dataLength} + count, INT_MAX));
        if (contentLength >= 0) r->contentLength = static_cast<int>(std::min<int64_t>(contentLength, INT_MAX));
    }
}

void Http_Poll()
{
    platform::HttpPoll(platform::HttpReports{OnReceived, OnFinished});
}

void Http_AbortAll()
{
    platform::HttpAbortAll();
}

void LoadSave::HTTP_Get(const char* url, int, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData)
{
    httpGet(url, MakeRecord(url, result, cleanup, userData));
}

void LoadSave::HTTP_Post(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                         void* userData)
{
    httpPost(url, body, MakeRecord(url, result, cleanup, userData));
}

void LoadSave::HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                            AsyncResultFn result, AsyncCleanupFn cleanup, void* userData, int)
{
    httpRequest(url, method, headers, body, MakeRecord(url, result, cleanup, userData));
}
