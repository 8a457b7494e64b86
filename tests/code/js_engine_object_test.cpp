// The engine's vocabulary as properties: the engine object (built-in
// functions, constants, global built-in variables), the accessor objects of
// built-in variables on it and on instances, and the resource object of a
// game packed with the object collector on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/constant_table.h"
#include "code/function_table.h"
#include "code/js_engine_object.h"
#include "code/js_setup.h"
#include "code/variable_names.h"
#include "gamepack.h"
#include "loaded_game.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "runtime/game_file.h"
#include "value/array.h"
#include "value/hash_map.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

RValue Number(double d)
{
    RValue v{};
    v.val = d;
    v.kind = VALUE_REAL;
    return v;
}

RValue* Own(QXObjectBase* obj, const char* name)
{
    RValue* v = obj->FindValue(name);
    EXPECT_NE(v, nullptr) << name;
    return v;
}

bool Lacks(QXObjectBase* obj, const char* name)
{
    RValue* v = obj->FindValue(name);
    return v == nullptr || KIND_RValue(v) == VALUE_UNSET;
}

QXObjectBase* ObjectAt(QXObjectBase* obj, const char* name)
{
    RValue* v = Own(obj, name);
    if (v == nullptr || KIND_RValue(v) != VALUE_OBJECT) {
        ADD_FAILURE() << name << " is no object";
        return nullptr;
    }
    return v->pObj;
}

// The function object in an accessor object's half (slot id 0 getter, 1
// setter), or null when the half is absent.
CScriptRef* AccessorHalf(QXObjectBase* accessor, int id)
{
    RValue** held = accessor->m_pPropertyMap != nullptr ? accessor->m_pPropertyMap->Find(id) : nullptr;
    if (held == nullptr || KIND_RValue(*held) != VALUE_ACCESSOR) return nullptr;
    return static_cast<CScriptRef*>((*held)->pObj);
}

// The built-in variable accessor an accessor function object carries.
PFUNC_BUILTIN_VAR NativeAccessor(CScriptRef* fn)
{
    RValue* p = Own(fn, "[[Call_Cpp_Builtin]]");
    if (p == nullptr || KIND_RValue(p) != VALUE_PTR) return nullptr;
    EXPECT_EQ(p->flags, 0u);
    return reinterpret_cast<PFUNC_BUILTIN_VAR>(p->ptr);
}

// Reads and writes a variable through an accessor object, as property
// access does: the getter's and the setter's native accessor, self given.
double ReadThrough(QXObjectBase* accessor, CInstance* self)
{
    CScriptRef* getter = AccessorHalf(accessor, 0);
    PFUNC_BUILTIN_VAR get = getter != nullptr ? NativeAccessor(getter) : nullptr;
    RValue out = Number(-1);
    if (get == nullptr) ADD_FAILURE() << "no getter";
    else EXPECT_TRUE(get(self, ARRAY_INDEX_NO_INDEX, &out));
    return out.val;
}

void WriteThrough(QXObjectBase* accessor, CInstance* self, double value)
{
    CScriptRef* setter = AccessorHalf(accessor, 1);
    PFUNC_BUILTIN_VAR set = setter != nullptr ? NativeAccessor(setter) : nullptr;
    RValue in = Number(value);
    if (set == nullptr) ADD_FAILURE() << "no setter";
    else EXPECT_TRUE(set(self, ARRAY_INDEX_NO_INDEX, &in));
}

void AnyArguments(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    result.val = argc;
    result.kind = VALUE_REAL;
}
void TwoArguments(RValue&, CInstance*, CInstance*, int, RValue*) {}
bool ReadSeven(CInstance*, int, RValue* value)
{
    *value = Number(7);
    return true;
}

