#include "shell/input_capture.h"

#include "input/input.h"
#include "input/input_virtual_keys.h"
#include "platform/platform.h"
#include "render/graphics_window.h"

namespace {

// Shift, control and alt have a generic code as well as one per side; the
// generic code is held while either side is.
struct Modifier {
    int generic;
    int left;
    int right;
};
constexpr Modifier kModifiers[] = {{16, 160, 161}, {17, 162, 163}, {18, 164, 165}};

constexpr int kBackspace = 8;
constexpr char32_t kDeleteChar = 127;

struct CaptureState {
    bool sideDown[256] = {};
    // The last key event was an auto-repeat: its text is not typed again.
    bool repeating = false;
    // The left button went down with control held and acts as the right.
    bool leftIsRight = false;
    // A button went down since input event 0 was last published.
    bool newMouseDown = false;
    // The finger on each pointer device, by the window system's touch
    // device and finger ids: finger ids are counted per touch device.
    bool fingerOn[kIODevices] = {};
    long long touch[kIODevices] = {};
    long long finger[kIODevices] = {};
};
CaptureState g_capture;

const Modifier* ModifierOf(int key)
{
    for (const Modifier& m : kModifiers)
        if (key == m.left || key == m.right) return &m;
    return nullptr;
}

bool IsCommandKey(int key) { return key == 91 || key == 92; }

// Keys that type nothing clear the last character, as a non-printable
// character does.
bool TypesNothing(int key)
{
    return key < 32 || (key >= 33 && key <= 40) || key == 45 || key == 117 || (key >= 112 && key <= 129) ||
           key >= 160;
}

void KeyDown(const platform::Event& event)
{
    const int key = event.key;
    g_capture.repeating = event.repeat;
    if (const Modifier* m = ModifierOf(key)) {
        if (event.repeat) return;
        IO_Latch_ModifierDown(m->generic);
        IO_Latch_ModifierDown(key);
        g_capture.sideDown[key] = true;
        return;
    }
    if (IsCommandKey(key)) {
        if (!event.repeat) IO_Latch_ModifierDown(key);
        return;
    }
    IO_Latch_KeyDown(key);
    if (event.repeat) return;
    if (key == kBackspace)
        IO_Latch_Char(kDeleteChar);
    else if (TypesNothing(key))
        IO_Latch_Char(0);
}

void KeyUp(const platform::Event& event)
{
    const int key = event.key;
    g_capture.repeating = false;
    if (const Modifier* m = ModifierOf(key)) {
        g_capture.sideDown[key] = false;
        if (!g_capture.sideDown[m->left] && !g_capture.sideDown[m->right]) IO_Latch_ModifierUp(m->generic);
        IO_Latch_ModifierUp(key);
        return;
    }
    if (IsCommandKey(key)) {
        IO_Latch_ModifierUp(key);
        return;
    }
    IO_Latch_KeyUp(key);
}

// The pointer in drawable pixels, y downwards.
void MousePosition(int x, int y)
{
    int width = 0, height = 0;
    platform::GetWindowSize(&width, &height);
    if (width <= 0 || height <= 0) {
        IO_Latch_MousePos(x, y);
        return;
    }
    IO_Latch_MousePos(static_cast<int>(static_cast<double>(g_DeviceWidth) * x / width),
                      static_cast<int>(static_cast<double>(g_DeviceHeight) * y / height));
}

void MouseButton(const platform::Event& event, bool down)
{
    MousePosition(event.x, event.y);
    int bit = -1;
    if (event.button == 1) {
        // Control and click is the right button, on the way down and up.
        if (down) g_capture.leftIsRight = event.control;
        bit = g_capture.leftIsRight ? 1 : 0;
    } else if (event.button == 2) {
        bit = 1;
    }
    if (bit < 0) return;
    IO_Latch_MouseButton(bit, down);
    g_capture.newMouseDown = down;
}

// The device a finger touches with: the one it took when it went down, or
// for a new finger the lowest free one (-1 when ten already touch).
int FingerDevice(long long touch, long long finger, bool take)
{
    for (int d = 0; d < kIODevices; ++d)
        if (g_capture.fingerOn[d] && g_capture.touch[d] == touch && g_capture.finger[d] == finger) return d;
    if (!take) return -1;
    for (int d = 0; d < kIODevices; ++d) {
        if (g_capture.fingerOn[d]) continue;
        g_capture.fingerOn[d] = true;
        g_capture.touch[d] = touch;
        g_capture.finger[d] = finger;
        return d;
    }
    return -1;
}

// A finger is pointer device 0..9 with its left button held; the point is
// scaled to drawable pixels as the mouse's is.
void Touch(const platform::Event& event)
{
    const bool down = event.kind != platform::EventKind::TouchUp;
    const int device = FingerDevice(event.touch, event.finger, event.kind == platform::EventKind::TouchDown);
    if (device < 0) return;
    int x = event.x, y = event.y;
    int width = 0, height = 0;
    platform::GetWindowSize(&width, &height);
    if (width > 0 && height > 0) {
        x = static_cast<int>(static_cast<double>(g_DeviceWidth) * x / width);
        y = static_cast<int>(static_cast<double>(g_DeviceHeight) * y / height);
    }
    if (event.kind == platform::EventKind::TouchMotion) {
        IO_Latch_TouchMove(device, x, y);
        return;
    }
    IO_Latch_Touch(device, x, y, down);
    if (device == 0) g_capture.newMouseDown = down;
    if (!down) g_capture.fingerOn[device] = false;
}

}  // namespace

void InputCapture_Handle(const platform::Event& event)
{
    switch (event.kind) {
        case platform::EventKind::KeyDown: KeyDown(event); break;
        case platform::EventKind::KeyUp: KeyUp(event); break;
        case platform::EventKind::TextInput:
            if (g_capture.repeating) break;
            for (int i = 0; i < event.textLength; ++i) IO_Latch_Char(static_cast<uint32_t>(event.text[i]));
            break;
        case platform::EventKind::MouseMotion: MousePosition(event.x, event.y); break;
        case platform::EventKind::MouseButtonDown: MouseButton(event, true); break;
        case platform::EventKind::MouseButtonUp: MouseButton(event, false); break;
        case platform::EventKind::MouseWheel: IO_Latch_Wheel(event.wheel > 0); break;
        case platform::EventKind::TouchDown:
        case platform::EventKind::TouchMotion:
        case platform::EventKind::TouchUp: Touch(event); break;
        default: break;
    }
}

void InputCapture_UpdateEvents()
{
    SInputEvent& event = g_InputEvents[0];
    event.state = g_DoMouseButton != 0 ? kInputEventWaiting | 2u | (g_capture.newMouseDown ? 1u : 0u) : 0u;
    event.x = g_MouseX;
    event.y = g_MouseY;
    g_capture.newMouseDown = false;
}

void InputCapture_Reset()
{
    g_capture = CaptureState{};
}
