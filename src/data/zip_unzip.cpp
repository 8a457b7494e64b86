#include "data/zip_unzip.h"
#include "data/load_save.h"

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_support.h"
#include "platform/files.h"
#include "platform/library.h"
#include "value/console.h"

namespace {

// The zip library is opened at the first extraction, not linked: it and the
// cryptography library it needs would otherwise be loaded and relocated at
// every start by games that never unpack an archive.
struct ZipApi {
    void (*error_init)(zip_error_t*);
    void (*error_fini)(zip_error_t*);
    void (*error_set)(zip_error_t*, int, int);
    zip_int64_t (*error_to_data)(const zip_error_t*, void*, zip_uint64_t);
    void (*stat_init)(zip_stat_t*);
    zip_int64_t (*source_seek_compute_offset)(zip_uint64_t, zip_uint64_t, void*, zip_uint64_t, zip_error_t*);
    zip_int64_t (*source_make_command_bitmap)(zip_source_cmd_t, ...);
    zip_source_t* (*source_function_create)(zip_source_callback, void*, zip_error_t*);
    void (*source_free)(zip_source_t*);
    zip_t* (*open_from_source)(zip_source_t*, int, zip_error_t*);
    int (*file_get_external_attributes)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*, zip_uint32_t*);
    zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t);
    zip_int64_t (*get_num_entries)(zip_t*, zip_flags_t);
    const char* (*get_name)(zip_t*, zip_uint64_t, zip_flags_t);
    int (*stat_index)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*);
    zip_file_t* (*fopen_index)(zip_t*, zip_uint64_t, zip_flags_t);
    int (*fclose)(zip_file_t*);
    int (*close)(zip_t*);
    void (*discard)(zip_t*);
};
ZipApi g_zip;

// Opens the library and finds its entry points once; the reason when it
// cannot.
bool LoadZip(std::string* why)
{
    static std::string failure;
    static const bool loaded = [] {
        void* library = platform::OpenSystemLibrary("libzip.so.4", &failure);
        if (library == nullptr) return false;
        const auto find = [&](auto& entry, const char* name) {
            platform::FindLibrarySymbol(library, "libzip.so.4", entry, name, failure);
        };
        find(g_zip.error_init, "zip_error_init");
        find(g_zip.error_fini, "zip_error_fini");
        find(g_zip.error_set, "zip_error_set");
        find(g_zip.error_to_data, "zip_error_to_data");
        find(g_zip.stat_init, "zip_stat_init");
        find(g_zip.source_seek_compute_offset, "zip_source_seek_compute_offset");
        find(g_zip.source_make_command_bitmap, "zip_source_make_command_bitmap");
        find(g_zip.source_function_create, "zip_source_function_create");
        find(g_zip.source_free, "zip_source_free");
        find(g_zip.open_from_source, "zip_open_from_source");
        find(g_zip.file_get_external_attributes, "zip_file_get_external_attributes");
        find(g_zip.fread, "zip_fread");
        find(g_zip.get_num_entries, "zip_get_num_entries");
        find(g_zip.get_name, "zip_get_name");
        find(g_zip.stat_index, "zip_stat_index");
        find(g_zip.fopen_index, "zip_fopen_index");
        find(g_zip.fclose, "zip_fclose");
        find(g_zip.close, "zip_close");
        find(g_zip.discard, "zip_discard");
        // Kept open for the rest of the run.
        return failure.empty();
    }();
    if (!loaded && why != nullptr) *why = failure;
    return loaded;
}

// Longest output path written ("folder/name"), as the fixed path buffer of
// the file layer allows.
constexpr size_t kMaxOutputPath = 1023;
// Entries are copied through a buffer of this size, so a large (or lying)
// entry size never turns into one large allocation.
constexpr size_t kCopyChunk = 64 * 1024;

// True when `path`, with every link already on disk resolved, lies under
// `root` (itself resolved).
bool ResolvesInside(const std::string& root, const std::string& path)
{
    const std::string resolved = platform::ResolvedPath(path);
    return !resolved.empty() && platform::LiesUnder(resolved, root);
}

// The archive as libzip reads it: a file opened by the platform layer and
// read in place, so a large archive is never held whole in memory.
struct ArchiveFile {
    platform::File file;
    uint64_t size = 0;
    zip_error_t error{};
};

zip_int64_t Fail(ArchiveFile* archive, int code)
{
    g_zip.error_set(&archive->error, code, 0);
    return -1;
}

