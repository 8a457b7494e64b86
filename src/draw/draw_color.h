#pragma once
// The current draw colour and the colour a game starts drawing with.
#include <cstdint>

// The current draw colour as 0xAABBGGRR (alpha in the top byte); opaque
// black at start.
extern uint32_t Draw_Color;
// The game's starting draw colour (the options chunk may set it); opaque
// black unless the game gives one.
extern uint32_t g_InitialDrawColor;
