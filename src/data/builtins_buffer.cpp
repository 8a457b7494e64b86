// The buffer built-ins: game code names buffers by id; the bodies check the
// id and hand off to the buffer. Asynchronous saves and loads collect
// entries (alone or in a named group), do their file work on a thread of
// their own and finish on the main thread as asynchronous event 72.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/builtins_buffer.h"
#include "data/ds_services.h"
#include "data/load_save.h"
#include "platform/thread.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

BufferVertexHook g_pfnBufferVertexView = nullptr;

namespace {

#define BODY(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

constexpr const char* kIllegalIndex = "Illegal Buffer Index";

// The buffer an id argument names; reports the message and gives null when
// there is none.
IBuffer* BufferArg(RValue* args, int i, const char* message = kIllegalIndex)
{
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, i));
    if (buffer == nullptr) Error_Show_Action(message, false);
    return buffer;
}

eBuffer_Type TypeArg(RValue* args, int i)
{
    return static_cast<eBuffer_Type>(QXGetInt32(args, i));
}

// Only these kinds are taken as an id by the three quiet queries.
bool IdKind(const RValue* value)
{
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_STRING:
            return true;
        default:
            return false;
    }
}

// --- Creation and the cursor ---------------------------------------------------------

BODY(F_BufferCreate)
{
    Builtin_SetReal(&result, -1.0);
    const int size = QXGetInt32(args, 0);
    const int format = QXGetInt32(args, 1);
    const int alignment = QXGetInt32(args, 2);
    if (size < 1) {
        Error_Show_Action("buffer_create: Illegal size", false);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Show_Action("buffer_create: Illegal alignment size", false);
        return;
    }
    if (format < eBuffer_Format_Fixed || format > eBuffer_Format_VBuffer) {
        QXError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return;
    }
    Builtin_SetReal(&result, CreateBuffer(size, format, alignment));
}

BODY(F_BufferDelete)
{
    const int id = QXGetInt32(args, 0);
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr) return;
    if (buffer->InUse() >= 1) {
        Error_Show_Action("Cannot delete buffer, it's in use", false);
        return;
    }
    FreeIBuffer(id);
}

BODY(F_BufferWrite)
{
    Builtin_SetReal(&result, -1.0);
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    Builtin_SetReal(&result, buffer->Write(TypeArg(args, 1), &args[2]));
}

BODY(F_BufferRead)
{
    Builtin_SetReal(&result, 0.0);
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    if (buffer->Read(TypeArg(args, 1), &result) != 0 && KIND_RValue(&result) == VALUE_REAL && result.val == -3.0) {
        Error_Show_Action("Attempting to read from outside the buffer, returning 0", false);
        Builtin_SetReal(&result, 0.0);
    }
}

BODY(F_BufferPoke)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr) buffer->Poke(QXGetInt32(args, 1), TypeArg(args, 2), &args[3]);
}

BODY(F_BufferPeek)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr) buffer->Peek(QXGetInt32(args, 1), TypeArg(args, 2), &result);
}

BODY(F_BufferSeek)
{
    Builtin_SetReal(&result, -1.0);
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    Builtin_SetReal(&result, buffer->Seek(static_cast<eBuffer_Seek>(QXGetInt32(args, 1)), QXGetInt32(args, 2)));
}

// --- Files -----------------------------------------------------------------------------

BODY(F_BufferSave)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    buffer->Save(QXGetString(args, 1), 0, -1);
    Builtin_SetReal(&result, 0.0);
}

BODY(F_BufferSaveExt)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr) buffer->Save(QXGetString(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3));
}

BODY(F_BufferLoad)
{
    Builtin_SetReal(&result, -1.0);
    auto buffer = std::make_unique<Buffer_Standard>();
    if (!buffer->Load(QXGetString(args, 0), 0, -1, 0)) {
        Error_Show_Action("Cannot load buffer file", false);
        return;
    }
    Builtin_SetReal(&result, AddIBuffer(buffer.release()));
}

