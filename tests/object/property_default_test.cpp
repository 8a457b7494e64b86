// The default property operations: own read, delete and define, with their
// odd but relied-on rules (undefined counts as absent for a define, a NaN
// counts as the same value, a descriptor replaces the whole value), and an
// accessor redefined over an accessor refused instead of ending the game.
#include <cmath>
#include <limits>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "real_value.h"
#include "value/make_value.h"

namespace {

using object_test::ObjectValue;
using object_test::SlotOf;

constexpr uint32_t kEnumerable = RVALUE_FLAG_ENUMERABLE;
constexpr uint32_t kConfigurable = RVALUE_FLAG_CONFIGURABLE;
constexpr uint32_t kWritable = RVALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = kEnumerable | kConfigurable | kWritable;

// Returns a copy of value that carries exactly these flags in place of the ones it had. A define
// takes the new value and its attributes together from one such RValue.
RValue Data(RValue value, uint32_t flags)
{
    value.flags = flags;
    return value;
}

class PropertyDefaults : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // A game's own instance variables hold the first slot ids; Array and
        // function objects keep internal values under ids 0 and 1.
        SlotOf("first game variable");
        SlotOf("second game variable");
        // The flag is global and a strict delete can raise it, so a test has to start with it
        // down.
        g_fThrownExceptionUnwinding = false;
    }
    void TearDown() override
    {
        // The last row of the delete test ends with this flag raised, so it is lowered before the
        // base class tears down.
        g_fThrownExceptionUnwinding = false;
        ObjectRuntimeTest::TearDown();
    }

    // Reads through JS_GetOwnProperty, so the prototype is not consulted. An unset result stands
    // for an absent name; the read may still have changed the object's property map.
    static RValue Own(QXObjectBase* obj, const char* name)
    {
        RValue out = MakeUnsetValue();
        JS_GetOwnProperty(obj, &out, name);
        return out;  // numbers and objects only here: nothing to release
    }
    // A new accessor object whose getter is a native function object.
    static QXObjectBase* Accessor(TRoutine getter) { return JS_SetupProperty(getter, nullptr); }
};

// The number tells which getter ran: a read that gives 1 went through GiveOne, one that gives 2
// through GiveTwo.
void GiveOne(RValue& result, CInstance*, CInstance*, int, RValue*) { result = Real(1); }
void GiveTwo(RValue& result, CInstance*, CInstance*, int, RValue*) { result = Real(2); }

// Reads as a script would, so a getter runs, while FindValue hands back the stored accessor
// itself. Anything but a number gives -1, which neither getter returns.
double Read(QXObjectBase* obj, const char* name)
{
    QXRValue out;
    F_JS_Object_Get(obj, &out, name);
    return KIND_RValue(&out) == VALUE_REAL ? out.val : -1.0;
}

// An own read is not free of side effects: it builds the property map and enters the name. Code
// that walks the map must therefore judge presence by the value's kind and not by the entry being
// there.
TEST_F(PropertyDefaults, OwnReadOfAKnownNameLeavesAnUnsetEntry)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    const int slot = SlotOf("absent");
    // The object starts without a map, so the one found after the read was made by that read.
    ASSERT_EQ(obj->m_pPropertyMap, nullptr);

    RValue out = Own(obj, "absent");
    EXPECT_EQ(KIND_RValue(&out), VALUE_UNSET);
    ASSERT_NE(obj->m_pPropertyMap, nullptr);
    RValue** entry = obj->m_pPropertyMap->Find(slot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(KIND_RValue(*entry), VALUE_UNSET);
}

