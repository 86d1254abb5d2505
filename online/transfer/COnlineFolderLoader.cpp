#include "metadata/TimeDigits.h"
#include "onlineclient/COnlineServices.h"
#include "platform/base/TimeConv.h"
#include "platform/kernel/Timing.h"
#include "onlineclient/COnlineStorageManager.h"
#include "online/model/COnlineEntry.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"

#include <algorithm>
#include <climits>
#include <map>
#include <unordered_map>

namespace {

/// "Getting the folder list" of the wait behind a progress dialog.
constexpr UINT kListingProgressText = 21764;
constexpr UINT kListingProgressCaption = 21765;
constexpr int kMaxSubtreeDepth = 64;
/// "This online item is still being changed" of the wait for a busy item.
constexpr UINT kItemBusyProgressText = 235;
constexpr UINT kItemBusyProgressCaption = 236;

/// What a listing request carries to its reply.
struct ListingRequest {
    COnlineFolderLoader* loader;
    OnlineNodePtr node;
    bool folders;
    bool items;
    bool forced;
};

/// The record's own name below the listed folder (prefix: its path and a slash); empty when it is
/// not one plain component.
std::u16string ChildName(const CString& recordPath, const std::u16string& prefix)
{
    const std::u16string& path = recordPath.Str();
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::u16string name = path.substr(prefix.size());
    return IsSafeOnlineComponent(name) ? name : std::u16string();
}

} // namespace

bool COnlineFolderLoader::LoadFolder(const OnlineNodePtr& node, bool makeCurrent, bool force, bool includeItems)
{
    COnlineContext* context = m_context;
    if (context->signedIn.load() == 0 || !node || !node->Entry || !node->IsFolder())
        return false;
    if (force && !WaitForNodeIdle(node, true))
        return false;
    COnlineStorageManager* storage = context->services ? context->services->GetStorageManager() : nullptr;
    std::lock_guard request(m_requestLock);
    bool folders = false, items = false;
    {
        std::lock_guard guard(context->contextLock);
        folders = node->SubfolderState == 0 || (node->SubfolderState == 2 && force);
        items = (makeCurrent || includeItems) && (node->FileState == 0 || (node->FileState == 2 && force));
        if (node->BusyKind == 3) {
            if (folders || items)
                return false;
        } else {
            if (folders)
                node->SubfolderState = 1;
            if (items)
                node->FileState = 1;
        }
    }
    bool currentChanged = false;
    if (makeCurrent && (GetCurrentFolder() != node || force)) {
        std::lock_guard guard(m_currentLock);
        m_currentFolder = node;
        currentChanged = true;
    }
    // Before the listing is asked for: its reply comes on the service's thread and may otherwise
    // add the children before the views have moved to the folder.
    if (currentChanged)
        context->notifier.NotifyCurrentFolderChanged(node);
    bool result = true;
    if (folders || items) {
        auto* request = new ListingRequest{this, node, folders, items, force};
        const CString path = ServicePath(node->GetPath());
        const auto user = reinterpret_cast<std::uintptr_t>(request);
        const DWORD timeout = static_cast<DWORD>(context->requestTimeout);
        context->listingRequests.fetch_add(1);
        context->EnterCallback();
        DWORD id = 0;
        if (storage) {
            if (folders && items)
                id = storage->GetAssetsAndSubFolders(path, &OnFolderListing, user, timeout);
            else if (folders)
                id = storage->GetSubFoldersOnly(path, &OnFolderListing, user, timeout);
            else
                id = storage->GetAssetsOnly(path, &OnFolderListing, user, timeout);
        }
        if (id == 0) {
            delete request;
            context->listingRequests.fetch_sub(1);
            context->LeaveCallback();
            std::lock_guard guard(context->contextLock);
            if (folders)
                node->SubfolderState = 0;
            if (items)
                node->FileState = 0;
            result = false;
        }
    }
    if (result) {
        if (currentChanged) {
            std::vector<OnlineNodePtr> known;
            bool loading = false;
            {
                std::lock_guard guard(context->contextLock);
                loading = node->SubfolderState == 1 || node->FileState == 1;
                for (const OnlineNodePtr& child : context->tree.GetChildren(node)) {
                    const bool folder = child->IsFolder();
                    if ((folder && node->SubfolderState != 1) || (!folder && node->FileState != 1))
                        known.push_back(child);
                }
            }
            if (!loading)
                context->notifier.NotifyChildrenAdded(node, known, 0, 0);
        } else {
            bool loading = false;
            {
                std::lock_guard guard(context->contextLock);
                loading = node->SubfolderState == 1 || node->FileState == 1;
            }
            if (!loading)
                context->notifier.NotifyChildrenAdded(node, {}, 1, 0);
        }
    }
    if (makeCurrent && result && !folders && !items)
        RequestThumbnails();
    if (result && force && context->accountProfile)
        context->accountProfile->RefreshProfile(nullptr);
    return result;
}

