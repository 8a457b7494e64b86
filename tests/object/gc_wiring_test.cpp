// The game runtime's use of the collectors: loading a game whose header
// turns the collector on starts the worker and installs the rooms' and
// containers' roots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gamepack.h"
#include "loaded_game.h"
#include "object/gc_collect.h"
#include "runtime/game_file.h"
#include "config/game_header.h"

namespace {

TEST(GCThreadStart, LoadingAGameStartsTheWorkerOnlyWithTheCollectorOn)
{
    for (const uint32_t flags : {0u, kWindowFlagGarbageCollection}) {
        SCOPED_TRACE(flags);
        const std::string game = R"({"header": {"version": 8, "window": {"width": 64, "height": 64, "flags": )" +
                                 std::to_string(flags) + "}}}";
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(game, ".", file, error)) << error;
        ASSERT_TRUE(GetResolution(file.data(), static_cast<int>(file.size())));
        ASSERT_TRUE(LoadGameData(file.data(), static_cast<unsigned>(file.size())));
        EXPECT_EQ(g_pGCThread != nullptr, flags != 0);
        EXPECT_NE(g_pfnMarkGCRoots, nullptr);
        EXPECT_NE(g_pfnAddGCDynamicRoots, nullptr);
        StopGCThread();
        EXPECT_EQ(g_pGCThread, nullptr);
        test_support::ReleaseLoadedGame();
    }
}

}  // namespace
