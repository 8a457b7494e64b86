#pragma once
// The locals object of a running function: a plain object whose slots are
// the function's local variables.

class QXObjectBase;

// A new locals object with count variable slots (unset by default), class
// name "Locals" and no scope link. The collector owns it like any object.
QXObjectBase* QXAllocLocalStackNew(int count);

// Takes a locals object whose run ended and that would be freed (the
// collector is off) as the one the next QXAllocLocalStackNew of its size
// gives out, emptied: true when kept, false when the caller frees it.
bool QXKeepLocals(QXObjectBase* locals);

// Makes a locals object read as a new one again: every value it holds is
// released and left unset, payload and flags zero, except an object value
// holding no object in the dense arguments slot (slot 0), which a run
// without an arguments object writes there. Its blocks and scope link stay.
void QXEmptyLocals(QXObjectBase* locals);
