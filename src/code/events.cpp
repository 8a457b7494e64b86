/*
 * Finds the event that handles a type and number for an object, runs its code, and turns event
 * types and numbers into readable texts. Perform_Event and Perform_Event_All pass through the gate
 * in Perform_Event_Object to RunEvent, which searches with Find_Event and hands the result to
 * CEvent::Execute; Perform_Event_Object_ASync enters at RunEvent directly. Timeline moments take
 * their own path, with no search and no depth count. Both paths set the event context globals for
 * the length of the run and put the old values back, so nested events leave their caller's context
 * intact. The naming functions format into static buffers, so a returned text has to be used or
 * copied before the next call.
 */
#include "code/events.h"

#include <cstdio>
#include <cstring>

#include "code/code.h"
#include "code/error.h"
#include "code/script.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "value/console.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

// Zero in all of these reads as the create event of object 0, so the values alone don't tell
// whether an event is running.
int Current_Object = 0;
int Current_Event_Type = 0;
int Current_Event_Number = 0;
int Current_Action_Index = 0;


namespace {

const char kRecursionMessage[] =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";

// Nested event runs in progress, shared by both entry points.
int s_eventDepth = 0;

// Each run keeps its saved copy in a local variable, so the call stack holds one copy per nested
// event and they are restored in reverse order. Current_Action_Index is left out because nothing
// here changes it.
struct EventContext {
    int object;
    int type;
    int number;

