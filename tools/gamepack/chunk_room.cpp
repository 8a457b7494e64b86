// The room chunk: a count, one record offset per room, then each record
// with its background, view, instance and tile lists. Games of the newer
// format (generation above 1, header version 8 and above) get records of version 2, whose layer list
// (empty here) follows the physics words; older games get version 0
// records, with the physics words only for header versions 6 and above.
#include <algorithm>

#include "chunks.h"

namespace gamepack {

namespace {

int32_t Int32(JsonObject& o, const char* key, int32_t def)
{
    return static_cast<int32_t>(o.Int(key, def, INT32_MIN, INT32_MAX));
}

uint32_t Word(JsonObject& o, const char* key, uint32_t def)
{
    return static_cast<uint32_t>(o.Int(key, def, 0, UINT32_MAX));
}

float Single(JsonObject& o, const char* key, float def)
{
    return static_cast<float>(o.Number(key, def));
}

RoomBackground ParseBackground(JsonObject o)
{
    RoomBackground b;
    b.visible = o.Bool("visible", b.visible);
    b.foreground = o.Bool("foreground", b.foreground);
    b.index = Int32(o, "index", b.index);
    b.x = Int32(o, "x", b.x);
    b.y = Int32(o, "y", b.y);
    b.htiled = o.Bool("htiled", b.htiled);
    b.vtiled = o.Bool("vtiled", b.vtiled);
    b.hspeed = Int32(o, "hspeed", b.hspeed);
    b.vspeed = Int32(o, "vspeed", b.vspeed);
    b.stretch = o.Bool("stretch", b.stretch);
    o.Finish();
    return b;
}

RoomView ParseView(JsonObject o)
{
    RoomView v;
    v.visible = o.Bool("visible", v.visible);
    v.xview = Int32(o, "xview", v.xview);
    v.yview = Int32(o, "yview", v.yview);
    v.wview = Int32(o, "wview", v.wview);
    v.hview = Int32(o, "hview", v.hview);
    v.xport = Int32(o, "xport", v.xport);
    v.yport = Int32(o, "yport", v.yport);
    v.wport = Int32(o, "wport", v.wport);
    v.hport = Int32(o, "hport", v.hport);
    v.hborder = Int32(o, "hborder", v.hborder);
    v.vborder = Int32(o, "vborder", v.vborder);
    v.hspeed = Int32(o, "hspeed", v.hspeed);
    v.vspeed = Int32(o, "vspeed", v.vspeed);
    v.object = Int32(o, "object", v.object);
    o.Finish();
    return v;
}

RoomInstance ParseInstance(JsonObject o, int32_t defaultId)
{
    RoomInstance i;
    i.x = Int32(o, "x", i.x);
    i.y = Int32(o, "y", i.y);
    i.object = Int32(o, "object", i.object);
    i.id = Int32(o, "id", defaultId);
    i.creationCode = Int32(o, "creation_code", i.creationCode);
    i.preCreateCode = Int32(o, "pre_create_code", i.preCreateCode);
    i.xscale = Single(o, "xscale", i.xscale);
    i.yscale = Single(o, "yscale", i.yscale);
    i.colour = Word(o, "colour", i.colour);
    i.angle = Single(o, "angle", i.angle);
    o.Finish();
    return i;
}

RoomTile ParseTile(JsonObject o, int32_t defaultId)
{
    RoomTile t;
    t.x = Int32(o, "x", t.x);
    t.y = Int32(o, "y", t.y);
    t.background = Int32(o, "background", t.background);
    t.left = Int32(o, "left", t.left);
    t.top = Int32(o, "top", t.top);
    t.width = Int32(o, "width", t.width);
    t.height = Int32(o, "height", t.height);
    t.depth = Int32(o, "depth", t.depth);
    t.id = Int32(o, "id", defaultId);
    t.xscale = Single(o, "xscale", t.xscale);
    t.yscale = Single(o, "yscale", t.yscale);
    t.colour = Word(o, "colour", t.colour);
    o.Finish();
    return t;
}

// Writes a list: its count, then one offset per record label.
void WriteList(Writer& w, const std::vector<Writer::Label>& records)
{
    w.U32(static_cast<uint32_t>(records.size()));
    for (Writer::Label l : records) {
        w.Offset(l);
    }
}

std::vector<Writer::Label> Labels(Writer& w, size_t n)
{
    std::vector<Writer::Label> labels;
    for (size_t i = 0; i < n; i++) {
        labels.push_back(w.NewLabel());
    }
    return labels;
}

}  // namespace

void ParseRooms(JsonObject& top, Description& d)
{
    if (!top.Has("rooms")) {
        return;
    }
    JsonArray list = top.Array("rooms");
    int32_t nextInstanceId = d.header.maxInstanceId + 1;
    int32_t nextTileId = d.header.maxTileId + 1;
    for (size_t r = 0; r < list.Size(); r++) {
        JsonObject o = list.ObjectAt(r);
        Room room;
        room.name = o.String("name", "");
        if (room.name.empty()) {
            Fail(o.KeyPath("name"), "a room needs a name");
        }
        room.hasCaption = o.Has("caption");
        room.caption = o.String("caption", "");
        room.width = Int32(o, "width", room.width);
        room.height = Int32(o, "height", room.height);
        room.speed = Int32(o, "speed", room.speed);
        room.persistent = o.Bool("persistent", room.persistent);
        room.colour = Word(o, "colour", room.colour);
        room.showColour = o.Bool("show_colour", room.showColour);
        room.creationCode = Int32(o, "creation_code", room.creationCode);
        room.enableViews = o.Bool("enable_views", room.enableViews);
        room.clearViewBackground = o.Bool("clear_view_background", room.clearViewBackground);
        room.clearDisplayBuffer = o.Bool("clear_display_buffer", room.clearDisplayBuffer);
        room.physics = o.Bool("physics", room.physics);
        room.gravityX = Single(o, "gravity_x", room.gravityX);
        room.gravityY = Single(o, "gravity_y", room.gravityY);
        room.pixToMeters = Single(o, "pixels_to_metres", room.pixToMeters);
        if (o.Has("backgrounds")) {
            JsonArray a = o.Array("backgrounds");
            for (size_t i = 0; i < a.Size(); i++) {
                room.backgrounds.push_back(ParseBackground(a.ObjectAt(i)));
            }
        }
        if (o.Has("views")) {
            JsonArray a = o.Array("views");
            for (size_t i = 0; i < a.Size(); i++) {
                room.views.push_back(ParseView(a.ObjectAt(i)));
            }
        }
        if (o.Has("instances")) {
            JsonArray a = o.Array("instances");
            for (size_t i = 0; i < a.Size(); i++) {
                room.instances.push_back(ParseInstance(a.ObjectAt(i), nextInstanceId));
                nextInstanceId = std::max(nextInstanceId, room.instances.back().id + 1);
                d.header.maxInstanceId = std::max(d.header.maxInstanceId, room.instances.back().id);
            }
        }
        if (o.Has("tiles")) {
            JsonArray a = o.Array("tiles");
            for (size_t i = 0; i < a.Size(); i++) {
                room.tiles.push_back(ParseTile(a.ObjectAt(i), nextTileId));
                nextTileId = std::max(nextTileId, room.tiles.back().id + 1);
                d.header.maxTileId = std::max(d.header.maxTileId, room.tiles.back().id);
            }
        }
        o.Finish();
        d.rooms.push_back(std::move(room));
    }
}

void WriteROOM(Writer& w, const Description& d, Layout&)
{
    // Header versions before 8 carry no generation: those games are older.
    const bool layers = d.header.version >= 8 && d.header.NewerFormat();
    const bool physicsWords = layers || d.header.version >= 6;

    size_t chunk = w.BeginChunk("ROOM");
    std::vector<Writer::Label> records = Labels(w, d.rooms.size());
    WriteList(w, records);
    for (size_t r = 0; r < d.rooms.size(); r++) {
        const Room& room = d.rooms[r];
        Writer::Label backgrounds = w.NewLabel(), views = w.NewLabel(), instances = w.NewLabel(),
                      tiles = w.NewLabel(), layerList = w.NewLabel();

        w.Bind(records[r]);
        w.Text(room.name);
        if (room.hasCaption) {
            w.Text(room.caption);
        } else {
            w.U32(0);
        }
        w.I32(room.width);
        w.I32(room.height);
        w.I32(room.speed);
        w.I32(room.persistent ? 1 : 0);
        w.U32(room.colour);
        w.I32(room.showColour ? 1 : 0);
        w.I32(room.creationCode);
        uint32_t flags = (room.enableViews ? 1u : 0u) | (room.clearViewBackground ? 2u : 0u) |
                         (room.clearDisplayBuffer ? 0u : 4u);
        if (layers) {
            flags |= 2u << 16;
        }
        w.U32(flags);
        w.Offset(backgrounds);
        w.Offset(views);
        w.Offset(instances);
        w.Offset(tiles);
        if (physicsWords) {
            w.I32(room.physics ? 1 : 0);
            w.Zeros(16);
            w.F32(room.gravityX);
            w.F32(room.gravityY);
            w.F32(room.pixToMeters);
        }
        if (layers) {
            w.Offset(layerList);
        }

        std::vector<Writer::Label> items = Labels(w, room.backgrounds.size());
        w.Bind(backgrounds);
        WriteList(w, items);
        for (size_t i = 0; i < room.backgrounds.size(); i++) {
            const RoomBackground& b = room.backgrounds[i];
            w.Bind(items[i]);
            for (int32_t v : {int32_t(b.visible), int32_t(b.foreground), b.index, b.x, b.y, int32_t(b.htiled),
                              int32_t(b.vtiled), b.hspeed, b.vspeed, int32_t(b.stretch)}) {
                w.I32(v);
            }
        }
        items = Labels(w, room.views.size());
        w.Bind(views);
        WriteList(w, items);
        for (size_t i = 0; i < room.views.size(); i++) {
            const RoomView& v = room.views[i];
            w.Bind(items[i]);
            for (int32_t x : {int32_t(v.visible), v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport,
                              v.hport, v.hborder, v.vborder, v.hspeed, v.vspeed, v.object}) {
                w.I32(x);
            }
        }
        items = Labels(w, room.instances.size());
        w.Bind(instances);
        WriteList(w, items);
        for (size_t i = 0; i < room.instances.size(); i++) {
            const RoomInstance& in = room.instances[i];
            w.Bind(items[i]);
            w.I32(in.x);
            w.I32(in.y);
            w.I32(in.object);
            w.I32(in.id);
            w.I32(in.creationCode);
            w.F32(in.xscale);
            w.F32(in.yscale);
            w.U32(in.colour);
            w.F32(in.angle);
            w.I32(in.preCreateCode);
        }
        items = Labels(w, room.tiles.size());
        w.Bind(tiles);
        WriteList(w, items);
        for (size_t i = 0; i < room.tiles.size(); i++) {
            const RoomTile& t = room.tiles[i];
            w.Bind(items[i]);
            for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) {
                w.I32(v);
            }
            w.F32(t.xscale);
            w.F32(t.yscale);
            w.U32(t.colour);
        }
        w.Bind(layerList);
        if (layers) {
            w.U32(0);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