BODY(F_BufferLoadExt)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr) buffer->Load(QXGetString(args, 1), 0, -1, QXGetInt32(args, 2));
}

BODY(F_BufferLoadPartial)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr)
        buffer->Load(QXGetString(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4));
}

// --- Asynchronous saves and loads ----------------------------------------------------------

// One file of a request. Saves carry a copy of their bytes, taken when the
// call was made; loads name their buffer by id and serial.
struct AsyncEntry {
    std::string name;
    std::vector<uint8_t> data;
    int bufferId = -1;
    uint32_t serial = 0;
    int size = -1;
    int offset = 0;
    // Filled when the request starts (main thread): the real paths the
    // worker tries in order; for a save the one path it writes.
    std::vector<std::string> paths;
    // Filled by the worker.
    uint8_t* loaded = nullptr;
    int loadedLength = 0;
    bool ok = false;
};

std::vector<AsyncEntry> g_pendingSaves;
std::vector<AsyncEntry> g_pendingLoads;
std::optional<std::string> g_asyncGroup;

// Group options: kept, read by nothing else here.
std::string g_saveSubTitle;
std::string g_saveSlotTitle;
bool g_showSaveDialogs = true;
int g_padSaveIndex = -1;
int g_saveSlotSize = -1;
int g_outOfSpaceMessage = 0;

std::string SavePath(const std::string& name)
{
    char path[4096];
    LoadSave::_GetSaveFileName(path, sizeof path, name.c_str());
    return path;
}

std::string BundlePath(const std::string& name)
{
    char path[4096];
    LoadSave::_GetBundleFileName(path, sizeof path, name.c_str());
    return path;
}

// The buffer a load entry meant, while it is still the same buffer.
IBuffer* EntryBuffer(const AsyncEntry& entry)
{
    IBuffer* buffer = GetIBuffer(entry.bufferId);
    return buffer != nullptr && GetIBufferSerial(entry.bufferId) == entry.serial ? buffer : nullptr;
}

class AsyncBufferJob : public BufferAsyncWork {
public:
    AsyncBufferJob(std::vector<AsyncEntry> entries, std::string group, bool isSave)
        : m_entries(std::move(entries)), m_group(std::move(group)), m_isSave(isSave)
    {
        // Paths are mapped here, on the main thread, so that the worker
        // touches no shared state; a name that maps to nothing has no path
        // and fails. Names are joined before mapping, so ".." in either
        // part cannot leave the save area.
        for (AsyncEntry& entry : m_entries) {
            const std::string grouped = m_group + "/" + entry.name;
            if (m_isSave) {
                entry.paths.push_back(SavePath(grouped));
                continue;
            }
            // The group's folder in the save area, else in the bundle, else
            // the bare name in either.
            entry.paths = {SavePath(grouped), BundlePath(grouped), SavePath(entry.name), BundlePath(entry.name)};
            if (IBuffer* buffer = EntryBuffer(entry)) buffer->AddUse(1);
        }
    }

    ~AsyncBufferJob() override
    {
        m_thread.WaitForExit();
        for (AsyncEntry& entry : m_entries) {
            if (entry.loaded != nullptr) MemoryManager::Free(entry.loaded);
            if (!m_finished && !m_isSave)
                if (IBuffer* buffer = EntryBuffer(entry)) buffer->AddUse(-1);
        }
    }

    void Start()
    {
        if (!m_thread.Start(Work, this, CThread::eNormal)) Work(&m_thread);
    }

    bool Poll() override
    {
        if (m_thread.m_bRunning.load()) return false;
        m_thread.WaitForExit();
        for (AsyncEntry& entry : m_entries) {
            if (!m_isSave) {
                IBuffer* buffer = EntryBuffer(entry);
                if (buffer != nullptr) {
                    buffer->AddUse(-1);
                    if (entry.ok && entry.loadedLength > 0)
                        IBuffer::CopyMemoryToBuffer(buffer, entry.loaded, entry.loadedLength, 0, entry.size,
                                                    entry.offset, true, false, false);
                } else {
                    // The buffer went before its load finished: nothing is
                    // written, and the event says the load failed.
                    entry.ok = false;
                }
            }
            if (!entry.ok) m_status = 0;
        }
        m_finished = true;
        return true;
    }

