// The extension chunk: the packages, each with its included files, each
// file with the functions it exports. The files' constants are not part of
// this chunk: they join the options chunk's constant list, ahead of the
// game's own constants, which is how the runner defines them.
#include "chunks.h"

namespace gamepack {

namespace {

ExtensionFunctionEntry ReadFunction(JsonObject& o)
{
    ExtensionFunctionEntry f;
    if (!o.Has("name")) Fail(o.KeyPath("name"), "missing");
    if (!o.Has("id")) Fail(o.KeyPath("id"), "missing");
    f.name = o.String("name", "");
    f.externalName = o.String("externalName", f.name);
    f.id = static_cast<int32_t>(o.Int("id", 0, INT32_MIN, INT32_MAX));
    f.kind = static_cast<int32_t>(o.Int("kind", f.kind, INT32_MIN, INT32_MAX));
    f.returnType = static_cast<int32_t>(o.Int("returnType", f.returnType, 1, 2));
    if (o.Has("argTypes")) {
        JsonArray types = o.Array("argTypes");
        for (size_t i = 0; i < types.Size(); i++) f.argTypes.push_back(static_cast<int32_t>(types.IntAt(i, 1, 2)));
    }
    o.Finish();
    return f;
}

ExtensionFileEntry ReadFile(JsonObject& o)
{
    ExtensionFileEntry file;
    if (!o.Has("filename")) Fail(o.KeyPath("filename"), "missing");
    file.fileName = o.String("filename", "");
    file.kind = static_cast<int32_t>(o.Int("kind", file.kind, INT32_MIN, INT32_MAX));
    file.init = o.String("init", "");
    file.final = o.String("final", "");
    if (o.Has("functions")) {
        JsonArray list = o.Array("functions");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject f = list.ObjectAt(i);
            file.functions.push_back(ReadFunction(f));
        }
    }
    if (o.Has("constants")) {
        JsonArray list = o.Array("constants");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject c = list.ObjectAt(i);
            if (!c.Has("name") || !c.Has("value")) Fail(c.Path(), "needs both \"name\" and \"value\"");
            file.constants.push_back({c.String("name", ""), c.String("value", "")});
            c.Finish();
        }
    }
    o.Finish();
    return file;
}

// An optional text: the empty text is written as offset 0 (none).
void OptionalText(Writer& w, const std::string& text)
{
    if (text.empty()) {
        w.U32(0);
    } else {
        w.Text(text);
    }
}

// A list of n offsets to records laid out later; returns their labels.
std::vector<Writer::Label> OffsetList(Writer& w, size_t n)
{
    std::vector<Writer::Label> labels;
    w.U32(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; i++) {
        labels.push_back(w.NewLabel());
        w.Offset(labels.back());
    }
    return labels;
}

}  // namespace

void ParseExtensions(JsonObject& top, Description& d)
{
    if (!top.Has("extensions")) {
        return;
    }
    JsonArray list = top.Array("extensions");
    std::vector<OptionConstant> constants;
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        ExtensionPackageEntry p;
        if (!o.Has("name")) Fail(o.KeyPath("name"), "missing");
        p.name = o.String("name", "");
        p.folder = o.String("folder", "");
        p.className = o.String("className", "");
        if (o.Has("files")) {
            JsonArray files = o.Array("files");
            for (size_t j = 0; j < files.Size(); j++) {
                JsonObject f = files.ObjectAt(j);
                p.files.push_back(ReadFile(f));
                const std::vector<OptionConstant>& c = p.files.back().constants;
                if (!c.empty() && !d.options.present) {
                    Fail(f.KeyPath("constants"), "extension constants are written into the options chunk: the "
                                                 "description needs an \"options\" section");
                }
                constants.insert(constants.end(), c.begin(), c.end());
            }
        }
        o.Finish();
        d.extensions.push_back(std::move(p));
    }
    // The runner defines the extensions' constants before the options' own.
    d.options.constants.insert(d.options.constants.begin(), constants.begin(), constants.end());
}

void WriteEXTN(Writer& w, const Description& d, Layout&)
{
    size_t chunk = w.BeginChunk("EXTN");
    const std::vector<Writer::Label> packages = OffsetList(w, d.extensions.size());
    for (size_t p = 0; p < d.extensions.size(); p++) {
        const ExtensionPackageEntry& package = d.extensions[p];
        w.Bind(packages[p]);
        OptionalText(w, package.folder);
        w.Text(package.name);
        OptionalText(w, package.className);
        const std::vector<Writer::Label> files = OffsetList(w, package.files.size());
        for (size_t f = 0; f < package.files.size(); f++) {
            const ExtensionFileEntry& file = package.files[f];
            w.Bind(files[f]);
            w.Text(file.fileName);
            OptionalText(w, file.final);  // finalisation before initialisation
            OptionalText(w, file.init);
            w.I32(file.kind);
            const std::vector<Writer::Label> functions = OffsetList(w, file.functions.size());
            for (size_t k = 0; k < file.functions.size(); k++) {
                const ExtensionFunctionEntry& function = file.functions[k];
                w.Bind(functions[k]);
                w.Text(function.name);
                w.I32(function.id);
                w.I32(function.kind);
                w.I32(function.returnType);
                w.Text(function.externalName);
                w.I32(static_cast<int32_t>(function.argTypes.size()));
                for (int32_t type : function.argTypes) w.I32(type);
            }
        }
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
