// Feeds arbitrary bytes to the JPEG decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/image_decode.h"
#include "value/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    uint8_t* pixels = ReadJPEGFile(data, size, &width, &height, false);
    if (pixels != nullptr) {
        if (!ImageSizeAcceptable(width, height)) std::abort();
        // Every pixel is there to read.
        volatile uint8_t last = pixels[static_cast<size_t>(width) * height * 4 - 1];
        (void)last;
    } else if (width != -1 || height != -1) {
        std::abort();
    }
    MemoryManager::Free(pixels);
    return 0;
}
