#pragma once
// Where the running program is.

// The full path of the running executable; "" when it cannot be found out.
// Read once and kept.
const char* GetExeName();
