// The byte-code assembler: reads the readable form line by line and writes
// instruction words in the interpreter's numbering. Labels may be used
// before they are defined: branch words are patched once every line is read.
#include "assembler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "json_reader.h"

namespace gamepack {

namespace {

// Opcodes in the interpreter's numbering.
enum : uint32_t {
    // These numbers go straight into the top byte of the instruction words, so they must stay as
    // the interpreter has them. The break instruction uses top byte 0xFF and is written without a
    // name from this list.
    kPush = 0, kPushLoc = 1, kPushGlb = 2, kPushBltn = 3, kPushI = 4, kPop = 5, kDup = 6, kConv = 7,
    kMul = 8, kDiv = 9, kRem = 10, kMod = 11, kAdd = 12, kSub = 13, kAnd = 14, kOr = 15, kXor = 16,
    kNeg = 17, kNot = 18, kShl = 19, kShr = 20, kCmp = 21, kB = 22, kBt = 23, kBf = 24, kCall = 25,
    kPushEnv = 26, kPopEnv = 27, kRet = 28, kExit = 29, kPopZ = 30,
};

// Set in an instruction word that has operand words after it. Opcodes up to 30 reach only bit 28,
// so this bit does not overlap them.
constexpr uint32_t kOperandFlag = 0x40000000u;
// Each code fits four bits, because Word packs two of them side by side.
constexpr int kTypeDouble = 0, kTypeFloat = 1, kTypeInt = 2, kTypeLong = 3, kTypeBool = 4, kTypeVariable = 5,
              kTypeString = 6, kTypeUndefined = 9, kTypeShort = 15;

// Variable operand flags: no array index popped, instance in the word,
// 100000 added to the instance, value loses its configurable flag.
constexpr uint32_t kNoIndex = 0x80000000u, kInstanceInWord = 0x20000000u, kAddIdBase = 0x40000000u,
                   kFixed = 0x10000000u;

// Instance codes of variable references.
const struct {
    // No entry has code 0, which lets InstanceCode return 0 for an unknown name. The forms
    // "[stack]" and "arg[N]" are not listed; ReadVarRef handles them itself.
    const char* name;
    int code;
} kInstances[] = {
    {"self", -1},   {"other", -2},  {"all", -3},     {"noone", -4}, {"global", -5},
    {"builtin", -6}, {"local", -7}, {"localself", -8}, {"objval", -9}, {"objkey", -10},
    {"scope", -11},  {"chain", -12}, {"arg", -13},    {"unset", -14},
};

const struct {
    char suffix;
    int type;
} kTypes[] = {
    {'d', kTypeDouble}, {'f', kTypeFloat},  {'i', kTypeInt},       {'l', kTypeLong},  {'b', kTypeBool},
    {'v', kTypeVariable}, {'s', kTypeString}, {'e', kTypeShort}, {'u', kTypeUndefined},
};

// Operations that share one shape: two type suffixes, one word, an optional mode. A new one of
// this shape needs only an entry here; cmp stays apart because it takes a kind.
const struct {
    const char* name;
    uint32_t opcode;
} kBinary[] = {
    {"mul", kMul}, {"div", kDiv}, {"rem", kRem}, {"mod", kMod}, {"add", kAdd}, {"sub", kSub},
    {"and", kAnd}, {"or", kOr},   {"xor", kXor}, {"shl", kShl}, {"shr", kShr},
};

// Comparison kinds by name; numbers 1..15 are accepted too.
const struct {
    // Kinds start at 1, so that 0 can mean "no name matched" while a cmp is read.
    const char* name;
    int kind;
} kCompareKinds[] = {
    {"lt", 1},  {"le", 2},   {"eq", 3},   {"ne", 4},    {"ge", 5},   {"gt", 6},   {"olt", 7},  {"ogt", 8},
    {"ole", 9}, {"oge", 10}, {"in", 11},  {"oeq", 12},  {"one", 13}, {"seq", 14}, {"sne", 15},
};

// Being in this list changes how a name is bound: ReadVarRef gives it builtin scope even when it
// is written as global.health, and only the local forms and arguments are decided before the list
// is asked.
const std::vector<std::string> kBuiltinNames = {
    "alarm", "application_surface", "argument", "argument0", "argument1", "argument10", "argument11",
    "argument12", "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled",
    "background_width", "background_x", "background_xscale", "background_y", "background_yscale",
    "bbox_bottom", "bbox_left", "bbox_right", "bbox_top", "browser_height", "browser_width", "caption_health",
    "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
    "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode",
    "delta_time", "depth", "direction", "display_aa", "error_last", "error_occurred", "event_action",
    "event_data", "event_number", "event_object", "event_type", "font_texture_page_size", "fps", "fps_real",
    "friction", "game_display_name", "game_guid", "game_id", "game_project_name", "game_save_id", "gravity",
    "gravity_direction", "health", "hspeed", "id", "image_alpha", "image_angle", "image_blend", "image_index",
    "image_number", "image_single", "image_speed", "image_xscale", "image_yscale", "instance_count",
    "instance_id", "keyboard_key", "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "layer",
    "lives", "mask_index", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y", "object_index",
    "os_browser", "os_device", "os_type", "os_version", "path_endaction", "path_index", "path_orientation",
    "path_position", "path_positionprevious", "path_scale", "path_speed", "persistent", "phy_active",
    "phy_angular_damping", "phy_angular_velocity", "phy_bullet", "phy_col_normal_x", "phy_col_normal_y",
    "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_com_x", "phy_com_y", "phy_dynamic",
    "phy_fixed_rotation", "phy_inertia", "phy_kinematic", "phy_linear_damping", "phy_linear_velocity_x",
    "phy_linear_velocity_y", "phy_mass", "phy_position_x", "phy_position_xprevious", "phy_position_y",
    "phy_position_yprevious", "phy_rotation", "phy_sleeping", "phy_speed", "phy_speed_x", "phy_speed_y",
    "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption", "room_first",
    "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score", "secure_mode",
    "show_health", "show_lives", "show_score", "solid", "speed", "sprite_height", "sprite_index",
    "sprite_width", "sprite_xoffset", "sprite_yoffset", "temp_directory", "timeline_index", "timeline_loop",
    "timeline_position", "timeline_running", "timeline_speed", "transition_kind", "transition_steps",
    "undefined", "view_angle", "view_camera", "view_current", "view_enabled", "view_hborder", "view_hport",
    "view_hspeed", "view_hview", "view_object", "view_surface_id", "view_vborder", "view_visible",
    "view_vspeed", "view_wport", "view_wview", "view_xport", "view_xview", "view_yport", "view_yview",
    "visible", "vspeed", "webgl_enabled", "working_directory", "x", "xprevious", "xstart", "y", "yprevious",
    "ystart",
};

// The quoted flag keeps a string such as "swap" from passing for a keyword, number, label or
// mnemonic with the same text, so code that takes a token checks it first.
struct Token {
    std::string text;
    bool quoted = false;  // a string literal, escapes resolved
};

// One source line being assembled; every complaint names it.
struct Line {
    // Only a reference to the caller's path, so a Line must not outlive that string.
    const std::string& path;
    int number;

