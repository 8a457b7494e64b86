// The tagged value: kinds and their names, release, copy and assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "object/gc_context.h"
#include "object/object_base.h"
#include "value/array.h"
#include "value/rvalue.h"
#include "value_test_support.h"

using namespace value_test;

namespace {

// An object a pointer value may own; counts its deletions.
struct Owned : COwnedPointer {
    explicit Owned(int* deletions) : m_deletions(deletions) {}
    // The delete goes through the COwnedPointer base, so this override has to run for a deletion
    // to be counted. The counter belongs to the test and must outlive the object.
    ~Owned() override { ++*m_deletions; }
    int* m_deletions;
};

}  // namespace

// The payload fills bytes 0 to 7, flags bytes 8 to 11 and kind bytes 12 to 15, which gives 16.
// QXRValue must add no data, because the same functions take either type by RValue pointer.
TEST(ValueLayout, SixteenBytesWithPayloadFlagsKind)
{
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(sizeof(QXRValue), 16u);
    EXPECT_EQ(offsetof(RValue, flags), 8u);
    EXPECT_EQ(offsetof(RValue, kind), 12u);
}

TEST(ValueKindName, EveryKind)
{
    struct Case {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {0, "number"}, {1, "string"}, {2, "array"}, {3, "ptr"}, {4, "vec3"}, {5, "undefined"},
        {7, "int32"}, {8, "vec4"}, {9, "vec44"}, {10, "int64"}, {11, "accessor"}, {12, "null"},
        {13, "bool"}, {14, "iterator"}, {15, "unknown"}, {VALUE_UNSET, "unknown"},
        // The top 8 bits of the kind word are not part of the kind.
        {0x01000000u | VALUE_BOOL, "bool"},
    };
    for (const Case& c : cases) {
        // The payload is 0 here, so for strings and arrays the name has to come from the kind word
        // alone, without following a null record.
        RValue v = Raw(c.kind);
        EXPECT_STREQ(KindName(&v), c.name) << "kind " << c.kind;
    }
}

TEST(ValueKindName, ObjectIsMethodWhenCallable)
{
    RValue plain = Raw(VALUE_UNSET);
    QXSetInstance(&plain);
    RValue function = Raw(VALUE_UNSET);
    QXSetScriptRef(&function);
    // An object kind with a null pObj: KindName has to answer "object" without asking a missing
    // object whether it is callable.
    RValue none = Raw(VALUE_OBJECT);

    EXPECT_STREQ(KindName(&plain), "object");
    EXPECT_STREQ(KindName(&function), "method");
    EXPECT_STREQ(KindName(&none), "object");
}

