#pragma once
// The database of gamepad hardware mappings, in the game-controller text
// format: one mapping a line, "GUID,name,element:value,...", where an
// element is one of the 21 names below and a value is "b" and a button,
// "a" and an axis, or "h", a hat, "." and a hat mask; "platform" names the
// system. New mappings come first. It is filled at start-up from
// "gamecontrollerdb.txt" (save area, else beside the game) and the
// SDL_GAMECONTROLLERCONFIG environment variable, and by game code; the
// gamepad source learns every line. Main thread only.
#include <string>

struct SGamepadEntry {
    int type = 0;  // 0 none, 1 axis, 2 button, 3 hat
    int index = -1;
    int mask = -1;  // hats only
    // Sets the entry from a value text; false (with a console line, the
    // entry unchanged) for a text that is none of the three forms.
    bool FromString(const char* value);
};

constexpr int kGamepadElements = 21;

struct SGamepadMapping {
    std::string guid;
    std::string name;
    int platform = -1;  // 0 Windows, 1 Mac OS X, 6 Linux
    SGamepadEntry entries[kGamepadElements];

    // Parses one line and puts the mapping first in the database; null for
    // a line with fewer than two commas.
    static const SGamepadMapping* CreateFromString(const char* line);
    // Parses lines separated by CR and LF, skipping those that start with
    // "#"; a line that gives no mapping is reported. The number made.
    static int CreateFromFileAsString(const char* text, size_t length);
    // Reads a file of the game (save area first, then beside the game) and
    // parses it; -1 when there is no such file or it cannot be read.
    static int CreateFromFile(const char* name);
    // The whole database as text, newest first, one mapping a line.
    static std::string DatabaseText();
    // Every line the database was made from, oldest first.
    static void ForEachLineOldestFirst(void (*fn)(const char* line));
    // Empties the database.
    static void Clear();
};

// Start-up: the file and the environment variable.
void GamepadMappings_Load();