    [[noreturn]] void Fail(const std::string& what) const
    {
        // The qualification is needed: inside the struct the member Fail hides the namespace
        // function of the same name.
        gamepack::Fail(path, "line " + std::to_string(number) + ": " + what);
    }
};

// Splits a line into tokens at white space; ';' outside a string starts a
// comment.
std::vector<Token> Tokenize(const std::string& text, const Line& line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            i++;
            for (;;) {
                // A string has to close on the line it opens on; a line break belongs in it as \n.
                if (i >= text.size() || text[i] == '\n') line.Fail("unterminated string");
                const char s = text[i++];
                if (s == '"') break;
                if (s != '\\') {
                    t.text += s;
                    continue;
                }
                // The text may end right after a backslash, and reading the escape character would
                // then run past the end.
                if (i >= text.size()) line.Fail("unterminated string");
                const char e = text[i++];
                if (e == '"' || e == '\\') {
                    t.text += e;
                } else if (e == 'n') {
                    t.text += '\n';
                } else {
                    line.Fail(std::string("unknown escape \\") + e + " in a string");
                }
            }
            tokens.push_back(t);
        } else {
            Token t;
            while (i < text.size() && std::strchr(" \t\r;\"", text[i]) == nullptr) t.text += text[i++];
            tokens.push_back(t);
        }
    }
    return tokens;
}

// Letters, digits and underscore, not starting with a digit. There is no dot, so mnemonics and
// variable references can be split at dots. The casts matter because the character tests are
// undefined for negative char values.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A function name: an identifier, or one of the runner's hook names that
// byte code calls to make arrays and objects ("@@NewZVLArray@@").
bool IsFunctionName(const std::string& s)
{
    // A length over 4 guarantees at least one character between the two markers. For
    // "@@NewZVLArray@@", 15 characters long, the 11 from index 2 are checked as an identifier.
    if (s.size() > 4 && s.compare(0, 2, "@@") == 0 && s.compare(s.size() - 2, 2, "@@") == 0)
        return IsIdentifier(s.substr(2, s.size() - 4));
    return IsIdentifier(s);
}

