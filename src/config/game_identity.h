#pragma once
// What the game tells about itself once its settings are read: the name to
// show (window title, save-area folder) and the copyright line.

// The game's version, from the keys MajorVersion, MinorVersion and
// BuildVersion of options.ini's section "Mac" (runtime/game_load.h reads
// them).
extern int g_MajorVersion;  // 1
extern int g_MinorVersion;  // 0
extern int g_BuildVersion;  // 0

// The name used until the game gives one: "Ashen Drift".
const char* ShellDefaultGameName();

// Keeps a copy of the game's display name and passes it to the listener
// (the shell shows it as the window's title). A text that begins with a
// double quote loses that quote and its last character; texts are cut to
// 511 bytes. Null gives the default name.
void PropagateGameName(const char* name);
// Keeps a copy of the game's copyright line, quotes handled as above ("" for
// null).
void PropagateCopyright(const char* text);
// The texts kept; "" until set.
const char* Shell_GameName();
const char* Shell_Copyright();

// Called with the kept name each time the game's name is set; installed by
// the shell when it launches. Null: nobody listens.
using GameNameListener = void (*)(const char* name);
void SetGameNameListener(GameNameListener listener);

// Restricts the screen orientations the game may take. A desktop window has
// no orientation, so this does nothing here.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
