// The file built-ins: numbered text and binary files over in-memory files,
// the older single text file, file and folder tests and changes in the save
// area, file searches and name texts. Every name a game gives goes through
// the save-area and bundle mapping, so nothing outside them is read,
// written, renamed or removed.
#include "data/builtins_file.h"

#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "data/file_support.h"
#include "data/load_save.h"
#include "data/qx_file.h"
#include "platform/files.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

constexpr int kSlots = 32;
constexpr int kPathSize = 2048;

constexpr const char* kMaximum = "Cannot open another file (maximum exceeded).";
constexpr const char* kNotOpened = "File is not opened.";
constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kNotForReadingOld = "File not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";

// Text slots: 1 to 31 for file_text_*, 0 for the older single text file.
enum TextStatus : int { kClosed = 0, kReading = 1, kWriting = 2 };
char* textfiles[kSlots];
_QXFILE* textfile[kSlots];
int filestatus[kSlots];
// The older text file and the C library's end-of-file indicator: set when a
// read met the end, cleared by a seek.
platform::File s_oldFile;
bool s_oldEof = false;

struct BinFile {
    char* name;
    int mode;  // 0 read, 1 write, 2 read and write
    _QXFILE* file;
};
BinFile binfiles[kSlots];
bool bfilestatus[kSlots];

// The results of the file search in progress.
struct QXFindData {
    size_t index = 0;
    std::vector<std::string> names;
};
QXFindData g_qxFindData;
bool filesrused = false;

void Report(const char* message)
{
    Error_Show_Action(message, false);
}

std::string SavePath(const char* name)
{
    char out[kPathSize];
    LoadSave::_GetSaveFileName(out, kPathSize, name);
    return out;
}

std::string BundlePath(const char* name)
{
    char out[kPathSize];
    LoadSave::_GetBundleFileName(out, kPathSize, name);
    return out;
}

// The save-area path when the file is there, else the bundle path when it
// is there, else (with fallback) the save-area path, else "".
std::string Resolve(const char* name, bool fallback)
{
    if (name == nullptr || name[0] == '\0') return {};
    if (LoadSave::SaveFileExists(name)) return SavePath(name);
    if (LoadSave::BundleFileExists(name)) return BundlePath(name);
    return fallback ? SavePath(name) : std::string();
}

const char* Text(RValue* args, int argc, int i)
{
    return i < argc ? QXGetString(args, i) : nullptr;
}

int Id(RValue* args, int argc, int i)
{
    return i < argc ? QXGetInt32(args, i) : -1;
}

void SetName(char*& slot, const char* name)
{
    QXStrFree(slot);
    slot = QXStrDup(name);
}

void ClearName(char*& slot)
{
    QXStrFree(slot);
    slot = nullptr;
}

int FreeTextSlot()
{
    for (int i = 1; i < kSlots; ++i)
        if (filestatus[i] == kClosed) return i;
    return -1;
}

int FreeBinSlot()
{
    for (int i = 1; i < kSlots; ++i)
        if (!bfilestatus[i]) return i;
    return -1;
}

bool ValidId(int id)
{
    return id >= 1 && id < kSlots;
}

// The open binary file of the id, or null after reporting message.
BinFile* OpenBin(int id, const char* message)
{
    if (!ValidId(id) || !bfilestatus[id] || binfiles[id].file == nullptr) {
        Report(message);
        return nullptr;
    }
    return &binfiles[id];
}

// The text file of the id open in the given direction, or null after
// reporting message.
_QXFILE* OpenText(int id, int status, const char* message)
{
    if (!ValidId(id) || filestatus[id] != status || textfile[id] == nullptr) {
        Report(message);
        return nullptr;
    }
    return textfile[id];
}

// Opens path as a text file in a free slot; the id, or -1.
int OpenTextSlot(const std::string& path, const char* mode, int status)
{
    const int id = FreeTextSlot();
    if (id < 0) {
        Report(kMaximum);
        return -1;
    }
    _QXFILE* file = LoadSave::fopen(path.c_str(), mode);
    if (file == nullptr) return -1;
    SetName(textfiles[id], path.c_str());
    textfile[id] = file;
    filestatus[id] = status;
    return id;
}

