#include "filemodel/roots/CRootManager.h"

#include "core/ShellItemList.h"
#include "core/Volumes.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "filemodel/folders/CDesktopFolder.h"
#include "filemodel/folders/CNamespaceFolder.h"
#include "filemodel/folders/COnlineFolderStandIn.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "filemodel/folders/SpecialShellFolders.h"
#include "platform/base/CString.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <cstdio>
#include <utility>

bool IsPathWithinLimits(const std::u16string& path)
{
    if (path.empty())
        return false;
    const std::string native = orquil::text::Utf16ToUtf8(path);
    if (native.size() > kMaxPathBytes)
        return false;
    std::size_t start = 0;
    while (start <= native.size()) {
        std::size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        if (end - start > kMaxNameBytes)
            return false;
        start = end + 1;
    }
    return true;
}

bool IsSameOrBelow(const std::u16string& key, const std::u16string& path)
{
    if (path.empty())
        return true;
    return key.size() >= path.size() && key.compare(0, path.size(), path) == 0 &&
           (key.size() == path.size() || key[path.size()] == u'/');
}

namespace {

std::u16string Canonical(std::u16string path)
{
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

/// The nearest ancestor of path that is there is a file that an archive plug-in reads.
bool LiesInArchiveFile(const std::u16string& path)
{
    IArchivePlugInHost* host = GetArchivePlugInHost();
    if (host == nullptr)
        return false;
    for (std::size_t cut = path.find_last_of(u'/'); cut != std::u16string::npos && cut > 0;
         cut = path.find_last_of(u'/', cut - 1)) {
        const std::u16string ancestor = path.substr(0, cut);
        const DWORD attributes = GetFileAttributesW(ancestor);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && host->FindArchiver(ancestor) != nullptr;
    }
    return false;
}

/// The path below root ("" for the root itself).
std::u16string RelativeTo(const std::u16string& root, const std::u16string& path)
{
    if (path.size() <= root.size())
        return {};
    std::u16string relative = path.substr(root.size());
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(0, 1);
    return relative;
}

/// Takes the pairs of oldPath and of everything below it out of map, keyed by their new paths.
template <class Map>
std::vector<std::pair<std::u16string, typename Map::mapped_type>> TakeBelow(Map& map, const std::u16string& oldPath,
                                                                             const std::u16string& newPath)
{
    std::vector<std::pair<std::u16string, typename Map::mapped_type>> taken;
    for (auto it = map.begin(); it != map.end();) {
        // Only the item itself and what lies below it: "A/" must begin the key.
        if (!IsSameOrBelow(it->first, oldPath)) {
            ++it;
            continue;
        }
        taken.emplace_back(newPath + it->first.substr(oldPath.size()), std::move(it->second));
        it = map.erase(it);
    }
    return taken;
}

std::u16string HeadOf(const std::u16string& relative)
{
    const std::size_t cut = relative.find_last_of(u'/');
    return cut == std::u16string::npos ? std::u16string() : relative.substr(0, cut);
}

} // namespace

namespace {

// The root managers that hand out component references. The notice of a drop to one reference
// may come after the entry is gone (the drop raced with another copy and release), so each
// manager matches it by address in its own map, never by asking the entry. Recursive: a manager
// letting go of an entry may release further references, and so notices, on the same thread.
std::recursive_mutex g_noticeTargetsLock;
std::vector<CRootManager*> g_noticeTargets;

void TellRootManagersOfRelease(IDirEntry* entry)
{
    std::lock_guard guard(g_noticeTargetsLock);
    for (CRootManager* manager : g_noticeTargets)
        manager->OnIDirEntryReleased(entry);
}

} // namespace

CRootManager::CRootManager(IFolderDataManager* dataManager) : m_dataManager(dataManager)
{
    InitializeCriticalSection(&m_interfaceLock);
    SetIDirEntryLock(&m_interfaceLock);
    {
        std::lock_guard guard(g_noticeTargetsLock);
        g_noticeTargets.push_back(this);
    }
    SetIDirEntryReleaseNotice(&TellRootManagersOfRelease);
    auto asset = std::make_shared<CAsset>(CAsset::AbsolutePath{}, std::u16string(), DirEntryRefCountPtr(),
                                          dataManager, false);
    m_computer = DirEntryRefCountPtr(new CDirEntry(std::move(asset), nullptr, {}, dataManager, 0, kEntryComputer,
                                                   &m_entryLock));
    auto networkAsset = std::make_shared<CAsset>(CAsset::AbsolutePath{}, std::u16string(), DirEntryRefCountPtr(),
                                                 dataManager, false);
    m_network = DirEntryRefCountPtr(new CDirEntry(std::move(networkAsset), nullptr, {}, dataManager, 0,
                                                  kEntryNetwork, &m_entryLock));
    m_provider = GetVolumeProvider();
    m_subscription = m_provider->Subscribe([this] { OnVolumesChanged(); });
    OnVolumesChanged();
}

std::u16string CRootManager::UnmountedRootText(std::int64_t rootId)
{
    return u"<Unmounted [" + orquil::text::Utf8ToUtf16(std::to_string(rootId)) + u"]>";
}

void CRootManager::RekeyRoot(const std::u16string& from, const std::u16string& to)
{
    std::vector<DirEntryRefCountPtr> rootEntries;
    {
        std::lock_guard guard(RootsLock());
        auto it = m_roots.find(from);
        if (it == m_roots.end() || m_roots.count(to) != 0)
            return;
        std::unique_ptr<CRootInfo> record = std::move(it->second);
        m_roots.erase(it);
        record->path = to;
        for (const CachedEntry& cached : record->rootEntries.entries)
            rootEntries.push_back(cached.entry);
        m_roots[to] = std::move(record);
    }
    // The entries below follow by themselves: their paths are relative to the root entry's.
    for (DirEntryRefCountPtr& entry : rootEntries) {
        entry->SetPath(to);
        entry->SetDisplayNameCached({});
    }
}

void CRootManager::RetireRoot(const std::u16string& rootPath)
{
    std::lock_guard guard(RootsLock());
    auto it = m_roots.find(rootPath);
    if (it == m_roots.end() || it->second->special || it->second->rootId > 0)
        return;
    m_retired.push_back(std::move(it->second));
    m_roots.erase(it);
}

void CRootManager::OnVolumesChanged()
{
    std::lock_guard change(m_changeLock);
    const std::vector<VolumeInfo> volumes = m_provider->GetVolumes();
    std::map<std::u16string, const VolumeInfo*> now;
    for (const VolumeInfo& volume : volumes)
        if (!volume.root.empty())
            now.emplace(Canonical(volume.root), &volume);
    std::vector<std::u16string> added;
    std::vector<std::u16string> removed;
    {
        std::lock_guard guard(m_mountedLock);
        for (const auto& [root, volume] : now)
            if (m_mounted.count(root) == 0)
                added.push_back(root);
        for (const std::u16string& root : m_mounted)
            if (now.count(root) == 0)
                removed.push_back(root);
        m_mounted.clear();
        for (const auto& [root, volume] : now)
            m_mounted.insert(root);
    }
    for (const std::u16string& root : removed) {
        // A catalogued volume keeps its records while away. What another volume left (its
        // catalogue match, its exclusion, its cached folders) must not stick to the next card
        // mounted at the same place.
        CRootInfo* record = FindRoot(root);
        if (record != nullptr && record->rootId > 0)
            RekeyRoot(root, UnmountedRootText(record->rootId));
        else
            RetireRoot(root);
    }
    for (const std::u16string& root : added) {
        const VolumeInfo& volume = *now[root];
        std::int64_t rootId = 0;
        // A volume without a serial number cannot be recognised again: it is never catalogued.
        if (volume.hasSerial && volume.serial != 0 && m_dataManager != nullptr &&
            m_dataManager->FindCatalogedVolume(volume.serial, rootId) && rootId > 0) {
            const std::u16string unmounted = UnmountedRootText(rootId);
            if (FindRoot(unmounted) != nullptr) {
                // A card swapped for this one unseen left its record here.
                RetireRoot(root);
                if (FindRoot(root) == nullptr)
                    RekeyRoot(unmounted, root);
            }
        }
        CRootInfo& record = RootRecordFor(root);
        if (rootId > 0) {
            std::lock_guard guard(RootsLock());
            record.rootId = rootId;
        }
        RootEntry(record, {});
    }
}

std::vector<std::u16string> CRootManager::GetMountedRoots()
{
    std::lock_guard guard(m_mountedLock);
    return {m_mounted.begin(), m_mounted.end()};
}

CRootManager::~CRootManager()
{
    if (m_subscription != 0)
        m_provider->Unsubscribe(m_subscription);
    {
        std::lock_guard guard(g_noticeTargetsLock);
        std::erase(g_noticeTargets, this);
    }
    {
        // Emptied outside the lock: a reference left with one holder tells the other managers,
        // under their own locks.
        InterfaceEntryMap interfaceEntries;
        EnterCriticalSection(&m_interfaceLock);
        interfaceEntries.swap(m_interfaceEntries);
        LeaveCriticalSection(&m_interfaceLock);
    }
    if (GetIDirEntryLock() == &m_interfaceLock)
        SetIDirEntryLock(nullptr);
    // The Computer and Network nodes hang below the Desktop, which a record holds. Their own
    // locks come before the roots lock.
    if (!m_computer.IsNull())
        m_computer->SetParent({});
    if (!m_network.IsNull())
        m_network->SetParent({});
    std::map<std::u16string, std::unique_ptr<CRootInfo>> roots;
    std::vector<std::unique_ptr<CRootInfo>> retired;
    std::lock_guard guard(RootsLock());
    m_where.clear();
    m_idMap.clear();
    roots.swap(m_roots);
    retired.swap(m_retired);
    for (auto slot = m_specialRoots.rbegin(); slot != m_specialRoots.rend(); ++slot)
        slot->Release();
    // The records, and with them the cached entries, go while the lock is still held; the
    // releases they cause find nothing left to remove.
    roots.clear();
    retired.clear();
    m_computer.Release();
    m_network.Release();
}

std::u16string CRootManager::RootOf(const std::u16string& path)
{
    const std::optional<VolumeInfo> volume = FindVolumeForPath(path);
    return volume && !volume->root.empty() ? Canonical(volume->root) : std::u16string(u"/");
}

CRootManager::CRootInfo* CRootManager::FindRoot(const std::u16string& rootPath)
{
    std::lock_guard guard(RootsLock());
    auto it = m_roots.find(rootPath);
    return it == m_roots.end() ? nullptr : it->second.get();
}

CRootManager::CRootInfo& CRootManager::RootRecordFor(const std::u16string& rootPath)
{
    {
        std::lock_guard guard(RootsLock());
        if (auto it = m_roots.find(rootPath); it != m_roots.end())
            return *it->second;
    }
    // The volume list is read outside the roots lock (the lock of every handle count).
    const std::optional<VolumeInfo> volume = FindVolumeForPath(rootPath);
    const bool network = volume && volume->network && Canonical(volume->root) == rootPath;
    std::lock_guard guard(RootsLock());
    std::unique_ptr<CRootInfo>& record = m_roots[rootPath];
    if (!record) {
        record = std::make_unique<CRootInfo>();
        record->path = rootPath;
        record->network = network;
    }
    return *record;
}

DirEntryRefCountPtr CRootManager::FindEntryInList(const PathEntryList& list, const CDirEntry* parent)
{
    for (const CachedEntry& cached : list.entries)
        if (cached.parent == parent)
            return cached.entry;
    return {};
}

DirEntryRefCountPtr CRootManager::RootEntry(CRootInfo& record, const DirEntryRefCountPtr& parent)
{
    const DirEntryRefCountPtr actualParent = !parent.IsNull() ? parent
                                             : record.special ? record.fixedParent
                                             : record.network ? m_network
                                                              : m_computer;
    AssetPtr asset;
    {
        std::lock_guard guard(RootsLock());
        if (DirEntryRefCountPtr found = FindEntryInList(record.rootEntries, actualParent.GetEntryOrNull()))
            return found;
        asset = record.rootEntries.asset;
    }
    if (!asset)
        asset = std::make_shared<CAsset>(CAsset::AbsolutePath{}, record.path, actualParent, m_dataManager, false);
    DirEntryRefCountPtr made(new CDirEntry(asset, nullptr, actualParent, m_dataManager, 0, kEntryOrdinary,
                                           &m_entryLock));
    std::lock_guard guard(RootsLock());
    // Made twice at once: the first one stored wins.
    if (DirEntryRefCountPtr found = FindEntryInList(record.rootEntries, actualParent.GetEntryOrNull()))
        return found;
    if (!record.rootEntries.asset)
        record.rootEntries.asset = asset;
    record.rootEntries.entries.push_back({made, actualParent.GetEntryOrNull()});
    m_where[made.GetEntryOrNull()] = {&record, nullptr};
    return made;
}

DirEntryRefCountPtr CRootManager::BuildEntry(CRootInfo& record, const std::u16string& relative,
                                             const WIN32_FIND_DATAW* found, const DirEntryRefCountPtr& parent,
                                             const AssetRecord* assetRecord, const RootEntryTraits& traits)
{
    // Without a parent the entry hangs below the entry of its own folder, made as needed.
    DirEntryRefCountPtr actualParent = parent;
    if (actualParent.IsNull()) {
        const std::u16string head = HeadOf(relative);
        // An online location's folders are online folders too.
        RootEntryTraits folderTraits;
        if (traits.online)
            folderTraits = {kEntryOnline, 0, true, true};
        actualParent =
            head.empty() ? RootEntry(record, {}) : BuildEntry(record, head, nullptr, {}, nullptr, folderTraits);
        if (actualParent.IsNull())
            return {};
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        AssetPtr asset;
        DirEntryRefCountPtr refreshed;
        {
            std::lock_guard guard(RootsLock());
            auto it = record.entries.find(relative);
            if (it != record.entries.end()) {
                if (DirEntryRefCountPtr cached = FindEntryInList(it->second, actualParent.GetEntryOrNull())) {
                    if (found == nullptr && assetRecord == nullptr)
                        return cached;
                    refreshed = cached;
                }
                asset = it->second.asset;
            }
        }
        if (!refreshed.IsNull()) {
            // What the listing found and a catalogue record refresh the location's asset outside
            // the roots lock: a thread holding an asset's lock may wait for the roots lock.
            if (found != nullptr)
                refreshed->ReadFindData(*found);
            if (asset && assetRecord != nullptr)
                asset->MergeRecord(*assetRecord);
            return refreshed;
        }
        if (asset && assetRecord != nullptr)
            asset->MergeRecord(*assetRecord);
        // The asset and the entry are made outside the roots lock: they take their own locks.
        if (!asset) {
            DirEntryRefCountPtr rootEntry = RootEntry(record, {});
            if (assetRecord != nullptr) {
                AssetRecord copy = *assetRecord;
                copy.PATH = relative;
                copy.MarkLoaded(kFieldPath);
                const std::size_t cut = relative.find_last_of(u'/');
                copy.NAME = cut == std::u16string::npos ? relative : relative.substr(cut + 1);
                copy.MarkLoaded(kFieldName);
                asset = std::make_shared<CAsset>(std::move(copy), actualParent, rootEntry, m_dataManager,
                                                 traits.online);
            } else if (found != nullptr) {
                asset = std::make_shared<CAsset>(*found, actualParent, rootEntry, m_dataManager, traits.online);
            } else {
                asset = std::make_shared<CAsset>(relative, actualParent, rootEntry, m_dataManager, traits.folder,
                                                 traits.online);
                if (traits.plainFile)
                    asset->NotePlainFile();
            }
        }
        DirEntryRefCountPtr made(new CDirEntry(asset, nullptr, actualParent, m_dataManager, traits.namespaceFlag,
                                               traits.kind, &m_entryLock));
        std::lock_guard guard(RootsLock());
        auto& slot = *record.entries.try_emplace(relative).first;
        PathEntryList& list = slot.second;
        if (DirEntryRefCountPtr cached = FindEntryInList(list, actualParent.GetEntryOrNull()))
            return cached;
        if (list.asset && list.asset != asset)
            continue; // another thread gave the location its asset first: share that one
        list.asset = asset;
        list.entries.push_back({made, actualParent.GetEntryOrNull()});
        m_where[made.GetEntryOrNull()] = {&record, &slot};
        return made;
    }
    return {};
}

DirEntryRefCountPtr CRootManager::GetDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent)
{
    if (path.rfind(kOnlineRootText, 0) == 0)
        return GetOnlineDirEntry(path, parent, path.back() == u'/');
    // A path that starts with a name instead of "/" is typed: the private folder's name is the
    // private folder whatever follows, a well-known folder's name stands for where it lies.
    if (!path.empty() && path.front() != u'/') {
        const std::size_t cut = path.find(u'/');
        const std::u16string first = path.substr(0, cut);
        const DirEntryRefCountPtr privateRoot = GetPrivateFolderRoot();
        if (!privateRoot.IsNull() && !first.empty() && first == privateRoot->GetDisplayNameCached()) {
            // An item of the open private folder is the member of the container that holds it
            // (what a new folder made there is found by); anything else is the private folder.
            const std::u16string below = cut == std::u16string::npos ? std::u16string() : path.substr(cut + 1);
            if (!below.empty())
                if (const auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(
                        GetFolder(privateRoot->GetPath(), {}, kEntryPrivateRoot)))
                    if (const std::u16string item = folder->ItemPathOf(below); !item.empty())
                        return EntryOfPath(item, parent, {});
            return privateRoot;
        }
        if (first == kOfflineMediaText)
            return GetOfflineMediaEntry(path);
        std::u16string parsing;
        CPidlHolder list;
        if (LookupSpecialFolder(first, parsing, list) && !parsing.empty() && parsing.front() == u'/') {
            const std::u16string rest = cut == std::u16string::npos ? std::u16string() : path.substr(cut);
            return EntryOfPath(rest.size() > 1 ? parsing + rest : parsing, parent, {});
        }
    }
    return EntryOfPath(path, parent, {});
}

