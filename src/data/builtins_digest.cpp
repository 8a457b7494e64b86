#include "data/builtins_digest.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "data/digest.h"
#include "data/load_save.h"
#include "platform/files.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/utf8.h"

namespace {

// Argument 0 as text; a string without text reads as "".
const char* TextArg(int argc, RValue* args)
{
    const char* text = argc > 0 ? QXGetString(args, 0) : nullptr;
    return text != nullptr ? text : "";
}

// The text's characters as 16-bit units, little-endian: two bytes each.
std::vector<uint8_t> SixteenBitUnits(const char* text)
{
    std::vector<uint8_t> bytes;
    const char* p = text;
    while (*p != '\0') {
        const unsigned short c = utf8_extract_char(&p);
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// The digest text of a file: from the save area when it is there, else
// from the bundle; "" when it is in neither place or cannot be read.
template <typename Context, typename Start, typename Add, typename Finish>
std::string FileDigest(const char* name, Start start, Add add, Finish finish)
{
    Context context;
    start(&context);
    if (LoadSave::SaveFileExists(name)) {
        char path[1024];
        LoadSave::_GetSaveFileName(path, sizeof path, name);
        platform::File file;
        if (path[0] == '\0' || !file.Open(path, platform::OpenMode::Read)) return {};
        unsigned char piece[2048];
        size_t got = 0;
        while ((got = file.Read(piece, sizeof piece)) > 0) add(&context, piece, static_cast<unsigned>(got));
        if (!file.Why().empty()) return {};
        return finish(&context);
    }
    int length = 0;
    uint8_t* data = LoadSave::ReadBundleFile(name, &length);
    if (data == nullptr) return {};
    add(&context, data, static_cast<unsigned>(length > 0 ? length : 0));
    MemoryManager::Free(data);
    return finish(&context);
}

std::string Md5Hex(MD5_CTX* context)
{
    MD5Final(context);
    std::string text;
    char pair[3];
    for (unsigned char byte : context->digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string Sha1Hex(SHA1Context* context)
{
    if (SHA1Result(context) == 0) return {};
    std::string text;
    char word[9];
    for (uint32_t w : context->hash) {
        std::snprintf(word, sizeof word, "%08x", w);
        text += word;
    }
    return text;
}

}  // namespace

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = TextArg(argc, args);
    Builtin_SetString(&result, Base64Encode(text, std::strlen(text)).c_str());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<uint8_t> bytes;
    Base64Decode(TextArg(argc, args), &bytes);
    // The result is a text: it ends at the first decoded zero byte.
    bytes.push_back(0);
    Builtin_SetString(&result, reinterpret_cast<const char*>(bytes.data()));
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = TextArg(argc, args);
    Builtin_SetString(&result, MD5Text(text, std::strlen(text)).c_str());
}

void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::vector<uint8_t> units = SixteenBitUnits(TextArg(argc, args));
    Builtin_SetString(&result, MD5Text(units.data(), units.size()).c_str());
}

void F_Md5File(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = FileDigest<MD5_CTX>(TextArg(argc, args), MD5Init, MD5Update, Md5Hex);
    Builtin_SetString(&result, text.c_str());
}

void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = TextArg(argc, args);
    Builtin_SetString(&result, SHA1Text(text, std::strlen(text)).c_str());
}

void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::vector<uint8_t> units = SixteenBitUnits(TextArg(argc, args));
    Builtin_SetString(&result, SHA1Text(units.data(), units.size()).c_str());
}

void F_Sha1File(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string text = FileDigest<SHA1Context>(TextArg(argc, args), SHA1Reset, SHA1Input, Sha1Hex);
    Builtin_SetString(&result, text.c_str());
}
