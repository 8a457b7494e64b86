#pragma once
// Hash<T>: the engine's chained hash table of records keyed by unsigned
// 32-bit integers. The bucket count is a power of two fixed when
// the table is made; a key's bucket is key AND mask. Each bucket is a doubly
// linked list of nodes {prev, next, key, T*} taken from the memory manager;
// new nodes go at the end of their bucket. The table does not look at the
// records except to dispose of them by an eDeleteType.
#include <cstddef>
#include <cstdint>

#include "value/delete_type.h"
#include "value/memory_manager.h"

template <typename T>
struct HashNode {
    HashNode* m_pPrev;
    HashNode* m_pNext;
    uint32_t m_ID;
    T* m_pObj;
};

template <typename T>
struct HashLink {
    HashNode<T>* m_pFirst;
    HashNode<T>* m_pLast;
};

template <typename T>
class Hash {
public:
    using Node = HashNode<T>;

    // `buckets` should be a power of two (256 by default, as ds_map's table;
    // the instance-id table uses 512). A count that is not is rounded up.
    explicit Hash(int32_t buckets = 256) {
        int32_t n = 1;
        while (n < buckets && n < (1 << 30)) n <<= 1;
        m_pHashingTable = static_cast<HashLink<T>*>(
            MemoryManager::Alloc(sizeof(HashLink<T>) * static_cast<size_t>(n), __FILE__, __LINE__, true));
        m_HashingMask = n - 1;
        m_Count = 0;
    }

    // Disposes of every record still held with kind 1 (destructor and general
    // delete), then releases the
    // buckets. A table whose records are owned elsewhere, or were made in
    // memory-manager blocks, must be cleared with the right kind first.
    ~Hash() {
        Clear(eDelete_Delete);
        MemoryManager::Free(m_pHashingTable);
        m_pHashingTable = nullptr;
    }

    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Appends a node (key, value) at the end of the key's bucket and returns
    // it. An existing node with the same key is not replaced; Find keeps
    // answering the earlier one.
    Node* Insert(uint32_t key, T* value) {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        node->m_ID = key;
        node->m_pObj = value;
        HashLink<T>& b = m_pHashingTable[key & static_cast<uint32_t>(m_HashingMask)];
        node->m_pPrev = b.m_pLast;
        node->m_pNext = nullptr;
        if (b.m_pLast != nullptr)
            b.m_pLast->m_pNext = node;
        else
            b.m_pFirst = node;
        b.m_pLast = node;
        ++m_Count;
        return node;
    }

    // The first node of `key` in its bucket, or null.
    Node* FindNode(uint32_t key) const {
        for (Node* n = m_pHashingTable[key & static_cast<uint32_t>(m_HashingMask)].m_pFirst; n != nullptr;
             n = n->m_pNext) {
            if (n->m_ID == key) return n;
        }
        return nullptr;
    }

    // The record of `key`, or null when the key is absent (or its record is null).
    T* Find(uint32_t key) const {
        Node* n = FindNode(key);
        return n != nullptr ? n->m_pObj : nullptr;
    }

    // Unlinks the first node of `key`, disposes of its record by `kind` and
    // releases the node; false when the key is absent.
    bool Delete(uint32_t key, eDeleteType kind) {
        Node* n = FindNode(key);
        if (n == nullptr) return false;
        Unlink(n);
        T* obj = n->m_pObj;
        MemoryManager::Free(n);
        --m_Count;
        DisposeByDeleteType(obj, kind);
        return true;
    }

    // Empties every bucket, from the highest index down to 0 (each from its
    // first node to its last), disposing of each record by `kind`.
    void Clear(eDeleteType kind) {
        if (m_pHashingTable == nullptr) return;
        for (int32_t i = m_HashingMask; i >= 0; --i) {
            HashLink<T>& b = m_pHashingTable[i];
            Node* n = b.m_pFirst;
            b.m_pFirst = nullptr;
            b.m_pLast = nullptr;
            while (n != nullptr) {
                Node* next = n->m_pNext;
                T* obj = n->m_pObj;
                MemoryManager::Free(n);
                --m_Count;
                DisposeByDeleteType(obj, kind);
                n = next;
            }
        }
        m_Count = 0;
    }

    int32_t Count() const { return m_Count; }
    int32_t BucketCount() const { return m_HashingMask + 1; }

    // First node of bucket `index` (0 .. BucketCount()-1); follow m_pNext.
    Node* BucketFirst(int32_t index) const { return m_pHashingTable[index].m_pFirst; }

    // Calls fn(key, T*) for every node: buckets from 0 up, each from first to
    // last. fn may not insert, but it may Delete the node it was given.
    template <typename Fn>
    void ForEach(Fn&& fn) const {
        for (int32_t i = 0; i <= m_HashingMask; ++i) {
            for (Node* n = m_pHashingTable[i].m_pFirst; n != nullptr;) {
                Node* next = n->m_pNext;
                fn(n->m_ID, n->m_pObj);
                n = next;
            }
        }
    }

    // Fields, named after the original's.
    HashLink<T>* m_pHashingTable;  // bucket-count pairs {first, last}
    int32_t m_HashingMask;         // bucket count - 1
    int32_t m_Count;               // number of nodes

private:
    void Unlink(Node* n) {
        HashLink<T>& b = m_pHashingTable[n->m_ID & static_cast<uint32_t>(m_HashingMask)];
        if (n->m_pPrev != nullptr)
            n->m_pPrev->m_pNext = n->m_pNext;
        else
            b.m_pFirst = n->m_pNext;
        if (n->m_pNext != nullptr)
            n->m_pNext->m_pPrev = n->m_pPrev;
        else
            b.m_pLast = n->m_pPrev;
    }
};
