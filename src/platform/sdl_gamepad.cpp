#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/gamepad.h"
#include "platform/log.h"

namespace platform {

namespace {

// The reading's buttons as SDL names them; the triggers (6 and 7) are axes
// in SDL and are filled apart.
constexpr SDL_GameControllerButton kButtonOf[kPadButtons] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr SDL_GameControllerAxis kAxisOf[kPadAxes] = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};

float AxisValue(SDL_GameController* pad, SDL_GameControllerAxis axis)
{
    // SDL's range is -32768..32767; both ends read as full.
    return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f, -1.0f, 1.0f);
}

class SdlGamepads final : public GamepadSource {
public:
    ~SdlGamepads() override
    {
        for (Slot& slot : m_slots)
            if (slot.pad != nullptr) SDL_GameControllerClose(slot.pad);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    int Poll() override
    {
        SDL_GameControllerUpdate();
        for (Slot& slot : m_slots) {
            if (slot.pad == nullptr || SDL_GameControllerGetAttached(slot.pad)) continue;
            SDL_GameControllerClose(slot.pad);
            slot = Slot{};
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i) || Open(SDL_JoystickGetDeviceInstanceID(i))) continue;
            SDL_GameController* pad = SDL_GameControllerOpen(i);
            if (pad == nullptr) continue;
            Slot fresh;
            fresh.pad = pad;
            fresh.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            fresh.reading.connected = true;
            const char* name = SDL_GameControllerName(pad);
            fresh.reading.description = name != nullptr ? name : "";
            auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.pad == nullptr; });
            if (free != m_slots.end())
                *free = std::move(fresh);
            else
                m_slots.push_back(std::move(fresh));
        }
        for (Slot& slot : m_slots) {
            if (slot.pad == nullptr) continue;
            for (int b = 0; b < kPadButtons; ++b)
                if (kButtonOf[b] != SDL_CONTROLLER_BUTTON_INVALID)
                    slot.reading.buttons[b] = SDL_GameControllerGetButton(slot.pad, kButtonOf[b]) != 0 ? 1.0f : 0.0f;
            slot.reading.buttons[6] = std::max(0.0f, AxisValue(slot.pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
            slot.reading.buttons[7] = std::max(0.0f, AxisValue(slot.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
            for (int a = 0; a < kPadAxes; ++a) slot.reading.axes[a] = AxisValue(slot.pad, kAxisOf[a]);
        }
        return static_cast<int>(m_slots.size());
    }

    bool Read(int slot, PadReading* out) const override
    {
        if (slot < 0 || slot >= static_cast<int>(m_slots.size())) return false;
        *out = m_slots[static_cast<size_t>(slot)].reading;
        return true;
    }

    void SetVibration(int slot, float left, float right) override
    {
        if (slot < 0 || slot >= static_cast<int>(m_slots.size())) return;
        SDL_GameController* pad = m_slots[static_cast<size_t>(slot)].pad;
        if (pad == nullptr) return;
        // Until the next call; a pad without motors refuses quietly.
        SDL_GameControllerRumble(pad, static_cast<Uint16>(left * 65535.0f), static_cast<Uint16>(right * 65535.0f),
                                 SDL_HAPTIC_INFINITY);
    }

    bool AddMapping(const char* line) override { return SDL_GameControllerAddMapping(line) >= 0; }

private:
    struct Slot {
        SDL_GameController* pad = nullptr;  // null: the slot is free
        SDL_JoystickID id = -1;
        PadReading reading;
    };

    bool Open(SDL_JoystickID id) const
    {
        return std::any_of(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.pad != nullptr && s.id == id; });
    }

    std::vector<Slot> m_slots;
};

}  // namespace

std::unique_ptr<GamepadSource> OpenSdlGamepads()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log(LogChannel::Release, "Gamepads: SDL_Init(SDL_INIT_GAMECONTROLLER) failed (%s); no gamepad will be read\n",
            SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlGamepads>();
}

}  // namespace platform
