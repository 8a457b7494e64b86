#include "data/ds_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "data/ds_tables.h"
#include "data/memory_stream.h"
#include "object/gc_collect.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "value/conversion.h"
#include "value/ref_string.h"


namespace {

// The same CRC-32 register as CalcCRC (reflected 0xEDB88320, no final
// inversion), eight bytes per step: every key is hashed on each add and
// look-up, and the byte-at-a-time loop was a large part of a look-up.
// kSlices[k][n] is the register change of byte n followed by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSlices()
{
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
    return t;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kSlices = MakeSlices();

uint32_t KeyCrc(const unsigned char* p, size_t length)
{
    static_assert(std::endian::native == std::endian::little, "the eight-byte step reads words little-end first");
    uint32_t reg = 0xFFFFFFFFu;
    for (; length >= 8; p += 8, length -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        w ^= reg;
        reg = kSlices[7][w & 0xFF] ^ kSlices[6][(w >> 8) & 0xFF] ^ kSlices[5][(w >> 16) & 0xFF] ^
              kSlices[4][(w >> 24) & 0xFF] ^ kSlices[3][(w >> 32) & 0xFF] ^ kSlices[2][(w >> 40) & 0xFF] ^
              kSlices[1][(w >> 48) & 0xFF] ^ kSlices[0][w >> 56];
    }
    for (; length > 0; ++p, --length) reg = (reg >> 8) ^ kSlices[0][(reg ^ *p) & 0xFFu];
    return reg;
}

// Where a number key sits in the look-up table. Keys are equal only when
// their CRCs are, so the place must follow from the CRC alone. The CRC of
// eight bytes is affine in their bits and one-to-one on any 32 neighbouring
// bits, so its inverse on bits kWindow..kWindow+31 of the double (all but
// the top exponent bit, and the top 22 mantissa bits) gives those bits
// back, mixed with a linear image of the bits outside them. The affine part
// is taken for the outside bits of a positive number of 2 or more, and such
// a key with at most 22 mantissa bits after its leading one (whole numbers
// up to four million, or numbers in halves, quarters ... below that)
// therefore has exactly those bits as its place: neighbouring numbers get
// neighbouring places, which the table keeps in neighbouring slots (see
// CDS_Map::Home). Any other number's place is scattered. Two keys of one
// place still have one CRC, so which keys are equal does not change.
constexpr int kWindow = 30;
// A positive number of 2 or more with its window and low bits zero.
constexpr uint64_t kWindowBase = uint64_t{1} << 62;

constexpr uint32_t CrcOfWord(uint64_t w)
{
    uint32_t reg = 0xFFFFFFFFu;
    for (int i = 0; i < 8; ++i) reg = (reg >> 8) ^ kSlices[0][(reg ^ static_cast<uint32_t>(w >> (8 * i))) & 0xFFu];
    return reg;
}

// kUnwindow[k][n]: the inverse applied to byte n of the CRC's byte k.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeUnwindow()
{
    // Column j: the CRC change made by bit kWindow + j of the double.
    auto crcOfWindowBit = [](int j) { return CrcOfWord(uint64_t{1} << (kWindow + j)) ^ CrcOfWord(0); };
    // Gauss-Jordan on columns: v[j] = A * t[j] throughout, until v[j] = e_j.
    std::array<uint32_t, 32> v{}, t{};
    for (int j = 0; j < 32; ++j) {
        v[static_cast<size_t>(j)] = crcOfWindowBit(j);
        t[static_cast<size_t>(j)] = 1u << j;
    }
    for (size_t row = 0; row < 32; ++row) {
        size_t pivot = row;
        while (((v[pivot] >> row) & 1u) == 0) ++pivot;  // one-to-one: a pivot exists
        std::swap(v[row], v[pivot]);
        std::swap(t[row], t[pivot]);
        for (size_t j = 0; j < 32; ++j)
            if (j != row && ((v[j] >> row) & 1u) != 0) {
                v[j] ^= v[row];
                t[j] ^= t[row];
            }
    }
    // Now A * t[i] = e_i, so the inverse maps CRC bit i to t[i].
    std::array<std::array<uint32_t, 256>, 4> table{};
    for (size_t k = 0; k < 4; ++k)
        for (uint32_t n = 0; n < 256; ++n)
            for (size_t bit = 0; bit < 8; ++bit)
                if (((n >> bit) & 1u) != 0) table[k][n] ^= t[8 * k + bit];
    return table;
}

constexpr std::array<std::array<uint32_t, 256>, 4> kUnwindow = MakeUnwindow();
constexpr uint32_t kWindowBaseCrc = CrcOfWord(kWindowBase);

constexpr uint32_t Unwindow(uint32_t crc)
{
    crc ^= kWindowBaseCrc;
    return kUnwindow[0][crc & 0xFF] ^ kUnwindow[1][(crc >> 8) & 0xFF] ^ kUnwindow[2][(crc >> 16) & 0xFF] ^
           kUnwindow[3][crc >> 24];
}

constexpr uint32_t WindowOf(double d)
{
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(d) >> kWindow);
}

// 2, 1,000,000, 1,499,998.75 and 4,194,303: their window comes back.
static_assert(Unwindow(CrcOfWord(std::bit_cast<uint64_t>(2.0))) == WindowOf(2.0));
static_assert(Unwindow(CrcOfWord(std::bit_cast<uint64_t>(1e6))) == WindowOf(1e6));
static_assert(Unwindow(CrcOfWord(std::bit_cast<uint64_t>(1499998.75))) == WindowOf(1499998.75));
static_assert(Unwindow(CrcOfWord(std::bit_cast<uint64_t>(4194303.0))) == WindowOf(4194303.0));

// The place of a number straight from its bits, without its CRC: the place
// is affine in the bits of the double, the window bits map to themselves,
// and kOutsideImage / kTopImage give the images of the bits below and above
// the window (one table per byte).
constexpr uint32_t OutsideImage(int bit)
{
    return Unwindow(CrcOfWord(kWindowBase ^ (uint64_t{1} << bit)));
}

constexpr int kTopBits = 32 - kWindow;
static_assert(kWindow <= 32 && kTopBits <= 8);

constexpr std::array<std::array<uint32_t, 256>, 4> kOutsideImage = [] {
    std::array<std::array<uint32_t, 256>, 4> table{};
    for (int k = 0; k < 4; ++k)
        for (uint32_t n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                if (((n >> bit) & 1u) != 0 && 8 * k + bit < kWindow)
                    table[static_cast<size_t>(k)][n] ^= OutsideImage(8 * k + bit);
    return table;
}();

constexpr std::array<uint32_t, 1u << kTopBits> kTopImage = [] {
    std::array<uint32_t, 1u << kTopBits> table{};
    for (uint32_t n = 0; n < table.size(); ++n)
        for (int bit = 0; bit < kTopBits; ++bit)
            if (((n >> bit) & 1u) != 0) table[n] ^= OutsideImage(32 + kWindow + bit);
    return table;
}();

constexpr uint32_t NumberPlace(double d)
{
    const uint64_t x = std::bit_cast<uint64_t>(d) ^ kWindowBase;
    const uint64_t low = x & ((uint64_t{1} << kWindow) - 1);
    return static_cast<uint32_t>(x >> kWindow) ^ kOutsideImage[0][low & 0xFF] ^ kOutsideImage[1][(low >> 8) & 0xFF] ^
           kOutsideImage[2][(low >> 16) & 0xFF] ^ kOutsideImage[3][(low >> 24) & 0xFF] ^
           kTopImage[x >> (32 + kWindow)];
}

// The direct place is the place of the CRC.
static_assert(NumberPlace(1e6) == Unwindow(CrcOfWord(std::bit_cast<uint64_t>(1e6))));
static_assert(NumberPlace(-0.1) == Unwindow(CrcOfWord(std::bit_cast<uint64_t>(-0.1))));
static_assert(NumberPlace(1.0 / 3.0) == Unwindow(CrcOfWord(std::bit_cast<uint64_t>(1.0 / 3.0))));
static_assert(NumberPlace(-1e300) == Unwindow(CrcOfWord(std::bit_cast<uint64_t>(-1e300))));
static_assert(NumberPlace(0.0) == Unwindow(CrcOfWord(0)));

// Keys hashed as a number (see DsMapKeyHash) are placed by Unwindow.
bool HashedAsNumber(const RValue& key)
{
    switch (KIND_RValue(&key)) {
        case VALUE_STRING:
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return false;
        default:
            return true;
    }
}

}  // namespace

uint32_t CDS_Map::Place(const RValue& key, uint32_t hash)
{
    return HashedAsNumber(key) ? Unwindow(hash) : hash;
}

uint32_t CDS_Map::PlaceOf(const RValue& key)
{
    if (KIND_RValue(&key) == VALUE_REAL) return NumberPlace(key.val);
    return HashedAsNumber(key) ? NumberPlace(REAL_RValue_Ex(&key)) : DsMapKeyHash(key);
}

namespace {

// Small blocks (a small map's entries, up to 16 lines) are cut from slabs of
// their own size: a decoded JSON document makes one map per object, and the
// general heap's search for each such block was a quarter of the decode. A
// slab is kSlabBytes aligned to its size, with its header in its first line;
// a block finds its slab by masking its address, and the set of slabs tells
// the pool's blocks from the heap's. An empty slab goes back to the heap,
// except the last one of its size, kept against a map made and freed in turn.
constexpr size_t kLineBytes = alignof(MapStore);
constexpr int kPoolClasses = 5;  // 1, 2, 4, 8 and 16 lines
constexpr size_t kSlabBytes = size_t{64} << 10;

struct Slab {
    Slab* prev;      // in its class's list of slabs with room
    Slab* next;
    void* free;      // freed blocks, chained through their first word
    size_t bump;     // the next block never handed out, from the slab start
    uint32_t live;   // blocks handed out
    uint8_t cls;
    bool listed;     // in the list of slabs with room
};
static_assert(sizeof(Slab) <= kLineBytes, "the header fits the slab's first line");

struct SlabPool {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    Slab* room[kPoolClasses] = {};  // slabs with room, by class
    Slab* spare[kPoolClasses] = {};  // an empty slab kept, by class
    std::unordered_set<uintptr_t> slabs;

