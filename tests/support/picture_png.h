#pragma once
// Frames read back from a Mesa device as pictures, and pictures read from
// and written to PNG files, for the tests that compare frames with
// committed reference pictures.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "gl_context.h"

namespace test_support {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first
};

inline bool ReadPng(const std::filesystem::path& path, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return false;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return true;
}

// Written as RGB: the alpha of a read-back frame says nothing.
inline bool WritePng(const std::filesystem::path& path, const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.rgba.size() / 4 * 3);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) rgb.insert(rgb.end(), &picture.rgba[i], &picture.rgba[i + 3]);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The whole frame of a Mesa context, rows top first.
inline Picture ReadFrame(HeadlessGL& gl)
{
    Picture shot{gl.width(), gl.height(), {}};
    const std::vector<uint8_t> bottomUp = gl.ReadRGBA(0, 0, shot.width, shot.height);
    for (int y = shot.height - 1; y >= 0; --y) {
        const auto row = bottomUp.begin() + static_cast<ptrdiff_t>(y) * shot.width * 4;
        shot.rgba.insert(shot.rgba.end(), row, row + shot.width * 4);
    }
    return shot;
}

}  // namespace test_support
