/*
 * Polls the step's key and mouse state and turns it into object events. HandleKeyboard and
 * HandleMouse choose the event numbers; RaiseOnAll and HandleButton find the receivers through
 * InputEvent_ForReceivers and run the event on them with Perform_Event. HandleMouse stores the
 * mouse position in room coordinates before its hit tests, and HandleButton and HandleEnter read
 * that stored position, so called on their own they test the point of the last mouse stage.
 */
#include "input/input_dispatch.h"

#include "code/events.h"
#include "diag/profiler.h"
#include "input/event_receivers.h"
#include "input/gesture_events.h"
#include "input/input.h"
#include "room/view_convert.h"
#include "runtime/game_step.h"
#include "value/game_format.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/object.h"

// The window is shown from the start; nothing on this system hides it.
bool g_Visible = true;

namespace {

constexpr int kMouseNoButton = 3;
constexpr int kMouseEnter = 10;
constexpr int kMouseLeave = 11;
constexpr int kMouseGlobalPressed = 12;
constexpr int kMouseGlobalReleased = 13;
constexpr int kMouseWheelUp = 60;
constexpr int kMouseWheelDown = 61;

// The mouse position of the mouse stage's hit tests, in room coordinates.
int g_stageMouseX = 0;
int g_stageMouseY = 0;

void RaiseOnAll(int type, int number)
{
    InputEvent_ForReceivers(type, number, GameStep_BeginPass(),
                            [&](CInstance* instance) { Perform_Event(instance, instance, type, number); });
}

bool Under(CInstance* instance)
{
    return Collision_Point(instance, static_cast<float>(g_stageMouseX), static_cast<float>(g_stageMouseY), true);
}

// The mouse-over test of one instance: bits 0-1 the state now (1 inside,
// 2 outside), bits 2-3 what changed since the last test.
void TestOver(CInstance* instance, int64_t stamp)
{
    if (instance->i_createcounter >= stamp) return;
    // Marking the instance before the test keeps out a second visit in the same pass: a retest
    // would compare the new state with itself and wipe the change bits.
    instance->i_createcounter = stamp;
    const int now = Under(instance) ? 1 : 2;
    // Going from outside to inside gives ((2 ^ 1) << 2) | 1 = 13, going from inside to outside
    // gives 14, and staying inside gives 1, with no change bits.
    instance->i_mouseover = (((instance->i_mouseover & 3) ^ now) << 2) | now;
}

bool HeldOrPressed(int button) { return IO_Button_Down(button, 0) || IO_Button_Pressed(button, 0); }

void HeldBlock()
{
    bool any = false;
    for (int b = 1; b <= kIOButtons; ++b) {
        // A button tapped and let go between two steps is no longer down but still counts as held
        // here, so its press comes with a held event.
        if (!HeldOrPressed(b)) continue;
        any = true;
        HandleButton(b - 1);
        // Buttons 1 to 3 raise events 0 to 2 on instances under the mouse and 50 to 52 on all
        // receivers.
        HandleMouseGlobal(49 + b);
    }
    if (!any) HandleButton(kMouseNoButton);
}

struct ProfileNode {
    ProfileNode()
    {
        if (g_bProfile) g_Profiler.Push(6, 9);
    }
    // Runs on every way out of HandleMouse, the early return included.
    ~ProfileNode()
    {
        if (g_bProfile) g_Profiler.Pop();
    }
    // A copy would pop the same node a second time.
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;
};

}  // namespace

void Input_MouseToRoom(int device, int* x, int* y)
{
    GR_Window_Views_Mouse_Get_XY(x, y, device);
}

void HandleKey(int key)
{
    RaiseOnAll(EVENT_KEYBOARD, key);
}

void HandleKeyPress(int key)
{
    RaiseOnAll(EVENT_KEYPRESS, key);
}

void HandleKeyRelease(int key)
{
    RaiseOnAll(EVENT_KEYRELEASE, key);
}

void HandleMouseGlobal(int n)
{
    RaiseOnAll(EVENT_MOUSE, n);
}

void HandleButton(int n)
{
    InputEvent_ForReceivers(EVENT_MOUSE, n, GameStep_BeginPass(), [&](CInstance* instance) {
        // Tested as each receiver's turn comes, so an instance moved by an earlier handler is
        // judged by its new place.
        if (Under(instance)) Perform_Event(instance, instance, EVENT_MOUSE, n);
    });
}

