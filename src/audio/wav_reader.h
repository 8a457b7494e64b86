#pragma once
// Reads a WAV file image in memory: RIFF/WAVE with a "fmt " chunk of PCM
// (8- or 16-bit) or IEEE float (32-bit) samples, mono or stereo, and a
// "data" chunk. Every length in the image is checked against the image
// before it is followed; an image that fails a check is refused with a
// one-line reason. The samples are not copied: they point into the image.
#include <cstddef>
#include <cstdint>
#include <string>

struct WavImage {
    int format = 0;     // mixer sample format (QAL_FORMAT_*)
    int frequency = 0;  // Hz
    int channels = 0;
    int bitsPerSample = 0;
    const uint8_t* samples = nullptr;
    uint32_t size = 0;  // bytes of whole frames
};

// False with `error` set when the image is not a WAV file this reader takes.
bool ReadWavImage(const uint8_t* data, size_t length, WavImage& out, std::string& error);
