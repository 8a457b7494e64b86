#pragma once
// The game's main window as the runtime sees it. The shell owns the window:
// it installs the routine that gives the window the game's size at launch.

// An opaque handle of the main window while a real window is open; null
// without one and for the headless backend. The frame loop leaves the
// pacing of frames to the swap interval only while it is set.
extern void* g_pMainWindow;

// Makes the main window the game's size (client area, pixels) and shows it,
// through the routine the shell installed; nothing when none is installed.
void CreateMainWindow(int width, int height);
using MainWindowCreator = void (*)(int width, int height);
void SetMainWindowCreator(MainWindowCreator creator);

// An opaque handle of the main window's OpenGL context while one is open,
// through the query the shell installed; null when none is installed or no
// context is open.
void* MainWindowContext();
using MainContextQuery = void* (*)();
void SetMainContextQuery(MainContextQuery query);

// Forgets the main window at the end of a game; the window itself stays
// open for a restart and is closed with the view when the shell ends.
void qxDestroyWindow(void* window);
