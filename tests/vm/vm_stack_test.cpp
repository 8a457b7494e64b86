// The stack and variable instructions, called directly on a frame begun
// with VMExec_Begin: pushes of every type, pushes and pops by every
// instance code over a room of instances, the read and write messages, the
// delete forms, duplicating, swapping and reordering, and the references
// that values on the stack hold.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../code/code_exec_fixture.h"
#include "code/builtin_variables.h"
#include "code/code.h"
#include "code/js_setup.h"
#include "code/locals.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/variable_runtime.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "data/chunk_reader.h"
#include "game_bytes.h"
#include "object/array_object.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "real_value.h"
#include "room/room.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "thrown_exceptions.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "vm_run.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"

namespace {

using vm_test::Word;

constexpr int kNoIndex = ARRAY_INDEX_NO_INDEX;
constexpr uint32_t kNoIndexBit = 1u << 31;
constexpr uint32_t kInWordBit = 1u << 29;
constexpr uint32_t kAddBaseBit = 1u << 30;
constexpr uint32_t kNotConfigurableBit = 1u << 28;

// Slots of the names the fixture registers.
constexpr int kScore = 3;   // instance variable "score"
constexpr int kLives = 4;   // global variable "lives"
constexpr int kTmp = 2;     // local "tmp" of the script "test_words"
constexpr int kScoreId = 100000 + kScore;
constexpr int kLivesId = 100000 + kLives;
constexpr int kTmpId = 100000 + kTmp;

constexpr int kSelfId = 100005;   // object 0, "obj_base"
constexpr int kOtherId = 100006;  // object 1, "obj_child"

bool GetSeven(CInstance*, int, RValue* out)
{
    *out = Real(7);
    return true;
}

RValue Unset()
{
    return MakeUnsetValue();
}

// A reference operand: variable id, instance in the word, no array index.
uint32_t Ref(int id)
{
    return static_cast<uint32_t>(id) | kInWordBit | kNoIndexBit;
}

uint32_t PushVarWord(int code)
{
    return Word(eVMI_PUSH, eVMT_Variable, 0, static_cast<uint32_t>(code) & 0xFFFFu, true);
}

uint32_t PopWord(int code, int first, int second)
{
    return Word(eVMI_POP, first, second, static_cast<uint32_t>(code) & 0xFFFFu, true);
}

std::string StringOf(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_STRING ? StringTextOrEmpty(v) : "?";
}

class VMStackTest : public code_exec_test::CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        // Every report of an instruction is kept, not only the first that
        // would have ended the game.
        g_pfnErrorExit = [](int status) {
            test_support::RecordExit(status);
            aborterror = false;
        };
        g_subFunctionsOption = true;
        g_nInstanceVariables = 16;
        g_nGlobalVariables = 16;
        Code_Variable_Init(16, 16, 0);
        Code_Variable_Find_Set("score", VARIABLE_SCOPE_INSTANCE, kScore);
        Code_Variable_Find_Set("lives", VARIABLE_SCOPE_GLOBAL, kLives);
        g_pGlobal = QXObjectBase::Alloc(16, static_cast<int>(VALUE_UNSET), true);
        Variable_Global_Init();
        Variable_BuiltIn_Add("test_seven", GetSeven, nullptr, false);
        m_sevenId = Variable_BuiltIn_Find("test_seven");

        Object_Create(0, "obj_base", -1);
        Object_Create(1, "obj_child", 0);
        Object_Create(2, "obj_other", -1);
        m_room = std::make_unique<CRoom>();
        Run_Room = m_room.get();
        m_self = Make(kSelfId, 0);
        m_other = Make(kOtherId, 1);

