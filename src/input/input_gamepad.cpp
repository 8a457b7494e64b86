/*
 * Keeps the gamepad slots and answers button and axis queries from the values of the last two
 * updates. GamepadUpdateM polls the source once per step, creates a pad when a slot's device first
 * connects, and feeds it through SetConnected and Update; the queries then compare the latest
 * arrays with the previous ones. Source index and slot index are the same number. GamepadInitM
 * only asks for the system's pads, which the first update with a window opens, while
 * Gamepad_UseSource installs a source at once and cancels that request.
 */
#include "input/input_gamepad.h"

#include <algorithm>
#include <cmath>

#include "data/ds_services.h"
#include "input/input.h"
#include "input/input_gamepad_mapping.h"
#include "net/async_queue.h"
#include "platform/gamepad.h"
#include "platform/platform.h"
#include "value/console.h"

namespace {

// The slots own their pads. A slot stays null until its device first connects; after a loss the
// pad object stays, with its threshold and dead zone.
std::vector<std::unique_ptr<ZVGamePad>> g_pads;
std::unique_ptr<platform::GamepadSource> g_source;
// The system's pads are opened with the first step that has a window to
// play in; a run without one (headless, or the test harness) reads none.
bool g_wantSystemPads = false;

// The game's gamepad constants: 16 buttons, then 4 axes.
constexpr int kFirstButtonConstant = 32769;
// With 16 buttons and 4 axes the buttons are 32769 to 32784 and the axes 32785 to 32788.
constexpr int kFirstAxisConstant = kFirstButtonConstant + platform::kPadButtons;
constexpr int kLastAxisConstant = kFirstAxisConstant + platform::kPadAxes - 1;

// The asynchronous "other" event that announces pads.
constexpr int kGamepadEvent = 75;

// Tells the game that the pad of slot `index` was found or lost.
void Announce(int index, bool discovered)
{
    const int map = CreateDsMap(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost",
                                "pad_index", static_cast<double>(index), nullptr);
    CreateAsynEventWithDSMap(map, kGamepadEvent);
}

// An axis read as a button: its positive or negative part beyond the dead
// zone.
float AxisAsButton(float a, bool negative, float deadzone)
{
    // The negative side is returned as its magnitude, so that it compares with m_threshold like a
    // button: -0.8 with a dead zone of 0.2 reads 0.8.
    if (negative) return a < -deadzone ? std::fabs(a) : 0.0f;
    return a > -deadzone ? a : 0.0f;
}

}  // namespace

// Negative counts are taken as 0. The values start at 0 and the pad starts unconnected.
ZVGamePad::ZVGamePad(int buttons, int axes)
    : m_previousButtons(static_cast<size_t>(std::max(buttons, 0))),
      m_buttons(static_cast<size_t>(std::max(buttons, 0))),
      m_axes(static_cast<size_t>(std::max(axes, 0))),
      m_previousAxes(static_cast<size_t>(std::max(axes, 0)))
{
}

void ZVGamePad::SetGamePadCount(int n)
{
    rel_csol->Output("Attempting to set gamepadcount to %d\n", n);
    n = std::max(n, 0);
    if (n == GamePadCount()) return;
    // New slots are null. Pads in dropped slots are deleted without a "gamepad lost" event, and
    // pointers from Get to them become invalid.
    g_pads.resize(static_cast<size_t>(n));
}

int ZVGamePad::GamePadCount() { return static_cast<int>(g_pads.size()); }

ZVGamePad* ZVGamePad::Get(int index)
{
    if (index < 0 || index >= GamePadCount()) return nullptr;
    return g_pads[static_cast<size_t>(index)].get();
}

void ZVGamePad::Set(int index, std::unique_ptr<ZVGamePad> pad)
{
    // For an index outside the slots nothing is moved, and the pad is deleted with the parameter.
    if (index >= 0 && index < GamePadCount()) g_pads[static_cast<size_t>(index)] = std::move(pad);
}

void ZVGamePad::ForgetAllGamePads()
{
    for (auto& pad : g_pads)
        if (pad) pad->SetConnected(false);
}

void ZVGamePad::SetDeviceId(const char* text)
{
    // Null leaves the description as it was; longer text is cut to 511 characters.
    if (text != nullptr) m_description.assign(text, std::min<size_t>(std::char_traits<char>::length(text), 511));
}

void ZVGamePad::Clear()
{
    // Latest and previous values are zeroed together, so a button held when the pad was lost does
    // not read as released.
    for (auto* values : {&m_previousButtons, &m_buttons, &m_axes, &m_previousAxes})
        std::fill(values->begin(), values->end(), 0.0f);
}