    static EventContext Save() { return {Current_Object, Current_Event_Type, Current_Event_Number}; }
    void Restore() const
    {
        Current_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
};

// The object's own chain: the object, then its parent, grandparent ...
// A chain that loops (bad game data) is cut after as many steps as there
// are objects.
CEvent* FindInChain(int object, int type, int number, int& owner)
{
    // owner is written even when the search fails: it then names the last object reached, so it
    // means something only together with a non-null result.
    owner = object;
    CObjectZV* current = Object_Data(object);
    // A chain without a loop visits an object at most once, so m_Count steps are enough for it.
    // With 3 objects and a loop 0, 1, 0, the search looks at 0, 1, 0 and stops.
    for (int steps = g_ObjectHash != nullptr ? g_ObjectHash->m_Count : 0; current != nullptr && steps > 0; --steps) {
        if (CEvent* event = current->GetEventDirect(type, number)) return event;
        int parent = current->m_parentIndex;
        if (parent < 0) return nullptr;
        current = Object_Data(parent);
        if (current == nullptr) return nullptr;
        // Moves on only once the parent is known to exist, so owner never names a missing object.
        owner = parent;
    }
    return nullptr;
}

// Steps 2 to 4 of running an event: find it, then run it within the depth
// limit with the event context set.
void RunEvent(CInstance* self, CInstance* other, int object, int type, int number)
{
    int owner = object;
    // The search comes before the depth count, so an event without a handler costs no depth and
    // can't trigger the recursion error.
    CEvent* event = Find_Event(object, type, number, owner);
    if (event == nullptr) return;

    // depth is the count before this run: 0 to 31 go ahead, and a run that finds 32 already in
    // progress is refused.
    int depth = s_eventDepth++;
    if (depth >= kMaxEventDepth) {
        Error_Show_Action(kRecursionMessage, true);
    } else {
        EventContext saved = EventContext::Save();
        // The context gets the object whose table held the event, not the instance's own object.
        // If object 5 inherits the event from object 3, error reports name 3.
        Current_Object = owner;
        Current_Event_Type = type;
        Current_Event_Number = number;
        event->Execute(self, other);
        saved.Restore();
    }
    // Reached after a refused run as well, so the count stays balanced when the error report
    // returns.
    --s_eventDepth;
}

// The game data's 32-bit word at offset, when it lies inside the data.
bool GameDataWord(uint64_t offset, uint32_t* value)
{
    // The offset is compared with the length first, so the subtraction can't go below zero. With
    // 100 bytes of data, offset 96 is accepted and 97 refused. On failure value is left untouched.
    if (g_pWADBaseAddress == nullptr || offset > g_WADLength || g_WADLength - offset < 4) return false;
    // Copied bytewise because the offset need not be aligned for a 32-bit read.
    std::memcpy(value, g_pWADBaseAddress + offset, sizeof *value);
    return true;
}

char s_eventName[512];
// Separate from s_eventName because the event texts are formatted with KeyToStr's result as an
// argument; in one shared buffer, snprintf would read from the memory it is writing.
char s_keyName[64];

}  // namespace

// ---------------------------------------------------------------------------
// CEvent

CEvent::CEvent() : m_code(nullptr), m_pName(nullptr) {}

CEvent::~CEvent()
{
    delete m_code;
}

void CEvent::Free(CEvent* event)
{
    delete event;
}

bool CEvent::LoadFromChunk(QXEvent* record, unsigned char* /*data*/)
{
    // Success without loading anything: m_pName stays as it was, so a new event remains undefined.
    if (!g_fQXC && !g_fCompiledToVM) return true;

    // The record's offset inside the game data, then the first action
    // record it names and that record's ninth word, the code index.
    auto at = reinterpret_cast<uintptr_t>(record);
    // The record is handled as an offset and never dereferenced, so a bad pointer is caught by the
    // range check instead of being read.
    auto base = reinterpret_cast<uintptr_t>(g_pWADBaseAddress);
    uint32_t action = 0;
    uint32_t codeIndex = 0;
    // The order matters: at < base is ruled out before the unsigned subtraction, which would wrap.
    // For a record at offset 1000, the word at 1004 gives the action's offset; if that is 2000,
    // the code index is read at 2032, eight words further on. The 64-bit sum keeps an action
    // offset near the 32-bit limit from wrapping round to a small, valid-looking one.
    if (record == nullptr || at < base || !GameDataWord(at - base + 4, &action) ||
        !GameDataWord(static_cast<uint64_t>(action) + 32, &codeIndex)) {
        QXError("Error on load\nAn event record lies outside the game data\n");
        // Reached when QXError comes back, as it does with g_fSuppressErrors set. The event hasn't
        // been changed at this point.
        return false;
    }

    m_pName = "";
    // Loading into an event that already has code replaces that code instead of leaking it.
    delete m_code;
    m_code = new CCode(static_cast<int32_t>(codeIndex), false);  // owned by the event
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    // Kept in a local so that an event run from inside this one restores the value its own caller
    // had.
    bool relative = Argument_Relative;
    Argument_Relative = false;
    RValue scratch;
    scratch.val = 0.0;
    scratch.flags = 0;
    scratch.kind = VALUE_REAL;
    bool ran = Code_Execute(self, other, m_code, &scratch, 1);
    // The code may have left a value in scratch that needs releasing; the result itself is not
    // used.
    FREE_RValue(&scratch);
    Argument_Relative = relative;
    return ran;
}

// ---------------------------------------------------------------------------
// Finding and running events

CEvent* Find_Event(int object, int type, int number, int& owner)
{
    // The number as given is tried through the object's whole parent chain before any ancestor of
    // the other object is considered.
    if (CEvent* event = FindInChain(object, type, number, owner)) return event;
    if (type != EVENT_COLLISION) return nullptr;

    // A collision event for an ancestor of the other object answers for
    // the other object too, the nearest ancestor first.
    CObjectZV* otherObject = Object_Data(number);
    if (otherObject == nullptr) return nullptr;
    int ancestor = otherObject->m_parentIndex;
    for (int steps = g_ObjectHash->m_Count; ancestor >= 0 && steps > 0; --steps) {
        CObjectZV* ancestorObject = Object_Data(ancestor);
        if (ancestorObject == nullptr) break;
        // The object's full chain is searched for each ancestor in turn, so nearness on the other
        // object's side counts first. If the other object's parent is P and its grandparent G, a
        // handler for P inherited by object wins over object's own handler for G. RunEvent still
        // puts the original number in the context, not the ancestor's.
        if (CEvent* event = FindInChain(object, EVENT_COLLISION, ancestor, owner)) return event;
        ancestor = ancestorObject->m_parentIndex;
    }
    return nullptr;
}

void Perform_Event_Object(CInstance* self, CInstance* other, int object, int type, int number)
{
    // Clean-up is settled in this branch, so a pending room change doesn't hold it back.
    if (type == EVENT_CLEAN_UP) {
        if (Code_Error_Occured) return;
    } else if (New_Room != -1) {
        bool persistent = (self != nullptr && self->i_persistent) || (Run_Room != nullptr && Run_Room->m_Persistent);
        bool letThrough = type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM ||
                          type == EVENT_OTHER || type == EVENT_PRE_CREATE;
        // Both conditions must hold: a step event is dropped even for a persistent instance, and a
        // destroy event is dropped for an ordinary instance in an ordinary room.
        if (!persistent || !letThrough) return;
    }
    RunEvent(self, other, object, type, number);
}

void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int object, int type, int number)
{
    // The depth limit in RunEvent still applies here.
    RunEvent(self, other, object, type, number);
}

void Perform_Event(CInstance* self, CInstance* other, int type, int number)
{
    if (self == nullptr) return;
    Perform_Event_Object(self, other, self->i_objindex, type, number);
}

