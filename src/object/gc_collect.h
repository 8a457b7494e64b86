#pragma once
// The two collectors of script-visible objects.
//
// MarkAndSweep is the full collector: it marks everything reachable from
// the global object and the roots the game runtime adds, and frees every
// other object in the slot table. It runs at the end of a game.
//
// The generational collector runs once at the start of every game step
// (DoGenerationalGC) while the game's header turns the collector on. It
// collects one generation, 0 (youngest) to 3 (oldest), and picks the next
// one from the figures of past collections. Marking and sweeping stay on
// the main thread; the objects found dead leave the slot table at once and
// go to a worker thread, which releases their values and hands the emptied
// objects and the freed property cells back through two lists that the
// main thread adopts at the start of the next collection.
//
// Hand-over: g_ObjectGCbuildframe (written by the main thread only) and
// g_ObjectGCcleanframe (worker only). Publishing, while the worker is idle,
// hands the queue of dead objects to the worker whole as its batch and
// makes the block of its last, emptied batch the queue; then build is
// incremented. The worker publishes its output lists before it increments
// clean. While clean < build the worker owns the batch, the objects in it
// and its output lists, and the main thread may go on queueing.
//
// Marking never recurses on the C stack: a mark stack holds the objects
// and arrays still to visit, in the depth-first order a recursive walk
// would take, so object chains of any length can be marked. Arrays are
// looked into (every cell, nested arrays too), each array once per
// collection, so an array that holds itself ends the walk.
//
// Game instances are owned by their rooms: the collectors mark through
// them but never free one.
#include <atomic>
#include <cstdint>

struct RValue;
class QXObjectBase;
class CGCGeneration;
class CThread;

// ---------------------------------------------------------------------------
// Marking

// Objects Mark4GC visited since the counter was last reset.
extern int32_t g_objectstouched;
// The oldest generation marking descends into; 4 outside generational
// collections, so the full collector skips nothing.
extern int32_t g_MaxGen;
// Set before each root of a generational collection: the next object
// visited is traced whatever its generation.
extern bool g_FirstTime;

// Marks the object of an object or accessor value (and what it reaches) in
// the bitmap of count bits; other values do nothing. Containers use it to
// mark what they hold.
void RVALUE_GC(const RValue* value, unsigned* bitmap, int count);
// Appends the slot index of the object of an object or accessor value to
// gen's dynamic roots; other values do nothing.
void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* gen);

// ---------------------------------------------------------------------------
// Roots the game runtime adds (installed by runtime/gc_roots.cpp; null in a
// program without rooms, where the global object is the only root).

// The full collector's roots after the global object: marks them with
// RVALUE_GC / QXObjectBase::Mark4GC over bitmap (count bits).
extern void (*g_pfnMarkGCRoots)(unsigned* bitmap, int count);
// The generational collector's dynamic roots: adds them to gen
// (AddDynamicRoot, RVALUE_GC_ADDROOT).
extern void (*g_pfnAddGCDynamicRoots)(CGCGeneration* gen);

// ---------------------------------------------------------------------------
// Full collector

// With obj null: a full collection (nothing when the collector is off).
// With an object: only reports whether it is unreachable (true) and frees
// nothing. False when the collector is off.
bool MarkAndSweep(QXObjectBase* obj);

// ---------------------------------------------------------------------------
// Generational collector

extern int32_t g_GenToCollect;  // the generation the next step collects
extern int32_t g_GCframe;       // + 1 per DoGenerationalGC

// The mark bitmap, kept between collections (reallocated when the slot
// table's capacity changes), and its length in 32-bit words.
extern unsigned* g_pGCMap;
extern int32_t g_GCMapSize;

// The dead-object queue handed to the worker.
extern QXObjectBase** g_pObjectsToGC;
extern int32_t g_ObjectsToGCSize;
extern int32_t g_ObjectsToGCCapacity;

// The worker's output: emptied objects (linked through their next-free
// link) and released property cells (linked through their first word).
extern QXObjectBase* g_pObjectGCFreeList;
extern QXObjectBase* g_pObjectGCFreeListTail;
extern RValue* g_pGCRValueFreeList;
extern RValue* g_pGCRValueFreeListTail;

extern std::atomic<int32_t> g_ObjectGCbuildframe;
extern std::atomic<int32_t> g_ObjectGCcleanframe;

