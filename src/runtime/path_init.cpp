#include "runtime/path_init.h"

// Paths are not written yet: there is no state to make.
void INITIALIZE_Path() {}
