#include "input/input.h"

#include <cstdio>
#include <cstring>

#include "code/error.h"
#include "data/ini_file.h"
#include "input/gesture_events.h"
#include "input/input_gamepad.h"
#include "input/input_virtual_keys.h"
#include "input/touch.h"
#include "platform/files.h"
#include "config/run_config.h"
#include "value/builtins_random_math.h"
#include "value/utf8.h"

uint8_t _IO_KeyDown[kIOKeys];
uint8_t _IO_KeyPressed[kIOKeys];
uint8_t _IO_KeyReleased[kIOKeys];
int32_t _IO_LastKey = 0;
int32_t _IO_CurrentKey = 0;
uint16_t _IO_LastChar = 0;
uint16_t _IO_InputString[kIOStringUnits];
int32_t g_IO_String_Curr = 0;
int32_t _IO_KeyMap[kIOKeys];
int32_t _IO_LastButton[kIODevices];
int32_t _IO_CurrentButton[kIODevices];
uint8_t _IO_ButtonDown[kIODevices * kIOButtons];
uint8_t _IO_ButtonPressed[kIODevices * kIOButtons];
uint8_t _IO_ButtonReleased[kIODevices * kIOButtons];
uint8_t _IO_WheelUp[kIODevices];
uint8_t _IO_WheelDown[kIODevices];
int32_t g_MouseX = 0;
int32_t g_MouseY = 0;
int32_t g_IO_MousePos[2] = {0, 0};
int32_t g_IOFrameCount = 0;

uint8_t g_mac_keysDown[kIOKeys];
uint8_t g_mac_keysDownEdge[kIOKeys];
uint8_t g_mac_keysUpEdge[kIOKeys];
int32_t g_mac_curkey = 0;
int32_t g_mac_lastkey = 0;
int32_t g_mac_lastchar = 0;
uint16_t g_mac_IO_String[kIOStringUnits];
int32_t g_DoMouseButton = 0;
int32_t g_DoMouseButton_Last = 0;
uint8_t g_MouseWheelUp = 0;
uint8_t g_MouseWheelDown = 0;
int32_t g_MouseButtonDownEdge = 0;
int32_t g_MouseButtonUpEdge = 0;

namespace {
// The latches of pointer devices 1..9 (the fingers after the first).
struct TouchLatch {
    int32_t x = 0;
    int32_t y = 0;
    bool down = false;
    bool was = false;      // held at the last step
    bool downEdge = false;  // went down since the last step
    bool upEdge = false;
};
TouchLatch g_touchLatch[kIODevices];
}  // namespace

bool g_fDoubleClickAsMbRight = true;
int32_t g_ClickOnTap = 1;

