// draw_highscore on a real Mesa device: ten rows a whole tenth of the
// height apart (the remainder dropped), names from the left edge, scores
// ending at the right edge. The font is a sprite font of solid blocks, so
// every glyph's place reads back as one colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "device_frame.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/draw_color.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "draw/text_layout.h"
#include "graphics_device.h"
#include "input/builtins_input.h"
#include "real_value.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "runtime/builtins_resource.h"
#include "runtime/highscore.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

constexpr int kWidth = 208;
constexpr int kHeight = 112;
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes packed as 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;
// Glyph frames are 4 x 6 with a separation of 1: each advances 5.
constexpr int kGlyphW = 4, kGlyphH = 6, kAdvance = 5;

class HighscoreOnDevice : public test_support::DeviceFrame {
protected:
    HighscoreOnDevice() : DeviceFrame(kWidth, kHeight) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DeviceFrame::SetUp());
        DirtyRoomExtents();
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Text_ResetToDefault();
        QXZVL_draw_set_colour(0xFFFFFF);
        QXZVL_draw_set_alpha(1.0f);
        GR_Draw_Clear(kBlack);
        FINALIZE_Code_Function();
        InitGraphicFunctions();
        InitResourceFunctions();
        InitInteractionFunctions();
        Sprite_Init();
        Font_Init();
        HighScore_Clear();
    }
    void TearDown() override
    {
        DeviceFrame::TearDown();
        HighScore_Clear();
        g_HighScore_Changed = false;
        Font_Init();
        Sprite_Init();
        FINALIZE_Graphics_Text();
        FINALIZE_Code_Function();
    }

    void Call(const char* name, std::vector<RValue> args, RValue* out = nullptr)
    {
        RValue result = test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), Real(0));
        if (out != nullptr)
            *out = result;
        else
            FREE_RValue(&result);
    }
    static RValue N(double n) { return Real(n); }
    static RValue S(const char* text) { return MakeStringValue(text); }

    // The room pixel at (x, y), y from the top.
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kHeight - 1 - y) | 0xFF000000u;
    }

    // A sprite of solid kGlyphW x kGlyphH frames, one colour each; its id.
    int AddStrip(const std::vector<uint32_t>& colours)
    {
        const int id = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(id);
        s->m_width = kGlyphW;
        s->m_height = kGlyphH;
        s->m_numb = static_cast<int>(colours.size());
        s->m_radius = kGlyphW + kGlyphH;
        for (uint32_t colour : colours) {
            const std::vector<uint32_t> pixels(static_cast<size_t>(kGlyphW * kGlyphH), colour);
            const int texture = GR_Texture_Create_And_Fill(kGlyphW, kGlyphH, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                           static_cast<uint32_t>(pixels.size() * 4));
            const auto w = static_cast<int16_t>(kGlyphW), h = static_cast<int16_t>(kGlyphH);
            m_entries.push_back(std::make_unique<QXTPageEntry>(
                QXTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)}));
            s->m_frames.push_back(m_entries.back().get());
        }
        return id;
    }

    std::vector<std::unique_ptr<QXTPageEntry>> m_entries;
};

TEST_F(HighscoreOnDevice, RowsStepByWholeTenthsNamesLeftScoresRight)
{
    // 'n' (names) red, the digits green.
    std::vector<uint32_t> colours = {kRed};
    colours.insert(colours.end(), 10, kGreen);
    const int sprite = AddStrip(colours);
    RValue font{};
    Call("font_add_sprite_ext", {N(sprite), S("n0123456789"), N(0), N(1)}, &font);
    Call("draw_set_font", {N(font.val)});

    // Places 1 to 10: "nn" with 100, then "n" with 9 down to 1.
    Call("highscore_add", {S("nn"), N(100)});
    for (int score = 9; score >= 1; --score) Call("highscore_add", {S("n"), N(score)});

    Call("draw_highscore", {N(0), N(0), N(200), N(105)});

    for (int place = 1; place <= 10; ++place) {
        SCOPED_TRACE(place);
        const int y = 10 * (place - 1);
        const int nameWidth = kAdvance * (place == 1 ? 2 : 1);
        const int scoreWidth = kAdvance * (place == 1 ? 3 : 1);
        // The name from x 0.
        EXPECT_EQ(Pixel(0, y), kRed);
        EXPECT_EQ(Pixel(nameWidth - kAdvance + kGlyphW - 1, y + kGlyphH - 1), kRed);
        EXPECT_EQ(Pixel(nameWidth, y), kBlack);
        // The row starts exactly at y: nothing just above or below it.
        EXPECT_EQ(Pixel(0, y - 1 < 0 ? kHeight - 1 : y - 1), kBlack);
        EXPECT_EQ(Pixel(0, y + kGlyphH), kBlack);
        // The score ends at 200: its text (with the separation after its
        // last glyph) starts at 200 minus its width.
        EXPECT_EQ(Pixel(200 - scoreWidth - 1, y), kBlack);
        EXPECT_EQ(Pixel(200 - scoreWidth, y), kGreen);
        EXPECT_EQ(Pixel(200 - kAdvance + kGlyphW - 1, y + kGlyphH - 1), kGreen);
        EXPECT_EQ(Pixel(200 - 1, y), kBlack);
    }
    // No eleventh row, and none at the 10.5 step a fractional row would give.
    EXPECT_EQ(Pixel(0, 100), kBlack);
    EXPECT_EQ(Pixel(0, 94 + kGlyphH - 1), kBlack);
}

}  // namespace
