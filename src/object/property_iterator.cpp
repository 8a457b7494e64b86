/*
 * Lists the property names of an object for script for-in loops, one name per call. Creation wraps
 * the loop's subject in a heap iterator handed to the script as a VALUE_ITERATOR value; each
 * get-next call advances it, and the delete call frees it. An iterator goes through its object's
 * property map, then its element store, and then, if asked to, hands over to a child iterator on
 * the prototype. NextInternal produces raw candidates and moves the state, while Next filters
 * them.
 */
#include "object/property_iterator.h"

#include <cstdio>
#include <cstring>

#include "object/object_base.h"
#include "object/exceptions.h"
#include "object/property.h"
#include "object/type_conversion.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "value/value_error.h"

namespace {

const char* NoSlotName(int /*slot*/) { return nullptr; }

const char kStackImbalance[] =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// The value of slot id `id` as it is held (dense element or property-map
// entry), or null; nothing is made.
const RValue* HeldSlot(const QXObjectBase* obj, int id)
{
    // The unsigned cast also rejects negative ids: -1 becomes 4294967295, which fails the capacity
    // test and falls through to the map.
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(id) < obj->m_capacity) return &obj->m_denseValues[id];
    if (obj->m_pPropertyMap == nullptr) return nullptr;
    RValue* const* found = obj->m_pPropertyMap->Find(id);
    return found != nullptr ? *found : nullptr;
}

// The element store of an Array or Arguments object: the object in slot 1,
// when it has at least one slot.
const QXObjectBase* ElementStore(const QXObjectBase* obj)
{
    if (obj->m_slotCount < 2) return nullptr;
    const RValue* slot = HeldSlot(obj, 1);
    if (slot == nullptr || KIND_RValue(slot) != VALUE_OBJECT || slot->pObj == nullptr) return nullptr;
    return slot->pObj->m_slotCount >= 1 ? slot->pObj : nullptr;
}

// Overwrites name without releasing it, so callers must free any string it holds first.
void SetName(RValue* name, const char* text)
{
    *name = MakeStringValue(text != nullptr ? text : "");
}

const char* TextOf(const RValue* name)
{
    if (name->pRefString == nullptr || name->pRefString->get() == nullptr) return "";
    return name->pRefString->get();
}

// A name is skipped as Next says: not a string, internal, deleted (unset
// value) or outside the mask.
bool Listed(const RValue& name, const RValue& value, uint32_t mask, bool includeInternal)
{
    if (KIND_RValue(&name) != VALUE_STRING) return false;
    const char* text = TextOf(&name);
    // The length test keeps a bare "[[" listable, while a name such as "[[Call_Cpp_Builtin]]" is
    // hidden.
    if (!includeInternal && std::strlen(text) > 2 && text[0] == '[' && text[1] == '[') return false;
    if (KIND_RValue(&value) == VALUE_UNSET) return false;
    // Mask 0 accepts any attributes. With mask 1 (enumerable), flags 7 pass and flags 6 are
    // skipped.
    return mask == 0 || (value.flags & mask) != 0;
}

// The nearest property of name seen from obj, raw (a byte copy).
RValue ChainLookup(QXObjectBase* obj, const char* name)
{
    RValue found = MakeUnsetValue();
    JS_GetProperty(obj, &found, name);
    return found;
}

QXObject_PropertyNameIterator* IteratorOf(const RValue& value)
{
    if (KIND_RValue(&value) != VALUE_ITERATOR) return nullptr;
    return static_cast<QXObject_PropertyNameIterator*>(value.ptr);
}

}  // namespace

const char* (*g_pfnPropertySlotName)(int slot) = NoSlotName;

// State 0 lists the property map, 1 the element store, and 2 means the object's own names are
// finished. Starting in state 2 still lets Next go on to the prototypes.
QXObject_PropertyNameIterator::QXObject_PropertyNameIterator(QXObjectBase* obj, int mask)
    : m_pObject(obj),
      m_state(0),
      m_position(0),
      m_mask(static_cast<uint32_t>(mask)),
      m_walkPrototypes(false),
      m_includeInternal(false),
      m_pOrigin(nullptr),
      m_pChild(nullptr)
{
    if (obj == nullptr || obj->m_slotCount == 0 || obj->m_pPropertyMap == nullptr) m_state = 2;
}

QXObject_PropertyNameIterator::~QXObject_PropertyNameIterator()
{
    // Deleting the child runs its destructor in turn, so the whole chain of prototype iterators
    // goes with the outermost one.
    delete m_pChild;
}

