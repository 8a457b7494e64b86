// Feeds arbitrary bytes to the loading of a 3D model as d3d_model_load and
// d3d_model_load_buffer read one: the first byte chooses the file (the
// rest written beside the game) or a byte buffer holding the rest. A model
// that loads must write a text form that loads again and writes the same
// text, and a buffer form that loads back to the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "render/model3d.h"
#include "value/console.h"

#include "game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_model3d");
    if (size == 0) return 0;
    const int id = GR_3DM_Create();
    bool loaded = false;
    if ((data[0] & 1) == 0) {
        folder.Write("model.d3d", data + 1, size - 1);
        loaded = GR_3DM_LoadFromFile(id, "model.d3d");
    } else {
        const int buffer = CreateBuffer(static_cast<int>(size - 1), eBuffer_Format_Grow, 1);
        IBuffer* bytes = GetIBuffer(buffer);
        if (bytes == nullptr) std::abort();
        if (size > 1) bytes->Write(data + 1, 1, static_cast<int>(size - 1));
        loaded = GR_3DM_LoadFromBuffer(id, buffer);
        FreeIBuffer(buffer);
    }
    if (loaded) {
        const std::string text = GR_3DM_Get(id)->SaveToText();
        C3D_Model again;
        if (!again.LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), "text"))
            std::abort();
        if (again.SaveToText() != text) std::abort();

        const int buffer = CreateBuffer(256, eBuffer_Format_Grow, 1);
        if (!GR_3DM_SaveToBuffer(id, buffer)) std::abort();
        C3D_Model fromBuffer;
        if (!fromBuffer.LoadFromBuffer(buffer) || fromBuffer.SaveToText() != text) std::abort();
        FreeIBuffer(buffer);
    }
    GR_3DM_Destroy(id);
    return 0;
}