    int EventMap(int requestId) override
    {
        return CreateDsMap(3, "id", static_cast<double>(requestId), nullptr, "status",
                           static_cast<double>(m_status), nullptr, "error", 0.0, nullptr);
    }

private:
    // The worker: only the real paths mapped on the main thread, and the
    // entries' own data.
    static void* Work(CThread* thread)
    {
        auto* job = static_cast<AsyncBufferJob*>(thread->m_pArgument);
        for (AsyncEntry& entry : job->m_entries) {
            if (job->m_isSave) {
                const std::string& path = entry.paths[0];
                if (path.empty()) continue;
                EnsureDirectoryIsCreated(path.c_str());
                entry.ok = LoadSave::_WriteFile(path.c_str(), entry.data.data(), static_cast<int>(entry.data.size()));
                continue;
            }
            for (const std::string& path : entry.paths) {
                if (path.empty()) continue;
                int length = 0;
                uint8_t* data = LoadSave::_ReadFile(path.c_str(), &length);
                if (data == nullptr) continue;
                entry.loaded = data;
                entry.loadedLength = length > 0 ? length : 0;
                entry.ok = true;
                break;
            }
        }
        return nullptr;
    }

    std::vector<AsyncEntry> m_entries;
    std::string m_group;
    bool m_isSave;
    int m_status = 1;
    bool m_finished = false;
    CThread m_thread;
};

