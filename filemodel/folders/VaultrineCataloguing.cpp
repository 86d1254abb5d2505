/*
 * Checks the names and paths a catalogued disc gets, and carries out the user's steps on one:
 * picking a drive, importing descriptions, renaming and removing. The folder helpers work on the
 * disc index's table, where entries point to their parent by index and entry 0 is the top.
 * Removing and renaming change the catalogue first and tell the entry notices only once that
 * succeeded. The one shared state is the atomic drive chooser, consulted when several drives are
 * ready.
 */
#include "filemodel/folders/VaultrineCataloguing.h"

#include "core/Volumes.h"
#include "filemodel/folders/CImportDescriptionDlgStandIn.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr UINT kVaultrineNameLengthText = 17109;
constexpr UINT kVaultrineNameCharactersText = 17114;
constexpr UINT kVaultrineNameTakenText = 17149;
constexpr UINT kVaultrineNameTakenCaption = 17150;
constexpr UINT kNoDiscToCatalogText = 17211;
constexpr UINT kNoDiscInDriveText = 17113;

// Not owned: the pointer is only swapped and loaded, so whoever installs a chooser keeps it alive
// while it is installed.
std::atomic<IDiscDriveChooser*> g_discDriveChooser{nullptr};

/// The reader of a removable or optical drive, when its disc is ready.
std::unique_ptr<DiscReader> ReadyDiscReader(const std::u16string& root)
{
    std::unique_ptr<DiscReader> reader = CreateDiscReader(root);
    return reader && reader->IsReady() ? std::move(reader) : nullptr;
}

std::u16string VaultrineLastComponent(const std::u16string& path)
{
    const std::size_t cut = path.find_last_of(u'/');
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

int ShowVaultrineMessage(HWND owner, UINT text, UINT caption, UINT type)
{
    const std::u16string message = orquil::lang::LoadString(text);
    const std::u16string title = orquil::lang::LoadString(caption);
    return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(message.c_str()), reinterpret_cast<LPCWSTR>(title.c_str()),
                       type);
}

/// The path with "\" read as "/", "." and empty parts dropped; none when a ".." part leaves it.
std::optional<std::u16string> CleanVaultrineDiscPath(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    std::u16string clean;
    std::size_t start = 0;
    // The bound is <= so that an empty path or a trailing slash still ends the loop through an
    // empty last part. "\a\.\b//c/" becomes "a/b/c".
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string_view part(path.data() + start, end - start);
        // Refused wherever it stands: "a/../b" gives none too.
        if (part == u"..")
            return std::nullopt;
        if (!part.empty() && part != u".") {
            if (!clean.empty())
                clean += u'/';
            clean += part;
        }
        start = end + 1;
    }
    return clean;
}

} // namespace

UINT CheckVaultrineName(std::u16string& name)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    // Trimming comes before the length check, so a name of blanks counts as empty. It changes the
    // caller's string even when the name is then refused.
    while (!name.empty() && blank(name.back()))
        name.pop_back();
    const auto first = std::find_if_not(name.begin(), name.end(), blank);
    name.erase(name.begin(), first);
    if (name.empty() || name.size() > kVaultrineNameMax)
        return kVaultrineNameLengthText;
    if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos)
        return kVaultrineNameCharactersText;
    return 0;
}

std::u16string BuildVaultrineFolderPath(const std::vector<ImageFolder>& folders, std::size_t index)
{
    // Names are gathered from the folder upwards and joined in reverse. With 1 "Trip" under 0 and
    // 2 "Day1" under 1, index 2 gathers Day1, Trip and gives "Trip/Day1"; folder 0 ends the climb
    // and its own name is left out.
    std::vector<const std::u16string*> names;
    // A chain longer than the table has a loop: it names no folder.
    for (std::size_t steps = 0; index < folders.size() && index != 0; ++steps) {
        if (steps > folders.size())
            return {};
        names.push_back(&folders[index].name);
        const std::int32_t parent = folders[index].parentIndex;
        if (parent < 0 || static_cast<std::size_t>(parent) >= folders.size())
            return {};
        index = static_cast<std::size_t>(parent);
    }
    std::u16string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += u'/';
        path += **it;
    }
    return path;
}

