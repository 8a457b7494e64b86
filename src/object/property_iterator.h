#pragma once
// Listing the property names of an object: for-in loops, the Object
// built-ins that list properties, the debugger's listing of variables.
//
// An iterator lists its object's property-map entries in bucket order, then
// the elements of an Array or Arguments object's element store (slot 1) as
// the decimal names 0, 1, ...; with the prototype walk on, it goes on with
// a child iterator over the prototype, whose names are listed only when the
// object the enumeration started from does not shadow them. Values in an
// object's dense block are never listed. Main thread only.
#include <cstdint>

#include "value/function_record.h"

struct RValue;
class QXObjectBase;

class QXObject_PropertyNameIterator {
public:
    // An iterator over obj's own names; a name is listed only when its
    // value's flags share a bit with mask (0: every name). Done at once when
    // obj has no slots or no property map.
    QXObject_PropertyNameIterator(QXObjectBase* obj, int mask);
    // Deletes the prototype iterators still open below this one.
    ~QXObject_PropertyNameIterator();
    QXObject_PropertyNameIterator(const QXObject_PropertyNameIterator&) = delete;
    QXObject_PropertyNameIterator& operator=(const QXObject_PropertyNameIterator&) = delete;

    // True and the next listed name in *name (a new string value; what name
    // held is not released), or false when the listing is over.
    bool Next(RValue* name);
    // The next raw entry: its name (a new string value) and a byte copy of
    // its value (no references taken). False when the own entries are done.
    bool NextInternal(RValue* name, RValue* value);

    QXObjectBase* m_pObject;
    int32_t m_state;                          // 0 property map, 1 elements, 2 done
    int32_t m_position;                       // next map entry ordinal or element index
    uint32_t m_mask;
    bool m_walkPrototypes;
    bool m_includeInternal;                   // also list names starting with "[["
    QXObjectBase* m_pOrigin;                  // object the enumeration started from; null for the first
    QXObject_PropertyNameIterator* m_pChild;  // the prototype's iterator, owned
};

// The name of a property slot id, or null. The code layer's variable tables
// install their lookup as soon as they are part of the program; until then
// no slot has a name.
extern const char* (*g_pfnPropertySlotName)(int slot);

// @@ForInIterator@@, @@ForInIteratorGetNext@@, @@ForInIteratorDelete@@.
void F_JSForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
