#include "code/timeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "code/asset_find.h"
#include "code/events.h"
#include "code/game_data.h"
#include "code/llvm_handover.h"
#include "world/instance.h"

namespace {

// The timeline table: a slot and a name per timeline index. A deleted
// timeline leaves its slot empty, so no other index changes meaning.
std::vector<std::unique_ptr<CTimeLine>> s_timelines;
std::vector<std::string> s_names;

constexpr uint32_t kMomentSize = 8;       // step, event record offset
constexpr uint32_t kActionCodeWord = 32;  // the code index in an action record

intptr_t ScriptEntry(int script)
{
    return static_cast<intptr_t>(script) * 2 + 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// CTimeLine

CTimeLine::~CTimeLine()
{
    Clear();
}

void CTimeLine::FreeEntry(intptr_t entry)
{
    // Odd entries are script references and own nothing.
    if (entry != 0 && (entry & 1) == 0) CEvent::Free(reinterpret_cast<CEvent*>(entry));
}

int CTimeLine::GetStep(int i) const
{
    return i >= 0 && i < GetCount() ? m_steps[static_cast<size_t>(i)] : 0;
}

intptr_t CTimeLine::GetEvent(int i) const
{
    return i >= 0 && i < GetCount() ? m_events[static_cast<size_t>(i)] : 0;
}

int CTimeLine::Find(int step) const
{
    auto it = std::find(m_steps.begin(), m_steps.end(), step);
    return it == m_steps.end() ? -1 : static_cast<int>(it - m_steps.begin());
}

int CTimeLine::FindLarger(double x) const
{
    auto it = std::find_if(m_steps.begin(), m_steps.end(), [x](int32_t step) { return step >= x; });
    return static_cast<int>(it - m_steps.begin());
}

int CTimeLine::FindSmaller(double x) const
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_steps[static_cast<size_t>(i)] <= x) return i;
    }
    return -1;
}

void CTimeLine::AddMomentScript(int step, int script)
{
    const int last = FindSmaller(step);
    if (last >= 0 && m_steps[static_cast<size_t>(last)] == step) return;
    const auto at = static_cast<size_t>(last + 1);
    m_steps.insert(m_steps.begin() + static_cast<std::ptrdiff_t>(at), step);
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(at), ScriptEntry(script));
}

void CTimeLine::MakeMomentScript(int step, int script)
{
    const int i = Find(step);
    if (i < 0) return;
    // The moment's code is never run again, so it is freed now.
    FreeEntry(m_events[static_cast<size_t>(i)]);
    m_events[static_cast<size_t>(i)] = ScriptEntry(script);
}

void CTimeLine::DeleteMoment(int step)
{
    const int i = Find(step);
    if (i < 0) return;
    FreeEntry(m_events[static_cast<size_t>(i)]);
    m_events.erase(m_events.begin() + i);
    m_steps.erase(m_steps.begin() + i);
}

void CTimeLine::Clear()
{
    for (intptr_t entry : m_events) FreeEntry(entry);
    m_events.clear();
    m_steps.clear();
}

bool CTimeLine::Compile()
{
    Current_Event_Type = EVENT_TIMELINE;
    for (size_t i = 0; i < m_events.size(); ++i) {
        Current_Event_Number = m_steps[i];
        const intptr_t entry = m_events[i];
        if (entry != 0 && (entry & 1) == 0 && !reinterpret_cast<CEvent*>(entry)->Compile()) return false;
    }
    return true;
}

bool CTimeLine::LoadFromChunk(const ChunkReader& c, uint32_t record)
{
    Clear();
    if (!c.file.Holds(record, 8)) return c.Refuse("a timeline record at %u lies outside the game data", record);
    const uint32_t count = c.file.Word(record + 4ull);
    const uint64_t list = record + 8ull;
    if (!c.file.Holds(list, static_cast<uint64_t>(count) * kMomentSize))
        return c.Refuse("the %u moments of the timeline at %u run past the end of the game data", count, record);

    const bool withCode = g_fQXC || g_fCompiledToVM;
    m_steps.reserve(count);
    m_events.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t at = list + static_cast<uint64_t>(k) * kMomentSize;
        const auto step = static_cast<int32_t>(c.file.Word(at));
        const uint32_t eventAt = c.file.Word(at + 4);
        // The moment search relies on ascending steps without repeats.
        if (!m_steps.empty() && step <= m_steps.back())
            return c.Refuse("the timeline at %u has its moment steps out of order (%d after %d)", record, step,
                            m_steps.back());
        if (!c.file.Holds(eventAt, 8) ||
            (withCode && !c.file.Holds(static_cast<uint64_t>(c.file.Word(eventAt + 4ull)) + kActionCodeWord, 4)))
            return c.Refuse("moment %u of the timeline at %u names an event outside the game data", k, record);
        // Compiled code is called through the code table by this index, so
        // an index the table does not hold refuses the load here rather
        // than leaving a moment that names no function.
        if (g_fQXC) {
            const auto code = static_cast<int32_t>(
                c.file.Word(static_cast<uint64_t>(c.file.Word(eventAt + 4ull)) + kActionCodeWord));
            if (!LLVM_CodeIndexValid(code))
                return c.Refuse("moment %u of the timeline at %u names code %d, which the code table does not hold",
                                k, record, code);
        }

        auto event = std::make_unique<CEvent>();
        if (!event->LoadFromChunk(reinterpret_cast<QXEvent*>(c.file.base + eventAt), c.file.base)) return false;
        m_steps.push_back(step);
        m_events.push_back(reinterpret_cast<intptr_t>(event.release()));  // owned by the timeline
    }
    return true;
}

