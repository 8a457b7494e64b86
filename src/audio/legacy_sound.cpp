// Legacy sound resources: the SOND and AUDO chunks as the legacy layer
// reads them, the table of CSound records by index, loading into the
// sample layer and the changes made at run time. Every offset from the
// game data is checked against the file before it is followed.
#include <cmath>
#include <cstring>
#include <memory>

#include "audio/legacy_sound.h"
#include "audio/sound.h"
#include "audio/sound_chunk.h"
#include "code/asset_find.h"
#include "data/chunk_reader.h"
#include "data/load_save.h"
#include "config/options.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

// Indexed by sound number. A null slot is a sound that is absent or was deleted; it is kept so
// that later numbers do not shift.
std::vector<std::unique_ptr<CSound>> g_sounds;
// Runs parallel to g_sounds: whatever resizes one must resize the other.
std::vector<std::string> g_names;

float FloatAt(const GameDataView& file, uint32_t at)
{
    float value;
    const uint32_t word = file.Word(at);
    // Copies the bits rather than converting the number: the word 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    std::memcpy(&value, &word, 4);
    return value;
}

// The extension with its dot and the last component of a path.
std::string Extension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has its dot at 1 and its slash
    // at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file named, from the save area or else the bundle.
bool ReadWhole(const char* name, std::vector<uint8_t>& out)
{
    int length = 0;
    uint8_t* block = LoadSave::SaveFileExists(name) ? LoadSave::ReadSaveFile(name, &length) : nullptr;
    if (block == nullptr) block = LoadSave::ReadBundleFile(name, &length);
    if (block == nullptr) return false;
    // A negative length counts as empty. The bytes are copied, so the block can be freed right
    // after.
    out.assign(block, block + std::max(length, 0));
    MemoryManager::Free(block);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CSound

CSound::~CSound()
{
    Clear();
}

void CSound::Clear()
{
    kind = -1;
    extension.clear();
    fileName.clear();
    effects = 0;
    volume = 1.0;
    pan = 0.0;
    preload = true;
    stream.clear();
    hasStream = false;
    sampleIndex = -1;  // the sample layer never reuses its entries
}

void CSound::Prepare()
{
    if (preload) Restore();
}

void CSound::Restore()
{
    // Set before any sample is made, because the sample layer labels the new buffer with this
    // name.
    g_pSoundLoadName = fileName;
    // Matches only lower case, on the first four characters. Such music gets an entry without a
    // sample, and the return skips the volume change below.
    if (kind != 0 && extension.compare(0, 4, ".mp3") == 0) {
        sampleIndex = SND_AddFromMemory(nullptr, kind);
        return;
    }
    if (kind >= 0 && kind <= 2) {
        // The two sources differ in form: rawData starts with a four-byte length before the file
        // image, while stream is the bare image. rawData wins when both are present.
        if (rawData != nullptr) sampleIndex = SND_AddFromMemory(rawData, kind);
        else if (hasStream) sampleIndex = SND_AddFromImage(stream, kind);
        else return;
    } else if (kind == 3) {
        sampleIndex = SND_AddFromMemory(nullptr, 3);
    } else {
        return;
    }
    // For kinds 1 and 3 this steers the one music volume shared by all music, not a volume of this
    // sound.
    if (sampleIndex >= 0) SND_Set_Volume(sampleIndex, volume, 0);
}

void CSound::Discard()
{
    // Only forgets the number; the entry stays in the sample layer. The next GetSoundId makes a
    // new one.
    if (sampleIndex >= 0) sampleIndex = -1;
}

int CSound::GetSoundId()
{
    // Loads on first use. If Restore finds nothing to load the answer stays -1, and the next call
    // tries again.
    if (sampleIndex < 0) Restore();
    return sampleIndex;
}

bool CSound::LoadFromFile(const char* path, int newKind, bool newPreload)
{
    // Cleared before the checks, so a failed load leaves kind at -1, which Restore ignores.
    Clear();
    if (path == nullptr || !FileExists(path)) return false;
    extension = Extension(path);
    fileName = LastComponent(path);
    if (!ReadWhole(path, stream)) return false;
    hasStream = true;
    kind = newKind;
    preload = newPreload;
    // Must follow the assignments above: Restore reads kind, extension, fileName and hasStream.
    if (preload) Restore();
    return true;
}

// ---------------------------------------------------------------------------
// The table

void Sound_Init()
{
    g_sounds.clear();
    g_names.clear();
}

void Sound_End()
{
    Sound_Init();
}

bool Sound_Load(uint8_t* body, uint32_t length, uint8_t* base)
{
    rel_csol->Output("%s", "Sound_Init()\n");
    const ChunkReader c("SOND", body, length, base);
    uint32_t count = 0;
    // Every record and text must lie in the file before anything changes.
    const bool inFile = SoundChunk_Records(c, count, [&c](uint32_t i, uint32_t at) {
        // Offsets of the extension and file name texts within a record; zero means the text is
        // absent.
        for (uint32_t field : {8u, 12u}) {
            const uint32_t text = c.file.Word(at + field);
            if (text != 0 && c.file.Text(text) == nullptr)
                return c.Refuse("sound %u: a file name text does not lie in the file", i);
        }
        return true;
    });
    if (!inFile) return false;
    g_sounds.clear();
    g_names.clear();
    g_sounds.resize(count);
    g_names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offset table starts after the chunk's first word, so sound 3 is at 4 + 12 = 16. The
        // 4ull keeps the sum in 64 bits, where a large i cannot wrap it.
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        auto s = std::make_unique<CSound>();
        s->kind = static_cast<int32_t>(c.file.Word(at + 4));
        const uint32_t ext = c.file.Word(at + 8);
        const uint32_t file = c.file.Word(at + 12);
        if (ext != 0) s->extension = c.file.Text(ext);
        if (file != 0) s->fileName = c.file.Text(file);
        s->effects = c.file.Word(at + 16);
        s->volume = FloatAt(c.file, at + 20);
        s->pan = FloatAt(c.file, at + 24);
        // A NaN would survive the fade arithmetic and std::clamp in the tick and reach the source
        // gain.
        if (!std::isfinite(s->volume)) s->volume = 1.0;
        s->preload = c.file.Word(at + 28) != 0;
        s->audoIndex = c.file.Word(at + 32);
        g_names[i] = c.file.Text(c.file.Word(at));
        g_sounds[i] = std::move(s);
    }
    return true;
}

