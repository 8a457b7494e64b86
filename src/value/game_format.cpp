/*
 * Gives the header's extern flag its one definition, shared by all readers.
 */
#include "value/game_format.h"

bool g_isOrvex = false;