DirEntryRefCountPtr CRootManager::GetOfflineMediaEntry(const std::u16string& path, std::optional<bool> folder)
{
    DirEntryRefCountPtr entry = GetOfflineMediaRoot();
    const std::u16string_view root(kOfflineMediaText);
    if (entry.IsNull() || path.compare(0, root.size(), root) != 0 ||
        (path.size() > root.size() && path[root.size()] != u'/'))
        return {};
    std::u16string relative = path.substr(std::min(path.size(), root.size() + 1));
    while (!relative.empty() && relative.back() == u'/')
        relative.pop_back();
    for (std::size_t at = 0; !entry.IsNull() && !relative.empty() && at <= relative.size();) {
        std::size_t end = relative.find(u'/', at);
        const bool last = end == std::u16string::npos;
        if (last)
            end = relative.size();
        const std::u16string name = relative.substr(at, end - at);
        const bool disc = at == 0;
        at = end + 1;
        if (name.empty())
            continue;
        bool isFolder = !last || disc;
        if (last && folder)
            isFolder = *folder;
        else if (!isFolder)
            isFolder = CVaultrine(false, m_dataManager, nullptr, kOfflineMediaText)
                           .IsContainerItem(nullptr, nullptr, std::u16string(root) + u'/' + relative);
        WIN32_FIND_DATAW record{};
        record.dwFileAttributes = FILE_ATTRIBUTE_READONLY | (isFolder ? FILE_ATTRIBUTE_DIRECTORY : 0);
        std::copy_n(name.begin(), std::min(name.size(), std::size(record.cFileName) - 1), record.cFileName);
        entry = GetDirEntryInRoot(record, entry);
    }
    return entry;
}