void CloseOldFile()
{
    if (s_oldFile.IsOpen() && !s_oldFile.Close())
        std::fprintf(stderr, "Could not write the file %s: %s\n", textfiles[0] != nullptr ? textfiles[0] : "",
                     s_oldFile.Why().c_str());
    s_oldEof = false;
    ClearName(textfiles[0]);
    filestatus[0] = kClosed;
}

// The next byte of the older text file, or EOF.
int OldGetc()
{
    unsigned char c = 0;
    if (s_oldFile.Read(&c, 1) == 1) return c;
    s_oldEof = true;
    return EOF;
}

bool OldOpen(int status)
{
    return filestatus[0] == status && s_oldFile.IsOpen();
}

// The older text file opened with a C library mode on the save-area path.
void OpenOldForWriting(const char* name, platform::OpenMode mode, const char* message)
{
    if (name == nullptr || name[0] == '\0') {
        Report(message);
        return;
    }
    CloseOldFile();
    const std::string path = SavePath(name);
    if (path.empty()) {
        Report(message);
        return;
    }
    EnsureDirectoryIsCreated(path.c_str());
    if (!s_oldFile.Open(path, mode)) return;
    SetName(textfiles[0], path.c_str());
    filestatus[0] = kWriting;
}

// A new result text from a block of characters.
void SetText(RValue& result, const std::string& text)
{
    Builtin_SetString(&result, text.c_str());
}

// Composed UTF-8 of a name the file system may hold decomposed.
std::string Composed(const char* name)
{
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(name));
    if (composed == nullptr) return name;
    std::string text(reinterpret_cast<char*>(composed));
    std::free(composed);
    return text;
}

void CollectMatches(const std::string& mask, std::vector<std::string>& names)
{
    if (mask.empty()) return;
    std::vector<std::string> found;
    platform::MatchPaths(mask, &found);
    for (const std::string& path : found) {
        const size_t slash = path.rfind('/');
        const std::string name = Composed(path.c_str() + (slash != std::string::npos ? slash + 1 : 0));
        if (name == "." || name == ".." || name.empty()) continue;
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
    }
}

// The folder part of a name for filename_path and filename_dir: the name's
// own, else that of the file's save-area or bundle path.
std::string FolderOfName(const char* name)
{
    char* folder = ExtractFilePath(name);
    std::string text = folder;
    MemoryManager::Free(folder);
    if (!text.empty()) return text;
    std::string path;
    if (LoadSave::SaveFileExists(name))
        path = SavePath(name);
    else if (LoadSave::BundleFileExists(name))
        path = BundlePath(name);
    if (path.empty()) return {};
    folder = ExtractFilePath(path.c_str());
    text = folder;
    MemoryManager::Free(folder);
    return text;
}

std::string Taken(char* text)
{
    std::string copy = text != nullptr ? text : "";
    MemoryManager::Free(text);
    return copy;
}

}  // namespace

void File_ClearSlots()
{
    // Nothing is written back: the slots of an earlier run are only let go.
    for (int i = 0; i < kSlots; ++i) {
        if (textfile[i] != nullptr) {
            QXStrFree(textfile[i]->m_pName);
            textfile[i]->m_pName = nullptr;
            LoadSave::fclose(textfile[i]);
        }
        if (binfiles[i].file != nullptr) {
            QXStrFree(binfiles[i].file->m_pName);
            binfiles[i].file->m_pName = nullptr;
            LoadSave::fclose(binfiles[i].file);
        }
        ClearName(textfiles[i]);
        ClearName(binfiles[i].name);
        textfile[i] = nullptr;
        filestatus[i] = kClosed;
        binfiles[i] = BinFile{};
        bfilestatus[i] = false;
    }
    CloseOldFile();
    g_qxFindData = QXFindData{};
    filesrused = false;
}

