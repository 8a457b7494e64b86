// The memory manager.
//
// Blocks of up to 256 bytes come from six buckets of equal-sized items carved
// out of large pages; bigger blocks (and every request before Init) come from
// the C heap with a 16-byte guard header {size, 0xDEADC0DE, 0xBAADB00B, 0} in
// front.
//
// Small blocks never take a shared lock on their common path. Each thread
// keeps, per bucket, two short free lists of its own (the "loaded" list it
// allocates from and frees to, and one full spare list), and only when both
// run empty or full does it move a whole batch of items from or to the
// bucket's shared depot, under that bucket's lock. So an allocation or a
// free is a pop or push on a thread-local list plus a one-byte in-use flag,
// and threads meet only once per batch. A block may be freed on any thread:
// it joins the freeing thread's list (the collector's worker thread frees
// values that the main thread made). When a thread ends, its lists go back
// to the depots.
//
// Large blocks, aligned blocks and the diagnostics keep the one global
// recursive lock, g_MemoryMutex. Lock order: g_MemoryMutex, then the thread
// registry's lock, then a bucket's depot lock, then the page lock.
//
// Safety rules on top of the plain bucket/large-block design:
// - A block's origin is known exactly, never guessed from the bytes in front
//   of it: a bucket item must be an item start inside a registered page whose
//   in-use flag is set (one byte per item, kept after the page's data area,
//   so that neighbouring items freed on different threads never share a
//   written word); a large block must be in the set of live large blocks; an
//   aligned block must be in the map of live aligned blocks. The guard header
//   is still written, so the block layout is kept, but it is never probed.
// - The page of an address is found without a lock in a two-level map from
//   256 KB address granules to pages (pages are aligned to at least that),
//   which also carries the page's bucket in the low bits. The sorted page
//   table is kept as well, for the page count and the consistency checks.
// - Free of an address the manager did not give out (or gave out and already
//   took back) writes one line on rel_csol and releases nothing.
// - Free of an aligned block releases the underlying block (nothing would
//   ever free it otherwise). ReAlloc of an aligned block to a larger size
//   makes a new aligned block with the same alignment instead of returning a
//   block too small for the request.
// - Pages are taken as aligned blocks at the power of two above their size
//   (rather than the general `new`), so that the page, and its in-use flags,
//   of an item is found with a mask; a bucket's later pages are carved, at
//   the same alignment, from chunks of huge pages (see TakePageBlock).
// - Under AddressSanitizer, free bucket items and large blocks' guard headers
//   are poisoned.
#include "value/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "value/console.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/mutex.h"
#include "platform/sanitizer.h"

#if ENGINE_ASAN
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
constexpr unsigned kNumBuckets = 6;
constexpr size_t kCacheLine = 64;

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

// The other locks: one per bucket depot, the page lock, the thread registry's.
Mutex* s_depotLocks[kNumBuckets] = {};
Mutex* s_pageLock = nullptr;
Mutex* s_registryLock = nullptr;

Mutex* MakeMutex(const char* name)
{
    void* storage = std::malloc(sizeof(Mutex));
    if (storage == nullptr) std::abort();
    auto* mutex = static_cast<Mutex*>(storage);
    mutex->Init(name);
    return mutex;
}

void CreateLock()
{
    g_MemoryMutex = MakeMutex("MemoryManagerMutex");
    for (Mutex*& lock : s_depotLocks) lock = MakeMutex("MemoryManagerDepot");
    s_pageLock = MakeMutex("MemoryManagerPages");
    s_registryLock = MakeMutex("MemoryManagerThreads");
    s_large = new (s_largeStorage) LargeSet();
    s_aligned = new (s_alignedStorage) AlignedMap();
}

inline void EnsureLock()
{
    // Created once, by whichever thread comes first; the others wait for it.
    static const bool created = (CreateLock(), true);
    (void)created;
}

