/*
 * Defines the table of game constants, which starts out empty.
 */
#include "runtime/options.h"

int option_const_numb = 0;
char** option_const_name = nullptr;
char** option_const_val = nullptr;
