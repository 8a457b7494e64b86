// Cloud files (Steam remote storage) and publishing a cloud file to the
// workshop in one call. Sharing and publishing report on the console only.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/load_save.h"
#include "shell/steam_service.h"
#include "value/console.h"
#include "value/memory_manager.h"

using steam::g_api;
using steam::g_if;

namespace {

constexpr int kAllPlatforms = -1;

bool mbWorkshopPublishInProgress = false;
bool mbWorkshopPublishFailed = false;
int mFileShareCount = 0;
std::string mpWSFilename, mpWSPreview, mpWSTitle, mpWSDesc;

void OnWorkshopPublish(const steam_flat::RemoteStoragePublishFileResult_t& result, bool ioFailure)
{
    if (ioFailure || result.m_eResult != steam_flat::kResultOK)
        dbg_csol->Output("Error publishing to workshop - error code %d\n", result.m_eResult);
    else
        dbg_csol->Output("%s", "workshop publish success\n");
    mbWorkshopPublishInProgress = false;
}

void OnFileShareWorkshop(const steam_flat::RemoteStorageFileShareResult_t& result, bool ioFailure)
{
    if (ioFailure) {
        dbg_csol->Output("%s", "File share failed: IO Failure\n");
        mbWorkshopPublishFailed = true;
    } else if (result.m_eResult != steam_flat::kResultOK) {
        dbg_csol->Output("File share failed with error: %d\n", result.m_eResult);
        mbWorkshopPublishFailed = true;
    } else {
        dbg_csol->Output("%s", "File share success\n");
    }
    if (mFileShareCount-- > 1) return;
    if (mbWorkshopPublishFailed) {
        mbWorkshopPublishInProgress = false;
        return;
    }
    const steam_flat::SteamAPICall_t call = g_api.ISteamRemoteStorage_PublishWorkshopFile(
        g_if.remoteStorage, mpWSFilename.c_str(), mpWSPreview.c_str(), steam::AppId(), mpWSTitle.c_str(),
        mpWSDesc.c_str(), 0, nullptr, 0);
    // A publish that was not started ends here rather than blocking every
    // later one.
    if (call == 0) {
        dbg_csol->Output("Error publishing to workshop - error code %d\n", 0);
        mbWorkshopPublishInProgress = false;
        return;
    }
    steam::BindCallResult<steam_flat::RemoteStoragePublishFileResult_t>(call, OnWorkshopPublish);
}

bool ShareForWorkshop(const std::string& name)
{
    const steam_flat::SteamAPICall_t call = g_api.ISteamRemoteStorage_FileShare(g_if.remoteStorage, name.c_str());
    if (call == 0) return false;
    steam::BindCallResult<steam_flat::RemoteStorageFileShareResult_t>(call, OnFileShareWorkshop);
    return true;
}

bool Have() { return g_if.remoteStorage != nullptr; }

double WriteBytes(const char* name, const void* data, int length)
{
    g_api.ISteamRemoteStorage_FileForget(g_if.remoteStorage, name);
    if (!g_api.ISteamRemoteStorage_FileWrite(g_if.remoteStorage, name, data, length)) return 0;
    g_api.ISteamRemoteStorage_SetSyncPlatforms(g_if.remoteStorage, name, kAllPlatforms);
    return 1;
}

}  // namespace

void Steam_RemoteStorage_Init()
{
    mbWorkshopPublishInProgress = false;
    mbWorkshopPublishFailed = false;
    mFileShareCount = 0;
}

void Steam_RemoteStorage_Shutdown()
{
    mpWSFilename.clear();
    mpWSPreview.clear();
    mpWSTitle.clear();
    mpWSDesc.clear();
    mbWorkshopPublishInProgress = false;
}

double Steam_RemoteStorage_IsCloudEnabledForApp()
{
    return Have() && g_api.ISteamRemoteStorage_IsCloudEnabledForApp(g_if.remoteStorage) ? 1 : 0;
}

double Steam_RemoteStorage_IsCloudEnabledForAccount()
{
    return Have() && g_api.ISteamRemoteStorage_IsCloudEnabledForAccount(g_if.remoteStorage) ? 1 : 0;
}

double Steam_RemoteStorage_GetQuotaTotal()
{
    uint64_t total = 0, available = 0;
    if (Have()) g_api.ISteamRemoteStorage_GetQuota(g_if.remoteStorage, &total, &available);
    return static_cast<double>(total);
}

double Steam_RemoteStorage_GetQuotaFree()
{
    uint64_t total = 0, available = 0;
    if (Have()) g_api.ISteamRemoteStorage_GetQuota(g_if.remoteStorage, &total, &available);
    return static_cast<double>(available);
}

double Steam_RemoteStorage_FileWrite(const char* name, const char* text, int length)
{
    if (!Have()) return 0;
    // No byte beyond the text is read.
    const int available = static_cast<int>(std::strlen(text));
    return WriteBytes(name, text, std::clamp(length, 0, available));
}

