#pragma once
// The sequence containers of the ds built-ins: CDS_List (an indexable
// growable array), CDS_Stack (last in, first out) and CDS_Queue (first in,
// first out). Each keeps its cells in one memory-manager block that only
// grows; a cell never used reads as the real 0. Values go in by copy and
// come out as the address of their cell, valid until the next operation
// that moves, reuses or frees cells.
#include <cstdint>

#include "data/ds_values.h"

class CStream;
class CGCGeneration;

// The capacity a block grows to once its count reaches its capacity: the
// count and 16 more while the capacity is below 128, the count and an
// eighth of the capacity after that, so that filling a large container
// costs amortised constant time per value.
int32_t DsGrownCapacity(int32_t count, int32_t capacity);

// The most cells one list, stack or queue holds (1 GiB of cells); a write
// that would pass it is refused with a line on the release console.
constexpr int32_t kDsMaxCells = 1 << 26;

class CDS_List {
public:
    CDS_List() = default;
    ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // Nothing when index < 0 or index > count.
    void Insert(int index, const RValue* value);
    // Stores at index, extending the list when index >= count (skipped
    // cells keep what their slots held). previous, when given, first takes
    // a copy of the old value. Null and nothing for index < 0.
    RValue* Set(int index, const RValue* value, RValue* previous);
    // Within [0, count) only.
    void Replace(int index, const RValue* value);
    // Within [0, count): later cells move down, the vacated slot is the real 0.
    void Delete(int index);
    // The first index whose cell equals value within the ds precision, or -1.
    int Find(const RValue* value) const;
    // The cell, or null outside [0, count).
    RValue* GetValue(int index);
    const RValue* GetValue(int index) const;
    // Ascending keeps equal values in order; descending reverses them.
    void Sort(bool ascending);
    void Shuffle();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    int Capacity() const { return m_capacity; }
    // Sizes the block for n cells while the list has none: a caller that
    // knows how many values come (a decoded array) spares a short list the
    // usual 16 cells of room.
    void ExpectCells(int n);

    // Destroys the nested structures the list owns and releases every cell;
    // the block stays.
    void Clear();
    // Becomes a copy of source: nested structures are copied too, so the
    // copy owns structures of its own. Null source: Clear.
    void Assign(const CDS_List* source);

    // Text form (header 302; 301 also read). A refused text leaves the list
    // unchanged and writes one line saying why.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    void WriteToStream(CStream& stream, int depth) const;
    // Reads a header and body into this list, which must be empty.
    bool ReadFromStream(DsReader& reader, bool legacy);

    // Set while the list is being cleared, written or copied, so that a
    // chain of nested marks that leads back to it leaves it alone.
    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;
    mutable bool busy = false;

private:
    // Grows the block when count >= capacity.
    bool Reserve(int32_t count);
    void TakeContents(CDS_List& other);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_cells = nullptr;
};

class CDS_Stack {
public:
    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The former top cell (its value stays in the slot until reused), or
    // null when empty.
    RValue* Pop();
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    // The cells, bottom first (Size() of them), for the debugger's view.
    const RValue* Cells() const { return m_cells; }
    // Releases every slot, popped ones included, and frees the block.
    void Clear();
    void Assign(const CDS_Stack* source);

    // Text form (header 102; 101 also read): count, cells bottom first.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    bool ReadFromStream(DsReader& reader, bool legacy);

    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_cells = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The cell at the old head (its value stays there), or null when empty.
    // Compacts the block once at least 16 dead cells make up half of it.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_end == m_start; }
    int Size() const { return m_end - m_start; }
    int GetSize() const { return Size(); }
    // The cell i places behind the head (0 <= i < Size()), for the
    // debugger's view.
    const RValue* At(int i) const { return &m_cells[m_start + i]; }
    // Releases every slot and forgets them; the block stays.
    void Clear();
    void Assign(const CDS_Queue* source);

    // Text form (header 202; 201 also read): end, start, slot count, then
    // every slot, dequeued leftovers included.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    bool ReadFromStream(DsReader& reader, bool legacy);

    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;
    int32_t Start() const { return m_start; }
    int32_t End() const { return m_end; }
    int32_t Slots() const { return m_slots; }

private:
    int32_t m_end = 0;
    int32_t m_start = 0;
    int32_t m_slots = 0;
    RValue* m_cells = nullptr;
};
