// The INI built-ins: one INI open at a time, read and changed in memory and
// written into the save area when it is closed (or flushed through the
// "SYSTEM_COMMAND" section).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "data/builtins_file_formats.h"
#include "data/ini_file.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

constexpr const char* kNoIniToRead = "Trying to read from undefined INI file";
constexpr const char* kNoIniToChange = "Trying to change undefined INI file";

// The open INI of the built-ins, or null.
std::unique_ptr<IniFile> g_IniFile;

// The text of any value as the value core writes it (whole numbers without
// decimals, others with two).
std::string TextOf(const RValue* value)
{
    int capacity = 32;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, value);
    std::string text(buffer);
    MemoryManager::Free(buffer);
    return text;
}

// Writes the INI when it changed; a failed write is reported, not lost.
std::string WriteReported(IniFile& ini)
{
    bool written = true;
    std::string text = ini.WriteIniFile(&written);
    if (!written) {
        const std::string message = "Unable to write INI file " + ini.Name();
        Error_Show_Action(message.c_str(), false);
    }
    return text;
}

// Closes the open INI (written when it changed); its text in the written
// form, or "" with none open.
std::string CloseIni()
{
    if (!g_IniFile) return {};
    std::string text = WriteReported(*g_IniFile);
    g_IniFile.reset();
    return text;
}

IniFile* OpenIni(const char* report)
{
    if (!g_IniFile) Error_Show_Action(report, false);
    return g_IniFile.get();
}

void SetKeyReported(const char* section, const char* key, const char* value)
{
    IniFile* ini = OpenIni(kNoIniToRead);
    if (ini == nullptr || ini->SetKey(section, key, value)) return;
    if (section != nullptr && std::string(section) == "SYSTEM_COMMAND") {
        const std::string message = "Unable to write INI file " + ini->Name();
        Error_Show_Action(message.c_str(), false);
    } else if (section != nullptr && key != nullptr) {
        Error_Show_Action("ini_write: a section name may not hold ']', nor a key name '=' or a line break, "
                          "nor start with '[', ';' or '#'",
                          false);
    }
}

}  // namespace

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = QXGetString(args, 0);
    CloseIni();
    g_IniFile = std::make_unique<IniFile>();
    if (text != nullptr) g_IniFile->SetText(text, std::char_traits<char>::length(text));
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 0);
    if (name == nullptr || name[0] == '\0') return;
    const std::string kept(name);  // closing may write, which converts texts
    CloseIni();
    g_IniFile = std::make_unique<IniFile>(kept.c_str(), false);
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const std::string text = CloseIni();
    QXCreateString(&result, text.c_str());
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const IniFile* ini = OpenIni(kNoIniToRead);
    if (ini == nullptr) return;
    const char* value = ini->GetKey(QXGetString(args, 0), QXGetString(args, 1));
    QXCreateString(&result, value != nullptr ? value : TextOf(&args[2]).c_str());
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double fallback = QXGetReal(args, 2);
    const IniFile* ini = OpenIni(kNoIniToRead);
    const char* value = ini != nullptr ? ini->GetKey(QXGetString(args, 0), QXGetString(args, 1)) : nullptr;
    Builtin_SetReal(&result, value != nullptr ? std::atof(value) : fallback);
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetKeyReported(QXGetString(args, 0), QXGetString(args, 1), QXGetString(args, 2));
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    char number[400];
    std::snprintf(number, sizeof number, "%f", QXGetReal(args, 2));
    SetKeyReported(QXGetString(args, 0), QXGetString(args, 1), number);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (const IniFile* ini = OpenIni(kNoIniToRead))
        Builtin_SetBool(&result, ini->GetKey(QXGetString(args, 0), QXGetString(args, 1)) != nullptr);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (const IniFile* ini = OpenIni(kNoIniToRead)) Builtin_SetBool(&result, ini->HasSection(QXGetString(args, 0)));
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = OpenIni(kNoIniToChange)) ini->DeleteKey(QXGetString(args, 0), QXGetString(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = OpenIni(kNoIniToChange)) ini->DeleteSection(QXGetString(args, 0));
}
