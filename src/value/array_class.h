#pragma once
// The engine's growable arrays. Each is {count, item block}; the block comes
// from the memory manager and is resized exactly to the requested length,
// except cARRAY_OF_POINTERS, which grows by its step (by half its size when
// that is more, so that adding n items costs O(n)). New places read as null.
//
//   cARRAY_CLASS<T*>           owns the objects it points to (deletes them)
//   cARRAY_CLASS_NO_DELETE<T*> same layout, owns nothing
//   cARRAY_STRUCTURE<T>        plain values (trivially copyable)
//   cARRAY_MEMORY<T*>          owns memory-manager blocks (frees them)
//   cARRAY_OF_POINTERS<T>      loose pointers; a null item is a free place
//
// Mended against the original: a shrink of cARRAY_CLASS deletes the objects
// it cuts off (the original leaked them), and cARRAY_MEMORY likewise frees the
// blocks it cuts off; cARRAY_CLASS no longer reads a deleted object's first
// word looking for the 0xFEEEFEEE freed-memory fill (nothing here fills freed
// blocks, and the read itself touches freed memory). cARRAY_OF_POINTERS with
// a grow step of 0 doubles (at least to 1) instead of writing past its block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "value/memory_manager.h"

namespace array_detail {

// Resizes a memory-manager block of `oldCount` items of `itemSize` bytes to
// `newCount` items (newCount > 0), zeroing the new places.
inline void* ResizeBlock(void* block, size_t itemSize, int32_t oldCount, int32_t newCount) {
    const size_t bytes = itemSize * static_cast<size_t>(newCount);
    void* p = block != nullptr ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__, true)
                               : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
    if (newCount > oldCount) {
        std::memset(static_cast<char*>(p) + itemSize * static_cast<size_t>(oldCount), 0,
                    itemSize * static_cast<size_t>(newCount - oldCount));
    }
    return p;
}

}  // namespace array_detail

// ---------------------------------------------------------------------------

namespace array_detail {

// The layout and behaviour that cARRAY_CLASS and cARRAY_CLASS_NO_DELETE
// share; kOwnsItems says whether items cut off by a shrink are deleted.
template <typename T, bool kOwnsItems>
class PointerArray {
public:
    PointerArray() = default;
    ~PointerArray() { setLength(0); }
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    // n == count: nothing. n > 0: items from n on are deleted when owned
    // (mended), the block is resized to n, new places are null. n <= 0:
    // owned items are deleted, the block released, count 0. Each place is
    // nulled before its object is deleted, so a destructor that looks at the
    // array sees no dangling pointer.
    void setLength(int32_t n) {
        if (n < 0) n = 0;
        if (n == m_count) return;
        if constexpr (kOwnsItems) {
            if (n < m_count) DeleteRange(n, m_count);
        }
        if (n != 0) {
            m_pItems = static_cast<T**>(ResizeBlock(m_pItems, sizeof(T*), m_count, n));
            m_count = n;
        } else {
            if (m_pItems != nullptr) MemoryManager::Free(m_pItems);
            m_pItems = nullptr;
            m_count = 0;
        }
    }

    int32_t GetLength() const { return m_count; }
    int32_t Count() const { return m_count; }
    T*& operator[](int32_t i) { return m_pItems[i]; }
    T* operator[](int32_t i) const { return m_pItems[i]; }
    T* Get(int32_t i) const { return (i >= 0 && i < m_count) ? m_pItems[i] : nullptr; }

    int32_t m_count = 0;
    T** m_pItems = nullptr;

private:
    void DeleteRange(int32_t from, int32_t to) {
        for (int32_t i = from; i < to && i < m_count; ++i) {
            T* p = m_pItems[i];
            if (p != nullptr) {
                m_pItems[i] = nullptr;
                delete p;
            }
        }
    }
};

}  // namespace array_detail

template <typename T>
class cARRAY_CLASS;

// Array of owned objects. Deleting goes through `delete`, so a polymorphic T
// needs a virtual destructor.
template <typename T>
class cARRAY_CLASS<T*> : public array_detail::PointerArray<T, true> {
public:
    // Stores p at i (no effect outside the array); the previous item is not deleted.
    void Set(int32_t i, T* p) {
        if (i >= 0 && i < this->m_count) this->m_pItems[i] = p;
    }
};

template <typename T>
class cARRAY_CLASS_NO_DELETE;

// The same array owning nothing.
template <typename T>
class cARRAY_CLASS_NO_DELETE<T*> : public array_detail::PointerArray<T, false> {};

// ---------------------------------------------------------------------------

