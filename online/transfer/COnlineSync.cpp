#include "online/model/OnlineNames.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

constexpr std::uint64_t kOneSecond = 10'000'000;
constexpr UINT kSyncProgressText = 316;
constexpr UINT kSyncProgressCaption = 315;
constexpr int kMaxSyncDepth = 64;

struct SyncItem {
    std::u16string path;     // local: '/' paths; online: tree paths
    std::u16string key;      // relative to the root under the online name, lower case, '/' separated
    std::u16string relative; // relative to the root as the item's own side writes it
    bool folder = false;
    std::uint64_t time = 0;
    OnlineNodePtr node;      // online items
};

std::u16string SyncLower(const std::u16string& text)
{
    return OnlineLower(text);
}

std::u16string Ext(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : SyncLower(name.substr(dot + 1));
}

// The files are those an upload would send, keyed by the names they take online.
bool ListLocal(const COnlineTransferController& transfers, const std::filesystem::path& root,
               const std::filesystem::path& folder, bool subfolders, bool addJpg, std::vector<SyncItem>& out, int depth)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error || depth > kMaxSyncDepth)
        return false;
    for (const auto& child : it) {
        const std::u16string name = CString::FromUtf8(child.path().filename().string()).Str();
        if (!AcceptFoundItem(name) || child.is_symlink(error))
            continue;
        const std::u16string path = CString::FromUtf8(child.path().string()).Str();
        const std::u16string relative = CString::FromUtf8(std::filesystem::relative(child.path(), root, error).string()).Str();
        if (child.is_directory(error)) {
            if (!subfolders)
                continue;
            out.push_back({path, SyncLower(relative), relative, true, 0, {}});
            if (!ListLocal(transfers, root, child.path(), subfolders, addJpg, out, depth + 1))
                return false;
            continue;
        }
        if (Ext(name) == u"lnk" || !transfers.IsUploadableFile(path))
            continue;
        const std::size_t slash = relative.find_last_of(u'/');
        const std::u16string folderPart = slash == std::u16string::npos ? std::u16string() : relative.substr(0, slash + 1);
        const std::u16string key = SyncLower(folderPart + OnlineUploadName(name, addJpg));
        FILETIME time{};
        const auto stamp = std::filesystem::last_write_time(child.path(), error);
        std::uint64_t ticks = 0;
        if (!error && orquil::time::FileTimeTypeToFileTime(stamp, time))
            ticks = orquil::time::ToTicks(time);
        out.push_back({path, key, relative, false, ticks, {}});
    }
    return true;
}

} // namespace

std::u16string COnlineFileOperations::SyncOnlinePath(const SyncDefinition& definition) const
{
    const OnlineNodePtr root = m_context->tree.GetRoot();
    std::u16string onlinePath = root ? root->GetPath() : std::u16string();
    if (definition.onlineFolder.empty() || definition.onlineFolder.front() != u'/')
        onlinePath += u'/';
    onlinePath += definition.onlineFolder;
    while (onlinePath.size() > 1 && onlinePath.back() == u'/')
        onlinePath.pop_back();
    return onlinePath;
}

bool COnlineFileOperations::IsSyncPairBusy(const SyncDefinition& definition) const
{
    COnlineTransferController* transfers = m_context->transferController;
    if (!transfers)
        return false;
    // A path is in the pair when it is one of its folders or lies below one (case as written).
    const auto within = [](const std::u16string& path, std::u16string folder) {
        while (folder.size() > 1 && folder.back() == u'/')
            folder.pop_back();
        return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == u'/');
    };
    const std::u16string onlinePath = SyncOnlinePath(definition);
    for (const TransferItem& item : transfers->GetUploadList().Snapshot()) {
        if (item.state != TRANSFER_ITEM_WAITING && item.state != TRANSFER_ITEM_RUNNING)
            continue;
        if (within(item.sourcePath.Str(), definition.localFolder) || within(TreePath(item.destinationPath), onlinePath))
            return true;
    }
    return false;
}

