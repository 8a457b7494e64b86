#pragma once
// Modal messages of the desktop shell.

// Shows text in the modal error window and returns when it is dismissed;
// returns 1. Until the window exists, the text goes to stderr.
int ShowMessage(const char* text);