    void Lock()
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() { busy.clear(std::memory_order_release); }

    static size_t BlockBytes(int cls) { return kLineBytes << cls; }
    // The first block lies one block into the slab, past the header's line.
    static size_t FirstBlock(int cls) { return std::max(kLineBytes, BlockBytes(cls)); }

    void Link(Slab* s)
    {
        s->prev = nullptr;
        s->next = room[s->cls];
        if (s->next != nullptr) s->next->prev = s;
        room[s->cls] = s;
        s->listed = true;
    }
    void Unlink(Slab* s)
    {
        if (s->prev != nullptr) s->prev->next = s->next;
        else room[s->cls] = s->next;
        if (s->next != nullptr) s->next->prev = s->prev;
        s->listed = false;
    }

    void* Take(int cls)
    {
        Slab* s = room[cls];
        if (s == nullptr) {
            s = spare[cls];
            spare[cls] = nullptr;
            if (s == nullptr) {
                s = static_cast<Slab*>(platform::AllocateAligned(kSlabBytes, kSlabBytes));
                if (s == nullptr) return nullptr;
                // Its blocks are written soon: the pages are made in one
                // call instead of a fault each (a decoded document fills
                // slab after slab).
                platform::PrefaultPages(s, kSlabBytes);
                try {
                    slabs.insert(reinterpret_cast<uintptr_t>(s));
                } catch (const std::bad_alloc&) {
                    platform::FreeAligned(s);
                    return nullptr;
                }
            }
            *s = Slab{nullptr, nullptr, nullptr, FirstBlock(cls), 0, static_cast<uint8_t>(cls), false};
            Link(s);
        }
        void* block = s->free;
        if (block != nullptr) {
            s->free = *static_cast<void**>(block);
        } else {
            block = reinterpret_cast<char*>(s) + s->bump;
            s->bump += BlockBytes(cls);
        }
        ++s->live;
        if (s->free == nullptr && s->bump + BlockBytes(cls) > kSlabBytes) Unlink(s);
        return block;
    }

