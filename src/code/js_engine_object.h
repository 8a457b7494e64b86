#pragma once
// The engine's own vocabulary as properties of objects, for games that run
// with the object collector: the engine object ("zv" on the global object,
// and the next object of the global object's scope chain) holds every
// registered built-in function, every constant and the global built-in
// variables; each game instance holds accessors for its instance built-in
// variables (the resource object, "resource" on the global object, is made
// by runtime/resource_object.h). Main thread only.
#include "code/builtin_variables.h"
#include "value/function_record.h"

class QXObjectBase;

// The engine-object part of the global object's set-up: makes the engine
// object (g_pZVObject), fills it, adds "zv" and "global" to the global
// object and links the scope chain global -> engine object.
void JS_EngineObjectSetup();

// True when name is one of the global built-in variables (exact,
// case-sensitive); the others belong to instances.
bool isGlobalBuiltinVar(const char* name);

// A new accessor object for a built-in variable: slot id 0 holds a getter
// function object, slot id 1 a setter function object, each only when the
// accessor is given. A function object keeps the accessor as the pointer
// property "[[Call_Cpp_Builtin]]".
QXObjectBase* JS_SetupBuiltinProperty(PFUNC_BUILTIN_VAR getter, PFUNC_BUILTIN_VAR setter);

// Gives a new game instance an accessor property (enumerable) for every
// built-in variable that is not global.
void JS_AddInstanceBuiltinProperties(QXObjectBase* instance);

// The construct body of the accessor function objects: result becomes a
// new plain object with the Object prototype.
void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
