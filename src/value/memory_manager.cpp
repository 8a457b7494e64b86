// The memory manager.
//
// Blocks of up to 256 bytes come from six buckets of equal-sized items carved
// out of large pages; bigger blocks (and every request before Init) come from
// the C heap with a 16-byte guard header {size, 0xDEADC0DE, 0xBAADB00B, 0} in
// front. One global recursive lock serialises every operation.
//
// Safety rules on top of the plain bucket/large-block design:
// - A block's origin is known exactly, never guessed from the bytes in front
//   of it: a bucket item must be an item start inside a registered page whose
//   in-use bit is set (one bit per item, kept after the page's data area); a
//   large block must be in the set of live large blocks; an aligned block must
//   be in the map of live aligned blocks. The guard header is still written,
//   so the block layout is kept, but it is never probed.
// - Free of an address the manager did not give out (or gave out and already
//   took back) writes one line on rel_csol and releases nothing.
// - Free of an aligned block releases the underlying block (nothing would
//   ever free it otherwise). ReAlloc of an aligned block to a larger size
//   makes a new aligned block with the same alignment instead of returning a
//   block too small for the request.
// - Pages are taken with posix_memalign at the power of two above their size
//   (rather than the general `new`), so that the page, and its in-use bits, of
//   an item on the free list is found with a mask.
// - Under AddressSanitizer, free bucket items and large blocks' guard headers
//   are poisoned.
#include "value/memory_manager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "value/console.h"
#include "platform/mutex.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MM_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define MM_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define MM_POISON(addr, size) ((void)(addr), (void)(size))
#define MM_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

int32_t MemoryManager::m_Total = 0;
int32_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardSize = 0;
int32_t MemoryManager::m_StandardCount = 0;
int32_t g_FrameCounter = 0;

// The lock, made on first need (the object itself with malloc, then Init).
Mutex* g_MemoryMutex = nullptr;

