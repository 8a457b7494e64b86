#pragma once
// Timelines: resources of moments, each a step number with code (or a
// script) that runs when an instance following the timeline reaches that
// step. The table is filled from the game data's TMLN chunk and changed at
// run time only by the timeline built-ins. A timeline's index never changes
// while the game runs: deleting one leaves its index empty instead of moving
// the later timelines down, so ids that game code stored stay meaningful.
#include <cstdint>
#include <vector>

#include "data/chunk_reader.h"

class CEvent;
class CInstance;

class CTimeLine {
public:
    CTimeLine() = default;
    // Deletes the moments' events.
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int GetCount() const { return static_cast<int>(m_steps.size()); }
    // The step of moment i; 0 outside 0 .. count - 1.
    int GetStep(int i) const;
    // The entry of moment i (a CEvent*, or script * 2 + 1); 0 outside the range.
    intptr_t GetEvent(int i) const;
    // The position whose step equals step, or -1.
    int Find(int step) const;
    // The first position whose step is >= x; the count when none is.
    int FindLarger(double x) const;
    // The last position whose step is <= x; -1 when none is.
    int FindSmaller(double x) const;

    // Inserts a script moment at step, keeping the steps ascending; nothing
    // when a moment has that step already.
    void AddMomentScript(int step, int script);
    // The moment at step (which must exist) runs script from now on.
    void MakeMomentScript(int step, int script);
    // Removes the moment at exactly step, if any.
    void DeleteMoment(int step);
    // Removes every moment.
    void Clear();
    // Prepares every moment's event; false at the first failure.
    bool Compile();
    // Reads the timeline record at file offset `record` of the chunk's game
    // data. False, with the chunk refused on stderr, for a record, moment
    // list or event that does not lie inside the data, or for steps that do
    // not ascend.
    bool LoadFromChunk(const ChunkReader& c, uint32_t record);

private:
    static void FreeEntry(intptr_t entry);

    std::vector<intptr_t> m_events;  // even: an owned CEvent*; odd: script * 2 + 1
    std::vector<int32_t> m_steps;    // ascending, no repeats
};

// Empties the table (before a chunk walk).
void TimeLine_Init();
// Reads the TMLN chunk body (body, length) inside the game data that starts
// at file. False, with the refused chunk named on stderr, for damaged data.
bool TimeLine_Load(unsigned char* body, unsigned length, unsigned char* file);

// The number of timeline indices (holes left by deletions included).
int TimeLine_Number();
bool TimeLine_Exists(int index);
// The timeline, or null for an index without one.
CTimeLine* TimeLine_Data(int index);
// The name of timeline index, or "<undefined>" when there is none.
const char* TimeLine_Name(int index);
// Adds an empty timeline named "__newtimeline<n>" at the next unused index
// n and returns n.
int TimeLine_Add();
// Deletes a timeline; the other timelines keep their indices. False when
// the index has no timeline.
bool TimeLine_Delete(int index);

// The game step's timeline stage for one instance: runs the moments passed
// since the last step and advances the position (with looping). Nothing
// unless the instance's timeline runs and has moments.
void TimeLine_StepInstance(CInstance* instance);

// Releases the timeline table at the end of a game.
void FINALIZE_Timeline_Main();

// Prepares the loaded timelines for running; false when a moment cannot be
// prepared.
bool TimeLine_Prepare();
// Releases what the timelines hold at shutdown.
void TimeLine_Quit();
