#pragma once
// A square PNG of one opaque colour, written with libpng: the sprite frame
// of the small games that tests pack.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace test_support {

// Writes a size x size PNG of the colour (r, g, b), opaque; false when the
// file cannot be written.
inline bool WriteSolidPng(const std::filesystem::path& path, int size, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace test_support
