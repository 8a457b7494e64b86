// zip_unzip: an archive of the save area or the bundle extracted into a
// folder of the save area.
#include <cstdio>

#include "code/builtin_accessor.h"
#include "data/builtins_file_formats.h"
#include "data/load_save.h"
#include "data/zip_unzip.h"
#include "value/conversion.h"

namespace {

constexpr int kPathSize = 4096;

}  // namespace

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    const char* archiveName = QXGetString(args, 0);
    const char* folderName = QXGetString(args, 1);
    if (archiveName == nullptr || folderName == nullptr) return;

    // The archive: the save area's copy, else the bundle's.
    char archive[kPathSize];
    if (!LoadSave::SaveFileExists(archiveName) && LoadSave::BundleFileExists(archiveName))
        LoadSave::_GetBundleFileName(archive, kPathSize, archiveName);
    else
        LoadSave::_GetSaveFileName(archive, kPathSize, archiveName);

    // Game code names the folder: it must map into the save area.
    char folder[kPathSize];
    LoadSave::_GetSaveFileName(folder, kPathSize, folderName);
    if (folder[0] == '\0') {
        std::fprintf(stderr, "zip_unzip: the folder %s lies outside the save area; nothing extracted\n", folderName);
        std::fflush(stderr);
        return;
    }
    const int entries = archive[0] != '\0' ? Command_Unzip(archive, folder, 0, 0, nullptr) : 0;
    if (entries < 1) {
        std::fprintf(stderr, "zip_unzip: %s could not be extracted whole into %s\n", archiveName, folderName);
        std::fflush(stderr);
    }
    Builtin_SetReal(&result, entries);
}
