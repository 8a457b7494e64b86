#pragma once
// Every file the game names goes through LoadSave. It knows two places: the
// bundle (the read-only folder of the game data file and the files shipped
// with it) and the save area (the user's writable folder for the game). A
// game file name is mapped to a real path in either place; reads try the
// save area first and the bundle second, and every write goes to the save
// area. A name that would leave the save area (an absolute path elsewhere,
// ".." climbing out, a link pointing out) maps to nothing unless the save
// whitelist names it. Main thread only.
#include <cstddef>
#include <cstdint>

// An in-memory file (data/qx_file.h).
struct _QXFILE;
// A record of the asynchronous request queue and its callbacks (net/, above
// this floor, which also defines the HTTP starters below).
struct HTTP_REQ_CONTEXT;
using AsyncResultFn = int (*)(HTTP_REQ_CONTEXT* record, void* userData, int* mapId);
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);

class LoadSave {
public:
    // The save-area path of a name, or "" when the name may not be written
    // there. out holds outSize bytes and is always terminated.
    static void _GetSaveFileName(char* out, int outSize, const char* name);
    // The bundle path of a name (shipped files are stored lower-case with
    // "_" for spaces), or "".
    static void _GetBundleFileName(char* out, int outSize, const char* name);
    static bool SaveFileExists(const char* name);
    static bool BundleFileExists(const char* name);
    // A new memory-manager block holding the whole file (one zero byte for
    // an empty file), its length in *length; null when it cannot be read.
    static uint8_t* ReadSaveFile(const char* name, int* length);
    static uint8_t* ReadBundleFile(const char* name, int* length);
    // Maps the name into the save area, makes the missing folders and
    // writes the whole file. False when the name may not be written or the
    // write fails (a full disk, a read-only folder).
    static bool WriteFile(const char* name, const void* data, int length);
    static bool RemoveSaveFile(const char* name);
    // The raw whole-file transfers on a real path.
    static uint8_t* _ReadFile(const char* path, int* length);
    static bool _WriteFile(const char* path, const void* data, int length);
    // The file's length, or -1 when it cannot be opened.
    static int _GetSize(const char* path);
    // Command_Unzip(archive, folder, namesMax, stride, namesOut): the number
    // of entries, below 1 on failure.
    static int _ExpandCompressedFile(const char* folder, const char* archive, char* namesOut, int stride,
                                     int namesMax);

    // In-memory files (data/qx_file.cpp): read whole when opened, written
    // back to the save area when a writable one is closed.
    static _QXFILE* fopen(const char* name, const char* mode);
    // Writes a writable file back and frees it; false (with a line on
    // stderr) when the write-back failed.
    static bool fclose(_QXFILE* file);
    static int ftell(_QXFILE* file);
    static int fseek(_QXFILE* file, int offset, int origin);
    static bool qxfeof(_QXFILE* file);
    static bool qxfeoln(_QXFILE* file);
    static int fgetc(_QXFILE* file);
    static int freadreal(_QXFILE* file, double* number);
    static int fread(void* memory, int size, int count, _QXFILE* file);
    static int fwrite(const void* memory, int size, int count, _QXFILE* file);
    static int fputs(_QXFILE* file, const char* text);

    // HTTP starters (net/http_glue.cpp): each makes a request record with a
    // 131072-byte data block at the head of the queue and hands the request
    // to the HTTP client with the record's id. Callers read g_HTTP_ID first:
    // that is the id the record takes.
    static void HTTP_Get(const char* url, int unused, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData);
    static void HTTP_Post(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                          void* userData);
    static void HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                             AsyncResultFn result, AsyncCleanupFn cleanup, void* userData, int unused);
};

// The save whitelist: absolute names outside the save area that may still
// be written (nodes added at the head, never removed). A directory node
// admits the folder and what lies under it (a whole path component: /a/b
// does not admit /a/bc); a file node admits that path, ASCII case ignored.
struct QXWhitelistFilename {
    QXWhitelistFilename* m_next;
    char* m_name;
    bool m_isDirectory;
};
extern QXWhitelistFilename* g_pSaveWhitelist;
// The load whitelist: absolute names outside both folders that may be read
// (as bundle files) and never written.
extern QXWhitelistFilename* g_pLoadWhitelist;
bool IsFilenameInWhiteList(QXWhitelistFilename* list, const char* path);
bool IsDirectoryInWhitelist(QXWhitelistFilename* list, const char* path);
void AddToWhiteList(QXWhitelistFilename** list, const char* name, bool isDirectory);

// In the save area, or else in the bundle.
bool FileExists(const char* name);

// Path texts; each result is a new memory-manager text the caller frees.
char* ExtractFilePath(const char* path);
char* ExtractFileName(const char* path);
char* ExtractFileExt(const char* path);
char* ExtractFileDrive(const char* path);
bool IsPathDelimiter(const char* text, int index);
void ExcludeTrailingPathDelimiter(char* text);
// Makes a folder and its missing parents (0775); true when it exists after.
bool ForceDirectories(const char* path);
// Makes the folders of the path before its last separator.
void EnsureDirectoryIsCreated(const char* path);
// Deletes a folder and all it contains.
void DestroyDir(const char* path);
