// The handled-instance list: appending without duplicates, emptying it,
// moving it into a with-block's array, and collecting the instances of an
// object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/handled_list.h"
#include "value/array_class.h"
#include "value/console.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"
#include "recording_console.h"

namespace {

// Owns the instances a test makes and undoes the global state they are entered in: the handled
// list, the two change arrays and the object table.
class HandledListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The list is threaded through a link inside each instance and the arrays hold plain
        // pointers, so all three are emptied before the instances are destroyed. The objects go
        // last, once no instance refers to them.
        ClearHandledContainer();
        g_InstanceChangeArray.setLength(0);
        g_InstanceActivateDeactive.setLength(0);
        m_instances.clear();
        FINALIZE_Object_Main();
    }

    CInstance* Make(int object = -1)
    {
        // The size is read before the new entry is added, so ids run 100000, 100001 and so on.
        // Each instance is allocated on its own, so the pointer returned stays valid when the
        // vector grows.
        m_instances.push_back(std::make_unique<CInstance>(0, 0, 100000 + static_cast<int>(m_instances.size()), object,
                                                          object >= 0));
        return m_instances.back().get();
    }

    // The list's instances, first to last.
    static std::vector<CInstance*> Listed()
    {
        std::vector<CInstance*> listed;
        // The count has to be taken first, because IterateInstances empties the list; calling
        // Listed therefore uses the list up. The extra entry keeps the array from having no
        // elements when the list is empty.
        std::vector<QXObjectBase*> array(static_cast<size_t>(CountInstances()) + 1, nullptr);
        QXObjectBase* self = nullptr;
        QXObjectBase** end = IterateInstances(array.data(), &self);
        // Entry 0 is the null entry and the last instance arrives in self, not in the array. For
        // b, c, a the array holds null, b, c and self is a. For an empty list end equals the
        // array's start, so the loop does not run.
        for (QXObjectBase** p = array.data() + 1; p < end; ++p) listed.push_back(static_cast<CInstance*>(*p));
        if (self != nullptr) listed.push_back(static_cast<CInstance*>(self));
        return listed;
    }

    // An instance outside the list has a link that points to itself both ways and has no owner.
    static bool Detached(const CInstance* instance)
    {
        const CInstanceLink& link = instance->i_withlink;
        return link.m_pNext == &link && link.m_pPrev == &link && link.m_pOwner == nullptr;
    }

    std::vector<std::unique_ptr<CInstance>> m_instances;
};

TEST_F(HandledListTest, AppendingTwiceKeepsOneEntryAtTheEnd)
{
    CInstance* a = Make();
    CInstance* b = Make();
    CInstance* c = Make();
    EXPECT_EQ(CountInstances(), 0);
    // InstanceHandled both asks and appends: false means the instance was new, true that it was
    // already listed and has now moved to the end. Handling a again turns a, b, c into b, c, a.
    EXPECT_FALSE(InstanceHandled(a));
    EXPECT_FALSE(InstanceHandled(b));
    HandleInstance(c);
    EXPECT_TRUE(InstanceHandled(a));
    EXPECT_TRUE(InstanceHandled(a));  // already last: stays last
    EXPECT_EQ(CountInstances(), 3);
    EXPECT_EQ(Listed(), (std::vector<CInstance*>{b, c, a}));
}

TEST_F(HandledListTest, IteratingOneInstanceWritesOnlyTheNullEntry)
{
    CInstance* only = Make();
    HandleInstance(only);
    // The entries start as a non-null address, which is never followed, so the null found in entry
    // 0 must have been written by the call.
    QXObjectBase* array[2] = {reinterpret_cast<QXObjectBase*>(&array), reinterpret_cast<QXObjectBase*>(&array)};
    QXObjectBase* self = nullptr;
    QXObjectBase** end = IterateInstances(array, &self);
    EXPECT_EQ(end, array + 1);
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(self, only);
    EXPECT_TRUE(Detached(only));
    EXPECT_EQ(CountInstances(), 0);
}

TEST_F(HandledListTest, IteratingAnEmptyListLeavesArrayAndSelfAlone)
{
    QXObjectBase* array[1] = {nullptr};
    // Self starts non-null so that a call that cleared it for an empty list would be noticed.
    QXObjectBase* self = reinterpret_cast<QXObjectBase*>(&array);
    EXPECT_EQ(IterateInstances(array, &self), array);
    EXPECT_EQ(self, reinterpret_cast<QXObjectBase*>(&array));
}