void (*g_pfnFileShutdownQueue)() = nullptr;

void FINALIZE_Function_File()
{
    if (g_pfnFileShutdownQueue != nullptr) g_pfnFileShutdownQueue();
    // Binary files reach the disk when the game ends; text files only when
    // the game closes them.
    for (int i = 1; i < kSlots; ++i) {
        if (bfilestatus[i] && binfiles[i].file != nullptr) LoadSave::fclose(binfiles[i].file);
        binfiles[i].file = nullptr;
        ClearName(binfiles[i].name);
        bfilestatus[i] = false;
        if (textfile[i] != nullptr) {
            QXStrFree(textfile[i]->m_pName);
            textfile[i]->m_pName = nullptr;
            LoadSave::fclose(textfile[i]);
        }
        textfile[i] = nullptr;
        ClearName(textfiles[i]);
        filestatus[i] = kClosed;
    }
    CloseOldFile();
    g_qxFindData = QXFindData{};
    filesrused = false;
}

// ---------------------------------------------------------------------------
// Binary files

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    const char* name = Text(args, argc, 0);
    const int mode = argc > 1 ? QXGetInt32(args, 1) : 0;
    const int id = FreeBinSlot();
    if (id < 0) {
        Report(kMaximum);
        return;
    }
    // A name that maps to neither place (outside the save area) is refused
    // here rather than losing its data at the close.
    const std::string path = Resolve(name, true);
    if (path.empty()) {
        dbg_csol->Output("Error opening binary file %s\n", name != nullptr ? name : "");
        return;
    }
    const char* fileMode = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    if (mode != 0) EnsureDirectoryIsCreated(path.c_str());
    _QXFILE* file = LoadSave::fopen(path.c_str(), fileMode);
    if (file == nullptr) {
        dbg_csol->Output("Error opening binary file %s\n", name);
        return;
    }
    SetName(binfiles[id].name, path.c_str());
    binfiles[id].mode = mode;
    binfiles[id].file = file;
    bfilestatus[id] = true;
    Builtin_SetReal(&result, id);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), "Trying to rewrite unopened file.");
    if (bin == nullptr) return;
    LoadSave::fclose(bin->file);
    bin->file = LoadSave::fopen(bin->name, "wb+");
    bin->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int id = Id(args, argc, 0);
    BinFile* bin = OpenBin(id, "Trying to close unopened file.");
    if (bin == nullptr) return;
    LoadSave::fclose(bin->file);
    bin->file = nullptr;
    ClearName(bin->name);
    bfilestatus[id] = false;
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), kNotOpened);
    if (bin == nullptr) return;
    Builtin_SetReal(&result, LoadSave::ftell(bin->file));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), kNotOpened);
    if (bin == nullptr) return;
    const int cursor = LoadSave::ftell(bin->file);
    const int length = LoadSave::fseek(bin->file, 0, 2);
    LoadSave::fseek(bin->file, cursor, 0);
    Builtin_SetReal(&result, length);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), kNotOpened);
    if (bin == nullptr) return;
    const int position = argc > 1 ? QXGetInt32(args, 1) : 0;
    LoadSave::fseek(bin->file, std::max(position, 0), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), kNotOpened);
    if (bin == nullptr) return;
    uint8_t byte = 0;
    if ((bin->mode == 0 || bin->mode == 2) && LoadSave::fread(&byte, 1, 1, bin->file) == 1) {
        Builtin_SetReal(&result, byte);
        return;
    }
    Report("Error reading byte.");
    Builtin_SetReal(&result, 0);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    BinFile* bin = OpenBin(Id(args, argc, 0), kNotOpened);
    if (bin == nullptr || (bin->mode != 1 && bin->mode != 2)) return;
    const uint8_t byte = static_cast<uint8_t>(argc > 1 ? QXGetInt32(args, 1) : 0);
    LoadSave::fwrite(&byte, 1, 1, bin->file);
}

// ---------------------------------------------------------------------------
// Text files