DirEntryRefCountPtr CRootManager::GetDirEntryFromPidl(LPCITEMIDLIST list, const DirEntryRefCountPtr& parent)
{
    if (list == nullptr)
        return {};
    const std::shared_ptr<ShellFolder> desktop = SHGetDesktopFolder();
    std::u16string path;
    if (std::string native; desktop->PathOf(list, native))
        path = orquil::text::Utf8ToUtf16Lossless(native);
    else if (std::u16string parsing; SUCCEEDED(desktop->GetDisplayNameOf(list, SHGDN_FORPARSING, parsing)))
        path = std::move(parsing);
    if (path.empty())
        return {};
    // The lists are the paths' components: the path's entry is the list's.
    return GetDirEntryFromPath(path, parent);
}

DirEntryRefCountPtr CRootManager::EntryOfPath(const std::u16string& path, const DirEntryRefCountPtr& parent,
                                              const RootEntryTraits& traits)
{
    if (!IsPathWithinLimits(path))
        return {};
    const std::u16string canonical = Canonical(path);
    const DWORD attributes = GetFileAttributesW(canonical);
    // A member of an archive is no file of its own; any other path must be there.
    if (attributes == INVALID_FILE_ATTRIBUTES && !LiesInArchiveFile(canonical))
        return {};
    const std::u16string root = RootOf(canonical);
    CRootInfo& record = RootRecordFor(root);
    const std::u16string relative = RelativeTo(root, canonical);
    if (relative.empty())
        return RootEntry(record, parent);
    // The status read just made tells a plain file from a folder, as a listing's does; a new asset
    // keeps that instead of asking its folder again (four status reads). A caller's own parent may
    // be a folder of another kind, which answers for itself.
    RootEntryTraits made = traits;
    made.plainFile = parent.IsNull() && !traits.folder &&
                     (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return BuildEntry(record, relative, nullptr, parent, nullptr, made);
}

DirEntryRefCountPtr CRootManager::GetDirEntryInRoot(const WIN32_FIND_DATAW& found, const DirEntryRefCountPtr& parent)
{
    if (parent.IsNull() || found.cFileName[0] == 0)
        return {};
    const std::u16string rootPath = Canonical(parent->GetSourcePath());
    const std::u16string parentRelative = parent->GetStoredPath();
    const std::u16string_view name(found.cFileName);
    std::u16string relative;
    relative.reserve(parentRelative.size() + 1 + name.size());
    relative = parentRelative;
    if (!relative.empty())
        relative += u'/';
    relative += name;
    if (rootPath.empty())
        return {};
    // A path short enough in any encoding needs no byte count (the listing's common case).
    const bool surelyWithin =
        (rootPath.size() + 1 + relative.size()) * 3 <= kMaxPathBytes && name.size() * 3 <= kMaxNameBytes;
    if (!surelyWithin && !IsPathWithinLimits(rootPath + u'/' + relative))
        return {};
    return BuildEntry(RootRecordFor(rootPath), relative, &found, parent);
}

void CRootManager::GetDirEntriesInRoot(std::span<const WIN32_FIND_DATAW> found, const DirEntryRefCountPtr& parent,
                                       std::vector<DirEntryRefCountPtr>& entries)
{
    entries.clear();
    entries.resize(found.size());
    if (parent.IsNull() || found.empty())
        return;
    const std::u16string rootPath = Canonical(parent->GetSourcePath());
    if (rootPath.empty())
        return;
    const std::u16string parentRelative = parent->GetStoredPath();
    CRootInfo& record = RootRecordFor(rootPath);
    const CDirEntry* parentKey = parent.GetEntryOrNull();

    // Each item's path below the root; empty for one that gives no entry.
    std::vector<std::u16string> relatives(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::u16string_view name(found[i].cFileName);
        if (name.empty())
            continue;
        std::u16string& relative = relatives[i];
        relative.reserve(parentRelative.size() + 1 + name.size());
        relative = parentRelative;
        if (!relative.empty())
            relative += u'/';
        relative += name;
        const bool surelyWithin =
            (rootPath.size() + 1 + relative.size()) * 3 <= kMaxPathBytes && name.size() * 3 <= kMaxNameBytes;
        if (!surelyWithin && !IsPathWithinLimits(rootPath + u'/' + relative))
            relative.clear();
    }

    // What the cache has of each location: its entry under this parent, else its asset.
    std::vector<AssetPtr> assets(found.size());
    {
        std::lock_guard guard(RootsLock());
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (relatives[i].empty())
                continue;
            auto it = record.entries.find(relatives[i]);
            if (it == record.entries.end())
                continue;
            entries[i] = FindEntryInList(it->second, parentKey);
            if (entries[i].IsNull())
                assets[i] = it->second.asset;
        }
    }

    // Refreshed and made outside the roots lock, as one at a time: assets and entries take their
    // own locks, which come before the roots lock. The items' times are made local in one zone.
    orquil::time::LocalOffsetsOfOneListing localOffsets;
    DirEntryRefCountPtr rootEntry;
    std::vector<DirEntryRefCountPtr> made(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (relatives[i].empty())
            continue;
        if (!entries[i].IsNull()) {
            entries[i]->ReadFindData(found[i]);
            continue;
        }
        if (!assets[i]) {
            if (rootEntry.IsNull())
                rootEntry = RootEntry(record, {});
            made[i] = MakeFoundDirEntry(found[i], parent, rootEntry, m_dataManager, 0, &m_entryLock);
            assets[i] = made[i]->GetAsset();
            continue;
        }
        made[i] = DirEntryRefCountPtr(
            new CDirEntry(assets[i], nullptr, parent, m_dataManager, 0, kEntryOrdinary, &m_entryLock));
    }

    // Another thread may have cached a location meanwhile: its entry is taken, and one whose
    // location got another asset first is made again alone (sharing that asset).
    std::vector<std::size_t> contested;
    {
        std::lock_guard guard(RootsLock());
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (made[i].IsNull())
                continue;
            // The key is moved only when the location is new (then it is not needed again).
            auto& slot = *record.entries.try_emplace(std::move(relatives[i])).first;
            PathEntryList& list = slot.second;
            if (DirEntryRefCountPtr cached = FindEntryInList(list, parentKey)) {
                entries[i] = std::move(cached);
                continue;
            }
            if (list.asset && list.asset != assets[i]) {
                contested.push_back(i);
                continue;
            }
            list.asset = assets[i];
            list.entries.push_back({made[i], parentKey});
            m_where[made[i].GetEntryOrNull()] = {&record, &slot};
            entries[i] = made[i];
        }
    }
    for (const std::size_t i : contested)
        entries[i] = BuildEntry(record, relatives[i], &found[i], parent);
}

