// The global-script chunk: the code indices that run once before the game
// starts.
#include "chunks.h"

namespace gamepack {

void ParseGlobalScripts(JsonObject& top, Description& d)
{
    if (!top.Has("global_scripts")) {
        return;
    }
    JsonArray list = top.Array("global_scripts");
    for (size_t i = 0; i < list.Size(); i++) {
        d.globalScripts.push_back(static_cast<int32_t>(list.IntAt(i, 0, INT32_MAX)));
    }
}

void WriteGLOB(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("GLOB");
    w.U32(static_cast<uint32_t>(d.globalScripts.size()));
    for (int32_t code : d.globalScripts) {
        w.I32(code);
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
