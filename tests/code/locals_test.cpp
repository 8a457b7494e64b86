// The locals object of a running function.
#include <gtest/gtest.h>

#include "code/locals.h"
#include "object/object_base.h"

namespace {

TEST(LocalsAlloc, HasItsSlotsUnsetByDefaultAndNoScope)
{
    QXObjectBase* locals = QXAllocLocalStackNew(5);
    ASSERT_NE(locals, nullptr);
    EXPECT_EQ(locals->m_slotCount, 5u);
    EXPECT_EQ(locals->m_defaultKind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_pScopeLink, nullptr);
    QXObjectBase::Free(locals);

    // A negative count is no slots at all.
    QXObjectBase* none = QXAllocLocalStackNew(-3);
    EXPECT_EQ(none->m_slotCount, 0u);
    QXObjectBase::Free(none);
    QXObjectBase::FreeAll();
}

}  // namespace
