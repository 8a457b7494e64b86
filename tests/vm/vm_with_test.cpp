// With-blocks: the instances a target visits and their order, self and
// other inside and after a block, the leaving form, and the with-iterators
// of compiled game code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/handled_list.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "code/with_iterator.h"
#include "room/room.h"
#include "value/array_class.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"
#include "vm_run.h"

namespace {

using vm_test::Word;

// The block's words: DoPushEnv at byte 0 leads to DoPopEnv at byte 12,
// which leads back to the body at byte 4.
constexpr int32_t kBody = 4;
constexpr int32_t kEnd = 12;
const uint32_t kPushEnv = Word(eVMI_PUSHENV) | 3u;              // +3 words
const uint32_t kPushEnvObject = kPushEnv | (1u << 23);         // the target is an object value
const uint32_t kPopEnv = Word(eVMI_POPENV) | (0x7FFFFFu & -2u);  // -2 words
const uint32_t kLeave = (Word(eVMI_POPENV) & ~0x00FF0000u) | 0x00F00000u;

// What a with-block did.
struct Visits {
    std::vector<QXObjectBase*> selves;
    std::vector<QXObjectBase*> others;
    QXObjectBase* selfAfter = nullptr;
    QXObjectBase* otherAfter = nullptr;
    bool balanced = false;  // the stack pointer came back to where it was
    int64_t blocksLeft = 0;  // memory-manager blocks the block left behind
};

class VMWith : public ::testing::Test {
protected:
    void SetUp() override
    {
        aborterror = false;
        m_buffer.convertBuffer();
        Object_Create(0, "obj_enemy", -1);
        Object_Create(1, "obj_archer", 0);
        Object_Create(2, "obj_wall", -1);
        m_self = Make(-1, false);
        m_other = Make(-1, false);
    }
    void TearDown() override
    {
        m_room.m_Active = CInstanceList{};
        if (Run_Room == &m_room) Run_Room = nullptr;
        ClearHandledContainer();
        g_InstanceChangeArray.setLength(0);
        g_InstanceActivateDeactive.setLength(0);
        for (auto& instance : m_instances) CInstance::ms_ID2Instance.Delete(static_cast<uint32_t>(instance->i_id), eDelete_Leave);
        m_instances.clear();
        FINALIZE_Object_Main();
        aborterror = false;
    }

    // An instance of an object (-1: none), known by its id, in the room.
    CInstance* Make(int object, bool inRoom = true)
    {
        const int id = 100000 + static_cast<int>(m_instances.size());
        m_instances.push_back(std::make_unique<CInstance>(0, 0, id, object, object >= 0));
        CInstance* instance = m_instances.back().get();
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(id), instance);
        if (inRoom) m_room.m_Active.Append(instance);
        return instance;
    }

    // Runs a block over a target (an int, or an object value with
    // objectValue) with hook called at every visit; stops after stopAfter
    // visits through the leaving form when it is not negative.
    Visits Run(const RValue& target, bool objectValue, int stopAfter = -1,
               void (*hook)(VMWith*, int visit) = nullptr)
    {
        Visits visits;
        const int64_t blocks = MemoryManager::LiveBlocks();
        VMCodeRef ref;
        ref.m_pBuffer = &m_buffer;
        VMExec frame;
        uint8_t* const top = VMExec_Begin(&frame, ref, m_self, m_other, nullptr, true, 0, nullptr);
        uint8_t* sp = top;
        if (objectValue)
            sp = VMPush(sp, target);
        else
            sp = VMPush(sp, static_cast<int32_t>(target.val));
        uint8_t* const staged = sp;
        frame.m_currentInstruction = 0;
        frame.m_pc = 4;
        sp = DoPushEnv(objectValue ? kPushEnvObject : kPushEnv, sp, nullptr, &frame);
        if (sp == staged + (objectValue ? 16 : 4)) {
            // No record: the target was refused.
        } else {
            while (frame.m_pc == kBody && visits.selves.size() < 50) {
                visits.selves.push_back(frame.m_pSelf);
                visits.others.push_back(frame.m_pOther);
                if (hook != nullptr) hook(this, static_cast<int>(visits.selves.size()));
                frame.m_currentInstruction = kEnd;
                frame.m_pc = kEnd + 4;
                if (stopAfter >= 0 && static_cast<int>(visits.selves.size()) == stopAfter) {
                    sp = DoPopEnv(kLeave, sp, nullptr, &frame);
                    break;
                }
                sp = DoPopEnv(kPopEnv, sp, nullptr, &frame);
            }
            if (frame.m_pc == kEnd) {  // jumped to the end: the empty block ends there
                frame.m_currentInstruction = kEnd;
                frame.m_pc = kEnd + 4;
                sp = DoPopEnv(kPopEnv, sp, nullptr, &frame);
            }
        }
        visits.balanced = sp == top;
        visits.selfAfter = frame.m_pSelf;
        visits.otherAfter = frame.m_pOther;
        VMExec_End(&frame);
        visits.blocksLeft = MemoryManager::LiveBlocks() - blocks;
        return visits;
    }