void COnlineFolderLoader::RequestAnswered()
{
    m_context->listingRequests.fetch_sub(1);
    std::lock_guard guard(m_waitLock);
    m_requestsDone.notify_all();
}

bool COnlineFolderLoader::WaitForRequests(DWORD limitMs)
{
    std::unique_lock guard(m_waitLock);
    return m_requestsDone.wait_for(guard, std::chrono::milliseconds(limitMs),
                                   [this] { return m_context->listingRequests.load() == 0; });
}

bool COnlineFolderLoader::WaitForRequestsWithProgress()
{
    if (WaitForRequests(1000))
        return true;
    if (!m_prompts.waitBehindProgress)
        return WaitForRequests();
    m_prompts.waitBehindProgress({kListingProgressText, kListingProgressCaption}, [this](const OnlineProgress& progress) {
        while (!progress.QuitRequested() && !WaitForRequests(500)) {
        }
    });
    return m_context->listingRequests.load() == 0;
}

bool COnlineFolderLoader::LoadFolderAndWait(const OnlineNodePtr& node, bool showProgress)
{
    if (node)
        LoadFolder(node, false, false, true);
    return showProgress ? WaitForRequestsWithProgress() : WaitForRequests();
}

bool COnlineFolderLoader::ChildExists(const OnlineNodePtr& folder, const std::u16string& name)
{
    if (!folder || name.empty() || !folder->IsFolder())
        return false;
    // A name not listed yet could still be taken: the answer waits for the listing.
    LoadFolderAndWait(folder, true);
    return static_cast<bool>(m_context->tree.FindChildByName(folder, name));
}

bool COnlineFolderLoader::WaitForNodeIdle(const OnlineNodePtr& node, bool untilNot3)
{
    if (!node)
        return false;
    const auto state = [&] {
        std::lock_guard guard(m_context->contextLock);
        return node->BusyKind;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::int32_t now = state();
        if (untilNot3 ? now != 3 : now == 0)
            return true;
        Sleep(100);
    }
    if (m_prompts.waitBehindProgress)
        m_prompts.waitBehindProgress({kItemBusyProgressText, kItemBusyProgressCaption}, [&](const OnlineProgress& progress) {
            // Off the UI thread nobody can press Cancel: the wait ends after a minute there.
            const DWORD start = GetTickCount();
            while (state() != 0 && !progress.QuitRequested() && GetTickCount() - start < 60000)
                Sleep(500);
        });
    return state() == 0;
}

bool COnlineFolderLoader::ReloadTree(bool keepCurrent, bool force)
{
    COnlineContext* context = m_context;
    const OnlineNodePtr root = context->tree.GetRoot();
    if (!root)
        return false;
    if (!force) {
        std::lock_guard guard(context->contextLock);
        // The root is busy while anything below it is: nothing is thrown away under a change.
        if (context->listingRequests.load() > 0 || root->BusyKind != 0)
            return false;
    }
    if (!WaitForRequestsWithProgress() || !WaitForNodeIdle(root, false))
        return false;
    std::u16string currentPath;
    if (keepCurrent)
        if (const OnlineNodePtr current = GetCurrentFolder())
            currentPath = current->GetPath();
    {
        std::lock_guard guard(context->contextLock);
        context->tree.ClearBelowRoot();
        root->SubfolderState = 0;
        root->FileState = 0;
        root->ThumbnailReady = 0;
    }
    context->notifier.NotifyTreeReset(root, currentPath);
    // The forced listing asks for the account profile again as well.
    LoadFolder(root, true, true, false);
    return true;
}

