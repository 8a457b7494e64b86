#pragma once
// The two folders every file name of the game is mapped into, as the rest
// of the runtime asks for them: the folder of the game data file (where the
// game's shipped files lie) and the save area. Both end with "/". The
// save area works them out (runtime/save_paths.h).

const char* GetFilePrePend();
const char* GetSavePrePend();