namespace {

constexpr uint32_t kGuardWord1 = 0xDEADC0DEu;
constexpr uint32_t kGuardWord2 = 0xBAADB00Bu;
constexpr size_t kGuardSize = 16;
constexpr size_t kLargestRequest = 0xFFFFFFEFu;  // this size and above: null
constexpr size_t kLargestBucketItem = 256;
constexpr unsigned char kPageFill = 0x78;

// ---------------------------------------------------------------------------
// Containers of the exact bookkeeping. They take their memory from the C heap
// (never from MemoryManager), are made on first need and never destroyed, so
// the manager works during any translation unit's static initialisation and
// destruction.

template <class T>
struct CHeapAllocator {
    using value_type = T;
    CHeapAllocator() noexcept = default;
    template <class U>
    CHeapAllocator(const CHeapAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const CHeapAllocator<U>&) const noexcept { return true; }
};

struct AlignedBlock {
    void* underlying;  // what the manager allocated for it
    size_t size;       // as requested
    size_t alignment;
};

using LargeSet = std::unordered_set<uintptr_t, std::hash<uintptr_t>, std::equal_to<uintptr_t>,
                                    CHeapAllocator<uintptr_t>>;
using AlignedMap =
    std::unordered_map<uintptr_t, AlignedBlock, std::hash<uintptr_t>, std::equal_to<uintptr_t>,
                       CHeapAllocator<std::pair<const uintptr_t, AlignedBlock>>>;

alignas(LargeSet) unsigned char s_largeStorage[sizeof(LargeSet)];
alignas(AlignedMap) unsigned char s_alignedStorage[sizeof(AlignedMap)];
LargeSet* s_large = nullptr;      // live large blocks (caller addresses)
AlignedMap* s_aligned = nullptr;  // live aligned blocks that were moved

void CreateLock()
{
    void* storage = std::malloc(sizeof(Mutex));
    if (storage == nullptr) std::abort();
    g_MemoryMutex = static_cast<Mutex*>(storage);
    g_MemoryMutex->Init("MemoryManagerMutex");
    s_large = new (s_largeStorage) LargeSet();
    s_aligned = new (s_alignedStorage) AlignedMap();
}

inline void EnsureLock()
{
    // Created once, by whichever thread comes first; the others wait for it.
    static const bool created = (CreateLock(), true);
    (void)created;
}

struct Locked {
    Locked()
    {
        EnsureLock();
        g_MemoryMutex->Lock();
    }
    ~Locked() { g_MemoryMutex->Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Statistics are changed under the lock and read without it (DumpMemory).
inline void StatAdd(int32_t& stat, int32_t delta)
{
    __atomic_fetch_add(&stat, delta, __ATOMIC_RELAXED);
}

// ---------------------------------------------------------------------------
// Buckets and pages.

class CBucketBase;

// The page header: {next page, owning bucket}; 16 bytes on this platform.
struct PageHeader {
    PageHeader* next;
    CBucketBase* owner;
};
static_assert(sizeof(PageHeader) == 16);

// The page table: {first byte, last byte} of every page, sorted by address.
struct PagePair {
    uintptr_t first;
    uintptr_t last;
};
static_assert(sizeof(PagePair) == 2 * sizeof(uintptr_t));

PagePair* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;
bool s_bucketsEnabled = false;  // set by Init
bool s_bucketsStarted = false;  // page table made and buckets cleared

constexpr size_t PowerOfTwoAtLeast(size_t n)
{
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

class CBucketBase {
public:
    constexpr CBucketBase(size_t itemSize, size_t pageBytes)
        : m_itemSize(itemSize),
          m_itemShift(static_cast<unsigned>(__builtin_ctzll(itemSize))),
          m_pageBytes(pageBytes),
          m_itemsPerPage(pageBytes / itemSize - 1),
          m_bitmapBytes(((pageBytes / itemSize - 1) + 63) / 64 * 8),
          m_blockBytes(sizeof(PageHeader) + pageBytes + itemSize + ((pageBytes / itemSize - 1) + 63) / 64 * 8),
          m_pageAlign(PowerOfTwoAtLeast(sizeof(PageHeader) + pageBytes + itemSize +
                                        ((pageBytes / itemSize - 1) + 63) / 64 * 8))
    {
    }

    // Virtual operations, in slot order.
    virtual void Init()
    {
        m_pHead = nullptr;
        m_pFree = nullptr;
        m_inUse = 0;
    }
    virtual void Check();
    virtual int GetSize() { return static_cast<int>(m_itemSize); }
    virtual bool Free(void* item);

    void* Alloc(bool clear);

    // The page an item of this bucket lies in (items are never outside one).
    PageHeader* PageOf(const void* item) const
    {
        return reinterpret_cast<PageHeader*>(reinterpret_cast<uintptr_t>(item) & ~(m_pageAlign - 1));
    }
    uintptr_t FirstItem(const PageHeader* page) const
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(page);
        return (base + sizeof(PageHeader) + m_itemSize) & ~(m_itemSize - 1);
    }
    uint64_t* Bitmap(const PageHeader* page) const
    {
        return reinterpret_cast<uint64_t*>(reinterpret_cast<uintptr_t>(page) + sizeof(PageHeader) +
                                           m_pageBytes + m_itemSize);
    }
    // Index of the item that starts at addr in page, or -1 when none does.
    long ItemIndex(const PageHeader* page, uintptr_t addr) const
    {
        uintptr_t first = FirstItem(page);
        if (addr < first) return -1;
        uintptr_t off = addr - first;
        if ((off & (m_itemSize - 1)) != 0) return -1;
        size_t index = off >> m_itemShift;
        if (index >= m_itemsPerPage) return -1;
        return static_cast<long>(index);
    }
    bool InUse(const PageHeader* page, long index) const
    {
        return (Bitmap(page)[index >> 6] >> (index & 63)) & 1u;
    }

    // Fields, in layout order.
    PageHeader* m_pHead = nullptr;
    void* m_pFree = nullptr;
    int32_t m_inUse = 0;
    int32_t m_freeCount = 0;

    const size_t m_itemSize;
    const unsigned m_itemShift;  // log2 of the item size
    const size_t m_pageBytes;
    const size_t m_itemsPerPage;
    const size_t m_bitmapBytes;
    const size_t m_blockBytes;
    const size_t m_pageAlign;
    int m_numPages = 0;

private:
    bool AddPage();
    void SetInUse(void* item, bool inUse)
    {
        PageHeader* page = PageOf(item);
        size_t index = (reinterpret_cast<uintptr_t>(item) - FirstItem(page)) >> m_itemShift;
        uint64_t bit = uint64_t{1} << (index & 63);
        if (inUse) Bitmap(page)[index >> 6] |= bit;
        else Bitmap(page)[index >> 6] &= ~bit;
    }
};

template <size_t ItemSize, size_t PageBytes, bool Registered>
class CBucket final : public CBucketBase {
    static_assert((ItemSize & (ItemSize - 1)) == 0, "item sizes are powers of two");
    static_assert(Registered, "every bucket of the manager is registered in the page table");

public:
    constexpr CBucket() : CBucketBase(ItemSize, PageBytes) {}
};

constinit CBucket<8, 131072, true> s_bucket8;
constinit CBucket<16, 262144, true> s_bucket16;
constinit CBucket<32, 262144, true> s_bucket32;
constinit CBucket<64, 524288, true> s_bucket64;
constinit CBucket<128, 524288, true> s_bucket128;
constinit CBucket<256, 1048576, true> s_bucket256;

CBucketBase* const s_buckets[6] = {&s_bucket8, &s_bucket16, &s_bucket32,
                                   &s_bucket64, &s_bucket128, &s_bucket256};

inline CBucketBase* BucketFor(size_t size)
{
    if (size <= 8) return s_buckets[0];
    return s_buckets[(64 - __builtin_clzll(size - 1)) - 3];
}

// Inserts a page's pair at its sorted place, growing the table first when
// the count plus one reaches the capacity. False when the table cannot grow.
bool RegisterPage(uintptr_t first, uintptr_t last)
{
    if (g_bucketNumPages + 1 >= pagedata_size) {
        int capacity = pagedata_size * 3 / 2;
        void* grown = std::realloc(g_pages, sizeof(PagePair) * static_cast<size_t>(capacity));
        if (grown == nullptr) return false;
        g_pages = static_cast<PagePair*>(grown);
        pagedata_size = capacity;
    }
    int at = 0;
    while (at < g_bucketNumPages && g_pages[at].first < first) ++at;
    std::memmove(&g_pages[at + 1], &g_pages[at], sizeof(PagePair) * static_cast<size_t>(g_bucketNumPages - at));
    g_pages[at] = PagePair{first, last};
    ++g_bucketNumPages;
    return true;
}

// Binary search over the flat words (first, last, first, last, ...) for the
// first word not below addr; a last-byte word means addr is in that page.
PageHeader* FindPage(uintptr_t addr)
{
    if (g_bucketNumPages == 0) return nullptr;
    const uintptr_t* words = reinterpret_cast<const uintptr_t*>(g_pages);
    const uintptr_t* end = words + 2 * g_bucketNumPages;
    const uintptr_t* it = std::lower_bound(words, end, addr);
    if (it == end) return nullptr;
    size_t index = static_cast<size_t>(it - words);
    if ((index & 1) == 0) return nullptr;
    return reinterpret_cast<PageHeader*>(words[index - 1]);
}

bool StartBuckets()
{
    if (s_bucketsStarted) return true;
    g_pages = static_cast<PagePair*>(std::malloc(sizeof(PagePair) * 16));
    if (g_pages == nullptr) return false;
    pagedata_size = 16;
    g_bucketNumPages = 0;
    for (CBucketBase* bucket : s_buckets) bucket->Init();
    s_bucketsStarted = true;
    return true;
}

bool CBucketBase::AddPage()
{
    void* block = nullptr;
    if (posix_memalign(&block, m_pageAlign, m_blockBytes) != 0) return false;
    auto* page = static_cast<PageHeader*>(block);
    unsigned char* data = static_cast<unsigned char*>(block) + sizeof(PageHeader);
    std::memset(data, kPageFill, m_pageBytes + m_itemSize);
    std::memset(Bitmap(page), 0, m_bitmapBytes);
    uintptr_t first = reinterpret_cast<uintptr_t>(block);
    uintptr_t last = first + sizeof(PageHeader) + m_pageBytes + m_itemSize - 1;
    if (!RegisterPage(first, last)) {
        std::free(block);
        return false;
    }
    page->owner = this;
    page->next = m_pHead;
    m_pHead = page;
    ++m_numPages;

    // Link the items so that the last is the head and each points to the one
    // before it; the first points to what the free list held.
    uintptr_t item = FirstItem(page);
    void* previous = m_pFree;
    for (size_t i = 0; i < m_itemsPerPage; ++i, item += m_itemSize) {
        *reinterpret_cast<void**>(item) = previous;
        previous = reinterpret_cast<void*>(item);
    }
    MM_POISON(reinterpret_cast<void*>(FirstItem(page)), m_itemsPerPage * m_itemSize);
    m_pFree = previous;
    m_freeCount += static_cast<int32_t>(m_itemsPerPage);
    return true;
}

void* CBucketBase::Alloc(bool clear)
{
    if (m_pFree == nullptr && !AddPage()) return nullptr;
    void* item = m_pFree;
    MM_UNPOISON(item, m_itemSize);
    m_pFree = *static_cast<void**>(item);
    --m_freeCount;
    ++m_inUse;
    SetInUse(item, true);
    if (clear) std::memset(item, 0, m_itemSize);
    return item;
}

bool CBucketBase::Free(void* item)
{
    SetInUse(item, false);
    *static_cast<void**>(item) = m_pFree;
    MM_POISON(item, m_itemSize);
    m_pFree = item;
    ++m_freeCount;
    --m_inUse;
    return true;
}

// Walks the free list and stops the process when an item lies in none of the
// bucket's pages (or is marked in use, or the list is longer than the count,
// which would mean a cycle).
void CBucketBase::Check()
{
    int32_t count = 0;
    for (void* item = m_pFree; item != nullptr;) {
        uintptr_t addr = reinterpret_cast<uintptr_t>(item);
        PageHeader* page = FindPage(addr);
        long index = (page != nullptr && page->owner == this) ? ItemIndex(page, addr) : -1;
        if (index < 0 || InUse(page, index)) {
            rel_csol->Output("MemoryManager: bucket of %d-byte items holds a bad free item: %p\n",
                             static_cast<int>(m_itemSize), item);
            std::abort();
        }
        if (++count > m_freeCount) break;
        MM_UNPOISON(item, sizeof(void*));
        void* next = *static_cast<void**>(item);
        MM_POISON(item, sizeof(void*));
        item = next;
    }
    if (count != m_freeCount) {
        rel_csol->Output("MemoryManager: bucket of %d-byte items counts %d free items but holds %s%d\n",
                         static_cast<int>(m_itemSize), static_cast<int>(m_freeCount),
                         count > m_freeCount ? "more than " : "", static_cast<int>(count));
        std::abort();
    }
}

// ---------------------------------------------------------------------------
// Identification of blocks, under the lock.

enum class Kind { Unknown, FreeItem, Item, Large, Aligned };

struct BlockInfo {
    Kind kind = Kind::Unknown;
    CBucketBase* bucket = nullptr;
    AlignedMap::iterator aligned;
};

BlockInfo Identify(const void* block)
{
    BlockInfo info;
    uintptr_t addr = reinterpret_cast<uintptr_t>(block);
    if (PageHeader* page = FindPage(addr)) {
        CBucketBase* bucket = page->owner;
        long index = bucket->ItemIndex(page, addr);
        if (index >= 0) {
            info.bucket = bucket;
            info.kind = bucket->InUse(page, index) ? Kind::Item : Kind::FreeItem;
            return info;
        }
        // Not an item start: only an aligned block can lie here.
    }
    if (!s_aligned->empty()) {
        auto it = s_aligned->find(addr);
        if (it != s_aligned->end()) {
            info.kind = Kind::Aligned;
            info.aligned = it;
            return info;
        }
    }
    if (s_large->count(addr) != 0) info.kind = Kind::Large;
    return info;
}

uint32_t* GuardOf(const void* block)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(block) - kGuardSize);
}

uint32_t LargeSizeWord(const void* block)
{
    uint32_t* guard = GuardOf(block);
    MM_UNPOISON(guard, kGuardSize);
    uint32_t size = guard[0];
    MM_POISON(guard, kGuardSize);
    return size;
}

void* AllocLarge(size_t size, bool clear)
{
    if (size >= kLargestRequest) return nullptr;
    void* raw = clear ? std::calloc(1, size + kGuardSize) : std::malloc(size + kGuardSize);
    if (raw == nullptr) return nullptr;
    void* block = static_cast<unsigned char*>(raw) + kGuardSize;
    try {
        s_large->insert(reinterpret_cast<uintptr_t>(block));
    } catch (const std::bad_alloc&) {
        std::free(raw);
        return nullptr;
    }
    uint32_t* guard = static_cast<uint32_t*>(raw);
    guard[0] = static_cast<uint32_t>(size);
    guard[1] = kGuardWord1;
    guard[2] = kGuardWord2;
    guard[3] = 0;
    MM_POISON(guard, kGuardSize);
    int32_t size32 = static_cast<int32_t>(size);
    StatAdd(MemoryManager::m_Total, size32);
    StatAdd(MemoryManager::m_InUse, size32);
    StatAdd(MemoryManager::m_StandardSize, size32);
    StatAdd(MemoryManager::m_StandardCount, 1);
    return block;
}

void FreeLarge(void* block)
{
    s_large->erase(reinterpret_cast<uintptr_t>(block));
    int32_t size32 = static_cast<int32_t>(LargeSizeWord(block));
    StatAdd(MemoryManager::m_Total, -size32);
    StatAdd(MemoryManager::m_InUse, -size32);
    StatAdd(MemoryManager::m_StandardSize, -size32);
    StatAdd(MemoryManager::m_StandardCount, -1);
    uint32_t* guard = GuardOf(block);
    MM_UNPOISON(guard, kGuardSize);
    std::free(guard);
}

// _Alloc's work; the caller holds the lock.
void* AllocLocked(size_t size, bool clear)
{
    if (s_bucketsEnabled && size <= kLargestBucketItem) {
        if (!StartBuckets()) return nullptr;
        return BucketFor(size)->Alloc(clear);
    }
    return AllocLarge(size, clear);
}

enum class FreeResult { Done, NotOurs, AlreadyFree };

// Free's work; the caller holds the lock.
FreeResult FreeLocked(const void* block)
{
    BlockInfo info = Identify(block);
    void* p = const_cast<void*>(block);
    switch (info.kind) {
        case Kind::Item:
            info.bucket->Free(p);
            return FreeResult::Done;
        case Kind::Large:
            FreeLarge(p);
            return FreeResult::Done;
        case Kind::Aligned: {
            void* underlying = info.aligned->second.underlying;
            s_aligned->erase(info.aligned);
            return FreeLocked(underlying);
        }
        case Kind::FreeItem:
            return FreeResult::AlreadyFree;
        case Kind::Unknown:
            break;
    }
    return FreeResult::NotOurs;
}

void ReportFreeResult(FreeResult result, const void* block)
{
    if (result == FreeResult::NotOurs)
        rel_csol->Output("MemoryManager::Free of a block it did not allocate: %p\n", block);
    else if (result == FreeResult::AlreadyFree)
        rel_csol->Output("MemoryManager::Free of a block that is already free: %p\n", block);
}

[[noreturn]] void ReallocOfUnknownBlock()
{
    rel_csol->Output("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
}

}  // namespace

// ---------------------------------------------------------------------------

void MemoryManager::Init()
{
    Locked lock;
    s_bucketsEnabled = true;
}

void* MemoryManager::Alloc(size_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    return _Alloc(size, file, line, clear);
}

void* MemoryManager::_Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    Locked lock;
    return AllocLocked(size, clear);
}

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    if (size > kLargestRequest || alignment > kLargestRequest) return nullptr;
    Locked lock;
    void* raw = Alloc(size + alignment - 1, file, line, false);
    if (raw == nullptr) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    if (aligned != start) {
        try {
            s_aligned->emplace(aligned, AlignedBlock{raw, size, alignment});
        } catch (const std::bad_alloc&) {
            FreeLocked(raw);
            return nullptr;
        }
        uint32_t marker = static_cast<uint32_t>(aligned - start) | 0x80000000u;
        std::memcpy(reinterpret_cast<void*>(aligned - 4), &marker, 4);
    }
    void* block = reinterpret_cast<void*>(aligned);
    if (clear) std::memset(block, 0, size);
    return block;
}

