#include "platform/http_client.h"

#include "platform/library.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>

namespace platform {

namespace {

// The HTTP library is opened at the first request, not linked: it and the
// TLS, Kerberos and LDAP libraries it needs would otherwise be loaded and
// relocated at every start, and held in memory, by games that never ask
// for a page.
struct CurlApi {
    CURLcode (*global_init)(long);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};
CurlApi g_curl;

// Opens the library and finds its entry points once; the reason when it
// cannot.
bool LoadCurl(std::string* why)
{
    static std::string failure;
    static const bool loaded = [] {
        void* library = OpenSystemLibrary("libcurl.so.4", &failure);
        if (library == nullptr) return false;
        const auto find = [&](auto& entry, const char* name) {
            FindLibrarySymbol(library, "libcurl.so.4", entry, name, failure);
        };
        find(g_curl.global_init, "curl_global_init");
        find(g_curl.multi_init, "curl_multi_init");
        find(g_curl.multi_cleanup, "curl_multi_cleanup");
        find(g_curl.multi_add_handle, "curl_multi_add_handle");
        find(g_curl.multi_remove_handle, "curl_multi_remove_handle");
        find(g_curl.multi_perform, "curl_multi_perform");
        find(g_curl.multi_info_read, "curl_multi_info_read");
        find(g_curl.easy_init, "curl_easy_init");
        find(g_curl.easy_cleanup, "curl_easy_cleanup");
        find(g_curl.easy_setopt, "curl_easy_setopt");
        find(g_curl.easy_getinfo, "curl_easy_getinfo");
        find(g_curl.easy_strerror, "curl_easy_strerror");
        find(g_curl.slist_append, "curl_slist_append");
        find(g_curl.slist_free_all, "curl_slist_free_all");
        // Kept open for the rest of the run: its handles live as long.
        return failure.empty();
    }();
    if (!loaded && why != nullptr) *why = failure;
    return loaded;
}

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
        if (easy != nullptr) g_curl.easy_cleanup(easy);
        if (headerList != nullptr) g_curl.slist_free_all(headerList);
    }
};

// The multi handle and the transfers it drives, in the order of starting.
struct Client {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;

    ~Client() { Reset(); }
    void Reset()
    {
        for (auto& t : transfers) g_curl.multi_remove_handle(multi, t->easy);
        transfers.clear();
        if (multi != nullptr) g_curl.multi_cleanup(multi);
        multi = nullptr;
    }
};
Client g_client;

bool EnsureMulti(std::string* why)
{
    if (g_client.multi != nullptr) return true;
    if (!LoadCurl(why)) return false;
    static const bool globalReady = g_curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!globalReady) return false;
    g_client.multi = g_curl.multi_init();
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
    if (g_curl.easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    const int count = t.unreported;
    t.unreported = 0;
    reports.received(t.tag, count, length < 0 ? -1 : static_cast<int64_t>(length));
}

void Finish(Transfer& t, CURLcode code)
{
    long status = 0;
    g_curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    t.outcome.status = static_cast<int>(status);
    const char* finalUrl = nullptr;
    if (g_curl.easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl != nullptr) {
        t.outcome.finalUrl = finalUrl;
    }
    if (code != CURLE_OK) {
        t.outcome.failed = true;
        if (t.tooLarge) {
            t.outcome.error = "response larger than " + std::to_string(kHttpMaxResponseBytes) + " bytes";
        } else {
            t.outcome.error = t.errorText[0] != '\0' ? t.errorText : g_curl.easy_strerror(code);
        }
    }
}

}  // namespace

bool HttpStart(const HttpRequestOptions& request, std::string* error)
{
    std::string why;
    if (!EnsureMulti(&why)) {
        *error = "the HTTP client could not start";
        if (!why.empty()) *error += ": " + why;
        return false;
    }
    auto t = std::make_unique<Transfer>();
    t->easy = g_curl.easy_init();
    if (t->easy == nullptr) {
        *error = "the HTTP client could not make a request";
        return false;
    }
    t->tag = request.tag;
    t->progress = request.progress;
    CURL* e = t->easy;
    g_curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Only HTTP and HTTPS, also after a redirection: a server must not send
    // the client to local files or other protocols.
    g_curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    g_curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    g_curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    g_curl.easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    g_curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    g_curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, g_connectSeconds);
    g_curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    g_curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, g_stallSeconds);
    g_curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    g_curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    g_curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    g_curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    g_curl.easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (request.hasBody) {
        g_curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        g_curl.easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    if (!request.method.empty()) {
        if (request.method == "HEAD") g_curl.easy_setopt(e, CURLOPT_NOBODY, 1L);
        else if (request.method == "GET" && !request.hasBody) g_curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
        else g_curl.easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    for (const auto& [name, value] : request.headers) {
        curl_slist* grown = g_curl.slist_append(t->headerList, (name + ": " + value).c_str());
        if (grown == nullptr) {
            *error = "the HTTP client ran out of memory";
            return false;
        }
        t->headerList = grown;
    }
    if (t->headerList != nullptr) g_curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    g_curl.easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (g_curl.multi_add_handle(g_client.multi, e) != CURLM_OK) {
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
    g_curl.multi_perform(g_client.multi, &running);
    for (auto& t : g_client.transfers) ReportProgress(*t, reports);
    int left = 0;
    while (CURLMsg* msg = g_curl.multi_info_read(g_client.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        g_curl.multi_remove_handle(g_client.multi, easy);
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