namespace {

// The path a text file opens at; empty (with the console line) when the
// name gives none.
std::string TextFilePath(const char* name, std::string path)
{
    if (path.empty()) dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
    return path;
}

}  // namespace

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    if (argc < 1 || KIND_RValue(&args[0]) != VALUE_STRING) {
        dbg_csol->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int id = FreeTextSlot();
    if (id < 0) {
        Report(kMaximum);
        return;
    }
    const char* text = QXGetString(args, 0);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(IBuffer::kMaxSize - 1)) return;
    textfile[id] = QXFile_FromBytes(text, static_cast<int>(length));
    SetName(textfiles[id], "FileFromString");
    filestatus[id] = kReading;
    Builtin_SetReal(&result, id);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    const char* name = Text(args, argc, 0);
    const std::string path = TextFilePath(name, Resolve(name, false));
    if (path.empty()) return;
    Builtin_SetReal(&result, OpenTextSlot(path, "rt", kReading));
}

namespace {

// Opens a text file of the save area for writing ("w") or appending ("a+");
// a shipped file is appended to in a copy in the save area.
void OpenTextForWriting(RValue& result, int argc, RValue* args, const char* mode)
{
    Builtin_SetReal(&result, -1);
    const char* name = Text(args, argc, 0);
    const std::string path = TextFilePath(name, SavePath(name));
    if (path.empty()) return;
    const bool append = mode[0] == 'a';
    if (append && !LoadSave::SaveFileExists(name) && LoadSave::BundleFileExists(name)) {
        _QXFILE* from = LoadSave::fopen(BundlePath(name).c_str(), "rb");
        _QXFILE* to = LoadSave::fopen(path.c_str(), "wb");
        if (from != nullptr && to != nullptr) {
            const int length = LoadSave::fseek(from, 0, 2);
            LoadSave::fseek(from, 0, 0);
            std::vector<uint8_t> bytes(static_cast<size_t>(length));
            LoadSave::fread(bytes.data(), 1, length, from);
            LoadSave::fwrite(bytes.data(), 1, length, to);
        }
        if (from != nullptr) LoadSave::fclose(from);
        if (to != nullptr) LoadSave::fclose(to);
    }
    EnsureDirectoryIsCreated(path.c_str());
    Builtin_SetReal(&result, OpenTextSlot(path, mode, kWriting));
}

}  // namespace

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OpenTextForWriting(result, argc, args, "w");
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OpenTextForWriting(result, argc, args, "a+");
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int id = Id(args, argc, 0);
    if (!ValidId(id)) {
        Report("Trying to close text file that has not been opened.");
        return;
    }
    if (filestatus[id] == kReading || filestatus[id] == kWriting) {
        ClearName(textfiles[id]);
        LoadSave::fclose(textfile[id]);
        textfile[id] = nullptr;
    }
    filestatus[id] = kClosed;
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kReading, kNotForReading);
    if (file == nullptr) return;
    std::string text;
    while (!LoadSave::qxfeof(file)) {
        const int c = LoadSave::fgetc(file);
        if (c == '\r' || c == '\n') {
            // The line end stays unread.
            LoadSave::fseek(file, -1, 1);
            break;
        }
        if (c != -1) text += static_cast<char>(c);
    }
    SetText(result, text);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kReading, kNotForReading);
    if (file == nullptr) return;
    double number = 0;
    LoadSave::freadreal(file, &number);
    Builtin_SetReal(&result, number);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kReading, kNotForReading);
    if (file == nullptr) return;
    std::string text;
    while (!LoadSave::qxfeof(file)) {
        const int c = LoadSave::fgetc(file);
        if (c != -1) text += static_cast<char>(c);
        if (c == '\n') break;
    }
    SetText(result, text);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kReading, kNotForReading);
    if (file == nullptr) return;
    Builtin_SetBool(&result, LoadSave::qxfeof(file));
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kReading, kNotForReading);
    if (file == nullptr) return;
    Builtin_SetBool(&result, LoadSave::qxfeoln(file));
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kWriting, kNotForWriting);
    if (file == nullptr) return;
    const char* text = Text(args, argc, 1);
    if (text != nullptr) LoadSave::fputs(file, text);
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kWriting, kNotForWriting);
    if (file == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", argc > 1 ? QXGetReal(args, 1) : 0.0);
    LoadSave::fputs(file, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    _QXFILE* file = OpenText(Id(args, argc, 0), kWriting, kNotForWriting);
    if (file == nullptr) return;
    LoadSave::fputs(file, "\n");
}

// ---------------------------------------------------------------------------
// The older single text file. It is driven by the C library's streams, but
// on the mapped path: reads from the save area or the bundle, writes to the
// save area only.

void F_FileOpenRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CloseOldFile();
    const char* name = Text(args, argc, 0);
    if (name == nullptr || !FileExists(name)) return;
    const std::string path = Resolve(name, false);
    if (path.empty()) return;
    if (!s_oldFile.Open(path, platform::OpenMode::Read)) return;
    SetName(textfiles[0], path.c_str());
    filestatus[0] = kReading;
}