// Every read hands the caller its own reference, which the caller releases:
// the property keeps its own.
TEST_F(PropertyDefaults, ReadsGiveTheCallerItsOwnReference)
{
    QXObjectBase* proto = JS_NewOrdinaryObject(nullptr);
    proto->Add("name", "drift", kAll);
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->m_pPrototype = proto;
    // A borrowed pointer: no reference is taken here, so the counts below are the property's one
    // plus whatever a read adds.
    RefString* record = proto->FindValue("name")->pRefString;
    struct Case {
        const char* what;
        void (*read)(QXObjectBase*, RValue*, const char*);
        // The own read starts at the holder itself; the other two start at obj, which has no
        // "name" and must reach it through the prototype.
        QXObjectBase* from;
    } cases[] = {
        {"own", JS_GetOwnProperty, proto},
        {"chain", JS_GetProperty, obj},
        {"get", F_JS_Object_Get, obj},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue out = MakeUnsetValue();
        c.read(c.from, &out, "name");
        ASSERT_EQ(KIND_RValue(&out), VALUE_STRING);
        EXPECT_EQ(out.pRefString, record);
        // One reference for the property and one for out. A read that copied the value without
        // counting it would leave 1 here, and the release below would then take away the
        // property's own reference.
        EXPECT_EQ(record->m_refCount.load(), 2);
        FREE_RValue(&out);
        EXPECT_EQ(record->m_refCount.load(), 1);
    }
}

// Freeing an object reads its "dispose" and releases what it read; a text
// there must outlive that read.
TEST_F(PropertyDefaults, FreeingAnObjectWhoseDisposeIsTextKeepsTheText)
{
    RValue text = MakeStringValue("not a function");
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->Add("dispose", text, kAll);
    // One reference for the local and one that Add took for the property.
    EXPECT_EQ(text.pRefString->m_refCount.load(), 2);
    // Free releases both the value it read and the property's own. Had the read not added a
    // reference, those two releases would take the count from 2 to 0 and the local text would be
    // gone.
    QXObjectBase::Free(obj);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
    EXPECT_STREQ(text.pRefString->get(), "not a function");
    FREE_RValue(&text);
}

TEST_F(PropertyDefaults, DeleteRemovesConfigurableAndKeepsFixedProperties)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->Add("loose", 1.0, kConfigurable);
    obj->Add("fixed", 2.0, kEnumerable | kWritable);
    struct Case {
        const char* name;
        bool strict;
        // The boolean that the delete gives back: true also for a name the object never had, false
        // when the property is fixed.
        bool gone;
        bool threw;
    } cases[] = {
        {"never used", true, true, false},
        {"loose", true, true, false},
        {"fixed", false, false, false},
        {"fixed", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused strict delete raises the flag, so it is lowered before each row to keep one
        // row's outcome out of the next.
        g_fThrownExceptionUnwinding = false;
        RValue result = MakeUnsetValue();
        JS_DeleteProperty(obj, &result, c.name, c.strict);
        EXPECT_EQ(KIND_RValue(&result), VALUE_BOOL);
        EXPECT_EQ(result.val != 0.0, c.gone);
        EXPECT_EQ(g_fThrownExceptionUnwinding, c.threw);
    }
    // FindValue still returns a value after the delete; its kind is unset. The property is
    // emptied, not taken out of the map.
    EXPECT_EQ(KIND_RValue(obj->FindValue("loose")), VALUE_UNSET);
    EXPECT_EQ(obj->FindValue("fixed")->val, 2.0);
}

