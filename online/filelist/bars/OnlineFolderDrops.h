#pragma once
// What a drag over the online folder tree does: local files and folders are uploaded into the
// folder they are dropped on, online items (from the online list or the tree itself) are moved
// there, or copied when the drag allows no move. One handler serves one drag.

#include "online/filelist/bars/OnlineFolderNodes.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <vector>

class COnlineFolderTreeCtrl;
class QMimeData;

class IOnlineTreeDropHandler {
public:
    virtual ~IOnlineTreeDropHandler() = default;
    virtual DROPEFFECT OnDragEnter(const QMimeData& data, DWORD keyState, POINT point) = 0;
    virtual DROPEFFECT OnDragOver(const QMimeData& data, DWORD keyState, POINT point) = 0;
    /// True when the drop was handled.
    virtual bool OnDrop(const QMimeData& data, DROPEFFECT effect, POINT point) = 0;
    /// -1: not handled here, the drop goes to OnDrop.
    virtual int OnDropEx() { return -1; }
    virtual void OnDragLeave() = 0;
    const std::vector<OnlineDragItem>& GetItems() const { return m_items; }

protected:
    std::vector<OnlineDragItem> m_items;
};

namespace online_folder_tree {

class LocalItemsDropHandler : public IOnlineTreeDropHandler {
public:
    explicit LocalItemsDropHandler(COnlineFolderTreeCtrl* tree) : m_tree(tree) {}
    ~LocalItemsDropHandler() override { EndDrag(); }
    DROPEFFECT OnDragEnter(const QMimeData& data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(const QMimeData& data, DWORD keyState, POINT point) override;
    bool OnDrop(const QMimeData& data, DROPEFFECT effect, POINT point) override;
    void OnDragLeave() override { EndDrag(); }

    /// The items as a whole may be uploaded.
    bool Acceptable() const;

private:
    void EndDrag();
    COnlineFolderTreeCtrl* m_tree;
};

class OnlineItemsDropHandler : public IOnlineTreeDropHandler {
public:
    explicit OnlineItemsDropHandler(COnlineFolderTreeCtrl* tree) : m_tree(tree) {}
    ~OnlineItemsDropHandler() override { EndDrag(); }
    DROPEFFECT OnDragEnter(const QMimeData& data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(const QMimeData& data, DWORD keyState, POINT point) override;
    bool OnDrop(const QMimeData& data, DROPEFFECT effect, POINT point) override;
    void OnDragLeave() override { EndDrag(); }

    /// Every item must have an entry and pass the online drop rule for the folder.
    bool MayDropOn(const std::u16string& targetPath) const;

private:
    void EndDrag();
    COnlineFolderTreeCtrl* m_tree;
};

} // namespace online_folder_tree
