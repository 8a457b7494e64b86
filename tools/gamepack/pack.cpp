// PackJson and PackFile: read the description, then write every chunk in
// the order the runner needs (the header first, texture-page entries before
// the textures, code before functions, the string pool last).
#include <json-c/json.h>

#include <new>

#include "chunks.h"
#include "files.h"
#include "gamepack.h"

namespace gamepack {

void ParseDescription(const std::string& jsonText, const std::string& baseDir, Description& d)
{
    JsonDocument doc(jsonText);
    if (!json_object_is_type(doc.Root(), json_type_object)) {
        Fail("", "the description must be a JSON object");
    }
    JsonObject top(doc.Root(), "");
    // The header decides layouts that the other sections check against.
    ParseHeader(top, d);
    ParseOptions(top, d);
    ParseLanguages(top, d);
    ParseStrings(top, d);
    ParseTexturePages(top, baseDir, d);
    ParseTextureItems(top, d);
    ParseSprites(top, baseDir, d);
    ParseBackgrounds(top, baseDir, d);
    ParseFonts(top, baseDir, d);
    ParseEmbeddedImages(top, d);
    ParseGlobalScripts(top, d);
    ParseEmptyLists(top, d);
    ParseExtensions(top, d);
    ParseSounds(top, baseDir, d);
    ParseScripts(top, d);
    ParseTimelines(top, d);
    ParsePaths(top, d);
    ParseShaders(top, baseDir, d);
    ParseObjects(top, d);
    ParseRooms(top, d);
    ParseByteCode(top, d);
    ParseDebug(top, d);
    top.Finish();
}

static void WriteAll(Writer& w, const Description& d)
{
    Layout layout;
    for (size_t i = 0; i < d.textureItems.size(); i++) {
        layout.textureItems.push_back(w.NewLabel());
    }
    WriteGEN8(w, d, layout);
    WriteOPTN(w, d, layout);
    WriteLANG(w, d, layout);
    WriteEXTN(w, d, layout);
    WriteSOND(w, d, layout);
    WriteAGRP(w, d, layout);
    WriteSPRT(w, d, layout);
    WriteBGND(w, d, layout);
    WritePATH(w, d, layout);
    WriteSCPT(w, d, layout);
    WriteGLOB(w, d, layout);
    WriteSHDR(w, d, layout);
    WriteFONT(w, d, layout);
    WriteTMLN(w, d, layout);
    WriteOBJT(w, d, layout);
    WriteROOM(w, d, layout);
    WriteTPAG(w, d, layout);
    WriteTXTR(w, d, layout);
    WriteAUDO(w, d, layout);
    WriteEMBI(w, d, layout);
    WriteCODE(w, d, layout);
    WriteVARI(w, d, layout);
    WriteFUNC(w, d, layout);
    WriteSTRG(w, d, layout);
}

// Packs the game data file, and the debug file when debugOut is given and
// the description has debug information.
static bool Pack(const std::string& jsonText, const std::string& baseDir, std::vector<uint8_t>& out,
                 std::vector<uint8_t>* debugOut, std::string& error)
{
    try {
        Description d;
        ParseDescription(jsonText, baseDir, d);
        Writer w;
        WriteAll(w, d);
        if (!w.Finish(out, error)) {
            return false;
        }
        if (debugOut != nullptr) {
            debugOut->clear();
            if (d.debug.present) {
                Writer debug;
                WriteDebugFile(debug, d);
                return debug.Finish(*debugOut, error);
            }
        }
        return true;
    } catch (const PackError& e) {
        error = e.message;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    return false;
}

bool PackJson(const std::string& jsonText, const std::string& baseDir, std::vector<uint8_t>& out,
              std::string& error)
{
    return Pack(jsonText, baseDir, out, nullptr, error);
}

bool PackJsonWithDebug(const std::string& jsonText, const std::string& baseDir, std::vector<uint8_t>& out,
                       std::vector<uint8_t>& debugOut, std::string& error)
{
    return Pack(jsonText, baseDir, out, &debugOut, error);
}

std::string DebugPathFor(const std::string& gamePath)
{
    const size_t slash = gamePath.find_last_of('/');
    const size_t dot = gamePath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return gamePath.substr(0, dot) + ".qxdebug";
}

bool PackFile(const std::string& jsonPath, const std::string& outPath, std::string& error)
{
    std::vector<uint8_t> text;
    std::string reason;
    if (!ReadWholeFile(jsonPath, text, reason)) {
        error = "cannot read \"" + jsonPath + "\": " + reason;
        return false;
    }
    size_t slash = jsonPath.find_last_of('/');
    std::string baseDir = slash == std::string::npos ? "." : jsonPath.substr(0, slash + 1);
    std::vector<uint8_t> out, debug;
    if (!PackJsonWithDebug(std::string(text.begin(), text.end()), baseDir, out, debug, error)) {
        error = jsonPath + ": " + error;
        return false;
    }
    const std::string debugPath = debug.empty() ? "" : DebugPathFor(outPath);
    if (!debug.empty() && debugPath.empty()) {
        error = "\"" + outPath + "\" has no extension, so the runner would find no debug file beside it";
        return false;
    }
    if (!WriteWholeFile(outPath, out, reason)) {
        error = "cannot write \"" + outPath + "\": " + reason;
        return false;
    }
    if (!debugPath.empty() && !WriteWholeFile(debugPath, debug, reason)) {
        error = "cannot write \"" + debugPath + "\": " + reason;
        return false;
    }
    return true;
}

}  // namespace gamepack
