// Games on the network, written as byte code: a server game and two client
// games, each in a runner process of its own, exchange framed messages over
// TCP on loopback; and a network event raised while a game starts, before
// its first step has polled the sockets, reaches the game's instances.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "byte_code_game.h"
#include "gamepack.h"
#include "platform/net_socket.h"
#include "scoped_env.h"
#include "shell_text.h"

namespace {

namespace fs = std::filesystem;

// --- Byte code for the games -----------------------------------------------

using namespace test_support;

Code Env(const char* name) { return Fn("environment_get_variable", {Lit(name)}); }

// Writing into the game's scratch buffer global.buf.
constexpr int kBufferU32 = 5, kBufferString = 11, kBufferText = 13;
Code Put(int type, const Code& value) { return Do("buffer_write", {Global("buf"), Num(type), value}); }
// The 12-byte header of a framed message announcing `size` payload bytes.
Code Header(int size)
{
    return Put(kBufferU32, Num(0xDEADC0DE)) + Put(kBufferU32, Num(12)) + Put(kBufferU32, Num(size));
}
Code Frame(const Code& text, int size) { return Header(size) + Put(kBufferText, text); }
Code Rewind() { return Do("buffer_seek", {Global("buf"), Num(0), Num(0)}); }
Code Used() { return Fn("buffer_tell", {Global("buf")}); }
Code SendRaw(const Code& socket) { return Do("network_send_raw", {socket, Global("buf"), Used()}); }
Code SendPacket(const Code& socket) { return Do("network_send_packet", {socket, Global("buf"), Used()}); }
Code Received() { return Fn("buffer_read", {Field("buffer"), Num(kBufferString)}); }
Code Starts(const Code& text, const std::string& head)
{
    return Equal(Fn("string_copy", {text, Num(1), Num(static_cast<double>(head.size()))}), Lit(head));
}

// One object in one room; its create, network (other 68) and begin-step
// events. The begin step counts the steps, so a report shows in which step
// (which poll) a message arrived, and then runs `step`. A game answers a
// message that must reach the peer in a later poll from its next begin
// step: the peer's read of this step's data has ended by then, whatever
// the two processes' timing. The older data format keeps the console on
// standard output, where the test reads the reports.
std::string GameJson(const Code& create, const Code& network, const Code& step = "")
{
    const Code beginStep = SetGlobal("steps", Join({Global("steps"), Num(1)})) + step;
    const Code start = SetGlobal("steps", Num(0)) + SetGlobal("port", Fn("real", {Env("ZVL_PORT")})) +
                       SetGlobal("buf", Fn("buffer_create", {Num(256), Num(1), Num(1)}));
    return R"({"header": {"room_order": [0], "generation": 1},
        "objects": [{"name": "zvl_peer", "events": [{"type": 0, "number": 0, "code": 0},
            {"type": 7, "number": 68, "code": 1}, {"type": 3, "number": 1, "code": 2}]}],
        "rooms": [{"name": "zvl_room", "instances": [{"object": 0}]}],
        "code": [{"name": "zvl_create", "asm": )" +
           AsmJson(start + create) + R"(}, {"name": "zvl_network", "asm": )" + AsmJson(network) +
           R"(}, {"name": "zvl_begin_step", "asm": )" + AsmJson(beginStep) + "}]}";
}

// The server: on a connect it sends two whole frames and the header and
// first bytes of a third in one write; the rest of that frame goes out in
// the step after the client's "ping" came. A "thanks" is answered with
// "bye". Once two clients have left, the game ends.
std::string ServerGame()
{
    const Code create =
        SetGlobal("left", Num(0)) + SetGlobal("pinged", Fn("ds_list_create")) +
        SetGlobal("srv", Fn("network_create_server", {Num(0), Global("port"), Num(4)})) +
        If(Global("srv") + Num(0) + "cmp.v.v lt\n", Say({Lit("zvl_bind_failed")}) + Do("game_end"));
    const Code connected = Say({Lit("zvl_connect "), AsText(Local("sock")), Lit(" "), Field("ip")}) + Rewind() +
                           Frame(Lit("hello1"), 6) + Frame(Lit("hello2"), 6) + Header(10) +
                           Put(kBufferText, Lit("split")) + SendRaw(Local("sock"));
    const Code left = Say({Lit("zvl_disconnect "), AsText(Local("sock"))}) +
                      SetGlobal("left", Join({Global("left"), Num(1)})) +
                      If(Equal(Global("left"), Num(2)), Say({Lit("zvl_all_left")}) + Do("game_end"));
    const Code data = SetLocal("text", Received()) +
                      Say({Lit("zvl_data "), AsText(Global("steps")), Lit(" "), AsText(Local("id")), Lit(" "),
                           Local("text")}) +
                      If(Starts(Local("text"), "ping"), Do("ds_list_add", {Global("pinged"), Local("id")})) +
                      If(Starts(Local("text"), "thanks"),
                         Rewind() + Put(kBufferText, Lit("bye")) + SendPacket(Local("id")));
    const Code network = SetLocal("type", Field("type")) + SetLocal("sock", Field("socket")) +
                         SetLocal("id", Field("id")) + If(Equal(Local("type"), Num(1)), connected) +
                         If(Equal(Local("type"), Num(2)), left) + If(Equal(Local("type"), Num(3)), data);
    // Said in the first step: from then on the server answers every step,
    // within the blocking connect's wait for the greeting.
    const Code step = If(Equal(Global("steps"), Num(1)), Say({Lit("zvl_listening")})) +
                      While(Fn("ds_list_size", {Global("pinged")}) + Num(0) + "cmp.v.v gt\n",
                            SetGlobal("next", Fn("ds_list_find_value", {Global("pinged"), Num(0)})) +
                                Do("ds_list_delete", {Global("pinged"), Num(0)}) + Rewind() +
                                Put(kBufferText, Lit("_msg!")) + SendRaw(Global("next")));
    return GameJson(create, network, step);
}

// A client named by ZVL_NAME (two letters), connecting asynchronously when
// ZVL_ASYNC is "1". In the step after "hello2" it sends "ping" and "pong"
// and the start of a split frame in one write; in the step after the
// server's split frame, the rest of its own and a "thanks"; on "bye" it
// leaves and ends.
std::string ClientGame()
{
    const Code create =
        SetGlobal("name", Env("ZVL_NAME")) + SetGlobal("say_ping", Num(0)) + SetGlobal("say_rest", Num(0)) +
        If(Equal(Env("ZVL_ASYNC"), Lit("1")), Do("network_set_config", {Num(1), Num(1)})) +
        SetGlobal("sock", Fn("network_create_socket", {Num(0)})) +
        Say({Lit("zvl_connect_result "),
             AsText(Fn("network_connect", {Global("sock"), Lit("127.0.0.1"), Global("port")}))});
    const Code data =
        SetLocal("text", Received()) + Say({Lit("zvl_data "), AsText(Global("steps")), Lit(" "), Local("text")}) +
        If(Equal(Local("text"), Lit("hello2")), SetGlobal("say_ping", Num(1))) +
        If(Equal(Local("text"), Lit("split_msg!")), SetGlobal("say_rest", Num(1))) +
        If(Equal(Local("text"), Lit("bye")),
           Do("network_destroy", {Global("sock")}) + Say({Lit("zvl_done")}) + Do("game_end"));
    const Code network = SetLocal("type", Field("type")) +
                         If(Equal(Local("type"), Num(4)), Say({Lit("zvl_connected "), AsText(Field("succeeded"))})) +
                         If(Equal(Local("type"), Num(3)), data);
    const Code step =
        If(Equal(Global("say_ping"), Num(1)),
           SetGlobal("say_ping", Num(0)) + Rewind() + Frame(Join({Lit("ping "), Global("name")}), 7) +
               Frame(Join({Lit("pong "), Global("name")}), 7) + Header(12) + Put(kBufferText, Lit("half")) +
               SendRaw(Global("sock"))) +
        If(Equal(Global("say_rest"), Num(1)),
           SetGlobal("say_rest", Num(0)) + Rewind() + Put(kBufferText, Join({Lit("+rest "), Global("name")})) +
               SendRaw(Global("sock")) + Rewind() + Put(kBufferText, Join({Lit("thanks "), Global("name")})) +
               SendPacket(Global("sock")));
    return GameJson(create, network, step);
}

// A port nobody listens on now: bound to port 0 and let go.
int FreePort()
{
    const int fd = NetSock_Open(false);
    if (fd < 0 || NetSock_Bind(fd, "127.0.0.1", 0) != 0) return -1;
    const int port = NetSock_LocalPort(fd);
    NetSock_Close(fd);
    return port;
}

// The report lines ("zvl_...") of a runner's standard output.
std::vector<std::string> Reports(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("zvl_", 0) == 0) lines.push_back(line);
    return lines;
}

// The data reports of a game, by payload: {step, id} (id -1 for a client).
struct Arrival {
    int step = -1;
    int id = -1;
};
std::map<std::string, Arrival> DataOf(const std::vector<std::string>& reports, bool withId)
{
    std::map<std::string, Arrival> out;
    for (const std::string& line : reports) {
        std::istringstream in(line);
        std::string tag, payload;
        Arrival a;
        in >> tag >> a.step;
        if (tag != "zvl_data") continue;
        if (withId) in >> a.id;
        in.get();
        std::getline(in, payload);
        out[payload] = a;
    }
    return out;
}

bool Has(const std::vector<std::string>& reports, const std::string& line)
{
    for (const std::string& r : reports)
        if (r == line) return true;
    return false;
}

class NetworkGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zvl_network_games_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    void Pack(const std::string& json, const char* name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(json, m_dir.string(), bytes, error)) << error;
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Starts the server game and, once it listens, the two client games;
    // waits for all three. Each runner's output is NAME.out, its exit
    // status NAME.status.
    void RunGames(int port)
    {
        for (const char* name : {"server", "c1", "c2"}) {
            fs::remove(m_dir / (std::string(name) + ".out"));
            fs::remove(m_dir / (std::string(name) + ".status"));
        }
        // A window on the offscreen video driver: a -headless run ends after
        // the first room's creation code, before any step.
        const std::string runner = "timeout 120 " + test_support::ShellQuote(RUNNER_PATH) + " -noaudio -game ";
        const fs::path script = m_dir / "run.sh";
        std::ofstream(script) << "cd " << test_support::ShellQuote(m_dir.string()) << "\n"
                              << "export LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=offscreen XDG_DATA_HOME="
                              << test_support::ShellQuote((m_dir / "data").string()) << " ZVL_PORT=" << port << "\n"
                              << "(" << runner << "server.ios > server.out 2> server.err; echo $? > server.status) &\n"
                              << "for i in $(seq 1 600); do\n"
                              << "  grep -q '^zvl_listening\\|^zvl_bind_failed' server.out 2>/dev/null && break\n"
                              << "  [ -f server.status ] && break\n"
                              << "  sleep 0.1\n"
                              << "done\n"
                              << "if grep -q '^zvl_listening' server.out; then\n"
                              << "  (ZVL_NAME=c1 ZVL_ASYNC=1 " << runner
                              << "client.ios > c1.out 2> c1.err; echo $? > c1.status) &\n"
                              << "  (ZVL_NAME=c2 " << runner
                              << "client.ios > c2.out 2> c2.err; echo $? > c2.status) &\n"
                              << "fi\n"
                              << "wait\n";
        ASSERT_EQ(std::system(("sh " + test_support::ShellQuote(script.string())).c_str()), 0);
    }

