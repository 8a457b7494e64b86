#include "data/load_save.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/save_area.h"
#include "platform/files.h"
#include "value/console.h"
#include "value/memory_manager.h"

QXWhitelistFilename* g_pSaveWhitelist = nullptr;
QXWhitelistFilename* g_pLoadWhitelist = nullptr;

namespace {

// Room for the absolute form of a name.
constexpr int kFullPathSize = 2048;

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// When path is the folder itself or lies under it (folder ends with "/"),
// the position in path where the rest begins; npos otherwise. The match is
// on whole path components.
size_t RestAfterFolder(const std::string& path, const char* folder)
{
    if (folder == nullptr || folder[0] == '\0') return std::string::npos;
    const std::string prefix = WithoutTrailingSlash(folder);
    if (prefix == "/") return path.empty() || path[0] != '/' ? std::string::npos : 1;
    if (path.compare(0, prefix.size(), prefix) != 0) return std::string::npos;
    if (path.size() == prefix.size()) return path.size();
    if (path[prefix.size()] != '/') return std::string::npos;
    return prefix.size() + 1;
}

std::string FullPathOf(const std::string& name)
{
    char full[kFullPathSize];
    GetFullPathOf(name.c_str(), full, kFullPathSize);
    return full;
}

std::string Slashed(const char* name)
{
    std::string text = name;
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Shipped files are stored lower-case with "_" for spaces.
void BundleSpelling(std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ') text[i] = '_';
    }
}

// Links are followed: a path that the system would take outside the save
// area (a link inside it pointing out) is not in it.
bool ResolvesIntoSaveArea(const std::string& path, const char* savePrefix)
{
    const std::string root = platform::ResolvedPath(WithoutTrailingSlash(savePrefix));
    const std::string resolved = platform::ResolvedPath(path);
    return !root.empty() && !resolved.empty() && platform::LiesUnder(resolved, root);
}

void CopyOut(char* out, int outSize, const std::string& text)
{
    if (out == nullptr || outSize <= 0) return;
    // A name too long for the caller's buffer is not cut (that would name
    // another file): it maps to nothing.
    if (text.size() >= static_cast<size_t>(outSize)) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// The folder relative names hang under: the working directory, else (none
// set yet) the bundle folder, as the full-path function takes them.
const char* WorkingDirectory()
{
    const char* working = GetWorkingDirectoryPrePend();
    return working != nullptr && working[0] != '\0' ? working : GetFilePrePend();
}

std::string SaveFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return {};
    const char* savePrefix = GetSavePrePend();
    if (savePrefix == nullptr || savePrefix[0] == '\0') return {};
    const std::string full = FullPathOf(Slashed(name));

    // A name already in the save area stays itself, also when the save area
    // lies under the working directory (it would otherwise be nested again).
    std::string result;
    const size_t afterWorking = RestAfterFolder(full, WorkingDirectory());
    if (RestAfterFolder(full, savePrefix) != std::string::npos) {
        result = full;
    } else if (afterWorking != std::string::npos) {
        result = WithoutTrailingSlash(savePrefix) + "/" + full.substr(afterWorking);
    } else if (IsFilenameInWhiteList(g_pSaveWhitelist, full.c_str())) {
        return full;
    } else {
        return {};
    }
    if (!ResolvesIntoSaveArea(result, savePrefix)) {
        const std::string resolved = platform::ResolvedPath(result);
        if (resolved.empty() || !IsFilenameInWhiteList(g_pSaveWhitelist, resolved.c_str())) return {};
    }
    return WithoutTrailingSlash(result);
}

std::string BundleFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return {};
    const std::string full = FullPathOf(Slashed(name));
    // A read-only place outside both folders (an installed workshop item,
    // a file the user picked) is read where it lies, links included only
    // when they stay inside it.
    if (IsFilenameInWhiteList(g_pLoadWhitelist, full.c_str())) {
        const std::string resolved = platform::ResolvedPath(full);
        if (resolved.empty() || IsFilenameInWhiteList(g_pLoadWhitelist, resolved.c_str()))
            return WithoutTrailingSlash(full);
        return {};
    }
    const char* bundlePrefix = GetFilePrePend();
    if (bundlePrefix == nullptr || bundlePrefix[0] == '\0') return {};
    const std::string bundle = WithoutTrailingSlash(bundlePrefix);
    const std::string bundleSlash = bundle == "/" ? bundle : bundle + "/";
    const std::string here = platform::CurrentFolder();

