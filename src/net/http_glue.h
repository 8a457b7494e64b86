#pragma once
// HTTP requests between the asynchronous request queue and the platform's
// HTTP client. A request is a queue record (capacity 131072, at the head of
// the list) whose id travels with the request; the client's reports find
// the record by that id: received bytes make it "receiving" and count its
// data length, the outcome completes it (httpResult). Main thread only.
#include <cstdint>
#include <string>

// Issue a request for the record with that id. Texts are UTF-8; headers
// ("name: value" lines ended by CR LF) and body may be null.
void httpGet(const char* url, int id);
void httpPost(const char* url, const char* body, int id);
void httpRequest(const char* url, const char* method, const char* headers, const char* body, int id);

// Completes the record with that id: status complete, the HTTP status, the
// response headers, the final URL (when given) and the data (when given,
// the block growing to the length when smaller). failed marks an outcome
// that is no response (the data then holds the error text).
void httpResult(const uint8_t* data, int status, const char* headers, int id, int length, const char* url,
                bool failed);
// The same with the data taken over: a body longer than the record's block
// becomes the block itself, so a large answer is held once, not copied.
void httpResult(std::string&& data, int status, const char* headers, int id, const char* url, bool failed);

// A report of count new bytes for the record with that id: a pending record
// becomes receiving, its data length grows by count, and an announced
// length is kept as its content length. The data block is not sized by the
// announcement: the server does not choose how much memory is taken.
void Http_ReceivedBytes(int id, int count, int64_t contentLength);

// Moves the requests on and completes the records of those that ended
// (called by the queue's delivery pass, once a step).
void Http_Poll();
// Ends every request still running, without completing its record.
void Http_AbortAll();