    // False when the block is not the pool's.
    bool Give(void* block)
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1);
        if (slabs.count(base) == 0) return false;
        Slab* s = reinterpret_cast<Slab*>(base);
        *static_cast<void**>(block) = s->free;
        s->free = block;
        if (--s->live == 0) {
            if (s->listed) Unlink(s);
            if (spare[s->cls] == nullptr) {
                spare[s->cls] = s;
            } else {
                slabs.erase(base);
                platform::FreeAligned(s);
            }
        } else if (!s->listed) {
            Link(s);
        }
        return true;
    }
};

SlabPool& Pool()
{
    static SlabPool* pool = new SlabPool;  // never destroyed: maps may outlive static destruction
    return *pool;
}

// The class of a block of `bytes` bytes, -1 for one too large for the pool.
int PoolClass(size_t bytes)
{
    for (int cls = 0; cls < kPoolClasses; ++cls)
        if (bytes <= (kLineBytes << cls)) return cls;
    return -1;
}

}  // namespace

// Every block is aligned by hand inside a larger plain allocation, with the
// start of that allocation kept in the word just before the block. The
// system's aligned allocation splits off the unaligned remainders and frees
// them; with many small maps (a decoded JSON document makes one per object)
// those fragments fill the heap's free lists, and then every allocation of
// the process walks them.
void* DsIndexAllocate(size_t bytes)
{
    constexpr size_t kHuge = size_t{2} << 20;
    constexpr size_t kHeader = sizeof(void*);
    if (const int cls = PoolClass(bytes); cls >= 0) {
        SlabPool& pool = Pool();
        pool.Lock();
        void* block = pool.Take(cls);
        pool.Unlock();
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    if (bytes < kHuge) {
        // Cache-line aligned: entries are one line each (see MapStore).
        constexpr size_t kLine = alignof(MapStore);
        void* raw = std::malloc(bytes + kLine + kHeader);
        if (raw == nullptr) throw std::bad_alloc();
        const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kHeader + kLine - 1) & ~(uintptr_t{kLine} - 1);
        void* block = reinterpret_cast<void*>(start);
        static_cast<void**>(block)[-1] = raw;
        return block;
    }
    // A large block starts one huge page into its allocation; only the page
    // that holds the header word of that first huge page is ever touched.
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void* raw = platform::AllocateAligned(kHuge, rounded + kHuge);
    if (raw == nullptr) throw std::bad_alloc();
    void* block = static_cast<char*>(raw) + kHuge;
    static_cast<void**>(block)[-1] = raw;
    // Only advice: the table works the same on small pages.
    static bool told = false;
    if (!platform::AdviseHugePages(block, rounded) && !told) {
        told = true;
        DsReport("ds_map: the system refused huge pages for a large map; it uses small pages");
    }
    return block;
}

static_assert(sizeof(CDS_Map) <= 128, "a map record is two lines of the small blocks' slabs");

static_assert(std::is_trivially_default_constructible_v<MapStore> && std::is_trivially_destructible_v<MapStore>,
              "entry blocks are raw storage: an entry needs no constructor or destructor");

void DsIndexFree(void* block) noexcept
{
    if (block == nullptr) return;
    SlabPool& pool = Pool();
    pool.Lock();
    const bool pooled = pool.Give(block);
    pool.Unlock();
    if (!pooled) std::free(static_cast<void**>(block)[-1]);
}

