#pragma once
// The user's locale (the environment's LC_ALL, LC_* and LANG) for the few
// texts that follow it: dates by a strftime pattern, and upper and lower
// case. The process locale is never changed, since other threads read it;
// each call works through a locale object of its own.
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The fields as text by a strftime pattern in the user's locale; "" when
// the text would be longer than 1023 bytes. When the environment names no
// installed locale the "C" locale is used and `fellBack` (when given) is
// set.
std::string FormatTime(const char* pattern, const std::tm& fields, bool* fellBack = nullptr);

// The user's case tables are made on first use and kept. Where the
// environment names a locale that is not installed, "C.UTF-8" is used, else
// "C"; this answers the name of that stand-in, or nullptr when the
// environment's own tables are in use.
const char* CaseTablesStandIn();
// A code point mapped to upper (lower) case when the tables class it as
// lower (upper) case; any other code point comes back as it is.
uint32_t ToUpperCase(uint32_t code);
uint32_t ToLowerCase(uint32_t code);

}  // namespace platform

namespace platform {

// The user's language and country from the locale name the environment
// gives for messages (LC_ALL, then LC_MESSAGES, then LANG), e.g. "de" and
// "DE" for "de_DE.UTF-8". A name without a language ("C", "POSIX", none)
// gives "en"; one without a country gives "".
std::string LocaleLanguage();
std::string LocaleRegion();
// The same for a given locale name.
std::string LanguageOfLocale(const std::string& name);
std::string RegionOfLocale(const std::string& name);

}  // namespace platform