// A number as written: an integer (sign and magnitude, so that the full
// unsigned 64-bit range is kept) or a real.
struct Number {
    bool integer = true;
    bool negative = false;
    uint64_t magnitude = 0;
    double real = 0;

    // real already carries its sign, while an integer's sign is kept apart and applied here.
    // Integers beyond 2^53 may be rounded.
    double AsReal() const
    {
        if (!integer) return real;
        const double m = static_cast<double>(magnitude);
        return negative ? -m : m;
    }
};

// Tries the forms in turn: true or false, then after one optional sign hexadecimal, decimal and
// real. On false, n may be partly filled and must not be used.
bool ParseNumber(const std::string& text, Number& n)
{
    // These count as the integers 1 and 0, so they are accepted wherever an integer is, not only
    // for push.b.
    if (text == "true" || text == "false") {
        n.magnitude = text == "true" ? 1 : 0;
        return true;
    }
    std::string s = text;
    n.negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s = s.substr(1);
    if (s.empty()) return false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        const std::string digits = s.substr(2);
        // Sixteen hex digits are exactly 64 bits, so the conversion cannot overflow and needs no
        // errno check.
        if (digits.size() > 16 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        n.magnitude = std::strtoull(digits.c_str(), nullptr, 16);
        return true;
    }
    if (s.find_first_not_of("0123456789") == std::string::npos) {
        // strtoull sets errno only on failure, so an old value has to be cleared first.
        // 18446744073709551616, one past the 64-bit range, is refused this way.
        errno = 0;
        n.magnitude = std::strtoull(s.c_str(), nullptr, 10);
        return errno == 0;
    }
    // A real: digits with a dot or an exponent, nothing else.
    if (s.find_first_not_of("0123456789.eE+-") != std::string::npos || !std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    // The character check above has already shut out "inf", "nan" and hexadecimal reals, which
    // strtod would accept. What remains to catch is text left over, as in "1.2.3", and overflow to
    // infinity, as in "1e400".
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
    n.integer = false;
    n.real = n.negative ? -v : v;
    return true;
}

Number ReadNumber(const Token& t, const Line& line)
{
    Number n;
    if (t.quoted || !ParseNumber(t.text, n)) line.Fail("expected a number, not \"" + t.text + "\"");
    return n;
}

// An integer within [min, max]; max may exceed the signed range (the value
// is then kept as its bit pattern).
int64_t ReadInteger(const Token& t, int64_t min, uint64_t max, const Line& line)
{
    // Sign and magnitude are checked separately, so one function serves ranges from INT64_MIN up
    // to UINT64_MAX. A real is refused even when its value is whole: "1e3" is not an integer here.
    const Number n = ReadNumber(t, line);
    const std::string range = std::to_string(min) + ".." + std::to_string(max);
    if (!n.integer) line.Fail("expected an integer, not \"" + t.text + "\"");
    if (n.negative) {
        // The magnitude of min, found without negating min itself, since -INT64_MIN overflows. For
        // -32768 it is 32767 + 1 = 32768. With a min of 0 or more only a negative zero passes.
        const uint64_t limit = min < 0 ? static_cast<uint64_t>(-(min + 1)) + 1 : 0;
        if (n.magnitude > limit) line.Fail("value " + t.text + " out of range " + range);
        // Builds the two's complement from the magnitude: for 5, ~4 is the bit pattern of -5. This
        // also reaches INT64_MIN, whose magnitude does not fit a signed value.
        return n.magnitude == 0 ? 0 : static_cast<int64_t>(~(n.magnitude - 1));
    }
    if (n.magnitude > max) line.Fail("value " + t.text + " out of range " + range);
    return static_cast<int64_t>(n.magnitude);
}

// A parsed variable reference: the instruction word's low 16 bits, the
// operand's flag bits, and either a name to bind or an id written directly.
struct VarRef {
    // low goes into the instruction word and flags into the operand word after it. With direct
    // set, id is merged into the operand and no use is recorded; otherwise name and scope go into
    // the program's variable records.
    uint32_t low = 0;
    uint32_t flags = 0;
    std::string name;
    AsmScope scope = AsmScope::Instance;
    bool direct = false;
    uint32_t id = 0;
};

int InstanceCode(const std::string& name)
{
    for (const auto& i : kInstances)
        if (name == i.name) return i.code;
    return 0;
}

// [instance.]name[[]]; defaultCode is the instance of a bare name (0: a
// bare name is not allowed).
VarRef ReadVarRef(const Token& t, int defaultCode, const Line& line)
{
    // Built up front because several checks below refuse with the same message.
    const std::string example = "expected a variable reference such as self.x, not \"" + t.text + "\"";
    if (t.quoted) line.Fail(example);
    std::string s = t.text;
    VarRef r;
    // Starts from the plain case and lets the syntax take flags away: a trailing "[]" clears the
    // first, a "[stack]" instance the second.
    r.flags = kNoIndex | kInstanceInWord;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "[]") == 0) {
        r.flags &= ~kNoIndex;
        s.resize(s.size() - 2);
    }
    // Splitting at the last dot leaves everything before it as the instance, so "1.5.x" has
    // instance "1.5", which is then refused as not an integer.
    const size_t dot = s.rfind('.');
    std::string instance = dot == std::string::npos ? "" : s.substr(0, dot);
    r.name = dot == std::string::npos ? s : s.substr(dot + 1);
    int code = defaultCode;
    int depth = 0;
    if (instance.empty()) {
        // ".x" is refused even where a bare name is allowed: a dot promises an instance.
        if (dot != std::string::npos || defaultCode == 0) line.Fail(example);
    } else if (instance == "[stack]") {
        r.flags &= ~kInstanceInWord;
        code = 0;
    } else if (instance.size() > 5 && instance.compare(0, 4, "arg[") == 0 && instance.back() == ']') {
        code = -13;
        depth = static_cast<int>(ReadInteger(Token{instance.substr(4, instance.size() - 5)}, 0, 255, line));
    } else if (InstanceCode(instance) != 0) {
        code = InstanceCode(instance);
    } else {
        Number n;
        if (!ParseNumber(instance, n) || !n.integer) line.Fail(example);
        // Numbers below 32768 go into the word as they are. 100005 becomes 5 plus the flag that
        // adds 100000 back, and the gap between the two ranges is refused because 16 bits cannot
        // express it. A negative number acts like its named code, so -7.x is the same as local.x.
        const int64_t v = ReadInteger(Token{instance}, -32768, 132767, line);
        if (v >= 100000) {
            r.flags |= kAddIdBase;
            code = static_cast<int>(v - 100000);
        } else if (v > 32767) {
            line.Fail("instance " + instance + " is neither a 16-bit number nor an instance id 100000..132767");
        } else {
            code = static_cast<int>(v);
        }
    }
    // Negative codes keep their 16-bit pattern: self, -1, becomes 0xFFFF.
    r.low = static_cast<uint32_t>(code) & 0xFFFFu;
    if (code == -13) {
        // An argument: the variable field holds the argument number and
        // the depth of the enclosing call; no record binds it.
        r.direct = true;
        // For arg[2].3 this gives 3 | (2 << 8) = 0x203. Plain arg.3 has depth 0. Both parts are at
        // most 255, so the id stays clear of the flag bits.
        r.id = static_cast<uint32_t>(ReadInteger(Token{r.name}, 0, 255, line)) | (static_cast<uint32_t>(depth) << 8);
        return r;
    }
    // Checked only after arguments have returned, because their "name" is a number and would fail
    // here.
    if (!IsIdentifier(r.name)) line.Fail(example);
    // The order decides the scope: a local named x stays local although x is a builtin name, and a
    // builtin name wins over global. What matches none of these keeps instance scope.
    if (code == -7 || code == -8 || code == -12) {
        r.scope = AsmScope::Local;
    } else if (IsBuiltinVariableName(r.name)) {
        r.scope = AsmScope::Builtin;
    } else if (code == -5) {
        r.scope = AsmScope::Global;
    }
    return r;
}

