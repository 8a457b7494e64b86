#pragma once
// Reliable datagrams: each payload goes out with a checksum and an id and is
// sent again until the receiver acknowledges the id; receivers drop
// duplicates and acknowledge in batches. Driven by the per-step poll.
#include <cstdint>

constexpr int kRelyHeaderSize = 12;
enum : uint8_t { kRelyUnreliable = 0, kRelyReliable = 1, kRelyAck = 2 };
// Peers remembered at once; a new sender past this replaces the oldest, so
// spoofed source addresses cannot grow memory without bound.
constexpr int kRelyMaxPeers = 256;
// Packets awaiting acknowledgement from one destination (address, port and
// socket); a newer one past this drops the oldest, so a peer that never
// answers cannot grow the resend list without bound.
constexpr int kRelyMaxResendPerPeer = 256;
// Peers put aside by newer senders whose received ids are still known, so a
// packet they resend after that is not delivered twice.
constexpr int kRelyMaxRetiredPeers = 4096;
// Pending acknowledgements that make a peer's batch go out early, before
// its ring of 255 ids wraps and loses some.
constexpr int kRelyEarlyAck = 128;

int RelySendReliable(int socketId, const char* address, int port, int bufferId, int size);
// The payload's offset in data, or -1 when the packet is consumed or
// dropped.
int RelyFilterIncomingPacket(int socketId, const uint8_t* data, int length, const char* address, int port);
void RelyTick();
void RelyConfig(const char* name, const char* value);
// Drops every resend entry and peer record (end of a game).
void RelyClear();

// For tests: entries awaiting acknowledgement (all, and those for one
// destination), whether one id waits, and peer records.
int RelyPendingCount();
int RelyPendingCountTo(int socketId, const char* address, int port);
bool RelyIsPending(uint32_t id);
int RelyPeerCount();
// The id the next reliable or acknowledgement packet gets.
uint32_t RelyNextId();
