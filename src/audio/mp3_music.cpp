// The music player of the legacy layer: one MP3 file at a time, decoded
// by libmpg123 into 16-bit samples of one mixer buffer and played through
// one mixer source. The decoded file is kept while the same file is played
// again. Names are looked up in lower case in the game's bundle folder.
#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "audio/legacy_sound.h"
#include "audio/mixer_api.h"
#include "data/file_support.h"
#include "platform/files.h"
#include "config/run_config.h"
#include "config/save_paths.h"
#include "value/console.h"

namespace {

// Longest music name the player takes (its name buffer holds 256 bytes).
constexpr size_t kNameLimit = 255;
// The most decoded bytes kept for one file (about 25 minutes of 44.1 kHz
// stereo); a longer file is refused rather than filling memory.
constexpr size_t kDecodedLimit = 256u << 20;

struct Player {
    int buffer = 0;
    int source = 0;
};

std::string g_musicName;  // the music file name held, empty when none
std::string g_heldPath;   // the path of the file the player holds
Player g_player;
bool g_havePlayer = false;
float g_volume = 1.0f;               // the music volume applied
constexpr float kMasterVolume = 1.0f;  // the music master factor

void ReleasePlayer()
{
    if (!g_havePlayer) return;
    qalSourceStop(g_player.source);
    qalSourcei(g_player.source, QAL_BUFFER, 0);
    qalDeleteSources(1, &g_player.source);
    qalDeleteBuffers(1, &g_player.buffer);
    g_player = {};
    g_havePlayer = false;
}

// Decodes a whole MP3 file into 16-bit samples; false when it is not one
// libmpg123 can read.
bool Decode(const std::string& path, std::vector<int16_t>& out, long& rate, int& channels)
{
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (h == nullptr) return false;
    // 16-bit output at whatever rate and channel count the file has.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open(h, path.c_str()) == MPG123_OK;
    int encoding = 0;
    if (ok) ok = mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_SIGNED_16;
    out.clear();
    std::vector<unsigned char> block(65536);
    while (ok) {
        size_t done = 0;
        const int result = mpg123_read(h, block.data(), block.size(), &done);
        const auto* samples = reinterpret_cast<const int16_t*>(block.data());
        out.insert(out.end(), samples, samples + done / 2);
        if (out.size() * 2 > kDecodedLimit) ok = false;
        if (result == MPG123_DONE) break;
        if (result == MPG123_NEW_FORMAT) {
            // A later frame may not change the format of what is kept.
            long r = 0;
            int c = 0, e = 0;
            mpg123_getformat(h, &r, &c, &e);
            if (r != rate || c != channels || e != encoding) ok = false;
            continue;
        }
        if (result != MPG123_OK) ok = false;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return ok && !out.empty() && rate > 0 && (channels == 1 || channels == 2);
}

// Makes a player of the file; false when it cannot be read.
bool MakePlayer(const std::string& path)
{
    std::vector<int16_t> samples;
    long rate = 0;
    int channels = 0;
    if (!platform::IsFile(path) || !Decode(path, samples, rate, channels)) return false;
    qalGenBuffers(1, &g_player.buffer);
    qalBufferData(g_player.buffer, channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16, samples.data(),
                  static_cast<int>(samples.size() * 2), static_cast<int>(rate));
    qalGenSources(1, &g_player.source);
    qalSourcei(g_player.source, QAL_BUFFER, g_player.buffer);
    // Music is not placed in the world.
    qalSourcei(g_player.source, QAL_SOURCE_RELATIVE, 1);
    g_havePlayer = true;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The platform player's play: the file in the bundle folder, made into a
// player unless it is the one held.
void PlayFile(const std::string& name, bool loop)
{
    const std::string lower = Lower(name);
    std::string path = std::string(sysGetFilePrePend()) + lower;
    if (!NameStaysInside(lower)) path.clear();
    if (path.empty() || strcasecmp(path.c_str(), g_heldPath.c_str()) != 0 || !g_havePlayer) {
        ReleasePlayer();
        g_heldPath = path;
        if (path.empty() || !MakePlayer(path)) {
            dbg_csol->Output("MP3 error - %s\n", path.empty() ? lower.c_str() : path.c_str());
            g_heldPath.clear();
            return;
        }
    }
    qalSourcef(g_player.source, QAL_GAIN, g_volume * kMasterVolume);
    qalSourceStop(g_player.source);  // rewound to the start
    qalSourcef(g_player.source, QAL_SAMPLE_OFFSET, 0.0f);
    qalSourcei(g_player.source, QAL_LOOPING, loop ? 1 : 0);
    qalSourcePlay(g_player.source);
}

}  // namespace

void Music_Play(const char* name, bool loop)
{
    if (g_fNoAudio || name == nullptr) return;
    // The name must fit the player's name buffer; a longer one is refused
    // whole rather than cut.
    if (std::strlen(name) > kNameLimit) {
        dbg_csol->Output("MP3 error - music name of %zu characters is too long (at most %zu)\n", std::strlen(name),
                         kNameLimit);
        return;
    }
    if (!g_musicName.empty()) {
        g_musicName.clear();
        if (g_havePlayer) qalSourceStop(g_player.source);
    }
    g_musicName = name;
    PlayFile(g_musicName, loop);
}

void Music_PlayMidi(const char* name, bool loop)
{
    if (name == nullptr) return;
    std::string mp3 = name;
    const size_t dot = mp3.rfind('.');
    if (dot != std::string::npos) mp3.erase(dot);
    mp3 += ".mp3";
    Music_Play(mp3.c_str(), loop);
}

void Music_Stop()
{
    if (g_fNoAudio) return;
    g_musicName.clear();
    if (g_havePlayer) qalSourceStop(g_player.source);
}

void Music_Pause()
{
    if (g_havePlayer) qalSourcePause(g_player.source);
}

void Music_Resume()
{
    if (!g_havePlayer) return;
    int state = 0;
    qalGetSourcei(g_player.source, QAL_SOURCE_STATE, &state);
    if (state == QAL_PAUSED) qalSourcePlay(g_player.source);
}

bool Music_Playing()
{
    if (!g_havePlayer) return false;
    int state = 0;
    qalGetSourcei(g_player.source, QAL_SOURCE_STATE, &state);
    return state == QAL_PLAYING;
}

void Music_SetVolume(float volume)
{
    g_volume = volume;
    if (g_havePlayer) qalSourcef(g_player.source, QAL_GAIN, std::max(volume * kMasterVolume, 0.0f));
}

float Music_Volume()
{
    return g_volume;
}

const char* Music_Name()
{
    return g_musicName.c_str();
}

int Music_Source()
{
    return g_havePlayer ? g_player.source : 0;
}

void Music_Release()
{
    ReleasePlayer();
    g_heldPath.clear();
    g_musicName.clear();
    g_volume = 1.0f;
}
