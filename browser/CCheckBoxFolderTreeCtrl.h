#pragma once
// A folder tree whose folders carry check boxes: ticking a folder ticks everything below it. The
// ticks are kept by entry, not by item, so folders that appear later (their parent was never
// expanded) take the state of their nearest ticked or unticked ancestor. The user cannot select
// items: only the boxes and the expand buttons answer the mouse.

#include "browser/CBaseFolderTreeCtrl.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <cstdint>
#include <map>
#include <memory>

class CCheckBoxFolderTreeCtrl : public CBaseFolderTreeCtrl {
public:
    /// What is kept of one ticked or unticked entry; the subclass adds what it needs.
    class CStateStorage {
    public:
        virtual ~CStateStorage() = default;
        virtual UINT GetState() const { return m_state; }
        virtual void SetState(UINT state) { m_state = state; }

    private:
        UINT m_state = 0;
    };

    CCheckBoxFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent = nullptr);
    ~CCheckBoxFolderTreeCtrl() override;

    UINT GetItemStateForEntry(const DirEntryRefCountPtr& entry) override;
    UINT GetItemStateMask() override { return TVIS_STATEIMAGEMASK; }

    /// The owner calls it once after creating the window.
    virtual void CreateStateImages();
    virtual std::unique_ptr<CStateStorage> CreateStateStorage(HTREEITEM item, const DirEntryRefCountPtr& entry) = 0;
    virtual BOOL IsChecked(HTREEITEM item);
    /// Sets the state bits of the item and of every item below it that is not excluded.
    virtual void SetCheckState(HTREEITEM item, UINT state);
    virtual void StoreCheckState(HTREEITEM item, const DirEntryRefCountPtr& entry, UINT state);

    /// The stored states by the entries' unique numbers (the owner walks it for the ticks).
    const std::map<std::int32_t, std::unique_ptr<CStateStorage>>& GetStoredStates() const { return m_storedStates; }
    UINT GetCheckedState() const { return m_checkedState << 12; }
    UINT GetUncheckedState() const { return m_uncheckedState << 12; }

protected:
    virtual void OnDoubleClick() {}
    virtual void OnMouseDown(UINT flags, POINT point);
    BOOL OnTreeLButtonDown(UINT flags, POINT point) override;
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;

private:
    std::map<std::int32_t, std::unique_ptr<CStateStorage>> m_storedStates;
    UINT m_checkedState = 2;
    UINT m_uncheckedState = 3;
    QImage m_stateImages;
};

/// The catalogue scan's folder tree: every tick keeps the folder's item-ID list and its item.
class CScanFoldersCtrl : public CCheckBoxFolderTreeCtrl {
public:
    class CScanFolderStorage : public CStateStorage {
    public:
        CScanFolderStorage(HTREEITEM item, const DirEntryRefCountPtr& entry);
        const CPidlHolder& GetItemIdList() const { return m_itemIdList; }
        BOOL HasItemIdList() const { return m_hasList; }
        HTREEITEM GetItem() const { return m_item; }
        const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

    private:
        CPidlHolder m_itemIdList;
        BOOL m_hasList = FALSE;
        HTREEITEM m_item;
        DirEntryRefCountPtr m_entry;
    };

    CScanFoldersCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent = nullptr);

    /// Creates the window with the scan page's styles and its state images.
    BOOL CreateScanTree(const RECT& rect, QWidget* parent, int id);
    std::unique_ptr<CStateStorage> CreateStateStorage(HTREEITEM item, const DirEntryRefCountPtr& entry) override;
    /// "Selecting" only scrolls the item to the top: the caret never moves in this tree.
    LRESULT SetSelectedItem(HTREEITEM item, BOOL add) override;
    /// The ticked folders, topmost first: a ticked folder below a ticked one is covered by it.
    CDirRefTable GetCheckedFolders() const;
};