bool COnlineFolderLoader::LoadSubtree(const std::vector<OnlineNodePtr>& nodes)
{
    for (const OnlineNodePtr& node : nodes) {
        if (!node || !node->IsFolder())
            continue;
        int depth = 0;
        for (OnlineNodePtr up = node; up; up = up->Parent)
            ++depth;
        // A service that answers with ever deeper folders does not walk the stack away.
        if (depth > kMaxSubtreeDepth)
            return false;
        if (LoadFolder(node, false, false, true) && !WaitForRequestsWithProgress())
            return false;
        std::vector<OnlineNodePtr> folders;
        {
            std::lock_guard guard(m_context->contextLock);
            for (const OnlineNodePtr& child : m_context->tree.GetChildren(node))
                if (child->IsFolder())
                    folders.push_back(child);
        }
        if (!LoadSubtree(folders))
            return false;
    }
    return true;
}

OnlineNodePtr COnlineFolderLoader::OpenPath(const std::u16string& path, bool makeCurrent, bool includeItems)
{
    COnlineContext* context = m_context;
    if (OnlineNodePtr node = context->tree.FindNodeByPath(path)) {
        if (!LoadFolder(node, makeCurrent, false, includeItems) && makeCurrent)
            return {};
        return node;
    }
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos || slash < 2)
        return {};
    const std::u16string parentPath = path.substr(0, slash);
    if (parentPath.size() < context->tree.GetRoot()->GetPath().size())
        return {};
    if (!OpenPath(parentPath, false, includeItems) || !WaitForRequestsWithProgress())
        return {};
    OnlineNodePtr node = context->tree.FindNodeByPath(path);
    if (node && LoadFolder(node, makeCurrent, false, includeItems))
        return node;
    return node && !makeCurrent ? node : OnlineNodePtr();
}

void COnlineFolderLoader::OnFolderListing(COSAccessResults* results)
{
    if (!results)
        return;
    std::unique_ptr<ListingRequest> request(reinterpret_cast<ListingRequest*>(results->userData));
    if (!request)
        return;
    COnlineFolderLoader* loader = request->loader;
    COnlineContext* context = loader->m_context;
    const OnlineNodePtr node = request->node;
    if (results->status == 1) {
        loader->MergeListing(node, request->folders, request->items, request->forced, *results);
        if (loader->GetCurrentFolder() == node)
            loader->RequestThumbnails();
    } else {
        if (context->offline.load() == 0)
            context->notifier.NotifyRequestFailed(node, 6);
        std::lock_guard guard(context->contextLock);
        if (request->folders)
            node->SubfolderState = 0;
        if (request->items)
            node->FileState = 0;
        context->notifier.NotifyChildrenAdded(node, {}, 1, 0);
    }
    loader->RequestAnswered();
    context->LeaveCallback();
}

