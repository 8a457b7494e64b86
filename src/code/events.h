#pragma once
// Events: the code an object attaches to an (event type, event number)
// pair, the search for the event that handles a pair on an object (through
// the object's parents, and for collisions through the other object's
// parents), the entry points that run events on instances, the event
// context that error reports read, and the texts that name events.
#include <cstdint>

class CCode;
class CInstance;
// An event record in the game data: its second 32-bit word is the offset
// of the event's first action record.
struct QXEvent;

// Event types.
enum : int {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,  // number: the other object's index
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,  // also the asynchronous events, numbers 60 to 75
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEAN_UP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRE_CREATE = 14,
    EVENT_TIMELINE = 100000,  // a timeline moment, in the event context
    EVENT_SHADER = -1,        // a shader compilation, in error reports
};

// Other-event numbers of the user events: user event n is number 10 + n.
constexpr int EVENT_OTHER_USER0 = 10;

// More nested event runs than this are refused.
constexpr int kMaxEventDepth = 32;

class CEvent {
public:
    // No code, not defined.
    CEvent();
    // Deletes the code object the event made.
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Deletes an event (nothing for null).
    static void Free(CEvent* event);

    void Clear() {}
    bool Compile() { return true; }

    // Builds the event from its record in the game data (an object's event
    // or a timeline moment) when the game runs compiled code or byte code:
    // the code index is the ninth word of the event's first action record.
    // data is the start of the game data, as the loaders pass it; offsets
    // are taken from g_pWADBaseAddress, which is the same address. A record
    // that does not lie inside the game data is reported as a fatal load
    // error and gives false.
    bool LoadFromChunk(QXEvent* record, unsigned char* data);

    // Runs the event's code for self and other with the relative switch
    // cleared (and restored afterwards); Code_Execute's answer.
    bool Execute(CInstance* self, CInstance* other);

    CCode* m_code;         // owned; null when none was made
    const char* m_pName;   // the event is defined only while this is set
};

// The event context, set while an event runs and restored afterwards: the
// object whose event table held the running event (an ancestor of the
// instance's object for an inherited event; the timeline for a moment),
// the event type (EVENT_TIMELINE for a moment), the event number (the
// moment's step) and the action index, which stays 0.
extern int Current_Object;
extern int Current_Event_Type;
extern int Current_Event_Number;
extern int Current_Action_Index;

// The event that handles (type, number) for object, or null. owner becomes
// the object whose table held it.
CEvent* Find_Event(int object, int type, int number, int& owner);

// Runs the event (type, number) of object for self and other. Clean-up
// events are skipped after a code error; while a room change is pending
// only create, destroy, alarm, other and pre-create events run, and only
// for a persistent instance or in a persistent room. At most 32 event runs
// nest (counting both entry points); a deeper one is refused with a fatal
// error report.
void Perform_Event_Object(CInstance* self, CInstance* other, int object, int type, int number);
// The same without the gate, for the asynchronous and network events.
void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int object, int type, int number);
// Perform_Event_Object for self's own object; nothing for a null self.
void Perform_Event(CInstance* self, CInstance* other, int type, int number);
// Runs the event on every active instance of the current room that is
// neither marked nor deactivated, each as its own self and other. Nothing
// while a room change is pending or without a room.
void Perform_Event_All(int type, int number);
// Runs moment `moment` (a position in the moment list) of a timeline for
// self and other, as event EVENT_TIMELINE with the moment's step as number.
// Nothing while a room change is pending.
void Perform_Event_TimeLine(CInstance* self, CInstance* other, int timeline, int moment);

// The timeline table's side of Perform_Event_TimeLine: the entry of a
// moment (a CEvent*, or script index * 2 + 1 for a script moment) and its
// step; false when the timeline or the moment does not exist. Until the
// timeline table defines it, no timeline exists.
bool TimeLine_GetMoment(int timeline, int moment, intptr_t* entry, int* step);

// Event names. Formatted texts share one static buffer, which the next call
// of either function overwrites.
const char* Get_Event_Name(int type, int number);
const char* Get_Event_Name_Short(int type, int number);
// "Begin" (1), "End" (2) or "".
const char* StepToStr(int number);
// Key, mouse, other-event and asynchronous-event texts; "<unknown>" for a
// number without one. Formatted key texts share one static buffer.
const char* KeyToStr(int key);
const char* MouseToStr(int number);
const char* OtherToStr(int number);
const char* WebToStr(int number);

// The module's finaliser. The event module keeps no table of its own (the
// action library's code table is never filled), so there is nothing to free.
void FINALIZE_Event_Action();
