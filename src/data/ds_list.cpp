#include "data/ds_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/ds_tables.h"
#include "data/memory_stream.h"
#include "object/gc_collect.h"
#include "value/memory_manager.h"
#include "value/random.h"
#include "value/ref_string.h"

int32_t DsGrownCapacity(int32_t count, int32_t capacity)
{
    const int64_t grown = capacity < 128 ? int64_t{count} + 16 : int64_t{count} + capacity / 8;
    return grown > kDsMaxCells ? kDsMaxCells : static_cast<int32_t>(grown);
}

namespace {

// Grows a block that holds `capacity` cells when count >= capacity (new
// cells are the real 0); false, with a line, at the cell limit.
bool GrowBlock(RValue*& cells, int32_t& capacity, int32_t count, const char* what)
{
    if (count < capacity) return true;
    if (count >= kDsMaxCells) {
        DsReport("%s: more than %d cells; the value is not stored", what, kDsMaxCells);
        return false;
    }
    const int32_t grown = DsGrownCapacity(count, capacity);
    void* block = cells;
    MemoryManager::SetLength(&block, static_cast<size_t>(grown) * sizeof(RValue), __FILE__, __LINE__);
    cells = static_cast<RValue*>(block);
    capacity = grown;
    return true;
}

RValue* NewBlock(int32_t count)
{
    if (count <= 0) return nullptr;
    return static_cast<RValue*>(
        MemoryManager::Alloc(static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
}

void FreeBlock(RValue*& cells, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) FREE_RValue(&cells[i]);
    MemoryManager::Free(cells);
    cells = nullptr;
}

// Sorts cells, before(a, b) meaning a stays ahead of b: a merge sort that
// moves cells whole and gives the order an insertion sort would (for
// orderings that are consistent) in n log n steps, never reading outside
// the block whatever before answers.
template <typename Before>
void MergeSort(RValue* cells, int32_t count, Before before)
{
    if (count < 2) return;
    std::vector<RValue> scratch(static_cast<size_t>(count));
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t lo = 0; lo < count; lo += 2 * width) {
            const int32_t mid = std::min(lo + width, count);
            const int32_t hi = std::min(lo + 2 * width, count);
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[static_cast<size_t>(k++)] = before(cells[i], cells[j]) ? cells[i++] : cells[j++];
            while (i < mid) scratch[static_cast<size_t>(k++)] = cells[i++];
            while (j < hi) scratch[static_cast<size_t>(k++)] = cells[j++];
        }
        std::memcpy(static_cast<void*>(cells), scratch.data(), static_cast<size_t>(count) * sizeof(RValue));
    }
}

// The list's own sort: an insertion sort that swaps a later cell towards
// the front while before(earlier, later) is false. Its result is the rule
// for every list, whether or not the comparison is consistent.
template <typename Before>
void InsertionSort(RValue* cells, int32_t count, Before before)
{
    for (int32_t i = 1; i < count; ++i)
        for (int32_t j = i; j >= 1 && !before(cells[j - 1], cells[j]); --j) std::swap(cells[j - 1], cells[j]);
}

// True when the value comparison orders these cells consistently (a strict
// weak order), so that any stable sort gives the insertion sort's result.
// That holds for reals that are not NaN whose runs of values within the
// precision are closed (no chain a ~ b ~ c with a and c apart), with bools
// among them only when no text is present (a bool and a text each say they
// are greater than the other), and for texts that all hold text. Anything
// else (NaN, integers beside reals, arrays, objects, undefined) is left to
// the insertion sort.
bool ComparesConsistently(const RValue* cells, int32_t count)
{
    std::vector<double> numbers;
    bool texts = false, bools = false;
    for (int32_t i = 0; i < count; ++i) {
        const RValue& cell = cells[i];
        switch (cell.kind & MASK_KIND_RVALUE) {
            case VALUE_BOOL:
                bools = true;
                [[fallthrough]];
            case VALUE_REAL:
                if (std::isnan(cell.val)) return false;
                numbers.push_back(cell.val);
                break;
            case VALUE_STRING:
                if (cell.pRefString == nullptr || cell.pRefString->get() == nullptr) return false;
                texts = true;
                break;
            default:
                return false;
        }
    }
    if (texts && bools) return false;
    // Sorted exactly, the numbers must fall into groups whose span is within
    // the precision, each group apart from the next by more than it.
    std::sort(numbers.begin(), numbers.end());
    size_t first = 0;
    for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] - numbers[i - 1] > theprec)
            first = i;
        else if (numbers[i] - numbers[first] > theprec)
            return false;
    }
    return true;
}

