#include "object/value_pool.h"

#include <cstdlib>
#include <cstring>

#include "value/console.h"
#include "platform/mutex.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

constinit CRValueBucket _rvalue;
RValue* g_pRValueFreeList = nullptr;
Mutex* g_rvalueMutex = nullptr;

namespace {

constexpr unsigned char kPageFill = 0x78;

// The first word of a page or a free cell is its link.
void* LinkOf(const void* p)
{
    void* link;
    std::memcpy(&link, p, sizeof(link));
    return link;
}

void SetLink(void* p, void* link)
{
    std::memcpy(p, &link, sizeof(link));
}

}  // namespace

void CRValueBucket::Init()
{
    m_pHead = nullptr;
    m_pFree = nullptr;
    m_inUse = 0;
    m_freeCount = 0;
}

uintptr_t CRValueBucket::FirstItem(const void* page)
{
    return (reinterpret_cast<uintptr_t>(page) + 24) & ~uintptr_t{kItemSize - 1};
}

bool CRValueBucket::Contains(const void* item) const
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(item);
    for (const void* page = m_pHead; page != nullptr; page = LinkOf(page)) {
        const uintptr_t first = FirstItem(page);
        if (addr >= first && addr < first + kItemsPerPage * kItemSize) return (addr - first) % kItemSize == 0;
    }
    return false;
}

bool CRValueBucket::Check() const
{
    int32_t count = 0;
    for (const void* item = m_pFree; item != nullptr; item = LinkOf(item)) {
        if (!Contains(item)) {
            rel_csol->Output("Value pool: bad free cell %p\n", item);
            return false;
        }
        if (++count > m_freeCount) break;  // longer than counted: a cycle or a stray cell
    }
    if (count != m_freeCount) {
        rel_csol->Output("Value pool: %d free cells counted, %d on the list\n", static_cast<int>(m_freeCount),
                         static_cast<int>(count));
        return false;
    }
    return true;
}

bool CRValueBucket::Free(const void* item)
{
    if (item == nullptr || !Contains(item)) return false;
    void* cell = const_cast<void*>(item);
    SetLink(cell, m_pFree);
    m_pFree = cell;
    ++m_freeCount;
    --m_inUse;
    return true;
}

bool CRValueBucket::AddPage()
{
    void* page = std::malloc(kPageBlockBytes);
    if (page == nullptr) return false;
    if (kFillFreshPages) std::memset(static_cast<unsigned char*>(page) + 8, kPageFill, kPageBlockBytes - 8);
    SetLink(page, m_pHead);
    m_pHead = page;
    // The first cell ends the chain and every further cell links the one
    // before it, so the page's last cell is the first to be handed out.
    uintptr_t item = FirstItem(page);
    void* previous = nullptr;
    for (int32_t i = 0; i < kItemsPerPage; ++i, item += kItemSize) {
        SetLink(reinterpret_cast<void*>(item), previous);
        previous = reinterpret_cast<void*>(item);
    }
    m_pFree = previous;
    m_freeCount += kItemsPerPage;
    return true;
}

RValue* CRValueBucket::Alloc()
{
    if (m_pFree == nullptr && !AddPage()) return nullptr;
    void* item = m_pFree;
    m_pFree = LinkOf(item);
    --m_freeCount;
    ++m_inUse;
    return static_cast<RValue*>(item);
}

RValue* CRValueBucket::Take(RValue** freeList)
{
    RValue* value = *freeList;
    if (value != nullptr) {
        *freeList = static_cast<RValue*>(LinkOf(value));
        return value;
    }
    return Alloc();
}

int CRValueBucket::PageCount() const
{
    int pages = 0;
    for (const void* page = m_pHead; page != nullptr; page = LinkOf(page)) ++pages;
    return pages;
}

void CRValueBucket::ReleasePages()
{
    void* page = m_pHead;
    while (page != nullptr) {
        void* next = LinkOf(page);
        std::free(page);
        page = next;
    }
    Init();
}

void RValuePool_Push(RValue** list, RValue* value)
{
    SetLink(value, *list);
    *list = value;
}

void RValuePool_Give(RValue* value)
{
    RValuePool_Push(&g_pRValueFreeList, value);
}

// The pool owns the mutex from CREATE_RVALUE_MUTEX to FINALIZE_RValuePool,
// which the object runtime's shutdown always runs. (A static owner could be
// destroyed before that shutdown runs at process exit.)
void CREATE_RVALUE_MUTEX()
{
    if (g_rvalueMutex == nullptr) g_rvalueMutex = new Mutex("RValueMutex");
}

void FINALIZE_RValuePool()
{
    g_pRValueFreeList = nullptr;
    _rvalue.ReleasePages();
    delete g_rvalueMutex;
    g_rvalueMutex = nullptr;
}
