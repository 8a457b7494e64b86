/*
 * Appends value/priority pairs to two growable blocks and answers minimum and maximum queries by a
 * linear scan, so finding or removing an entry takes time in proportion to the count. Both blocks
 * share one count and one capacity and are changed together, so an index means the same entry in
 * each. Cells between the count and the capacity must stay valid values too, because clearing,
 * copying and the collectors' walks cover the whole capacity. Text is read into a separate queue
 * and swapped in once it has been read completely.
 */
#include "data/ds_priority.h"

#include <utility>

#include "data/ds_list.h"
#include "data/memory_stream.h"
#include "object/gc_collect.h"
#include "value/memory_manager.h"

namespace {

RValue* NewCells(int32_t count)
{
    // A queue without cells holds null blocks, the same state Clear leaves. A negative count stops
    // here, before the cast to size_t would turn it into a huge size.
    if (count <= 0) return nullptr;
    return static_cast<RValue*>(
        MemoryManager::Alloc(static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
}

void Grow(RValue*& cells, int32_t capacity)
{
    // Resizing may move the block, so a cell pointer obtained from Find, FindMin or FindMax must
    // not be kept across an Add.
    void* block = cells;
    MemoryManager::SetLength(&block, static_cast<size_t>(capacity) * sizeof(RValue), __FILE__, __LINE__);
    cells = static_cast<RValue*>(block);
}

}  // namespace

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (m_count >= m_capacity) {
        if (m_count >= kDsMaxCells) {
            DsReport("ds_priority: %d entries would pass the limit of %d; the value is not stored", m_count + 1,
                     kDsMaxCells);
            return;
        }
        const int32_t grown = DsGrownCapacity(m_count, m_capacity);
        Grow(m_values, grown);
        Grow(m_priorities, grown);
        m_capacity = grown;
    }
    DsStore(&m_values[m_count], value);
    DsStore(&m_priorities[m_count], priority);
    ++m_count;
}

void CDS_Priority::Change(const RValue* value, const RValue* priority)
{
    // An absent value adds nothing. The entry keeps its index, which matters because the index
    // decides between equal priorities.
    if (RValue* p = Find(value)) DsStore(p, priority);
}

RValue* CDS_Priority::Find(const RValue* value)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (QXCompareVal(m_values[i], *value, theprec) == 0) return &m_priorities[i];
    return nullptr;
}

void CDS_Priority::RemoveAt(int32_t index)
{
    DsRelease(&m_values[index]);
    DsRelease(&m_priorities[index]);
    // Lowered first, m_count is now the last entry's index: removing entry 1 of 4 gives 3, so cell
    // 3 moves to 1, while removing entry 3 moves nothing.
    --m_count;
    if (index != m_count) {
        // The last entry moves whole into the gap; its old slots keep nothing.
        m_values[index] = m_values[m_count];
        m_priorities[index] = m_priorities[m_count];
        // Without this reset two cells would name the same contents, and Clear, which runs to the
        // capacity, would release them twice.
        SET_Undefined(&m_values[m_count]);
        SET_Undefined(&m_priorities[m_count]);
    }
}

void CDS_Priority::Delete(const RValue* value)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (QXCompareVal(m_values[i], *value, theprec) == 0) {
            RemoveAt(i);
            return;
        }
    }
}

int32_t CDS_Priority::Extreme(int sign) const
{
    if (m_count == 0) return -1;
    int32_t best = 0;
    // The strict comparison keeps the earliest of equal priorities. With 5, 2, 2 and sign -1,
    // entry 1 replaces entry 0, entry 2 compares equal, and the result is 1.
    for (int32_t i = 1; i < m_count; ++i)
        if (QXCompareVal(m_priorities[i], m_priorities[best], theprec) * sign > 0) best = i;
    return best;
}

void CDS_Priority::DeleteMin(RValue& out)
{
    FREE_RValue(&out);
    out.val = 0;
    out.flags = 0;
    out.kind = VALUE_REAL;
    const int32_t i = Extreme(-1);
    if (i < 0) return;
    // The copy must come before RemoveAt, which releases this cell and may move another entry into
    // it.
    DsCopyOut(out, &m_values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue& out)
{
    FREE_RValue(&out);
    out.val = 0;
    out.flags = 0;
    out.kind = VALUE_REAL;
    const int32_t i = Extreme(1);
    if (i < 0) return;
    DsCopyOut(out, &m_values[i]);
    RemoveAt(i);
}

RValue* CDS_Priority::FindMin()
{
    const int32_t i = Extreme(-1);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindMax()
{
    const int32_t i = Extreme(1);
    return i < 0 ? nullptr : &m_values[i];
}

void CDS_Priority::Clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        FREE_RValue(&m_values[i]);
        FREE_RValue(&m_priorities[i]);
    }
    MemoryManager::Free(m_values);
    MemoryManager::Free(m_priorities);
    m_values = m_priorities = nullptr;
    m_count = m_capacity = 0;
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    // Clearing first would destroy the source when a queue is assigned to itself.
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    m_values = NewCells(source->m_capacity);
    m_priorities = NewCells(source->m_capacity);
    m_capacity = source->m_capacity;
    m_count = source->m_count;
    for (int32_t i = 0; i < m_capacity; ++i) {
        COPY_RValue(&m_values[i], &source->m_values[i]);
        COPY_RValue(&m_priorities[i], &source->m_priorities[i]);
    }
}

char* CDS_Priority::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(502);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_priorities[i], 1);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_values[i], 1);
    return DsStreamToText(stream);
}

bool CDS_Priority::ReadFromStream(DsReader& reader, bool legacy)
{
    const int mode = DsReadHeader(reader, 502, legacy);
    const int32_t count = reader.ReadCount(8);
    if (mode < 0 || count < 0) return false;
    m_values = NewCells(count);
    m_priorities = NewCells(count);
    // Set before any value is read, so that after a failed read the destructor still finds and
    // frees both blocks.
    m_capacity = count;
    m_count = count;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(m_priorities[i], reader, mode)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(m_values[i], reader, mode)) return false;
    return true;
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    if (!DsTextToStream(text, stream)) return false;
    DsReader reader(stream);
    CDS_Priority fresh;
    if (!fresh.ReadFromStream(reader, legacy)) {
        DsReportRefused("priority", reader.Problem());
        return false;
    }
    // The old contents go only now, after the whole text was accepted. The swap then leaves fresh
    // with null blocks, so its destructor does not touch the cells taken over.
    Clear();
    std::swap(m_count, fresh.m_count);
    std::swap(m_capacity, fresh.m_capacity);
    std::swap(m_values, fresh.m_values);
    std::swap(m_priorities, fresh.m_priorities);
    return true;
}

// The collectors' walks visit both blocks up to their capacity.
void CDS_Priority::Mark4GC(unsigned* bitmap, int count) const
{
    // Here count belongs to the bitmap and is passed on; it does not limit the loop.
    for (int32_t i = 0; i < m_capacity; ++i) {
        RVALUE_GC(&m_values[i], bitmap, count);
        RVALUE_GC(&m_priorities[i], bitmap, count);
    }
}

void CDS_Priority::Add4GC(CGCGeneration* gen) const
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        RVALUE_GC_ADDROOT(&m_values[i], gen);
        RVALUE_GC_ADDROOT(&m_priorities[i], gen);
    }
}