namespace {

// The recording or playback file, and what playback has found so far.
struct RecordFile {
    platform::File file;
    long records = 0;   // step records written or read
    bool ended = false;  // playback found the end (or a damaged record)
    // A step's record that randomize read where the recording held no seed:
    // it is the next step's.
    bool held = false;
    uint8_t heldRecord[kIORecordSize] = {};
};
RecordFile g_record;

uint32_t RecordedSeed(uint32_t clockSeed);

bool KeyInRange(int key) { return key >= 0 && key < kIOKeys; }
bool DeviceInRange(int device) { return device >= 0 && device < kIODevices; }
bool ButtonInRange(int button) { return button >= 1 && button <= kIOButtons; }
int ButtonIndex(int button, int device) { return device * kIOButtons + (button - 1); }

// Steps 1 to 3 of IO_Init: the typed text, the keys and device 0.
void ClearStepState()
{
    std::memset(_IO_InputString, 0, sizeof _IO_InputString);
    g_IO_String_Curr = 0;
    std::memcpy(g_mac_IO_String, _IO_InputString, sizeof g_mac_IO_String);
    _IO_LastKey = 0;
    _IO_CurrentKey = 0;
    _IO_LastChar = 0;
    g_mac_lastkey = 0;
    g_mac_curkey = 0;
    std::memset(_IO_KeyDown, 0, sizeof _IO_KeyDown);
    std::memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
    std::memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
    _IO_LastButton[0] = 0;
    _IO_CurrentButton[0] = 0;
    for (int b = 1; b <= kIOButtons; ++b) {
        _IO_ButtonDown[ButtonIndex(b, 0)] = 0;
        _IO_ButtonPressed[ButtonIndex(b, 0)] = 0;
        _IO_ButtonReleased[ButtonIndex(b, 0)] = 0;
    }
    _IO_WheelUp[0] = 0;
    _IO_WheelDown[0] = 0;
}

const char* RecordName() { return g_pIO_RecordFileName != nullptr ? g_pIO_RecordFileName : ""; }

// Opens the file of -record or -playback (playback wins when both were
// given). A file that cannot be opened is said on standard error; the run
// then goes on without recording, or without input under playback.
void OpenRecordFile()
{
    g_record = RecordFile{};
    if (g_pIO_RecordFileName == nullptr || !(g_IO_Record || g_IO_Playback)) return;
    if (g_IO_Playback) g_IO_Record = false;
    const platform::OpenMode mode = g_IO_Playback ? platform::OpenMode::Read : platform::OpenMode::Write;
    if (!g_record.file.Open(g_pIO_RecordFileName, mode)) {
        std::fprintf(stderr, "Input %s: cannot open \"%s\" (%s); the run goes on %s.\n",
                     g_IO_Playback ? "playback" : "recording", RecordName(), g_record.file.Why().c_str(),
                     g_IO_Playback ? "without keyboard and mouse input" : "without recording");
    }
}

// Little-endian fields of a record.
void Put16(uint8_t*& at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at += 2;
}
void Put32(uint8_t*& at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    at += 4;
}
void PutBytes(uint8_t*& at, const uint8_t* from, size_t n)
{
    std::memcpy(at, from, n);
    at += n;
}
uint16_t Get16(const uint8_t*& at)
{
    const auto v = static_cast<uint16_t>(at[0] | (at[1] << 8));
    at += 2;
    return v;
}
int32_t Get32(const uint8_t*& at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    at += 4;
    return static_cast<int32_t>(v);
}
void GetBytes(const uint8_t*& at, uint8_t* to, size_t n)
{
    std::memcpy(to, at, n);
    at += n;
}

// The offset of the typed text in a record and its size.
constexpr size_t kRecordStringAt = 2;
constexpr size_t kRecordStringSize = 2 * kIOStringUnits;

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle.

void IO_Init()
{
    ClearStepState();
    IO_Keymap_Clear();
    OpenRecordFile();
    g_pRandomizeSeedHook = RecordedSeed;
    g_pfnClearInputAfterError = IO_Clear;
    VirtualKeys_Init();
}

void IO_Quit()
{
    // The gestures, their events (with their maps) and the touch actions go
    // while the tables they reach are still there, not at process exit.
    CleanGestures();
    g_TouchActions.DeleteAll();
    GamepadQuitM();
    g_record = RecordFile{};
    g_pRandomizeSeedHook = nullptr;
    VirtualKeys_Quit();
}

void IO_Render()
{
    VirtualKeys_Render();
}

void IO_Setup(IniFile* ini)
{
    VirtualKeys_Setup(ini);
    IO_SetupM(ini);
}

void IO_SetupM(IniFile* ini)
{
    if (ini != nullptr) g_ClickOnTap = ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0);
}

void IO_Clear()
{
    ClearStepState();
}

void IO_Start_Step()
{
    ++g_IOFrameCount;
    std::memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
    std::memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
    std::memset(_IO_ButtonPressed, 0, sizeof _IO_ButtonPressed);
    std::memset(_IO_ButtonReleased, 0, sizeof _IO_ButtonReleased);
    std::memset(_IO_WheelUp, 0, sizeof _IO_WheelUp);
    std::memset(_IO_WheelDown, 0, sizeof _IO_WheelDown);
    if (g_IO_Playback)
        IO_Playback_Update();
    else
        IO_Update();
    if (g_IO_Record) IO_Record();
}

void IO_Update()
{
    IO_UpdateM();
    GamepadUpdateM();
    ProcessVirtualKeys();
}

