#pragma once
// RValue: the one tagged value of the runtime. Every built-in argument and
// result, every variable, array cell, object property and data-structure
// cell holds one, and the compiled game logic uses the same 16 bytes under
// the name QXRValue.
//
// Layout: an 8-byte payload, a 32-bit flags word and a 32-bit kind word whose
// low 24 bits select the kind. This is a 64-bit build, so a pointer payload
// takes all 8 bytes; an int32 payload takes the low 4.
//
// Two rules hold wherever a value is stored or discarded:
// - release (FREE_RValue): a string drops its reference, an array is
//   unreferenced, an owned pointer's object is deleted. Release leaves kind
//   and flags alone; whoever keeps using the value sets it to undefined.
// - copy (COPY_RValue): kind and flags are copied, then the payload by kind;
//   strings and arrays gain a reference, an array without owner takes the
//   destination as owner, an object passes the collector's write barrier.
//
// Threads: values are used on the main thread, except that the collector's
// worker thread releases the values of dead objects while the main thread
// runs. A string or array shared between a dead object and a live value is
// therefore counted from two threads, so the reference counts of string and
// array records are std::atomic<int32_t> and an array's owner is a
// std::atomic<RValue*> changed only by compare-exchange ("clear if it is me",
// "set if there is none"). Nothing else about a value is thread-safe.
#include <cstdint>

#include "value/array.h"
#include "value/ref_string.h"
#include "value/object_hooks.h"

class IBuffer;
class QXObjectBase;
class QXRValue;

// Kinds: the low 24 bits of RValue::kind.
enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF,
    MASK_KIND_RVALUE = 0x00FFFFFF,
};

// Flags. The low three bits are the property attributes the object runtime
// keeps on property values. RVALUE_FLAG_OWNED only means something on a
// pointer value: the value owns the pointed object, which must derive from
// COwnedPointer, and deletes it when released. Copies never carry it.
enum : uint32_t {
    RVALUE_FLAG_ENUMERABLE = 1u << 0,
    RVALUE_FLAG_CONFIGURABLE = 1u << 1,
    RVALUE_FLAG_WRITABLE = 1u << 2,
    RVALUE_FLAG_OWNED = 1u << 3,
};

// Base of every object that a pointer value may own (RVALUE_FLAG_OWNED).
// Release deletes the object through this virtual destructor, so nothing
// else may be stored with the owned flag.
class COwnedPointer {
public:
    virtual ~COwnedPointer() = default;
};

struct RValue {
    union {
        double val;       // number, bool
        int32_t v32;      // int32 (low 4 bytes)
        int64_t v64;      // int64; also the whole payload
        void* ptr;        // pointer, iterator
        _RefThing<const char*>* pRefString;
        RefDynamicArrayOfRValue* pRefArray;
        QXObjectBase* pObj;  // object, accessor
    };
    uint32_t flags;
    uint32_t kind;

