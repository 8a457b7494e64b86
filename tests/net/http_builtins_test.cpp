// The HTTP built-ins against a local server the test starts itself: every
// name resolves through the function table, bad URLs start nothing, and
// each request's outcome arrives as event 62 with the fields game code
// reads, while the event pass runs once a step as the game loop runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "data/file_support.h"
#include "data/load_save.h"
#include "local_http_server.h"
#include "net/async_queue.h"
#include "net/builtins_http.h"
#include "platform/http_client.h"
#include "platform/thread.h"
#include "recording_console.h"
#include "scoped_save_area.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// One asynchronous event as game code saw it: async_load's numbers and
// texts, and the response headers it named.
struct Event {
    int number = 0;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> headers;

    double Num(const std::string& key) const
    {
        auto it = numbers.find(key);
        return it != numbers.end() ? it->second : -999;
    }
    std::string Text(const std::string& key) const
    {
        auto it = texts.find(key);
        return it != texts.end() ? it->second : "<none>";
    }
    int Id() const { return static_cast<int>(Num("id")); }
    bool Progress() const { return Num("status") == 1; }
};
std::vector<Event> g_events;

void ReadMap(int id, std::map<std::string, double>* numbers, std::map<std::string, std::string>* texts)
{
    const CDS_Map* map = GetDsMap(id);
    if (map == nullptr) return;
    map->ForEach([&](const MapStore& e) {
        if (KIND_RValue(&e.key) != VALUE_STRING) return;
        const std::string key = e.key.pRefString->get();
        if (KIND_RValue(&e.value) == VALUE_STRING) (*texts)[key] = e.value.pRefString->get();
        else if (numbers != nullptr) (*numbers)[key] = REAL_RValue_Ex(&e.value);
    });
}

void RecordEvent(int number)
{
    Event e;
    e.number = number;
    ReadMap(g_HTTP_AsyncLoad, &e.numbers, &e.texts);
    if (e.numbers.count("response_headers") != 0) {
        ReadMap(static_cast<int>(e.numbers["response_headers"]), nullptr, &e.headers);
    }
    g_events.push_back(e);
}

class HttpBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        g_events.clear();
        FINALIZE_Code_Function();
        InstallAsyncQueueHooks();
        InitHttpFunctions();
        platform::HttpSetTimeouts(5, 2);
    }
    void TearDown() override
    {
        FINALIZE_Function_File();
        FreeAllIBuffers();
        FINALIZE_DataStructures();
        FINALIZE_Code_Function();
        platform::HttpSetTimeouts(30, 60);
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }

    static double Call(const char* name, std::vector<QXRValue> args)
    {
        QXRValue result;
        test_support::RunBuiltin(result, name, args);
        return KIND_RValue(&result) == VALUE_REAL ? result.val : -1000;
    }

    // The final (not progress) event of a request, after running the event
    // pass once a step until it came.
    static const Event* FinalEvent(int id)
    {
        for (const Event& e : g_events) {
            if (e.Id() == id && !e.Progress()) return &e;
        }
        return nullptr;
    }
    static void DeliverUntilDone(const std::vector<int>& ids)
    {
        for (int step = 0; step < 3000; ++step) {
            AsyncQueue_Deliver(RecordEvent);
            bool all = true;
            for (int id : ids) all = all && FinalEvent(id) != nullptr;
            if (all) return;
            CThread::Sleep(5);
        }
        ADD_FAILURE() << "requests did not finish";
    }

    test_support::RecordingConsole m_release;
    test_support::ConsoleRoute m_releaseRoute{rel_csol, m_release};
};

TEST_F(HttpBuiltins, EveryNameResolvesAndBadUrlsStartNothing)
{
    const char* urls[] = {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "Https://127.0.0.1/", "", "http:/x", "https:"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Call("http_get", {url}), -1);
        EXPECT_EQ(Call("http_post_string", {url, "a=1"}), -1);
        EXPECT_EQ(Call("http_get_file", {url, "f.txt"}), -1);
        EXPECT_EQ(Call("http_request", {url, "GET", -1.0, ""}), -1);
    }
    EXPECT_EQ(g_pHttpHead, nullptr);
    AsyncQueue_Deliver(RecordEvent);
    EXPECT_TRUE(g_events.empty());

    // Any text after the scheme is accepted; ids follow the queue's
    // counter, which every record takes from.
    const int port = test_support::ClosedLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const double first = Call("http_get", {url.c_str()});
    EXPECT_EQ(first, g_HTTP_ID - 1);
    EXPECT_EQ(Call("http_get", {url.c_str()}), first + 1);
    CreateAsynEventWithDSMap(CreateDsMap(0), 70);
    EXPECT_EQ(Call("http_post_string", {url.c_str(), "a"}), first + 3);
    EXPECT_EQ(Call("http_request", {("https://127.0.0.1:" + std::to_string(port)).c_str(), "GET", -1.0, "x"}),
              first + 4);
}