bool QXObject_PropertyNameIterator::NextInternal(RValue* name, RValue* value)
{
    if (m_state == 0) {
        // The position-th occupied bucket, counted from the start.
        const CPropertyMap* map = m_pObject->m_pPropertyMap;
        // m_position counts occupied buckets, not bucket indexes: with buckets 2, 5 and 9 in use,
        // position 1 yields bucket 5.
        int ordinal = 0;
        const CPropertyMap::Element* entry = nullptr;
        for (int32_t i = 0; i < map->Capacity(); ++i) {
            const CPropertyMap::Element& e = map->Elements()[i];
            if (e.m_hash == 0) continue;
            if (ordinal++ == m_position) {
                entry = &e;
                break;
            }
        }
        if (entry == nullptr) {
            // The map shrank under the listing: nothing more to give from it.
            SetName(name, "");
            // The value is still unset here, so Listed drops the empty name and Next loops on in
            // the new state.
            m_state = m_pObject->m_slotCount < 2 ? 2 : 1;
            m_position = 0;
            return true;
        }
        SetName(name, g_pfnPropertySlotName(entry->m_key));
        *value = *entry->m_value;
        ++m_position;
        // The state changes together with the last entry: with 3 entries, the third call leaves
        // m_position at 3 and the next call starts on elements or ends.
        if (m_position >= map->Count()) {
            if (m_pObject->m_slotCount < 2) {
                m_state = 2;
            } else {
                m_position = 0;
                m_state = 1;
            }
        }
        return true;
    }
    if (m_state == 1) {
        // Looked up afresh on each call, so a store replaced or resized during the loop is seen.
        const QXObjectBase* store = ElementStore(m_pObject);
        if (store == nullptr) {
            SetName(name, "");
            m_state = 2;
            return true;
        }
        char digits[64];
        std::snprintf(digits, sizeof digits, "%d", m_position);
        SetName(name, digits);
        const RValue* element = HeldSlot(store, m_position);
        // An element that isn't held leaves value unset, which makes Listed skip that index.
        if (element != nullptr) *value = *element;
        ++m_position;
        if (static_cast<uint32_t>(m_position) >= store->m_slotCount) m_state = 2;
        return true;
    }
    return false;
}

// On true, name holds a string the caller must release. NextInternal's return value is ignored,
// since m_state alone ends the loop.
bool QXObject_PropertyNameIterator::Next(RValue* name)
{
    while (m_state != 2) {
        RValue value = MakeUnsetValue();
        NextInternal(name, &value);
        bool keep = Listed(*name, value, m_mask, m_includeInternal);
        if (keep && m_pOrigin != nullptr) {
            // A prototype's name counts only where the origin sees this
            // object's property of that name.
            const char* text = TextOf(name);
            // Kind and payload are compared: if the origin holds x = 1 and its prototype x = 2,
            // the prototype's x is skipped as shadowed.
            const RValue fromOrigin = ChainLookup(m_pOrigin, text);
            const RValue fromHere = ChainLookup(m_pObject, text);
            keep = KIND_RValue(&fromOrigin) == KIND_RValue(&fromHere) && fromOrigin.v64 == fromHere.v64;
        }
        if (keep) return true;
        // A rejected name must be released here because SetName overwrites it on the next pass.
        FREE_RValue(name);
        SET_Undefined(name);
    }
    if (!m_walkPrototypes) return false;
    if (m_pChild == nullptr) {
        if (m_pObject == nullptr || m_pObject->m_pPrototype == nullptr) return false;
        m_pChild = new QXObject_PropertyNameIterator(m_pObject->m_pPrototype, static_cast<int>(m_mask));
        m_pChild->m_walkPrototypes = true;
        m_pChild->m_includeInternal = false;
        // The outermost object is passed down unchanged, so names at any depth are checked against
        // what the loop's subject sees.
        m_pChild->m_pOrigin = m_pOrigin != nullptr ? m_pOrigin : m_pObject;
    }
    if (m_pChild->Next(name)) return true;
    delete m_pChild;
    m_pChild = nullptr;
    return false;
}

void F_JSForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    FREE_RValue(&result);
    SET_Undefined(&result);
    if (argc < 1 || args == nullptr) return;
    const uint32_t kind = KIND_RValue(&args[0]);
    // Looping over undefined or null gives an undefined result instead of an iterator. Callers
    // must test for that before asking for a name, because get-next reports an error for it.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;

    QXObjectBase* obj = nullptr;
    if (kind == VALUE_OBJECT) {
        obj = args[0].pObj;  // ToObject of an object is the object itself
    } else {
        RValue wrapped = MakeUnsetValue();
        const int status = F_JS_ToObject(wrapped, &args[0]);
        if (status == 2) return;
        if (status != 0 || KIND_RValue(&wrapped) != VALUE_OBJECT) {
            FREE_RValue(&wrapped);
            JSThrowTypeError("Cannot convert argument of for-in loop to an object");
            return;
        }
        obj = wrapped.pObj;
    }
    // Mask 1 is the enumerable bit, so non-enumerable properties are left out.
    auto* iterator = new QXObject_PropertyNameIterator(obj, 1);
    iterator->m_walkPrototypes = true;
    iterator->m_includeInternal = false;
    result.ptr = iterator;
    result.flags = 0;
    result.kind = VALUE_ITERATOR;
}

void F_JSForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The iterator is taken from args before result is released, so a result sharing storage with
    // args[0] can't lose it first.
    QXObject_PropertyNameIterator* iterator = argc > 0 && args != nullptr ? IteratorOf(args[0]) : nullptr;
    FREE_RValue(&result);
    SET_Undefined(&result);
    if (iterator == nullptr) {
        Value_Error("%s", kStackImbalance);
        return;
    }
    // Undefined marks the end of the listing; names are always strings, so the two can't be
    // confused.
    if (!iterator->Next(&result)) SET_Undefined(&result);
}

void F_JSForInIteratorDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Undefined is accepted quietly because creation yields it for an undefined or null subject;
    // another non-iterator value is reported as a stack imbalance.
    if (argc < 1 || args == nullptr || KIND_RValue(&args[0]) == VALUE_UNDEFINED) return;
    QXObject_PropertyNameIterator* iterator = IteratorOf(args[0]);
    if (iterator == nullptr) {
        Value_Error("%s", kStackImbalance);
        return;
    }
    delete iterator;
}
