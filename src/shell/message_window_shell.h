#pragma once
// The in-game message window in the shell's window: its frames, its events
// and its pauses, and the dialogs it asks when the helper dialog program is
// missing.

// Installs the message window's hooks for the shell's window.
void Shell_InstallMessageWindow();
// The message and question dialogs (modal and asynchronous) asked in the
// in-game message window; text entry, login and file dialogs, which it
// cannot carry, answer at once with their cancel values. Said once on
// stderr.
void Shell_InstallMessageWindowDialogs();

// The message window's event pump: input events reach the input latches,
// a request to quit ends the run after the step the window blocks (it is
// not acted on inside that step), a resize reaches the view.
void Shell_PumpMessageWindowEvents();
