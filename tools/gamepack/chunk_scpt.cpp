// The script chunk: per script index a record of the script's name and its
// code index (or the offset of its source text); an empty slot is offset 0.
#include "chunks.h"

namespace gamepack {

void ParseScripts(JsonObject& top, Description& d)
{
    if (!top.Has("scripts")) {
        return;
    }
    JsonArray list = top.Array("scripts");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        ScriptEntry s;
        s.empty = o.Bool("empty", false);
        if (s.empty) {
            o.Finish();
            d.scripts.push_back(s);
            continue;
        }
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        s.name = o.String("name", "");
        s.hasSource = o.Has("source");
        if (s.hasSource == o.Has("code")) {
            Fail(o.Path(), "give either \"code\" or \"source\"");
        }
        if (s.hasSource) {
            s.source = o.String("source", "");
            if (s.source.find('\0') != std::string::npos) {
                Fail(o.KeyPath("source"), "a source text may not hold a NUL character");
            }
        } else {
            s.code = static_cast<int32_t>(o.Int("code", 0, 0, INT32_MAX));
        }
        o.Finish();
        d.scripts.push_back(s);
    }
}

void WriteSCPT(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("SCPT");
    w.U32(static_cast<uint32_t>(d.scripts.size()));
    std::vector<Writer::Label> records;
    for (const ScriptEntry& s : d.scripts) {
        records.push_back(w.NewLabel());
        if (s.empty) {
            w.U32(0);
        } else {
            w.Offset(records.back());
        }
    }
    for (size_t i = 0; i < d.scripts.size(); i++) {
        const ScriptEntry& s = d.scripts[i];
        if (s.empty) {
            continue;
        }
        w.Bind(records[i]);
        w.Text(s.name);
        if (s.hasSource) {
            w.Text(s.source);
        } else {
            w.I32(s.code);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