// Holds one of the manager's locks for a scope (all of them made first).
struct Hold {
    explicit Hold(Mutex* const& lock) : m_lock((EnsureLock(), lock)) { m_lock->Lock(); }
    ~Hold() { m_lock->Unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Mutex* m_lock;
};

struct Locked : Hold {
    Locked() : Hold(g_MemoryMutex) {}
};

// Statistics are changed under the lock and read without it (DumpMemory).
inline void StatAdd(int32_t& stat, int32_t delta)
{
    __atomic_fetch_add(&stat, delta, __ATOMIC_RELAXED);
}

// Counters read by other threads: only their owner writes them, so a plain
// load and store (no locked instruction) is enough.
inline void Bump(std::atomic<int32_t>& counter, int32_t delta)
{
    counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Size classes: the fixed geometry of each bucket's pages.

// The page header: {next page, owning bucket}; 16 bytes on this platform.
class CBucketBase;
struct PageHeader {
    PageHeader* next;
    CBucketBase* owner;
};
static_assert(sizeof(PageHeader) == 16);

constexpr size_t PowerOfTwoAtLeast(size_t n)
{
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

struct SizeClass {
    size_t itemSize;
    unsigned shift;        // log2 of the item size
    size_t pageBytes;
    size_t itemsPerPage;
    size_t firstOffset;    // first item, from the page start
    size_t dataEnd;        // just past the header and the data area, from the page start
    size_t flagsOffset;    // the in-use flags (one byte per item), from the page start
    size_t linesOffset;    // the depot's runs, one per cache line of flags, from the page start
    size_t lines;          // cache lines of flags (runs) in a page
    size_t blockBytes;     // header, data area, flags and runs
    size_t pageAlign;      // power of two at least blockBytes
    int32_t batch;         // items moved between a thread's lists and the depot at once
};

constexpr SizeClass MakeClass(size_t itemSize, size_t pageBytes)
{
    SizeClass c{};
    c.itemSize = itemSize;
    c.shift = static_cast<unsigned>(__builtin_ctzll(itemSize));
    c.pageBytes = pageBytes;
    c.itemsPerPage = pageBytes / itemSize - 1;
    c.firstOffset = (sizeof(PageHeader) + itemSize) & ~(itemSize - 1);
    // The flags start a cache line, and a batch is a whole number of lines'
    // worth of flags: a page's batches start at item 0, so the flags of two
    // threads' fresh batches never share a line, and one thread's allocations
    // and frees never stall the other's on that line.
    c.dataEnd = sizeof(PageHeader) + pageBytes + itemSize;
    c.flagsOffset = (c.dataEnd + kCacheLine - 1) & ~(kCacheLine - 1);
    c.linesOffset = c.flagsOffset + ((c.itemsPerPage + 7) & ~size_t{7});
    c.lines = (c.itemsPerPage + kCacheLine - 1) / kCacheLine;
    c.blockBytes = c.linesOffset + c.lines * sizeof(void*) * 3;
    c.pageAlign = PowerOfTwoAtLeast(c.blockBytes);
    // About 8 KB a batch, and never fewer than a cache line of flags.
    c.batch = static_cast<int32_t>(std::max<size_t>(kCacheLine, 8192 / itemSize));
    return c;
}

constexpr SizeClass kClasses[kNumBuckets] = {
    MakeClass(8, 131072),  MakeClass(16, 262144),  MakeClass(32, 262144),
    MakeClass(64, 524288), MakeClass(128, 524288), MakeClass(256, 1048576),
};

constexpr bool BatchesFillFlagLines()
{
    for (const SizeClass& c : kClasses) {
        if (c.flagsOffset % kCacheLine != 0 || c.batch % kCacheLine != 0) return false;
    }
    return true;
}
static_assert(BatchesFillFlagLines(), "a batch's in-use flags fill whole cache lines");

constexpr bool RunsFitTheAlignment()
{
    for (const SizeClass& c : kClasses) {
        if (c.pageAlign != PowerOfTwoAtLeast(c.linesOffset)) return false;
    }
    return true;
}
static_assert(RunsFitTheAlignment(), "the depot's runs take no bigger page alignment");

constexpr unsigned ClassFor(size_t size)
{
    if (size <= 8) return 0;
    return static_cast<unsigned>(64 - __builtin_clzll(size - 1)) - 3;
}

// ---------------------------------------------------------------------------
// The map from 256 KB granules of the address space to pages, read without a
// lock: a root of 2^15 leaves, each of 2^14 entries, for 47-bit addresses.
// An entry is the page's address OR its bucket's index; entries are set once
// (pages are never released) and leaves are never freed.

constexpr unsigned kGranuleShift = 18;
constexpr unsigned kLeafBits = 14;
constexpr unsigned kAddressBits = 47;
constexpr size_t kLeafEntries = size_t{1} << kLeafBits;
constexpr size_t kRootEntries = size_t{1} << (kAddressBits - kGranuleShift - kLeafBits);
constexpr uintptr_t kClassMask = 7;

static_assert(kClasses[0].pageAlign >= (size_t{1} << kGranuleShift),
              "every page starts a granule of its own");

using PageLeaf = std::atomic<uintptr_t>;
constinit std::atomic<PageLeaf*> s_pageMap[kRootEntries] = {};

// An address at or above 2^47 is masked onto a leaf of a lower one; its
// distance from any page found there fails the caller's range test.
inline uintptr_t PageEntry(uintptr_t addr)
{
    PageLeaf* leaf =
        s_pageMap[(addr >> (kGranuleShift + kLeafBits)) & (kRootEntries - 1)].load(std::memory_order_acquire);
    if (leaf == nullptr) return 0;
    return leaf[(addr >> kGranuleShift) & (kLeafEntries - 1)].load(std::memory_order_acquire);
}

// Makes the leaves that [first, last] needs; false when one cannot be made.
// Called under the page lock.
bool MakeLeaves(uintptr_t first, uintptr_t last)
{
    for (uintptr_t root = first >> (kGranuleShift + kLeafBits); root <= last >> (kGranuleShift + kLeafBits);
         ++root) {
        if (s_pageMap[root].load(std::memory_order_relaxed) != nullptr) continue;
        void* leaf = std::calloc(kLeafEntries, sizeof(PageLeaf));
        if (leaf == nullptr) return false;
        s_pageMap[root].store(static_cast<PageLeaf*>(leaf), std::memory_order_release);
    }
    return true;
}

void MapPage(uintptr_t first, uintptr_t last, uintptr_t entry)
{
    for (uintptr_t g = first >> kGranuleShift; g <= last >> kGranuleShift; ++g) {
        PageLeaf* leaf = s_pageMap[g >> kLeafBits].load(std::memory_order_relaxed);
        leaf[g & (kLeafEntries - 1)].store(entry, std::memory_order_release);
    }
}

// Where an address stands among the bucket pages.
enum class ItemState { NotInPage, NotAnItem, Free, InUse };

struct ItemRef {
    ItemState state = ItemState::NotInPage;
    unsigned cls = 0;
    unsigned char* flag = nullptr;  // the item's in-use flag
};

inline unsigned char LoadFlag(const unsigned char* flag)
{
    return __atomic_load_n(flag, __ATOMIC_RELAXED);
}
inline void StoreFlag(unsigned char* flag, unsigned char value)
{
    __atomic_store_n(flag, value, __ATOMIC_RELAXED);
}

// Asks for a cache line with the intent to write it. The x86 instruction is
// spelt out because the baseline target does not let the compiler emit it;
// processors without it take it as a no-op.
inline void PrefetchForWrite(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const unsigned char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// `forFree`: the caller clears the flag of an item in use, so the flag's line
// is asked for with the intent to write: one transfer, not a shared copy
// and then an upgrade, when another thread last wrote that line.
inline ItemRef LookUpItem(uintptr_t addr, bool forFree = false)
{
    ItemRef ref;
    const uintptr_t entry = PageEntry(addr);
    if (entry == 0) return ref;
    ref.cls = static_cast<unsigned>(entry & kClassMask);
    const SizeClass& c = kClasses[ref.cls];
    const uintptr_t page = entry & ~kClassMask;
    // The granule may hold other memory after the page's data area.
    if (addr - page >= c.dataEnd) return ref;
    // Below the first item the difference wraps and fails the range test.
    const uintptr_t offset = addr - (page + c.firstOffset);
    const uintptr_t index = offset >> c.shift;
    if ((offset & (c.itemSize - 1)) != 0 || index >= c.itemsPerPage) {
        ref.state = ItemState::NotAnItem;
        return ref;
    }
    ref.flag = reinterpret_cast<unsigned char*>(page + c.flagsOffset + index);
    if (forFree) PrefetchForWrite(ref.flag);
    ref.state = LoadFlag(ref.flag) != 0 ? ItemState::InUse : ItemState::Free;
    return ref;
}

// The in-use flag of an item known to be one (its class given).
inline unsigned char* FlagOf(const void* item, const SizeClass& c)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(item);
    const uintptr_t page = addr & ~(c.pageAlign - 1);
    return reinterpret_cast<unsigned char*>(page + c.flagsOffset + ((addr - page - c.firstOffset) >> c.shift));
}

inline void* NextOf(void* item)
{
    MM_UNPOISON(item, sizeof(void*));
    void* next = *static_cast<void**>(item);
    MM_POISON(item, sizeof(void*));
    return next;
}

inline void SetNext(void* item, void* next)
{
    MM_UNPOISON(item, sizeof(void*));
    *static_cast<void**>(item) = next;
    MM_POISON(item, sizeof(void*));
}

// ---------------------------------------------------------------------------
// The page table: {first byte, last byte} of every page, sorted by address.
// Changed under the page lock.

struct PagePair {
    uintptr_t first;
    uintptr_t last;
};
static_assert(sizeof(PagePair) == 2 * sizeof(uintptr_t));

PagePair* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;
std::atomic<bool> s_bucketsEnabled{false};  // set by Init

// Makes room for one more pair: the table starts with 16 and grows to
// capacity * 3 / 2 when the count plus one reaches the capacity.
bool PageTableRoom()
{
    if (g_pages == nullptr) {
        g_pages = static_cast<PagePair*>(std::malloc(sizeof(PagePair) * 16));
        if (g_pages == nullptr) return false;
        pagedata_size = 16;
    }
    if (g_bucketNumPages + 1 >= pagedata_size) {
        int capacity = pagedata_size * 3 / 2;
        void* grown = std::realloc(g_pages, sizeof(PagePair) * static_cast<size_t>(capacity));
        if (grown == nullptr) return false;
        g_pages = static_cast<PagePair*>(grown);
        pagedata_size = capacity;
    }
    return true;
}

void InsertPagePair(uintptr_t first, uintptr_t last)
{
    int at = 0;
    while (at < g_bucketNumPages && g_pages[at].first < first) ++at;
    std::memmove(&g_pages[at + 1], &g_pages[at], sizeof(PagePair) * static_cast<size_t>(g_bucketNumPages - at));
    g_pages[at] = PagePair{first, last};
    ++g_bucketNumPages;
}

// Binary search over the flat words (first, last, first, last, ...) for the
// first word not below addr; a last-byte word means addr is in that page.
// Under the page lock.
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

// ---------------------------------------------------------------------------
// Buckets: the shared part of each size class. The depot holds the free
// items that no thread holds, grouped by the cache line of their in-use
// flags: each such line of a page has a run, a list of its free items in the
// depot (linked through the items' first words, ended by null), and the
// depot is a stack of the runs that hold any. A thread takes whole runs, so
// the items of one flag line go to one thread together, and threads that
// start after others ended do not share flag lines (writing a flag would
// otherwise move its line between their cores on every allocation and free).
// A page keeps its runs after its flags.

struct Batch {
    void* head;
    int32_t count;
};

struct Run {
    void* head;
    void* tail;
    int32_t count;  // in the depot's stack exactly while above 0
};
static_assert(sizeof(Run) == sizeof(void*) * 3);

inline Run* RunOf(const void* item, const SizeClass& c)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(item);
    const uintptr_t page = addr & ~(c.pageAlign - 1);
    const size_t index = (addr - page - c.firstOffset) >> c.shift;
    return reinterpret_cast<Run*>(page + c.linesOffset) + index / kCacheLine;
}

class CBucketBase {
public:
    constexpr explicit CBucketBase(unsigned cls) : m_class(cls) {}

    // Virtual operations, in slot order. The caller holds the depot lock.
    virtual void Init() {}  // a bucket starts empty (constant-initialised)
    virtual void Check();
    virtual int GetSize() { return static_cast<int>(kClasses[m_class].itemSize); }
    // Takes one item back into the depot.
    virtual bool Free(void* item);

    const SizeClass& Geometry() const { return kClasses[m_class]; }
    Mutex* Lock() const { return s_depotLocks[m_class]; }

    // Depot operations; the caller holds the depot lock.
    bool PushBatch(void* head, int32_t count);
    bool PopBatch(Batch* out);
    void* PopItem();

    // Fields.
    PageHeader* m_pHead = nullptr;  // the most recently added page
    Run** m_runs = nullptr;         // the stack of runs that hold items; C heap
    int32_t m_numRuns = 0;
    int32_t m_runCapacity = 0;      // room for every run of every page
    std::atomic<int32_t> m_freeCount{0};  // items in the depot
    std::atomic<int32_t> m_numPages{0};
    const unsigned m_class;
    // The huge-page chunk the bucket's later pages are carved from.
    uintptr_t m_chunkNext = 0;
    uintptr_t m_chunkEnd = 0;

private:
    bool AddPage();
    void* TakePageBlock(bool* carved);
    void ReturnPageBlock(void* block, bool carved);
};

template <size_t ItemSize, size_t PageBytes, bool Registered>
class CBucket final : public CBucketBase {
    static_assert((ItemSize & (ItemSize - 1)) == 0, "item sizes are powers of two");
    static_assert(Registered, "every bucket of the manager is registered in the page table");
    static_assert(kClasses[ClassFor(ItemSize)].itemSize == ItemSize &&
                  kClasses[ClassFor(ItemSize)].pageBytes == PageBytes, "the bucket matches its size class");

public:
    constexpr CBucket() : CBucketBase(ClassFor(ItemSize)) {}
};

constinit CBucket<8, 131072, true> s_bucket8;
constinit CBucket<16, 262144, true> s_bucket16;
constinit CBucket<32, 262144, true> s_bucket32;
constinit CBucket<64, 524288, true> s_bucket64;
constinit CBucket<128, 524288, true> s_bucket128;
constinit CBucket<256, 1048576, true> s_bucket256;

CBucketBase* const s_buckets[kNumBuckets] = {&s_bucket8,  &s_bucket16,  &s_bucket32,
                                             &s_bucket64, &s_bucket128, &s_bucket256};

// Puts one item in its run, and the run on the stack when it was empty.
// The stack has room for every run, so this cannot fail.
void PushToRun(CBucketBase& bucket, void* item)
{
    Run* run = RunOf(item, bucket.Geometry());
    if (run->count == 0) {
        run->tail = item;
        bucket.m_runs[bucket.m_numRuns++] = run;
    }
    SetNext(item, run->head);
    run->head = item;
    ++run->count;
}

// Sorts a list's items into their runs.
bool CBucketBase::PushBatch(void* head, int32_t count)
{
    void* item = head;
    for (int32_t i = 0; i < count; ++i) {
        void* next = NextOf(item);
        PushToRun(*this, item);
        item = next;
    }
    Bump(m_freeCount, count);
    return true;
}

// Whole runs from the top of the stack, as many as fit in one batch (at
// least one): on a fresh page these are exactly the page's batches.
bool CBucketBase::PopBatch(Batch* out)
{
    if (m_numRuns == 0 && !AddPage()) return false;
    const int32_t batch = Geometry().batch;
    Run* run = m_runs[--m_numRuns];
    out->head = run->head;
    out->count = run->count;
    void* tail = run->tail;
    run->head = nullptr;
    run->count = 0;
    while (m_numRuns > 0 && out->count + m_runs[m_numRuns - 1]->count <= batch) {
        run = m_runs[--m_numRuns];
        SetNext(tail, run->head);
        tail = run->tail;
        out->count += run->count;
        run->head = nullptr;
        run->count = 0;
    }
    SetNext(tail, nullptr);
    Bump(m_freeCount, -out->count);
    return true;
}

void* CBucketBase::PopItem()
{
    if (m_numRuns == 0 && !AddPage()) return nullptr;
    Run* run = m_runs[m_numRuns - 1];
    void* item = run->head;
    run->head = NextOf(item);
    if (--run->count == 0) {
        run->head = nullptr;
        --m_numRuns;
    }
    Bump(m_freeCount, -1);
    return item;
}

bool CBucketBase::Free(void* item)
{
    PushToRun(*this, item);
    Bump(m_freeCount, 1);
    return true;
}

// Adds a page and puts its items in its runs, so that the page's last item
// is handed out first and each item after the one above it.
// A bucket's first pages are blocks of their own. Once it holds
// kPagesBeforeChunks of them (a heap of tens of thousands of items), its
// pages are carved from chunks of huge pages, with the system advised to
// back them so: a heap that grows by thousands of items a step then takes a
// fault per huge page rather than one per small page, each of which costs
// tens of microseconds on a virtual machine. A page keeps its alignment in
// the chunk, so the end of its alignment's span stays unused.
constexpr int32_t kPagesBeforeChunks = 16;
constexpr size_t kPageChunkBytes = size_t{4} << 20;

void* CBucketBase::TakePageBlock(bool* carved)
{
    const SizeClass& c = Geometry();
    *carved = false;
    if (m_numPages.load(std::memory_order_relaxed) < kPagesBeforeChunks || c.pageAlign > kPageChunkBytes)
        return platform::AllocateAligned(c.pageAlign, c.blockBytes);
    if (m_chunkNext + c.pageAlign > m_chunkEnd) {
        // Chunks are never returned, like the pages themselves.
        void* chunk = platform::AllocateAligned(kPageChunkBytes, kPageChunkBytes);
        if (chunk == nullptr) return nullptr;
        platform::AdviseHugePages(chunk, kPageChunkBytes);  // only advice
        m_chunkNext = reinterpret_cast<uintptr_t>(chunk);
        m_chunkEnd = m_chunkNext + kPageChunkBytes;
    }
    void* block = reinterpret_cast<void*>(m_chunkNext);
    m_chunkNext += c.pageAlign;
    *carved = true;
    return block;
}

// A page that could not be added: a carved one goes back to its chunk.
void CBucketBase::ReturnPageBlock(void* block, bool carved)
{
    if (!carved) {
        platform::FreeAligned(block);
        return;
    }
    m_chunkNext = reinterpret_cast<uintptr_t>(block);
}

bool CBucketBase::AddPage()
{
    const SizeClass& c = Geometry();
    bool carved = false;
    void* block = TakePageBlock(&carved);
    if (block == nullptr) return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block);
    const uintptr_t last = first + c.dataEnd - 1;  // header and data area
    if (((first + c.blockBytes) >> kAddressBits) != 0) {
        ReturnPageBlock(block, carved);
        return false;
    }
    auto* page = static_cast<PageHeader*>(block);
    if (kFillFreshPages)
        std::memset(static_cast<unsigned char*>(block) + sizeof(PageHeader), kPageFill, c.pageBytes + c.itemSize);
    std::memset(static_cast<unsigned char*>(block) + c.flagsOffset, 0, c.blockBytes - c.flagsOffset);
    page->owner = this;

    // Room on the stack for every run of every page, this one's too.
    const uintptr_t items = first + c.firstOffset;
    const int32_t lines = static_cast<int32_t>(c.lines);
    if (m_runCapacity - m_numPages.load(std::memory_order_relaxed) * lines < lines) {
        int32_t capacity = std::max<int32_t>(m_runCapacity * 2, m_runCapacity + lines);
        void* grown = std::realloc(m_runs, sizeof(Run*) * static_cast<size_t>(capacity));
        if (grown == nullptr) {
            ReturnPageBlock(block, carved);
            return false;
        }
        m_runs = static_cast<Run**>(grown);
        m_runCapacity = capacity;
    }
    {
        Hold pages(s_pageLock);
        if (!MakeLeaves(first, last) || !PageTableRoom()) {
            ReturnPageBlock(block, carved);
            return false;
        }
        InsertPagePair(first, last);
        MapPage(first, last, first | m_class);
    }
    page->next = m_pHead;
    m_pHead = page;
    Bump(m_numPages, 1);

    // Link each run from the lowest up: its highest item is its head, every
    // item points to the one below it, and its lowest item ends it.
    Run* runs = reinterpret_cast<Run*>(first + c.linesOffset);
    for (size_t r = 0; r < c.lines; ++r) {
        const size_t low = r * kCacheLine;
        const size_t high = std::min(low + kCacheLine, c.itemsPerPage) - 1;
        void* previous = nullptr;
        for (size_t i = low; i <= high; ++i) {
            void* item = reinterpret_cast<void*>(items + i * c.itemSize);
            *static_cast<void**>(item) = previous;
            previous = item;
        }
        runs[r] = Run{previous, reinterpret_cast<void*>(items + low * c.itemSize), static_cast<int32_t>(high - low + 1)};
        m_runs[m_numRuns++] = &runs[r];
    }
    MM_POISON(reinterpret_cast<void*>(items), c.itemsPerPage * c.itemSize);
    Bump(m_freeCount, static_cast<int32_t>(c.itemsPerPage));
    return true;
}

// Stops the process when a free list holds an item that lies in none of the
// bucket's pages, is marked in use, or when a list is longer or shorter than
// its count (a cycle or a lost item).
// With `run`, every item must also lie in that run's flag line.
void CheckList(const CBucketBase& bucket, void* head, int32_t expected, const char* where, const Run* run = nullptr)
{
    const SizeClass& c = bucket.Geometry();
    Hold pages(s_pageLock);
    int32_t count = 0;
    for (void* item = head; item != nullptr;) {
        ItemRef ref = LookUpItem(reinterpret_cast<uintptr_t>(item));
        PageHeader* page = FindPage(reinterpret_cast<uintptr_t>(item));
        const bool inPage = page != nullptr && page->owner == &bucket;
        if (!inPage || ref.cls != bucket.m_class || ref.state != ItemState::Free ||
            (run != nullptr && RunOf(item, c) != run)) {
            rel_csol->Output("MemoryManager: bucket of %d-byte items holds a bad free item in its %s: %p\n",
                             static_cast<int>(c.itemSize), where, item);
            std::abort();
        }
        if (++count > expected) break;
        item = NextOf(item);
    }
    if (count != expected) {
        rel_csol->Output("MemoryManager: bucket of %d-byte items counts %d free items in its %s but holds %s%d\n",
                         static_cast<int>(c.itemSize), static_cast<int>(expected), where,
                         count > expected ? "more than " : "", static_cast<int>(count));
        std::abort();
    }
}

void CBucketBase::Check()
{
    int32_t total = 0;
    for (int32_t i = 0; i < m_numRuns; ++i) {
        const Run* run = m_runs[i];
        if (run->count <= 0) {
            rel_csol->Output("MemoryManager: bucket of %d-byte items holds an empty run in its depot\n", GetSize());
            std::abort();
        }
        CheckList(*this, run->head, run->count, "depot", run);
        total += run->count;
    }
    if (total != m_freeCount.load(std::memory_order_relaxed)) {
        rel_csol->Output("MemoryManager: bucket of %d-byte items counts %d free items in its depot but holds %d\n",
                         GetSize(), static_cast<int>(m_freeCount.load(std::memory_order_relaxed)),
                         static_cast<int>(total));
        std::abort();
    }
}

// ---------------------------------------------------------------------------
// Thread caches.

struct CacheBin {
    void* loaded = nullptr;    // allocated from and freed to; owner thread only
    void* spare = nullptr;     // a full list, or null; owner thread only
    std::atomic<int32_t> loadedCount{0};
    std::atomic<int32_t> spareCount{0};
};

enum : unsigned char { kCacheUnregistered = 0, kCacheRegistered = 1, kCacheGone = 2 };

struct ThreadCache {
    CacheBin bins[kNumBuckets];
    ThreadCache* prev = nullptr;  // the registry's links, under its lock
    ThreadCache* next = nullptr;
    unsigned char state = kCacheUnregistered;
};

// Trivially destructible, so that reaching it costs no initialisation check;
// the ThreadCacheOwner below empties it when the thread ends.
constinit thread_local ThreadCache t_cache;

ThreadCache* s_threads = nullptr;  // registered caches, under s_registryLock

// Returns a thread's lists to the depots and takes the cache off the
// registry; from then on the thread works on the depots directly.
void RetireThreadCache(ThreadCache& cache)
{
    for (unsigned i = 0; i < kNumBuckets; ++i) {
        CacheBin& bin = cache.bins[i];
        Hold depot(s_buckets[i]->Lock());
        if (bin.loaded != nullptr) s_buckets[i]->PushBatch(bin.loaded, bin.loadedCount.load(std::memory_order_relaxed));
        if (bin.spare != nullptr) s_buckets[i]->PushBatch(bin.spare, bin.spareCount.load(std::memory_order_relaxed));
        bin.loaded = nullptr;
        bin.spare = nullptr;
        bin.loadedCount.store(0, std::memory_order_relaxed);
        bin.spareCount.store(0, std::memory_order_relaxed);
    }
    Hold registry(s_registryLock);
    if (cache.prev != nullptr) cache.prev->next = cache.next;
    else s_threads = cache.next;
    if (cache.next != nullptr) cache.next->prev = cache.prev;
    cache.state = kCacheGone;
}

struct ThreadCacheOwner {
    ~ThreadCacheOwner() { RetireThreadCache(t_cache); }
};

void RegisterThreadCache(ThreadCache& cache)
{
    // Constructed on this first pass, so its destructor runs at thread end.
    static thread_local ThreadCacheOwner owner;
    (void)owner;
    Hold registry(s_registryLock);
    cache.prev = nullptr;
    cache.next = s_threads;
    if (s_threads != nullptr) s_threads->prev = &cache;
    s_threads = &cache;
    cache.state = kCacheRegistered;
}

// Free items a thread's lists hold in one bucket.
int32_t CachedItems(const ThreadCache& cache, unsigned cls)
{
    return cache.bins[cls].loadedCount.load(std::memory_order_relaxed) +
           cache.bins[cls].spareCount.load(std::memory_order_relaxed);
}

// Free items of a bucket, in the depot and in every thread's lists. Under
// the registry lock.
int32_t FreeItemsLocked(unsigned cls)
{
    int32_t free = s_buckets[cls]->m_freeCount.load(std::memory_order_relaxed);
    for (const ThreadCache* cache = s_threads; cache != nullptr; cache = cache->next) free += CachedItems(*cache, cls);
    return free;
}

int32_t InUseLocked(unsigned cls)
{
    const int32_t total = s_buckets[cls]->m_numPages.load(std::memory_order_relaxed) *
                          static_cast<int32_t>(kClasses[cls].itemsPerPage);
    return total - FreeItemsLocked(cls);
}

void* AllocLargeLocked(size_t size, bool clear);
inline bool BucketsEnabled()
{
    return s_bucketsEnabled.load(std::memory_order_relaxed);
}

// The slow half of an allocation: the loaded list is empty. Before Init no
// list ever holds an item, so this is also where a request before Init
// becomes a large block.
[[gnu::noinline]] void* AllocSlow(unsigned cls, size_t size, bool clear)
{
    if (!BucketsEnabled()) return AllocLargeLocked(size, clear);
    ThreadCache& cache = t_cache;
    if (cache.state == kCacheUnregistered) RegisterThreadCache(cache);
    CBucketBase& bucket = *s_buckets[cls];
    const SizeClass& c = kClasses[cls];
    void* item;
    if (cache.state == kCacheGone) {
        Hold depot(bucket.Lock());
        item = bucket.PopItem();
        if (item == nullptr) return nullptr;
    } else {
        CacheBin& bin = cache.bins[cls];
        if (bin.spare != nullptr) {
            bin.loaded = bin.spare;
            bin.loadedCount.store(bin.spareCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
            bin.spare = nullptr;
            bin.spareCount.store(0, std::memory_order_relaxed);
        } else {
            Batch batch;
            {
                Hold depot(bucket.Lock());
                if (!bucket.PopBatch(&batch)) return nullptr;
            }
            bin.loaded = batch.head;
            bin.loadedCount.store(batch.count, std::memory_order_relaxed);
        }
        item = bin.loaded;
        bin.loaded = NextOf(item);
        Bump(bin.loadedCount, -1);
    }
    MM_UNPOISON(item, c.itemSize);
    StoreFlag(FlagOf(item, c), 1);
    if (clear) std::memset(item, 0, c.itemSize);
    return item;
}

// An item of the bucket for `size` (1..256, or 0 for the smallest).
inline void* AllocItem(size_t size, bool clear)
{
    const unsigned cls = ClassFor(size);
    CacheBin& bin = t_cache.bins[cls];
    void* item = bin.loaded;
    if (__builtin_expect(item == nullptr, 0)) return AllocSlow(cls, size, clear);
    const SizeClass& c = kClasses[cls];
    MM_UNPOISON(item, c.itemSize);
    bin.loaded = *static_cast<void**>(item);
    Bump(bin.loadedCount, -1);
    StoreFlag(FlagOf(item, c), 1);
    if (clear) std::memset(item, 0, c.itemSize);
    return item;
}

// The slow half of a free: the thread is not registered yet, or is ending,
// or its loaded list is full. The item's flag is already cleared.
[[gnu::noinline]] void FreeSlow(unsigned cls, void* item)
{
    ThreadCache& cache = t_cache;
    if (cache.state == kCacheUnregistered) RegisterThreadCache(cache);
    CBucketBase& bucket = *s_buckets[cls];
    if (cache.state == kCacheGone) {
        Hold depot(bucket.Lock());
        bucket.Free(item);
        return;
    }
    CacheBin& bin = cache.bins[cls];
    if (bin.loadedCount.load(std::memory_order_relaxed) >= kClasses[cls].batch) {
        // The loaded list becomes the spare; a spare already there goes to the depot.
        // When the depot has no room for the spare (no memory for its batch
        // table), the loaded list just grows past its size.
        bool rotate = true;
        if (bin.spare != nullptr) {
            Hold depot(bucket.Lock());
            rotate = bucket.PushBatch(bin.spare, bin.spareCount.load(std::memory_order_relaxed));
        }
        if (rotate) {
            bin.spare = bin.loaded;
            bin.spareCount.store(bin.loadedCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
            bin.loaded = nullptr;
            bin.loadedCount.store(0, std::memory_order_relaxed);
        }
    }
    SetNext(item, bin.loaded);
    MM_POISON(item, kClasses[cls].itemSize);
    bin.loaded = item;
    Bump(bin.loadedCount, 1);
}


inline void FreeItem(unsigned cls, void* item)
{
    ThreadCache& cache = t_cache;
    CacheBin& bin = cache.bins[cls];
    const int32_t count = bin.loadedCount.load(std::memory_order_relaxed);
    if (__builtin_expect(cache.state != kCacheRegistered || count >= kClasses[cls].batch, 0)) {
        FreeSlow(cls, item);
        return;
    }
    *static_cast<void**>(item) = bin.loaded;
    MM_POISON(item, kClasses[cls].itemSize);
    bin.loaded = item;
    bin.loadedCount.store(count + 1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Large and aligned blocks, under g_MemoryMutex.

enum class Kind { Unknown, FreeItem, Item, Large, Aligned };

struct BlockInfo {
    Kind kind = Kind::Unknown;
    ItemRef item;
    AlignedMap::iterator aligned;
};

// What a block is. Bucket items are told without the lock; large and
// aligned blocks need g_MemoryMutex held.
BlockInfo Identify(const void* block)
{
    BlockInfo info;
    uintptr_t addr = reinterpret_cast<uintptr_t>(block);
    info.item = LookUpItem(addr);
    if (info.item.state == ItemState::InUse) {
        info.kind = Kind::Item;
        return info;
    }
    if (info.item.state == ItemState::Free) {
        info.kind = Kind::FreeItem;
        return info;
    }
    // Not an item start: only an aligned block can lie inside a page.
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

// A block of a huge page or more is taken at a huge page's alignment, with
// the system advised to back it so: a big table that grows (the object slot
// table) is then faulted in a huge page at a time, not hundreds of small
// pages, each of which costs tens of microseconds on a virtual machine.
constexpr size_t kHugePageBytes = size_t{2} << 20;

void* AllocRaw(size_t bytes, bool clear)
{
    if (bytes < kHugePageBytes) return clear ? std::calloc(1, bytes) : std::malloc(bytes);
    void* raw = platform::AllocateAligned(kHugePageBytes, bytes);
    if (raw == nullptr) return nullptr;
    platform::AdviseHugePages(raw, bytes);  // only advice
    if (clear) std::memset(raw, 0, bytes);
    return raw;
}

void* AllocLarge(size_t size, bool clear)
{
    if (size >= kLargestRequest) return nullptr;
    void* raw = AllocRaw(size + kGuardSize, clear);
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

enum class FreeResult { Done, NotOurs, AlreadyFree };

// Free of a block that is not a bucket item in use; the caller holds
// g_MemoryMutex.
FreeResult FreeLocked(const void* block)
{
    BlockInfo info = Identify(block);
    void* p = const_cast<void*>(block);
    switch (info.kind) {
        case Kind::Item:
            StoreFlag(info.item.flag, 0);
            FreeItem(info.item.cls, p);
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

// The paths that take g_MemoryMutex, kept out of line so that the small-block
// paths stay short.
[[gnu::noinline]] void* AllocLargeLocked(size_t size, bool clear)
{
    Locked lock;
    return AllocLarge(size, clear);
}

[[gnu::noinline]] void FreeOther(const void* block)
{
    FreeResult result;
    {
        Locked lock;
        result = FreeLocked(block);
    }
    ReportFreeResult(result, block);
}

[[noreturn]] void ReallocOfUnknownBlock()
{
    rel_csol->Output("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
}

// Grows a block of `current` bytes into a new zero-filled one of `size`.
void* Grow(void* block, size_t current, size_t size, const char* file, int line)
{
    void* grown = MemoryManager::_Alloc(size, file, line, true);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, current);
    MemoryManager::Free(block);
    return grown;
}

}  // namespace

// ---------------------------------------------------------------------------

void MemoryManager::Init()
{
    EnsureLock();
    s_bucketsEnabled.store(true, std::memory_order_relaxed);
}

void* MemoryManager::Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    // 1..256 in one test: for 0 the subtraction wraps round and fails it.
    if (size - 1 < kLargestBucketItem) return AllocItem(size, clear);
    if (size == 0) return nullptr;
    return AllocLargeLocked(size, clear);
}

void* MemoryManager::_Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear)
{
    if (size <= kLargestBucketItem) return AllocItem(size, clear);
    return AllocLargeLocked(size, clear);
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
    ItemRef item = LookUpItem(reinterpret_cast<uintptr_t>(block), true);
    if (item.state == ItemState::InUse) {
        StoreFlag(item.flag, 0);
        FreeItem(item.cls, const_cast<void*>(block));
        return;
    }
    if (item.state == ItemState::Free) {
        ReportFreeResult(FreeResult::AlreadyFree, block);
        return;
    }
    FreeOther(block);
}

void* MemoryManager::ReAlloc(void* block, size_t size, const char* file, int line, bool /*clear*/)
{
    if (block == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);

    ItemRef item = LookUpItem(reinterpret_cast<uintptr_t>(block));
    if (item.state == ItemState::InUse) {
        const size_t current = kClasses[item.cls].itemSize;
        if (current >= size) return block;
        return Grow(block, current, size, file, line);
    }
    if (item.state == ItemState::Free) ReallocOfUnknownBlock();

    Locked lock;
    BlockInfo info = Identify(block);
    switch (info.kind) {
        case Kind::Large: {
            const size_t current = LargeSizeWord(block);
            if (current >= size) return block;
            return Grow(block, current, size, file, line);
        }
        case Kind::Aligned: {
            AlignedBlock aligned = info.aligned->second;
            if (size <= aligned.size) return block;
            void* grown = AllocAligned(size, aligned.alignment, file, line, true);
            if (grown == nullptr) return nullptr;
            std::memcpy(grown, block, aligned.size);
            FreeLocked(block);
            return grown;
        }
        case Kind::Item:
        case Kind::FreeItem:
        case Kind::Unknown:
            break;
    }
    g_MemoryMutex->Unlock();
    ReallocOfUnknownBlock();
}

void* MemoryManager::SetLength(void** block, size_t size, const char* file, int line)
{
    *block = ReAlloc(*block, size, file, line, false);
    return *block;
}

bool MemoryManager::IsAllocated(const void* block)
{
    if (block == nullptr) return false;
    const ItemState state = LookUpItem(reinterpret_cast<uintptr_t>(block)).state;
    if (state == ItemState::InUse || state == ItemState::Free) return false;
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
    ItemRef item = LookUpItem(reinterpret_cast<uintptr_t>(block));
    if (item.state == ItemState::InUse) return true;
    if (item.state == ItemState::Free) return false;
    Locked lock;
    Kind kind = Identify(block).kind;
    return kind == Kind::Large || kind == Kind::Aligned;
}

size_t MemoryManager::GetSize(const void* block)
{
    if (block == nullptr) return 0;
    ItemRef item = LookUpItem(reinterpret_cast<uintptr_t>(block));
    if (item.state == ItemState::InUse) return kClasses[item.cls].itemSize;
    if (item.state == ItemState::Free) return 0;
    Locked lock;
    BlockInfo info = Identify(block);
    switch (info.kind) {
        case Kind::Large:
            return LargeSizeWord(block) & 0x7FFFFFFFu;
        case Kind::Aligned:
            return info.aligned->second.size;
        case Kind::Item:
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
    for (unsigned cls = 0; cls < kNumBuckets; ++cls) {
        const SizeClass& c = kClasses[cls];
        if (c.itemSize != itemSize) continue;
        if (out != nullptr) {
            Hold registry(s_registryLock);
            out->itemSize = static_cast<int>(c.itemSize);
            out->itemsPerPage = static_cast<int>(c.itemsPerPage);
            out->pages = s_buckets[cls]->m_numPages.load(std::memory_order_relaxed);
            out->freeItems = FreeItemsLocked(cls);
            out->inUse = out->pages * static_cast<int32_t>(c.itemsPerPage) - out->freeItems;
        }
        return true;
    }
    return false;
}

int MemoryManager::PageCount()
{
    Hold pages(s_pageLock);
    return g_bucketNumPages;
}

int64_t MemoryManager::LiveBlocks()
{
    Locked lock;
    Hold registry(s_registryLock);
    int64_t live = __atomic_load_n(&m_StandardCount, __ATOMIC_RELAXED);
    for (unsigned cls = 0; cls < kNumBuckets; ++cls) live += InUseLocked(cls);
    return live;
}

void MemoryManager::CheckBuckets()
{
    Locked lock;
    for (unsigned cls = 0; cls < kNumBuckets; ++cls) {
        CBucketBase& bucket = *s_buckets[cls];
        {
            Hold depot(bucket.Lock());
            bucket.Check();
        }
        // This thread's own lists (another thread's are its own business).
        const CacheBin& bin = t_cache.bins[cls];
        CheckList(bucket, bin.loaded, bin.loadedCount.load(std::memory_order_relaxed), "thread list");
        CheckList(bucket, bin.spare, bin.spareCount.load(std::memory_order_relaxed), "thread spare list");
    }
    Hold pages(s_pageLock);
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
