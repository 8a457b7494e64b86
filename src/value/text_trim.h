#pragma once
// Trimming of texts read from the game data and the platform.

// Replaces out (freeing the block it held, a memory-manager block or null)
// with a new memory-manager copy of text without its leading and trailing
// bytes whose signed value is 32 or less: control characters, the blank,
// and every byte from 128 up. An all-blank or null text gives an empty copy.
// Free the result with QXStrFree.
void Trim(const char*& out, const char* text);
