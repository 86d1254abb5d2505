/*
 * Joins one item of a folder tree to its asset, which answers for the paths and names, while the
 * entry keeps the parent, the identifier list, the shown name, the shortcut or link target and the
 * folder object. Costly values are worked out on first demand: look under a lock, compute with the
 * lock released, then lock again and store unless another thread was first. Pending flags keep
 * "not tried yet" apart from "tried, nothing found". Name, parent and list queries may pass to a
 * shortcut's target through RouteShortcut. The private folder and archive operations first make
 * sure of a folder object, then cast it to the class they need.
 */
#include "filemodel/CDirEntry.h"

#include "core/ShellItemList.h"
#include "core/Shortcut.h"
#include "filemodel/CDirEntryURL.h"
#include "filemodel/CExtensionTable.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "filemodel/folders/CPrivateArchiveFolder.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "filemodel/folders/CVirtualFolder.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"

#include <new>
#include <utility>

using orquil::saving::NameOf;
using orquil::saving::PathExists;

namespace {

/// Allocates an asset's shared block with room after it for the asset's entry and the entry's
/// handle holder; it leaves the entry's address in entryRoom (the holder's follows the entry).
template <class T> struct AssetAndEntryAllocator {
    using value_type = T;
    // Rounds the size of T up to the entry's alignment. With a size of 100 and an alignment of 8
    // this is (100 + 7) / 8 * 8 = 104; a size of 104 stays 104.
    static constexpr std::size_t kEntryOffset =
        (sizeof(T) + alignof(CDirEntry) - 1) / alignof(CDirEntry) * alignof(CDirEntry);
    // Plain operator new promises only the default alignment, so neither type may ask for more.
    // The last condition keeps the holder, which starts right behind the entry, aligned for
    // pointers.
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                  alignof(CDirEntry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && sizeof(CDirEntry) % alignof(void*) == 0);

    explicit AssetAndEntryAllocator(void** room) : entryRoom(room) {}
    // allocate_shared converts the allocator to one for its own block type, so the copy must carry
    // the same entryRoom or the address would never get back to MakeFoundDirEntry.
    template <class U> AssetAndEntryAllocator(const AssetAndEntryAllocator<U>& other) : entryRoom(other.entryRoom) {}

    T* allocate(std::size_t count)
    {
        // Such a request leaves *entryRoom untouched; MakeFoundDirEntry then still sees null and
        // allocates the entry by itself.
        if (count != 1)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        // The block holds the shared count with the asset, padding, the entry and its holder, in
        // that order. Only raw room is reserved for the last two; nothing is constructed there
        // yet.
        void* block = ::operator new(kEntryOffset + sizeof(CDirEntry) + DirEntryRefCountPtr::kHolderRoom);
        *entryRoom = static_cast<char*>(block) + kEntryOffset;
        return static_cast<T*>(block);
    }
    // Frees the room of the entry and its holder as well, without running a destructor for them,
    // so the entry must have been destroyed before the block's last holder goes.
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }
    // The memory comes from the global operator new, so one instance may free what another
    // allocated.
    template <class U> bool operator==(const AssetAndEntryAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const AssetAndEntryAllocator<U>&) const { return false; }

    void** entryRoom;
};

} // namespace