TEST_F(HandledListTest, IteratingWritesTheInstancesBeforeTheLastAndEmptiesTheList)
{
    CInstance* a = Make();
    CInstance* b = Make();
    CInstance* c = Make();
    for (CInstance* instance : {a, b, c}) HandleInstance(instance);
    // Three entries are enough for three instances: the null entry, a and b. The last instance, c,
    // is handed over through self.
    QXObjectBase* array[3] = {};
    QXObjectBase* self = nullptr;
    EXPECT_EQ(IterateInstances(array, &self), array + 3);
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(array[1], a);
    EXPECT_EQ(array[2], b);
    EXPECT_EQ(self, c);
    EXPECT_TRUE(Detached(a) && Detached(b) && Detached(c));
    // The list is usable again at once.
    EXPECT_FALSE(InstanceHandled(b));
    EXPECT_EQ(CountInstances(), 1);
}

TEST_F(HandledListTest, ClearingLetsEveryInstanceGo)
{
    CInstance* a = Make();
    CInstance* b = Make();
    CInstance* c = Make();
    for (CInstance* instance : {a, b, c}) HandleInstance(instance);
    ClearHandledContainer();
    EXPECT_EQ(CountInstances(), 0);
    EXPECT_TRUE(Detached(a) && Detached(b) && Detached(c));
    // The middle one is a fresh entry, not one still tied to its old
    // neighbours.
    EXPECT_FALSE(InstanceHandled(b));
    HandleInstance(a);
    EXPECT_EQ(Listed(), (std::vector<CInstance*>{b, a}));
}

TEST_F(HandledListTest, ActiveInstancesOfAnObjectAndItsDescendants)
{
    Object_Create(0, "obj_enemy", -1);
    Object_Create(1, "obj_archer", 0);
    CInstance* enemy = Make(0);
    CInstance* archer = Make(1);
    CInstance* marked = Make(0);
    CInstance* asleep = Make(1);
    // Marked and deactivated instances are passed over. There is one of each, the first of the
    // parent object and the second of the child, beside a plain instance of both.
    marked->i_marked = true;
    asleep->i_deactivated = true;

    AddActiveInstances(Object_Data(0));
    AddActiveInstances(Object_Data(0));  // met again: counted once
    EXPECT_EQ(Listed(), (std::vector<CInstance*>{enemy, archer}));
    AddActiveInstances(Object_Data(1));
    // Listed emptied the list above, so only what the call for object 1 added is left, and the
    // parent's instance is not part of it.
    EXPECT_EQ(Listed(), std::vector<CInstance*>{archer});
}

TEST_F(HandledListTest, ChangingAndDeactivatingInstancesOfTheObject)
{
    Object_Create(0, "obj_enemy", -1);
    Object_Create(1, "obj_archer", 0);
    CInstance* changing = Make(0);
    CInstance* other = Make(1);
    CInstance* marked = Make(0);
    marked->i_marked = true;
    // The instance of the child object comes first and a marked one second, so both have to be
    // passed over to reach the third.
    g_InstanceChangeArray.setLength(3);
    g_InstanceChangeArray[0] = other;
    g_InstanceChangeArray[1] = marked;
    g_InstanceChangeArray[2] = changing;
    g_InstanceActivateDeactive.setLength(2);
    g_InstanceActivateDeactive[0] = other;
    g_InstanceActivateDeactive[1] = changing;

    AddChangingInstances(Object_Data(0));
    // Unlike AddActiveInstances, this does not take in descendants: the instance of object 1 is
    // left out when object 0 is asked for.
    EXPECT_EQ(Listed(), std::vector<CInstance*>{changing});
    // The same instance stands in both arrays and is collected from each in turn, yet it is listed
    // once. The instance of the parent object is not collected for object 1.
    AddDeactivatingInstances(Object_Data(1));
    AddChangingInstances(Object_Data(1));
    EXPECT_EQ(Listed(), std::vector<CInstance*>{other});
}

// Records the debug console's lines.
class DebugLines : public test_support::RecordingConsole {
    // The recorder is the base class, so it is built before this route and destroyed after it, and
    // the route never refers to a recorder that is gone.
    test_support::ConsoleRoute m_route{dbg_csol, *this};
};

TEST_F(HandledListTest, CheckInstancesReportsTheCount)
{
    HandleInstance(Make());
    HandleInstance(Make());
    DebugLines debug;
    // Two instances are listed, so 2 agrees and 3 does not. The number printed is the one passed
    // in, not the real count.
    CheckInstances(2);
    CheckInstances(3);
    EXPECT_EQ(debug.lines, (std::vector<std::string>{"CheckInstances 2 is okay\n", "CheckInstances 3 is bad!!\n"}));
}

}  // namespace
