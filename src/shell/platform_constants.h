#pragma once
// The constants of the platform services: operating systems, devices,
// browsers, achievements and leaderboards, asset kinds, data-structure kinds
// and social sign-in modes.

// Adds them to the constant table as numbers. The operating-system names
// repeat those of the base set; being newer, these are the ones found.
// os_psp is added only for games of the older data format (g_isOrvex clear).
void InitQuixFunctionConstants();
