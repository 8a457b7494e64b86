#pragma once
// The locals object of a running function: a plain object whose slots are
// the function's local variables.

class QXObjectBase;

// A new locals object with count variable slots (unset by default), class
// name "Locals" and no scope link. The collector owns it like any object.
QXObjectBase* QXAllocLocalStackNew(int count);
