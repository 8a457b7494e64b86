#pragma once
// The step's keyboard and mouse stages: they turn the step's input state
// (input/input.h) into object events. Keyboard, key-press and key-release
// events go to every instance of an object that has them; mouse button,
// enter and leave events only to instances under the mouse; the global
// mouse events and the wheel to every instance that has them.

// The window is visible: the mouse stage runs only then (always true here).
extern bool g_Visible;

// The keyboard stage.
void HandleKeyboard();
// The mouse stage.
void HandleMouse();
// Raise keyboard (5), key-press (9) or key-release (10) event `key` on all
// receivers.
void HandleKey(int key);
void HandleKeyPress(int key);
void HandleKeyRelease(int key);
// Raises mouse event n on the receivers under the stored mouse position.
void HandleButton(int n);
// Raises mouse event n on all receivers.
void HandleMouseGlobal(int n);
// Updates every tested instance's mouse-over state and raises the enter
// (10) and leave (11) events.
void HandleEnter();

// A device's window position in room coordinates, through the view under
// it (the room's stretch without views; the window position without a
// room). The mouse stage's hit tests and the mouse variables read it.
void Input_MouseToRoom(int device, int* x, int* y);
