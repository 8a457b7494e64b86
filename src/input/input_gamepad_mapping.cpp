/*
 * Parses gamepad mapping lines into a database and passes them to the gamepad source. Files and
 * the environment variable both end in CreateFromString, which splits a line into fields, lets
 * SGamepadEntry::FromString read each value, stores the result and hands the text on with
 * Gamepad_AddMapping. A source installed later gets the stored lines through
 * ForEachLineOldestFirst, so the order of loading decides which mapping wins.
 */
#include "input/input_gamepad_mapping.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/file_support.h"
#include "data/save_area.h"
#include "input/input_gamepad.h"
#include "platform/os.h"
#include "value/console.h"

namespace {

// A name's position is its index in SGamepadMapping::entries, for reading and for writing, so
// reordering the names changes what the stored entries mean.
constexpr const char* kElementNames[kGamepadElements] = {
    "a",         "b",        "x",      "y",      "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide", "start",  "leftstick", "rightstick", "dpup",         "dpdown",
    "dpleft",    "dpright",  "leftx",  "lefty",  "rightx",       "righty",        "back",
};

// A mapping file larger than this is not a mapping file.
constexpr uint64_t kMaxMappingFile = 16u << 20;

// The text is kept because a source takes lines, not parsed entries. Each record is allocated on
// its own, so the mapping pointers handed out stay valid while the database grows.
struct Stored {
    SGamepadMapping mapping;
    std::string line;  // the text it was made from
};
// Oldest first; the database's head is the back.
std::vector<std::unique_ptr<Stored>> g_database;

int ElementOf(const std::string& name)
{
    for (int i = 0; i < kGamepadElements; ++i)
        if (strcasecmp(name.c_str(), kElementNames[i]) == 0) return i;
    return -1;
}

int PlatformOf(const std::string& value)
{
    // Names are matched without regard to case; anything unlisted becomes 0, which PlatformName
    // writes as "Windows".
    if (strcasecmp(value.c_str(), "Mac OS X") == 0) return 1;
    if (strcasecmp(value.c_str(), "Linux") == 0) return 6;
    return 0;
}

const char* PlatformName(int platform)
{
    if (platform == 1) return "Mac OS X";
    if (platform == 6) return "linux";
    return "Windows";
}

// A non-negative decimal number that makes up the whole text.
bool Number(const char* text, int* out)
{
    // Turns away the empty text, and the leading blanks and signs that strtol would accept.
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Trailing characters and values above 65535 are refused, which also covers the largest long
    // that strtol returns on overflow. The output is untouched on failure.
    if (*end != '\0' || v > 0xFFFF) return false;
    *out = static_cast<int>(v);
    return true;
}

bool ReadGameFile(const char* name, std::vector<uint8_t>* bytes)
{
    if (name == nullptr || !NameStaysInside(name)) return false;
    // The save prefix is tried before the file prefix, and the first file that can be read wins.
    for (const char* prefix : {GetSavePrePend(), GetFilePrePend()}) {
        if (prefix == nullptr) continue;
        std::string reason;
        if (platform::ReadWholeFile(std::string(prefix) + name, kMaxMappingFile, bytes, &reason) ==
            platform::FileRead::Ok)
            return true;
    }
    return false;
}

}  // namespace

// Reads "b3" as type 2 with index 3, "a1" as type 1 with index 1, and "h0.4" as type 3 with index
// 0 and mask 4. The entry is written only once the whole value has parsed, so a failure leaves it
// unchanged.
bool SGamepadEntry::FromString(const char* value)
{
    int index = 0;
    int mask = 0;
    bool ok = false;
    int kind = 0;
    switch (value[0]) {
        case 'b':
            kind = 2;
            ok = Number(value + 1, &index);
            break;
        case 'a':
            kind = 1;
            ok = Number(value + 1, &index);
            break;
        case 'h':
            kind = 3;
            // The checks run left to right, so a short value such as "h" stops at its terminator
            // before anything behind it is read. The index is a single digit.
            ok = std::isdigit(static_cast<unsigned char>(value[1])) && value[2] == '.' && Number(value + 3, &mask);
            index = value[1] - '0';
            break;
        default:
            break;
    }
    if (!ok) {
        rel_csol->Output("Unable to parse gamepad mapping value - %s", value);
        return false;
    }
    type = kind;
    this->index = index;
    this->mask = kind == 3 ? mask : -1;
    return true;
}

