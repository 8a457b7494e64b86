#include "runtime/score.h"

// The high-score table is not kept yet: nothing to fill.
void INITIALIZE_Score() {}

// Nothing is kept, so nothing to write.
void FINALIZE_Score() {}

// The form is drawn by the game itself on this platform: nothing to make.
void Run_Score::Create() {}
