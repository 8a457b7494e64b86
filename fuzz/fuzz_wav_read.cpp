// Feeds arbitrary bytes to the WAV reader; whatever it accepts must lie
// inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavImage wav;
    std::string error;
    if (ReadWavImage(data, size, wav, error)) {
        if (wav.samples < data || wav.samples + wav.size > data + size || wav.size == 0) std::abort();
        // Touch every accepted byte so the address checks see them.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < wav.size; ++i) sum = static_cast<uint8_t>(sum + wav.samples[i]);
        (void)sum;
    }
    return 0;
}