void F_FileOpenWrite(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    OpenOldForWriting(Text(args, argc, 0), platform::OpenMode::Write, "Error opening file for writing.");
}

void F_FileOpenAppend(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    OpenOldForWriting(Text(args, argc, 0), platform::OpenMode::Append, "Error opening file for appending.");
}

void F_FileClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    CloseOldFile();
}

void F_FileEof(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!OldOpen(kReading)) {
        Report(kNotForReading);
        return;
    }
    Builtin_SetBool(&result, s_oldEof);
}

void F_FileReadString(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!OldOpen(kReading)) {
        Report(kNotForReadingOld);
        return;
    }
    std::string text;
    while (text.size() < 1023) {
        const int c = OldGetc();
        if (c == EOF || c == '\n' || c == '\r') break;
        text += static_cast<char>(c);
    }
    SetText(result, text);
}

void F_FileReadln(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!OldOpen(kReading)) {
        Report(kNotForReadingOld);
        return;
    }
    std::string text;
    while (text.size() < 1023) {
        const int c = OldGetc();
        if (c == EOF) break;
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    SetText(result, text);
}

void F_FileReadReal(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!OldOpen(kReading)) {
        Report(kNotForReadingOld);
        return;
    }
    // As "%lf" reads: white space skipped, then the longest number.
    int c = OldGetc();
    while (c != EOF && std::isspace(c)) c = OldGetc();
    double number = 0;
    if (c != EOF) {
        const int64_t start = s_oldFile.Tell() - 1;
        std::string text(1, static_cast<char>(c));
        char more[256];
        text.append(more, s_oldFile.Read(more, sizeof more));
        char* end = nullptr;
        number = std::strtod(text.c_str(), &end);
        s_oldFile.Seek(start + (end - text.c_str()), platform::SeekFrom::Start);
        s_oldEof = false;
    }
    Builtin_SetReal(&result, number);
}

void F_FileWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!OldOpen(kWriting)) {
        Report(kNotForWriting);
        return;
    }
    const char* text = Text(args, argc, 0);
    if (text != nullptr) s_oldFile.Write(std::string_view(text));
}

void F_FileWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!OldOpen(kWriting)) {
        Report(kNotForWriting);
        return;
    }
    char text[400];
    std::snprintf(text, sizeof text, "%10.4f", argc > 0 ? QXGetReal(args, 0) : 0.0);
    s_oldFile.Write(std::string_view(text));
}

void F_FileWriteln(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!OldOpen(kWriting)) {
        Report(kNotForWriting);
        return;
    }
    s_oldFile.Write(std::string_view("\n"));
}

// ---------------------------------------------------------------------------
// Files and folders

