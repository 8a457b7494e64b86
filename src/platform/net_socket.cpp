#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

int (*g_pfnNetSockDatagramHook)(const void* data, int size) = nullptr;

namespace {

bool MakeAddress(const char* address, int port, sockaddr_in* out)
{
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<uint16_t>(port));
    if (address == nullptr || address[0] == '\0') {
        out->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, address, &out->sin_addr) == 1;
}

void AddressText(const sockaddr_in& in, char address[16], int* port)
{
    if (inet_ntop(AF_INET, &in.sin_addr, address, 16) == nullptr) address[0] = '\0';
    if (port != nullptr) *port = ntohs(in.sin_port);
}

}  // namespace

int NetSock_Open(bool datagram)
{
    return datagram ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

void NetSock_Close(int fd)
{
    if (fd < 0) return;
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

int NetSock_SetNonBlocking(int fd, bool on)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return flags;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

int NetSock_SetNoDelay(int fd)
{
    const int one = 1;
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int NetSock_SetLinger(int fd, bool on)
{
    const linger value{on ? 1 : 0, 0};
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

int NetSock_SetReuseAddress(int fd)
{
    const int one = 1;
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

int NetSock_SetBroadcast(int fd)
{
    const int one = 1;
    return setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
}

int NetSock_SetTimeouts(int fd, int readMs, int writeMs)
{
    const timeval r{readMs / 1000, (readMs % 1000) * 1000};
    const timeval w{writeMs / 1000, (writeMs % 1000) * 1000};
    int result = setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    if (result != 0) return result;
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
}

int NetSock_Bind(int fd, const char* address, int port)
{
    sockaddr_in in;
    if (!MakeAddress(address, port, &in)) return -1;
    return bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
}

int NetSock_Listen(int fd, int backlog)
{
    return listen(fd, backlog);
}

int NetSock_Accept(int fd, char address[16], int* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    const int accepted = accept(fd, reinterpret_cast<sockaddr*>(&in), &length);
    AddressText(in, address, port);
    return accepted;
}

int NetSock_LocalPort(int fd)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) return 0;
    return ntohs(in.sin_port);
}

int NetSock_ConnectStart(int fd, const char* address, int port)
{
    sockaddr_in in;
    if (!MakeAddress(address, port, &in)) return -1;
    NetSock_SetNonBlocking(fd, true);
    if (connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0) return 0;
    return errno == EINPROGRESS ? 1 : -1;
}

int NetSock_ConnectWait(int fd, int timeoutMs)
{
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, timeoutMs);
    if (n == 0) return 0;
    if (n < 0) return -1;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
    return 1;
}

int NetSock_Ready(int fd)
{
    int n = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0) return 0;
    return n;
}

bool NetSock_Readable(int fd)
{
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && p.revents != 0;
}

int NetSock_PollRead(const int* fds, bool* readable, int count)
{
    std::vector<pollfd> set(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) set[static_cast<size_t>(i)] = pollfd{fds[i], POLLIN, 0};
    const int n = poll(set.data(), set.size(), 0);
    for (int i = 0; i < count; ++i) readable[i] = n > 0 && set[static_cast<size_t>(i)].revents != 0;
    return n < 0 ? 0 : n;
}

int NetSock_Recv(int fd, void* data, int size)
{
    return static_cast<int>(recv(fd, data, static_cast<size_t>(size), MSG_DONTWAIT));
}

int NetSock_Send(int fd, const void* data, int size)
{
    return static_cast<int>(send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL));
}

int NetSock_RecvFrom(int fd, void* data, int size, char address[16], int* port)
{
    sockaddr_in in{};
    socklen_t length = sizeof in;
    const auto n = recvfrom(fd, data, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&in), &length);
    AddressText(in, address, port);
    return static_cast<int>(n);
}

int NetSock_SendTo(int fd, const char* address, int port, const void* data, int size)
{
    sockaddr_in in;
    if (!MakeAddress(address, port, &in)) return -1;
    const int copies = g_pfnNetSockDatagramHook != nullptr ? g_pfnNetSockDatagramHook(data, size) : 1;
    int result = size;  // a dropped datagram looks sent, as on a lossy network
    for (int i = 0; i < copies; ++i) {
        result = static_cast<int>(
            sendto(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&in), sizeof in));
    }
    return result;
}

int NetSock_Resolve(const char* name, char address[16])
{
    address[0] = '\0';
    if (name == nullptr) return EAI_NONAME;
    if (std::strcmp(name, "localhost") == 0) name = "127.0.0.1";
    in_addr probe{};
    if (inet_pton(AF_INET, name, &probe) == 1) {
        inet_ntop(AF_INET, &probe, address, 16);
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(name, nullptr, &hints, &found);
    if (result != 0) return result;
    int answer = EAI_NONAME;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        AddressText(*reinterpret_cast<const sockaddr_in*>(a->ai_addr), address, nullptr);
        answer = 0;
        break;
    }
    freeaddrinfo(found);
    return answer;
}