void Perform_Event_All(int type, int number)
{
    // Checked once for the whole walk. If an event asks for a room change midway, the walk goes on
    // and Perform_Event_Object's gate decides for the remaining instances.
    if (New_Room != -1 || Run_Room == nullptr) return;
    CInstance* instance = Run_Room->m_Active.m_pFirst;
    while (instance != nullptr) {
        // Read before the event runs, because the event may change this instance's place in the
        // list.
        CInstance* next = instance->i_next;
        // Tested when the instance's turn comes, so one that an earlier event in this walk marked
        // or deactivated is skipped.
        if (!instance->i_marked && !instance->i_deactivated)
            Perform_Event_Object(instance, instance, instance->i_objindex, type, number);
        instance = next;
    }
}

void Perform_Event_TimeLine(CInstance* self, CInstance* other, int timeline, int moment)
{
    if (New_Room != -1) return;
    intptr_t entry = 0;
    int step = 0;
    if (!TimeLine_GetMoment(timeline, moment, &entry, &step) || entry == 0) return;

    EventContext saved = EventContext::Save();
    // Holds a timeline index here, not an object index, so readers of the context must look at
    // Current_Event_Type first.
    Current_Object = timeline;
    Current_Event_Type = EVENT_TIMELINE;
    Current_Event_Number = step;
    // The lowest bit tells the two kinds of entry apart: an aligned CEvent pointer is even, a
    // script entry odd. Script 7 is stored as 15, and 15 >> 1 gives 7 again.
    if ((entry & 1) != 0) {
        RValue scratch;
        scratch.val = 0.0;
        scratch.flags = 0;
        scratch.kind = VALUE_REAL;
        Script_Perform(static_cast<int>(entry >> 1), self, other, 0, &scratch, nullptr);
        FREE_RValue(&scratch);
    } else {
        reinterpret_cast<CEvent*>(entry)->Execute(self, other);
    }
    saved.Restore();
}

// ---------------------------------------------------------------------------
// Event names

const char* StepToStr(int number)
{
    if (number == 1) return "Begin";
    if (number == 2) return "End";
    return "";
}

const char* KeyToStr(int key)
{
    switch (key) {
        case 0: return "<no key>";
        case 1: return "<any key>";
        case 8: return "<Backspace>";
        case 9: return "<Tab>";
        case 13: return "<Enter>";
        case 16: return "<Shift>";
        case 17: return "<Ctrl>";
        case 18: return "<Alt>";
        case 27: return "<Escape>";
        case 32: return "<Space>";
        case 33: return "<Page Up>";
        case 34: return "<Page Down>";
        case 35: return "<End>";
        case 36: return "<Home>";
        case 37: return "<Left>";
        case 38: return "<Up>";
        case 39: return "<Right>";
        case 40: return "<Down>";
        case 45: return "<Insert>";
        case 46: return "<Delete>";
        case 106: return "Keypad *";
        case 107: return "Keypad +";
        case 109: return "Keypad -";
        case 110: return "Keypad .";
        case 111: return "Keypad /";
        default: break;
    }
    // These key codes equal the ASCII codes of the digits and capital letters, so %c prints the
    // key itself: 65 gives "A-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(s_keyName, sizeof s_keyName, "%c-key", key);
    } else if (key >= 96 && key <= 105) {
        // Codes 96 to 105 become "Keypad-0" to "Keypad-9".
        std::snprintf(s_keyName, sizeof s_keyName, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        // Codes 112 to 123 become "F1" to "F12".
        std::snprintf(s_keyName, sizeof s_keyName, "F%d", key - 111);
    } else {
        return "<unknown>";
    }
    return s_keyName;
}

const char* MouseToStr(int number)
{
    // Indexed directly by event number. The null entries keep the later names in place, for
    // example "Joystick 1 Left" at 16 and "Mouse Wheel Up" at 60, so a name can't be added or
    // removed without keeping the positions.
    static const char* const kNames[62] = {
        "Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed", "Right Pressed",
        "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
        nullptr, nullptr, nullptr, nullptr,
        "Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down", nullptr,
        "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
        "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8",
        nullptr, nullptr,
        "Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down", nullptr,
        "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
        "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        "Glob Left Button", "Glob Right Button", "Glob Middle Button", "Glob Left Pressed", "Glob Right Pressed",
        "Glob Middle Pressed", "Glob Left Released", "Glob Right Released", "Glob Middle Released", nullptr,
        "Mouse Wheel Up", "Mouse Wheel Down",
    };
    // The range test has to come before the table is read; a gap in the table gives the same
    // answer as a number outside it.
    if (number < 0 || number > 61 || kNames[number] == nullptr) return "<unknown>";
    return kNames[number];
}