extern CThread* g_pGCThread;

// Policy.
extern int32_t g_GCobjectthresh;              // 200
extern float g_GCefficiencythresh;            // 4.0
extern float g_GCefficiencythreshscale;       // 0.5
extern float g_GCefficiencyupscale;           // 1.1
extern float g_GCtimescalethresh;             // 2.0
extern int32_t g_GCrootagethresh;             // 30
extern float g_GCinitialcollectionefficiency; // 4096.0
extern double g_GCThreadFuncWaitMargin;       // 0.9
extern double g_GCThreadFuncWaitBlend;        // 0.1

// One collection of generation 0 to 3 (anything else, or the collector
// off, does nothing); frame is the collection frame number.
void MarkAndSweepGen(int generation, int frame);
// One step's collection and the choice of the next generation; with
// g_GCIncremental set, one step of the incremental collector (below).
void DoGenerationalGC();

// Starts the worker once. Without a worker, each collection releases the
// previous collection's dead objects itself.
void StartGCThread();
// The worker's body: waits for a batch, releases it, paces itself after
// the measured interval between batches; returns when asked to stop.
void* GCThreadFunc(CThread* thread);
// Stops and joins the worker (nothing without one); a batch it left is
// released on the calling thread.
void StopGCThread();

// Stops the worker, releases whatever the collector still holds (queue,
// output lists, bitmap) and resets its figures. One step of the object
// runtime's shutdown (FINALIZE_GCContext).
void FINALIZE_GCCollector();

// ---------------------------------------------------------------------------
// Incremental collector
//
// With g_GCIncremental set (the default), DoGenerationalGC runs a share of
// an incremental collection instead of one generation's collection. A cycle
// starts once the objects in the table beyond those the last cycle reached
// come to g_GCCycleGrowth times that number (and at least
// g_GCobjectthresh). It marks everything reachable from the global object
// and the rooms' roots, then frees the rest, spread over as many steps as
// it needs: each step works until about g_GCStepBudget microseconds of
// processor time have passed and it has done the work it owes, g_GCWorkPerObjectMade units (an
// object marked or freed, or eight slots passed by a sweep) for each object
// made since the step before, but never past g_GCStepLimit microseconds;
// what it still owes then is owed by the next steps. The sweep hands its
// dead objects to the worker in batches of a bounded size, and stops for
// the step when the worker is still busy with the last batch.
//
// What keeps it sound while the game runs between its slices:
// - objects made during a cycle carry its counter as their mark, so no
//   slice frees them;
// - while it marks, the write barrier (DeterminePotentialRoot, and so every
//   object value copy) marks the stored object too (GCShade);
// - an object pushed as the context of value copies while marking (it may
//   receive arrays, which pass no barrier) is looked at again;
// - marking ends with the roots looked at again in one slice;
// - an unreachable object whose dispose function has not run is kept for
//   the cycle with everything it reaches; its dispose runs once the sweep
//   is done, and the next cycle frees it if it is still unreachable;
// - dead objects go to the worker as in a generational collection.
// The full and generational collectors abandon a cycle in progress (what
// it would have freed is found by the next collection).

enum class GCPhase { Idle, Mark, FindDisposable, Sweep };

extern bool g_GCIncremental;   // true
// Microseconds of the game thread's processor time a slice works, 2000.
extern int64_t g_GCStepBudget;
// The most processor time a slice works, whatever it still owes (the rest
// is owed by the next steps); the budget when that is larger. 2000.
extern int64_t g_GCStepLimit;
extern int64_t g_GCWorkPerObjectMade;  // 2
extern float g_GCCycleGrowth;  // 1.0
// True while a cycle marks: the write barrier shades what it stores.
extern bool g_GCMarking;

GCPhase GCIncrementalPhase();
// Cycles that reached their end since the program started.
uint32_t GCCyclesCompleted();
// One step's share: adopts the worker's output, starts a cycle when one is
// due, and works on it until the budget is spent. Nothing with the
// collector off.
void IncrementalGCStep();
// Runs the cycle in progress, or a new one, to its end in one call.
void FinishGCCycle();
// Forgets the cycle in progress; nothing is freed by it.
void AbandonGCCycle();
// The write barrier's part while a cycle marks: obj will be visited.
void GCShade(QXObjectBase* obj);
