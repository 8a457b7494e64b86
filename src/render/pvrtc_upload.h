#pragma once
// The upload of compressed texture pages that carry the legacy
// compressed-image header. Main thread, with a GL context current.
#include <cstddef>

// Decompresses a compressed image that begins with the legacy header and
// uploads it into the bound 2D texture as level 0. `size` is the length of
// the data; data that is too short for what the header says is refused
// (one console line) and leaves the texture unchanged.
void GLUploadPVRTTexture(int width, int height, const void* data, size_t size);