std::shared_ptr<CArchiveFolder> CRootManager::EnclosingArchiveFolder(CRootInfo& record,
                                                                    const std::u16string& relativePath)
{
    const std::size_t cut = relativePath.find_last_of(u'/');
    if (cut == std::u16string::npos)
        return nullptr;
    auto parent = record.folders.find(relativePath.substr(0, cut));
    return parent == record.folders.end() ? nullptr : std::dynamic_pointer_cast<CArchiveFolder>(parent->second);
}

bool CRootManager::IsArchiveName(const std::u16string& relativePath)
{
    if (relativePath.empty())
        return false;
    IArchivePlugInHost* host = GetArchivePlugInHost();
    return host != nullptr && host->FindArchiver(relativePath) != nullptr;
}

VirtualFolderPtr CRootManager::MakeArchiveFolder(CRootInfo& record, const std::u16string& rootPath,
                                                 const std::u16string& relativePath, bool archiveName,
                                                 DirEntryRefCountPtr parentEntry)
{
    // Below an archive everything is the archive's: a folder inside it or a nested archive.
    if (auto enclosing = EnclosingArchiveFolder(record, relativePath))
        return std::make_shared<CArchiveFolder>(m_dataManager, rootPath, relativePath, std::move(parentEntry),
                                                std::move(enclosing));
    if (!archiveName)
        return nullptr;
    const std::u16string path = rootPath == u"/" ? rootPath + relativePath : rootPath + u"/" + relativePath;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    return std::make_shared<CArchiveFolder>(m_dataManager, rootPath, relativePath, std::move(parentEntry));
}

VirtualFolderPtr CRootManager::GetFolder(const std::u16string& rootPath, const std::u16string& relativePath)
{
    return GetFolder(rootPath, relativePath, kEntryOrdinary);
}