// Returns -1 for an unknown letter, as 0 is a valid type (double).
int TypeOf(char suffix)
{
    for (const auto& t : kTypes)
        if (t.suffix == suffix) return t.type;
    return -1;
}

// State of one program while its lines are read. strings refers to the caller's pool and grows
// across programs; the rest starts empty. Assemble fills the members by position, so their order
// matters there.
struct Assembler {
    const std::string& path;
    bool newer;
    std::vector<std::string>& strings;
    AsmProgram program;
    // A label stands for the index of the next word to be written, so one at the end of the
    // program points just past its last word.
    std::map<std::string, std::pair<size_t, int>> labels;  // word index, line
    // A branch word whose offset is still open; the line is kept so that an unknown label is
    // reported where it was used.
    struct Fixup {
        size_t word;
        std::string label;
        int line;
    };
    std::vector<Fixup> fixups;

    void Emit(uint32_t w) { program.words.push_back(w); }

    // The position of the word about to be written. Use records must take it before the
    // instruction's Emit, or they would name the word after it.
    uint32_t ByteOffset() const { return static_cast<uint32_t>(4 * program.words.size()); }

    void AddLine(const std::string& text, int number);
    void Instruction(const std::vector<Token>& tokens, size_t first, const Line& line);
    void Finish();
};

