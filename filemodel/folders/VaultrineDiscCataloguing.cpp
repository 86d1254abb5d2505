/*
 * Turns a disc, or a saved index of one, into catalogue rows, and later brings those rows into
 * line with the disc. CatalogVaultrineDisc and UpdateVaultrineDisc open a reader, let a scan step
 * identify the root and fill a CDiscIndex, then pass that index to CatalogVaultrineItems;
 * CatalogVaultrineFromFile loads the index from a file and has no reader. The index carries the
 * state between steps: header, folder list, items and Vaultrine name. The name and root id must be
 * settled before items are recorded, because entry paths and folder rows are built from them.
 */
#include "filemodel/folders/VaultrineDiscCataloguing.h"

#include "filemodel/folders/DiscFolderSelection.h"
#include "imageio/Image.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace orquil::vaultrinecataloguing {

namespace fs = std::filesystem;

// String ids, resolved by LoadString or handed as numbers to the progress calls. kCatalogCaption
// also serves as a fallback disc name in NameForIndexFile, so changing its string changes what
// such discs are called.
constexpr UINT kCatalogCaption = 17108;
constexpr UINT kUpdateCaption = 17110;
constexpr UINT kItemText = 17112;
constexpr UINT kDiscUnreadableText = 17115;
constexpr UINT kLookingForDiscText = 17143;
constexpr UINT kCataloguingText = 17144;
constexpr UINT kCheckingText = 17145;
constexpr UINT kIndexUnreadableText = 17146;
constexpr UINT kIndexCaption = 17147;
constexpr UINT kIndexTakenText = 17148;
constexpr UINT kDiscTakenText = 17151;
constexpr UINT kNoImagesText = 17152;
constexpr UINT kVanishedText = 17153;
constexpr UINT kReadingDiscText = 17189;
constexpr UINT kScanningText = 17199;

// Hides the progress before the box opens and leaves it hidden. That suits the callers here, which
// give up right after the message; a caller that goes on has to show the progress again itself.
int Message(VaultrineCatalogContext& context, UINT text, UINT caption, UINT type,
            const std::u16string* argument = nullptr)
{
    if (context.ui != nullptr)
        context.ui->ShowProgress(false);
    std::u16string message = orquil::lang::LoadString(text);
    if (argument != nullptr) {
        CString formatted;
        // If formatting fails, the unformatted string is shown rather than nothing.
        if (formatted.Format(message.c_str(), *argument))
            message = formatted.GetString();
    }
    const std::u16string title = orquil::lang::LoadString(caption);
    return MessageBoxW(context.owner, reinterpret_cast<LPCWSTR>(message.c_str()),
                       reinterpret_cast<LPCWSTR>(title.c_str()), type);
}

// Callback for DiscReader::Scan. The object must be the very IVaultrineCatalogingUI pointer passed
// to Scan, since it comes back as void* and is cast without a check. The result is 0 once Step
// reports a cancel, otherwise 1, also when there is no UI.
int ScanStep(void* object, int done, int total)
{
    auto* ui = static_cast<IVaultrineCatalogingUI*>(object);
    return ui == nullptr || ui->Step(done, total) ? 1 : 0;
}

void ScanText(void* object, const std::u16string& text)
{
    if (auto* ui = static_cast<IVaultrineCatalogingUI*>(object))
        ui->SetProgressText(text);
}

bool UserCancelled(VaultrineCatalogContext& context)
{
    return context.ui != nullptr && context.ui->IsCancelled();
}

// The name may be a bare Vaultrine name or a longer path below it. With offlineRoot "Offline
// Media", "Trip" gives "Offline Media/Trip" and "Trip/a.jpg" gives "Offline Media/Trip/a.jpg";
// with an empty root the name comes back unchanged.
std::u16string VaultrineEntryPath(const VaultrineCatalogContext& context, const std::u16string& name)
{
    return context.offlineRoot.empty() ? name : context.offlineRoot + u'/' + name;
}

// Keeps the top folder from producing a double slash: "/" and "Day1" give "/Day1", while "/Day1"
// and "Raw" give "/Day1/Raw". Catalogue locations are looked up by this exact form.
std::u16string JoinLocation(const std::u16string& location, const std::u16string& name)
{
    return location == u"/" ? u"/" + name : location + u'/' + name;
}

/// Where a generic disc's items were stored from: the reader's mount point for a disc read here,
/// the header's recorded root for an index.
std::u16string RecordedRootOf(const CDiscIndex& index, const DiscReader* reader)
{
    if (reader != nullptr && index.Header().DiscKind() == kDiscGeneric)
        return reader->GetRootPath();
    return index.Header().RootPath();
}

