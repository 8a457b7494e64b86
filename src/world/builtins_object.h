#pragma once
// The object resource built-ins: reading and changing object records by
// index, adding and deleting objects. Setters change only the record:
// instances that exist keep their own sprite, mask, depth and flags.
class CInstance;
struct RValue;

#define OBJECT_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

OBJECT_BUILTIN(F_ObjectName)
OBJECT_BUILTIN(F_ObjectExists)
OBJECT_BUILTIN(F_ObjectGetSprite)
OBJECT_BUILTIN(F_ObjectGetSolid)
OBJECT_BUILTIN(F_ObjectGetVisible)
OBJECT_BUILTIN(F_ObjectGetDepth)
OBJECT_BUILTIN(F_ObjectSetDepth)
OBJECT_BUILTIN(F_ObjectGetPersistent)
OBJECT_BUILTIN(F_ObjectGetMask)
OBJECT_BUILTIN(F_ObjectGetParent)
OBJECT_BUILTIN(F_ObjectGetPhysics)
OBJECT_BUILTIN(F_ObjectIsAncestor)
OBJECT_BUILTIN(F_ObjectSetSprite)
OBJECT_BUILTIN(F_ObjectSetSolid)
OBJECT_BUILTIN(F_ObjectSetVisible)
OBJECT_BUILTIN(F_ObjectSetPersistent)
OBJECT_BUILTIN(F_ObjectSetMask)
OBJECT_BUILTIN(F_ObjectSetParent)
OBJECT_BUILTIN(F_ObjectSetCollisions)
OBJECT_BUILTIN(F_ObjectAdd)
OBJECT_BUILTIN(F_ObjectDelete)
OBJECT_BUILTIN(F_ObjectEventClear)
OBJECT_BUILTIN(F_ObjectEventAdd)

#undef OBJECT_BUILTIN
