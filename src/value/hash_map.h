#pragma once
// CHashMap<K, V, N>: the engine's open-addressing hash map.
//
// Robin Hood linear probing with backward-shift deletion. Entries live inline
// in one zeroed block of 2^N slots from the memory manager, each slot
// {key, stored hash, value}; a stored hash of 0 marks an empty slot. The map
// doubles before an insertion that finds more entries than 60 % of the slots.
//
// K and V must be trivially copyable (integers, pointers, texts as
// `const char*`): the block is raw zeroed memory and entries move by copy.
// A text-keyed map does not own or copy its key texts; they must outlive
// their entries.
//
// Two faults of the original are mended here:
//  - Delete compares the key (CHashMapCompareKeys) as well as the stored
//    hash, so it never removes a different key that shares the hash.
//  - A computed hash whose low 31 bits are 0 (integer keys -1 and
//    2147483647, the pointer at address -1) is stored as 1 instead, so it
//    no longer looks like an empty slot; every key can be stored, found and
//    deleted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "value/memory_manager.h"
#include "value/murmur_hash.h"

// ---------------------------------------------------------------------------
// Key hashing and comparison. Overload both for a new key type.

// Integer (and enumeration) keys: key + 1, in unsigned arithmetic.
template <typename K>
    requires(std::is_integral_v<K> || std::is_enum_v<K>)
inline uint32_t CHashMapCalculateHash(K key) {
    return static_cast<uint32_t>(static_cast<uint64_t>(key)) + 1u;
}

// Pointer keys: the address + 1 (its low 32 bits).
template <typename T>
inline uint32_t CHashMapCalculateHash(T* key) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) + 1u);
}

// Text keys: MurmurHash3 x86_32, seed 0, over the bytes before the zero.
inline uint32_t CHashMapCalculateHash(const char* key) { return MurmurHash3_x86_32_Text(key, 0); }
inline uint32_t CHashMapCalculateHash(char* key) { return MurmurHash3_x86_32_Text(key, 0); }

// Texts compare by content, everything else by value.
template <typename K>
inline bool CHashMapCompareKeys(const K& a, const K& b) {
    return a == b;
}
inline bool CHashMapCompareKeys(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }
inline bool CHashMapCompareKeys(char* a, char* b) { return a == b || std::strcmp(a, b) == 0; }

// ---------------------------------------------------------------------------

template <typename K, typename V, int N>
class CHashMap {
    static_assert(N >= 0 && N <= 30, "CHashMap size exponent out of range");
    static_assert(std::is_trivially_copyable_v<K>, "CHashMap keys must be trivially copyable");
    static_assert(std::is_trivially_copyable_v<V>, "CHashMap values must be trivially copyable");

public:
    // The hash sits between key and value: a 4-byte key and a pointer then
    // fill 16 bytes, not 24, so an object's property map of 16 slots is
    // still one of the memory manager's bucket items.
    struct Element {
        K m_key;
        uint32_t m_hash;  // stored hash; 0 = empty slot
        V m_value;
    };

    CHashMap() {
        m_curSize = 1 << N;
        m_curMask = m_curSize - 1;
        m_numUsed = 0;
        m_growThreshold = ThresholdFor(m_curSize);
        m_elements = AllocBlock(m_curSize);
    }

    ~CHashMap() {
        if (m_elements != nullptr) MemoryManager::Free(m_elements);
        m_elements = nullptr;
    }

    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // A map made on its own (an object's property map) is a bucket item of
    // the memory manager too: one per parsed JSON object would otherwise go
    // through the general allocator.
    static void* operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
    static void operator delete(void* map) { MemoryManager::Free(map); }

    // The stored hash of a key: the computed hash's low 31 bits, with 0
    // (the empty mark) replaced by 1.
    static uint32_t StoredHash(const K& key) {
        uint32_t h = CHashMapCalculateHash(key) & 0x7FFFFFFFu;
        return h != 0 ? h : 1u;
    }

    // Adds (key, value), or replaces the value of the entry that holds the
    // same key. For text keys "the same key" on insertion means the same
    // pointer: another buffer holding equal text makes a second entry.
    void Insert(K key, V value) {
        if (m_numUsed > m_growThreshold) Grow();
        InsertNoGrow(key, value, StoredHash(key));
    }

    // The entry of `key`, or null. For texts, the first entry on the probe
    // path whose text equals the key's.
    Element* FindElement(const K& key) const {
        const uint32_t h = StoredHash(key);
        int32_t slot = static_cast<int32_t>(h) & m_curMask;
        int32_t d = -1;
        for (;;) {
            Element& e = m_elements[slot];
            if (e.m_hash == 0) return nullptr;
            if (e.m_hash == h && CHashMapCompareKeys(e.m_key, key)) return &e;
            ++d;
            if (Displacement(slot, e.m_hash) < d) return nullptr;
            slot = (slot + 1) & m_curMask;
        }
    }

    // Pointer to the value stored under `key`, or null when absent. The
    // pointer is valid until the next Insert or Delete.
    V* Find(const K& key) const {
        Element* e = FindElement(key);
        return e != nullptr ? &e->m_value : nullptr;
    }

    // Copies the value of `key` into *out; false (and *out untouched) when absent.
    bool FindValue(const K& key, V* out) const {
        Element* e = FindElement(key);
        if (e == nullptr) return false;
        *out = e->m_value;
        return true;
    }