uint32_t DsMapKeyHash(const RValue& key)
{
    switch (KIND_RValue(&key)) {
        case VALUE_STRING: {
            // A record's text never changes, so its length is the text's.
            const RefString* s = key.pRefString;
            if (s == nullptr || s->get() == nullptr) return 0xFFFFFFFFu;
            return KeyCrc(reinterpret_cast<const unsigned char*>(s->get()), static_cast<size_t>(s->size()));
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return KeyCrc(reinterpret_cast<const unsigned char*>(&key.v64), 8);
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        default: {
            const double d = KIND_RValue(&key) == VALUE_REAL ? key.val : REAL_RValue_Ex(&key);
            return KeyCrc(reinterpret_cast<const unsigned char*>(&d), 8);
        }
    }
}

namespace {

RValue RealValue(double d)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

// Keys of one hash that are surely equal without comparing them: the same
// string record, or numbers of one kind with the same bits.
inline bool SameKey(const RValue& stored, const RValue& key)
{
    if (stored.kind != key.kind) return false;
    if (stored.kind == VALUE_STRING) return stored.pRefString == key.pRefString && key.pRefString != nullptr;
    if (stored.kind == VALUE_INT32) return stored.v32 == key.v32;
    return (stored.kind == VALUE_REAL || stored.kind == VALUE_INT64) && stored.v64 == key.v64;
}

inline bool KeysEqual(const RValue& stored, const RValue& key)
{
    return SameKey(stored, key) || QXCompareVal(stored, key, theprec) == 0;
}

}  // namespace

namespace {

// Tags name maps in the hints of text keys; 0 is never one.
std::atomic<uint32_t> g_nextTag{1};

uint32_t NewTag()
{
    uint32_t tag = g_nextTag.fetch_add(1, std::memory_order_relaxed);
    while (tag == 0) tag = g_nextTag.fetch_add(1, std::memory_order_relaxed);
    return tag;
}

}  // namespace

CDS_Map::CDS_Map(int buckets) : m_tag(NewTag())
{
    int n = 1;
    while (n < buckets && n < (1 << 30)) n <<= 1;
    m_bucketMask = static_cast<uint32_t>(n) - 1;
}

CDS_Map::~CDS_Map()
{
    Clear();
    ReleaseAll();  // what a busy map's Clear left
}

inline MapStore& CDS_Map::Entry(int32_t index) const
{
    // Block k starts at index (2^k - 1) << m_firstBits.
    const uint32_t j = static_cast<uint32_t>(index) + (1u << m_firstBits);
    const int block = std::bit_width(j) - 1 - m_firstBits;
    MapStore* entries = block == 0 ? m_firstBlock.get() : m_moreBlocks[static_cast<size_t>(block) - 1].get();
    return entries[j - ((1u << m_firstBits) << block)];
}

void CDS_Map::ExpectEntries(int n)
{
    if (m_firstBlock) return;
    uint8_t bits = 0;
    while (bits < kFirstBlockBits && (1 << bits) < n) ++bits;
    m_firstBits = bits;
}

void CDS_Map::NoteKeyText(MapStore& entry)
{
    const RefString* s = KIND_RValue(&entry.key) == VALUE_STRING ? entry.key.pRefString : nullptr;
    if (s == nullptr || s->get() == nullptr) {
        entry.keyLength = MapStore::kNoKeyText;
        return;
    }
    entry.keyLength = static_cast<uint32_t>(s->size());
    std::memcpy(entry.keyHead, s->get(), std::min<size_t>(entry.keyLength, MapStore::kKeyHead));
}

int32_t CDS_Map::Lookup(const RValue* key, uint32_t place, uint32_t* empty) const
{
    if (m_buckets.empty()) {
        // A small map: the key's bucket chain, in the order its keys came.
        const uint32_t hash = DsMapKeyHash(*key);
        if ((m_smallBuckets & SmallBit(hash & m_bucketMask)) == 0) return -1;
        for (int32_t i = BucketFirst(hash & m_bucketMask); i >= 0; i = Entry(i).next) {
            const MapStore& e = Entry(i);
            if (e.hash == hash && KeysEqual(e.key, *key)) return i;
        }
        return -1;
    }
    const uint32_t mask = static_cast<uint32_t>(m_index.size()) - 1;
    // Two texts compare equal exactly when their lengths and bytes agree (a
    // record's length is that of its text, which has no zero byte before
    // its end), so a text key is compared with an entry's length and first
    // bytes, and only a longer text goes on to the stored record.
    const char* text = nullptr;
    uint32_t length = MapStore::kNoKeyText;
    if (KIND_RValue(key) == VALUE_STRING && key->pRefString != nullptr && key->pRefString->get() != nullptr) {
        text = key->pRefString->get();
        length = static_cast<uint32_t>(key->pRefString->size());
    }
    const auto matches = [key, text, length](const MapStore& e) {
        if (text == nullptr || e.keyLength == MapStore::kNoKeyText) return KeysEqual(e.key, *key);
        if (e.keyLength != length || std::memcmp(e.keyHead, text, std::min<size_t>(length, MapStore::kKeyHead)) != 0)
            return false;
        return length <= MapStore::kKeyHead ||
               std::memcmp(e.key.pRefString->get() + MapStore::kKeyHead, text + MapStore::kKeyHead,
                           length - MapStore::kKeyHead) == 0;
    };
    // A number's place is one-to-one with its hash, any other key's place is
    // its hash, and a number never equals another kind: the same place and
    // equal keys mean the same hash.
    uint32_t s = Home(place);
    for (uint32_t probes = 0;; s = (s + 1) & mask) {
        const Slot& slot = m_index[s];
        if (slot.entry < 0) {
            if (empty != nullptr) *empty = s;
            return -1;
        }
        if (slot.place == place && matches(Entry(slot.entry))) return slot.entry;
        if (++probes == kLongRun && !m_scattered) {
            // Neighbouring places have piled up: from now on the table
            // spreads them (the entries stay where they are).
            Scatter();
            return Lookup(key, place, empty);
        }
    }
}

int32_t CDS_Map::Hinted(const RValue& key) const
{
    if (KIND_RValue(&key) != VALUE_STRING || key.pRefString == nullptr) return -1;
    const uint64_t hint = key.pRefString->hint();
    if (static_cast<uint32_t>(hint >> 32) != m_tag) return -1;
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(hint));
    if (index < 0 || index >= m_used) return -1;
    const RValue& stored = Entry(index).key;
    return KIND_RValue(&stored) == VALUE_STRING && stored.pRefString == key.pRefString ? index : -1;
}

