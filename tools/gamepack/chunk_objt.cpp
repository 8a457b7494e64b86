// The object chunk: per object index an entry with the object's properties,
// a physics block whose layout follows the header version, and the event
// block (event types, each a list of events, each naming an action record
// whose ninth word is the code index the event runs).
#include "chunks.h"

namespace gamepack {

namespace {

// Turns the description's objects array into GameObject entries and writes them as the OBJT chunk.
// An object's position in the array is its index, which is what a parent or a collision event
// refers to. ParseObjects checks ranges and repeated events; WriteOBJT makes no checks of its own
// and relies on that. The writer nests tables of offsets, from objects to event types to events to
// actions: it writes a table with labels that have no position yet, then binds each label when it
// reaches the entry.
constexpr int kEventTypes = 15;
constexpr int kEventNumbers = 256;     // numbers of every type but collisions
constexpr int kMaxObjectIndex = 99999;
constexpr int kActionWords = 9;        // the code index is the last

uint32_t Flag(bool b)
{
    return b ? 1 : 0;
}

}  // namespace

void ParseObjects(JsonObject& top, Description& d)
{
    if (!top.Has("objects")) {
        return;
    }
    JsonArray list = top.Array("objects");
    // Indexes run from 0 to 99999, so exactly 100000 objects still fit. The limit also means the
    // cast of i to 32 bits below cannot lose anything.
    if (list.Size() > static_cast<size_t>(kMaxObjectIndex) + 1) {
        Fail(top.KeyPath("objects"), "more objects than object indexes allow");
    }
    // Counts the whole list before the loop starts, so a collision event may name an object that
    // comes later in the array.
    const int64_t objectCount = static_cast<int64_t>(list.Size());
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        GameObject obj;
        obj.name = o.String("name", "");
        obj.parent = static_cast<int32_t>(o.Int("parent", -1, -1, kMaxObjectIndex));
        // The index i is never negative, so the default parent of -1 cannot trip this test.
        if (obj.parent == static_cast<int32_t>(i)) {
            Fail(o.KeyPath("parent"), "an object cannot be its own parent");
        }
        obj.sprite = static_cast<int32_t>(o.Int("sprite", -1, -1, INT32_MAX));
        obj.mask = static_cast<int32_t>(o.Int("mask", -1, -1, INT32_MAX));
        obj.depth = static_cast<int32_t>(o.Int("depth", 0, INT32_MIN, INT32_MAX));
        obj.visible = o.Bool("visible", true);
        obj.solid = o.Bool("solid", false);
        obj.persistent = o.Bool("persistent", false);
        if (o.Has("physics")) {
            JsonObject ph = o.Object("physics");
            ObjectPhysics& p = obj.physics;
            // Giving a physics object, even an empty one, switches physics on unless it says
            // otherwise. Without the key none of these defaults apply and obj.physics stays as
            // constructed.
            p.enabled = ph.Bool("enabled", true);
            p.sensor = ph.Bool("sensor", false);
            p.shape = static_cast<int32_t>(ph.Int("shape", 0, 0, 2));
            p.density = static_cast<float>(ph.Number("density", 0.5));
            p.restitution = static_cast<float>(ph.Number("restitution", 0.1));
            p.group = static_cast<int32_t>(ph.Int("group", 0, INT32_MIN, INT32_MAX));
            p.linearDamping = static_cast<float>(ph.Number("linear_damping", 0.1));
            p.angularDamping = static_cast<float>(ph.Number("angular_damping", 0.1));
            p.friction = static_cast<float>(ph.Number("friction", 0.2));
            p.awake = ph.Bool("awake", true);
            p.kinematic = ph.Bool("kinematic", false);
            if (ph.Has("points")) {
                JsonArray points = ph.Array("points");
                for (size_t k = 0; k < points.Size(); k++) {
                    JsonArray point = points.ArrayAt(k);
                    if (point.Size() != 2) {
                        Fail(points.ItemPath(k), "expected [x, y]");
                    }
                    p.points.push_back({static_cast<float>(point.NumberAt(0)), static_cast<float>(point.NumberAt(1))});
                }
            }
            ph.Finish();
        }
        if (o.Has("events")) {
            JsonArray events = o.Array("events");
            for (size_t k = 0; k < events.Size(); k++) {
                JsonObject e = events.ObjectAt(k);
                ObjectEvent ev;
                // Has to be read before the number, whose upper bound depends on it.
                ev.type = static_cast<int32_t>(e.Int("type", 0, 0, kEventTypes - 1));
                // A collision event's number is the other object's index.
                const int64_t maxNumber = ev.type == 4 ? objectCount - 1 : kEventNumbers - 1;
                // With 3 objects a collision event takes 0 to 2, while the other types take 0 to
                // 255. The list holds at least the current object, so maxNumber is never negative.
                ev.number = static_cast<int32_t>(e.Int("number", 0, 0, maxNumber));
                // Code index 0 is valid, so a forgotten key is reported instead of quietly turning
                // into 0.
                if (!e.Has("code")) {
                    Fail(e.KeyPath("code"), "missing");
                }
                ev.code = static_cast<int32_t>(e.Int("code", 0, 0, INT32_MAX));
                // Type and number together identify an event: 3/0 and 3/1 can stand side by side,
                // but a second 3/0 is refused even if its code differs.
                for (const ObjectEvent& seen : obj.events) {
                    if (seen.type == ev.type && seen.number == ev.number) {
                        Fail(events.ItemPath(k), "the object has this event already");
                    }
                }
                obj.events.push_back(ev);
                e.Finish();
            }
        }
        o.Finish();
        d.objects.push_back(obj);
    }
}

