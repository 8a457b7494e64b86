// Feeds arbitrary bytes to ds_map_secure_load's reading of a device-bound
// map text. The tag binds a text to this machine and its payload, so
// mutated texts would almost all stop there; the first byte chooses how
// much of the text the input is:
//   0  the whole text, as the file holds it;
//   1  the payload (base64) alone: the target puts this device's tag for it
//      in front;
//   2  the JSON text alone: the target encodes it as a save does (base64
//      of the text and its zero byte) and tags it.
// A map that is read must give a text that reads again into a map.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/digest.h"
#include "data/ds_secure.h"
#include "data/ds_tables.h"
#include "value/console.h"

namespace {

// The run of base64 characters the reader takes as the payload.
size_t PayloadRun(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '+' || text[n] == '/'))
        ++n;
    for (int pad = 0; pad < 2 && n < text.size() && text[n] == '='; ++pad) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            break;
        case 1:
            text = SecureMapTag(text.data(), PayloadRun(text)) + text;
            break;
        default: {
            const std::string payload = Base64Encode(text.c_str(), text.size() + 1);
            text = SecureMapTag(payload.data(), payload.size()) + payload;
            break;
        }
    }
    const int id = SecureMapFromText(text.data(), text.size());
    if (id >= 0) {
        const std::string again = SecureMapText(id);
        if (SecureMapFromText(again.data(), again.size()) < 0) std::abort();
    }
    FINALIZE_DataStructures();
    return 0;
}