// Accepts both kinds of slash: "C:\discs\trip.idx" and "C:/discs/trip.idx" both give "trip.idx". A
// path without a slash is returned whole, and one that ends in a slash gives an empty string.
std::u16string LastComponent(const std::u16string& path)
{
    std::u16string clean = path;
    std::replace(clean.begin(), clean.end(), u'\\', u'/');
    const std::size_t cut = clean.find_last_of(u'/');
    return cut == std::u16string::npos ? clean : clean.substr(cut + 1);
}

// Follows links, so a link to a folder counts as a folder. Whenever stat fails the answer is
// false, whatever the reason.
bool FolderExists(const std::u16string& path)
{
    struct stat info {};
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Tests for exactly 1; a folder whose selected field holds another non-zero value does not count.
bool AnySelected(const std::vector<ImageFolder>& folders)
{
    return std::any_of(folders.begin(), folders.end(), [](const ImageFolder& f) { return f.selected == 1; });
}

/// The name of an index file's disc: its label, else the file's name; characters a name cannot
/// hold become "_".
std::u16string NameForIndexFile(const CDiscIndex& index, const std::u16string& path)
{
    std::u16string name = index.Header().VolumeLabel();
    if (name.empty()) {
        name = LastComponent(path);
        // Cuts at the last dot, so "trip.2.idx" becomes "trip.2". A dot in first place is kept, as
        // cutting there would leave no name.
        if (const std::size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0)
            name.erase(dot);
    }
    for (char16_t& c : name)
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos || c < 0x20)
            c = u'_';
    // The checks work on a copy, which gets replaced when it is refused: first by the catalogue
    // caption, then, if that is refused too, by the fixed name "Disc".
    std::u16string checked = name;
    if (CheckVaultrineName(checked) != 0)
        checked = orquil::lang::LoadString(kCatalogCaption);
    if (CheckVaultrineName(checked) != 0)
        checked = u"Disc";
    return checked;
}

// If the roots cannot be read the list is empty, just as for a catalogue without roots.
std::vector<std::u16string> VaultrineNames(IVaultrineCatalog& catalog)
{
    std::vector<VaultrineRoot> roots;
    std::vector<std::u16string> names;
    if (catalog.GetVaultrineRoots(roots))
        for (const VaultrineRoot& root : roots)
            names.push_back(root.name);
    return names;
}

// Compares names exactly, case included, and returns the first match. ScanNewVaultrineDisc uses it
// to find the id of a root that came in with the disc's own catalogue.
std::optional<VaultrineRoot> RootNamed(IVaultrineCatalog& catalog, const std::u16string& name)
{
    std::vector<VaultrineRoot> roots;
    if (!catalog.GetVaultrineRoots(roots))
        return std::nullopt;
    for (const VaultrineRoot& root : roots)
        if (root.name == name)
            return root;
    return std::nullopt;
}

// Undoes a catalogue run that failed or was cancelled. Dereferences context.catalog, so the caller
// must have checked it for null.
bool RemoveNamedVaultrine(VaultrineCatalogContext& context, const std::u16string& name)
{
    return RemoveVaultrine(name, VaultrineEntryPath(context, name), *context.catalog, context.notices);
}

/// Whether a folder location lies in a folder the user deselected.
bool InDeselectedFolder(const std::u16string& location, const std::vector<ImageFolder>& folders,
                        const std::vector<std::uint32_t>& removed)
{
    for (std::uint32_t index : removed) {
        if (index == 0)
            return true; // the whole disc
        // Only the folder itself matches, not what lies below it; a subfolder counts when its own
        // index is in removed. The size test skips a record whose path is empty, since the
        // resulting "/" would match the top folder.
        const std::u16string folder = u"/" + BuildVaultrineFolderPath(folders, index);
        if (folder.size() > 1 && location == folder)
            return true;
    }
    return false;
}