bool IsUrlText(std::u16string_view text)
{
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        // The first character must be a letter; digits, plus, minus and dot count only after it.
        // "h2:" passes, "2h:" fails at i = 0.
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

HRESULT IEntryDataManager::ResolveShortcutFile(const std::u16string& path, std::u16string& target, UniquePidl* list)
{
    return ResolveShortcut(nullptr, path, target, 0, false, true, list);
}

DirEntryRefCountPtr MakeDirEntry(AssetPtr asset, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
                                 std::int32_t kind, std::recursive_mutex* listLock)
{
    // Read in a statement of its own, because the next one moves from parent.
    const std::int32_t rootTag = parent.IsNull() ? 0 : parent->GetRootTag();
    return DirEntryRefCountPtr(
        new CDirEntry(std::move(asset), nullptr, std::move(parent), dataManager, rootTag, kind, listLock));
}

// Builds an asset and its entry in a single allocation where it can. The asset is made first, as
// its allocation provides the room for the entry; then the two are tied to each other, and only
// the finished entry is put in a counted pointer.
DirEntryRefCountPtr MakeFoundDirEntry(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent,
                                      DirEntryRefCountPtr source, IEntryDataManager* dataManager, std::int32_t rootTag,
                                      std::recursive_mutex* listLock)
{
    void* room = nullptr;
    // The asset and its entry take their numbers in one step.
    const std::uint64_t numbers = item_numbers::Take(item_numbers::kAsset | item_numbers::kEntry);
    // The parent is passed on without a move because the entry below still needs it; source has no
    // further use here and is moved.
    AssetPtr asset =
        std::allocate_shared<CAsset>(AssetAndEntryAllocator<CAsset>(&room), found, parent, std::move(source),
                                     dataManager, false, item_numbers::AssetPart(numbers));
    const std::int32_t entryId = item_numbers::EntryPart(numbers);
    CDirEntry* entry = nullptr;
    if (room != nullptr)
        entry = new (room) CDirEntry(entryId, std::move(parent), dataManager, rootTag, kEntryOrdinary, listLock);
    else
        entry = new CDirEntry(entryId, std::move(parent), dataManager, rootTag, kEntryOrdinary, listLock);
    // The asset is new and no other thread can reach it: it takes its entry without an exchange.
    asset->SetNewOwnerEntry(entry);
    // From here the entry holds the very block it lies in, so the block cannot go before the entry
    // does. Destroy takes this hold back.
    entry->m_asset = std::move(asset);
    if (room == nullptr)
        return DirEntryRefCountPtr(entry);
    // Must be set before a counted pointer owns the entry: without the flag, Destroy would call
    // delete on an address inside the asset's block.
    entry->m_inAssetBlock = true;
    // The holder goes directly behind the entry, in the bytes that the allocator added as
    // kHolderRoom.
    return DirEntryRefCountPtr::AttachNewInRoom(entry, static_cast<char*>(room) + sizeof(CDirEntry));
}

// Ends an entry the way its memory was obtained: delete for one allocated by itself, a bare
// destructor call for one inside its asset's block.
void CDirEntry::Destroy(CDirEntry* entry)
{
    if (entry == nullptr)
        return;
    if (!entry->m_inAssetBlock) {
        delete entry;
        return;
    }
    // The entry's memory is the asset's block: it must stay until the entry is gone, and goes
    // with the asset's last holder, this one or another. The entry's own holder is taken over, as
    // the destructor would give it back.
    // An asset no one else holds goes with its entry, and need not forget it.
    const AssetPtr block = std::move(entry->m_asset);
    // A count of 1 means that this local pointer is the only holder left. Because m_asset was
    // moved out, the destructor finds it empty and does not tell the asset itself, so a shared
    // asset has to be told here.
    if (block && block.use_count() > 1)
        block->ForgetOwnerEntry(entry);
    // The local pointer is released only after this call, at the end of the function, so the
    // memory outlasts the destructor.
    entry->~CDirEntry();
}

void CDirEntry::InitCommon()
{
    m_uniqueId = item_numbers::EntryPart(item_numbers::Take(item_numbers::kEntry));
}

// Takes a number drawn beforehand and leaves the asset unset. MakeFoundDirEntry, which uses it,
// must still set m_asset and the asset's pointer back to the entry.
CDirEntry::CDirEntry(std::int32_t uniqueId, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
                     std::int32_t rootTag, std::int32_t kind, std::recursive_mutex* listLock)
    : m_dataManager(dataManager), m_uniqueId(uniqueId), m_rootTag(rootTag), m_kind(kind), m_parent(std::move(parent)),
      m_listLock(listLock)
{
}

CDirEntry::CDirEntry(AssetPtr asset, CPidlHolder* list, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
                     std::int32_t rootTag, std::int32_t kind, std::recursive_mutex* listLock)
{
    InitCommon();
    m_asset = std::move(asset);
    m_dataManager = dataManager;
    m_rootTag = rootTag;
    m_kind = kind;
    m_listLock = listLock;
    // A list handed in counts as settled, so GetPIDL will not compute one. A holder without a list
    // is treated like no holder.
    if (list != nullptr && list->HasList()) {
        m_list.Assign(*list, false);
        m_listPending = kTriNo;
    }
    m_parent = std::move(parent);
    // The asset gets a bare pointer to this entry, which the destructor or Destroy withdraws.
    if (m_asset)
        m_asset->SetOwnerEntry(this, false);
}

// The parent is copied, not moved, into the delegated call: the same argument list also reads its
// root tag, and the order in which arguments are evaluated is not fixed.
CDirEntry::CDirEntry(AssetPtr asset, CPidlHolder* list, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
                     std::recursive_mutex* listLock)
    : CDirEntry(std::move(asset), list, parent, dataManager, parent.IsNull() ? 0 : parent->GetRootTag(),
                kEntryOrdinary, listLock)
{
}

CDirEntry::~CDirEntry()
{
    // A shared asset must not keep pointing at an entry that is gone.
    if (m_asset)
        m_asset->ForgetOwnerEntry(this);
}

std::int32_t CDirEntry::GetRootTag()
{
    return m_rootTag;
}

std::uint32_t CDirEntry::GetAssetUniqueID()
{
    return m_asset ? m_asset->GetUniqueNumber() : 0;
}

// Compares entry numbers, so two entries that share one asset are different here; IsSameAsset is
// the test for those.
bool CDirEntry::IsSameEntry(DirEntryRefCountPtr other)
{
    return !other.IsNull() && other->GetUniqueID() == m_uniqueId;
}

bool CDirEntry::IsSameAsset(DirEntryRefCountPtr other)
{
    return m_asset && !other.IsNull() && m_asset->IsSameAsset(other->GetAsset());
}

// The asset's manager takes precedence; the entry's own is used only when there is no asset. The
// result can be null, so callers check it.
IEntryDataManager* CDirEntry::GetDataManager()
{
    return m_asset ? m_asset->GetDataManager() : m_dataManager;
}

// Decides who answers a query. Own means that following was not asked for or the entry is no
// shortcut; Target means that target was filled in. A shortcut without a target gives Zero if
// resolving was not allowed or only the target will do, otherwise Own. The callers in this part
// test for Target alone, so an unresolved shortcut answers for itself.
CDirEntry::Route CDirEntry::RouteShortcut(bool follow, bool resolve, DirEntryRefCountPtr& target, bool targetOnly)
{
    if (!follow || !IsShortcut())
        return Route::Own;
    // Without resolve only a target already cached is used, and the shortcut file is not read.
    target = GetShortcutTarget(false, !resolve);
    if (!target.IsNull())
        return Route::Target;
    return !resolve || targetOnly ? Route::Zero : Route::Own;
}

// Paths and names.

void CDirEntry::PrefetchAsset() const
{
    if (const CAsset* asset = m_asset.get())
        asset->Prefetch();
}

std::u16string CDirEntry::GetPath(bool follow)
{
    DirEntryRefCountPtr target;
    if (follow && IsShortcut()) {
        target = GetShortcutTarget();
        // Unlike GetName, this gives an empty path for a shortcut without a target, not the
        // shortcut's own path. Passing false limits following to one step, even if the target is a
        // shortcut too.
        return target.IsNull() ? std::u16string() : target->GetPath(false);
    }
    return m_asset->GetPath();
}

std::u16string CDirEntry::GetStoredPath()
{
    return m_asset->GetStoredPath();
}

std::u16string CDirEntry::GetSourcePath()
{
    return m_asset->GetSourcePath();
}

void CDirEntry::SetPath(const std::u16string& path)
{
    // The asset takes its own lock; the entry lock is never held while the asset's is taken,
    // since the asset asks its owner entry things under its lock.
    m_asset->SetPath(path);
    VirtualFolderPtr folder = FolderObject();
    if (folder)
        folder->SetPath(path);
    std::lock_guard guard(m_entryLock);
    // The shown name derives from the path. Clearing it only after the asset has the new path
    // keeps a reader in between from caching the old name again.
    m_displayName.clear();
}

void CDirEntry::UpdatePath(const std::u16string& catalogPath, const std::u16string& path, CPidlHolder* list)
{
    (void)catalogPath;
    SetPath(path);
    std::lock_guard listGuard(ListLock());
    if (list != nullptr && list->HasList()) {
        m_list.Assign(*list, false);
        m_listPending = kTriNo;
    } else {
        // The old list describes the old path; it is dropped and marked pending, so the next
        // GetPIDL works it out anew.
        m_list.Free();
        m_listPending = kTriYes;
    }
}

std::u16string CDirEntry::GetName(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetName(false);
    return m_asset->GetName();
}

std::u16string CDirEntry::GetFolderPath()
{
    return m_asset->GetFolderPath();
}

std::u16string CDirEntry::GetDisplayNameCached()
{
    // ComputeDisplayName chooses by folder kind but only looks for the folder object, so the
    // object has to be made beforehand.
    EnsureFolderObject();
    {
        std::lock_guard guard(m_entryLock);
        if (!m_displayName.empty())
            return m_displayName;
    }
    // Bytes of a name that is not UTF-8 show in the legacy code page; the path keeps them.
    const std::u16string computed = orquil::text::NameForDisplay(ComputeDisplayName());
    std::lock_guard guard(m_entryLock);
    // A name stored meanwhile, by another thread or by SetDisplayNameCached, is kept and returned.
    // Empty means not computed.
    if (m_displayName.empty())
        m_displayName = computed;
    return m_displayName;
}

// Setting an empty name drops the cached one, so the next GetDisplayNameCached computes it again.
void CDirEntry::SetDisplayNameCached(const std::u16string& name)
{
    std::lock_guard guard(m_entryLock);
    m_displayName = name;
}

// Shortcuts and plain files show their file name as the extension table gives it, folders a name
// chosen by kind. Shortcuts are tested first, so one never reaches the folder branch. A
// kFolderRoot folder leaves shown empty and so appears with its whole path.
std::u16string CDirEntry::ComputeDisplayName()
{
    const std::u16string path = m_asset->GetPath();
    const std::u16string name = NameOf(path);
    auto withoutHiddenExtension = [&]() { return TheExtensionTable().ShownFileName(name); };
    if (IsShortcut())
        return withoutHiddenExtension();
    if (VirtualFolderPtr folder = FolderObject()) {
        std::u16string shown;
        switch (folder->GetFolderKind()) {
        case kFolderRoot:
            break;
        // "/a/b" gives "b" and "ab" gives "?". "/a/" has nothing after its last slash, so the
        // whole path is shown.
        case kFolderNull: {
            const std::size_t slash = path.find_last_of(u'/');
            shown = slash == std::u16string::npos ? u"?" : path.substr(slash + 1);
            break;
        }
        default:
            shown = name;
            break;
        }
        return shown.empty() ? path : shown;
    }
    return withoutHiddenExtension();
}

bool CDirEntry::GetDisplayName(int flags, std::u16string& name)
{
    DirEntryRefCountPtr target;
    // Bit 2 asks to follow a shortcut. It is cleared for the target, so flags of 3 arrive there as
    // 1 and no second shortcut is followed.
    if (RouteShortcut((flags & 2) != 0, true, target) == Route::Target)
        return target->GetDisplayName(flags & ~2, name);
    return m_asset->GetDisplayNameInFolder(name, flags);
}

void CDirEntry::InvalidateFolderCache()
{
    if (IEntryDataManager* manager = GetDataManager())
        manager->InvalidateFolderCache(m_asset->GetSourcePath(), m_asset->GetStoredPath());
}

std::u16string CDirEntry::GetDisplayPath()
{
    if (HasFolderObject() && IsSpecialRoot())
        return GetDisplayNameCached();
    return GetPath(false);
}

// Parent, shortcut target, identifier list.

DirEntryRefCountPtr CDirEntry::GetParent(bool follow)
{
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target)
        return target->GetParent(false);
    std::lock_guard guard(m_entryLock);
    return m_parent;
}