// Starts the pending entries as one request under the group's name; the
// pending lists are empty afterwards. The request id, or -1.
int KickAsyncBuffer(const std::string& group, bool isSave)
{
    std::vector<AsyncEntry> entries = std::move(isSave ? g_pendingSaves : g_pendingLoads);
    g_pendingSaves.clear();
    g_pendingLoads.clear();
    if (!isSave) {
        int inBundle = 0;
        for (const AsyncEntry& entry : entries) {
            dbg_csol->Output("LOAD: checking file %s\n", entry.name.c_str());
            if (LoadSave::BundleFileExists(entry.name.c_str())) ++inBundle;
        }
        dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(entries.size()), inBundle);
        if (inBundle != 0 && inBundle != static_cast<int>(entries.size())) {
            QXError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    if (g_pfnBufferAsyncPost == nullptr) {
        rel_csol->Output("%s\n", "asynchronous buffer files: no event queue to finish them");
        return -1;
    }
    auto* job = new AsyncBufferJob(std::move(entries), group, isSave);
    job->Start();
    return g_pfnBufferAsyncPost(job);
}

BODY(F_BufferSaveAsync)
{
    Builtin_SetReal(&result, -1.0);
    if (!g_pendingLoads.empty()) {
        QXError("mixing async save and loads in the same group");
        return;
    }
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = QXGetString(args, 1);
    if (buffer == nullptr || name == nullptr) return;
    // The range is checked as a synchronous save checks it, so the copy
    // never reads outside the block.
    int n = 0;
    AsyncEntry entry;
    entry.name = name;
    if (buffer->Size() > 0) {
        const int offset = std::clamp(QXGetInt32(args, 2), 0, buffer->Size() - 1);
        const int size = QXGetInt32(args, 3);
        n = size < 0 ? buffer->Size() - offset : std::min(size, buffer->Size() - offset);
        entry.data.assign(buffer->Data() + offset, buffer->Data() + offset + n);
    }
    entry.size = n;
    g_pendingSaves.insert(g_pendingSaves.begin(), std::move(entry));
    if (g_asyncGroup) return;
    Builtin_SetReal(&result, KickAsyncBuffer("default", true));
}

BODY(F_BufferLoadAsync)
{
    Builtin_SetReal(&result, -1.0);
    if (!g_pendingSaves.empty()) {
        QXError("mixing async save and loads in the same group");
        return;
    }
    const int id = QXGetInt32(args, 0);
    IBuffer* buffer = BufferArg(args, 0);
    const char* name = QXGetString(args, 1);
    if (buffer == nullptr || name == nullptr) return;
    AsyncEntry entry;
    entry.name = name;
    entry.bufferId = id;
    entry.serial = GetIBufferSerial(id);
    entry.offset = QXGetInt32(args, 2);
    entry.size = QXGetInt32(args, 3);
    g_pendingLoads.insert(g_pendingLoads.begin(), std::move(entry));
    if (g_asyncGroup) return;
    Builtin_SetReal(&result, KickAsyncBuffer("default", false));
}

BODY(F_BufferAsyncGroupBegin)
{
    if (g_asyncGroup) {
        QXError("only one buffer group at a time");
        return;
    }
    const char* name = QXGetString(args, 0);
    if (name == nullptr) name = "";
    if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        QXError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_asyncGroup = name;
}

BODY(F_BufferAsyncGroupEnd)
{
    Builtin_SetReal(&result, -1.0);
    if (!g_asyncGroup) {
        QXError("no matching buffer_group_begin");
        return;
    }
    const std::string group = *g_asyncGroup;
    int id = -1;
    if (!g_pendingLoads.empty())
        id = KickAsyncBuffer(group, false);
    else if (!g_pendingSaves.empty())
        id = KickAsyncBuffer(group, true);
    else
        QXError("no content in group to save");
    g_asyncGroup.reset();
    Builtin_SetReal(&result, id);
}

BODY(F_BufferAsyncGroupOption)
{
    Builtin_SetReal(&result, 0.0);
    const char* option = QXGetString(args, 0);
    if (option == nullptr) return;
    const std::string name = option;
    if (name == "subtitle" || name == "slottitle") {
        const char* text = QXGetString(args, 1);
        (name == "subtitle" ? g_saveSubTitle : g_saveSlotTitle) = text != nullptr ? text : "";
        Builtin_SetReal(&result, 1.0);
    } else if (name == "showdialog") {
        g_showSaveDialogs = QXGetBool(args, 1);
        Builtin_SetReal(&result, 1.0);
    } else if (name == "temprloc") {
        // Game code may not widen where files are written: the save area
        // stays the only writable place, so the folder is not admitted.
        const char* text = QXGetString(args, 1);
        rel_csol->Output("buffer_async_group_option: \"temprloc\" %s is ignored; files stay in the save area\n",
                         text != nullptr ? text : "");
    } else if (name == "savepadindex") {
        g_padSaveIndex = QXGetInt32(args, 1);
    } else if (name == "saveslotsize") {
        g_saveSlotSize = QXGetInt32(args, 1);
    } else if (name == "vita_outofspace_msg") {
        g_outOfSpaceMessage = QXGetInt32(args, 1);
    } else {
        dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}

// --- Copies, queries and ranges ------------------------------------------------------------

BODY(F_BufferCopy)
{
    Builtin_SetReal(&result, 0.0);
    IBuffer* source = GetIBuffer(QXGetInt32(args, 0));
    IBuffer* dest = GetIBuffer(QXGetInt32(args, 3));
    if (source == nullptr || dest == nullptr) {
        Error_Show_Action("Illegal Source Buffer Index", false);
        return;
    }
    if (source == dest) {
        Error_Show_Action("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(QXGetInt32(args, 1), QXGetInt32(args, 2), dest, QXGetInt32(args, 4));
}

BODY(F_BufferExists)
{
    Builtin_SetBool(&result, false);
    if (!IdKind(&args[0])) return;
    Builtin_SetBool(&result, GetIBuffer(QXGetInt32(args, 0)) != nullptr);
}

BODY(F_BufferGetType)
{
    Builtin_SetReal(&result, -1.0);
    if (!IdKind(&args[0])) return;
    if (IBuffer* buffer = GetIBuffer(QXGetInt32(args, 0))) Builtin_SetReal(&result, buffer->Format());
}

BODY(F_BufferGetAlignment)
{
    Builtin_SetReal(&result, -1.0);
    if (!IdKind(&args[0])) return;
    if (IBuffer* buffer = GetIBuffer(QXGetInt32(args, 0))) Builtin_SetReal(&result, buffer->Alignment());
}

BODY(F_BufferFill)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr)
        buffer->Fill(QXGetInt32(args, 1), QXGetInt32(args, 4), TypeArg(args, 2), &args[3], -1, true);
}

BODY(F_BufferGetSize)
{
    Builtin_SetReal(&result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0)) Builtin_SetReal(&result, buffer->Size());
}

BODY(F_BufferTell)
{
    Builtin_SetReal(&result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0)) Builtin_SetReal(&result, buffer->Tell());
}