void CDS_Map::Remember(const RValue& key, int32_t index) const
{
    if (KIND_RValue(&key) != VALUE_STRING || key.pRefString == nullptr) return;
    const uint64_t hint = uint64_t{m_tag} << 32 | static_cast<uint32_t>(index);
    // Unchanged hints are not written again: the record stays clean in
    // other cores' caches.
    if (key.pRefString->hint() != hint) key.pRefString->setHint(hint);
}

int32_t CDS_Map::Locate(const RValue* key, uint32_t* empty) const
{
    int32_t i = Hinted(*key);
    if (i >= 0) return i;
    i = Lookup(key, PlaceOf(*key), empty);
    if (i >= 0) Remember(*key, i);
    return i;
}

MapStore* CDS_Map::Find(const RValue* key) const
{
    const int32_t i = Locate(key, nullptr);
    return i >= 0 ? &Entry(i) : nullptr;
}

void CDS_Map::GrowIndex()
{
    m_scattered = false;  // a larger table may keep the order again
    Rebuild(m_index.empty() ? 16 : m_index.size() * 2);
}

uint32_t CDS_Map::FreeSlot(uint32_t place) const
{
    uint32_t s = Home(place);
    for (uint32_t probes = 0; m_index[s].entry >= 0; s = (s + 1) & m_indexMask)
        if (++probes == kLongRun && !m_scattered) {
            Scatter();
            return FreeSlot(place);
        }
    return s;
}

void CDS_Map::Scatter() const
{
    m_scattered = true;
    Rebuild(m_index.size());
}

void CDS_Map::Rebuild(size_t newSize) const
{
    std::vector<Slot, DsIndexAllocator<Slot>> old(newSize, Slot{0, -1});
    old.swap(m_index);
    m_indexShift = 32u - static_cast<uint32_t>(std::countr_zero(newSize));
    m_indexMask = static_cast<uint32_t>(newSize) - 1;
    const size_t oldSize = old.size();
    if (oldSize == 0) return;
    // Start after an empty slot, so that no run wraps around the end: slots
    // of one hash keep their order (the first added is found first).
    size_t start = 0;
    while (old[start].entry >= 0) ++start;
    const uint32_t mask = m_indexMask;
    for (size_t n = 1; n <= oldSize; ++n) {
        const Slot& slot = old[(start + n) & (oldSize - 1)];
        if (slot.entry < 0) continue;
        uint32_t s = Home(slot.place);
        for (uint32_t probes = 0; m_index[s].entry >= 0; s = (s + 1) & mask) {
            if (++probes == kLongRun && !m_scattered) {
                // Start again from the old table, spreading the places.
                m_scattered = true;
                old.swap(m_index);
                decltype(old)().swap(old);  // the half-built table goes first
                Rebuild(newSize);
                return;
            }
        }
        m_index[s] = slot;
    }
}

MapStore* CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash, uint32_t slot)
{
    // A small map has neither bucket array nor look-up table; both are
    // made when it needs an entry index beyond kSmallEntries.
    if (m_buckets.empty() && m_free < 0 && m_used >= kSmallEntries) {
        MakeBuckets();
        slot = UINT32_MAX;
    }
    const bool small = m_buckets.empty();
    // At most half full keeps the runs short.
    if (!small && (static_cast<size_t>(m_count) + 1) * 2 > m_index.size()) {
        GrowIndex();
        slot = UINT32_MAX;
    }
    const uint32_t place = Place(*key, hash);
    if (!small && slot == UINT32_MAX) slot = FreeSlot(place);

    int32_t index = m_free;
    if (index >= 0) {
        m_free = Entry(index).next;
    } else {
        index = m_used;
        const size_t block = m_firstBlock ? 1 + m_moreBlocks.size() : 0;
        if (static_cast<uint32_t>(index) + (1u << m_firstBits) >= ((1u << m_firstBits) << block)) {
            std::unique_ptr<MapStore[], BlockFree> entries(
                static_cast<MapStore*>(DsIndexAllocate(sizeof(MapStore) * ((size_t{1} << m_firstBits) << block))));
            if (block == 0)
                m_firstBlock = std::move(entries);
            else
                m_moreBlocks.push_back(std::move(entries));
        }
        ++m_used;
    }
    MapStore& e = Entry(index);
    COPY_RValue(&e.key, key);
    COPY_RValue(&e.value, value);
    NoteKeyText(e);
    e.hash = hash;
    const uint32_t bucket = BucketOf(e);
    // The bucket's last entry is looked for before this one counts as live.
    e.self = -1;
    e.prev = !small || (m_smallBuckets & SmallBit(bucket)) != 0 ? BucketLast(bucket) : -1;
    m_smallBuckets |= SmallBit(bucket);
    e.next = -1;
    e.self = index;
    if (e.prev >= 0) Entry(e.prev).next = index;
    if (!m_buckets.empty()) {
        Bucket& b = m_buckets[bucket];
        if (b.first < 0) b.first = index;
        b.last = index;
    }
    if (!small) m_index[slot] = Slot{place, index};
    ++m_count;
    Remember(*key, index);
    return &e;
}

