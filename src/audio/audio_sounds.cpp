// Sound records: reading SOND, AGRP and AUDO, the sound id space, names,
// and preparing a sound for playback. Every offset and length from the game
// data is checked against the file before it is followed.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_buffer_sounds.h"
#include "audio/audio_engine.h"
#include "audio/audio_groups.h"
#include "audio/mixer_api.h"
#include "audio/ogg_audio.h"
#include "audio/sound_chunk.h"
#include "audio/wav_reader.h"
#include "data/chunk_reader.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

// The index is the sound id. A slot is null where the game data has no record, so code that walks
// the table must test it.
std::vector<std::unique_ptr<cAudio_Sound>> g_AudioSounds;
// Runs parallel to g_AudioSounds and has the same length; a null sound has an empty name here.
std::vector<std::string> g_AudioNames;
// Empty when no groups were loaded, which Audio_WAVs and Prepare take to mean that every sound
// belongs to group 0.
std::vector<std::string> g_AudioGroupNames;

namespace {

// A sound whose data cannot be used: said on the debug console and on
// standard error (the game file is outside input); the game runs on
// without that sound.
void ReportSound(const char* name, const char* problem)
{
    dbg_csol->Output("Audio: sound %s: %s\n", name, problem);
    std::fprintf(stderr, "Audio: sound %s: %s\n", name, problem);
}

// Turns the record's kind into the flags that Prepare and the voices go by. 100 sets streamed and
// compressed, 102 compressed alone, 103 decode-at-load, and 101 nothing, which means WAV data.
// Below 100 a positive kind counts as 100 and zero or less as 101; above 103 no flag is set.
void SetKind(cAudio_Sound& s, int32_t kind)
{
    s.decodeAtLoad = false;
    s.streamed = s.compressed = false;
    switch (kind) {
    case 100: s.streamed = s.compressed = true; break;
    case 101: break;
    case 102: s.compressed = true; break;
    case 103: s.decodeAtLoad = true; break;
    default:
        if (kind < 100) s.streamed = s.compressed = kind > 0;
        break;
    }
}

// The volume field of the sound record at `at`.
float Volume(const ChunkReader& c, uint32_t at)
{
    float volume;
    const uint32_t word = c.file.Word(at + 20);
    // Copies the bits of the word into the float; a plain conversion would turn the bit pattern
    // into a large whole number.
    std::memcpy(&volume, &word, 4);
    return volume;
}

}  // namespace

cAudio_Sound::~cAudio_Sound()
{
    FreeALBuffer();
}

void cAudio_Sound::FreeALBuffer()
{
    // Both 0 (not prepared) and -1 (freed) are skipped, so this may be called more than once, as
    // it is when the destructor follows an explicit call.
    if (audioBuffer > 0 && qalIsBuffer(audioBuffer)) qalDeleteBuffers(1, &audioBuffer);
    audioBuffer = -1;
}

bool Audio_Load(uint8_t* body, uint32_t length, uint8_t* base)
{
    init_csol->Output("%s", "Audio_Load()\n");
    const ChunkReader c("SOND", body, length, base);
    uint32_t count = 0;
    // Check every record before anything changes.
    const bool inFile = SoundChunk_Records(c, count, [&c](uint32_t i, uint32_t at) {
        const uint32_t fileName = c.file.Word(at + 12);
        // Offset 0 stands for "no file name" and is accepted; it becomes an empty string below.
        if (fileName != 0 && c.file.Text(fileName) == nullptr)
            return c.Refuse("sound %u: its file name does not lie in the file", i);
        if (!std::isfinite(Volume(c, at))) return c.Refuse("sound %u: its volume is not a finite number", i);
        return true;
    });
    if (!inFile) return false;
    // Cleared before resizing, since resizing alone would keep old sounds in slots that the new
    // data leaves empty.
    g_AudioSounds.clear();
    g_AudioNames.clear();
    g_AudioSounds.resize(count);
    g_AudioNames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow a 4-byte count, so sound 3 is found at byte 16. The 64-bit factor
        // keeps the sum from wrapping for a large index.
        const uint32_t at = c.Word(4 + 4ull * i);
        // No record: the slot stays null, so the sounds after it keep their ids.
        if (at == 0) continue;
        auto s = std::make_unique<cAudio_Sound>();
        const uint32_t fileName = c.file.Word(at + 12);
        s->fileName = fileName != 0 ? c.file.Text(fileName) : "";
        s->gain = Volume(c, at);
        s->pitch = 1.0f;
        s->dataIndex = static_cast<int32_t>(c.file.Word(at + 32));
        s->audioBuffer = 0;
        s->length = -1.0f;
        SetKind(*s, static_cast<int32_t>(c.file.Word(at + 4)));
        s->audioGroup = static_cast<int32_t>(c.file.Word(at + 28));
        g_AudioNames[i] = c.file.Text(c.file.Word(at));
        g_AudioSounds[i] = std::move(s);
    }
    return true;
}

