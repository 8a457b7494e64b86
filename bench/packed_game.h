#pragma once
// A game in the packer's readable form started in-process for a benchmark.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "code/vm.h"
#include "gamepack.h"
#include "in_process_runner.h"
#include "room/room.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"

// A game in the packer's readable form, packed into a temporary file and
// started by the runner in this process (no window, no compiled game); the
// file goes with the object. With quiet, the consoles say nothing meanwhile.
// needSelf: a room without an instance to run code for is an error.
class PackedGame {
public:
    PackedGame(const std::string& json, const std::string& fileStem, bool quiet, bool needSelf = true)
        : m_quiet(quiet)
    {
        if (m_quiet) {
            m_dbg = dbg_csol;
            m_rel = rel_csol;
            m_init = init_csol;
            dbg_csol = &g_dummyConsole;
            rel_csol = &g_dummyConsole;
            init_csol = &g_dummyConsole;
        }
        std::vector<uint8_t> bytes;
        const std::string dir = std::filesystem::temp_directory_path().string();
        if (!gamepack::PackJson(json, dir, bytes, m_error)) return;
        m_path = dir + "/" + fileStem + "_" + std::to_string(::getpid()) + ".ios";
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_runner = std::make_unique<InProcessRunner>(m_path, nullptr);
        if (!m_runner->Started()) {
            m_error = "the runner could not start the packed game";
            return;
        }
        m_self = Run_Room != nullptr ? Run_Room->m_Active.m_pFirst : nullptr;
        if (needSelf && m_self == nullptr) m_error = "the room has no instance to run the code for";
    }
    ~PackedGame()
    {
        m_runner.reset();
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
        if (m_quiet) {
            dbg_csol = m_dbg;
            rel_csol = m_rel;
            init_csol = m_init;
        }
    }
    PackedGame(const PackedGame&) = delete;
    PackedGame& operator=(const PackedGame&) = delete;

    // Empty once the game is packed and started.
    const std::string& Error() const { return m_error; }

    // The code object of the script with that name, or null.
    static CCode* Script(const char* name)
    {
        CScript* script = Script_Data(Script_Find(name));
        return script != nullptr ? script->GetCode() : nullptr;
    }

    // One run of a code object for self (the room's first instance when
    // null) with up to one argument; its result as a number (NaN when it is
    // not one).
    double Run(CCode* code, CInstance* self = nullptr, const RValue* argument = nullptr) const
    {
        if (self == nullptr) self = m_self;
        RValue result = MakeUnsetValue();
        RValue args[1] = {argument != nullptr ? *argument : MakeUnsetValue()};
        VM::Exec(code, self, self, &result, nullptr, argument != nullptr ? 1 : 0, args, 0, nullptr);
        double value = std::nan("");
        if (KIND_RValue(&result) == VALUE_REAL) value = result.val;
        else if (KIND_RValue(&result) == VALUE_INT32) value = result.v32;
        else if (KIND_RValue(&result) == VALUE_INT64) value = static_cast<double>(result.v64);
        FREE_RValue(&result);
        return value;
    }

private:
    bool m_quiet;
    std::unique_ptr<InProcessRunner> m_runner;
    std::string m_path;
    std::string m_error;
    CInstance* m_self = nullptr;
    tagIConsole* m_dbg = nullptr;
    tagIConsole* m_rel = nullptr;
    tagIConsole* m_init = nullptr;
};
