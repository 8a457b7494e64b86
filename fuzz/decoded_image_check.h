// The check shared by the GIF and JPEG fuzz targets: a decoder either gives
// an image of an acceptable size whose every pixel can be read, or nothing
// with a size of -1 × -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/image_decode.h"
#include "value/memory_manager.h"

using ImageDecoder = uint8_t* (*)(const void* data, size_t length, int* width, int* height, bool flag);

inline int DecodeAndCheck(ImageDecoder decode, const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    uint8_t* pixels = decode(data, size, &width, &height, false);
    if (pixels != nullptr) {
        if (!ImageSizeAcceptable(width, height)) std::abort();
        volatile uint8_t last = pixels[static_cast<size_t>(width) * height * 4 - 1];
        (void)last;
    } else if (width != -1 || height != -1) {
        std::abort();
    }
    MemoryManager::Free(pixels);
    return 0;
}