void CDirEntry::SetParent(DirEntryRefCountPtr parent)
{
    {
        std::lock_guard guard(m_entryLock);
        m_parent = parent;
    }
    // Called after the inner block has released the entry lock, following the lock order described
    // in SetPath.
    m_asset->SetParent(std::move(parent));
}

// Tries the sources in order of precedence: a list, if present, decides alone; then text with a
// scheme, which must be tested before the file check as it names no local file; then an existing
// path. giveUp is set only for an empty or missing path; a null result without it can also mean
// that there is no manager.
DirEntryRefCountPtr CDirEntry::EntryForShortcutText(const std::u16string& text, LPCITEMIDLIST list, bool& giveUp)
{
    giveUp = false;
    IEntryDataManager* manager = GetDataManager();
    if (list != nullptr)
        return manager ? manager->GetDirEntryFromPidl(list) : DirEntryRefCountPtr();
    if (IsUrlText(text))
        return DirEntryRefCountPtr(new CDirEntryURL(text));
    if (text.empty() || !PathExists(text)) {
        giveUp = true;
        return {};
    }
    return manager ? manager->GetDirEntryFromPathString(text, {}) : DirEntryRefCountPtr();
}

DirEntryRefCountPtr CDirEntry::GetShortcutTarget(bool refresh, bool cachedOnly)
{
    if (cachedOnly) {
        std::lock_guard guard(m_entryLock);
        return m_rarely ? m_rarely->shortcutTarget : DirEntryRefCountPtr();
    }
    bool pending;
    {
        std::lock_guard guard(m_entryLock);
        // refresh forces a new search even after an earlier one was settled, and the cached target
        // is released so that it is not returned below.
        pending = m_shortcutPending == kTriYes || refresh;
        if (pending && refresh && m_rarely)
            m_rarely->shortcutTarget.Release();
        if (m_rarely && !m_rarely->shortcutTarget.IsNull())
            return m_rarely->shortcutTarget;
    }
    // Reached without a cached target. If nothing is pending, an earlier search found none, and
    // the shortcut file is not read again.
    if (!pending || !IsShortcut())
        return GetShortcutTarget(false, true);
    // Resolved outside the locks: reading the file may take a while.
    std::u16string text;
    UniquePidl list;
    IEntryDataManager* manager = GetDataManager();
    const bool read = manager != nullptr && SUCCEEDED(manager->ResolveShortcutFile(m_asset->GetPath(), text, &list));
    DirEntryRefCountPtr found;
    if (read) {
        bool giveUp = false;
        found = EntryForShortcutText(text, list.get(), giveUp);
    }
    std::lock_guard guard(m_entryLock);
    if (!found.IsNull() && (!m_rarely || m_rarely->shortcutTarget.IsNull()))
        MadeRarely().shortcutTarget = found;
    // Set after a failed search too, so a broken shortcut does not cost a file read on each query;
    // only refresh tries again.
    m_shortcutPending = kTriNo;
    return m_rarely ? m_rarely->shortcutTarget : DirEntryRefCountPtr();
}

