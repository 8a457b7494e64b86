#pragma once
// The default font of games of the newer data format (default_font_data.cpp,
// written by tools/gamepack/default_font/make_default_font): a 256 x 128
// page of 8-bit coverage and the glyph rectangles on it. (Games of the older
// format use the debug font of the ROM disk, rom_disk.h.)
#include <cstdint>

constexpr int kDefaultFontPageWidth = 256;
constexpr int kDefaultFontPageHeight = 128;
// The newer data format's default font: characters 32 to 127.
constexpr int kDefaultFontGlyphCount = 96;
constexpr int kDefaultFontAdvance = 9;

extern const char kDefaultFontFace[];
// Four bytes x, y, width, height per character from 32 to 127.
extern const uint8_t kDefaultFontGlyphs[kDefaultFontGlyphCount * 4];
extern const uint8_t kDefaultFontPage[kDefaultFontPageWidth * kDefaultFontPageHeight];
