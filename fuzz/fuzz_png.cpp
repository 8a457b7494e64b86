// Feeds arbitrary bytes to the PNG reader as texture loading does: the size
// from the header, then the pixels, with and without the texture scale.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/png_read.h"
#include "render/gpu_texture.h"
#include "value/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    int w = 0;
    int h = 0;
    const bool sized = ReadPNGSize(data, size, &w, &h);
    for (int scale : {1, 4}) {
        g_TextureScale = scale;
        int width = 0;
        int height = 0;
        const uint8_t* pixels = ReadPNGFile(data, size, &width, &height, true);
        if (pixels != nullptr) {
            // A decoded image had a readable header of a size every reader accepts.
            if (!sized || width < 1 || height < 1 || width > w || height > h) std::abort();
            // Every pixel is there to read.
            volatile uint8_t last = pixels[static_cast<size_t>(width) * height * 4 - 1];
            (void)last;
        }
        FreePNGFile();
    }
    g_TextureScale = 1;
    return 0;
}
