// The sync-group overlay drawn on a real Mesa device while a group of two
// Ogg layers (made by the real encoder) plays: its title, the strip of
// queued buffers with the play marker, and one line per layer in the
// colour of an audible, playing layer; an id that names no group shows the
// group count alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "../audio/audio_fixture.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync.h"
#include "diag/graphics_perf.h"
#include "draw/graphics_perf_draw.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "picture_png.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "config/rom_disk.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 192;
constexpr int kRate = 48000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

std::vector<int16_t> Tone(double hz, int frames)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(5000 * std::sin(2 * M_PI * hz * i / kRate)));
    return s;
}

class SyncOverlay : public audio_test::AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        RomDisk::Init(g_RomDisk);
        ASSERT_TRUE(m_device.open()) << m_device.console().Text();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Draw_Clear(kBlack);
        GraphicsPerf_InstallDrawing();
        m_region[0] = wind_regionwidth;
        m_region[1] = wind_regionheight;
        wind_regionwidth = kWidth;
        wind_regionheight = kHeight;
    }
    void TearDown() override
    {
        GraphicsPerf::ms_DisplayFlags = 0;
        g_OggAudio.DebugSyncGroup(-1);
        GR_D3D_Finish_Frame(false);
        GraphicsPerf::ms_pfnDrawOverlay = nullptr;
        wind_regionwidth = m_region[0];
        wind_regionheight = m_region[1];
        AudioFixture::TearDown();
        FINALIZE_RomDisk();
    }

    void Encode(const std::string& stem, const std::vector<int16_t>& samples)
    {
        WriteFile(stem + ".wav", audio_test::MonoWav(kRate, samples));
        const std::string path = (m_dir / stem).string();
        ASSERT_EQ(std::system(("oggenc -Q -q 4 -s 7 -o " + path + ".ogg " + path + ".wav").c_str()), 0);
    }

    // The overlay of this frame, drawn over black.
    test_support::Picture Overlay()
    {
        GR_Draw_Clear(kBlack);
        GraphicsPerf_DrawOverlay(60);
        Graphics::Flush();
        return test_support::ReadFrame(m_device.gl());
    }
    static uint32_t At(const test_support::Picture& p, int x, int y)
    {
        uint32_t v;
        std::memcpy(&v, &p.rgba[4 * (static_cast<size_t>(y) * p.width + x)], 4);
        return v | 0xFF000000u;
    }
    // Whether any pixel of the box is `colour` (any colour but black when 0).
    static bool Any(const test_support::Picture& p, int x0, int x1, int y0, int y1, uint32_t colour = 0)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (colour == 0 ? At(p, x, y) != kBlack : At(p, x, y) == colour) return true;
        return false;
    }

    test_support::DeviceOn m_device{kWidth, kHeight};
    int m_region[2] = {0, 0};
};

TEST_F(SyncOverlay, DrawsThePlayingGroupsBuffersAndLayers)
{
    ASSERT_NO_FATAL_FAILURE(Encode("bass", Tone(110, kRate)));
    ASSERT_NO_FATAL_FAILURE(Encode("pad", Tone(330, kRate * 13 / 10)));
    Load(R"({"sounds": [{"name": "bass", "file": "bass.ogg", "kind": 100},
                        {"name": "pad", "file": "pad.ogg", "kind": 100}]})");
    const int group = Audio_CreateSyncGroup(true);
    ASSERT_GE(group, 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
    g_OggAudio.StartSyncGroup(group);
    const int source = g_OggAudio.SyncGroup(group)->Source();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int state = 0;
    while (state != QAL_PLAYING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    }
    ASSERT_EQ(state, QAL_PLAYING);
    // Some way into the first buffer, so the marker stands inside its box.
    m_output->Pump(2048, 512);

    Audio_SyncGroupDebug(group);
    ASSERT_EQ(GraphicsPerf::ms_DisplayFlags, 32);
    const test_support::Picture p = Overlay();
    // The title at (10, 100); the line height is 15.
    EXPECT_TRUE(Any(p, 10, 200, 100, 112, kWhite));
    // Two boxes of 100 from x = 10 and 115 at y = 130, the marker in the
    // first at 10 + 100 / 8192 of each frame played (2048 frames: 35).
    EXPECT_EQ(At(p, 60, 137), kWhite);
    EXPECT_EQ(At(p, 160, 137), kWhite);
    EXPECT_EQ(At(p, 112, 137), kBlack) << "the gap between the boxes";
    EXPECT_EQ(At(p, 35, 137), 0xFF0000FFu);
    EXPECT_TRUE(Any(p, 220, 400, 130, 142, kWhite)) << "the buffers-queued text after the boxes";
    // One line for each layer, green while audible and playing.
    EXPECT_TRUE(Any(p, 10, 400, 145, 157, 0xFF00FF00));
    EXPECT_TRUE(Any(p, 10, 400, 160, 172, 0xFF00FF00));
    EXPECT_FALSE(Any(p, 0, kWidth - 1, 176, kHeight - 1)) << "no third line";

    // An id that names no group: the count alone.
    Audio_SyncGroupDebug(group + 5);
    const test_support::Picture q = Overlay();
    EXPECT_TRUE(Any(q, 10, 200, 100, 112, kWhite));
    EXPECT_FALSE(Any(q, 0, kWidth - 1, 116, kHeight - 1));
    // Switched off, nothing is drawn.
    Audio_SyncGroupDebug(-1);
    EXPECT_FALSE(Any(Overlay(), 0, kWidth - 1, 0, kHeight - 1));
    Audio_DestroySyncGroup(group);
}

}  // namespace