// Links records to their data by audoIndex, so it has to run after Sound_Load and before
// Sound_Prepare, which may decode that data.
bool Sound_WAVs(uint8_t* body, uint32_t length, uint8_t* base)
{
    rel_csol->Output("%s", "Wave_Init()\n");
    const ChunkReader c("AUDO", body, length, base);
    uint32_t count = 0;
    if (!SoundChunk_DataEntries(c, count)) return false;
    for (auto& s : g_sounds) {
        if (s == nullptr) continue;
        s->rawData = nullptr;
        if (s->audoIndex >= count) continue;
        const uint32_t at = c.Word(4 + 4ull * s->audoIndex);
        // Points into the game data without copying, so that memory must outlive every later
        // Restore.
        if (at != 0) s->rawData = c.file.base + at;
    }
    return true;
}

bool Sound_Prepare()
{
    if (g_UseNewAudio) return true;
    for (auto& s : g_sounds)
        if (s != nullptr) s->Prepare();
    return true;
}

void Sound_Setup(IniFile* /*ini*/) {}

int Sound_Number()
{
    // Counts slots, empty ones included, so it is a bound for indices rather than a number of live
    // sounds.
    return static_cast<int>(g_sounds.size());
}

bool Sound_Exists(int index)
{
    return Sound_Data(index) != nullptr;
}

CSound* Sound_Data(int index)
{
    if (index < 0 || index >= Sound_Number()) return nullptr;
    return g_sounds[static_cast<size_t>(index)].get();
}

const char* Sound_Name(int index)
{
    if (!Sound_Exists(index)) return "<undefined>";
    return g_names[static_cast<size_t>(index)].c_str();
}

int Sound_Find(const char* name)
{
    if (name == nullptr) return -1;
    // Deleted slots are skipped; with duplicate names the lowest index wins.
    for (size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i] != nullptr && g_names[i] == name) return static_cast<int>(i);
    return -1;
}

int Sound_Add(const char* fileName, int kind, bool preload)
{
    if (fileName == nullptr) fileName = "";
    g_names.emplace_back(fileName);
    g_sounds.push_back(std::make_unique<CSound>());
    // The slot and its name stay when the file cannot be loaded.
    if (!g_sounds.back()->LoadFromFile(fileName, kind, preload)) return -1;
    return Sound_Number() - 1;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (index < 0 || index >= Sound_Number()) return false;
    auto& slot = g_sounds[static_cast<size_t>(index)];
    // A fresh record matters: Clear leaves rawData alone and Restore prefers it to stream, so a
    // reused record could load its old data. The old sound is gone even if the new file fails to
    // load.
    slot = std::make_unique<CSound>();
    return slot->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    // Empties the slot without erasing it: after deleting sound 2 of 5, sounds 3 and 4 keep their
    // numbers.
    g_sounds[static_cast<size_t>(index)].reset();
    g_names[static_cast<size_t>(index)].clear();
    return true;
}
