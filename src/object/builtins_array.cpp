// The Array constructor and the methods of the Array prototype.
#include "object/builtins_array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

constexpr uint32_t kElementFlags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
constexpr uint32_t kAttributeFlags = RVALUE_FLAG_ENUMERABLE | kElementFlags;

struct ContextScope {
    explicit ContextScope(QXObjectBase* obj) { PushContextStack(obj); }
    ~ContextScope() { PopContextStack(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

// A temporary that owns what it holds and starts unset.
struct OwnedValue : QXRValue {
    OwnedValue() { kind = VALUE_UNSET; }
};

// An unsigned index written as a property name.
struct IndexText {
    explicit IndexText(uint64_t index) { std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(index)); }
    char text[24];
};

QXObjectBase* SelfObject(CInstance* self)
{
    return reinterpret_cast<QXObjectBase*>(self);  // the object runtime passes its this as self
}

bool IsArray(const QXObjectBase* obj)
{
    return obj != nullptr && obj->m_className != nullptr && std::strcmp(obj->m_className, "Array") == 0;
}

RValue ObjectValue(QXObjectBase* obj)
{
    RValue v;
    v.pObj = obj;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

void SetNumber(RValue& result, double d)
{
    FREE_RValue(&result);
    result = MakeRealValue(d);
}

void SetBool(RValue& result, bool b)
{
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void SetObject(RValue& result, QXObjectBase* obj)
{
    FREE_RValue(&result);
    result = ObjectValue(obj);
}

// result takes over value (a local that is not released afterwards); an
// unset value stays unset, as the callers' results say.
void MoveResult(RValue& result, RValue& value)
{
    FREE_RValue(&result);
    value.flags = 0;
    MOVE_RValue(&result, &value);
    value.kind = VALUE_UNSET;
}

const char* TextOf(const RValue& v)
{
    const char* text = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
    return text != nullptr ? text : "";
}

// The element store of an object (slot 1), or null.
QXObjectBase* StoreOf(QXObjectBase* obj)
{
    return obj != nullptr ? JS_ElementStore(obj) : nullptr;
}

// Element i of a store, or null when i is at or beyond its length (or its
// block could not be had). A hole is an element holding unset.
RValue* StoreElement(QXObjectBase* store, uint64_t i)
{
    if (store == nullptr || store->m_denseValues == nullptr) return nullptr;
    if (i >= store->m_slotCount || i >= store->m_capacity) return nullptr;
    return &store->m_denseValues[i];
}

uint32_t StoreLength(QXObjectBase* store)
{
    return store != nullptr ? store->m_slotCount : 0;
}

// A new, empty Array into result; null after the RangeError it cannot throw
// for length 0, kept for the signature's sake.
QXObjectBase* NewArrayInto(RValue& result, uint32_t n = 0)
{
    return F_JSNewArray_NoArguments(result, nullptr, nullptr, n);
}

// ---------------------------------------------------------------------------
// The property operations of the generic methods

uint32_t GenericLength(QXObjectBase* obj)
{
    OwnedValue length;
    F_JS_Object_Get(obj, &length, "length");
    if (KIND_RValue(&length) == VALUE_UNSET) SET_Undefined(&length);
    return QXGetUint32(&length, 0);
}

// [[Get]] of element k; unset when there is none.
void GetIndex(QXObjectBase* obj, uint64_t k, RValue* out)
{
    F_JS_Object_Get(obj, out, IndexText(k).text);
}

bool HasIndex(QXObjectBase* obj, uint64_t k)
{
    return JS_HasProperty(obj, IndexText(k).text);
}

// [[Put]] with the throw flag clear.
void PutIndex(QXObjectBase* obj, uint64_t k, RValue* value)
{
    JS_Object_Put(obj, value, IndexText(k).text, false);
}

void PutLength(QXObjectBase* obj, double length)
{
    RValue value = MakeRealValue(length);
    JS_Object_Put(obj, &value, "length", false);
}

// [[Delete]] with the throw flag set, through the object's own operation.
void DeleteIndex(QXObjectBase* obj, uint64_t k)
{
    DeletePropertyFunc remove = JS_DeleteProperty;
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        if (o->m_deleteProperty != nullptr) {
            remove = o->m_deleteProperty;
            break;
        }
    }
    RValue done;
    SET_Undefined(&done);
    remove(obj, &done, IndexText(k).text, true);
}

// A value read with [[Get]] that a method hands back: undefined for none.
void ReturnRead(RValue& result, RValue& read)
{
    if (KIND_RValue(&read) == VALUE_UNSET) SET_Undefined(&read);
    MoveResult(result, read);
}

// The start of slice and splice, relative to the length as in the language
// rules: a negative value counts from the end.
uint64_t RelativeIndex(int64_t relative, uint64_t length)
{
    if (relative < 0) {
        const int64_t from_end = static_cast<int64_t>(length) + relative;
        return from_end > 0 ? static_cast<uint64_t>(from_end) : 0;
    }
    return std::min(static_cast<uint64_t>(relative), length);
}

// ---------------------------------------------------------------------------
// join and toLocaleString

enum class JoinMode { Join, Locale };

// Appends the text of one element; false when the built-in must stop (an
// exception is on its way or was thrown).
bool AppendElement(JoinMode mode, RValue& element, std::string& text)
{
    const uint32_t kind = KIND_RValue(&element);
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return true;
    if (mode == JoinMode::Join) {
        OwnedValue piece;
        const int status = F_JS_ToString(piece, &element);
        if (status == 2) return false;
        if (status != 0) {
            JSThrowTypeError("Array.join : toString on element caused exception");
            return false;
        }
        text += TextOf(piece);
        return true;
    }
    OwnedValue object;
    if (F_JS_ToObject(object, &element) != 0 || KIND_RValue(&object) != VALUE_OBJECT) {
        JSThrowTypeError("Array.toLocaleString : toString on element caused exception");
        return false;
    }
    OwnedValue method;
    F_JS_Object_Get(object.pObj, &method, "toLocaleString");
    // Without a function nothing is appended.
    if (!JS_IsCallable(method)) return true;
    OwnedValue piece;
    ConversionLevel level;
    if (!level.Entered()) return false;
    if (Call_ScriptRef(object.pObj, &piece, static_cast<CScriptRef*>(method.pObj), 0, nullptr) == 2) return false;
    const char* pieceText = QXGetString(&piece, 0);
    if (pieceText != nullptr) text += pieceText;
    return true;
}

// The elements of obj's "length", each as its text, with sep between two
// elements unless the first of them is a hole (which the join closes up).
void JoinElements(JoinMode mode, RValue& result, QXObjectBase* obj, const char* sep)
{
    const uint32_t length = GenericLength(obj);
    std::string text;
    bool previousHole = false;
    for (uint32_t k = 0; k < length; ++k) {
        if (k > 0 && !previousHole) text += sep;
        OwnedValue element;
        GetIndex(obj, k, &element);
        previousHole = KIND_RValue(&element) == VALUE_UNSET;
        if (!AppendElement(mode, element, text)) return;
    }
    FREE_RValue(&result);
    result = MakeStringValue(text.c_str());
}

// ---------------------------------------------------------------------------
// sort

enum : int { kSortDone = 0, kSortThrown = -4, kSortNoText = -5 };

// The sign of a comparator's result: any negative number orders x first,
// any positive one y first (a fraction such as -0.5 included); zero and NaN
// count as equal.
int ComparisonSign(const RValue& r)
{
    double d = 0.0;
    switch (KIND_RValue(&r)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            d = r.val;
            break;
        case VALUE_INT32:
            d = r.v32;
            break;
        case VALUE_INT64:
            d = static_cast<double>(r.v64);
            break;
        default:
            break;
    }
    if (d > 0.0) return 1;
    if (d < 0.0) return -1;
    return 0;
}

// The in-place quicksort of an Array's element store. The comparator may
// run script code that changes the Array: every element is looked up again
// after each comparison, a swap with an element that is gone does nothing,
// and the sort stops when the Array holds another store.
class StoreSorter {
public:
    StoreSorter(QXObjectBase* array, QXObjectBase* store, CScriptRef* comparator)
        : m_array(array), m_store(store)
    {
        // The comparator's calls are set up once for the whole sort.
        if (comparator != nullptr) m_comparator.emplace(nullptr, comparator, 2);
    }

    int Sort(uint32_t length)
    {
        if (length < 2) return kSortDone;
        // Ranges still to sort; the left one of a split is sorted first,
        // as a recursion would, without the recursion's depth.
        std::vector<std::pair<uint32_t, uint32_t>> ranges{{0, length - 1}};
        while (!ranges.empty()) {
            const auto [left, right] = ranges.back();
            ranges.pop_back();
            if (left >= right) continue;
            Swap(left, left + (right - left) / 2);  // the pivot now sits at left
            uint32_t last = left;
            for (uint32_t i = left + 1; i <= right; ++i) {
                const int r = Compare(i, left);
                if (r == kSortThrown || r == kSortNoText) return r;
                if (JS_ElementStore(m_array) != m_store) return kSortDone;
                if (r < 0) Swap(++last, i);
            }
            Swap(left, last);
            if (last + 1 < right) ranges.emplace_back(last + 1, right);
            if (last > left + 1) ranges.emplace_back(left, last - 1);
        }
        return kSortDone;
    }

private:
    // Elements move whole (payload, flags and kind), without copying or
    // releasing.
    void Swap(uint32_t i, uint32_t j)
    {
        RValue* a = StoreElement(m_store, i);
        RValue* b = StoreElement(m_store, j);
        if (a != nullptr && b != nullptr && a != b) std::swap(*a, *b);
    }

    // Copies of elements i and pivot; unset for one that is gone.
    int Compare(uint32_t i, uint32_t pivot)
    {
        RValue args[2] = {MakeUnsetValue(), MakeUnsetValue()};
        const RValue* x = StoreElement(m_store, i);
        const RValue* y = StoreElement(m_store, pivot);
        // Two numbers (what most sorts see) are copied and dropped as bytes.
        if (x != nullptr && y != nullptr && KIND_RValue(x) == VALUE_REAL && KIND_RValue(y) == VALUE_REAL) {
            args[0] = *x;
            args[1] = *y;
            return m_comparator ? CompareProvided(args) : CompareDefault(args);
        }
        if (x != nullptr) COPY_RValue(&args[0], x);
        if (y != nullptr) COPY_RValue(&args[1], y);
        const int r = m_comparator ? CompareProvided(args) : CompareDefault(args);
        FREE_RValue(&args[0]);
        FREE_RValue(&args[1]);
        return r;
    }

    int CompareProvided(RValue* args)
    {
        OwnedValue r;
        if (m_comparator->Call(&r, args) == 2) return kSortThrown;
        if (KIND_RValue(&r) == VALUE_REAL) return r.val > 0.0 ? 1 : (r.val < 0.0 ? -1 : 0);
        return ComparisonSign(r);
    }

    static int CompareDefault(RValue* args)
    {
        if (KIND_RValue(&args[0]) == VALUE_UNDEFINED) return 1;
        if (KIND_RValue(&args[1]) == VALUE_UNDEFINED) return -1;
        OwnedValue x, y;
        for (auto [in, out] : {std::pair{&args[0], &x}, std::pair{&args[1], &y}}) {
            const int status = F_JS_ToString(*out, in);
            if (status == 2) return kSortThrown;
            if (status != 0) return kSortNoText;
        }
        const int c = std::strcmp(TextOf(x), TextOf(y));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    QXObjectBase* m_array;
    QXObjectBase* m_store;
    std::optional<RepeatedCall> m_comparator;
};

// The callback argument of the store methods: a function object, else a
// TypeError with message (after JS_IsCallable's report of odd kinds).
CScriptRef* CallbackArgument(int argc, RValue* args, const char* message)
{
    if (argc < 1 || !JS_IsCallable(args[0])) {
        JSThrowTypeError(message);
        return nullptr;
    }
    return static_cast<CScriptRef*>(args[0].pObj);  // kind 3 objects are CScriptRef
}

// ---------------------------------------------------------------------------
// every, some, forEach, map and filter

enum class Walk { Every, Some, ForEach, Map, Filter };

void WalkElements(Walk walk, const char* message, RValue& result, CInstance* self, int argc, RValue* args)
{
    QXObjectBase* array = SelfObject(self);
    CScriptRef* callback = CallbackArgument(argc, args, message);
    if (callback == nullptr) return;
    QXObjectBase* thisArg = argc >= 2 && KIND_RValue(&args[1]) == VALUE_OBJECT ? args[1].pObj : nullptr;
    const uint32_t length = StoreLength(StoreOf(array));

    QXObjectBase* made = nullptr;
    switch (walk) {
        case Walk::Every:
            SetBool(result, false);
            break;
        case Walk::Some:
            SetBool(result, true);
            break;
        case Walk::ForEach:
            FREE_RValue(&result);
            SET_Undefined(&result);
            break;
        case Walk::Map:
        case Walk::Filter:
            made = NewArrayInto(result);
            break;
    }
    // The callback's calls are set up once for the whole walk.
    RepeatedCall calls(thisArg, callback, 3);
    uint32_t kept = 0;
    for (uint32_t k = 0; k < length; ++k) {
        // Looked up again each time: the callback may change the Array.
        const RValue* element = StoreElement(StoreOf(array), k);
        if (element == nullptr || KIND_RValue(element) == VALUE_UNSET) {
            if (walk == Walk::Map && made != nullptr) {
                RValue hole = MakeUnsetValue();
                SetArrayEntry(StoreOf(made), k, &hole);
            }
            continue;
        }
        RValue callArgs[3] = {MakeUnsetValue(), MakeRealValue(k), ObjectValue(array)};
        COPY_RValue(&callArgs[0], element);
        OwnedValue r;
        const int status = calls.Call(&r, callArgs);
        if (status == 2) {
            FREE_RValue(&callArgs[0]);
            return;
        }
        bool stop = false;
        switch (walk) {
            case Walk::Every:
                stop = !JS_ToBoolean(r);
                break;
            case Walk::Some:
                stop = JS_ToBoolean(r);
                break;
            case Walk::ForEach:
                break;
            case Walk::Map:
                if (made != nullptr) SetArrayEntry(StoreOf(made), k, &r);
                break;
            case Walk::Filter:
                if (made != nullptr && JS_ToBoolean(r)) SetArrayEntry(StoreOf(made), kept++, &callArgs[0]);
                break;
        }
        FREE_RValue(&callArgs[0]);
        if (stop) return;  // every: false; some: true
    }
    if (walk == Walk::Every) SetBool(result, true);
    if (walk == Walk::Some) SetBool(result, false);
}

// ---------------------------------------------------------------------------
// reduce and reduceRight

void ReduceElements(bool fromRight, const char* message, RValue& result, CInstance* self, int argc, RValue* args)
{
    QXObjectBase* array = SelfObject(self);
    CScriptRef* callback = CallbackArgument(argc, args, message);
    if (callback == nullptr) return;
    const int64_t length = StoreLength(StoreOf(array));
    const int64_t step = fromRight ? -1 : 1;
    int64_t k = fromRight ? length - 1 : 0;

    OwnedValue accumulator;
    if (argc >= 2) {
        COPY_RValue(&accumulator, &args[1]);
    } else {
        // The first element as it stands, even a hole or none at all.
        if (k >= 0)
            if (const RValue* first = StoreElement(StoreOf(array), static_cast<uint64_t>(k)))
                COPY_RValue(&accumulator, first);
        k += step;
    }
    for (; k >= 0 && k < length; k += step) {
        const RValue* element = StoreElement(StoreOf(array), static_cast<uint64_t>(k));
        if (element == nullptr || KIND_RValue(element) == VALUE_UNSET) continue;
        RValue callArgs[4] = {accumulator, MakeUnsetValue(), MakeRealValue(static_cast<double>(k)),
                              ObjectValue(array)};
        COPY_RValue(&callArgs[1], element);
        OwnedValue r;
        const int status = Call_ScriptRef(nullptr, &r, callback, 4, callArgs);
        FREE_RValue(&callArgs[1]);
        if (status == 2) return;
        FREE_RValue(&accumulator);
        MOVE_RValue(&accumulator, &r);
        r.kind = VALUE_UNSET;
    }
    MoveResult(result, accumulator);
}

// ---------------------------------------------------------------------------
// indexOf and lastIndexOf

bool StrictlyEqualElement(const RValue& element, const RValue& search)
{
    const uint32_t kind = KIND_RValue(&search);
    if (KIND_RValue(&element) != kind) return false;
    switch (kind) {
        case VALUE_REAL:
            return element.val == search.val;  // NaN matches nothing, -0 matches +0
        case VALUE_STRING:
            return std::strcmp(TextOf(element), TextOf(search)) == 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return element.pObj == search.pObj;
        case VALUE_BOOL:
            return element.val == search.val;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The constructor

void F_JSArrayCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue made = MakeUnsetValue();
    if (argc == 1) {
        const RValue& arg = args[0];
        const uint32_t kind = KIND_RValue(&arg);
        if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) {
            double length = 0.0;
            bool whole = false;
            if (kind == VALUE_REAL) {
                length = arg.val;
                whole = length >= 0.0 && length <= 4294967295.0 && std::trunc(length) == length;
            } else {
                const int64_t n = kind == VALUE_INT32 ? arg.v32 : arg.v64;
                whole = (static_cast<uint64_t>(n) >> 32) == 0;
                length = static_cast<double>(n);
            }
            if (!whole) {
                JSThrowRangeError("NoMessage");
                return;
            }
            // Lengths the runtime cannot hold throw their RangeError here.
            if (F_JSNewArray_NoArguments(made, nullptr, nullptr, static_cast<uint32_t>(length)) == nullptr) return;
            MoveResult(result, made);
            return;
        }
        QXObjectBase* array = F_JSNewArray_NoArguments(made, nullptr, nullptr, 0);
        if (!SetArrayEntry(JS_ElementStore(array), 0, &args[0])) {
            FREE_RValue(&made);
            return;
        }
        // The argument's own attributes, and always writable and
        // configurable like every other element, so a later write sticks.
        StoreElement(JS_ElementStore(array), 0)->flags = (arg.flags & kAttributeFlags) | kElementFlags;
        MoveResult(result, made);
        return;
    }
    const uint32_t count = argc > 0 ? static_cast<uint32_t>(argc) : 0;
    QXObjectBase* array = F_JSNewArray_NoArguments(made, nullptr, nullptr, count);
    if (array == nullptr) return;
    QXObjectBase* store = JS_ElementStore(array);
    for (uint32_t i = 0; i < count; ++i) SetArrayEntry(store, i, &args[i]);
    MoveResult(result, made);  // last: result may be one of the arguments
}

void F_JS_Array_isArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetBool(result, argc > 0 && KIND_RValue(&args[0]) == VALUE_OBJECT && IsArray(args[0].pObj));
}

// ---------------------------------------------------------------------------
// Generic methods

void JS_Array_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    OwnedValue join;
    F_JS_Object_Get(obj, &join, "join");
    if (JS_IsCallable(join)) {
        Call_ScriptRef(obj, &result, static_cast<CScriptRef*>(join.pObj), 0, nullptr);
        return;
    }
    // Without a join, the Object prototype's toString of the receiver.
    if (g_QXJSStandardBuiltInObjectPrototype == nullptr) return;
    OwnedValue objectToString;
    F_JS_Object_Get(g_QXJSStandardBuiltInObjectPrototype, &objectToString, "toString");
    if (JS_IsCallable(objectToString))
        Call_ScriptRef(obj, &result, static_cast<CScriptRef*>(objectToString.pObj), 0, nullptr);
}

void JS_Array_prototype_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    if (QXObjectBase* obj = SelfObject(self)) JoinElements(JoinMode::Locale, result, obj, ",");
}

void JS_Array_prototype_join(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    OwnedValue sep;
    if (argc > 0) {
        const int status = F_JS_ToString(sep, &args[0]);
        if (status == 2) return;
        if (status != 0) {
            JSThrowTypeError("Array.join : toString on seperator caused exception");
            return;
        }
    }
    JoinElements(JoinMode::Join, result, obj, argc > 0 ? TextOf(sep) : ",");
}

void JS_Array_prototype_pop(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = SelfObject(self);
    FREE_RValue(&result);
    SET_Undefined(&result);
    if (obj == nullptr) return;
    const uint32_t length = GenericLength(obj);
    // An empty receiver's "length" is left as it is.
    if (length == 0) return;
    OwnedValue element;
    GetIndex(obj, length - 1, &element);
    DeleteIndex(obj, length - 1);
    PutLength(obj, length - 1);
    ReturnRead(result, element);
}

void JS_Array_prototype_push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    uint64_t n = GenericLength(obj);
    for (int i = 0; i < argc; ++i) PutIndex(obj, n++, &args[i]);
    PutLength(obj, static_cast<double>(n));
    SetNumber(result, static_cast<double>(n));
}

