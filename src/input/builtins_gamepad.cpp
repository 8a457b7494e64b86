// The gamepad built-ins. A pad argument outside the slots, or an empty
// slot, leaves the default result (0) unless said otherwise.
#include "input/builtins_gamepad.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "input/input_gamepad.h"
#include "input/input_gamepad_mapping.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

ZVGamePad* PadOf(const RValue* args) { return ZVGamePad::Get(QXGetInt32(args, 0)); }

void F_GamepadIsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 1.0); }

void F_GamepadGetDeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, ZVGamePad::GamePadCount());
}

void F_GamepadIsConnected(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetBool(&result, pad->Connected());
}

void F_GamepadGetDescription(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ZVGamePad* pad = PadOf(args);
    Builtin_SetString(&result, pad != nullptr ? pad->m_description.c_str() : "");
}

void F_GamepadGetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetReal(&result, pad->m_threshold);
}

void F_GamepadSetButtonThreshold(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ZVGamePad* pad = PadOf(args);
    if (pad == nullptr) return;
    const float value = QXGetFloat(args, 1);
    if (value >= 0.0f && value <= 1.0f)
        pad->m_threshold = value;
    else
        Error_Show("Button threshold is outside the accepted range", false);
}

void F_GamepadGetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetReal(&result, pad->m_deadzone);
}

void F_GamepadSetAxisDeadzone(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ZVGamePad* pad = PadOf(args);
    if (pad == nullptr) return;
    const float value = QXGetFloat(args, 1);
    if (value >= 0.0f && value <= 1.0f)
        pad->m_deadzone = value;
    else
        Error_Show("Axis dead zone is outside the accepted range", false);
}

void F_GamepadButtonCount(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetReal(&result, pad->ButtonCount());
}

int ButtonCode(const RValue* args) { return TranslateGamepadButtonM(QXGetInt32(args, 0), QXGetInt32(args, 1)); }

void F_GamepadButtonCheck(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetBool(&result, pad->ButtonDown(ButtonCode(args)));
}

void F_GamepadButtonCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetBool(&result, pad->ButtonPressed(ButtonCode(args)));
}

void F_GamepadButtonCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetBool(&result, pad->ButtonReleased(ButtonCode(args)));
}

void F_GamepadButtonValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetReal(&result, pad->ButtonValue(ButtonCode(args)));
}

void F_GamepadAxisCount(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZVGamePad* pad = PadOf(args)) Builtin_SetReal(&result, pad->AxisCount());
}

void F_GamepadAxisValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ZVGamePad* pad = PadOf(args);
    if (pad == nullptr) return;
    Builtin_SetReal(&result, pad->AxisValue(TranslateGamepadAxisM(QXGetInt32(args, 0), QXGetInt32(args, 1))));
}

void F_GamepadSetVibration(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ZVGamePad* pad = PadOf(args);
    if (pad == nullptr) return;
    pad->SetMotorSpeeds(QXGetFloat(args, 1), QXGetFloat(args, 2));
    Gamepad_SetVibration(QXGetInt32(args, 0), pad->m_leftMotor, pad->m_rightMotor);
}

void F_GamepadAddHardwareMappingFromString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = QXGetString(args, 0);
    if (SGamepadMapping::CreateFromString(text) == nullptr)
        rel_csol->Output("Unable to parse mapping string - %s\n", text != nullptr ? text : "");
}

// The number of mappings the file added (0 when there is no such file).
void F_GamepadAddHardwareMappingFromFile(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int made = SGamepadMapping::CreateFromFile(QXGetString(args, 0));
    Builtin_SetReal(&result, made < 0 ? 0 : made);
}

void F_GamepadGetHardwareMappings(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetString(&result, SGamepadMapping::DatabaseText().c_str());
}

// Pads here have no coloured light.
void F_GamepadSetColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (PadOf(args) == nullptr) return;
    const auto colour = static_cast<uint32_t>(QXGetInt32(args, 1));
    dbg_csol->Output("setting pad color to 0x%x\n", (colour & 0xFFFFFFu) | 0x1000000u);
}

}  // namespace

void InitGamepadFunctions()
{
    Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0, true);
    Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, true);
    Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1, true);
    Function_Add("gamepad_get_description", F_GamepadGetDescription, 1, true);
    Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, true);
    Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, true);
    Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, true);
    Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, true);
    Function_Add("gamepad_button_count", F_GamepadButtonCount, 1, true);
    Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2, true);
    Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, true);
    Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, true);
    Function_Add("gamepad_button_value", F_GamepadButtonValue, 2, true);
    Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1, true);
    Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2, true);
    Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3, true);
    Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, true);
    Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, true);
    Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, true);
    Function_Add("gamepad_set_color", F_GamepadSetColour, 2, true);
    Function_Add("gamepad_set_colour", F_GamepadSetColour, 2, true);
    GamepadMappings_Load();
    GamepadInitM();
}
