#pragma once
// The folder pane's offline-disc commands: importing saved disc index files, bringing a catalogued
// disc up to date and cataloguing the disc in a drive. The cataloguing itself is the folder
// model's; this side hands it the data manager's catalogue rows, thumbnails and entry notices.

#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/folders/VaultrineDiscCataloguing.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class CDataManager;
class CThumbnailCache;
class QWidget;

/// The data manager's side of cataloguing a disc: asset rows in its catalogue, thumbnails in the
/// frame's cache, removed and renamed entries told to it.
class CVaultrineDataManagerSide final : public IVaultrineAssets, public IVaultrineEntryNotices {
public:
    /// box and largest: the thumbnail settings the thumbnails are stored at.
    CVaultrineDataManagerSide(CDataManager* dataManager, CThumbnailCache* cache, SIZE box, int largest);

    /// Fills the context for the data manager's catalogue; false without one.
    bool Fill(VaultrineCatalogContext& context, HWND owner, IVaultrineCatalogingUI* ui);

    // IVaultrineAssets
    bool SaveAsset(const VaultrineAssetValues& values) override;
    bool StoreThumbnail(const std::u16string& entryPath, Image& image) override;
    bool StoreThumbnail(const std::u16string& entryPath, const CDIBPtr& thumbnail) override;
    // IVaultrineEntryNotices
    bool OnEntryChanged(const std::u16string& path, bool removed) override;
    bool RenameEntry(const std::u16string& oldPath, const std::u16string& newName, bool notify) override;

private:
    CDataManager* m_dataManager;
    CThumbnailCache* m_cache;
    SIZE m_box;
    int m_largest;
};

/// The entry of a path below "Offline Media" (made level by level; isFolder: what the last level
/// is), else the data manager's entry of the path.
DirEntryRefCountPtr OfflineEntry(CDataManager* dataManager, const std::u16string& path, bool isFolder);

/// The thumbnail box of the thumbnail options: (S x (2 - A), S) when the aspect A is above 1,
/// else (S, S x A), each truncated.
SIZE VaultrineThumbnailBox(int size, double aspect);

/// Imports the saved disc index files in order; the entry paths of the offline discs made.
/// someUnread: an image of one of them had no thumbnail.
std::vector<std::u16string> ImportVaultrineFiles(VaultrineCatalogContext& context,
                                                 const std::vector<std::u16string>& files, bool& someUnread);

/// The open-file dialog of the import: the files chosen (none on Cancel). Tests replace it.
using VaultrineFileChooser =
    std::function<std::vector<std::u16string>(QWidget* owner, const QString& folder, const QString& filter)>;
void SetVaultrineFileChooser(VaultrineFileChooser chooser);
std::vector<std::u16string> ChooseVaultrineFiles(QWidget* owner, const QString& folder, const QString& filter);
