#pragma once
// gamepack: writes a game data file (game.ios) from a readable description.
// The command-line tool and the tests use the same library.
#include <cstdint>
#include <string>
#include <vector>

namespace gamepack {

// Packs the JSON description text; files it names (PNG pages, sounds) are
// read relative to baseDir. On success `out` holds the whole file. On failure
// returns false and `error` says what is wrong and where (never throws).
bool PackJson(const std::string& jsonText, const std::string& baseDir, std::vector<uint8_t>& out,
              std::string& error);

// As PackJson, and also the debug information file when the description has
// a "debug" section: `debugOut` then holds it, else it is left empty.
bool PackJsonWithDebug(const std::string& jsonText, const std::string& baseDir, std::vector<uint8_t>& out,
                       std::vector<uint8_t>& debugOut, std::string& error);

// Where the runner looks for the debug file of a game data file: the
// extension of the path's last component replaced by ".qxdebug". Empty when
// that component has no extension.
std::string DebugPathFor(const std::string& gamePath);

// Reads the description at jsonPath and writes the game data file to
// outPath, and its debug file beside it (DebugPathFor) when the description
// has debug information.
bool PackFile(const std::string& jsonPath, const std::string& outPath, std::string& error);

// Lists a game data file: its objects with their parents, its scripts with
// their code indices, its sprites with their frame counts and its shaders,
// one per line under a heading with the count. False, with `error` saying
// why, when the file is not a game data file or a record lies outside it.
bool ListGame(const std::vector<uint8_t>& file, std::string& out, std::string& error);

// Byte offset of the room-order count inside the header chunk body for a
// header version: each version adds fields in front of the room order.
int HeaderRoomOrderOffset(int version);

}  // namespace gamepack