void IO_UpdateM()
{
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;

    // A button that went down and up again since the last step (a quick
    // click or a tap) leaves the same state bits as before: its edges come
    // from the edge latches, as a key's do.
    const int now = g_DoMouseButton;
    const int before = g_DoMouseButton_Last;
    for (int bit = 0; bit < 2; ++bit) {
        const int index = ButtonIndex(bit + 1, 0);
        const bool down = (now >> bit) & 1;
        _IO_ButtonDown[index] = down ? 1 : 0;
        const bool changed = down != static_cast<bool>((before >> bit) & 1);
        if ((changed && down) || ((g_MouseButtonDownEdge >> bit) & 1)) _IO_ButtonPressed[index] = 1;
        if ((changed && !down) || ((g_MouseButtonUpEdge >> bit) & 1)) _IO_ButtonReleased[index] = 1;
    }
    g_MouseButtonDownEdge = 0;
    g_MouseButtonUpEdge = 0;

    // The other fingers, with the same edge rule as the mouse buttons.
    for (int d = 1; d < kIODevices; ++d) {
        TouchLatch& t = g_touchLatch[d];
        const int index = ButtonIndex(1, d);
        g_MousePosX[d] = t.x;
        g_MousePosY[d] = t.y;
        _IO_ButtonDown[index] = t.down ? 1 : 0;
        if ((t.down && !t.was) || t.downEdge) _IO_ButtonPressed[index] = 1;
        if ((!t.down && t.was) || t.upEdge) _IO_ButtonReleased[index] = 1;
        t.was = t.down;
        t.downEdge = false;
        t.upEdge = false;
    }

    // An up turn wins over a down turn in the same step.
    _IO_WheelUp[0] = g_MouseWheelUp;
    _IO_WheelDown[0] = (g_MouseWheelDown != 0 && g_MouseWheelUp == 0) ? 1 : 0;
    g_MouseWheelUp = 0;
    g_MouseWheelDown = 0;

    std::memcpy(_IO_InputString, g_mac_IO_String, sizeof _IO_InputString);
    _IO_LastChar = static_cast<uint16_t>(g_mac_lastchar);
    g_DoMouseButton_Last = now;
    _IO_CurrentKey = g_mac_curkey;
    _IO_LastKey = g_mac_lastkey;
    // Every code, 255 included: a key the map sends to 255 is held too.
    std::memcpy(_IO_KeyDown, g_mac_keysDown, sizeof _IO_KeyDown);
    std::memcpy(_IO_KeyPressed, g_mac_keysDownEdge, sizeof _IO_KeyPressed);
    std::memcpy(_IO_KeyReleased, g_mac_keysUpEdge, sizeof _IO_KeyReleased);
    std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
}

// ---------------------------------------------------------------------------
// Keyboard.

bool IO_Key_Down(int key) { return KeyInRange(key) && _IO_KeyDown[key] != 0; }
bool IO_Key_Pressed(int key) { return KeyInRange(key) && _IO_KeyPressed[key] != 0; }
bool IO_Key_Released(int key) { return KeyInRange(key) && _IO_KeyReleased[key] != 0; }

void IO_Key_Clear(int key)
{
    if (!KeyInRange(key)) return;
    _IO_KeyDown[key] = 0;
    _IO_KeyPressed[key] = 0;
    _IO_KeyReleased[key] = 0;
}

int IO_Key_Last_Get() { return _IO_LastKey; }
int IO_Key_Current_Get() { return _IO_CurrentKey; }

void IO_Key_Last_Set(int key)
{
    _IO_LastKey = key;
    g_mac_lastkey = key;
    g_mac_curkey = 0;
}

void IO_Key_Current_Set(int key)
{
    if (KeyInRange(key)) _IO_CurrentKey = key;
}

int IO_Char_Last_Get() { return _IO_LastChar; }

void IO_Char_Last_Set(char c)
{
    // The character is sign-extended, as a signed char converts.
    _IO_LastChar = static_cast<uint16_t>(static_cast<int>(static_cast<signed char>(c)));
    g_mac_lastchar = static_cast<signed char>(c);
}

