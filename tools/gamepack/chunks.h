#pragma once
// One writer per chunk, each in its own file (chunk_<tag>.cpp). A writer
// appends its whole chunk, tag and length included, at the writer's current
// position. Offsets to things laid out later (strings, texture-page entries)
// go through labels kept in Layout.
#include <vector>

#include "description.h"
#include "writer.h"

namespace gamepack {

// Labels shared between chunks, made before any chunk is written.
struct Layout {
    std::vector<Writer::Label> textureItems;  // one per texture-page entry
    std::vector<size_t> codeWords;            // file offset of each code entry's words
};

void WriteGEN8(Writer& w, const Description& d, Layout& layout);
void WriteOPTN(Writer& w, const Description& d, Layout& layout);
void WriteLANG(Writer& w, const Description& d, Layout& layout);
void WriteEXTN(Writer& w, const Description& d, Layout& layout);
void WriteGLOB(Writer& w, const Description& d, Layout& layout);
void WriteSPRT(Writer& w, const Description& d, Layout& layout);
void WriteBGND(Writer& w, const Description& d, Layout& layout);
void WriteTPAG(Writer& w, const Description& d, Layout& layout);
void WriteTXTR(Writer& w, const Description& d, Layout& layout);
void WriteSTRG(Writer& w, const Description& d, Layout& layout);
void WriteSHDR(Writer& w, const Description& d, Layout& layout);
void WriteFONT(Writer& w, const Description& d, Layout& layout);
void WriteEMBI(Writer& w, const Description& d, Layout& layout);
void WriteCODE(Writer& w, const Description& d, Layout& layout);
void WriteVARI(Writer& w, const Description& d, Layout& layout);
void WriteFUNC(Writer& w, const Description& d, Layout& layout);
void WriteROOM(Writer& w, const Description& d, Layout& layout);
void WriteOBJT(Writer& w, const Description& d, Layout& layout);
void WriteSCPT(Writer& w, const Description& d, Layout& layout);
void WriteTMLN(Writer& w, const Description& d, Layout& layout);
void WritePATH(Writer& w, const Description& d, Layout& layout);
void WriteSOND(Writer& w, const Description& d, Layout& layout);
void WriteAGRP(Writer& w, const Description& d, Layout& layout);
void WriteAUDO(Writer& w, const Description& d, Layout& layout);
// The debug information file, a container of its own.
void WriteDebugFile(Writer& w, const Description& d);
// A list chunk with no entries: a single count word of 0.
void WriteEmptyList(Writer& w, const char* tag);

}  // namespace gamepack
