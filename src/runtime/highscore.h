#pragma once
// The top-ten high-score table: names and scores, best first, kept between
// runs in "hiscore.dat" in the game's save area. Reset at start-up, loaded
// once while the built-ins are registered, written back at the end of the
// game only when an insertion changed it.
#include <cstdint>

#include "value/ref_string.h"

constexpr int kHighScoreCount = 10;

struct HighScoreEntry {
    char* name;  // memory-manager block, may be null
    int32_t score;
};

extern HighScoreEntry g_hiScores[kHighScoreCount];
extern bool g_HighScore_Changed;
// Position (0 to 9) of the last entry HighScore_Add inserted.
extern int32_t newind;
extern const char* const g_pHiScoreFilename;
// Texts of the table's display, one reference held here each; null until a
// game sets them, and then the defaults "<nobody>" (the name of an empty
// entry), "press <Escape> to close", "Top Ten Players" and "Times New Roman"
// are given by the readers below.
extern RefString* HighScore_Nobody;
extern RefString* HighScore_Esc;
extern RefString* HighScore_Caption;
extern RefString* HighScore_Fontname;
const char* HighScore_NobodyText();
// Release the previous texts and keep new copies (a null text keeps none).
void HighScore_SetStrings(const char* caption, const char* nobody, const char* escape);
void HighScore_SetFontName(const char* name);

// Display settings the high-score built-ins read and set.
extern int32_t HighScore_Background;
extern int32_t HighScore_BackColor;
extern int32_t HighScore_Color1;
extern int32_t HighScore_Color2;
extern int32_t HighScore_Fontsize;
extern bool HighScore_Border;

// Every entry becomes "<nobody>" with score 0 (old names freed); the table
// does not count as changed.
void HighScore_Clear();
// Loads the file from the save area; a damaged file is said on stderr and
// leaves what could not be read as reset entries.
void HighScore_InitLoad();
// Inserts below every entry whose score is at least score; nothing when no
// entry is lower. A name is kept to its first 256 bytes (whole characters),
// the longest the file takes back.
void HighScore_Add(const char* name, int score);
// Entry i counted from 1 (best); 0 and null outside 1 to 10.
int HighScore_Value(int i);
void HighScore_Name(const char*& out, int i);
// Does nothing: the table is drawn by the game itself on this platform.
void HighScore_Show(int score);
// Frees the names and the display texts (tests and the end of the run).
void HighScore_Free();