void MemoryManager::Free(const void* block)
{
    if (block == nullptr) return;
    FreeResult result;
    {
        Locked lock;
        result = FreeLocked(block);
    }
    ReportFreeResult(result, block);
}

void* MemoryManager::ReAlloc(void* block, size_t size, const char* file, int line, bool /*clear*/)
{
    if (block == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);

    Locked lock;
    BlockInfo info = Identify(block);
    size_t current = 0;
    switch (info.kind) {
        case Kind::Item:
            current = info.bucket->m_itemSize;
            break;
        case Kind::Large:
            current = LargeSizeWord(block);
            break;
        case Kind::Aligned: {
            AlignedBlock aligned = info.aligned->second;
            if (size <= aligned.size) return block;
            void* grown = AllocAligned(size, aligned.alignment, file, line, true);
            if (grown == nullptr) return nullptr;
            std::memcpy(grown, block, aligned.size);
            FreeLocked(block);
            return grown;
        }
        case Kind::FreeItem:
        case Kind::Unknown:
            g_MemoryMutex->Unlock();
            ReallocOfUnknownBlock();
    }
    if (current >= size) return block;
    void* grown = AllocLocked(size, true);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, current);
    FreeLocked(block);
    return grown;
}

void* MemoryManager::SetLength(void** block, size_t size, const char* file, int line)
{
    *block = ReAlloc(*block, size, file, line, false);
    return *block;
}

