#pragma once
// Game options read from the game data's options chunk.

// The constants the game declares in its options: option_const_numb names
// (option_const_name) with their value texts (option_const_val), parallel
// arrays of texts. Zero and null until the options chunk is read.
extern int option_const_numb;
extern char** option_const_name;
extern char** option_const_val;