// The type suffixes of a mnemonic ("add.i.v" -> {2, 5}).
std::vector<int> Types(const std::vector<std::string>& parts, size_t count, const Line& line)
{
    // parts[0] is the mnemonic, so one less than the size is the number of suffixes. A count of 0
    // refuses any suffix, and an empty one, as in "add..v", fails below.
    if (parts.size() - 1 != count) {
        const std::string base = parts[0];
        line.Fail("\"" + base + "\" takes " + std::to_string(count) + " type suffix" + (count == 1 ? "" : "es"));
    }
    std::vector<int> types;
    for (size_t i = 1; i < parts.size(); i++) {
        const int t = parts[i].size() == 1 ? TypeOf(parts[i][0]) : -1;
        if (t < 0) line.Fail("bad type suffix \"" + parts[i] + "\"");
        types.push_back(t);
    }
    return types;
}

// Opcode in bits 24 and up, second type in bits 20-23, first type in bits 16-19. add.i.v gives
// 0x0C520000: opcode 12, second type 5, first type 2.
uint32_t Word(uint32_t opcode, int first, int second)
{
    return (opcode << 24) | (static_cast<uint32_t>(second) << 20) | (static_cast<uint32_t>(first) << 16);
}

// A label may stand alone or before an instruction on the same line. Blank lines and pure comments
// leave no tokens and write nothing.
void Assembler::AddLine(const std::string& text, int number)
{
    const Line line{path, number};
    const std::vector<Token> tokens = Tokenize(text, line);
    size_t first = 0;
    // The length test leaves a lone ":" to be refused as an unknown mnemonic instead of defining a
    // label without a name.
    if (!tokens.empty() && !tokens[0].quoted && tokens[0].text.size() > 1 && tokens[0].text.back() == ':') {
        const std::string label = tokens[0].text.substr(0, tokens[0].text.size() - 1);
        if (!IsIdentifier(label)) line.Fail("bad label name \"" + label + "\"");
        // emplace leaves an existing entry alone, so on a duplicate, at still holds the first
        // definition and its line for the message.
        const auto [at, fresh] = labels.emplace(label, std::make_pair(program.words.size(), number));
        if (!fresh) {
            line.Fail("duplicate label \"" + label + "\" (first on line " + std::to_string(at->second.second) + ")");
        }
        first = 1;
    }
    if (first < tokens.size()) Instruction(tokens, first, line);
}

