// Resource lists that have no entries yet. Most are written as a chunk with
// a count of 0; the description may name each list, and for now only as an
// empty array.
#include "chunks.h"

namespace gamepack {

namespace {

struct ListKey {
    const char* key;
    EmptyList Description::*member;
};

const ListKey kLists[] = {
    {"audio", &Description::audio},
};

}  // namespace

void ParseEmptyLists(JsonObject& top, Description& d)
{
    for (const ListKey& l : kLists) {
        if (!top.Has(l.key)) {
            continue;
        }
        JsonArray list = top.Array(l.key);
        if (list.Size() != 0) {
            Fail(list.ItemPath(0), "entries of this list are not supported yet (only [] is)");
        }
        (d.*l.member).asked = true;
    }
}

void WriteEmptyList(Writer& w, const char* tag)
{
    size_t chunk = w.BeginChunk(tag);
    w.U32(0);
    w.EndChunk(chunk);
}

}  // namespace gamepack
