#pragma once
// The platform-service built-ins (device and system information, URLs,
// dialogs) and their shutdown.

// Releases what the platform-service built-ins hold at the end of a game.
void QuitQuixFunctions();
// The shell's last finaliser at the end of a game.
void FINALIZE_All();
