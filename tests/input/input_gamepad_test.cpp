// Gamepads: the pad's rules for buttons, axes, thresholds and dead zones;
// the built-ins of a running game reading pads from a scripted source that
// stands where SDL's game controllers stand in a window run; and the
// hardware-mapping database and its text.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "platform/gamepad.h"
#include "real_value.h"
#include "input/input.h"
#include "input/input_gamepad.h"
#include "input/input_gamepad_mapping.h"
#include "scoped_save_area.h"
#include "startup_test_support.h"
#include "value/conversion.h"
#include "value/ref_string.h"

namespace {

// Checks pads at three depths. A bare ZVGamePad is fed arrays through Update and asked for its
// state; the SDL source is polled while a virtual controller is attached and detached; the
// built-ins are called by name inside a small running game. In that game the fixture owns the
// readings and the scripted source only points at them, so a changed reading reaches the built-ins
// after the next frame or GamepadUpdateM, not at once. Announcements wait in the asynchronous
// queue until they are delivered, and refused values are looked for in the console text.
constexpr int gp_face1 = 32769;
// Button constants count up from gp_face1: 32775 - 32769 = 6, the index this button has in a
// reading's buttons.
constexpr int gp_shoulderlb = 32775;
constexpr int gp_axislh = 32785;
// Axes have their own run of numbers, starting at gp_axislh: 32786 - 32785 = 1, so this one reads
// axes[1].
constexpr int gp_axislv = 32786;

// Deadzone and axis value in, gamepad_axis_value out.
struct AxisCase {
    float deadzone;
    float value;
    bool inverted;
    float expected;
};

TEST(GamePad, AxisValueThroughTheDeadZone)
{
    // What lies beyond the dead zone is stretched back to the full range: (0.6 - 0.2) / (1 - 0.2)
    // = 0.5, and 0.1 falls inside and gives 0. Inverting changes only the sign. With a dead zone
    // of 1 that divisor would be 0, yet full deflection must still give 1 or -1 and 0.99 must give
    // 0.
    const AxisCase cases[] = {
        {0.2f, 0.6f, false, 0.5f},  {0.2f, 0.1f, false, 0.0f}, {0.2f, -1.0f, false, -1.0f},
        {0.2f, 0.6f, true, -0.5f},  {0.2f, -1.0f, true, 1.0f}, {1.0f, 1.0f, false, 1.0f},
        {1.0f, -1.0f, false, -1.0f}, {1.0f, 0.99f, false, 0.0f}, {0.0f, -0.3f, false, -0.3f},
    };
    for (const AxisCase& c : cases) {
        // A new pad for each case, so no value or dead zone carries over from the one before.
        ZVGamePad pad(2, 1);
        pad.SetConnected(true);
        pad.m_deadzone = c.deadzone;
        // Update takes bare pointers without a length, so the array needs as many entries as the
        // pad was made with buttons.
        const float buttons[2] = {};
        pad.Update(buttons, &c.value);
        // The flag is combined with the axis number, here 0. The comparison has a tolerance
        // because 0.6f and 0.2f have no exact binary form.
        EXPECT_NEAR(pad.AxisValue(c.inverted ? kPadInvert : 0), c.expected, 1e-6f)
            << "deadzone " << c.deadzone << " value " << c.value << (c.inverted ? " inverted" : "");
    }
}

// Threshold 0.5: 0.4 -> 0.6 is pressed once and then held; 0.6 -> 0.4 is
// released once. An axis read as a button follows the same rule.
TEST(GamePad, ButtonEdgesAtTheThreshold)
{
    // One pad lives through all the steps: pressed and released compare an Update with the one
    // before it.
    ZVGamePad pad(1, 1);
    pad.SetConnected(true);
    struct Step {
        float button;
        float axis;
        bool down, pressed, released;
        bool axisDown;
    };
    // The axis is asked about its negative half only: -0.7 counts as down, while 0.7 is just as
    // far from the centre and does not.
    const Step steps[] = {
        {0.4f, -0.7f, false, false, false, true},
        {0.6f, -0.7f, true, true, false, true},
        {0.6f, 0.7f, true, false, false, false},
        {0.4f, 0.7f, false, false, true, false},
    };
    for (const Step& s : steps) {
        pad.Update(&s.button, &s.axis);
        SCOPED_TRACE(testing::Message() << "button " << s.button << " axis " << s.axis);
        EXPECT_EQ(pad.ButtonDown(0), s.down);
        EXPECT_EQ(pad.ButtonPressed(0), s.pressed);
        EXPECT_EQ(pad.ButtonReleased(0), s.released);
        EXPECT_EQ(pad.ButtonDown(kPadAxisAsButton | kPadNegative), s.axisDown);
    }
    EXPECT_FALSE(pad.ButtonDown(1));  // no such button
    EXPECT_FALSE(pad.ButtonDown(kPadAxisAsButton | 1));  // no such axis
    // -1 has all its bits set, the axis and negative flags among them, and must still be answered
    // with false.
    EXPECT_FALSE(pad.ButtonDown(-1));
}

// The system's layer over SDL's game controllers, fed by one of SDL's own
// virtual controllers: its buttons, triggers and sticks land in the
// reading's layout, and a detached device reads as lost.
TEST(SdlGamepads, VirtualControllerIsReadThroughTheLayer)
{
    // Nothing in this test starts SDL itself, so the source is opened before the first SDL
    // joystick call.
    std::unique_ptr<platform::GamepadSource> source = platform::OpenSdlGamepads();
    ASSERT_NE(source, nullptr);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit per button: for three buttons (1 << 3) - 1 = 7, binary 111. With all the bits set,
    // the virtual device's button numbers agree with SDL's controller constants, which the calls
    // below rely on.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // SDL sets virtual values through an open joystick, so the test holds a handle of its own and
    // closes it before detaching the device.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    // The signed 16-bit range is uneven, and both ends must come out exact: -32768 / 32767 would
    // be about -1.00003, not the -1 expected below.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);

    ASSERT_EQ(source->Poll(), 1);
    // The second poll must find the same single pad, not add another. SDL applies virtual values
    // only at a joystick update, so this also gives a pad found by the first poll one more update
    // before it is read.
    ASSERT_EQ(source->Poll(), 1);
    platform::PadReading reading;
    ASSERT_TRUE(source->Read(0, &reading));
    EXPECT_TRUE(reading.connected);
    EXPECT_EQ(reading.description, "Virtual pad");
    EXPECT_EQ(reading.buttons[0], 1.0f);   // face 1
    EXPECT_EQ(reading.buttons[1], 0.0f);   // face 2
    EXPECT_EQ(reading.buttons[14], 1.0f);  // pad left
    EXPECT_EQ(reading.buttons[7], 1.0f);   // right trigger
    EXPECT_EQ(reading.buttons[6], 0.0f);   // left trigger
    EXPECT_EQ(reading.axes[1], -1.0f);     // left stick down axis, pushed up
    EXPECT_EQ(reading.axes[0], 0.0f);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    source->Poll();
    // The slot outlives its device: Read still succeeds for slot 0 and reports it unconnected,
    // while slot 1, which never held a pad, makes Read itself fail.
    ASSERT_TRUE(source->Read(0, &reading));
    EXPECT_FALSE(reading.connected);
    EXPECT_FALSE(source->Read(1, &reading));
}

// Pads a test scripts: slot i reads readings[i].
class ScriptedPads : public platform::GamepadSource {
public:
    // Both vectors are borrowed, which lets a test go on editing the readings after the source has
    // been handed over.
    explicit ScriptedPads(std::vector<platform::PadReading>* readings, std::vector<std::string>* mappings)
        : m_readings(readings), m_mappings(mappings)
    {
    }
    // The count is that of slots, connected or not, so resizing the vector is how a test adds one.
    int Poll() override { return static_cast<int>(m_readings->size()); }
    bool Read(int slot, platform::PadReading* out) const override
    {
        // An unknown slot leaves *out untouched.
        if (slot < 0 || slot >= static_cast<int>(m_readings->size())) return false;
        *out = (*m_readings)[static_cast<size_t>(slot)];
        return true;
    }
    void SetVibration(int, float, float) override {}
    bool AddMapping(const char* line) override
    {
        // Kept word for word, so a test can compare it with the line the built-in was given.
        m_mappings->push_back(line);
        return true;
    }

private:
    std::vector<platform::PadReading>* m_readings;
    std::vector<std::string>* m_mappings;
};

// Each test gets a started game with one empty room. The scripted source is installed only by the
// tests that call UseScriptedPads, so the case without a source can be checked too.
class Gamepads : public startup_test::HarnessFixture {
protected:
    void SetUp() override
    {
        HarnessFixture::SetUp();
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]}, "rooms": [{"name": "a"}]})";
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        Draw_Automatic = false;
    }
    void TearDown() override
    {
        // The flag is a global that outlives the fixture, so it is put back for whatever runs
        // next.
        Draw_Automatic = true;
        HarnessFixture::TearDown();
    }

    void UseScriptedPads() { Gamepad_UseSource(std::make_unique<ScriptedPads>(&m_readings, &m_mappings)); }

    // Number only: a text result, or a built-in that RunBuiltin reports as failed, comes back as
    // 0.
    static double Call(const char* name, std::vector<double> numbers = {}) { return CallWith(name, numbers).first; }

    // The result as a number and as a text.
    static std::pair<double, std::string> CallWith(const char* name, const std::vector<double>& numbers,
                                                   const char* text = nullptr)
    {
        std::vector<RValue> args = Reals(numbers);
        // The text goes in front of the numbers, as the built-in's first argument.
        if (text != nullptr) args.insert(args.begin(), MakeStringValue(text));
        RValue result = Real(0);
        if (!test_support::RunBuiltin(result, name, args)) return {0, ""};
        std::pair<double, std::string> out{result.val, ""};
        // The characters are copied into a std::string before FREE_RValue gives up the result that
        // holds them. A string value with no text behind it becomes "".
        if (KIND_RValue(&result) == VALUE_STRING)
            out = {0, result.pRefString != nullptr && result.pRefString->get() != nullptr ? result.pRefString->get()
                                                                                          : ""};
        FREE_RValue(&result);
        for (RValue& a : args) FREE_RValue(&a);
        return out;
    }

    std::vector<platform::PadReading> m_readings;
    std::vector<std::string> m_mappings;
};