bool MemoryManager::IsAllocated(const void* block)
{
    if (block == nullptr) return false;
    Locked lock;
    BlockInfo info = Identify(block);
    if (info.kind == Kind::Large) return true;
    if (info.kind == Kind::Aligned) {
        return s_large->count(reinterpret_cast<uintptr_t>(info.aligned->second.underlying)) != 0;
    }
    return false;
}

bool MemoryManager::Owns(const void* block)
{
    if (block == nullptr) return false;
    Locked lock;
    Kind kind = Identify(block).kind;
    return kind == Kind::Item || kind == Kind::Large || kind == Kind::Aligned;
}

size_t MemoryManager::GetSize(const void* block)
{
    if (block == nullptr) return 0;
    Locked lock;
    BlockInfo info = Identify(block);
    switch (info.kind) {
        case Kind::Large:
            return LargeSizeWord(block) & 0x7FFFFFFFu;
        case Kind::Item:
            return info.bucket->m_itemSize;
        case Kind::Aligned:
            return info.aligned->second.size;
        case Kind::FreeItem:
        case Kind::Unknown:
            break;
    }
    return 0;
}

void MemoryManager::DumpMemory(FILE* /*file*/)
{
    int32_t total = __atomic_load_n(&m_Total, __ATOMIC_RELAXED);
    rel_csol->Output("Total memory used = %d(0x%08lx) bytes\n", total,
                     static_cast<unsigned long>(static_cast<uint32_t>(total)));
}

