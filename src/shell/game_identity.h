#pragma once
// What the game tells the shell about itself once its settings are read:
// the name to show (window title, save-area folder) and the copyright line.

// Keeps a copy of the game's display name ("" for null).
void PropagateGameName(const char* name);
// Keeps a copy of the game's copyright line ("" for null).
void PropagateCopyright(const char* text);
// The texts kept; "" until set.
const char* Shell_GameName();
const char* Shell_Copyright();

// Restricts the screen orientations the game may take. A desktop window has
// no orientation, so this does nothing here.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