bool COnlineFileOperations::SyncFolders(const std::vector<SyncDefinition>& definitions)
{
    // Uploads of a pair still on their way would be sent a second time: the run is refused.
    for (const SyncDefinition& definition : definitions)
        if (IsSyncPairBusy(definition))
            return false;
    const auto run = [&](const std::function<bool()>& quitRequested) {
        bool result = true;
        for (const SyncDefinition& definition : definitions)
            result = SyncFolderPair(definition, quitRequested) && result;
        return result;
    };
    if (!m_prompts.waitBehindProgress)
        return run({});
    // The comparing and the starting of the transfers run on the dialog's worker; its Cancel stops
    // the pair between two batches.
    bool result = false;
    m_prompts.waitBehindProgress({kSyncProgressText, kSyncProgressCaption},
                                 [&](const OnlineProgress& progress) { result = run(progress.quitRequested); });
    return result;
}

bool COnlineFileOperations::SyncFolderPair(const SyncDefinition& definition, const std::function<bool()>& quitRequested)
{
    COnlineContext* context = m_context;
    COnlineFolderLoader* loader = context->folderLoader;
    COnlineTransferController* transfers = context->transferController;
    if (context->signedIn.load() == 0 || !loader || !transfers || definition.direction < 1 || definition.direction > 3)
        return false;
    auto quitting = [&] { return quitRequested && quitRequested(); };
    std::error_code error;
    const std::filesystem::path localRoot(CString(definition.localFolder).ToUtf8());
    if (!std::filesystem::is_directory(localRoot, error))
        return false;
    const std::u16string onlinePath = SyncOnlinePath(definition);

    const bool addJpg = definition.direction == 1 &&
                        (definition.uploadType == 3 || definition.uploadType == 4 || definition.uploadType == 5);
    std::vector<SyncItem> local, online;
    if (!ListLocal(*transfers, localRoot, localRoot, definition.subfolders, addJpg, local, 0))
        return false;
    // An online folder that cannot be opened is not an empty one: comparing against it would
    // plan the removal of every local file.
    // Slow listings are waited for behind the progress dialog; its Cancel ends the pair unsynced.
    const OnlineNodePtr onlineRoot = loader->OpenPath(onlinePath, false, true);
    if (!onlineRoot || !loader->WaitForRequestsWithProgress())
        return false;
    std::vector<OnlineNodePtr> pending{onlineRoot};
    while (!pending.empty()) {
        const OnlineNodePtr folder = pending.back();
        pending.pop_back();
        if (folder->FileState != 2 || folder->SubfolderState != 2) {
            loader->LoadFolder(folder, false, false, true);
            if (!loader->WaitForRequestsWithProgress() || folder->FileState != 2)
                return false;
        }
        for (const OnlineNodePtr& child : context->tree.GetChildren(folder)) {
            const std::u16string path = child->GetPath();
            std::u16string relative = path.substr(onlinePath.size() + 1);
            if (child->IsFolder()) {
                if (!definition.subfolders)
                    continue;
                online.push_back({path, SyncLower(relative), relative, true, 0, child});
                pending.push_back(child);
            } else {
                online.push_back({path, SyncLower(relative), relative, false, loader->GetItemTime(path), child});
            }
        }
    }
    auto byKey = [](const SyncItem& a, const SyncItem& b) { return a.key < b.key; };
    std::stable_sort(local.begin(), local.end(), byKey);
    std::stable_sort(online.begin(), online.end(), byKey);
    const bool force = definition.previousUploadType != 0 && definition.previousUploadType != definition.uploadType;

    // Uploads go by online folder, downloads by local folder; removals wait for the end.
    std::map<std::u16string, std::vector<std::u16string>> uploads; // online folder path -> local files
    std::vector<std::pair<OnlineNodePtr, std::u16string>> downloads;
    std::vector<OnlineNodePtr> removeOnline;
    std::vector<std::u16string> removeLocal;
    auto merge = [&](bool uploading, const std::vector<SyncItem>& source, const std::vector<SyncItem>& destination,
                     bool removeExtra, bool forced) {
        std::size_t j = 0;
        std::u16string skipBelow;
        auto removal = [&](const SyncItem& item) {
            if (uploading)
                removeOnline.push_back(item.node);
            else
                removeLocal.push_back(item.path);
        };
        for (const SyncItem& item : source) {
            while (j < destination.size() && item.key > destination[j].key) {
                if (removeExtra)
                    removal(destination[j]);
                ++j;
            }
            if (j < destination.size() && item.key == destination[j].key) {
                if (!item.folder && (forced || item.time > destination[j].time + kOneSecond)) {
                    if (uploading)
                        uploads[destination[j].path.substr(0, destination[j].path.find_last_of(u'/'))].push_back(item.path);
                    else
                        downloads.emplace_back(item.node, CString::FromUtf8(std::filesystem::path(CString(destination[j].path).ToUtf8()).parent_path().string()).Str());
                }
                ++j;
                continue;
            }
            if (!skipBelow.empty() && item.key.compare(0, skipBelow.size(), skipBelow) == 0)
                continue;
            // New on the source side: a folder goes whole with its first file's walk. It lands in
            // the folder of the name its own side writes: on a local disk a name's case matters.
            const std::size_t slash = item.relative.find_last_of(u'/');
            const std::u16string parentKey = slash == std::u16string::npos ? std::u16string() : item.relative.substr(0, slash);
            if (uploading) {
                std::u16string parent = onlinePath;
                if (!parentKey.empty()) {
                    // Only into online folders that exist: new local folders go up whole.
                    parent += u"/" + parentKey;
                }
                uploads[parent].push_back(item.path);
            } else {
                const std::filesystem::path target = localRoot / CString(parentKey).ToUtf8();
                downloads.emplace_back(item.node, CString::FromUtf8(target.string()).Str());
            }
            if (item.folder)
                skipBelow = item.key + u"/";
        }
        for (; removeExtra && j < destination.size(); ++j)
            removal(destination[j]);
    };
    if (definition.direction == 1) {
        merge(true, local, online, definition.removeExtra, force);
    } else if (definition.direction == 2) {
        merge(false, online, local, definition.removeExtra, false);
    } else {
        // Each side takes only what is newer on the other: an older local copy never replaces a
        // newer online one.
        merge(true, local, online, false, force);
        merge(false, online, local, false, false);
    }

    bool result = true;
    for (const auto& [folderPath, files] : uploads) {
        if (quitting())
            return false;
        const OnlineNodePtr folder = context->tree.FindNodeByPath(folderPath);
        result = folder && transfers->StartUploads(files, folder, definition.uploadType, true) != 0;
    }
    for (const auto& [node, folder] : downloads) {
        if (quitting())
            return false;
        result = transfers->StartDownloads({node}, folder, true) != 0;
    }
    if (quitting())
        return false;
    // Removals only once the pair ran through.
    std::vector<OnlineNodePtr> gone;
    for (const OnlineNodePtr& node : removeOnline)
        if (node && node->Parent)
            gone.push_back(node);
    std::map<std::u16string, std::vector<OnlineNodePtr>> byParent;
    for (const OnlineNodePtr& node : gone)
        byParent[node->Parent->GetPath()].push_back(node);
    for (auto& [parent, nodes] : byParent)
        DeleteItems(nodes);
    for (const std::u16string& path : removeLocal)
        std::filesystem::remove_all(std::filesystem::path(CString(path).ToUtf8()), error);
    return result;
}

bool COnlineFileOperations::RunSyncRecords(const std::vector<SyncFolderRec>& records)
{
    int optionType = 3;
    if (m_context->options) {
        auto ref = m_context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            optionType = static_cast<int>(online->OnlineUploadType2);
    }
    std::vector<SyncDefinition> definitions;
    for (const SyncFolderRec& record : records) {
        SyncDefinition definition;
        definition.localFolder = record.LocalPath;
        definition.onlineFolder = record.OnlinePath;
        definition.direction = 1;
        definition.uploadType = record.SyncMode != 0 ? record.SyncMode : optionType;
        definition.previousUploadType = record.LastSyncMode;
        definitions.push_back(std::move(definition));
    }
    return SyncFolders(definitions);
}