template <typename Before>
void SortCells(RValue* cells, int32_t count, Before before)
{
    if (ComparesConsistently(cells, count))
        MergeSort(cells, count, before);
    else
        InsertionSort(cells, count, before);
}

}  // namespace

// ---------------------------------------------------------------------------
// List

CDS_List::~CDS_List()
{
    Clear();
    MemoryManager::Free(m_cells);
    m_cells = nullptr;
}

bool CDS_List::Reserve(int32_t count)
{
    return GrowBlock(m_cells, m_capacity, count, "ds_list");
}

void CDS_List::ExpectCells(int n)
{
    if (m_cells != nullptr || n <= 0 || n > kDsMaxCells) return;
    m_cells = NewBlock(n);
    m_capacity = n;
}

void CDS_List::Add(const RValue* value)
{
    if (!Reserve(m_count)) return;
    DsStore(&m_cells[m_count], value);
    ++m_count;
}

void CDS_List::Insert(int index, const RValue* value)
{
    if (index < 0 || index > m_count) return;
    if (!Reserve(m_count)) return;
    // The slot at count may hold a value left by Clear (undefined) or
    // Delete (the real 0): nothing to release.
    std::memmove(static_cast<void*>(&m_cells[index + 1]), &m_cells[index],
                 static_cast<size_t>(m_count - index) * sizeof(RValue));
    SET_Undefined(&m_cells[index]);
    DsStore(&m_cells[index], value);
    ++m_count;
}

RValue* CDS_List::Set(int index, const RValue* value, RValue* previous)
{
    if (index < 0) return nullptr;
    if (index >= m_count) {
        // The new count itself decides the growth (a count equal to the
        // capacity grows too).
        if (index >= kDsMaxCells) {
            DsReport("ds_list: position %d is past the limit of %d cells; the value is not stored", index, kDsMaxCells);
            return nullptr;
        }
        if (!Reserve(index + 1)) return nullptr;
        m_count = index + 1;
    }
    if (previous != nullptr) DsStore(previous, &m_cells[index]);
    DsStore(&m_cells[index], value);
    return previous;
}

void CDS_List::Replace(int index, const RValue* value)
{
    if (index >= 0 && index < m_count) DsStore(&m_cells[index], value);
}

void CDS_List::Delete(int index)
{
    if (index < 0 || index >= m_count) return;
    FREE_RValue(&m_cells[index]);
    std::memmove(static_cast<void*>(&m_cells[index]), &m_cells[index + 1],
                 static_cast<size_t>(m_count - index - 1) * sizeof(RValue));
    --m_count;
    m_cells[m_count].v64 = 0;
    m_cells[m_count].flags = 0;
    m_cells[m_count].kind = VALUE_REAL;
}

int CDS_List::Find(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (QXCompareVal(m_cells[i], *value, theprec) == 0) return i;
    return -1;
}

RValue* CDS_List::GetValue(int index)
{
    return index >= 0 && index < m_count ? &m_cells[index] : nullptr;
}

const RValue* CDS_List::GetValue(int index) const
{
    return index >= 0 && index < m_count ? &m_cells[index] : nullptr;
}

void CDS_List::Sort(bool ascending)
{
    if (ascending) {
        // A later value passes only earlier values greater than it.
        SortCells(m_cells, m_count, [](const RValue& a, const RValue& b) { return QXCompareVal(a, b, theprec) <= 0; });
    } else {
        // A later value passes every earlier value that is not greater.
        SortCells(m_cells, m_count, [](const RValue& a, const RValue& b) { return QXCompareVal(a, b, theprec) > 0; });
    }
}

void CDS_List::Shuffle()
{
    if (m_count == 0) return;
    for (int64_t n = int64_t{8} * m_count; n > 0; --n) {
        const int i = QXRandom(m_count);
        const int j = QXRandom(m_count);
        std::swap(m_cells[i], m_cells[j]);
    }
}

void CDS_List::Clear()
{
    if (busy) return;
    DS_AutoMutex lock;
    busy = true;
    for (int32_t i = 0; i < m_count; ++i) {
        DsDestroyNested(m_cells[i]);
        m_cells[i].kind &= ~kDsMarkBits;
        DsRelease(&m_cells[i]);
    }
    m_count = 0;
    busy = false;
}