    bool Contains(const K& key) const { return FindElement(key) != nullptr; }

    // Removes the entry of `key` (the first on its probe path with the same
    // stored hash and an equal key); false when there is none.
    bool Delete(const K& key) {
        const uint32_t h = StoredHash(key);
        int32_t slot = static_cast<int32_t>(h) & m_curMask;
        int32_t d = -1;
        for (;;) {
            Element& e = m_elements[slot];
            if (e.m_hash == 0) return false;
            if (e.m_hash == h && CHashMapCompareKeys(e.m_key, key)) break;
            ++d;
            if (Displacement(slot, e.m_hash) < d) return false;
            slot = (slot + 1) & m_curMask;
        }
        // Backward shift: pull each following displaced entry back one slot.
        for (;;) {
            const int32_t next = (slot + 1) & m_curMask;
            const Element& n = m_elements[next];
            if (n.m_hash == 0 || Displacement(next, n.m_hash) == 0) break;
            m_elements[slot] = n;
            slot = next;
        }
        m_elements[slot].m_hash = 0;
        --m_numUsed;
        return true;
    }

    // Doubles the slot block and inserts every entry again in slot order.
    void Grow() {
        Element* old = m_elements;
        const int32_t oldSize = m_curSize;
        m_curSize = oldSize * 2;
        m_curMask = m_curSize - 1;
        m_elements = AllocBlock(m_curSize);
        m_numUsed = 0;
        m_growThreshold = ThresholdFor(m_curSize);
        for (int32_t i = 0; i < oldSize; ++i) {
            if (old[i].m_hash != 0) InsertNoGrow(old[i].m_key, old[i].m_value, old[i].m_hash);
        }
        MemoryManager::Free(old);
        m_growThreshold = ThresholdFor(m_curSize);
    }

    int32_t Count() const { return m_numUsed; }
    int32_t Capacity() const { return m_curSize; }
    int32_t GrowThreshold() const { return m_growThreshold; }

    // The slot block, for callers that walk it themselves (Capacity() slots;
    // a slot is occupied when its m_hash is not 0).
    Element* Elements() const { return m_elements; }

    // Calls fn(key, value&) for every entry, in slot order. The map must not
    // be changed by fn.
    template <typename Fn>
    void ForEach(Fn&& fn) const {
        for (int32_t i = 0; i < m_curSize; ++i) {
            Element& e = m_elements[i];
            if (e.m_hash != 0) fn(static_cast<const K&>(e.m_key), e.m_value);
        }
    }

    // Iteration over occupied slots: `for (auto& e : map)` gives Element&.
    class iterator {
    public:
        iterator(Element* p, Element* end) : m_p(p), m_end(end) { Skip(); }
        Element& operator*() const { return *m_p; }
        Element* operator->() const { return m_p; }
        iterator& operator++() {
            ++m_p;
            Skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        void Skip() {
            while (m_p != m_end && m_p->m_hash == 0) ++m_p;
        }
        Element* m_p;
        Element* m_end;
    };
    iterator begin() const { return iterator(m_elements, m_elements + m_curSize); }
    iterator end() const { return iterator(m_elements + m_curSize, m_elements + m_curSize); }

    // Fields.
    int32_t m_curSize;        // capacity, a power of two
    int32_t m_numUsed;        // number of entries
    int32_t m_curMask;        // capacity - 1
    int32_t m_growThreshold;  // capacity * 0.6f, truncated
    Element* m_elements;      // capacity slots

private:
    static int32_t ThresholdFor(int32_t size) { return static_cast<int32_t>(static_cast<float>(size) * 0.6f); }

    static Element* AllocBlock(int32_t size) {
        return static_cast<Element*>(
            MemoryManager::Alloc(sizeof(Element) * static_cast<size_t>(size), __FILE__, __LINE__, true));
    }

    // Distance of the resident with stored hash `hash` at `slot` from its home slot.
    int32_t Displacement(int32_t slot, uint32_t hash) const {
        return (slot + m_curSize - (static_cast<int32_t>(hash) & m_curMask)) & m_curMask;
    }

    // Robin Hood insertion, without the grow check.
    void InsertNoGrow(K key, V value, uint32_t h) {
        ++m_numUsed;
        int32_t slot = static_cast<int32_t>(h) & m_curMask;
        int32_t d = 0;
        for (;;) {
            Element& r = m_elements[slot];
            if (r.m_hash == 0) break;
            const int32_t e = Displacement(slot, r.m_hash);
            if (e < d) {
                // Robin Hood: the resident is nearer home; it travels on.
                K tk = r.m_key;
                V tv = r.m_value;
                uint32_t th = r.m_hash;
                r.m_key = key;
                r.m_value = value;
                r.m_hash = h;
                key = tk;
                value = tv;
                h = th;
                d = e;
            } else if (r.m_hash == h && e == d && r.m_key == key) {
                // The same key (for texts: the same pointer): replace in place.
                r.m_value = value;
                --m_numUsed;
                return;
            }
            slot = (slot + 1) & m_curMask;
            ++d;
        }
        Element& r = m_elements[slot];
        r.m_key = key;
        r.m_value = value;
        r.m_hash = h;
    }
};
