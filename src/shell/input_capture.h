#pragma once
// Turns the window's keyboard, text, mouse, wheel and touch events into the
// input latches (input/input.h) that the next game step reads. Each finger
// of a touch screen is a pointer device (the lowest one free when it goes
// down, device 0 being the mouse) with its left button held.
namespace platform {
struct Event;
}

// Handles one event; events of other kinds are left alone. Main thread.
void InputCapture_Handle(const platform::Event& event);
// Once per frame, before the step: input event 0 takes the mouse position
// and, while a mouse button is held, waits for the virtual keys (bit 0 of
// its state marks a button that went down since the last frame); with no
// button held its state is 0.
void InputCapture_UpdateEvents();
// Forgets what the capture remembers between events (modifier sides held).
void InputCapture_Reset();