        LoadGameData();
        m_locals = QXAllocLocalStackNew(8);
        Begin(0, nullptr);
    }

    void TearDown() override
    {
        End();
        g_ppQXString = nullptr;
        g_QXStringCount = 0;
        g_fJSIgnoreBadRefs = false;
        g_fJSGarbageCollection = false;
        m_room.reset();
        g_pScopeHead = nullptr;
        g_pGlobal = nullptr;
        FINALIZE_Variable_Main();
        CodeExecFixture::TearDown();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
        FINALIZE_Variable_BuiltIn();
        g_nInstanceVariables = 0;
        g_nGlobalVariables = 0;
        g_fInstanceNotFound = false;
    }

    CInstance* Make(int id, int object)
    {
        auto* inst = new CInstance(static_cast<float>(id), 0, id, object, true);
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(id), inst);
        m_room->m_Active.Append(inst);
        return inst;
    }

    // A game data block holding the local names of "test_words" and a
    // string table of two entries.
    void LoadGameData()
    {
        auto put = [this](uint32_t word) {
            uint8_t bytes[4];
            std::memcpy(bytes, &word, 4);
            m_wad.insert(m_wad.end(), bytes, bytes + 4);
        };
        auto text = [this](const char* s) {
            const auto at = static_cast<uint32_t>(m_wad.size());
            m_wad.insert(m_wad.end(), s, s + std::strlen(s) + 1);
            return at;
        };
        put(0);
        const uint32_t script = text("test_words");
        const uint32_t tmp = text("tmp");
        for (const char* s : {"hello", "bye!"}) {
            m_strings.push_back(static_cast<uint32_t>(m_wad.size()));
            put(static_cast<uint32_t>(std::strlen(s)));
            text(s);
        }
        test_support::UseAsGameData(m_wad);
        g_ppQXString = m_strings.data();
        g_QXStringCount = static_cast<int>(m_strings.size());

        // One function of three locals; only slot kTmp has a name.
        const uint32_t names[] = {1, 3, script, 0, 0, 1, 0, static_cast<uint32_t>(kTmp), tmp};
        ASSERT_TRUE(Code_Variable_Read_Local_Names(reinterpret_cast<const unsigned char*>(names), sizeof names));
    }

    void Begin(int argc, const RValue* args)
    {
        VMCodeRef code;
        code.m_pScriptName = "test_words";
        m_sp = VMExec_Begin(&m_frame, code, m_self, m_other, m_locals, true, argc, args);
        m_base = m_sp;
    }

    void End()
    {
        // Whatever a test left on the stack is released with it.
        while (m_sp != nullptr && m_base - m_sp >= 16) PopNull(eVMT_Variable);
        if (m_frame.m_pStack != nullptr) VMExec_End(&m_frame);
        m_sp = nullptr;
    }

    // ---- the stack ----------------------------------------------------------

    void Run(VMHandler handler, uint32_t word, uint32_t operand = 0)
    {
        m_sp = handler(word, m_sp, reinterpret_cast<const uint8_t*>(&operand), &m_frame);
    }

    void Run64(VMHandler handler, uint32_t word, uint64_t operand)
    {
        m_sp = handler(word, m_sp, reinterpret_cast<const uint8_t*>(&operand), &m_frame);
    }

    void PushInt(int32_t n) { m_sp = VMPush(m_sp, n); }
    // The stack takes over the value's references.
    void PushValue(RValue v) { m_sp = VMPush(m_sp, v); }
    RValue Top() const { return VMRead<RValue>(m_sp); }
    // The caller releases what it pops.
    RValue PopValue()
    {
        RValue v = Top();
        m_sp += 16;
        return v;
    }
    double PopNumber()
    {
        RValue v = PopValue();
        const double d = KIND_RValue(&v) == VALUE_REAL || KIND_RValue(&v) == VALUE_BOOL ? v.val : -999;
        FREE_RValue(&v);
        return d;
    }
    void PopNull(int type) { Run(DoPopNull, Word(eVMI_POPNULL, type)); }
    long Depth() const { return m_base - m_sp; }

    // Stores a number through DoPop (value beneath the reference) and reads
    // it back through DoPush, both with the instance code in the word.
    void Store(int code, int id, double value)
    {
        PushValue(Real(value));
        Run(DoPop, PopWord(code, eVMT_Variable, eVMT_Variable), Ref(id));
    }
    double Load(int code, int id)
    {
        Run(DoPush, PushVarWord(code), Ref(id));
        return PopNumber();
    }

    static double SlotNumber(QXObjectBase* obj, int slot)
    {
        RValue* v = JS_SlotValue(obj, slot);
        return v != nullptr && KIND_RValue(v) == VALUE_REAL ? v->val : -1;
    }

    std::unique_ptr<CRoom> m_room;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
    QXObjectBase* m_locals = nullptr;
    int m_sevenId = -1;
    std::vector<uint8_t> m_wad;
    std::vector<uint32_t> m_strings;
    VMExec m_frame;
    uint8_t* m_sp = nullptr;
    uint8_t* m_base = nullptr;
};

// ---------------------------------------------------------------------------
// Constants and strings

TEST_F(VMStackTest, PushesEveryConstantType)
{
    struct Case {
        int type;
        uint64_t operand;
        uint32_t low;
        int bytes;
        uint64_t expected;
    };
    double half = 0.5;
    uint64_t halfBits;
    std::memcpy(&halfBits, &half, 8);
    const Case cases[] = {
        {eVMT_Double, halfBits, 0, 8, halfBits},
        {eVMT_Float, 0x3F800000u, 0, 4, 0x3F800000u},
        {eVMT_Int, 0xFFFFFFFEu, 0, 4, 0xFFFFFFFEu},
        {eVMT_Long, 0x123456789ABCDEF0ull, 0, 8, 0x123456789ABCDEF0ull},
        {eVMT_Bool, 1, 0, 4, 1},
        {eVMT_Short, 0, 0xFFFB, 4, 0xFFFFFFFBu},  // -5, sign-extended
        {8, 0, 0, 0, 0},
        {12, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t* before = m_sp;
        Run64(DoPush, Word(eVMI_PUSH, c.type, 0, c.low, c.type != eVMT_Short), c.operand);
        ASSERT_EQ(before - m_sp, c.bytes) << c.type;
        uint64_t got = 0;
        std::memcpy(&got, m_sp, static_cast<size_t>(c.bytes));
        EXPECT_EQ(got, c.expected) << c.type;
        m_sp = before;
    }
    Run(DoPushImmediate, Word(eVMI_PUSHI, eVMT_Short, 0, 0x8000));
    EXPECT_EQ(VMRead<int32_t>(m_sp), -32768);
    m_sp += 4;
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(VMStackTest, PushesGameStringsAndNullForMissingOnes)
{
    Run(DoPush, Word(eVMI_PUSH, eVMT_String, 0, 0, true), 1);
    auto* bye = VMRead<RefString*>(m_sp);
    ASSERT_NE(bye, nullptr);
    EXPECT_STREQ(bye->get(), "bye!");
    EXPECT_EQ(bye->m_refCount.load(), 2);  // the push's and the string cache's
    PopNull(eVMT_String);

    // An index beyond the table, and a patch string while no debugger runs.
    Run(DoPush, Word(eVMI_PUSH, eVMT_String, 0, 0, true), 2);
    EXPECT_EQ(VMRead<RefString*>(m_sp), nullptr);
    PopNull(eVMT_String);
    Run(DoPush, Word(eVMI_PUSH, eVMT_DebugString, 0, 0, true), 0);
    EXPECT_EQ(VMRead<RefString*>(m_sp), nullptr);
    m_sp += 8;
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Push :: Execution Error - String Index 2 out of range 2"});

    RefString* direct = VMGameString(0);
    ASSERT_NE(direct, nullptr);
    EXPECT_STREQ(direct->get(), "hello");
    direct->dec();
    EXPECT_EQ(VMGameString(UINT32_MAX), nullptr);
}

// A string pushed again is the record made the first time, as long as the
// data still holds that text at its index; other data there gives a new one.
TEST_F(VMStackTest, GameStringsAreMadeOnceWhileTheDataHoldsThem)
{
    RefString* first = VMGameString(0);
    RefString* again = VMGameString(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    again->dec();
    char* text = reinterpret_cast<char*>(m_wad.data() + m_strings[0] + 4);
    // Written in place: no longer than the text the slot held.
    for (const char* changed : {"jello", "hell"}) {
        std::strcpy(text, changed);
        RefString* now = VMGameString(0);
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now->get(), changed);
        EXPECT_STREQ(first->get(), "hello");  // what was handed out stays
        now->dec();
    }
    first->dec();
}

TEST_F(VMStackTest, PushBuiltinCallsTheGetterOrReportsTheIndex)
{
    Run(DoPushBuiltin, Word(eVMI_PUSHBLTN, eVMT_Variable, 0, 0, true), static_cast<uint32_t>(m_sevenId));
    EXPECT_EQ(PopNumber(), 7);
    Run(DoPushBuiltin, Word(eVMI_PUSHBLTN, eVMT_Variable, 0, 0, true), 9999);
    EXPECT_EQ(PopNumber(), 0);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"DoPushBuiltin :: variable index is out of range 9999 max is " +
                                                        std::to_string(builtin_numb)});
}

