#pragma once
// Gamepads: one ZVGamePad per slot, with the button and axis values of the
// latest and the previous update, answering the gamepad built-ins. A
// gamepad source of the platform (SDL2's game controllers, or one a caller
// installs) finds devices and reads them; the glue here fills the slots
// from it once per step. Main thread only.
#include <memory>
#include <string>
#include <vector>

namespace platform {
class GamepadSource;
}

// Button codes of a pad: a button index, or an axis read as a button
// (kPadAxisAsButton with the axis index; kPadNegative for its negative
// direction). Axis codes: an axis index (kPadInvert flips it), or a button
// read as an axis (kPadButtonAsAxis with the button index).
constexpr int kPadAxisAsButton = 0x1000;
constexpr int kPadNegative = 0x2000;
constexpr int kPadIgnored = 0x4000;
constexpr int kPadInvert = 0x8000;
constexpr int kPadButtonAsAxis = 0x1000;

class ZVGamePad {
public:
    ZVGamePad() = default;
    ZVGamePad(int buttons, int axes);

    // Slots: the count, and the pad of a slot (null when the slot is empty
    // or outside the count). Shrinking the count deletes the pads of the
    // dropped slots.
    static void SetGamePadCount(int n);
    static int GamePadCount();
    static ZVGamePad* Get(int index);
    // Puts a pad into a slot (replacing what was there); index in range.
    static void Set(int index, std::unique_ptr<ZVGamePad> pad);
    // SetConnected(false) on every pad.
    static void ForgetAllGamePads();

    void SetDeviceId(const char* text);
    void Clear();
    void UpdateCounts(int buttons, int axes);
    // The latest values become the previous ones; the given ones (button
    // count and axis count entries) the latest.
    void Update(const float* buttons, const float* axes);
    // A pad in a slot that is found or lost is announced to the game (the
    // asynchronous event 75); a lost pad's values read 0 from then on.
    void SetConnected(bool connected);

    bool Connected() const { return m_connected; }
    // 0 when not connected.
    int ButtonCount() const;
    int AxisCount() const;
    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    float ButtonValue(int code) const;
    float AxisValue(int code) const;
    void SetMotorSpeeds(float left, float right);

    float m_threshold = 0.5f;
    float m_deadzone = 0.0f;
    float m_leftMotor = 0.0f;
    float m_rightMotor = 0.0f;
    std::string m_description;

private:
    // A button code's value from one pair of arrays; -1 for a code that
    // names nothing.
    float CodeValue(int code, const std::vector<float>& buttons, const std::vector<float>& axes) const;

    bool m_connected = false;
    std::vector<float> m_previousButtons;
    std::vector<float> m_buttons;
    std::vector<float> m_axes;
    std::vector<float> m_previousAxes;
};

// Empties the slots and asks for the system's gamepads, which the first
// step with a window opens; called when the gamepad built-ins are
// registered.
void GamepadInitM();
// Forgets every pad and closes the source; at the end of the game.
void GamepadQuitM();
// Reads the source into the slots; once per step (not during playback).
void GamepadUpdateM();
// Replaces the source (null: none) in place of the system's; the slots are
// emptied and the source learns the mapping database.
void Gamepad_UseSource(std::unique_ptr<platform::GamepadSource> source);
// The source's rumble for a slot.
void Gamepad_SetVibration(int pad, float left, float right);
// Hands a mapping line to the source (it learns the device it describes).
void Gamepad_AddMapping(const char* line);
// The game's gamepad constants (gp_face1 ...) to the pad's button and axis
// codes; -1 for a constant that names nothing.
int TranslateGamepadButtonM(int pad, int constant);
int TranslateGamepadAxisM(int pad, int constant);
