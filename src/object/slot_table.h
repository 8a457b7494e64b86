#pragma once
// The slot table: every live script-visible object listed under a small
// integer, its slot index. The collectors size their mark bitmaps by the
// table's capacity and sweep it in index order; the write barrier records
// objects in the root sets by slot index.
//
// The block only grows (128, 192, 288, ... entries). Freed indices are used
// again: a search for a free index starts at the hint, which moves down to
// every index that is cleared, so the lowest freed index is filled first and
// otherwise the search runs round-robin upward from the last index used.
#include <cstdint>
#include <cstring>

#include "value/memory_manager.h"

// T must have an `int32_t m_slotIndex` field.
template <typename T>
struct QXSlot {
    static constexpr int32_t kInitialCapacity = 128;

    T** m_slots = nullptr;    // one entry per index; null marks a free index
    int32_t m_capacity = 0;   // indices in the block
    int32_t m_count = 0;      // objects entered
    int32_t m_hint = 0;       // where the next search for a free index starts

    constexpr QXSlot() = default;
    QXSlot(const QXSlot&) = delete;
    QXSlot& operator=(const QXSlot&) = delete;

    // Enters obj: its slot index becomes the index found, which is returned.
    // -1 (and a slot index of -1) only when the block could not be made or
    // grown. The first entry into an empty table makes the 128-entry block.
    int32_t Enter(T* obj)
    {
        if (m_slots == nullptr && !Grow(kInitialCapacity)) return Refuse(obj);
        if (m_count >= m_capacity && !Grow(GrownCapacity())) return Refuse(obj);
        int32_t i = m_hint;
        for (int32_t n = 0; n < m_capacity; ++n, ++i) {
            if (i >= m_capacity) i = 0;
            if (m_slots[i] == nullptr) {
                m_slots[i] = obj;
                m_hint = i;
                ++m_count;
                obj->m_slotIndex = i;
                return i;
            }
        }
        return Refuse(obj);  // unreachable while m_count is right
    }

    // Clears the entry of index i. An index outside the table or an entry
    // already free changes nothing, so clearing twice cannot corrupt the
    // count. The object's slot index is the caller's business.
    void Clear(int32_t i)
    {
        if (i < 0 || i >= m_capacity || m_slots[i] == nullptr) return;
        m_slots[i] = nullptr;
        if (i < m_hint) m_hint = i;
        --m_count;
    }

    // The object at index i, or null (free index or outside the table).
    T* Get(int32_t i) const { return i >= 0 && i < m_capacity ? m_slots[i] : nullptr; }

    // Frees the block and zeroes the fields; the next Enter starts afresh.
    void Finalize()
    {
        if (m_slots != nullptr) QXFree(m_slots);
        m_slots = nullptr;
        m_capacity = 0;
        m_count = 0;
        m_hint = 0;
    }

private:
    // capacity * 3 / 2, held below the int32 limit.
    int32_t GrownCapacity() const
    {
        int64_t grown = int64_t{m_capacity} * 3 / 2;
        return grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
    }

    bool Grow(int32_t capacity)
    {
        if (capacity <= m_capacity) return false;  // no room left to grow
        auto* grown = static_cast<T**>(QXRealloc(m_slots, sizeof(T*) * static_cast<size_t>(capacity)));
        if (grown == nullptr) return false;
        std::memset(grown + m_capacity, 0, sizeof(T*) * static_cast<size_t>(capacity - m_capacity));
        m_slots = grown;
        m_capacity = capacity;
        return true;
    }

    static int32_t Refuse(T* obj)
    {
        obj->m_slotIndex = -1;
        return -1;
    }
};

class QXObjectBase;

// Every live script-visible object. Main thread only.
extern constinit QXSlot<QXObjectBase> g_slotObjects;

// Enters obj in g_slotObjects and sets its slot index (see QXSlot::Enter).
// Every object that scripts can hold is entered once when it is made:
// QXObjectBase::Alloc, the CScriptRef constructor and the CInstance
// constructor call this.
int32_t QXSlotTable_Enter(QXObjectBase* obj);

// Clears entry `index` of g_slotObjects (see QXSlot::Clear). Whoever
// destroys or frees a live object calls it first, then sets the object's
// slot index to -1 when the object lives on.
void QXSlotTable_Clear(int32_t index);
