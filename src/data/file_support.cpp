#include "data/file_support.h"

// The save area and the bundle folder are not located yet: nothing to set up.
void INITIALIZE_Support_File() {}

void FINALIZE_Support_File() {}

// The file built-ins are not written yet, so no file can be open.
void FINALIZE_Function_File() {}
