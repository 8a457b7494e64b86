// The draw state and the colour built-ins: colours from hue, saturation and
// value and back, merging, the channel getters, the draw alpha; and on a
// real Mesa device the clears, pixel reads, blend modes, colour mask, alpha
// test and screen saving, read back pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device_frame.h"
#include "scoped_save_area.h"
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "config/save_paths.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;

// Calls a built-in body with numbers (a string first when given) and
// answers its real result (NaN when it left the result alone).
double Call(TRoutine body, std::vector<double> numbers, const char* text = nullptr)
{
    std::vector<RValue> args;
    if (text != nullptr) {
        RValue s;
        SET_Undefined(&s);
        QXCreateString(&s, text);
        args.push_back(s);
    }
    for (double n : numbers) {
        RValue v;
        v.val = n;
        v.flags = 0;
        v.kind = VALUE_REAL;
        args.push_back(v);
    }
    RValue result;
    result.val = std::nan("");
    result.flags = 0;
    result.kind = VALUE_REAL;
    body(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) FREE_RValue(&a);
    const double answer = result.val;
    FREE_RValue(&result);
    return answer;
}

// The draw state as every test starts it.
class DrawColour : public ::testing::Test {
protected:
    void SetUp() override
    {
        Draw_Color = 0xFF000000;
        Draw_Alpha = 255;
    }
    void TearDown() override
    {
        Draw_Color = 0xFF000000;
        Draw_Alpha = 255;
    }
};

TEST_F(DrawColour, HsvMakesTheColoursOfTheColourWheel)
{
    const struct {
        int h, s, v;
        uint32_t colour;
    } cases[] = {
        {0, 255, 255, 0x0000FF},    // red
        {255, 255, 255, 0x0000FF},  // a whole turn is red again
        {85, 255, 255, 0x00FF00},   // 120 degrees: green
        {170, 255, 255, 0xFF0000},  // 240 degrees: blue
        {300, 255, 255, 0x00FFF6},  // taken as hue 44: red 246, green 255
        {44, 255, 255, 0x00FFF6},
        {0, 128, 255, 0x7F7FFF},    // half-saturated red
        {0, 0, 128, 0x808080},      // grey
        {0, 0, 0, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(F_MakeColourHSV, {double(c.h), double(c.s), double(c.v)}), double(c.colour))
            << c.h << "," << c.s << "," << c.v;
}

TEST_F(DrawColour, ColoursTakenApartIntoHueSaturationAndValue)
{
    const struct {
        uint32_t colour;
        int h, s, v;
    } cases[] = {
        {0x0000FF, 0, 255, 255},  {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
        {0xFFFF00, 128, 255, 255}, {0x808080, 0, 0, 128},    {0x000000, 0, 0, 0},
        {0x7F7FFF, 0, 128, 255},  {0x00FFF6, 44, 255, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(F_ColourGetHue, {double(c.colour)}), c.h) << std::hex << c.colour;
        EXPECT_EQ(Call(F_ColourGetSaturation, {double(c.colour)}), c.s) << std::hex << c.colour;
        EXPECT_EQ(Call(F_ColourGetValue, {double(c.colour)}), c.v) << std::hex << c.colour;
    }
}

TEST_F(DrawColour, HueSaturationAndValueSurviveTheRoundTrip)
{
    const THSV samples[] = {{44, 255, 255}, {0, 128, 255}, {85, 255, 200}, {200, 255, 255}, {0, 0, 77}};
    for (const THSV& hsv : samples) {
        const THSV back = Color_ColorToHSV(Color_HSVToColor(hsv));
        EXPECT_EQ(back.h, hsv.h);
        EXPECT_EQ(back.s, hsv.s);
        EXPECT_EQ(back.v, hsv.v);
    }
}

TEST_F(DrawColour, MergeRoundsHalvesToEvenAndExtrapolates)
{
    const struct {
        uint32_t a, b;
        double amount;
        uint32_t colour;
    } cases[] = {
        {0, 1, 0.5, 0},                      // 0.5 rounds to 0
        {0, 3, 0.5, 2},                      // 1.5 rounds to 2
        {0x000000, 0x0000FF, 0.5, 0x000080}, // 127.5 rounds to 128
        {0x0000FF, 0xFF0000, 0.0, 0x0000FF},
        {0x0000FF, 0xFF0000, 1.0, 0xFF0000},
        {0x102030, 0x302010, 0.25, 0x182028},
        {0x000010, 0x000020, 2.0, 0x000030},  // beyond b
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(F_MergeColour, {double(c.a), double(c.b), c.amount}), double(c.colour))
            << std::hex << c.a << " " << c.b << " " << c.amount;
}

TEST_F(DrawColour, ChannelsSpillAndTruncateAsIntegers)
{
    EXPECT_EQ(Call(F_MakeColourRGB, {1, 2, 3}), double(0x030201));
    EXPECT_EQ(Call(F_MakeColourRGB, {256, 0, 0}), 256.0);
    EXPECT_EQ(Call(F_ColourGetRed, {256}), 0.0);
    EXPECT_EQ(Call(F_ColourGetGreen, {256}), 1.0);
    EXPECT_EQ(Call(F_ColourGetBlue, {double(0x7F0000)}), 127.0);
    EXPECT_EQ(Call(F_ColourGetRed, {-1}), -1.0);
    // A green far out of range wraps at 32 bits instead of overflowing.
    EXPECT_EQ(Call(F_MakeColourRGB, {0, 2147483647.0, 0}), -256.0);
}

TEST_F(DrawColour, AlphaIsKeptAsATruncatedByte)
{
    const struct {
        double alpha;
        int byte;
    } cases[] = {{0.5, 127}, {0.999, 254}, {0.2, 51}, {2.0, 255}, {-1.0, 0}, {1.0, 255}, {0.0, 0}};
    for (const auto& c : cases) {
        Call(F_DrawSetAlpha, {c.alpha});
        EXPECT_EQ(Draw_Alpha, c.byte) << c.alpha;
        EXPECT_EQ(Draw_Color >> 24, uint32_t(c.byte)) << c.alpha;
    }
    Call(F_DrawSetAlpha, {0.5});
    EXPECT_EQ(Call(F_DrawGetAlpha, {}), 0.49803924560546875);
}

TEST_F(DrawColour, TheColourGetterNeverShowsTheAlpha)
{
    Call(F_DrawSetColour, {255});
    Call(F_DrawSetAlpha, {0});
    EXPECT_EQ(Call(F_DrawGetColour, {}), 255.0);
    EXPECT_EQ(Draw_Color, 0x000000FFu);
    Call(F_DrawSetAlpha, {1});
    Call(F_DrawSetColour, {double(0xFF00FF00u)});  // a top byte in the colour is dropped
    EXPECT_EQ(Draw_Color, 0xFF00FF00u);
    GR_Draw_Set_Color4(0x112, 0x34, 0x56, 0.5f);
    EXPECT_EQ(Draw_Color, 0x7F563412u);
}

// --- On the device ---------------------------------------------------------------

constexpr int kSize = 64;

// A frame on a 64 x 64 device whose view shows room pixels one to one
// (y down).
class DrawColourOnDevice : public DrawColour {
protected:
    void SetUp() override
    {
        DrawColour::SetUp();
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        INITIALIZE_Graphics_Draw();
    }
    void TearDown() override
    {
        GR_D3D_Set_Blend(0);
        GR_D3D_Set_Colour_Write_Enable(true, true, true, true);
        GR_D3D_Set_Alpha_Test_Enable(false);
        GR_D3D_Finish_Frame(false);
        DrawColour::TearDown();
    }

    // The pixel at (x, y) of the room, y measured from the top.
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y);
    }

    test_support::DeviceOn m_device{kSize, kSize};
};