    Visits RunTarget(int target, int stopAfter = -1, void (*hook)(VMWith*, int) = nullptr)
    {
        RValue t{};
        t.val = target;
        return Run(t, false, stopAfter, hook);
    }

    static std::vector<QXObjectBase*> List(std::initializer_list<CInstance*> instances)
    {
        return {instances.begin(), instances.end()};
    }

    uint32_t m_words[4] = {kPushEnv, Word(eVMI_B), Word(eVMI_B), kPopEnv};
    VMBuffer m_buffer{reinterpret_cast<uint8_t*>(m_words), 16, 0, 0};
    std::vector<std::unique_ptr<CInstance>> m_instances;
    CRoom m_room;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
    vm_test::VMErrorsRecorded m_errors;
};

TEST_F(VMWith, ObjectInstancesInTheirVisitingOrder)
{
    std::vector<CInstance*> enemies;
    for (int count = 0; count <= 4; ++count) {
        SCOPED_TRACE(count);
        if (count > 0) enemies.push_back(Make(count == 3 ? 1 : 0));  // a descendant counts too
        Visits v = RunTarget(0);
        std::vector<QXObjectBase*> expected;
        if (count <= 2) {
            expected.assign(enemies.begin(), enemies.end());  // the first found, then the second
        } else {
            expected.assign(enemies.rbegin(), enemies.rend());  // the last collected first
        }
        EXPECT_EQ(v.selves, expected);
        for (QXObjectBase* other : v.others) EXPECT_EQ(other, m_self);
        EXPECT_EQ(v.selfAfter, m_self);
        EXPECT_EQ(v.otherAfter, m_other);
        EXPECT_TRUE(v.balanced);
        EXPECT_EQ(v.blocksLeft, 0);
    }
    EXPECT_EQ(CountInstances(), 0);
}

TEST_F(VMWith, SpecialTargetsAndInstanceIds)
{
    CInstance* a = Make(0);
    CInstance* b = Make(2);
    CInstance* c = Make(2);
    CInstance* asleep = Make(0);
    asleep->i_deactivated = 1;
    CInstance* gone = Make(0);
    gone->i_marked = 1;
    Run_Room = &m_room;
    struct Case {
        int target;
        std::vector<QXObjectBase*> selves;
        std::vector<QXObjectBase*> others;
    };
    const Case cases[] = {
        {-1, List({m_self}), List({m_self})},
        {-6, List({m_self}), List({m_self})},
        {-2, List({m_other}), List({m_self})},  // self and other change places
        {-3, List({c, b, a}), List({m_self, m_self, m_self})},  // the room's live instances
        {-4, {}, {}},
        {-8, {}, {}},
        {a->i_id, List({a}), List({m_self})},
        {asleep->i_id, {}, {}},
        {gone->i_id, {}, {}},
        {99999, {}, {}},  // no such object
        {123456, {}, {}},  // no such instance
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.target);
        Visits v = RunTarget(t.target);
        EXPECT_EQ(v.selves, t.selves);
        EXPECT_EQ(v.others, t.others);
        EXPECT_EQ(v.selfAfter, m_self);
        EXPECT_EQ(v.otherAfter, m_other);
        EXPECT_TRUE(v.balanced);
    }
    EXPECT_TRUE(m_errors.lines.empty());
}

