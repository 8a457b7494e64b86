#pragma once
// The legacy sound layer, for games that do not use the audio engine:
//  - sound resources (legacy_sound.cpp): one CSound per SOND entry, with
//    its data from AUDO or a file, addressed by index;
//  - the sample table (legacy_samples.cpp): each sample one mixer buffer
//    played through four sources of its own, WAV images decoded by freealut
//    into memory, volume changes stepped once a frame;
//  - one music player (mp3_music.cpp) that decodes MP3 files by name with
//    libmpg123 and plays them through the mixer. MIDI names play the MP3
//    file of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"

struct CSound {
    int kind = -1;  // 0, 2 samples; 1 music by file name; 3 music not loaded
    std::string extension;  // with its dot
    std::string fileName;   // without folders
    std::vector<uint8_t> stream;  // the whole file, when loaded from one
    bool hasStream = false;
    bool preload = true;
    uint32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int sampleIndex = -1;
    const uint8_t* rawData = nullptr;  // the AUDO entry: a length word, then the image
    uint32_t audoIndex = 0;

    ~CSound();
    void Clear();
    bool LoadFromFile(const char* path, int kind, bool preload);
    void Prepare();
    // Loads the sound into the sample layer.
    void Restore();
    void Discard();
    // The sample index, loading first when not loaded (may stay -1).
    int GetSoundId();
};

// The table (Sound_Init, Sound_Load, Sound_WAVs, Sound_Prepare: sound.h;
// Sound_Find: asset_find.h).
int Sound_Number();
bool Sound_Exists(int index);
const char* Sound_Name(int index);
CSound* Sound_Data(int index);
int Sound_Add(const char* fileName, int kind, bool preload);
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
bool Sound_Delete(int index);
void Sound_End();

// The sample table. An entry's image is a length word followed by the file
// image (as in AUDO); null makes an entry without a sample.
int SND_AddFromMemory(const uint8_t* entry, int kind);
int SND_AddFromImage(const std::vector<uint8_t>& image, int kind);
void SND_Play(const char* name, int index, bool loop);
void SND_Stop(const char* name, int index);
bool SND_IsPlaying(const char* name, int index);
void SND_StopAll();
void SND_Set_Volume(int index, double volume, int milliseconds);
void SND_Set_Global_Volume(float volume);
int SND_Count();
// A sample's volume, -1 for an entry without a sample; its k-th source
// (0..3), 0 when it has none.
float SND_SampleVolume(int index);
int SND_SampleSource(int index, int k);
// The published name the next sample's buffer is given for debugging.
extern std::string g_pSoundLoadName;

// The sample layer's start, frame tick and end (sound_engine.cpp calls
// them for games of the legacy layer).
void LegacySound_Init();
void LegacySound_Tick();
void LegacySound_Quit();

// Music.
void Music_Play(const char* name, bool loop);
void Music_PlayMidi(const char* name, bool loop);
void Music_Stop();
void Music_Pause();
void Music_Resume();
bool Music_Playing();
// The music volume steps (set by SND_Set_Volume of a music entry).
void Music_SetVolume(float volume);
float Music_Volume();
// The music file name held (empty when none).
const char* Music_Name();
// The player's mixer source (0 without a player).
int Music_Source();
// Releases the player (at the end of sound).
void Music_Release();
