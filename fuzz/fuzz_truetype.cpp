// Feeds arbitrary bytes to the TrueType font loader as font_add reads a
// font file: the bytes are written to a file in a folder that stands for
// the game's bundle, the font is added twice (anti-aliased at 12 points,
// and without anti-aliasing at 30), and a few characters, a space and two
// outside ASCII among them, are looked up, which renders their glyphs into
// the font's glyph cache. The cache texture lives in memory only: no
// graphics device is open, so nothing is uploaded. Every run ends with an
// empty font table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/save_area.h"
#include "draw/font.h"
#include "value/console.h"

namespace {

// One folder for the whole run, holding the font file that is rewritten for
// each input; both go at exit.
struct BundleFolder {
    std::string folder;
    std::string path;

    BundleFolder()
    {
        char name[] = "/tmp/fuzz_truetype_XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = std::string(name) + "/";
        path = folder + "font.ttf";
    }
    ~BundleFolder()
    {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

BundleFolder* g_bundle = nullptr;

const char* BundlePrefix()
{
    return g_bundle->folder.c_str();
}

// 'A', 'g', a space, U+00E9 and U+0416, as text drawing looks them up.
const uint16_t kText[] = {0x41, 0x67, 0x20, 0xE9, 0x416, 0};

void AddAndRender(int size, bool antialias)
{
    g_FontAntialias = antialias;
    const int id = Font_Add("font.ttf", size, false, false, 32, 127);
    CFontZV* font = Font_Data(id);
    if (font == nullptr) std::abort();
    for (const uint16_t* c = kText; *c != 0; ++c) {
        const QXGlyph2* glyph = font->GetGlyph(*c);
        if (glyph == nullptr || !font->IsTrueType()) continue;
        // A rendered glyph lies inside the cache texture.
        if (glyph->x < -1 || glyph->y < -1 || glyph->x >= font->m_texWidth || glyph->y >= font->m_texHeight)
            std::abort();
    }
    (void)font->TextWidth(kText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static BundleFolder bundle;
    g_bundle = &bundle;
    SetSaveAreaLookups(BundlePrefix, nullptr);
    // A small cache texture: cheaper to clear, and large sizes fill it.
    g_nFontTextureSize = 128;

    std::FILE* out = std::fopen(bundle.path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    AddAndRender(12, true);
    AddAndRender(30, false);
    // Frees both fonts with their faces and cache textures.
    Font_Init();
    g_FontAntialias = true;
    return 0;
}