void CDS_Map::Unlink(MapStore& entry)
{
    // Out of the look-up table; the slots after it that may sit nearer
    // their home shift back, so no run gets a gap.
    if (!m_index.empty()) {
        const uint32_t mask = static_cast<uint32_t>(m_index.size()) - 1;
        uint32_t hole = Home(Place(entry.key, entry.hash));
        while (m_index[hole].entry != entry.self) hole = (hole + 1) & mask;
        for (uint32_t s = (hole + 1) & mask; m_index[s].entry >= 0; s = (s + 1) & mask) {
            const uint32_t home = Home(m_index[s].place);
            if (((s - home) & mask) >= ((s - hole) & mask)) {
                m_index[hole] = m_index[s];
                hole = s;
            }
        }
        m_index[hole].entry = -1;
    }

    if (entry.prev >= 0)
        Entry(entry.prev).next = entry.next;
    else if (!m_buckets.empty())
        m_buckets[BucketOf(entry)].first = entry.next;
    if (entry.next >= 0)
        Entry(entry.next).prev = entry.prev;
    else if (!m_buckets.empty())
        m_buckets[BucketOf(entry)].last = entry.prev;

    FREE_RValue(&entry.key);
    FREE_RValue(&entry.value);
    SET_Undefined(&entry.key);
    SET_Undefined(&entry.value);
    entry.prev = -1;
    entry.next = m_free;
    m_free = entry.self;
    entry.self = -1;
    --m_count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    uint32_t slot = UINT32_MAX;
    if (Locate(key, &slot) >= 0) return false;
    Append(key, value, DsMapKeyHash(*key), slot);
    return true;
}