// ---------------------------------------------------------------------------
// Variables by instance code

TEST_F(VMStackTest, StoresAndReadsByInstanceCode)
{
    Variable_Global_Declare(100000 + 6);
    QXObjectBase* scope = QXObjectBase::Alloc(16, static_cast<int>(VALUE_UNSET), true);
    g_pScopeHead = scope;
    // The chain of -12: locals, then an enclosing scope that holds slot 7.
    QXObjectBase* outer = QXObjectBase::Alloc(16, static_cast<int>(VALUE_UNSET), true);
    m_locals->m_pScopeLink = outer;
    *JS_SlotValue(outer, 7) = Real(0);

    struct Case {
        int code;
        int id;
        QXObjectBase* holder;  // where the value must land
        int slot;
    };
    const Case cases[] = {
        {-1, kScoreId, m_self, kScore},
        {-2, kScoreId, m_other, kScore},
        {-5, kLivesId, g_pGlobal, kLives},
        {-6, 100000 + 6, g_pGlobal, 6},  // declared global
        {-6, 100000 + 5, m_self, 5},     // else self
        {-7, kTmpId, m_locals, kTmp},
        {-11, 100000 + 8, scope, 8},
        {-12, 100000 + 7, outer, 7},
        {0, 100000 + 9, m_self, 9},        // object index: obj_base and its child
        {1, 100000 + 9, m_other, 9},
        {kSelfId - 100000, 100000 + 10, m_self, 10},  // instance id through bit 30
    };
    double value = 10;
    for (const Case& c : cases) {
        value += 1;
        PushValue(Real(value));
        uint32_t ref = Ref(c.id);
        if (c.code == kSelfId - 100000) ref |= kAddBaseBit;
        Run(DoPop, PopWord(c.code, eVMT_Variable, eVMT_Variable), ref);
        EXPECT_EQ(Depth(), 0) << c.code;
        EXPECT_EQ(SlotNumber(c.holder, c.slot), value) << c.code << " " << c.id;
        Run(DoPush, PushVarWord(c.code), ref);
        EXPECT_EQ(PopNumber(), value) << c.code << " " << c.id;
    }
    // -8 stores as -6 does and reads a set local before self.
    Store(-8, 100000 + 6, 77);
    EXPECT_EQ(SlotNumber(g_pGlobal, 6), 77);
    *JS_SlotValue(m_locals, 5) = Real(55);
    EXPECT_EQ(Load(-8, 100000 + 5), 55);
    // -3 reads the room's first active instance.
    EXPECT_EQ(Load(-3, kScoreId), SlotNumber(m_self, kScore));
    // -14 pushes an unset value.
    Run(DoPush, PushVarWord(-14), Ref(kScoreId));
    EXPECT_EQ(Top().kind, VALUE_UNSET);
    m_sp += 16;
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{
                                   "Variable <unknown_object>.score(100003, -2147483648) not set before reading it."});
}

