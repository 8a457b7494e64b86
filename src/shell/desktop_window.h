#pragma once
// The game's main window: the window the shell's view opened, given the
// game's size, title and visibility once the game data header is read.

#include "config/main_window.h"

// Gives the open window the game's size (client area, pixels) and title and
// shows it. Under -headless the offscreen context opens now, at that size.
// Without a window (none could be opened) one console line says so and the
// runner goes on without drawing.
// The shell installs it as the runtime's main window creator at launch.
void CreateDesktopWindow(int width, int height);
