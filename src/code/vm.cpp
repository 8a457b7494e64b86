#include "code/vm.h"

// The interpreter keeps no state of its own yet: nothing to prepare or release.
void VM::Init() {}

void VM::Quit() {}
