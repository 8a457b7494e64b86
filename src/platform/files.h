#pragma once
// Files and folders: the one place the runner opens, writes, lists and
// removes files, and works out the text of paths. The save area and the
// bundle are located here too, so every path a game can reach starts from
// these functions. Whole-file reading with its size bound is in os.h.
//
// Nothing here throws: a failure is answered with false (or an empty text)
// and, where a caller tells the user, the system's words for why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a file is opened.
enum class OpenMode {
    Read,    // an existing file, from its start
    Write,   // created, or emptied when it exists
    Append,  // created when missing; every write goes to its end
};

// Where a seek counts from.
enum class SeekFrom { Start, Current, End };

// An open file, closed when the handle goes. Reads and writes are buffered;
// Flush hands the buffered bytes to the system.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path` (closing what the handle held); false, with Why() saying
    // why, when it cannot be opened.
    bool Open(const std::string& path, OpenMode mode);
    bool IsOpen() const { return m_file != nullptr; }
    explicit operator bool() const { return IsOpen(); }

    // Reads up to `count` bytes; the number read, fewer at the end of the
    // file or on an error.
    size_t Read(void* bytes, size_t count);
    // Writes all `count` bytes; false when they could not all be written.
    bool Write(const void* bytes, size_t count);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    bool Flush();
    bool Seek(int64_t offset, SeekFrom from);
    // The position from the start; -1 when it cannot be told.
    int64_t Tell();
    // Closes the file; false when buffered bytes could not be written. A
    // closed handle answers true.
    bool Close();

    // The system's words for why the last call on this handle failed; ""
    // after one that did not (a short read at the end of the file among
    // them).
    std::string Why() const;

private:
    std::FILE* m_file = nullptr;
    int m_error = 0;
};

// Writes `count` bytes as the whole content of `path`, creating or emptying
// it; false, with the system's words in `reason` when given, when the file
// cannot be opened or written completely.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t count, std::string* reason = nullptr);

// What a path names, links followed.
enum class PathKind {
    Missing,  // nothing there, or the path cannot be looked at
    File,     // a regular file
    Folder,
    Other,    // a device, pipe or socket
};
PathKind KindOf(const std::string& path);
// Whether `path` is a regular file (links followed).
bool IsFile(const std::string& path);
// The size of a regular file in bytes; false when it has none.
bool FileSize(const std::string& path, uint64_t* size);

// Makes the folder with its missing parents; true when it is there
// afterwards.
bool MakeFolders(const std::string& path);
// Removes one file or empty folder; false when nothing was removed.
bool RemoveFile(const std::string& path);
// Removes a file or a whole folder tree; false when something could not be
// removed or nothing was there.
bool RemoveTree(const std::string& path);
// Renames (moves) a file or folder, replacing a file at `to`; false, with
// nothing changed, when it cannot be done.
bool RenameFile(const std::string& from, const std::string& to);
// The names (not paths) of the entries of a folder, sorted, without "."
// and ".."; false when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>* names);
// The paths a shell wildcard pattern ("dir/*.sav") matches, in sorted
// order; false, with `paths` left empty, when nothing matches or the
// pattern cannot be read.
bool MatchPaths(const std::string& pattern, std::vector<std::string>* paths);
// Sets a file's permission bits (the low nine bits of `mode`).
bool SetPermissions(const std::string& path, unsigned mode);

// Path texts, worked out on the text alone unless said otherwise.
// The folder part of a path: "a/b" of "a/b/c.png"; "" for a bare name.
std::string FolderOf(const std::string& path);
// The last part of a path: "c.png" of "a/b/c.png".
std::string FileNameOf(const std::string& path);
// The extension of the last part with its dot: ".png" of "a/b/c.png"; "" for
// none.
std::string ExtensionOf(const std::string& path);
// `name` taken inside `folder` (an absolute `name` stands alone).
std::string JoinPath(const std::string& folder, const std::string& name);
// The path with "." and ".." parts and doubled separators worked out.
std::string NormalPath(const std::string& path);
// Whether `path` lies at or under `root`: seen from `root` it does not
// begin by climbing out (".."). Both are taken as given, so callers that
// must see through links pass ResolvedPath of each.
bool LiesUnder(const std::string& path, const std::string& root);
// The path made absolute from the current folder; "" when that cannot be
// read.
std::string AbsolutePath(const std::string& path);
// The path with every link and "." or ".." of its existing part resolved
// (the rest is kept as text); "" on failure.
std::string ResolvedPath(const std::string& path);
// The process's current folder; "" when it cannot be read.
std::string CurrentFolder();

// The bundle: the folder of the executable, where the game's own files are
// shipped.
std::string BundleFolder();
// The game's save area, UserDataFolder()/gameFolder (no trailing "/"),
// made with its parents when missing (a failure to make it is left for the
// first write there to find).
std::string SaveAreaFolder(const std::string& gameFolder);

}  // namespace platform
