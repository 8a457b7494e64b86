#pragma once
// CDS_Map, the ds_map: a dictionary from any value to any value.
//
// Entries are kept in a fixed number of buckets (256 unless the creator
// asks for another count); a key's hash is the CRC-32 register of its text,
// payload or number, and the bucket is the hash AND the mask. Iteration
// (writing, copying, find_first/next/previous/last) runs over the buckets
// from 0 up and, within a bucket, in insertion order. The bucket count never
// changes, so a large map has long chains; look-ups in a map past its
// first few entries therefore go through a second table (open addressing, linear probing) that holds each entry's
// place (its hash, or for a number a one-to-one function of its hash that
// follows the number's own bits, so neighbouring numbers get neighbouring
// places) and index, grows with the map and keeps every look-up at a
// constant cost without changing the iteration order. A text key's string
// record also remembers where its entry is, so a text used again as a key
// skips the hash and the table; a key that is another record of the text
// (read from a file, built anew) is compared with the length and first
// bytes its entry keeps, so a look-up reads one slot and one entry.
//
// The entries themselves live in a few pooled blocks, each twice the size
// of the one before, and are linked into their bucket by 32-bit indices; a
// removed entry's place is reused by the next one added. An entry never
// moves, so a MapStore pointer stays valid until its entry is removed.
//
// Keys are equal when their hashes are the same and they compare equal
// within the ds precision, so the int32 5, the int64 5 and the real 5.0 are
// one key. A value may carry a nested-structure mark (ds_values.h): the map
// owns that structure and destroys it when cleared or destroyed.
//
// Callers hold DsMutex() around every operation; Clear takes it itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/ds_values.h"
#include "value/memory_manager.h"  // WriteToString's text is freed with MemoryManager::Free

class CStream;
class CGCGeneration;

// Storage for a large map's look-up table: in blocks aligned to 2 MB, with
// the kernel asked for huge pages, since every look-up reads one slot
// anywhere in the table and small pages then miss the address cache too.
// Blocks of up to 16 cache lines (a small map's entries) come from slabs
// of their size instead. Any thread; every block is cache-line aligned.
void* DsIndexAllocate(size_t bytes);
void DsIndexFree(void* block) noexcept;

