// The language chunk: text identifiers and, per language, its name, region
// and one translated text per identifier.
#include <algorithm>

#include "chunks.h"

namespace gamepack {

void ParseLanguages(JsonObject& top, Description& d)
{
    if (!top.Has("languages")) {
        return;
    }
    Languages& langs = d.languages;
    langs.present = true;
    JsonArray list = top.Array("languages");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        Language lang;
        if (!o.Has("name")) {
            Fail(o.KeyPath("name"), "missing");
        }
        lang.name = o.String("name", "");
        lang.region = o.String("region", "");
        JsonObject texts = o.Object("texts");
        std::vector<std::string> keys = texts.Keys();
        // The first language fixes the identifiers and their order; every
        // other one must translate exactly the same identifiers.
        if (i == 0) {
            langs.ids = keys;
        }
        for (const std::string& key : keys) {
            if (std::find(langs.ids.begin(), langs.ids.end(), key) == langs.ids.end()) {
                Fail(texts.KeyPath(key.c_str()), "not an identifier of the first language");
            }
        }
        for (const std::string& id : langs.ids) {
            if (!texts.Has(id.c_str())) {
                Fail(texts.KeyPath(id.c_str()), "missing (every language translates every identifier)");
            }
            lang.texts.push_back(texts.String(id.c_str(), ""));
        }
        texts.Finish();
        o.Finish();
        langs.list.push_back(std::move(lang));
    }
}

void WriteLANG(Writer& w, const Description& d, Layout&)
{
    const Languages& langs = d.languages;
    if (!langs.present) {
        return;
    }
    size_t chunk = w.BeginChunk("LANG");
    w.U32(0);  // not read by the runner
    w.U32(static_cast<uint32_t>(langs.list.size()));
    w.U32(static_cast<uint32_t>(langs.ids.size()));
    for (const std::string& id : langs.ids) {
        w.Text(id);
    }
    for (const Language& lang : langs.list) {
        w.Text(lang.name);
        w.Text(lang.region);
        for (const std::string& text : lang.texts) {
            w.Text(text);
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