// The engine's tables as start-up fills them (every built-in variable, the
// base constants) plus a few built-in functions of the test's own, a
// global object, and the standard objects built on it with the collector on.
class JsEngineObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fJSGarbageCollection = true;
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
        INITIALIZE_Variable_BuiltIn();
        INITIALIZE_Code_Constant();
        Function_Add("js_any", AnyArguments, -1, false);
        Function_Add("js_two", TwoArguments, 2, false);
        // A constant named like a built-in function replaces it.
        AddRealConstant("js_two", 99);
        g_pGlobal = QXObjectBase::Alloc(0, VALUE_UNSET, false);
        g_pScopeHead = g_pGlobal;
        INITIALIZE_JavaScript();
    }
    void TearDown() override
    {
        JS_ResetStandardObjects();
        g_fJSGarbageCollection = false;
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
        FINALIZE_Code_Constant();
        FINALIZE_Code_Function();
        FINALIZE_Variable_BuiltIn();
    }
};

TEST_F(JsEngineObjectTest, EngineObjectHoldsFunctionsConstantsAndGlobalVariables)
{
    QXObjectBase* zv = g_pZVObject;
    ASSERT_NE(zv, nullptr);
    EXPECT_STREQ(zv->m_className, "Object");
    EXPECT_TRUE(zv->IsExtensible());

    QXObjectBase* any = ObjectAt(zv, "js_any");
    ASSERT_TRUE(any != nullptr && JS_IsCallable_Object(any));
    EXPECT_EQ(static_cast<CScriptRef*>(any)->m_callCppBuiltin, AnyArguments);
    EXPECT_EQ(Own(any, "length")->val, -1);
    EXPECT_EQ(Own(zv, "js_any")->flags, 1u);

    RValue* two = Own(zv, "js_two");
    EXPECT_EQ(KIND_RValue(two), VALUE_REAL);
    EXPECT_EQ(two->val, 99);
    EXPECT_EQ(two->flags, 1u);
    RValue* red = Own(zv, "c_red");
    EXPECT_EQ(red->val, 255);
    EXPECT_EQ(red->flags, 1u);

    // The constant table's "global" (-5) stays off the engine object; the
    // global object's "global" is the global object itself.
    EXPECT_TRUE(Lacks(zv, "global"));
    EXPECT_EQ(ObjectAt(g_pGlobal, "global"), g_pGlobal);
    EXPECT_EQ(Own(g_pGlobal, "global")->flags, 1u);
    EXPECT_EQ(ObjectAt(g_pGlobal, "zv"), zv);
    EXPECT_EQ(Own(g_pGlobal, "zv")->flags, 1u);
    EXPECT_EQ(g_pGlobal->m_pScopeLink, zv);
    EXPECT_EQ(zv->m_pScopeLink, nullptr);

    // Global variables have accessors here; instance variables do not.
    for (const char* name : {"score", "room_speed", "argument0", "fps"}) {
        QXObjectBase* accessor = ObjectAt(zv, name);
        ASSERT_NE(accessor, nullptr) << name;
        EXPECT_EQ(accessor->m_kind, OBJECT_KIND_ACCESSOR) << name;
        EXPECT_EQ(Own(zv, name)->flags, 1u) << name;
    }
    for (const char* name : {"x", "image_index", "alarm"}) EXPECT_TRUE(Lacks(zv, name)) << name;
}

