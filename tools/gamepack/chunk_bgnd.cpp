// The background chunk: per background an entry with its name, flags, the
// texture-page entry of its image (on a page of its own) and, in the newer
// format, the tile-set words with the table of tile cells.
#include "chunks.h"
#include "files.h"
#include "sprite_pages.h"

namespace gamepack {

namespace {

// Images larger than this do not fit a texture page.
constexpr uint32_t kPageSide = 2048;
// The tile-set format word the runner reads tile sets from.
constexpr uint32_t kTileSetFormat = 2;

uint32_t Flag(bool b)
{
    return b ? 1 : 0;
}

// The cell table must have tile_count x frames_per_tile numbers: 3 tiles of 2 frames take 6.
// WriteBGND writes tiles without checking its length against the two counts, so the match is
// enforced here.
void ReadTileSet(JsonObject& t, BackgroundEntry& b)
{
    b.tileSet = true;
    b.tileWidth = static_cast<int32_t>(t.Int("tile_width", 0, 0, kPageSide));
    b.tileHeight = static_cast<int32_t>(t.Int("tile_height", 0, 0, kPageSide));
    b.borderX = static_cast<int32_t>(t.Int("border_x", 0, 0, kPageSide));
    b.borderY = static_cast<int32_t>(t.Int("border_y", 0, 0, kPageSide));
    b.columns = static_cast<int32_t>(t.Int("columns", 1, 0, kPageSide));
    b.framesPerTile = static_cast<int32_t>(t.Int("frames_per_tile", 1, 0, 1024));
    b.tileCount = static_cast<int32_t>(t.Int("tile_count", 0, 0, 1 << 20));
    b.frameTime = t.Int("frame_time", 0, INT64_MIN, INT64_MAX);
    // Both factors are widened before the multiplication. Their ranges allow a product of 2^20 x
    // 1024 = 2^30, and either factor may be 0, which gives an empty table.
    const size_t cells = static_cast<size_t>(b.tileCount) * static_cast<size_t>(b.framesPerTile);
    if (t.Has("tiles")) {
        JsonArray tiles = t.Array("tiles");
        if (tiles.Size() != cells) {
            Fail(t.KeyPath("tiles"), "expected " + std::to_string(cells) + " cell numbers (tile_count x frames_per_tile)");
        }
        for (size_t i = 0; i < cells; i++) {
            b.tiles.push_back(static_cast<uint32_t>(tiles.IntAt(i, 0, UINT32_MAX)));
        }
    } else {
        // Without a table every tile shows its own cell in every frame.
        for (size_t i = 0; i < cells; i++) {
            // The table lists the frames of one tile next to each other: with 2 frames per tile
            // and 3 tiles the cells are 0, 0, 1, 1, 2, 2. A frames_per_tile of 0 makes cells 0, so
            // the division is not reached.
            b.tiles.push_back(static_cast<uint32_t>(i / static_cast<size_t>(b.framesPerTile)));
        }
    }
    t.Finish();
}

}  // namespace

// Each background with an image adds one page and one texture item to the shared lists of the
// description. Indexes into those lists are taken from their sizes just before the append. The
// header must be read before this runs, since the tile-set check asks it for the format.
void ParseBackgrounds(JsonObject& top, const std::string& baseDir, Description& d)
{
    if (!top.Has("backgrounds")) {
        return;
    }
    JsonArray list = top.Array("backgrounds");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        BackgroundEntry b;
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        b.name = o.String("name", "");
        if (b.name.empty()) {
            Fail(o.KeyPath("name"), "must not be empty");
        }
        b.transparent = o.Bool("transparent", false);
        b.smooth = o.Bool("smooth", false);
        b.preload = o.Bool("preload", true);
        if (o.Has("image")) {
            const std::string path = ResolvePath(baseDir, o.String("image", ""));
            std::vector<uint8_t> bytes;
            std::string reason;
            if (!ReadWholeFile(path, bytes, reason)) {
                Fail(o.KeyPath("image"), "cannot read \"" + path + "\": " + reason);
            }
            RgbaImage image;
            // The image is decoded for its size and to refuse a broken file. The page keeps the
            // PNG bytes as they were read, not the decoded pixels.
            if (!DecodePng(bytes, image, reason)) {
                Fail(o.KeyPath("image"), "\"" + path + "\" is not a readable PNG image: " + reason);
            }
            if (image.width > kPageSide || image.height > kPageSide) {
                Fail(o.KeyPath("image"), "\"" + path + "\" is larger than a texture page (" +
                                             std::to_string(kPageSide) + " x " + std::to_string(kPageSide) + ")");
            }
            // The new page's index is the current list size and must fit the item's 16-bit page
            // field. A size of 32767 still passes and becomes the last index possible.
            if (d.texturePages.size() > static_cast<size_t>(INT16_MAX)) {
                Fail(o.KeyPath("image"), "more texture pages than a texture item can name");
            }
            TexturePage page;
            page.file = path;
            page.width = image.width;
            page.height = image.height;
            page.data = std::move(bytes);
            TextureItem t;
            // The item covers its whole page, so the source, crop and full sizes are equal. The
            // limit of 2048 checked above keeps them within 16 bits.
            t.w = t.cropW = t.fullW = static_cast<int16_t>(image.width);
            t.h = t.cropH = t.fullH = static_cast<int16_t>(image.height);
            // Taken before the push below, so that it is the index the page is about to get.
            t.page = static_cast<int16_t>(d.texturePages.size());
            d.texturePages.push_back(std::move(page));
            b.hasImage = true;
            b.item = d.textureItems.size();
            d.textureItems.push_back(t);
        }
        if (o.Has("tile_set")) {
            if (!d.header.NewerFormat()) {
                Fail(o.KeyPath("tile_set"), "needs the newer format (header.generation 2 or more)");
            }
            JsonObject t = o.Object("tile_set");
            ReadTileSet(t, b);
        }
        o.Finish();
        d.backgrounds.push_back(std::move(b));
    }
}

