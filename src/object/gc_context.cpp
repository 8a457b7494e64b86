#include "object/gc_context.h"

#include "object/gc_collect.h"
#include "object/object_base.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"

uint64_t g_nPotentialRootCalls = 0;

namespace {

// The efficiency a generation starts with, before any collection measured it.
constexpr float kInitialCollectionEfficiency = 4096.0f;

}  // namespace

CGCGeneration g_GCGens[kGCGenerations] = {CGCGeneration(0), CGCGeneration(1), CGCGeneration(2), CGCGeneration(3)};

namespace {

// Frees the object runtime at process exit, so whatever game code or tests
// left alive is released. It is defined after g_GCGens in this file so that
// it is destroyed before them: the shutdown empties their root sets.
struct ObjectRuntimeOwner {
    ObjectRuntimeOwner() = default;
    ObjectRuntimeOwner(const ObjectRuntimeOwner&) = delete;
    ObjectRuntimeOwner& operator=(const ObjectRuntimeOwner&) = delete;
    ~ObjectRuntimeOwner()
    {
        // The worker goes first: it may still be releasing the values of
        // the last dead objects.
        StopGCThread();
        FINALIZE_ObjectRuntime();
    }
};
ObjectRuntimeOwner s_objectRuntimeOwner;

}  // namespace

// ---------------------------------------------------------------------------
// Generations

CGCGeneration::CGCGeneration(int level)
    : m_roots(new CGCRootSet()),
      m_dynamicRoots(nullptr),
      m_dynamicRootCount(0),
      m_dynamicRootCapacity(0),
      m_level(level),
      m_lastCollectionFrame(-1),
      m_referenceTouched(0),
      m_lastTouched(0),
      m_lastFreed(0),
      m_efficiency(kInitialCollectionEfficiency),
      m_previousRootAge(0),
      m_rootAge(0),
      m_referenceGeneration(0),
      m_lastDuration(0)
{
}

CGCGeneration::~CGCGeneration()
{
    delete m_roots;
    m_roots = nullptr;
    if (m_dynamicRoots != nullptr) MemoryManager::Free(m_dynamicRoots);
    m_dynamicRoots = nullptr;
    m_dynamicRootCount = 0;
    m_dynamicRootCapacity = 0;
}

void CGCGeneration::AddRootIndex(int32_t index)
{
    // m_roots is null only outside the program's lifetime of the records.
    if (index < 0 || m_roots == nullptr) return;
    m_roots->Insert(index, index);
}

void CGCGeneration::AddRoot(QXObjectBase* obj)
{
    if (obj != nullptr) AddRootIndex(obj->m_slotIndex);
}

void CGCGeneration::RemoveRoot(QXObjectBase* obj)
{
    if (obj != nullptr && m_roots != nullptr) m_roots->Delete(obj->m_slotIndex);
}

void CGCGeneration::ResetRoots()
{
    delete m_roots;
    m_roots = new CGCRootSet();
}

void CGCGeneration::AddDynamicRoot(QXObjectBase* obj, bool force)
{
    if (obj == nullptr) return;
    if (!force && obj->m_generation != m_level) return;
    AddDynamicRootIndex(obj->m_slotIndex);
}

void CGCGeneration::AddDynamicRootIndex(int32_t index)
{
    if (index < 0) return;
    if (m_dynamicRootCount >= m_dynamicRootCapacity) {
        const int32_t capacity = m_dynamicRootCapacity == 0 ? 1 : m_dynamicRootCapacity * 2;
        auto* grown = static_cast<int32_t*>(MemoryManager::ReAlloc(
            m_dynamicRoots, sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        if (grown == nullptr) return;  // out of memory: the root is dropped, nothing is overrun
        m_dynamicRoots = grown;
        m_dynamicRootCapacity = capacity;
    }
    m_dynamicRoots[m_dynamicRootCount++] = index;
}

// ---------------------------------------------------------------------------
// Write barrier

void DeterminePotentialRoot(QXObjectBase* container, QXObjectBase* stored)
{
    ++g_nPotentialRootCalls;
    // While a cycle marks, whatever is stored anywhere is marked too, so a
    // link made into an object already visited is never lost.
    if (g_GCMarking) GCShade(stored);
    if (stored == nullptr || container == nullptr || !g_fJSGarbageCollection) return;
    const int32_t gs = stored->m_generation;
    const int32_t gc = container->m_generation;
    if (gs >= gc) return;  // the common case: no older object hides a younger one
    if (gs < 0 || gs >= kGCGenerations) return;
    g_GCGens[gs].AddRootIndex(stored->m_slotIndex);
    const int32_t last = gc < kGCGenerations ? gc : kGCGenerations;
    for (int32_t g = gs + 1; g < last; ++g) g_GCGens[g].AddRootIndex(container->m_slotIndex);
}

void FINALIZE_GCContext()
{
    FINALIZE_GCCollector();
    FINALIZE_ContextStack();
    for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
}