TEST_F(JsEngineObjectTest, GlobalVariablesAreReadAndWrittenThroughTheirAccessors)
{
    const struct {
        const char* name;
        double written;
        double read;  // as the variable keeps it
    } cases[] = {
        {"score", 41.6, 42},
        {"health", 12.5, 12.5},
        {"score", -3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXObjectBase* accessor = ObjectAt(g_pZVObject, c.name);
        ASSERT_NE(accessor, nullptr);
        WriteThrough(accessor, nullptr, c.written);
        EXPECT_EQ(ReadThrough(accessor, nullptr), c.read);
    }
    // The halves are bare function objects around the accessor.
    QXObjectBase* score = ObjectAt(g_pZVObject, "score");
    ASSERT_NE(score, nullptr);
    for (int id : {0, 1}) {
        CScriptRef* fn = AccessorHalf(score, id);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(Own(fn, "length")->val, id);
        EXPECT_EQ(fn->m_pPrototype, nullptr);
        EXPECT_EQ(fn->m_className, nullptr);
        EXPECT_EQ(fn->m_callCppBuiltin, nullptr);
        EXPECT_EQ(fn->m_hasInstance, HasInstance);
        EXPECT_EQ(fn->m_construct, JS_StandardBuiltInObjectConstructor);
    }
    // A read-only variable has a getter only.
    QXObjectBase* fps = ObjectAt(g_pZVObject, "fps");
    ASSERT_NE(fps, nullptr);
    EXPECT_NE(AccessorHalf(fps, 0), nullptr);
    EXPECT_EQ(AccessorHalf(fps, 1), nullptr);
}

TEST_F(JsEngineObjectTest, GlobalVariablesAreReadAndWrittenAsProperties)
{
    // [[Put]] and [[Get]] of the engine object reach the variable through
    // its accessor property, as game code does.
    RValue written{};
    written.val = 17;
    written.kind = VALUE_REAL;
    JS_Object_Put(g_pZVObject, &written, "score", true);
    RValue read{};
    read.kind = VALUE_UNSET;
    F_JS_Object_Get(g_pZVObject, &read, "score");
    ASSERT_EQ(KIND_RValue(&read), VALUE_REAL);
    EXPECT_EQ(read.val, 17);
    FREE_RValue(&read);
    // A variable without a setter refuses the store.
    EXPECT_FALSE(JS_CanPut(g_pZVObject, "fps"));
    EXPECT_TRUE(JS_CanPut(g_pZVObject, "score"));
}

TEST_F(JsEngineObjectTest, AccessorObjectKeepsOnlyTheHalvesGiven)
{
    QXObjectBase* getterOnly = JS_SetupBuiltinProperty(ReadSeven, nullptr);
    EXPECT_EQ(getterOnly->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(getterOnly->m_pPrototype, nullptr);
    EXPECT_EQ(getterOnly->m_className, nullptr);
    EXPECT_EQ(getterOnly->m_getOwnProperty, nullptr);
    EXPECT_EQ(ReadThrough(getterOnly, nullptr), 7);
    // Slot id 1 is not even present.
    EXPECT_EQ(getterOnly->m_pPropertyMap->Find(1), nullptr);

    QXObjectBase* setterOnly = JS_SetupBuiltinProperty(nullptr, ReadSeven);
    EXPECT_EQ(setterOnly->m_pPropertyMap->Find(0), nullptr);
    EXPECT_NE(AccessorHalf(setterOnly, 1), nullptr);
}

TEST_F(JsEngineObjectTest, AccessorFunctionsConstructPlainObjects)
{
    RValue result = Number(0);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
    QXObjectBase* made = result.pObj;
    EXPECT_EQ(made->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_STREQ(made->m_className, "Object");
    EXPECT_TRUE(made->IsExtensible());
    EXPECT_EQ(made->m_getOwnProperty, JS_DefaultGetOwnProperty);
    EXPECT_EQ(made->m_defineOwnProperty, JS_DefineOwnProperty_Internal);
    EXPECT_EQ(made->m_deleteProperty, JS_DeleteProperty);
}

TEST_F(JsEngineObjectTest, InstancesCarryTheirVariablesOnlyWithTheCollectorOn)
{
    auto* on = new CInstance(5, 6, 100001, -1, false);
    QXObjectBase* x = ObjectAt(on, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Own(on, "x")->flags, 1u);
    EXPECT_EQ(ReadThrough(x, on), 5);
    WriteThrough(x, on, 9);
    EXPECT_EQ(on->i_x, 9.0f);
    EXPECT_EQ(ReadThrough(ObjectAt(on, "y"), on), 6);
    // Global variables live on the engine object only.
    EXPECT_TRUE(Lacks(on, "score"));

    g_fJSGarbageCollection = false;
    auto* off = new CInstance(5, 6, 100002, -1, false);
    EXPECT_TRUE(Lacks(off, "x"));
    delete off;
    delete on;
}

TEST(JsGlobalBuiltinVars, NamesAreMatchedExactly)
{
    const struct {
        const char* name;
        bool global;
    } cases[] = {
        {"application_surface", true}, {"argument", true},  {"argument15", true}, {"view_yview", true},
        {"zelvane_version", true},     {"undefined", true}, {"score", true},      {"Score", false},
        {"score ", false},             {"x", false},        {"argument16", false}, {"", false},
        {"view_camera", true},         {"room", true},      {"image_index", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isGlobalBuiltinVar(c.name), c.global) << c.name;
    EXPECT_FALSE(isGlobalBuiltinVar(nullptr));
}

// A packed game read as start-up reads it: the built-in variables and base
// constants first, then the header pre-scan and the chunk walk.
class JsPackedGameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        FINALIZE_ObjectRuntime();
        test_support::ReleaseLoadedGame();
        FINALIZE_Code_Variable();
        FINALIZE_Code_Constant();
        FINALIZE_Variable_BuiltIn();
        g_fJSGarbageCollection = false;
    }
    bool Load(const std::string& json)
    {
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, ".", m_file, error)) << error;
        INITIALIZE_Variable_BuiltIn();
        INITIALIZE_Code_Constant();
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }
    std::vector<uint8_t> m_file;
};