const char* IO_String_Get()
{
    static char text[kIOStringBytes];
    char* at = text;
    // At most 1024 characters: a text without its terminator (a damaged
    // recording) stops at the buffer's end instead of running past it.
    for (int i = 0; i < kIOStringUnits - 1 && _IO_InputString[i] != 0; ++i) utf8_add_char(&at, _IO_InputString[i]);
    *at = '\0';
    return text;
}

void IO_String_Set(const char* utf8)
{
    int count = 0;
    if (utf8 != nullptr) {
        const char* at = utf8;
        while (count < kIOStringUnits - 1 && *at != '\0') _IO_InputString[count++] = utf8_extract_char(&at);
    }
    _IO_InputString[count] = 0;
    g_IO_String_Curr = count;
    std::memcpy(g_mac_IO_String, _IO_InputString, sizeof g_mac_IO_String);
}

void IO_String_Clear()
{
    std::memset(_IO_InputString, 0, sizeof _IO_InputString);
    g_IO_String_Curr = 0;
    std::memcpy(g_mac_IO_String, _IO_InputString, sizeof g_mac_IO_String);
}

void IO_Key_Clear_All()
{
    _IO_LastKey = 0;
    _IO_CurrentKey = 0;
    _IO_LastChar = 0;
    g_mac_lastkey = 0;
    g_mac_curkey = 0;
    std::memset(_IO_KeyDown, 0, sizeof _IO_KeyDown);
    std::memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
    std::memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
}

int IO_Keymap_Get(int key) { return KeyInRange(key) ? _IO_KeyMap[key] : key; }

void IO_Keymap_Set(int key, int value)
{
    if (KeyInRange(key)) _IO_KeyMap[key] = value;
}

void IO_Keymap_Clear()
{
    for (int k = 0; k < kIOKeys; ++k) _IO_KeyMap[k] = k;
}

int cIO_Keymap_Get(int key) { return IO_Keymap_Get(key); }

// ---------------------------------------------------------------------------
// Pointer devices.

int IO_Button_Last_Get(int device) { return DeviceInRange(device) ? _IO_LastButton[device] : 0; }
int IO_Button_Current_Get(int device) { return DeviceInRange(device) ? _IO_CurrentButton[device] : 0; }

void IO_Button_Last_Set(int button, int device)
{
    if (DeviceInRange(device) && ButtonInRange(button)) _IO_LastButton[device] = button;
}

void IO_Button_Current_Set(int button, int device)
{
    if (DeviceInRange(device) && ButtonInRange(button)) _IO_CurrentButton[device] = button;
}

bool IO_Button_Down(int button, int device)
{
    return DeviceInRange(device) && ButtonInRange(button) && _IO_ButtonDown[ButtonIndex(button, device)] != 0;
}

bool IO_Button_Pressed(int button, int device)
{
    return DeviceInRange(device) && ButtonInRange(button) && _IO_ButtonPressed[ButtonIndex(button, device)] != 0;
}

bool IO_Button_Released(int button, int device)
{
    return DeviceInRange(device) && ButtonInRange(button) && _IO_ButtonReleased[ButtonIndex(button, device)] != 0;
}

void IO_Button_Clear(int button, int device)
{
    if (!DeviceInRange(device) || !ButtonInRange(button)) return;
    const int index = ButtonIndex(button, device);
    _IO_ButtonDown[index] = 0;
    _IO_ButtonPressed[index] = 0;
    _IO_ButtonReleased[index] = 0;
}

void IO_Button_Clear_All(int device)
{
    if (!DeviceInRange(device)) return;
    _IO_LastButton[device] = 0;
    _IO_CurrentButton[device] = 0;
    for (int b = 1; b <= kIOButtons; ++b) IO_Button_Clear(b, device);
    _IO_WheelUp[device] = 0;
    _IO_WheelDown[device] = 0;
}

bool IO_Wheel_Up(int device) { return DeviceInRange(device) && _IO_WheelUp[device] != 0; }
bool IO_Wheel_Down(int device) { return DeviceInRange(device) && _IO_WheelDown[device] != 0; }