void CDS_List::Assign(const CDS_List* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    // The copy is made first, so the source's cells are read before this
    // list changes (the source may be nested in it).
    CDS_List copy;
    copy.m_cells = NewBlock(source->m_capacity);
    copy.m_capacity = source->m_capacity;
    copy.m_count = source->m_count;
    const bool wasBusy = source->busy;
    source->busy = true;  // a nested chain back to the source copies as a number
    for (int32_t i = 0; i < source->m_count; ++i) DsCopyCell(&copy.m_cells[i], source->m_cells[i]);
    for (int32_t i = source->m_count; i < source->m_capacity; ++i) {
        COPY_RValue(&copy.m_cells[i], &source->m_cells[i]);
        copy.m_cells[i].kind &= ~kDsMarkBits;
    }
    source->busy = wasBusy;
    // This list's old marks are dropped without destroying their
    // structures, as a copy over a list always did.
    for (int32_t i = 0; i < m_count; ++i) m_cells[i].kind &= ~kDsMarkBits;
    Clear();
    TakeContents(copy);
}

void CDS_List::TakeContents(CDS_List& other)
{
    FreeBlock(m_cells, m_capacity);
    m_cells = std::exchange(other.m_cells, nullptr);
    m_count = std::exchange(other.m_count, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
}

void CDS_List::WriteToStream(CStream& stream, int depth) const
{
    stream.WriteInteger(302);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_cells[i], depth + 1);
}

char* CDS_List::WriteToString() const
{
    CStream stream;
    const bool wasBusy = busy;
    busy = true;  // a nested chain back to this list writes a number
    WriteToStream(stream, 0);
    busy = wasBusy;
    return DsStreamToText(stream);
}

bool CDS_List::ReadFromStream(DsReader& reader, bool legacy)
{
    const int mode = DsReadHeader(reader, 302, legacy);
    const int32_t count = reader.ReadCount(4);
    if (mode < 0 || count < 0) return false;
    m_cells = NewBlock(count);
    m_capacity = count;
    for (int32_t i = 0; i < count; ++i) {
        ++m_count;  // a cell cut short is released with the rest
        if (!ReadValue(m_cells[i], reader, mode)) return false;
    }
    return true;
}

bool CDS_List::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    if (!DsTextToStream(text, stream)) return false;
    DsReader reader(stream);
    CDS_List fresh;
    if (!fresh.ReadFromStream(reader, legacy)) {
        DsReportRefused("list", reader.Problem());
        return false;
    }
    Clear();
    TakeContents(fresh);
    return true;
}

// ---------------------------------------------------------------------------
// Stack

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    if (!GrowBlock(m_cells, m_capacity, m_count, "ds_stack")) return;
    DsStore(&m_cells[m_count], value);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count == 0) return nullptr;
    return &m_cells[--m_count];
}

RValue* CDS_Stack::Top()
{
    return m_count == 0 ? nullptr : &m_cells[m_count - 1];
}

void CDS_Stack::Clear()
{
    FreeBlock(m_cells, m_capacity);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack* source)
{
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    m_cells = NewBlock(source->m_capacity);
    m_capacity = source->m_capacity;
    m_count = source->m_count;
    for (int32_t i = 0; i < m_capacity; ++i) COPY_RValue(&m_cells[i], &source->m_cells[i]);
}

char* CDS_Stack::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(102);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_cells[i], 1);
    return DsStreamToText(stream);
}

bool CDS_Stack::ReadFromStream(DsReader& reader, bool legacy)
{
    const int mode = DsReadHeader(reader, 102, legacy);
    const int32_t count = reader.ReadCount(4);
    if (mode < 0 || count < 0) return false;
    m_cells = NewBlock(count);
    m_capacity = count;
    for (int32_t i = 0; i < count; ++i) {
        ++m_count;
        if (!ReadValue(m_cells[i], reader, mode)) return false;
    }
    return true;
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    if (!DsTextToStream(text, stream)) return false;
    DsReader reader(stream);
    CDS_Stack fresh;
    if (!fresh.ReadFromStream(reader, legacy)) {
        DsReportRefused("stack", reader.Problem());
        return false;
    }
    Clear();
    std::swap(m_cells, fresh.m_cells);
    std::swap(m_count, fresh.m_count);
    std::swap(m_capacity, fresh.m_capacity);
    return true;
}

// ---------------------------------------------------------------------------
// Queue

