#pragma once
// The model half of the online file list: one item per child of the current online folder, kept
// in the order of the current sort, following the online model's notifications (which reach it
// only as messages posted to the list window) and carrying out the list's commands.

#include "core/LockedSharedRef.h"
#include "core/Observable.h"
#include "online/filelist/list/IOnlineFileListView.h"
#include "online/filelist/list/OnlineListRequests.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CMetadataHandler;
class COnlineFileListOptions;
class COnlineModel;
class COptions;
struct SortRule;

class OnlineFileListController : public IOnlineFileListController, public Observer {
public:
    /// Subscribes to the model's notifier and, when given, to the second observable (the file
    /// browser view's, whose option changes reach the list).
    OnlineFileListController(COnlineModel& model, COptions& options, IOnlineListRequests* requests,
                             Observable* secondObservable, IOnlineThumbSizer* sizer);
    ~OnlineFileListController() override;
    OnlineFileListController(const OnlineFileListController&) = delete;
    OnlineFileListController& operator=(const OnlineFileListController&) = delete;

    /// Null detaches the window before it goes; a notification running on another thread is waited for.
    void SetListView(IOnlineFileListView* view);
    /// Names the field types of sort fields other than the name; text without one.
    void SetMetadataHandler(const CMetadataHandler* handler) { m_handler = handler; }

    // IOnlineFileListController
    IOnlineFileListItem* GetItem(ItemPosition position) override;
    bool MoveItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position) override;
    bool CopyItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position) override;
    void SetSortField(int field) override;
    void SetSortDescending(bool descending) override;
    void DeleteItems(const std::vector<ItemPosition>& positions) override;
    bool CanCreateFolder() override;
    bool CreateNewFolder() override;
    bool HasChildNamed(const std::u16string& name) override;
    void StepThumbnailSize(bool grow) override;
    bool OnItemsAdded(std::unique_ptr<OnlineChangeRecord> record) override;
    bool OnItemsRemoved(std::unique_ptr<OnlineChangeRecord> record) override;
    bool OnCurrentFolderChanged() override;
    bool OnItemsUpdated(std::unique_ptr<OnlineChangeRecord> record) override;
    bool OnItemsChanged(std::unique_ptr<OnlineChangeRecord> record) override;
    bool OnItemsReordered(std::unique_ptr<OnlineChangeRecord> record) override;
    bool OnSignInResult() override { return true; }
    bool OnRequestError(int errorKind) override;
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }

    // Observer: any thread; it only posts.
    bool Update(Observable* observable, void* hint) override;

    // For the wrapper window.
    void SetViewMode(int mode);
    void Refresh();
    void SelectAll();
    void ClearSelection();
    void InvertSelection();
    /// Forwarded from the thumbnail size control.
    void OnThumbnailSizeChanged(int size);

    IOnlineFileListItem* GetCurrentFolderItem() const { return m_currentFolder.get(); }
    IOnlineFileListItem* FindItemByNode(const COnlineDataTreeNode* node) const;
    /// The row of the item (found by identity); -1 when it is not listed.
    int GetRowOf(const IOnlineFileListItem* item) const;
    const OnlineItemContext& GetContext() const { return m_context; }
    OnlinePendingSelection& GetPendingSelection() { return m_model.GetPendingSelection(); }

    /// The name proposed for a new folder: string 21802, else "%s %d" with the first free number;
    /// nothing when every number is taken.
    std::optional<std::u16string> MakeUniqueFolderName();
    /// The longest name a new folder below the current one may have: min(100, 2047 - path length).
    int GetNewFolderNameLimit() const;

    // The item vector's bookkeeping; public for the tests of its ordering.
    /// Inserts in sort order after any equal keys; -1 when the node already has an item.
    int InsertItem(std::unique_ptr<IOnlineFileListItem> item);
    /// Removes that very item (by identity); its former row, -1 when it is not listed.
    int RemoveItem(IOnlineFileListItem* item);
    void ClearItems();
    void SortItems(int field, bool descending);
    /// Sorts and moves the view's selection with its items.
    void SortKeepingSelection(int field, bool descending);

private:
    bool ConcernsCurrentFolder(const OnlineChangeRecord& record) const;
    int CurrentSortField() const;
    bool CurrentDescending() const;
    SortRule MakeSortRule(int field, bool descending) const;
    void SelectItem(IOnlineFileListItem* item);
    bool DropItems(const std::vector<OnlineDragItem>& items, ItemPosition position, bool move);

    COnlineModel& m_model;
    COptions& m_options;
    LockedSharedRef<COnlineFileListOptions> m_listOptions;
    Observable* m_secondObservable;
    OnlineItemContext m_context;
    /// Written on the user-interface thread under the lock; Update reads it under the lock.
    std::mutex m_viewLock;
    IOnlineFileListView* m_view = nullptr;
    std::vector<std::unique_ptr<IOnlineFileListItem>> m_items;
    std::unordered_map<const COnlineDataTreeNode*, IOnlineFileListItem*> m_byNode;
    std::unique_ptr<IOnlineFileListItem> m_currentFolder;
    IOnlineThumbSizer* m_sizer;
    const CMetadataHandler* m_handler = nullptr;
};
