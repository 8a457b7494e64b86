// The embedded-images chunk: named texture-page entries (layout version 1).
#include "chunks.h"

namespace gamepack {

void WriteEMBI(Writer& w, const Description& d, Layout&)
{
    if (!d.embeddedImages.asked) {
        return;
    }
    size_t chunk = w.BeginChunk("EMBI");
    w.U32(1);  // layout version
    w.U32(0);  // no images
    w.EndChunk(chunk);
}

}  // namespace gamepack
