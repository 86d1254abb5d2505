#pragma once
// Turning a disc into a Vaultrine and keeping it current: the names a Vaultrine may take, where a
// disc's image lands in the catalogue, which folders an update drops, the catalogue a disc may
// carry of its own, and removing and renaming a Vaultrine.

#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/DiscIndex.h"
#include "filemodel/folders/DiscReaders.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The longest name a Vaultrine takes (the naming field holds 79 characters).
inline constexpr std::size_t kVaultrineNameMax = 78;

/// Checks a name typed for a Vaultrine and trims it: 0 when it can be used, else the id of the
/// message that says why (17109 empty or too long, 17114 a character a name cannot hold).
UINT CheckVaultrineName(std::u16string& name);

/// A folder's location on the disc: its ancestors' names below the top folder and its own,
/// joined with "/"; empty for the top folder (and for an index out of range or a broken chain).
std::u16string BuildVaultrineFolderPath(const std::vector<ImageFolder>& folders, std::size_t index);

/// Notes a folder the user deselected once, at its topmost folder below a catalogued parent.
void CollectRemovedFolder(const std::vector<ImageFolder>& folders, std::size_t index,
                          std::vector<std::uint32_t>& removed);

/// Where an image of the disc index lands: its folder's catalogue location ("/" for the disc's
/// top), its entry path below "Offline Media" ("<name>/<path on the disc>") and its file name.
struct VaultrineItemPaths {
    std::u16string location;
    std::u16string entryPath;
    std::u16string fileName;
};
/// recordedRoot: the disc's root when it was read (the index header's), taken off a generic
/// disc's absolute paths. None for a path that leaves the disc ("..").
std::optional<VaultrineItemPaths> GetVaultrineItemPaths(const std::u16string& itemPath, std::int32_t discKind,
                                                        const std::u16string& name, const std::u16string& recordedRoot);

/// The catalogue a disc carries of its own, newest layouts first; empty when it has none.
std::u16string FindDiscCatalogFolder(const std::u16string& driveRoot);

struct ProgressDialog;

/// Imports the "descript.ion" descriptions of the disc's catalogued folders (those with images
/// that the user selected); true when there was nothing to import or the import completed, false
/// when the user cancelled it. The folders are read below sourceRoot (the disc's mount point) and
/// their files described below entryRoot (the disc's entry).
bool ImportVaultrineDescriptions(HWND owner, void* dataManager, const std::vector<ImageFolder>& folders,
                                 const std::u16string& name, ProgressDialog* progress,
                                 const std::u16string& sourceRoot = {}, const std::u16string& entryRoot = {});

/// Removes the Vaultrine named name: its entry (entryPath) is reported gone and its folder root
/// deleted. True when both succeed.
bool RemoveVaultrine(const std::u16string& name, const std::u16string& entryPath, IVaultrineCatalog& catalog,
                     IVaultrineEntryNotices* notices);

/// Renames the Vaultrine whose entry is at entryPath to newName. A name another Vaultrine has
/// (without regard to case) or one that cannot be a name is refused with a warning owned by
/// owner; then false.
bool RenameVaultrine(const std::u16string& entryPath, std::u16string newName, IVaultrineCatalog& catalog,
                     IVaultrineEntryNotices* notices, bool notify, HWND owner);

/// The chooser among several drives that hold a readable disc: the position of the chosen drive in
/// drives, or -1 when the user cancelled. Asked on the user-interface thread.
class IDiscDriveChooser {
public:
    virtual ~IDiscDriveChooser() = default;
    virtual int ChooseDrive(const std::vector<std::u16string>& drives) = 0;
};
IDiscDriveChooser* SetDiscDriveChooser(IDiscDriveChooser* chooser);
IDiscDriveChooser* GetDiscDriveChooser();

/// Finds a disc to catalogue: the reader of driveRoot when given, else of the one removable or
/// optical drive whose disc is ready (the user chooses when there are several). While there is
/// none, a warning (caption id; text 17211 with OK and Cancel for a non-zero promptKind, else
/// 17113 with Retry and Cancel) asks for one; Cancel gives false. On success reader holds a
/// ready reader and driveRoot its drive.
bool ChooseVaultrineDiscDrive(std::unique_ptr<DiscReader>& reader, std::u16string& driveRoot, HWND owner, UINT caption,
                              int promptKind);