TEST_F(VMWith, GlobalLocalAndNonObjectValuesAreReported)
{
    struct Case {
        RValue target;
        bool objectValue;
        const char* message;
    };
    RValue minus5{}, minus7{};
    minus5.val = -5;
    minus7.val = -7;
    const Case cases[] = {
        {minus5, false, "Cannot use global in with statement"},
        {minus7, false, "Cannot use local in with statement"},
        {MakeRealValue(3), true, "FOo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_errors.lines.clear();
        aborterror = false;
        Visits v = Run(c.target, c.objectValue);
        EXPECT_TRUE(v.selves.empty());
        EXPECT_TRUE(v.balanced);  // the target went, no record came
        EXPECT_EQ(test_support::ErrorMessages(m_errors.lines), std::vector<std::string>{c.message});
    }
}

TEST_F(VMWith, ObjectValueRunsOnceWithThatObject)
{
    CInstance* a = Make(0);
    RValue value{};
    value.pObj = a;
    value.kind = VALUE_OBJECT;
    Visits v = Run(value, true);
    EXPECT_EQ(v.selves, List({a}));
    EXPECT_EQ(v.others, List({m_self}));
    EXPECT_EQ(v.selfAfter, m_self);
    EXPECT_EQ(v.otherAfter, m_other);
    EXPECT_TRUE(v.balanced);
}

TEST_F(VMWith, InstanceBeingChangedRunsOnce)
{
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CInstance* changing = Make(2);
    changing->i_objindex = 0;  // being changed to obj_enemy
    g_InstanceChangeArray.setLength(2);
    g_InstanceChangeArray[0] = a;  // also in the object's own list
    g_InstanceChangeArray[1] = changing;
    g_InstanceActivateDeactive.setLength(1);
    g_InstanceActivateDeactive[0] = b;
    Visits v = RunTarget(0);
    // Collected: a and b from the object's list; a again from the change
    // array (it moves to the end), then changing; b again from the
    // activation array: a, changing, b, visited from the last collected.
    EXPECT_EQ(v.selves, List({b, changing, a}));
    EXPECT_TRUE(v.balanced);
    changing->i_objindex = 2;
}

TEST_F(VMWith, LeavingABlockOfManyFreesItsArray)
{
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CInstance* c = Make(0);
    for (int stopAfter : {1, 2}) {
        SCOPED_TRACE(stopAfter);
        Visits v = RunTarget(0, stopAfter);
        const std::vector<QXObjectBase*> all = List({c, b, a});
        EXPECT_EQ(v.selves, std::vector<QXObjectBase*>(all.begin(), all.begin() + stopAfter));
        EXPECT_EQ(v.selfAfter, m_self);
        EXPECT_EQ(v.otherAfter, m_other);
        EXPECT_TRUE(v.balanced);
        EXPECT_EQ(v.blocksLeft, 0);  // the instance array went
    }
    // The pair form and the single form leave the same way.
    c->i_marked = 1;
    for (int target : {a->i_id, 0}) {
        SCOPED_TRACE(target);
        Visits v = RunTarget(target, 1);
        EXPECT_TRUE(v.balanced);
        EXPECT_EQ(v.selfAfter, m_self);
    }
}

TEST_F(VMWith, InstanceDestroyedInsideTheBlockLetsTheOthersRun)
{
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CInstance* c = Make(0);
    // Every visited instance destroys itself, as instance_destroy marks it.
    Visits v = RunTarget(0, -1, [](VMWith*, int) { static_cast<CInstance*>(g_pCurrentExec->m_pSelf)->i_marked = 1; });
    EXPECT_EQ(v.selves, List({c, b, a}));
    EXPECT_TRUE(v.balanced);
    EXPECT_TRUE(a->i_marked && b->i_marked && c->i_marked);
    // Destroyed, they are no longer found.
    EXPECT_TRUE(RunTarget(0).selves.empty());
}

// ---------------------------------------------------------------------------
// Compiled code's with-iterators

struct IteratorRun {
    int answer = 0;
    std::vector<QXObjectBase*> selves;
    std::vector<QXObjectBase*> others;
    QXObjectBase* selfAfter = nullptr;
    QXObjectBase* otherAfter = nullptr;
    int64_t blocksLeft = 0;
};

IteratorRun RunIterator(int target, QXObjectBase* self, QXObjectBase* other)
{
    IteratorRun run;
    const int64_t blocks = MemoryManager::LiveBlocks();
    SWithIterator iterator;
    run.answer = QXZVL_NewWithIterator(&iterator, &self, &other, target);
    if (run.answer > 0) {
        do {
            run.selves.push_back(self);
            run.others.push_back(other);
        } while (QXZVL_WithIteratorNext(&iterator, &self, &other) && run.selves.size() < 50);
    }
    QXZVL_DeleteWithIterator(&iterator, &self, &other);
    run.selfAfter = self;
    run.otherAfter = other;
    run.blocksLeft = MemoryManager::LiveBlocks() - blocks;
    return run;
}

TEST_F(VMWith, CompiledIteratorsVisitFromTheLastCollected)
{
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CInstance* c = Make(2);
    CInstance* asleep = Make(2);
    asleep->i_deactivated = 1;
    Run_Room = &m_room;
    struct Case {
        int target;
        int answer;
        std::vector<QXObjectBase*> selves;
        std::vector<QXObjectBase*> others;
    };
    const Case cases[] = {
        {0, 2, List({b, a}), List({m_self, m_self})},  // the second found first
        {2, 1, List({c}), List({m_self})},
        {-3, 3, List({c, b, a}), List({m_self, m_self, m_self})},
        {a->i_id, 1, List({a}), List({m_self})},
        {asleep->i_id, 0, {}, {}},
        {-1, 1, List({m_self}), List({m_self})},
        {-2, 1, List({m_other}), List({m_self})},
        {-4, -1, {}, {}},
        {-5, -1, {}, {}},
        {-7, -1, {}, {}},
        {-8, 0, {}, {}},
        {77, 0, {}, {}},  // no such object
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.target);
        IteratorRun run = RunIterator(t.target, m_self, m_other);
        EXPECT_EQ(run.answer, t.answer);
        EXPECT_EQ(run.selves, t.selves);
        EXPECT_EQ(run.others, t.others);
        EXPECT_EQ(run.selfAfter, m_self);
        EXPECT_EQ(run.otherAfter, m_other);
        EXPECT_EQ(run.blocksLeft, 0);
    }
    EXPECT_EQ(CountInstances(), 0);
}

}  // namespace
