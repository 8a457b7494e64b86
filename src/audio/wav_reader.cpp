// The engine's own WAV reader (see wav_reader.h).
#include "audio/wav_reader.h"

#include <cstring>

#include "audio/mixer_api.h"

namespace {

// Walks the chunks of a RIFF/WAVE image, keeps the fields of the fmt chunk and, at the first data
// chunk, checks them and fills the result. Numbers are put together byte by byte by U16 and U32,
// so neither the alignment of the image nor the byte order of the host matters. Each refusal goes
// through Fail, which sets the reason and gives false.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxFrequency = 384000;

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

}  // namespace

bool ReadWavImage(const uint8_t* data, size_t length, WavImage& out, std::string& error)
{
    // Cleared first, so a refused image leaves default values and not those of an earlier call.
    out = WavImage{};
    if (data == nullptr || length < 12) return Fail(error, "too short to be a WAV file");
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF/WAVE file");
    // The RIFF length may be wrong in files from careless writers; the
    // image's own length is what bounds every read.
    size_t at = 12;
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t frequency = 0;
    // The position never passes length, so the unsigned difference cannot wrap. Fewer than 8 bytes
    // cannot hold a chunk header and end the walk.
    while (length - at >= 8) {
        const uint8_t* chunk = data + at;
        const uint32_t size = U32(chunk + 4);
        const size_t bodyAt = at + 8;
        const size_t available = length - bodyAt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > available) return Fail(error, "the fmt chunk is damaged");
            const uint8_t* f = data + bodyAt;
            tag = U16(f);
            channels = U16(f + 2);
            frequency = U32(f + 4);
            bits = U16(f + 14);
            if (tag == kFormatExtensible) {
                // The 16-byte GUID starts at byte 24, hence 40.
                if (size < 40) return Fail(error, "the extensible fmt chunk is too short");
                tag = U16(f + 24);  // the sub-format GUID starts with the tag
            }
            // A further fmt chunk ahead of the data replaces these values.
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "the data chunk comes before the fmt chunk");
            if (channels != 1 && channels != 2) return Fail(error, "only mono and stereo samples are supported");
            if (frequency == 0 || frequency > kMaxFrequency) return Fail(error, "the sample rate is out of range");
            int format = 0;
            if (tag == kFormatPcm && bits == 8) format = channels == 1 ? QAL_FORMAT_MONO8 : QAL_FORMAT_STEREO8;
            else if (tag == kFormatPcm && bits == 16) format = channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16;
            else if (tag == kFormatFloat && bits == 32)
                format = channels == 1 ? QAL_FORMAT_MONO_FLOAT32 : QAL_FORMAT_STEREO_FLOAT32;
            else return Fail(error, "only 8-bit and 16-bit PCM and 32-bit float samples are supported");
            if (size > available) return Fail(error, "the data chunk runs past the end of the file");
            const uint32_t frameBytes = static_cast<uint32_t>(channels) * (bits / 8u);
            // An incomplete last frame is dropped: 16-bit stereo has 4-byte frames, so 1003 bytes
            // give 1000. The format checks above keep frameBytes from being 0.
            const uint32_t whole = size - size % frameBytes;
            if (whole == 0) return Fail(error, "the data chunk holds no samples");
            out.format = format;
            out.frequency = static_cast<int>(frequency);
            out.channels = channels;
            out.bitsPerSample = bits;
            // Points into the caller's image, which must outlive the result.
            out.samples = data + bodyAt;
            out.size = whole;
            return true;
        }
        // Chunks are padded to an even length.
        const uint64_t next = static_cast<uint64_t>(bodyAt) + size + (size & 1u);
        // A body of 5 bytes at 20 puts the next chunk at 26. The 64-bit sum keeps a huge size from
        // wrapping back into the image.
        if (next > length) break;
        at = static_cast<size_t>(next);
    }
    return Fail(error, haveFormat ? "there is no data chunk" : "there is no fmt chunk");
}
