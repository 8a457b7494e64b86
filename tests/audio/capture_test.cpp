// The capture device and its byte ring: the ring's used and free counts and
// its wrap, the sizes set when recording opens at 48 kHz, the reduction to
// 16 kHz by averaging, and reads of more than a second of waiting input.
// A stand-in backend hands samples to the device as an input thread would.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_capture.h"
#include "recording_console.h"
#include "value/console.h"

namespace {

using test_support::ConsoleRoute;
using test_support::RecordingConsole;

// A capture at a fixed hardware rate whose samples the test pushes.
class PushedCapture : public platform::AudioCapture {
public:
    explicit PushedCapture(int rate) : m_rate(rate) {}
    bool Open(platform::AudioCaptureFn fn, void* user, int& rate, std::string&) override
    {
        m_fn = fn;
        m_user = user;
        rate = m_rate;
        return true;
    }
    void Start() override {}
    void Pause() override {}
    void Close() override { m_fn = nullptr; }
    void Push(const std::vector<int16_t>& s)
    {
        if (m_fn != nullptr) m_fn(m_user, s.data(), static_cast<int>(s.size()));
    }

private:
    int m_rate;
    platform::AudioCaptureFn m_fn = nullptr;
    void* m_user = nullptr;
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Capture_UseBackend([this] {
            auto c = std::make_unique<PushedCapture>(48000);
            m_capture = c.get();
            return c;
        });
        m_device = qalcCaptureOpenDevice("any", 16000, 0x1101, 32000);
        qalcCaptureStart(m_device);
        ASSERT_NE(m_capture, nullptr);
    }
    void TearDown() override
    {
        qalcCaptureCloseDevice(m_device);
        Capture_UseBackend(nullptr);
    }

    int Waiting()
    {
        int n = -1;
        qalcGetIntegerv(m_device, QALC_CAPTURE_SAMPLES, 1, &n);
        return n;
    }

    PushedCapture* m_capture = nullptr;
    QALCcaptureDevice* m_device = nullptr;
};

TEST(RingBufferTest, OneByteStaysUnusedAndCopiesWrapAtTheEnd)
{
    QXRingBuffer ring(8);
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(ring.Write(seven, 7), 7u);
    EXPECT_EQ(ring.LengthUsed(), 7u);
    EXPECT_EQ(ring.LengthFree(), 0u);
    EXPECT_EQ(ring.Write(seven, 1), 0u) << "a full ring accepts nothing more";
    uint8_t out[8] = {};
    EXPECT_EQ(ring.Read(out, 5), 5u);
    EXPECT_EQ(out[4], 5);
    // Five bytes across the end of the block come back in order.
    const uint8_t more[5] = {10, 11, 12, 13, 14};
    EXPECT_EQ(ring.Write(more, 5), 5u);
    EXPECT_EQ(ring.Read(out, 8), 7u) << "a read takes what the ring holds";
    const uint8_t expected[7] = {6, 7, 10, 11, 12, 13, 14};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(expected, expected + 7));
    EXPECT_EQ(ring.LengthUsed(), 0u);
}

TEST_F(CaptureTest, OpensWithOneSecondStagedAndThirtyTwoInTheRing)
{
    EXPECT_FLOAT_EQ(m_device->ratio, 3.0f);
    EXPECT_EQ(m_device->hardwareRate, 48000);
    EXPECT_EQ(m_device->frequency, 16000);
    EXPECT_EQ(m_device->staging.size() * 2, 96000u);
    ASSERT_NE(m_device->ring, nullptr);
    EXPECT_EQ(m_device->ring->LengthFree(), 3072000u - 1u);
    // A tenth of a second at 48 kHz: 9600 bytes, 1600 delivery samples.
    m_capture->Push(std::vector<int16_t>(4800, 0));
    EXPECT_EQ(m_device->ring->LengthUsed(), 9600u);
    EXPECT_EQ(Waiting(), 1600);
}

TEST_F(CaptureTest, EachOutputAveragesItsSamplesTheNewerWeighingHalf)
{
    m_capture->Push({10, 20, 30, 40, 50, 60, 70, 80, 90});
    int16_t out[3] = {};
    EXPECT_EQ(qalcCaptureSamples(m_device, out, 3), 3);
    // ((10 + 20) >> 1 + 30) >> 1 = 22; ((40 + 50) >> 1 + 60) >> 1 = 52.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 22);
    EXPECT_EQ(out[2], 52);
}

// Three seconds waiting (a long stall of the main thread): one read takes
// one second into the staging buffer, and the rest stays for the next.
TEST_F(CaptureTest, AReadOfMoreThanASecondTakesOneSecond)
{
    std::vector<int16_t> input(3 * 48000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(i / 48000 * 1000 + 7);
    m_capture->Push(input);
    ASSERT_EQ(Waiting(), 48000);
    std::vector<int16_t> out(48000, -1);
    EXPECT_EQ(qalcCaptureSamples(m_device, out.data(), 48000), 16000);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[15999], 7);
    EXPECT_EQ(out[16000], -1) << "nothing written past what was delivered";
    EXPECT_EQ(Waiting(), 32000);
    EXPECT_EQ(qalcCaptureSamples(m_device, out.data(), 48000), 16000);
    EXPECT_EQ(out[1], 1007) << "the next read goes on with the next second";
}

TEST_F(CaptureTest, StopKeepsTheRingCloseFreesItAndAStartBeginsEmpty)
{
    m_capture->Push(std::vector<int16_t>(4800, 1));
    qalcCaptureStop(m_device);
    m_capture->Push(std::vector<int16_t>(4800, 1));
    EXPECT_EQ(Waiting(), 1600) << "nothing is stored while stopped";
    EXPECT_TRUE(qalcCaptureCloseDevice(m_device));
    EXPECT_EQ(Waiting(), 0);
    qalcCaptureStart(m_device);
    EXPECT_EQ(Waiting(), 0);
    m_capture->Push(std::vector<int16_t>(48, 1));
    EXPECT_EQ(Waiting(), 16);
}

TEST_F(CaptureTest, IntegerQueryNeedsRoomAndKnowsOneParameter)
{
    m_capture->Push(std::vector<int16_t>(4800, 0));
    int out = 99;
    qalcGetIntegerv(m_device, QALC_CAPTURE_SAMPLES, 0, &out);
    EXPECT_EQ(out, 99);
    RecordingConsole console;
    ConsoleRoute route(rel_csol, console);
    qalcGetIntegerv(m_device, 0x311, 1, &out);
    EXPECT_EQ(out, 99);
    EXPECT_TRUE(console.Has("QXOpenAl alcGetIntegerv currently does not support parameter 785\n")) << console.Text();
}

}  // namespace