BODY(F_BufferResize)
{
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Resize(QXGetInt32(args, 1));
}

BODY(F_BufferMD5)
{
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->MD5(&result, QXGetInt32(args, 1), QXGetInt32(args, 2));
}

BODY(F_BufferSHA1)
{
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->SHA1(&result, QXGetInt32(args, 1), QXGetInt32(args, 2));
}

BODY(F_BufferBase64Encode)
{
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Base64encode(&result, QXGetInt32(args, 1), QXGetInt32(args, 2));
}

BODY(F_BufferBase64Decode)
{
    Builtin_SetReal(&result, -1.0);
    auto buffer = std::make_unique<Buffer_Standard>();
    if (!buffer->Base64decode(QXGetString(args, 0), 0, -1)) {
        Error_Show_Action("Cannot load buffer file", false);
        return;
    }
    Builtin_SetReal(&result, AddIBuffer(buffer.release()));
}

BODY(F_BufferBase64DecodeExt)
{
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Base64decode(QXGetString(args, 1), QXGetInt32(args, 2), -1);
}

BODY(F_BufferSizeof)
{
    Builtin_SetReal(&result, IBuffer::SizeOf(TypeArg(args, 0)));
}

BODY(F_BufferGetAddress)
{
    IBuffer* buffer = BufferArg(args, 0, "buffer_get_address: Illegal Buffer Index");
    if (buffer == nullptr) return;
    FREE_RValue(&result);
    result.ptr = buffer->Data();
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// --- Surfaces ------------------------------------------------------------------------------

bool SurfaceExists(int surface)
{
    int w = 0, h = 0;
    return g_BufferSurfaceHooks.size != nullptr && g_BufferSurfaceHooks.size(surface, &w, &h);
}

BODY(F_BufferGetSurface)
{
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_get_surface(): Illegal Buffer Index");
    if (buffer == nullptr) return;
    const int surface = QXGetInt32(args, 1);
    if (!SurfaceExists(surface)) {
        Error_Show_Action("Error in buffer_get_surface(): surface does not exist", false);
        return;
    }
    buffer->GetSurface(surface, QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4));
}

BODY(F_BufferSetSurface)
{
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_set_surface(): Illegal Buffer Index");
    if (buffer == nullptr) return;
    const int surface = QXGetInt32(args, 1);
    if (!SurfaceExists(surface)) {
        Error_Show_Action("Error in buffer_set_surface(): surface does not exist", false);
        return;
    }
    buffer->SetSurface(surface, QXGetInt32(args, 3), QXGetInt32(args, 4));
}

// --- Vertex buffers ------------------------------------------------------------------------