    std::string result;
    const size_t afterHere = here.empty() || here == "/" ? std::string::npos : RestAfterFolder(full, here.c_str());
    const size_t afterWorking = RestAfterFolder(full, WorkingDirectory());
    if (afterHere != std::string::npos) {
        if (RestAfterFolder(bundle, here.c_str()) == std::string::npos) {
            result = bundleSlash + full.substr(afterHere);
            BundleSpelling(result, bundleSlash.size());
        } else {
            result = full;
            BundleSpelling(result, afterHere);
        }
    } else if (afterWorking != std::string::npos) {
        result = bundleSlash + full.substr(afterWorking);
        BundleSpelling(result, bundleSlash.size());
    } else {
        return {};
    }
    // A name under the current folder but beside the bundle is not a
    // shipped file.
    if (RestAfterFolder(result, bundle.c_str()) == std::string::npos) return {};
    return WithoutTrailingSlash(result);
}

bool Exists(const std::string& path)
{
    return !path.empty() && platform::KindOf(path) != platform::PathKind::Missing;
}

}  // namespace

void LoadSave::_GetSaveFileName(char* out, int outSize, const char* name)
{
    CopyOut(out, outSize, SaveFileName(name));
}

void LoadSave::_GetBundleFileName(char* out, int outSize, const char* name)
{
    CopyOut(out, outSize, BundleFileName(name));
}

bool LoadSave::SaveFileExists(const char* name)
{
    return Exists(SaveFileName(name));
}

bool LoadSave::BundleFileExists(const char* name)
{
    return Exists(BundleFileName(name));
}

uint8_t* LoadSave::ReadSaveFile(const char* name, int* length)
{
    const std::string path = SaveFileName(name);
    if (path.empty()) return nullptr;
    return _ReadFile(path.c_str(), length);
}

uint8_t* LoadSave::ReadBundleFile(const char* name, int* length)
{
    if (name == nullptr || name[0] == '\0') return nullptr;
    // The name as given is read when it exists and is a file of the bundle
    // or of the save area; any other existing path (an absolute one
    // elsewhere, one climbing out) is not read through here.
    const std::string given = Slashed(name);
    if (platform::IsFile(given)) {
        const std::string absolute = platform::NormalPath(platform::AbsolutePath(given));
        const char* bundle = GetFilePrePend();
        const char* save = GetSavePrePend();
        const bool inBundle = RestAfterFolder(absolute, bundle) != std::string::npos;
        const bool inSave = save != nullptr && save[0] != '\0' &&
                            RestAfterFolder(absolute, save) != std::string::npos &&
                            ResolvesIntoSaveArea(absolute, save);
        if (inBundle || inSave) return _ReadFile(absolute.c_str(), length);
    }
    const std::string path = BundleFileName(name);
    if (path.empty()) return nullptr;
    return _ReadFile(path.c_str(), length);
}

bool LoadSave::WriteFile(const char* name, const void* data, int length)
{
    const std::string path = SaveFileName(name);
    if (path.empty()) return false;
    EnsureDirectoryIsCreated(path.c_str());
    return _WriteFile(path.c_str(), data, length);
}

bool LoadSave::RemoveSaveFile(const char* name)
{
    const std::string path = SaveFileName(name);
    if (path.empty()) return false;
    return platform::KindOf(path) == platform::PathKind::File && platform::RemoveFile(path);
}

uint8_t* LoadSave::_ReadFile(const char* path, int* length)
{
    if (length != nullptr) *length = 0;
    if (path == nullptr || path[0] == '\0') return nullptr;
    platform::File file;
    uint64_t size = 0;
    if (!file.Open(path, platform::OpenMode::Read) || !platform::FileSize(path, &size)) {
        const std::string why = file.IsOpen() ? "not a regular file" : file.Why();
        std::fprintf(stderr, "_ReadFile : %s : %s\n", path, why.c_str());
        dbg_csol->Output("filename is %s\n", path);
        return nullptr;
    }
    // The file system's length sizes the block, so it is checked first: no
    // file past the signed 32-bit lengths the callers keep.
    if (size > static_cast<uint64_t>(INT_MAX - 1)) {
        std::fprintf(stderr, "_ReadFile : %s : the file is too large\n", path);
        return nullptr;
    }
    // One byte more than the data, zero, so text readers find an end.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size + 1, __FILE__, __LINE__, true));
    size_t done = 0;
    while (done < size) {
        const size_t got = file.Read(block + done, size - done);
        if (got == 0) break;
        done += got;
        if (done < size) std::printf("read underflow detected\n");
    }
    // A file that shrank while being read gives what was there.
    if (length != nullptr) *length = static_cast<int>(done);
    return block;
}

bool LoadSave::_WriteFile(const char* path, const void* data, int length)
{
    if (path == nullptr || path[0] == '\0' || length < 0 || (data == nullptr && length > 0)) return false;
    platform::File file;
    // The bytes reach the system only at the close: a full disk shows there.
    if (!file.Open(path, platform::OpenMode::Write) || !file.Write(data, static_cast<size_t>(length)) ||
        !file.Close()) {
        std::fprintf(stderr, "_WriteFile : %s : %s\n", path, file.Why().c_str());
        return false;
    }
    return true;
}

