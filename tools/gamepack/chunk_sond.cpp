// The sound chunks: "sounds" (one SOND record each), "audio_groups" (AGRP)
// and the sounds' file bytes (AUDO). A sound's bytes are checked to be the
// kind of file its kind says (a RIFF/WAVE image or an Ogg stream); a
// streamed sound (kind 100, or an older kind above 0) stays outside the
// game file.
#include <cstring>

#include "chunks.h"
#include "files.h"

namespace gamepack {

namespace {

constexpr int32_t kStreamed = 100;
constexpr int32_t kWavInMemory = 101;
constexpr int32_t kOggInMemory = 102;
constexpr int32_t kOggDecodeAtLoad = 103;

std::string Extension(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = file.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool IsWav(const std::vector<uint8_t>& b)
{
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

bool IsOgg(const std::vector<uint8_t>& b)
{
    return b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0;
}

// A sound of a game of the legacy sound layer: kinds 0 and 2 are samples
// whose WAV bytes go into AUDO, kinds 1 and 3 music played from its own
// file by name (an .mp3 beside the game). Word 24 is the pan, word 28 the
// preload flag.
void ParseLegacySound(JsonObject& o, const std::string& baseDir, SoundEntry& s, const std::string& ext,
                      uint32_t& dataIndex)
{
    s.kind = static_cast<int32_t>(o.Int("kind", ext == ".mp3" ? 1 : 0, 0, 3));
    s.volume = static_cast<float>(o.Number("volume", 1.0));
    s.pitch = static_cast<float>(o.Number("pan", 0.0));
    s.effects = static_cast<int32_t>(o.Int("effects", 0, 0, INT32_MAX));
    s.group = o.Bool("preload", true) ? 1 : 0;
    o.Finish();
    if (s.kind == 1 || s.kind == 3) return;
    const std::string path = ResolvePath(baseDir, s.file);
    std::string reason;
    if (!ReadWholeFile(path, s.data, reason)) Fail(o.KeyPath("file"), "cannot read \"" + path + "\": " + reason);
    if (!IsWav(s.data)) Fail(o.KeyPath("file"), "not a RIFF/WAVE file");
    s.hasData = true;
    s.dataIndex = dataIndex++;
}

}  // namespace

void ParseSounds(JsonObject& top, const std::string& baseDir, Description& d)
{
    if (top.Has("audio_groups")) {
        JsonArray groups = top.Array("audio_groups");
        for (size_t i = 0; i < groups.Size(); i++) d.audioGroupEntries.push_back(groups.StringAt(i));
    }
    if (!top.Has("sounds")) return;
    JsonArray list = top.Array("sounds");
    uint32_t dataIndex = 0;
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        if (!o.Has("name")) Fail(o.KeyPath("name"), "missing");
        if (!o.Has("file")) Fail(o.KeyPath("file"), "missing");
        SoundEntry s;
        s.name = o.String("name", "");
        s.file = o.String("file", "");
        const std::string ext = Extension(s.file);
        if (!d.options.useNewAudio) {
            ParseLegacySound(o, baseDir, s, ext, dataIndex);
            d.soundEntries.push_back(std::move(s));
            continue;
        }
        const int32_t byExtension = ext == ".wav" ? kWavInMemory : ext == ".ogg" ? kOggInMemory : -1;
        s.kind = static_cast<int32_t>(o.Int("kind", byExtension, -1, 103));
        if (s.kind < 0) Fail(o.KeyPath("kind"), "give the kind of a file that is neither .wav nor .ogg");
        s.volume = static_cast<float>(o.Number("volume", 1.0));
        s.pitch = static_cast<float>(o.Number("pitch", 0.0));
        s.effects = static_cast<int32_t>(o.Int("effects", 0, 0, INT32_MAX));
        const int64_t groupCount = static_cast<int64_t>(d.audioGroupEntries.size());
        s.group = static_cast<int32_t>(o.Int("group", 0, 0, groupCount > 0 ? groupCount - 1 : 0));
        o.Finish();
        // Kind 100 and the older positive kinds play from their own file.
        const bool streamed = s.kind == kStreamed || (s.kind > 0 && s.kind < kStreamed);
        if (!streamed) {
            const std::string path = ResolvePath(baseDir, s.file);
            std::string reason;
            if (!ReadWholeFile(path, s.data, reason)) {
                Fail(o.KeyPath("file"), "cannot read \"" + path + "\": " + reason);
            }
            const bool ogg = s.kind == kOggInMemory || s.kind == kOggDecodeAtLoad;
            if (ogg ? !IsOgg(s.data) : !IsWav(s.data)) {
                Fail(o.KeyPath("file"), ogg ? "not an Ogg stream" : "not a RIFF/WAVE file");
            }
            s.hasData = true;
            s.dataIndex = dataIndex++;
        }
        d.soundEntries.push_back(std::move(s));
    }
}

void WriteSOND(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("SOND");
    w.U32(static_cast<uint32_t>(d.soundEntries.size()));
    std::vector<Writer::Label> records;
    for (size_t i = 0; i < d.soundEntries.size(); i++) {
        records.push_back(w.NewLabel());
        w.Offset(records.back());
    }
    for (size_t i = 0; i < d.soundEntries.size(); i++) {
        const SoundEntry& s = d.soundEntries[i];
        w.Bind(records[i]);
        w.Text(s.name);
        w.I32(s.kind);
        w.Text(Extension(s.file));
        w.Text(s.file);
        w.I32(s.effects);
        w.F32(s.volume);
        w.F32(s.pitch);
        w.I32(s.group);
        w.U32(s.dataIndex);
    }
    w.EndChunk(chunk);
}

void WriteAGRP(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("AGRP");
    w.U32(static_cast<uint32_t>(d.audioGroupEntries.size()));
    std::vector<Writer::Label> records;
    for (size_t i = 0; i < d.audioGroupEntries.size(); i++) {
        records.push_back(w.NewLabel());
        w.Offset(records.back());
    }
    for (size_t i = 0; i < d.audioGroupEntries.size(); i++) {
        w.Bind(records[i]);
        w.Text(d.audioGroupEntries[i]);
    }
    w.EndChunk(chunk);
}

void WriteAUDO(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("AUDO");
    std::vector<const SoundEntry*> withData;
    for (const SoundEntry& s : d.soundEntries)
        if (s.hasData) withData.push_back(&s);
    w.U32(static_cast<uint32_t>(withData.size()));
    std::vector<Writer::Label> entries;
    for (size_t i = 0; i < withData.size(); i++) {
        entries.push_back(w.NewLabel());
        w.Offset(entries.back());
    }
    for (size_t i = 0; i < withData.size(); i++) {
        w.AlignTo(4);
        w.Bind(entries[i]);
        w.U32(static_cast<uint32_t>(withData[i]->data.size()));
        w.Bytes(withData[i]->data.data(), withData[i]->data.size());
    }
    w.AlignTo(4);
    w.EndChunk(chunk);
}

}  // namespace gamepack