// Builds the list from the parent's list and the item's own name, or else from the whole path.
// True means that the first way worked. On false, out still receives the result of the second way:
// GetPIDL stores either result, CopyPIDL keeps only the first.
bool CDirEntry::ComputePIDL(CPidlHolder& out)
{
    DirEntryRefCountPtr parent = GetParent(false);
    if (!parent.IsNull() && !parent->IsArchiveFolder(false) && !parent->IsOfflineDiscFolder(false)) {
        // The parent may have to compute its own list in the same way, so this can climb several
        // levels until a known list is reached.
        const CPidlHolder& parentList = parent->GetPIDL(false);
        std::shared_ptr<ShellFolder> folder = parent->GetShellFolder();
        UniquePidl relative;
        if (folder && SUCCEEDED(folder->ParseDisplayName(m_asset->GetName(), relative, nullptr)) && relative) {
            // Parsing below the parent gives only the last part. A parent list of parts A, B and a
            // relative part C join to A, B, C.
            UniquePidl joined = ConcatPidls(parentList.Get(), relative.get());
            out.Set(joined.release(), false);
            return true;
        }
    }
    UniquePidl whole = PathToPidl(m_asset->GetPath(), nullptr);
    out.Set(whole.release(), false);
    return false;
}

const CPidlHolder& CDirEntry::GetPIDL(bool follow)
{
    // An online entry's list is returned as it stands, even if empty; none is computed for it.
    if (m_kind == kEntryOnline)
        return m_list;
    DirEntryRefCountPtr target;
    if (RouteShortcut(follow, true, target) == Route::Target) {
        // The target lives as long as this entry caches it.
        return target->GetPIDL(false);
    }
    {
        std::lock_guard guard(ListLock());
        if (m_listPending != kTriYes)
            return m_list;
    }
    // Computed outside the lock (it reads the parent and the asset, which take their own
    // locks); the first list stored wins.
    CPidlHolder computed;
    // Without a parent nothing is computed, and the empty list is stored as settled below.
    if (!GetParent(false).IsNull())
        ComputePIDL(computed);
    std::lock_guard guard(ListLock());
    // Checked again because another thread may have stored a list while the lock was free. Callers
    // may already be reading m_list through the returned reference, so it must not be replaced
    // here.
    if (m_listPending == kTriYes) {
        m_list.Assign(computed, false);
        m_listPending = kTriNo;
    }
    return m_list;
}

