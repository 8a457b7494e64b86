#pragma once
// The HTTP client: requests run side by side without threads of their own;
// HttpPoll, called once a game step on the main thread, moves every transfer
// on as far as it can without waiting and reports through the callbacks
// given to it. No call blocks on the network.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequestOptions {
    std::string url;
    // Empty: GET, or POST when hasBody is set.
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasBody = false;
    std::string body;
    // Report received byte counts while the body arrives.
    bool progress = false;
    // The caller's number for the request, handed back in every report.
    int tag = 0;
};

struct HttpOutcome {
    // True when no complete response arrived (refused connection, time-out,
    // broken transfer, an answer past the size cap).
    bool failed = false;
    // The status code of the last response (0 when none came).
    int status = 0;
    std::string body;
    // "name: value\r\n" for every header of the final response, in order.
    std::string headers;
    // The URL after redirections.
    std::string finalUrl;
    // What went wrong, when failed.
    std::string error;
};

struct HttpReports {
    // count new body bytes of a request started with progress on;
    // contentLength is the length the server announced, or -1.
    void (*received)(int tag, int count, int64_t contentLength);
    // The request has ended; it is forgotten after this call. The callee
    // may take what the outcome holds (the body by move, not by copy).
    void (*finished)(int tag, HttpOutcome&& outcome);
};

// The largest response body a request keeps; a longer answer fails the
// request instead of taking more memory.
constexpr size_t kHttpMaxResponseBytes = size_t{256} << 20;

// Starts a request. False (with the reason in *error) when the client cannot
// take it: the request then never reports.
bool HttpStart(const HttpRequestOptions& request, std::string* error);
// Moves the transfers on and reports what they did.
void HttpPoll(const HttpReports& reports);
// Requests not yet ended.
int HttpActiveCount();
// Ends every request without reporting (end of a game).
void HttpAbortAll();
// Connection time-out, and how long a transfer may go without receiving a
// byte before it fails, both in seconds (30 and 60 unless set).
void HttpSetTimeouts(long connectSeconds, long stallSeconds);

}  // namespace platform