TEST_F(Gamepads, WithoutASourceNoPadIsSeen)
{
    EXPECT_EQ(Call("gamepad_is_supported"), 1);
    EXPECT_EQ(Call("gamepad_get_device_count"), 0);
    EXPECT_EQ(Call("gamepad_button_check", {0, gp_face1}), 0);
    EXPECT_EQ(CallWith("gamepad_get_description", {0}).second, "");
}

TEST_F(Gamepads, ScriptedPadReachesTheBuiltInsStepByStep)
{
    UseScriptedPads();
    platform::PadReading pad;
    pad.connected = true;
    pad.description = "Scripted pad";
    // Slot 0 stays unconnected and the pad sits in slot 1: the device count is 2 although only one
    // pad is there.
    m_readings = {platform::PadReading{}, pad};
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Call("gamepad_get_device_count"), 2);
    EXPECT_EQ(Call("gamepad_is_connected", {0}), 0);
    EXPECT_EQ(Call("gamepad_is_connected", {1}), 1);
    EXPECT_EQ(CallWith("gamepad_get_description", {1}).second, "Scripted pad");
    EXPECT_EQ(Call("gamepad_button_count", {1}), platform::kPadButtons);
    EXPECT_EQ(Call("gamepad_axis_count", {1}), platform::kPadAxes);

    m_readings[1].buttons[0] = 1.0f;
    m_readings[1].buttons[6] = 0.25f;  // left trigger, analogue
    m_readings[1].axes[1] = -0.75f;
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {1, gp_face1}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {1, gp_face1}), 1);
    EXPECT_EQ(Call("gamepad_button_value", {1, gp_shoulderlb}), 0.25);
    // 0.25 is below the button threshold of 0.5, so the button has a value without being down.
    EXPECT_EQ(Call("gamepad_button_check", {1, gp_shoulderlb}), 0);
    EXPECT_EQ(Call("gamepad_axis_value", {1, gp_axislv}), -0.75);
    EXPECT_EQ(Call("gamepad_axis_value", {1, gp_axislh}), 0);
    // The readings are unchanged: the button is still held, but the press belonged to the previous
    // frame only.
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {1, gp_face1}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {1, gp_face1}), 1);

    // Lost: it reads 0 from then on.
    m_readings[1].connected = false;
    // Only the connected flag was changed. The vector still holds 1 for the button and -0.75 for
    // the axis, so the zeros below come from the lost connection.
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Call("gamepad_is_connected", {1}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {1, gp_face1}), 0);
    EXPECT_EQ(Call("gamepad_axis_value", {1, gp_axislv}), 0);
}

