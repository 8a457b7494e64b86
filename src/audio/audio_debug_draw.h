#pragma once
// The audio debug overlay (see audio_debug_draw.cpp).

// Draws the table of playing sources in the current view (one unit one
// pixel); nothing without a current mixer context.
void QXAudioDrawDebug();
// Sets a one-to-one view of the window and draws the table: the overlay's
// audio panel, which the end of each frame calls while it is switched on.
void Audio_DisplayDebug();
// The debug font's width of a text and its line height.
int Audio_DebugTextWidth(const char* text);
int Audio_DebugLineHeight();
