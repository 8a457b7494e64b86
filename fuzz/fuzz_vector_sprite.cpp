// Feeds arbitrary bytes to the reading of stored vector sprite data. The
// first byte chooses the source: a stand-alone vector file beside the game
// (sprite_add of such a file), or the data that follows a vector sprite's
// entry in the game data, for a sprite with or without precise collision.
// What is read must be whole for drawing: every timeline object names an
// item of the dictionary, every mesh names only points it has and styles
// its sub-shape has, every bitmap fill names a bitmap item, and the
// collision masks cover the sprite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "value/console.h"

#include "game_folder.h"

namespace {

void CheckIndexes(const std::vector<uint16_t>& indexes, size_t points)
{
    for (uint16_t i : indexes)
        if (i >= points) std::abort();
}

void CheckShape(const SWF_Data& data, const SWF_DictionaryItem& item)
{
    for (const SWF_SubShape& sub : item.subShapes) {
        for (const SWF_FillStyle& fill : sub.fillStyles) {
            if (fill.type != kSWFFillBitmap || fill.bitmapIndex < 0) continue;
            if (static_cast<size_t>(fill.bitmapIndex) >= data.dictionary.size()) std::abort();
        }
        for (const SWF_Mesh& mesh : sub.meshes) {
            if (mesh.fillStyle >= static_cast<int32_t>(sub.fillStyles.size())) std::abort();
            if (mesh.lineStyle >= static_cast<int32_t>(sub.lineStyles.size())) std::abort();
            CheckIndexes(mesh.fillTriangles, mesh.fillPoints.size());
            CheckIndexes(mesh.lineTriangles, mesh.linePoints.size());
            CheckIndexes(mesh.fillFringeEdges, mesh.fillPoints.size());
            CheckIndexes(mesh.lineFringeEdges, mesh.linePoints.size());
        }
    }
}

void Check(const CSprite& sprite)
{
    const SWF_Data* data = sprite.m_swf.get();
    if (data == nullptr || data->timeline == nullptr) std::abort();
    for (const auto& item : data->dictionary)
        if (item != nullptr && item->type == kSWFItemShape) CheckShape(*data, *item);
    if (sprite.m_numb != static_cast<int32_t>(data->timeline->frames.size())) std::abort();
    for (const SWF_Frame& frame : data->timeline->frames)
        for (const SWF_TimelineObject& o : frame.objects)
            if (o.index < 0 || static_cast<size_t>(o.index) >= data->dictionary.size()) std::abort();
    const size_t cells = static_cast<size_t>(sprite.m_width) * static_cast<size_t>(sprite.m_height);
    for (const CMask& mask : sprite.m_masks)
        if (mask.m_mask.size() < cells) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_vector_sprite");
    if (size == 0) return 0;
    CSprite sprite;
    bool built = false;
    switch (data[0] % 3) {
        case 0:
            folder.Write("shape.qxs", data + 1, size - 1);
            built = sprite.LoadFromQXSFile("shape.qxs", 3, 4);
            break;
        default: {
            sprite.m_precise = data[0] % 3 == 1;
            std::string reason;
            built = sprite.BuildSWFData(data + 1, size - 1, 3, 4, false, &reason);
            if (!built && reason.empty()) std::abort();
            break;
        }
    }
    if (built) Check(sprite);
    return 0;
}
