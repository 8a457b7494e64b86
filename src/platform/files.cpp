#include "platform/files.h"

#include <glob.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/os.h"

namespace fs = std::filesystem;

namespace platform {

// ---------------------------------------------------------------------------
// An open file

File::~File()
{
    Close();
}

File::File(File&& other) noexcept : m_file(std::exchange(other.m_file, nullptr)), m_error(other.m_error) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Close();
        m_file = std::exchange(other.m_file, nullptr);
        m_error = other.m_error;
    }
    return *this;
}

bool File::Open(const std::string& path, OpenMode mode)
{
    Close();
    const char* how = mode == OpenMode::Read ? "rb" : mode == OpenMode::Write ? "wb" : "ab";
    m_file = std::fopen(path.c_str(), how);
    m_error = m_file == nullptr ? errno : 0;
    return m_file != nullptr;
}

size_t File::Read(void* bytes, size_t count)
{
    m_error = 0;
    if (m_file == nullptr) return 0;
    const size_t got = std::fread(bytes, 1, count, m_file);
    if (got < count && std::ferror(m_file) != 0) {
        m_error = errno;
        std::clearerr(m_file);
    }
    return got;
}

bool File::Write(const void* bytes, size_t count)
{
    m_error = 0;
    if (m_file == nullptr) return false;
    if (count == 0) return true;
    if (std::fwrite(bytes, 1, count, m_file) == count) return true;
    m_error = errno;
    return false;
}

bool File::Flush()
{
    m_error = 0;
    if (m_file == nullptr) return false;
    if (std::fflush(m_file) == 0) return true;
    m_error = errno;
    return false;
}

bool File::Seek(int64_t offset, SeekFrom from)
{
    m_error = 0;
    if (m_file == nullptr) return false;
    const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    if (fseeko(m_file, static_cast<off_t>(offset), whence) == 0) return true;
    m_error = errno;
    return false;
}

int64_t File::Tell()
{
    m_error = 0;
    if (m_file == nullptr) return -1;
    const off_t at = ftello(m_file);
    if (at < 0) m_error = errno;
    return static_cast<int64_t>(at);
}

bool File::Close()
{
    if (m_file == nullptr) return true;
    m_error = 0;
    const bool ok = std::fclose(m_file) == 0;
    if (!ok) m_error = errno;
    m_file = nullptr;
    return ok;
}

std::string File::Why() const
{
    return m_error != 0 ? std::strerror(m_error) : "";
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t count, std::string* reason)
{
    File file;
    const bool ok = file.Open(path, OpenMode::Write) && file.Write(bytes, count) && file.Close();
    if (!ok && reason != nullptr) *reason = file.Why();
    return ok;
}

// ---------------------------------------------------------------------------
// Files and folders by name

PathKind KindOf(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return PathKind::Missing;
    if (fs::is_regular_file(status)) return PathKind::File;
    if (fs::is_directory(status)) return PathKind::Folder;
    return PathKind::Other;
}

bool IsFile(const std::string& path)
{
    return KindOf(path) == PathKind::File;
}

bool FileSize(const std::string& path, uint64_t* size)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const uintmax_t bytes = fs::file_size(path, error);
    if (error) return false;
    *size = static_cast<uint64_t>(bytes);
    return true;
}

bool MakeFolders(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    return !error && fs::is_directory(path, error);
}

bool RemoveFile(const std::string& path)
{
    std::error_code error;
    return fs::remove(path, error);
}

bool RemoveTree(const std::string& path)
{
    std::error_code error;
    const uintmax_t removed = fs::remove_all(path, error);
    return !error && removed > 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
}

bool ListFolder(const std::string& path, std::vector<std::string>* names)
{
    names->clear();
    std::error_code error;
    fs::directory_iterator entries(path, error);
    if (error) return false;
    for (const fs::directory_entry& entry : entries) names->push_back(entry.path().filename().string());
    std::sort(names->begin(), names->end());
    return true;
}

bool MatchPaths(const std::string& pattern, std::vector<std::string>* paths)
{
    paths->clear();
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) paths->push_back(found.gl_pathv[i]);
    globfree(&found);
    return !paths->empty();
}

bool SetPermissions(const std::string& path, unsigned mode)
{
    std::error_code error;
    fs::permissions(path, static_cast<fs::perms>(mode & 0777u), fs::perm_options::replace, error);
    return !error;
}

// ---------------------------------------------------------------------------
// Path texts

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string ExtensionOf(const std::string& path)
{
    return fs::path(path).extension().string();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

std::string NormalPath(const std::string& path)
{
    return fs::path(path).lexically_normal().string();
}

bool LiesUnder(const std::string& path, const std::string& root)
{
    const fs::path relative = fs::path(path).lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? std::string() : absolute.string();
}

std::string ResolvedPath(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
}

std::string CurrentFolder()
{
    std::error_code error;
    const fs::path here = fs::current_path(error);
    return error ? std::string() : here.string();
}

// ---------------------------------------------------------------------------
// The bundle and the save area

std::string BundleFolder()
{
    return FolderOf(GetExeName());
}

std::string SaveAreaFolder(const std::string& gameFolder)
{
    const std::string folder = JoinPath(UserDataFolder(), gameFolder);
    MakeFolders(folder);
    return folder;
}

}  // namespace platform
