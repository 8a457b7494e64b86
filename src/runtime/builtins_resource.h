#pragma once
// The resource area of the built-in table.

// Registers the resource built-ins in their fixed order, once per run, while
// the game data's header is read: the file version (g_fileVersion) and the
// engine generation (g_isOrvex) decide which names and argument lists are
// registered, so both must be known before this runs.
void InitResourceFunctions();
