// Feeds arbitrary bytes to input playback as -playback reads a recording:
// the bytes are written to a file, opened as the runner opens it, and read
// step by step until playback finds the end, with the typed text read back
// after every step. The game randomizes once before its first step, as the
// game's start-up script does, so a recording's leading seed record is read
// where the recorded run wrote it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/input.h"
#include "config/run_config.h"
#include "value/builtins_random_math.h"

namespace {

// One file for the whole run, rewritten for each input and removed with
// its folder at exit.
struct RecordingFile {
    std::string folder;
    std::string path;

    RecordingFile()
    {
        char name[] = "/tmp/fuzz_record_XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = name;
        path = folder + "/session.rec";
    }
    ~RecordingFile()
    {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingFile file;
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    g_IO_Record = false;
    g_IO_Playback = true;
    g_pIO_RecordFileName = file.path.data();
    IO_Init();
    // Any fixed clock reading: the seed only matters when the file has none.
    (void)g_pRandomizeSeedHook(12345u);
    // One step per whole record, and two more: the one that finds the end
    // (or the cut record) and one after it.
    const size_t steps = size / kIORecordSize + 2;
    for (size_t i = 0; i < steps; ++i) {
        IO_Start_Step();
        (void)IO_String_Get();
    }
    IO_Quit();
    g_pIO_RecordFileName = nullptr;
    g_IO_Playback = false;
    return 0;
}
