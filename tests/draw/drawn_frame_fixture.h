#pragma once
// Shared set-up of the tests that draw on a real Mesa device and look at
// what reached OpenGL: the draws (primitive type and vertex count) and the
// pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "device_frame.h"
#include "graphics_device.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"

namespace draw_test {

inline constexpr int kSize = 64;

// One glDrawArrays: the OpenGL primitive and the vertex count.
using Draw = std::pair<unsigned, int>;

inline std::vector<Draw>& RecordedDraws()
{
    static std::vector<Draw> draws;
    return draws;
}

inline qxgl::t_glDrawArrays g_realDrawArrays = nullptr;

inline void RecordDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    RecordedDraws().emplace_back(mode, count);
    g_realDrawArrays(mode, first, count);
}

// The frame the drawing tests on a device start from: one to one, with
// point sampling and opaque drawing, cleared to `clear`.
inline void StartClearedFrame(test_support::DeviceOn& device, uint32_t clear)
{
    ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(device));
    DirtyRoomExtents();
    GR_D3D_Set_Texture_Interpolation(false);
    QXZVL_draw_set_alpha(1.0f);
    GR_Draw_Clear(clear);
}

// A frame on a 64 x 64 device cleared to black, whose view shows room
// pixels one to one (y down), drawing in opaque white; every glDrawArrays
// is recorded.
class DrawnFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        INITIALIZE_Graphics_Draw();
        GR_D3D_Set_Texture_Interpolation(false);
        Draw_Alpha = 255;
        Draw_Color = 0xFFFFFFFF;
        GR_Draw_Clear(0xFF000000);
        g_realDrawArrays = qxgl::p_glDrawArrays;
        qxgl::p_glDrawArrays = &RecordDrawArrays;
    }
    void TearDown() override
    {
        if (g_realDrawArrays != nullptr) qxgl::p_glDrawArrays = g_realDrawArrays;
        GR_D3D_Finish_Frame(false);
        Draw_Color = 0xFF000000;
        Draw_Alpha = 255;
    }

    // The draws that `draw` makes.
    std::vector<Draw> DrawsOf(const std::function<void()>& draw)
    {
        Graphics::Flush();
        RecordedDraws().clear();
        draw();
        Graphics::Flush();
        return RecordedDraws();
    }

    // The pixel at (x, y) of the room, y measured from the top.
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y);
    }

    // The room pixels that are not black.
    std::set<std::pair<int, int>> Lit()
    {
        Graphics::Flush();
        const std::vector<uint8_t> rgba = m_device.gl().ReadRGBA(0, 0, kSize, kSize);
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint8_t* p = &rgba[4 * (static_cast<size_t>(kSize - 1 - y) * kSize + x)];
                if (p[0] != 0 || p[1] != 0 || p[2] != 0) lit.insert({x, y});
            }
        return lit;
    }

    static std::set<std::pair<int, int>> Box(int left, int top, int right, int bottom)
    {
        std::set<std::pair<int, int>> box;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) box.insert({x, y});
        return box;
    }

    test_support::DeviceOn m_device{kSize, kSize};
};

}  // namespace draw_test
