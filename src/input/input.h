#pragma once
// The input module: the keyboard and mouse state of the current step, the
// latches the window's event handlers write between steps, the key map,
// and the recording and playback of the step state.
//
// Game code never sees window events: once per step IO_Start_Step copies
// the latches into the step state (or reads the step from a recording), so
// "pressed" and "released" mean "since the previous step", however many
// events arrived in between. Main thread only.
#include <cstddef>
#include <cstdint>

#include "config/pointer.h"  // kIODevices and the device positions of the step

class IniFile;

constexpr int kIOKeys = 256;
constexpr int kIOButtons = 3;            // 1 left, 2 right, 3 middle
constexpr int kIOStringUnits = 1025;     // 1024 characters and the terminator
constexpr int kIOStringBytes = 3 * 1024 + 1;  // the typed text as UTF-8
constexpr size_t kIORecordSize = 3034;   // one step of a recording
// The first two bytes of a seed record, where a step record holds its last
// character: 0 to 255, or 0xFF80 and up for one set with the sign of a char,
// never this.
constexpr uint16_t kIORecordSeedMark = 0x5EED;

// The step state.
extern uint8_t _IO_KeyDown[kIOKeys];
extern uint8_t _IO_KeyPressed[kIOKeys];
extern uint8_t _IO_KeyReleased[kIOKeys];
extern int32_t _IO_LastKey;
extern int32_t _IO_CurrentKey;
extern uint16_t _IO_LastChar;
extern uint16_t _IO_InputString[kIOStringUnits];
extern int32_t g_IO_String_Curr;
extern int32_t _IO_KeyMap[kIOKeys];
extern int32_t _IO_LastButton[kIODevices];
extern int32_t _IO_CurrentButton[kIODevices];
extern uint8_t _IO_ButtonDown[kIODevices * kIOButtons];
extern uint8_t _IO_ButtonPressed[kIODevices * kIOButtons];
extern uint8_t _IO_ButtonReleased[kIODevices * kIOButtons];
extern uint8_t _IO_WheelUp[kIODevices];
extern uint8_t _IO_WheelDown[kIODevices];
// The device positions of the step (g_MousePosX, g_MousePosY) are in
// config/pointer.h.
// The mouse in window pixels as the window last saw it, and the position
// carried in every recorded step.
extern int32_t g_MouseX;
extern int32_t g_MouseY;
extern int32_t g_IO_MousePos[2];
extern int32_t g_IOFrameCount;

// The latches the window's event handlers write (through the IO_Latch_...
// functions below) and IO_Start_Step consumes.
extern uint8_t g_mac_keysDown[kIOKeys];
extern uint8_t g_mac_keysDownEdge[kIOKeys];
extern uint8_t g_mac_keysUpEdge[kIOKeys];
extern int32_t g_mac_curkey;
extern int32_t g_mac_lastkey;
extern int32_t g_mac_lastchar;
extern uint16_t g_mac_IO_String[kIOStringUnits];
extern int32_t g_DoMouseButton;  // bit 0 left, bit 1 right
extern int32_t g_DoMouseButton_Last;
extern uint8_t g_MouseWheelUp;
extern uint8_t g_MouseWheelDown;
// Button bits that went down or up since the last step.
extern int32_t g_MouseButtonDownEdge;
extern int32_t g_MouseButtonUpEdge;

extern bool g_fDoubleClickAsMbRight;
extern int32_t g_ClickOnTap;

// Lifecycle.
// Prepares the input state once in the second start-up phase, opens the
// recording or playback file of the command line, and has an error report
// clear the input state (IO_Clear) from then on.
void IO_Init();
// At the end of the game: closes the recording file and lets go of the
// gestures and touch actions.
void IO_Quit();
// Draws the virtual keys that are shown; once per frame.
void IO_Render();
// Reads the input settings of options.ini.
void IO_Setup(IniFile* ini);
void IO_SetupM(IniFile* ini);
// Forgets the keyboard, mouse-button, wheel and input-text state of the
// step. The latches stay: a key still held reads as held again from the
// next step, without a new press.
void IO_Clear();
// Brings the step state up to date; once at the start of every step.
void IO_Start_Step();
// The step's copy from the latches.
void IO_UpdateM();
// The latches, then the gamepads, then the virtual keys.
void IO_Update();

