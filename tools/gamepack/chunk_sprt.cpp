// The sprite chunk: per sprite an entry with its size, origin, bounding box,
// flags, frames (texture-page entries on pages the packer makes) and packed
// collision masks. Boxes and masks follow the runner's own rules
// (src/draw/sprite_mask.h), so a sprite packed here collides as the same
// sprite computed at run time would.
#include <algorithm>
#include <cmath>

#include "../../src/draw/sprite_mask.h"
#include "chunks.h"
#include "files.h"
#include "sprite_pages.h"

namespace gamepack {

namespace {

// Pages the packer makes are at most this size; frames are spaced by the
// gap so that filtered sampling never picks up a neighbour.
constexpr uint32_t kPageSide = 2048;
constexpr uint32_t kFrameGap = 2;

uint32_t Flag(bool b)
{
    return b ? 1 : 0;
}

// Reads a choice among names; the result is the index of the name.
int Choice(JsonObject& o, const char* key, const std::vector<const char*>& names, int def)
{
    // An absent key gives the default without a message, so only a name that is present but not in
    // the list is an error.
    if (!o.Has(key)) {
        return def;
    }
    const std::string value = o.String(key, "");
    for (size_t i = 0; i < names.size(); i++) {
        if (value == names[i]) {
            return static_cast<int>(i);
        }
    }
    // The message lists every name in quotes, with a comma between names and "or" before the last:
    // three names come out as "a", "b" or "c", two as "a" or "b".
    std::string expected;
    for (size_t i = 0; i < names.size(); i++) {
        expected += (i == 0 ? "\"" : i + 1 == names.size() ? " or \"" : ", \"") + std::string(names[i]) + "\"";
    }
    // No return follows, so the function relies on Fail not coming back.
    Fail(o.KeyPath(key), "expected " + expected);
}

// An array of exactly n integers.
std::vector<int32_t> Ints(JsonObject& o, const char* key, size_t n)
{
    // The length is checked before any value is read, so a caller that asks for n values may index
    // 0 to n - 1 without a check of its own.
    JsonArray a = o.Array(key);
    if (a.Size() != n) {
        Fail(o.KeyPath(key), "expected " + std::to_string(n) + " integers");
    }
    std::vector<int32_t> values;
    for (size_t i = 0; i < n; i++) {
        // The bounds given to IntAt are those of int32_t, which keeps the narrowing cast from
        // changing a value.
        values.push_back(static_cast<int32_t>(a.IntAt(i, INT32_MIN, INT32_MAX)));
    }
    return values;
}

// The runner's seed of the key stream that scrambles skeleton texts
// (kSkeletonKeySeed in src/draw/skeleton_sprite.h).
constexpr uint8_t kSkeletonKeySeed = 0xA7;

// Scrambles a text: byte i gains key i, the keys running k(i+1) = k(i) *
// (k(i) + 1) mod 256 from the seed; the runner subtracts them again.
std::vector<uint8_t> Scramble(const std::vector<uint8_t>& text)
{
    std::vector<uint8_t> out(text);
    // The key moves on only after it has been used, so the first byte gains the seed itself. The
    // first keys are 167, 152 (167 * 168 = 28056, mod 256) and 216; a first byte of 123 becomes
    // 290 - 256 = 34. Each text is scrambled by its own call and so starts from the seed again.
    uint8_t key = kSkeletonKeySeed;
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(b + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
    return out;
}

// A skeleton sprite from its JSON file, the ".atlas" file of the same name
// beside it and the atlas's first page image beside that.
void ReadSkeleton(JsonObject& o, const std::string& baseDir, SpriteEntry& s)
{
    const std::string json = ResolvePath(baseDir, o.String("skeleton", ""));
    // The length test must come first: for a path shorter than five characters, size() - 5 would
    // wrap to a huge position and compare would throw. The comparison is case-sensitive, so
    // ".JSON" is refused.
    if (json.size() < 5 || json.compare(json.size() - 5, 5, ".json") != 0) {
        Fail(o.KeyPath("skeleton"), "expected a \".json\" file");
    }
    // Only the ending changes: "art/hero.json" leads to "art/hero.atlas".
    const std::string atlas = json.substr(0, json.size() - 5) + ".atlas";
    std::vector<uint8_t> jsonBytes, atlasBytes, imageBytes;
    std::string reason;
    if (!ReadWholeFile(json, jsonBytes, reason)) {
        Fail(o.KeyPath("skeleton"), "cannot read \"" + json + "\": " + reason);
    }
    if (!ReadWholeFile(atlas, atlasBytes, reason)) {
        Fail(o.KeyPath("skeleton"), "cannot read \"" + atlas + "\": " + reason);
    }
    // The page image: the atlas's first line that is not blank.
    std::string page;
    std::string line;
    // On leaving the loop, line holds the first line with something on it, or whatever followed
    // the last newline. An atlas without a final newline therefore works too, and a wholly blank
    // one leaves only blanks, which the test below turns into an error.
    for (uint8_t c : atlasBytes) {
        if (c == '\n') {
            if (line.find_first_not_of(" \t\r") != std::string::npos) break;
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Trimming also removes the carriage return of a file with CRLF line ends, which would
    // otherwise become part of the image's file name.
    const size_t b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
    if (b != std::string::npos) page = line.substr(b, e - b + 1);
    if (page.empty()) {
        Fail(o.KeyPath("skeleton"), "\"" + atlas + "\" names no page image");
    }
    // The page name is taken relative to the atlas's folder: "art/hero.atlas" naming "hero.png"
    // gives "art/hero.png". Without a slash in the atlas path the name is used as it is.
    const size_t slash = atlas.find_last_of('/');
    const std::string image = (slash == std::string::npos ? std::string() : atlas.substr(0, slash + 1)) + page;
    if (!ReadWholeFile(image, imageBytes, reason)) {
        Fail(o.KeyPath("skeleton"), "cannot read \"" + image + "\": " + reason);
    }
    // Decoding serves to check the image and to learn its size. What the entry keeps is the PNG
    // file's own bytes, unscrambled, unlike the two texts.
    RgbaImage decoded;
    if (!DecodePng(imageBytes, decoded, reason)) {
        Fail(o.KeyPath("skeleton"), "\"" + image + "\" is not a readable PNG image: " + reason);
    }
    s.skeleton = true;
    s.skeletonJson = Scramble(jsonBytes);
    s.skeletonAtlas = Scramble(atlasBytes);
    s.skeletonImage = std::move(imageBytes);
    s.skeletonWidth = static_cast<int32_t>(decoded.width);
    s.skeletonHeight = static_cast<int32_t>(decoded.height);
}

// The decoded frames of one sprite, kept outside SpriteEntry because they are needed only until
// PlaceFrames has copied them onto pages. The vector of these runs parallel to the sprite list:
// the same index means the same sprite.
struct SpriteFrames {
    std::vector<RgbaImage> images;
};

// The box and the packed masks of a sprite, from its frames' pixels.
void ComputeMasks(SpriteEntry& s, const SpriteFrames& frames, int kind, bool separate, uint32_t tolerance,
                  const SpriteRect& manual)
{
    // These pointers borrow from frames.images, so the images must stay untouched until the masks
    // are packed. Each buffer is read with the sprite's width and height, which is why
    // ParseSprites insists on frames of one size.
    std::vector<const uint8_t*> pixels;
    for (const RgbaImage& image : frames.images) {
        pixels.push_back(image.pixels.data());
    }
    SpriteRect box;
    if (s.bboxMode == kBBoxFullImage) {
        box = sprite_mask::FullBox(s.width, s.height);
    } else if (s.bboxMode == kBBoxManual) {
        box = sprite_mask::ClampManualBox(manual, s.width, s.height);
    } else {
        box = sprite_mask::AutomaticBox(pixels.data(), pixels.size(), s.width, s.height, tolerance);
    }
    // The box is stored before the early return below, so sprites without masks still get one.
    s.bboxLeft = box.left;
    s.bboxTop = box.top;
    s.bboxRight = box.right;
    s.bboxBottom = box.bottom;

    // A sprite that is not precise, or has no frames, as with vector and skeleton sprites, keeps
    // the mask count and mask bytes it came with.
    if (!s.precise || pixels.empty()) {
        return;
    }
    // Separate masks: one per frame. Otherwise one mask for all frames, the
    // union of every frame's mask.
    const size_t bytes = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    std::vector<std::vector<uint8_t>> masks;
    for (size_t i = 0; i < pixels.size(); i++) {
        std::vector<uint8_t> mask(bytes);
        // For a shared mask each frame is filled with the result so far as its source: frame 0
        // starts from none, frame 1 from mask 0, frame 2 from that result. The new mask is a
        // buffer of its own and replaces the old one only after Fill has read it. Separate masks
        // always get a null source.
        const uint8_t* source = !separate && i > 0 ? masks.back().data() : nullptr;
        sprite_mask::Fill(mask.data(), pixels[i], s.width, s.height, box, kind, tolerance, source);
        if (separate || masks.empty()) {
            masks.push_back(std::move(mask));
        } else {
            masks.back() = std::move(mask);
        }
    }
    // The masks lie back to back, each taking the same number of packed bytes, so mask i starts at
    // packed * i.
    const size_t packed = sprite_mask::PackedMaskBytes(s.width, s.height);
    s.maskCount = static_cast<int32_t>(masks.size());
    s.packedMasks.assign(packed * masks.size(), 0);
    for (size_t i = 0; i < masks.size(); i++) {
        sprite_mask::Pack(masks[i].data(), s.width, s.height, s.packedMasks.data() + packed * i);
    }
}

// Places every frame of every sprite on new texture pages and gives each
// frame its texture item.
void PlaceFrames(std::vector<SpriteEntry>& sprites, std::vector<SpriteFrames>& frames, Description& d)
{
    // The sizes are gathered sprite by sprite and frame by frame. The copying loop below walks in
    // the same order and takes plan.slots one after another, so both loops must change together.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const SpriteFrames& f : frames) {
        for (const RgbaImage& image : f.images) {
            sizes.emplace_back(image.width, image.height);
        }
    }
    // With no frames at all, no page is added.
    if (sizes.empty()) {
        return;
    }
    const PagePlan plan = ShelfPack(sizes, kPageSide, kFrameGap);
    // Pages may already exist in the description. The new ones are numbered from here, so nothing
    // else may be appended to d.texturePages before the loop at the end.
    const size_t firstPage = d.texturePages.size();
    // A texture item holds its page as an int16_t, so the highest page number is 32767 and at most
    // 32768 pages can exist.
    if (firstPage + plan.pageSizes.size() > static_cast<size_t>(INT16_MAX) + 1) {
        Fail("sprites", "the frames need more texture pages than a texture item can name");
    }
    std::vector<RgbaImage> pages(plan.pageSizes.size());
    for (size_t p = 0; p < pages.size(); p++) {
        pages[p].width = plan.pageSizes[p].width;
        pages[p].height = plan.pageSizes[p].height;
        // Zero bytes make the gaps and unused areas fully transparent. Starting the product with a
        // size_t keeps it from being computed in 32 bits.
        pages[p].pixels.assign(size_t{4} * pages[p].width * pages[p].height, 0);
    }
    size_t n = 0;
    for (size_t s = 0; s < sprites.size(); s++) {
        for (const RgbaImage& image : frames[s].images) {
            const PageSlot& slot = plan.slots[n++];
            RgbaImage& page = pages[slot.page];
            // Rows are copied one at a time because page and image differ in width. On a page 2048
            // wide, row 2 of a frame at slot (10, 3) starts at byte 4 * (2048 * 5 + 10) = 41000.
            for (uint32_t y = 0; y < image.height; y++) {
                std::copy_n(image.pixels.data() + size_t{4} * image.width * y, size_t{4} * image.width,
                            page.pixels.data() + size_t{4} * (size_t{page.width} * (slot.y + y) + slot.x));
            }
            TextureItem t;
            // Slots and frame sizes stay within kPageSide, so they fit an int16_t. Frames are not
            // trimmed, hence the crop size and the full size both equal the image size.
            t.x = static_cast<int16_t>(slot.x);
            t.y = static_cast<int16_t>(slot.y);
            t.w = t.cropW = t.fullW = static_cast<int16_t>(image.width);
            t.h = t.cropH = t.fullH = static_cast<int16_t>(image.height);
            t.page = static_cast<int16_t>(firstPage + slot.page);
            // The index is taken before the item is appended, so it is the position the item is
            // about to get. WriteSPRT later uses it to look up the item's label in the layout.
            sprites[s].frameItems.push_back(d.textureItems.size());
            d.textureItems.push_back(t);
        }
    }
    // Pages are appended in plan order, which makes the page numbers given to the items above come
    // true.
    for (size_t p = 0; p < pages.size(); p++) {
        TexturePage page;
        page.file = "(sprite page " + std::to_string(p) + ")";
        page.width = pages[p].width;
        page.height = pages[p].height;
        std::string reason;
        if (!EncodePng(pages[p], page.data, reason)) {
            Fail("sprites", "cannot encode a texture page: " + reason);
        }
        d.texturePages.push_back(std::move(page));
    }
}

}  // namespace

// Reads each sprite in turn, computes its box and masks while the pixels are at hand, and places
// all frames once at the end. The header must have been read before, since several keys depend on
// its format, and d.sprites must be empty on entry, since PlaceFrames matches sprites to frames by
// index.
void ParseSprites(JsonObject& top, const std::string& baseDir, Description& d)
{
    if (!top.Has("sprites")) {
        return;
    }
    JsonArray list = top.Array("sprites");
    // A sprite without images keeps an empty element here, so the indices stay in step with
    // d.sprites.
    std::vector<SpriteFrames> frames(list.Size());
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        SpriteEntry s;
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        s.name = o.String("name", "");
        if (s.name.empty()) {
            Fail(o.KeyPath("name"), "must not be empty");
        }

        if (o.Has("skeleton")) {
            // Refusing the older format here matters to WriteSPRT, which writes the skeleton body
            // only for the newer one.
            if (!d.header.NewerFormat()) {
                Fail(o.KeyPath("skeleton"), "needs the newer format (header.generation 2 or more)");
            }
            if (o.Has("frames")) {
                Fail(o.KeyPath("frames"), "a skeleton sprite has no frames");
            }
            ReadSkeleton(o, baseDir, s);
        }
        if (o.Has("frames")) {
            JsonArray files = o.Array("frames");
            for (size_t k = 0; k < files.Size(); k++) {
                const std::string path = ResolvePath(baseDir, files.StringAt(k));
                std::vector<uint8_t> bytes;
                std::string reason;
                if (!ReadWholeFile(path, bytes, reason)) {
                    Fail(files.ItemPath(k), "cannot read \"" + path + "\": " + reason);
                }
                RgbaImage image;
                if (!DecodePng(bytes, image, reason)) {
                    Fail(files.ItemPath(k), "\"" + path + "\" is not a readable PNG image: " + reason);
                }
                // ShelfPack could not place such a frame on any page.
                if (image.width > kPageSide || image.height > kPageSide) {
                    Fail(files.ItemPath(k), "\"" + path + "\" is larger than a texture page (" +
                                                std::to_string(kPageSide) + " x " + std::to_string(kPageSide) + ")");
                }
                const std::vector<RgbaImage>& seen = frames[i].images;
                // The entry stores one size for all frames, and the mask code reads every frame
                // with it. With a first frame of 32 x 32, a second of 32 x 33 is refused. For the
                // first frame the list is still empty and there is nothing to compare.
                if (!seen.empty() && (image.width != seen[0].width || image.height != seen[0].height)) {
                    Fail(files.ItemPath(k), "is " + std::to_string(image.width) + " x " +
                                                std::to_string(image.height) + ", frame 0 is " +
                                                std::to_string(seen[0].width) + " x " + std::to_string(seen[0].height));
                }
                frames[i].images.push_back(std::move(image));
            }
        }
        const std::vector<RgbaImage>& images = frames[i].images;
        if (!images.empty()) {
            // A size next to frames is an error even when it agrees with them, so there is only
            // one source for it.
            if (o.Has("width") || o.Has("height")) {
                Fail(o.KeyPath(o.Has("width") ? "width" : "height"), "the frames give the size");
            }
            s.width = static_cast<int32_t>(images[0].width);
            s.height = static_cast<int32_t>(images[0].height);
        } else {
            // Without frames the size comes from the description, 1 x 1 by default. A vector
            // sprite replaces both values further down.
            s.width = static_cast<int32_t>(o.Int("width", 1, 1, kPageSide));
            s.height = static_cast<int32_t>(o.Int("height", 1, 1, kPageSide));
        }

        if (o.Has("origin")) {
            const std::vector<int32_t> origin = Ints(o, "origin", 2);
            s.xOrigin = origin[0];
            s.yOrigin = origin[1];
        }
        // The index of the name is stored as the mode itself, so the names must stay in the order
        // of kBBoxAutomatic, kBBoxFullImage and kBBoxManual.
        s.bboxMode = Choice(o, "bbox_mode", {"automatic", "full", "manual"}, kBBoxAutomatic);
        SpriteRect manual;
        if (s.bboxMode == kBBoxManual) {
            if (!o.Has("bbox")) {
                Fail(o.KeyPath("bbox"), "missing (bbox_mode is \"manual\")");
            }
            // The four values may lie outside the sprite; ComputeMasks clamps them once the final
            // size is known.
            const std::vector<int32_t> box = Ints(o, "bbox", 4);
            manual = SpriteRect{box[0], box[1], box[2], box[3]};
        } else if (o.Has("bbox")) {
            Fail(o.KeyPath("bbox"), "needs bbox_mode \"manual\"");
        }
        // The mask's shape, used only while the masks are computed. It is unrelated to s.kind,
        // which marks a vector sprite.
        const int kind = Choice(o, "mask", {"precise", "rectangle", "ellipse", "diamond"}, kMaskPrecise);
        // An alpha value: pixels whose alpha is above it are solid. The
        // runner's rule compares the alpha bits in place, hence the shift.
        const uint32_t tolerance = static_cast<uint32_t>(o.Int("tolerance", 0, 0, 255)) << 24;
        const bool separate = o.Bool("separate_masks", false);
        s.precise = o.Bool("precise", true);
        s.transparent = o.Bool("transparent", true);
        s.smooth = o.Bool("smooth", false);
        s.preload = o.Bool("preload", true);
        // The older layout has no place for the speed, so a value given there is refused instead
        // of being dropped in silence.
        for (const char* key : {"playback_speed", "playback_speed_type"}) {
            if (o.Has(key) && !d.header.NewerFormat()) {
                Fail(o.KeyPath(key), "needs the newer format (header.generation 2 or more)");
            }
        }
        const double speed = o.Number("playback_speed", 1.0);
        // The finite test is needed beside the range test, because a NaN compares false with 1e6
        // and would slip through.
        if (!std::isfinite(speed) || std::fabs(speed) > 1e6) {
            Fail(o.KeyPath("playback_speed"), "expected a number from -1000000 to 1000000");
        }
        s.playbackSpeed = static_cast<float>(speed);
        s.playbackSpeedType = Choice(o, "playback_speed_type", {"per_second", "per_game_frame"}, 1);
        if (o.Has("vector")) {
            if (!images.empty()) {
                Fail(o.KeyPath("vector"), "a vector sprite has no frame images");
            }
            // ParseVectorSprite sets the sprite's width and height from the timeline, so it has to
            // run before ComputeMasks, which derives the box from them.
            s.kind = 1;
            ParseVectorSprite(o.Object("vector"), baseDir, s);
        }
        o.Finish();

        ComputeMasks(s, frames[i], kind, separate, tolerance, manual);
        d.sprites.push_back(std::move(s));
    }
    // Packing waits until all sprites are read, so frames of different sprites can share pages.
    PlaceFrames(d.sprites, frames, d);
}

// Writes the count, a table of offsets and then the entries. Texture items are referred to through
// labels in the layout, so layout.textureItems must already hold one for each index in frameItems.
void WriteSPRT(Writer& w, const Description& d, Layout& layout)
{
    const bool newer = d.header.NewerFormat();
    size_t chunk = w.BeginChunk("SPRT");
    std::vector<Writer::Label> entries;
    w.U32(static_cast<uint32_t>(d.sprites.size()));
    for (size_t i = 0; i < d.sprites.size(); i++) {
        // The entries' positions are not known yet: the table refers to labels, and each label is
        // bound when its entry is written.
        entries.push_back(w.NewLabel());
        w.Offset(entries[i]);
    }
    for (size_t i = 0; i < d.sprites.size(); i++) {
        const SpriteEntry& s = d.sprites[i];
        w.Bind(entries[i]);
        w.Text(s.name);
        w.I32(s.width);
        w.I32(s.height);
        // The box is stored left, right, bottom, top.
        w.I32(s.bboxLeft);
        w.I32(s.bboxRight);
        w.I32(s.bboxBottom);
        w.I32(s.bboxTop);
        w.U32(Flag(s.transparent));
        w.U32(Flag(s.smooth));
        w.U32(Flag(s.preload));
        w.I32(s.bboxMode);
        w.U32(Flag(s.precise));
        w.I32(s.xOrigin);
        w.I32(s.yOrigin);
        if (s.skeleton && newer) {
            // Kind 2: the six words of the skeleton body, then the two
            // scrambled texts and the page image.
            w.I32(-1);
            w.U32(1);
            w.I32(2);
            w.F32(s.playbackSpeed);
            w.I32(s.playbackSpeedType);
            w.U32(0);
            // The three lengths are exact and the data follows without gaps; only the end of the
            // last block is padded, by the AlignTo below.
            w.U32(static_cast<uint32_t>(s.skeletonJson.size()));
            w.U32(static_cast<uint32_t>(s.skeletonAtlas.size()));
            w.U32(static_cast<uint32_t>(s.skeletonImage.size()));
            w.I32(s.skeletonWidth);
            w.I32(s.skeletonHeight);
            w.Bytes(s.skeletonJson.data(), s.skeletonJson.size());
            w.Bytes(s.skeletonAtlas.data(), s.skeletonAtlas.size());
            w.Bytes(s.skeletonImage.data(), s.skeletonImage.size());
            w.AlignTo(4);
            continue;
        }
        const auto frameCount = static_cast<int32_t>(s.frameItems.size());
        if (s.kind == 1) {
            // The new form with kind 1 (in either format), then the vector
            // data.
            w.I32(-1);
            w.U32(1);
            w.I32(1);
            if (newer) {
                w.F32(s.playbackSpeed);
                w.I32(s.playbackSpeedType);
            }
            // No alignment is needed here, because ParseVectorSprite writes whole words and pads
            // its byte runs to four. A vector entry carries no frame list and no packed masks of
            // the outer form.
            w.Bytes(s.vectorData.data(), s.vectorData.size());
            continue;
        }
        if (newer) {
            // The newer form: a marker, a word the runner does not read,
            // the kind (0: bitmap), the playback speed and the frame count.
            w.I32(-1);
            w.U32(1);
            w.I32(0);
            w.F32(s.playbackSpeed);
            w.I32(s.playbackSpeedType);
        }
        // In the older format this count directly follows the origin, in the place where the other
        // forms have -1.
        w.I32(frameCount);
        for (size_t item : s.frameItems) {
            w.Offset(layout.textureItems[item]);
        }
        w.I32(s.maskCount);
        // Masks are not padded one by one; only the whole block is brought to a multiple of four.
        // With a mask count of 0 nothing is written here.
        w.Bytes(s.packedMasks.data(), s.packedMasks.size());
        w.AlignTo(4);
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