void JS_Array_prototype_reverse(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    const uint32_t length = GenericLength(obj);
    for (uint32_t lower = 0; lower < length / 2; ++lower) {
        const uint32_t upper = length - lower - 1;
        OwnedValue lowerValue, upperValue;
        const bool lowerExists = HasIndex(obj, lower);
        if (lowerExists) GetIndex(obj, lower, &lowerValue);
        const bool upperExists = HasIndex(obj, upper);
        if (upperExists) GetIndex(obj, upper, &upperValue);
        if (lowerExists && upperExists) {
            PutIndex(obj, lower, &upperValue);
            PutIndex(obj, upper, &lowerValue);
        } else if (upperExists) {
            PutIndex(obj, lower, &upperValue);
            DeleteIndex(obj, upper);
        } else if (lowerExists) {
            DeleteIndex(obj, lower);
            PutIndex(obj, upper, &lowerValue);
        }
    }
    SetObject(result, obj);
}

void JS_Array_prototype_shift(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = SelfObject(self);
    FREE_RValue(&result);
    SET_Undefined(&result);
    if (obj == nullptr) return;
    const uint32_t length = GenericLength(obj);
    if (length == 0) {
        PutLength(obj, 0);
        return;
    }
    OwnedValue first;
    GetIndex(obj, 0, &first);
    for (uint32_t k = 1; k < length; ++k) {
        if (HasIndex(obj, k)) {
            OwnedValue moved;
            GetIndex(obj, k, &moved);
            PutIndex(obj, k - 1, &moved);
        } else {
            DeleteIndex(obj, k - 1);
        }
    }
    DeleteIndex(obj, length - 1);
    PutLength(obj, length - 1);
    ReturnRead(result, first);
}

