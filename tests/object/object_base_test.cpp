// Script-visible objects: property storage, the Add family, AssignVars,
// making, freeing and reusing objects, and their dispose functions.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "object_test_support.h"

namespace {

using object_test::ObjectValue;
using object_test::SlotOf;
using object_test::Unset;

using Object = object_test::ObjectRuntimeTest;

const char* Text(const RValue* v)
{
    return v->pRefString != nullptr ? v->pRefString->get() : nullptr;
}

// A property read that looks only at the property map and creates nothing:
// the get-own-property operation these tests give their objects.
void GetOwnFromMap(QXObjectBase* obj, RValue* out, const char* name)
{
    int id = Code_Variable_Find_Slot_From_Name(obj, name);
    if (id < 0 || obj->m_pPropertyMap == nullptr) return;
    RValue** value = obj->m_pPropertyMap->Find(id);
    if (value != nullptr) ASSIGN_RValue(out, *value);
}

// Records the calls of a native function.
struct Call {
    QXObjectBase* self;
    int argc;
};
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}
void RecordCall(RValue&, CInstance* self, CInstance*, int argc, RValue*)
{
    Calls().push_back({reinterpret_cast<QXObjectBase*>(self), argc});
}

QXObjectBase* NewFunction()
{
    auto* fn = new CScriptRef(0, VALUE_UNSET);  // the object runtime owns it
    fn->m_callCppBuiltin = &RecordCall;
    return fn;
}

// A plain object whose "dispose" property holds value.
QXObjectBase* WithDispose(RValue value)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    obj->m_getOwnProperty = &GetOwnFromMap;
    obj->Add("dispose", value, 7);
    return obj;
}

// An object that a pointer value may own; it notes its deletion.
struct Owned : COwnedPointer {
    explicit Owned(bool* deleted) : m_deleted(deleted) {}
    ~Owned() override { *m_deleted = true; }
    bool* m_deleted;
};

TEST_F(Object, DenseBlockHoldsCoveredSlotsAndTheMapTheRest)
{
    const int a = SlotOf("a");
    const int b = SlotOf("b");
    ASSERT_LT(a, b);
    QXObjectBase* dense = QXObjectBase::Alloc(static_cast<unsigned>(b), VALUE_UNDEFINED, true);
    ASSERT_NE(dense->m_denseValues, nullptr);
    EXPECT_EQ(dense->m_capacity, static_cast<uint32_t>(b));
    EXPECT_EQ(dense->m_denseValues[a].kind, VALUE_UNDEFINED);

    EXPECT_EQ(dense->FindValue("a"), &dense->m_denseValues[a]);
    EXPECT_EQ(dense->m_pPropertyMap, nullptr);
    // A slot id beyond the block (a name added after the object was made)
    // goes to the property map.
    RValue* beyond = dense->FindValue("b");
    ASSERT_NE(dense->m_pPropertyMap, nullptr);
    EXPECT_EQ(*dense->m_pPropertyMap->Find(b), beyond);
    EXPECT_EQ(beyond->kind, VALUE_UNDEFINED);

    QXObjectBase* hashed = QXObjectBase::Alloc(8, VALUE_UNSET, false);
    EXPECT_EQ(hashed->m_denseValues, nullptr);
    EXPECT_EQ(hashed->m_pPropertyMap, nullptr);  // made on first use
    RValue* value = hashed->FindValue("a");
    ASSERT_NE(hashed->m_pPropertyMap, nullptr);
    EXPECT_EQ(hashed->m_pPropertyMap->Capacity(), 8);
    EXPECT_EQ(hashed->m_pPropertyMap->GrowThreshold(), 4);
    EXPECT_EQ(*hashed->m_pPropertyMap->Find(a), value);
    EXPECT_EQ(hashed->InternalGetQXVarRef(a), value);  // the same entry again
    EXPECT_EQ(hashed->m_pPropertyMap->Count(), 1);
}

