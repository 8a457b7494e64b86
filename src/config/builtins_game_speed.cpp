// The game-speed built-ins: they read and set the rate of the main loop's
// game timer.
#include "config/builtins_game_speed.h"

#include <cmath>

#include "code/error.h"
#include "code/function_table.h"
#include "config/frame_clock.h"
#include "value/conversion.h"
#include "value/rvalue.h"

// Both arguments must be present, otherwise the timer keeps its rate. NaN needs its own test
// because it compares false with everything, so speed < 0 would let it through.
void F_GameSetSpeed(RValue& /*result*/, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args)
{
    if (argc < 2) return;
    const double speed = QXGetReal(args, 0);
    const int type = QXGetInt32(args, 1);
    if (std::isnan(speed) || speed < 0) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Zero is handled ahead of the type, since dividing by it below would give an infinite rate.
    if (speed == 0) {
        g_GameTimer.SetFrameRate(0);
    } else if (type == 1) {
        // A frame time of 20000 microseconds becomes a rate of 50.
        g_GameTimer.SetFrameRate(1000000.0 / speed);
    } else if (type == 0) {
        g_GameTimer.SetFrameRate(speed);
    }
}

void F_GameGetSpeed(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args)
{
    result.kind = VALUE_REAL;
    result.val = 0.0;
    // Past this check the rate is above 0, so GetFPS returns that rate and the division below is
    // defined.
    if (argc < 1 || g_GameTimer.m_rate <= 0) return;
    const int type = QXGetInt32(args, 0);
    const double fps = g_GameTimer.GetFPS();
    result.val = type == 0 ? fps : 1000000.0 / fps;
}

void InitGameSpeedFunctions()
{
    Function_Add("game_set_speed", F_GameSetSpeed, 2, true);
    Function_Add("game_get_speed", F_GameGetSpeed, 2, true);
}
