#pragma once
// Short byte-code programs in the assembler's readable form, run through the
// interpreter inside the test process: the lines are assembled, their string
// operands served from a string table of the program's own, and the values
// the program reads as arguments (push.v arg.N) handed to the run. The
// outcome is the value left on top of the stack, as text, and the error
// reports the run made.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "data/chunk_reader.h"
#include "game_bytes.h"
#include "json_reader.h"
#include "config/game_header.h"
#include "runtime/game_file.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "vm_run.h"

namespace vm_program {

// A value as text: "real 3.5", "int32 3", "int64 3", "bool 1",
// "string \"ab\"", "undefined", "array", "ptr", "unset".
inline std::string Describe(const RValue& v)
{
    char text[64];
    switch (KIND_RValue(&v)) {
        case VALUE_REAL:
            std::snprintf(text, sizeof text, "real %.15g", v.val);
            return text;
        case VALUE_BOOL:
            std::snprintf(text, sizeof text, "bool %.15g", v.val);
            return text;
        case VALUE_INT32:
            return "int32 " + std::to_string(v.v32);
        case VALUE_INT64:
            return "int64 " + std::to_string(v.v64);
        case VALUE_STRING:
            if (v.pRefString == nullptr || v.pRefString->get() == nullptr) return "string null";
            return std::string("string \"") + v.pRefString->get() + "\"";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_ARRAY:
            return "array";
        case VALUE_PTR:
            return "ptr";
        case VALUE_UNSET:
            return "unset";
        default:
            return "kind " + std::to_string(KIND_RValue(&v));
    }
}

// The values a program reads through push.v arg.N, built once and kept in
// place (arrays know the value that owns them).
class Arguments {
public:
    Arguments() { m_values.reserve(16); }
    ~Arguments()
    {
        for (RValue& v : m_values) FREE_RValue(&v);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    Arguments& Real(double d) { return Add(MakeRealValue(d)); }
    Arguments& Int32(int32_t i)
    {
        RValue v{};
        v.v32 = i;
        v.kind = VALUE_INT32;
        return Add(v);
    }
    Arguments& Int64(int64_t i)
    {
        RValue v{};
        v.v64 = i;
        v.kind = VALUE_INT64;
        return Add(v);
    }
    Arguments& Bool(bool b)
    {
        RValue v{};
        v.val = b ? 1.0 : 0.0;
        v.kind = VALUE_BOOL;
        return Add(v);
    }
    Arguments& String(const char* text) { return Add(MakeStringValue(text)); }
    Arguments& Undefined()
    {
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        return Add(v);
    }
    // A one-element array holding the number 1.
    Arguments& Array()
    {
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        Add(v);
        RValue one = MakeRealValue(1);
        SET_RValue(&m_values.back(), &one, 0);
        return *this;
    }
    Arguments& Pointer(void* p)
    {
        RValue v{};
        v.ptr = p;
        v.kind = VALUE_PTR;
        return Add(v);
    }

    // A copy of any value (an object value is kept by the object runtime).
    Arguments& Value(const RValue& value)
    {
        RValue v{};
        COPY_RValue(&v, &value);
        return Add(v);
    }

    int Count() const { return static_cast<int>(m_values.size()); }
    RValue* Data() { return m_values.data(); }

private:
    Arguments& Add(const RValue& v)
    {
        EXPECT_LT(m_values.size(), m_values.capacity()) << "Arguments holds at most 16 values";
        m_values.push_back(v);
        return *this;
    }
    std::vector<RValue> m_values;
};

// A string table in the layout of the game data's string chunk, installed
// for the program's push.s operands while it lives.
class ProgramStrings {
public:
    explicit ProgramStrings(const std::vector<std::string>& strings)
        : m_base(g_pWADBaseAddress), m_length(g_WADLength), m_table(g_ppQXString), m_count(g_QXStringCount)
    {
        // [pad][offsets][length text \0]...: offset 0 means none, so the
        // first byte is padding.
        m_bytes.assign(4, 0);
        std::vector<uint32_t> offsets;
        for (const std::string& s : strings) {
            offsets.push_back(static_cast<uint32_t>(m_bytes.size()));
            const uint32_t length = static_cast<uint32_t>(s.size());
            m_bytes.insert(m_bytes.end(), reinterpret_cast<const uint8_t*>(&length),
                           reinterpret_cast<const uint8_t*>(&length) + 4);
            m_bytes.insert(m_bytes.end(), s.begin(), s.end());
            m_bytes.push_back(0);
            while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
        }
        const size_t tableAt = m_bytes.size();
        m_bytes.resize(tableAt + 4 * offsets.size() + 4);
        if (!offsets.empty()) std::memcpy(m_bytes.data() + tableAt, offsets.data(), 4 * offsets.size());
        test_support::UseAsGameData(m_bytes);
        g_ppQXString = reinterpret_cast<uint32_t*>(m_bytes.data() + tableAt);
        g_QXStringCount = static_cast<int>(offsets.size());
    }
    ~ProgramStrings()
    {
        test_support::UseAsGameData(m_base, m_length);
        g_ppQXString = m_table;
        g_QXStringCount = m_count;
    }
    ProgramStrings(const ProgramStrings&) = delete;
    ProgramStrings& operator=(const ProgramStrings&) = delete;

private:
    std::vector<uint8_t> m_bytes;
    uint8_t* m_base;
    uint32_t m_length;
    uint32_t* m_table;
    int m_count;
};

// What a program did: the value left on top of the stack (as Describe
// gives it; "unset" when the stack held no full value) and the messages of
// its error reports, joined by " | ".
struct Outcome {
    std::string value;
    std::string errors;
};

// Assembles lines that name no variables and no functions (arguments and
// numeric ids are fine); a fault fails the test and gives no words.
inline std::vector<uint32_t> AssembleLines(const std::vector<std::string>& lines, std::vector<std::string>& strings)
{
    try {
        const gamepack::AsmProgram p = gamepack::Assemble(lines, "program", true, strings);
        EXPECT_TRUE(p.variables.empty() && p.functions.empty()) << "a program run in-process names nothing";
        return p.words;
    } catch (const gamepack::PackError& e) {
        ADD_FAILURE() << e.message;
        return {};
    }
}

// Runs the program for self and other (may be null) with args.
inline Outcome Run(const std::vector<std::string>& lines, Arguments* args = nullptr, QXObjectBase* self = nullptr,
                   QXObjectBase* other = nullptr)
{
    vm_test::VMErrorsRecorded errors;
    // A fatal report ends the game once; each program reports afresh.
    aborterror = false;
    std::vector<std::string> strings;
    std::vector<uint32_t> words = AssembleLines(lines, strings);
    ProgramStrings table(strings);
    vm_test::WordsRun run(std::move(words));
    RValue result = run.Run(self, other, args != nullptr ? args->Count() : 0, args != nullptr ? args->Data() : nullptr);
    Outcome outcome{Describe(result), ""};
    FREE_RValue(&result);
    for (const std::string& m : test_support::ErrorMessages(errors.lines)) {
        if (!outcome.errors.empty()) outcome.errors += " | ";
        outcome.errors += m;
    }
    aborterror = false;
    return outcome;
}

// Checks a program's outcome against a row's expectation: a value as
// Describe gives it (and no report), or "!" followed by the error report's
// message (the value is then not checked). A fatal report ends the run's
// reporting, so a run makes one report at most.
inline void Expect(const Outcome& got, const std::string& expected, const std::string& what)
{
    if (!expected.empty() && expected[0] == '!') {
        EXPECT_EQ(got.errors, expected.substr(1)) << what;
    } else {
        EXPECT_EQ(got.value, expected) << what;
        EXPECT_EQ(got.errors, "") << what;
    }
}

// Splits a program written on one line with "/" between instructions.
inline std::vector<std::string> Lines(const std::string& program)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t at = program.find(" / ", from);
        lines.push_back(program.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return lines;
        from = at + 3;
    }
}

}  // namespace vm_program
