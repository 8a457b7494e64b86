#pragma once
// Frames drawn on the Mesa device compared with committed reference
// pictures (tests/render/ref/<name>.png), channel by channel within a
// tolerance. When a frame differs, or its reference is missing, the frame
// is written to the temporary folder (render_ref/<name>_actual.png) and the
// failure names the file: look at it, and if it is right copy it over the
// reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_png.h"

namespace render_test {

using test_support::Picture;
using test_support::ReadFrame;
using test_support::ReadPng;
using test_support::WritePng;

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
