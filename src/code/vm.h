#pragma once
// Start and stop of the byte-code interpreter.

namespace VM {
// Prepares the interpreter before the game data is walked.
void Init();
// Releases what the interpreter holds at the end of a game.
void Quit();
}  // namespace VM
