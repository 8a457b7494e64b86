#pragma once
// CDS_Map, the ds_map: a dictionary from any value to any value.
//
// Entries live in the engine's chained hash table (Hash<MapStore>, 256
// buckets unless the creator asks for another count); a key's hash is the
// CRC-32 register of its text, payload or number, and the bucket is the
// hash AND the mask. Iteration (writing, copying, find_first/next/previous/
// last) runs over the buckets from 0 up and, within a bucket, in insertion
// order. The bucket count never changes, so a large map has long chains;
// look-ups therefore go through a second table from hash to entry (the
// engine's open-addressing map), which grows with the map and keeps every
// look-up at a constant cost without changing the iteration order.
//
// Keys are equal when their hashes are the same and they compare equal
// within the ds precision, so the int32 5, the int64 5 and the real 5.0 are
// one key. A value may carry a nested-structure mark (ds_values.h): the map
// owns that structure and destroys it when cleared or destroyed.
//
// Callers hold DsMutex() around every operation; Clear takes it itself.
#include <cstdint>
#include <memory>

#include "data/ds_values.h"
#include "value/hash_map.h"
#include "value/hash_table.h"

class CStream;

// An entry: the key, the value right after it, and the links of the look-up
// table. Releases key and value when destroyed.
struct MapStore {
    RValue key;
    RValue value;
    MapStore* sameHash = nullptr;         // next entry whose key has the same hash
    HashNode<MapStore>* node = nullptr;  // its node in the bucket chains

    MapStore(const RValue* k, const RValue* v);
    ~MapStore();
    MapStore(const MapStore&) = delete;
    MapStore& operator=(const MapStore&) = delete;
};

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
    bool Empty() const { return Size() == 0; }
    int Size() const { return m_hash->Count(); }
    int BucketCount() const { return m_hash->BucketCount(); }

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

    mutable bool busy = false;

private:
    using Index = CHashMap<uint32_t, MapStore*, 4>;

    MapStore* FindHashed(const RValue* key, uint32_t hash) const;
    // Appends an entry without looking for its key first.
    void Append(MapStore* entry, uint32_t hash);
    void Unlink(MapStore* entry);
    MapStore* NextInOrder(const MapStore* entry) const;
    MapStore* PreviousInOrder(const MapStore* entry) const;
    // The first entry whose key compares equal, walking in iteration order.
    MapStore* FindByWalk(const RValue* key) const;
    bool ReadOldForm(const char* text, const char** problem);
    void TakeContents(CDS_Map& other);

    std::unique_ptr<Hash<MapStore>> m_hash;
    std::unique_ptr<Index> m_index;  // hash -> first entry with that hash
};