VirtualFolderPtr CRootManager::GetFolder(const std::u16string& rootPath, const std::u16string& relativePath,
                                         std::int32_t entryKind)
{
    if (entryKind == kEntryDesktop) {
        std::lock_guard guard(m_nodeFolderLock);
        if (!m_desktopFolder)
            m_desktopFolder =
                std::make_shared<CDesktopFolder>(m_dataManager, [this](CDirRefTable& table) { ListDesktopRoots(table); });
        return m_desktopFolder;
    }
    // The synthetic nodes have no location: each has its one folder object.
    if (entryKind == kEntryComputer || entryKind == kEntryNetwork) {
        const bool shares = entryKind == kEntryNetwork;
        std::lock_guard guard(m_nodeFolderLock);
        VirtualFolderPtr& folder = shares ? m_networkFolder : m_computerFolder;
        if (!folder)
            folder = std::make_shared<CNamespaceFolder>(
                m_dataManager, [this, shares](CDirRefTable& table) { ListMountedRoots(shares, table); });
        return folder;
    }
    CRootInfo& record = RootRecordFor(Canonical(rootPath));
    bool archive = false;
    bool special = false;
    {
        std::lock_guard guard(record.folderLock);
        if (auto it = record.folders.find(relativePath); it != record.folders.end() && it->second)
            return it->second;
        special = record.special;
        archive = entryKind != kEntryOnline && !special && !relativePath.empty() &&
                  EnclosingArchiveFolder(record, relativePath) != nullptr;
    }
    // The archivers are asked by the name alone, once and with no folder lock held: every child
    // of a listed folder comes this way, on several threads at once.
    const bool archiveName = entryKind != kEntryOnline && IsArchiveName(relativePath);
    archive = archive || (archiveName && !special);
    // An archive folder holds the entry of the folder around it: what it may write below. The
    // entry is made first, with no folder lock held, since making an entry takes the roots lock.
    DirEntryRefCountPtr parentEntry;
    if (archive) {
        const std::size_t cut = relativePath.find_last_of(u'/');
        parentEntry = cut == std::u16string::npos ? RootEntry(record, {})
                                                  : BuildEntry(record, relativePath.substr(0, cut), nullptr, {});
    }
    // A plain folder, the common case, is made before the lock is taken again.
    VirtualFolderPtr plain;
    if (entryKind == kEntryOrdinary && !special && !archive && !archiveName)
        plain = std::make_shared<CFileFolder>(relativePath.empty(), m_dataManager);
    std::lock_guard guard(record.folderLock);
    VirtualFolderPtr& folder = record.folders[relativePath];
    if (!folder && entryKind == kEntryOnline)
        folder = std::make_shared<COnlineFolder>(relativePath.empty(), m_dataManager);
    if (!folder && entryKind == kEntryTopRoot)
        folder = std::make_shared<CRootFolder>(m_dataManager, this);
    if (!folder && entryKind == kEntryPrivateRoot)
        folder = std::make_shared<CPrivateFolderRoot>(m_dataManager);
    // "Offline Media" lists the catalogued discs; everything below it is a disc's folder, read
    // from the catalogue with the disc absent.
    if (!folder && entryKind == kEntryOfflineMedia)
        folder = std::make_shared<COfflineFolder>(m_dataManager, nullptr);
    if (!folder && record.special && record.path == kOfflineMediaText && !relativePath.empty())
        folder = std::make_shared<CVaultrine>(relativePath.find(u'/') == std::u16string::npos, m_dataManager, nullptr,
                                              kOfflineMediaText);
    if (!folder && entryKind != kEntryOnline)
        folder = MakeArchiveFolder(record, rootPath, relativePath, archiveName, std::move(parentEntry));
    if (!folder)
        folder = plain ? std::move(plain) : std::make_shared<CFileFolder>(relativePath.empty(), m_dataManager);
    return folder;
}

CIDirEntryRefCountPtr CRootManager::GetIDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent)
{
    DirEntryRefCountPtr entry = GetDirEntryFromPath(path, parent);
    if (entry.IsNull())
        return {};
    EnterCriticalSection(&m_interfaceLock);
    InterfaceEntry& item = m_interfaceEntries[entry.GetEntryOrNull()];
    if (item.reference.IsNull()) {
        item.reference.AttachNew(entry.GetEntryOrNull());
        item.entry = entry;
    }
    CIDirEntryRefCountPtr copy = item.reference;
    LeaveCriticalSection(&m_interfaceLock);
    return copy;
}

void CRootManager::OnIDirEntryReleased(const IDirEntry* entry)
{
    EnterCriticalSection(&m_interfaceLock);
    // Taken out before it is destroyed: its release re-enters this lock. Only when the map's own
    // reference is the last: a notice may be late, and the entry handed out again meanwhile.
    InterfaceEntry doomed;
    if (auto it = m_interfaceEntries.find(entry);
        it != m_interfaceEntries.end() && it->second.reference.GetRefCount() == 1) {
        doomed = std::move(it->second);
        m_interfaceEntries.erase(it);
    }
    doomed.reference.Release();
    LeaveCriticalSection(&m_interfaceLock);
}

std::size_t CRootManager::InterfaceEntryCount()
{
    EnterCriticalSection(&m_interfaceLock);
    const std::size_t count = m_interfaceEntries.size();
    LeaveCriticalSection(&m_interfaceLock);
    return count;
}

bool CRootManager::IsPathCached(const std::u16string& path)
{
    if (!IsPathWithinLimits(path))
        return false;
    const std::u16string canonical = Canonical(path);
    const std::u16string root = RootOf(canonical);
    std::lock_guard guard(RootsLock());
    CRootInfo* record = FindRoot(root);
    if (record == nullptr)
        return false;
    const std::u16string relative = RelativeTo(root, canonical);
    if (relative.empty())
        return !record->rootEntries.entries.empty();
    return record->entries.count(relative) != 0;
}

void CRootManager::OnEntryReleased(CDirEntry* entry)
{
    std::lock_guard guard(RootsLock());
    // Released after the maps are up to date (declared after the guard: released before it).
    PathEntryList doomed;
    auto where = m_where.find(entry);
    if (where == m_where.end() || where->second.second == nullptr)
        return; // not cached, or a root entry (kept with its record)
    CRootInfo& record = *where->second.first;
    PathEntryMap::value_type& slot = *where->second.second;
    std::vector<CachedEntry>& entries = slot.second.entries;
    const auto cached =
        std::find_if(entries.begin(), entries.end(), [&](const CachedEntry& item) { return item.entry.Holds(entry); });
    // Another holder took a copy since the drop (or a new entry came at the same address): it stays.
    if (cached != entries.end() && cached->entry.UseCount() > 1)
        return;
    m_where.erase(where);
    if (cached != entries.end()) {
        doomed.entries.push_back(std::move(*cached));
        entries.erase(cached);
    }
    if (entries.empty()) {
        doomed.asset = std::move(slot.second.asset);
        record.entries.erase(record.entries.find(slot.first));
    }
}