template <typename T>
struct DsIndexAllocator {
    using value_type = T;
    DsIndexAllocator() = default;
    template <typename U>
    DsIndexAllocator(const DsIndexAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(DsIndexAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { DsIndexFree(p); }
    template <typename U>
    bool operator==(const DsIndexAllocator<U>&) const noexcept { return true; }
};

// An entry: the key, the value right after it, and its place in the map.
// The map owns and releases key and value. One entry fills one cache line
// (the blocks are aligned to it), so a look-up that reaches an entry reads
// one line.
struct alignas(64) MapStore {
    RValue key;
    RValue value;
    uint32_t hash;  // DsMapKeyHash(key) when the key was stored
    int32_t next;   // the following entry of its bucket (or free entry), or -1
    int32_t prev;   // the entry before it in its bucket, or -1
    int32_t self;   // its own index; -1 while the entry is free
    // A text key's length and first bytes, so that a look-up with another
    // record of a text compares here, without reading the stored record and
    // its text (for a short text not at all); kNoKeyText for any other key.
    static constexpr uint32_t kNoKeyText = UINT32_MAX;
    static constexpr size_t kKeyHead = 12;
    uint32_t keyLength;
    char keyHead[kKeyHead];
};
static_assert(sizeof(MapStore) == 64);

// The hash of a key (see above): strings by their text, references by their
// 8 payload bytes, undefined 0, every other kind as a double.
uint32_t DsMapKeyHash(const RValue& key);

class CDS_Map {
public:
    static constexpr int kDefaultBuckets = 256;

    CDS_Map() : CDS_Map(kDefaultBuckets) {}
    // A bucket count that is not a power of two is rounded up; callers
    // check the range (1 to 65536).
    explicit CDS_Map(int buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;
    // The map records come from the small blocks' slabs too: a decoded
    // document makes one a JSON object.
    static void* operator new(size_t bytes) { return DsIndexAllocate(bytes); }
    static void operator delete(void* block) noexcept { DsIndexFree(block); }

    MapStore* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // False and no change when the key exists; else appends copies.
    bool Add(const RValue* key, const RValue* value);
    // A text key with the text value when given, else the real.
    bool Add(const char* key, double real, const char* text);
    // True when the key existed (its value replaced); else adds the pair.
    bool Replace(const RValue* key, const RValue* value);
    // Adds or overwrites (the key too). previous, when given, takes a copy
    // of the old value, or of the new one when the key was absent.
    void Set(const RValue* key, const RValue* value, RValue* previous);
    // Removes the entry; a nested structure its value names is not destroyed.
    bool Delete(const RValue* key);
    // Sizes the first entry block for n entries (never beyond its usual
    // size) while the map has none: a caller that knows how many keys come
    // (a decoded object) spares a small map the rest of the block.
    void ExpectEntries(int n);
    bool Empty() const { return Size() == 0; }
    int Size() const { return m_count; }
    int BucketCount() const { return static_cast<int>(m_bucketMask) + 1; }

    // Iteration order; null at either end or for a missing key.
    MapStore* FindFirst() const;
    MapStore* FindLast() const;
    MapStore* FindNext(const RValue* key) const;
    MapStore* FindPrevious(const RValue* key) const;
    // Calls fn(MapStore&) for every entry in iteration order; fn must not
    // add or remove entries.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        if (m_buckets.empty() && m_used <= kSmallEntries) {
            // A small map finds each bucket's end by scanning its entries:
            // the order is worked out once rather than entry by entry.
            MapStore* order[kSmallEntries];
            const int n = SmallOrder(order);
            for (int k = 0; k < n; ++k) fn(*order[k]);
            return;
        }
        for (MapStore* e = FindFirst(); e != nullptr; e = NextInOrder(e)) fn(*e);
    }

    // Destroys the nested structures, releases every entry; the buckets stay.
    void Clear();
    // Becomes a copy of source (in this map's bucket count). Nested
    // structures are copied too, so each map owns its own; this map's old
    // nested structures are left alone.
    void Assign(const CDS_Map* source);

    // Text form: header 402 (401 also read), count, then key and value of
    // every entry in iteration order; or the old form "T:key:value,...".
    // A refused text leaves the map unchanged and writes one line why.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    void WriteToStream(CStream& stream, int depth) const;
    // Reads a header and body into this map, which must be empty.
    bool ReadFromStream(DsReader& reader);

    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;
    mutable bool busy = false;

private:
    struct Bucket {
        int32_t first = -1;
        int32_t last = -1;
    };
    // A look-up slot: the entry's place (below), so that a miss or another
    // key seldom reads the entry, and its index (-1: empty).
    struct Slot {
        uint32_t place;
        int32_t entry;
    };

    MapStore& Entry(int32_t index) const;
    // A key's place: for a number, a one-to-one function of its hash that
    // keeps neighbouring numbers close; for any other key, its hash.
    static uint32_t Place(const RValue& key, uint32_t hash);
    // The same, from the key alone; for a number without its CRC.
    static uint32_t PlaceOf(const RValue& key);
    // The first slot to try. The table first keeps places in their order:
    // a place goes to the slot of the same number, shifted by an amount
    // that depends only on the place's bits above the table size, so a walk
    // through neighbouring numbers (see Place) reads the table forward,
    // which the processor fetches ahead. When a search has to step over
    // kLongRun taken slots (places piled up: dense numbers of several
    // powers of two, say) the table is rebuilt scattered, until it next
    // grows: runs of eight places, one cache line, spread over the table.
    static constexpr uint32_t kLongRun = 48;
    uint32_t Home(uint32_t place) const
    {
        if (m_scattered)
            return (((((place >> 3) * 0x9E3779B9u) >> m_indexShift) & ~7u) | (place & 7u)) & m_indexMask;
        const uint32_t above = static_cast<uint32_t>(uint64_t{place} >> (32 - m_indexShift));
        return (place + ((above * 0x9E3779B9u) >> m_indexShift)) & m_indexMask;
    }
    // Notes a newly stored key's text in its entry (keyLength, keyHead).
    static void NoteKeyText(MapStore& entry);
    // The index of the first entry whose key equals key, or -1; *empty, when
    // given, gets the empty slot where the search ended.
    int32_t Lookup(const RValue* key, uint32_t place, uint32_t* empty) const;
    // A text key's record remembers its entry here (RefString::hint): this
    // map's tag and the entry's index. Hinted gives that entry when it is
    // still this record's, else -1; Remember writes the hint.
    int32_t Hinted(const RValue& key) const;
    void Remember(const RValue& key, int32_t index) const;
    // Lookup through the hint first; a found text key's hint is refreshed.
    int32_t Locate(const RValue* key, uint32_t* empty) const;
    // A new entry holding copies of key and value, appended without looking
    // for its key first; `slot`, when not UINT32_MAX, is the empty look-up
    // slot a search for the key ended on.
    MapStore* Append(const RValue* key, const RValue* value, uint32_t hash, uint32_t slot = UINT32_MAX);
    void GrowIndex();
    // The table rebuilt at newSize slots (the same size: scattered now).
    void Rebuild(size_t newSize) const;
    void Scatter() const;
    // The first empty slot from place's home on.
    uint32_t FreeSlot(uint32_t place) const;
    void Unlink(MapStore& entry);
    uint32_t BucketOf(const MapStore& entry) const { return entry.hash & m_bucketMask; }
    // The first entry of bucket b, the last entry of bucket b, the first
    // entry of the first non-empty bucket from b up, and the last entry of
    // the last non-empty bucket below b; -1 when there is none.
    int32_t BucketFirst(uint32_t b) const;
    int32_t BucketLast(uint32_t b) const;
    int32_t FirstFrom(uint32_t b) const;
    int32_t LastBelow(uint32_t b) const;
    // A small map's bucket ends, found among its entries: the first (heads)
    // or last (tails) entry of the lowest (heads) or highest (tails)
    // non-empty bucket within [from, to].
    int32_t ScanEnds(uint32_t from, uint32_t to, bool heads) const;
    // A small map's entries in iteration order, into out (room for
    // kSmallEntries); gives their number.
    int SmallOrder(MapStore** out) const;
    // Makes the bucket array from the entries' chains, and the look-up
    // table: the map is no longer small.
    void MakeBuckets();
    MapStore* NextInOrder(const MapStore* entry) const;
    MapStore* PreviousInOrder(const MapStore* entry) const;
    // The first entry whose key compares equal, walking in iteration order.
    MapStore* FindByWalk(const RValue* key) const;
    bool ReadOldForm(const char* text, const char** problem);
    // Releases every key and value (no nested structure is destroyed) and
    // the storage; the buckets stay, empty.
    void ReleaseAll();
    void TakeContents(CDS_Map& other);

    // The ends of each bucket's chain; empty while the map has handed out
    // at most kSmallEntries entry indices. A map is usually small (a decoded
    // JSON document makes one per object), and then the few entries are
    // scanned for the ends instead (a chain's first entry has no prev, its
    // last no next) and a look-up walks its key's chain, without the
    // look-up table. The iteration order is the same either way.
    static constexpr int32_t kSmallEntries = 16;
    std::vector<Bucket> m_buckets;
    uint32_t m_bucketMask;  // the bucket count - 1
    // A small map's buckets that may hold entries: bit (bucket mod 32) is
    // set when an entry is added and left set when it goes. A clear bit
    // means an empty bucket, so adding a key of a new bucket or missing one
    // scans nothing.
    uint32_t m_smallBuckets = 0;
    static uint32_t SmallBit(uint32_t bucket) { return 1u << (bucket & 31u); }
    // Entry blocks: block k holds (1 << m_firstBits) << k entries. The
    // first block is small enough for a small map's few entries to cost
    // little; ExpectEntries makes it smaller still.
    static constexpr int kFirstBlockBits = 3;
    // Entry blocks come from the index's allocator too: large ones sit on
    // huge pages, so a find's visit to its entry costs no page-table walk.
    struct BlockFree {
        void operator()(MapStore* block) const noexcept { DsIndexFree(block); }
    };
    // Block 0 here, block k at m_moreBlocks[k - 1]: most maps keep one
    // block, and then no list of blocks is allocated at all.
    std::unique_ptr<MapStore[], BlockFree> m_firstBlock;
    std::vector<std::unique_ptr<MapStore[], BlockFree>> m_moreBlocks;
    int32_t m_used = 0;   // entry indices handed out so far
    int32_t m_free = -1;  // first removed entry to reuse, chained by next
    int32_t m_count = 0;
    // The look-up table changes its layout inside searches (see Home); it
    // is never part of what the map holds.
    mutable std::vector<Slot, DsIndexAllocator<Slot>> m_index;  // empty (small), or a power of two at most half full
    mutable uint32_t m_indexShift = 31;  // 32 - log2 of the table size (31 while it is empty)
    mutable uint32_t m_indexMask = 0;    // the table size - 1
    mutable bool m_scattered = false;
    uint8_t m_firstBits = kFirstBlockBits;  // see the entry blocks above
    // Names this map and its entry numbering in hints; renewed whenever the
    // entries are released, so no hint outlives the entry it names.
    uint32_t m_tag;
};
