#pragma once
// The game step: one step of the game's logic, run once per frame.

void DoAStep();
