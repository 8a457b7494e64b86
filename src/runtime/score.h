#pragma once
// The score, lives and health of the run state, with their display
// switches and captions (the built-in variables and the score actions read
// and write them; the saved game keeps them), and the high-score table with
// its form.
#include <cstdint>

#include "value/ref_string.h"

extern int32_t Score;
extern int32_t Lives;
extern double Health;
extern bool Score_ShowCaption;
extern bool Score_ShowCaptionSet;
extern bool Lives_ShowCaption;
extern bool Health_ShowCaption;
// One reference held here each; null when no caption is set.
extern RefString* Score_Caption;
extern RefString* Lives_Caption;
extern RefString* Health_Caption;

// Sets the start values: score 0, lives -1, health 100, only the score
// caption shown, and the health caption "Health: ".
void Run_ScoreState_Init();
// Drops the captions.
void Run_ScoreState_Free();

// --- The high-score table -------------------------------------------------

// The high-score table (runtime/highscore.h).
// Fills the table with its empty entries at start-up.
void INITIALIZE_Score();
// Writes the table to its file when it changed, at the end of the game.
void FINALIZE_Score();

// The high-score form.
class Run_Score {
public:
    // Makes the form; there is none to make on this platform.
    static void Create();
};
