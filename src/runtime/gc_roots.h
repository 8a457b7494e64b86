#pragma once
// The roots the object collectors cannot see from their own floor: the
// rooms' instances and the ds containers. InstallGCRootHooks gives them to
// the collectors (object/gc_collect.h); the game data load calls it.

// Installs the full collector's root marking and the generational
// collector's dynamic roots.
void InstallGCRootHooks();