// ---------------------------------------------------------------------------
// The latches.

void IO_Latch_KeyDown(int key)
{
    const int vk = cIO_Keymap_Get(key);
    if (!KeyInRange(vk)) return;
    g_mac_lastkey = vk;
    g_mac_curkey = vk;
    if (g_mac_keysDown[vk] == 0) g_mac_keysDownEdge[vk] = 1;
    g_mac_keysDown[vk] = 1;
}

void IO_Latch_KeyUp(int key)
{
    const int vk = cIO_Keymap_Get(key);
    if (!KeyInRange(vk)) return;
    g_mac_keysUpEdge[vk] = 1;
    g_mac_keysDown[vk] = 0;
    if (g_mac_curkey == vk) g_mac_curkey = 0;
}

void IO_Latch_ModifierDown(int key)
{
    IO_Latch_KeyDown(key);
}

void IO_Latch_ModifierUp(int key)
{
    const int vk = cIO_Keymap_Get(key);
    if (!KeyInRange(vk)) return;
    if (g_mac_keysDown[vk] != 0) g_mac_keysUpEdge[vk] = 1;
    g_mac_keysDown[vk] = 0;
    if (g_mac_curkey == vk) g_mac_curkey = 0;
}

void IO_Latch_Char(uint32_t c)
{
    if (c < 32 || c > 255) {
        g_mac_lastchar = 0;
        return;
    }
    g_mac_lastchar = static_cast<int32_t>(c);
    int length = g_IO_String_Curr;
    if (length < 0 || length >= kIOStringUnits) length = 0;
    if (length >= kIOStringUnits - 2) {
        // A full text keeps only its last character before going on.
        g_mac_IO_String[0] = g_mac_IO_String[length - 1];
        length = 1;
    }
    if (c == 127) {
        if (length > 0) --length;
    } else {
        g_mac_IO_String[length++] = static_cast<uint16_t>(c);
    }
    g_mac_IO_String[length] = 0;
    g_IO_String_Curr = length;
}

void IO_Latch_MousePos(int x, int y)
{
    g_MouseX = x;
    g_MouseY = y;
}

void IO_Latch_MouseButton(int bit, bool down)
{
    if (bit < 0 || bit > 1) return;
    if (down) {
        if ((g_DoMouseButton & (1 << bit)) == 0) g_MouseButtonDownEdge |= 1 << bit;
        g_DoMouseButton |= 1 << bit;
    } else {
        if ((g_DoMouseButton & (1 << bit)) != 0) g_MouseButtonUpEdge |= 1 << bit;
        g_DoMouseButton &= ~(1 << bit);
    }
}

void IO_Latch_Touch(int device, int x, int y, bool down)
{
    if (!DeviceInRange(device)) return;
    if (device == 0) {
        IO_Latch_MousePos(x, y);
        IO_Latch_MouseButton(0, down);
        return;
    }
    TouchLatch& t = g_touchLatch[device];
    t.x = x;
    t.y = y;
    if (down && !t.down) t.downEdge = true;
    if (!down && t.down) t.upEdge = true;
    t.down = down;
}

void IO_Latch_TouchMove(int device, int x, int y)
{
    if (!DeviceInRange(device)) return;
    if (device == 0) {
        IO_Latch_MousePos(x, y);
        return;
    }
    g_touchLatch[device].x = x;
    g_touchLatch[device].y = y;
}

void IO_Latch_Wheel(bool up)
{
    if (up)
        g_MouseWheelUp = 1;
    else
        g_MouseWheelDown = 1;
}

// A faked press is latched as a real one; only the release differs (below).
void FakeKeyDown(int key) { IO_Latch_KeyDown(key); }

void FakeKeyUp(int key)
{
    const int vk = cIO_Keymap_Get(key);
    if (!KeyInRange(vk)) return;
    g_mac_keysUpEdge[vk] = 1;
    g_mac_keysDown[vk] = 0;
}

// ---------------------------------------------------------------------------
// Recording and playback. A file is a sequence of records of kIORecordSize
// bytes, little-endian, with no header. Most are step records; a seed record
// (IO_Record_IsSeed) follows the step in which randomize was called.

