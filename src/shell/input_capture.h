#pragma once
// Turns the window's keyboard, text, mouse and wheel events into the input
// latches (runtime/input.h) that the next game step reads.
namespace platform {
struct Event;
}

// Handles one event; events of other kinds are left alone. Main thread.
void InputCapture_Handle(const platform::Event& event);
// Forgets what the capture remembers between events (modifier sides held).
void InputCapture_Reset();
