#pragma once
// The audio debug overlay (see audio_debug_draw.cpp).

// Draws the table of playing sources with the performance overlay's text
// (one unit one pixel); nothing without a current mixer context. The
// overlay calls it while its audio switch is on.
void QXAudioDrawDebug();