TEST_F(DrawColourOnDevice, ClearsToTheColourOpaqueOrWithItsAlpha)
{
    Call(F_DrawClear, {double(0x0000FF)});
    EXPECT_EQ(Pixel(5, 5), test_support::PackRGBA(255, 0, 0, 255));
    Call(F_DrawClearAlpha, {double(0xFF0000), 0.5});
    EXPECT_EQ(Pixel(60, 60), test_support::PackRGBA(0, 0, 255, 127));
}

TEST_F(DrawColourOnDevice, ClearingKeepsWhatWasDrawnBeforeIt)
{
    // The clear must not drop the batch: the rectangle is drawn first, then
    // cleared away.
    Call(F_DrawClear, {0});
    QXZVL_draw_set_colour(0x00FF00);
    QXZVL_draw_rectangle(0, 0, 10, 10, false);
    Call(F_DrawClear, {double(0xFF0000)});
    EXPECT_EQ(Pixel(5, 5), test_support::PackRGBA(0, 0, 255, 255));
}

TEST_F(DrawColourOnDevice, GetPixelReadsARoomPositionThroughTheView)
{
    Call(F_DrawClear, {0});
    QXZVL_draw_set_colour(0x336699);
    QXZVL_draw_point(10, 20);
    EXPECT_EQ(Call(F_DrawGetPixel, {10, 20}), double(0x336699));
    EXPECT_EQ(Call(F_DrawGetPixelExt, {10, 20}), double(0xFF336699u));
    EXPECT_EQ(Call(F_DrawGetPixel, {11, 20}), 0.0);

    // Half the room on the whole port: room (5, 5) is window (10, 10).
    GR_D3D_Set_View_Area(0, 0, kSize / 2, kSize / 2, 0);
    QXZVL_draw_set_colour(0x00FFFF);
    QXZVL_draw_rectangle(5, 5, 5, 5, false);
    EXPECT_EQ(Pixel(10, 10), test_support::PackRGBA(255, 255, 0, 255));
    EXPECT_EQ(Call(F_DrawGetPixel, {5, 5}), double(0x00FFFF));
}