int LoadSave::_GetSize(const char* path)
{
    uint64_t size = 0;
    if (path == nullptr || path[0] == '\0' || !platform::FileSize(path, &size)) return -1;
    return size > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

// ---------------------------------------------------------------------------
// The whitelist

namespace {

bool DirectoryNodeAdmits(const QXWhitelistFilename* node, const char* path)
{
    const char* name = node->m_name;
    size_t length = std::strlen(name);
    while (length > 1 && name[length - 1] == '/') --length;
    if (std::strncmp(path, name, length) != 0) return false;
    // Whole path components only: /a/b admits /a/b and /a/b/c, not /a/bc.
    return path[length] == '\0' || path[length] == '/' || name[length - 1] == '/';
}

bool FileNodeAdmits(const QXWhitelistFilename* node, const char* path)
{
    return strcasecmp(node->m_name, path) == 0;
}

}  // namespace

bool IsFilenameInWhiteList(QXWhitelistFilename* list, const char* path)
{
    if (path == nullptr) return false;
    for (const QXWhitelistFilename* node = list; node != nullptr; node = node->m_next) {
        if (node->m_name == nullptr || node->m_name[0] == '\0') continue;
        if (node->m_isDirectory ? DirectoryNodeAdmits(node, path) : FileNodeAdmits(node, path)) return true;
    }
    return false;
}

bool IsDirectoryInWhitelist(QXWhitelistFilename* list, const char* path)
{
    if (path == nullptr) return false;
    for (const QXWhitelistFilename* node = list; node != nullptr; node = node->m_next) {
        if (node->m_name == nullptr || node->m_name[0] == '\0' || !node->m_isDirectory) continue;
        if (DirectoryNodeAdmits(node, path)) return true;
    }
    return false;
}

void AddToWhiteList(QXWhitelistFilename** list, const char* name, bool isDirectory)
{
    if (list == nullptr || name == nullptr) return;
    auto* node = static_cast<QXWhitelistFilename*>(
        MemoryManager::Alloc(sizeof(QXWhitelistFilename), __FILE__, __LINE__, true));
    const size_t length = std::strlen(name);
    node->m_name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(node->m_name, name, length + 1);
    node->m_isDirectory = isDirectory;
    node->m_next = *list;
    *list = node;
}

bool FileExists(const char* name)
{
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

// ---------------------------------------------------------------------------
// Path texts

namespace {

char* NewText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The last "/" or "\" of the text, or null.
const char* LastSeparator(const char* text)
{
    const char* slash = std::strrchr(text, '/');
    const char* backslash = std::strrchr(text, '\\');
    return slash > backslash ? slash : backslash;
}

}  // namespace

char* ExtractFilePath(const char* path)
{
    if (path == nullptr) return NewText("", 0);
    const char* separator = LastSeparator(path);
    if (separator == nullptr || separator == path) return NewText("", 0);
    return NewText(path, static_cast<size_t>(separator - path));
}

char* ExtractFileName(const char* path)
{
    if (path == nullptr) return NewText("", 0);
    const char* separator = LastSeparator(path);
    const char* name = separator != nullptr ? separator + 1 : path;
    return NewText(name, std::strlen(name));
}

char* ExtractFileExt(const char* path)
{
    if (path == nullptr) return NewText("", 0);
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return NewText("", 0);
    return NewText(dot, std::strlen(dot));
}

char* ExtractFileDrive(const char* path)
{
    if (path == nullptr) return NewText("", 0);
    return NewText(path, std::strlen(path));
}

bool IsPathDelimiter(const char* text, int index)
{
    if (text == nullptr || index <= 0) return false;
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(index) >= length) return false;
    return text[index] == '/' || text[index] == '\\';
}

void ExcludeTrailingPathDelimiter(char* text)
{
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length >= 2 && (text[length - 1] == '/' || text[length - 1] == '\\')) text[length - 1] = '\0';
}

bool ForceDirectories(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    std::string folder = path;
    if (folder.size() >= 2 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (folder.size() < 3 || platform::KindOf(folder) == platform::PathKind::Folder) return true;
    char* parent = ExtractFilePath(folder.c_str());
    const bool parentMade = ForceDirectories(parent);
    MemoryManager::Free(parent);
    if (platform::KindOf(folder) != platform::PathKind::Folder) return platform::MakeFolders(folder);
    return parentMade;
}

void EnsureDirectoryIsCreated(const char* path)
{
    if (path == nullptr) return;
    const char* separator = std::strrchr(path, '\\');
    if (separator == nullptr) separator = std::strrchr(path, '/');
    if (separator == nullptr) return;
    const std::string folder(path, static_cast<size_t>(separator - path));
    ForceDirectories(folder.c_str());
}

void DestroyDir(const char* path)
{
    if (path == nullptr || path[0] == '\0') return;
    platform::RemoveTree(path);
}
