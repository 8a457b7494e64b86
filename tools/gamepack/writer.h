#pragma once
// The byte writer behind every chunk: little-endian appends, slots patched
// later, labels for offsets that are only known once the whole file is laid
// out, and the string pool. All offsets it writes count from the first byte
// of the file; 0 means none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gamepack {

class Writer {
public:
    using Label = uint32_t;

    // Starts the container: "FORM" and a length word patched by Finish.
    Writer();

    size_t Pos() const { return m_bytes.size(); }

    void U8(uint8_t v);
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void Bytes(const void* data, size_t size);
    void Zeros(size_t count);
    // Pads with zeros up to the next multiple of n bytes of the file.
    void AlignTo(size_t n);

    // A 4-byte slot filled in later with Patch32.
    size_t Reserve32();
    void Patch32(size_t at, uint32_t v);

    // A label names a position that may not be known yet; Offset writes a
    // 4-byte slot that Finish fills with the label's position (plus addend).
    Label NewLabel();
    void Bind(Label label);
    bool IsBound(Label label) const;
    void Offset(Label label, uint32_t addend = 0);

    // Offset of a pooled string's text (its length word + 4): how names are
    // referred to everywhere.
    void Text(const std::string& text);
    // Offset of a pooled string's length word: the form of the string list.
    void TextEntry(const std::string& text);
    // Lays out every string interned so far at the current position: each
    // once, as a 32-bit length, the text and a NUL, padded to 4 bytes.
    void WriteStringPool();

    // A chunk: 4-letter tag and a body length patched by EndChunk.
    size_t BeginChunk(const char* tag);
    void EndChunk(size_t start);

    // Patches the container length and every label reference. Fails when a
    // label was never bound or the file does not fit 32-bit offsets.
    bool Finish(std::vector<uint8_t>& out, std::string& error);

private:
    struct Fixup {
        size_t at;
        Label label;
        uint32_t addend;
    };

    Label Intern(const std::string& text);

    std::vector<uint8_t> m_bytes;
    std::vector<int64_t> m_labels;  // position of each label, -1 while unbound
    std::vector<Fixup> m_fixups;
    std::unordered_map<std::string, Label> m_pool;  // text -> label of its length word
    std::vector<std::string> m_poolOrder;           // texts in order of first use
    size_t m_poolWritten = 0;                       // texts already laid out
};

}  // namespace gamepack