std::string GameWithFlags(int flags)
{
    return R"({"header": {"window": {"flags": )" + std::to_string(flags) + R"(}},
        "sprites": [{"name": "shared", "width": 2, "height": 2}, {"name": "spr_only", "width": 2, "height": 2}],
        "objects": [{"name": "obj_a"}],
        "rooms": [{"name": "rm_a"}, {"name": "shared"}]})";
}

TEST_F(JsPackedGameTest, CollectorFlagBuildsTheStandardAndResourceObjects)
{
    ASSERT_TRUE(Load(GameWithFlags(0x8000)));
    // The packer writes bit 15 of the header's window flags.
    ASSERT_TRUE(g_fJSGarbageCollection);
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_NE(ObjectAt(g_pGlobal, "Math"), nullptr);
    EXPECT_EQ(ObjectAt(g_pGlobal, "zv"), g_pZVObject);
    ASSERT_NE(g_pZVObject, nullptr);
    // The registered built-ins, with their argument counts as "length".
    QXObjectBase* execute = ObjectAt(g_pZVObject, "script_execute");
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(Own(execute, "length")->val, -1);
    QXObjectBase* spriteName = ObjectAt(g_pZVObject, "sprite_get_name");
    ASSERT_NE(spriteName, nullptr);
    EXPECT_EQ(Own(spriteName, "length")->val, 1);

    QXObjectBase* resources = ObjectAt(g_pGlobal, "resource");
    ASSERT_EQ(resources, g_pResourceObject);
    EXPECT_EQ(Own(g_pGlobal, "resource")->flags, 1u);
    const struct {
        const char* name;
        double index;
    } cases[] = {
        {"shared", 1},  // sprite 0 and room 1: the room, a later kind, wins
        {"spr_only", 1},
        {"obj_a", 0},
        {"rm_a", 0},
    };
    for (const auto& c : cases) {
        RValue* v = Own(resources, c.name);
        ASSERT_EQ(KIND_RValue(v), VALUE_REAL) << c.name;
        EXPECT_EQ(v->val, c.index) << c.name;
        EXPECT_EQ(v->flags, 1u) << c.name;
    }
    EXPECT_TRUE(Lacks(resources, "nothing_is_called_this"));

    // The end of the game forgets the standard objects with the global
    // object they hang on.
    FINALIZE_Game_File();
    for (QXObjectBase* forgotten : {g_pZVObject, g_pResourceObject, g_QXJSStandardBuiltInObjectPrototype,
                                    JS_Standard_Builtin_Function_Prototype, JS_Standard_Builtin_Date_Prototype})
        EXPECT_EQ(forgotten, nullptr);
    EXPECT_EQ(KIND_RValue(&s_JSObject), VALUE_UNSET);
}

TEST_F(JsPackedGameTest, WithoutTheCollectorFlagNothingIsBuilt)
{
    ASSERT_TRUE(Load(GameWithFlags(0)));
    EXPECT_FALSE(g_fJSGarbageCollection);
    EXPECT_EQ(g_pZVObject, nullptr);
    EXPECT_EQ(g_pResourceObject, nullptr);
    EXPECT_EQ(JS_Standard_Builtin_Function_Prototype, nullptr);
}

}  // namespace