void CollectRemovedFolder(const std::vector<ImageFolder>& folders, std::size_t index,
                          std::vector<std::uint32_t>& removed)
{
    if (index >= folders.size())
        return;
    // Climbs while the parent is itself not present, so a removed subtree is noted once. If 1 is
    // present, 2 lies under 1 and 3 under 2, both with present 0, then 2 and 3 both end at 2. The
    // step limit ends a climb through a parent loop.
    for (std::size_t steps = 0; steps <= folders.size(); ++steps) {
        const std::int32_t parent = folders[index].parentIndex;
        if (parent < 0 || static_cast<std::size_t>(parent) >= folders.size() ||
            static_cast<std::size_t>(parent) == index || folders[static_cast<std::size_t>(parent)].present != 0)
            break;
        index = static_cast<std::size_t>(parent);
    }
    if (std::find(removed.begin(), removed.end(), index) == removed.end())
        removed.push_back(static_cast<std::uint32_t>(index));
}

std::optional<VaultrineItemPaths> GetVaultrineItemPaths(const std::u16string& itemPath, std::int32_t discKind,
                                                        const std::u16string& name, const std::u16string& recordedRoot)
{
    std::u16string path = itemPath;
    std::replace(path.begin(), path.end(), u'\\', u'/');
    if (discKind == kDiscGeneric) {
        // A generic disc's items are stored with the root the disc had when it was read.
        std::u16string root = recordedRoot;
        std::replace(root.begin(), root.end(), u'\\', u'/');
        // Trimmed so that the slash test below fits: "D:/" becomes "D:". A lone "/" is kept and
        // strips nothing, as cleaning drops the leading slash anyway.
        while (root.size() > 1 && root.back() == u'/')
            root.pop_back();
        // The character after the root must be a slash, or root "/media/disc" would also cut
        // "/media/disc2/a.jpg". A path outside the recorded root loses just a drive prefix such as
        // "D:".
        if (!root.empty() && root != u"/" && path.compare(0, root.size(), root) == 0 &&
            (path.size() == root.size() || path[root.size()] == u'/'))
            path.erase(0, root.size());
        else if (path.size() >= 2 && path[1] == u':')
            path.erase(0, 2);
    }
    const std::optional<std::u16string> clean = CleanVaultrineDiscPath(path);
    if (!clean || clean->empty())
        return std::nullopt;
    // With name "Trip" and cleaned path "b/c/a.jpg" the entry path is "Trip/b/c/a.jpg", the
    // location "/b/c" and the file name "a.jpg".
    VaultrineItemPaths paths;
    paths.entryPath = name + u'/' + *clean;
    const std::size_t cut = clean->find_last_of(u'/');
    paths.fileName = cut == std::u16string::npos ? *clean : clean->substr(cut + 1);
    paths.location = cut == std::u16string::npos ? u"/" : u"/" + clean->substr(0, cut);
    return paths;
}

std::u16string FindDiscCatalogFolder(const std::u16string& driveRoot)
{
    // The first path that exists wins, so the bare "Catalog" must stay last: it exists whenever
    // one of its subfolders does and would hide them.
    static constexpr const char16_t* kCandidates[] = {
        u"Catalog/70",       u"Catalog/80",       u"Catalog/80Vantor", u"Catalog/90",  u"Catalog/100",
        u"Catalog/20Vantor", u"Catalog/110",      u"Catalog/25Vantor", u"Catalog/120", u"Catalog/30Vantor",
        u"Catalog/140",      u"Catalog/40Vantor", u"Catalog/50Vantor", u"Catalog/150", u"Catalog/60Vantor",
        u"Catalog/160",      u"Catalog/70Vantor", u"Catalog",
    };
    std::u16string base = driveRoot;
    if (base.empty() || base.back() != u'/')
        base += u'/';
    for (const char16_t* candidate : kCandidates) {
        const std::u16string path = base + candidate;
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    return {};
}

bool ImportVaultrineDescriptions(HWND owner, void* dataManager, const std::vector<ImageFolder>& folders,
                                 const std::u16string& name, ProgressDialog* progress, const std::u16string& sourceRoot,
                                 const std::u16string& entryRoot)
{
    std::vector<std::u16string> locations;
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].hasImages != 0 && folders[i].selected != 0)
            locations.push_back(u"/" + BuildVaultrineFolderPath(folders, i));
    // Also keeps folders.front() below valid: a location can only have come from a non-empty
    // table.
    if (locations.empty())
        return true;
    CImportDescriptionDlg dialog;
    dialog.SetDataManager(dataManager);
    dialog.SetOwner(owner);
    return dialog.Run(locations, name, folders.front().name, progress, sourceRoot, entryRoot);
}

