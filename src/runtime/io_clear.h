#pragma once
// Clears the keyboard, mouse-button, wheel and input-text state, so that no
// key press or click survives an interruption such as the error window.
void IO_Clear();
