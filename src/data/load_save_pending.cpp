#include "data/load_save.h"

// Pending: the file layer is being built. Nothing is mapped.
QXWhitelistFilename* g_pSaveWhitelist = nullptr;
QXWhitelistFilename* g_pLoadWhitelist = nullptr;
void LoadSave::_GetSaveFileName(char* out, int outSize, const char*) { if (outSize > 0) out[0] = '\0'; }
void LoadSave::_GetBundleFileName(char* out, int outSize, const char*) { if (outSize > 0) out[0] = '\0'; }
bool LoadSave::SaveFileExists(const char*) { return false; }
bool LoadSave::BundleFileExists(const char*) { return false; }
uint8_t* LoadSave::ReadSaveFile(const char*, int*) { return nullptr; }
uint8_t* LoadSave::ReadBundleFile(const char*, int*) { return nullptr; }
bool LoadSave::WriteFile(const char*, const void*, int) { return false; }
bool LoadSave::RemoveSaveFile(const char*) { return false; }
uint8_t* LoadSave::_ReadFile(const char*, int*) { return nullptr; }
bool LoadSave::_WriteFile(const char*, const void*, int) { return false; }
int LoadSave::_GetSize(const char*) { return -1; }
bool IsFilenameInWhiteList(QXWhitelistFilename*, const char*) { return false; }
bool IsDirectoryInWhitelist(QXWhitelistFilename*, const char*) { return false; }
void AddToWhiteList(QXWhitelistFilename**, const char*, bool) {}
bool FileExists(const char*) { return false; }
char* ExtractFilePath(const char*) { return nullptr; }
char* ExtractFileName(const char*) { return nullptr; }
char* ExtractFileExt(const char*) { return nullptr; }
char* ExtractFileDrive(const char*) { return nullptr; }
bool IsPathDelimiter(const char*, int) { return false; }
void ExcludeTrailingPathDelimiter(char*) {}
bool ForceDirectories(const char*) { return false; }
void EnsureDirectoryIsCreated(const char*) {}
void DestroyDir(const char*) {}
