#include "config/frame_clock.h"

#include "data/timing.h"

CTimingSource g_GameTimer;
int Fps = 0;
int64_t g_ZVL_DeltaTime = 0;

namespace {

// The longest fixed step of the game timer: a rate near 0 would otherwise
// make a step beyond any clock value.
constexpr double kMaxTimerStep = 1e15;

}  // namespace

void CTimingSource::Update()
{
    int64_t now;
    if (m_rate > 0) {
        double step = 1000000.0 / m_rate;
        if (step > kMaxTimerStep) step = kMaxTimerStep;
        now = m_last + static_cast<int64_t>(step);
    } else {
        now = Timing_Time();
    }
    m_delta = now - m_last;
    if (!m_paused) m_elapsed += m_delta;
    m_last = now;
}

double CTimingSource::GetFPS() const
{
    if (m_rate > 0) return m_rate;
    if (m_delta < 1) return 30.0;
    return 1000000.0 / static_cast<double>(m_delta);
}

void CTimingSource::SetFrameRate(double rate)
{
    m_rate = rate;
    m_elapsed = 0;
    m_delta = 0;
    m_paused = false;
    m_last = rate > 0 ? Timing_Time() : 0;
}

void CTimingSource::Reset()
{
    SetFrameRate(m_rate);
}
