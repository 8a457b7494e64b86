// The audio debug overlay drawn on a real Mesa device with several sounds
// playing: a sound half-way through a one-second buffer, a paused sound
// (no row) and a play queue of two buffers. The columns and the queue
// strip stand where the debug font's widths put them, and the whole
// picture matches the reference picture tests/draw/data/audio_overlay.png.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_buffer_sounds.h"
#include "audio/audio_debug_draw.h"
#include "../audio/audio_fixture.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "device_frame.h"
#include "draw/graphics_perf_draw.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "image/png_read.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "config/rom_disk.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 176;

// An 8-bit RGBA PNG file of rows top first, for looking at a picture that
// differs from the reference.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + 4L * w * y, rgba.begin() + 4L * w * (y + 1));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    std::ofstream out(path, std::ios::binary);
    auto be32 = [&out](uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.write(b, 4);
    };
    auto chunk = [&](const char* tag, const std::vector<uint8_t>& data) {
        be32(static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(tag, tag + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        be32(static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> ihdr = {0, 0, uint8_t(w >> 8), uint8_t(w), 0, 0, uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0};
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
}

class AudioOverlayTest : public audio_test::AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        RomDisk::Init(g_RomDisk);
        GraphicsPerf_InstallDrawing();
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        INITIALIZE_Graphics_Draw();
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Draw_Clear(0xFF000000);
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        AudioFixture::TearDown();
        FreeAllIBuffers();
        FINALIZE_RomDisk();
    }

    // The picture's pixels, rows top first, as ReadPixel packs them.
    std::vector<uint8_t> Picture()
    {
        Graphics::Flush();
        std::vector<uint8_t> up = m_device.gl().ReadRGBA(0, 0, kWidth, kHeight);
        std::vector<uint8_t> down(up.size());
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&down[4L * kWidth * y], &up[4L * kWidth * (kHeight - 1 - y)], 4L * kWidth);
        return down;
    }
    static uint32_t At(const std::vector<uint8_t>& p, int x, int y)
    {
        uint32_t v;
        std::memcpy(&v, &p[4 * (static_cast<size_t>(y) * kWidth + x)], 4);
        return v | 0xFF000000u;
    }

    test_support::DeviceOn m_device{kWidth, kHeight};
};

TEST_F(AudioOverlayTest, DrawsOneRowPerPlayingSourceWithItsQueueStrip)
{
    WriteFile("second.wav", audio_test::MonoWav(44100, std::vector<int16_t>(44100, 1000)));
    Load(R"({"sounds": [{"name": "snd_second", "file": "second.wav"}, {"name": "snd_paused", "file": "second.wav"}]})");
    // A sound at sample 22050 of its 44100 frames.
    const int first = Audio_PlaySound(0, 1.0, 1);
    ASSERT_GT(first, BASE_SOUND_INDEX);
    qalSourcef(Audio_SourceOf(Audio_GetNoiseFromID(first)), QAL_SAMPLE_OFFSET, 22050.0f);
    // A paused sound gets no row.
    const int paused = Audio_PlaySound(1, 1.0, 1);
    Audio_PauseSound(paused);
    // A queue of two buffers, playing its first.
    const int queue = Audio_CreatePlayQueue(kAudioBufferS16, 48000, kAudioMono);
    for (int i = 0; i < 2; ++i) {
        const int id = CreateBuffer(9600, eBuffer_Format_Fixed, 1);
        ASSERT_GE(Audio_QueueBufferSound(queue, id, 0, 0), BASE_SOUND_INDEX);
    }
    ASSERT_GT(Audio_PlaySound(queue, 1.0, 0), BASE_SOUND_INDEX);

    QXAudioDrawDebug();
    const std::vector<uint8_t> p = Picture();
    const uint32_t white = 0xFFFFFFFF, red = 0xFF0000FF, black = 0xFF000000;
    // Titles at (10, 100) and (10, 115); rows from y = 130, 15 apart.
    bool titleLit = false;
    for (int x = 10; x < 22; ++x)
        for (int y = 100; y < 113; ++y) titleLit = titleLit || At(p, x, y) == white;
    EXPECT_TRUE(titleLit);
    // First row: one box from x = 406, 100 wide, its marker 50 pixels in;
    // the buffer's name is drawn at 446.
    EXPECT_EQ(At(p, 407, 137), white);
    EXPECT_EQ(At(p, 505, 137), white);
    EXPECT_EQ(At(p, 455, 137), white);
    for (int y = 131; y < 144; ++y) EXPECT_EQ(At(p, 456, y), red) << y;
    EXPECT_EQ(At(p, 457, 137), white);
    EXPECT_EQ(At(p, 507, 137), black) << "one box only";
    // Second row: the queue's two boxes, 105 apart, the marker at the start
    // of the first.
    EXPECT_EQ(At(p, 406, 152), red);
    EXPECT_EQ(At(p, 420, 152), white);
    EXPECT_EQ(At(p, 508, 152), black);
    EXPECT_EQ(At(p, 520, 152), white);
    EXPECT_EQ(At(p, 610, 152), white);
    // No third row: the paused sound is not shown.
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(At(p, x, 165), black) << x;

    const std::string reference = SOURCE_DIR "/tests/draw/data/audio_overlay.png";
    std::ifstream in(reference, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int w = 0, h = 0;
    const uint8_t* ref = png.empty() ? nullptr : ReadPNGFile(png.data(), png.size(), &w, &h, false);
    const bool same = ref != nullptr && w == kWidth && h == kHeight && std::memcmp(ref, p.data(), p.size()) == 0;
    FreePNGFile();
    if (!same) {
        const std::string actual = ::testing::TempDir() + "audio_overlay_actual.png";
        WritePng(actual, p, kWidth, kHeight);
        ADD_FAILURE() << "the overlay differs from " << reference << "; drawn: " << actual;
    }
}

}  // namespace