void CRootManager::ForgetPath(const std::u16string& path, bool dropFolders, CDirRefTable& removed)
{
    if (!IsPathWithinLimits(path))
        return;
    const std::u16string canonical = Canonical(path);
    const std::u16string root = RootOf(canonical);
    const std::u16string relative = RelativeTo(root, canonical);
    if (relative.empty())
        return;
    CRootInfo* record = FindRoot(root);
    if (record == nullptr)
        return;
    std::vector<PathEntryList> doomed;
    {
        std::lock_guard guard(RootsLock());
        for (auto it = record->entries.begin(); it != record->entries.end();) {
            if (!IsSameOrBelow(it->first, relative)) {
                ++it;
                continue;
            }
            if (!it->second.entries.empty())
                removed.Add(it->second.entries.front().entry);
            for (const CachedEntry& cached : it->second.entries)
                m_where.erase(cached.entry.GetEntryOrNull());
            doomed.push_back(std::move(it->second));
            it = record->entries.erase(it);
        }
    }
    if (dropFolders) {
        std::lock_guard guard(record->folderLock);
        std::erase_if(record->folders, [&](const auto& pair) { return IsSameOrBelow(pair.first, relative); });
    }
    std::lock_guard guard(RootsLock());
    doomed.clear();
}

void CRootManager::OnPathRenamed(const std::u16string& oldPath, const std::u16string& newPath, CDirRefTable* changed)
{
    CDirRefTable discarded;
    if (newPath.empty() || !IsPathWithinLimits(newPath)) {
        ForgetPath(oldPath, true, discarded);
        return;
    }
    const std::u16string oldCanonical = Canonical(oldPath);
    const std::u16string newCanonical = Canonical(newPath);
    const std::u16string root = RootOf(oldCanonical);
    const std::u16string oldRelative = RelativeTo(root, oldCanonical);
    const std::u16string newRelative = RelativeTo(root, newCanonical);
    CRootInfo* record = FindRoot(root);
    // A move to another volume is a new item there: the old one is forgotten.
    if (record == nullptr || oldRelative.empty() || newRelative.empty() || RootOf(newCanonical) != root) {
        ForgetPath(oldPath, true, discarded);
        return;
    }
    std::vector<std::pair<DirEntryRefCountPtr, std::u16string>> moved;
    {
        std::lock_guard guard(RootsLock());
        for (auto& [key, list] : TakeBelow(record->entries, oldRelative, newRelative)) {
            auto& slot = *record->entries.try_emplace(key).first;
            PathEntryList& target = slot.second;
            if (!target.asset)
                target.asset = list.asset;
            for (CachedEntry& cached : list.entries) {
                m_where[cached.entry.GetEntryOrNull()] = {record, &slot};
                moved.emplace_back(cached.entry, key);
                target.entries.push_back(std::move(cached));
            }
        }
    }
    {
        std::lock_guard guard(record->folderLock);
        for (auto& [key, folder] : TakeBelow(record->folders, oldRelative, newRelative))
            record->folders[key] = std::move(folder);
    }
    // The entries take their new paths outside the roots lock (they take their own locks).
    for (auto& [entry, key] : moved) {
        entry->SetPath(key);
        if (changed != nullptr)
            changed->Add(entry);
    }
}

std::size_t CRootManager::CachedCount(const std::u16string& rootPath)
{
    std::lock_guard guard(RootsLock());
    CRootInfo* record = FindRoot(Canonical(rootPath));
    if (record == nullptr)
        return 0;
    std::size_t count = record->rootEntries.entries.size();
    for (const auto& [key, list] : record->entries)
        count += list.entries.size();
    return count;
}

void CRootManager::InvalidateFolder(const std::u16string& rootPath, const std::u16string& relativePath)
{
    if (relativePath.empty() || !IsPathWithinLimits(rootPath))
        return;
    CRootInfo* record = FindRoot(Canonical(rootPath));
    if (record == nullptr)
        return;
    VirtualFolderPtr folder;
    {
        std::lock_guard guard(record->folderLock);
        if (auto it = record->folders.find(relativePath); it != record->folders.end())
            folder = it->second;
    }
    // Called outside the cache's lock: the folder takes its own.
    if (auto* virtualFolder = dynamic_cast<CVirtualFolder*>(folder.get()))
        virtualFolder->Invalidate();
}

void CRootManager::OnExclusionChanged(const std::u16string& rootPath, const std::u16string& relativePath,
                                      bool excluded)
{
    if (!IsPathWithinLimits(rootPath))
        return;
    CRootInfo* record = FindRoot(Canonical(rootPath));
    if (record == nullptr)
        return;
    std::vector<VirtualFolderPtr> below;
    {
        std::lock_guard guard(record->folderLock);
        for (const auto& [key, folder] : record->folders) {
            // Strictly below: the folder's own object already knows, and the root's object has
            // the empty key.
            if (key.empty() || key == relativePath || !IsSameOrBelow(key, relativePath))
                continue;
            below.push_back(folder);
        }
    }
    for (const VirtualFolderPtr& folder : below)
        if (auto* virtualFolder = dynamic_cast<CVirtualFolder*>(folder.get()))
            virtualFolder->SetExcludedCached(excluded);
    if (!excluded)
        return;
    std::vector<AssetPtr> assets;
    {
        std::lock_guard guard(RootsLock());
        if (relativePath.empty() && record->rootEntries.asset)
            assets.push_back(record->rootEntries.asset);
        for (const auto& [key, list] : record->entries)
            if (list.asset && IsSameOrBelow(key, relativePath))
                assets.push_back(list.asset);
    }
    // The assets take their own locks: not under the roots lock.
    for (const AssetPtr& asset : assets)
        asset->ResetCatalogIdentity();
}

std::u16string DriveTypeWord(const VolumeInfo& volume)
{
    if (volume.network)
        return u"Remote";
    if (volume.optical)
        return u"CD/DVD";
    if (volume.removable)
        return u"Removable";
    return u"Local";
}

bool BuildVolumeRecord(const std::u16string& root, FolderRootRecord& record, std::u16string& volumeKey)
{
    const std::optional<VolumeInfo> volume = FindVolumeForPath(root);
    if (!volume || Canonical(volume->root) != Canonical(root))
        return false;
    record = FolderRootRecord{};
    record.ROOT_TYPE = DriveTypeWord(*volume);
    // A share is known by its server and share name whatever its serial number.
    if ((volume->hasSerial && volume->serial != 0) || volume->network) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(volume->serial));
        record.DISC_ID = orquil::text::Utf8ToUtf16(text);
    }
    record.NAME = Canonical(root);
    record.SYS_PATH = record.NAME;
    record.VOL_NAME = volume->label;
    record.FS_TYPE = orquil::text::Utf8ToUtf16(volume->fsType);
    volumeKey.clear();
    // Spelt as the catalogue derives a root's DB_RT_PATH: a key spelt otherwise never finds the row
    // again, and every start adds the root anew with new folders and assets.
    if (volume->network) {
        std::string share = volume->device;
        while (!share.empty() && share.front() == '/')
            share.erase(0, 1);
        if (!share.empty())
            volumeKey = u"Remote/" + orquil::text::Utf8ToUtf16Lossless(share);
    } else if (!record.DISC_ID.empty()) {
        volumeKey = record.ROOT_TYPE + u"/" + record.DISC_ID;
    }
    return true;
}

bool GetVolumeKey(const std::u16string& root, std::u16string& volumeKey)
{
    FolderRootRecord record;
    if (!BuildVolumeRecord(root, record, volumeKey))
        volumeKey.clear();
    return !volumeKey.empty();
}