void JS_Array_prototype_slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    const uint64_t length = GenericLength(obj);
    const uint64_t start = RelativeIndex(argc >= 1 ? QXGetInt32(args, 0) : 0, length);
    const uint64_t end = argc >= 2 ? RelativeIndex(QXGetInt32(args, 1), length) : length;

    RValue made = MakeUnsetValue();
    QXObjectBase* array = NewArrayInto(made);
    for (uint64_t k = start; k < end && array != nullptr; ++k) {
        if (!HasIndex(obj, k)) continue;
        OwnedValue element;
        GetIndex(obj, k, &element);
        JS_Array_DefineOwnProperty(array, IndexText(k - start).text, &element, false);
    }
    MoveResult(result, made);
}

void JS_Array_prototype_splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = SelfObject(self);
    if (obj == nullptr) return;
    const uint64_t length = GenericLength(obj);
    const uint64_t start = RelativeIndex(argc >= 1 ? QXGetInt32(args, 0) : 0, length);
    uint64_t deleteCount = 0;
    if (argc >= 2) {
        const int64_t asked = QXGetInt32(args, 1);
        deleteCount = asked > 0 ? std::min(static_cast<uint64_t>(asked), length - start) : 0;
    }
    const uint64_t itemCount = argc > 2 ? static_cast<uint64_t>(argc - 2) : 0;
    RValue* items = args + 2;

    RValue made = MakeUnsetValue();
    QXObjectBase* removed = NewArrayInto(made);
    for (uint64_t k = 0; k < deleteCount && removed != nullptr; ++k) {
        if (!HasIndex(obj, start + k)) continue;
        OwnedValue element;
        GetIndex(obj, start + k, &element);
        JS_Array_DefineOwnProperty(removed, IndexText(k).text, &element, false);
    }
    // Moves element from to index to, or deletes to when from is none.
    auto move = [obj](uint64_t from, uint64_t to) {
        if (HasIndex(obj, from)) {
            OwnedValue element;
            GetIndex(obj, from, &element);
            PutIndex(obj, to, &element);
        } else {
            DeleteIndex(obj, to);
        }
    };
    if (itemCount < deleteCount) {
        for (uint64_t k = start; k < length - deleteCount; ++k) move(k + deleteCount, k + itemCount);
        for (uint64_t k = length; k > length - deleteCount + itemCount; --k) DeleteIndex(obj, k - 1);
    } else if (itemCount > deleteCount) {
        for (uint64_t k = length - deleteCount; k > start; --k) move(k + deleteCount - 1, k + itemCount - 1);
    }
    for (uint64_t i = 0; i < itemCount; ++i) PutIndex(obj, start + i, &items[i]);
    PutLength(obj, static_cast<double>(length - deleteCount + itemCount));
    MoveResult(result, made);
}