bool CDS_Map::Add(const char* key, double real, const char* text)
{
    RValue k;
    QXSetString(&k, key);
    k.flags = 0;
    RValue v = RealValue(real);
    if (text != nullptr) {
        QXSetString(&v, text);
        v.flags = 0;
    }
    const bool added = Add(&k, &v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    uint32_t slot = UINT32_MAX;
    const int32_t i = Locate(key, &slot);
    if (i >= 0) {
        DsStore(&Entry(i).value, value);
        return true;
    }
    Append(key, value, DsMapKeyHash(*key), slot);
    return false;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    uint32_t slot = UINT32_MAX;
    const int32_t i = Locate(key, &slot);
    if (i >= 0) {
        MapStore& e = Entry(i);
        if (previous != nullptr) DsStore(previous, &e.value);
        DsStore(&e.key, key);
        NoteKeyText(e);
        DsStore(&e.value, value);
        return;
    }
    if (previous != nullptr) DsStore(previous, value);
    Append(key, value, DsMapKeyHash(*key), slot);
}

bool CDS_Map::Delete(const RValue* key)
{
    MapStore* e = Find(key);
    if (e == nullptr) return false;
    Unlink(*e);
    return true;
}

int32_t CDS_Map::ScanEnds(uint32_t from, uint32_t to, bool heads) const
{
    int32_t found = -1;
    uint32_t foundBucket = 0;
    for (int32_t i = 0; i < m_used; ++i) {
        const MapStore& e = Entry(i);
        if (e.self < 0 || (heads ? e.prev : e.next) >= 0) continue;
        const uint32_t b = BucketOf(e);
        if (b < from || b > to) continue;
        if (found < 0 || (heads ? b < foundBucket : b > foundBucket)) {
            found = i;
            foundBucket = b;
        }
    }
    return found;
}

int CDS_Map::SmallOrder(MapStore** out) const
{
    // Each non-empty bucket's chain starts at its one entry without prev:
    // those heads, sorted by bucket, then each chain in turn.
    int32_t heads[kSmallEntries];
    uint32_t buckets[kSmallEntries];
    int count = 0;
    for (int32_t i = 0; i < m_used; ++i) {
        const MapStore& e = Entry(i);
        if (e.self < 0 || e.prev >= 0) continue;
        const uint32_t b = BucketOf(e);
        int k = count++;
        for (; k > 0 && buckets[k - 1] > b; --k) {
            buckets[k] = buckets[k - 1];
            heads[k] = heads[k - 1];
        }
        buckets[k] = b;
        heads[k] = i;
    }
    int n = 0;
    for (int h = 0; h < count; ++h)
        for (int32_t i = heads[h]; i >= 0; i = Entry(i).next) out[n++] = &Entry(i);
    return n;
}

void CDS_Map::MakeBuckets()
{
    m_buckets.assign(static_cast<size_t>(m_bucketMask) + 1, Bucket{});
    for (int32_t i = 0; i < m_used; ++i) {
        const MapStore& e = Entry(i);
        if (e.self < 0) continue;
        Bucket& b = m_buckets[BucketOf(e)];
        if (e.prev < 0) b.first = i;
        if (e.next < 0) b.last = i;
    }
    // The look-up table, filled in iteration order: equal keys (an old
    // text form may hold some) keep their order, the first added found
    // first.
    size_t size = 16;
    while (size < (static_cast<size_t>(m_count) + 1) * 2) size <<= 1;
    m_index.assign(size, Slot{0, -1});
    m_indexShift = 32u - static_cast<uint32_t>(std::countr_zero(size));
    m_indexMask = static_cast<uint32_t>(size) - 1;
    m_scattered = false;
    ForEach([this](MapStore& e) {
        const uint32_t place = Place(e.key, e.hash);
        m_index[FreeSlot(place)] = Slot{place, e.self};
    });
}

int32_t CDS_Map::BucketFirst(uint32_t b) const
{
    return m_buckets.empty() ? ScanEnds(b, b, true) : m_buckets[b].first;
}

int32_t CDS_Map::BucketLast(uint32_t b) const
{
    return m_buckets.empty() ? ScanEnds(b, b, false) : m_buckets[b].last;
}

int32_t CDS_Map::FirstFrom(uint32_t b) const
{
    if (m_buckets.empty()) return b <= m_bucketMask ? ScanEnds(b, m_bucketMask, true) : -1;
    for (; b <= m_bucketMask; ++b)
        if (m_buckets[b].first >= 0) return m_buckets[b].first;
    return -1;
}

int32_t CDS_Map::LastBelow(uint32_t b) const
{
    if (m_buckets.empty()) return b > 0 ? ScanEnds(0, b - 1, false) : -1;
    while (b-- > 0)
        if (m_buckets[b].last >= 0) return m_buckets[b].last;
    return -1;
}

MapStore* CDS_Map::FindFirst() const
{
    const int32_t i = FirstFrom(0);
    return i >= 0 ? &Entry(i) : nullptr;
}

MapStore* CDS_Map::FindLast() const
{
    const int32_t i = LastBelow(m_bucketMask + 1);
    return i >= 0 ? &Entry(i) : nullptr;
}

MapStore* CDS_Map::NextInOrder(const MapStore* entry) const
{
    if (entry->next >= 0) return &Entry(entry->next);
    const int32_t i = FirstFrom(BucketOf(*entry) + 1);
    return i >= 0 ? &Entry(i) : nullptr;
}

MapStore* CDS_Map::PreviousInOrder(const MapStore* entry) const
{
    if (entry->prev >= 0) return &Entry(entry->prev);
    const int32_t i = LastBelow(BucketOf(*entry));
    return i >= 0 ? &Entry(i) : nullptr;
}

MapStore* CDS_Map::FindByWalk(const RValue* key) const
{
    // The first entry in iteration order whose key (marks cleared) compares
    // equal; the hash is not consulted, since numbers equal within the
    // precision have other hashes.
    const auto matches = [key](const MapStore& e) {
        RValue stored = e.key;
        stored.kind &= MASK_KIND_RVALUE;
        return QXCompareVal(*key, stored, theprec) == 0;
    };
    // A key with text compares equal only to keys of the same text (or, for
    // "", a string without text), which all share its hash: the walk meets
    // them in its bucket only, so that bucket alone is walked.
    if (KIND_RValue(key) == VALUE_STRING && key->pRefString != nullptr && key->pRefString->get() != nullptr) {
        for (int32_t i = BucketFirst(DsMapKeyHash(*key) & m_bucketMask); i >= 0; i = Entry(i).next)
            if (matches(Entry(i))) return &Entry(i);
        return nullptr;
    }
    for (MapStore* e = FindFirst(); e != nullptr; e = NextInOrder(e))
        if (matches(*e)) return e;
    return nullptr;
}

MapStore* CDS_Map::FindNext(const RValue* key) const
{
    MapStore* e = FindByWalk(key);
    return e != nullptr ? NextInOrder(e) : nullptr;
}

MapStore* CDS_Map::FindPrevious(const RValue* key) const
{
    MapStore* e = FindByWalk(key);
    return e != nullptr ? PreviousInOrder(e) : nullptr;
}

void CDS_Map::Clear()
{
    if (busy) return;
    DS_AutoMutex lock;
    busy = true;
    // Which structures go does not depend on the order: the entries as
    // they lie, without working out the iteration order.
    for (int32_t i = 0; i < m_used; ++i) {
        const MapStore& e = Entry(i);
        if (e.self >= 0) DsDestroyNested(e.value);
    }
    ReleaseAll();
    busy = false;
}

void CDS_Map::ReleaseAll()
{
    // Releasing needs no order: the entries as they lie.
    for (int32_t i = 0; i < m_used; ++i) {
        MapStore& e = Entry(i);
        if (e.self < 0) continue;
        FREE_RValue(&e.key);
        FREE_RValue(&e.value);
    }
    std::vector<Bucket>().swap(m_buckets);  // small again
    m_moreBlocks.clear();
    m_firstBlock.reset();
    m_firstBits = kFirstBlockBits;
    decltype(m_index)().swap(m_index);
    m_indexShift = 31;
    m_indexMask = 0;
    m_scattered = false;
    m_smallBuckets = 0;
    m_tag = NewTag();  // entry numbers start again: old hints must not match
    m_used = 0;
    m_free = -1;
    m_count = 0;
}

void CDS_Map::TakeContents(CDS_Map& other)
{
    // The old entries go without destroying what their marks name.
    ForEach([](MapStore& e) { e.value.kind &= ~kDsMarkBits; });
    ReleaseAll();
    std::swap(m_buckets, other.m_buckets);
    std::swap(m_bucketMask, other.m_bucketMask);
    std::swap(m_firstBlock, other.m_firstBlock);
    std::swap(m_moreBlocks, other.m_moreBlocks);
    std::swap(m_firstBits, other.m_firstBits);
    std::swap(m_used, other.m_used);
    std::swap(m_free, other.m_free);
    std::swap(m_count, other.m_count);
    std::swap(m_index, other.m_index);
    std::swap(m_indexShift, other.m_indexShift);
    std::swap(m_indexMask, other.m_indexMask);
    std::swap(m_scattered, other.m_scattered);
    std::swap(m_smallBuckets, other.m_smallBuckets);
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this || source == nullptr) return;
    CDS_Map copy(BucketCount());
    const bool wasBusy = source->busy;
    source->busy = true;  // a nested chain back to the source copies as a number
    source->ForEach([&copy](MapStore& e) {
        RValue value;
        DsCopyCell(&value, e.value);
        copy.Append(&e.key, &value, e.hash);
        FREE_RValue(&value);
    });
    source->busy = wasBusy;
    TakeContents(copy);
}

