#pragma once
// CDS_Priority, the ds_priority queue: value/priority pairs kept unsorted in
// two parallel blocks (entry i is value cell i with priority cell i), in
// insertion order except where a deletion moved the last entry into a gap.
// Minimum and maximum are found by a scan.
#include <cstdint>

#include "data/ds_values.h"

class CStream;
class CGCGeneration;

class CDS_Priority {
public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals value takes the priority.
    void Change(const RValue* value, const RValue* priority);
    // The priority cell of the first equal value, or null.
    RValue* Find(const RValue* value);
    // Removes the first equal entry; the last entry moves into its place.
    void Delete(const RValue* value);
    // out becomes the real 0; when there is an entry, out takes the value of
    // the first entry with the lowest (highest) priority, which is removed.
    void DeleteMin(RValue& out);
    void DeleteMax(RValue& out);
    // The value cell of that entry, or null when empty.
    RValue* FindMin();
    RValue* FindMax();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    // Entry i's value and priority (0 <= i < Size()), for the debugger's view.
    const RValue* ValueAt(int i) const { return &m_values[i]; }
    const RValue* PriorityAt(int i) const { return &m_priorities[i]; }
    // Releases every cell of both blocks and frees them.
    void Clear();
    void Assign(const CDS_Priority* source);

    // Text form (header 502; 501 also read): count, the priorities, then
    // the values. A refused text leaves the queue unchanged.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    // The collectors' walk over every value held (object/gc_collect.h):
    // Mark4GC marks what the values reach, Add4GC makes their objects
    // dynamic roots of gen.
    void Mark4GC(unsigned* bitmap, int count) const;
    void Add4GC(CGCGeneration* gen) const;

private:
    // The entry chosen by the first minimum (sign -1) or maximum (sign 1).
    int32_t Extreme(int sign) const;
    void RemoveAt(int32_t index);
    bool ReadFromStream(DsReader& reader, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;  // both blocks
    RValue* m_values = nullptr;
    RValue* m_priorities = nullptr;
};
