#include "data/digest.h"

#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <new>

static_assert(sizeof(md5_ctx) <= sizeof(MD5_CTX::state) && alignof(md5_ctx) <= 8, "MD5_CTX storage too small");
static_assert(sizeof(sha1_ctx) <= sizeof(SHA1Context::state) && alignof(sha1_ctx) <= 8,
              "SHA1Context storage too small");

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string HexText(const uint8_t* bytes, size_t count)
{
    std::string text(count * 2, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kHexDigits[bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
    return text;
}

// 6-bit value of each encoding character, -1 for every other byte ("="
// included: it ends the data).
constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (int8_t& v : table) v = -1;
    for (int c = 0; c < 64; ++c) table[static_cast<unsigned char>(kBase64Chars[c])] = static_cast<int8_t>(c);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

md5_ctx* Md5Of(MD5_CTX* c) { return reinterpret_cast<md5_ctx*>(c->state); }
sha1_ctx* Sha1Of(SHA1Context* c) { return reinterpret_cast<sha1_ctx*>(c->state); }

// Walks the encoding characters at the start of text, handing each group's
// bytes (1 to 3) to emit.
template <typename Emit>
void DecodeGroups(const char* text, Emit&& emit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t bits = 0;
    int held = 0;
    for (; kDecode[*p] >= 0; ++p) {
        bits = (bits << 6) | static_cast<uint32_t>(kDecode[*p]);
        if (++held == 4) {
            const uint8_t group[3] = {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                                      static_cast<uint8_t>(bits)};
            emit(group, 3);
            bits = 0;
            held = 0;
        }
    }
    // 2 characters carry 12 bits (one byte), 3 carry 18 (two bytes).
    if (held == 2) {
        const uint8_t group[1] = {static_cast<uint8_t>(bits >> 4)};
        emit(group, 1);
    } else if (held == 3) {
        const uint8_t group[2] = {static_cast<uint8_t>(bits >> 10), static_cast<uint8_t>(bits >> 2)};
        emit(group, 2);
    }
}

}  // namespace

std::string MD5Text(const void* data, size_t length)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, length, static_cast<const uint8_t*>(data));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    return HexText(digest, sizeof digest);
}

std::string SHA1Text(const void* data, size_t length)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, length, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, sizeof digest, digest);
    return HexText(digest, sizeof digest);
}

void HmacSHA1(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[20])
{
    hmac_sha1_ctx ctx;
    hmac_sha1_set_key(&ctx, keyLength, static_cast<const uint8_t*>(key));
    hmac_sha1_update(&ctx, length, static_cast<const uint8_t*>(data));
    hmac_sha1_digest(&ctx, SHA1_DIGEST_SIZE, out);
}

std::string Base64Encode(const void* data, size_t length)
{
    std::string text((length + 2) / 3 * 4, '\0');
    const auto* in = static_cast<const uint8_t*>(data);
    char* out = text.data();
    size_t i = 0;
    for (; i + 3 <= length; i += 3, out += 4) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = kBase64Chars[v >> 18];
        out[1] = kBase64Chars[(v >> 12) & 63];
        out[2] = kBase64Chars[(v >> 6) & 63];
        out[3] = kBase64Chars[v & 63];
    }
    if (i < length) {
        // The last 1 or 2 bytes, completed with zeros and padded with "=".
        const uint32_t v = (uint32_t{in[i]} << 16) | (i + 1 < length ? uint32_t{in[i + 1]} << 8 : 0u);
        out[0] = kBase64Chars[v >> 18];
        out[1] = kBase64Chars[(v >> 12) & 63];
        out[2] = i + 1 < length ? kBase64Chars[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
    return text;
}

bool Base64Decode(const char* text, std::vector<uint8_t>* out)
{
    out->clear();
    if (text == nullptr) return false;
    out->reserve(std::strlen(text) / 4 * 3 + 2);
    DecodeGroups(text, [out](const uint8_t* bytes, int n) { out->insert(out->end(), bytes, bytes + n); });
    return true;
}

void base64_encode(const char* data, unsigned int length, char* out)
{
    const std::string text = Base64Encode(data, length);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void base64_decode(const char* text, unsigned long size, char* out, bool terminate)
{
    if (text == nullptr || out == nullptr || size == 0) return;
    // The last byte of out is never written by the data.
    const unsigned long room = size - 1;
    unsigned long written = 0;
    DecodeGroups(text, [&](const uint8_t* bytes, int n) {
        for (int i = 0; i < n && written < room; ++i) out[written++] = static_cast<char>(bytes[i]);
    });
    if (terminate && written < room) out[written] = '\0';
}

void MD5Init(MD5_CTX* context)
{
    std::memset(context, 0, sizeof *context);
    md5_init(new (context->state) md5_ctx);
}

void MD5Update(MD5_CTX* context, const unsigned char* data, unsigned int length)
{
    if (length != 0) md5_update(Md5Of(context), length, data);
}

void MD5Final(MD5_CTX* context)
{
    md5_digest(Md5Of(context), sizeof context->digest, context->digest);
}

void SHA1Reset(SHA1Context* context)
{
    std::memset(context, 0, sizeof *context);
    sha1_init(new (context->state) sha1_ctx);
}

void SHA1Input(SHA1Context* context, const unsigned char* data, unsigned int length)
{
    if (length == 0) return;
    if (context->computed != 0 || context->corrupted != 0) {
        context->corrupted = 1;
        return;
    }
    // The bit count is kept in two words, as the message length field of
    // the padding has 64 bits; a message longer than that is refused.
    const uint64_t count = (uint64_t{context->lengthHigh} << 32) | context->lengthLow;
    const uint64_t bits = uint64_t{length} * 8;
    if (count > UINT64_MAX - bits) {
        context->corrupted = 1;
        return;
    }
    context->lengthLow = static_cast<uint32_t>(count + bits);
    context->lengthHigh = static_cast<uint32_t>((count + bits) >> 32);
    sha1_update(Sha1Of(context), length, data);
}

int SHA1Result(SHA1Context* context)
{
    if (context->corrupted != 0) return 0;
    if (context->computed == 0) {
        uint8_t digest[SHA1_DIGEST_SIZE];
        sha1_digest(Sha1Of(context), sizeof digest, digest);
        for (int i = 0; i < 5; ++i)
            context->hash[i] = (uint32_t{digest[4 * i]} << 24) | (uint32_t{digest[4 * i + 1]} << 16) |
                               (uint32_t{digest[4 * i + 2]} << 8) | digest[4 * i + 3];
        context->computed = 1;
    }
    return 1;
}
