#pragma once
// A 128 x 128 Mesa device in 3D mode for the immediate 3D and model tests:
// the older data format's 3D area registered, built-ins called by name
// through the function table (numbers and texts), a perspective camera
// looking at the origin from (40, 30, 35) with z up, and the frame read
// back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "graphics_device.h"
#include "reference_picture.h"
#include "render/builtins_3d.h"
#include "render/colour.h"
#include "render/graphics.h"
#include "render/lights.h"
#include "render/mode_3d.h"
#include "render/model3d.h"
#include "render/primitive3d.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace render_test {

// A built-in argument: a number or a text.
using Arg = std::variant<double, std::string>;

class D3DScene : public ::testing::Test {
protected:
    static constexpr int kSize = 128;

    void SetUp() override
    {
        m_device = std::make_unique<test_support::DeviceOn>(kSize, kSize);
        ASSERT_TRUE(m_device->open());
        FINALIZE_Code_Function();
        g_isOrvex = false;
        Init3DFunctions();
        Draw_Color = 0xFFFFFFFFu;
        Draw_Alpha = 255;
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    }
    void TearDown() override
    {
        GR_3DM_DestroyAll();
        Call("d3d_set_lighting", {0.0});
        Call("d3d_set_fog", {0.0, 0.0, 0.0, 0.0});
        Call("d3d_end");
        g_States.Reset();
        qxMatrix id;
        qxMatrix::SetIdentity(id);
        Graphics::SetMatrix(MATRIX_WORLD, id);
        Draw_Color = 0xFF000000u;
        m_device.reset();
        FINALIZE_Code_Function();
    }

    // Calls a registered built-in; its result as a number (0 for none).
    double Call(const char* name, const std::vector<Arg>& in = {})
    {
        std::vector<RValue> args;
        for (const Arg& a : in) {
            if (const double* n = std::get_if<double>(&a)) {
                RValue v{};
                v.val = *n;
                v.kind = VALUE_REAL;
                args.push_back(v);
            } else {
                args.push_back(MakeStringValue(std::get<std::string>(a).c_str()));
            }
        }
        RValue result = test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), Real(0));
        const double value = result.kind == VALUE_REAL ? result.val : 0.0;
        FREE_RValue(&result);
        return value;
    }

    // 3D mode, depth cleared, a dark blue background and the camera.
    void BeginScene(double culling = 0)
    {
        Call("d3d_start");
        Call("d3d_set_culling", {culling});
        Graphics::Clear(0xFF402010u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        Call("d3d_set_projection_ext", {40.0, 30.0, 35.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 60.0, 1.0, 1.0, 1000.0});
    }

    // A 4 x 4 tile: a border of `edge` round a white 2 x 2 centre. Texture
    // coordinates on whole numbers (cap centres, seams) land on the border
    // from either side, so such pixels do not flicker between colours.
    static int MakeTileTexture(uint32_t edge)
    {
        uint32_t pixels[16];
        for (int i = 0; i < 16; ++i) {
            const int r = i / 4;
            const int c = i % 4;
            pixels[i] = (r == 1 || r == 2) && (c == 1 || c == 2) ? 0xFFFFFFFFu : edge;
        }
        return GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const uint8_t*>(pixels), sizeof pixels);
    }

    Picture Frame()
    {
        Graphics::Flush();
        return ReadFrame(m_device->gl());
    }

    std::unique_ptr<test_support::DeviceOn> m_device;
};

}  // namespace render_test
