#pragma once
// The engine's allocator. Blocks of up to 256 bytes come from six size
// buckets carved out of large pages, through per-thread free lists that meet
// a shared depot only once per batch; bigger blocks come from the C heap with
// a 16-byte guard header in front, under one global recursive lock. Any
// block may be freed on any thread.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// One bucket's state, for diagnostics and tests.
struct MemoryBucketStats {
    int itemSize;
    int itemsPerPage;
    int pages;
    int32_t inUse;
    int32_t freeItems;
};

// Fresh pages (the buckets' and the value pool's) are filled with 0x78 in
// debug builds, so a read of memory never written shows up; a release build
// leaves them as the system gives them (no item is read before written).
#ifdef NDEBUG
inline constexpr bool kFillFreshPages = false;
#else
inline constexpr bool kFillFreshPages = true;
#endif

// Bucket items are 8, 16, 32, 64, 128 and 256 bytes (1..256-byte requests
// after Init); anything else, and every request before Init, is a large block.
// Free of an address the manager did not give out (or already took back)
// writes one line on rel_csol and releases nothing; ReAlloc of such an
// address is fatal. Free of an aligned block releases its underlying block.
class MemoryManager {
public:
    // Enables the buckets; until then every request is served as a large block.
    static void Init();
    static void* Alloc(size_t size, const char* file, int line, bool clear);
    static void* _Alloc(size_t size, const char* file, int line, bool clear);
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
    static void Free(const void* block);
    // Never shrinks: a block at least `size` big comes back unchanged; growth
    // makes a new zero-filled block, copies the old size's bytes, frees the old.
    // `clear` is not used (the new block is always zero-filled).
    static void* ReAlloc(void* block, size_t size, const char* file, int line, bool clear);
    static void* SetLength(void** block, size_t size, const char* file, int line);
    // True for large blocks (and aligned blocks over them); false for bucket
    // items, null and anything else.
    static bool IsAllocated(const void* block);
    // A large block's requested size (bit 31 cleared); a bucket item's item
    // size; an aligned block's requested size; 0 for null or anything else.
    static size_t GetSize(const void* block);
    static void DumpMemory(FILE* file);
    static void Quit();
    static void CheckMemory();
    static void DisplayMemoryError(size_t size, const char* text);
    static void* GetStackTrace();

    // Diagnostics for tests. GetBucketStats: false when no bucket has
    // that item size; free items count those in every thread's lists too.
    // PageCount: pages in the page table. CheckBuckets: every bucket's Check
    // over its depot and the calling thread's lists (stops the process when
    // a free list is inconsistent).
    static bool GetBucketStats(size_t itemSize, MemoryBucketStats* out);
    // True for every live block the manager gave out (bucket item in use,
    // large block, aligned block); unlike IsAllocated, which is false for
    // bucket items.
    static bool Owns(const void* block);
    static int PageCount();
    static void CheckBuckets();
    // Blocks given out and not yet freed: bucket items in use plus large
    // blocks (an aligned block counts as its one underlying block). Read
    // from the counters the manager keeps anyway, so it costs the
    // allocation paths nothing; leak checks compare it before and after.
    static int64_t LiveBlocks();

    // Large blocks only.
    static int32_t m_Total;
    static int32_t m_InUse;
    static int32_t m_StandardSize;
    static int32_t m_StandardCount;
};

extern int32_t g_FrameCounter;
void Memory_Tick();

// Allocation entry points of the compiled game logic and of most built-ins.
void* QXAlloc(size_t size);
void* QXRealloc(void* block, size_t size);
void QXFree(const void* block);

// Memory-log hooks: inert, kept so callers need no conditionals.
void memLogPushContext(const char* text);
void memLogPopContext();
void memLogEvent(const char* format, ...);

#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_FREE(block) MemoryManager::Free(block)
