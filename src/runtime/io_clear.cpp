#include "runtime/io_clear.h"

// The input state is not kept yet (keyboard, mouse and input text come with
// the input module), so there is nothing to clear.
void IO_Clear() {}