template <typename T>
class cARRAY_STRUCTURE {
    static_assert(std::is_trivially_copyable_v<T>, "cARRAY_STRUCTURE holds plain values");

public:
    cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { setLength(0); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    // Resizes to n values (new ones zeroed); n <= 0 releases the block.
    void setLength(int32_t n) {
        if (n < 0) n = 0;
        if (n == m_count) return;
        if (n != 0) {
            m_pItems = static_cast<T*>(array_detail::ResizeBlock(m_pItems, sizeof(T), m_count, n));
            m_count = n;
        } else {
            if (m_pItems != nullptr) MemoryManager::Free(m_pItems);
            m_pItems = nullptr;
            m_count = 0;
        }
    }

    int32_t GetLength() const { return m_count; }
    int32_t Count() const { return m_count; }
    T& operator[](int32_t i) { return m_pItems[i]; }
    const T& operator[](int32_t i) const { return m_pItems[i]; }

    int32_t m_count = 0;
    T* m_pItems = nullptr;
};

// ---------------------------------------------------------------------------

template <typename T>
class cARRAY_MEMORY;

// Array of owned memory-manager blocks (e.g. cARRAY_MEMORY<const char*> of
// name copies). An item the memory manager did not give out (a text literal,
// a block from elsewhere) is not released. Ownership is asked with Owns, not
// IsAllocated: IsAllocated is false for bucket items, so every block of 256
// bytes or less would never be freed once the buckets are on.
template <typename T>
class cARRAY_MEMORY<T*> {
public:
    cARRAY_MEMORY() = default;
    ~cARRAY_MEMORY() { setLength(0); }
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

    // n == count: nothing. Items from n on are released (mended for a shrink
    // to n > 0 as for n = 0), then the block is resized, or released for n <= 0.
    void setLength(int32_t n) {
        if (n < 0) n = 0;
        if (n == m_count) return;
        for (int32_t i = n; i < m_count; ++i) {
            T* p = m_pItems[i];
            m_pItems[i] = nullptr;
            if (p != nullptr && MemoryManager::Owns(p)) MemoryManager::Free(p);
        }
        if (n != 0) {
            m_pItems = static_cast<T**>(array_detail::ResizeBlock(m_pItems, sizeof(T*), m_count, n));
            m_count = n;
        } else {
            if (m_pItems != nullptr) MemoryManager::Free(m_pItems);
            m_pItems = nullptr;
            m_count = 0;
        }
    }

    int32_t GetLength() const { return m_count; }
    int32_t Count() const { return m_count; }
    T*& operator[](int32_t i) { return m_pItems[i]; }
    T* operator[](int32_t i) const { return m_pItems[i]; }

    int32_t m_count = 0;
    T** m_pItems = nullptr;
};

// ---------------------------------------------------------------------------

// Loose pointers (T is the pointed-to type: cARRAY_OF_POINTERS<char> holds
// char*). Owns the item block, not what the items point to.
template <typename T>
class cARRAY_OF_POINTERS {
public:
    explicit cARRAY_OF_POINTERS(int32_t growStep = 8, int32_t initialCapacity = 0) : m_growBy(growStep) {
        if (initialCapacity > 0) {
            m_pItems = static_cast<T**>(
                MemoryManager::Alloc(sizeof(T*) * static_cast<size_t>(initialCapacity), __FILE__, __LINE__, true));
            m_capacity = initialCapacity;
        }
    }
    ~cARRAY_OF_POINTERS() {
        if (m_capacity != 0 && m_pItems != nullptr) MemoryManager::Free(m_pItems);
        m_pItems = nullptr;
        m_capacity = m_count = 0;
    }
    cARRAY_OF_POINTERS(const cARRAY_OF_POINTERS&) = delete;
    cARRAY_OF_POINTERS& operator=(const cARRAY_OF_POINTERS&) = delete;

    // Stores p in the first null item below count, or else at index count,
    // and returns the index used. A full block grows by the step, or by half
    // its size when that is more, so that adding n items costs O(n) in all.
    int32_t AddPointer(T* p) {
        for (int32_t i = m_firstFree < m_count ? m_firstFree : m_count; i < m_count; ++i) {
            if (m_pItems[i] == nullptr) {
                m_pItems[i] = p;
                m_firstFree = i + 1;
                return i;
            }
        }
        if (m_count >= m_capacity) {
            const int32_t half = m_capacity / 2;
            int32_t step = m_growBy > 0 ? m_growBy : (m_capacity > 0 ? m_capacity : 1);
            if (step < half) step = half;
            int32_t newCapacity = m_capacity + step;
            m_pItems = static_cast<T**>(array_detail::ResizeBlock(m_pItems, sizeof(T*), m_capacity, newCapacity));
            m_capacity = newCapacity;
        }
        m_pItems[m_count] = p;
        m_firstFree = m_count + 1;
        return m_count++;
    }

    // Nulls item i (making it a free place) and returns what it held.
    T* RemovePointer(int32_t i) {
        if (i < 0 || i >= m_count) return nullptr;
        T* p = m_pItems[i];
        m_pItems[i] = nullptr;
        if (i < m_firstFree) m_firstFree = i;
        return p;
    }

    T* Get(int32_t i) const { return (i >= 0 && i < m_count) ? m_pItems[i] : nullptr; }
    T*& operator[](int32_t i) { return m_pItems[i]; }
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t GrowStep() const { return m_growBy; }

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_growBy = 8;
    T** m_pItems = nullptr;
    // Every item below it is in use (or lies at or beyond count): the search
    // for a free place starts there. A null written into the block directly,
    // not through RemovePointer, must lower it too.
    int32_t m_firstFree = 0;
};