TEST_F(Object, FindValueCreatesOnlyForKnownNames)
{
    QXObjectBase* obj = QXObjectBase::Alloc(4, VALUE_UNSET, false);
    EXPECT_EQ(obj->FindValue("never_named"), nullptr);
    EXPECT_EQ(obj->m_pPropertyMap, nullptr);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(obj, "never_named"), -1);

    SlotOf("known");
    RValue* known = obj->FindValue("known");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->kind, VALUE_UNSET);  // the default kind
    EXPECT_EQ(known->flags, 0u);
    EXPECT_EQ(known->v64, 0);

    // FindOrAllocValue names the unknown name and never gives null.
    RValue* fresh = obj->FindOrAllocValue("brand_new");
    ASSERT_NE(fresh, nullptr);
    const int id = Code_Variable_Find_Slot_From_Name(obj, "brand_new");
    ASSERT_GE(id, 0);
    EXPECT_EQ(obj->InternalGetQXVar(id), fresh);
    EXPECT_EQ(obj->FindValue("brand_new"), fresh);

    // The name's slot id is shared: another object finds it too.
    QXObjectBase* other = QXObjectBase::Alloc(0, VALUE_UNDEFINED, false);
    RValue* otherValue = other->FindValue("brand_new");
    ASSERT_NE(otherValue, nullptr);
    EXPECT_EQ(otherValue->kind, VALUE_UNDEFINED);
}

TEST_F(Object, AddStoresEveryKindWithItsFlags)
{
    QXObjectBase* target = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    static int pointee = 0;
    struct Case {
        const char* name;
        std::function<void(QXObjectBase*, const char*)> add;
        uint32_t kind;
        std::function<void(const RValue*)> check;
    };
    const Case cases[] = {
        {"obj", [&](QXObjectBase* o, const char* n) { o->Add(n, target, 1); }, VALUE_OBJECT,
         [&](const RValue* v) { EXPECT_EQ(v->pObj, target); }},
        {"yes", [](QXObjectBase* o, const char* n) { o->Add(n, true, 2); }, VALUE_BOOL,
         [](const RValue* v) { EXPECT_EQ(v->val, 1.0); }},
        {"no", [](QXObjectBase* o, const char* n) { o->Add(n, false, 3); }, VALUE_BOOL,
         [](const RValue* v) { EXPECT_EQ(v->val, 0.0); }},
        {"count", [](QXObjectBase* o, const char* n) { o->Add(n, -42, 4); }, VALUE_REAL,
         [](const RValue* v) { EXPECT_EQ(v->val, -42.0); }},
        {"ratio", [](QXObjectBase* o, const char* n) { o->Add(n, 0.25, 5); }, VALUE_REAL,
         [](const RValue* v) { EXPECT_EQ(v->val, 0.25); }},
        {"label", [](QXObjectBase* o, const char* n) { o->Add(n, "caf\xC3\xA9", 6); }, VALUE_STRING,
         [](const RValue* v) { EXPECT_STREQ(Text(v), "caf\xC3\xA9"); }},
        {"handle", [](QXObjectBase* o, const char* n) { o->Add(n, static_cast<void*>(&pointee), 7); }, VALUE_PTR,
         [](const RValue* v) { EXPECT_EQ(v->ptr, &pointee); }},
        {"copy",
         [](QXObjectBase* o, const char* n) {
             QXRValue source(2.5);
             source.flags = 7;
             o->Add(n, source, 1);
         },
         VALUE_REAL, [](const RValue* v) { EXPECT_EQ(v->val, 2.5); }},
    };
    // Once into the property map, once into a dense block that covers the
    // names, and once more over the values already there.
    for (const Case& c : cases) SlotOf(c.name);
    QXObjectBase* hashed = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    QXObjectBase* dense = QXObjectBase::Alloc(64, VALUE_UNSET, true);
    for (QXObjectBase* obj : {hashed, dense}) {
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (obj == dense ? " dense" : " hashed"));
                c.add(obj, c.name);
                RValue* v = obj->FindValue(c.name);
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->kind, c.kind);
                c.check(v);
            }
        }
    }
    EXPECT_EQ(hashed->FindValue("label")->flags, 6u);
    EXPECT_EQ(hashed->FindValue("copy")->flags, 1u);  // the given flags, not the source's
    EXPECT_EQ(dense->m_pPropertyMap, nullptr);
    EXPECT_EQ(hashed->m_pPropertyMap->Count(), static_cast<int>(std::size(cases)));
}

TEST_F(Object, AddKeepsTheOldStringAliveUntilCopied)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    obj->Add("name", "first text", 7);
    obj->Add("name", Text(obj->FindValue("name")), 7);  // its own text
    EXPECT_STREQ(Text(obj->FindValue("name")), "first text");
    obj->Add("name", *obj->FindValue("name"), 5);  // its own value
    EXPECT_STREQ(Text(obj->FindValue("name")), "first text");
    EXPECT_EQ(obj->FindValue("name")->pRefString->m_refCount.load(), 1);
}