// Writes the count, then a table of entry offsets, then the entries. The offsets go through labels
// because the entries' positions are not known while the table is written. Layout must already
// hold a label for each texture item that a background uses.
void WriteBGND(Writer& w, const Description& d, Layout& layout)
{
    size_t chunk = w.BeginChunk("BGND");
    std::vector<Writer::Label> entries;
    w.U32(static_cast<uint32_t>(d.backgrounds.size()));
    for (size_t i = 0; i < d.backgrounds.size(); i++) {
        entries.push_back(w.NewLabel());
        w.Offset(entries[i]);
    }
    for (size_t i = 0; i < d.backgrounds.size(); i++) {
        const BackgroundEntry& b = d.backgrounds[i];
        w.Bind(entries[i]);
        w.Text(b.name);
        w.U32(Flag(b.transparent));
        w.U32(Flag(b.smooth));
        w.U32(Flag(b.preload));
        if (b.hasImage) {
            w.Offset(layout.textureItems[b.item]);
        } else {
            // A background without an image has a zero word where the offset would be, so the
            // fields after it keep their places.
            w.U32(0);
        }
        // Without a tile set the format word is 0 and the entry ends here.
        w.U32(b.tileSet ? kTileSetFormat : 0);
        if (!b.tileSet) {
            continue;
        }
        w.I32(b.tileWidth);
        w.I32(b.tileHeight);
        w.I32(b.borderX);
        w.I32(b.borderY);
        w.I32(b.columns);
        w.I32(b.framesPerTile);
        w.I32(b.tileCount);
        w.U32(0);  // not read
        w.U64(static_cast<uint64_t>(b.frameTime));
        // The cells follow with no count of their own. Their number comes from tileCount and
        // framesPerTile written above.
        for (uint32_t cell : b.tiles) {
            w.U32(cell);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
