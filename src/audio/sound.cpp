#include "audio/sound.h"

// Sounds are not loaded from the game data yet, so there is no table to empty.
void Sound_Init() {}

void SND_Init() {}

bool Sound_Prepare()
{
    return true;
}

void Sound_Setup(IniFile* /*ini*/) {}
