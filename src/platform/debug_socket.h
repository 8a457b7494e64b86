#pragma once
// The few socket calls the debugger link needs: a loopback-only listening
// stream socket, one accepted client, and a datagram socket for the
// link's announcement. Every call returns at once (descriptors are
// non-blocking) except DebugSocket_SendAll, which waits for room to send.
#include <cstddef>
#include <cstdint>

// A non-blocking listening socket bound to 127.0.0.1:port (0 = any free
// port), or -1.
int DebugSocket_Listen(int port);
// The local port a socket is bound to, or -1.
int DebugSocket_LocalPort(int fd);
// Accepts one waiting connection as a non-blocking socket, or -1 when none
// waits.
int DebugSocket_Accept(int listenFd);
// Bytes read (> 0), 0 when nothing is ready, -1 when the peer has gone or
// the socket failed.
long DebugSocket_Recv(int fd, void* data, size_t capacity);
// Sends all bytes, waiting up to timeoutMs for room between pieces; false
// when the socket failed or stayed full.
bool DebugSocket_SendAll(int fd, const void* data, size_t length, int timeoutMs);
void DebugSocket_Close(int fd);

// A datagram socket, or -1.
int DebugSocket_Datagram();
// Sends one datagram to a dotted IPv4 address (no name look-up); the bytes
// sent, or -1 (also for an address that is not dotted IPv4).
long DebugSocket_SendTo(int fd, const char* address, int port, const void* data, size_t length);

// Bytes in use from the system allocator's statistics (the debugger's
// memory figure).
uint64_t DebugHeap_BytesInUse();
