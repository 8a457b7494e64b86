#pragma once
// Generation lists: every object in the slot table is filed, by slot index,
// under one of the collector's four generation lists, so that a collection
// of generation G walks only the objects of lists 0 to G and promotion
// moves only the young, never the whole table.
//
// An object is filed under its own generation or a younger one: code that
// raises m_generation directly leaves it where it was until a collection
// passes it and files it again. The slot table's enter and clear keep the
// lists (QXSlotTable_Enter, QXSlotTable_Clear). Main thread only.
#include <cstdint>

// Files the object at slot index `index` under generation 0's list; a
// stale entry for the index leaves first. Nothing for a negative index.
void GCLists_Enter(int32_t index);
// Takes the index out of its list; nothing when it is in none.
void GCLists_Remove(int32_t index);
// Forgets every entry (the slot table is being emptied wholesale).
void GCLists_Reset();
// The number of indices filed under list 0 to 3 (0 for any other).
int32_t GCLists_Count(int list);
