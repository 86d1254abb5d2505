#pragma once
// One row of the online file list (or the folder the list shows) as the list window, its view
// modes and its controller see it: texts, pictures and states of one online node, and the
// commands that become requests of the online model.

#include "filemodel/DirEntryRefCountPtr.h"
#include "online/model/COnlineDataTree.h"
#include "online/model/OnlineDragFormat.h"

#include <QIcon>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

class COnlineSyncList;


/// Busy states of an item: a request below it, or on it, is pending.
inline constexpr int kItemIdle = 0;
inline constexpr int kItemBusyBelow = 1;
inline constexpr int kItemBusyItself = 2;
/// Share states.
inline constexpr int kShareFile = 0;
inline constexpr int kSharePrivate = 1;
inline constexpr int kShareShared = 2;

class IOnlineFileListItem {
public:
    virtual ~IOnlineFileListItem() = default;

    virtual int GetNameLength() = 0;
    /// Empty while the rename editor covers the name.
    virtual std::u16string GetDisplayName() = 0;
    /// The folder's own path, or a file's folder.
    virtual std::u16string GetFolderPath() = 0;
    virtual std::u16string GetPath() = 0;
    virtual bool GetShareLink(std::u16string& link) = 0;
    virtual bool GetThumbnail(QSize box, QImage& out) = 0;
    virtual int GetIconIndex() = 0;
    virtual QIcon GetIcon(bool large) = 0;
    virtual int GetColorLabel() = 0;
    virtual bool IsSameItem(IOnlineFileListItem& other) = 0;
    virtual COnlineDataTreeNode* GetNode() = 0;
    virtual bool IsFolder() = 0;
    virtual bool Exists() = 0;
    virtual bool Open() = 0;
    virtual bool CanMove() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanRename() = 0;
    virtual bool MoveItemsHere(const std::vector<OnlineDragItem>& items) = 0;
    virtual bool CopyItemsHere(const std::vector<OnlineDragItem>& items) = 0;
    virtual bool GetFieldText(int tag, std::u16string& text) = 0;
    virtual bool Delete() = 0;
    virtual bool Rename(const std::u16string& newName) = 0;
    virtual bool CanChange() = 0;
    virtual bool CanCreateSubfolder() = 0;
    virtual bool CreateSubfolder(const std::u16string& name) = 0;
    virtual bool HasChildNamed(const std::u16string& name) = 0;
    virtual int GetBusyState() = 0;
    virtual int GetShareState() = 0;
    virtual bool SetShareState(int state) = 0;
    virtual bool IsDeveloped() = 0;
    virtual bool IsEdited() = 0;
    virtual bool IsInSyncList(COnlineSyncList* syncList) = 0;
    virtual DirEntryRefCountPtr GetEntry() = 0;
    virtual void SetNameHidden(bool hidden) = 0;
    /// Items that the batch delete must tell one by one.
    virtual bool DeletesSingly() = 0;

    /// The controller's mark: set on the shown folder once listed, and on an item it selects.
    std::uint8_t Flag = 0;
};
