// Feeds arbitrary bytes to the loading of the high-score table as start-up
// reads it: the bytes are written as the table's file in the save area and
// loaded. Every entry of the table afterwards has a name that is a whole
// text (or none) and the table counts as unchanged; a score then added
// keeps the table in order from the place it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/highscore.h"
#include "value/console.h"

#include "game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_highscore");
    folder.Write(g_pHiScoreFilename, data, size);

    HighScore_Clear();
    HighScore_InitLoad();
    if (g_HighScore_Changed) std::abort();
    for (int i = 1; i <= kHighScoreCount; ++i) {
        const char* name = nullptr;
        HighScore_Name(name, i);
        if (name != nullptr) (void)std::strlen(name);
    }
    HighScore_Add("fuzz", 1000);
    if (g_HighScore_Changed) {
        const int at = newind + 1;
        if (HighScore_Value(at) != 1000 || (at < kHighScoreCount && HighScore_Value(at + 1) > 1000)) std::abort();
    }
    HighScore_Free();
    g_HighScore_Changed = false;
    return 0;
}