void ZVGamePad::UpdateCounts(int buttons, int axes)
{
    buttons = std::max(buttons, 0);
    axes = std::max(axes, 0);
    if (buttons != static_cast<int>(m_buttons.size())) {
        m_buttons.resize(static_cast<size_t>(buttons));
        // The previous array is resized with the latest one, since both are read with the same
        // codes. Values that still fit are kept and added ones are 0.
        m_previousButtons.resize(static_cast<size_t>(buttons));
    }
    if (axes != static_cast<int>(m_axes.size())) {
        m_axes.resize(static_cast<size_t>(axes));
        m_previousAxes.resize(static_cast<size_t>(axes));
    }
}

void ZVGamePad::Update(const float* buttons, const float* axes)
{
    // The latest values must be saved before they are overwritten, or no press or release would
    // show. The caller's arrays need at least as many entries as this pad has buttons and axes.
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    std::copy_n(buttons, m_buttons.size(), m_buttons.begin());
    std::copy_n(axes, m_axes.size(), m_axes.begin());
}

void ZVGamePad::SetConnected(bool connected)
{
    // GamepadUpdateM calls this every step, so only a change of state is announced.
    const bool changed = connected != m_connected;
    m_connected = connected;
    // Only a pad in a slot has an index the game can ask about.
    for (size_t i = 0; changed && i < g_pads.size(); ++i)
        if (g_pads[i].get() == this) Announce(static_cast<int>(i), connected);
    if (!connected) Clear();
}

// Sends only "discovered" events; empty slots and unconnected pads are passed over in silence.
void GamePadRestart()
{
    for (int i = 0; i < ZVGamePad::GamePadCount(); ++i)
        if (ZVGamePad* pad = ZVGamePad::Get(i); pad != nullptr && pad->Connected()) Announce(i, true);
}

int ZVGamePad::ButtonCount() const { return m_connected ? static_cast<int>(m_buttons.size()) : 0; }
int ZVGamePad::AxisCount() const { return m_connected ? static_cast<int>(m_axes.size()) : 0; }

float ZVGamePad::CodeValue(int code, const std::vector<float>& buttons, const std::vector<float>& axes) const
{
    if (code < 0) return -1.0f;
    if ((code & kPadAxisAsButton) != 0) {
        // The low 12 bits are the axis index: 0x3001 is axis 1 in its negative direction.
        const int axis = code & 0x0FFF;
        if (axis >= static_cast<int>(axes.size())) return -1.0f;
        return AxisAsButton(axes[static_cast<size_t>(axis)], (code & kPadNegative) != 0, m_deadzone);
    }
    if (code >= static_cast<int>(buttons.size())) return -1.0f;
    return buttons[static_cast<size_t>(code)];
}

bool ZVGamePad::ButtonDown(int code) const
{
    const float v = CodeValue(code, m_buttons, m_axes);
    // The first test rejects the -1 of an unknown code even when the threshold is 0 or below.
    return v >= 0.0f && v >= m_threshold;
}

bool ZVGamePad::ButtonPressed(int code) const
{
    const float now = CodeValue(code, m_buttons, m_axes);
    const float before = CodeValue(code, m_previousButtons, m_previousAxes);
    // With a threshold of 0.5, going from 0.3 to 0.7 is a press. The answer stays the same until
    // the next Update, however often it is asked.
    return now >= 0.0f && now >= m_threshold && before < m_threshold;
}

bool ZVGamePad::ButtonReleased(int code) const
{
    const float now = CodeValue(code, m_buttons, m_axes);
    const float before = CodeValue(code, m_previousButtons, m_previousAxes);
    return before >= 0.0f && before >= m_threshold && now < m_threshold;
}

float ZVGamePad::ButtonValue(int code) const
{
    // An unknown code reads 0 here, not -1.
    return std::max(CodeValue(code, m_buttons, m_axes), 0.0f);
}

