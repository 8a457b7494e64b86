#pragma once
// Writing 32-bit pixels out as image files: a PNG file in the save area, or
// a complete BMP file in memory.
#include <cstdint>

// Writes width x height pixels of 4 bytes (red, green, blue, alpha; rows top
// first, width * 4 bytes apart) as an 8-bit RGBA PNG file. The name is a
// path inside the save area (GetSavePrePend); the folders on the way are
// created. True when the whole file was written. A name that is empty,
// absolute or has a ".." component would leave the save area and is
// refused (false). Each libpng failure writes its line on dbg_csol and
// answers false; a file that was not completed is not written, so an
// existing file of that name is left as it was.
bool WritePNG32(const char* name, const void* pixels, int width, int height);

// A new memory-manager block (the caller frees it) holding a complete
// uncompressed 24-bit BMP file of width x height pixels; its size in bytes
// goes to *length. Source pixels are bytesPerPixel bytes apart, rows
// width * bytesPerPixel bytes apart, the first row the top of the image;
// bytes 0, 1 and 2 of each pixel are stored as they are, so they must be in
// the file's order (blue, green, red). Rows are stored bottom-up, each
// padded with zeros to a multiple of 4 bytes. Null (and *length 0) when a
// side is not positive, there are fewer than 3 bytes per pixel, or the file
// would not fit the format's 32-bit sizes.
uint8_t* CreateBMP(const void* pixels, int width, int height, int* length, int bytesPerPixel);
