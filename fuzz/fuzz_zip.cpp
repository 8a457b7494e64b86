// Feeds arbitrary bytes to the zip expansion as a game package. Each input
// is unpacked into a fresh folder; the run stops (abort) when anything was
// written outside that folder: beside it, or at any place an entry's name
// points to outside it.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "data/zip_unzip.h"
#include "value/console.h"

namespace {

namespace fs = std::filesystem;

// What is at a path: nothing, or its kind, size and time.
struct Seen {
    bool exists = false;
    fs::file_type type = fs::file_type::none;
    uintmax_t size = 0;
    fs::file_time_type time{};

    bool operator==(const Seen&) const = default;
};

Seen Look(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    Seen seen;
    if (error || !fs::exists(status)) return seen;
    seen.exists = true;
    seen.type = status.type();
    if (fs::is_regular_file(status)) seen.size = fs::file_size(path, error);
    seen.time = fs::last_write_time(path, error);
    return seen;
}

// The places outside `folder` that the archive's entry names point to, as
// the expansion forms its paths ("folder/name"), with what is there now.
std::vector<std::pair<fs::path, Seen>> PlacesOutside(const fs::path& archive, const fs::path& folder)
{
    std::vector<std::pair<fs::path, Seen>> places;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) return places;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_UNCHANGED);
        if (name == nullptr) continue;
        const fs::path target = fs::path(folder.string() + "/" + name).lexically_normal();
        const fs::path relative = target.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == "..") places.emplace_back(target, Look(target));
    }
    zip_discard(zip);
    return places;
}

// True when everything under `run` other than `archive` lies inside
// `folder` and is a plain file or folder.
bool OnlyInside(const fs::path& run, const fs::path& archive, const fs::path& folder)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(run, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        if (path == archive || path == folder) continue;
        const fs::path relative = path.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == "..") return false;
        const fs::file_status status = it->symlink_status(error);
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) return false;
    }
    return !error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    std::error_code error;
    std::string pattern = (fs::temp_directory_path() / "fuzz_zip_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path run = pattern;
    const fs::path archive = run / "package.zip";
    const fs::path folder = run / "out";
    {
        std::ofstream file(archive, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file) std::abort();
    }

    const auto before = PlacesOutside(archive, folder);
    std::vector<char> names(16 * 64);
    Command_Unzip(archive.c_str(), folder.c_str(), 16, 64, names.data());
    for (const auto& [place, seen] : before) {
        if (!(Look(place) == seen)) {
            std::fprintf(stderr, "written outside the folder: %s\n", place.c_str());
            std::abort();
        }
    }
    if (!OnlyInside(run, archive, folder)) {
        std::fprintf(stderr, "written beside the folder in %s\n", run.c_str());
        std::abort();
    }
    fs::remove_all(run, error);
    return 0;
}