zip_int64_t ReadArchive(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* archive = static_cast<ArchiveFile*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return archive->file.Seek(0, platform::SeekFrom::Start) ? 0 : Fail(archive, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ: {
        const size_t got = archive->file.Read(data, static_cast<size_t>(length));
        if (got < length && !archive->file.Why().empty()) return Fail(archive, ZIP_ER_READ);
        return static_cast<zip_int64_t>(got);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) return Fail(archive, ZIP_ER_INVAL);
        auto* stat = static_cast<zip_stat_t*>(data);
        g_zip.stat_init(stat);
        stat->size = archive->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return g_zip.error_to_data(&archive->error, data, length);
    case ZIP_SOURCE_SEEK: {
        const int64_t here = archive->file.Tell();
        if (here < 0) return Fail(archive, ZIP_ER_TELL);
        const zip_int64_t to = g_zip.source_seek_compute_offset(static_cast<zip_uint64_t>(here), archive->size, data,
                                                              length, &archive->error);
        if (to < 0) return -1;
        return archive->file.Seek(to, platform::SeekFrom::Start) ? 0 : Fail(archive, ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_TELL: {
        const int64_t here = archive->file.Tell();
        return here < 0 ? Fail(archive, ZIP_ER_TELL) : here;
    }
    case ZIP_SOURCE_SUPPORTS:
        return g_zip.source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        return Fail(archive, ZIP_ER_OPNOTSUPP);
    }
}

// Opens the archive at `path` for reading through `archive`, which must
// outlive the returned handle and have its error record finished after it;
// nullptr when it cannot be opened or is no archive.
zip_t* OpenArchive(const char* path, ArchiveFile& archive)
{
    g_zip.error_init(&archive.error);
    if (!platform::FileSize(path, &archive.size) || !archive.file.Open(path, platform::OpenMode::Read)) return nullptr;
    zip_error_t error;
    g_zip.error_init(&error);
    zip_source_t* source = g_zip.source_function_create(ReadArchive, &archive, &error);
    zip_t* zip = source != nullptr ? g_zip.open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (zip == nullptr) g_zip.source_free(source);
    g_zip.error_fini(&error);
    return zip;
}

// The entry's Unix permission bits (low 9 bits of the mode in the upper half
// of its external attributes); 0 when the archive was not made on a Unix
// system or has none.
unsigned EntryMode(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (g_zip.file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return 0;
    if (opsys != ZIP_OPSYS_UNIX) return 0;
    return (attributes >> 16) & 0777u;
}

// Copies the open entry into the file at `out` (its folders created).
// False when the file cannot be written or the entry's data is damaged: a
// short read says so on standard output (what was read is kept), and a
// checksum that does not match fails the read after the last byte.
bool WriteEntry(zip_file_t* entry, zip_uint64_t size, const std::string& out)
{
    platform::File file;
    if (!platform::MakeFolders(platform::FolderOf(out)) || !file.Open(out, platform::OpenMode::Write)) return false;
    std::vector<char> buffer(kCopyChunk);
    zip_uint64_t done = 0;
    bool written = true;
    while (done < size) {
        const zip_uint64_t want = std::min<zip_uint64_t>(size - done, buffer.size());
        const zip_int64_t got = g_zip.fread(entry, buffer.data(), want);
        if (got <= 0) break;
        if (written) written = file.Write(buffer.data(), static_cast<size_t>(got));
        done += static_cast<zip_uint64_t>(got);
    }
    if (done < size) {
        std::printf("%s\n", "read underflow detected");
        written = false;
    } else {
        char probe;
        if (g_zip.fread(entry, &probe, 1) != 0) written = false;  // the checksum is checked at the end
    }
    return file.Close() && written;
}

}  // namespace

int Command_Unzip(const char* archive, const char* folder, int namesMax, int stride, char* namesOut)
{
    if (archive == nullptr || folder == nullptr) return 0;
    std::string why;
    if (!LoadZip(&why)) {
        dbg_csol->Output("Unable to open %s for decompression: %s\n", archive, why.c_str());
        return 0;
    }
    ArchiveFile file;
    zip_t* zip = OpenArchive(archive, file);
    if (zip == nullptr) {
        dbg_csol->Output("Unable to open %s for decompression\n", archive);
        g_zip.error_fini(&file.error);
        return 0;
    }

    platform::MakeFolders(folder);
    const std::string root = platform::ResolvedPath(platform::AbsolutePath(folder));

    const zip_int64_t count = g_zip.get_num_entries(zip, 0);
    const int n = count < 0 ? 0 : count > INT_MAX ? INT_MAX : static_cast<int>(count);
    // An entry that cannot be written makes the whole extraction fail (0),
    // though the other entries are still written: a caller must not take a
    // partial copy for the whole archive. A refused entry is only reported:
    // it is never meant to be part of the copy.
    bool whole = true;
    for (int i = 0; i < n; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* name = g_zip.get_name(zip, index, ZIP_FL_UNCHANGED);
        if (name == nullptr) {
            whole = false;
            continue;
        }
        const std::string output = std::string(folder) + "/" + name;
        if (namesOut != nullptr && stride > 0 && i < namesMax)
            std::snprintf(namesOut + static_cast<size_t>(i) * static_cast<size_t>(stride), static_cast<size_t>(stride),
                          "%s", output.c_str());

        zip_stat_t stat;
        if (g_zip.stat_index(zip, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size == 0)
            continue;
        if (!NameStaysInside(name) || output.size() > kMaxOutputPath || !ResolvesInside(root, output)) {
            rel_csol->Output("UNZIP: entry %s refused: it would be written outside %s\n", name, folder);
            std::fprintf(stderr, "UNZIP: entry %s refused: it would be written outside %s\n", name, folder);
            continue;
        }
        // Opened by index: two entries whose names differ only in case stay
        // two entries.
        zip_file_t* entry = g_zip.fopen_index(zip, index, 0);
        if (entry == nullptr) {
            dbg_csol->Output("%s", "UNZIP: Failed to write compressed file entry :o\n");
            whole = false;
            continue;
        }
        const bool written = WriteEntry(entry, stat.size, output);
        g_zip.fclose(entry);
        if (!written) {
            dbg_csol->Output("%s", "UNZIP: Failed to write compressed file entry :o\n");
            whole = false;
            continue;
        }
        if (const unsigned mode = EntryMode(zip, index); mode != 0) platform::SetPermissions(output, mode);
    }
    if (g_zip.close(zip) != 0) g_zip.discard(zip);
    g_zip.error_fini(&file.error);
    return whole ? n : 0;
}

int LoadSave::_ExpandCompressedFile(const char* folder, const char* archive, char* namesOut, int stride, int namesMax)
{
    return Command_Unzip(archive, folder, namesMax, stride, namesOut);
}