// Element names are taken as numbers, so "02" deletes index 2 just as "2" does. Index 3 is past
// the end of three elements and gives false, unlike an unknown name on an ordinary object, which
// gives true.
TEST_F(PropertyDefaults, DeleteOfAnElementNameLeavesTheElementUndefined)
{
    struct Case {
        const char* name;
        bool gone;
        int undefinedIndex;  // -1: nothing changes
    } cases[] = {{"3", false, -1}, {"2", true, 2}, {"02", true, 2}, {"0", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new array, since a delete changes the elements the next row would
        // compare.
        RValue array = MakeUnsetValue();
        RValue items[3] = {Real(10), Real(11), Real(12)};
        F_JSNewArray(array, nullptr, nullptr, 3, items);
        RValue result = MakeUnsetValue();
        JS_DeleteProperty(array.pObj, &result, c.name, true);
        EXPECT_EQ(result.val != 0.0, c.gone);
        QXObjectBase* store = JS_ElementStore(array.pObj);
        ASSERT_EQ(store->m_slotCount, 3u);  // the store keeps its length
        for (int i = 0; i < 3; ++i) {
            const RValue& e = store->m_denseValues[i];
            if (i == c.undefinedIndex) {
                // The deleted element becomes undefined, whereas a deleted named property becomes
                // unset.
                EXPECT_EQ(KIND_RValue(&e), VALUE_UNDEFINED);
            } else {
                EXPECT_EQ(e.val, 10.0 + i);
            }
        }
    }
}

TEST_F(PropertyDefaults, NonExtensibleObjectRefusesANewProperty)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    RValue desc = Data(Real(1), kAll);
    // The results used in all the define tests: 1 is accepted, 0 is refused, and 2 is refused with
    // the throw flag set.
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "added", &desc, false), 0);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "added", &desc, true), 2);
    RValue added = Own(obj, "added");
    EXPECT_EQ(KIND_RValue(&added), VALUE_UNSET);
}

TEST_F(PropertyDefaults, FixedReadOnlyNumberAcceptsOnlyTheSameValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double current;
        double next;
        // The property itself is only enumerable, so adding writable or configurable is refused
        // even with the value unchanged at 4.
        uint32_t nextFlags;
        bool throwFlag;
        int result;
    } cases[] = {
        {"same value and flags", 4.0, 4.0, kEnumerable, false, 1},
        {"other value", 4.0, 5.0, kEnumerable, false, 0},
        {"other value, throw", 4.0, 5.0, kEnumerable, true, 2},
        {"made writable", 4.0, 4.0, kEnumerable | kWritable, true, 2},
        {"made configurable", 4.0, 4.0, kEnumerable | kConfigurable, true, 2},
        {"NaN against 5", nan, 5.0, kEnumerable, true, 1},
        {"5 against NaN", 5.0, nan, kEnumerable, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        obj->Add("fixed", c.current, kEnumerable);
        RValue desc = Data(Real(c.next), c.nextFlags);
        EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "fixed", &desc, c.throwFlag), c.result);
        // Points at the stored value, so the checks below see what the define left behind. In the
        // row "NaN against 5" the define reports 1, yet NaN is still stored: acceptance does not
        // mean that the new value was written.
        const RValue* v = obj->FindValue("fixed");
        // A NaN on either side counts as the same value, and the value that
        // was there stays.
        if (std::isnan(c.current)) {
            // NaN never compares equal to itself, so an equality check could not pass here.
            EXPECT_TRUE(std::isnan(v->val));
        } else {
            EXPECT_EQ(v->val, c.current);
        }
        EXPECT_EQ(v->flags, kEnumerable);
    }
}

TEST_F(PropertyDefaults, ConfigurablePropertyTakesTheWholeDescriptor)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    // Not writable, yet both the value and its type can change, because configurable alone allows
    // the redefinition.
    obj->Add("speed", 3.0, kConfigurable);
    RValue desc = MakeStringValue("fast");
    desc.flags = kEnumerable | kWritable;
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "speed", &desc, true), 1);
    // The descriptor's reference is released before the property is read, so the text checked
    // below lives on the property's own reference.
    FREE_RValue(&desc);
    const RValue* v = obj->FindValue("speed");
    ASSERT_EQ(KIND_RValue(v), VALUE_STRING);
    EXPECT_STREQ(v->pRefString->get(), "fast");
    // The old flags are replaced, not merged: configurable is gone, so the property is fixed from
    // here on.
    EXPECT_EQ(v->flags, kEnumerable | kWritable);
}

TEST_F(PropertyDefaults, PropertyHoldingUndefinedIsRedefinedFreely)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    RValue undefined;
    SET_Undefined(&undefined);
    obj->Add("hollow", undefined, 0);  // neither configurable nor writable
    RValue desc = Data(Real(8), kEnumerable);
    // The throw flag is set, so a refusal would show as 2.
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "hollow", &desc, true), 1);
    EXPECT_EQ(obj->FindValue("hollow")->val, 8.0);
    EXPECT_EQ(obj->FindValue("hollow")->flags, kEnumerable);
}

