// The byte-code chunks: code entries, variables and functions with their
// reference chains. Written only when the description asks for them: a code
// chunk tells the runner that game code comes as byte code. Header versions
// from 15 on use the newer variable and function layouts.
#include "chunks.h"

namespace gamepack {

void WriteCODE(Writer& w, const Description& d, Layout&)
{
    if (d.code.asked) {
        WriteEmptyList(w, "CODE");
    }
}

void WriteVARI(Writer& w, const Description& d, Layout&)
{
    if (!d.variables.asked) {
        return;
    }
    size_t chunk = w.BeginChunk("VARI");
    if (d.header.version >= 15) {
        w.U32(0);  // global variables
        w.U32(0);  // instance variables (the runner reads 0 as 2)
        w.U32(0);  // local variables
    }
    // The older layout is records to the end of the chunk: none.
    w.EndChunk(chunk);
}

void WriteFUNC(Writer& w, const Description& d, Layout&)
{
    if (!d.functions.asked) {
        return;
    }
    size_t chunk = w.BeginChunk("FUNC");
    if (d.header.version >= 15) {
        w.U32(0);  // function records
        w.U32(0);  // code entries with local-variable names
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