void CDS_Map::WriteToStream(CStream& stream, int depth) const
{
    stream.WriteInteger(402);
    stream.WriteInteger(Size());
    ForEach([&stream, depth](MapStore& e) {
        WriteValue(stream, e.key, depth + 1);
        WriteValue(stream, e.value, depth + 1);
    });
}

char* CDS_Map::WriteToString() const
{
    CStream stream;
    const bool wasBusy = busy;
    busy = true;  // a nested chain back to this map writes a number
    WriteToStream(stream, 0);
    busy = wasBusy;
    return DsStreamToText(stream);
}

bool CDS_Map::ReadFromStream(DsReader& reader)
{
    // Maps always read their values in the current layout.
    const int32_t header = reader.ReadI32();
    if (!reader.Failed() && header != 402 && header != 401) reader.Fail("its header is not one of this kind of structure");
    const int32_t count = reader.ReadCount(8);
    if (count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        RValue key, value;
        SET_Undefined(&key);
        SET_Undefined(&value);
        bool ok = ReadValue(key, reader, 0);
        if (ok && (key.kind & kDsMarkBits) != 0) {
            DsDestroyNested(key);
            reader.Fail("a key holds a nested structure");
            ok = false;
        }
        ok = ok && ReadValue(value, reader, 0);
        // Of two equal keys the first stays.
        uint32_t slot = UINT32_MAX;
        if (ok && Locate(&key, &slot) < 0) {
            Append(&key, &value, DsMapKeyHash(key), slot);
        } else {
            DsDestroyNested(value);
        }
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (!ok) return false;
    }
    return true;
}

namespace {

int OldDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field of the old form: [begin, end) of text. False for digits that
// are not upper-case hexadecimal, an odd count, or a real of more than 16.
bool OldField(const char* begin, const char* end, bool isText, RValue& out)
{
    const size_t digits = static_cast<size_t>(end - begin);
    if (digits % 2 != 0 || (!isText && digits > 16)) return false;
    std::string bytes;
    for (const char* p = begin; p < end; p += 2) {
        const int high = OldDigit(p[0]);
        const int low = OldDigit(p[1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    if (isText) {
        QXSetString(&out, bytes.c_str());
        out.flags = 0;
        return true;
    }
    // Most significant byte first; missing low bytes are 0.
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes.size(); ++i) bits |= uint64_t{static_cast<uint8_t>(bytes[i])} << (56 - 8 * i);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    out = RealValue(d);
    return true;
}

const char* FieldEnd(const char* p)
{
    while (*p != '\0' && *p != ',' && *p != ':') ++p;
    return p;
}

}  // namespace

bool CDS_Map::ReadOldForm(const char* text, const char** problem)
{
    const char* p = text;
    for (;;) {
        const int type = *p - '0';
        if (type < 0 || type > 3 || p[1] == '\0') {
            *problem = "an entry of the old form has no type digit";
            return false;
        }
        p += 2;  // the digit and its separator
        const char* keyEnd = FieldEnd(p);
        if (*keyEnd == '\0') {
            *problem = "an entry of the old form has no value";
            return false;
        }
        RValue key, value;
        SET_Undefined(&key);
        SET_Undefined(&value);
        const bool keyOk = OldField(p, keyEnd, (type & 1) != 0, key);
        p = keyEnd + 1;
        const char* valueEnd = FieldEnd(p);
        const bool valueOk = keyOk && OldField(p, valueEnd, (type & 2) != 0, value);
        // Appended as it stands: a repeated key gives two entries.
        if (valueOk) Append(&key, &value, DsMapKeyHash(key));
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (!valueOk) {
            *problem = "a field of the old form is not whole hexadecimal";
            return false;
        }
        p = valueEnd;
        if (*p == '\0' || p[1] == '\0') return true;
        ++p;
    }
}

bool CDS_Map::ReadFromString(const char* text, bool /*legacy*/)
{
    if (text == nullptr) return false;
    CDS_Map fresh(BucketCount());
    const char* problem = nullptr;
    bool ok;
    if (std::strlen(text) < 2) {
        problem = "it is too short";
        ok = false;
    } else if (text[1] == ':') {
        ok = fresh.ReadOldForm(text, &problem);
    } else {
        CStream stream;
        DsTextToStream(text, stream);
        DsReader reader(stream);
        ok = fresh.ReadFromStream(reader);
        problem = reader.Problem();
    }
    if (!ok) {
        DsReportRefused("map", problem);
        return false;
    }
    Clear();
    TakeContents(fresh);
    return true;
}

void CDS_Map::Mark4GC(unsigned* bitmap, int count) const
{
    ForEach([bitmap, count](const MapStore& entry) {
        RVALUE_GC(&entry.key, bitmap, count);
        RVALUE_GC(&entry.value, bitmap, count);
    });
}

void CDS_Map::Add4GC(CGCGeneration* gen) const
{
    ForEach([gen](const MapStore& entry) {
        RVALUE_GC_ADDROOT(&entry.key, gen);
        RVALUE_GC_ADDROOT(&entry.value, gen);
    });
}