TEST_F(HttpBuiltins, OutcomesOfRequestsRunningSideBySide)
{
    test_support::LocalHttpServer server;
    ASSERT_NE(server.Port(), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(test_support::ClosedLoopbackPort()) + "/";
    std::string text300;
    for (int i = 0; i < 300; ++i) text300 += static_cast<char>('a' + i % 26);

    struct Case {
        const char* what;
        double id;
        double status, httpStatus;
        std::string result;  // exact, or a part of it for failures
        std::string url;     // the URL the event reports
    };
    // All are started before any completes: no request waits for another.
    std::vector<Case> cases = {
        {"get", Call("http_get", {server.Url("/text300").c_str()}), 0, 200, text300, server.Url("/text300")},
        {"zero byte cuts the text", Call("http_get", {server.Url("/zero").c_str()}), 0, 200, "ab",
         server.Url("/zero")},
        {"empty answer", Call("http_get", {server.Url("/empty").c_str()}), -1, 200, "", server.Url("/empty")},
        {"post", Call("http_post_string", {server.Url("/echo").c_str(), "a=1&b=2"}), 0, 200,
         "POST\ntype=application/x-www-form-urlencoded\nbody=a=1&b=2", server.Url("/echo")},
        {"redirect", Call("http_get", {server.Url("/redirect").c_str()}), 0, 200, text300, server.Url("/text300")},
        {"404", Call("http_get", {server.Url("/missing").c_str()}), 0, 404, "no such file", server.Url("/missing")},
        {"refused", Call("http_get", {refused.c_str()}), -1, 0, "onnect", refused},
        {"time-out", Call("http_get", {server.Url("/slow").c_str()}), -1, 0, "too slow", server.Url("/slow")},
    };
    std::vector<int> ids;
    for (const Case& c : cases) ids.push_back(static_cast<int>(c.id));
    DeliverUntilDone(ids);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Event* e = FinalEvent(static_cast<int>(c.id));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->number, 62);
        EXPECT_EQ(e->Num("status"), c.status);
        EXPECT_EQ(e->Num("http_status"), c.httpStatus);
        EXPECT_EQ(e->Text("url"), c.url);
        if (c.status == -1 && c.httpStatus == 0) {
            EXPECT_NE(e->Text("result").find(c.result), std::string::npos) << e->Text("result");
        } else {
            EXPECT_EQ(e->Text("result"), c.result);
        }
    }
    // The response headers were readable inside the event.
    EXPECT_EQ(FinalEvent(static_cast<int>(cases[0].id))->headers.at("X-Kind"), "text");
    EXPECT_EQ(FinalEvent(static_cast<int>(cases[6].id))->headers.size(), 0u);
    // Everything is freed after the events: the queue is empty.
    EXPECT_EQ(g_pHttpHead, nullptr);
}

TEST_F(HttpBuiltins, ProgressWhileAGetReceivesAndTheFirstOfTwoHeadersKept)
{
    test_support::LocalHttpServer server;
    const int id = static_cast<int>(Call("http_get", {server.Url("/chunks").c_str()}));
    DeliverUntilDone({id});
    std::vector<const Event*> progress;
    for (const Event& e : g_events) {
        if (e.Id() == id && e.Progress()) progress.push_back(&e);
    }
    // One event a step while the answer arrives (the server pauses between
    // its parts, so some step sees only part of it), never going back.
    ASSERT_FALSE(progress.empty());
    double last = 0;
    bool partial = false;
    for (const Event* p : progress) {
        EXPECT_EQ(p->number, 62);
        EXPECT_EQ(p->Num("contentLength"), 3000);
        EXPECT_GE(p->Num("sizeDownloaded"), last);
        EXPECT_LE(p->Num("sizeDownloaded"), 3000);
        EXPECT_EQ(p->Text("url"), server.Url("/chunks"));
        last = p->Num("sizeDownloaded");
        partial = partial || (last > 0 && last < 3000);
    }
    EXPECT_TRUE(partial);
    const Event* done = FinalEvent(id);
    EXPECT_EQ(done->Num("status"), 0);
    EXPECT_EQ(done->Text("result"), std::string(1000, 'A') + std::string(1000, 'B') + std::string(1000, 'C'));
    EXPECT_EQ(done->headers.at("X-Dup"), "first");
    EXPECT_EQ(done->headers.at("Content-Length"), "3000");

    // A POST reports no progress, only its outcome.
    g_events.clear();
    const int post = static_cast<int>(Call("http_post_string", {server.Url("/chunks").c_str(), "x"}));
    DeliverUntilDone({post});
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].Num("status"), 0);
}

TEST_F(HttpBuiltins, RequestSendsMethodHeadersAndBody)
{
    test_support::LocalHttpServer server;
    const int headers = CreateDsMap(0);
    AddToDsMap(headers, "X-One", "1");
    AddToDsMap(headers, "X-Two", "two words");
    AddToDsMap(headers, "X-Number", 5.0);                      // not a string: not sent
    AddToDsMap(headers, "X-Split", "a\r\nX-Injected: yes");    // a line break: not sent
    const int id = static_cast<int>(
        Call("http_request", {server.Url("/echo").c_str(), "PUT", static_cast<double>(headers), "payload"}));
    const int bad = static_cast<int>(
        Call("http_request", {server.Url("/echo").c_str(), "GET /x HTTP/1.1\r\n", -1.0, "payload"}));
    DeliverUntilDone({id, bad});
    EXPECT_EQ(FinalEvent(id)->Text("result"),
              "PUT\nX-One=1\nX-Two=two words\ntype=application/x-www-form-urlencoded\nbody=payload");
    // A method that is no HTTP token is refused, not sent.
    EXPECT_EQ(FinalEvent(bad)->Num("status"), -1);
    EXPECT_EQ(FinalEvent(bad)->Num("http_status"), 0);
}