// Walks the catalogue's folder tree depth first and compares it with the disc. Subfolders are
// tested against the file system, assets against itemEntries, the entry paths of the scanned
// items. location is the folder's path within the disc, and entryBase goes in front of it to form
// an entry.
void CollectVanished(VaultrineCatalogContext& context, std::int64_t rootId, std::int64_t folderId,
                     const std::u16string& location, const std::u16string& entryBase, const std::u16string& driveRoot,
                     const std::vector<std::u16string>& itemEntries, const std::vector<ImageFolder>& folders,
                     const std::vector<std::uint32_t>& removed, std::vector<std::u16string>& vanished, int depth)
{
    // A catalogue deeper than any disc is damaged: stop rather than recurse without end.
    if (depth > 128 || folderId == 0)
        return;
    IVaultrineCatalog& catalog = *context.catalog;
    std::vector<std::u16string> children;
    if (catalog.GetChildFolders(folderId, children)) {
        for (const std::u16string& child : children) {
            const std::u16string childLocation = JoinLocation(location, child);
            // A missing folder is reported as one entry and not entered, so its contents are not
            // listed one by one.
            if (!FolderExists(ResolveDiscItemPath(driveRoot, childLocation, {}))) {
                vanished.push_back(entryBase + childLocation);
                continue;
            }
            std::int64_t childId = 0;
            if (catalog.GetFolderID(rootId, childLocation, childId))
                CollectVanished(context, rootId, childId, childLocation, entryBase, driveRoot, itemEntries, folders,
                                removed, vanished, depth + 1);
        }
    }
    // Comes after the subfolders on purpose: a selected folder below a deselected one is still
    // checked. The assets of the deselected folder itself are left to
    // RemoveDeselectedVaultrineFolders, so they are not put to the user as vanished.
    if (InDeselectedFolder(location, folders, removed))
        return;
    std::vector<VaultrineAsset> assets;
    if (!catalog.GetFolderAssets(folderId, assets))
        return;
    for (const VaultrineAsset& asset : assets) {
        const std::u16string entry = entryBase + JoinLocation(location, asset.name);
        // Ignores case, so a name that differs from the catalogue only in case is not taken for a
        // vanished file.
        const bool onDisc = std::any_of(itemEntries.begin(), itemEntries.end(), [&](const std::u16string& item) {
            return orquil::text::EqualsNoCase(item, entry);
        });
        if (!onDisc)
            vanished.push_back(entry);
    }
}

} // namespace orquil::vaultrinecataloguing

using namespace orquil::vaultrinecataloguing;

// Rebuilds the list from scratch with the drive root as record 0, which has parent -1. Other code
// relies on that position: index 0 in a removed list means the whole disc.
bool CollectVaultrineDiscFolders(const std::u16string& driveRoot, std::vector<ImageFolder>& folders)
{
    folders.clear();
    ImageFolder top;
    top.name = driveRoot;
    top.parentIndex = -1;
    folders.push_back(top);
    const bool any = CollectFolders(driveRoot, folders, 0, IsDiscImageFileName);
    // Marks the top record even when the images lie deeper, so code that selects the folders with
    // hasImages set selects the top as well.
    if (any)
        folders.front().hasImages = 1;
    return any;
}

// Writes rootId only on success. A root that comes back with id 0 counts as a failure, because 0
// stands for "no root" throughout this code.
bool AddVaultrineRoot(IVaultrineCatalog& catalog, const std::u16string& discId, const std::u16string& name,
                      const std::u16string& label, std::int64_t& rootId)
{
    VaultrineRoot root;
    root.discId = discId;
    root.name = name;
    root.label = label;
    if (!catalog.AddVaultrineRoot(root) || root.rootId == 0)
        return false;
    rootId = root.rootId;
    return true;
}

// Attribute 1 marks the folder as taking part in the catalogue. ScanCataloguedVaultrineDisc reads
// a non-zero value as "preselect this folder", and RemoveDeselectedVaultrineFolders sets it back
// to 0.
bool EnsureVaultrineFolder(IVaultrineCatalog& catalog, std::int64_t rootId, const std::u16string& location,
                           std::int64_t& folderId)
{
    folderId = 0;
    return catalog.EnsureFolderID(rootId, location, folderId) && folderId != 0 &&
           catalog.SetFolderAttributes(folderId, 1);
}