void IO_Record_Encode(uint8_t* record)
{
    uint8_t* at = record;
    Put16(at, _IO_LastChar);
    for (uint16_t unit : _IO_InputString) Put16(at, unit);
    Put32(at, _IO_LastKey);
    Put32(at, _IO_CurrentKey);
    PutBytes(at, _IO_KeyDown, sizeof _IO_KeyDown);
    PutBytes(at, _IO_KeyReleased, sizeof _IO_KeyReleased);
    PutBytes(at, _IO_KeyPressed, sizeof _IO_KeyPressed);
    for (int32_t v : _IO_LastButton) Put32(at, v);
    for (int32_t v : _IO_CurrentButton) Put32(at, v);
    PutBytes(at, _IO_ButtonDown, sizeof _IO_ButtonDown);
    PutBytes(at, _IO_ButtonReleased, sizeof _IO_ButtonReleased);
    PutBytes(at, _IO_ButtonPressed, sizeof _IO_ButtonPressed);
    PutBytes(at, _IO_WheelUp, sizeof _IO_WheelUp);
    PutBytes(at, _IO_WheelDown, sizeof _IO_WheelDown);
    Put32(at, g_IO_MousePos[0]);
    Put32(at, g_IO_MousePos[1]);
    Put32(at, g_MouseX);
    Put32(at, g_MouseY);
}

bool IO_Record_Decode(const uint8_t* record, size_t size, char* why, size_t whySize)
{
    if (record == nullptr || size != kIORecordSize) {
        if (why != nullptr && whySize > 0)
            std::snprintf(why, whySize, "the record holds %zu of its %zu bytes", size, kIORecordSize);
        return false;
    }
    // The typed text must end inside its 1025 units; one that does not is
    // cut at 1024 characters, so no reader runs past it.
    bool terminated = false;
    for (size_t i = 0; i < kIOStringUnits && !terminated; ++i)
        terminated = record[kRecordStringAt + 2 * i] == 0 && record[kRecordStringAt + 2 * i + 1] == 0;

    const uint8_t* at = record;
    _IO_LastChar = Get16(at);
    for (uint16_t& unit : _IO_InputString) unit = Get16(at);
    _IO_LastKey = Get32(at);
    _IO_CurrentKey = Get32(at);
    GetBytes(at, _IO_KeyDown, sizeof _IO_KeyDown);
    GetBytes(at, _IO_KeyReleased, sizeof _IO_KeyReleased);
    GetBytes(at, _IO_KeyPressed, sizeof _IO_KeyPressed);
    for (int32_t& v : _IO_LastButton) v = Get32(at);
    for (int32_t& v : _IO_CurrentButton) v = Get32(at);
    GetBytes(at, _IO_ButtonDown, sizeof _IO_ButtonDown);
    GetBytes(at, _IO_ButtonReleased, sizeof _IO_ButtonReleased);
    GetBytes(at, _IO_ButtonPressed, sizeof _IO_ButtonPressed);
    GetBytes(at, _IO_WheelUp, sizeof _IO_WheelUp);
    GetBytes(at, _IO_WheelDown, sizeof _IO_WheelDown);
    g_IO_MousePos[0] = Get32(at);
    g_IO_MousePos[1] = Get32(at);
    g_MouseX = Get32(at);
    g_MouseY = Get32(at);
    _IO_InputString[kIOStringUnits - 1] = 0;
    static_assert(kRecordStringAt + kRecordStringSize == 2052);
    if (!terminated && why != nullptr && whySize > 0)
        std::snprintf(why, whySize, "its typed text has no end; it is cut at %d characters", kIOStringUnits - 1);
    return true;
}

void IO_Record_EncodeSeed(uint8_t* record, uint32_t seed)
{
    std::memset(record, 0, kIORecordSize);
    uint8_t* at = record;
    Put16(at, kIORecordSeedMark);
    Put32(at, static_cast<int32_t>(seed));
}