TEST_F(VMStackTest, ReferencePartsComeFromTheStack)
{
    // Instance and array index popped (index on top), value beneath them.
    PushValue(Real(9));
    PushInt(kSelfId - 100000);
    PushInt(2);
    Run(DoPop, Word(eVMI_POP, eVMT_Variable, eVMT_Variable, 0, true), kScoreId | kAddBaseBit);
    EXPECT_EQ(Depth(), 0);
    RValue element = Unset();
    ASSERT_TRUE(Variable_GetValue_Direct(m_self, kScoreId, 2, &element));
    EXPECT_EQ(element.val, 9);

    // Value on top (an int), then the array index and the instance.
    PushInt(-1);
    PushInt(1);
    PushInt(44);
    Run(DoPop, Word(eVMI_POP, eVMT_Int, eVMT_Int, 0, true), kScoreId);
    EXPECT_EQ(Depth(), 0);
    ASSERT_TRUE(Variable_GetValue_Direct(m_self, kScoreId, 1, &element));
    EXPECT_EQ(element.kind, VALUE_REAL);
    EXPECT_EQ(element.val, 44);

    PushInt(-1);
    PushInt(2);
    Run(DoPush, Word(eVMI_PUSH, eVMT_Variable, 0, 0, true), kScoreId);
    EXPECT_EQ(PopNumber(), 9);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(VMStackTest, StoredValueTypes)
{
    struct Case {
        int first;
        int second;
        uint64_t bits;
        int bytes;
        uint32_t kind;
        double number;
    };
    const int64_t big = (int64_t{1} << 53) + 1;
    uint64_t bigBits;
    std::memcpy(&bigBits, &big, 8);
    const Case cases[] = {
        {eVMT_Int, eVMT_Int, 0xFFFFFFF9u, 4, VALUE_REAL, -7},
        {eVMT_Int, eVMT_Bool, 5, 4, VALUE_BOOL, 1},
        {eVMT_Int, eVMT_Long, bigBits, 8, VALUE_REAL, static_cast<double>(big)},  // on top: a number
        {eVMT_Variable, eVMT_Long, bigBits, 8, VALUE_INT64, 0},                   // beneath: int64
        {eVMT_Variable, eVMT_Int, 12, 4, VALUE_REAL, 12},
    };
    for (const Case& c : cases) {
        m_sp -= c.bytes;
        std::memcpy(m_sp, &c.bits, static_cast<size_t>(c.bytes));
        Run(DoPop, PopWord(-1, c.first, c.second), Ref(kScoreId));
        EXPECT_EQ(Depth(), 0) << c.first << "/" << c.second;
        RValue* slot = JS_SlotValue(m_self, kScore);
        ASSERT_EQ(KIND_RValue(slot), c.kind) << c.first << "/" << c.second;
        if (c.kind == VALUE_INT64)
            EXPECT_EQ(slot->v64, big);
        else
            EXPECT_EQ(slot->val, c.number);
    }

    // A string value's reference passes to the variable.
    RefString* text = RefString::assign("kept");
    m_sp = VMPush(m_sp, text);
    Run(DoPop, PopWord(-1, eVMT_Variable, eVMT_String), Ref(kScoreId));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(StringOf(*JS_SlotValue(m_self, kScore)), "kept");
    EXPECT_EQ(text->m_refCount.load(), 1);

    // With the value on top, bit 28 takes the configurable flag away.
    RValue flagged = Real(3);
    flagged.flags = 7;
    PushValue(flagged);
    Run(DoPop, PopWord(-1, eVMT_Int, eVMT_Variable), Ref(kScoreId) | kNotConfigurableBit);
    EXPECT_EQ(JS_SlotValue(m_self, kScore)->flags, 5u);

    // A float carries no storable value.
    PushInt(0);
    Run(DoPop, PopWord(-1, eVMT_Int, eVMT_Float), Ref(kScoreId));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Pop :: Execution Engine"});
}

TEST_F(VMStackTest, ArgumentsOfTheCallAndOfEnclosingCalls)
{
    End();
    RValue args[2] = {Real(1), Real(2)};
    Begin(2, args);
    EXPECT_EQ(Load(-13, 1), 2);
    Store(-13, 1, 20);
    EXPECT_EQ(Load(-13, 1), 20);
    // Beyond the count: undefined to read, refused to write.
    Run(DoPush, PushVarWord(-13), Ref(5));
    EXPECT_EQ(Top().kind, VALUE_UNDEFINED);
    m_sp += 16;
    Store(-13, 5, 1);

    // Depth 1: the enclosing scope's slot 0 holds the arguments object,
    // whose slot 1 holds the store of the arguments.
    QXObjectBase* outer = QXObjectBase::Alloc(4, static_cast<int>(VALUE_UNSET), true);
    QXObjectBase* arguments = QXObjectBase::Alloc(4, static_cast<int>(VALUE_UNSET), true);
    QXObjectBase* store = QXObjectBase::Alloc(4, static_cast<int>(VALUE_UNSET), true);
    m_locals->m_pScopeLink = outer;
    RValue* slot = JS_SlotValue(outer, 0);
    slot->kind = VALUE_OBJECT;
    slot->pObj = arguments;
    slot = JS_SlotValue(arguments, 1);
    slot->kind = VALUE_OBJECT;
    slot->pObj = store;
    *JS_SlotValue(store, 3) = Real(33);
    EXPECT_EQ(Load(-13, 0x103), 33);
    Store(-13, 0x103, 34);
    EXPECT_EQ(SlotNumber(store, 3), 34);
    Store(-13, 0x201, 1);  // no scope two steps up
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{
                                   "Unable to find any instance for argument scope '5 / 0'",
                                   "Unable to find any instance for argument scope '1 / 2'",
                               }));
    End();
    // The run's arguments were plain copies: the caller still holds them.
    EXPECT_EQ(args[1].val, 2);
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(VMStackTest, ReadMessages)
{
    struct Case {
        const char* what;
        VMHandler handler;
        int code;
        int id;
        std::vector<std::string> messages;
    };
    m_self->i_objindex = 0;
    const std::vector<Case> cases = {
        {"never-assigned local", DoPushLocal, 0, kTmpId,
         {"local variable tmp(100002, -2147483648) not set before reading it."}},
        {"unset global", DoPushGlobal, 0, kLivesId,
         {"global variable name 'lives' index (100004) not set before reading it."}},
        {"unset self variable", DoPush, -1, kScoreId,
         {"Variable obj_base.score(100003, -2147483648) not set before reading it."}},
        {"object without instances", DoPush, 2, kScoreId,
         {"Unable to find any instance for object index '2' name 'obj_other'",
          "Variable obj_other.score(100003, -2147483648) not set before reading it.",
          "Unable to find any instance for object index '2' name 'obj_other'"}},
        {"noone", DoPush, -4, kScoreId,
         {"Variable <unknown_object>.score(100003, -2147483648) not set before reading it.",
          "Unable to find any instance for object index '-4' name '<undefined>'"}},
        {"slot beyond every dense block", DoPush, -1, 100000 + 20000000,
         {"Variable obj_base.<unknown variable>(20100000, -2147483648) not set before reading it."}},
    };
    for (const Case& c : cases) {
        lines.clear();
        const uint32_t word = c.handler == DoPush ? PushVarWord(c.code) : Word(eVMI_PUSHLOC, eVMT_Variable, 0, 0, true);
        Run(c.handler, word, c.handler == DoPush ? Ref(c.id) : static_cast<uint32_t>(c.id));
        EXPECT_EQ(Top().kind, VALUE_UNSET) << c.what;
        m_sp += 16;
        EXPECT_EQ(ErrorMessages(), c.messages) << c.what;
    }
}

