#include "code/locals.h"

#include "object/object_base.h"
#include "value/rvalue.h"

QXObjectBase* QXAllocLocalStackNew(int count)
{
    QXObjectBase* locals =
        QXObjectBase::Alloc(static_cast<unsigned>(count > 0 ? count : 0), static_cast<int>(VALUE_UNSET), true);
    locals->m_className = "Locals";
    locals->m_pScopeLink = nullptr;
    return locals;
}
