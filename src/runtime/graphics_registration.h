#pragma once
// The graphics area of the built-in table: its 306 names (display and window
// control, draw state and colours, primitives, textures, text, sprite, shape
// and background drawing, tiles, surfaces, skeletons, vector-sprite
// smoothing) in their fixed order, which gives them their ids. The area
// spans the driver's display and window built-ins (runtime/builtins_window.h),
// drawing (draw/builtins_graphics.h and the other draw/builtins_*.h), the
// rooms' tiles and the paths' draw_path, so it is put together here.

// Registers the 306 graphics built-ins; once per run, while the game
// data's header is read.
void InitGraphicFunctions();