// Splits the mnemonic at its dots, then one branch below checks the suffixes, takes the operands
// through next and the keyword helpers, and writes the words. The check at the end refuses
// whatever no branch consumed.
void Assembler::Instruction(const std::vector<Token>& tokens, size_t first, const Line& line)
{
    const Token& head = tokens[first];
    if (head.quoted) line.Fail("expected a mnemonic, not a string");
    std::vector<std::string> parts;
    // Runs at least once, so parts[0] exists even without a dot: "exit.i" gives "exit" and "i".
    for (size_t from = 0;;) {
        const size_t dot = head.text.find('.', from);
        parts.push_back(head.text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    const std::string& base = parts[0];
    std::vector<Token> args(tokens.begin() + static_cast<long>(first) + 1, tokens.end());
    size_t used = 0;  // operands taken so far
    auto need = [&](size_t n) {
        if (args.size() < used + n) line.Fail("\"" + head.text + "\" needs more operands");
    };
    // The reference points into args, which is not changed after it is built, so it stays valid
    // for the rest of the call.
    auto next = [&]() -> const Token& {
        need(1);
        return args[used++];
    };
    // Trailing keywords: "mode N" (bits 8-11), "unsigned" (bit 15), "fixed".
    auto keyword = [&](const char* word) {
        // Consumes the token only when it matches, which makes keywords optional; one that is out
        // of place stays put and is refused at the end.
        if (used < args.size() && !args[used].quoted && args[used].text == word) {
            used++;
            return true;
        }
        return false;
    };
    // Leaving the mode out gives 0, the same word as writing "mode 0".
    auto mode = [&]() -> uint32_t {
        if (!keyword("mode")) return 0;
        return static_cast<uint32_t>(ReadInteger(next(), 0, 15, line)) << 8;
    };
    // Writes the instruction word and one operand word. A bare name needs a nonzero defaultCode.
    // With builtin set the name is recorded as a builtin whatever scope was read.
    auto variable = [&](uint32_t word, int defaultCode, bool builtin) {
        const VarRef r = ReadVarRef(next(), defaultCode, line);
        uint32_t flags = r.flags;
        if (keyword("fixed")) {
            if (!newer) {
                line.Fail("\"fixed\" (bit 28) needs header version 15 on: before, the bit belongs to the chain");
            }
            flags |= kFixed;
        }
        if (r.direct) {
            flags |= r.id;
        } else {
            const AsmScope scope = builtin ? AsmScope::Builtin : r.scope;
            // Recorded before the two Emit calls, so the offset is that of the instruction word,
            // not of the operand.
            program.variables.push_back(AsmVariableUse{r.name, scope, ByteOffset(), line.number});
        }
        Emit(word | kOperandFlag | r.low);
        Emit(flags);
    };
    // Writes the branch with its offset bits still zero and notes its index; Finish fills them in
    // once the label's place is known.
    auto label = [&](uint32_t word) {
        const Token& t = next();
        if (t.quoted || !IsIdentifier(t.text)) line.Fail("expected a label, not \"" + t.text + "\"");
        fixups.push_back(Fixup{program.words.size(), t.text, line.number});
        Emit(word);
    };

    // Compared as a whole because splitting at the dot leaves an empty base. Signed and unsigned
    // spellings are both taken, so -1 and 0xFFFFFFFF write the same word.
    if (head.text == ".word") {
        Emit(static_cast<uint32_t>(ReadInteger(next(), INT32_MIN, UINT32_MAX, line)));
    } else if (base == "push") {
        const int t = Types(parts, 1, line)[0];
        const uint32_t w = Word(kPush, t, 0);
        if (t == kTypeVariable) {
            variable(w, 0, false);
        } else if (t == kTypeDouble || t == kTypeLong) {
            // 64-bit operands go out as raw bits, low word first: the double 1.0 is
            // 0x3FF0000000000000 and becomes 0 followed by 0x3FF00000.
            uint64_t bits = 0;
            if (t == kTypeDouble) {
                const double v = ReadNumber(next(), line).AsReal();
                std::memcpy(&bits, &v, sizeof bits);
            } else {
                bits = static_cast<uint64_t>(ReadInteger(next(), INT64_MIN, UINT64_MAX, line));
            }
            Emit(w | kOperandFlag);
            Emit(static_cast<uint32_t>(bits));
            Emit(static_cast<uint32_t>(bits >> 32));
        } else if (t == kTypeFloat) {
            const auto v = static_cast<float>(ReadNumber(next(), line).AsReal());
            uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            Emit(w | kOperandFlag);
            Emit(bits);
        } else if (t == kTypeInt || t == kTypeBool) {
            const int64_t v = ReadInteger(next(), INT32_MIN, UINT32_MAX, line);
            Emit(w | kOperandFlag);
            Emit(static_cast<uint32_t>(v));
        } else if (t == kTypeString) {
            const Token& s = next();
            if (!s.quoted) line.Fail("expected a string in double quotes, not \"" + s.text + "\"");
            if (s.text.find('\0') != std::string::npos) line.Fail("a string may not contain a NUL character");
            // Reuses a text already in the pool. If it is missing, index equals the old size,
            // which is the slot push_back then fills; it is computed first because push_back may
            // invalidate found.
            auto found = std::find(strings.begin(), strings.end(), s.text);
            const size_t index = static_cast<size_t>(found - strings.begin());
            if (found == strings.end()) strings.push_back(s.text);
            Emit(w | kOperandFlag);
            Emit(static_cast<uint32_t>(index));
        } else if (t == kTypeShort) {
            // The value sits in the low 16 bits of the word itself, so no operand follows and the
            // operand flag stays off.
            Emit(w | (static_cast<uint32_t>(ReadInteger(next(), -32768, 32767, line)) & 0xFFFFu));
        } else {
            Emit(w);  // undefined: nothing follows
        }
    } else if (base == "pushloc" || base == "pushglb" || base == "pushbltn") {
        if (Types(parts, 1, line)[0] != kTypeVariable) line.Fail("bad type suffix \"" + parts[1] + "\"");
        const uint32_t opcode = base == "pushloc" ? kPushLoc : base == "pushglb" ? kPushGlb : kPushBltn;
        // The three forms differ in the instance that a bare name gets: local, global or builtin.
        // Only pushbltn also forces the builtin scope.
        variable(Word(opcode, kTypeVariable, 0), base == "pushloc" ? -7 : base == "pushglb" ? -5 : -6,
                 opcode == kPushBltn);
    } else if (base == "pushi") {
        if (Types(parts, 1, line)[0] != kTypeShort) line.Fail("bad type suffix \"" + parts[1] + "\"");
        Emit(Word(kPushI, kTypeShort, 0) | (static_cast<uint32_t>(ReadInteger(next(), -32768, 32767, line)) & 0xFFFFu));
    } else if (base == "pop") {
        const std::vector<int> t = Types(parts, 2, line);
        const uint32_t w = Word(kPop, t[0], t[1]);
        // With a first type of e, pop takes no variable but two counts, k written first: "pop.e.v
        // 2 1" puts 1 in bits 8-15 and 2 in bits 0-7, giving 0x055F0102.
        if (t[0] == kTypeShort) {
            // Reorder form: the signed byte counts k (bits 0-7) and m (8-15).
            const auto k = static_cast<uint32_t>(ReadInteger(next(), -128, 127, line)) & 0xFFu;
            const auto m = static_cast<uint32_t>(ReadInteger(next(), -128, 127, line)) & 0xFFu;
            Emit(w | (m << 8) | k);
        } else {
            variable(w, 0, false);
        }
    } else if (base == "popz") {
        Emit(Word(kPopZ, Types(parts, 1, line)[0], 0));
    } else if (base == "dup") {
        const uint32_t w = Word(kDup, Types(parts, 1, line)[0], 0);
        if (keyword("below")) {
            // One value, the given number of values below the top.
            Emit(w | 0x8000u | static_cast<uint32_t>(ReadInteger(next(), 0, 0x7FFF, line)));
        } else {
            // The form is not known yet when the first count is read, so it gets the wide range
            // here and the swap form narrows it to 15 below.
            const auto a = static_cast<uint32_t>(ReadInteger(next(), 1, 0x8000, line));
            if (used < args.size() && !args[used].quoted && args[used].text != "swap") {
                // Swap form: a values on top change places with the b beneath.
                const auto b = static_cast<uint32_t>(ReadInteger(next(), 0, 15, line));
                if (!keyword("swap")) line.Fail("a dup with two counts is the swap form: \"dup.v A B swap\"");
                if (a > 15) line.Fail("value " + std::to_string(a) + " out of range 1..15");
                // "dup.v 2 1 swap" sets the low bits to 0x0121: the swap bit, 2 in bits 4-7 and 1
                // in bits 0-3.
                Emit(w | 0x0100u | (a << 4) | b);
            } else {
                // The count is stored less one, so "dup.v 1" writes 0.
                Emit(w | (a - 1));
            }
        }
    } else if (base == "conv") {
        const std::vector<int> t = Types(parts, 2, line);
        Emit(Word(kConv, t[0], t[1]) | mode());
    } else if (base == "neg" || base == "not") {
        Emit(Word(base == "neg" ? kNeg : kNot, Types(parts, 1, line)[0], 0) | mode());
    } else if (base == "cmp") {
        const std::vector<int> t = Types(parts, 2, line);
        const Token& k = next();
        int kind = 0;
        for (const auto& c : kCompareKinds)
            if (!k.quoted && k.text == c.name) kind = c.kind;
        // Reached by numbers and by unknown names alike; ReadInteger refuses the latter, and
        // strings too.
        if (kind == 0) kind = static_cast<int>(ReadInteger(k, 1, 15, line));
        Emit(Word(kCmp, t[0], t[1]) | (static_cast<uint32_t>(kind) << 8));
    } else if (base == "b" || base == "bt" || base == "bf") {
        // Called only for its check that no suffix was written; the empty result is dropped.
        Types(parts, 0, line);
        label((base == "b" ? kB : base == "bt" ? kBt : kBf) << 24);
    } else if (base == "pushenv") {
        if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "obj")) {
            line.Fail("unknown mnemonic \"" + head.text + "\"");
        }
        // The .obj form sets bit 23, just above the 23 offset bits that Finish fills in, so the
        // two do not disturb each other.
        label((kPushEnv << 24) | (parts.size() == 2 ? 0x800000u : 0));
    } else if (base == "popenv") {
        // The break form takes no label: its operand bits are fixed, and no fixup is recorded, so
        // Finish leaves the word alone.
        if (parts.size() == 2 && parts[1] == "break") {
            Emit((kPopEnv << 24) | 0xF00000u);
        } else {
            if (parts.size() != 1) line.Fail("unknown mnemonic \"" + head.text + "\"");
            label(kPopEnv << 24);
        }
    } else if (base == "call") {
        if (Types(parts, 1, line)[0] != kTypeInt) line.Fail("bad type suffix \"" + parts[1] + "\"");
        const Token& f = next();
        const auto argc = static_cast<uint32_t>(ReadInteger(next(), 0, 0xFFFF, line));
        uint32_t operand = 0;
        // "#12" writes the id 12 straight into the operand without a record. A named function
        // leaves 0 there and records its use at the offset of the call word.
        if (!f.quoted && f.text.size() > 1 && f.text[0] == '#') {
            operand = static_cast<uint32_t>(ReadInteger(Token{f.text.substr(1)}, 0, INT32_MAX, line));
        } else if (!f.quoted && IsFunctionName(f.text)) {
            program.functions.push_back(AsmFunctionUse{f.text, ByteOffset(), line.number});
        } else {
            line.Fail("expected a function name or #id, not \"" + f.text + "\"");
        }
        Emit(Word(kCall, kTypeInt, 0) | kOperandFlag | argc);
        Emit(operand);
    } else if (base == "callv") {
        if (Types(parts, 1, line)[0] != kTypeVariable) line.Fail("bad type suffix \"" + parts[1] + "\"");
        // Unlike call.i this form names no function, so it is a single word with the argument
        // count in the low 16 bits and no operand flag.
        Emit(Word(kCall, kTypeVariable, 0) | static_cast<uint32_t>(ReadInteger(next(), 0, 0xFFFF, line)));
    } else if (base == "ret") {
        Emit(Word(kRet, Types(parts, 1, line)[0], 0));
    } else if (base == "exit") {
        if (Types(parts, 1, line)[0] != kTypeInt) line.Fail("bad type suffix \"" + parts[1] + "\"");
        Emit(Word(kExit, kTypeInt, 0));
    } else if (base == "break") {
        // Top byte 0xFF; without a suffix the debugger's form 0xFFFFnnnn.
        const uint32_t types = parts.size() == 1 ? 0xFF0000u : static_cast<uint32_t>(Types(parts, 1, line)[0]) << 16;
        // Signed and unsigned spellings are accepted, so -1 and 65535 are the same. "break.e 5"
        // gives 0xFF0F0005.
        Emit(0xFF000000u | types | (static_cast<uint32_t>(ReadInteger(next(), -32768, 0xFFFF, line)) & 0xFFFFu));
    } else {
        bool binary = false;
        for (const auto& op : kBinary) {
            if (base != op.name) continue;
            binary = true;
            const std::vector<int> t = Types(parts, 2, line);
            uint32_t w = Word(op.opcode, t[0], t[1]) | mode();
            // mode has been read by now, so "unsigned" must come after it. It is consumed for shr
            // only; after another operation it is left over and refused below.
            if (op.opcode == kShr && keyword("unsigned")) w |= 0x8000u;
            Emit(w);
        }
        if (!binary) line.Fail("unknown mnemonic \"" + head.text + "\"");
    }
    if (used < args.size()) line.Fail("unexpected \"" + args[used].text + "\" after the operands");
}