bool AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base)
{
    const ChunkReader c("AGRP", body, length, base);
    uint32_t count = 0;
    if (!c.CountedList(count, "audio groups")) return false;
    // Names are gathered here first and moved into place after the last one has passed, so a
    // refused chunk changes neither the names nor the groups.
    std::vector<std::string> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = c.Word(4 + 4ull * i);
        if (!c.file.Holds(at, 4) || at == 0) return c.Refuse("audio group %u: its record lies outside the file", i);
        const char* name = c.file.Text(c.file.Word(at));
        if (name == nullptr) return c.Refuse("audio group %u: its name does not lie in the file", i);
        names[i] = name;
    }
    g_AudioGroupNames = std::move(names);
    // The groups must exist before they are named, as GetGroup is followed without a null test.
    g_AudioGroups.CreateGroups(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) g_AudioGroups.GetGroup(static_cast<int>(i))->SetName(g_AudioGroupNames[i].c_str());
    return true;
}

bool Audio_WAVs(uint8_t* body, uint32_t length, uint8_t* base, int group)
{
    return Audio_WAVs(ChunkReader("AUDO", body, length, base), group);
}

// Points each sound of one group at its data inside the chunk. Nothing is copied, so the memory
// under the reader must outlive the use of those pointers. A sound with a bad index is reported
// and left without data, and the rest carry on.
bool Audio_WAVs(const ChunkReader& c, int group)
{
    init_csol->Output("%s", "Audio_WAVs()\n");
    uint32_t count = 0;
    if (!SoundChunk_DataEntries(c, count)) return false;
    const bool noGroups = g_AudioGroupNames.empty();
    for (size_t i = 0; i < g_AudioSounds.size(); ++i) {
        cAudio_Sound* s = g_AudioSounds[i].get();
        if (s == nullptr) continue;
        // Without groups every sound is moved to group 0, whatever its record says, and a call for
        // another group binds nothing.
        if (noGroups) {
            s->audioGroup = 0;
            if (group != 0) continue;
        } else if (s->audioGroup != group) {
            continue;
        }
        if (s->streamed) continue;  // played from its own file
        if (s->dataIndex < 0 || static_cast<uint32_t>(s->dataIndex) >= count) {
            ReportSound(g_AudioNames[i].c_str(), "its data index lies outside the sound data table");
            continue;
        }
        // An entry is a 4-byte size followed by the bytes: for an entry at 1000 the size is read
        // at 1000 and the data begins at 1004.
        const uint32_t at = c.Word(4 + 4ull * static_cast<uint32_t>(s->dataIndex));
        if (at == 0) continue;
        s->dataSize = c.file.Word(at);
        s->data = c.file.base + at + 4;
    }
    return true;
}

