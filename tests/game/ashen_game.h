#pragma once
// Ashen Drift run in the headless harness: the packed game data the build
// made (game/data/ashen through tools/gamepack) and the game's own
// hand-over (InitLLVM), in a real runner without pacing.
#include <gtest/gtest.h>

#include "ashen/ids.h"
#include "handover.h"
#include "headless_harness.h"
#include "runtime/instance.h"

namespace ashen_test {

// Starts the game with a pinned seed; the set-up room has been entered.
inline ::testing::AssertionResult StartAshen(harness::HeadlessGame& game, unsigned seed = 1,
                                             const std::vector<std::string>& arguments = {})
{
    if (game.StartGameFile(ASHEN_GAME_FILE, InitLLVM, arguments, seed)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << game.Error();
}

}  // namespace ashen_test
