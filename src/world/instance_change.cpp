/*
 * Defines the step's three shared instance queues, whose template type the header only
 * forward-declares.
 */
#include "world/instance_change.h"

#include "value/array_class.h"

cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceChangeArray;
cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceActivateDeactive;
cARRAY_CLASS_NO_DELETE<CInstance*> g_InstanceChangeDepth;