// Needs two commas, for the guid and the name; with fewer it returns null and stores nothing.
// "g,Pad,a:b0,leftx:a1," sets entry 0 to button 0 and entry 16 to axis 1. The returned mapping
// belongs to the database and lasts until Clear.
const SGamepadMapping* SGamepadMapping::CreateFromString(const char* line)
{
    if (line == nullptr) return nullptr;
    const std::string text = line;
    const size_t first = text.find(',');
    if (first == std::string::npos) return nullptr;
    const size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return nullptr;

    auto stored = std::make_unique<Stored>();
    stored->line = text;
    SGamepadMapping& m = stored->mapping;
    m.guid = text.substr(0, first);
    m.name = text.substr(first + 1, second - first - 1);
    size_t at = second + 1;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string field = text.substr(at, end - at);
        const size_t colon = field.find(':');
        // A field without a colon ends the line, as does the empty one after a trailing comma.
        if (colon == std::string::npos) break;
        const std::string key = field.substr(0, colon);
        const std::string value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            m.platform = PlatformOf(value);
        } else if (const int element = ElementOf(key); element >= 0 && !value.empty()) {
            SGamepadEntry entry;
            // A value that does not parse costs only its own element; of a repeated element the
            // last good value stays.
            if (entry.FromString(value.c_str())) m.entries[element] = entry;
        }
        at = end + 1;
    }
    // Earlier mappings with the same guid are kept, not replaced.
    g_database.push_back(std::move(stored));
    Gamepad_AddMapping(line);
    return &g_database.back()->mapping;
}

// Splits the text at runs of carriage returns and line feeds, skips blank lines and those starting
// with '#', and returns how many mappings were made. A bad line is reported and the rest still
// load.
int SGamepadMapping::CreateFromFileAsString(const char* text, size_t length)
{
    if (text == nullptr) return 0;
    int made = 0;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string line(text + at, end - at);
        while (end < length && (text[end] == '\r' || text[end] == '\n')) ++end;
        at = end;
        if (line.empty() || line[0] == '#') continue;
        // A zero byte would cut the line short: such a line is no mapping.
        if (line.find('\0') == std::string::npos && CreateFromString(line.c_str()) != nullptr)
            ++made;
        else
            rel_csol->Output("Unable to parse mapping string - %s\n", line.c_str());
    }
    return made;
}

int SGamepadMapping::CreateFromFile(const char* name)
{
    std::vector<uint8_t> bytes;
    // -1 means no file could be read, while 0 means one was read but gave no mapping.
    if (!ReadGameFile(name, &bytes)) return -1;
    return CreateFromFileAsString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string SGamepadMapping::DatabaseText()
{
    std::string out;
    // Newest first, the reverse of the order in which a source is taught.
    for (auto it = g_database.rbegin(); it != g_database.rend(); ++it) {
        const SGamepadMapping& m = (*it)->mapping;
        out += m.guid + "," + m.name + ",platform:" + PlatformName(m.platform) + ",";
        for (int i = 0; i < kGamepadElements; ++i) {
            const SGamepadEntry& e = m.entries[i];
            // Type 0 marks an element the line did not set, so it is left out.
            if (e.type == 0) continue;
            out += kElementNames[i];
            out += ':';
            // Appended piece by piece: a literal + std::to_string trips a
            // false -Wrestrict of g++ 12 at -O3.
            out += e.type == 1 ? 'a' : e.type == 2 ? 'b' : 'h';
            out += std::to_string(e.index);
            // Only a hat entry carries a mask, as in "dpup:h0.1,".
            if (e.type != 1 && e.type != 2) {
                out += '.';
                out += std::to_string(e.mask);
            }
            out += ',';
        }
        out += '\n';
    }
    return out;
}

void SGamepadMapping::ForEachLineOldestFirst(void (*fn)(const char* line))
{
    // The function must not add or clear mappings, since that would change the vector being
    // walked. The text stays owned by the database.
    for (const auto& stored : g_database) fn(stored->line.c_str());
}

void SGamepadMapping::Clear()
{
    g_database.clear();
}

void GamepadMappings_Load()
{
    // A restarted game loads them again.
    SGamepadMapping::Clear();
    // The result is ignored, so the file is optional.
    SGamepadMapping::CreateFromFile("gamecontrollerdb.txt");
    std::string value;
    // Added after the file, so the variable's mapping is the newest and wins for a device the file
    // also describes.
    if (platform::EnvironmentVariable("SDL_GAMECONTROLLERCONFIG", &value) &&
        SGamepadMapping::CreateFromString(value.c_str()) == nullptr)
        rel_csol->Output("Unable to parse mapping string - %s\n", value.c_str());
}