// What the asynchronous-event stage raises: the event number and the
// async_load map's two entries.
struct Announced {
    int number;
    std::string type;
    double index;
    // Lets whole lists be compared, which checks the order and number of announcements as well as
    // their contents.
    bool operator==(const Announced&) const = default;
};
// The callback receives nothing but the event number, so it leaves its results here; a test clears
// the list before delivering.
std::vector<Announced> g_announced;

void RecordAnnouncement(int number)
{
    // The empty type and -2 stay in place when the map or an entry is absent, so a missing entry
    // shows up as a mismatch.
    Announced a{number, "", -2};
    if (CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad)) {
        map->ForEach([&a](MapStore& e) {
            if (std::string(QXGetString(&e.key, 0)) == "event_type") a.type = QXGetString(&e.value, 0);
            if (std::string(QXGetString(&e.key, 0)) == "pad_index") a.index = e.value.val;
        });
    }
    g_announced.push_back(a);
}

TEST_F(Gamepads, FoundAndLostPadsAreAnnounced)
{
    UseScriptedPads();
    m_readings.resize(2);
    m_readings[1].connected = true;
    g_announced.clear();
    GamepadUpdateM();
    // The update only queues the event; the callback runs during this delivery, when the
    // async_load map can be read.
    AsyncQueue_Deliver(RecordAnnouncement);
    EXPECT_EQ(g_announced, (std::vector<Announced>{{75, "gamepad discovered", 1}}));
    // A restarted game hears of it again.
    GamePadRestart();
    // The pad is gone before the next update, so the second "gamepad discovered" can only come
    // from GamePadRestart.
    m_readings[1].connected = false;
    GamepadUpdateM();
    GamepadUpdateM();  // lost once
    g_announced.clear();
    AsyncQueue_Deliver(RecordAnnouncement);
    EXPECT_EQ(g_announced, (std::vector<Announced>{{75, "gamepad discovered", 1}, {75, "gamepad lost", 1}}));
}