// Runs once, after the last line, because only then are labels defined further down known.
void Assembler::Finish()
{
    for (const Fixup& f : fixups) {
        auto found = labels.find(f.label);
        const Line line{path, f.line};
        if (found == labels.end()) line.Fail("unknown label \"" + f.label + "\"");
        // Counted in words from the branch word itself, not from the one after it: a branch at
        // word 2 to a label at word 5 gets 3, and one back to word 0 gets -2, stored as 0x7FFFFE.
        const int64_t offset = static_cast<int64_t>(found->second.first) - static_cast<int64_t>(f.word);
        // The offset is a signed 23-bit number, so it must lie in -4194304..4194303; beyond that
        // the mask below would turn it into another target.
        if (offset < -(1 << 22) || offset >= (1 << 22))
            line.Fail("label \"" + f.label + "\" is too far away for a branch");
        // OR is enough because the branch was written with these bits zero and each fixup is
        // applied once.
        program.words[f.word] |= static_cast<uint32_t>(offset) & 0x7FFFFFu;
    }
}

}  // namespace

// strings is both input and output: entries already there keep their index and new texts are
// appended, so one pool can serve several programs.
AsmProgram Assemble(const std::vector<std::string>& lines, const std::string& path, bool newer,
                    std::vector<std::string>& strings)
{
    Assembler a{path, newer, strings, {}, {}, {}};
    int number = 0;
    for (const std::string& item : lines) {
        // An item may itself hold several lines.
        for (size_t from = 0;;) {
            // Numbers run on across items, starting at 1. An item "a\nb" counts as two lines, an
            // empty item as one, and a trailing newline adds an empty line that is counted too.
            const size_t end = item.find('\n', from);
            a.AddLine(item.substr(from, end == std::string::npos ? std::string::npos : end - from), ++number);
            if (end == std::string::npos) break;
            from = end + 1;
        }
    }
    // Must come after the loop: until then branch words still have empty offsets and a missing
    // label has not been reported.
    a.Finish();
    return a.program;
}

const std::vector<std::string>& BuiltinVariableNames()
{
    return kBuiltinNames;
}

bool IsBuiltinVariableName(const std::string& name)
{
    // Built on the first call and kept, so looking up each variable name does not scan the whole
    // list.
    static const std::set<std::string> names(kBuiltinNames.begin(), kBuiltinNames.end());
    return names.count(name) != 0;
}

}  // namespace gamepack
