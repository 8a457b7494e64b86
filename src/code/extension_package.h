#pragma once
// An extension package as the game data lists it: a named bundle of included
// files (native libraries), each declaring the functions it exports to game
// code and the constants it defines. Plain records with owned texts; the
// table that loads, prepares and calls them is extension.h.
#include <cstdint>

class CExtensionPackage;

class CExtensionConstant {
public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;
    // Deletes the record; nothing for null.
    static void Free(CExtensionConstant* constant);

    const char* GetName() const { return m_name; }
    void Setname(const char* name);
    const char* GetValue() const { return m_value; }
    void SetValue(const char* value);
    void Assign(const CExtensionConstant* other);

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
};

class CExtensionFunction {
public:
    static constexpr int kArgTypes = 16;
    static constexpr int kString = 1;
    static constexpr int kReal = 2;
    static constexpr int kKindCDecl = 12;

    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;
    static void Free(CExtensionFunction* function);

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetExternalName() const { return m_externalName; }
    void SetExternalName(const char* name);
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetArgCount() const { return m_argCount; }
    void SetArgCount(int count) { m_argCount = count; }
    // Entry i for i in 0..15; 2 (real) for any other i.
    int GetArgType(int i) const;
    // Stores only for i in 0..15.
    void SetArgType(int i, int type);
    int GetReturnType() const { return m_returnType; }
    void SetReturnType(int type) { m_returnType = type; }
    const char* GetScript() const { return m_script; }
    void SetScript(const char* script);
    CExtensionPackage* GetPackage() const { return m_package; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }
    void Assign(const CExtensionFunction* other);

private:
    char* m_name = nullptr;
    char* m_externalName = nullptr;
    int32_t m_kind = 0;
    int32_t m_id = 0;
    int32_t m_argCount = -1;
    int32_t m_argTypes[kArgTypes];
    int32_t m_returnType = kReal;
    char* m_script = nullptr;
    CExtensionPackage* m_package = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
    static void Free(CExtensionFile* file);

    const char* GetFileName() const { return m_fileName; }
    void SetFileName(const char* name);
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    const char* GetFunction_Init() const { return m_init; }
    void SetFunction_Init(const char* name);
    const char* GetFunction_Final() const { return m_final; }
    void SetFunction_Final(const char* name);

    int GetFunctionsCount() const { return m_functionCount; }
    // Null outside 0 .. count - 1.
    CExtensionFunction* GetFunctionsData(int i) const;
    // Resizes to n records (negative counts as 0): records beyond n are
    // deleted, new positions get default records.
    void SetFunctionsCount(int n);
    int GetConstantsCount() const { return m_constantCount; }
    CExtensionConstant* GetConstantsData(int i) const;
    void SetConstantsCount(int n);

    // The first match, or null.
    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    // Resets the kind and the three names and empties both arrays.
    void Clear();
    void Assign(const CExtensionFile* other);

private:
    char* m_fileName = nullptr;
    int32_t m_kind = 0;
    char* m_init = nullptr;
    char* m_final = nullptr;
    int m_functionCount = 0;
    CExtensionFunction** m_functions = nullptr;
    int m_constantCount = 0;
    CExtensionConstant** m_constants = nullptr;
};

class CExtensionPackage {
public:
    // Draws the default folder name "temp%d" from the game's random
    // generator (one number of its sequence).
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
    static void Free(CExtensionPackage* package);

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetFolder() const { return m_folder; }
    void SetFolder(const char* folder);
    const char* GetClassName() const { return m_className; }
    void SetClassName(const char* name);

    int GetIncludesCount() const { return m_fileCount; }
    CExtensionFile* GetIncludesFile(int i) const;
    void SetIncludesCount(int n);

    // Search the included files in order, and each file's records in order.
    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    // Empties the package and draws a new default folder name.
    void Clear();
    void Assign(const CExtensionPackage* other);

private:
    char* m_name = nullptr;
    char* m_folder = nullptr;
    char* m_className = nullptr;
    int m_fileCount = 0;
    CExtensionFile** m_files = nullptr;
};
