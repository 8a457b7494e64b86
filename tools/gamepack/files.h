#pragma once
// File access for the packer: reading what the description names, writing
// the result, and the PNG header check.
#include <cstdint>
#include <string>
#include <vector>

namespace gamepack {

// name relative to baseDir unless it is absolute.
std::string ResolvePath(const std::string& baseDir, const std::string& name);

// Reads a whole file; on failure returns false with the system's reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& reason);

// Writes the bytes to a temporary file beside path and renames it over
// path, so that a failed write never leaves a half-written file behind.
// A path that exists and is not a regular file (a device, a pipe) is
// written to directly.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason);

// Checks the PNG signature and the IHDR chunk; gives the image size.
bool ReadPngSize(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height);

}  // namespace gamepack
