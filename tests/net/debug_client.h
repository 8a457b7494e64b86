#pragma once
// A small debugger client of the tests' own: connects to the link over
// loopback, answers the handshake and speaks the request and reply packets.
// Reads wait up to a time-out; `pump` runs between attempts so that a test
// on one thread can service the server while it waits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/debugger_link.h"

namespace debug_client {

// Little-endian request and reply bodies.
struct Bytes {
    std::vector<uint8_t> data;
    size_t at = 0;

    template <typename T>
    Bytes& Put(T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + sizeof v);
        return *this;
    }
    template <typename T>
    T Get()
    {
        T v{};
        if (at + sizeof v <= data.size()) std::memcpy(&v, data.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    std::string String()
    {
        const auto n = Get<uint32_t>();
        std::string text;
        if (n > 0 && at + n <= data.size()) text.assign(reinterpret_cast<const char*>(data.data() + at), n - 1);
        at += n;
        return text;
    }
    size_t Left() const { return at <= data.size() ? data.size() - at : 0; }
};

class Client {
public:
    explicit Client(std::function<void()> pump = {}) : m_pump(std::move(pump)) {}
    ~Client() { Close(); }

    bool Connect(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    void Close()
    {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    void SendRaw(const void* data, size_t n) { send(m_fd, data, n, MSG_NOSIGNAL); }

    // Reads exactly n bytes, or fewer after the time-out or when the link
    // closed.
    std::vector<uint8_t> Read(size_t n, int timeoutMs = 3000)
    {
        std::vector<uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            if (m_pump) m_pump();
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, m_pump ? 1 : 20) <= 0) continue;
            uint8_t chunk[65536];
            const ssize_t got = recv(m_fd, chunk, std::min(sizeof chunk, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), chunk, chunk + got);
        }
        return out;
    }
    // True when nothing arrives within the time.
    bool Quiet(int ms)
    {
        return Read(1, ms).empty();
    }

    // The greeting, our answer and the confirmation.
    bool Handshake()
    {
        const std::vector<uint8_t> greeting = Read(18);
        if (greeting.size() != 18 || std::memcmp(greeting.data(), "ZV:Studio-Connect", 18) != 0) return false;
        const uint32_t answer[4] = {kHandshakeAnswer1, kHandshakeAnswer2, 16, 0};
        SendRaw(answer, sizeof answer);
        const std::vector<uint8_t> confirm = Read(12);
        uint32_t words[3] = {};
        if (confirm.size() == 12) std::memcpy(words, confirm.data(), 12);
        return words[0] == kHandshakeConfirm1 && words[1] == kHandshakeConfirm2 && words[2] == 12;
    }

    // A request packet: the header, the command and its data.
    void Request(uint32_t command, const Bytes& body = {})
    {
        Bytes packet;
        packet.Put(kDebugPacketTag).Put(kDebugPacketHeaderSize).Put(static_cast<uint32_t>(16 + body.data.size())).Put(command);
        packet.data.insert(packet.data.end(), body.data.begin(), body.data.end());
        SendRaw(packet.data.data(), packet.data.size());
    }

    // One reply: checks the tag and length, gives the bytes after the
    // length word (the command first, except for command 21's reply).
    bool Reply(Bytes& out)
    {
        const std::vector<uint8_t> head = Read(8);
        if (head.size() != 8) return false;
        uint32_t words[2];
        std::memcpy(words, head.data(), 8);
        if (words[0] != kDebugPacketTag || words[1] < 8) return false;
        out.data = Read(words[1] - 8);
        out.at = 0;
        return out.data.size() == words[1] - 8;
    }

private:
    int m_fd = -1;
    std::function<void()> m_pump;
};

}  // namespace debug_client
