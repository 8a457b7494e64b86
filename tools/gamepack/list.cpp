// gamepack --list: reads a game data file back and lists its objects with
// their parents, its scripts with their code, its sprites with their frame
// counts and its shaders. The file may come from anywhere, so every offset
// and count is checked against the file before it is followed.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "gamepack.h"

namespace gamepack {

namespace {

// Bounds-checked access to the file's bytes. It keeps a reference, so the vector must outlive it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& file) : m_file(file) {}

    // The first test keeps the subtraction from wrapping, and nothing is added that could
    // overflow. With 100 bytes, 4 bytes at 98 fail because only 2 are left.
    bool Holds(uint64_t at, uint64_t size) const { return at <= m_file.size() && size <= m_file.size() - at; }

    bool Word(uint64_t at, uint32_t& out) const
    {
        if (!Holds(at, 4)) return false;
        // memcpy because an offset need not be aligned; the bytes are taken in the machine's own
        // order.
        std::memcpy(&out, m_file.data() + at, 4);
        return true;
    }

    // The NUL-terminated text a name offset points at; empty for offset 0.
    bool Text(uint32_t at, std::string& out) const
    {
        out.clear();
        if (at == 0) return true;
        // The search stops at the end of the file, so an unterminated text or an offset past the
        // end gives false.
        for (uint64_t i = at; i < m_file.size(); ++i) {
            if (m_file[i] == 0) {
                out.assign(reinterpret_cast<const char*>(m_file.data()) + at, i - at);
                return true;
            }
        }
        return false;
    }

private:
    const std::vector<uint8_t>& m_file;
};

struct ChunkSpan {
    uint32_t body = 0;
    uint32_t length = 0;
};

// The record offsets of a counted list at the start of a chunk body.
bool Records(const Reader& r, const ChunkSpan& chunk, const char* tag, std::vector<uint32_t>& out, std::string& error)
{
    uint32_t count = 0;
    // The count word takes 4 bytes and each offset 4 more, so a 12-byte chunk holds at most 2
    // records. Dividing the length instead of multiplying the count avoids overflow, and the test
    // comes before resize so that a huge count allocates nothing.
    if (chunk.length < 4 || !r.Word(chunk.body, count) || count > (chunk.length - 4) / 4) {
        error = std::string(tag) + ": the record count does not fit the chunk";
        return false;
    }
    out.resize(count);
    // The results need no check: the count fits the chunk, and ListGame has found the chunk to lie
    // within the file.
    for (uint32_t i = 0; i < count; ++i) r.Word(chunk.body + 4 + 4ull * i, out[i]);
    return true;
}

// Returns the text instead of throwing, in the form "OBJT: object 3: its record lies outside the
// file".
std::string Fail(const char* tag, uint32_t index, const char* what)
{
    return std::string(tag) + " " + std::to_string(index) + ": " + what;
}

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...)
{
    // vsnprintf cuts a longer line to 511 characters; the newline is added afterwards, so a cut
    // line still ends properly.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

// The parent sits at byte 24, after six words. The ull suffix makes the sum 64 bits wide: in 32
// bits, a record offset of 0xFFFFFFF0 plus 24 would wrap to 8 and pass the bounds check. A
// negative parent means the line shows none.
bool ListObjects(const Reader& r, const ChunkSpan& chunk, std::string& out, std::string& error)
{
    std::vector<uint32_t> records;
    if (!Records(r, chunk, "OBJT", records, error)) return false;
    Line(out, "objects: %zu", records.size());
    for (uint32_t i = 0; i < records.size(); ++i) {
        uint32_t nameAt = 0, parent = 0;
        std::string name;
        // Name first; the parent is the seventh word.
        if (!r.Word(records[i], nameAt) || !r.Word(records[i] + 24ull, parent) || !r.Text(nameAt, name)) {
            error = Fail("OBJT: object", i, "its record lies outside the file");
            return false;
        }
        const auto parentIndex = static_cast<int32_t>(parent);
        if (parentIndex >= 0)
            Line(out, "  %u %s parent %" PRId32, i, name.c_str(), parentIndex);
        else
            Line(out, "  %u %s", i, name.c_str());
    }
    return true;
}

bool ListScripts(const Reader& r, const ChunkSpan& chunk, std::string& out, std::string& error)
{
    std::vector<uint32_t> records;
    if (!Records(r, chunk, "SCPT", records, error)) return false;
    Line(out, "scripts: %zu", records.size());
    for (uint32_t i = 0; i < records.size(); ++i) {
        // A zero offset marks an unused slot. It is still listed, so the printed indices stay
        // equal to the positions in the chunk.
        if (records[i] == 0) {
            Line(out, "  %u (empty)", i);
            continue;
        }
        uint32_t nameAt = 0, code = 0;
        std::string name;
        if (!r.Word(records[i], nameAt) || !r.Word(records[i] + 4ull, code) || !r.Text(nameAt, name)) {
            error = Fail("SCPT: script", i, "its record lies outside the file");
            return false;
        }
        Line(out, "  %u %s code %" PRId32, i, name.c_str(), static_cast<int32_t>(code));
    }
    return true;
}

bool ListSprites(const Reader& r, const ChunkSpan& chunk, std::string& out, std::string& error)
{
    std::vector<uint32_t> records;
    if (!Records(r, chunk, "SPRT", records, error)) return false;
    Line(out, "sprites: %zu", records.size());
    // Name, size, box, three flags, box mode, precise, origin: 14 words. The
    // newer form then has the marker -1 and four more words before the
    // frame count.
    constexpr uint32_t kFixed = 14 * 4;
    for (uint32_t i = 0; i < records.size(); ++i) {
        uint32_t nameAt = 0, marker = 0, frames = 0;
        std::string name;
        bool ok = r.Word(records[i], nameAt) && r.Text(nameAt, name) && r.Word(records[i] + uint64_t{kFixed}, marker);
        // Without the marker, the word just read at byte 56 is itself the frame count. With it,
        // the marker and four words take 20 bytes, which puts the count at byte 76.
        if (ok) ok = r.Word(records[i] + uint64_t{kFixed} + (marker == 0xFFFFFFFFu ? 20 : 0), frames);
        if (!ok) {
            error = Fail("SPRT: sprite", i, "its record lies outside the file");
            return false;
        }
        Line(out, "  %u %s frames %" PRId32, i, name.c_str(), static_cast<int32_t>(frames));
    }
    return true;
}

// Only the first word of a record is followed, the name offset; the rest of the record is not
// checked.
bool ListShaders(const Reader& r, const ChunkSpan& chunk, std::string& out, std::string& error)
{
    std::vector<uint32_t> records;
    if (!Records(r, chunk, "SHDR", records, error)) return false;
    Line(out, "shaders: %zu", records.size());
    for (uint32_t i = 0; i < records.size(); ++i) {
        uint32_t nameAt = 0;
        std::string name;
        if (!r.Word(records[i], nameAt) || !r.Text(nameAt, name)) {
            error = Fail("SHDR: shader", i, "its record lies outside the file");
            return false;
        }
        Line(out, "  %u %s", i, name.c_str());
    }
    return true;
}

}  // namespace