TEST_F(VMStackTest, IndexOutOfRangeGivesTheIndexMessageOnly)
{
    RValue one = Real(1);
    Variable_SetValue_Direct(m_self, kScoreId, 0, &one);
    PushInt(5 * ARRAY_ROW_STRIDE + 1);
    Run(DoPush, Word(eVMI_PUSH, eVMT_Variable, 0, 0xFFFF, true), kScoreId | kInWordBit);
    EXPECT_EQ(PopNumber(), 0);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Push :: Execution Error - Variable Index [5,1] out of range "
                                                        "[1,-1] - -1.score(100003,160001)"});
}

TEST_F(VMStackTest, WriteMessages)
{
    struct Case {
        int code;
        int id;
        std::string message;
    };
    const Case cases[] = {
        {-3, kScoreId, "Pop :: Execution Error - Variable references invalid object (-3).score"},
        {-4, kScoreId, "Pop :: Execution Error - Variable references invalid object (-4).score"},
        {-14, kScoreId, "Pop :: Execution Error - Variable references invalid object (-14).score"},
        {-1, m_sevenId, "Pop :: Execution Error - Variable set failed test_seven - read only variable?"},
        {-12, 100000 + 9, "Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?"},
    };
    for (const Case& c : cases) {
        lines.clear();
        Store(c.code, c.id, 1);
        EXPECT_EQ(Depth(), 0) << c.code;
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{c.message}) << c.code;
    }
    // An element store out of range (instance and index from the stack).
    lines.clear();
    PushValue(Real(1));
    PushInt(-1);
    PushInt(-2 * ARRAY_ROW_STRIDE);
    Run(DoPop, Word(eVMI_POP, eVMT_Variable, eVMT_Variable, 0, true), kScoreId);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Pop :: Execution Error - Variable Index [-2,0] out of "
                                                        "range [0,-1] - -1.score(100003,-64000)"});
}

// ---------------------------------------------------------------------------
// Objects, properties and elements

class VMStackObjectTest : public VMStackTest {
protected:
    void SetUp() override
    {
        VMStackTest::SetUp();
        g_pScopeHead = g_pGlobal;
        INITIALIZE_JavaScript();
    }
    void TearDown() override
    {
        JS_ResetStandardObjects();
        VMStackTest::TearDown();
    }

    // The message of the thrown error.
    static std::string Thrown()
    {
        if (!g_fThrownExceptionUnwinding || KIND_RValue(&g_exceptionVar) != VALUE_OBJECT) return "(nothing thrown)";
        RValue message = Unset();
        F_JS_Object_Get(g_exceptionVar.pObj, &message, "message");
        std::string text = StringOf(message);
        FREE_RValue(&message);
        test_support::ThrownExceptions::Clear();
        return text;
    }

    test_support::ThrownExceptions m_thrown;
};

