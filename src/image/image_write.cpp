#include "image/image_write.h"

#include <png.h>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_support.h"
#include "data/save_area.h"
#include "platform/files.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

// The save area's file names fit a path buffer of this many bytes
// (terminator included); a longer one is refused rather than cut, which
// would write a different file.
constexpr size_t kSavePathBuffer = 2048;

// A file being written: its bytes collect in memory and reach the disk only
// when it is closed complete.
struct OutputFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// The full path of a name in the save area, or false when the name would
// leave it or the path is too long.
bool GetSaveFileName(const char* name, std::string& out)
{
    const char* saveArea = GetSavePrePend();
    if (saveArea == nullptr || name == nullptr || !NameStaysInside(name)) return false;
    out = std::string(saveArea) + name;
    return out.size() < kSavePathBuffer;
}

// Creates the folders on the way to a file; false when they cannot be made.
bool EnsureDirectoryIsCreated(const std::string& path)
{
    const std::string folder = platform::FolderOf(path);
    return folder.empty() || platform::MakeFolders(folder);
}

// Writes the collected bytes to the file's path; false when that fails.
bool CloseOutputFile(const OutputFile& file)
{
    return platform::WriteWholeFile(file.path, file.bytes.data(), file.bytes.size());
}

void pngWriteFn(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    if (file == nullptr || data == nullptr) return;
    file->bytes.insert(file->bytes.end(), data, data + length);
}

void pngFlushFn(png_structp)
{
    // The bytes stay in memory until the file is closed.
}

void ReportPngFailure(const char* message)
{
    dbg_csol->Output("%s", message);
}

// Encodes the pixels as a PNG into `file`. Everything with a destructor is
// made before the first setjmp: libpng's errors jump back into this frame,
// and a jump must not skip a destructor.
bool EncodePNG32(OutputFile& file, const uint8_t* pixels, int width, int height)
{
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = const_cast<png_bytep>(pixels + i * stride);

    // The installed library's own version text: a different one makes
    // png_create_write_struct refuse.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        ReportPngFailure("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        ReportPngFailure("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }

    if (setjmp(png_jmpbuf(png))) {
        ReportPngFailure("[write_png_file] Error during init_io\n");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, pngWriteFn, pngFlushFn);

    if (setjmp(png_jmpbuf(png))) {
        ReportPngFailure("[write_png_file] Error during writing header\n");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    if (setjmp(png_jmpbuf(png))) {
        ReportPngFailure("[write_png_file] Error during writing bytes");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_write_image(png, rows.data());

    if (setjmp(png_jmpbuf(png))) {
        ReportPngFailure("[write_png_file] Error during end of write");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_write_end(png, nullptr);

    png_destroy_write_struct(&png, &info);
    return true;
}

void PutU16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value)
{
    PutU16(at, value & 0xFFFF);
    PutU16(at + 2, value >> 16);
}

}  // namespace

bool WritePNG32(const char* name, const void* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    OutputFile file;
    if (!GetSaveFileName(name, file.path)) {
        dbg_csol->Output("WritePNG32: \"%s\" is not a file name in the save area\n", name != nullptr ? name : "");
        return false;
    }
    if (!EnsureDirectoryIsCreated(file.path)) return false;
    if (!EncodePNG32(file, static_cast<const uint8_t*>(pixels), width, height)) return false;
    return CloseOutputFile(file);
}

uint8_t* CreateBMP(const void* pixels, int width, int height, int* length, int bytesPerPixel)
{
    if (length != nullptr) *length = 0;
    if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel < 3) return nullptr;

    constexpr uint64_t kHeaderSize = 14 + 40;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    const uint64_t imageSize = rowBytes * static_cast<uint64_t>(height);
    const uint64_t fileSize = kHeaderSize + imageSize;
    // The sizes are 32-bit fields of the file, and the length an int.
    if (fileSize > static_cast<uint64_t>(std::numeric_limits<int>::max())) return nullptr;

    auto* bmp = static_cast<uint8_t*>(MemoryManager::Alloc(fileSize, __FILE__, __LINE__, true));
    // File header.
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp + 2, static_cast<uint32_t>(fileSize));
    PutU32(bmp + 6, 0);  // two reserved 16-bit words
    PutU32(bmp + 10, static_cast<uint32_t>(kHeaderSize));
    // Information header; the four words after the image size stay 0.
    PutU32(bmp + 14, 40);
    PutU32(bmp + 18, static_cast<uint32_t>(width));
    PutU32(bmp + 22, static_cast<uint32_t>(height));
    PutU16(bmp + 26, 1);
    PutU16(bmp + 28, 24);
    PutU32(bmp + 30, 0);
    PutU32(bmp + 34, static_cast<uint32_t>(imageSize));

    // Rows bottom-up: the last source row first. The block was cleared, so
    // the padding is already zero.
    const auto* source = static_cast<const uint8_t*>(pixels);
    const size_t pixelStride = static_cast<size_t>(bytesPerPixel);
    const size_t sourceStride = static_cast<size_t>(width) * pixelStride;
    uint8_t* out = bmp + kHeaderSize;
    for (int row = height - 1; row >= 0; --row, out += rowBytes) {
        const uint8_t* in = source + static_cast<size_t>(row) * sourceStride;
        for (int x = 0; x < width; ++x, in += pixelStride) std::memcpy(out + static_cast<size_t>(x) * 3, in, 3);
    }
    if (length != nullptr) *length = static_cast<int>(fileSize);
    return bmp;
}
