#pragma once
// Saved games. A load asked for by the game is queued and applied at the
// start of the next step, because it may be asked for from inside an event
// while the event stages walk the instance lists.

// Applies the load queued during the previous step; true when a load was
// applied completely, false when none was queued or it was refused. Until
// the game buffers and the readers of the saved record exist nothing can
// queue a load, so there is never one to apply.
bool Check_LoadGameState();
