// Feeds arbitrary bytes to the JPEG decoder.
#include "decoded_image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return DecodeAndCheck(ReadJPEGFile, data, size);
}
