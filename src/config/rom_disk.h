#pragma once
// The ROM disk: a table of files built into the runner itself (the particle
// shape images, the debug font), set up once at start-up.
//
// A table is int32 count, then count entries of int32 size and int32 offset
// (from the table start), then the entries' data, all little-endian. Files
// are named by their index in the table.
#include <cstdint>

class RomDisk {
public:
    // Makes table the disk. A plain table is used where it lies and must
    // outlive the disk; the runner's own table g_RomDisk is packed (it starts
    // with "ROMZ") and is unpacked into a block the disk owns. A table whose
    // entries do not fit it (or that does not unpack) is reported on the
    // release console and leaves the disk empty; null leaves it empty too.
    static void Init(unsigned char* table);

    // The data of file i, or null when i is negative or not below the count.
    static void* Load(int i);
    // The size in bytes of file i, or 0 when i is negative or not below the
    // count.
    static int Size(int i);
    // True when p points into the table: from its start up to the end of the
    // file that ends last.
    static bool MemoryInRomDisk(const void* p);

    // The table, and the sum of the sizes of all its files.
    static unsigned char* ms_pRomDiskBase;
    static int32_t ms_nRomDiskSize;
};

// Empties the disk and frees the block of an unpacked table.
void FINALIZE_RomDisk();

// The runner's built-in file table, packed (src/config/rom_disk_data.cpp,
// written by tools/romdisk/gen_rom_disk.py). File 0 is a flat white 64 x 64
// image; files 1 to 14 the particle shapes, file k + 1 for shape k (64 x 64
// "RAW " images, white, the shape in the alpha channel); file 15 the debug
// font (256 x 128 "RAW " image); files 16 and 17 PNG images (64 x 64 RGBA and
// 1920 x 1080 RGB) that the runner does not load.
extern unsigned char g_RomDisk[];

// The debug font's glyphs on file 15 for the character codes 32 to 136, four
// bytes per code (looked up by code - 32): x, y, width and height in texels.
// The width is the advance and includes the gap to the next character.
extern const unsigned char GeneralFontTable[420];
