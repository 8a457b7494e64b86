#pragma once
// Byte code for small test games, written as assembler text for the packer:
// each helper gives the instructions that push one value (or do one thing);
// a call pushes its arguments last first, so the first ends on top.
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

using Code = std::string;

inline Code Lit(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
inline Code Num(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << "push.d " << value << (value == static_cast<long long>(value) ? ".0" : "") << "\nconv.d.v\n";
    return out.str();
}
inline Code Global(const std::string& name) { return "push.v global." + name + "\n"; }
inline Code Local(const std::string& name) { return "push.v local." + name + "\n"; }
inline Code Fn(const std::string& name, const std::vector<Code>& args = {})
{
    Code out;
    for (auto it = args.rbegin(); it != args.rend(); ++it) out += *it;
    return out + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
inline Code Do(const std::string& name, const std::vector<Code>& args = {}) { return Fn(name, args) + "popz.v\n"; }
inline Code SetGlobal(const std::string& name, const Code& value) { return value + "pop.v.v global." + name + "\n"; }
inline Code SetLocal(const std::string& name, const Code& value) { return value + "pop.v.v local." + name + "\n"; }
// The parts added one to the next (texts joined).
inline Code Join(const std::vector<Code>& parts)
{
    Code out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out += parts[i] + "add.v.v\n";
    return out;
}
inline Code AsText(const Code& value) { return Fn("string", {value}); }
// One line on the game's console.
inline Code Say(const std::vector<Code>& parts) { return Do("show_debug_message", {Join(parts)}); }
inline Code Equal(const Code& a, const Code& b) { return a + b + "cmp.v.v eq\n"; }
inline Code If(const Code& condition, const Code& body)
{
    static int labels = 0;
    const std::string label = "skip" + std::to_string(++labels);
    return condition + "bf " + label + "\n" + body + label + ":\n";
}
inline Code While(const Code& condition, const Code& body)
{
    static int labels = 0;
    const std::string label = std::to_string(++labels);
    return "again" + label + ":\n" + condition + "bf done" + label + "\n" + body + "b again" + label + "\ndone" +
           label + ":\n";
}
// A value of the async event's map.
inline Code Field(const char* key) { return Fn("ds_map_find_value", {"pushbltn.v async_load\n", Lit(key)}); }

// The code as a JSON string for the packer's "asm" field.
inline std::string AsmJson(const Code& code)
{
    std::string out = "\"";
    for (char c : code) out += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace test_support
