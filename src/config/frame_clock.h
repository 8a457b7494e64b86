#pragma once
// The frame clock: the game timer that paces games of the newer data format
// and the measured frame rate. The main loop (runtime/main_loop.h) drives
// both. Main thread only.
#include <cstdint>

// A game clock. With a rate above 0 every update advances it by one fixed
// step of 1,000,000 / rate microseconds (whatever the wall clock did); with
// a rate of 0 or less it follows the wall clock and measures the real rate.
class CTimingSource {
public:
    // Advances the clock by one step (see above); adds the step to the
    // elapsed time unless paused.
    void Update();
    // The rate when it is above 0; otherwise the measured rate: 30 before the
    // first measured step, else 1,000,000 / the last step.
    double GetFPS() const;
    // Sets the rate and restarts the accounting: elapsed and delta 0, not
    // paused, last = now (rate above 0) or 0.
    void SetFrameRate(double rate);
    // SetFrameRate with the rate unchanged.
    void Reset();

    int64_t m_elapsed = 0;  // accumulated game time, microseconds
    int64_t m_last = 0;     // the time of the last update
    bool m_paused = false;  // updates do not add to m_elapsed
    double m_rate = 0.0;    // target frames per second; 0 or less: free running
    int64_t m_delta = 0;    // the length of the last update step
};

// The game timer of newer-format games. The header loader sets its rate
// from the game data (SetFrameRate with the header's game speed).
extern CTimingSource g_GameTimer;

// Frames completed in the last whole second.
extern int Fps;

// Microseconds since the previous game step (the built-in delta_time reads
// it); the game step sets it.
extern int64_t g_ZVL_DeltaTime;
