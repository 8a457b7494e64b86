#include "shell/platform_functions.h"

// The platform-service built-ins are not written yet: they hold nothing.
void QuitQuixFunctions() {}

// The shell keeps no per-game state yet: nothing to release.
void FINALIZE_All() {}
