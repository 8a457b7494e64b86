// Atlas text: blocks separated by blank lines, each a page (its image
// name, then "key: value" lines) followed by its regions (a name line, then
// the region's "key: value" lines). Region keys: xy, size, orig, offset
// (or bounds and offsets), rotate and index; page keys: size, format,
// filter, repeat, pma.
#include "skeleton/skeleton.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace skel {

namespace {

// The hooks and the y direction below are shared by every atlas and skeleton in the program. Each
// hook stays null until SetHooks installs it, so code that calls one tests it first.
CreateTextureHook g_createTexture = nullptr;
DisposeTextureHook g_disposeTexture = nullptr;
ReadFileHook g_readFile = nullptr;
bool g_yDown = false;

// Carriage returns count as blanks, so lines ending in CR LF read like plain ones. A string of
// blanks alone comes back empty, which the atlas parser takes as a block separator.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Reads up to `count` comma-separated integers; false unless exactly that many.
bool ReadInts(const std::string& value, int* out, int count)
{
    const char* p = value.c_str();
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // No digits leaves end at p. The range test also catches overflow, because strtol then
        // returns the largest or smallest long. Numbers read before the failure have already been
        // written to out.
        if (end == p || n < -1000000 || n > 1000000) return false;
        out[i] = static_cast<int>(n);
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    // Anything left over is an error: with count 2, "4, 8" passes, while "4, 8, 2" stops at the
    // second comma and fails.
    return *p == '\0';
}

struct Parser {
    std::vector<std::string> lines;
    std::string* error;

    // Returns false in every case, so a parse step can report and give up in one statement. The
    // line index counts from 0 and is printed from 1; a fault found at the end of the text gets
    // the number after the last line.
    bool Fail(size_t line, const char* what, const std::string& text)
    {
        if (error) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "atlas line %zu: ", line + 1);
            *error = buffer + std::string(what) + (text.empty() ? "" : ": " + text);
        }
        return false;
    }
};

}  // namespace

void SetHooks(CreateTextureHook create, DisposeTextureHook dispose, ReadFileHook read)
{
    // An atlas looks up the dispose hook when it is destroyed, not when it is created, so
    // replacing the hooks also affects atlases that already exist.
    g_createTexture = create;
    g_disposeTexture = dispose;
    g_readFile = read;
}

bool ReadWholeFile(const char* path, std::string& out)
{
    return g_readFile != nullptr && path != nullptr && g_readFile(path, out);
}

void SetYDown(bool yDown)
{
    // Skeletons read this setting in each UpdateWorldTransform, so world transforms computed
    // earlier keep the old direction until the next call.
    g_yDown = yDown;
}
bool YDown()
{
    return g_yDown;
}

