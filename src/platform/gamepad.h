#pragma once
// Where gamepad readings come from. A source keeps a list of slots; a slot
// holds one device from the moment it is found until it is lost, and is
// reused for the next device found after that. Every reading uses the same
// layout, so the runner needs no per-device tables:
//  - buttons, 0 to 1, in this order: face 1 to 4 (bottom, right, left, top),
//    left and right shoulder, left and right trigger, select (back), start,
//    left and right stick press, pad up, down, left, right;
//  - axes, -1 to 1: left stick across and down, right stick across and down.
// Two sources: SDL2's game controllers (devices SDL knows a mapping for),
// and whatever a caller installs in its place (a test's scripted pads).
// Nothing outside src/platform/ includes SDL. Main thread only.
#include <memory>
#include <string>

namespace platform {

constexpr int kPadButtons = 16;
constexpr int kPadAxes = 4;

struct PadReading {
    bool connected = false;
    std::string description;
    float buttons[kPadButtons] = {};
    float axes[kPadAxes] = {};
};

class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // Brings the devices up to date: finds new ones, notices lost ones and
    // reads every connected one. Returns the number of slots.
    virtual int Poll() = 0;
    // The reading of a slot as the last Poll left it; false outside the
    // slots.
    virtual bool Read(int slot, PadReading* out) const = 0;
    // Rumble, each motor 0 to 1; a device without it ignores it.
    virtual void SetVibration(int slot, float left, float right) = 0;
    // Hands the source a mapping line of the game-controller text format
    // (GUID, name, element:value pairs); false when it cannot use it.
    virtual bool AddMapping(const char* line) = 0;
};

// SDL2's game controllers; null, after one console line saying why, when
// SDL's game-controller support cannot be started.
std::unique_ptr<GamepadSource> OpenSdlGamepads();

}  // namespace platform