const char* OtherToStr(int number)
{
    // Indexed by event number like the mouse table: user events fill 10 to 25, "Close Button" is
    // 30, and the view events start at 40 and 50.
    static const char* const kNames[59] = {
        "Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start", "Room End",
        "No More Lives", "Animation End", "End Of Path", "No More Health",
        "User Defined 0", "User Defined 1", "User Defined 2", "User Defined 3", "User Defined 4",
        "User Defined 5", "User Defined 6", "User Defined 7", "User Defined 8", "User Defined 9",
        "User Defined 10", "User Defined 11", "User Defined 12", "User Defined 13", "User Defined 14",
        "User Defined 15",
        nullptr, nullptr, nullptr, nullptr,
        "Close Button",
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        "Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3", "Outside View 4",
        "Outside View 5", "Outside View 6", "Outside View 7",
        nullptr, nullptr,
        "Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3", "Boundary View 4",
        "Boundary View 5", "Boundary View 6", "Boundary View 7",
        "Animation Update",
    };
    if (number < 0 || number > 58 || kNames[number] == nullptr) return "<unknown>";
    return kNames[number];
}

const char* WebToStr(int number)
{
    switch (number) {
        case 60: return "Image Loaded";
        case 61: return "Sound Loaded";
        case 62: return "HTTP";
        case 63: return "Dialog";
        case 67: return "Cloud";
        case 68: return "Networking";
        case 69: return "Steam";
        case 70: return "Social";
        case 71: return "Push";
        case 72: return "Save-Load";
        case 73: return "Audio Recording";
        case 74: return "Audio Playback";
        case 75: return "System Event";
        default: return "<unknown>";
    }
}

const char* Get_Event_Name(int type, int number)
{
    char* out = s_eventName;
    const size_t size = sizeof s_eventName;
    switch (type) {
        case EVENT_CREATE: return "Create Event";
        case EVENT_DESTROY: return "Destroy Event";
        case EVENT_ALARM: std::snprintf(out, size, "Alarm Event for alarm %d", number); break;
        case EVENT_STEP: std::snprintf(out, size, " Step Event%d", number); break;
        // The object's name can be of any length; snprintf cuts the whole text at 511 characters.
        case EVENT_COLLISION: std::snprintf(out, size, " Step Event%s", Object_Name(number)); break;
        case EVENT_KEYBOARD: std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", KeyToStr(number), " Key"); break;
        case EVENT_MOUSE: std::snprintf(out, size, "%s%s", "Mouse Event for ", MouseToStr(number)); break;
        case EVENT_OTHER:
            // Numbers from 60 up belong to the asynchronous events, which WebToStr names;
            // OtherToStr's table ends at 58.
            if (number >= 60)
                std::snprintf(out, size, "Async Event: %s", number <= 75 ? WebToStr(number) : "<unknown>");
            else
                std::snprintf(out, size, "%s%s", "Other Event: ", OtherToStr(number));
            break;
        case EVENT_DRAW: return "Draw Event";
        case EVENT_KEYPRESS: std::snprintf(out, size, "%s%s%s", "Key Press Event for ", KeyToStr(number), " Key"); break;
        case EVENT_KEYRELEASE:
            std::snprintf(out, size, "%s%s%s", "Key Release Event for ", KeyToStr(number), " Key");
            break;
        case EVENT_PRE_CREATE: return "PreCreate Event";
        // Types without a case, such as clean-up, gesture and timeline, end here.
        default: return "<Unknown Event>";
    }
    return out;
}

const char* Get_Event_Name_Short(int type, int number)
{
    char* out = s_eventName;
    const size_t size = sizeof s_eventName;
    switch (type) {
        case EVENT_CREATE: return "Create";
        case EVENT_DESTROY: return "Destroy";
        case EVENT_ALARM: std::snprintf(out, size, "Alarm %d", number); break;
        // The two parts are joined without a blank: number 1 gives "BeginStep", number 0 just
        // "Step".
        case EVENT_STEP: std::snprintf(out, size, "%s%s", StepToStr(number), "Step"); break;
        case EVENT_COLLISION: return Object_Name(number);
        // A formatted key text is returned straight from KeyToStr's buffer, so here a later
        // KeyToStr call overwrites it too, not only another event name.
        case EVENT_KEYBOARD: return KeyToStr(number);
        case EVENT_MOUSE: return MouseToStr(number);
        case EVENT_OTHER: return number >= 60 ? WebToStr(number) : OtherToStr(number);
        case EVENT_DRAW: return "Draw";
        case EVENT_KEYPRESS: std::snprintf(out, size, "%s%s", "press ", KeyToStr(number)); break;
        case EVENT_KEYRELEASE: std::snprintf(out, size, "%s%s", "release ", KeyToStr(number)); break;
        case EVENT_PRE_CREATE: return "PreCreate";
        default: return "<Unknown Event>";
    }
    return out;
}

void FINALIZE_Event_Action() {}