TEST_F(Object, AddDoesNothingOnANonExtensibleObject)
{
    QXObjectBase* dense = QXObjectBase::Alloc(16, VALUE_UNSET, true);
    QXObjectBase* hashed = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    for (QXObjectBase* obj : {dense, hashed}) {
        obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        EXPECT_FALSE(obj->IsExtensible());
        QXRValue number(3.0);
        obj->Add("p", obj, 7);
        obj->Add("p", true, 7);
        obj->Add("p", 1, 7);
        obj->Add("p", 1.5, 7);
        obj->Add("p", "text", 7);
        obj->Add("p", static_cast<void*>(obj), 7);
        obj->Add("p", number, 7);
        EXPECT_EQ(obj->m_pPropertyMap, nullptr);
    }
    for (uint32_t i = 0; i < dense->m_capacity; ++i) EXPECT_EQ(dense->m_denseValues[i].kind, VALUE_UNSET);
}

TEST_F(Object, OnlyAddOfAValueLeavesAnOwnedPointerAlone)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    bool deleted = false;
    Owned* owned = new Owned(&deleted);
    obj->Add("res", static_cast<void*>(owned), RVALUE_FLAG_OWNED);
    obj->Add("res", static_cast<void*>(owned), RVALUE_FLAG_OWNED);  // the same pointer again
    EXPECT_FALSE(deleted);

    QXRValue replacement(1.0);
    obj->Add("res", replacement, 7);
    EXPECT_FALSE(deleted);
    delete owned;  // nobody owns it any more

    bool deleted2 = false;
    obj->Add("res", static_cast<void*>(new Owned(&deleted2)), RVALUE_FLAG_OWNED);
    obj->Add("res", 4.0, 7);
    EXPECT_TRUE(deleted2);
}

TEST_F(Object, AssignVarsCopiesTheMapOnly)
{
    const int inBlock = SlotOf("in_block");
    const int far = SlotOf("far_a");
    SlotOf("far_b");
    SlotOf("far_c");
    ASSERT_LT(inBlock, far);
    QXObjectBase* source = QXObjectBase::Alloc(static_cast<unsigned>(far), VALUE_UNSET, true);
    QXObjectBase* held = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    source->Add("in_block", 1.0, 7);  // a dense value: not copied
    ASSERT_EQ(source->FindValue("in_block"), &source->m_denseValues[inBlock]);
    source->Add("far_a", "shared", 5);
    source->Add("far_b", held, 3);
    source->Add("far_c", 9.0, 1);

    auto* target = new CScriptRef(0, VALUE_UNSET);
    target->AssignVars(source);
    ASSERT_NE(target->m_pPropertyMap, nullptr);
    EXPECT_EQ(target->m_pPropertyMap->Count(), 3);
    RValue* text = target->FindValue("far_a");
    EXPECT_EQ(text->pRefString, source->FindValue("far_a")->pRefString);
    EXPECT_EQ(text->pRefString->m_refCount.load(), 2);
    EXPECT_EQ(text->flags, 5u);
    EXPECT_EQ(target->FindValue("far_b")->pObj, held);
    EXPECT_EQ(target->FindValue("far_b")->flags, 3u);
    EXPECT_EQ(target->FindValue("far_c")->val, 9.0);
    EXPECT_NE(target->FindValue("far_c"), source->FindValue("far_c"));  // its own cells

    // Over a map it already has, the copies replace the old values.
    source->Add("far_c", 10.0, 1);
    target->AssignVars(source);
    EXPECT_EQ(target->m_pPropertyMap->Count(), 3);
    EXPECT_EQ(target->FindValue("far_c")->val, 10.0);
    EXPECT_EQ(text->pRefString->m_refCount.load(), 2);
}

TEST_F(Object, AllocEntersTheSlotTableAndFreeClearsIt)
{
    const int32_t before = g_slotObjects.m_count;
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    ASSERT_GE(obj->m_slotIndex, 0);
    EXPECT_EQ(g_slotObjects.Get(obj->m_slotIndex), obj);
    EXPECT_EQ(g_slotObjects.m_count, before + 1);
    EXPECT_EQ(obj->m_generation, 0);
    EXPECT_EQ(obj->m_creationCounter, QXObjectBase::ms_currentCounter);

    const int32_t index = obj->m_slotIndex;
    obj->m_generation = 2;
    QXObjectBase::Free(obj);
    EXPECT_EQ(g_slotObjects.Get(index), nullptr);
    EXPECT_EQ(g_slotObjects.m_count, before);
    EXPECT_EQ(obj->m_slotIndex, -1);
    EXPECT_EQ(obj->m_generation, 0);
    EXPECT_EQ(QXObjectBase::ms_pFreeList, obj);

    // A function object enters when made and is deleted when freed.
    auto* fn = new CScriptRef(3, VALUE_UNSET);
    EXPECT_EQ(fn->m_kind, OBJECT_KIND_FUNCTION);
    EXPECT_EQ(fn->m_scope.kind, VALUE_UNSET);
    EXPECT_EQ(fn->m_boundThis.kind, VALUE_UNSET);
    EXPECT_EQ(g_slotObjects.Get(fn->m_slotIndex), fn);
    QXObjectBase::Free(fn);
    EXPECT_EQ(g_slotObjects.m_count, before);
    EXPECT_EQ(QXObjectBase::ms_pFreeList, obj);  // not put on the free list
}

