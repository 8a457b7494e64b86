// The packer's layer records against an independent writer: the layer list
// that tests/room/gen/gen_layer_records.py lays out byte by byte, and the
// same room written by the packer, read into the same layers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/chunk_reader.h"
#include "gamepack.h"
#include "room/layer_load.h"
#include "room_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The same room as the generator's, in the packer's description.
const char* kRoom = R"({"header": {"generation": 2},
  "rooms": [{"name": "rm", "layers": [
    {"name": "Ground", "id": 21, "type": "tilemap", "depth": 200, "x_offset": 8, "y_offset": -4, "hspeed": 0.5,
     "tile_set": 2, "width": 4, "height": 3,
     "cells": [1, 2, 3, 0, 268435457, 536870914, 1073741827, 1879048193, 0, 2147483650, 5, 524287]},
    {"name": "Actors", "id": 22, "type": "instances", "instances": [100001, 100002, 100003]},
    {"name": "Backdrop", "id": 23, "type": "background", "depth": 500, "visible": false, "hspeed": -1.5,
     "vspeed": 2, "background": {"visible": true, "sprite": 1, "htiled": true, "vtiled": true,
     "colour": 2164228160, "image_index": 2, "image_speed": 0.25, "speed_type": 1}},
    {"name": "Decor", "id": 24, "type": "assets", "depth": 200,
     "tiles": [{"x": 10, "y": 20, "sprite": 3, "top": 16, "width": 16, "height": 16, "yscale": 2},
               {"x": -5, "y": 7, "sprite": 4, "left": 8, "width": 8, "height": 8, "xscale": 0.5, "yscale": 0.5,
                "colour": 1074798640}],
     "sprites": [{"name": "lamp", "sprite": 5, "x": 100, "y": 60},
                 {"sprite": 6, "x": -20, "y": 30, "xscale": -1, "yscale": 2, "colour": 3221225727,
                  "image_speed": 0.5, "speed_type": 1, "image_index": 3, "angle": 270}]},
    {"id": 25, "depth": -10}
  ]}]})";

// Every field the reader keeps, as text, so that a difference names itself.
std::string Describe(const std::vector<ParsedLayer>& layers)
{
    // Both layer lists go through the same text form, so a mismatch shows as a readable line.
    // Floats print with the stream's default of six significant digits, enough for the short
    // values in kRoom.
    std::ostringstream o;
    for (const ParsedLayer& l : layers) {
        o << "layer '" << l.name << "' id " << l.id << " type " << l.type << " depth " << l.depth << " offset "
          << l.xoffset << "," << l.yoffset << " speed " << l.hspeed << "," << l.vspeed << " visible " << l.visible
          << "\n";
        const CBackZV2& b = l.background;
        // Background fields are printed for type 1 only, and the tilemap fields further down for
        // type 4 only, so what other layer types hold in them is not compared. The lists between
        // need no such test, as an empty one prints nothing.
        if (l.type == 1)
            o << " background " << b.m_visible << b.m_foreground << " sprite " << b.m_index << " tiled " << b.m_htiled
              << b.m_vtiled << " stretch " << b.m_stretch << " blend " << b.m_blend << " alpha " << b.m_alpha
              << " image " << b.m_imageIndex << " speed " << b.m_imageSpeed << "/" << b.m_speedType << "\n";
        for (int32_t id : l.instances) o << " instance " << id << "\n";
        for (const ParsedLayerTile& t : l.tiles)
            o << " tile " << t.x << "," << t.y << " sprite " << t.sprite << " part " << t.left << "," << t.top << ","
              << t.width << "," << t.height << " scale " << t.xscale << "," << t.yscale << " colour " << t.colour
              << "\n";
        for (const ParsedLayerSprite& s : l.sprites)
            o << " sprite '" << s.name << "' " << s.sprite << " at " << s.x << "," << s.y << " scale " << s.xscale
              << "," << s.yscale << " colour " << s.colour << " speed " << s.imageSpeed << "/" << s.speedType
              << " image " << s.imageIndex << " angle " << s.angle << "\n";
        if (l.type == 4) {
            o << " tilemap " << l.tileSet << " " << l.mapWidth << "x" << l.mapHeight << ":";
            // Cells are printed as whole words with their high bits included: 268435457 is tile 1
            // plus bit 28, so a lost transform bit changes the text.
            for (uint32_t c : l.cells) o << " " << c;
            o << "\n";
        }
    }
    return o.str();
}

class LayerRecords : public room_test::RoomFixture {};

TEST_F(LayerRecords, PackerAndIndependentWriterGiveTheSameLayers)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/layer_records.bin", std::ios::binary);
    ASSERT_TRUE(in) << "layer_records.bin is missing";
    Bytes generated((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first four bytes are read as an offset next, so a shorter file has to stop the test
    // here.
    ASSERT_GE(generated.size(), 4u);
    uint32_t listAt;
    // The generated file opens with the position of its layer list. It is copied in the machine's
    // byte order, and memcpy needs no alignment.
    std::memcpy(&listAt, generated.data(), 4);
    const GameDataView whole{generated.data(), generated.size()};
    std::vector<ParsedLayer> reference;
    // The generated file has no chunks, so the whole of it is passed as the ROOM body, starting at
    // 0. Offsets counted from the start of the file then fall inside the permitted range.
    ASSERT_TRUE(ReadRoomLayers(ChunkReader::Within("ROOM", whole, 0, static_cast<uint32_t>(generated.size())), 0,
                               listAt, reference))
        << Text();
    // kRoom describes five layers. Asserting the number keeps two lists that are equally empty or
    // equally short from passing as a match.
    ASSERT_EQ(reference.size(), 5u);

    Bytes packed;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(kRoom, ".", packed, error)) << error;
    size_t body = 0;
    uint32_t length = 0;
    // The chunks start after an 8-byte file header, and each has a 4-byte name, a 4-byte length
    // and then its body. The condition keeps name and length inside the data, and length is read
    // in the loop body before the step uses it.
    for (size_t at = 8; at + 8 <= packed.size(); at += 8 + length) {
        std::memcpy(&length, packed.data() + at + 4, 4);
        if (std::memcmp(packed.data() + at, "ROOM", 4) == 0) {
            body = at + 8;
            break;
        }
    }
    // The first possible body starts at 8 + 8 = 16, so 0 can only mean that no ROOM chunk was
    // found.
    ASSERT_NE(body, 0u);
    uint32_t record, layerList;
    // The second word of the body gives the position of the room's record, and the word 88 bytes
    // into that record gives its layer list. Both count from the start of the file, not from the
    // chunk. A field added to the record before that point would move the 88.
    std::memcpy(&record, packed.data() + body + 4, 4);
    std::memcpy(&layerList, packed.data() + record + 88, 4);
    std::vector<ParsedLayer> fromPacker;
    const GameDataView file{packed.data(), packed.size()};
    // The view covers the whole packed file because the offsets do, while body and length confine
    // the reader to the ROOM chunk.
    ASSERT_TRUE(ReadRoomLayers(ChunkReader::Within("ROOM", file, body, length), 0, layerList, fromPacker)) << Text();

    // Only decoded values are compared, so the two writers may lay out their bytes at different
    // positions.
    EXPECT_EQ(Describe(fromPacker), Describe(reference));
}

}  // namespace
