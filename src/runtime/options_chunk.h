#pragma once
// The options chunk of the game data, read into the option values of
// config/options.h.

// Puts every setting of the first group back to its starting value (see
// config/options.h), sets option_aborterrors to false and frees the
// constants; the chunk walk calls it before it reads any chunk. option_displayerrors (true at start) is the
// command line's (-noerrors) and stays as it is.
void Option_Init();

// Reads the options chunk: the body of length bytes, whose offsets count
// from the start of file (the game data). A body whose word 0 is negative
// has the newer layout (word 1, its version, must be 2); otherwise the older
// one. The constants "@@SleepMargin" (the sleep margin, unless the command
// line set it) and "@@DrawColour" (the starting draw colour) are applied and
// not kept; every other constant is kept as a copy, and "VersionMajor" and
// "VersionMinor" also set the game's version.
// False, with a line on dbg_csol and nothing changed, for a newer layout of
// another version, a body too short for its layout or its constants, or an
// offset that does not lie inside the game data (a name or value text must
// end inside it too; only a value may be 0, for none).
bool Option_Load(unsigned char* body, unsigned length, unsigned char* file);
