/*
 * Lets scripts read and change object definitions by index, as well as add and delete them. The
 * field getters and setters look the object up from the first argument; when there is none,
 * getters answer a fixed default and setters do nothing. Solid, visible, persistent and collisions
 * are bits of one flag word, handled by a shared pair of helpers. Changing a parent or clearing an
 * event must be followed by Create_Object_Lists, so that the lists built from the objects match
 * them again.
 */
#include "world/builtins_object.h"

#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/events.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/object.h"

namespace {

// The result may be null, and callers have to test it before use.
CObjectZV* ObjectArg(RValue* args)
{
    return Object_Data(QXGetInt32(args, 0));
}

// A getter of a field: the field's value, or `none` when the index has no
// object.
template <typename Get>
void Answer(RValue& result, RValue* args, double none, Get&& get)
{
    // The default depends on the field: -1 for indices and depth, 0 for flags. The value goes
    // through double because script numbers are reals.
    const CObjectZV* object = ObjectArg(args);
    Builtin_SetReal(&result, object != nullptr ? static_cast<double>(get(*object)) : none);
}

void AnswerFlag(RValue& result, RValue* args, uint32_t bit)
{
    // The masked bit is reduced to 1 or 0; otherwise a script would see the bit's own weight, such
    // as 4.
    Answer(result, args, 0, [bit](const CObjectZV& o) { return (o.m_flags & bit) != 0 ? 1 : 0; });
}

void SetFlag(RValue* args, uint32_t bit)
{
    CObjectZV* object = ObjectArg(args);
    if (object == nullptr) return;
    // Only the given bit changes. With flags 5 and bit 2, setting gives 7 and clearing gives 5
    // again, so the other flags in the word survive.
    if (QXGetBool(args, 1))
        object->m_flags |= bit;
    else
        object->m_flags &= ~bit;
}

}  // namespace

void F_ObjectName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, Object_Name(QXGetInt32(args, 0)));
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, ObjectArg(args) != nullptr);
}

void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](const CObjectZV& o) { return o.m_spriteIndex; });
}

void F_ObjectGetSolid(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerFlag(result, args, kObjectSolid);
}

void F_ObjectGetVisible(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerFlag(result, args, kObjectVisible);
}

void F_ObjectGetDepth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A depth of -1 can be a real depth or mean that the object is missing; F_ObjectExists tells
    // the two apart.
    Answer(result, args, -1, [](const CObjectZV& o) { return o.m_depth; });
}

void F_ObjectSetDepth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // This writes the object's own field and does not visit its existing instances.
    if (CObjectZV* object = ObjectArg(args)) object->m_depth = QXGetInt32(args, 1);
}

void F_ObjectGetPersistent(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    AnswerFlag(result, args, kObjectPersistent);
}

void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](const CObjectZV& o) { return o.m_maskIndex; });
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](const CObjectZV& o) { return o.m_parentIndex; });
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Physics has a field of its own outside the flag word, so AnswerFlag cannot serve here.
    Answer(result, args, 0, [](const CObjectZV& o) { return o.m_physics != 0 ? 1 : 0; });
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CObjectZV* object = ObjectArg(args);
    Builtin_SetBool(&result, object != nullptr && object->IsDecendentOf(QXGetInt32(args, 1)));
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CObjectZV* object = ObjectArg(args)) object->m_spriteIndex = QXGetInt32(args, 1);
}

void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetFlag(args, kObjectSolid);
}

void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetFlag(args, kObjectVisible);
}

void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetFlag(args, kObjectPersistent);
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CObjectZV* object = ObjectArg(args)) object->m_maskIndex = QXGetInt32(args, 1);
}

// A negative parent removes the parent; a missing parent or one that would
// close a loop is reported and changes nothing. The object's instances
// (and its descendants') move to the new ancestors' recursive lists.
void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    const int parentIndex = QXGetInt32(args, 1);
    CObjectZV* object = Object_Data(index);
    // Making an object its own parent is dropped silently, before the loop check, and so is a
    // missing object.
    if (index == parentIndex || object == nullptr) return;
    if (parentIndex >= 0) {
        CObjectZV* parent = Object_Data(parentIndex);
        if (parent == nullptr) {
            Error_Show_Action("Setting a non-existing parent.", false);
            return;
        }
        // If object 7 descends from object 5, asking for 7 as the parent of 5 finds that 7 already
        // descends from 5, and the call stops before anything is changed.
        if (parent->IsDecendentOf(index)) {
            Error_Show_Action("Creating a cycle in the parent relation.", false);
            return;
        }
    }
    // The parent must be in place before the lists are rebuilt, or they would still follow the old
    // ancestors.
    object->SetParent(parentIndex);
    Create_Object_Lists();
}

void F_ObjectSetCollisions(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetFlag(args, kObjectCollisions);
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Object_Add());
}

void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    // A missing object is reported and answered with 0, which a script reads as false, just like a
    // failed delete.
    if (!Object_Exists(index)) {
        Error_Show_Action("Trying to delete non-existing object.", false);
        Builtin_SetReal(&result, 0);
        return;
    }
    Builtin_SetBool(&result, Object_Delete(index));
}

void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CObjectZV* object = ObjectArg(args);
    if (object == nullptr) return;
    // The two numbers select the event within the object. If none is found the function returns
    // early, which also spares the rebuild of the lists.
    CEvent* event = object->GetEventDirect(QXGetInt32(args, 1), QXGetInt32(args, 2));
    if (event == nullptr) return;
    event->Clear();
    Create_Object_Lists();
}

void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Calling this only writes a line to the console; no event is added and the result is not set.
    dbg_csol->Output("%s", "object_event_add :: deprecated function\n");
}