void COnlineFolderLoader::MergeListing(const OnlineNodePtr& node, bool folders, bool items, bool,
                                       COSAccessResults& results)
{
    COnlineContext* context = m_context;
    COnlineDataTree& tree = context->tree;
    std::lock_guard guard(context->contextLock);
    // The tree may have been reset while the answer was on its way: a node out of it gets nothing.
    if (!node->Entry || tree.FindNodeByPath(node->GetPath()) != node)
        return;
    const std::u16string base = node->GetPath();
    // The folder's own picture shows its first items: it is made again from what is listed now.
    m_thumbnails.Forget(base);
    node->ThumbnailReady = 0;
    std::u16string listed = base;
    if (listed.empty() || listed.back() != u'/')
        listed.push_back(u'/');
    struct Candidate {
        std::u16string name;
        bool folder;
        std::int32_t folderId;
        std::int32_t access = 0;
        const COnlineAssetRec* asset = nullptr;
    };
    // What the service tells of an item's file; figures known already (an upload's) stay.
    const auto takeFigures = [](const DirEntryRefCountPtr& entry, const COnlineAssetRec* asset) {
        auto* online = asset ? dynamic_cast<COnlineEntry*>(entry.GetEntryOrNull()) : nullptr;
        if (!online)
            return;
        OnlineEntryFigures figures = online->GetKnownFigures().value_or(OnlineEntryFigures());
        figures.fileSize = asset->size;
        figures.width = static_cast<std::int32_t>(std::min<std::uint32_t>(asset->width, INT32_MAX));
        figures.height = static_cast<std::int32_t>(std::min<std::uint32_t>(asset->height, INT32_MAX));
        figures.developed = asset->developed;
        figures.edited = asset->edited;
        online->SetKnownFigures(figures);
    };
    std::vector<Candidate> candidates;
    if (folders && results.folderRecords)
        for (const COnlineFolderRec& record : *results.folderRecords) {
            std::u16string name = ChildName(record.path, listed);
            if (!name.empty())
                candidates.push_back({std::move(name), true, record.folderId, record.folderAccess});
        }
    if (items && results.assetRecords)
        for (const COnlineAssetRec& record : *results.assetRecords) {
            std::u16string name = ChildName(record.path, listed);
            if (name.empty())
                continue;
            FILETIME time{};
            if (TimeDigitsToFileTime(record.modificationTime, time)) {
                std::lock_guard timeGuard(m_timeLock);
                m_itemTimes[OnlineLower(base + u"/" + name)] = orquil::time::ToTicks(time);
            }
            candidates.push_back({std::move(name), false, -1, 0, &record});
        }

    const std::vector<OnlineNodePtr> children = tree.GetChildren(node);
    std::unordered_map<std::u16string, OnlineNodePtr> index;
    index.reserve(children.size() + candidates.size());
    for (const OnlineNodePtr& child : children) {
        std::u16string key = OnlineLower(child->GetName());
        if (child->IsFolder())
            key.push_back(u'/');
        index.emplace(std::move(key), child);
    }
    const bool current = GetCurrentFolder() == node;
    std::vector<OnlineNodePtr> added, removed, present;
    for (const Candidate& candidate : candidates) {
        std::u16string key = OnlineLower(candidate.name);
        if (candidate.folder)
            key.push_back(u'/');
        auto it = index.find(key);
        if (it != index.end()) {
            if (candidate.folder) {
                it->second->SetFolderId(candidate.folderId);
                // A change of its own still on its way is what the folder will be.
                if (it->second->BusyKind == 0)
                    it->second->IsPublic = candidate.access == 1 ? 1 : 0;
            } else if (it->second->BusyKind == 0) {
                takeFigures(it->second->Entry, candidate.asset);
            }
            if (current)
                present.push_back(it->second);
            index.erase(it);
            continue;
        }
        DirEntryRefCountPtr entry = COnlineEntry::Make(base + u"/" + candidate.name, candidate.folder);
        if (!entry)
            continue;
        OnlineNodePtr child = tree.AddChild(node, entry, -1);
        if (!child)
            continue;
        if (candidate.folder) {
            child->SetFolderId(candidate.folderId);
            child->IsPublic = candidate.access == 1 ? 1 : 0;
        } else {
            takeFigures(entry, candidate.asset);
        }
        index.emplace(key, OnlineNodePtr()); // a name listed twice makes one node
        added.push_back(child);
    }
    for (auto& [key, child] : index) {
        if (!child)
            continue;
        const bool folder = child->IsFolder();
        if (child->BusyKind == 3 || child->Uploaded != 0 || (folder && !folders) || (!folder && !items)) {
            if (current)
                present.push_back(child);
            continue;
        }
        removed.push_back(child);
    }
    for (const OnlineNodePtr& child : removed) {
        child->InvalidateThumbnail();
        tree.RemoveNode(child, false);
    }
    if (folders)
        node->SubfolderState = 2;
    if (items)
        node->FileState = 2;
    context->notifier.NotifyChildrenAdded(node, added, 1, 0);
    if (!removed.empty())
        context->notifier.NotifyChildrenRemoved(node, removed, 0);
    if (!present.empty())
        context->notifier.NotifyChildrenAdded(node, present, 0, 0);
}

std::uint64_t COnlineFolderLoader::GetItemTime(const std::u16string& path) const
{
    std::lock_guard guard(m_timeLock);
    auto it = m_itemTimes.find(OnlineLower(path));
    return it == m_itemTimes.end() ? 0 : it->second;
}