// Hands out a copy made under the lock instead of a reference. On false, out is empty if the
// parent is missing or unsuitable, but holds the list made from the whole path if ComputePIDL had
// to fall back on that.
bool CDirEntry::CopyPIDL(CPidlHolder& out)
{
    {
        std::lock_guard guard(ListLock());
        if (m_listPending == kTriNo) {
            out = m_list;
            return true;
        }
    }
    out.Free();
    DirEntryRefCountPtr parent = GetParent(false);
    if (parent.IsNull() || parent->IsArchiveFolder(false) || parent->IsOfflineDiscFolder(false))
        return false;
    // Kept as GetPIDL keeps it: binding the parent and parsing the name read the disk, and a
    // folder entry is asked for its list again by each folder object made for it.
    if (!ComputePIDL(out))
        return false;
    std::lock_guard guard(ListLock());
    if (m_listPending == kTriYes) {
        m_list.Assign(out, true);
        m_listPending = kTriNo;
    }
    return true;
}

void CDirEntry::CopyKnownPIDL(CPidlHolder& out)
{
    std::lock_guard guard(ListLock());
    if (m_listPending == kTriNo)
        out = m_list;
    else
        out.Free();
}

std::shared_ptr<ShellFolder> CDirEntry::GetShellFolder()
{
    const CPidlHolder& list = GetPIDL(false);
    if (!list.HasList())
        return nullptr;
    return BindToShellFolder(list.Get());
}