TEST_F(Object, AReusedObjectStartsLikeANewOne)
{
    QXObjectBase* obj = QXObjectBase::Alloc(4, VALUE_UNSET, true);
    QXObjectBase* proto = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    obj->m_className = "Object";
    obj->m_pPrototype = proto;
    obj->m_pScopeLink = proto;
    obj->m_getOwnProperty = &GetOwnFromMap;
    obj->m_deleteProperty = [](QXObjectBase*, RValue*, const char*, bool) {};
    obj->m_defineOwnProperty = [](QXObjectBase*, const char*, RValue*, bool) { return 1; };
    obj->m_kind = OBJECT_KIND_ACCESSOR;
    obj->Add("gone", 1.0, 7);
    obj->m_flags = OBJECT_FLAG_DISPOSE_CALLED;  // and not extensible
    QXObjectBase::Free(obj);
    EXPECT_EQ(obj->m_denseValues, nullptr);
    EXPECT_EQ(obj->m_pPropertyMap, nullptr);
    EXPECT_EQ(obj->m_pPrototype, nullptr);
    EXPECT_EQ(obj->m_pScopeLink, nullptr);

    QXObjectBase::ms_currentCounter = 17;
    QXObjectBase* again = QXObjectBase::Alloc(2, VALUE_UNDEFINED, false);
    EXPECT_EQ(again, obj);
    EXPECT_EQ(QXObjectBase::ms_pFreeList, nullptr);
    EXPECT_TRUE(again->IsExtensible());
    EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(again->m_className, nullptr);
    EXPECT_EQ(again->m_getOwnProperty, nullptr);
    EXPECT_EQ(again->m_deleteProperty, nullptr);
    EXPECT_EQ(again->m_defineOwnProperty, nullptr);
    EXPECT_EQ(again->m_kind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(again->m_slotCount, 2u);
    EXPECT_EQ(again->m_defaultKind, VALUE_UNDEFINED);
    EXPECT_EQ(again->m_markCounter, 17u);
    EXPECT_EQ(again->m_creationCounter, 17u);
    EXPECT_EQ(g_slotObjects.Get(again->m_slotIndex), again);
    QXObjectBase::ms_currentCounter = 0;
}

TEST_F(Object, FreeCallsACallableDisposeOnceOnPlainObjectsOnly)
{
    Calls().clear();
    QXObjectBase* fn = NewFunction();
    QXObjectBase* plain = WithDispose(ObjectValue(fn));
    QXObjectBase::Free(plain);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, plain);
    EXPECT_EQ(Calls()[0].argc, 0);

    // Other kinds, and objects with a dense block, are freed without it.
    QXObjectBase* accessor = WithDispose(ObjectValue(fn));
    accessor->m_kind = OBJECT_KIND_ACCESSOR;
    QXObjectBase::Free(accessor);
    QXObjectBase* dense = QXObjectBase::Alloc(4, VALUE_UNSET, true);
    dense->m_getOwnProperty = &GetOwnFromMap;
    // Held in the map, where the property operation would find it.
    *dense->InternalGetQXVar(SlotOf("dispose")) = ObjectValue(fn);
    QXObjectBase::Free(dense);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(Object, ADisposeThatIsNoFunctionIsIgnored)
{
    Calls().clear();
    QXRValue number(1.0);
    QXRValue text("dispose me");
    RValue array = Unset();
    array.kind = VALUE_ARRAY;
    array.pRefArray = nullptr;
    for (RValue value : {static_cast<RValue>(number), static_cast<RValue>(text), array}) {
        QXObjectBase* obj = WithDispose(value);
        RValue dispose = QXObjectBase::GetDispose(obj);
        EXPECT_EQ(dispose.kind, VALUE_UNSET);
        QXObjectBase::Free(obj);
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Object, GetDisposeFindsTheFunctionUnlessAlreadyCalled)
{
    QXObjectBase* fn = NewFunction();
    QXObjectBase* obj = WithDispose(ObjectValue(fn));
    RValue dispose = QXObjectBase::GetDispose(obj);
    EXPECT_EQ(dispose.kind, VALUE_OBJECT);
    EXPECT_EQ(dispose.pObj, fn);

    obj->m_flags |= OBJECT_FLAG_DISPOSE_CALLED;
    EXPECT_EQ(QXObjectBase::GetDispose(obj).kind, VALUE_UNSET);
    obj->m_flags &= ~OBJECT_FLAG_DISPOSE_CALLED;
    obj->m_kind = OBJECT_KIND_INSTANCE;
    EXPECT_EQ(QXObjectBase::GetDispose(obj).kind, VALUE_UNSET);
    EXPECT_EQ(QXObjectBase::GetDispose(nullptr).kind, VALUE_UNSET);
    obj->m_kind = OBJECT_KIND_PLAIN;
    obj->m_getOwnProperty = nullptr;  // no property operation: nothing found
    EXPECT_EQ(QXObjectBase::GetDispose(obj).kind, VALUE_UNSET);
}

TEST_F(Object, FreeVarsHandsPooledValuesToTheGivenList)
{
    const int inBlock = SlotOf("dense_text");
    const int pooled = SlotOf("pooled_a");
    SlotOf("pooled_b");
    ASSERT_LT(inBlock, pooled);
    QXObjectBase* obj = QXObjectBase::Alloc(static_cast<unsigned>(pooled), VALUE_UNSET, true);
    QXObjectBase* proto = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    obj->m_pPrototype = proto;
    obj->FindOrAllocValue("pooled_b");
    QXRValue text("kept elsewhere");
    obj->Add("pooled_a", text, 7);
    obj->m_denseValues[inBlock] = text;
    text.pRefString->inc();  // the raw store above took no reference
    ASSERT_EQ(text.pRefString->m_refCount.load(), 3);
    const int inMap = obj->m_pPropertyMap->Count();

    RValue* list = nullptr;
    RValue* tail = nullptr;
    QXObjectBase::FreeVars(obj, &list, &tail);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
    EXPECT_EQ(obj->m_denseValues, nullptr);
    EXPECT_EQ(obj->m_capacity, 0u);
    EXPECT_EQ(obj->m_slotCount, 0u);
    EXPECT_EQ(obj->m_pPropertyMap, nullptr);
    EXPECT_EQ(obj->m_pPrototype, nullptr);

    int onList = 0;
    RValue* last = nullptr;
    for (RValue* v = list; v != nullptr; v = static_cast<RValue*>(v->ptr)) {
        last = v;
        ++onList;
    }
    EXPECT_EQ(onList, inMap);
    EXPECT_EQ(tail, last);  // the first value returned ends the list

    // A tail that is already set stays.
    QXObjectBase* more = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    more->FindOrAllocValue("pooled_a");
    QXObjectBase::FreeVars(more, &list, &tail);
    EXPECT_EQ(tail, last);
    while (list != nullptr) {  // back to the pool
        RValue* next = static_cast<RValue*>(list->ptr);
        RValuePool_Give(list);
        list = next;
    }
}

TEST_F(Object, DeletingAnEnteredObjectClearsItsEntry)
{
    const int32_t before = g_slotObjects.m_count;
    {
        CScriptRef local(0, VALUE_UNSET);
        EXPECT_EQ(g_slotObjects.m_count, before + 1);
    }
    EXPECT_EQ(g_slotObjects.m_count, before);
}

TEST_F(Object, FinalizeFreesEverythingAndTheRuntimeStartsAgain)
{
    for (int i = 0; i < 300; ++i) {
        QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
        obj->Add("text", "value", 7);
        if (i % 3 == 0) QXObjectBase::Free(obj);
    }
    auto* fn = new CScriptRef(0, VALUE_UNSET);
    g_pGlobal = fn;
    g_pScopeHead = fn;
    g_fJSGarbageCollection = true;
    PushContextStack(fn);
    FINALIZE_ObjectRuntime();
    EXPECT_EQ(g_slotObjects.m_slots, nullptr);
    EXPECT_EQ(g_slotObjects.m_capacity, 0);
    EXPECT_EQ(g_slotObjects.m_count, 0);
    EXPECT_EQ(QXObjectBase::ms_pFreeList, nullptr);
    EXPECT_EQ(g_pGlobal, nullptr);
    EXPECT_EQ(g_pScopeHead, nullptr);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    EXPECT_EQ(_rvalue.PageCount(), 0);
    EXPECT_EQ(g_pRValueFreeList, nullptr);

    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(obj->m_slotIndex, 0);
    EXPECT_EQ(g_slotObjects.m_capacity, 128);
}

}  // namespace
