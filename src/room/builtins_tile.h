#pragma once
// The legacy tile built-ins (tile_add, tile_get_*, tile_set_*, tile_layer_*
// and the rest) over the tiles of the current room.

// Registers them in their fixed order; the graphics area's registration
// calls it at the legacy tiles' place.
void InitLegacyTileFunctions();