// Folder object.

VirtualFolderPtr CDirEntry::FolderObject()
{
    std::lock_guard guard(m_entryLock);
    return m_rarely ? m_rarely->folder : VirtualFolderPtr();
}

bool CDirEntry::EnsureFolderObject()
{
    if (FolderObject())
        return true;
    if (!m_asset || !m_asset->IsFolder(true))
        return false;
    IEntryDataManager* manager = GetDataManager();
    if (manager == nullptr)
        return false;
    DirEntryRefCountPtr parent = GetParent(false);
    DirEntryRefCountPtr alternateParent;
    // GetFolderKind only looks, so a parent whose folder object has not been made yet gives
    // kFolderNone and no alternate parent is sought.
    if (!parent.IsNull() && parent->GetFolderKind() == kFolderPrivateArchive)
        alternateParent = manager->GetDirEntryFromPathString(parent->GetPath(false), {});
    // The list goes along only where already known: working it out reads the disk, and making a
    // folder object for each listed child (to name it) needs nothing of it.
    CPidlHolder list;
    CopyKnownPIDL(list);
    VirtualFolderPtr made = manager->CreateFolderObject(m_asset->GetSourcePath(), m_asset->GetStoredPath(), list,
                                                        parent, m_asset->IsArchive(), m_kind, alternateParent);
    std::lock_guard guard(m_entryLock);
    // Two threads making it at once: the first one stored wins.
    if (!m_rarely || !m_rarely->folder) {
        // A failure is not remembered, so the next call tries again. If another thread stored an
        // object meanwhile, this test is not reached and the call succeeds.
        if (!made)
            return false;
        MadeRarely().folder = std::move(made);
    }
    return true;
}

// Does nothing, without a report, if the entry is no private folder root or its folder object
// cannot be had or cast. The lock, create and delete calls behave the same way.
void CDirEntry::UnlockPrivateFolder()
{
    if (IsPrivateFolderRoot() && EnsureFolderObject())
        if (auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject()))
            folder->Open();
}

bool CDirEntry::IsPrivateFolderUnlocked()
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return false;
    auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject());
    return folder && folder->IsOpen();
}

void CDirEntry::LockPrivateFolder()
{
    if (IsPrivateFolderRoot() && EnsureFolderObject())
        if (auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject()))
            folder->Close();
}

void CDirEntry::CreatePrivateFolder()
{
    if (IsPrivateFolderRoot() && EnsureFolderObject())
        if (auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject()))
            folder->CreateNew();
}

void CDirEntry::DeletePrivateFolder()
{
    if (IsPrivateFolderRoot() && EnsureFolderObject())
        if (auto folder = std::dynamic_pointer_cast<CVirtualFolder>(FolderObject())) {
            folder->DeleteAll();
            folder->Close();
        }
}

DirEntryRefCountPtr CDirEntry::GetPrivateStorageFolder()
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return {};
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    IEntryDataManager* data = GetDataManager();
    const std::u16string storage = folder ? folder->GetStoragePath() : std::u16string();
    // An empty storage path covers a failed cast as well as a folder that names no storage.
    if (storage.empty() || !data)
        return {};
    return data->GetDirEntryFromPathString(storage, {});
}

// Gives -5 when the entry is no private folder root or has no fitting folder object; other results
// come from the folder. The restore and delete calls follow the same rule.
int CDirEntry::AddToPrivateFolder(const std::u16string& path, bool copy)
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return -5;
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    return folder ? folder->MoveItemIn(path, copy) : -5;
}

bool CDirEntry::HoldsPrivateItem(const std::u16string& path)
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return false;
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    return folder && folder->ContainsItem(path);
}

std::u16string CDirEntry::GetPrivateItemOrigin(const std::u16string& path)
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return {};
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    return folder ? folder->GetOriginalPathOf(path) : std::u16string();
}