float ZVGamePad::AxisValue(int code) const
{
    // Axis codes only: kPadButtonAsAxis has the same value as kPadAxisAsButton, so a button code
    // passed here would be read as something else.
    if (code < 0) return 0.0f;
    if ((code & kPadButtonAsAxis) != 0) {
        const int button = code & 0x0FFF;
        return button < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<size_t>(button)] : 0.0f;
    }
    const int index = code & ~kPadInvert;
    if (index >= static_cast<int>(m_axes.size())) return 0.0f;
    const float m = (code & kPadInvert) != 0 ? -1.0f : 1.0f;
    const float v = m_axes[static_cast<size_t>(index)];
    const float d = m_deadzone;
    if (d <= 0.0f) return v * m;
    if (std::fabs(v) < d) return 0.0f;
    const float s = v >= 0.0f ? 1.0f : -1.0f;
    // Returning full deflection here keeps the division below from dividing by zero.
    if (d >= 1.0f) return s * m;
    // Rescales what lies beyond the dead zone to start at 0 and still reach 1: with a dead zone of
    // 0.2, -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5, or 0.5 when inverted.
    return s * m * (std::fabs(v) - d) / (1.0f - d);
}

void ZVGamePad::SetMotorSpeeds(float left, float right)
{
    // The speeds are only stored, limited to 0 to 1; Gamepad_SetVibration is what reaches the
    // device.
    m_leftMotor = std::clamp(left, 0.0f, 1.0f);
    m_rightMotor = std::clamp(right, 0.0f, 1.0f);
}

void GamepadInitM()
{
    Gamepad_UseSource(nullptr);
    // Must come after Gamepad_UseSource, which clears this flag.
    g_wantSystemPads = true;
}

void GamepadQuitM()
{
    // Without this a later update could open the system's pads again.
    g_wantSystemPads = false;
    g_source.reset();
    g_pads.clear();
    rel_csol->Output("%s", "GamepadQuitM\n");
}

void Gamepad_UseSource(std::unique_ptr<platform::GamepadSource> source)
{
    g_wantSystemPads = false;
    // The old pads go without a "gamepad lost" event; the old source is destroyed when the new one
    // is moved in.
    g_pads.clear();
    g_source = std::move(source);
    // The source learns every mapping the database holds, oldest first, so
    // the newest wins where two describe the same device.
    if (g_source) SGamepadMapping::ForEachLineOldestFirst([](const char* line) { g_source->AddMapping(line); });
}

void GamepadUpdateM()
{
    if (g_wantSystemPads && platform::Kind() == platform::BackendKind::Window) {
        Gamepad_UseSource(platform::OpenSdlGamepads());
        // Asked once: a system that refused them is not asked every step.
        g_wantSystemPads = false;
    }
    if (!g_source) return;
    const int count = g_source->Poll();
    // The slots only grow here, so a poll that finds fewer devices deletes no pad.
    if (count > ZVGamePad::GamePadCount()) ZVGamePad::SetGamePadCount(count);
    for (int i = 0; i < count; ++i) {
        platform::PadReading reading;
        if (!g_source->Read(i, &reading)) continue;
        ZVGamePad* pad = ZVGamePad::Get(i);
        if (pad == nullptr) {
            if (!reading.connected) continue;
            // The pad goes into its slot before SetConnected, which looks for it there to find the
            // index it announces.
            ZVGamePad::Set(i, std::make_unique<ZVGamePad>(platform::kPadButtons, platform::kPadAxes));
            pad = ZVGamePad::Get(i);
        }
        if (!reading.connected) {
            pad->SetConnected(false);
            continue;
        }
        // Asked before SetConnected changes the flag, so the description is taken once per
        // connection.
        if (!pad->Connected()) pad->SetDeviceId(reading.description.c_str());
        pad->SetConnected(true);
        // A newly connected pad starts from zeros, so a button already held at that moment reads
        // as pressed in this step.
        pad->Update(reading.buttons, reading.axes);
    }
}

void Gamepad_SetVibration(int pad, float left, float right)
{
    if (g_source) g_source->SetVibration(pad, left, right);
}

void Gamepad_AddMapping(const char* line)
{
    if (g_source) g_source->AddMapping(line);
}

int TranslateGamepadButtonM(int, int constant)
{
    // 32769 becomes button 0, and 32786 becomes 0x1001, axis 1 read as a button.
    if (constant >= kFirstButtonConstant && constant < kFirstAxisConstant) return constant - kFirstButtonConstant;
    if (constant >= kFirstAxisConstant && constant <= kLastAxisConstant)
        return kPadAxisAsButton | (constant - kFirstAxisConstant);
    return -1;
}

int TranslateGamepadAxisM(int, int constant)
{
    if (constant >= kFirstAxisConstant && constant <= kLastAxisConstant) return constant - kFirstAxisConstant;
    // The reverse case: 32770 becomes 0x1001, button 1 read as an axis.
    if (constant >= kFirstButtonConstant && constant < kFirstAxisConstant)
        return kPadButtonAsAxis | (constant - kFirstButtonConstant);
    return -1;
}
