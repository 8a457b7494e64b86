// The map built-ins. Maps are also filled by code that completes
// asynchronous work, so every body holds the data-structure lock.
#include <memory>

#include "code/builtin_accessor.h"
#include "data/builtins_ds.h"
#include "data/builtins_ds_support.h"
#include "data/builtins_ds_secure.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "value/make_value.h"

namespace {

constexpr const char* kInvalidList = "Invalid list index for value";
constexpr const char* kInvalidMap = "Invalid map index for value";
constexpr const char* kSameMap = "Unable to use same map for replace";

// Bucket counts a map may be made with; the table is allocated whole.
constexpr int kMaxBuckets = 65536;

// The caller must hold the lock already: this takes none, and the pointer it returns is used after
// it ends.
CDS_Map* MapArg(RValue* args)
{
    return DsArg(DsMaps(), args, 0);
}

// A value for a nested entry: the number with only the given mark.
RValue MarkedCopy(const RValue& value, uint32_t mark)
{
    RValue v = value;
    // The mask clears the top four bits before the new mark goes in, so nothing the value carried
    // there is mixed with it. For example, 0x40000000 becomes 0 and then just the mark.
    v.kind = (v.kind & 0x0FFFFFFFu) | mark;
    return v;
}

}  // namespace

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The lock is held until the function returns, so choosing the free index and storing under it
    // are one step. Without it, two threads could be given the same index and one map would
    // replace the other.
    DS_AutoMutex lock;
    int buckets = CDS_Map::kDefaultBuckets;
    if (argc >= 1) {
        const int asked = QXGetInt32(args, 0);
        // Both ends are allowed: 1 and 65536 are used as asked, while 0 and 65537 are reported and
        // the map is still created, with the default count.
        if (asked >= 1 && asked <= kMaxBuckets)
            buckets = asked;
        else
            DsReport("ds_map_create: a bucket count of %d is outside 1 to %d; the map gets %d buckets", asked,
                     kMaxBuckets, CDS_Map::kDefaultBuckets);
    }
    const int id = FindFreeDsMapIndex();
    DsMaps().Store(id, std::make_unique<CDS_Map>(buckets));
    Builtin_SetReal(&result, id);
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinDestroy(DsMaps(), args, true);
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinClear(DsMaps(), args);
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinCopy(DsMaps(), args);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinSize(result, DsMaps(), args);
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinEmpty(result, DsMaps(), args);
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    // This is the answer when the map is missing; otherwise the outcome of Add replaces it.
    Builtin_SetReal(&result, 0);
    if (CDS_Map* map = MapArg(args)) Builtin_SetBool(&result, map->Add(&args[1], &args[2]));
}

// The entry for native callers: it takes a bare id and raises an error that names it when there is
// no such map. The false returned then looks the same as a false from Add.
bool QXZVL_ds_map_add(int id, const QXRValue& key, const QXRValue& value)
{
    DS_AutoMutex lock;
    CDS_Map* map = DsMaps().Get(id);
    if (map == nullptr) {
        QXError("Data structure with index %d, does not exist", id);
        return false;
    }
    return map->Add(&key, &value);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    // The new value is copied before the map is looked up, so the result is args[2] even if the
    // map does not exist.
    DsCopyOut(result, &args[2]);
    if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArg(args);
    if (map == nullptr) return;
    // Set receives the result as the place for the old value, so the mask has to come after it.
    map->Set(&args[1], &args[2], &result);
    // Marks belong to entries inside a structure. Without the mask, a script could receive a
    // number that still claims to own a map or list.
    result.kind &= MASK_KIND_RVALUE;
}

namespace {

// ds_map_add_list and ds_map_add_map: the value must be a plain real (no
// marks) naming an existing structure that does not hold this map already.
void AddNested(RValue& result, RValue* args, DsKind kind)
{
    DS_AutoMutex lock;
    // Each early return below leaves this 0 as the answer, so only a call that reaches Add can
    // report success.
    Builtin_SetReal(&result, 0);
    const int id = QXGetInt32(args, 0);
    CDS_Map* map = DsFind(DsMaps(), id);
    if (map == nullptr) return;
    const RValue& value = args[2];
    // The kind is compared whole, so a real with a mark on it is turned away as well. A fraction
    // is cut off: 3.7 names structure 3.
    const int nested = value.kind == VALUE_REAL ? TruncToInt32(value.val) : -1;
    // The kind is tested first, so the -1 used for other kinds is never looked up in a table.
    const bool exists =
        value.kind == VALUE_REAL && (kind == DsKind::Map ? DsMaps().Get(nested) != nullptr : DsLists().Get(nested) != nullptr);
    if (!exists) {
        Error_Show_Action(kind == DsKind::Map ? kInvalidMap : kInvalidList, false);
        return;
    }
    // Suppose map 1 already holds map 2. Adding map 1 to map 2 comes here with nested 1 and id 2,
    // and is refused because clearing either would lead back to itself.
    if (DsNestingWouldLoop(kind, nested, DsKind::Map, id)) {
        Error_Show_Action(kDsNestingLoop, false);
        return;
    }
    // The mark is what makes the entry own the structure; the same number stored through
    // F_DsMapAdd gets no mark from this code.
    const RValue marked = MarkedCopy(value, kind == DsKind::Map ? kDsMarkMap : kDsMarkList);
    Builtin_SetBool(&result, map->Add(&args[1], &marked));
}

// ds_map_replace_list and ds_map_replace_map: any value that converts to
// the id of an existing structure, keeping its kind.
void ReplaceNested(RValue& result, RValue* args, DsKind kind)
{
    DS_AutoMutex lock;
    Builtin_SetReal(&result, 0);
    const int id = QXGetInt32(args, 0);
    CDS_Map* map = DsFind(DsMaps(), id);
    if (map == nullptr) return;
    const int nested = QXGetInt32(args, 2);
    // Only maps need this test. Lists have a table of their own, so list 4 and map 4 are different
    // structures and one may hold the other.
    if (kind == DsKind::Map && nested == id) {
        Error_Show_Action(kSameMap, false);
        return;
    }
    // The structure must exist before its number is marked, or the entry would own something that
    // is not there.
    if (kind == DsKind::Map ? DsMaps().Get(nested) == nullptr : DsLists().Get(nested) == nullptr) {
        Error_Show_Action(kind == DsKind::Map ? kInvalidMap : kInvalidList, false);
        return;
    }
    const RValue marked = MarkedCopy(args[2], kind == DsKind::Map ? kDsMarkMap : kDsMarkList);
    // The value keeps its own kind here, so the loop check is made only when that kind with the
    // mark counts as nested.
    if (DsIsNestedMark(marked.kind) && DsNestingWouldLoop(kind, nested, DsKind::Map, id)) {
        Error_Show_Action(kDsNestingLoop, false);
        return;
    }
    Builtin_SetBool(&result, map->Replace(&args[1], &marked));
}

}  // namespace

