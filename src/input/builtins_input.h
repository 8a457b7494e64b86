#pragma once
// The interaction area: the keyboard and mouse built-ins, with the dialog,
// splash, message and high-score names registered beside them.
void InitInteractionFunctions();
// Compiled game code calls these directly; keyboard_check's rule.
bool QXZVL_keyboard_check(int key);
bool QXZVL_keyboard_check_direct(int key);