TEST_F(Gamepads, ThresholdAndDeadZoneOutsideZeroToOneAreRefused)
{
    UseScriptedPads();
    m_readings.resize(1);
    m_readings[0].connected = true;
    // The frame lets the game see the pad before its settings are changed.
    ASSERT_EQ(m_game.RunFrames(1), 1);
    g_fNoErrorWindow = true;  // reported, and the game goes on
    Call("gamepad_set_button_threshold", {0, 1.5});
    EXPECT_TRUE(AnyConsoleContains("Button threshold is outside the accepted range"));
    // The refused 1.5 was not clamped to 1: the earlier threshold stands.
    EXPECT_FLOAT_EQ(Call("gamepad_get_button_threshold", {0}), 0.5);
    Call("gamepad_set_axis_deadzone", {0, -0.1});
    EXPECT_TRUE(AnyConsoleContains("Axis dead zone is outside the accepted range"));
    EXPECT_EQ(Call("gamepad_get_axis_deadzone", {0}), 0);
    Call("gamepad_set_axis_deadzone", {0, 0.25});
    EXPECT_EQ(Call("gamepad_get_axis_deadzone", {0}), 0.25);
}

// One mapping line in, the database's text out, in the element order.
TEST_F(Gamepads, MappingStringAddsOneMappingToTheText)
{
    UseScriptedPads();
    const char* line = "03000000aaaa00000bbb000000000000,Pad,a:b0,dpup:h0.1,leftx:a0,platform:Mac OS X,";
    CallWith("gamepad_add_hardware_mapping_from_string", {}, line);
    // The platform moves from the end of the line to just behind the name.
    EXPECT_EQ(CallWith("gamepad_get_hardware_mappings", {}).second,
              "03000000aaaa00000bbb000000000000,Pad,platform:Mac OS X,a:b0,dpup:h0.1,leftx:a0,\n");
    // The source learns the line as it was given.
    ASSERT_FALSE(m_mappings.empty());
    // The source gets the raw line, with the platform still last, not the rearranged text.
    EXPECT_EQ(m_mappings.back(), line);

    // The same GUID again: the newer comes first. A bad value leaves its
    // element unmapped and the rest is read.
    CallWith("gamepad_add_hardware_mapping_from_string", {}, "03000000aaaa00000bbb000000000000,Pad 2,a:z9,b:b1");
    EXPECT_TRUE(AnyConsoleContains("Unable to parse gamepad mapping value - z9"));
    // A repeated GUID does not replace the older entry. The second line named no platform and is
    // listed under Windows; its a:z9 is gone, but b:b1 after it was kept.
    EXPECT_EQ(CallWith("gamepad_get_hardware_mappings", {}).second,
              "03000000aaaa00000bbb000000000000,Pad 2,platform:Windows,b:b1,\n"
              "03000000aaaa00000bbb000000000000,Pad,platform:Mac OS X,a:b0,dpup:h0.1,leftx:a0,\n");

    CallWith("gamepad_add_hardware_mapping_from_string", {}, "no commas");
    EXPECT_TRUE(AnyConsoleContains("Unable to parse mapping string - no commas"));
}

