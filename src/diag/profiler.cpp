/*
 * Builds a tree of timed nodes and turns it into a text report or a binary record. BeginFrame
 * decides whether the frame is profiled and sets g_bProfile; Push finds or makes a child of the
 * open node, Pop adds the elapsed time to it, and EndFrame totals the frame, stores its record and
 * may write a dump. Nodes sit in one vector and refer to each other by index, the root being 0, so
 * the vector can grow. Init must run first; the tree then carries over from frame to frame until
 * ResetData.
 */
#include "diag/profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data/buffer.h"
#include "data/load_save.h"
#include "platform/clock.h"
#include "value/console.h"
#include "value/game_format.h"

CProfiler g_Profiler;
ProfilerHooks g_ProfilerHooks = {};
bool g_bProfile = false;
int64_t g_ProfileCodeTime = 0;

const char* const CProfiler::kSectionNames[kSectionCount] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep", "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm", "HandleMouse", "HandleOther", "ParticleSystem_UpdateAll",
    "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process",
    "RoomSpeedSync", "DoAStep", "RoundTrip", "ProfileCode",
    "TickDebugger", "Start_Frame", "End_Frame",
};

namespace {

constexpr size_t kFirstNodeCapacity = 128;
constexpr size_t kStackGrowth = 10;
constexpr size_t kFirstRecordCapacity = 0x8000;
constexpr int kReportLineMax = 1021;
// The platform id the game's logic is written for (os_macosx), which
// indexes the report's platform names.
constexpr int kPlatformId = 1;
const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",     "iOS",     "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU",  "3DS",    "PSVita",  "BB10",    "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP",
};

// The kind takes the top 4 bits and the id the low 28: kind 6 with id 21 gives 0x60000015.
uint32_t KeyOf(int kind, int id) { return (static_cast<uint32_t>(kind) << 28) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu); }

CProfiler::Node NewNode(uint32_t key) { return CProfiler::Node{key, 0, 0, -1, -1, 0}; }

