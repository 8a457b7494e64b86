#include "runtime/saved_game.h"

bool Check_LoadGameState()
{
    return false;
}
