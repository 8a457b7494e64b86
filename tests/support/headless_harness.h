#pragma once
// Runs a packed game inside the test process, through the same code paths
// as the runner: the game data is packed to a temporary file, the compiled
// game (a table of native functions) is handed over through the real hook
// (g_pfnInitLLVM), start-up goes through Mac_Startup (the first phase) and
// BeginToEnd_StartGame, every frame is a real MainLoop_Process (without pacing and
// without a window), and the run ends through Mac_End.
//
// One game at a time per process: the runner's state is global.
#include <cstdint>
#include <string>
#include <vector>

#include "code/game_data.h"
#include "code/llvm_handover.h"

class CInstance;
namespace platform {
class MemoryAudioOutput;
}

namespace harness {

// A game to run: the packer's JSON description, the compiled game's code
// table (entry i is code index i) and the names of its variables. Every
// variable gets a fixed slot in the global object and in every instance:
// variable i has slot i.
struct GameSetup {
    std::string json;
    std::vector<ZVLFuncEntry> code;
    std::vector<std::string> variables;
    // The built-in records the game calls by number; the runner binds each
    // to its function id while the game loads (they must outlive the run).
    std::vector<SLLVMFunc*> functions;
    // Extra command-line arguments after "-game FILE".
    std::vector<std::string> arguments;
    // The random seed, pinned before start-up runs anything of the game;
    // `randomize` in game code starts the pinned sequence again.
    unsigned seed = 1;
    // False: `randomize` seeds from the clock, as in the runner.
    bool pinRandomize = true;
};

class HeadlessGame {
public:
    HeadlessGame() = default;
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Packs and starts the game (the first room is entered). False, with
    // the reason in Error(), when the description cannot be packed or the
    // runner could not start the game.
    bool Start(const GameSetup& setup);
    // Starts a game data file that is already packed, handing over the
    // compiled game through initLLVM (a game's own InitLLVM, such as Ashen
    // Drift's). Game variables are then looked up in the game's own tables.
    bool StartGameFile(const std::string& path, void (*initLLVM)(SLLVMVars*),
                       const std::vector<std::string>& arguments = {}, unsigned seed = 1);
    // Runs up to n frames while the game runs; returns how many ran.
    int RunFrames(int n);
    // Ends the run through Mac_End (also done by the destructor).
    void Stop();

    // Key injection: the key goes down (or up) at the start of frame
    // `frame` (0 is the first frame run), through the input latches a real
    // window's key events write; KeyDown reads the step's key state. A
    // recording is played back by starting with the arguments
    // {"-playback", file} (and made with {"-record", file}).
    void PressKey(int frame, int key);
    void ReleaseKey(int frame, int key);
    bool KeyDown(int key) const;

    // The number of frames run so far.
    int Frame() const { return m_frame; }
    bool Running() const;
    const std::string& Error() const { return m_error; }
    const std::string& GamePath() const { return m_path; }

    // Variables read between frames. An instance variable by instance id
    // (or any target Variable_GetValue takes) and variable name: a game
    // variable of the GameSetup or a built-in variable. NaN when it cannot be
    // read or is not a number. A global game variable is read from the
    // global object's slot, a built-in one through its getter.
    double InstanceReal(int target, const std::string& name) const;
    double GlobalReal(const std::string& name) const;

private:
    int VariableId(const std::string& name) const;
    bool Launch(void (*initLLVM)(SLLVMVars*), const std::vector<std::string>& arguments, unsigned seed);
    void ApplyKeys();
    // Mixes one step of sound into the memory output and drops it.
    void PumpAudio();

    static constexpr int kAudioFrequency = 48000;

    struct KeyEvent {
        int frame;
        int key;
        bool down;
    };
    std::vector<KeyEvent> m_keys;
    std::vector<std::string> m_names;      // the variable names handed over
    std::vector<std::string> m_arguments;  // the process arguments of the run
    std::vector<char*> m_argv;
    std::string m_path;      // the packed description's file, removed at the end
    std::string m_gameFile;  // a game data file started as it is
    std::string m_error;
    int m_frame = 0;
    bool m_started = false;
    bool m_pinRandomize = true;
    platform::MemoryAudioOutput* m_audio = nullptr;  // owned by the sound engine
};

// Reads and writes game variable slot `slot` of an object (an instance, or
// the global object) as a real, from the game's native functions.
double Slot(CInstance* instance, int slot);
void SetSlot(CInstance* instance, int slot, double value);
double GlobalSlot(int slot);
void SetGlobalSlot(int slot, double value);

}  // namespace harness