int CDirEntry::RestoreFromPrivateFolder(const std::u16string& path, const std::u16string& destination)
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return -5;
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    return folder ? folder->MoveItemOut(path, destination) : -5;
}

int CDirEntry::DeleteFromPrivateFolder(const std::u16string& path)
{
    if (!IsPrivateFolderRoot() || !EnsureFolderObject())
        return -5;
    auto folder = std::dynamic_pointer_cast<CPrivateFolderRoot>(FolderObject());
    return folder ? folder->DeleteItem(path) : -5;
}

// Asks the parent, not this entry. The parent's folder object is made if it is missing, so a first
// call can cost more than a plain test.
bool CDirEntry::IsArchiveMember()
{
    const DirEntryRefCountPtr parent = GetParent(false);
    return !parent.IsNull() && parent->EnsureFolderObject() && parent->IsArchiveFolder(false);
}

int CDirEntry::DeleteFromArchive(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted)
{
    // Cleared before the checks, so a caller never finds old paths in it after a refusal.
    deleted.clear();
    if (!IsArchiveFolder() || !EnsureFolderObject())
        return -5;
    const VirtualFolderPtr folder = FolderObject();
    if (auto archive = std::dynamic_pointer_cast<CArchiveFolder>(folder))
        return archive->DeleteItems(paths, deleted);
    if (auto priv = std::dynamic_pointer_cast<CPrivateArchiveFolder>(folder))
        return priv->DeleteItems(paths, deleted);
    return -5;
}

bool CDirEntry::GetArchiveMemberCopy(const std::u16string& path, std::u16string& localPath)
{
    if (!IsArchiveFolder() || !EnsureFolderObject())
        return false;
    auto* folder = dynamic_cast<CVirtualFolder*>(FolderObject().get());
    // True promises a usable local path: an empty one counts as failure even if the folder
    // reported success.
    return folder != nullptr && folder->GetCatalogPath(path, localPath) && !localPath.empty();
}

int CDirEntry::RenameInArchive(const std::u16string& path, const std::u16string& newName, bool interactive)
{
    if (!IsArchiveFolder() || !EnsureFolderObject())
        return -5;
    const VirtualFolderPtr folder = FolderObject();
    if (auto archive = std::dynamic_pointer_cast<CArchiveFolder>(folder)) {
        // The archive wants a full target path, so the folder part is kept with its slash. For
        // "docs/a.txt" and "b.txt" the cut is 4, the kept part "docs/" and the target
        // "docs/b.txt"; without a slash the target is just "b.txt". The private kind takes the
        // bare new name instead.
        const std::size_t cut = path.find_last_of(u'/');
        const std::u16string target = (cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1)) + newName;
        return archive->RenameMember(path, target, interactive);
    }
    if (auto priv = std::dynamic_pointer_cast<CPrivateArchiveFolder>(folder))
        return priv->RenameItem(path, newName);
    return -5;
}

bool CDirEntry::ArchiveHolds(const std::u16string& path)
{
    // The order matters: EnsureFolderObject has to succeed before FolderObject is dereferenced.
    return IsArchiveFolder() && EnsureFolderObject() && FolderObject()->ItemExists(path);
}

bool CDirEntry::ArchiveMemberFacts(const std::u16string& path, std::uint64_t& size, std::uint64_t& lastWriteTime)
{
    size = 0;
    lastWriteTime = 0;
    if (!IsArchiveFolder() || !EnsureFolderObject())
        return false;
    // Only CArchiveFolder is asked here; there is no second cast to the private kind as in
    // DeleteFromArchive.
    const auto archive = std::dynamic_pointer_cast<CArchiveFolder>(FolderObject());
    return archive && archive->GetMemberFacts(path, size, lastWriteTime);
}

// Sends the file to whichever archive kind the folder object is. copyRecord reaches only
// CArchiveFolder; the private kind's call has no such argument.
int CDirEntry::CopyIntoArchive(const std::u16string& localPath, const std::u16string& targetPath, bool copyRecord,
                               bool& replaced)
{
    replaced = false;
    if (!IsArchiveFolder() || !EnsureFolderObject())
        return -5;
    const VirtualFolderPtr folder = FolderObject();
    if (auto archive = std::dynamic_pointer_cast<CArchiveFolder>(folder))
        return archive->CopyFileIn(localPath, targetPath, &replaced, nullptr, 0, copyRecord);
    if (auto priv = std::dynamic_pointer_cast<CPrivateArchiveFolder>(folder))
        return priv->CopyFileIn(localPath, targetPath, &replaced);
    return -5;
}

