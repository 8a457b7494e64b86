#pragma once
// Five of Ashen Drift's scripts written as byte code (the tile probe, the
// triangle-in-box test, the damage a strike applies, the state machine's
// dispatch and the player's run acceleration), and the game's description
// packed again with them added, to be started as a byte-code game beside
// the native functions. Shared by the tests that hold the byte code to the
// native results and the benchmark that times the two.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ashen/ids.h"
#include "gamepack.h"
#include "handover.h"

namespace ashen_bytecode {

using namespace ashen;

// The byte code. Each script reads its arguments into locals and goes
// through the same built-ins, arithmetic and variables as its native form.

struct ByteCodeScript {
    const char* name;  // the script's name; its code entry is "bc_Script_" + name
    int arguments;
    const char* source;
};

inline const ByteCodeScript kScripts[] = {
    // tile_collide_at_points(tilemap, points)
    {"bc_tile_collide_at_points", 2, R"(
        push.v arg.0
        pop.v.v local.tilemap
        push.v arg.1
        pop.v.v local.points
        push.d 0
        pop.v.d local.collided
        push.i 0
        pop.v.i local.i
    loop:
        push.v local.i
        push.v local.points
        call.i array_length_1d 1
        cmp.v.v lt
        bf done
        push.v local.i
        conv.v.i
        push.v local.points[]
        pop.v.v local.point
        ; once a point is solid the tilemap is not read again
        push.v local.collided
        conv.v.i
        push.i 0
        cmp.i.i gt
        bf probe
        push.d 1
        pop.v.d local.collided
        b next
    probe:
        push.i 1
        push.v local.point[]
        push.i 0
        push.v local.point[]
        push.v local.tilemap
        call.i tilemap_get_at_pixel 3
        pop.v.v local.cell
        push.v local.cell
        conv.v.d
        push.d 0.5
        cmp.d.d gt
        bf free
        push.d 1
        pop.v.d local.collided
        b next
    free:
        push.d 0
        pop.v.d local.collided
    next:
        push.v local.i
        push.i 1
        add.i.v
        pop.v.v local.i
        b loop
    done:
        push.v local.collided
        ret.v
    )"},

    // triangle_in_rectangle(x1, y1, x2, y2, x3, y3, left, top, right, bottom)
    {"bc_triangle_in_rectangle", 10, R"(
        push.v arg.9
        push.v arg.8
        push.v arg.7
        push.v arg.6
        push.v arg.1
        push.v arg.0
        call.i point_in_rectangle 6
        conv.v.b
        bt hit
        push.v arg.9
        push.v arg.8
        push.v arg.7
        push.v arg.6
        push.v arg.3
        push.v arg.2
        call.i point_in_rectangle 6
        conv.v.b
        bt hit
        push.v arg.9
        push.v arg.8
        push.v arg.7
        push.v arg.6
        push.v arg.5
        push.v arg.4
        call.i point_in_rectangle 6
        conv.v.b
        bt hit
        push.v arg.5
        push.v arg.4
        push.v arg.3
        push.v arg.2
        push.v arg.1
        push.v arg.0
        push.v arg.9
        push.v arg.8
        push.v arg.7
        push.v arg.6
        call.i rectangle_in_triangle 10
        conv.v.b
        bt hit
        push.d 0
        conv.d.v
        ret.v
    hit:
        push.d 1
        conv.d.v
        ret.v
    )"},

    // apply_damage_other(stats, target, sweetspot, headshot)
    {"bc_apply_damage_other", 4, R"(
        push.v arg.0
        pop.v.v local.stats
        push.v arg.1
        pop.v.v local.target
        push.v arg.2
        pop.v.v local.sweetspot
        push.v arg.3
        pop.v.v local.headshot
        ; an invincible or dead target takes nothing
        push.v local.target
        conv.v.i
        push.v [stack].invincible
        conv.v.b
        bt out
        push.v local.target
        conv.v.i
        push.v [stack].dead
        conv.v.b
        bt out
        ; nor does the player nearest to the attacker under godmode
        push.i 6                ; o_player
        conv.i.v
        push.v self.y
        push.v self.x
        call.i instance_nearest 3
        pop.v.v local.nearest
        push.v local.target
        push.v local.nearest
        cmp.v.v eq
        bf strike
        push.v global.godmode
        conv.v.i
        push.i 0
        cmp.i.i gt
        bt out
    strike:
        push.i 0
        push.v local.stats[]
        pop.v.v local.knock
        push.i 1
        push.v local.stats[]
        pop.v.v local.dmg
        push.d 0
        pop.v.d local.vitalityDamage
        push.d 0
        pop.v.d local.poiseDamage
        push.d 0
        pop.v.d local.specialGain
        push.v local.sweetspot
        conv.v.b
        bf plain
        push.i 1
        push.v local.dmg[]
        pop.v.v local.vitalityDamage
        push.i 3
        push.v local.stats[]
        push.i 2
        mul.i.v
        pop.v.v local.poiseDamage
        push.i 4
        push.v local.stats[]
        push.i 2
        mul.i.v
        pop.v.v local.specialGain
        b doubled
    plain:
        push.i 0
        push.v local.dmg[]
        pop.v.v local.vitalityDamage
        push.i 3
        push.v local.stats[]
        pop.v.v local.poiseDamage
        push.i 4
        push.v local.stats[]
        pop.v.v local.specialGain
    doubled:
        push.v local.headshot
        conv.v.b
        bf apply
        push.v local.vitalityDamage
        push.i 2
        mul.i.v
        pop.v.v local.vitalityDamage
        push.v local.poiseDamage
        push.i 2
        mul.i.v
        pop.v.v local.poiseDamage
        push.v local.specialGain
        push.i 2
        mul.i.v
        pop.v.v local.specialGain
    apply:
        push.v local.target
        conv.v.i
        push.v [stack].vitality
        push.v local.vitalityDamage
        sub.v.v
        push.v local.target
        conv.v.i
        pop.v.v [stack].vitality
        push.v local.target
        conv.v.i
        push.v [stack].poise
        push.v local.poiseDamage
        sub.v.v
        push.v local.target
        conv.v.i
        pop.v.v [stack].poise
        push.v self.special
        push.v local.specialGain
        add.v.v
        pop.v.v self.special
        push.d 1
        push.v local.target
        conv.v.i
        pop.v.d [stack].just_hit
        ; a broken poise or a headshot knocks the target into pain
        push.v local.target
        conv.v.i
        push.v [stack].poise
        conv.v.d
        push.d 0
        cmp.d.d le
        bt pain
        push.v local.headshot
        conv.v.i
        push.i 0
        cmp.i.i gt
        bf shove
    pain:
        push.i 1
        push.v local.knock[]
        push.v self.image_xscale
        push.i 0
        push.v local.knock[]
        mul.v.v
        call.i @@NewZVLArray@@ 2
        push.v local.target
        conv.v.i
        pop.v.v [stack].velocity
        push.d 3
        push.v local.target
        conv.v.i
        pop.v.d [stack].current_state
        push.d 1
        push.v local.target
        conv.v.i
        pop.v.d [stack].starting
        b score
    shove:
        push.d 0
        conv.d.v
        push.v self.image_xscale
        push.i 32
        mul.i.v
        call.i @@NewZVLArray@@ 2
        push.v local.target
        conv.v.i
        pop.v.v [stack].velocity
    score:
        ; the player's strikes score, a headshot's double
        push.v self.NPC
        conv.v.b
        bt popup
        push.i 1
        pop.v.i local.factor
        push.v local.headshot
        conv.v.i
        push.i 0
        cmp.i.i gt
        bf scored
        push.i 2
        pop.v.i local.factor
    scored:
        push.v self.score
        push.v local.vitalityDamage
        push.v local.factor
        mul.v.v
        add.v.v
        pop.v.v self.score
    popup:
        push.s "layer_instance_popups"
        conv.s.v
        call.i layer_get_id 1
        pop.v.v local.layer
        push.i 10               ; o_damage_popup
        conv.i.v
        push.v local.layer
        push.v local.target
        conv.v.i
        push.v [stack].hitbox_head_top
        push.v local.target
        conv.v.i
        push.v [stack].x
        call.i instance_create_layer 4
        pop.v.v local.popup
        push.v local.vitalityDamage
        push.v local.popup
        conv.v.i
        pop.v.v [stack].damage
        push.v local.headshot
        push.v local.popup
        conv.v.i
        pop.v.v [stack].headshot
        push.v local.sweetspot
        push.v local.popup
        conv.v.i
        pop.v.v [stack].sweetspot
    out:
        exit.i
    )"},

    // FSM_switch(): runs the script of the current state, its number
    // truncated toward zero; a state outside the seven runs nothing.
    {"bc_FSM_switch", 0, R"(
        push.v self.current_state
        conv.v.d
        pop.v.d local.state
        push.v local.state
        push.d -1
        cmp.d.v gt
        bf out
        push.v local.state
        push.d 7
        cmp.d.v lt
        bf out
        push.v local.state
        conv.v.i
        pop.v.i local.k
        push.v local.k
        push.i 0
        cmp.i.v eq
        bt movement
        push.v local.k
        push.i 1
        cmp.i.v eq
        bt attack
        push.v local.k
        push.i 2
        cmp.i.v eq
        bt dodge
        push.v local.k
        push.i 3
        cmp.i.v eq
        bt pain
        push.v local.k
        push.i 4
        cmp.i.v eq
        bt recover
        push.v local.k
        push.i 5
        cmp.i.v eq
        bt special
        push.v self.script_death
        b run
    movement:
        push.v self.script_movement
        b run
    attack:
        push.v self.script_attack
        b run
    dodge:
        push.v self.script_dodge
        b run
    pain:
        push.v self.script_pain
        b run
    recover:
        push.v self.script_recover
        b run
    special:
        push.v self.script_special
    run:
        call.i script_execute 1
        popz.v
    out:
        exit.i
    )"},

    // The player's run: velocity[0] += x_direction * horizontal_acceleration,
    // held within +-max_velocity_x.
    {"bc_drive_horizontally", 0, R"(
        push.v self.x_direction
        push.v self.horizontal_acceleration
        mul.v.v
        pop.v.v local.acceleration
        push.v self.max_velocity_x
        push.v self.max_velocity_x
        push.i -1
        mul.i.v
        push.i 0
        push.v self.velocity[]
        push.v local.acceleration
        add.v.v
        call.i clamp 3
        pop.v.v local.speed
        push.v local.speed
        push.i 0
        pop.v.v self.velocity[]
        exit.i
    )"},

    // The state scripts of the state machine's cases: one leaves a
    // four-entry stat list, the other does nothing.
    {"bc_state_marked", 0, R"(
        push.d 4
        conv.d.v
        push.d 3
        conv.d.v
        push.d 2
        conv.d.v
        push.d 1
        conv.d.v
        call.i @@NewZVLArray@@ 4
        pop.v.v self.stat_array
        exit.i
    )"},
    {"bc_state_idle", 0, R"(
        exit.i
    )"},
};

// The game variables the byte code names, at the slots the native
// functions address (kind -1 instance, -5 global).
struct Binding {
    const char* name;
    int kind;
    int slot;
};
inline const Binding kBindings[] = {
    {"godmode", -5, gv::godmode},
    {"invincible", -1, iv::invincible},
    {"dead", -1, iv::dead},
    {"vitality", -1, iv::vitality},
    {"poise", -1, iv::poise},
    {"special", -1, iv::special},
    {"just_hit", -1, iv::just_hit},
    {"velocity", -1, iv::velocity},
    {"current_state", -1, iv::current_state},
    {"starting", -1, iv::starting},
    {"NPC", -1, iv::NPC},
    {"hitbox_head_top", -1, iv::hitbox_head_top},
    {"damage", -1, iv::damage},
    {"headshot", -1, iv::headshot},
    {"sweetspot", -1, iv::sweetspot},
    {"script_movement", -1, iv::script_movement},
    {"script_attack", -1, iv::script_attack},
    {"script_dodge", -1, iv::script_dodge},
    {"script_pain", -1, iv::script_pain},
    {"script_recover", -1, iv::script_recover},
    {"script_special", -1, iv::script_special},
    {"script_death", -1, iv::script_death},
    {"stat_array", -1, iv::stat_array},
    {"x_direction", -1, iv::x_direction},
    {"horizontal_acceleration", -1, iv::horizontal_acceleration},
    {"max_velocity_x", -1, iv::max_velocity_x},
};

inline std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Puts `items` at the end of the top-level array `key` of a description
// written with one space of indent per level (as the build writes it), and
// gives the number of items that were there (objects, each starting on a
// line of its own); -1 when there is no such array.
inline int AppendToArray(std::string& json, const std::string& key, const std::string& items)
{
    const size_t open = json.find("\n \"" + key + "\": [");
    if (open == std::string::npos) return -1;
    const size_t close = json.find("\n ]", open);
    if (close == std::string::npos) return -1;
    int count = 0;
    for (size_t at = json.find("\n  {", open); at < close; at = json.find("\n  {", at + 1)) ++count;
    json.insert(close, ",\n" + items);
    return count;
}

// Ashen Drift's description as the build joined it, with the byte-code
// scripts added behind its code entries and scripts, the variables they
// name bound to the game's slots, and no room creation code (the rooms'
// creation code is native, and this game is started without the native
// function table).
inline bool ByteCodeDescription(const std::string& gameFile, std::string& json, std::string& error)
{
    const std::filesystem::path joined = std::filesystem::path(gameFile).parent_path() / "game.json";
    std::ifstream in(joined);
    if (!in) {
        error = "cannot read " + joined.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    json = text.str();

    std::string code;
    for (size_t i = 0; i < std::size(kScripts); ++i) {
        const ByteCodeScript& s = kScripts[i];
        const std::string entry = std::string("bc_Script_") + s.name;
        const std::string source = s.source;
        if (i > 0) code += ",\n";
        code += "{\"name\": " + JsonText(entry) + ", \"arguments\": " + std::to_string(s.arguments) +
                ", \"asm\": " + JsonText(source) + "}";
    }
    // The byte-code entries come after the game's own code entries.
    const int firstCode = AppendToArray(json, "code", code);
    std::string scripts;
    for (size_t i = 0; i < std::size(kScripts); ++i) {
        if (i > 0) scripts += ",\n";
        scripts += "{\"name\": " + JsonText(kScripts[i].name) + ", \"code\": " +
                   std::to_string(firstCode + static_cast<int>(i)) + "}";
    }
    std::string variables = "\"variables\": [";
    for (size_t i = 0; i < std::size(kBindings); ++i) {
        if (i > 0) variables += ", ";
        variables += "{\"name\": " + JsonText(kBindings[i].name) + ", \"kind\": " + std::to_string(kBindings[i].kind) +
                     ", \"slot\": " + std::to_string(kBindings[i].slot) + "}";
    }
    const int slots = kGlobalVariables + kInstanceVariables;
    variables += "],\n \"variable_counts\": {\"globals\": " + std::to_string(slots) +
                 ", \"instances\": " + std::to_string(slots) + "},\n";

    if (firstCode < 0 || AppendToArray(json, "scripts", scripts) < 0 || json.empty() || json[0] != '{') {
        error = joined.string() + " is not laid out as the build writes it";
        return false;
    }
    json.insert(1, "\n " + variables);
    json = std::regex_replace(json, std::regex("\"creation_code\": [0-9]+"), "\"creation_code\": -1");
    return true;
}

// The game's hand-over without its function table: the runner then runs
// the code entries' byte code, while the variable and built-in records the
// native functions use are bound as in the compiled game.
inline void ByteCodeInitLLVM(SLLVMVars* vars)
{
    InitLLVM(vars);
    vars->pCode = nullptr;
    vars->nCode = 0;
}

// The packed game data of ByteCodeDescription, for the runner to start.
inline bool ByteCodeGame(const std::string& gameFile, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string json;
    return ByteCodeDescription(gameFile, json, error) &&
           gamepack::PackJson(json, std::filesystem::path(gameFile).parent_path().string(), bytes, error);
}

}  // namespace ashen_bytecode
