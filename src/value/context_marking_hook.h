#pragma once
// The hook the object runtime's incremental collector sets while it marks.
// An object pushed as the context of value copies is about to receive
// values, arrays among them, which pass no barrier of their own: the
// collector looks at the object again before marking ends. Null outside
// marking. Main thread only.
class QXObjectBase;

extern void (*g_pfnContextPushedWhileMarking)(QXObjectBase* obj);
