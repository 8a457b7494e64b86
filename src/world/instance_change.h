#pragma once
// The instances whose state changes during this step: those being changed
// to another object, those being activated or deactivated, and those whose
// depth changed. The game
// step fills them and works through them at the step's end; until then
// with-blocks still see these instances under their object.

template <typename T>
class cARRAY_CLASS_NO_DELETE;
class CInstance;

// Neither array owns its instances.
extern cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceChangeArray;
extern cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceActivateDeactive;

// Instances whose depth changed this step; the step re-sorts them. The
// queue does not own its instances.
extern cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceChangeDepth;
