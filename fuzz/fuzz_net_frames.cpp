// Feeds arbitrary bytes to the network socket's reading of what a peer
// sends. The first byte chooses the transport:
//   even  a stream connection: the rest arrives on a connected socket pair
//         in up to three pieces (the cut points from bytes 1 and 2), each
//         followed by the read of one poll, and is split into messages at
//         the frame headers and delivered to the network event;
//   odd   reliable datagrams: the rest is a list of packets, each a length
//         byte, a byte of flags (bit 0 keeps the packet's checksum as it
//         is, else the target sets the right one so mutations reach the
//         rest; bits 1-3 choose the sender's port) and the packet. Each goes
//         through the reliable filter and, when it lets it through, to the
//         network event, as a reliable socket's poll does; acknowledgements
//         are sent on the poll's tick, into a hook that drops them.
// The network event reads the whole payload it is given.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/crc32.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "net/async_queue.h"
#include "net/network_socket.h"
#include "net/networking.h"
#include "net/reliable_udp.h"
#include "platform/net_socket.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// The number under `name` in the event map; -1 when there is none.
double Field(const char* name)
{
    const CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    if (map == nullptr) std::abort();
    RValue key;
    SET_Undefined(&key);
    QXCreateString(&key, name);
    const MapStore* entry = map->Find(&key);
    FREE_RValue(&key);
    return entry != nullptr && entry->value.kind == VALUE_REAL ? entry->value.val : -1.0;
}

// The game's network event: the payload buffer is read whole.
void ReadEvent(bool)
{
    if (Field("type") != 3) return;
    const IBuffer* bytes = GetIBuffer(static_cast<int>(Field("buffer")));
    if (bytes == nullptr) std::abort();
    const int n = static_cast<int>(Field("size"));
    if (n < 0 || n > bytes->Size()) std::abort();
    volatile uint8_t sum = 0;
    for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes->Data()[i]);
    (void)sum;
}

int DropDatagram(const void*, int)
{
    return 0;
}

// A socket in the game's socket table around `socket`; -1 when full.
int Enter(qxSocket* socket)
{
    const int id = AllocSocket();
    if (id < 0) std::abort();
    g_SocketPool[id].socket = socket;
    socket->m_id = id;
    return id;
}

void Leave(int id)
{
    qxSocket* socket = g_SocketPool[id].socket;
    g_SocketPool[id] = yySocketSlot{};
    delete socket;
}

void Stream(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
    auto* socket = new qxSocket(pair[0], eSocketType_TCP, true);
    socket->m_state = 2;
    const int id = Enter(socket);
    const uint8_t* body = data + 2;
    const size_t length = size - 2;
    size_t cuts[3] = {std::min<size_t>(data[0] * length / 256, length), std::min<size_t>(data[1] * length / 256, length),
                      length};
    std::sort(cuts, cuts + 2);
    size_t at = 0;
    for (size_t cut : cuts) {
        while (at < cut) {
            const ssize_t n = write(pair[1], body + at, cut - at);
            if (n <= 0) std::abort();
            at += static_cast<size_t>(n);
        }
        // One poll's read; a dropped peer reads no more.
        if (!socket->ReadAndProcessDataStream(nullptr) && socket->m_dropped) break;
    }
    close(pair[1]);
    Leave(id);
}

void Datagrams(const uint8_t* data, size_t size)
{
    auto* socket = new qxSocket(eSocketType_UDP);
    socket->m_reliable = true;
    const int id = Enter(socket);
    uint8_t packet[256];
    size_t at = 0;
    int count = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        const uint8_t flags = data[at + 1];
        std::memcpy(packet, data + at + 2, length);
        at += 2 + length;
        if ((flags & 1) == 0 && length >= 4) {
            const uint32_t crc = CalcCRC(reinterpret_cast<const char*>(packet + 4), static_cast<int>(length) - 4,
                                         0xFFFFFFFFu);
            std::memcpy(packet, &crc, 4);
        }
        const int port = 4000 + ((flags >> 1) & 7);
        const int offset = RelyFilterIncomingPacket(id, packet, static_cast<int>(length), "127.0.0.1", port);
        if (offset > static_cast<int>(length)) std::abort();
        if (offset >= 0) socket->SendDataToEvent(static_cast<int>(length) - offset, packet + offset);
        if (++count % 8 == 0) RelyTick();
    }
    RelyTick();
    RelyClear();
    Leave(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    if (size == 0) return 0;
    SetNetworkEventRaise(ReadEvent);
    g_pfnNetSockDatagramHook = DropDatagram;
    // Acknowledgements go out on the first tick.
    RelyConfig("ack_send_time", "0");
    if ((data[0] & 1) == 0) Stream(data + 1, size - 1);
    else Datagrams(data + 1, size - 1);
    FreeAllIBuffers();
    g_NetworkEventMap = -1;
    FINALIZE_DataStructures();
    return 0;
}
