#include "shell/game_identity.h"

#include <string>

namespace {

std::string s_gameName;
std::string s_copyright;

}  // namespace

void PropagateGameName(const char* name)
{
    s_gameName = name != nullptr ? name : "";
}

void PropagateCopyright(const char* text)
{
    s_copyright = text != nullptr ? text : "";
}

const char* Shell_GameName()
{
    return s_gameName.c_str();
}

const char* Shell_Copyright()
{
    return s_copyright.c_str();
}

void RestrictOrientation(bool /*landscape*/, bool /*portrait*/, bool /*landscapeFlipped*/, bool /*portraitFlipped*/) {}