    // The saved-game form of one value, through the buffer's typed writes
    // (data/value_serialise.cpp). False, after a stderr line, when a part of
    // the value could not be written in full; DeSerialise refuses damaged or
    // truncated data (this value is then undefined; the flags stay).
    bool Serialise(IBuffer* buffer) const;
    bool DeSerialise(IBuffer* buffer);
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

inline uint32_t KIND_RValue(const RValue* v) { return v->kind & MASK_KIND_RVALUE; }

// Makes v undefined: flags 0, kind 5, payload 0. Does not release.
inline void SET_Undefined(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// The text of a value's kind for messages ("number", "string", ... "method"
// for a function object, "unknown" for unset and unknown kinds).
const char* KindName(const RValue* v);

// Releases the payload of a kind 1 to 4 value (see the header comment).
// Call only after the kind test that FREE_RValue makes.
void FREE_RValue__Pre(RValue* v);

inline void FREE_RValue(RValue* v)
{
    if (((v->kind - 1) & MASK_KIND_RVALUE) < 4) FREE_RValue__Pre(v);
}

// The copy rule: copies src into dst, which holds nothing that needs a
// release. Kinds whose payload means nothing (vec3, undefined, vec4, vec44,
// null, unset) leave a zero payload. An accessor is copied like an object:
// its payload is the getter or setter function object.
inline void COPY_RValue(RValue* dst, const RValue* src)
{
    dst->kind = src->kind;
    dst->flags = src->flags;
    switch (src->kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_INT64:
        case VALUE_BOOL:
            dst->v64 = src->v64;
            break;
        case VALUE_STRING:
            dst->pRefString = src->pRefString;
            if (dst->pRefString != nullptr) dst->pRefString->inc();
            break;
        case VALUE_ARRAY:
            dst->pRefArray = src->pRefArray;
            if (dst->pRefArray != nullptr) {
                dst->pRefArray->refcount.fetch_add(1, std::memory_order_relaxed);
                dst->pRefArray->SetOwnerIfNone(dst);
            }
            break;
        case VALUE_PTR:
            // Ownership stays with the source: two values must never both
            // delete one object.
            dst->ptr = src->ptr;
            dst->flags &= ~RVALUE_FLAG_OWNED;
            break;
        case VALUE_ITERATOR:
            dst->ptr = src->ptr;
            break;
        case VALUE_INT32:
            dst->v64 = 0;
            dst->v32 = src->v32;
            break;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            dst->pObj = src->pObj;
            if (dst->pObj != nullptr) WriteBarrierOnCopy(dst->pObj);
            break;
        default:
            dst->v64 = 0;
            break;
    }
}

// Moves a value just copied into the local tmp over to dst, which holds
// nothing to release; no reference count changes, and tmp must not be
// released afterwards. An array that tmp came to own by the copy, or that
// has no owner by now, is owned by dst: the state that copying straight
// into dst would have left.
inline void MOVE_RValue(RValue* dst, RValue* tmp)
{
    *dst = *tmp;
    if (KIND_RValue(dst) == VALUE_ARRAY && dst->pRefArray != nullptr) {
        RValue* expected = tmp;
        if (!dst->pRefArray->owner.compare_exchange_strong(expected, dst)) dst->pRefArray->SetOwnerIfNone(dst);
    }
}

// Stores a copy of src into dst, releasing what dst held: the assignment of
// one value to another. Assigning a value to itself does nothing. Safe when
// src lives inside what dst held (a cell of dst's own array): src is copied
// before dst is released. The end state is that of "release, then copy".
void ASSIGN_RValue(RValue* dst, const RValue* src);

// The value type of the compiled game logic: an RValue with constructors
// and ownership. Same 16 bytes, no added data.
class QXRValue : public RValue {
public:
    // A default value is undefined: compiled code hands built-ins an
    // undefined result value to fill.
    QXRValue() { SET_Undefined(this); }
    QXRValue(double d)
    {
        val = d;
        flags = 0;
        kind = VALUE_REAL;
    }
    // An int is held as a number.
    QXRValue(int n) : QXRValue(static_cast<double>(n)) {}
    QXRValue(int64_t n)
    {
        v64 = n;
        flags = 0;
        kind = VALUE_INT64;
    }
    QXRValue(bool b)
    {
        val = b ? 1.0 : 0.0;
        flags = 0;
        kind = VALUE_BOOL;
    }
    // A new string holding a copy of text; a null text gives a string value
    // whose record holds no text.
    QXRValue(const char* text);
    QXRValue(const QXRValue& other) { __localCopy(other); }
    ~QXRValue() { FREE_RValue(this); }

    QXRValue& operator=(const QXRValue& other)
    {
        ASSIGN_RValue(this, &other);
        return *this;
    }
    QXRValue& operator=(const char* text);
    // A constant number: the old payload is released and the number
    // written. These also keep `value = 0` from taking the text form (0 is
    // a null pointer constant).
    QXRValue& operator=(double d)
    {
        FREE_RValue(this);
        val = d;
        flags = 0;
        kind = VALUE_REAL;
        return *this;
    }
    QXRValue& operator=(int n) { return *this = static_cast<double>(n); }

    // Copies src into this value, which holds nothing to release.
    void __localCopy(const QXRValue& src) { COPY_RValue(this, &src); }

    // Arithmetic of the compiled game logic. Bodies, the two-operand and
    // comparison operators, QXOpError and the math epsilon are in
    // value/value_ops.h and value_ops.cpp. The compound assignments and the
    // prefix forms return this value.
    QXRValue& operator+=(const QXRValue& r);
    QXRValue& operator-=(const QXRValue& r);
    QXRValue& operator*=(const QXRValue& r);
    QXRValue& operator/=(const QXRValue& r);
    // Only number, bool, int32, int64 (and string, which reports) take
    // these two, by the whole kind word; other values are left alone.
    QXRValue& operator+=(double x);
    QXRValue& operator+=(int a);
    QXRValue& operator++();
    QXRValue& operator--();
    // Postfix: the value as it was.
    QXRValue operator++(int);
    QXRValue operator--(int);
    // Read access to the element at a packed index (row * 32000 + column).
    QXRValue* operator[](int index);
};
static_assert(sizeof(QXRValue) == sizeof(RValue), "QXRValue must keep the RValue layout");
