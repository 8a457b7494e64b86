#pragma once
// The profiler: where each frame's time goes, as a tree of timed nodes
// (built-in functions, code blocks and named engine sections), each counted
// under the node that was open when it began. With -profiledump it runs
// from the first frame and writes a text report to a file at an interval
// and at the end of the game; otherwise it stays off until the debugger
// link enables it and collects a binary record. Instrumented code opens and
// closes nodes only while g_bProfile is set, so it costs one test when off.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// The names the reports print come from the code layer above this floor;
// it installs these before Init. Null hooks leave every name "<?>" and the
// counts 0.
struct ProfilerHooks {
    int (*builtinCount)();             // built-in functions registered
    const char* (*builtinName)(int);   // a built-in's name by its index
    int (*codeCount)();                // code blocks of the game
    // Fills names[index] with the name of every code object whose index
    // is below count.
    void (*codeNames)(const char** names, int count);
    const char* (*gameFileName)();     // the game data file's name
};
extern ProfilerHooks g_ProfilerHooks;

class CProfiler {
public:
    // Node kinds of Push; a node key is kind << 28 | (id & 0x0FFFFFFF) and
    // reports show kind * 100000 + id.
    enum : int {
        KIND_BUILTIN = 0,  // a built-in function, by its function index
        KIND_CODE = 1,     // a code object, by its code index
        KIND_SECTION = 6,  // an engine section (kSectionNames)
    };
    static constexpr int kSectionCount = 27;
    static const char* const kSectionNames[kSectionCount];

    struct Node {
        uint32_t key;
        uint64_t calls;
        uint64_t time;      // microseconds
        int32_t firstChild;  // -1 none
        int32_t nextSibling; // -1 none
        uint32_t frameTime;  // microseconds this frame
    };
    struct StackEntry {
        int32_t kind;
        int32_t id;
        int32_t node;
        uint64_t start;  // profiler clock
    };

    // Prepares the run (once, at run start). A path makes it profile from
    // the first frame and dump to that file every interval seconds (0: only
    // at the end); a path without a folder is a save-area file.
    void Init(const char* dumpPath, int interval);
    // Around each frame of the main loop and the game step inside it.
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    // Opens and closes a node; callers call them only while g_bProfile is
    // set, and close what they opened.
    void Push(int kind, int id);
    void Pop();
    // Adds one call of the given time to the child (kind, id) of the open
    // node, while profiling.
    void AddNodeDirect(int kind, int id, uint64_t micros);
    // Pausing (the debugger's modal loop) and disabling (the debugger link)
    // both stop the current frame's profiling.
    void Pause(bool pause);
    void Enable(bool enable);
    // Writes the text report when dumping to a file (end of the game).
    void ProfileDump();
    // Writes the text report to the dump path.
    void DumpProfileData();
    // Appends the binary record of the data so far to buffer and resets it;
    // a single s32 0 inside a frame or before any frame.
    void WriteProfileData(IBuffer* buffer);
    // Frames, totals and the tree back to the root alone.
    void ResetData();
    // Releases everything (at quit).
    void Clean();

    // The profiler clock: Timing_Time less the profiler's own time.
    uint64_t Now() const;
    int FindOrCreateNode(int kind, int id);
    // Node i's report code (kind * 100000 + id) and name.
    static uint32_t CodeOf(uint32_t key);
    std::string NameOf(uint32_t key) const;

    uint64_t m_overhead = 0;
    std::vector<StackEntry> m_stack;
    std::vector<Node> m_nodes;
    size_t m_nodeCapacity = 0;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_inFrame = false;
    bool m_keepFrameRecords = false;
    bool m_dumpToFile = false;
    std::string m_dumpPath;
    uint64_t m_lastDumpTime = 0;
    std::vector<const char*> m_codeNames;  // built at the first dump
    int32_t m_dumpInterval = 0;
    int32_t m_frames = 0;
    int m_builtinCount = 0;
    int m_codeCount = 0;
    uint64_t m_frameStart = 0;
    uint64_t m_frameTotal = 0;
    uint64_t m_intervalTotal = 0;
    uint64_t m_stepStart = 0;
    uint64_t m_stepTotal = 0;
    uint64_t m_lastStepTime = 0;
    int32_t m_currentNode = 0;
    std::vector<uint32_t> m_frameRecords;
    size_t m_frameRecordCapacity = 0;
};

extern CProfiler g_Profiler;
// True while the frame being run is profiled.
extern bool g_bProfile;
// Microseconds the profiler itself used this frame; the frame budget leaves
// them out. Always 0 while no profile is taken.
extern int64_t g_ProfileCodeTime;