// One report line: at most kReportLineMax characters and a line feed.
void WriteLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(std::string& out, const char* format, ...)
{
    char line[kReportLineMax + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

// Passing everything as a double loses nothing for the integer fields, since a double holds every
// 32-bit integer exactly.
void WriteTyped(IBuffer* buffer, eBuffer_Type type, double value)
{
    RValue v;
    v.val = value;
    v.flags = 0;
    v.kind = VALUE_REAL;
    buffer->Write(type, &v);
}

}  // namespace

// m_overhead grows with each Push, so the difference of two readings leaves out the time spent in
// the Push calls between them.
uint64_t CProfiler::Now() const { return static_cast<uint64_t>(Timing_Time()) - m_overhead; }

// Section 21 reads 600021. The root's key of 0 gives 0, the same code as built-in 0, so a reader
// tells the root by its place as the first node.
uint32_t CProfiler::CodeOf(uint32_t key) { return (key >> 28) * 100000u + (key & 0x0FFFFFFFu); }

void CProfiler::Init(const char* dumpPath, int interval)
{
    const bool withPath = dumpPath != nullptr;
    m_initialised = true;
    // A dump path turns profiling on at once; without one it waits for Enable(true).
    m_enabled = withPath;
    m_paused = false;
    m_inFrame = false;
    m_dumpToFile = withPath;
    // Per-frame records serve the binary output alone, so a run that dumps text does not collect
    // them.
    m_keepFrameRecords = !withPath && !g_isOrvex;
    m_dumpPath.clear();
    if (withPath) {
        // A bare name such as "prof.txt" is turned into a save-area path; a name with a slash is
        // used as given.
        if (strchr(dumpPath, '/') == nullptr) {
            char path[4096];
            LoadSave::_GetSaveFileName(path, sizeof path, dumpPath);
            m_dumpPath = path;
        } else {
            m_dumpPath = dumpPath;
        }
    }
    m_dumpInterval = interval;
    m_lastDumpTime = 0;
    m_codeNames.clear();
    // The counts are read once here, so the hooks must be installed before Init. NameOf checks ids
    // against them.
    m_builtinCount = g_ProfilerHooks.builtinCount != nullptr ? g_ProfilerHooks.builtinCount() : 0;
    m_codeCount = g_ProfilerHooks.codeCount != nullptr ? g_ProfilerHooks.codeCount() : 0;
    m_overhead = 0;
    m_frameStart = 0;
    m_stepStart = 0;
    m_lastStepTime = 0;
    m_stack.clear();
    m_stack.reserve(kStackGrowth);
    m_nodeCapacity = kFirstNodeCapacity;
    m_nodes.reserve(m_nodeCapacity);
    ResetData();
    // Instrumented code stays quiet until a BeginFrame turns this on.
    g_bProfile = false;
    m_frameRecords.clear();
    m_frameRecordCapacity = m_keepFrameRecords ? kFirstRecordCapacity : 0;
    m_frameRecords.reserve(m_frameRecordCapacity);
}

// Clears the stack along with the tree, because stack entries hold node indices that would
// otherwise point at removed nodes. The per-frame records are left to the callers.
void CProfiler::ResetData()
{
    m_frames = 0;
    m_frameTotal = 0;
    m_intervalTotal = 0;
    m_stepTotal = 0;
    m_stack.clear();
    m_nodes.clear();
    // The root must be index 0: BeginFrame and Pop fall back to 0 when nothing is open.
    m_nodes.push_back(NewNode(0));
    m_currentNode = 0;
}

// Walks the open node's child list and appends a new node at its end when the key is not there, so
// siblings stay in the order of their first call. The same function called from two parents gets
// two nodes, and a recursive call becomes a child of itself.
int CProfiler::FindOrCreateNode(int kind, int id)
{
    const uint32_t key = KeyOf(kind, id);
    int last = -1;
    for (int i = m_nodes[m_currentNode].firstChild; i != -1; i = m_nodes[i].nextSibling) {
        if (m_nodes[i].key == key) return i;
        last = i;
    }
    if (m_nodes.size() >= m_nodeCapacity - 1) {
        m_nodeCapacity *= 2;
        m_nodes.reserve(m_nodeCapacity);
    }
    const int index = static_cast<int>(m_nodes.size());
    // May move the vector, so references to nodes taken before this call are no longer valid;
    // indices are.
    m_nodes.push_back(NewNode(key));
    if (last == -1)
        m_nodes[m_currentNode].firstChild = index;
    else
        m_nodes[last].nextSibling = index;
    return index;
}

// Charges its own running time to m_overhead. With no overhead yet, a Push from 1000 to 1002
// starts at 1002 - 2 = 1000. A nested Push from 1010 to 1013 raises the overhead to 5, so a Pop of
// the outer node at 1030 counts 1025 - 1000 = 25 us, not 28.
void CProfiler::Push(int kind, int id)
{
    const uint64_t t0 = static_cast<uint64_t>(Timing_Time());
    const int node = FindOrCreateNode(kind, id);
    m_currentNode = node;
    if (m_stack.size() == m_stack.capacity()) m_stack.reserve(m_stack.capacity() + kStackGrowth);
    m_stack.push_back(StackEntry{kind, id, node, 0});
    // Read after the node search and any reallocation, so that work counts as overhead and not as
    // the node's time.
    const uint64_t t1 = static_cast<uint64_t>(Timing_Time());
    m_overhead += t1 - t0;
    m_stack.back().start = t1 - m_overhead;
}

void CProfiler::Pop()
{
    // A Pop without its Push (a caller's fault) closes nothing.
    if (m_stack.empty()) return;
    // A node's time includes that of its children, so the report's rows add up to more than the
    // frame. One call is kept in 32 bits, enough for about 71 minutes.
    const uint32_t elapsed = static_cast<uint32_t>(Now() - m_stack.back().start);
    Node& node = m_nodes[m_stack.back().node];
    m_stack.pop_back();
    node.calls += 1;
    node.time += elapsed;
    node.frameTime += elapsed;
    // The parent becomes the open node again, or the root when the stack has run empty.
    m_currentNode = m_stack.empty() ? 0 : m_stack.back().node;
}

// For time measured elsewhere: the node gets its figures without being opened, so the stack and
// the open node stay as they were.
void CProfiler::AddNodeDirect(int kind, int id, uint64_t micros)
{
    if (!g_bProfile) return;
    Node& node = m_nodes[FindOrCreateNode(kind, id)];
    node.calls += 1;
    node.time += micros;
    node.frameTime += static_cast<uint32_t>(micros);
}

void CProfiler::BeginStep()
{
    m_stepStart = Now();
    m_lastStepTime = 0;
    // Section 21 is "DoAStep"; EndStep closes it, so whatever is opened inside the step hangs
    // below it.
    Push(KIND_SECTION, 21);
}

void CProfiler::EndStep()
{
    Pop();
    m_lastStepTime = Now() - m_stepStart;
    m_stepTotal += m_lastStepTime;
}

// Lifting the pause does not resume at once; the next BeginFrame sets g_bProfile again. Enable
// works the same way.
void CProfiler::Pause(bool pause)
{
    m_paused = pause;
    if (pause) g_bProfile = false;
}

void CProfiler::Enable(bool enable)
{
    m_enabled = enable;
    if (!enable) g_bProfile = false;
}

void CProfiler::BeginFrame()
{
    if (!m_initialised || !m_enabled || m_paused) {
        g_bProfile = false;
        // Zero marks a break, so the next profiled frame does not add the unprofiled gap to
        // m_intervalTotal.
        m_frameStart = 0;
        return;
    }
    g_bProfile = true;
    m_inFrame = true;
    // Reset before Now() is read, which makes the frame start a plain clock reading and the
    // interval below a true start-to-start time.
    m_overhead = 0;
    m_stack.clear();
    m_currentNode = 0;
    const uint64_t now = Now();
    if (m_frameStart != 0) m_intervalTotal += now - m_frameStart;
    m_frameStart = now;
}

void CProfiler::EndFrame()
{
    m_inFrame = false;
    if (!g_bProfile) return;
    m_frames += 1;
    // Leaves out this frame's Push overhead, while m_intervalTotal includes it.
    const uint64_t frameTime = Now() - m_frameStart;
    m_frameTotal += frameTime;

    if (m_keepFrameRecords) {
        // Three header words, then three per node: a tree of 100 nodes takes 303 words.
        const size_t need = m_frameRecords.size() + 3 + 3 * m_nodes.size();
        // Doubled until the frame fits: one doubling may not be enough for a
        // frame that opened many new nodes.
        if (m_frameRecordCapacity == 0) m_frameRecordCapacity = kFirstRecordCapacity;
        while (m_frameRecordCapacity < need) m_frameRecordCapacity *= 2;
        m_frameRecords.reserve(m_frameRecordCapacity);
        m_frameRecords.push_back(static_cast<uint32_t>(frameTime));
        m_frameRecords.push_back(static_cast<uint32_t>(m_lastStepTime));
        m_frameRecords.push_back(static_cast<uint32_t>(m_nodes.size()));
        // A tree of the root alone stores just the header, with a node count of 1; a reader must
        // not expect node words after it.
        if (m_nodes.size() > 1) {
            for (Node& node : m_nodes) {
                m_frameRecords.push_back(CodeOf(node.key));
                m_frameRecords.push_back(node.frameTime);
                node.frameTime = 0;
                // Next sibling in the high half, first child in the low half, 0xFFFF for none:
                // sibling 5 and no child give 0x0005FFFF.
                m_frameRecords.push_back((static_cast<uint32_t>(node.nextSibling) << 16) |
                                         (static_cast<uint32_t>(node.firstChild) & 0xFFFFu));
            }
        }
    }

    if (m_dumpToFile && m_dumpInterval > 0) {
        // Uses the raw clock, because Now() shifts back whenever BeginFrame resets the overhead.
        const uint64_t now = static_cast<uint64_t>(Timing_Time());
        // The first profiled frame only starts the timer, so the first dump comes after a full
        // interval.
        if (m_lastDumpTime == 0) m_lastDumpTime = now;
        if (now - m_lastDumpTime > static_cast<uint64_t>(m_dumpInterval) * 1000000u) {
            DumpProfileData();
            m_lastDumpTime = now;
        }
    }
}

std::string CProfiler::NameOf(uint32_t key) const
{
    const uint32_t kind = key >> 28;
    const int id = static_cast<int>(key & 0x0FFFFFFFu);
    if (kind == KIND_BUILTIN && id < m_builtinCount && g_ProfilerHooks.builtinName != nullptr) {
        const char* name = g_ProfilerHooks.builtinName(id);
        if (name != nullptr) return name;
    } else if (kind == KIND_CODE && id < m_codeCount && static_cast<size_t>(id) < m_codeNames.size() &&
               m_codeNames[id] != nullptr) {
        return m_codeNames[id];
    } else if (kind == KIND_SECTION && id < kSectionCount) {
        return std::string("[") + kSectionNames[id] + "]";
    }
    // Reached by an unknown kind, an id past its count or a name that is null.
    return "<?>";
}

void CProfiler::DumpProfileData()
{
    rel_csol->Output("Dumping profile data to %s\n", m_dumpPath.c_str());
    // Code names are fetched at the first dump and kept; slots the hook does not fill stay null
    // and print as "<?>".
    if (m_codeNames.empty() && m_codeCount > 0) {
        m_codeNames.assign(static_cast<size_t>(m_codeCount), nullptr);
        if (g_ProfilerHooks.codeNames != nullptr) g_ProfilerHooks.codeNames(m_codeNames.data(), m_codeCount);
    }

    // The same function under different parents adds up.
    struct Merged {
        uint32_t key;
        uint64_t calls;
        uint64_t time;
    };
    std::vector<Merged> merged;
    // Starts at 1 to skip the root, whose key would merge with built-in 0.
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == node.key; });
        if (it == merged.end())
            merged.push_back(Merged{node.key, node.calls, node.time});
        else {
            it->calls += node.calls;
            it->time += node.time;
        }
    }
    // The slowest come first; equal times keep the order in which their nodes were made.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.time > b.time; });

    // Averages of a run with no frame counted read 0 rather than a
    // division by zero.
    const double frames = m_frames > 0 ? m_frames : 1;
    const char* game = g_ProfilerHooks.gameFileName != nullptr ? g_ProfilerHooks.gameFileName() : nullptr;
    const char* platform = kPlatformId < 19 ? kPlatformNames[kPlatformId] : "?";
    std::string out;
    WriteLine(out, "%s (%s)\n", game != nullptr ? game : "", platform);
    WriteLine(out, "%-30s %d", "Frame Count:", m_frames);
    WriteLine(out, "%-30s %d", "Frame total ms:", static_cast<int>(static_cast<double>(m_frameTotal) * 0.001));
    WriteLine(out, "%-30s %.2f", "Average frame time(ms):", static_cast<double>(m_frameTotal) * 0.001 / frames);
    WriteLine(out, "%-30s %.2f", "Average step time(ms):", static_cast<double>(m_stepTotal) * 0.001 / frames);
    WriteLine(out, "%s", "");
    WriteLine(out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& m : merged) {
        // For 5000 us in 10 calls over 100 frames the row reads 0.050 ms per frame, 0.500 ms per
        // call and 0.100 calls per frame.
        const double perCall = m.calls > 0 ? static_cast<double>(m.time) / static_cast<double>(m.calls) * 0.001 : 0.0;
        WriteLine(out, "%-50s %-12.3f %-12.3f %.3f", NameOf(m.key).c_str(), static_cast<double>(m.time) * 0.001 / frames,
                  perCall, static_cast<double>(m.calls) / frames);
    }
    if (m_dumpPath.empty() || !LoadSave::_WriteFile(m_dumpPath.c_str(), out.data(), static_cast<int>(out.size())))
        rel_csol->Output("%s", "...FAILED to open file\n");
}

