#include "data/ds_secure.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "data/digest.h"
#include "data/ds_values.h"
#include "data/json_ds.h"
#include "platform/os.h"

namespace {

// The texts the tag is made from (each digested with its terminating zero
// byte): the identifier with decimal digits spliced in after its fourth
// and before its last character, and the key for the payload's HMAC.
std::string DeviceText()
{
    std::string id = platform::DeviceIdentifier();
    id.insert(id.size() < 4 ? id.size() : 4, "1729");
    id.insert(id.empty() ? 0 : id.size() - 1, "8128");
    return id;
}

void AppendWords(std::string* tag, const uint8_t digest[20])
{
    char word[9];
    for (int i = 0; i < 5; ++i) {
        const uint32_t w = (uint32_t{digest[4 * i]} << 24) | (uint32_t{digest[4 * i + 1]} << 16) |
                           (uint32_t{digest[4 * i + 2]} << 8) | digest[4 * i + 3];
        std::snprintf(word, sizeof word, "%08x", w);
        tag->append(word);
    }
}

// Length of the base64 run at the start of text (alphabet, then up to two
// "=" of padding).
size_t PayloadLength(const char* text, size_t length)
{
    size_t n = 0;
    auto alphabet = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    while (n < length && alphabet(text[n])) ++n;
    for (int pad = 0; pad < 2 && n < length && text[n] == '='; ++pad) ++n;
    return n;
}

}  // namespace

std::string SecureMapTag(const char* payload, size_t length)
{
    const std::string device = DeviceText();
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, reinterpret_cast<const unsigned char*>(device.c_str()),
              static_cast<unsigned>(device.size() + 1));
    SHA1Result(&context);
    std::string tag;
    char word[9];
    for (uint32_t w : context.hash) {
        std::snprintf(word, sizeof word, "%08x", w);
        tag.append(word);
    }
    uint8_t mac[20];
    HmacSHA1(device.c_str(), device.size() + 1, payload, length, mac);
    AppendWords(&tag, mac);
    return tag;
}

std::string SecureMapText(int id)
{
    std::string json;
    if (!JsonEncodeMap(id, &json)) json = "{ }";
    // The terminating zero is part of what is encoded.
    const std::string payload = Base64Encode(json.c_str(), json.size() + 1);
    return SecureMapTag(payload.data(), payload.size()) + payload;
}

int SecureMapFromText(const char* text, size_t length)
{
    if (text == nullptr || length < kSecureTagLength) {
        DsReport("ds_map_secure_load: the data is too short to be a saved map");
        return -1;
    }
    const char* payload = text + kSecureTagLength;
    const size_t payloadLength = PayloadLength(payload, length - kSecureTagLength);
    const std::string tag = SecureMapTag(payload, payloadLength);
    if (std::memcmp(tag.data(), text, kSecureTagLength) != 0) {
        DsReport("ds_map_secure_load: the map was saved on another device or has been altered; it is not loaded");
        return -1;
    }
    std::string run(payload, payloadLength);
    std::vector<uint8_t> json;
    Base64Decode(run.c_str(), &json);
    json.push_back(0);  // the JSON text ends at its first zero byte
    const int id = JSONToDSMap(reinterpret_cast<const char*>(json.data()), -1);
    if (id < 0) DsReport("ds_map_secure_load: the saved map is not valid JSON; it is not loaded");
    return id;
}
