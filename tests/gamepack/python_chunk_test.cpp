// An outside reader of the same container: Python's standard chunk module
// (little-endian, no padding) walks a packed file, and its tags and lengths
// must be the ones the packer wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "packed_file.h"

namespace {

// Closes a popen stream with pclose, which also waits for the child, where fclose would leave it
// unreaped. It acts only if RunCommand leaves early, because the normal path releases the pipe
// first.
struct PipeCloser {
    void operator()(FILE* f) const { pclose(f); }
};

// Runs a shell command; gives its standard output and exit status.
int RunCommand(const std::string& command, std::string& output)
{
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        return -1;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    // release() gives up ownership, so the deleter cannot close the stream a second time. The loop
    // has read to end of file by now, so the child is not cut off while writing.
    int status = pclose(pipe.release());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char kScript[] = R"PY(
import chunk, sys
with open(sys.argv[1], 'rb') as f:
    form = chunk.Chunk(f, bigendian=False, align=False)
    print(form.getname().decode(), form.getsize())
    while True:
        try:
            c = chunk.Chunk(form, bigendian=False, align=False)
        except EOFError:
            break
        print(c.getname().decode(), c.getsize())
        c.skip()
    print('END', form.tell())
)PY";

TEST(GamePackPythonChunk, ReadsTheSameChunks)
{
    std::string ignored;
    // Importing the module in a trial run tells an absent interpreter or module, which skips the
    // test, from a script failure, which fails it.
    if (RunCommand("python3 -W ignore -c 'import chunk' 2>/dev/null", ignored) != 0) {
        GTEST_SKIP() << "python3 with the chunk module is not available";
    }
    std::vector<uint8_t> f = packed::Pack(R"({
        "options": {"constants": [{"name": "odd", "value": "length"}]},
        "languages": [{"name": "en", "texts": {"t": "x"}}], "strings": ["abc"],
        "texture_pages": [{"file": "page_16x8.png"}], "texture_items": [{"w": 3, "h": 3, "page": 0}],
        "fonts": [], "code": [], "variables": [], "functions": []})");

    char dir[] = "/tmp/gamepack_py_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path path = std::filesystem::path(dir) / "game.ios";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before Python opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));

    const std::filesystem::path script = std::filesystem::path(dir) / "walk.py";
    std::ofstream(script) << kScript;
    std::string output;
    int status = RunCommand("python3 -W ignore '" + script.string() + "' '" + path.string() + "'", output);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << output;

    std::string expected = "FORM " + std::to_string(f.size() - 8) + "\n";
    // Each inner chunk takes 8 header bytes plus its length from FORM's body, so the reader must
    // end at the file size minus 8.
    for (const packed::Chunk& c : packed::Walk(f)) {
        expected += c.tag + " " + std::to_string(c.length) + "\n";
    }
    expected += "END " + std::to_string(f.size() - 8) + "\n";
    EXPECT_EQ(output, expected);
}

}  // namespace
