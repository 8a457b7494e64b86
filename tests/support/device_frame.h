#pragma once
// Tests that draw on the graphics device: a frame started over the whole
// device whose view shows room pixels one to one (y down), as a step of a
// fixture's set-up, or as the base fixture that starts and finishes it.
#include <gtest/gtest.h>

#include "graphics_device.h"
#include "render/graphics.h"

namespace test_support {

// Starts that frame on the open device; a fatal failure, naming the
// device's console lines, when it did not open.
inline void StartDeviceFrame(DeviceOn& device)
{
    ASSERT_TRUE(device.open()) << device.console().Text();
    ASSERT_TRUE(GR_D3D_Start_Frame());
    const int width = device.gl().width();
    const int height = device.gl().height();
    GR_D3D_Set_View_Port(0, 0, width, height);
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

// A width x height device, its frame started in SetUp and finished in
// TearDown; a fixture's own set-up follows, its own tear-down follows.
class DeviceFrame : public ::testing::Test {
protected:
    DeviceFrame(int width, int height) : m_device(width, height) {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartDeviceFrame(m_device)); }
    void TearDown() override { GR_D3D_Finish_Frame(false); }

    DeviceOn m_device;
};

}  // namespace test_support
