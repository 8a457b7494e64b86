// The path chunk: per path index the offset of a record (0 for an empty
// slot). A record is the name offset, the kind (0 straight, 1 smooth), the
// closed flag, the precision, the point count n and n points of three
// 32-bit floats: x, y and speed (percent).
#include <array>

#include "chunks.h"

namespace gamepack {

void ParsePaths(JsonObject& top, Description& d)
{
    if (!top.Has("paths")) {
        return;
    }
    JsonArray list = top.Array("paths");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        PathEntry p;
        p.empty = o.Bool("empty", false);
        if (p.empty) {
            o.Finish();
            d.paths.push_back(p);
            continue;
        }
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        p.name = o.String("name", "");
        p.smooth = o.Bool("smooth", false);
        p.closed = o.Bool("closed", true);
        p.precision = static_cast<int32_t>(o.Int("precision", 4, 0, 8));
        if (o.Has("points")) {
            JsonArray points = o.Array("points");
            for (size_t k = 0; k < points.Size(); k++) {
                JsonArray point = points.ArrayAt(k);
                if (point.Size() != 2 && point.Size() != 3) {
                    Fail(points.ItemPath(k), "expected [x, y] or [x, y, speed]");
                }
                std::array<float, 3> xys{0.0f, 0.0f, 100.0f};
                for (size_t j = 0; j < point.Size(); j++) {
                    xys[j] = static_cast<float>(point.NumberAt(j));
                }
                p.points.push_back(xys);
            }
        }
        o.Finish();
        d.paths.push_back(p);
    }
}

void WritePATH(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("PATH");
    w.U32(static_cast<uint32_t>(d.paths.size()));
    std::vector<Writer::Label> records;
    for (const PathEntry& p : d.paths) {
        records.push_back(w.NewLabel());
        if (p.empty) {
            w.U32(0);
        } else {
            w.Offset(records.back());
        }
    }
    for (size_t i = 0; i < d.paths.size(); i++) {
        const PathEntry& p = d.paths[i];
        if (p.empty) {
            continue;
        }
        w.Bind(records[i]);
        w.Text(p.name);
        w.I32(p.smooth ? 1 : 0);
        w.I32(p.closed ? 1 : 0);
        w.I32(p.precision);
        w.U32(static_cast<uint32_t>(p.points.size()));
        for (const std::array<float, 3>& xys : p.points) {
            for (float v : xys) {
                w.F32(v);
            }
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