// ---------------------------------------------------------------------------
// concat

void JS_Array_prototype_concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue made = MakeUnsetValue();
    QXObjectBase* array = NewArrayInto(made);
    if (array == nullptr) return;
    QXObjectBase* store = JS_ElementStore(array);
    uint32_t n = 0;
    // The receiver, then each argument.
    for (int i = -1; i < argc; ++i) {
        RValue item = i < 0 ? ObjectValue(SelfObject(self)) : args[i];
        if (KIND_RValue(&item) == VALUE_OBJECT && IsArray(item.pObj)) {
            // Holes are left out, so the elements after them close up.
            for (uint32_t k = 0; k < StoreLength(StoreOf(item.pObj)); ++k) {
                RValue* element = StoreElement(StoreOf(item.pObj), k);
                if (element != nullptr && KIND_RValue(element) != VALUE_UNSET) SetArrayEntry(store, n++, element);
            }
            continue;
        }
        OwnedValue text;
        const int status = F_JS_ToString(text, &item);
        if (status == 2) {
            FREE_RValue(&made);
            return;
        }
        if (status != 0) {
            FREE_RValue(&made);
            JSThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        SetArrayEntry(store, n++, &text);
    }
    MoveResult(result, made);
}

// ---------------------------------------------------------------------------
// Store methods

