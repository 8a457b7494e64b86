#pragma once
// The profiler as the code-execution layer sees it. No profiler session
// runs in this runner: profiling stays off, so every call here returns at
// once. The calls stay at their places so the layer needs no changes when
// it arrives.

#include <cstdint>

// Records where time goes while a profile is taken.
class CProfiler {
public:
    // Node kinds of Push.
    enum : int {
        KIND_BUILTIN = 0,  // a built-in function, by its function index
        KIND_CODE = 1,     // a code object, by its code index
    };

    // Enters a node; callers push only while g_bProfile is set.
    void Push(int kind, int id);
    // Leaves the node entered last.
    void Pop();
    // Pauses (true) or resumes (false) profiling, as a breakpoint stop does.
    void Pause(bool pause);

    // The frame and the game step within it, as the frame loop marks them.
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    // Prepares a session that writes its dump to file (null: none) every
    // interval frames (0: only at the end).
    void Init(const char* file, int interval);
    // Writes the dump of the session, if any.
    void ProfileDump();
    // Releases what the session holds.
    void Clean();
};

extern CProfiler g_Profiler;
// True while a profile is being taken; never set here.
extern bool g_bProfile;
// Microseconds the profiler itself used this frame; the frame budget leaves
// them out. Always 0 while no profile is taken.
extern int64_t g_ProfileCodeTime;
