// The debug information file (written beside the game data file as
// <name>.qxdebug): a container of its own with three chunks, each a count
// and that many offsets counted from the debug file's first byte.
//   DBGI  per code index: a count c and c debug words (byte-code position
//         against source position)
//   INST  per room instance: the offset of a word that holds the offset of
//         the instance's name
//   SCPT  per code index: a record whose first word is the offset of the
//         code's source text; the texts' pool follows the records
#include "chunks.h"

namespace gamepack {

void ParseDebug(JsonObject& top, Description& d)
{
    if (!top.Has("debug")) {
        return;
    }
    DebugDescription& g = d.debug;
    g.present = true;
    JsonObject o = top.Object("debug");
    if (o.Has("code")) {
        JsonArray list = o.Array("code");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject c = list.ObjectAt(i);
            DebugCode code;
            code.source = c.String("source", "");
            if (c.Has("info")) {
                JsonArray info = c.Array("info");
                for (size_t k = 0; k < info.Size(); k++) {
                    code.info.push_back(static_cast<uint32_t>(info.IntAt(k, INT32_MIN, UINT32_MAX)));
                }
            }
            c.Finish();
            g.code.push_back(code);
        }
    }
    if (o.Has("instances")) {
        JsonArray list = o.Array("instances");
        for (size_t i = 0; i < list.Size(); i++) {
            g.instances.push_back(list.StringAt(i));
        }
    }
    o.Finish();
}

namespace {

// A count and one reserved offset slot per item.
std::vector<size_t> WriteList(Writer& w, size_t count)
{
    w.U32(static_cast<uint32_t>(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; i++) {
        slots.push_back(w.Reserve32());
    }
    return slots;
}

}  // namespace

void WriteDebugFile(Writer& w, const Description& d)
{
    const DebugDescription& g = d.debug;

    size_t chunk = w.BeginChunk("DBGI");
    std::vector<size_t> slots = WriteList(w, g.code.size());
    for (size_t i = 0; i < g.code.size(); i++) {
        w.Patch32(slots[i], static_cast<uint32_t>(w.Pos()));
        w.U32(static_cast<uint32_t>(g.code[i].info.size()));
        for (uint32_t word : g.code[i].info) {
            w.U32(word);
        }
    }
    w.EndChunk(chunk);

    chunk = w.BeginChunk("INST");
    slots = WriteList(w, g.instances.size());
    for (size_t i = 0; i < g.instances.size(); i++) {
        w.Patch32(slots[i], static_cast<uint32_t>(w.Pos()));
        w.Text(g.instances[i]);
    }
    w.EndChunk(chunk);

    chunk = w.BeginChunk("SCPT");
    slots = WriteList(w, g.code.size());
    for (size_t i = 0; i < g.code.size(); i++) {
        w.Patch32(slots[i], static_cast<uint32_t>(w.Pos()));
        w.Text(g.code[i].source);
    }
    w.WriteStringPool();
    w.EndChunk(chunk);
}

}  // namespace gamepack
