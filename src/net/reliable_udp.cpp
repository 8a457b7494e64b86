#include "net/reliable_udp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <list>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/crc32.h"
#include "net/network_socket.h"
#include "net/networking.h"
#include "platform/clock.h"
#include "value/console.h"

namespace {

constexpr int kRing = 255;

struct RelyPacket {
    uint32_t id;
    int bufferId;
    std::string address;
    int port;
    int socketId;
    int64_t sent;
    bool ack;  // an acknowledgement batch of ours
};
using PacketList = std::list<RelyPacket>;

struct RelyPeer {
    std::string address;
    int port;
    int socketId;
    uint32_t ring[kRing] = {};
    int read = 0;
    int write = 0;
    int64_t lastBatch = 0;
    // Put aside once: acknowledgements owed to it may have been dropped, so
    // a packet it sends again is acknowledged again.
    bool evicted = false;
};

PacketList g_resend;  // oldest (re)send first
// The same entries by id, and by destination in order of first sending.
std::unordered_map<uint32_t, PacketList::iterator> g_byId;
std::unordered_map<std::string, std::deque<PacketList::iterator>> g_byDestination;
std::list<RelyPeer> g_peers;  // in order of creation
// Peers put aside, by key, and their keys oldest first.
std::unordered_map<std::string, RelyPeer> g_retired;
std::deque<std::string> g_retiredOrder;
uint32_t g_nextId = 1;
float g_resendTime = 3.0f;
float g_ackTime = 1.0f;

uint32_t Word(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

float Seconds(int64_t now, int64_t stamp)
{
    return static_cast<float>(static_cast<double>(now - stamp) * 0.000001);
}

// A plain datagram from the slot's socket (the unframed send path).
int SendData(int socketId, const char* address, int port, const uint8_t* data, int size)
{
    if (socketId < 0 || socketId >= kMaxSockets || !g_SocketPool[socketId].used) return -1;
    qxSocket* socket = g_SocketPool[socketId].server != nullptr ? g_SocketPool[socketId].server->m_pListen
                                                                 : g_SocketPool[socketId].socket;
    if (socket == nullptr) return -1;
    return socket->SendUDPPacket(address, port, data, size, false);
}

// A packet buffer of type, id and body, with its checksum; the buffer id.
int BuildPacket(uint8_t type, uint32_t id, const uint8_t* body, int size)
{
    const int bufferId = CreateBuffer(size + kRelyHeaderSize, eBuffer_Format_Fast, 1);
    IBuffer* buffer = GetIBuffer(bufferId);
    if (buffer == nullptr) return -1;
    uint8_t* p = buffer->Data();
    std::memset(p, 0, kRelyHeaderSize);
    p[4] = type;
    PutWord(p + 8, id);
    if (size > 0) std::memcpy(p + kRelyHeaderSize, body, static_cast<size_t>(size));
    PutWord(p, CalcCRC(reinterpret_cast<const char*>(p + 4), size + kRelyHeaderSize - 4, 0xFFFFFFFFu));
    return bufferId;
}

int SendBuffer(const RelyPacket& packet)
{
    IBuffer* buffer = GetIBuffer(packet.bufferId);
    if (buffer == nullptr) return -1;
    return SendData(packet.socketId, packet.address.c_str(), packet.port, buffer->Data(), buffer->UsedSize());
}

std::string KeyOf(const std::string& address, int port, int socketId)
{
    return address + ":" + std::to_string(port) + "#" + std::to_string(socketId);
}

void EraseEntry(PacketList::iterator entry)
{
    FreeIBuffer(entry->bufferId);
    g_byId.erase(entry->id);
    const auto destination = g_byDestination.find(KeyOf(entry->address, entry->port, entry->socketId));
    if (destination != g_byDestination.end()) {
        auto& entries = destination->second;
        const auto at = std::find(entries.begin(), entries.end(), entry);
        if (at != entries.end()) entries.erase(at);
        if (entries.empty()) g_byDestination.erase(destination);
    }
    g_resend.erase(entry);
}

// Queues a sent packet for resending, within the destination's bound.
void AddEntry(const RelyPacket& packet)
{
    const std::string key = KeyOf(packet.address, packet.port, packet.socketId);
    for (;;) {
        const auto destination = g_byDestination.find(key);
        if (destination == g_byDestination.end() ||
            static_cast<int>(destination->second.size()) < kRelyMaxResendPerPeer)
            break;
        EraseEntry(destination->second.front());
    }
    g_resend.push_back(packet);
    const auto entry = std::prev(g_resend.end());
    g_byId[packet.id] = entry;
    g_byDestination[key].push_back(entry);
}

// Drops the acknowledgement batches queued for a destination.
void DropAcksTo(const std::string& key)
{
    const auto destination = g_byDestination.find(key);
    if (destination == g_byDestination.end()) return;
    std::vector<PacketList::iterator> acks;
    for (const auto entry : destination->second)
        if (entry->ack) acks.push_back(entry);
    for (const auto entry : acks) EraseEntry(entry);
}

RelyPeer* FindPeer(const char* address, int port, int socketId)
{
    for (RelyPeer& peer : g_peers)
        if (peer.port == port && peer.socketId == socketId && peer.address == address) return &peer;
    return nullptr;
}

int Pending(const RelyPeer& peer)
{
    return (peer.write - peer.read + kRing) % kRing;
}

void SendAcks(RelyPeer& peer, int64_t now)
{
    const int count = Pending(peer);
    if (count == 0) return;
    uint8_t body[kRing * 4];
    for (int i = 0; i < count; ++i) PutWord(body + 4 * i, peer.ring[(peer.read + i) % kRing]);
    const uint32_t id = g_nextId++;
    const int bufferId = BuildPacket(kRelyAck, id, body, count * 4);
    if (bufferId >= 0) {
        RelyPacket packet{id, bufferId, peer.address, peer.port, peer.socketId, now, true};
        SendBuffer(packet);
        AddEntry(packet);
    }
    peer.read = peer.write;
    peer.lastBatch = now;
}

// A new record for a sender, at the end of the list. A full table puts the
// oldest record aside (its acknowledgement batches are dropped, its ids
// kept); a sender put aside before gets its record back.
RelyPeer* AddPeer(const char* address, int port, int socketId, bool* fresh)
{
    if (static_cast<int>(g_peers.size()) >= kRelyMaxPeers) {
        RelyPeer& oldest = g_peers.front();
        const std::string key = KeyOf(oldest.address, oldest.port, oldest.socketId);
        DropAcksTo(key);
        g_retired[key] = std::move(oldest);
        g_retiredOrder.push_back(key);
        g_peers.pop_front();
        while (static_cast<int>(g_retiredOrder.size()) > kRelyMaxRetiredPeers) {
            g_retired.erase(g_retiredOrder.front());
            g_retiredOrder.pop_front();
        }
    }
    const std::string key = KeyOf(address, port, socketId);
    const auto retired = g_retired.find(key);
    if (retired != g_retired.end()) {
        g_peers.push_back(std::move(retired->second));
        g_peers.back().evicted = true;
        g_retired.erase(retired);
        g_retiredOrder.erase(std::find(g_retiredOrder.begin(), g_retiredOrder.end(), key));
    } else {
        g_peers.push_back(RelyPeer{address, port, socketId, {}, 0, 0, Timing_Time(), false});
        *fresh = true;
    }
    return &g_peers.back();
}

bool AckAdd(int socketId, const char* address, int port, uint32_t id)
{
    RelyPeer* peer = FindPeer(address, port, socketId);
    bool fresh = false;
    if (peer == nullptr) peer = AddPeer(address, port, socketId, &fresh);
    // A brand-new record has seen nothing (its ring is only zeros).
    const bool seen = !fresh && std::find(std::begin(peer->ring), std::end(peer->ring), id) != std::end(peer->ring);
    if (seen) {
        dbg_csol->Output("Already received packet %u from %s:%d\n", id, address, port);
        if (!peer->evicted) return false;
    }
    peer->ring[peer->write] = id;
    peer->write = (peer->write + 1) % kRing;
    // Acknowledge early, well before the ring wraps over pending ids.
    if (Pending(*peer) >= kRelyEarlyAck) SendAcks(*peer, Timing_Time());
    return !seen;
}

void DeletePacket(uint32_t id)
{
    const auto found = g_byId.find(id);
    if (found != g_byId.end()) EraseEntry(found->second);
}

}  // namespace

int RelySendReliable(int socketId, const char* address, int port, int bufferId, int size)
{
    IBuffer* source = GetIBuffer(bufferId);
    if (source == nullptr || size < 0) return -1;
    if (size > source->Size()) size = source->Size();
    const uint32_t id = g_nextId++;
    const int packetId = BuildPacket(kRelyReliable, id, source->Data(), size);
    if (packetId < 0) return -1;
    RelyPacket packet{id, packetId, address, port, socketId, Timing_Time(), false};
    const int sent = SendBuffer(packet);
    AddEntry(packet);
    if (sent > kRelyHeaderSize) return sent - kRelyHeaderSize;
    if (sent >= 0) return -4;
    return sent - kRelyHeaderSize;
}

int RelyFilterIncomingPacket(int socketId, const uint8_t* data, int length, const char* address, int port)
{
    if (length < 8) return -1;
    const uint32_t crc = CalcCRC(reinterpret_cast<const char*>(data + 4), length - 4, 0xFFFFFFFFu);
    if (crc != Word(data)) {
        dbg_csol->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return -1;
    }
    const uint8_t type = data[4];
    if (type == kRelyUnreliable) return 8;
    if (type != kRelyReliable && type != kRelyAck) {
        dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return -1;
    }
    if (length < kRelyHeaderSize) return -1;
    if (!AckAdd(socketId, address, port, Word(data + 8))) return -1;
    if (type == kRelyReliable) return kRelyHeaderSize;
    for (int at = kRelyHeaderSize; at + 4 <= length; at += 4) DeletePacket(Word(data + at));
    return -1;
}

void RelyTick()
{
    const int64_t now = Timing_Time();
    for (RelyPeer& peer : g_peers)
        if (Seconds(now, peer.lastBatch) > g_ackTime) SendAcks(peer, now);
    while (!g_resend.empty()) {
        const auto entry = g_resend.begin();
        if (Seconds(now, entry->sent) <= g_resendTime) break;
        if (SendBuffer(*entry) >= 0) {
            entry->sent = now;
            g_resend.splice(g_resend.end(), g_resend, entry);
            break;  // one resend per step
        }
        EraseEntry(entry);
    }
}

void RelyConfig(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) return;
    const float v = std::strtof(value, nullptr);
    if (strcasecmp(name, "resend_time") == 0 && v <= 30.0f) g_resendTime = v;
    else if (strcasecmp(name, "ack_send_time") == 0 && v <= 10.0f) g_ackTime = v;
}

void RelyClear()
{
    for (const RelyPacket& packet : g_resend) FreeIBuffer(packet.bufferId);
    g_resend.clear();
    g_byId.clear();
    g_byDestination.clear();
    g_peers.clear();
    g_retired.clear();
    g_retiredOrder.clear();
}

int RelyPendingCount()
{
    return static_cast<int>(g_resend.size());
}

int RelyPendingCountTo(int socketId, const char* address, int port)
{
    const auto destination = g_byDestination.find(KeyOf(address, port, socketId));
    return destination == g_byDestination.end() ? 0 : static_cast<int>(destination->second.size());
}

bool RelyIsPending(uint32_t id)
{
    return g_byId.count(id) != 0;
}

int RelyPeerCount()
{
    return static_cast<int>(g_peers.size());
}

uint32_t RelyNextId()
{
    return g_nextId;
}