CDS_Queue::~CDS_Queue()
{
    Clear();
    MemoryManager::Free(m_cells);
    m_cells = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (!GrowBlock(m_cells, m_slots, m_end, "ds_queue")) return;
    DsStore(&m_cells[m_end], value);
    ++m_end;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_end == m_start) return nullptr;
    const int32_t old = m_start++;
    if (old >= 16 && old >= m_end / 2) {
        // Move the live values to the front; the returned cell (at old) lies
        // before every target that is written, so it survives.
        for (int32_t i = old + 1; i < m_end; ++i) DsStore(&m_cells[i - old - 1], &m_cells[i]);
        m_end = m_end - old - 1;
        m_start = 0;
    }
    return &m_cells[old];
}

RValue* CDS_Queue::Head()
{
    return Empty() ? nullptr : &m_cells[m_start];
}

RValue* CDS_Queue::Tail()
{
    return Empty() ? nullptr : &m_cells[m_end - 1];
}

void CDS_Queue::Clear()
{
    for (int32_t i = 0; i < m_slots; ++i) DsRelease(&m_cells[i]);
    m_end = 0;
    m_start = 0;
    m_slots = 0;
}

void CDS_Queue::Assign(const CDS_Queue* source)
{
    if (source == this) return;
    Clear();
    if (source == nullptr) return;
    MemoryManager::Free(m_cells);
    m_cells = NewBlock(source->m_slots);
    m_slots = source->m_slots;
    m_end = source->m_end;
    m_start = source->m_start;
    for (int32_t i = 0; i < m_slots; ++i) COPY_RValue(&m_cells[i], &source->m_cells[i]);
}

char* CDS_Queue::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(202);
    stream.WriteInteger(m_end);
    stream.WriteInteger(m_start);
    stream.WriteInteger(m_slots);
    for (int32_t i = 0; i < m_slots; ++i) WriteValue(stream, m_cells[i], 1);
    return DsStreamToText(stream);
}

bool CDS_Queue::ReadFromStream(DsReader& reader, bool legacy)
{
    const int mode = DsReadHeader(reader, 202, legacy);
    const int32_t end = reader.ReadI32();
    const int32_t start = reader.ReadI32();
    const int32_t slots = reader.ReadCount(4);
    if (mode < 0 || slots < 0) return false;
    if (start < 0 || start > end || end > slots) {
        reader.Fail("its start and end do not lie within its slots");
        return false;
    }
    m_cells = NewBlock(slots);
    m_slots = slots;
    m_end = end;
    m_start = start;
    for (int32_t i = 0; i < slots; ++i)
        if (!ReadValue(m_cells[i], reader, mode)) return false;
    return true;
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    CStream stream;
    if (!DsTextToStream(text, stream)) return false;
    DsReader reader(stream);
    CDS_Queue fresh;
    if (!fresh.ReadFromStream(reader, legacy)) {
        DsReportRefused("queue", reader.Problem());
        return false;
    }
    Clear();
    std::swap(m_cells, fresh.m_cells);
    std::swap(m_end, fresh.m_end);
    std::swap(m_start, fresh.m_start);
    std::swap(m_slots, fresh.m_slots);
    return true;
}

// ---------------------------------------------------------------------------
// The collectors' walks: a list and a stack visit their cells [0, count), a
// queue every slot, dequeued ones included.

void CDS_List::Mark4GC(unsigned* bitmap, int count) const
{
    for (int32_t i = 0; i < m_count; ++i) RVALUE_GC(&m_cells[i], bitmap, count);
}

void CDS_List::Add4GC(CGCGeneration* gen) const
{
    for (int32_t i = 0; i < m_count; ++i) RVALUE_GC_ADDROOT(&m_cells[i], gen);
}

void CDS_Stack::Mark4GC(unsigned* bitmap, int count) const
{
    for (int32_t i = 0; i < m_count; ++i) RVALUE_GC(&m_cells[i], bitmap, count);
}

void CDS_Stack::Add4GC(CGCGeneration* gen) const
{
    for (int32_t i = 0; i < m_count; ++i) RVALUE_GC_ADDROOT(&m_cells[i], gen);
}

void CDS_Queue::Mark4GC(unsigned* bitmap, int count) const
{
    for (int32_t i = 0; i < m_slots; ++i) RVALUE_GC(&m_cells[i], bitmap, count);
}

void CDS_Queue::Add4GC(CGCGeneration* gen) const
{
    for (int32_t i = 0; i < m_slots; ++i) RVALUE_GC_ADDROOT(&m_cells[i], gen);
}
