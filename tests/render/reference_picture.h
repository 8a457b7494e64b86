#pragma once
// Frames drawn on the Mesa device compared with committed reference
// pictures (tests/render/ref/<name>.png), channel by channel within a
// tolerance. When a frame differs, or its reference is missing, the frame
// is written to the temporary folder (render_ref/<name>_actual.png) and the
// failure names the file: look at it, and if it is right copy it over the
// reference.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_context.h"

namespace render_test {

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

// The whole frame, rows top first.
inline Picture ReadFrame(test_support::HeadlessGL& gl)
{
    Picture shot{gl.width(), gl.height(), {}};
    const std::vector<uint8_t> bottomUp = gl.ReadRGBA(0, 0, shot.width, shot.height);
    for (int y = shot.height - 1; y >= 0; --y) {
        const auto row = bottomUp.begin() + static_cast<ptrdiff_t>(y) * shot.width * 4;
        shot.rgba.insert(shot.rgba.end(), row, row + shot.width * 4);
    }
    return shot;
}

// Pixels whose red, green or blue differ by more than `tolerance`.
inline int DifferingPixels(const Picture& a, const Picture& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int different = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++different;
                break;
            }
        }
    }
    return different;
}

// The frame matches the reference when at most `maxPixels` pixels differ
// by more than `tolerance` in a channel (room for another Mesa's rounding
// on edges, not for a moved or missing face).
inline ::testing::AssertionResult LooksLikeReference(const Picture& shot, const std::string& name,
                                                     int tolerance = 12, int maxPixels = 8)
{
    namespace fs = std::filesystem;
    const fs::path reference = fs::path(SOURCE_DIR) / "tests/render/ref" / (name + ".png");
    Picture expected;
    const bool have = ReadPng(reference, expected);
    const int different = have ? DifferingPixels(shot, expected, tolerance) : -1;
    if (have && different <= maxPixels) return ::testing::AssertionSuccess();
    const fs::path folder = fs::temp_directory_path() / "render_ref";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path actual = folder / (name + "_actual.png");
    WritePng(actual, shot);
    return ::testing::AssertionFailure() << name << ": "
                                         << (have ? std::to_string(different) + " pixels differ from "
                                                  : std::string("no reference "))
                                         << reference << "; the frame drawn is " << actual;
}

}  // namespace render_test