// Makes a sound of the given group ready by its kind. Sounds of another group and sounds without
// data are left as they are, so calling it on the whole table is fine. A failure leaves
// audioBuffer below 1, which Audio_StartSoundNoise refuses to play.
void cAudio_Sound::Prepare(int group)
{
    if (g_fNoAudio || data == nullptr) return;
    if (g_AudioGroupNames.empty()) audioGroup = 0;
    else if (audioGroup != group) return;
    if (streamed) {
        path.clear();
        return;
    }
    if (decodeAtLoad || compressed) {
        // Compressed sounds are decoded while they play; decode-at-load
        // sounds are decoded whole into one buffer now.
        compressedData = data;
        compressedLength = dataSize;
        if (decodeAtLoad) audioBuffer = Ogg_DecompressOgg(this);
        return;
    }
    WavImage wav;
    std::string error;
    if (!ReadWavImage(data, dataSize, wav, error)) {
        ReportSound(fileName.c_str(), error.c_str());
        return;
    }
    // Drops an error left by earlier calls, so that the test below blames this sound only for its
    // own two calls.
    qalGetError();  // start clean
    int name = 0;
    qalGenBuffers(1, &name);
    qalBufferData(name, wav.format, wav.samples, static_cast<int>(wav.size), wav.frequency);
    const int err = qalGetError();
    if (name == 0 || err != QAL_NO_ERROR) {
        ReportSound(fileName.c_str(), "its samples could not be made into an audio buffer");
        // The name may exist although filling it failed; it is given back here because audioBuffer
        // does not hold it yet and the destructor would not free it.
        if (name != 0) qalDeleteBuffers(1, &name);
        return;
    }
    audioBuffer = name;
    sampleRate = wav.frequency;
    channels = wav.channels;
}

// Prepares group 0 alone. The groups' sound lists are set up first.
void Audio_Prepare()
{
    if (g_fNoAudio || !g_UseNewAudio) return;
    g_AudioGroups.InitSoundLists();
    for (auto& s : g_AudioSounds)
        if (s) s->Prepare(0);
}

// There is no early exit, so the last match wins: with the same name at 2 and 7 the answer is 7.
// Null slots are passed over, which keeps an empty name from matching them.
int Audio_Find(const char* name)
{
    if (name == nullptr) return -1;
    int found = -1;
    for (size_t i = 0; i < g_AudioNames.size(); ++i)
        if (g_AudioSounds[i] != nullptr && g_AudioNames[i] == name) found = static_cast<int>(i);
    return found;
}

int Audio_Number()
{
    return static_cast<int>(g_AudioNames.size());
}

const char* Audio_Name(int index)
{
    if (index < 0 || index >= Audio_Number()) return "<undefined>";
    return g_AudioNames[static_cast<size_t>(index)].c_str();
}

// Takes a sound id or a voice handle. A handle is first turned into the sound it plays; if that is
// a stream, buffer sound or queue, its id lies beyond the asset table and the answer is
// "<undefined>".
const char* Audio_GetName(int id)
{
    if (!g_UseNewAudio) return "<undefined>";
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = Audio_GetNoiseFromID(id);
        if (v == nullptr) return "<undefined>";
        id = v->soundId;
    }
    if (id >= 0 && id < Audio_Number() && g_AudioSounds[static_cast<size_t>(id)] != nullptr)
        return g_AudioNames[static_cast<size_t>(id)].c_str();
    return "<undefined>";
}

// The id alone tells the kind of sound: assets from 0, then buffer sounds, then streams up to
// BASE_SOUND_INDEX. Voice handles lie above that and give null. An asset id inside the table can
// give null too, for an empty slot.
cAudio_Sound* Audio_GetSound(int id)
{
    if (id >= 0 && id < Audio_Number()) return g_AudioSounds[static_cast<size_t>(id)].get();
    if (id >= kBufferSoundBase && id < kStreamBase) return Audio_GetBufferSound(id);
    if (id >= kStreamBase && id < BASE_SOUND_INDEX) return Audio_GetStream(id);
    return nullptr;
}

cAudio_Sound* Audio_SoundToPlay(int id)
{
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) dbg_csol->Output("Error: no sound exists for soundid %d\n", id);
    return sound;
}

// The sound must not be null; the play functions test it before they call this.
bool Audio_GroupLoadedToPlay(int id, const cAudio_Sound* sound)
{
    if (AudioGroup_IsLoaded(sound->audioGroup)) return true;
    dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(id), sound->audioGroup);
    return false;
}
