#include "platform/debug_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

int DebugSocket_Listen(int port)
{
    if (port < 0 || port > 65535) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Loopback only: the link answers whoever connects, so it must not be
    // reachable from other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        !SetNonBlocking(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

int DebugSocket_LocalPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

int DebugSocket_Accept(int listenFd)
{
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd >= 0 ? fd : -1;
}

long DebugSocket_Recv(int fd, void* data, size_t capacity)
{
    const ssize_t n = recv(fd, data, capacity, 0);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;
}

bool DebugSocket_SendAll(int fd, const void* data, size_t length, int timeoutMs)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd waiting{fd, POLLOUT, 0};
        if (poll(&waiting, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

void DebugSocket_Close(int fd)
{
    if (fd >= 0) close(fd);
}

int DebugSocket_Datagram()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return fd >= 0 ? fd : -1;
}

long DebugSocket_SendTo(int fd, const char* address, int port, const void* data, size_t length)
{
    if (address == nullptr || port < 0 || port > 65535) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &to.sin_addr) != 1) return -1;
    const ssize_t n = sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n >= 0 ? static_cast<long>(n) : -1;
}

uint64_t DebugHeap_BytesInUse()
{
    return static_cast<uint64_t>(mallinfo2().uordblks);
}