void F_FileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    Builtin_SetBool(&result, name != nullptr && (LoadSave::BundleFileExists(name) || LoadSave::SaveFileExists(name)));
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    if (name == nullptr || !LoadSave::SaveFileExists(name)) return;
    Builtin_SetBool(&result, LoadSave::RemoveSaveFile(name));
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* from = Text(args, argc, 0);
    const char* to = Text(args, argc, 1);
    if (from == nullptr || !LoadSave::SaveFileExists(from)) return;
    const std::string fromPath = SavePath(from);
    const std::string toPath = SavePath(to);
    Builtin_SetBool(&result, !fromPath.empty() && !toPath.empty() && platform::RenameFile(fromPath, toPath));
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    const char* source = Text(args, argc, 0);
    const char* destination = Text(args, argc, 1);
    if (source == nullptr) source = "";
    if (destination == nullptr) destination = "";
    const std::string from = Resolve(source, false);
    const std::string to = SavePath(destination);
    if (!to.empty()) EnsureDirectoryIsCreated(to.c_str());

    int length = 0;
    uint8_t* bytes = from.empty() ? nullptr : LoadSave::_ReadFile(from.c_str(), &length);
    // The fallback reads only inside the bundle or the save area.
    if (bytes == nullptr) bytes = LoadSave::ReadBundleFile(source, &length);
    if (bytes == nullptr) {
        dbg_csol->Output("Unable to open source file %s\n", source);
        return;
    }
    if (to.empty() || !LoadSave::_WriteFile(to.c_str(), bytes, length)) {
        dbg_csol->Output("Unable to open destination file %s\n", destination);
    } else {
        Builtin_SetReal(&result, 0);
    }
    MemoryManager::Free(bytes);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    const bool exists = name != nullptr && (platform::KindOf(SavePath(name)) == platform::PathKind::Folder ||
                                            platform::KindOf(BundlePath(name)) == platform::PathKind::Folder);
    Builtin_SetBool(&result, exists);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string path = SavePath(Text(args, argc, 0));
    Builtin_SetBool(&result, !path.empty() && ForceDirectories(path.c_str()));
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string path = SavePath(Text(args, argc, 0));
    if (!path.empty()) DestroyDir(path.c_str());
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_qxFindData = QXFindData{};
    filesrused = false;
    const char* mask = Text(args, argc, 0);
    // The attributes argument has no meaning on this platform.
    if (mask != nullptr && mask[0] != '\0') {
        CollectMatches(SavePath(mask), g_qxFindData.names);
        CollectMatches(BundlePath(mask), g_qxFindData.names);
    }
    if (g_qxFindData.names.empty()) {
        Builtin_SetString(&result, "");
        return;
    }
    filesrused = true;
    SetText(result, g_qxFindData.names[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!filesrused) {
        Builtin_SetString(&result, "");
        return;
    }
    ++g_qxFindData.index;
    if (g_qxFindData.index < g_qxFindData.names.size())
        SetText(result, g_qxFindData.names[g_qxFindData.index]);
    else
        Builtin_SetString(&result, "");
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (filesrused) g_qxFindData = QXFindData{};
    filesrused = false;
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0);
}

// ---------------------------------------------------------------------------
// File names

void F_FilenameName(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    SetText(result, name != nullptr ? Taken(ExtractFileName(name)) : std::string());
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    if (name == nullptr) {
        Error_Show_Action("null string passed to filename_path", true);
        return;
    }
    const std::string folder = FolderOfName(name);
    SetText(result, folder.empty() ? folder : folder + "/");
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    if (name == nullptr) {
        Error_Show_Action("null string passed to filename_dir", true);
        return;
    }
    std::string folder = FolderOfName(name);
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    SetText(result, folder);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    SetText(result, name != nullptr ? Taken(ExtractFileDrive(name)) : std::string());
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    SetText(result, name != nullptr ? Taken(ExtractFileExt(name)) : std::string());
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = Text(args, argc, 0);
    const char* ext = Text(args, argc, 1);
    if (name == nullptr) {
        Builtin_SetString(&result, "");
        return;
    }
    if (ext == nullptr) ext = "";
    const std::string text = name;
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        SetText(result, text.substr(0, dot) + ext);
    else if (ext[0] == '\0' || ext[0] == '.')
        SetText(result, text + ext);
    else
        SetText(result, text + "." + ext);
}
