#pragma once
// Timeline lookups that other modules need before the timeline table exists.

// The name of timeline index, or "<undefined>" when there is none.
const char* TimeLine_Name(int index);

// Releases the timeline table at the end of a game.
void FINALIZE_Timeline_Main();

// Prepares the loaded timelines for running. The timeline table is not
// loaded yet, so there is nothing that could fail: true.
bool TimeLine_Prepare();
// Releases what the timelines hold at shutdown; nothing yet.
void TimeLine_Quit();
