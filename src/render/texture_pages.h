#pragma once
// The textures of the game data: the texture-page chunk (TPAG) recorded for
// the texture chunk (TXTR) that follows it, and the texture chunk's loader.
#include <cstdint>

// The texture-page chunk (TPAG) as the walk recorded it, for the texture
// chunk that follows it: a count and that many offsets of 22-byte entries
// (checked when recorded). Null until the chunk is met.
extern uint8_t* g_pTexturePageChunk;
extern uint32_t g_TexturePageChunkLength;

// The runtime texture id of every entry of the texture chunk (TXTR), in
// file order (a memory-manager block owned here).
extern int32_t* g_QXTextures;
extern int32_t g_QXTextureCount;

// Chunk loaders; each takes the chunk's body, its length and the start of
// the file, and is false (with a console line) when the chunk is malformed.
// Texture-page chunk: recorded after checking that every entry it lists
// lies inside the file.
bool TexturePages_Load(unsigned char* body, unsigned length, unsigned char* file);
// Texture chunk: creates one texture per entry from that entry's own image
// bytes, then points the recorded texture-page entries at the new ids.
bool Texture_Load(unsigned char* body, unsigned length, unsigned char* file);

// Forgets the recorded texture-page chunk and frees the texture ids, before
// a new walk and when the game ends.
void TexturePages_Reset();