void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AddNested(result, args, DsKind::List);
}

void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AddNested(result, args, DsKind::Map);
}

void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    Builtin_SetReal(&result, 0);
    if (CDS_Map* map = MapArg(args)) Builtin_SetBool(&result, map->Replace(&args[1], &args[2]));
}

void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceNested(result, args, DsKind::List);
}

void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ReplaceNested(result, args, DsKind::Map);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(args)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    // Nothing is set beforehand, unlike in add and replace, so for a missing map the result stays
    // as it came in.
    if (CDS_Map* map = MapArg(args)) Builtin_SetBool(&result, map->Exists(&args[1]));
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    // The id is nearly always a real within the ids' range: truncated as
    // the general conversion does, without the call.
    const bool real = KIND_RValue(&args[0]) == VALUE_REAL && args[0].val >= 0.0 && args[0].val < 2147483648.0;
    // A real of 7.9 becomes 7 by the cast. Negative numbers, NaN and 2147483648 or more fail the
    // range test and go to QXGetInt32, because casting a double that does not fit an int is
    // undefined in C++.
    const int id = real ? static_cast<int>(args[0].val) : QXGetInt32(args, 0);
    if (CDS_Map* map = DsFind(DsMaps(), id)) {
        // The entry belongs to the map, so its value is copied out while the lock is still held.
        MapStore* entry = map->Find(&args[1]);
        DsCopyOut(result, entry != nullptr ? &entry->value : nullptr);
    }
}

namespace {

// The four functions that walk a map share this: they answer with the key of the entry, not its
// value, and a null entry is passed to DsCopyOut as null.
void CopyKey(RValue& result, const MapStore* entry)
{
    DsCopyOut(result, entry != nullptr ? &entry->key : nullptr);
}

}  // namespace

void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(args)) CopyKey(result, map->FindPrevious(&args[1]));
}

void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    // The walk keeps no position between calls. A script starts with the key from F_DsMapFindFirst
    // and passes each key it receives back in as args[1].
    if (CDS_Map* map = MapArg(args)) CopyKey(result, map->FindNext(&args[1]));
}

void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(args)) CopyKey(result, map->FindFirst());
}

void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArg(args)) CopyKey(result, map->FindLast());
}

void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinWrite(result, DsMaps(), args);
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DS_AutoMutex lock;
    DsBuiltinRead(DsMaps(), args, DsLegacyFlag(argc, args));
}

// Saving a map bound to the device needs the JSON mapping and the digests,
// which are not built yet.

// ---------------------------------------------------------------------------
// Entry functions for other subsystems

namespace {

// Adds the pair to map id and releases both temporaries.
bool AddInternal(int id, RValue key, RValue value)
{
    // Both values are taken over: they are released below whether or not the add succeeded, so
    // callers must not release them again.
    DS_AutoMutex lock;
    CDS_Map* map = DsMaps().Get(id);
    // A missing map gives false without a report, and Add is then skipped.
    const bool added = map != nullptr && map->Add(&key, &value);
    // Releasing here relies on Add having taken its own hold on the key and value.
    FREE_RValue(&key);
    FREE_RValue(&value);
    return added;
}

}  // namespace

bool F_DsMapAdd_Internal(int id, char* key, double value)
{
    return AddInternal(id, MakeStringValue(key), MakeRealValue(value));
}

bool F_DsMapAdd_Internal(int id, char* key, long long value, bool /*unused*/)
{
    RValue v;
    // The number is stored as 64 bits and not turned into a double, which would lose digits above
    // 2^53: 9007199254740993 would become 9007199254740992.
    v.v64 = value;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return AddInternal(id, MakeStringValue(key), v);
}

bool F_DsMapAdd_Internal(int id, char* key, RValue* value)
{
    RValue v;
    // AddInternal releases what it is given, so it gets a copy and the caller's value stays the
    // caller's.
    COPY_RValue(&v, value);
    return AddInternal(id, MakeStringValue(key), v);
}

bool F_DsMapAdd_Internal(int id, char* key, char* value)
{
    return AddInternal(id, MakeStringValue(key), MakeStringValue(value));
}

bool F_DsMapAdd_Internal(int id, double key, double value)
{
    return AddInternal(id, MakeRealValue(key), MakeRealValue(value));
}

bool F_DsMapAdd_Internal(int id, double key, char* value)
{
    return AddInternal(id, MakeRealValue(key), MakeStringValue(value));
}
