#pragma once
// The date and time built-ins, registered as one group of the miscellaneous
// area.

// Registers the date group, in its order, where the miscellaneous area's
// registration calls it.
void InitDateFunctions();
