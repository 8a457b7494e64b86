// The entry points of ds_services.h, over the ds built-ins.
#include <cmath>
#include <cstdarg>
#include <memory>

#include "data/builtins_ds.h"
#include "data/builtins_ds_support.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "value/function_record.h"
#include "value/make_value.h"

namespace {

// Arguments built for one call of a built-in, released afterwards.
class Args {
public:
    // The result starts as undefined, so the destructor can release it even if nothing was called,
    // and a body that returns early leaves a defined answer.
    Args() { SET_Undefined(&m_result); }
    ~Args()
    {
        // Only the slots that were filled are released; the rest of the array was never given a
        // value.
        for (int i = 0; i < m_count; ++i) FREE_RValue(&m_values[i]);
        FREE_RValue(&m_result);
    }
    // A copy would hold the same values and release them a second time, so copying is ruled out.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    Args& operator<<(RValue value)
    {
        // The object takes over the value and releases it later. There is room for four, and the
        // callers here pass at most three.
        m_values[m_count++] = value;
        return *this;
    }
    // Calls the body with the arguments built and an undefined result.
    RValue& Call(TRoutine body)
    {
        // The body gets null for both instances, so only built-ins that do not use them can be
        // called this way. The returned reference points into this object and ends with it.
        body(m_result, nullptr, nullptr, m_count, m_values);
        return m_result;
    }

private:
    RValue m_values[4];
    int m_count = 0;
    RValue m_result;
};

int Rounded(const RValue& value)
{
    // In the default rounding mode lrint goes to the nearest integer and to the even one on a tie,
    // so 2.5 gives 2 and 3.5 gives 4. Truncated gives 2 and 3.
    return static_cast<int>(std::lrint(REAL_RValue_Ex(&value)));
}

int Truncated(const RValue& value)
{
    return TruncToInt32(REAL_RValue_Ex(&value));
}

// Adds a text key with a value through ds_map_add.
void MapAdd(int id, const char* key, RValue value)
{
    // The value passes into args and is released with it, so callers hand it over and do not free
    // it.
    Args args;
    (args << MakeRealValue(id) << MakeStringValue(key) << value).Call(F_DsMapAdd);
}

// The list of a valid id; the missing-structure report otherwise.
CDS_List* ListFor(int id)
{
    return DsFind(DsLists(), id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Maps of asynchronous events

int CreateDsMap(int count, ...)
{
    // Nobody else can see the map until it is stored, so it is filled
    // without the lock.
    auto map = std::make_unique<CDS_Map>();
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) {
        // Arguments come in threes: key, double, text. The number must be passed as a double,
        // since reading an int as one through va_arg is undefined.
        const char* key = va_arg(list, const char*);
        const double real = va_arg(list, double);
        const char* text = va_arg(list, const char*);
        map->Add(key, real, text);
    }
    va_end(list);
    DS_AutoMutex lock;
    const int id = FindFreeDsMapIndex();
    DsMaps().Store(id, std::move(map));
    return id;
}

CDS_Map* GetDsMap(int id)
{
    DS_AutoMutex lock;
    // The id is checked against the table's bounds before Get is called. The lock covers only the
    // lookup, not what the caller then does with the map.
    return id >= 0 && id < DsMaps().Capacity() ? DsMaps().Get(id) : nullptr;
}

bool AddToDsMap(int id, const char* key, double value)
{
    DS_AutoMutex lock;
    CDS_Map* map = key != nullptr ? DsMaps().Get(id) : nullptr;
    if (map == nullptr) return false;
    map->Add(key, value, nullptr);
    return true;
}

bool AddToDsMap(int id, const char* key, const char* text)
{
    DS_AutoMutex lock;
    CDS_Map* map = key != nullptr ? DsMaps().Get(id) : nullptr;
    if (map == nullptr) return false;
    // A null text is stored as an empty string, because passing null on would select the number
    // instead, as the overload above does.
    map->Add(key, 0.0, text != nullptr ? text : "");
    return true;
}

void DestroyDsMap(int id)
{
    Args args;
    (args << MakeRealValue(id)).Call(F_DsMapDestroy);
}

// ---------------------------------------------------------------------------
// The queue of callback records

int DsQueueCreate()
{
    Args args;
    return Rounded(args.Call(F_DsQueueCreate));
}

void DsQueueEnqueue(int id, int count, ...)
{
    // A negative id is ignored quietly instead of reaching the built-in.
    if (id < 0) return;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) {
        // Both halves of a pair are read each time, even though only one is used, to keep the
        // argument list in step.
        const double real = va_arg(list, double);
        const char* text = va_arg(list, const char*);
        // A fresh object for each pair means one enqueue per value, with its string released
        // before the next turn.
        Args args;
        (args << MakeRealValue(id) << (text != nullptr ? MakeStringValue(text) : MakeRealValue(real))).Call(F_DsQueueEnqueue);
    }
    va_end(list);
}

void DsQueueEnqueuePtr(int id, int count, ...)
{
    if (id < 0) return;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) {
        const double real = va_arg(list, double);
        void* pointer = va_arg(list, void*);
        RValue value = MakeRealValue(real);
        if (pointer != nullptr) {
            value.ptr = pointer;
            value.kind = VALUE_PTR;
        }
        Args args;
        (args << MakeRealValue(id) << value).Call(F_DsQueueEnqueue);
    }
    va_end(list);
}