TEST_F(Gamepads, EmptyDatabaseGivesAnEmptyText)
{
    // The database is reached through static calls and belongs to no pad or source, so it is
    // emptied here first.
    SGamepadMapping::Clear();
    EXPECT_EQ(CallWith("gamepad_get_hardware_mappings", {}).second, "");
}

// A file with CRLF line ends and a comment: every other line adds one; a
// name that leaves the game's folders reads nothing.
TEST_F(Gamepads, MappingFileAddsOneMappingPerLine)
{
    test_support::ScopedSaveArea area("gamepad_mappings");
    // An ofstream does not create missing folders.
    std::filesystem::create_directories(area.SaveArea());
    {
        // Binary mode writes the \r\n pairs exactly as spelled on any platform.
        std::ofstream out(area.SaveArea() / "pads.txt", std::ios::binary);
        out << "# a comment\r\n"
               "11111111111111111111111111111111,One,a:b0,\r\n"
               "22222222222222222222222222222222,Two,b:b1\r\n\r\n"
               "bad line\r\n";
    }
    SGamepadMapping::Clear();
    // Only the mappings that were added count: the comment, the blank line and the bad line do
    // not. A trailing comma is optional, and the lines after the blank one are still read.
    EXPECT_EQ(CallWith("gamepad_add_hardware_mapping_from_file", {}, "pads.txt").first, 2);
    // The newest entry comes first, so the file's lines appear in reverse, and no \r is left in
    // the text.
    EXPECT_EQ(CallWith("gamepad_get_hardware_mappings", {}).second,
              "22222222222222222222222222222222,Two,platform:Windows,b:b1,\n"
              "11111111111111111111111111111111,One,platform:Windows,a:b0,\n");
    EXPECT_TRUE(AnyConsoleContains("Unable to parse mapping string - bad line"));
    EXPECT_EQ(CallWith("gamepad_add_hardware_mapping_from_file", {}, "../pads.txt").first, 0);
    EXPECT_EQ(CallWith("gamepad_add_hardware_mapping_from_file", {}, "missing.txt").first, 0);
}

}  // namespace
