#pragma once
// The game's translated texts, read from the language chunk of the game
// data: N texts, each with an identifier, in each of L languages. Every
// text points into the game data, which outlives the tables.
#include <cstdint>
#include <vector>

class CLangMan {
public:
    struct Language {
        const char* m_pName;    // null when the data names none
        const char* m_pRegion;  // null when the data names none
        std::vector<const char*> m_Strings;  // m_NumStrings texts; null entries for none
    };

    // Reads the language chunk: the body of length bytes, whose offsets
    // count from the start of file (the game data, g_WADLength bytes).
    // A language or text count of 0 or less gives no languages (active
    // language -1). True on success; a count that does not fit the body, or
    // an offset whose text does not lie zero-terminated inside the game
    // data, is reported on dbg_csol and gives false with no languages.
    static bool Language_Load(unsigned char* body, unsigned length, unsigned char* file);

    // Makes active the first language whose name and region equal the texts
    // exactly; failing that, the first language of that name, or a later one
    // of that name whose region is empty (the last such); failing that,
    // language 0. Nothing when either text is null or there are no languages.
    static void SetActiveLanguage(const char* language, const char* region);
    // New copies (QXStrDup; the caller frees them) of the active language's
    // name and region, or null for both when no language is active. Nothing
    // when either pointer is null.
    static void GetActiveLanguage(const char** language, const char** region);

    static int32_t m_NumLanguages;
    static int32_t m_NumStrings;
    static int32_t m_nActiveLanguage;
    static std::vector<const char*> m_StringIDs;
    static std::vector<Language> m_pLanguages;
};

// Forgets every language (nothing of the game data is freed).
void FINALIZE_Language();