TEST_F(PropertyDefaults, DataAndAccessorSwapOnlyWhenConfigurable)
{
    // Enumerable and configurable survive only where the property had them.
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->Add("swap", 1.0, kConfigurable);
    RValue accessor = ObjectValue(Accessor(GiveOne));
    accessor.flags = kEnumerable | kConfigurable;
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "swap", &accessor, true), 1);
    // Compares the object because the old data value was also 1, the number this getter gives.
    EXPECT_EQ(obj->FindValue("swap")->pObj, accessor.pObj);
    // The descriptor asks for enumerable and configurable, the property had configurable alone,
    // and what both have is kept.
    EXPECT_EQ(obj->FindValue("swap")->flags, kConfigurable);
    EXPECT_EQ(Read(obj, "swap"), 1.0);

    // Writable does not help here: without configurable, a data property cannot become an
    // accessor.
    obj->Add("kept", 1.0, kEnumerable | kWritable);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "kept", &accessor, true), 2);
    EXPECT_EQ(obj->FindValue("kept")->val, 1.0);
}

// Redefining an accessor over an accessor once stopped the game. A
// configurable one takes the new accessor; a fixed one is refused when the
// getter or setter would change (the caller throws its TypeError) and
// accepts a descriptor that keeps both, as freezing does.
TEST_F(PropertyDefaults, AccessorOverAccessorFollowsConfigurability)
{
    QXObjectBase* oneGetter = Accessor(GiveOne);
    QXObjectBase* twoGetter = Accessor(GiveTwo);
    struct Case {
        const char* what;
        uint32_t currentFlags;
        QXObjectBase* next;
        uint32_t nextFlags;
        bool throwFlag;
        int result;
        double reads;
        // An accepted define leaves the descriptor's flags as they are, even enumerable where the
        // property lacked it, unlike the change from data to accessor. The frozen row loses
        // writable this way.
        uint32_t flagsAfter;
    } cases[] = {
        {"configurable, new getter", kConfigurable, twoGetter, kEnumerable, true, 1, 2.0, kEnumerable},
        {"fixed, new getter, throw", kEnumerable, twoGetter, kEnumerable, true, 2, 1.0, kEnumerable},
        {"fixed, new getter", kEnumerable, twoGetter, kEnumerable, false, 0, 1.0, kEnumerable},
        {"fixed, same accessor frozen", kEnumerable | kWritable, oneGetter, kEnumerable, true, 1, 1.0, kEnumerable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        // All four rows share oneGetter. A define that rewrote the accessor object in place, and
        // not the property's reference to it, would make the later rows read 2 instead of 1.
        obj->Add("value", oneGetter, static_cast<int>(c.currentFlags));
        RValue desc = ObjectValue(c.next);
        desc.flags = c.nextFlags;
        EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "value", &desc, c.throwFlag), c.result);
        EXPECT_EQ(Read(obj, "value"), c.reads);
        EXPECT_EQ(obj->FindValue("value")->flags, c.flagsAfter);
    }
}

TEST_F(PropertyDefaults, FixedAccessorRefusesANewSetter)
{
    QXObjectBase* getterOnly = Accessor(GiveOne);
    // GiveTwo merely fills the setter's place and is not called; what counts is that one accessor
    // has a setter and the other has none.
    QXObjectBase* withSetter = JS_SetupProperty(GiveOne, GiveTwo);
    // Same getter object in both, so only the setter differs.
    *JS_SlotValue(withSetter, 0) = *JS_SlotValue(getterOnly, 0);
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->Add("value", getterOnly, 0);
    RValue desc = ObjectValue(withSetter);
    EXPECT_EQ(JS_DefineOwnProperty_Internal(obj, "value", &desc, true), 2);
    // The refused define leaves the property pointing at the first accessor object.
    EXPECT_EQ(obj->FindValue("value")->pObj, getterOnly);
}

}  // namespace
