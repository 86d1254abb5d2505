#pragma once
// The item over one node of the online data tree: it answers from the node's entry and states,
// and turns the list's commands into requests. A missing entry is a negative answer everywhere.

#include "online/filelist/list/IOnlineFileListItem.h"
#include "online/filelist/list/OnlineListRequests.h"

#include <memory>

class OnlineFileItem : public IOnlineFileListItem {
public:
    OnlineFileItem(const OnlineItemContext* context, OnlineNodePtr node);

    int GetNameLength() override;
    std::u16string GetDisplayName() override;
    std::u16string GetFolderPath() override;
    std::u16string GetPath() override;
    bool GetShareLink(std::u16string& link) override;
    bool GetThumbnail(QSize box, QImage& out) override;
    int GetIconIndex() override;
    QIcon GetIcon(bool large) override;
    int GetColorLabel() override { return 0; }
    bool IsSameItem(IOnlineFileListItem& other) override;
    COnlineDataTreeNode* GetNode() override { return m_node.Get(); }
    bool IsFolder() override;
    bool Exists() override;
    bool Open() override;
    bool CanMove() override { return CanChange(); }
    bool CanCopy() override { return CanChange(); }
    bool CanRename() override { return CanChange(); }
    bool MoveItemsHere(const std::vector<OnlineDragItem>& items) override;
    bool CopyItemsHere(const std::vector<OnlineDragItem>& items) override;
    bool GetFieldText(int tag, std::u16string& text) override;
    bool Delete() override;
    bool Rename(const std::u16string& newName) override;
    bool CanChange() override;
    bool CanCreateSubfolder() override;
    bool CreateSubfolder(const std::u16string& name) override;
    bool HasChildNamed(const std::u16string& name) override;
    int GetBusyState() override;
    int GetShareState() override;
    bool SetShareState(int state) override;
    /// As the service's listing says.
    bool IsDeveloped() override;
    bool IsEdited() override;
    bool IsInSyncList(COnlineSyncList* syncList) override;
    DirEntryRefCountPtr GetEntry() override;
    void SetNameHidden(bool hidden) override { m_nameHidden = hidden; }
    bool DeletesSingly() override { return false; }

    const OnlineNodePtr& GetNodeRef() const { return m_node; }

private:
    /// The online nodes and local paths the drop resolves to (shortcuts followed, missing skipped).
    void ResolveDropped(const std::vector<OnlineDragItem>& items, std::vector<OnlineNodePtr>& online,
                        std::vector<std::u16string>& local) const;

    const OnlineItemContext* m_context;
    OnlineNodePtr m_node;
    bool m_nameHidden = false;
};

std::unique_ptr<IOnlineFileListItem> CreateOnlineFileItem(const OnlineItemContext* context, OnlineNodePtr node);
/// One delete request for all items that are not deleted one by one.
void DeleteOnlineItems(const OnlineItemContext* context, const std::vector<IOnlineFileListItem*>& items);
/// The busy state of a node's BusyKind: 2 gives 1, 3 gives 2, anything else 0.
int BusyStateOfKind(int busyKind);
