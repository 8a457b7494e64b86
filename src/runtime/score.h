#pragma once
// The high-score table and its form.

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
