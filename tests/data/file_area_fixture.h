#pragma once
// The file tests' fixture: a bundle and a save area in a temporary folder
// (game_folders.h), and the save whitelist kept as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/load_save.h"
#include "game_folders.h"
#include "value/memory_manager.h"

namespace file_test {

// Whitelist nodes added inside a test are taken off again at its end.
class WhitelistScope {
public:
    WhitelistScope() : m_head(g_pSaveWhitelist) {}
    ~WhitelistScope()
    {
        while (g_pSaveWhitelist != m_head) {
            QXWhitelistFilename* node = g_pSaveWhitelist;
            g_pSaveWhitelist = node->m_next;
            MemoryManager::Free(node->m_name);
            MemoryManager::Free(node);
        }
    }
    WhitelistScope(const WhitelistScope&) = delete;
    WhitelistScope& operator=(const WhitelistScope&) = delete;

private:
    QXWhitelistFilename* m_head;
};

class FileArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders = std::make_unique<GameFolders>("file_area");
        m_bundle = m_folders->Bundle();
        m_save = m_folders->Save();
    }
    void TearDown() override { m_folders.reset(); }

    static void Put(const fs::path& path, const std::string& bytes) { WriteBytes(path, bytes); }
    static std::string Get(const fs::path& path) { return ReadBytes(path); }
    // The temporary folder, and a path in it outside both the bundle and
    // the save area.
    const fs::path& Folder() const { return m_folders->Folder(); }
    fs::path Outside() const { return Folder() / "outside"; }

    std::unique_ptr<GameFolders> m_folders;
    fs::path m_bundle;
    fs::path m_save;  // with the trailing "/"
};

}  // namespace file_test