bool FindMountedVolume(const std::u16string& discId, std::u16string& root)
{
    if (discId.empty())
        return false;
    for (const VolumeInfo& volume : GetVolumeProvider()->GetVolumes()) {
        FolderRootRecord mounted;
        std::u16string key;
        if (!volume.root.empty() && BuildVolumeRecord(volume.root, mounted, key) && mounted.DISC_ID == discId) {
            root = Canonical(volume.root);
            return true;
        }
    }
    return false;
}

bool KeepsDirectoryTimesCurrent(const std::u16string& fsType)
{
    static const std::set<std::u16string> kLocal = {u"ext2", u"ext3", u"ext4", u"xfs", u"btrfs", u"f2fs",
                                                    u"jfs",  u"zfs",  u"ntfs", u"ntfs3", u"tmpfs"};
    return kLocal.count(fsType) != 0;
}

bool CRootManager::SyncFolderRootRecord(FolderRootRecord& record, const std::u16string& volumeKey, bool create)
{
    IFolderRootCatalog* catalog = m_dataManager != nullptr ? m_dataManager->GetFolderRootCatalog() : nullptr;
    if (record.DISC_ID.empty() || volumeKey.empty() || catalog == nullptr)
        return false;
    FolderRootRecord stored;
    if (catalog->GetFolderRootByDBPath(volumeKey, stored)) {
        record.FOLD_RT_ID = stored.FOLD_RT_ID;
        record.TS = stored.TS;
        catalog->EditFolderRoot(record);
        return true;
    }
    if (!create)
        return false;
    return catalog->AddFolderRoot(record);
}

std::int64_t CRootManager::GetFolderRootID(const std::u16string& rootPath, const std::u16string& /*name*/,
                                           FolderKind kind, bool create, bool& ntfs)
{
    if (!IsPathWithinLimits(rootPath))
        return 0;
    const std::u16string root = Canonical(rootPath);
    CRootInfo* record = FindRoot(root);
    if (record == nullptr)
        return 0;
    const auto answer = [&] {
        std::lock_guard guard(RootsLock());
        if (KeepsDirectoryTimesCurrent(record->folderRoot.FS_TYPE))
            ntfs = true;
        return record->folderRoot.FOLD_RT_ID;
    };
    {
        std::lock_guard guard(RootsLock());
        if (!record->unresolved)
            return answer();
    }
    // The catalogue is asked outside the roots lock (the lock of every handle count); the
    // first answer stored wins.
    IFolderRootCatalog* catalog = m_dataManager != nullptr ? m_dataManager->GetFolderRootCatalog() : nullptr;
    if (catalog == nullptr)
        return 0; // no catalogue open: asked again once there is one
    FolderRootRecord built;
    bool resolved = false;
    bool excludedRoot = false;
    if (kind == kFolderOfflineDisc) {
        if (!catalog->GetVaultrineRootByName(root, built))
            built = FolderRootRecord{};
        resolved = true;
    } else {
        std::u16string volumeKey;
        if (BuildVolumeRecord(root, built, volumeKey)) {
            SyncFolderRootRecord(built, volumeKey, create);
            if (built.DISC_ID.empty()) {
                excludedRoot = true;
                resolved = true;
            }
        } else {
            built = FolderRootRecord{};
        }
    }
    {
        std::lock_guard guard(RootsLock());
        if (record->unresolved) {
            if (create && built.FOLD_RT_ID == 0 && !excludedRoot && kind != kFolderOfflineDisc)
                built.FOLD_RT_ID = m_nextTemporaryId--;
            record->folderRoot = built;
            if (built.FOLD_RT_ID > 0) {
                m_idMap[built.FOLD_RT_ID] = record;
                record->rootId = built.FOLD_RT_ID;
            }
            if (resolved || create || built.FOLD_RT_ID != 0)
                record->unresolved = false;
        }
    }
    if (excludedRoot)
        if (auto* folder = dynamic_cast<CVirtualFolder*>(GetFolder(root, {}).get()))
            folder->SetExcludedCached(true);
    return answer();
}

FolderRootRecord CRootManager::GetRootRecord(const std::u16string& rootPath)
{
    std::lock_guard guard(RootsLock());
    CRootInfo* record = FindRoot(Canonical(rootPath));
    return record != nullptr ? record->folderRoot : FolderRootRecord{};
}

std::u16string CRootManager::RootTextForCatalogRoot(std::int64_t rootId)
{
    IFolderRootCatalog* catalog = m_dataManager != nullptr ? m_dataManager->GetFolderRootCatalog() : nullptr;
    FolderRootRecord row;
    if (catalog == nullptr || !catalog->GetFolderRootRec(rootId, row))
        return {};
    if (row.ROOT_TYPE == u"Remote" || row.ROOT_TYPE == u"Vaultrine")
        return Canonical(row.NAME);
    // A mounted volume of that disc ID, else the root of the volume while it is away.
    std::u16string text;
    if (!FindMountedVolume(row.DISC_ID, text))
        text = UnmountedRootText(rootId);
    CRootInfo& record = RootRecordFor(text);
    {
        std::lock_guard guard(RootsLock());
        record.folderRoot = row;
        record.folderRoot.NAME = text;
        record.folderRoot.SYS_PATH = text;
        record.unresolved = false;
        record.rootId = rootId;
        m_idMap[rootId] = &record;
    }
    RootEntry(record, {});
    return text;
}

DirEntryRefCountPtr CRootManager::GetDirEntryForAssetRec(AssetRecord assetRecord, std::int64_t rootId,
                                                         const DirEntryRefCountPtr& parent)
{
    std::u16string relative = assetRecord.PATH;
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(0, 1);
    while (!relative.empty() && relative.back() == u'/')
        relative.pop_back();
    if (relative.empty() || !IsPathWithinLimits(relative) || (parent.IsNull() && rootId == 0))
        return {};
    std::u16string rootText;
    if (!parent.IsNull()) {
        rootText = parent->GetSourcePath();
    } else {
        // A catalogued disc's item is the one its "Offline Media" listing gives.
        if (IFolderRootCatalog* catalog = m_dataManager != nullptr ? m_dataManager->GetFolderRootCatalog() : nullptr) {
            FolderRootRecord row;
            if (catalog->GetFolderRootRec(rootId, row) && row.ROOT_TYPE == u"Vaultrine" && !row.NAME.empty())
                return GetOfflineMediaEntry(std::u16string(kOfflineMediaText) + u"/" + row.NAME + u"/" + relative, false);
        }
        {
            std::lock_guard guard(RootsLock());
            if (auto it = m_idMap.find(rootId); it != m_idMap.end())
                rootText = it->second->path;
        }
        if (rootText.empty())
            rootText = RootTextForCatalogRoot(rootId);
    }
    rootText = Canonical(rootText);
    if (rootText.empty() || !IsPathWithinLimits(rootText + u"/" + relative))
        return {};
    CRootInfo& record = RootRecordFor(rootText);
    return BuildEntry(record, relative, nullptr, parent, &assetRecord);
}

void CRootManager::ListMountedRoots(bool shares, CDirRefTable& table)
{
    for (const std::u16string& root : GetMountedRoots()) {
        CRootInfo& record = RootRecordFor(root);
        bool network = false;
        {
            std::lock_guard guard(RootsLock());
            network = record.network;
        }
        if (network == shares)
            table.Add(RootEntry(record, {}));
    }
}

