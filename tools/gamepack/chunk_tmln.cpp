// The timeline chunk: per timeline index a record of the name and the
// moments (step, offset of an event record); an event record has the
// layout of an object's event entry, naming an action record whose ninth
// word is the code index the moment runs. An empty slot is offset 0.
#include <climits>

#include "chunks.h"

namespace gamepack {

namespace {

constexpr int kActionWords = 9;  // the code index is the last

}  // namespace

void ParseTimelines(JsonObject& top, Description& d)
{
    if (!top.Has("timelines")) {
        return;
    }
    JsonArray list = top.Array("timelines");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        TimelineEntry t;
        t.empty = o.Bool("empty", false);
        if (t.empty) {
            o.Finish();
            d.timelines.push_back(t);
            continue;
        }
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        t.name = o.String("name", "");
        if (o.Has("moments")) {
            JsonArray moments = o.Array("moments");
            for (size_t k = 0; k < moments.Size(); k++) {
                JsonObject m = moments.ObjectAt(k);
                TimelineMoment moment;
                if (!m.Has("step")) {
                    Fail(m.KeyPath("step"), "missing");
                }
                if (!m.Has("code")) {
                    Fail(m.KeyPath("code"), "missing");
                }
                moment.step = static_cast<int32_t>(m.Int("step", 0, INT32_MIN, INT32_MAX));
                moment.code = static_cast<int32_t>(m.Int("code", 0, 0, INT32_MAX));
                m.Finish();
                // The runner finds moments by searching ascending steps.
                if (!t.moments.empty() && moment.step <= t.moments.back().step) {
                    Fail(m.KeyPath("step"), "steps must ascend, each step once");
                }
                t.moments.push_back(moment);
            }
        }
        o.Finish();
        d.timelines.push_back(t);
    }
}

void WriteTMLN(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("TMLN");
    w.U32(static_cast<uint32_t>(d.timelines.size()));
    std::vector<Writer::Label> records;
    for (const TimelineEntry& t : d.timelines) {
        records.push_back(w.NewLabel());
        if (t.empty) {
            w.U32(0);
        } else {
            w.Offset(records.back());
        }
    }
    for (size_t i = 0; i < d.timelines.size(); i++) {
        const TimelineEntry& t = d.timelines[i];
        if (t.empty) {
            continue;
        }
        w.Bind(records[i]);
        w.Text(t.name);
        w.U32(static_cast<uint32_t>(t.moments.size()));
        std::vector<Writer::Label> events;
        for (const TimelineMoment& m : t.moments) {
            w.I32(m.step);
            events.push_back(w.NewLabel());
            w.Offset(events.back());
        }
        for (size_t k = 0; k < t.moments.size(); k++) {
            w.Bind(events[k]);
            w.I32(t.moments[k].step);
            Writer::Label action = w.NewLabel();
            w.Offset(action);
            w.Bind(action);
            w.Zeros(4 * (kActionWords - 1));
            w.I32(t.moments[k].code);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
