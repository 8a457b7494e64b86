#include "runtime/highscore.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "data/load_save.h"
#include "runtime/score.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

HighScoreEntry g_hiScores[kHighScoreCount] = {};
bool g_HighScore_Changed = false;
int32_t newind = 0;
const char* const g_pHiScoreFilename = "hiscore.dat";
RefString* HighScore_Nobody = nullptr;
RefString* HighScore_Esc = nullptr;
RefString* HighScore_Caption = nullptr;
RefString* HighScore_Fontname = nullptr;

int32_t HighScore_Background = -1;
int32_t HighScore_BackColor = 0xF0FBFF;
int32_t HighScore_Color1 = 0xFF;
int32_t HighScore_Color2 = 0;
int32_t HighScore_Fontsize = 12;
bool HighScore_Border = true;

namespace {

// Names longer than this are taken as a damaged file, so the table never
// keeps a longer one.
constexpr uint32_t kMaxNameLength = 256;
constexpr uint8_t kPadByte = 0xF0;

void SetName(HighScoreEntry& entry, char* name)
{
    if (entry.name != nullptr) QXStrFree(entry.name);
    entry.name = name;
}

void Keep(RefString*& slot, const char* text)
{
    if (slot != nullptr) slot->dec();
    slot = text != nullptr ? RefString::assign(text) : nullptr;
}

// A copy of the name that the file can give back: cut to the longest the
// reader takes, never inside a UTF-8 sequence.
char* KeptName(const char* name)
{
    if (name == nullptr) return nullptr;
    size_t length = std::strlen(name);
    if (length <= kMaxNameLength) return QXStrDup(name);
    length = kMaxNameLength;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    char* kept = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(kept, name, length);
    kept[length] = '\0';
    return kept;
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads the ten entries of a file that passed the header checks; false when
// it stopped early on damaged or missing bytes.
bool ReadEntries(const uint8_t* data, size_t length)
{
    size_t pos = 8;
    for (int i = 0; i < kHighScoreCount; ++i) {
        if (length - pos < 4) return false;
        const uint32_t nameLength = ReadU32(data + pos);
        if (nameLength > kMaxNameLength) return false;
        const size_t padded = (static_cast<size_t>(nameLength) + 3) & ~static_cast<size_t>(3);
        if (length - pos - 4 < padded + 4) return false;
        pos += 4;
        char* name = nullptr;
        if (nameLength > 0) {
            name = static_cast<char*>(MemoryManager::Alloc(nameLength + 1, __FILE__, __LINE__, true));
            std::memcpy(name, data + pos, nameLength);
            name[nameLength] = '\0';
        }
        pos += padded;
        SetName(g_hiScores[i], name);
        g_hiScores[i].score = static_cast<int32_t>(ReadU32(data + pos));
        pos += 4;
    }
    return true;
}

}  // namespace

const char* HighScore_NobodyText()
{
    return HighScore_Nobody != nullptr && HighScore_Nobody->get() != nullptr ? HighScore_Nobody->get() : "<nobody>";
}

void HighScore_SetStrings(const char* caption, const char* nobody, const char* escape)
{
    Keep(HighScore_Caption, caption);
    Keep(HighScore_Nobody, nobody);
    Keep(HighScore_Esc, escape);
}

void HighScore_SetFontName(const char* name)
{
    Keep(HighScore_Fontname, name);
}

void HighScore_Show(int) {}

void INITIALIZE_Score()
{
    HighScore_Clear();
}

void HighScore_Clear()
{
    for (HighScoreEntry& entry : g_hiScores) {
        SetName(entry, QXStrDup(HighScore_NobodyText()));
        entry.score = 0;
    }
}

void HighScore_Free()
{
    for (HighScoreEntry& entry : g_hiScores) SetName(entry, nullptr);
    HighScore_SetStrings(nullptr, nullptr, nullptr);
    HighScore_SetFontName(nullptr);
}

void HighScore_InitLoad()
{
    int length = 0;
    // No file yet is the usual first run: nothing to say.
    uint8_t* data =
            LoadSave::SaveFileExists(g_pHiScoreFilename) ? LoadSave::ReadSaveFile(g_pHiScoreFilename, &length) : nullptr;
    if (data != nullptr) {
        const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
        if (size < 8 || std::memcmp(data, "HISC", 4) != 0 || ReadU32(data + 4) > size) {
            std::fprintf(stderr, "The high-score file %s is damaged; the table starts empty\n", g_pHiScoreFilename);
        } else if (!ReadEntries(data, size)) {
            std::fprintf(stderr, "The high-score file %s is damaged; the entries after the last whole one start empty\n",
                         g_pHiScoreFilename);
        }
        MemoryManager::Free(data);
    }
    g_HighScore_Changed = false;
}

void HighScore_Add(const char* name, int score)
{
    int k = 0;
    while (k < kHighScoreCount && g_hiScores[k].score >= score) ++k;
    if (k == kHighScoreCount) return;
    SetName(g_hiScores[kHighScoreCount - 1], nullptr);
    for (int i = kHighScoreCount - 1; i > k; --i) g_hiScores[i] = g_hiScores[i - 1];
    g_hiScores[k].name = KeptName(name);
    g_hiScores[k].score = score;
    newind = k;
    g_HighScore_Changed = true;
}

int HighScore_Value(int i)
{
    return i >= 1 && i <= kHighScoreCount ? g_hiScores[i - 1].score : 0;
}

void HighScore_Name(const char*& out, int i)
{
    out = i >= 1 && i <= kHighScoreCount ? g_hiScores[i - 1].name : nullptr;
}

void FINALIZE_Score()
{
    if (!g_HighScore_Changed) return;
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const HighScoreEntry& entry : g_hiScores) {
        const size_t nameLength = entry.name != nullptr ? std::strlen(entry.name) : 0;
        PutU32(out, static_cast<uint32_t>(nameLength));
        out.insert(out.end(), entry.name, entry.name + nameLength);
        while (out.size() % 4 != 0) out.push_back(kPadByte);
        PutU32(out, static_cast<uint32_t>(entry.score));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    // Write errors are not reported to the game; the table stays in memory.
    LoadSave::WriteFile(g_pHiScoreFilename, out.data(), static_cast<int>(out.size()));
    g_HighScore_Changed = false;
}
