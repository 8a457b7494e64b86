// The room chunk: a count, one record offset per room, then each record
// with its background, view, instance and tile lists. Games of the newer
// format (generation above 1, header version 8 and above) get records of version 2, whose layer list
// follows the physics words; older games get version 0
// records, with the physics words only for header versions 6 and above.
// The layer records of version 2 follow their room's lists.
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

LayerTile ParseLayerTile(JsonObject o)
{
    LayerTile t;
    t.x = Int32(o, "x", t.x);
    t.y = Int32(o, "y", t.y);
    t.sprite = Int32(o, "sprite", t.sprite);
    t.left = Int32(o, "left", t.left);
    t.top = Int32(o, "top", t.top);
    t.width = Int32(o, "width", t.width);
    t.height = Int32(o, "height", t.height);
    t.depth = Int32(o, "depth", t.depth);
    t.id = Int32(o, "id", t.id);
    t.xscale = Single(o, "xscale", t.xscale);
    t.yscale = Single(o, "yscale", t.yscale);
    t.colour = Word(o, "colour", t.colour);
    o.Finish();
    return t;
}

LayerSprite ParseLayerSprite(JsonObject o)
{
    LayerSprite e;
    e.hasName = o.Has("name");
    e.name = o.String("name", "");
    e.sprite = Int32(o, "sprite", e.sprite);
    e.x = Int32(o, "x", e.x);
    e.y = Int32(o, "y", e.y);
    e.xscale = Single(o, "xscale", e.xscale);
    e.yscale = Single(o, "yscale", e.yscale);
    e.colour = Word(o, "colour", e.colour);
    e.imageSpeed = Single(o, "image_speed", e.imageSpeed);
    e.speedType = Int32(o, "speed_type", e.speedType);
    e.imageIndex = Single(o, "image_index", e.imageIndex);
    e.angle = Single(o, "angle", e.angle);
    o.Finish();
    return e;
}