    std::string Read(const std::string& name) const { return test_support::ReadText(m_dir / name); }

    fs::path m_dir;
};

}  // namespace

// Three runner processes: connect, data and disconnect events reach the
// games' network events; frames arrive whole when split across polls, and
// several frames of one read come as several events in the same step.
TEST_F(NetworkGames, AServerGameAndTwoClientGamesExchangeFramedMessagesOverTcp)
{
    Pack(ServerGame(), "server.ios");
    Pack(ClientGame(), "client.ios");
    // Another program may take the port between its choice and the bind:
    // then the server says so and another port is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = FreePort();
        ASSERT_GT(port, 0);
        RunGames(port);
        if (!Has(Reports(Read("server.out")), "zvl_bind_failed")) break;
    }
    const std::vector<std::string> server = Reports(Read("server.out"));
    ASSERT_TRUE(Has(server, "zvl_listening")) << Read("server.err");
    for (const char* name : {"server", "c1", "c2"})
        EXPECT_EQ(Read(std::string(name) + ".status"), "0\n") << name << ": " << Read(std::string(name) + ".err");

    // The server: each client connected (after the handshake) from
    // loopback under a slot of its own, spoke in order, and left.
    const std::map<std::string, Arrival> got = DataOf(server, true);
    for (const char* name : {"c1", "c2"}) {
        SCOPED_TRACE(name);
        const std::string n = name;
        ASSERT_EQ(got.count("ping " + n), 1u);
        const Arrival ping = got.at("ping " + n);
        EXPECT_TRUE(Has(server, "zvl_connect " + std::to_string(ping.id) + " 127.0.0.1"));
        // Two frames of one write: two events in the same step.
        ASSERT_EQ(got.count("pong " + n), 1u);
        EXPECT_EQ(got.at("pong " + n).step, ping.step);
        EXPECT_EQ(got.at("pong " + n).id, ping.id);
        // A frame whose rest was sent after a round trip: whole, in a later
        // step.
        ASSERT_EQ(got.count("half+rest " + n), 1u);
        EXPECT_GT(got.at("half+rest " + n).step, ping.step);
        EXPECT_EQ(got.at("half+rest " + n).id, ping.id);
        ASSERT_EQ(got.count("thanks " + n), 1u);
        EXPECT_TRUE(Has(server, "zvl_disconnect " + std::to_string(ping.id)));
    }
    // A slot freed by the first client to leave may serve the second.
    int connects = 0, disconnects = 0;
    for (const std::string& line : server) {
        connects += line.rfind("zvl_connect ", 0) == 0;
        disconnects += line.rfind("zvl_disconnect ", 0) == 0;
    }
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 2);
    EXPECT_EQ(got.size(), 8u);
    EXPECT_TRUE(Has(server, "zvl_all_left"));

    // The clients: c1 connected asynchronously and heard of it through the
    // network event; c2's connect blocked until the handshake was done.
    for (const char* name : {"c1", "c2"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> client = Reports(Read(std::string(name) + ".out"));
        EXPECT_TRUE(Has(client, "zvl_connect_result 0"));
        EXPECT_EQ(Has(client, "zvl_connected 1"), std::string(name) == "c1");
        const std::map<std::string, Arrival> heard = DataOf(client, false);
        ASSERT_EQ(heard.size(), 4u);
        EXPECT_EQ(heard.at("hello1").step, heard.at("hello2").step);
        EXPECT_GT(heard.at("split_msg!").step, heard.at("hello2").step);
        EXPECT_GT(heard.at("bye").step, heard.at("split_msg!").step);
        EXPECT_EQ(client.back(), "zvl_done");
    }
}

