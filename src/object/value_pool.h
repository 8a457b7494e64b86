#pragma once
// The value pool: the 16-byte RValue cells that objects keep in their
// property maps. Cells are carved out of 1 MB pages of 65535 cells and are
// recycled through the shared free list g_pRValueFreeList, so a property
// value costs no memory-manager call after warm-up. Pages are never given
// back while the program runs; FINALIZE_RValuePool frees them at shutdown.
//
// Main thread only. The collector's worker releases dead objects' values
// onto a list of its own, which the main thread splices onto
// g_pRValueFreeList while the worker is idle.
#include <cstddef>
#include <cstdint>

struct RValue;
class Mutex;

// The pool's bucket: pages of 1 MB + 24 bytes from the C heap, chained
// through their first word; in debug builds bytes 8 onward are filled with
// 0x78 when the page is made (kFillFreshPages). The cells begin at the page
// address + 24 rounded down to a multiple of 16. Free cells are chained
// through their first word.
class CRValueBucket {
public:
    static constexpr size_t kItemSize = 16;
    static constexpr size_t kPageBytes = 1048576;
    static constexpr size_t kPageBlockBytes = kPageBytes + 24;
    static constexpr int32_t kItemsPerPage = 65535;

    constexpr CRValueBucket() = default;
    CRValueBucket(const CRValueBucket&) = delete;
    CRValueBucket& operator=(const CRValueBucket&) = delete;

    // Forgets pages, free cells and counts (frees nothing).
    void Init();
    // True when every cell on the free list lies on a cell boundary inside
    // one of the pages (and the list is as long as the count says); else a
    // line on rel_csol and false.
    bool Check() const;
    int GetSize() const { return static_cast<int>(kItemSize); }
    // Puts a cell back among the free cells when it is one of this bucket's
    // cells (free count + 1, in use - 1) and gives true; false otherwise.
    // Pool values go back through the free list instead (RValuePool_Give).
    bool Free(const void* item);

    // A cell from the free cells, making a page when there is none; null
    // only when a page cannot be allocated. Its bytes are left as they are.
    RValue* Alloc();
    // The pool's way of taking a value: the first value of *freeList when it
    // has one, else a cell of the bucket.
    RValue* Take(RValue** freeList);

    // Pages chained from the head.
    int PageCount() const;
    // Frees every page and clears the bucket (shutdown and tests).
    void ReleasePages();

    void* m_pHead = nullptr;      // newest page; each page's first word links the one before
    void* m_pFree = nullptr;      // first free cell
    int32_t m_inUse = 0;          // cells handed out by Alloc
    int32_t m_freeCount = 0;      // cells on m_pFree

private:
    static uintptr_t FirstItem(const void* page);
    bool Contains(const void* item) const;
    bool AddPage();
};

// The pool's bucket and its shared free list of recycled values (linked
// through each value's first word; always tried before the bucket).
extern constinit CRValueBucket _rvalue;
extern RValue* g_pRValueFreeList;

// A value from the pool (recycled list first, then the bucket), or null when
// memory is exhausted. The taker sets payload, kind and flags.
inline RValue* RValuePool_Take()
{
    return _rvalue.Take(&g_pRValueFreeList);
}

// Returns a value to the pool: pushes it on g_pRValueFreeList. Its payload
// must have been released.
void RValuePool_Give(RValue* value);

// Pushes value on the list *list (linked through the value's first word).
void RValuePool_Push(RValue** list, RValue* value);

// The pool's recursive mutex, made once by CREATE_RVALUE_MUTEX when a game
// with the collector on loads. Nothing locks it yet; it is kept for the
// collector's hand-over.
extern Mutex* g_rvalueMutex;
void CREATE_RVALUE_MUTEX();

// Frees every page, empties the free list and deletes the mutex. Call only
// when no object holds pool values any more (FINALIZE_ObjectRuntime).
void FINALIZE_RValuePool();