// The vertex buffer's view, checked in the order the messages are given:
// exists, not frozen, has vertices and a format. Reports with the prefix.
bool VertexView(int id, const char* prefix, const char* missing, const char* frozen, const char* empty,
                BufferVertexView* view)
{
    if (g_pfnBufferVertexView == nullptr || !g_pfnBufferVertexView(id, view)) {
        Error_Show_Action((std::string(prefix) + missing).c_str(), false);
        return false;
    }
    if (view->frozen) {
        Error_Show_Action((std::string(prefix) + frozen).c_str(), false);
        return false;
    }
    if (view->vertexCount <= 0 || view->format < 0) {
        Error_Show_Action((std::string(prefix) + empty).c_str(), false);
        return false;
    }
    return true;
}

// Checks a vertex range of the view, with the built-in's prefix on the
// messages; the count is cut to the vertices there are from start.
bool VertexRange(const char* prefix, const BufferVertexView& view, int start, int* count)
{
    const char* problem = nullptr;
    if (*count < 1)
        problem = "Specified number of verts invalid.";
    else if (start < 0 || start >= view.vertexCount)
        problem = "Specified start vertex out of range.";
    else if (!view.formatExists)
        problem = "vertex format is invalid.";
    if (problem != nullptr) {
        Error_Show_Action((std::string(prefix) + problem).c_str(), false);
        return false;
    }
    *count = std::min(*count, view.vertexCount - start);
    return true;
}

// A new buffer holding count vertices' bytes from start; its id or -1.
int BufferFromVertices(const BufferVertexView& view, int format, int alignment, int start, int count)
{
    const int64_t bytes = static_cast<int64_t>(view.stride) * count;
    if (bytes <= 0 || bytes > IBuffer::kMaxSize || view.data == nullptr) return -1;
    if (format < eBuffer_Format_Fixed || format > eBuffer_Format_VBuffer) {
        QXError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                "buffer_vbuffer");
        return -1;
    }
    const int id = CreateBuffer(static_cast<int>(bytes), format, alignment);
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr) return -1;
    std::memcpy(buffer->Data(), view.data + static_cast<int64_t>(view.stride) * start, static_cast<size_t>(bytes));
    return id;
}