void JS_Array_prototype_sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* array = SelfObject(self);
    CScriptRef* comparator = nullptr;
    if (argc >= 1) {
        comparator = CallbackArgument(argc, args, "Could not call comparison function from Array.prototype.sort");
        if (comparator == nullptr) return;
    }
    QXObjectBase* store = StoreOf(array);
    if (store != nullptr) {
        ContextScope scope(store);
        StoreSorter sorter(array, store, comparator);
        const int outcome = sorter.Sort(StoreLength(store));
        if (outcome == kSortThrown) return;
        if (outcome == kSortNoText) {
            JSThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
            return;
        }
    }
    SetObject(result, array);
}

void JS_Array_prototype_unshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* store = StoreOf(SelfObject(self));
    const uint32_t n = StoreLength(store);
    const uint64_t total = uint64_t{n} + (argc > 0 ? static_cast<uint64_t>(argc) : 0);
    if (store != nullptr && argc > 0) {
        if (total >= kMaxArrayLength) {
            JSThrowRangeError("NoMessage");
            return;
        }
        ContextScope scope(store);
        const auto count = static_cast<uint32_t>(total);
        // The old values (holes beyond the capacity included) start unset.
        auto* values = static_cast<RValue*>(
            MemoryManager::ReAlloc(store->m_denseValues, size_t{count} * sizeof(RValue), __FILE__, __LINE__, true));
        if (values == nullptr) {
            JSThrowRangeError("NoMessage");
            return;
        }
        for (uint32_t i = store->m_capacity; i < count; ++i) values[i] = MakeUnsetValue();
        // The elements move up as they are, without copying or releasing.
        std::memmove(static_cast<void*>(values + argc), values, size_t{n} * sizeof(RValue));
        store->m_denseValues = values;
        store->m_capacity = count;
        store->m_slotCount = count;
        for (int i = 0; i < argc; ++i) {
            COPY_RValue(&values[i], &args[i]);
            values[i].flags = (args[i].flags & kAttributeFlags) | kElementFlags;  // writable like every element
        }
    }
    SetNumber(result, static_cast<double>(total));
}

