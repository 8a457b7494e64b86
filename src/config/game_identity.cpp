#include "config/game_identity.h"

#include <cstring>
#include <string>
#include <string_view>

int g_MajorVersion = 1;
int g_MinorVersion = 0;
int g_BuildVersion = 0;

namespace {

// Bound of the game name and copyright texts, terminator included.
constexpr size_t kPropagateBufferSize = 512;

std::string s_gameName;
std::string s_copyright;
GameNameListener s_nameListener = nullptr;

// The game name or copyright as handed over: cut to the 512-byte bound, and
// without an opening double quote and the text's last character.
std::string WithoutQuotes(const char* text)
{
    std::string_view view(text, strnlen(text, kPropagateBufferSize - 1));
    if (!view.empty() && view.front() == '"') view = view.substr(1, view.size() >= 2 ? view.size() - 2 : 0);
    return std::string(view);
}

}  // namespace

const char* ShellDefaultGameName()
{
    return "Ashen Drift";
}

void PropagateGameName(const char* name)
{
    s_gameName = name != nullptr ? WithoutQuotes(name) : ShellDefaultGameName();
    if (s_nameListener != nullptr) s_nameListener(s_gameName.c_str());
}

void PropagateCopyright(const char* text)
{
    s_copyright = text != nullptr ? WithoutQuotes(text) : "";
}

const char* Shell_GameName()
{
    return s_gameName.c_str();
}

const char* Shell_Copyright()
{
    return s_copyright.c_str();
}

void SetGameNameListener(GameNameListener listener)
{
    s_nameListener = listener;
}

void RestrictOrientation(bool /*landscape*/, bool /*portrait*/, bool /*landscapeFlipped*/, bool /*portraitFlipped*/) {}