void DsQueueDequeue(int id, RValue& out)
{
    if (id < 0) return;
    Args args;
    // The result lives in args, so it is copied out before args is destroyed. A negative id leaves
    // out untouched.
    DsCopyOut(out, &(args << MakeRealValue(id)).Call(F_DsQueueDequeue));
}

int DsQueueSize(int id)
{
    if (id < 0) return 0;
    Args args;
    const RValue& result = (args << MakeRealValue(id)).Call(F_DsQueueSize);
    // A missing queue leaves the result undefined, which is answered as a size of 0.
    return KIND_RValue(&result) == VALUE_REAL ? Rounded(result) : 0;
}

void DsQueueClear(int id)
{
    if (id < 0) return;
    Args args;
    (args << MakeRealValue(id)).Call(F_DsQueueClear);
}

// ---------------------------------------------------------------------------
// Maps and lists of other subsystems

int dsMapCreate()
{
    Args args;
    return Truncated(args.Call(F_DsMapCreate));
}

void dsMapClear(int id)
{
    Args args;
    (args << MakeRealValue(id)).Call(F_DsMapClear);
}

void dsMapAddInt(int id, const char* key, int value)
{
    MapAdd(id, key, MakeRealValue(value));
}

void dsMapAddDouble(int id, const char* key, double value)
{
    MapAdd(id, key, MakeRealValue(value));
}

void dsMapAddInt64(int id, const char* key, long long value)
{
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = VALUE_INT64;
    MapAdd(id, key, v);
}

void dsMapAddString(int id, const char* key, const char* value)
{
    MapAdd(id, key, MakeStringValue(value));
}

void dsMapAddPtr(int id, const char* key, void* value)
{
    RValue v;
    v.ptr = value;
    v.flags = 0;
    v.kind = VALUE_PTR;
    MapAdd(id, key, v);
}

void dsMapAddRValue(int id, const char* key, RValue* value)
{
    RValue copy;
    // MapAdd releases what it receives, so it is given a copy and the caller keeps the original.
    COPY_RValue(&copy, value);
    MapAdd(id, key, copy);
}

void dsMapAddList(int id, const char* key, int listId)
{
    // Going through F_DsMapAddList marks the entry as owning the list and applies its checks,
    // while dsMapAddInt would store a plain number.
    Args args;
    (args << MakeRealValue(id) << MakeStringValue(key) << MakeRealValue(listId)).Call(F_DsMapAddList);
}

int dsListCreate()
{
    Args args;
    return Truncated(args.Call(F_DsListCreate));
}

void dsListClear(int id)
{
    if (CDS_List* list = ListFor(id)) list->Clear();
}

void dsListAddInt(int id, int value)
{
    RValue v = MakeRealValue(value);
    if (CDS_List* list = ListFor(id)) list->Add(&v);
}

void dsListAddInt64(int id, long long value)
{
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = VALUE_INT64;
    if (CDS_List* list = ListFor(id)) list->Add(&v);
}

void dsListAddDouble(int id, double value)
{
    RValue v = MakeRealValue(value);
    if (CDS_List* list = ListFor(id)) list->Add(&v);
}

void dsListAddString(int id, const char* value)
{
    RValue v = MakeStringValue(value);
    if (CDS_List* list = ListFor(id)) list->Add(&v);
    // The string is released whether or not the list was found.
    FREE_RValue(&v);
}

void dsListAddMap(int listId, int mapId)
{
    CDS_List* list = ListFor(listId);
    if (list == nullptr) return;
    RValue v = MakeRealValue(mapId);
    list->Add(&v);
    // The id is added as a plain number first and then marked at the last position: a list of 3
    // entries has 4 after the add, so position 3 is marked. If the mark is refused because of a
    // loop, the plain number stays in the list.
    Args args;
    (args << MakeRealValue(listId) << MakeRealValue(list->Size() - 1)).Call(F_DsListMarkAsMap);
}
