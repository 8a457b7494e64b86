// Feeds arbitrary bytes to the Ogg Vorbis decoding of in-memory sounds, as
// the bytes of a sound entry reach it from the game data or an audio group:
// a decode-at-load sound is prepared (the whole stream decoded to PCM into
// an audio buffer of the running sound engine), then a compressed sound
// over the same bytes has its stream information read, as playing it does.
//
// Every Ogg page carries a checksum, so nearly every mutation would only
// meet the page reader's refusal. The page checksums are set right before
// the bytes go in, so that mutations reach the Vorbis headers and packets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/ogg_audio.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "platform/audio_output.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

// The sound engine over a memory output, started once for the whole run
// and stopped at exit.
struct Engine {
    Engine()
    {
        g_fNoAudio = false;
        g_UseNewAudio = true;
        Audio_UseOutput(std::make_unique<platform::MemoryAudioOutput>(48000, 2));
        SND_Init();
    }
    ~Engine() { SND_End(); }
};

// The page checksum: CRC-32 with polynomial 0x04C11DB7, most significant
// bit first, starting from 0, over the page with its checksum field zero.
uint32_t PageChecksum(const uint8_t* page, size_t length)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t{page[i]} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Sets the checksum of every whole page found, in the order the page
// reader finds them: at a capture pattern, a page whose header and body
// lie in the data is skipped whole; anything else moves on one byte.
void SetPageChecksums(std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at + 27 <= bytes.size()) {
        uint8_t* page = bytes.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t header = 27 + size_t{page[26]};
        if (at + header > bytes.size()) break;
        size_t body = 0;
        for (size_t i = 27; i < header; ++i) body += page[i];
        if (at + header + body > bytes.size()) {
            ++at;
            continue;
        }
        std::memset(page + 22, 0, 4);
        const uint32_t crc = PageChecksum(page, header + body);
        for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += header + body;
    }
}

}  // namespace

// The system's Vorbis libraries leak on some of their own refusals: the
// file reader keeps the serial number of a first page it then refuses, and
// a chained stream whose later link is refused keeps that link's decoder
// set-up; a program that opens through them cannot reach either (closing
// the refused stream frees nothing). Allocations made inside those
// libraries are not reported as leaks here (their frames may stop the
// stack walk, so the library of the first frame is named); the audio tests
// check under the leak checker that every stream the runner opens is
// closed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis\nleak:libogg.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static Engine engine;

    // The sound entry's bytes lie in the loaded file, which the runner owns.
    std::vector<uint8_t> bytes(data, data + size);
    SetPageChecksums(bytes);
    const uint8_t* entry = bytes.empty() ? nullptr : bytes.data();

    {
        cAudio_Sound sound;
        sound.fileName = "fuzz.ogg";
        sound.decodeAtLoad = true;
        sound.data = entry;
        sound.dataSize = static_cast<uint32_t>(size);
        sound.Prepare(0);
    }
    {
        cAudio_Sound sound;
        sound.fileName = "fuzz.ogg";
        sound.compressed = true;
        sound.data = entry;
        sound.dataSize = static_cast<uint32_t>(size);
        sound.Prepare(0);
        Ogg_CalcSoundInfo(&sound);
    }
    return 0;
}