bool RemoveVaultrine(const std::u16string& name, const std::u16string& entryPath, IVaultrineCatalog& catalog,
                     IVaultrineEntryNotices* notices)
{
    std::vector<VaultrineRoot> roots;
    if (!catalog.GetVaultrineRoots(roots))
        return false;
    const auto root = std::find_if(roots.begin(), roots.end(), [&](const VaultrineRoot& r) { return r.name == name; });
    if (root == roots.end())
        return false;
    // Gone from the catalogue first: a Vaultrine that stays is never announced as gone.
    if (!catalog.DeleteFolderRoot(root->rootId))
        return false;
    return notices != nullptr && notices->OnEntryChanged(entryPath, true);
}

bool RenameVaultrine(const std::u16string& entryPath, std::u16string newName, IVaultrineCatalog& catalog,
                     IVaultrineEntryNotices* notices, bool notify, HWND owner)
{
    const std::u16string oldName = VaultrineLastComponent(entryPath);
    // The name becomes the first component of entry paths: it must be a name.
    if (const UINT problem = CheckVaultrineName(newName); problem != 0) {
        ShowVaultrineMessage(owner, problem, kVaultrineNameTakenCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    std::vector<VaultrineRoot> roots;
    if (!catalog.GetVaultrineRoots(roots))
        return false;
    // Vaultrines are looked up by name without regard to case, so two may not differ only in case.
    const bool taken = std::any_of(roots.begin(), roots.end(), [&](const VaultrineRoot& root) {
        // The Vaultrine's own row is left out by exact name, so "trip" can become "Trip".
        return root.name != oldName && orquil::text::EqualsNoCase(root.name, newName);
    });
    // An unchanged name is a success that leaves catalogue and entries alone.
    if (taken || newName == oldName) {
        if (taken)
            ShowVaultrineMessage(owner, kVaultrineNameTakenText, kVaultrineNameTakenCaption, MB_OK | MB_ICONWARNING);
        return !taken;
    }
    // Rebound before the entry is renamed: if the catalogue refuses, the entry keeps the name its
    // root still has.
    if (!catalog.RebindVaultrineRoot(oldName, newName))
        return false;
    return notices != nullptr && notices->RenameEntry(entryPath, newName, notify);
}

IDiscDriveChooser* SetDiscDriveChooser(IDiscDriveChooser* chooser)
{
    return g_discDriveChooser.exchange(chooser);
}

IDiscDriveChooser* GetDiscDriveChooser()
{
    return g_discDriveChooser.load();
}

// Each round tries the given drive or scans for one, and asks the user when nothing is ready. A
// reader passed in non-null is accepted without a check.
bool ChooseVaultrineDiscDrive(std::unique_ptr<DiscReader>& reader, std::u16string& driveRoot, HWND owner, UINT caption,
                              int promptKind)
{
    // A reader whose disc is not ready is not held: the user is asked again instead.
    while (!reader) {
        if (!driveRoot.empty()) {
            reader = ReadyDiscReader(driveRoot);
        } else {
            // Built anew each round, so a disc put in while the warning was up is found. The
            // readers opened here only test the drive and are dropped.
            std::vector<std::u16string> ready;
            if (auto provider = GetVolumeProvider())
                for (const VolumeInfo& volume : provider->GetVolumes())
                    if ((volume.removable || volume.optical) && ReadyDiscReader(volume.root))
                        ready.push_back(volume.root);
            if (ready.size() == 1) {
                // The next round opens this drive through the branch above. driveRoot now stays
                // set, so if the disc is gone, later rounds try this drive alone.
                driveRoot = ready.front();
                continue;
            }
            if (ready.size() > 1) {
                IDiscDriveChooser* chooser = GetDiscDriveChooser();
                // No chooser counts as a cancel: with several discs ready there is no default.
                const int chosen = chooser != nullptr ? chooser->ChooseDrive(ready) : -1;
                if (chosen < 0 || static_cast<std::size_t>(chosen) >= ready.size())
                    return false;
                driveRoot = ready[static_cast<std::size_t>(chosen)];
                reader = ReadyDiscReader(driveRoot);
                return reader != nullptr;
            }
        }
        if (reader)
            break;
        const UINT text = promptKind != 0 ? kNoDiscToCatalogText : kNoDiscInDriveText;
        const UINT buttons = promptKind != 0 ? MB_OKCANCEL : MB_RETRYCANCEL;
        const int answer = ShowVaultrineMessage(owner, text, caption, buttons | MB_ICONWARNING);
        // OK and Retry both mean another try, since either button set may have been shown; any
        // other answer ends the search.
        if (answer != IDOK && answer != IDRETRY)
            return false;
    }
    return true;
}
