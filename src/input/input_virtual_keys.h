#pragma once
// Virtual keys: rectangles of the GUI area that act as a key (or a mouse
// button of device 0) while a pointer presses inside them. They come from
// options.ini and from game code, are tested once per step after the
// keyboard and mouse latches, can be drawn as white rectangles, and are
// all removed when a room ends. Main thread only.
#include <cstdint>
#include <vector>

class IBuffer;
class IniFile;

struct SVirtualKeyDef {
    int16_t flags;  // bit 0 in use, bit 1 shown
    int16_t index;  // the entry's own index; game code's handle is index + 1
    int32_t left, top, right, bottom;  // GUI coordinates, right and bottom exclusive
    int32_t width, height;
    int32_t u, v;    // texture coordinates from options.ini
    int32_t key;     // key code reported; 0: the button below instead
    int32_t button;  // mouse button 1..3 of device 0
};

constexpr int16_t kVirtualKeyInUse = 1;
constexpr int16_t kVirtualKeyShown = 2;
constexpr int kVirtualKeyCount = 128;

// The table (null before IO_Init and after IO_Quit) and its size.
extern SVirtualKeyDef* g_pVirtualKeys;
extern int g_NumSoftwareKeys;
// Entries hit in the previous step (bit i = entry i; entries from 32 on
// are never hit).
extern uint32_t g_LastVirtualKeys;

// Pointer presses waiting to be tested against the virtual keys, in window
// pixels. State bit 31 is set while the record waits; the desktop shell
// writes record 0 once per frame from the mouse.
struct SInputEvent {
    uint32_t state;
    int32_t x;
    int32_t y;
};
constexpr int kInputEvents = 128;
constexpr uint32_t kInputEventWaiting = 0x80000000u;
extern SInputEvent g_InputEvents[kInputEvents];

// The first free entry, or null when all are in use.
SVirtualKeyDef* AllocateVirtualKey();
// Frees entry `index` (0-based); other indices do nothing.
void FreeVirtualKey(int index);
void DeleteAllVirtualKeys();
// Makes the table (every entry free, with its index) and clears the input
// events; frees it.
void VirtualKeys_Init();
void VirtualKeys_Quit();
// Adds the keys of options.ini's IO_VIRTUAL_BUTTONS and IO_BUTTON_n sections.
void VirtualKeys_Setup(IniFile* ini);
// Tests the waiting input events against the keys in use and reports their
// presses, holds and releases into the step's key and button state.
void ProcessVirtualKeys();
// Draws the shown keys as white rectangles in window pixels.
void VirtualKeys_Render();

// The virtual keys' record of saved games: its version (851), the entry
// count, then each entry's twelve fields. ReadRecord refuses another
// version, a count larger than the table, and a record cut short, and
// changes nothing; ApplyRecord replaces the table's entries with those
// read (the entries beyond them become free) and makes their number the
// table's size.
void VirtualKeys_Serialise(IBuffer* buffer);
bool VirtualKeys_ReadRecord(IBuffer* buffer, std::vector<SVirtualKeyDef>* keys);
void VirtualKeys_ApplyRecord(const std::vector<SVirtualKeyDef>& keys);