TEST_F(HttpBuiltins, RequestAnswersIntoABufferOrSendsItsBytes)
{
    test_support::LocalHttpServer server;
    // At position 0 the buffer is the destination: the 10 bytes land at its
    // position, which moves past them.
    const int into = CreateBuffer(4, 1, 1);
    const int a = static_cast<int>(
        Call("http_request", {server.Url("/ten").c_str(), "GET", -1.0, static_cast<double>(into)}));
    // At position 4 its bytes are the body and the answer is text.
    const int from = CreateBuffer(16, 1, 1);
    GetIBuffer(from)->Write("abcd", 1, 4);
    const int b = static_cast<int>(
        Call("http_request", {server.Url("/echo").c_str(), "POST", -1.0, static_cast<double>(from)}));
    // A buffer freed before the answer comes is not written.
    const int gone = CreateBuffer(4, 1, 1);
    const int c = static_cast<int>(
        Call("http_request", {server.Url("/ten").c_str(), "GET", -1.0, static_cast<double>(gone)}));
    FreeIBuffer(gone);
    DeliverUntilDone({a, b, c});

    const Event* ea = FinalEvent(a);
    EXPECT_EQ(ea->Num("status"), 0);
    EXPECT_EQ(ea->Num("result"), 10);
    EXPECT_EQ(ea->Num("sizeDownloaded"), 10);
    EXPECT_EQ(GetIBuffer(into)->Tell(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetIBuffer(into)->Data()), 10), "0123456789");
    EXPECT_EQ(FinalEvent(b)->Text("result"), "POST\ntype=application/x-www-form-urlencoded\nbody=abcd");
    EXPECT_EQ(FinalEvent(c)->Num("status"), -1);
}

TEST_F(HttpBuiltins, GetFileDownloadsIntoTheSaveAreaAndAFailureWritesNothing)
{
    test_support::LocalHttpServer server;
    test_support::ScopedSaveArea area("http_get_file");
    const int id = static_cast<int>(Call("http_get_file", {server.Url("/text300").c_str(), "sub/deeper/got.txt"}));
    // The folders exist before the download has started.
    EXPECT_TRUE(std::filesystem::is_directory(area.SaveArea() / "sub" / "deeper"));
    DeliverUntilDone({id});
    const std::filesystem::path file = area.SaveArea() / "sub" / "deeper" / "got.txt";
    const Event* e = FinalEvent(id);
    EXPECT_EQ(e->Num("status"), 0);
    EXPECT_EQ(e->Num("http_status"), 200);
    EXPECT_EQ(std::filesystem::path(e->Text("result")), file);
    EXPECT_EQ(std::filesystem::file_size(file), 300u);

    // A refused connection reports failure and leaves the file as it was,
    // rather than replacing the download with an error text.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test_support::ClosedLoopbackPort()) + "/";
    const int failed = static_cast<int>(Call("http_get_file", {refused.c_str(), "sub/deeper/got.txt"}));
    DeliverUntilDone({failed});
    EXPECT_EQ(FinalEvent(failed)->Num("status"), -1);
    EXPECT_EQ(FinalEvent(failed)->Num("http_status"), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 300u);
}

TEST_F(HttpBuiltins, ShutdownEndsRunningRequestsAndClearsEveryRecordKind)
{
    test_support::LocalHttpServer server;
    test_support::ScopedSaveArea area("http_shutdown");
    Call("http_get", {server.Url("/slow").c_str()});
    Call("http_get_file", {server.Url("/slow").c_str(), "never.txt"});
    Call("http_request", {server.Url("/slow").c_str(), "GET", -1.0, static_cast<double>(CreateBuffer(4, 1, 1))});
    CreateAsynEventWithDSMap(CreateDsMap(1, "k", 1.0, nullptr), 70);
    CreateAsynEventWithDSMapAndBuffer(CreateDsMap(0), CreateBuffer(8, 1, 1), 70);
    EXPECT_EQ(platform::HttpActiveCount(), 3);
    FINALIZE_Function_File();
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(platform::HttpActiveCount(), 0);
    // The header maps, the posted maps and the handed-over buffer went with
    // their records (what is left is the request's own destination buffer).
    for (int map = 0; map < 8; ++map) EXPECT_EQ(GetDsMap(map), nullptr) << map;
    EXPECT_NE(GetIBuffer(0), nullptr);
    EXPECT_EQ(GetIBuffer(1), nullptr);
    AsyncQueue_Deliver(RecordEvent);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(std::filesystem::exists(area.SaveArea() / "never.txt"));
}

}  // namespace
