#pragma once
// Start-up and shutdown of the file support (save area, bundle files) and
// of the file built-ins.
#include <string_view>

void INITIALIZE_Support_File();
void FINALIZE_Support_File();
// Closes the files the file built-ins still hold open, and clears the
// asynchronous request queue through g_pfnFileShutdownQueue.
void FINALIZE_Function_File();
// Installed by the asynchronous request queue (above this floor): drops
// every record still queued and ends the requests still running.
extern void (*g_pfnFileShutdownQueue)();


// True when a relative file name stays inside the folder it is taken
// relative to: not empty, not absolute, and no ".." component.
bool NameStaysInside(std::string_view name);
// True when a path has a ".." component, one that climbs to the folder
// above.
bool HasParentStep(std::string_view path);
