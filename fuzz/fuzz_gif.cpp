// Feeds arbitrary bytes to the GIF decoder (the first image).
#include "decoded_image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return DecodeAndCheck(ReadGIFFile, data, size);
}