void CProfiler::ProfileDump()
{
    if (m_initialised && m_dumpToFile && !m_dumpPath.empty()) DumpProfileData();
}

void CProfiler::WriteProfileData(IBuffer* buffer)
{
    // Inside a frame the stack still points into the tree that ResetData would empty, so only the
    // 0 is written and the data is kept for a later call.
    if (m_inFrame || m_frames < 1) {
        WriteTyped(buffer, eBuffer_S32, 0);
        return;
    }
    const int count = static_cast<int>(m_nodes.size());
    WriteTyped(buffer, eBuffer_S32, m_frames);
    WriteTyped(buffer, eBuffer_F32, static_cast<double>(m_frameTotal) * 0.001);
    WriteTyped(buffer, eBuffer_F32, static_cast<double>(m_stepTotal) * 0.001);
    WriteTyped(buffer, eBuffer_F32, static_cast<double>(m_intervalTotal) * 0.001);
    WriteTyped(buffer, eBuffer_S32, count);
    if (count > 1) {
        // Written in index order, root first, because firstChild and nextSibling are positions in
        // this list.
        for (const Node& node : m_nodes) {
            WriteTyped(buffer, eBuffer_U32, CodeOf(node.key));
            WriteTyped(buffer, eBuffer_U32, static_cast<uint32_t>(node.calls));
            WriteTyped(buffer, eBuffer_U32, static_cast<uint32_t>(node.time));
            WriteTyped(buffer, eBuffer_S32, node.firstChild);
            WriteTyped(buffer, eBuffer_S32, node.nextSibling);
        }
    }
    if (m_keepFrameRecords) {
        WriteTyped(buffer, eBuffer_U32, 1);
        if (!m_frameRecords.empty())
            buffer->Write(m_frameRecords.data(), 4, static_cast<int>(m_frameRecords.size()));
        m_frameRecords.clear();
    } else {
        WriteTyped(buffer, eBuffer_U32, 0);
    }
    ResetData();
}

void CProfiler::Clean()
{
    if (!m_initialised) return;
    m_initialised = false;
    m_enabled = false;
    g_bProfile = false;
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<StackEntry>().swap(m_stack);
    std::vector<Node>().swap(m_nodes);
    std::vector<uint32_t>().swap(m_frameRecords);
    std::vector<const char*>().swap(m_codeNames);
    std::string().swap(m_dumpPath);
    m_nodeCapacity = 0;
    m_frameRecordCapacity = 0;
}