void HandleKeyboard()
{
    // Codes below 8 raise nothing by themselves: 0 and 1 are the no-key and
    // any-key events.
    bool anyHeld = false;
    bool anyPressed = false;
    bool anyReleased = false;
    for (int k = 8; k < kIOKeys; ++k) {
        // Read before the keyboard event runs, so a handler that clears the key does not withdraw
        // its press event; the release is asked for only afterwards.
        const bool pressed = IO_Key_Pressed(k);
        if (IO_Key_Down(k) || pressed) {
            anyHeld = true;
            HandleKey(k);
            if (pressed) {
                anyPressed = true;
                HandleKeyPress(k);
            }
        }
        if (IO_Key_Released(k)) {
            anyReleased = true;
            HandleKeyRelease(k);
        }
    }
    // Once per step, after the single keys: event 1 when some key from 8 up was in that state,
    // otherwise event 0.
    HandleKey(anyHeld ? 1 : 0);
    HandleKeyPress(anyPressed ? 1 : 0);
    HandleKeyRelease(anyReleased ? 1 : 0);
}

void HandleEnter()
{
    const int64_t stamp = GameStep_BeginPass();
    // The stamp marks each tested instance, so one with both events is
    // tested once.
    auto test = [&](int number) {
        for (int k = 0; k < obj_numb_event[EVENT_MOUSE][number]; ++k) {
            CObjectZV* object = Object_Data(obj_has_event[EVENT_MOUSE][number].objects[k]);
            if (object == nullptr) continue;
            for (auto* node = object->m_instances.m_pFirst; node != nullptr; node = node->m_pNext) {
                CInstance* instance = node->m_pObj;
                // Instances skipped here keep their old mouse-over bits until they are tested
                // again.
                if (instance == nullptr || instance->i_marked || instance->i_deactivated) continue;
                TestOver(instance, stamp);
            }
        }
    };
    test(kMouseEnter);
    test(kMouseLeave);
    // Both tests are complete before the first event, so a handler that moves instances does not
    // alter the bits these two passes read.
    InputEvent_ForReceivers(EVENT_MOUSE, kMouseEnter, GameStep_BeginPass(), [](CInstance* instance) {
        // Bits 0 and 2: inside now, and that is a change, as in 13.
        if ((instance->i_mouseover & 5) == 5) Perform_Event(instance, instance, EVENT_MOUSE, kMouseEnter);
    });
    InputEvent_ForReceivers(EVENT_MOUSE, kMouseLeave, GameStep_BeginPass(), [](CInstance* instance) {
        // Bits 1 and 3: outside now, and that is a change, as in 14.
        if ((instance->i_mouseover & 10) == 10) Perform_Event(instance, instance, EVENT_MOUSE, kMouseLeave);
    });
}

void HandleMouse()
{
    ProfileNode node;
    if (!g_Visible) return;
    HandleGestures();
    // Converted once, so the button, enter and leave tests of this stage share one point even if a
    // handler moves a view.
    Input_MouseToRoom(0, &g_stageMouseX, &g_stageMouseY);

    // g_isOrvex decides the order here: the held events come after the presses when it is set and
    // before them otherwise.
    if (!g_isOrvex) HeldBlock();
    for (int b = 1; b <= kIOButtons; ++b) {
        if (!IO_Button_Pressed(b, 0)) continue;
        // Presses raise 4 to 6 under the mouse, then 12 whichever button it was, then 53 to 55 for
        // the single button.
        HandleButton(3 + b);
        HandleMouseGlobal(kMouseGlobalPressed);
        HandleMouseGlobal(52 + b);
    }
    if (g_isOrvex) HeldBlock();
    for (int b = 1; b <= kIOButtons; ++b) {
        if (!IO_Button_Released(b, 0)) continue;
        // Releases raise 7 to 9 under the mouse, then 13 and 56 to 58; event 13 comes once for
        // each released button.
        HandleButton(6 + b);
        HandleMouseGlobal(kMouseGlobalReleased);
        HandleMouseGlobal(55 + b);
    }
    HandleEnter();
    if (IO_Wheel_Up(0)) HandleMouseGlobal(kMouseWheelUp);
    if (IO_Wheel_Down(0)) HandleMouseGlobal(kMouseWheelDown);
}
