#include "code/extension_package.h"

#include <cstdio>
#include <cstring>

#include "value/memory_manager.h"
#include "value/random.h"
#include "value/ref_string.h"

namespace {

// Replaces an owned text with a copy of text (null stays null).
void ReplaceText(char*& field, const char* text)
{
    char* copy = QXStrDup(text);
    if (field != nullptr) QXStrFree(field);
    field = copy;
}

void FreeText(char*& field)
{
    if (field != nullptr) QXStrFree(field);
    field = nullptr;
}

bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Resizes an owned array of records to n (negative counts as 0): records
// beyond n are deleted, new positions get default records.
template <typename T>
void ResizeRecords(T**& items, int& count, int n)
{
    if (n < 0) n = 0;
    if (n == count) return;
    for (int i = n; i < count; ++i) T::Free(items[i]);
    T** grown = nullptr;
    if (n > 0) {
        grown = static_cast<T**>(MemoryManager::Alloc(sizeof(T*) * static_cast<size_t>(n), __FILE__, __LINE__, true));
        const int kept = n < count ? n : count;
        for (int i = 0; i < kept; ++i) grown[i] = items[i];
        for (int i = kept; i < n; ++i) grown[i] = new T();
    }
    if (items != nullptr) MemoryManager::Free(items);
    items = grown;
    count = n;
}

template <typename T>
T* RecordAt(T* const* items, int count, int i)
{
    return i >= 0 && i < count ? items[i] : nullptr;
}

// The first record that matches; null when none does.
template <typename T, typename Match>
T* FindRecord(T* const* items, int count, Match match)
{
    for (int i = 0; i < count; ++i) {
        if (match(*items[i])) return items[i];
    }
    return nullptr;
}

// The first record one of the files finds; null when none does.
template <typename Find>
auto FindInFiles(CExtensionFile* const* files, int count, Find find) -> decltype(find(*files[0]))
{
    for (int i = 0; i < count; ++i) {
        if (auto* found = find(*files[i])) return found;
    }
    return nullptr;
}

// Makes the array the same length as other's and assigns record by record.
template <typename T>
void AssignRecords(T**& items, int& count, T* const* otherItems, int otherCount)
{
    ResizeRecords(items, count, otherCount);
    for (int i = 0; i < count; ++i) items[i]->Assign(otherItems[i]);
}

// The default folder of a package: one number of the game's random sequence.
void DrawFolder(char*& folder)
{
    char text[32];
    std::snprintf(text, sizeof text, "temp%d", QXRandom(999));
    ReplaceText(folder, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// CExtensionConstant

CExtensionConstant::~CExtensionConstant()
{
    FreeText(m_name);
    FreeText(m_value);
}

void CExtensionConstant::Free(CExtensionConstant* constant)
{
    delete constant;
}

void CExtensionConstant::Setname(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionConstant::SetValue(const char* value)
{
    ReplaceText(m_value, value);
}

void CExtensionConstant::Assign(const CExtensionConstant* other)
{
    if (other == nullptr || other == this) return;
    Setname(other->m_name);
    SetValue(other->m_value);
}

// ---------------------------------------------------------------------------
// CExtensionFunction

CExtensionFunction::CExtensionFunction()
{
    for (int32_t& type : m_argTypes) type = kReal;
}

CExtensionFunction::~CExtensionFunction()
{
    FreeText(m_name);
    FreeText(m_externalName);
    FreeText(m_script);
}

void CExtensionFunction::Free(CExtensionFunction* function)
{
    delete function;
}

void CExtensionFunction::SetName(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionFunction::SetExternalName(const char* name)
{
    ReplaceText(m_externalName, name);
}

void CExtensionFunction::SetScript(const char* script)
{
    ReplaceText(m_script, script);
}

int CExtensionFunction::GetArgType(int i) const
{
    return i >= 0 && i < kArgTypes ? m_argTypes[i] : kReal;
}

void CExtensionFunction::SetArgType(int i, int type)
{
    if (i >= 0 && i < kArgTypes) m_argTypes[i] = type;
}

void CExtensionFunction::Assign(const CExtensionFunction* other)
{
    if (other == nullptr || other == this) return;
    SetName(other->m_name);
    SetExternalName(other->m_externalName);
    m_kind = other->m_kind;
    m_id = other->m_id;
    m_argCount = other->m_argCount;
    std::memcpy(m_argTypes, other->m_argTypes, sizeof m_argTypes);
    m_returnType = other->m_returnType;
    SetScript(other->m_script);
    m_package = other->m_package;
}

// ---------------------------------------------------------------------------
// CExtensionFile

CExtensionFile::~CExtensionFile()
{
    Clear();
    FreeText(m_fileName);
}

void CExtensionFile::Free(CExtensionFile* file)
{
    delete file;
}

void CExtensionFile::SetFileName(const char* name)
{
    ReplaceText(m_fileName, name);
}

void CExtensionFile::SetFunction_Init(const char* name)
{
    ReplaceText(m_init, name);
}

void CExtensionFile::SetFunction_Final(const char* name)
{
    ReplaceText(m_final, name);
}

CExtensionFunction* CExtensionFile::GetFunctionsData(int i) const
{
    return RecordAt(m_functions, m_functionCount, i);
}

void CExtensionFile::SetFunctionsCount(int n)
{
    ResizeRecords(m_functions, m_functionCount, n);
}

CExtensionConstant* CExtensionFile::GetConstantsData(int i) const
{
    return RecordAt(m_constants, m_constantCount, i);
}

void CExtensionFile::SetConstantsCount(int n)
{
    ResizeRecords(m_constants, m_constantCount, n);
}

CExtensionFunction* CExtensionFile::FunctionFindName(const char* name) const
{
    return FindRecord(m_functions, m_functionCount,
                      [&](const CExtensionFunction& f) { return SameText(f.GetName(), name); });
}

CExtensionFunction* CExtensionFile::FunctionFindId(int id) const
{
    return FindRecord(m_functions, m_functionCount, [&](const CExtensionFunction& f) { return f.GetId() == id; });
}

CExtensionConstant* CExtensionFile::ConstantFindName(const char* name) const
{
    return FindRecord(m_constants, m_constantCount,
                      [&](const CExtensionConstant& c) { return SameText(c.GetName(), name); });
}

void CExtensionFile::Clear()
{
    m_kind = 0;
    FreeText(m_fileName);
    FreeText(m_init);
    FreeText(m_final);
    ResizeRecords(m_functions, m_functionCount, 0);
    ResizeRecords(m_constants, m_constantCount, 0);
}

void CExtensionFile::Assign(const CExtensionFile* other)
{
    if (other == nullptr || other == this) return;
    SetFileName(other->m_fileName);
    m_kind = other->m_kind;
    SetFunction_Init(other->m_init);
    SetFunction_Final(other->m_final);
    AssignRecords(m_functions, m_functionCount, other->m_functions, other->m_functionCount);
    AssignRecords(m_constants, m_constantCount, other->m_constants, other->m_constantCount);
}

// ---------------------------------------------------------------------------
// CExtensionPackage

CExtensionPackage::CExtensionPackage()
{
    DrawFolder(m_folder);
}

CExtensionPackage::~CExtensionPackage()
{
    ResizeRecords(m_files, m_fileCount, 0);
    FreeText(m_name);
    FreeText(m_folder);
    FreeText(m_className);
}

void CExtensionPackage::Free(CExtensionPackage* package)
{
    delete package;
}

void CExtensionPackage::SetName(const char* name)
{
    ReplaceText(m_name, name);
}

void CExtensionPackage::SetFolder(const char* folder)
{
    ReplaceText(m_folder, folder);
}

void CExtensionPackage::SetClassName(const char* name)
{
    ReplaceText(m_className, name);
}

CExtensionFile* CExtensionPackage::GetIncludesFile(int i) const
{
    return RecordAt(m_files, m_fileCount, i);
}

void CExtensionPackage::SetIncludesCount(int n)
{
    ResizeRecords(m_files, m_fileCount, n);
}

CExtensionFunction* CExtensionPackage::FunctionFindName(const char* name) const
{
    return FindInFiles(m_files, m_fileCount, [&](const CExtensionFile& f) { return f.FunctionFindName(name); });
}

CExtensionFunction* CExtensionPackage::FunctionFindId(int id) const
{
    return FindInFiles(m_files, m_fileCount, [&](const CExtensionFile& f) { return f.FunctionFindId(id); });
}

CExtensionConstant* CExtensionPackage::ConstantFindName(const char* name) const
{
    return FindInFiles(m_files, m_fileCount, [&](const CExtensionFile& f) { return f.ConstantFindName(name); });
}

void CExtensionPackage::Clear()
{
    ResizeRecords(m_files, m_fileCount, 0);
    FreeText(m_name);
    FreeText(m_className);
    DrawFolder(m_folder);
}

void CExtensionPackage::Assign(const CExtensionPackage* other)
{
    if (other == nullptr || other == this) return;
    SetName(other->m_name);
    SetFolder(other->m_folder);
    SetClassName(other->m_className);
    AssignRecords(m_files, m_fileCount, other->m_files, other->m_fileCount);
}
