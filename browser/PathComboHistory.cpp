/*
 * Moves a combo box's path history between its items and a stored value, and finds small system
 * icons for paths. Loading resolves each stored record through the data manager and appends the
 * ones that still stand; saving rebuilds records from the items. The two directions meet in the
 * identifier-list item role: an item with bytes there is saved as a list, an item without them as
 * its text. Icon lookups give indexes into the shared small image list, which SmallSystemIcon
 * turns into icons.
 */
#include "browser/PathComboHistory.h"

#include "browser/IBrowser.h"
#include "core/StringOrPidlRecords.h"
#include "core/ui/BitmapFunctions.h"
#include "filemodel/CDirEntry.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace {

constexpr int kRemovableDriveType = 2;
constexpr int kOpticalDriveType = 5;

// An empty QVariant marks an item without an identifier list; PathHistoryItemList reads it back as
// an empty byte array and returns null. QByteArray copies the bytes, so the item data does not
// depend on how long the list lives.
QVariant PathHistoryListData(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const auto bytes = PidlBytes(list);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

UniquePidl PathHistoryItemList(QComboBox* combo, int index)
{
    const QByteArray bytes = combo->itemData(index, kPathItemListRole).toByteArray();
    if (bytes.isEmpty())
        return nullptr;
    return PidlFromBytes(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

/// Whether a resolved history item still stands.
bool PathHistoryItemStands(const DirEntryRefCountPtr& entry)
{
    if (entry->GetKind() != kEntryOrdinary)
        return true;
    const int driveType = entry->GetDriveType();
    // Tested before Exists(), so an item on a removable or optical drive is kept even while its
    // medium is out.
    if (driveType == kRemovableDriveType || driveType == kOpticalDriveType)
        return true;
    if (entry->IsOfflineDiscFolder()) {
        std::int64_t id = 0;
        return entry->EnsureFolderCatalogID(id, false) && id >= 1;
    }
    return entry->Exists();
}

/// The folder icon's index: the theme's "folder" icon, else the style's (the MIME type's own icon
/// name is not what icon themes call a folder).
int FolderIconIndex()
{
    // Being static, the icon is added on the first call and the same index is returned from then
    // on.
    static const int index = GetSystemImageList(true)->Add(
        "inode/directory",
        QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon)));
    return index;
}

} // namespace

BOOL LoadPathComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName,
                          IEntryDataManager* dataManager)
{
    if (!combo || !key || !dataManager)
        return FALSE;
    std::vector<StringOrPIDL> items;
    if (!ReadStringOrPidlValue(key, valueName, items))
        return FALSE;
    for (StringOrPIDL& item : items) {
        const DirEntryRefCountPtr entry = item.list ? dataManager->GetDirEntryFromPidl(item.list.get())
                                                    : dataManager->GetDirEntryFromPathString(item.text, {});
        // An item that no longer resolves is skipped without failing the load, so TRUE can come
        // back with nothing added.
        if (entry.IsNull() || !PathHistoryItemStands(entry))
            continue;
        // Taken before addItem, which appends, so it is the row that the two setItemData calls
        // must fill.
        const int index = combo->count();
        combo->addItem(QString::fromStdU16String(entry->GetDisplayPath()));
        combo->setItemData(index, PathHistoryListData(item.list.get()), kPathItemListRole);
        combo->setItemData(index, -1, kPathItemImageRole);
    }
    return TRUE;
}

BOOL SavePathComboHistory(QComboBox* combo, int maximum, const char16_t* key, const char16_t* valueName)
{
    if (!combo || !key)
        return FALSE;
    std::vector<StringOrPIDL> items;
    // A negative maximum counts as 0: with 3 items, a maximum of 5 saves 3, 2 saves 2 and -1
    // writes an empty history.
    const int count = std::min(std::max(maximum, 0), combo->count());
    for (int i = 0; i < count; ++i) {
        StringOrPIDL item;
        item.list = PathHistoryItemList(combo, i);
        item.listSize = GetPidlSize(item.list.get());
        if (!item.list)
            item.text = combo->itemText(i).toStdU16String();
        items.push_back(std::move(item));
    }
    return WriteStringOrPidlValue(key, valueName, items) ? TRUE : FALSE;
}

int GetPathIconIndex(IEntryDataManager* dataManager, IBrowser* scopeOwner, const std::u16string& path, BOOL open)
{
    (void)open; // the icon theme gives one folder icon for both states
    if (scopeOwner) {
        // The folder found here is not used further; the call just tests that the scope is one
        // folder, and the icon still follows the path argument.
        DirEntryRefCountPtr folder;
        if (!scopeOwner->GetSingleScopeFolder(folder))
            return -1;
    }
    HIMAGELIST list = GetSystemImageList(true);
    if (path.empty() || path.size() > kMaxShellPathLength || path.find(u'\0') != std::u16string::npos)
        return -1;
    const QString native = QString::fromStdU16String(path);
    const QFileInfo info(native);
    if (info.isDir())
        return FolderIconIndex();
    if (info.exists()) {
        const QMimeDatabase mimes;
        return list->IndexOfMimeType(mimes.mimeTypeForFile(info).name().toStdString());
    }
    if (!dataManager)
        return -1;
    const DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(path, {});
    if (entry.IsNull())
        return -1;
    if (entry->IsFolder(0, true, false))
        return FolderIconIndex();
    const QMimeDatabase mimes;
    // This path is not on the local disk, so the type comes from the name's extension alone,
    // without opening a file.
    return list->IndexOfMimeType(
        mimes.mimeTypeForFile(QString::fromStdU16String(entry->GetName()), QMimeDatabase::MatchExtension)
            .name()
            .toStdString());
}

QIcon SmallSystemIcon(int index)
{
    return index >= 0 ? GetSystemImageList(true)->Icon(index) : QIcon();
}
