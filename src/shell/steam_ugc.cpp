// Workshop items: creating and updating the game's own items, subscribing,
// listing, install and download information, details, queries and UGC file
// downloads into the save area. Installed items' folders become readable to
// the file built-ins (never writable).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/ds_services.h"
#include "data/load_save.h"
#include "data/save_area.h"
#include "net/async_queue.h"
#include "platform/files.h"
#include "shell/steam_service.h"
#include "value/console.h"
#include "value/memory_manager.h"

using steam::g_api;
using steam::g_if;

namespace {

constexpr int kSteamEvent = 69;
constexpr uint32_t kStateLegacy = 2;
constexpr uint32_t kStateInstalled = 4;
constexpr uint32_t kStateNeedsUpdate = 8;
constexpr uint32_t kStateDownloading = 16;
constexpr uint32_t kStateDownloadPending = 32;

const char* const kUpdateStatusNames[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                          "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};

bool s_ugcHolder = false;

bool Have() { return g_if.ugc != nullptr; }

// A game-given name that must stay inside the game's folders: no absolute
// path and no ".." part.
bool SafeName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
    const std::string text(name);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Makes the item's folder readable by the file built-ins (a legacy item is
// one file: its folder is used).
void AddWorkshopItemToWhitelist(uint64_t itemId)
{
    const uint32_t state = g_api.ISteamUGC_GetItemState(g_if.ugc, itemId);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    if (!g_api.ISteamUGC_GetItemInstallInfo(g_if.ugc, itemId, &size, folder, sizeof folder, &stamp)) return;
    folder[sizeof folder - 1] = '\0';
    std::string path = folder;
    if ((state & kStateLegacy) != 0) {
        char* dir = ExtractFilePath(folder);
        path = dir != nullptr ? dir : "";
        MemoryManager::Free(dir);
    }
    if (path.empty() || IsDirectoryInWhitelist(g_pLoadWhitelist, path.c_str())) return;
    dbg_csol->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
    AddToWhiteList(&g_pLoadWhitelist, path.c_str(), true);
}

// A text field of a fixed-size structure: never read past its end.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

void AddUGCDetailsToMap(int map, const steam_flat::SteamUGCDetails_t& d)
{
    dsMapAddInt64(map, "published_file_id", static_cast<long long>(d.m_nPublishedFileId));
    dsMapAddDouble(map, "result", d.m_eResult);
    dsMapAddDouble(map, "file_type", d.m_eFileType);
    dsMapAddDouble(map, "creator_app_id", d.m_nCreatorAppID);
    dsMapAddDouble(map, "consumer_app_id", d.m_nConsumerAppID);
    dsMapAddString(map, "title", Field(d.m_rgchTitle, sizeof d.m_rgchTitle).c_str());
    dsMapAddString(map, "description", Field(d.m_rgchDescription, sizeof d.m_rgchDescription).c_str());
    dsMapAddInt64(map, "steam_id_owner", static_cast<long long>(d.m_ulSteamIDOwner));
    dsMapAddDouble(map, "time_created", d.m_rtimeCreated);
    dsMapAddDouble(map, "time_updated", d.m_rtimeUpdated);
    dsMapAddDouble(map, "time_added_to_user_list", d.m_rtimeAddedToUserList);
    dsMapAddDouble(map, "visibility", d.m_eVisibility);
    dsMapAddDouble(map, "banned", d.m_bBanned ? 1 : 0);
    dsMapAddDouble(map, "accepted_for_use", d.m_bAcceptedForUse ? 1 : 0);
    dsMapAddDouble(map, "tags_truncated", d.m_bTagsTruncated ? 1 : 0);
    dsMapAddString(map, "tags", Field(d.m_rgchTags, sizeof d.m_rgchTags).c_str());
    dsMapAddInt64(map, "handle_file", static_cast<long long>(d.m_hFile));
    dsMapAddInt64(map, "handle_preview_file", static_cast<long long>(d.m_hPreviewFile));
    dsMapAddString(map, "filename", Field(d.m_pchFileName, sizeof d.m_pchFileName).c_str());
    dsMapAddDouble(map, "file_size", d.m_nFileSize);
    dsMapAddDouble(map, "preview_file_size", d.m_nPreviewFileSize);
    dsMapAddString(map, "url", Field(d.m_rgchURL, sizeof d.m_rgchURL).c_str());
    dsMapAddDouble(map, "votes_up", d.m_unVotesUp);
    dsMapAddDouble(map, "votes_down", d.m_unVotesDown);
    dsMapAddDouble(map, "score", d.m_flScore);
    dsMapAddDouble(map, "num_children", d.m_unNumChildren);
    dsMapAddDouble(map, "account_id_owner", static_cast<uint32_t>(d.m_ulSteamIDOwner & 0xFFFFFFFFu));
}

// The result map's start: "id" and "event_type".
int ResultMap(int id, const char* eventType)
{
    return CreateDsMap(2, "id", static_cast<double>(id), nullptr, "event_type", 0.0, eventType);
}

// Starts one asynchronous request: its id, and the handler bound to the call.
template <typename T, typename Fn>
double Request(steam_flat::SteamAPICall_t call, Fn onResult)
{
    const int id = g_HTTP_ID++;
    steam::BindCallResult<T>(call, [id, onResult](const T& result, bool ioFailure) {
        onResult(id, result, ioFailure);
    });
    return id;
}

int ResultCode(int code, bool ioFailure) { return ioFailure ? 0 : code; }

}  // namespace

void Steam_UGC_Init()
{
    s_ugcHolder = true;
    steam::RegisterNotification<steam_flat::RemoteStoragePublishedFileSubscribed_t>(
        [](const steam_flat::RemoteStoragePublishedFileSubscribed_t& n) {
            if (n.m_nAppID != steam::AppId()) return;
            dbg_csol->Output("Steam UGC - an item was subscribed (%ld)\n", static_cast<long>(n.m_nPublishedFileId));
            const int map = CreateDsMap(1, "event_type", 0.0, "ugc_item_subscribed");
            dsMapAddInt64(map, "published_file_id", static_cast<long long>(n.m_nPublishedFileId));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
    steam::RegisterNotification<steam_flat::RemoteStoragePublishedFileUnsubscribed_t>(
        [](const steam_flat::RemoteStoragePublishedFileUnsubscribed_t& n) {
            if (n.m_nAppID != steam::AppId()) return;
            dbg_csol->Output("Steam UGC - an item was unsubscribed (%ld)\n", static_cast<long>(n.m_nPublishedFileId));
            const int map = CreateDsMap(1, "event_type", 0.0, "ugc_item_unsubscribed");
            dsMapAddInt64(map, "published_file_id", static_cast<long long>(n.m_nPublishedFileId));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
    steam::RegisterNotification<steam_flat::ItemInstalled_t>([](const steam_flat::ItemInstalled_t& n) {
        if (n.m_unAppID != steam::AppId()) return;
        dbg_csol->Output("SteamUGC - an item was installed (%x)\n", static_cast<unsigned>(n.m_nPublishedFileId));
        if (Have()) AddWorkshopItemToWhitelist(n.m_nPublishedFileId);
        const int map = CreateDsMap(1, "event_type", 0.0, "ugc_item_installed");
        dsMapAddInt64(map, "published_file_id", static_cast<long long>(n.m_nPublishedFileId));
        CreateAsynEventWithDSMap(map, kSteamEvent);
    });
    if (steam::LoggedOn())
        dbg_csol->Output("Logged in steam user id %ld\n", static_cast<long>(steam::UserSteamId()));
    if (!Have()) {
        dbg_csol->Output("%s", "SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = g_api.ISteamUGC_GetNumSubscribedItems(g_if.ugc);
    dbg_csol->Output("Found %d subscribed items\n", static_cast<int>(count));
    if (count == 0) return;
    std::vector<steam_flat::PublishedFileId_t> items(count);
    const uint32_t got = g_api.ISteamUGC_GetSubscribedItems(g_if.ugc, items.data(), count);
    for (uint32_t i = 0; i < got && i < count; ++i) AddWorkshopItemToWhitelist(items[i]);
}

void Steam_UGC_Shutdown()
{
    steam::UnregisterNotification(steam_flat::RemoteStoragePublishedFileSubscribed_t::kId);
    steam::UnregisterNotification(steam_flat::RemoteStoragePublishedFileUnsubscribed_t::kId);
    steam::UnregisterNotification(steam_flat::ItemInstalled_t::kId);
    s_ugcHolder = false;
}

double Steam_Ugc_CreateItem(int consumerAppId, int fileType)
{
    if (!Have()) return -1;
    return Request<steam_flat::CreateItemResult_t>(
        g_api.ISteamUGC_CreateItem(g_if.ugc, static_cast<steam_flat::AppId_t>(consumerAppId), fileType),
        [](int id, const steam_flat::CreateItemResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_create_item");
            dsMapAddDouble(map, "result", ResultCode(r.m_eResult, io));
            dsMapAddDouble(map, "legal_agreement_required", r.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1 : 0);
            dsMapAddInt64(map, "published_file_id", static_cast<long long>(r.m_nPublishedFileId));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

uint64_t Steam_Ugc_StartItemUpdate(int consumerAppId, uint64_t itemId)
{
    if (!Have()) return 0;
    return g_api.ISteamUGC_StartItemUpdate(g_if.ugc, static_cast<steam_flat::AppId_t>(consumerAppId), itemId);
}

double Steam_Ugc_SetItemTitle(uint64_t handle, const char* title)
{
    return Have() && g_api.ISteamUGC_SetItemTitle(g_if.ugc, handle, title) ? 1 : 0;
}

double Steam_Ugc_SetItemDesc(uint64_t handle, const char* description)
{
    return Have() && g_api.ISteamUGC_SetItemDescription(g_if.ugc, handle, description) ? 1 : 0;
}

double Steam_Ugc_SetItemVis(uint64_t handle, int visibility)
{
    return Have() && g_api.ISteamUGC_SetItemVisibility(g_if.ugc, handle, visibility) ? 1 : 0;
}

double Steam_Ugc_SetItemTags(uint64_t handle, const std::vector<std::string>& tags)
{
    if (!Have() || tags.empty()) return 0;
    std::vector<const char*> texts;
    for (const std::string& t : tags) texts.push_back(t.c_str());
    const steam_flat::SteamParamStringArray_t list{texts.data(), static_cast<int32_t>(texts.size())};
    return g_api.ISteamUGC_SetItemTags(g_if.ugc, handle, &list) ? 1 : 0;
}

double Steam_Ugc_SetItemContent(uint64_t handle, const char* folder)
{
    if (!Have()) return 0;
    char path[1024] = {};
    if (SafeName(folder)) {
        LoadSave::_GetSaveFileName(path, sizeof path, folder);
        if (platform::KindOf(path) != platform::PathKind::Folder)
            LoadSave::_GetBundleFileName(path, sizeof path, folder);
    }
    if (path[0] == '\0' || platform::KindOf(path) != platform::PathKind::Folder) {
        dbg_csol->Output("ERROR:failed to find content directory %s\n", folder);
        return 0;
    }
    dbg_csol->Output("Found content directory: %s\n", path);
    const bool ok = g_api.ISteamUGC_SetItemContent(g_if.ugc, handle, path);
    dbg_csol->Output("SetItemContent result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

double Steam_Ugc_SetItemPreview(uint64_t handle, const char* file)
{
    if (!Have()) return 0;
    char path[1024] = {};
    if (SafeName(file)) {
        if (LoadSave::SaveFileExists(file))
            LoadSave::_GetSaveFileName(path, sizeof path, file);
        else if (LoadSave::BundleFileExists(file))
            LoadSave::_GetBundleFileName(path, sizeof path, file);
    }
    if (path[0] == '\0') {
        dbg_csol->Output("ERROR:failed to find preview file %s\n", file);
        return 0;
    }
    dbg_csol->Output("found preview file: %s\n", path);
    const bool ok = g_api.ISteamUGC_SetItemPreview(g_if.ugc, handle, path);
    dbg_csol->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

double Steam_Ugc_SubmitItemUpdate(uint64_t handle, const char* note)
{
    if (!Have()) return -1;
    return Request<steam_flat::SubmitItemUpdateResult_t>(
        g_api.ISteamUGC_SubmitItemUpdate(g_if.ugc, handle, note),
        [](int id, const steam_flat::SubmitItemUpdateResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_update_item");
            dsMapAddDouble(map, "result", ResultCode(r.m_eResult, io));
            dsMapAddDouble(map, "legal_agreement_required", r.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1 : 0);
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

double Steam_Ugc_GetItemUpdateProgress(uint64_t handle, int mapId)
{
    if (!Have()) return 0;
    uint64_t processed = 0, total = 0;
    const int status = g_api.ISteamUGC_GetItemUpdateProgress(g_if.ugc, handle, &processed, &total);
    if (mapId >= 0) {
        dsMapClear(mapId);
        dsMapAddDouble(mapId, "status_code", status);
        dsMapAddString(mapId, "status_string", status >= 0 && status <= 5 ? kUpdateStatusNames[status] : "unknown");
        dsMapAddDouble(mapId, "bytes_processed", static_cast<double>(processed));
        dsMapAddDouble(mapId, "bytes_total", static_cast<double>(total));
    }
    return 1;
}

double Steam_Ugc_SubscribeItem(uint64_t itemId)
{
    if (!Have()) return -1;
    return Request<steam_flat::RemoteStorageSubscribePublishedFileResult_t>(
        g_api.ISteamUGC_SubscribeItem(g_if.ugc, itemId),
        [](int id, const steam_flat::RemoteStorageSubscribePublishedFileResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_subscribe_item");
            dsMapAddDouble(map, "result", ResultCode(r.m_eResult, io));
            dsMapAddInt64(map, "published_file_id", static_cast<long long>(r.m_nPublishedFileId));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

double Steam_Ugc_UnsubscribeItem(uint64_t itemId)
{
    if (!Have()) return -1;
    return Request<steam_flat::RemoteStorageUnsubscribePublishedFileResult_t>(
        g_api.ISteamUGC_UnsubscribeItem(g_if.ugc, itemId),
        [](int id, const steam_flat::RemoteStorageUnsubscribePublishedFileResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_unsubscribe_item");
            dsMapAddDouble(map, "result", ResultCode(r.m_eResult, io));
            dsMapAddInt64(map, "published_file_id", static_cast<long long>(r.m_nPublishedFileId));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

double Steam_Ugc_NumSubscribedItems() { return Have() ? g_api.ISteamUGC_GetNumSubscribedItems(g_if.ugc) : 0; }

double Steam_Ugc_GetSubscribedItems(int listId)
{
    if (!Have()) return 0;
    const uint32_t count = g_api.ISteamUGC_GetNumSubscribedItems(g_if.ugc);
    if (listId < 0) return 0;
    dsListClear(listId);
    if (count == 0) return 0;
    std::vector<steam_flat::PublishedFileId_t> items(count);
    const uint32_t got = std::min(count, g_api.ISteamUGC_GetSubscribedItems(g_if.ugc, items.data(), count));
    for (uint32_t i = 0; i < got; ++i) dsListAddInt64(listId, static_cast<long long>(items[i]));
    return got;
}

double Steam_Ugc_GetItemInstallInfo(uint64_t itemId, int mapId)
{
    if (!Have()) return 0;
    const uint32_t state = g_api.ISteamUGC_GetItemState(g_if.ugc, itemId);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool installed = g_api.ISteamUGC_GetItemInstallInfo(g_if.ugc, itemId, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    if (mapId >= 0) {
        dsMapClear(mapId);
        if (installed) {
            dsMapAddDouble(mapId, "size_on_disk", static_cast<double>(size));
            dsMapAddDouble(mapId, "legacy_item", (state & kStateLegacy) != 0 ? 1 : 0);
            dsMapAddString(mapId, "folder", folder);
        }
    }
    if (installed) AddWorkshopItemToWhitelist(itemId);
    return installed ? 1 : 0;
}

double Steam_Ugc_GetItemUpdateInfo(uint64_t itemId, int mapId)
{
    if (!Have()) return 0;
    uint64_t downloaded = 0, total = 0;
    const bool known = g_api.ISteamUGC_GetItemDownloadInfo(g_if.ugc, itemId, &downloaded, &total);
    const uint32_t state = g_api.ISteamUGC_GetItemState(g_if.ugc, itemId);
    if (mapId >= 0) {
        dsMapClear(mapId);
        if (known) {
            auto bit = [state](uint32_t b) { return (state & b) != 0 ? 1.0 : 0.0; };
            dsMapAddDouble(mapId, "needs_update", bit(kStateNeedsUpdate));
            dsMapAddDouble(mapId, "is_downloading", bit(kStateDownloading));
            dsMapAddDouble(mapId, "bytes_downloaded", static_cast<double>(downloaded));
            dsMapAddDouble(mapId, "bytes_total", static_cast<double>(total));
            dsMapAddDouble(mapId, "is_legacy", bit(kStateLegacy));
            dsMapAddDouble(mapId, "is_download_pending", bit(kStateDownloadPending));
            dsMapAddDouble(mapId, "is_installed", bit(kStateInstalled));
        }
    }
    return known ? 1 : 0;
}

double Steam_Ugc_RequestItemDetails(uint64_t itemId, int maxAge)
{
    if (!Have()) return -1;
    return Request<steam_flat::SteamUGCRequestUGCDetailsResult_t>(
        g_api.ISteamUGC_RequestUGCDetails(g_if.ugc, itemId, static_cast<uint32_t>(maxAge)),
        [](int id, const steam_flat::SteamUGCRequestUGCDetailsResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_item_details");
            const int result = ResultCode(r.m_details.m_eResult, io);
            dsMapAddDouble(map, "result", result);
            dsMapAddDouble(map, "cached_data", r.m_bCachedData ? 1 : 0);
            if (result == steam_flat::kResultOK) AddUGCDetailsToMap(map, r.m_details);
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

uint64_t Steam_Ugc_CreateQueryUser(int listType, int matchType, int sortOrder, int page)
{
    const uint32_t account = static_cast<uint32_t>(steam::UserSteamId() & 0xFFFFFFFFu);
    return Steam_Ugc_CreateQueryUserEx(listType, matchType, sortOrder, page, static_cast<int>(account), 0,
                                       static_cast<int>(steam::AppId()));
}

uint64_t Steam_Ugc_CreateQueryUserEx(int listType, int matchType, int sortOrder, int page, int accountId,
                                     int creatorAppId, int consumerAppId)
{
    if (!Have()) return 0;
    return g_api.ISteamUGC_CreateQueryUserUGCRequest(g_if.ugc, static_cast<uint32_t>(accountId), listType, matchType,
                                                     sortOrder, static_cast<uint32_t>(creatorAppId),
                                                     static_cast<uint32_t>(consumerAppId), static_cast<uint32_t>(page));
}

uint64_t Steam_Ugc_CreateQueryAll(int queryType, int matchType, int page)
{
    return Steam_Ugc_CreateQueryAllEx(queryType, matchType, page, 0, static_cast<int>(steam::AppId()));
}

uint64_t Steam_Ugc_CreateQueryAllEx(int queryType, int matchType, int page, int creatorAppId, int consumerAppId)
{
    if (!Have()) return 0;
    return g_api.ISteamUGC_CreateQueryAllUGCRequestPage(g_if.ugc, queryType, matchType,
                                                        static_cast<uint32_t>(creatorAppId),
                                                        static_cast<uint32_t>(consumerAppId), static_cast<uint32_t>(page));
}

double Steam_Ugc_QuerySetCloudFileFilter(uint64_t query, const char* name)
{
    return Have() && g_api.ISteamUGC_SetCloudFileNameFilter(g_if.ugc, query, name) ? 1 : 0;
}
double Steam_Ugc_QuerySetMatchAnyTag(uint64_t query, bool any)
{
    return Have() && g_api.ISteamUGC_SetMatchAnyTag(g_if.ugc, query, any) ? 1 : 0;
}
double Steam_Ugc_QuerySetSearchText(uint64_t query, const char* text)
{
    return Have() && g_api.ISteamUGC_SetSearchText(g_if.ugc, query, text) ? 1 : 0;
}
double Steam_Ugc_QuerySetRankedByTrendDays(uint64_t query, int days)
{
    return Have() && g_api.ISteamUGC_SetRankedByTrendDays(g_if.ugc, query, static_cast<uint32_t>(days)) ? 1 : 0;
}
double Steam_Ugc_QueryAddRequiredTag(uint64_t query, const char* tag)
{
    return Have() && g_api.ISteamUGC_AddRequiredTag(g_if.ugc, query, tag) ? 1 : 0;
}
double Steam_Ugc_QueryAddExcludedTag(uint64_t query, const char* tag)
{
    return Have() && g_api.ISteamUGC_AddExcludedTag(g_if.ugc, query, tag) ? 1 : 0;
}
double Steam_Ugc_QuerySetReturnLongDesc(uint64_t query, bool on)
{
    return Have() && g_api.ISteamUGC_SetReturnLongDescription(g_if.ugc, query, on) ? 1 : 0;
}
double Steam_Ugc_QuerySetReturnTotalOnly(uint64_t query, bool on)
{
    return Have() && g_api.ISteamUGC_SetReturnTotalOnly(g_if.ugc, query, on) ? 1 : 0;
}
double Steam_Ugc_QuerySetAllowCachedResponse(uint64_t query, int maxAge)
{
    return Have() && g_api.ISteamUGC_SetAllowCachedResponse(g_if.ugc, query, static_cast<uint32_t>(maxAge)) ? 1 : 0;
}

double Steam_Ugc_SendQuery(uint64_t query)
{
    if (!Have()) return -1;
    return Request<steam_flat::SteamUGCQueryCompleted_t>(
        g_api.ISteamUGC_SendQueryUGCRequest(g_if.ugc, query),
        [query](int id, const steam_flat::SteamUGCQueryCompleted_t& r, bool io) {
            const int map = ResultMap(id, "ugc_query");
            const int result = ResultCode(r.m_eResult, io);
            const uint32_t returned = io ? 0 : r.m_unNumResultsReturned;
            dsMapAddDouble(map, "result", result);
            dsMapAddDouble(map, "num_results", returned);
            dsMapAddDouble(map, "total_matching", io ? 0 : r.m_unTotalMatchingResults);
            dsMapAddInt64(map, "ugc_query_handle", static_cast<long long>(query));
            dsMapAddDouble(map, "cached_data", !io && r.m_bCachedData ? 1 : 0);
            if (result == steam_flat::kResultOK && returned > 0) {
                const int list = dsListCreate();
                dsMapAddList(map, "results_list", list);
                for (uint32_t i = 0; i < returned; ++i) {
                    steam_flat::SteamUGCDetails_t details{};
                    if (!g_api.ISteamUGC_GetQueryUGCResult(g_if.ugc, query, i, &details)) continue;
                    const int item = dsMapCreate();
                    AddUGCDetailsToMap(item, details);
                    dsListAddMap(list, item);
                }
            }
            g_api.ISteamUGC_ReleaseQueryUGCRequest(g_if.ugc, query);
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}

double Steam_Ugc_Download(uint64_t fileHandle, const char* destination)
{
    if (g_if.remoteStorage == nullptr) return -1;
    const char* prefix = GetSavePrePend();
    if (!SafeName(destination) || prefix == nullptr || prefix[0] == '\0') {
        dbg_csol->Output("steam_ugc_download: refused destination \"%s\": it must be a name inside the save area\n",
                         destination != nullptr ? destination : "");
        return -1;
    }
    const std::string path = std::string(prefix) + destination;
    if (path.size() >= 2048) return -1;
    EnsureDirectoryIsCreated(path.c_str());
    const std::string dest = std::string(destination).substr(0, 1023);
    return Request<steam_flat::RemoteStorageDownloadUGCResult_t>(
        g_api.ISteamRemoteStorage_UGCDownloadToLocation(g_if.remoteStorage, fileHandle, path.c_str(), 0),
        [dest](int id, const steam_flat::RemoteStorageDownloadUGCResult_t& r, bool io) {
            const int map = ResultMap(id, "ugc_download");
            dsMapAddDouble(map, "result", ResultCode(r.m_eResult, io));
            dsMapAddString(map, "original_filename", Field(r.m_pchFileName, sizeof r.m_pchFileName).c_str());
            dsMapAddString(map, "dest_filename", dest.c_str());
            dsMapAddInt64(map, "ugc_handle", static_cast<long long>(r.m_hFile));
            CreateAsynEventWithDSMap(map, kSteamEvent);
        });
}