std::unique_ptr<Atlas> Atlas::Create(const char* text, int length, const char* dir, std::string* error)
{
    std::unique_ptr<Atlas> atlas(new Atlas());
    Parser p{{}, error};
    // Missing text is treated as empty and ends in the "atlas has no page" error.
    if (text == nullptr || length < 0) length = 0;
    std::string line;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            p.lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    // Keeps a last line that has no newline after it.
    if (!line.empty()) p.lines.push_back(line);

    const std::string folder = dir ? dir : "";
    int page = -1;  // the page being read
    bool inPageHeader = false;
    AtlasRegion* region = nullptr;
    bool regionHasSize = false;
    // Closes the region being read, if there is one. Texture coordinates wait until here because
    // the keys may come in any order and size and rotate both affect them. The division relies on
    // finishPageHeader having refused pages without a positive size.
    auto finishRegion = [&](size_t at) -> bool {
        if (region == nullptr) return true;
        if (!regionHasSize) return p.Fail(at, "region has no size", region->name);
        const AtlasPage& pg = atlas->pages[region->page];
        // The size is stored unturned, so a turned region swaps its sides on the page. A 30 by 10
        // region at x 100 on a page 200 wide covers x 100 to 110, giving u 0.5 and u2 0.55.
        const int w = region->rotate ? region->height : region->width;
        const int h = region->rotate ? region->width : region->height;
        region->u = static_cast<float>(region->x) / pg.width;
        region->v = static_cast<float>(region->y) / pg.height;
        region->u2 = static_cast<float>(region->x + w) / pg.width;
        region->v2 = static_cast<float>(region->y + h) / pg.height;
        // Without an original size the region counts as untrimmed.
        if (region->originalWidth == 0) region->originalWidth = region->width;
        if (region->originalHeight == 0) region->originalHeight = region->height;
        region = nullptr;
        return true;
    };
    // Ends the page header at the first region name, blank line or end of text, and calls the
    // texture hook once per page. The size is checked after the hook, since either the size key or
    // the hook may supply it.
    auto finishPageHeader = [&](size_t at) -> bool {
        if (!inPageHeader) return true;
        inPageHeader = false;
        AtlasPage& pg = atlas->pages[page];
        if (g_createTexture) g_createTexture(pg, (folder + pg.name).c_str());
        if (pg.width <= 0 || pg.height <= 0) return p.Fail(at, "page has no size", pg.name);
        return true;
    };

    auto parse = [&]() -> bool {
        for (size_t n = 0; n < p.lines.size(); ++n) {
            const std::string t = Trim(p.lines[n]);
            if (t.empty()) {
                if (!finishPageHeader(n) || !finishRegion(n)) return false;
                page = -1;  // after a blank line the next name is a page
                continue;
            }
            const size_t colon = t.find(':');
            // A line without a colon is a name, so page and region names cannot contain one.
            if (colon == std::string::npos) {
                if (!finishPageHeader(n) || !finishRegion(n)) return false;
                if (page < 0) {
                    atlas->pages.push_back(AtlasPage{t, 0, 0, -1});
                    page = static_cast<int>(atlas->pages.size()) - 1;
                    inPageHeader = true;
                } else {
                    // Adding a region may move the vector's elements. That is harmless to the
                    // region pointer because finishRegion has just cleared it, and it is set again
                    // from the new last element.
                    atlas->regions.push_back(AtlasRegion{});
                    region = &atlas->regions.back();
                    region->name = t;
                    region->page = page;
                    regionHasSize = false;
                }
                continue;
            }
            const std::string key = Trim(t.substr(0, colon));
            const std::string value = Trim(t.substr(colon + 1));
            if (page < 0) return p.Fail(n, "a value before any page", t);
            int v[4] = {};
            if (inPageHeader) {
                AtlasPage& pg = atlas->pages[page];
                // Only size is used; the other known page keys are accepted and their values
                // ignored.
                if (key == "size") {
                    if (!ReadInts(value, v, 2) || v[0] <= 0 || v[1] <= 0) return p.Fail(n, "bad page size", value);
                    pg.width = v[0];
                    pg.height = v[1];
                } else if (key != "format" && key != "filter" && key != "repeat" && key != "pma") {
                    return p.Fail(n, "unknown page key", key);
                }
                continue;
            }
            if (region == nullptr) return p.Fail(n, "a value outside a region", t);
            // Only unturned and quarter-turned regions are supported, so a value such as 270 is an
            // error.
            if (key == "rotate") {
                if (value == "true" || value == "90")
                    region->rotate = true;
                else if (value == "false" || value == "0")
                    region->rotate = false;
                else
                    return p.Fail(n, "bad rotate", value);
            } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
                if (!ReadInts(value, v, 2)) return p.Fail(n, ("bad " + key).c_str(), value);
                if (key == "xy") {
                    region->x = v[0];
                    region->y = v[1];
                } else if (key == "size") {
                    if (v[0] < 0 || v[1] < 0) return p.Fail(n, "bad size", value);
                    region->width = v[0];
                    region->height = v[1];
                    regionHasSize = true;
                } else if (key == "orig") {
                    region->originalWidth = v[0];
                    region->originalHeight = v[1];
                } else {
                    region->offsetX = v[0];
                    region->offsetY = v[1];
                }
            } else if (key == "bounds") {
                // Combines xy and size: "2, 4, 30, 10" means position (2, 4) and size 30 by 10.
                if (!ReadInts(value, v, 4) || v[2] < 0 || v[3] < 0) return p.Fail(n, "bad bounds", value);
                region->x = v[0];
                region->y = v[1];
                region->width = v[2];
                region->height = v[3];
                regionHasSize = true;
            } else if (key == "offsets") {
                if (!ReadInts(value, v, 4)) return p.Fail(n, "bad offsets", value);
                region->offsetX = v[0];
                region->offsetY = v[1];
                region->originalWidth = v[2];
                region->originalHeight = v[3];
            } else if (key == "index") {
                if (!ReadInts(value, v, 1)) return p.Fail(n, "bad index", value);
                region->index = v[0];
            } else {
                return p.Fail(n, "unknown region key", key);
            }
        }
        // The last block need not end in a blank line, so whatever is still open is closed here.
        return finishPageHeader(p.lines.size()) && finishRegion(p.lines.size());
    };
    // Returning null destroys the unfinished atlas, and its destructor hands the pages read so far
    // to the dispose hook.
    if (!parse()) return nullptr;
    if (atlas->pages.empty()) {
        if (error) *error = "atlas has no page";
        return nullptr;
    }
    // The region pointers handed out stay valid: the vector no longer grows.
    return atlas;
}

