#include "platform/locale.h"

#include <cstdlib>
#include <string>

#include <locale.h>
#include <wctype.h>

namespace platform {

std::string FormatTime(const char* pattern, const std::tm& fields, bool* fellBack)
{
    if (fellBack != nullptr) *fellBack = false;
    locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(0));
    if (locale == locale_t(0)) {
        if (fellBack != nullptr) *fellBack = true;
        locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    }
    if (locale == locale_t(0)) return {};
    char buffer[1024];
    const size_t length = strftime_l(buffer, sizeof buffer, pattern, &fields, locale);
    freelocale(locale);
    return std::string(buffer, length);
}

namespace {

// The case tables, made once and freed when the program ends.
struct CaseTables {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    const char* standIn = nullptr;

    CaseTables()
    {
        if (locale != locale_t(0)) return;
        standIn = "C.UTF-8";
        locale = newlocale(LC_CTYPE_MASK, standIn, locale_t(0));
        if (locale == locale_t(0)) {
            standIn = "C";
            locale = newlocale(LC_CTYPE_MASK, standIn, locale_t(0));
        }
    }
    ~CaseTables()
    {
        if (locale != locale_t(0)) freelocale(locale);
    }
    CaseTables(const CaseTables&) = delete;
    CaseTables& operator=(const CaseTables&) = delete;
};

const CaseTables& Tables()
{
    static const CaseTables tables;
    return tables;
}

}  // namespace

const char* CaseTablesStandIn()
{
    return Tables().standIn;
}

uint32_t ToUpperCase(uint32_t code)
{
    const locale_t locale = Tables().locale;
    if (locale == locale_t(0) || !iswlower_l(static_cast<wint_t>(code), locale)) return code;
    return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(code), locale));
}

uint32_t ToLowerCase(uint32_t code)
{
    const locale_t locale = Tables().locale;
    if (locale == locale_t(0) || !iswupper_l(static_cast<wint_t>(code), locale)) return code;
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(code), locale));
}

}  // namespace platform

namespace platform {

namespace {

std::string MessagesLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "C";
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string LanguageOfLocale(const std::string& name)
{
    // language[_COUNTRY][.codeset][@modifier]; the language is two or three
    // letters.
    size_t n = 0;
    while (n < name.size() && IsLetter(name[n])) ++n;
    if (n < 2 || n > 3 || name == "C" || name == "POSIX") return "en";
    if (n < name.size() && name[n] != '_' && name[n] != '.' && name[n] != '@') return "en";
    std::string language = name.substr(0, 2);
    for (char& c : language) c = static_cast<char>(c | 0x20);
    return language;
}

std::string RegionOfLocale(const std::string& name)
{
    if (LanguageOfLocale(name) == "en" && name.rfind("en", 0) != 0) return "";
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos) return "";
    size_t end = underscore + 1;
    while (end < name.size() && IsLetter(name[end])) ++end;
    if (end - underscore - 1 != 2) return "";
    std::string region = name.substr(underscore + 1, 2);
    for (char& c : region) c = static_cast<char>(c & ~0x20);
    return region;
}

std::string LocaleLanguage() { return LanguageOfLocale(MessagesLocaleName()); }
std::string LocaleRegion() { return RegionOfLocale(MessagesLocaleName()); }

}  // namespace platform
