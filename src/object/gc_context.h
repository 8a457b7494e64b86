#pragma once
// The write barrier of the generational collector, the generation records
// whose root sets it fills, and the context stack that tells value copies
// which object they are writing into.
//
// The collector collects one generation at a time and traces only objects
// of the generations it collects, apart from the roots it is given. An older
// object that comes to hold a younger one would hide the younger one from
// such a collection; DeterminePotentialRoot records that case in the root
// sets at the moment the reference is stored.
//
// Calling order: code that stores values into an object pushes the object,
// does the copies and pops it; the copy of an object value (COPY_RValue)
// calls DeterminePotentialRoot(GetContextStackTop(), stored) while the
// collector is on (off, the barrier records nothing). Code that knows
// its container calls DeterminePotentialRoot(container, stored) directly.
//
// The collector's switch and the context stack live in the value core,
// which reads them on every object copy (value/object_hooks.h); the
// barrier reaches the copy through a hook installed by object/value_hooks.cpp.
// Everything here is used by the main thread only.
#include <cstdint>

#include "value/object_hooks.h"  // the collector's switch and the context stack

class QXObjectBase;
template <typename K, typename V, int N>
class CHashMap;

// ---------------------------------------------------------------------------
// Generations

using CGCRootSet = CHashMap<int, int, 8>;  // slot index -> the same index

// One generation's record. The barrier uses the root set; the collector
// keeps the rest (dynamic roots and the statistics of past collections).
class CGCGeneration {
public:
    // A root set of 256 buckets, no dynamic roots, no collection yet.
    explicit CGCGeneration(int level = 0);
    ~CGCGeneration();
    CGCGeneration(const CGCGeneration&) = delete;
    CGCGeneration& operator=(const CGCGeneration&) = delete;

    // Inserts obj's slot index into the root set; nothing for null or for
    // an object outside the slot table. An index already there stays once.
    void AddRoot(QXObjectBase* obj);
    // Deletes obj's slot index from the root set; nothing for null.
    void RemoveRoot(QXObjectBase* obj);
    // Inserts a slot index into the root set; nothing for -1.
    void AddRootIndex(int32_t index);
    // Empties the root set (a new block of the same size).
    void ResetRoots();

    // Appends obj's slot index to the dynamic roots; nothing for null or an
    // object outside the slot table. Without force only an object of this
    // record's own generation is added.
    void AddDynamicRoot(QXObjectBase* obj, bool force);
    // Appends a slot index to the dynamic roots (the block doubles when
    // full, from 1 entry); nothing for -1.
    void AddDynamicRootIndex(int32_t index);
    // Forgets the dynamic roots (the block is kept).
    void ResetDynamicRoots() { m_dynamicRootCount = 0; }

    CGCRootSet* m_roots;             // owned
    int32_t* m_dynamicRoots;         // memory-manager block of slot indices, owned
    int32_t m_dynamicRootCount;
    int32_t m_dynamicRootCapacity;
    int32_t m_level;                 // the generation's own number, 0 to 3
    int32_t m_lastCollectionFrame;   // -1 before the first collection
    int32_t m_referenceTouched;
    int32_t m_lastTouched;
    int32_t m_lastFreed;
    float m_efficiency;
    int32_t m_previousRootAge;
    int32_t m_rootAge;
    int32_t m_referenceGeneration;
    int64_t m_lastDuration;          // microseconds
};

constexpr int kGCGenerations = 4;
// Generation 0 (youngest) to 3 (oldest); each record's level is its index.
extern CGCGeneration g_GCGens[kGCGenerations];

// ---------------------------------------------------------------------------
// Write barrier

// Records that container now holds stored. Nothing when either is null, the
// collector is off, or stored is as old as container or older. Otherwise
// stored's slot index goes into the root set of stored's generation, and
// container's into the root set of every generation strictly between the two.
void DeterminePotentialRoot(QXObjectBase* container, QXObjectBase* stored);

// Counts the barrier's calls (whatever they record); a value test reads it
// to see which copies pass the barrier. Main thread only.
extern uint64_t g_nPotentialRootCalls;

// Stops the collector's worker and releases what the collector holds
// (FINALIZE_GCCollector), frees the context stack's block and empties every
// root set (the slot indices in them mean nothing once the objects are
// gone). One step of the object runtime's shutdown, FINALIZE_ObjectRuntime.
void FINALIZE_GCContext();
