#pragma once
// The texture table of the rendering back end. Everything above the back end
// names a texture by its id, an index into tex_textures. A texture is only
// recorded here (what it is made from and how); nothing is uploaded yet.
#include <cstdint>
#include <memory>
#include <vector>

// Texture flag: build the mip levels when the texture is first used.
constexpr uint32_t kTextureGenerateMips = 0x10;

// One texture: the encoded image it is made from (PNG or the "RAW " form),
// which stays owned by whoever holds it (the game data for texture pages),
// and the settings the back end applies when it makes the GPU texture.
struct Texture {
    const uint8_t* m_pData = nullptr;  // null for a texture without data
    uint32_t m_dataSize = 0;           // bytes at m_pData
    uint32_t m_flags = 0;              // kTextureGenerateMips, ...
    int32_t m_mipLevels = 0;           // levels to generate; 0 = none
    bool m_allowScaling = false;       // the image may be scaled to fit the device
};

// The table: entry id holds the texture of that id, or null when the id is
// free. Entries are never removed, so ids stay stable; a new texture takes
// the lowest free id, or a new entry at the end.
extern std::vector<std::unique_ptr<Texture>> tex_textures;

// Records a texture made from `length` bytes of encoded image data and
// returns its id. The mip flag is not used: mip levels are asked for through
// the record's flags. Data may be null (a texture from no data).
int GR_Texture_Create(const uint8_t* data, uint32_t length, bool mipFlag, bool allowScaling);

// True while the id names a texture.
bool GR_Texture_Exists(int id);
// The texture of an id, or null when the id names none.
Texture* GR_Texture_Get(int id);
// Frees the texture of an id; its id becomes free for the next texture.
// False when the id named no texture.
bool GR_Texture_Free(int id);

// Frees every texture and empties the table.
void GR_Texture_End();
// The module's finaliser: the table is emptied.
void FINALIZE_Graphics_Texture();
