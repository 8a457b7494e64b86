#pragma once
// The handled-instance list: with-blocks collect the instances they visit
// here, each once, before running their body. It is one process-wide
// circular doubly linked list whose nodes are the i_withlink fields of the
// instances, so appending never allocates. Every user empties it before it
// finishes.
#include <cstddef>

#include "world/instance.h"

class CObjectZV;

// The list head: a node of the circle (its owner field is not used) and
// the offset of the link inside an instance.
struct CHandledContainer {
    CInstanceLink m_head;
    std::size_t m_linkOffset;
};
extern CHandledContainer handledInstances;

// Nothing to do: the list starts empty.
void InitialiseHandledContainer();
// Empties the list: every instance in it leaves (its link pointing to
// itself, no owner) and the head is linked to itself again.
void ClearHandledContainer();
// Appends the instance at the end of the list (taking it out first when it
// is already there); answers whether it was already in the list.
bool InstanceHandled(CInstance* instance);
// The same without the answer.
void HandleInstance(CInstance* instance);
// The number of instances in the list.
int CountInstances();
// Writes "CheckInstances %d is okay\n" or "CheckInstances %d is bad!!\n"
// to the debug console as the list holds n instances or not.
void CheckInstances(int n);

// Empties the list into a with-block's instance array: the array receives
// a null entry followed by every instance but the last, in list order, and
// *self becomes the last one. Returns the position after the last entry
// written (array itself when the list is empty, leaving *self alone). The
// array must have room for CountInstances() entries.
QXObjectBase** IterateInstances(QXObjectBase** array, QXObjectBase** self);

// Append the instances of an object and of its descendants that are
// neither marked for deletion nor deactivated: those of its instance list,
// those being changed to another object (when their object index is the
// object's), and those being activated or deactivated (the same test).
void AddActiveInstances(CObjectZV* object);
void AddChangingInstances(CObjectZV* object);
void AddDeactivatingInstances(CObjectZV* object);
