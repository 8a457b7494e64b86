/*
 * Loads whole files into memory, replaces files on disk in one step, and reads the size of a PNG
 * from its first bytes. Reading, writing and the PNG check return false on failure, and the first
 * two also pass back a text for the reason. Regular and new files are written through a temporary
 * neighbour that is renamed at the end, while other existing paths go through WriteInPlace.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace gamepack {

namespace {

// The result of fclose is dropped here, so the writers release the pointer and call fclose
// themselves where a late write error matters.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The casts come before the shifts because a uint8_t would promote to a signed int; bytes 00 00 01
// 2C give 300.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

std::string ResolvePath(const std::string& baseDir, const std::string& name)
{
    if (name.empty() || name[0] == '/' || baseDir.empty()) {
        return name;
    }
    return baseDir.back() == '/' ? baseDir + name : baseDir + "/" + name;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& reason)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        out.insert(out.end(), buffer, buffer + n);
    }
    if (std::ferror(f.get())) {
        // Reading a directory ends here on Linux (EISDIR).
        reason = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    return true;
}

// Writes straight into path (for devices and pipes, which a rename would
// replace instead of writing to).
static bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason)
{
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // fclose stands first so that it runs even after a short fwrite; it flushes buffered bytes and
    // can still fail.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) {
        reason = std::strerror(errno);
    }
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return WriteInPlace(path, bytes, reason);
    }
    std::string temp = path + ".tmp";
    {
        FilePtr f(std::fopen(temp.c_str(), "wb"));
        if (!f) {
            reason = std::strerror(errno);
            return false;
        }
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        ok = std::fflush(f.get()) == 0 && ok;
        if (!ok) {
            // The reason is taken before the cleanup, whose own calls may change errno.
            reason = std::strerror(errno);
            f.reset();
            std::remove(temp.c_str());
            return false;
        }
        if (std::fclose(f.release()) != 0) {
            reason = std::strerror(errno);
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadPngSize(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the first chunk: length 13, "IHDR", width, height.
    if (png.size() < 8 + 8 + 13 || std::memcmp(png.data(), kSignature, 8) != 0) {
        return false;
    }
    // The signature fills bytes 0 to 7, the chunk length 8 to 11 and the type 12 to 15, so width
    // starts at 16 and height at 20.
    if (BigEndian32(&png[8]) != 13 || std::memcmp(&png[12], "IHDR", 4) != 0) {
        return false;
    }
    width = BigEndian32(&png[16]);
    height = BigEndian32(&png[20]);
    return width > 0 && height > 0;
}

}  // namespace gamepack
