#pragma once
// A script table of the tests' own: scripts scr0, scr1 ... each running the
// words given for it, loaded through the script chunk's reader (a chunk
// made here) so that byte-code calls by script id find them. The table is
// emptied again when the object goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "code/vm_buffer.h"

namespace vm_test {

class ScriptTable {
public:
    // localsCount: the local slots each script's code asks for (0: none,
    // so a call makes no locals object while the collector is off).
    explicit ScriptTable(std::vector<std::vector<uint32_t>> bodies, int localsCount = 0) : m_bodies(std::move(bodies))
    {
        const size_t n = m_bodies.size();
        // count, record offsets, records {name, code 0}, names.
        std::vector<uint32_t> chunk;
        chunk.push_back(static_cast<uint32_t>(n));
        const uint32_t records = static_cast<uint32_t>(4 * (1 + n));
        const uint32_t names = records + static_cast<uint32_t>(8 * n);
        for (size_t i = 0; i < n; ++i) chunk.push_back(records + static_cast<uint32_t>(8 * i));
        for (size_t i = 0; i < n; ++i) {
            chunk.push_back(names + static_cast<uint32_t>(8 * i));
            chunk.push_back(0);
        }
        for (size_t i = 0; i < n; ++i) {
            // The record holds the first 8 bytes of the name.
            char name[24] = {};
            std::snprintf(name, sizeof name, "scr%zu", i);
            uint32_t words[2];
            std::memcpy(words, name, sizeof words);
            chunk.push_back(words[0]);
            chunk.push_back(words[1]);
        }
        m_chunk = chunk;
        auto* bytes = reinterpret_cast<unsigned char*>(m_chunk.data());
        EXPECT_TRUE(Script_Load(bytes, static_cast<unsigned>(4 * m_chunk.size()), bytes));
        for (size_t i = 0; i < n; ++i) {
            auto& words = m_bodies[i];
            m_buffers.push_back(std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(words.data()),
                                                           static_cast<int32_t>(4 * words.size()),
                                                           static_cast<uint16_t>(localsCount), 0));
            CScript* script = Script_Data(static_cast<int>(i));
            script->m_code = new CCode(-1, false);
            script->m_code->m_pVM = m_buffers.back().get();
            script->m_code->m_pName = script->m_pName;
            script->m_code->m_localsCount = localsCount;
        }
    }
    ~ScriptTable()
    {
        for (int i = 0; i < Script_Number(); ++i)
            if (CScript* s = Script_Data(i); s != nullptr && s->m_code != nullptr) s->m_code->m_pVM = nullptr;
        Script_Init();
    }
    ScriptTable(const ScriptTable&) = delete;
    ScriptTable& operator=(const ScriptTable&) = delete;

private:
    std::vector<std::vector<uint32_t>> m_bodies;
    std::vector<uint32_t> m_chunk;
    std::vector<std::unique_ptr<VMBuffer>> m_buffers;
};

}  // namespace vm_test
