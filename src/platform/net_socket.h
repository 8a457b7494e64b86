#pragma once
// IPv4 sockets over the operating system's socket calls. Nothing outside
// this file pair includes the socket headers; the network layer above works
// with descriptors (plain ints, -1 for none) and dotted address texts.
#include <cstddef>

// Opens a socket: a datagram one when datagram is set, else a stream one.
// -1 on failure.
int NetSock_Open(bool datagram);
// Shuts a socket down in both directions and closes it; -1 does nothing.
void NetSock_Close(int fd);

// Option setters; each answers 0 or the failing call's result.
int NetSock_SetNonBlocking(int fd, bool on);
int NetSock_SetNoDelay(int fd);
int NetSock_SetLinger(int fd, bool on);
int NetSock_SetReuseAddress(int fd);
int NetSock_SetBroadcast(int fd);
// Read and write time-outs in milliseconds.
int NetSock_SetTimeouts(int fd, int readMs, int writeMs);

// Binds to the dotted address (null or empty: every interface) at port.
// 0 or -1 (errno kept).
int NetSock_Bind(int fd, const char* address, int port);
int NetSock_Listen(int fd, int backlog);
// Accepts one connection: the new descriptor (or -1) and the peer's dotted
// address (16 bytes) and port.
int NetSock_Accept(int fd, char address[16], int* port);
// The port a bound socket got (0 when unknown).
int NetSock_LocalPort(int fd);

// Starts a connect to the dotted address: 0 connected, 1 in progress (the
// socket is non-blocking), -1 failed (errno kept).
int NetSock_ConnectStart(int fd, const char* address, int port);
// Waits up to timeoutMs for a started connect: 1 connected, 0 still
// pending, -1 failed.
int NetSock_ConnectWait(int fd, int timeoutMs);

// Bytes ready to read (0 on error or none).
int NetSock_Ready(int fd);
// True when poll reports the descriptor readable (or hung up / in error).
bool NetSock_Readable(int fd);
// Polls count descriptors for reading with a zero time-out; readable[i]
// becomes true for each ready one. Answers how many are ready.
int NetSock_PollRead(const int* fds, bool* readable, int count);

// recv / send (never raises SIGPIPE); the call's result.
int NetSock_Recv(int fd, void* data, int size);
int NetSock_Send(int fd, const void* data, int size);
// recvfrom, giving the sender's dotted address (16 bytes) and port.
int NetSock_RecvFrom(int fd, void* data, int size, char address[16], int* port);
// sendto the dotted address; the call's result. Passes through the datagram
// hook when one is installed.
int NetSock_SendTo(int fd, const char* address, int port, const void* data, int size);

// Resolves a host name to a dotted IPv4 address (16 bytes): "localhost" is
// 127.0.0.1 and a dotted address stays as it is without a resolver call.
// 0, or the resolver's error code.
int NetSock_Resolve(const char* name, char address[16]);

// Test hook for outgoing datagrams: answers how many copies of the datagram
// to send (0 drops it, 2 duplicates it). Null sends each once.
extern int (*g_pfnNetSockDatagramHook)(const void* data, int size);