DirEntryRefCountPtr CRootManager::SpecialRoot(int slot) const
{
    if (slot < 0 || slot >= kSpecialRootCount)
        return {};
    std::lock_guard guard(RootsLock());
    return m_specialRoots[static_cast<std::size_t>(slot)];
}

void CRootManager::Init()
{
    CreateSpecialRoots();
}

DirEntryRefCountPtr CRootManager::MakeSpecialNode(const std::u16string& text, std::int32_t kind,
                                                  const DirEntryRefCountPtr& parent, std::int32_t namespaceFlag)
{
    auto asset = std::make_shared<CAsset>(CAsset::AbsolutePath{}, text, parent, m_dataManager, kind == kEntryOnline);
    DirEntryRefCountPtr made(new CDirEntry(asset, nullptr, parent, m_dataManager, namespaceFlag, kind, &m_entryLock));
    std::lock_guard guard(RootsLock());
    std::unique_ptr<CRootInfo>& record = m_roots[text];
    if (!record) {
        record = std::make_unique<CRootInfo>();
        record->path = text;
    }
    record->special = true;
    record->fixedParent = parent;
    record->unresolved = false;
    record->rootEntries.asset = asset;
    record->rootEntries.entries.push_back({made, parent.GetEntryOrNull()});
    m_where[made.GetEntryOrNull()] = {record.get(), nullptr};
    return made;
}

void CRootManager::ListDesktopRoots(CDirRefTable& table)
{
    for (const int slot : {kSlotComputer, kSlotProfile, kSlotPublic, kSlotNetwork})
        if (DirEntryRefCountPtr entry = SpecialRoot(slot); !entry.IsNull())
            table.Add(entry);
}

DirEntryRefCountPtr CRootManager::ResolveSpecialFolder(const std::u16string& path, const DirEntryRefCountPtr& parent,
                                                       std::int32_t kind, std::int32_t namespaceFlag)
{
    return EntryOfPath(path, parent, {kind, namespaceFlag, true, false});
}

std::u16string CRootManager::FavoritesFolderPath()
{
    constexpr UINT kFavoritesName = 17159;
    constexpr UINT kFavoritesWarning = 17160;
    const std::u16string name = orquil::lang::LoadString(kFavoritesName);
    const std::u16string appData = orquil::text::Utf8ToUtf16Lossless(
        orquil::SpecialFolderPath(orquil::SpecialFolder::AppData, true).string());
    if (name.empty() || appData.empty())
        return {};
    const std::u16string location = appData + u'/' + name;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(orquil::text::Utf16ToUtf8(location)), error);
    if (GetFileAttributesW(location) == INVALID_FILE_ATTRIBUTES) {
        CString text;
        text.Format(orquil::lang::LoadString(kFavoritesWarning).c_str(), name.c_str(), location.c_str(), name.c_str());
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.GetString()), reinterpret_cast<LPCWSTR>(u"Orquil"),
                    MB_OK | MB_ICONWARNING);
        return {};
    }
    return location;
}

void CRootManager::CreateSpecialRoots()
{
    {
        std::lock_guard guard(RootsLock());
        if (m_specialRootsMade)
            return;
        m_specialRootsMade = true;
    }
    // The user's folders are read once, before the first roots are made from them.
    EnsureShellSpecialFolders();
    std::array<DirEntryRefCountPtr, kSpecialRootCount> slots;
    slots[kSlotTop] = MakeSpecialNode(kTopRootText, kEntryTopRoot, {});
    // The synthetic nodes have no path to take a name from.
    m_computer->SetDisplayNameCached(GetComputerFolder().addressBarName);
    m_network->SetDisplayNameCached(GetNetworkFolder().addressBarName);
    slots[kSlotOnline] = MakeSpecialNode(kOnlineRootText, kEntryOnline, {});
    slots[kSlotComputer] = m_computer;
    slots[kSlotNetwork] = m_network;
    // The Desktop is an ordinary folder of its volume reached from the top of the tree; it
    // carries the namespace flag.
    slots[kSlotDesktop] = ResolveSpecialFolder(GetDesktopFolder().parsingPath, slots[kSlotTop], kEntryDesktop, 1);
    // Without a desktop directory the Desktop is a node of the tree's own: the computer, the home
    // folder and the network still hang below it, so the trees are never left without them.
    if (slots[kSlotDesktop].IsNull())
        slots[kSlotDesktop] = MakeSpecialNode(kDesktopText, kEntryDesktop, slots[kSlotTop], 1);
    m_computer->SetParent(slots[kSlotDesktop]);
    m_network->SetParent(slots[kSlotDesktop]);
    const std::u16string favorites = FavoritesFolderPath();
    if (!favorites.empty())
        slots[kSlotFavorites] = ResolveSpecialFolder(favorites, slots[kSlotTop], kEntryFavorites, 0);
    slots[kSlotOfflineMedia] = MakeSpecialNode(kOfflineMediaText, kEntryOfflineMedia, slots[kSlotTop]);
    constexpr UINT kPrivateFolderName = 17222;
    const std::u16string privateName = orquil::lang::LoadString(kPrivateFolderName);
    if (!privateName.empty())
        slots[kSlotPrivateFolder] = MakeSpecialNode(privateName, kEntryPrivateRoot, slots[kSlotTop]);
    // The well-known folders hang below the home folder, or below the Desktop without one.
    slots[kSlotProfile] = ResolveSpecialFolder(GetProfileFolder().parsingPath, slots[kSlotDesktop], kEntryProfile, 0);
    const DirEntryRefCountPtr home = slots[kSlotProfile].IsNull() ? slots[kSlotDesktop] : slots[kSlotProfile];
    const std::u16string publicPath = GetPublicFolder().parsingPath;
    if (!publicPath.empty())
        slots[kSlotPublic] = ResolveSpecialFolder(publicPath, slots[kSlotDesktop], kEntryPublic, 0);
    slots[kSlotDocuments] = ResolveSpecialFolder(GetDocumentsFolder().parsingPath, home, kEntryDocuments, 0);
    slots[kSlotPictures] = ResolveSpecialFolder(GetPicturesFolder().parsingPath, home, kEntryPictures, 0);
    std::lock_guard guard(RootsLock());
    m_specialRoots = std::move(slots);
}

DirEntryRefCountPtr CRootManager::GetOnlineDirEntry(const std::u16string& path, const DirEntryRefCountPtr& parent,
                                                    bool folder)
{
    const std::u16string prefix(kOnlineRootText);
    if (path.size() > kMaxOnlinePath || path.rfind(prefix, 0) != 0)
        return {};
    const std::u16string canonical = Canonical(path);
    if (!IsOnlineStoragePath(canonical))
        return {};
    std::u16string relative = canonical.substr(prefix.size());
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(0, 1);
    CRootInfo* record = FindRoot(prefix);
    if (record == nullptr)
        return {};
    if (relative.empty())
        return RootEntry(*record, parent);
    return BuildEntry(*record, relative, nullptr, parent, nullptr, {kEntryOnline, 0, folder, true});
}
