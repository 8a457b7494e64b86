// The bitmap members of CStream. Streams stand below the image floor and
// know bitmaps only by name; the bodies that build and write them live here.
#include <memory>

#include "data/memory_stream.h"
#include "image/image_decode.h"

std::unique_ptr<IBitmap> CStream::ReadBitmap()
{
    if (ReadInteger() == 0) return nullptr;
    std::unique_ptr<CStream> packed = ReadCompressedStream();
    if (packed == nullptr) return nullptr;
    std::unique_ptr<IBitmap> bitmap = IBitmap::Create();
    bitmap->LoadFromStream(packed.get());
    return bitmap;
}

void CStream::WriteBitmap(IBitmap* bitmap)
{
    auto* dib = dynamic_cast<TBitmap*>(bitmap);
    CStream form;
    if (dib == nullptr || !dib->WriteDIB(&form)) {
        WriteInteger(0);
        return;
    }
    WriteInteger(1);
    form.m_size = form.m_position;
    WriteCompressedStream(&form);
}