std::unique_ptr<Atlas> Atlas::CreateFromFile(const char* path, std::string* error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        if (error) *error = std::string("cannot read atlas file ") + (path ? path : "");
        return nullptr;
    }
    // A null path does not get this far, because ReadWholeFile refuses it.
    const std::string p = path;
    const size_t slash = p.find_last_of("/\\");
    // The folder keeps its slash because Create puts it directly before the page name:
    // "data/hero.atlas" gives "data/". A bare file name gives an empty folder.
    const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    return Create(text.data(), static_cast<int>(text.size()), dir.c_str(), error);
}

std::unique_ptr<Atlas> Atlas::CreateSingle(const char* pageName, int texture, int pageWidth, int pageHeight,
                                           const char* regionName, int width, int height, float u, float v, float u2,
                                           float v2)
{
    std::unique_ptr<Atlas> atlas(new Atlas());
    // The texture belongs to the caller, so the destructor must not pass it to the dispose hook.
    atlas->ownsTextures = false;
    atlas->pages.push_back(AtlasPage{pageName ? pageName : "", pageWidth, pageHeight, texture});
    AtlasRegion r;
    r.name = regionName ? regionName : "";
    // Equal packed and original sizes mean nothing was trimmed. The region's page index keeps its
    // default 0, the one page added above.
    r.width = r.originalWidth = width;
    r.height = r.originalHeight = height;
    r.u = u;
    r.v = v;
    r.u2 = u2;
    r.v2 = v2;
    atlas->regions.push_back(r);
    return atlas;
}

Atlas::~Atlas()
{
    if (!ownsTextures || g_disposeTexture == nullptr) return;
    for (AtlasPage& page : pages) g_disposeTexture(page);
}

const AtlasRegion* Atlas::FindRegion(const std::string& name) const
{
    // Full names are tried across all regions before the shortened one. If names repeat, the first
    // region in the atlas wins. The returned pointer refers into the regions vector and lasts only
    // as long as the atlas and that vector are unchanged.
    for (const AtlasRegion& r : regions)
        if (r.name == name) return &r;
    // "body/arm/hand" falls back to "hand". A name ending in a slash has no last part and is not
    // retried.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash + 1 < name.size()) {
        const std::string tail = name.substr(slash + 1);
        for (const AtlasRegion& r : regions)
            if (r.name == tail) return &r;
    }
    return nullptr;
}

}  // namespace skel
