/*
 * Decodes a compressed image to RGBA bytes in memory and gives them to OpenGL, with the size the
 * decoder read from the data.
 */
#include "render/pvrtc_upload.h"

#include <cstdint>
#include <vector>

#include "image/pvrtc.h"
#include "render/gl_api.h"
#include "value/console.h"

void GLUploadPVRTTexture(int width, int height, const void* data, size_t size)
{
    (void)width;  // the header's size is the one that counts
    (void)height;
    std::vector<uint8_t> pixels;
    int w = 0;
    int h = 0;
    const char* why = "";
    switch (pvrtc::DecodeTaggedImage(data, size, &pixels, &w, &h, &why)) {
        // Data without the header is passed over with no message, while refused data is reported.
        case pvrtc::HeaderResult::NotTagged:
            return;
        case pvrtc::HeaderResult::Refused:
            rel_csol->Output("Compressed texture not uploaded: %s\n", why);
            return;
        case pvrtc::HeaderResult::Decoded:
            break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}
