// The string chunk: the list of texts that byte code refers to by index,
// followed by the string pool that holds every text of the file once (names
// of all chunks included). List entries point at a text's length word;
// names elsewhere point at the text itself, 4 bytes further.
#include "chunks.h"

namespace gamepack {

void ParseStrings(JsonObject& top, Description& d)
{
    if (!top.Has("strings")) {
        return;
    }
    JsonArray list = top.Array("strings");
    for (size_t i = 0; i < list.Size(); i++) {
        d.strings.push_back(list.StringAt(i));
    }
}

void WriteSTRG(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("STRG");
    w.U32(static_cast<uint32_t>(d.strings.size()));
    for (const std::string& s : d.strings) {
        w.TextEntry(s);
    }
    w.WriteStringPool();
    w.EndChunk(chunk);
}

}  // namespace gamepack
