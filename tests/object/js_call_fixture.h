#pragma once
// A global object as the game data loader makes it, with the collector on
// and the standard objects built on it, and calls of their methods as game
// code makes them: the method read with [[Get]] from its object and called
// through its function object with the receiver as this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "thrown_exceptions.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "value_makers.h"

namespace js_call {

// A fresh global object as the game data loader makes it, with the
// collector on (or off), and the standard objects built on it.
inline void BuildStandardObjects(bool collector = true)
{
    g_fJSGarbageCollection = collector;
    for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
    g_pGlobal = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pGlobal->m_generation = kGCGenerations - 1;
    g_pScopeHead = g_pGlobal;
    g_GCGens[kGCGenerations - 1].AddRoot(g_pGlobal);
    INITIALIZE_JavaScript();
}

// Undoes BuildStandardObjects: the standard objects, the object runtime and
// the name tables go, and a recorded throw is cleared.
inline void ReleaseStandardObjects()
{
    JS_ResetStandardObjects();
    g_fJSGarbageCollection = false;
    test_support::ThrownExceptions::Clear();
    FINALIZE_ObjectRuntime();
    FINALIZE_Code_Variable();
}

// Two game variables take instance slots 0 and 1 first, as in a game: the
// slots the standard objects keep for themselves (an Array's element store
// is slot 1) then carry no name the set-up adds. Without them the name
// "length" takes slot id 1, and an Array's own "length" replaces its store.
inline void NameGameVariables()
{
    Code_Variable_Init(0, 8, 0);
    Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 0);
    Code_Variable_Find_Set("speed", VARIABLE_SCOPE_INSTANCE, 1);
}

class StandardObjectsTest : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded

    void SetUp() override { BuildStandardObjects(); }
    void TearDown() override { ReleaseStandardObjects(); }

    // The object held by obj's property name ([[Get]]), or null.
    static QXObjectBase* ObjectAt(QXObjectBase* obj, const char* name)
    {
        RValue v = MakeUnsetValue();
        F_JS_Object_Get(obj, &v, name);
        QXObjectBase* found = KIND_RValue(&v) == VALUE_OBJECT ? v.pObj : nullptr;
        FREE_RValue(&v);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Calls method name of owner with self as this; the arguments are
    // released afterwards. The result starts undefined.
    static RValue Call(QXObjectBase* self, QXObjectBase* owner, const char* name, std::vector<RValue> args = {})
    {
        RValue fn = MakeUnsetValue();
        F_JS_Object_Get(owner, &fn, name);
        RValue result;
        SET_Undefined(&result);
        EXPECT_EQ(Call_RValue(self, &result, &fn, static_cast<int>(args.size()), args.data()), 0) << name;
        FREE_RValue(&fn);
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // The same, with the method's owner as this (Math.abs(...)).
    static RValue CallOn(QXObjectBase* owner, const char* name, std::vector<RValue> args = {})
    {
        return Call(owner, owner, name, std::move(args));
    }

    // "Name: message" of the error the last call threw, or "" when it threw
    // nothing; the throw is cleared.
    static std::string Thrown()
    {
        if (!g_fThrownExceptionUnwinding) return "";
        std::string text = "(not an error)";
        if (KIND_RValue(&g_exceptionVar) == VALUE_OBJECT)
            text = Property(g_exceptionVar.pObj, "name") + ": " + Property(g_exceptionVar.pObj, "message");
        test_support::ThrownExceptions::Clear();
        return text;
    }

    // The text of a string value ("(kind n)" for another kind); releases v.
    static std::string TextOf(RValue v)
    {
        std::string text = "(kind " + std::to_string(KIND_RValue(&v)) + ")";
        if (KIND_RValue(&v) == VALUE_STRING && v.pRefString != nullptr && v.pRefString->get() != nullptr)
            text = v.pRefString->get();
        FREE_RValue(&v);
        return text;
    }

    // The wrapper object of a primitive (ToObject), as game code's this.
    static QXObjectBase* Wrap(RValue primitive)
    {
        RValue object = MakeUnsetValue();
        EXPECT_EQ(F_JS_ToObject(object, &primitive), 0);
        FREE_RValue(&primitive);
        return KIND_RValue(&object) == VALUE_OBJECT ? object.pObj : nullptr;
    }

    static RValue Bool(bool b) { return test_support::Bool(b); }
    static RValue Undefined() { return test_support::Undefined(); }
    static RValue ObjectValue(QXObjectBase* obj) { return test_support::ObjectValue(obj); }
    // An object with no prototype, so no toString or valueOf: it has no
    // primitive value.
    static QXObjectBase* BareObject(const char* className = "Object")
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        obj->m_pPrototype = nullptr;
        obj->m_className = className;
        return obj;
    }

private:
    static std::string Property(QXObjectBase* obj, const char* name)
    {
        RValue v = MakeUnsetValue();
        F_JS_Object_Get(obj, &v, name);
        return TextOf(v);
    }
};

}  // namespace js_call