bool IO_Record_IsSeed(const uint8_t* record, uint32_t* seed)
{
    const uint8_t* at = record;
    if (Get16(at) != kIORecordSeedMark) return false;
    if (seed != nullptr) *seed = static_cast<uint32_t>(Get32(at));
    return true;
}

namespace {

// Appends a record to the recording; false (said on standard error, and the
// recording stops) when it cannot be written.
bool WriteRecord(const uint8_t* record, const char* what)
{
    // Each record reaches the file at once, so a run that is cut off
    // leaves every step it made.
    if (g_record.file.Write(record, kIORecordSize) && g_record.file.Flush()) return true;
    std::fprintf(stderr, "Input recording: cannot write %s %ld to \"%s\" (%s); recording stops.\n", what,
                 g_record.records + 1, RecordName(), g_record.file.Why().c_str());
    g_record.file.Close();
    return false;
}

// The next record of the playback file (the held one first); the number of
// its bytes that were there.
size_t ReadRecord(uint8_t* record)
{
    if (g_record.held) {
        g_record.held = false;
        std::memcpy(record, g_record.heldRecord, kIORecordSize);
        return kIORecordSize;
    }
    return g_record.file.Read(record, kIORecordSize);
}

// randomize's seed under recording and playback. A recording keeps each
// seed in a record of its own, after the record of its step; playback
// answers the seed of the next record, which is the one the recorded run
// used at this point. Where the recording holds a step instead (it was made
// without seeds, or the run went another way), the clock's seed stays and
// the step's record waits for its step.
uint32_t RecordedSeed(uint32_t clockSeed)
{
    if (!g_record.file) return clockSeed;
    uint8_t record[kIORecordSize];
    if (g_IO_Record) {
        IO_Record_EncodeSeed(record, clockSeed);
        WriteRecord(record, "the seed after step");
        return clockSeed;
    }
    if (!g_IO_Playback || g_record.ended) return clockSeed;
    const size_t got = ReadRecord(record);
    uint32_t seed = 0;
    if (got == kIORecordSize && IO_Record_IsSeed(record, &seed)) return seed;
    if (got == kIORecordSize) {
        std::memcpy(g_record.heldRecord, record, kIORecordSize);
        g_record.held = true;
    } else {
        // The end (or a cut record) is the next step's to find and say.
        g_record.file.Seek(-static_cast<int64_t>(got), platform::SeekFrom::Current);
    }
    std::fprintf(stderr,
                 "Input playback: \"%s\" holds no seed for the randomize call after step %ld; the seed comes from "
                 "the clock, and the run may differ from the recording.\n",
                 RecordName(), g_record.records);
    return clockSeed;
}

}  // namespace

void IO_Record()
{
    if (!g_record.file) return;
    uint8_t record[kIORecordSize];
    IO_Record_Encode(record);
    if (WriteRecord(record, "step")) ++g_record.records;
}

void IO_Playback_Update()
{
    if (!g_record.file || g_record.ended) return;
    uint8_t record[kIORecordSize];
    size_t got = ReadRecord(record);
    // A seed where a step was due: the recorded run called randomize where
    // this one does not; the seed is passed over.
    while (got == kIORecordSize && IO_Record_IsSeed(record, nullptr)) {
        std::fprintf(stderr,
                     "Input playback: \"%s\" holds a seed after step %ld that this run did not ask for; it is "
                     "passed over, and the run may differ from the recording.\n",
                     RecordName(), g_record.records);
        got = ReadRecord(record);
    }
    if (got == 0) {
        // The end of a whole recording: the state of the last step stays.
        g_record.ended = true;
        return;
    }
    if (got < sizeof record) {
        g_record.ended = true;
        std::fprintf(stderr,
                     "Input playback: \"%s\" ends inside step %ld (%zu of its %zu bytes); playback ends here.\n",
                     RecordName(), g_record.records + 1, got, kIORecordSize);
        return;
    }
    char why[160] = "";
    IO_Record_Decode(record, sizeof record, why, sizeof why);
    ++g_record.records;
    if (why[0] != '\0')
        std::fprintf(stderr, "Input playback: step %ld of \"%s\" is damaged: %s.\n", g_record.records, RecordName(),
                     why);
}