TEST_F(DrawColourOnDevice, BlendModesCombineWithTheBackground)
{
    const struct {
        int mode;
        uint32_t background, colour;
        double alpha;
        uint32_t expected;
    } cases[] = {
        {0, 0x404040, 0x0000FF, 1.0, test_support::PackRGBA(255, 0, 0, 255)},     // normal: replaced
        {1, 0x404040, 0x000080, 1.0, test_support::PackRGBA(0xC0, 0x40, 0x40, 255)},  // add
        {1, 0xF0F0F0, 0x000080, 1.0, test_support::PackRGBA(255, 0xF0, 0xF0, 255)},   // add saturates
        {0, 0x000000, 0xFFFFFF, 0.0, test_support::PackRGBA(0, 0, 0, 255)},       // invisible
    };
    for (const auto& c : cases) {
        GR_D3D_Set_Blend(0);
        Call(F_DrawClear, {double(c.background)});
        Call(F_DrawSetBlendMode, {double(c.mode)});
        Call(F_DrawSetColour, {double(c.colour)});
        Call(F_DrawSetAlpha, {c.alpha});
        QXZVL_draw_rectangle(0, 0, 10, 10, false);
        EXPECT_EQ(Pixel(5, 5), c.expected) << "mode " << c.mode;
    }
}

TEST_F(DrawColourOnDevice, ColourWriteMaskLeavesMaskedChannels)
{
    Call(F_DrawClear, {double(0x808080)});
    Call(F_DrawSetColourWriteEnable, {1, 0, 0, 1});
    QXZVL_draw_set_colour(0xFFFFFF);
    QXZVL_draw_rectangle(0, 0, 10, 10, false);
    EXPECT_EQ(Pixel(5, 5), test_support::PackRGBA(255, 0x80, 0x80, 255));
}

TEST_F(DrawColourOnDevice, AlphaTestDropsPixelsAtOrBelowTheReference)
{
    Call(F_DrawClear, {0});
    Call(F_DrawSetAlphaTest, {1});
    Call(F_DrawSetAlphaTestRefValue, {128});
    EXPECT_EQ(Call(F_DrawGetAlphaTest, {}), 1.0);
    EXPECT_EQ(Call(F_DrawGetAlphaTestRefValue, {}), 128.0);
    GR_D3D_Set_Blend_Ext(BLEND_One, BLEND_Zero);
    QXZVL_draw_set_colour(0xFFFFFF);
    QXZVL_draw_set_alpha(0.5f);  // 127: dropped
    QXZVL_draw_rectangle(0, 0, 10, 10, false);
    QXZVL_draw_set_alpha(0.51f);  // 130: kept
    QXZVL_draw_rectangle(20, 0, 30, 10, false);
    EXPECT_EQ(Pixel(5, 5), test_support::PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Pixel(25, 5), test_support::PackRGBA(255, 255, 255, 130));
}

// --- Screen saving ---------------------------------------------------------------

// A fresh data home, so the save area lies inside it.
class ScreenSave : public DrawColourOnDevice {
protected:
    // The RGBA pixels of a PNG file of the save area, rows top first.
    std::vector<uint8_t> ReadPNG(const char* name, int* w, int* h)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (m_saveArea / name).c_str())) return {};
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
        *w = static_cast<int>(image.width);
        *h = static_cast<int>(image.height);
        return pixels;
    }

    test_support::ScopedSaveArea m_area{"screen_save"};
    const fs::path& m_saveArea = m_area.SaveArea();
};

TEST_F(ScreenSave, SavesTheWholeRegionOpaque)
{
    Call(F_DrawClearAlpha, {double(0x0000FF), 0.0});  // red, framebuffer alpha 0
    QXZVL_draw_set_colour(0xFF0000);
    QXZVL_draw_rectangle(0, 0, 3, 1, false);
    Call(F_ScreenSave, {}, "shot.png");
    int w = 0, h = 0;
    const std::vector<uint8_t> png = ReadPNG("shot.png", &w, &h);
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
    const std::vector<uint8_t> blue = {0, 0, 255, 255}, red = {255, 0, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 4), blue);  // top-left
    EXPECT_EQ(std::vector<uint8_t>(png.end() - 4, png.end()), red);       // bottom-right
}

TEST_F(ScreenSave, PartsAreClippedToTheRegion)
{
    Call(F_DrawClear, {0});
    QXZVL_draw_set_colour(0x00FF00);
    QXZVL_draw_rectangle(0, 0, 0, 0, false);  // one green pixel at the top-left
    Call(F_ScreenSavePart, {-10, 0, 50, 20}, "part.png");
    int w = 0, h = 0;
    const std::vector<uint8_t> png = ReadPNG("part.png", &w, &h);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 20);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));

    Call(F_ScreenSavePart, {kSize + 5, 0, 10, 10}, "outside.png");
    Call(F_ScreenSavePart, {0, 0, 0, 10}, "empty.png");
    EXPECT_FALSE(fs::exists(m_saveArea / "outside.png"));
    EXPECT_FALSE(fs::exists(m_saveArea / "empty.png"));
}

}  // namespace