// Keyboard (codes outside 0..255 are ignored by setters and read as false).
bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
void IO_Key_Clear(int key);
int IO_Key_Last_Get();
int IO_Key_Current_Get();
void IO_Key_Last_Set(int key);
void IO_Key_Current_Set(int key);
int IO_Char_Last_Get();
void IO_Char_Last_Set(char c);
// The typed text as UTF-8, in a buffer the next call overwrites.
const char* IO_String_Get();
// Replaces the typed text (at most 1024 characters are kept).
void IO_String_Set(const char* utf8);
void IO_String_Clear();
void IO_Key_Clear_All();
int IO_Keymap_Get(int key);
void IO_Keymap_Set(int key, int value);
void IO_Keymap_Clear();
int cIO_Keymap_Get(int key);

// Pointer devices (d 0..9, b 1..3; anything else reads 0 or false and is
// ignored by setters).
int IO_Button_Last_Get(int device);
int IO_Button_Current_Get(int device);
void IO_Button_Last_Set(int button, int device);
void IO_Button_Current_Set(int button, int device);
bool IO_Button_Down(int button, int device);
bool IO_Button_Pressed(int button, int device);
bool IO_Button_Released(int button, int device);
void IO_Button_Clear(int button, int device);
void IO_Button_Clear_All(int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);

// What the window's event handlers report. Key codes are the runner's
// virtual codes before the key map, which these apply.
// A key went down; a repeat of a key already held sets no edge.
void IO_Latch_KeyDown(int key);
// A key went up.
void IO_Latch_KeyUp(int key);
// A modifier went down or up: edges only when its state changes.
void IO_Latch_ModifierDown(int key);
void IO_Latch_ModifierUp(int key);
// A character was typed: 127 deletes the last one, characters below 32 or
// above 255 are not kept and clear the last character.
void IO_Latch_Char(uint32_t c);
void IO_Latch_MousePos(int x, int y);
// Button bit 0 (left) or 1 (right) held or not.
void IO_Latch_MouseButton(int bit, bool down);
void IO_Latch_Wheel(bool up);
// A finger of a touch screen as pointer device 0..9: its position, and
// whether it touches (button 1 held). Device 0 is the mouse, so its finger
// goes through the mouse latches; the others have latches of their own.
void IO_Latch_Touch(int device, int x, int y, bool down);
void IO_Latch_TouchMove(int device, int x, int y);
// Keys pressed and released by game code: the code, through the key map,
// marked in the latches, so the state shows it from the next step.
void FakeKeyDown(int key);
void FakeKeyUp(int key);

// Recording and playback of the step state.
// Writes the step state into a record of kIORecordSize bytes.
void IO_Record_Encode(uint8_t* record);
// Checks a record and, when it is sound, makes it the step state. False,
// with the reason in `why`, for a record that cannot be used.
bool IO_Record_Decode(const uint8_t* record, size_t size, char* why, size_t whySize);
// A seed record: the mark, the seed (unsigned 32-bit) and zeros to
// kIORecordSize bytes. Recording writes one after the step in which
// randomize was called; playback hands its seed to that call again.
void IO_Record_EncodeSeed(uint8_t* record, uint32_t seed);
// Whether a record of kIORecordSize bytes is a seed record, and its seed.
bool IO_Record_IsSeed(const uint8_t* record, uint32_t* seed);
void IO_Record();
void IO_Playback_Update();

// When the game restarts: announces every connected gamepad to the game
// again.
void GamePadRestart();