void WriteOBJT(Writer& w, const Description& d, Layout&)
{
    const int version = d.header.version;
    size_t chunk = w.BeginChunk("OBJT");
    w.U32(static_cast<uint32_t>(d.objects.size()));
    std::vector<Writer::Label> entries;
    for (size_t i = 0; i < d.objects.size(); i++) {
        // The table of offsets comes before the entries, whose positions are not known yet; the
        // second loop binds the labels in the same order.
        entries.push_back(w.NewLabel());
        w.Offset(entries.back());
    }
    for (size_t i = 0; i < d.objects.size(); i++) {
        const GameObject& o = d.objects[i];
        w.Bind(entries[i]);
        // An object without a name gets a 0 word in the name's place, not a reference to an empty
        // string.
        if (o.name.empty()) {
            w.U32(0);
        } else {
            w.Text(o.name);
        }
        w.I32(o.sprite);
        w.U32(Flag(o.visible));
        w.U32(Flag(o.solid));
        w.I32(o.depth);
        w.U32(Flag(o.persistent));
        w.I32(o.parent);
        w.I32(o.mask);
        // The fixed part is 9 words (36 bytes) for versions 6 to 8 and 12 words (48 bytes) from 9
        // on, plus 8 bytes per point. Below version 6 the event block follows the mask directly.
        if (version >= 6) {
            // Physics on, sensor, shape, density, restitution, group,
            // linear and angular damping, the point count; from version 9
            // friction, awake and kinematic; then the shape points.
            const ObjectPhysics& p = o.physics;
            w.U32(Flag(p.enabled));
            w.U32(Flag(p.sensor));
            w.I32(p.shape);
            w.F32(p.density);
            w.F32(p.restitution);
            w.I32(p.group);
            w.F32(p.linearDamping);
            w.F32(p.angularDamping);
            // From version 9 three more words stand between this count and the points it counts.
            w.U32(static_cast<uint32_t>(p.points.size()));
            if (version >= 9) {
                w.F32(p.friction);
                w.U32(Flag(p.awake));
                w.U32(Flag(p.kinematic));
            }
            for (const std::array<float, 2>& xy : p.points) {
                w.F32(xy[0]);
                w.F32(xy[1]);
            }
        }

        // The event block: every type gets a list, empty ones included.
        w.U32(kEventTypes);
        std::vector<Writer::Label> lists;
        for (int t = 0; t < kEventTypes; t++) {
            lists.push_back(w.NewLabel());
            w.Offset(lists.back());
        }
        // Groups the events by type and keeps the description's order within a type. Events 3/0,
        // 4/2 and 3/1 give list 3 two items and list 4 one; the other 13 lists are just a count of
        // 0.
        for (int t = 0; t < kEventTypes; t++) {
            w.Bind(lists[static_cast<size_t>(t)]);
            std::vector<const ObjectEvent*> ofType;
            for (const ObjectEvent& e : o.events) {
                if (e.type == t) {
                    ofType.push_back(&e);
                }
            }
            w.U32(static_cast<uint32_t>(ofType.size()));
            std::vector<Writer::Label> items;
            for (size_t k = 0; k < ofType.size(); k++) {
                items.push_back(w.NewLabel());
                w.Offset(items.back());
            }
            for (size_t k = 0; k < ofType.size(); k++) {
                w.Bind(items[k]);
                w.I32(ofType[k]->number);
                // Each event gets an action record of its own, placed directly after the offset
                // word that refers to it.
                Writer::Label action = w.NewLabel();
                w.Offset(action);
                w.Bind(action);
                // Eight zero words, 32 bytes, put the code index in the ninth and make the record
                // 36 bytes long.
                w.Zeros(4 * (kActionWords - 1));
                w.I32(ofType[k]->code);
            }
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