namespace {

// The two forms that make a new buffer from a vertex buffer: all of its
// vertices, or (range) the vertices from start that count gives.
void CreateFromVertexBuffer(RValue& result, RValue* args, bool range)
{
    Builtin_SetReal(&result, -1.0);
    const std::string prefix =
        range ? "buffer_create_from_vertex_buffer_ext: " : "buffer_create_from_vertex_buffer: ";
    BufferVertexView view;
    if (!VertexView(QXGetInt32(args, 0), prefix.c_str(), "Specified vertex buffer doesn't exist.",
                    "Can't create buffer from frozen vertex buffer.", "Can't create buffer from empty vertex buffer.",
                    &view))
        return;
    const int alignment = QXGetInt32(args, 2);
    if (alignment < 1 || alignment > 1024) {
        Error_Show_Action((prefix + "Illegal alignment size").c_str(), false);
        return;
    }
    int start = 0;
    int count = view.vertexCount;
    if (range) {
        start = QXGetInt32(args, 3);
        count = QXGetInt32(args, 4);
        if (!VertexRange(prefix.c_str(), view, start, &count)) return;
    } else if (!view.formatExists) {
        // A format that no longer exists has no stride: nothing to copy.
        Error_Show_Action((prefix + "vertex format is invalid.").c_str(), false);
        return;
    }
    const int id = BufferFromVertices(view, QXGetInt32(args, 1), alignment, start, count);
    if (id < 0) {
        Error_Show_Action("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return;
    }
    Builtin_SetReal(&result, id);
}

}  // namespace

BODY(F_BufferCreateFromVertexBuffer)
{
    CreateFromVertexBuffer(result, args, false);
}

BODY(F_BufferCreateFromVertexBufferExt)
{
    CreateFromVertexBuffer(result, args, true);
}

BODY(F_BufferCopyFromVertexBuffer)
{
    const char* prefix = "buffer_copy_from_vertex_buffer: ";
    BufferVertexView view;
    if (!VertexView(QXGetInt32(args, 0), prefix, "Illegal Vertex Buffer Index", "Can't copy from frozen vertex buffer.",
                    "Can't copy from empty vertex buffer.", &view))
        return;
    const int start = QXGetInt32(args, 1);
    int count = QXGetInt32(args, 2);
    if (!VertexRange(prefix, view, start, &count)) return;
    IBuffer* dest = BufferArg(args, 3, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    if (dest == nullptr) return;
    const int64_t bytes = static_cast<int64_t>(view.stride) * count;
    if (bytes <= 0 || bytes > IBuffer::kMaxSize || view.data == nullptr) return;
    IBuffer::CopyMemoryToBuffer(dest, view.data + static_cast<int64_t>(view.stride) * start, static_cast<int>(bytes),
                                0, -1, QXGetInt32(args, 4),
                                dest->Format() == eBuffer_Format_Grow || dest->Size() == 0,
                                dest->Format() == eBuffer_Format_Wrap, false);
}

#undef BODY

}  // namespace

int QXZVL_BUFFER_Write(int id, int type, RValue* value)
{
    IBuffer* buffer = GetIBuffer(id);
    if (buffer == nullptr) {
        Error_Show_Action(kIllegalIndex, false);
        return -1;
    }
    return buffer->Write(static_cast<eBuffer_Type>(type), value);
}

void InitBufferFunctions()
{
    Function_Add("buffer_create", F_BufferCreate, 3, false);
    Function_Add("buffer_delete", F_BufferDelete, 1, false);
    Function_Add("buffer_write", F_BufferWrite, 3, false);
    Function_Add("buffer_read", F_BufferRead, 2, false);
    Function_Add("buffer_poke", F_BufferPoke, 4, false);
    Function_Add("buffer_peek", F_BufferPeek, 3, false);
    Function_Add("buffer_seek", F_BufferSeek, 3, false);
    Function_Add("buffer_save", F_BufferSave, 2, false);
    Function_Add("buffer_save_ext", F_BufferSaveExt, 4, false);
    Function_Add("buffer_load", F_BufferLoad, 1, false);
    Function_Add("buffer_load_ext", F_BufferLoadExt, 3, false);
    Function_Add("buffer_load_partial", F_BufferLoadPartial, 5, false);
    Function_Add("buffer_save_async", F_BufferSaveAsync, 4, false);
    Function_Add("buffer_load_async", F_BufferLoadAsync, 4, false);
    Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, false);
    Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, false);
    Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, false);
    Function_Add("buffer_copy", F_BufferCopy, 5, false);
    Function_Add("buffer_exists", F_BufferExists, 1, false);
    Function_Add("buffer_get_type", F_BufferGetType, 1, false);
    Function_Add("buffer_get_alignment", F_BufferGetAlignment, 1, false);
    Function_Add("buffer_fill", F_BufferFill, 5, false);
    Function_Add("buffer_get_size", F_BufferGetSize, 1, false);
    Function_Add("buffer_tell", F_BufferTell, 1, false);
    Function_Add("buffer_resize", F_BufferResize, 2, false);
    Function_Add("buffer_md5", F_BufferMD5, 3, false);
    Function_Add("buffer_sha1", F_BufferSHA1, 3, false);
    Function_Add("buffer_base64_encode", F_BufferBase64Encode, 3, false);
    Function_Add("buffer_base64_decode", F_BufferBase64Decode, 1, false);
    Function_Add("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, false);
    Function_Add("buffer_sizeof", F_BufferSizeof, 1, false);
    Function_Add("buffer_get_address", F_BufferGetAddress, 1, false);
    Function_Add("buffer_get_surface", F_BufferGetSurface, 5, false);
    Function_Add("buffer_set_surface", F_BufferSetSurface, 5, false);
    Function_Add("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, false);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, false);
    Function_Add("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, false);
}

void FINALIZE_BufferAsync()
{
    g_pendingSaves.clear();
    g_pendingLoads.clear();
    g_asyncGroup.reset();
}
