#include "writer.h"

#include <cstring>
#include <limits>

namespace gamepack {

Writer::Writer()
{
    Bytes("FORM", 4);
    U32(0);
}

void Writer::U8(uint8_t v)
{
    m_bytes.push_back(v);
}

void Writer::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void Writer::U32(uint32_t v)
{
    for (int i = 0; i < 4; i++) {
        U8(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void Writer::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void Writer::F32(float v)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void Writer::Bytes(const void* data, size_t size)
{
    if (size == 0) {
        return;
    }
    // resize + memcpy rather than a range insert: g++ 12 at -O3 reports a
    // false overflow for the insert.
    size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    std::memcpy(m_bytes.data() + at, data, size);
}

void Writer::Zeros(size_t count)
{
    m_bytes.resize(m_bytes.size() + count, 0);
}

void Writer::AlignTo(size_t n)
{
    while (m_bytes.size() % n != 0) {
        U8(0);
    }
}

size_t Writer::Reserve32()
{
    size_t at = Pos();
    U32(0);
    return at;
}

void Writer::Patch32(size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) {
        m_bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
}

Writer::Label Writer::NewLabel()
{
    m_labels.push_back(-1);
    return static_cast<Label>(m_labels.size() - 1);
}

void Writer::Bind(Label label)
{
    m_labels.at(label) = static_cast<int64_t>(Pos());
}

bool Writer::IsBound(Label label) const
{
    return m_labels.at(label) >= 0;
}

void Writer::Offset(Label label, uint32_t addend)
{
    m_fixups.push_back({Reserve32(), label, addend});
}

Writer::Label Writer::Intern(const std::string& text)
{
    auto it = m_pool.find(text);
    if (it != m_pool.end()) {
        return it->second;
    }
    Label label = NewLabel();
    m_pool.emplace(text, label);
    m_poolOrder.push_back(text);
    return label;
}

void Writer::Text(const std::string& text)
{
    Offset(Intern(text), 4);
}

void Writer::TextEntry(const std::string& text)
{
    Offset(Intern(text), 0);
}

void Writer::WriteStringPool()
{
    for (; m_poolWritten < m_poolOrder.size(); m_poolWritten++) {
        const std::string& text = m_poolOrder[m_poolWritten];
        AlignTo(4);
        Bind(m_pool.at(text));
        U32(static_cast<uint32_t>(text.size()));
        Bytes(text.data(), text.size());
        U8(0);
    }
    AlignTo(4);
}

size_t Writer::BeginChunk(const char* tag)
{
    size_t start = Pos();
    Bytes(tag, 4);
    U32(0);
    return start;
}

void Writer::EndChunk(size_t start)
{
    Patch32(start + 4, static_cast<uint32_t>(Pos() - start - 8));
}

bool Writer::Finish(std::vector<uint8_t>& out, std::string& error)
{
    if (m_bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = "the game data file would be larger than 4 GiB";
        return false;
    }
    Patch32(4, static_cast<uint32_t>(m_bytes.size() - 8));
    for (const Fixup& f : m_fixups) {
        int64_t pos = m_labels.at(f.label);
        if (pos < 0) {
            error = "internal error: an offset refers to data that was never written";
            return false;
        }
        Patch32(f.at, static_cast<uint32_t>(pos) + f.addend);
    }
    out = m_bytes;
    return true;
}

}  // namespace gamepack