bool CDirEntry::HasFolderObject()
{
    // Not a mere test: this creates the folder object if it can. LacksFolderObject only looks.
    return EnsureFolderObject();
}

bool CDirEntry::LacksFolderObject()
{
    return FolderObject() == nullptr;
}

// kFolderNone can mean a folder whose object has not been made yet. Call EnsureFolderObject first
// where the difference matters.
FolderKind CDirEntry::GetFolderKind()
{
    VirtualFolderPtr folder = FolderObject();
    return folder ? folder->GetFolderKind() : kFolderNone;
}

bool CDirEntry::IsFolderLink()
{
    {
        std::lock_guard guard(m_entryLock);
        if (!IsTriUnknown(m_isFolderLink))
            return IsTriYes(m_isFolderLink);
    }
    // Returns without storing an answer, so m_isFolderLink stays unknown and a later call asks
    // again.
    if (!EnsureFolderObject())
        return false;
    DirEntryRefCountPtr realEntry;
    DirEntryRefCountPtr realParent;
    ResolveRealParent(realEntry, realParent);
    // The reference may point into realEntry, which therefore has to stay in scope until the list
    // has been used.
    const CPidlHolder& list = realEntry.IsNull() ? GetPIDL(false) : realEntry->GetPIDL(false);
    const bool link = FolderObject()->IsLinkFolder(list.Get(), realParent);
    std::lock_guard guard(m_entryLock);
    m_isFolderLink = ToTri(link);
    return link;
}

DirEntryRefCountPtr CDirEntry::GetFolderLinkTarget(bool refresh)
{
    {
        std::lock_guard guard(m_entryLock);
        const DirEntryRefCountPtr known = m_rarely ? m_rarely->linkTarget : DirEntryRefCountPtr();
        // A settled search returns what it found, even if that is nothing.
        if (m_linkPending != kTriYes && !refresh)
            return known;
        if (refresh && m_rarely)
            m_rarely->linkTarget.Release();
        // Ends early if a target is already there or IsFolderLink has settled on no. An unknown
        // answer does not stop the search, and refresh skips both shortcuts.
        if ((!refresh && !known.IsNull()) || (!IsTriUnknown(m_isFolderLink) && !IsTriYes(m_isFolderLink) && !refresh)) {
            m_linkPending = kTriNo;
            return known;
        }
    }
    DirEntryRefCountPtr found;
    if (EnsureFolderObject()) {
        DirEntryRefCountPtr realEntry;
        DirEntryRefCountPtr realParent;
        ResolveRealParent(realEntry, realParent);
        const CPidlHolder& list = realEntry.IsNull() ? GetPIDL(false) : realEntry->GetPIDL(false);
        // The list is whole, from the top: it is read from there, not below the folder itself.
        found = FolderObject()->GetLinkTarget(SHGetDesktopFolder().get(), list.Get(), realParent);
    }
    std::lock_guard guard(m_entryLock);
    if (!found.IsNull() && (!m_rarely || m_rarely->linkTarget.IsNull())) {
        MadeRarely().linkTarget = found;
        // A target proves that the folder is a link, so IsFolderLink need not work it out. Finding
        // none leaves that answer as it was.
        m_isFolderLink = kTriYes;
    }
    m_linkPending = kTriNo;
    return m_rarely ? m_rarely->linkTarget : DirEntryRefCountPtr();
}

bool CDirEntry::FolderItemExists(const std::u16string& path)
{
    // Works for any kind of folder object, whereas ArchiveHolds first insists on an archive.
    return EnsureFolderObject() && FolderObject()->ItemExists(path);
}

bool CDirEntry::CanListContents()
{
    return EnsureFolderObject() && FolderObject()->CanList();
}

bool CDirEntry::IsChildFolder(LPCITEMIDLIST childList, const std::u16string& childPath)
{
    if (!EnsureFolderObject())
        return false;
    // Has to follow EnsureFolderObject: without the object GetFolderKind would give kFolderNone
    // and the record would not be loaded.
    if (GetFolderKind() == kFolderOfflineDisc)
        LoadFolderCatalogRecord(0);
    // Held in a local so that the raw pointer passed below stays valid during the call. It is null
    // if this entry has no list.
    std::shared_ptr<ShellFolder> shellFolder = GetShellFolder();
    return FolderObject()->IsFolderItem(shellFolder.get(), childList, childPath);
}