TEST(ValueSetInstance, FreshObjectValuesKeepTheirFlags)
{
    RValue v = Raw(VALUE_UNSET);
    // Set before the call, so the check below shows that QXSetInstance writes kind and payload but
    // leaves flags alone.
    v.flags = RVALUE_FLAG_WRITABLE;
    QXObjectBase* obj = QXSetInstance(&v);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(v.kind, VALUE_OBJECT);
    EXPECT_EQ(v.pObj, obj);
    EXPECT_EQ(v.flags, RVALUE_FLAG_WRITABLE);
    EXPECT_EQ(obj->m_kind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(obj->m_defaultKind, VALUE_UNSET);
    EXPECT_EQ(obj->m_denseValues, nullptr);

    RValue f = Raw(VALUE_UNSET);
    QXObjectBase* fn = QXSetScriptRef(&f);
    EXPECT_EQ(fn->m_kind, OBJECT_KIND_FUNCTION);
    EXPECT_TRUE(JS_IsCallable_Object(fn));
}

TEST(ValueRelease, StringWithoutRecordStaysNull)
{
    RValue v = Raw(VALUE_STRING);
    v.flags = 5;
    FREE_RValue(&v);
    EXPECT_EQ(v.pRefString, nullptr);
    EXPECT_EQ(v.kind, VALUE_STRING);  // release leaves kind and flags
    EXPECT_EQ(v.flags, 5u);
}

TEST(ValueRelease, OnlyKindsOneToFourAreReleased)
{
    // A number whose payload looks like a pointer is never touched.
    RValue v = Raw(VALUE_REAL, 0x1234);
    // 0x1234 is not a usable address, so treating the payload as a record or object would fail
    // here instead of going unnoticed.
    FREE_RValue(&v);
    EXPECT_EQ(v.v64, 0x1234);
    RValue unset = Raw(VALUE_UNSET, 0x1234);
    FREE_RValue(&unset);
    EXPECT_EQ(unset.v64, 0x1234);
}

TEST(ValueRelease, SharedArraySurvivesFirstReleaseAndLosesOwner)
{
    int64_t before = LiveBlocks();
    {
        // The scope makes the destructors of a and b run before the block count is compared. b's
        // destructor drops the last reference.
        QXRValue a;
    MakeArray(&a, {1, 2, 3});
        QXRValue b(a);
        ASSERT_EQ(Owner(a), &a);
        ASSERT_EQ(RefCount(a), 2);

        // Kept aside because a is about to give up the array; the record stays valid through b's
        // reference.
        RefDynamicArrayOfRValue* record = a.pRefArray;
        FREE_RValue(&a);
        // Release leaves the kind as array, so the value is made undefined to leave its destructor
        // nothing to release.
        SET_Undefined(&a);
        EXPECT_EQ(record->refcount.load(), 1);
        // Releasing the owning value clears the owner; ownership does not pass to b, although b
        // still holds the array.
        EXPECT_EQ(record->owner.load(), nullptr);
        ASSERT_EQ(record->rowCount, 1);
        EXPECT_EQ(record->rows[0].length, 3);
        EXPECT_EQ(record->rows[0].cells[2].val, 3.0);
        EXPECT_EQ(b.pRefArray, record);
    }
    EXPECT_EQ(LiveBlocks(), before);  // every cell, row and the record freed
}

TEST(ValueRelease, NestedArraysAndStringsDepthFirst)
{
    int64_t before = LiveBlocks();
    QXRValue text("shared");
    {
        QXRValue inner;
    MakeArray(&inner, {7});
        SET_RValue(&inner, &text, 1);
        QXRValue outer;
        SET_RValue(&outer, &inner, 0);
        // An index in the second row makes the release walk more than row 0.
        SET_RValue(&outer, &text, 32000);  // row 1
        // Three references: the local text, cell 1 of inner and the cell in row 1 of outer. The
        // inner array has two, from inner itself and from cell 0 of outer.
        EXPECT_EQ(RefCount(text), 3);
        EXPECT_EQ(RefCount(inner), 2);
        // From here the cell in outer holds the only reference to the inner array, so freeing
        // outer has to free that array too, and with it its reference to the text.
        FREE_RValue(&inner);
        SET_Undefined(&inner);
    }  // outer's release frees the inner array and drops both text references
    EXPECT_EQ(RefCount(text), 1);
    FREE_RValue(&text);
    SET_Undefined(&text);
    EXPECT_EQ(LiveBlocks(), before);
}

TEST(ValueRelease, PointerDeletedOnlyWhenOwned)
{
    int deletions = 0;
    Owned* object = new Owned(&deletions);
    RValue borrowed = Raw(VALUE_PTR);
    borrowed.ptr = object;
    FREE_RValue(&borrowed);
    EXPECT_EQ(deletions, 0);

    // The same pointer, now with the owned flag. This release is the one that deletes the object,
    // so it is freed exactly once.
    RValue owning = borrowed;
    owning.flags = RVALUE_FLAG_OWNED;
    FREE_RValue(&owning);
    EXPECT_EQ(deletions, 1);

    RValue ownedNull = Raw(VALUE_PTR);
    ownedNull.flags = RVALUE_FLAG_OWNED;
    FREE_RValue(&ownedNull);  // nothing to delete
}

TEST(ValueCopy, OwnedPointerCopyDoesNotOwn)
{
    int deletions = 0;
    RValue owning = Raw(VALUE_PTR);
    owning.ptr = new Owned(&deletions);
    // The second flag shows that a copy drops only the ownership bit and keeps the rest. If both
    // values owned the pointer, releasing both would delete it twice.
    owning.flags = RVALUE_FLAG_OWNED | RVALUE_FLAG_ENUMERABLE;

    RValue copy;
    COPY_RValue(&copy, &owning);
    EXPECT_EQ(copy.ptr, owning.ptr);
    EXPECT_EQ(copy.flags, RVALUE_FLAG_ENUMERABLE);
    FREE_RValue(&copy);
    EXPECT_EQ(deletions, 0);
    FREE_RValue(&owning);
    EXPECT_EQ(deletions, 1);
}

TEST(ValueCopy, ArrayCountRisesAndOwnerOnlyWhenNone)
{
    QXRValue a;
    MakeArray(&a, {1});
    QXRValue b;
    COPY_RValue(&b, &a);
    EXPECT_EQ(RefCount(a), 2);
    EXPECT_EQ(Owner(a), &a);  // owner kept

    // Clears the owner by hand, leaving a shared array that nobody owns, the state a release by
    // the owner produces.
    a.pRefArray->owner.store(nullptr);
    QXRValue c;
    COPY_RValue(&c, &a);
    EXPECT_EQ(RefCount(a), 3);
    EXPECT_EQ(Owner(a), &c);  // the copy became the owner
}

TEST(ValueCopy, PayloadByKind)
{
    // Each row gives the kind, the source's 8 payload bytes and the 8 bytes expected in the copy.
    // Kinds listed with 99 and 0 carry no payload through a copy.
    struct Case {
        uint32_t kind;
        int64_t payload;
        int64_t copied;
    } cases[] = {
        {VALUE_REAL, 0x400921FB54442D18, 0x400921FB54442D18},
        {VALUE_INT64, -5, -5},
        {VALUE_BOOL, 0x3FF0000000000000, 0x3FF0000000000000},
        {VALUE_INT32, 0x7777777780000000, 0x80000000},  // the low 4 bytes
        {VALUE_PTR, 0x00007FFF12345678, 0x00007FFF12345678},  // whole 8-byte pointer
        {VALUE_ITERATOR, 0x00007FFF12345678, 0x00007FFF12345678},
        {VALUE_UNDEFINED, 99, 0},
        {VALUE_NULL, 99, 0},
        {VALUE_VEC3, 99, 0},
        {VALUE_UNSET, 99, 0},
    };
    for (const Case& c : cases) {
        RValue src = Raw(c.kind, c.payload);
        // The pointer row expects these flags back unchanged, so 6 must not contain the owned
        // flag, which a copy would remove.
        src.flags = 6;
        // The destination starts with all payload bits set, so any byte the copy fails to write
        // shows up. For int32, 0x7777777780000000 must become 0x80000000: the low half copied, the
        // high half zero, neither kept from the source nor left as ones.
        RValue dst = Raw(VALUE_UNDEFINED, -1);
        COPY_RValue(&dst, &src);
        EXPECT_EQ(dst.kind, c.kind);
        EXPECT_EQ(dst.flags, 6u);
        EXPECT_EQ(dst.v64, c.copied) << "kind " << c.kind;
    }
}

TEST(ValueCopy, ObjectsPassTheBarrierUnlessNull)
{
    RValue obj = Raw(VALUE_UNSET);
    QXSetInstance(&obj);
    RValue none = Raw(VALUE_OBJECT);
    RValue dst;

    g_fJSGarbageCollection = true;
    // The counter is global and may already hold calls from earlier work, so only its change is
    // compared.
    uint64_t calls = g_nPotentialRootCalls;
    COPY_RValue(&dst, &none);
    EXPECT_EQ(g_nPotentialRootCalls, calls);
    COPY_RValue(&dst, &obj);
    EXPECT_EQ(g_nPotentialRootCalls, calls + 1);
    EXPECT_EQ(dst.pObj, obj.pObj);

    // With the collector off the barrier would record nothing: no call.
    g_fJSGarbageCollection = false;
    COPY_RValue(&dst, &obj);
    EXPECT_EQ(g_nPotentialRootCalls, calls + 1);
}

TEST(ValueCopy, AccessorKeepsItsFunction)
{
    RValue fn = Raw(VALUE_UNSET);
    QXSetScriptRef(&fn);
    RValue accessor = Raw(VALUE_ACCESSOR);
    accessor.pObj = fn.pObj;
    RValue copy;
    COPY_RValue(&copy, &accessor);
    EXPECT_EQ(copy.kind, VALUE_ACCESSOR);
    EXPECT_EQ(copy.pObj, fn.pObj);
}

TEST(ValueAssign, SelfAssignmentChangesNothing)
{
    QXRValue s("text");
    QXRValue a;
    MakeArray(&a, {1, 2});
    QXRValue& sameS = s;
    QXRValue& sameA = a;
    // The count is 1, so releasing the target before taking the new reference would free the very
    // text being assigned.
    s = sameS;
    a = sameA;
    EXPECT_EQ(RefCount(s), 1);
    EXPECT_STREQ(s.pRefString->get(), "text");
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(Owner(a), &a);
}

TEST(ValueAssign, TextOverSharedArrayDropsOneReference)
{
    QXRValue a;
    MakeArray(&a, {1});
    QXRValue b(a);
    QXRValue c(a);
    ASSERT_EQ(RefCount(a), 3);
    RefDynamicArrayOfRValue* record = a.pRefArray;
    // The count goes from 3 to 2: only b's reference is dropped, while a and c keep the array
    // alive, so record can still be read.
    b = "now a string";
    EXPECT_EQ(record->refcount.load(), 2);
    EXPECT_EQ(b.kind, VALUE_STRING);
    EXPECT_EQ(b.flags, 0u);
    EXPECT_STREQ(b.pRefString->get(), "now a string");
}

TEST(ValueAssign, FromACellOfItsOwnLastArray)
{
    // v = v[0]: the source lives inside what v releases.
    QXRValue v;
    QXRValue text("inside");
    SET_RValue(&v, &text, 0);
    // Leaves the cell as the only holder of the text, so the text lives exactly as long as the
    // array does.
    FREE_RValue(&text);
    SET_Undefined(&text);
    ASSERT_EQ(RefCount(v), 1);
    // The assignment must take its reference to the text before releasing the array. The text's
    // count goes from 1 to 2, then back to 1 when the freed array drops its cell.
    ASSIGN_RValue(&v, &v.pRefArray->rows[0].cells[0]);
    ASSERT_EQ(v.kind, VALUE_STRING);
    EXPECT_STREQ(v.pRefString->get(), "inside");
    EXPECT_EQ(RefCount(v), 1);
}

TEST(ValueAssign, OwnTextToItself)
{
    QXRValue v("echo");
    // The source characters sit in the string record v is about to release, so the new record has
    // to be made first.
    v = v.pRefString->get();
    EXPECT_STREQ(v.pRefString->get(), "echo");
    EXPECT_EQ(RefCount(v), 1);
}

TEST(ValueAssign, ReplacingTheOwnerLeavesTheArrayToTheNextWriter)
{
    QXRValue a;
    MakeArray(&a, {1});
    QXRValue b(a);
    // a owned the array, so replacing its value clears the owner and lowers the count from 2 to 1.
    // b keeps the array without becoming its owner.
    a = QXRValue(2.0);
    EXPECT_EQ(Owner(b), nullptr);
    EXPECT_EQ(RefCount(b), 1);
}

TEST(ValueConstruct, EachKind)
{
    QXRValue undefinedValue;
    EXPECT_EQ(undefinedValue.kind, VALUE_UNDEFINED);
    EXPECT_EQ(undefinedValue.v64, 0);

    QXRValue number(2.5);
    EXPECT_EQ(number.kind, VALUE_REAL);
    EXPECT_EQ(number.val, 2.5);

    // A plain int becomes a real, not an int32; only the 64-bit argument below keeps an integer
    // kind.
    QXRValue fromInt(7);
    EXPECT_EQ(fromInt.kind, VALUE_REAL);
    EXPECT_EQ(fromInt.val, 7.0);

    QXRValue wide(int64_t{1} << 40);
    EXPECT_EQ(wide.kind, VALUE_INT64);
    EXPECT_EQ(wide.v64, int64_t{1} << 40);

    // A bool is stored as a double, 1.0 for true, so it is read through val and not through an
    // integer member.
    QXRValue yes(true);
    EXPECT_EQ(yes.kind, VALUE_BOOL);
    EXPECT_EQ(yes.val, 1.0);

    QXRValue text("abc");
    EXPECT_EQ(text.kind, VALUE_STRING);
    EXPECT_EQ(text.flags, 0u);
    EXPECT_EQ(text.pRefString->size(), 3);

    // Null text still gets a string record, whose text pointer is null. This differs from a string
    // value with no record at all.
    QXRValue noText(static_cast<const char*>(nullptr));
    EXPECT_EQ(noText.kind, VALUE_STRING);
    ASSERT_NE(noText.pRefString, nullptr);
    EXPECT_EQ(noText.pRefString->get(), nullptr);

    QXRValue copy(text);
    EXPECT_EQ(copy.pRefString, text.pRefString);
    EXPECT_EQ(RefCount(text), 2);
    for (const QXRValue* v : {&undefinedValue, &number, &fromInt, &wide, &yes, &text, &noText, &copy})
        EXPECT_EQ(v->flags, 0u);
}

TEST(ValueConstruct, LocalCopyIntoEmptyValue)
{
    QXRValue text("shared");
    {
        QXRValue fresh;
        // Takes a second reference to the same record instead of duplicating the text; the
        // destructor of fresh gives it back at the end of the scope.
        fresh.__localCopy(text);
        EXPECT_EQ(fresh.pRefString, text.pRefString);
        EXPECT_EQ(RefCount(text), 2);
    }
    EXPECT_EQ(RefCount(text), 1);
}

TEST(ValueThreads, ConcurrentCopiesAndReleasesKeepCountsExact)
{
    // The collector's thread releases values while the main thread copies
    // and releases the same string and array.
    QXRValue text("shared by threads");
    QXRValue array;
    MakeArray(&array, {1, 2});
    // Each round adds one reference to each record and removes it again, so the net change is
    // zero. An update lost between the two threads would leave a final count other than 1.
    auto churn = [&] {
        for (int i = 0; i < 20000; ++i) {
            RValue s, a;
            COPY_RValue(&s, &text);
            COPY_RValue(&a, &array);
            FREE_RValue(&a);
            FREE_RValue(&s);
        }
    };
    std::thread worker(churn);
    churn();
    // The counts are exact only once the worker has finished, so the join has to come before the
    // checks.
    worker.join();
    EXPECT_EQ(RefCount(text), 1);
    EXPECT_EQ(RefCount(array), 1);
    // The array has an owner throughout, so no temporary copy takes ownership, and releasing one
    // must not clear it.
    EXPECT_EQ(Owner(array), &array);
}
