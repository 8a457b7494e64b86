// Feeds arbitrary bytes to json_decode as game code hands it a text: a
// decoded map must encode to a text that decodes again; anything else stops
// the run (abort). Damaged texts are refused with a line, which the dummy
// console takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/ds_tables.h"
#include "data/json_ds.h"
#include "value/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int id = JsonDecode(text.c_str());
    if (id >= 0) {
        std::string encoded;
        if (!JsonEncodeMap(id, &encoded)) std::abort();
        if (JsonDecode(encoded.c_str()) < 0) std::abort();
    }
    FINALIZE_DataStructures();
    return 0;
}
