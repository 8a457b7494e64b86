#pragma once
// Counts of the variable name tables. The tables themselves (names, slot
// ids, lookups) come with the variable store.

// The number of instance-variable names known; objects made for scripts get
// this many property slots.
inline int g_nInstanceVariables = 0;
