#pragma once
// Which generation of game data is running. The header pre-scan sets it;
// it is read from the value core up (console output, rendering, sprites,
// rooms, the frame loop), so it lives on the lowest floor that reads it.

// Game data of the newer, layer-based generation. False until the game
// data's header says otherwise.
extern bool g_isOrvex;
