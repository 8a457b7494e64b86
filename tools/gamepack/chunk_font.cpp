// The font chunk: a count, the font entries, and as its last 512 bytes the
// code-page table that maps each 8-bit character to its Unicode code point.
#include "chunks.h"

namespace gamepack {

void WriteFONT(Writer& w, const Description& d, Layout&)
{
    if (!d.fonts.asked) {
        return;
    }
    size_t chunk = w.BeginChunk("FONT");
    w.U32(0);
    // The runner reads the table from the chunk's end, so even an empty
    // chunk carries it: character c is code point c.
    for (int c = 0; c < 256; c++) {
        w.U16(static_cast<uint16_t>(c));
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