void MemoryManager::Quit() {}
void MemoryManager::CheckMemory() {}
void MemoryManager::DisplayMemoryError(size_t /*size*/, const char* /*text*/) {}
void* MemoryManager::GetStackTrace() { return nullptr; }

bool MemoryManager::GetBucketStats(size_t itemSize, MemoryBucketStats* out)
{
    Locked lock;
    for (CBucketBase* bucket : s_buckets) {
        if (bucket->m_itemSize != itemSize) continue;
        if (out != nullptr) {
            out->itemSize = static_cast<int>(bucket->m_itemSize);
            out->itemsPerPage = static_cast<int>(bucket->m_itemsPerPage);
            out->pages = bucket->m_numPages;
            out->inUse = bucket->m_inUse;
            out->freeItems = bucket->m_freeCount;
        }
        return true;
    }
    return false;
}

int MemoryManager::PageCount()
{
    Locked lock;
    return g_bucketNumPages;
}

int64_t MemoryManager::LiveBlocks()
{
    Locked lock;
    int64_t live = __atomic_load_n(&m_StandardCount, __ATOMIC_RELAXED);
    for (const CBucketBase* bucket : s_buckets) live += bucket->m_inUse;
    return live;
}

void MemoryManager::CheckBuckets()
{
    Locked lock;
    if (!s_bucketsStarted) return;
    for (CBucketBase* bucket : s_buckets) bucket->Check();
    for (int i = 1; i < g_bucketNumPages; ++i) {
        if (g_pages[i - 1].last >= g_pages[i].first) {
            rel_csol->Output("MemoryManager: page table out of order at %d\n", i);
            std::abort();
        }
    }
}

// ---------------------------------------------------------------------------

void Memory_Tick()
{
    ++g_FrameCounter;
}

void* QXAlloc(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* QXRealloc(void* block, size_t size)
{
    return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false);
}

void QXFree(const void* block)
{
    MemoryManager::Free(block);
}

// The memory log has no writer, so every hook returns at once.
void memLogPushContext(const char* /*text*/) {}
void memLogPopContext() {}
void memLogEvent(const char* /*format*/, ...) {}