// Identifies the disc, has it named, picks its folders, scans it and ends with a root in the
// catalogue. Needs context.catalog and context.ui. On failure imported may already be true; the
// caller must then remove the root under the index's name.
bool ScanNewVaultrineDisc(VaultrineCatalogContext& context, DiscReader& reader, const std::u16string& driveRoot,
                          CDiscIndex& index, bool& imported, std::int64_t& rootId)
{
    IVaultrineCatalog& catalog = *context.catalog;
    std::u16string label;
    if (!reader.ReadDiscInfo(index.MutableHeader(), label)) {
        Message(context, kDiscUnreadableText, kCatalogCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    index.SetHeaderValid();
    const std::u16string discId = index.Header().DiscID();
    // Tested before the naming dialog, so the user is not asked to name a disc that is already
    // catalogued.
    if (MatchVaultrineRoot(catalog, &discId, &label, nullptr)) {
        Message(context, kDiscTakenText, kCatalogCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    context.ui->ShowProgress(false);
    if (!context.ui->NameDisc(index, label))
        return false;
    context.ui->ShowProgress(true);
    // The name is made unique after the dialog, and the adjusted name is stored back in the index
    // because the callers read it from there.
    index.SetVaultrineName(MakeUniqueVaultrineName(index.GetVaultrineName(), VaultrineNames(catalog)));
    const std::u16string name = index.GetVaultrineName();

    const std::u16string ownCatalogue = FindDiscCatalogFolder(driveRoot);
    VaultrineRoot root;
    root.name = name;
    root.discId = discId;
    root.label = label;
    // Three ways on from here. If the disc's own catalogue is imported, the folders with images
    // are selected without asking. If there is none or the import fails, a generic disc goes to
    // the folder chooser, and another kind of disc is scanned without a choice.
    if (!ownCatalogue.empty() && catalog.ImportDiscCatalogue(ownCatalogue, root)) {
        std::vector<ImageFolder>& folders = index.MutableFolders();
        CollectVaultrineDiscFolders(driveRoot, folders);
        for (ImageFolder& folder : folders)
            if (folder.hasImages != 0)
                folder.selected = 1;
        // Set before the scan, so that if the scan fails the caller knows a root has already gone
        // in.
        imported = true;
    } else if (reader.GetDiscKind() == kDiscGeneric) {
        std::vector<ImageFolder>& folders = index.MutableFolders();
        if (!CollectVaultrineDiscFolders(driveRoot, folders)) {
            Message(context, kNoImagesText, kCatalogCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
        context.ui->ShowProgress(false);
        if (!context.ui->ChooseFolders(folders, name))
            return false;
        if (!AnySelected(folders)) {
            Message(context, kNoImagesText, kCatalogCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
        context.ui->ShowProgress(true);
    }
    if (reader.Scan(index, ScanStep, context.ui, ScanText) < 0)
        return false;
    // An imported disc already has its root, so it is looked up by name; adding one here would
    // make a second. Without an import the root is added only now, after the scan, so an aborted
    // scan leaves no root behind.
    if (imported) {
        const std::optional<VaultrineRoot> added = RootNamed(catalog, name);
        rootId = added ? added->rootId : 0;
        return added.has_value();
    }
    return AddVaultrineRoot(catalog, discId, name, label, rootId);
}

// Counterpart of ScanNewVaultrineDisc for a disc that has a root: finds that root, preselects
// folders from the catalogue's state and scans. removed receives the folders the user has just
// deselected; it stays as passed in when no chooser is shown.
bool ScanCataloguedVaultrineDisc(VaultrineCatalogContext& context, DiscReader& reader,
                                 const std::u16string& driveRoot, CDiscIndex& index, std::int64_t& rootId,
                                 std::vector<std::uint32_t>& removed)
{
    IVaultrineCatalog& catalog = *context.catalog;
    std::u16string label;
    if (!reader.ReadDiscInfo(index.MutableHeader(), label)) {
        Message(context, kDiscUnreadableText, kUpdateCaption, MB_OK | MB_ICONWARNING);
        return false;
    }
    index.SetHeaderValid();
    const std::u16string discId = index.Header().DiscID();
    VaultrineRoot match;
    if (!MatchVaultrineRoot(catalog, &discId, &label, &match)) {
        // An update never makes a root: the disc must be bound to a catalogued one first.
        context.ui->ShowProgress(false);
        if (!context.ui->ConfirmRebind())
            return false;
        std::optional<VaultrineRoot> chosen = context.ui->Rebind(catalog, discId, label, driveRoot);
        if (!chosen)
            return false;
        match = *chosen;
    }
    // From here on the catalogued name is used, not the disc's label, so that entries are formed
    // under the same path as before.
    index.SetVaultrineName(match.name);
    rootId = match.rootId;

    std::vector<ImageFolder>& folders = index.MutableFolders();
    if (FolderExists(ResolveDiscItemPath(driveRoot, u"Catalog", {}))) {
        CollectVaultrineDiscFolders(driveRoot, folders);
        for (ImageFolder& folder : folders)
            if (folder.hasImages != 0)
                folder.selected = 1;
    } else if (reader.GetDiscKind() == kDiscGeneric) {
        if (!CollectVaultrineDiscFolders(driveRoot, folders)) {
            Message(context, kNoImagesText, kUpdateCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::u16string location = u"/" + BuildVaultrineFolderPath(folders, i);
            std::int64_t folderId = 0;
            // A folder without a row is new on the disc: it keeps present and selected as the
            // folder scan left them. A known folder gets present = 1, and is preselected if its
            // attributes are not 0.
            if (!catalog.GetFolderID(rootId, location, folderId) || folderId == 0)
                continue;
            std::int32_t attributes = 0;
            if (catalog.GetFolderAttributes(folderId, attributes) && attributes != 0)
                folders[i].selected = 1;
            folders[i].present = 1;
        }
        removed.clear();
        // Remembers the selection before the dialog by position, so the chooser must not reorder
        // or shrink the list. If 0, 2 and 3 were selected and the user clears 2, only 2 is passed
        // to CollectRemovedFolder; folders that were not selected before are not reported.
        std::vector<std::size_t> before;
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (folders[i].selected == 1)
                before.push_back(i);
        context.ui->ShowProgress(false);
        if (!context.ui->ChooseFolders(folders, match.name))
            return false;
        if (!AnySelected(folders)) {
            Message(context, kNoImagesText, kUpdateCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
        for (std::size_t i : before)
            if (folders[i].selected != 1)
                CollectRemovedFolder(folders, i, removed);
        context.ui->ShowProgress(true);
    }
    return reader.Scan(index, ScanStep, context.ui, ScanText) >= 0;
}

// Fills values in steps, so after a false result they may be partly set and should not be saved. A
// regular file that is no recognised image fails too, but only after its size and times have been
// written.
bool ReadVaultrineFileInfo(const std::u16string& file, VaultrineAssetValues& values)
{
    const std::string path = orquil::text::Utf16ToUtf8(file);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Converts Unix time to FILETIME: 11644473600 seconds lie between 1601 and 1970, and a second
    // has 10000000 ticks of 100 ns. One second after the epoch gives 116444736010000000. A zero
    // time stays 0 instead of becoming the 1970 date.
    const auto fileTime = [](const struct timespec& t) {
        return t.tv_sec <= 0 && t.tv_nsec == 0 ? 0
                                               : static_cast<std::uint64_t>(t.tv_sec + 11644473600) * 10000000u +
                                                     static_cast<std::uint64_t>(t.tv_nsec / 100);
    };
    values.sourcePath = file;
    values.size = static_cast<std::uint64_t>(info.st_size);
    values.modified = fileTime(info.st_mtim);
    values.created = fileTime(info.st_ctim);
    values.accessed = fileTime(info.st_atim);
    // True only if no write bit is set at all: mode 0444 is read-only, 0644 is not.
    values.readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const std::u16string name = LastComponent(file);
    values.hidden = !name.empty() && name.front() == u'.';
    const std::optional<DiscImageInfo> image = ProbeDiscImage(file);
    if (!image)
        return false;
    values.formatCode = image->formatCode;
    values.width = image->width;
    values.height = image->height;
    values.bitsPerPixel = image->bitsPerPixel;
    values.pages = image->pages;
    values.attributes = image->infoFlags;
    return true;
}

// Used when there is no file to look at. The cleared sourcePath tells the receiver that the values
// come from an index.
void ApplyVaultrineItemInfo(const PictItem& item, VaultrineAssetValues& values)
{
    values.sourcePath.clear();
    values.size = item.FileSize();
    values.formatCode = item.FormatCode();
    values.width = item.Width();
    values.height = item.Height();
    values.bitsPerPixel = item.BitsPerPixel();
    values.pages = item.PageCount();
    values.attributes = item.InfoFlags();
    // Text 0 is the item's path, which CatalogVaultrineItems reads, so the descriptive texts start
    // at 1.
    values.texts = {item.texts[1], item.texts[2], item.texts[3]};
    // Bit 0 of the flags says whether the item's file time may be used; without it both dates
    // become 0, meaning unknown.
    const std::uint64_t date = (item.Flags() & 1u) != 0 ? item.FileTime() : 0;
    values.date = values.modified = date;
    values.readOnly = true;
}

// The result says whether the image could be opened, not whether the thumbnail was stored. With no
// asset store the image is still opened, so unreadable images are noticed all the same.
bool StoreVaultrineItemThumbnail(VaultrineCatalogContext& context, CDiscIndex& index, std::size_t item,
                                 DiscReader& reader, const std::u16string& entryPath)
{
    std::unique_ptr<PhotoItem> photo = CreateDiscItem(index, item, &reader);
    if (!photo)
        return false;
    std::unique_ptr<Image> image;
    if (!reader.OpenItemImage(*photo, context.thumbnailSize, image, {}) || !image)
        return false;
    if (context.assets != nullptr)
        context.assets->StoreThumbnail(entryPath, *image);
    return true;
}

// Handles each item in one of two ways: with a reader the thumbnail and values come from the file
// on the disc, without one from the index. A cancel just ends the loop, and the result does not
// reveal it; a caller that must undo the work has to ask UserCancelled.
bool CatalogVaultrineItems(VaultrineCatalogContext& context, const std::u16string& name, std::int64_t rootId,
                           CDiscIndex& index, DiscReader* reader, const std::u16string& recordedRoot)
{
    bool someUnread = false;
    const std::int32_t kind = index.Header().DiscKind();
    const std::size_t count = index.Items().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (UserCancelled(context))
            break;
        const std::u16string itemPath = index.Items()[i].texts[0];
        if (context.ui != nullptr) {
            CString text;
            if (text.Format(orquil::lang::LoadString(kItemText).c_str(), itemPath))
                context.ui->SetProgressText(text.GetString());
            if (!context.ui->Step(static_cast<int>(i), static_cast<int>(count)))
                break;
        }
        // The folder row has to exist before the asset, since the asset row carries its id. An
        // item whose path cannot be mapped, or whose folder is refused, is skipped and counted as
        // unread while the rest go on.
        const std::optional<VaultrineItemPaths> paths = GetVaultrineItemPaths(itemPath, kind, name, recordedRoot);
        std::int64_t folderId = 0;
        if (!paths || !EnsureVaultrineFolder(*context.catalog, rootId, paths->location, folderId)) {
            someUnread = true;
            continue;
        }
        VaultrineAssetValues values;
        values.entryPath = VaultrineEntryPath(context, paths->entryPath);
        values.folderId = folderId;
        values.fileName = paths->fileName;
        if (reader != nullptr) {
            if (!StoreVaultrineItemThumbnail(context, index, i, *reader, values.entryPath))
                someUnread = true;
            const std::u16string file = ResolveDiscItemPath(reader->GetRootPath(), itemPath, recordedRoot);
            // No asset row is written if the file cannot be read or is no image, even if a
            // thumbnail was stored just before.
            if (ReadVaultrineFileInfo(file, values) && context.assets != nullptr)
                context.assets->SaveAsset(values);
            continue;
        }
        // Tries thumbnail 0 first and falls back to 1. An item with neither is counted as unread,
        // but its row is still saved below.
        CDIBPtr thumbnail = index.GetThumbnailImage(i, 0, context.thumbnailSize);
        if (thumbnail.IsNull())
            thumbnail = index.GetThumbnailImage(i, 1, context.thumbnailSize);
        if (thumbnail.IsNull())
            someUnread = true;
        else if (context.assets != nullptr)
            context.assets->StoreThumbnail(values.entryPath, thumbnail);
        ApplyVaultrineItemInfo(index.Items()[i], values);
        if (context.assets != nullptr)
            context.assets->SaveAsset(values);
    }
    return someUnread;
}

// Builds the scanned items' entry paths with the same calls CatalogVaultrineItems uses, so that
// both sides of the comparison have the same form. Adds nothing if the root has no top folder row.
void CollectVanishedVaultrineEntries(VaultrineCatalogContext& context, std::int64_t rootId, const std::u16string& name,
                                     const std::u16string& driveRoot, const CDiscIndex& index,
                                     const std::u16string& recordedRoot, const std::vector<std::uint32_t>& removed,
                                     std::vector<std::u16string>& vanished)
{
    std::vector<std::u16string> itemEntries;
    const std::u16string base = VaultrineEntryPath(context, name);
    for (const PictItem& item : index.Items())
        if (auto paths = GetVaultrineItemPaths(item.texts[0], index.Header().DiscKind(), name, recordedRoot))
            itemEntries.push_back(VaultrineEntryPath(context, paths->entryPath));
    std::int64_t topId = 0;
    if (!context.catalog->GetFolderID(rootId, u"/", topId) || topId == 0)
        return;
    CollectVanished(context, rootId, topId, u"/", base, driveRoot, itemEntries, index.Folders(), removed, vanished,
                    0);
}

// Takes the contents of deselected folders out of the catalogue by notice and adds their entries
// to changed, which is filled even when there is no notices object. Indices beyond the folder list
// and folders without a row are skipped.
void RemoveDeselectedVaultrineFolders(VaultrineCatalogContext& context, const std::vector<std::uint32_t>& removed,
                                      std::int64_t rootId, const CDiscIndex& index, const std::u16string& name,
                                      std::vector<std::u16string>& changed)
{
    IVaultrineCatalog& catalog = *context.catalog;
    const std::vector<ImageFolder>& folders = index.Folders();
    const std::u16string base = VaultrineEntryPath(context, name);
    for (std::uint32_t i : removed) {
        if (i >= folders.size())
            continue;
        const std::u16string location = u"/" + BuildVaultrineFolderPath(folders, i);
        std::int64_t folderId = 0;
        if (!catalog.GetFolderID(rootId, location, folderId) || folderId == 0)
            continue;
        // The top folder is the base itself: appending its "/" would turn "Trip/a.jpg" into
        // "Trip//a.jpg".
        const std::u16string folderEntry = location == u"/" ? base : base + location;
        // present is 0 when the folder had no row at the time of the choice. If it has one by now,
        // the folder is reported as a single entry. A folder known before has its assets reported
        // one by one and keeps its row.
        if (folders[i].present == 0) {
            if (context.notices != nullptr)
                context.notices->OnEntryChanged(folderEntry, false);
            changed.push_back(folderEntry);
            continue;
        }
        std::vector<VaultrineAsset> assets;
        if (catalog.GetFolderAssets(folderId, assets)) {
            for (const VaultrineAsset& asset : assets) {
                const std::u16string entry = folderEntry + u'/' + asset.name;
                if (context.notices != nullptr)
                    context.notices->OnEntryChanged(entry, false);
                changed.push_back(entry);
            }
        }
        // The 0 makes the next update show the folder unselected.
        catalog.SetFolderAttributes(folderId, 0);
    }
}

std::optional<std::u16string> CatalogVaultrineDisc(VaultrineCatalogContext& context, std::u16string driveRoot,
                                                   bool* imported, int promptKind)
{
    if (context.catalog == nullptr || context.ui == nullptr)
        return std::nullopt;
    // Ends the progress on each way out of the function, early returns included. context.ui was
    // checked above, so the destructor can use it without a test.
    struct ProgressScope {
        IVaultrineCatalogingUI* ui;
        ~ProgressScope() { ui->EndProgress(); }
    } scope{context.ui};
    context.ui->BeginProgress(kCatalogCaption, kLookingForDiscText);
    std::unique_ptr<DiscReader> reader;
    if (!ChooseVaultrineDiscDrive(reader, driveRoot, context.owner, kCatalogCaption, promptKind))
        return std::nullopt;
    context.ui->SetProgressMessage(kReadingDiscText);
    context.ui->SetProgressMessage(kScanningText);
    // A local flag, because imported may be null while the cleanup below still has to know whether
    // a root went in.
    bool ownCatalogue = false;
    if (imported != nullptr)
        *imported = false;
    CDiscIndex index;
    std::int64_t rootId = 0;
    if (!ScanNewVaultrineDisc(context, *reader, driveRoot, index, ownCatalogue, rootId)) {
        if (imported != nullptr)
            *imported = ownCatalogue;
        // The disc's own catalogue went in before the failure: take it out again.
        if (ownCatalogue)
            RemoveNamedVaultrine(context, index.GetVaultrineName());
        return std::nullopt;
    }
    if (imported != nullptr)
        *imported = ownCatalogue;
    const std::u16string name = index.GetVaultrineName();
    context.ui->SetProgressMessage(kCataloguingText);
    // The result is ignored: images that cannot be read do not make the whole disc fail.
    CatalogVaultrineItems(context, name, rootId, index, reader.get(), RecordedRootOf(index, reader.get()));
    // The root and some items are already recorded at this point, so a cancel has to remove the
    // Vaultrine again; the same goes for a failed description import below.
    if (UserCancelled(context)) {
        RemoveNamedVaultrine(context, name);
        return std::nullopt;
    }
    reader.reset();
    if (!ImportVaultrineDescriptions(context.owner, context.dataManager, index.Folders(), name, nullptr, driveRoot,
                                     VaultrineEntryPath(context, name))) {
        RemoveNamedVaultrine(context, name);
        return std::nullopt;
    }
    return VaultrineEntryPath(context, name);
}

// Needs a catalogue but no UI. The disc need not be present: paths are interpreted with the root
// recorded in the index header, and thumbnails come from the index.
std::optional<std::u16string> CatalogVaultrineFromFile(VaultrineCatalogContext& context, const std::u16string& path,
                                                       bool* someUnread)
{
    if (context.catalog == nullptr)
        return std::nullopt;
    CDiscIndex index;
    index.SetIndexPath(path);
    if (index.LoadIndex(CDiscIndex::kLoadHeader | CDiscIndex::kLoadItems) != 0 || !index.AreItemsRead()) {
        Message(context, kIndexUnreadableText, kIndexCaption, MB_OK | MB_ICONERROR);
        return std::nullopt;
    }
    // Without a thumbnail store the images are recorded without thumbnails.
    index.OpenThumbnailStore();
    std::u16string discId = index.Header().DiscID();
    // The id is brought into its normal form before the comparison, and the same form is stored
    // with the new root, so loading this index a second time is recognised.
    if (discId.size() != 9)
        NormalizeVaultrineDiscID(discId);
    std::vector<VaultrineRoot> roots;
    if (!context.catalog->GetVaultrineRoots(roots))
        return std::nullopt;
    if (std::any_of(roots.begin(), roots.end(), [&](const VaultrineRoot& root) { return root.discId == discId; })) {
        const std::u16string file = LastComponent(path);
        Message(context, kIndexTakenText, kIndexCaption, MB_OK | MB_ICONERROR, &file);
        return std::nullopt;
    }
    const std::u16string name = MakeUniqueVaultrineName(NameForIndexFile(index, path), VaultrineNames(*context.catalog));
    index.SetVaultrineName(name);
    std::int64_t rootId = 0;
    if (!AddVaultrineRoot(*context.catalog, discId, name, index.Header().VolumeLabel(), rootId))
        return std::nullopt;
    const bool unread = CatalogVaultrineItems(context, name, rootId, index, nullptr, index.Header().RootPath());
    // Set only to true, so the caller has to initialise it to false.
    if (unread && someUnread != nullptr)
        *someUnread = true;
    return VaultrineEntryPath(context, name);
}

// Checks for vanished entries first, then records the scanned items, and drops deselected folders
// last. changed is appended to, not cleared.
std::optional<std::u16string> UpdateVaultrineDisc(VaultrineCatalogContext& context,
                                                  std::vector<std::u16string>& changed)
{
    if (context.catalog == nullptr || context.ui == nullptr)
        return std::nullopt;
    struct ProgressScope {
        IVaultrineCatalogingUI* ui;
        ~ProgressScope() { ui->EndProgress(); }
    } scope{context.ui};
    context.ui->BeginProgress(kUpdateCaption, kLookingForDiscText);
    std::unique_ptr<DiscReader> reader;
    std::u16string driveRoot;
    if (!ChooseVaultrineDiscDrive(reader, driveRoot, context.owner, kUpdateCaption, 0))
        return std::nullopt;
    context.ui->SetProgressMessage(kScanningText);
    CDiscIndex index;
    std::int64_t rootId = 0;
    std::vector<std::uint32_t> removed;
    if (!ScanCataloguedVaultrineDisc(context, *reader, driveRoot, index, rootId, removed))
        return std::nullopt;
    const std::u16string name = index.GetVaultrineName();
    const std::u16string recordedRoot = RecordedRootOf(index, reader.get());
    context.ui->SetProgressMessage(kCheckingText);
    std::vector<std::u16string> vanished;
    CollectVanishedVaultrineEntries(context, rootId, name, driveRoot, index, recordedRoot, removed, vanished);
    // Nothing is removed without a yes; on no, the entries stay catalogued and are not added to
    // changed. The progress is hidden meanwhile and shown again for the steps that follow.
    if (!vanished.empty()) {
        const std::u16string text = orquil::lang::LoadString(kVanishedText);
        const std::u16string title = orquil::lang::LoadString(kUpdateCaption);
        context.ui->ShowProgress(false);
        if (MessageBoxW(context.owner, reinterpret_cast<LPCWSTR>(text.c_str()),
                        reinterpret_cast<LPCWSTR>(title.c_str()), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            for (const std::u16string& entry : vanished) {
                if (context.notices != nullptr)
                    context.notices->OnEntryChanged(entry, false);
                changed.push_back(entry);
            }
        }
        context.ui->ShowProgress(true);
    }
    CatalogVaultrineItems(context, name, rootId, index, reader.get(), recordedRoot);
    ImportVaultrineDescriptions(context.owner, context.dataManager, index.Folders(), name, nullptr, driveRoot,
                                VaultrineEntryPath(context, name));
    // Has to follow CatalogVaultrineItems, which sets attribute 1 on each folder it stores an item
    // in; run earlier, the 0 written here could be overwritten.
    RemoveDeselectedVaultrineFolders(context, removed, rootId, index, name, changed);
    return VaultrineEntryPath(context, name);
}