void JS_Array_prototype_indexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* store = StoreOf(SelfObject(self));
    const uint32_t length = StoreLength(store);
    double found = -1.0;
    RValue search;
    if (argc > 0) search = args[0];
    else SET_Undefined(&search);
    const int32_t start = argc >= 2 ? QXGetInt32(args, 1) : 0;
    // A negative start finds nothing.
    for (uint32_t k = static_cast<uint32_t>(start); k < length; ++k) {
        const RValue* element = StoreElement(store, k);
        if (element != nullptr && StrictlyEqualElement(*element, search)) {
            found = k;
            break;
        }
    }
    SetNumber(result, found);
}

void JS_Array_prototype_lastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* store = StoreOf(SelfObject(self));
    const int64_t length = StoreLength(store);
    double found = -1.0;
    RValue search;
    if (argc > 0) search = args[0];
    else SET_Undefined(&search);
    int64_t start = argc >= 2 ? QXGetInt32(args, 1) : length - 1;
    if (start > length - 1) start = length - 1;
    for (int64_t k = start; k >= 0; --k) {
        const RValue* element = StoreElement(store, static_cast<uint64_t>(k));
        if (element != nullptr && StrictlyEqualElement(*element, search)) {
            found = static_cast<double>(k);
            break;
        }
    }
    SetNumber(result, found);
}

void JS_Array_prototype_every(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WalkElements(Walk::Every, "Could not call comparison function from Array.prototype.every", result, self, argc,
                 args);
}

void JS_Array_prototype_some(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WalkElements(Walk::Some, "Could not call comparison function from Array.prototype.some", result, self, argc,
                 args);
}

void JS_Array_prototype_forEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WalkElements(Walk::ForEach, "Could not call comparison function from Array.prototype.forEach", result, self,
                 argc, args);
}

void JS_Array_prototype_map(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WalkElements(Walk::Map, "Could not call comparison function from Array.prototype.map", result, self, argc, args);
}

void JS_Array_prototype_filter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WalkElements(Walk::Filter, "Could not call comparison function from Array.prototype.filter", result, self, argc,
                 args);
}

void JS_Array_prototype_reduce(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ReduceElements(false, "Could not call comparison function from Array.prototype.reduce", result, self, argc,
                   args);
}

void JS_Array_prototype_reduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ReduceElements(true, "Could not call comparison function from Array.prototype.reduceRight", result, self, argc,
                   args);
}