bool ListGame(const std::vector<uint8_t>& file, std::string& out, std::string& error)
{
    out.clear();
    const Reader r(file);
    uint32_t length = 0;
    // The size test comes first so that subtracting 8 cannot wrap. The length leaves out the 8
    // header bytes: a 108-byte file must say 100.
    if (file.size() < 8 || std::memcmp(file.data(), "FORM", 4) != 0 || !r.Word(4, length) ||
        length != file.size() - 8) {
        error = "not a game data file (no FORM container of the file's length)";
        return false;
    }
    std::map<std::string, ChunkSpan> chunks;
    for (uint64_t at = 8; at < file.size();) {
        uint32_t size = 0;
        // Reading the size at byte 4 of the chunk also proves that the four tag bytes before it
        // are inside the file, which the tag string below relies on.
        if (!r.Word(at + 4, size) || !r.Holds(at + 8, size)) {
            error = "the chunk at " + std::to_string(at) + " runs past the end of the file";
            return false;
        }
        const std::string tag(reinterpret_cast<const char*>(file.data()) + at, 4);
        // When a tag occurs twice, the later chunk replaces the earlier one.
        chunks[tag] = {static_cast<uint32_t>(at + 8), size};
        // Moves on by at least 8 bytes, so the loop ends even with empty chunks. A chunk at 8 with
        // size 12 has its body at 16 and the next chunk at 28.
        at += 8ull + size;
    }
    using Lister = bool (*)(const Reader&, const ChunkSpan&, std::string&, std::string&);
    const std::pair<const char*, Lister> sections[] = {
        {"OBJT", ListObjects}, {"SCPT", ListScripts}, {"SPRT", ListSprites}, {"SHDR", ListShaders}};
    // The output follows this table, not the order in the file. All four chunks must be present,
    // though one with a count of 0 is fine and gives just its heading. When a later section fails,
    // out keeps the lines already listed.
    for (const auto& [tag, list] : sections) {
        const auto found = chunks.find(tag);
        if (found == chunks.end()) {
            error = std::string("the file has no ") + tag + " chunk";
            return false;
        }
        if (!list(r, found->second, out, error)) return false;
    }
    return true;
}

}  // namespace gamepack