RoomLayer ParseLayer(JsonObject o, int32_t defaultId)
{
    RoomLayer l;
    l.hasName = o.Has("name");
    l.name = o.String("name", "");
    l.id = Int32(o, "id", defaultId);
    const std::string type = o.String("type", "none");
    if (type == "background") {
        l.type = 1;
    } else if (type == "instances") {
        l.type = 2;
    } else if (type == "assets") {
        l.type = 3;
    } else if (type == "tilemap") {
        l.type = 4;
    } else if (type == "none") {
        l.type = 0;
    } else {
        Fail(o.KeyPath("type"), "a layer's type is background, instances, assets, tilemap or none");
    }
    l.depth = Int32(o, "depth", l.depth);
    l.xoffset = Single(o, "x_offset", l.xoffset);
    l.yoffset = Single(o, "y_offset", l.yoffset);
    l.hspeed = Single(o, "hspeed", l.hspeed);
    l.vspeed = Single(o, "vspeed", l.vspeed);
    l.visible = o.Bool("visible", l.visible);
    if (l.type == 1 && o.Has("background")) {
        JsonObject b = o.Object("background");
        l.bgVisible = b.Bool("visible", l.bgVisible);
        l.bgForeground = b.Bool("foreground", l.bgForeground);
        l.bgSprite = Int32(b, "sprite", l.bgSprite);
        l.bgHtiled = b.Bool("htiled", l.bgHtiled);
        l.bgVtiled = b.Bool("vtiled", l.bgVtiled);
        l.bgStretch = b.Bool("stretch", l.bgStretch);
        l.bgColour = Word(b, "colour", l.bgColour);
        l.bgImageIndex = Single(b, "image_index", l.bgImageIndex);
        l.bgImageSpeed = Single(b, "image_speed", l.bgImageSpeed);
        l.bgSpeedType = Int32(b, "speed_type", l.bgSpeedType);
        b.Finish();
    }
    if (l.type == 2 && o.Has("instances")) {
        JsonArray a = o.Array("instances");
        for (size_t i = 0; i < a.Size(); i++) {
            l.instances.push_back(static_cast<int32_t>(a.IntAt(i, INT32_MIN, INT32_MAX)));
        }
    }
    if (l.type == 3) {
        if (o.Has("tiles")) {
            JsonArray a = o.Array("tiles");
            for (size_t i = 0; i < a.Size(); i++) {
                l.tiles.push_back(ParseLayerTile(a.ObjectAt(i)));
            }
        }
        if (o.Has("sprites")) {
            JsonArray a = o.Array("sprites");
            for (size_t i = 0; i < a.Size(); i++) {
                l.sprites.push_back(ParseLayerSprite(a.ObjectAt(i)));
            }
        }
    }
    if (l.type == 4) {
        l.tileSet = Int32(o, "tile_set", l.tileSet);
        l.mapWidth = static_cast<int32_t>(o.Int("width", 0, 0, 65536));
        l.mapHeight = static_cast<int32_t>(o.Int("height", 0, 0, 65536));
        const size_t cells = static_cast<size_t>(l.mapWidth) * static_cast<size_t>(l.mapHeight);
        if (cells > (size_t{1} << 26)) {
            Fail(o.Path(), "a tilemap holds at most 67108864 cells");
        }
        l.cells.assign(cells, 0);
        if (o.Has("cells")) {
            JsonArray a = o.Array("cells");
            if (a.Size() != cells) {
                Fail(o.KeyPath("cells"), "a tilemap lists width x height cell words");
            }
            for (size_t i = 0; i < cells; i++) {
                l.cells[i] = static_cast<uint32_t>(a.IntAt(i, 0, UINT32_MAX));
            }
        }
    }
    o.Finish();
    return l;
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

// The layer list: a count and one offset per layer record; each record is
// its 36-byte head and the body of its type, and the lists and records of
// an assets layer follow it.
void WriteLayers(Writer& w, const std::vector<RoomLayer>& layers)
{
    std::vector<Writer::Label> records = Labels(w, layers.size());
    WriteList(w, records);
    for (size_t i = 0; i < layers.size(); i++) {
        const RoomLayer& l = layers[i];
        w.Bind(records[i]);
        if (l.hasName) {
            w.Text(l.name);
        } else {
            w.U32(0);
        }
        w.I32(l.id);
        w.I32(l.type);
        w.I32(l.depth);
        w.F32(l.xoffset);
        w.F32(l.yoffset);
        w.F32(l.hspeed);
        w.F32(l.vspeed);
        w.I32(l.visible ? 1 : 0);
        switch (l.type) {
        case 1:
            for (int32_t v : {int32_t(l.bgVisible), int32_t(l.bgForeground), l.bgSprite, int32_t(l.bgHtiled),
                              int32_t(l.bgVtiled), int32_t(l.bgStretch)}) {
                w.I32(v);
            }
            w.U32(l.bgColour);
            w.F32(l.bgImageIndex);
            w.F32(l.bgImageSpeed);
            w.I32(l.bgSpeedType);
            break;
        case 2:
            w.U32(static_cast<uint32_t>(l.instances.size()));
            for (int32_t id : l.instances) {
                w.I32(id);
            }
            break;
        case 3: {
            Writer::Label tiles = w.NewLabel(), sprites = w.NewLabel();
            w.Offset(tiles);
            w.Offset(sprites);
            std::vector<Writer::Label> items = Labels(w, l.tiles.size());
            w.Bind(tiles);
            WriteList(w, items);
            for (size_t k = 0; k < l.tiles.size(); k++) {
                const LayerTile& t = l.tiles[k];
                w.Bind(items[k]);
                for (int32_t v : {t.x, t.y, t.sprite, t.left, t.top, t.width, t.height, t.depth, t.id}) {
                    w.I32(v);
                }
                w.F32(t.xscale);
                w.F32(t.yscale);
                w.U32(t.colour);
            }
            items = Labels(w, l.sprites.size());
            w.Bind(sprites);
            WriteList(w, items);
            for (size_t k = 0; k < l.sprites.size(); k++) {
                const LayerSprite& e = l.sprites[k];
                w.Bind(items[k]);
                if (e.hasName) {
                    w.Text(e.name);
                } else {
                    w.U32(0);
                }
                w.I32(e.sprite);
                w.I32(e.x);
                w.I32(e.y);
                w.F32(e.xscale);
                w.F32(e.yscale);
                w.U32(e.colour);
                w.F32(e.imageSpeed);
                w.I32(e.speedType);
                w.F32(e.imageIndex);
                w.F32(e.angle);
            }
            break;
        }
        case 4:
            w.I32(l.tileSet);
            w.I32(l.mapWidth);
            w.I32(l.mapHeight);
            for (uint32_t c : l.cells) {
                w.U32(c);
            }
            break;
        default:
            break;
        }
    }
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
    int32_t nextLayerId = 1;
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
        if (o.Has("layers")) {
            JsonArray a = o.Array("layers");
            for (size_t i = 0; i < a.Size(); i++) {
                room.layers.push_back(ParseLayer(a.ObjectAt(i), nextLayerId));
                nextLayerId = std::max(nextLayerId, room.layers.back().id + 1);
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
            WriteLayers(w, room.layers);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
