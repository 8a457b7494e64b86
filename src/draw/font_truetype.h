#pragma once
// TrueType fonts added at run time. Font_Add and Font_Replace build them
// with the CFontZV(file, size, bold, italic, first, last) constructor
// (font.h), defined in font_truetype.cpp with CreateIt, CacheGlyph and
// ReleaseTrueType; the settings g_nFontTextureSize and g_FontAntialias and
// Font_InitFreeType are declared in font.h too.
#include <cstdint>

struct FT_LibraryRec_;

// The FreeType library every TrueType font uses; null until
// Font_InitFreeType succeeds.
extern FT_LibraryRec_* g_FreeTypeLibrary;

// A font file larger than this is refused before FreeType reads it.
constexpr uint64_t kMaxFontFileBytes = 64u << 20;

// The largest glyph cache side a font gets, whatever g_nFontTextureSize
// asks for: a 4096 x 4096 cache already holds 64 MiB of pixels.
constexpr int kMaxFontTextureSize = 4096;
