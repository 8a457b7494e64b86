#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

long g_connectSeconds = 30;
long g_stallSeconds = 60;

// One transfer: the request's curl handle and what the response has
// brought so far.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    int tag = 0;
    bool progress = false;
    bool tooLarge = false;
    HttpOutcome outcome;
    // Body bytes not yet reported as progress.
    int unreported = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headerList != nullptr) curl_slist_free_all(headerList);
    }
};

// The multi handle and the transfers it drives, in the order of starting.
struct Client {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;

    ~Client() { Reset(); }
    void Reset()
    {
        for (auto& t : transfers) curl_multi_remove_handle(multi, t->easy);
        transfers.clear();
        if (multi != nullptr) curl_multi_cleanup(multi);
        multi = nullptr;
    }
};
Client g_client;

bool EnsureMulti()
{
    if (g_client.multi != nullptr) return true;
    static const bool globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!globalReady) return false;
    g_client.multi = curl_multi_init();
    return g_client.multi != nullptr;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The server does not decide how much memory a request takes.
    if (t->outcome.body.size() + n > kHttpMaxResponseBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->outcome.body.append(data, n);
    t->unreported += static_cast<int>(n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    // A status line starts a new response (after a redirection or an
    // interim answer): only the last response's headers are kept.
    if (line.rfind("HTTP/", 0) == 0) {
        t->outcome.headers.clear();
        return n;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos) return n;
    size_t value = colon + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
    t->outcome.headers += line.substr(0, colon) + ": " + line.substr(value) + "\r\n";
    return n;
}

// Reports the body bytes received since the last report.
void ReportProgress(Transfer& t, const HttpReports& reports)
{
    if (!t.progress || t.unreported == 0 || reports.received == nullptr) {
        t.unreported = 0;
        return;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    const int count = t.unreported;
    t.unreported = 0;
    reports.received(t.tag, count, length < 0 ? -1 : static_cast<int64_t>(length));
}

void Finish(Transfer& t, CURLcode code)
{
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    t.outcome.status = static_cast<int>(status);
    const char* finalUrl = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl != nullptr) {
        t.outcome.finalUrl = finalUrl;
    }
    if (code != CURLE_OK) {
        t.outcome.failed = true;
        if (t.tooLarge) {
            t.outcome.error = "response larger than " + std::to_string(kHttpMaxResponseBytes) + " bytes";
        } else {
            t.outcome.error = t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(code);
        }
    }
}

}  // namespace

bool HttpStart(const HttpRequestOptions& request, std::string* error)
{
    if (!EnsureMulti()) {
        *error = "the HTTP client could not start";
        return false;
    }
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (t->easy == nullptr) {
        *error = "the HTTP client could not make a request";
        return false;
    }
    t->tag = request.tag;
    t->progress = request.progress;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Only HTTP and HTTPS, also after a redirection: a server must not send
    // the client to local files or other protocols.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, g_connectSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, g_stallSeconds);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (request.hasBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (!request.method.empty()) {
        if (request.method == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        else if (request.method == "GET" && !request.hasBody) curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        else curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    for (const auto& [name, value] : request.headers) {
        curl_slist* grown = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        if (grown == nullptr) {
            *error = "the HTTP client ran out of memory";
            return false;
        }
        t->headerList = grown;
    }
    if (t->headerList != nullptr) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(g_client.multi, e) != CURLM_OK) {
        *error = "the HTTP client could not queue the request";
        return false;
    }
    g_client.transfers.push_back(std::move(t));
    return true;
}

void HttpPoll(const HttpReports& reports)
{
    if (g_client.multi == nullptr || g_client.transfers.empty()) return;
    int running = 0;
    curl_multi_perform(g_client.multi, &running);
    for (auto& t : g_client.transfers) ReportProgress(*t, reports);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(g_client.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(g_client.multi, easy);
        std::unique_ptr<Transfer> done;
        for (auto it = g_client.transfers.begin(); it != g_client.transfers.end(); ++it) {
            if ((*it)->easy == easy) {
                done = std::move(*it);
                g_client.transfers.erase(it);
                break;
            }
        }
        if (done == nullptr) continue;
        Finish(*done, code);
        if (reports.finished != nullptr) reports.finished(done->tag, std::move(done->outcome));
        // The report may have ended the whole client (end of the game).
        if (g_client.multi == nullptr) return;
    }
}

int HttpActiveCount()
{
    return static_cast<int>(g_client.transfers.size());
}

void HttpAbortAll()
{
    g_client.Reset();
}

void HttpSetTimeouts(long connectSeconds, long stallSeconds)
{
    g_connectSeconds = connectSeconds;
    g_stallSeconds = stallSeconds;
}

}  // namespace platform