// ---------------------------------------------------------------------------
// The table

void TimeLine_Init()
{
    s_timelines.clear();
    s_names.clear();
}

bool TimeLine_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    TimeLine_Init();
    const ChunkReader c("TMLN", body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "timelines")) return false;

    std::vector<std::unique_ptr<CTimeLine>> timelines(count);
    std::vector<std::string> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = c.Word(4 + 4ull * i);
        if (record == 0) continue;
        if (!c.file.Holds(record, 8)) return c.Refuse("timeline %u: its record lies outside the game data", i);
        const uint32_t nameAt = c.file.Word(record);
        const char* name = nameAt != 0 ? c.file.Text(nameAt) : "";
        if (name == nullptr) return c.Refuse("timeline %u: its name does not end inside the game data", i);
        auto timeline = std::make_unique<CTimeLine>();
        if (!timeline->LoadFromChunk(c, record)) return false;
        names[i] = name;
        timelines[i] = std::move(timeline);
    }
    s_timelines = std::move(timelines);
    s_names = std::move(names);
    return true;
}

int TimeLine_Number()
{
    return static_cast<int>(s_timelines.size());
}

CTimeLine* TimeLine_Data(int index)
{
    if (index < 0 || index >= TimeLine_Number()) return nullptr;
    return s_timelines[static_cast<size_t>(index)].get();
}

bool TimeLine_Exists(int index)
{
    return TimeLine_Data(index) != nullptr;
}

const char* TimeLine_Name(int index)
{
    if (!TimeLine_Exists(index)) return "<undefined>";
    return s_names[static_cast<size_t>(index)].c_str();
}

int TimeLine_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < TimeLine_Number(); ++i) {
        if (s_timelines[static_cast<size_t>(i)] != nullptr && s_names[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

int TimeLine_Add()
{
    const int n = TimeLine_Number();
    char name[40];
    std::snprintf(name, sizeof name, "__newtimeline%d", n);
    s_names.emplace_back(name);
    s_timelines.push_back(std::make_unique<CTimeLine>());
    return n;
}

bool TimeLine_Delete(int index)
{
    if (!TimeLine_Exists(index)) return false;
    // The slot stays, empty: later timelines keep their indices, so ids the
    // game stored (timeline_index, variables) still name the same timeline.
    s_timelines[static_cast<size_t>(index)].reset();
    s_names[static_cast<size_t>(index)].clear();
    return true;
}

bool TimeLine_GetMoment(int timeline, int moment, intptr_t* entry, int* step)
{
    const CTimeLine* t = TimeLine_Data(timeline);
    if (t == nullptr || moment < 0 || moment >= t->GetCount()) return false;
    *entry = t->GetEvent(moment);
    *step = t->GetStep(moment);
    return true;
}

void TimeLine_StepInstance(CInstance* instance)
{
    if (!instance->i_timelinerunning) return;
    const int index = instance->i_timelineindex;
    const CTimeLine* timeline = TimeLine_Data(index);
    if (timeline == nullptr || timeline->GetCount() == 0) return;

    const float p = instance->i_timelineposition;
    const double s = instance->i_timelinespeed;
    const double q = instance->i_timelineprevposition;
    // Moments run by position; the events may change or delete the
    // timeline, and a moment that no longer exists runs nothing.
    if (s > 0) {
        const int from = timeline->FindLarger(p);
        const int to = timeline->FindLarger(p + s);
        for (int i = from; i < to; ++i) Perform_Event_TimeLine(instance, instance, index, i);
    } else if (s == 0) {
        const int from = timeline->FindLarger(q);
        const int to = timeline->FindLarger(p);
        for (int i = from; i < to; ++i) Perform_Event_TimeLine(instance, instance, index, i);
    } else {
        // Backwards the moments in (p + s, p] run, latest first: the mirror
        // of [p, p + s) going forwards, so every moment passed runs once.
        const int from = timeline->FindSmaller(p);
        const int to = timeline->FindSmaller(p + s);
        for (int i = from; i > to; --i) Perform_Event_TimeLine(instance, instance, index, i);
    }

    if (instance->i_timelineposition == p) instance->i_timelineposition = static_cast<float>(p + s);
    instance->i_timelineprevposition = p;

    // The events may have deleted the timeline or its moments.
    const CTimeLine* after = TimeLine_Data(index);
    if (!instance->i_timelineloop || after == nullptr || after->GetCount() == 0) return;
    const int last = after->GetStep(after->GetCount() - 1);
    if (s >= 0) {
        if (instance->i_timelineposition > last) instance->i_timelineposition = 0.0f;
    } else if (instance->i_timelineposition < 0) {
        instance->i_timelineposition = static_cast<float>(last);
    }
}

void FINALIZE_Timeline_Main()
{
    TimeLine_Init();
    s_timelines.shrink_to_fit();
    s_names.shrink_to_fit();
}

bool TimeLine_Prepare()
{
    // The event context names each timeline while it is prepared, and is
    // put back afterwards so later reports do not name a timeline.
    const int object = Current_Object, type = Current_Event_Type, number = Current_Event_Number;
    bool prepared = true;
    for (int i = 0; i < TimeLine_Number() && prepared; ++i) {
        CTimeLine* timeline = s_timelines[static_cast<size_t>(i)].get();
        if (timeline == nullptr) continue;
        Current_Object = i;
        prepared = timeline->Compile();
    }
    if (prepared) {
        Current_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
    return prepared;
}

void TimeLine_Quit()
{
    FINALIZE_Timeline_Main();
}
