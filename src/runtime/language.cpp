#include "runtime/language.h"

#include <cstring>
#include <utility>

#include "data/chunk_reader.h"
#include "value/console.h"
#include "value/ref_string.h"

int32_t CLangMan::m_NumLanguages = 0;
int32_t CLangMan::m_NumStrings = 0;
int32_t CLangMan::m_nActiveLanguage = -1;
std::vector<const char*> CLangMan::m_StringIDs;
std::vector<CLangMan::Language> CLangMan::m_pLanguages;

namespace {

// The text at the file offset held in word index of the chunk (null for
// offset 0); false, with a report, when it does not lie zero-terminated
// inside the game data.
bool TextField(const ChunkReader& c, size_t index, const char** text)
{
    const uint32_t offset = c.Word(4 * index);
    *text = nullptr;
    if (offset == 0) return true;
    *text = c.file.Text(offset);
    if (*text == nullptr) return c.Refuse("the text at offset %u does not lie, terminated, inside the game data", offset);
    return true;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool CLangMan::Language_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    FINALIZE_Language();
    if (body == nullptr || length < 12) return RefuseChunk("LANG", "%u bytes are too few for its counts", length);
    const ChunkReader c("LANG", body, length, file);
    const int32_t languages = static_cast<int32_t>(c.Word(4));
    const int32_t strings = static_cast<int32_t>(c.Word(8));
    if (languages <= 0 || strings <= 0) return true;

    // Words: 3 counts, the identifiers, then per language its name, its
    // region and its texts.
    const uint64_t words = 3 + static_cast<uint64_t>(strings) +
                           static_cast<uint64_t>(languages) * (2 + static_cast<uint64_t>(strings));
    if (words > length / 4) {
        return c.Refuse("%d texts in %d languages do not fit its %u bytes", strings, languages, length);
    }

    std::vector<const char*> ids(static_cast<size_t>(strings));
    size_t word = 3;
    for (const char*& id : ids) {
        if (!TextField(c, word++, &id)) return false;
    }
    std::vector<Language> records(static_cast<size_t>(languages));
    for (Language& record : records) {
        if (!TextField(c, word++, &record.m_pName) || !TextField(c, word++, &record.m_pRegion)) return false;
        record.m_Strings.resize(static_cast<size_t>(strings));
        for (const char*& text : record.m_Strings) {
            if (!TextField(c, word++, &text)) return false;
        }
    }

    m_StringIDs = std::move(ids);
    m_pLanguages = std::move(records);
    m_NumLanguages = languages;
    m_NumStrings = strings;
    m_nActiveLanguage = 0;
    return true;
}

void CLangMan::SetActiveLanguage(const char* language, const char* region)
{
    if (language == nullptr || region == nullptr || m_NumLanguages <= 0) return;
    int32_t fallback = -1;
    for (int32_t i = 0; i < m_NumLanguages; ++i) {
        const Language& record = m_pLanguages[static_cast<size_t>(i)];
        if (std::strcmp(OrEmpty(record.m_pName), language) != 0) continue;
        const char* recordRegion = OrEmpty(record.m_pRegion);
        if (std::strcmp(recordRegion, region) == 0) {
            m_nActiveLanguage = i;
            return;
        }
        // The first language of that name, unless a later one of that name
        // has no region: that one is the language's general form.
        if (fallback < 0 || recordRegion[0] == '\0') fallback = i;
    }
    m_nActiveLanguage = fallback >= 0 ? fallback : 0;
}

void CLangMan::GetActiveLanguage(const char** language, const char** region)
{
    if (language == nullptr || region == nullptr) return;
    if (m_nActiveLanguage < 0 || m_nActiveLanguage >= m_NumLanguages) {
        *language = nullptr;
        *region = nullptr;
        return;
    }
    const Language& record = m_pLanguages[static_cast<size_t>(m_nActiveLanguage)];
    *language = QXStrDup(record.m_pName);
    *region = QXStrDup(record.m_pRegion);
}

void FINALIZE_Language()
{
    CLangMan::m_NumLanguages = 0;
    CLangMan::m_NumStrings = 0;
    CLangMan::m_nActiveLanguage = -1;
    std::vector<const char*>().swap(CLangMan::m_StringIDs);
    std::vector<CLangMan::Language>().swap(CLangMan::m_pLanguages);
}