namespace {

class NetworkEventAtStart : public packed_game_test::PackedGame {};

}  // namespace

// The creation event makes a server and connects a socket of the same game
// to it; the blocking handshake polls the server, which raises the connect
// event there and then, before the game's first step. It reaches the
// instance.
TEST_F(NetworkEventAtStart, AnEventRaisedBeforeTheFirstPollReachesTheInstance)
{
    const int port = FreePort();
    ASSERT_GT(port, 0);
    test_support::ScopedEnv env("ZVL_PORT", std::to_string(port));
    const Code create =
        SetGlobal("seen_type", Num(-1)) +
        SetGlobal("srv", Fn("network_create_server", {Num(0), Global("port"), Num(4)})) +
        SetGlobal("sock", Fn("network_create_socket", {Num(0)})) +
        SetGlobal("result", Fn("network_connect", {Global("sock"), Lit("127.0.0.1"), Global("port")}));
    const Code network = SetGlobal("seen_type", Field("type")) + SetGlobal("seen_id", Field("id")) +
                         SetGlobal("seen_socket", Field("socket")) + SetGlobal("seen_ip", Field("ip"));
    Start(GameJson(create, network), {});
    ASSERT_EQ(m_game.Frame(), 0);
    EXPECT_EQ(Number("variable_global_get", {PackedGame::Text("result")}), 0);
    EXPECT_EQ(Number("variable_global_get", {PackedGame::Text("seen_type")}), 1);
    const double server = Number("variable_global_get", {PackedGame::Text("srv")});
    EXPECT_EQ(Number("variable_global_get", {PackedGame::Text("seen_id")}), server);
    // The accepted client's slot: the next after the server's and the socket's.
    EXPECT_EQ(Number("variable_global_get", {PackedGame::Text("seen_socket")}), 2);
    EXPECT_EQ(String("variable_global_get", {PackedGame::Text("seen_ip")}), "127.0.0.1");
}
