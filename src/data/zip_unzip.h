#pragma once
// Zip extraction: every entry of a zip archive written into a folder. The
// desktop shell unpacks a game package with it (LoadSave's
// _ExpandCompressedFile), and the zip_unzip built-in extracts archives into
// the save area with it.
//
// An entry whose name is absolute or has a ".." component, or that would
// land outside the folder through a link already in it, is refused with one
// console line (and the same line on stderr) and the rest are still
// extracted: nothing is ever written outside the folder.

// Extracts the archive at `archive` into `folder`. When `namesOut` is given,
// slot i (at i * `stride` bytes, for i below `namesMax`) receives
// "folder/name" of entry i, cut to stride - 1 bytes. Entries of size 0
// (folder entries, empty files) make nothing. A file written from an entry
// whose Unix mode bits are not all 0 gets those permissions (the low 9
// bits). Returns the number of entries in the archive; 0 when it cannot be
// opened ("Unable to open %s for decompression\n" on the console), or when
// any entry could not be written or had damaged data (the other entries are
// still written). Refused entries count with the others.
int Command_Unzip(const char* archive, const char* folder, int namesMax, int stride, char* namesOut);