double Steam_RemoteStorage_FileWriteFile(const char* cloudName, const char* localName)
{
    if (!Have()) return 0;
    char path[1024] = {};
    if (LoadSave::SaveFileExists(localName)) {
        LoadSave::_GetSaveFileName(path, sizeof path, localName);
    } else if (LoadSave::BundleFileExists(localName)) {
        LoadSave::_GetBundleFileName(path, sizeof path, localName);
    } else {
        dbg_csol->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    int length = 0;
    uint8_t* bytes = LoadSave::_ReadFile(path, &length);
    if (bytes == nullptr) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    const double written = WriteBytes(cloudName, bytes, length);
    MemoryManager::Free(bytes);
    return written;
}

std::string Steam_RemoteStorage_FileRead(const char* name)
{
    if (!Have()) return "";
    if (!g_api.ISteamRemoteStorage_FileExists(g_if.remoteStorage, name)) {
        dbg_csol->Output("%s", "File read failed: file does not exist\n");
        return "";
    }
    const int32_t size = g_api.ISteamRemoteStorage_GetFileSize(g_if.remoteStorage, name);
    if (size <= 0) return "";
    std::vector<char> block(static_cast<size_t>(size) + 1, 0);
    if (g_api.ISteamRemoteStorage_FileRead(g_if.remoteStorage, name, block.data(), size) != size) return "";
    return std::string(block.data());
}

double Steam_RemoteStorage_FileExists(const char* name)
{
    return Have() && g_api.ISteamRemoteStorage_FileExists(g_if.remoteStorage, name) ? 1 : 0;
}

double Steam_RemoteStorage_FilePersisted(const char* name)
{
    return Have() && g_api.ISteamRemoteStorage_FilePersisted(g_if.remoteStorage, name) ? 1 : 0;
}

double Steam_RemoteStorage_FileSize(const char* name)
{
    return Have() ? g_api.ISteamRemoteStorage_GetFileSize(g_if.remoteStorage, name) : 0;
}

double Steam_RemoteStorage_FileDelete(const char* name)
{
    return Have() && g_api.ISteamRemoteStorage_FileDelete(g_if.remoteStorage, name) ? 1 : 0;
}

double Steam_RemoteStorage_FileShare(const char* name)
{
    if (!steam::LoggedOn()) {
        dbg_csol->Output("%s", "File share failed: must be logged on\n");
        return 0;
    }
    if (!Have() || !g_api.ISteamRemoteStorage_FileExists(g_if.remoteStorage, name)) {
        dbg_csol->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    dbg_csol->Output("Uploading %s to cloud...\n", name);
    steam::BindCallResult<steam_flat::RemoteStorageFileShareResult_t>(
        g_api.ISteamRemoteStorage_FileShare(g_if.remoteStorage, name),
        [](const steam_flat::RemoteStorageFileShareResult_t& result, bool ioFailure) {
            if (ioFailure)
                dbg_csol->Output("%s", "File share failed : IO Failure\n");
            else if (result.m_eResult == steam_flat::kResultOK)
                dbg_csol->Output("%s", "File share success\n");
            else
                dbg_csol->Output("File share failed with error: %d\n", result.m_eResult);
        });
    return 1;
}

double Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                               const char* description)
{
    if (mbWorkshopPublishInProgress) {
        dbg_csol->Output("%s", "Workshop publish already in progress...\n");
        return 0;
    }
    if (!Have()) return 0;
    if (!g_api.ISteamRemoteStorage_FileExists(g_if.remoteStorage, file)) {
        dbg_csol->Output("Write file \"%s\" to remote storage first\n", file);
        return 0;
    }
    const bool withPreview = preview != nullptr && preview[0] != '\0';
    if (withPreview && !g_api.ISteamRemoteStorage_FileExists(g_if.remoteStorage, preview)) {
        dbg_csol->Output("Write file \"%s\" to remote storage first\n", preview);
        return 0;
    }
    if (!steam::LoggedOn()) {
        dbg_csol->Output("%s", "Workshop publish error - user must be logged on\n");
        return 0;
    }
    dbg_csol->Output("%s", "workshop publish - uploading to cloud...\n");
    mbWorkshopPublishFailed = false;
    mFileShareCount = 0;
    // A share that was not started counts as failed, so the publish never
    // waits for a result that cannot come.
    mFileShareCount = withPreview ? 2 : 1;
    mbWorkshopPublishInProgress = true;
    mpWSFilename = file;
    mpWSPreview = withPreview ? preview : "";
    mpWSTitle = title;
    mpWSDesc = description;
    int started = 0;
    if (ShareForWorkshop(mpWSFilename)) ++started;
    if (withPreview && ShareForWorkshop(mpWSPreview)) ++started;
    if (started < mFileShareCount) {
        dbg_csol->Output("%s", "File share failed: not started\n");
        mbWorkshopPublishFailed = true;
        mFileShareCount = started;
        if (started == 0) mbWorkshopPublishInProgress = false;
    }
    return 1;
}