TEST_F(VMStackObjectTest, CollectorOnReadsUnsetSilentlyAndRefusesUnsetStores)
{
    g_fJSGarbageCollection = true;
    Run(DoPush, PushVarWord(-1), Ref(kScoreId));
    EXPECT_EQ(Top().kind, VALUE_UNSET);
    PushValue(Unset());
    Run(DoPop, PopWord(-1, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
    m_sp += 16;
    EXPECT_EQ(Depth(), 0);
    EXPECT_TRUE(ErrorMessages().empty());
    EXPECT_EQ(Thrown(), "Attempting to set variable score to an invalid value");
    g_fJSGarbageCollection = false;
}

// The object forms take their object value from the stack only when the
// word names them: an instance code the code pushed (-9 or -10) names no
// instance, and the value beneath it is left alone.
TEST_F(VMStackObjectTest, ObjectFormsAreNeverChosenByAnInstanceFromTheStack)
{
    for (const int code : {-9, -10}) {
        SCOPED_TRACE(code);
        RValue object = Unset();
        QXObjectBase* obj = JS_NewOrdinaryObject(&object);
        PushValue(Real(5));
        PushValue(object);
        Run(DoPop, PopWord(-9, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
        ASSERT_EQ(SlotNumber(obj, kScore), 5);

        PushValue(object);
        PushInt(code);
        Run(DoPush, PushVarWord(0), static_cast<uint32_t>(kScoreId) | kNoIndexBit);
        EXPECT_EQ(Depth(), 32);
        RValue read = PopValue();
        EXPECT_NE(KIND_RValue(&read), VALUE_REAL);
        FREE_RValue(&read);
        RValue beneath = PopValue();
        EXPECT_EQ(KIND_RValue(&beneath), VALUE_OBJECT);
        EXPECT_EQ(beneath.pObj, obj);
        FREE_RValue(&beneath);
    }
}

TEST_F(VMStackObjectTest, PropertiesOfObjectValues)
{
    RValue object = Unset();
    QXObjectBase* obj = JS_NewOrdinaryObject(&object);
    // Store: value, then the object value on top.
    PushValue(Real(5));
    PushValue(object);
    Run(DoPop, PopWord(-9, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(SlotNumber(obj, kScore), 5);
    EXPECT_EQ(JS_SlotValue(obj, kScore)->flags, 7u);

    // Read: the object value in, the property out; up the prototype chain.
    PushValue(object);
    Run(DoPush, PushVarWord(-9), Ref(kScoreId));
    EXPECT_EQ(Depth(), 16);
    EXPECT_EQ(PopNumber(), 5);
    RValue child = Unset();
    QXObjectBase* derived = JS_NewOrdinaryObject(&child);
    derived->m_pPrototype = obj;
    PushValue(child);
    Run(DoPush, PushVarWord(-9), Ref(kScoreId));
    EXPECT_EQ(PopNumber(), 5);
    PushValue(child);
    Run(DoPush, PushVarWord(-9), Ref(100000 + 5000000));  // held nowhere on the chain
    EXPECT_EQ(Top().kind, VALUE_UNDEFINED);
    m_sp += 16;
    // A slot without a name is stored in that slot, never under a made-up
    // name.
    PushValue(Real(9));
    PushValue(object);
    Run(DoPop, PopWord(-9, eVMT_Variable, eVMT_Variable), Ref(100000 + 5000000));
    EXPECT_EQ(SlotNumber(obj, 5000000), 9);
    EXPECT_EQ(JS_SlotValue(obj, 5000000)->flags, 7u);
    RValue named = Unset();
    JS_GetOwnProperty(obj, &named, "<unknown variable>");
    EXPECT_EQ(named.kind, VALUE_UNSET);

    // Undefined and unset object values; ignored while bad references are.
    struct Case {
        RValue value;
        bool ignore;
        std::string thrown;
    };
    RValue undefined;
    SET_Undefined(&undefined);
    const Case cases[] = {
        {undefined, false, "Variable <unknown_object>.score(100003, -2147483648) cannot be resolved."},
        {Unset(), false, "Variable <unknown_object>.score(100003, -2147483648) cannot be resolved."},
        {undefined, true, "(nothing thrown)"},
    };
    for (const Case& c : cases) {
        g_fJSIgnoreBadRefs = c.ignore;
        PushValue(c.value);
        Run(DoPush, PushVarWord(-9), Ref(kScoreId));
        EXPECT_EQ(Top().kind, VALUE_UNDEFINED);
        m_sp += 16;
        EXPECT_EQ(Thrown(), c.thrown);
        PushValue(Real(1));
        PushValue(c.value);
        Run(DoPop, PopWord(-9, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
        EXPECT_EQ(Depth(), 0);
        EXPECT_EQ(Thrown(), c.thrown);
    }
}

TEST_F(VMStackObjectTest, ElementsByKey)
{
    RValue object = Unset();
    QXObjectBase* obj = JS_NewOrdinaryObject(&object);
    RValue key = MakeStringValue("score");
    // Store: value, key, then the object value on top.
    PushValue(Real(8));
    RValue keyCopy;
    COPY_RValue(&keyCopy, &key);
    PushValue(keyCopy);
    PushValue(object);
    Run(DoPop, PopWord(-10, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(SlotNumber(obj, kScore), 8);
    COPY_RValue(&keyCopy, &key);
    PushValue(keyCopy);
    PushValue(object);
    Run(DoPush, PushVarWord(-10), Ref(kScoreId));
    EXPECT_EQ(Depth(), 16);
    EXPECT_EQ(PopNumber(), 8);
    EXPECT_EQ(key.pRefString->m_refCount.load(), 1);
    FREE_RValue(&key);

    // An Array object by JSArrayGet, an array value by its index.
    RValue array = Unset();
    RValue items[2] = {Real(10), Real(11)};
    F_JSNewArray(array, nullptr, nullptr, 2, items);
    PushValue(Real(1));
    PushValue(array);
    Run(DoPush, PushVarWord(-10), Ref(kScoreId));
    EXPECT_EQ(PopNumber(), 11);
    RValue values = Unset();
    CreateArray(&values, 3, 4.0, 5.0, 6.0);
    RValue second;
    COPY_RValue(&second, &values);
    PushValue(Real(2));
    PushValue(values);  // the stack's reference
    Run(DoPush, PushVarWord(-10), Ref(kScoreId));
    EXPECT_EQ(PopNumber(), 6);
    // The key that equals the no-index mark reads no element, never the
    // whole array.
    PushValue(Real(INT_MIN));
    PushValue(second);
    Run(DoPush, PushVarWord(-10), Ref(kScoreId));
    EXPECT_EQ(Top().kind, VALUE_REAL);
    EXPECT_EQ(PopNumber(), 0);

    // Neither object nor array: the store is refused with a type error.
    PushValue(Real(1));
    PushValue(Real(0));
    PushValue(Real(3));
    Run(DoPop, PopWord(-10, eVMT_Variable, eVMT_Variable), Ref(kScoreId));
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Thrown(), "Variable <unknown_object>[0](100003, -2147483648) cannot be resolved.");
}

TEST_F(VMStackObjectTest, DeleteForms)
{
    RValue object = Unset();
    QXObjectBase* obj = JS_NewOrdinaryObject(&object);
    obj->Add("score", 1.0, 7);
    QXObjectBase* scope = QXObjectBase::Alloc(16, static_cast<int>(VALUE_UNSET), true);
    g_pScopeHead = scope;
    RValue configurable = Real(1);
    configurable.flags = 7;
    *JS_SlotValue(scope, 8) = configurable;
    QXObjectBase* outer = QXObjectBase::Alloc(16, static_cast<int>(VALUE_UNSET), true);
    m_locals->m_pScopeLink = outer;
    *JS_SlotValue(outer, 9) = Real(2);  // flags 0: not configurable
    RValue undefined;
    SET_Undefined(&undefined);
    *JS_SlotValue(m_locals, kTmp) = undefined;

    struct Case {
        int code;
        int id;
        std::vector<RValue> operands;  // pushed in order, the last on top
        uint32_t kind;
        double answer;
    };
    const Case cases[] = {
        {-7, kTmpId, {}, VALUE_BOOL, 1},
        {-9, kScoreId, {object}, VALUE_BOOL, 1},
        {-9, kScoreId, {Real(3)}, VALUE_REAL, 0},
        {-10, kScoreId, {MakeStringValue("score"), object}, VALUE_BOOL, 1},
        {-11, 100000 + 8, {}, VALUE_BOOL, 1},
        {-12, 100000 + 9, {}, VALUE_BOOL, 0},
        {-13, 1, {}, VALUE_BOOL, 0},
    };
    obj->Add("score", 1.0, 7);
    for (const Case& c : cases) {
        if (c.code == -10) obj->Add("score", 1.0, 7);
        for (const RValue& v : c.operands) PushValue(v);
        Run(DoPop, PopWord(c.code, eVMT_Variable, 8), Ref(c.id));
        ASSERT_EQ(Depth(), 16) << c.code;
        EXPECT_EQ(Top().kind, c.kind) << c.code;
        EXPECT_EQ(PopNumber(), c.answer) << c.code;
    }
    EXPECT_EQ(JS_SlotValue(scope, 8)->kind, VALUE_UNSET);
    EXPECT_EQ(JS_SlotValue(outer, 9)->kind, VALUE_UNDEFINED);
    RValue gone = Unset();
    JS_GetOwnProperty(obj, &gone, "score");
    EXPECT_EQ(gone.kind, VALUE_UNSET);

    PushValue(Unset());
    Run(DoPop, PopWord(-9, eVMT_Variable, 8), Ref(kScoreId));
    m_sp += 16;
    EXPECT_EQ(Thrown(), "Cannot find variable to delete");

    // No value: -12 makes the locals' own slot undefined, others store unset.
    *JS_SlotValue(m_locals, 6) = Real(6);
    Run(DoPop, PopWord(-12, eVMT_Variable, eVMT_Undefined), Ref(100000 + 6));
    EXPECT_EQ(JS_SlotValue(m_locals, 6)->kind, VALUE_UNDEFINED);
    Run(DoPop, PopWord(-1, eVMT_Variable, eVMT_Undefined), Ref(kScoreId));
    EXPECT_EQ(JS_SlotValue(m_self, kScore)->kind, VALUE_UNSET);
    EXPECT_EQ(Depth(), 0);
}

// ---------------------------------------------------------------------------
// Discarding, duplicating, swapping, reordering

TEST_F(VMStackObjectTest, PopNullByType)
{
    struct Case {
        int type;
        int pushed;
        int popped;
    };
    const Case cases[] = {
        {eVMT_Double, 8, 8}, {eVMT_Float, 4, 4}, {eVMT_Int, 4, 4},     {eVMT_Long, 8, 8},
        {eVMT_Bool, 4, 4},   {eVMT_String, 8, 8}, {eVMT_Variable, 16, 16}, {eVMT_Undefined, 4, 0},
        {eVMT_Short, 4, 0},
    };
    for (const Case& c : cases) {
        m_sp -= c.pushed;
        std::memset(m_sp, 0, static_cast<size_t>(c.pushed));
        if (c.type == eVMT_String) VMWrite(m_sp, RefString::assign("dropped"));
        if (c.type == eVMT_Variable) VMWrite(m_sp, MakeStringValue("dropped too"));
        uint8_t* before = m_sp;
        PopNull(c.type);
        EXPECT_EQ(m_sp - before, c.popped) << c.type;
        m_sp = before + c.pushed;
    }
    EXPECT_EQ(Thrown(), "(nothing thrown)");
    PushValue(Unset());
    PopNull(eVMT_Variable);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Thrown(), "DoPopNull : Could not find variable");
    // An array-index check word reaches the break handler; nothing is popped.
    PushInt(3);
    Run(DoPopNull, 0xFFFFFFFFu);
    EXPECT_EQ(Depth(), 4);
    m_sp += 4;
}

TEST_F(VMStackTest, DupCopiesWithTheirOwnReferences)
{
    RValue text = MakeStringValue("shared");
    RefString* record = text.pRefString;
    PushValue(Real(1));
    PushValue(text);
    PushValue(Real(3));
    // Bit 15 with offset 2: one copy of the third value from the top.
    Run(DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x8002));
    EXPECT_EQ(Depth(), 64);
    EXPECT_EQ(Top().val, 1);
    Run(DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x8002));
    EXPECT_EQ(StringOf(Top()), "shared");
    EXPECT_EQ(record->m_refCount.load(), 2);
    // The count form: the top two again, in the same order.
    Run(DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 1));
    EXPECT_EQ(Depth(), 112);
    EXPECT_EQ(record->m_refCount.load(), 3);
    const double order[] = {0, 1, 0, 1, 3, 0, 1};  // 0: the string
    for (double expected : order) {
        RValue v = PopValue();
        if (expected == 0)
            EXPECT_EQ(StringOf(v), "shared");
        else
            EXPECT_EQ(v.val, expected);
        FREE_RValue(&v);
    }
    EXPECT_EQ(Depth(), 0);

    // Strings are new references to the same record; ints plain bytes.
    m_sp = VMPush(m_sp, RefString::assign("again"));
    Run(DoDup, Word(eVMI_DUP, eVMT_String, 0, 0));
    EXPECT_EQ(VMRead<RefString*>(m_sp), VMRead<RefString*>(m_sp + 8));
    EXPECT_EQ(VMRead<RefString*>(m_sp)->m_refCount.load(), 2);
    PopNull(eVMT_String);
    PopNull(eVMT_String);
    PushInt(4);
    PushInt(5);
    Run(DoDup, Word(eVMI_DUP, eVMT_Int, 0, 1));
    EXPECT_EQ(VMRead<int32_t>(m_sp), 5);
    EXPECT_EQ(VMRead<int32_t>(m_sp + 4), 4);
    EXPECT_EQ(Depth(), 16);
    m_sp += 16;
    // A type above 6 pushes nothing.
    Run(DoDup, Word(eVMI_DUP, eVMT_Undefined, 0, 0));
    EXPECT_EQ(Depth(), 0);
}

TEST_F(VMStackTest, DupSwapAndReorder)
{
    for (double v : {1.0, 2.0, 3.0}) PushValue(Real(v));
    // Swap: the top one value goes beneath the next two.
    Run(DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x0112));
    EXPECT_EQ(Depth(), 48);
    EXPECT_EQ(PopNumber(), 2);
    EXPECT_EQ(PopNumber(), 1);
    EXPECT_EQ(PopNumber(), 3);

    // Reorder: the top variable (n = 16) and the 16 bytes beneath change
    // places (k = 4); then m = 2 pops 8 bytes.
    PushValue(Real(7));
    PushInt(1);
    PushInt(2);
    PushInt(3);
    PushInt(4);
    PushValue(Real(8));
    Run(DoPop, Word(eVMI_POP, eVMT_Short, eVMT_Variable, 0x0204));
    EXPECT_EQ(VMRead<int32_t>(m_sp), 2);
    EXPECT_EQ(VMRead<int32_t>(m_sp + 4), 1);
    m_sp += 8;
    EXPECT_EQ(PopNumber(), 8);
    EXPECT_EQ(PopNumber(), 7);

    // Unhandled swap types go to the engine error.
    PushInt(1);
    Run(DoDup, Word(eVMI_DUP, eVMT_Int, 0, 0x0111));
    EXPECT_EQ(Depth(), 4);
    m_sp += 4;
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Argument type 2 currently unhandled by DoDup swap mode"});
}

TEST_F(VMStackTest, CountsBeyondTheStackAreRefused)
{
    PushValue(Real(1));
    struct Case {
        VMHandler handler;
        uint32_t word;
    };
    const Case cases[] = {
        {DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x00FF)},           // 256 values, one pushed
        {DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x8003)},           // the fourth of one
        {DoDup, Word(eVMI_DUP, eVMT_Variable, 0, 0x0FFF)},           // swap of 15 and 15
        {DoPop, Word(eVMI_POP, eVMT_Short, eVMT_Variable, 0x0004)},  // the 16 bytes beneath are the record
        {DoPop, Word(eVMI_POP, eVMT_Short, eVMT_Variable, 0x7F00)},  // moves past the stack's start
        {DoPop, Word(eVMI_POP, eVMT_Long, eVMT_Int)},                // no such layout
    };
    for (const Case& c : cases) {
        uint8_t* before = m_sp;
        Run(c.handler, c.word);
        EXPECT_EQ(m_sp, before) << std::hex << c.word;
    }
    EXPECT_EQ(PopNumber(), 1);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>(6, "Pop :: Execution Error - Instruction malformed"));
}

// ---------------------------------------------------------------------------
// References

TEST_F(VMStackTest, StringPushedTwiceAndPoppedKeepsOneReferenceEach)
{
    RValue text = MakeStringValue("twice");
    RefString* record = text.pRefString;
    Variable_Global_SetVar(kLivesId, kNoIndex, &text);
    FREE_RValue(&text);
    Run(DoPushGlobal, Word(eVMI_PUSHGLB, eVMT_Variable, 0, 0, true), kLivesId);
    Run(DoPush, PushVarWord(-5), Ref(kLivesId));
    EXPECT_EQ(record->m_refCount.load(), 3);
    // One copy into a local, one discarded; the global keeps its own.
    Run(DoPopLocalVariable, 0x4555FFF9u, Ref(kTmpId));
    PopNull(eVMT_Variable);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(record->m_refCount.load(), 2);
    EXPECT_EQ(StringOf(*JS_SlotValue(m_locals, kTmp)), "twice");
    Run(DoPushLocal, Word(eVMI_PUSHLOC, eVMT_Variable, 0, 0, true), kTmpId);
    Run(DoPop, PopWord(-5, eVMT_Variable, eVMT_Variable), Ref(kLivesId));
    EXPECT_EQ(record->m_refCount.load(), 2);
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(VMStackTest, WordsRunLeavesTheLastVariableAsTheResult)
{
    End();
    vm_test::WordsRun run({
        Word(eVMI_PUSHI, eVMT_Short, 0, 6),
        Word(eVMI_POP, eVMT_Int, eVMT_Int, 0xFFFF, true), Ref(kScoreId),  // self.score = 6
        Word(eVMI_PUSH, eVMT_Variable, 0, 0xFFFF, true), Ref(kScoreId),
        Word(eVMI_DUP, eVMT_Variable, 0, 0),
        Word(eVMI_POPNULL, eVMT_Variable),
    });
    RValue result = run.Run(m_self, m_other);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 6);
    EXPECT_EQ(SlotNumber(m_self, kScore), 6);
    Begin(0, nullptr);
}

}  // namespace
