// The options chunk: the game's settings and its named constants, in the
// newer layout (negative marker, layout version 2, flag bits) or the older
// one (one word per setting).
#include "chunks.h"

namespace gamepack {

namespace {

// A boolean setting: its description key, its member and its bit in the
// newer layout's flag word. The older layout gives each its own word.
struct FlagField {
    const char* key;
    bool Options::*member;
    // Used as a shift count on a 32-bit word, so it must be from 0 to 31, and no two rows may
    // share one.
    int bit;
    bool newerOnly;  // the older layout has no word for it
};

// ParseOptions and WriteNewer loop over this table, so a new row is all they need. WriteOlder
// names its members one by one, so a row without newerOnly needs a line there too. The bits are
// not simply the row numbers: 19 is skipped, which makes writeerrors, the twentieth row, bit 20.
const FlagField kFlags[] = {
    {"fullscreen", &Options::fullscreen, 0, false},
    {"interpolate", &Options::interpolate, 1, false},
    {"use_new_audio", &Options::useNewAudio, 2, false},
    {"noborder", &Options::noBorder, 3, false},
    {"showcursor", &Options::showCursor, 4, false},
    {"sizeable", &Options::sizeable, 5, false},
    {"stayontop", &Options::stayOnTop, 6, false},
    {"changeresolution", &Options::changeResolution, 7, false},
    {"nobuttons", &Options::noButtons, 8, false},
    {"screenkey", &Options::screenKey, 9, false},
    {"helpkey", &Options::helpKey, 10, false},
    {"quitkey", &Options::quitKey, 11, false},
    {"savekey", &Options::saveKey, 12, false},
    {"screenshotkey", &Options::screenshotKey, 13, false},
    {"closeesc", &Options::closeEsc, 14, false},
    {"freeze", &Options::freeze, 15, false},
    {"showprogress", &Options::showProgress, 16, false},
    {"loadtransparent", &Options::loadTransparent, 17, false},
    {"scaleprogress", &Options::scaleProgress, 18, false},
    {"writeerrors", &Options::writeErrors, 20, false},
    {"aborterrors", &Options::abortErrors, 21, false},
    {"variableerrors", &Options::variableErrors, 22, false},
    {"creation_event_order", &Options::creationEventOrder, 23, false},
    {"use_front_touch", &Options::useFrontTouch, 24, true},
    {"use_rear_touch", &Options::useRearTouch, 25, true},
    {"use_fast_collision", &Options::useFastCollision, 26, true},
    {"fast_collision_compatibility", &Options::fastCollisionCompatibility, 27, true},
};

uint32_t Bool32(bool b)
{
    return b ? 1u : 0u;
}

// Ends both layouts: a count, then a name and a value for each constant, in the description's
// order.
void WriteConstants(Writer& w, const Options& o)
{
    w.U32(static_cast<uint32_t>(o.constants.size()));
    for (const OptionConstant& c : o.constants) {
        w.Text(c.name);
        w.Text(c.value);
    }
}

// Packs the settings of kFlags into one word and gives the numeric ones a word each. The constants
// start after 15 words, at byte 60 of the chunk body.
void WriteNewer(Writer& w, const Options& o)
{
    uint32_t flags = 0;
    // Fullscreen (bit 0) and noborder (bit 3) alone give 1 | 8 = 9.
    for (const FlagField& f : kFlags) {
        if (o.*f.member) {
            flags |= 1u << f.bit;
        }
    }
    // The older layout starts with the fullscreen word, which is 0 or 1, so a negative first word
    // tells the two layouts apart.
    w.I32(-1);  // negative marker of the newer layout
    w.U32(2);   // layout version
    w.U32(flags);
    // The highest bit in kFlags is 27, so nothing spills into this half.
    w.U32(0);   // high half of the flags
    w.I32(o.scale);
    w.U32(o.windowColor);
    w.I32(o.colorDepth);
    w.I32(o.resolution);
    w.I32(o.frequency);
    w.I32(o.syncVertex);
    w.I32(o.priority);
    w.Zeros(8);
    w.U32(0);  // no loading image
    w.I32(o.loadAlpha);
    WriteConstants(w, o);
}

// Position alone gives each of the 35 words its meaning, so lines must not be moved or dropped:
// numbers such as scale (word 5) sit between the booleans, and the order is not that of kFlags.
// The constants start at byte 140 of the chunk body.
void WriteOlder(Writer& w, const Options& o)
{
    w.U32(Bool32(o.fullscreen));
    w.U32(Bool32(o.interpolate));
    w.U32(Bool32(o.useNewAudio));
    w.U32(Bool32(o.noBorder));
    w.U32(Bool32(o.showCursor));
    w.I32(o.scale);
    w.U32(Bool32(o.sizeable));
    w.U32(Bool32(o.stayOnTop));
    w.U32(o.windowColor);
    w.U32(Bool32(o.changeResolution));
    w.I32(o.colorDepth);
    w.I32(o.resolution);
    w.I32(o.frequency);
    w.U32(Bool32(o.noButtons));
    w.I32(o.syncVertex);
    w.U32(Bool32(o.screenKey));
    w.U32(Bool32(o.helpKey));
    w.U32(Bool32(o.quitKey));
    w.U32(Bool32(o.saveKey));
    w.U32(Bool32(o.screenshotKey));
    w.U32(Bool32(o.closeEsc));
    w.I32(o.priority);
    w.U32(Bool32(o.freeze));
    w.U32(Bool32(o.showProgress));
    w.Zeros(8);  // words 24 and 25
    w.U32(0);    // no loading image
    w.U32(Bool32(o.loadTransparent));
    w.I32(o.loadAlpha);
    w.U32(Bool32(o.scaleProgress));
    // Holds the place between scaleprogress and writeerrors; without it the last four booleans
    // would each move up a word.
    w.U32(0);  // word 30
    w.U32(Bool32(o.writeErrors));
    w.U32(Bool32(o.abortErrors));
    w.U32(Bool32(o.variableErrors));
    w.U32(Bool32(o.creationEventOrder));
    WriteConstants(w, o);
}

}  // namespace

void ParseOptions(JsonObject& top, Description& d)
{
    if (!top.Has("options")) {
        return;
    }
    Options& opt = d.options;
    JsonObject o = top.Object("options");
    // Set even for an empty options object, which therefore still produces a chunk filled from the
    // defaults. Without the key, WriteOPTN goes by the initial value of present.
    opt.present = true;
    std::string layout = o.String("layout", "newer");
    if (layout != "newer" && layout != "older") {
        Fail(o.KeyPath("layout"), "expected \"newer\" or \"older\"");
    }
    // Settled before the flags are read, because the loop below depends on it.
    opt.olderLayout = layout == "older";
    for (const FlagField& f : kFlags) {
        // The test is for the key, not its value: even "use_rear_touch": false is refused with the
        // older layout, which has nowhere to store it.
        if (f.newerOnly && opt.olderLayout && o.Has(f.key)) {
            Fail(o.KeyPath(f.key), "needs the newer layout");
        }
        // The member's current value serves as the default, so a key left out changes nothing.
        opt.*f.member = o.Bool(f.key, opt.*f.member);
    }
    opt.scale = static_cast<int32_t>(o.Int("scale", opt.scale, INT32_MIN, INT32_MAX));
    // Takes the full unsigned 32-bit range, unlike the signed settings around it.
    opt.windowColor = static_cast<uint32_t>(o.Int("windowcolor", opt.windowColor, 0, UINT32_MAX));
    opt.colorDepth = static_cast<int32_t>(o.Int("colordepth", opt.colorDepth, INT32_MIN, INT32_MAX));
    opt.resolution = static_cast<int32_t>(o.Int("resolution", opt.resolution, INT32_MIN, INT32_MAX));
    opt.frequency = static_cast<int32_t>(o.Int("frequency", opt.frequency, INT32_MIN, INT32_MAX));
    opt.syncVertex = static_cast<int32_t>(o.Int("sync_vertex", opt.syncVertex, INT32_MIN, INT32_MAX));
    opt.priority = static_cast<int32_t>(o.Int("priority", opt.priority, INT32_MIN, INT32_MAX));
    opt.loadAlpha = static_cast<int32_t>(o.Int("loadalpha", opt.loadAlpha, INT32_MIN, INT32_MAX));
    if (o.Has("constants")) {
        JsonArray list = o.Array("constants");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject c = list.ObjectAt(i);
            // Both keys must be present, but either may hold an empty string.
            if (!c.Has("name") || !c.Has("value")) {
                Fail(c.Path(), "needs both \"name\" and \"value\"");
            }
            opt.constants.push_back({c.String("name", ""), c.String("value", "")});
            c.Finish();
        }
    }
    o.Finish();
}

// Writes no chunk at all, not an empty one, when the options are not present. Otherwise exactly
// one of the two layouts fills it.
void WriteOPTN(Writer& w, const Description& d, Layout&)
{
    if (!d.options.present) {
        return;
    }
    size_t chunk = w.BeginChunk("OPTN");
    if (d.options.olderLayout) {
        WriteOlder(w, d.options);
    } else {
        WriteNewer(w, d.options);
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
