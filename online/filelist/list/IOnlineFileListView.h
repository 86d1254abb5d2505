#pragma once
// The two faces of the online file list: the controller as the window sees it, and the window as
// the controller sees it. Neither half knows the other's class.

#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "online/filelist/list/IOnlineFileListItem.h"
#include "platform/window/WindowMessages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UpdateType;

/// The address of a row: the list has one group, so the group is 0 and the index the row.
struct ItemPosition {
    std::int32_t Group = 0;
    std::int32_t Index = -1;
    bool IsValid() const { return Group != -1 && Index != -1; }
};

/// A change notification as posted to the list window: the folder and the nodes concerned.
struct OnlineChangeRecord {
    OnlineNodePtr Folder;
    std::vector<OnlineNodePtr> Nodes;
    std::int32_t ErrorKind = 0;
};

// Messages the controller posts to the list window; each carries an owned OnlineChangeRecord.
inline constexpr UINT OFLM_ITEMSADDED = WM_USER + 52;
inline constexpr UINT OFLM_ITEMSREMOVED = WM_USER + 53;
inline constexpr UINT OFLM_CURRENTFOLDERCHANGED = WM_USER + 54;
inline constexpr UINT OFLM_ITEMSUPDATED = WM_USER + 55;
inline constexpr UINT OFLM_ITEMSCHANGED = WM_USER + 56;
inline constexpr UINT OFLM_BEGINRENAME = WM_USER + 57;
inline constexpr UINT OFLM_SIGNINRESULT = WM_USER + 58;
inline constexpr UINT OFLM_ITEMSREORDERED = WM_USER + 59;
inline constexpr UINT OFLM_REQUESTERROR = WM_USER + 60;
/// View options changed (no payload).
inline constexpr UINT OFLM_APPLYVIEWOPTIONS = WM_USER + 61;

class IOnlineFileListView {
public:
    virtual ~IOnlineFileListView() = default;

    /// Posts to the window; the record is freed when the window is gone.
    virtual void PostViewMessage(UINT message, std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual void OnItemsInserted(const std::vector<int>& rows) = 0;
    virtual void OnItemsRemoved(const std::vector<int>& rows) = 0;
    virtual void ResetItems() = 0;
    virtual void RedrawItem(int row) = 0;
    virtual void RedrawAll() = 0;
    virtual void BeginRename(int row) = 0;
    virtual void CancelRename() = 0;
    virtual void ApplyViewOptions() = 0;
    virtual void ShowBusy(bool on) = 0;
    /// Null restores the default text.
    virtual void SetStatusText(const std::u16string* text, bool redraw) = 0;
    virtual void SetViewMode(int mode) = 0;
    virtual void ShowSortColumn(int field, bool descending) = 0;
    virtual void SelectAll() = 0;
    virtual void ClearSelection() = 0;
    virtual void InvertSelection() = 0;
    virtual void SelectItem(int row) = 0;
    virtual std::vector<int> GetSelectedRows() = 0;
    virtual void SetThumbnailSize(int size) = 0;
    virtual bool ConfirmMove(const std::vector<OnlineDragItem>& items, const std::u16string& targetPath) = 0;
    virtual bool ConfirmTransfer(const std::vector<OnlineDragItem>& items, const std::u16string& targetPath) = 0;
    virtual void ShowWarning(const std::u16string& text, const std::u16string* caption) = 0;
    virtual int ShowQuietMessage(const std::u16string& text, const std::u16string* caption, UINT buttons) = 0;
    /// The new folder dialog with the proposed name and the longest allowed length; the
    /// verifier answers whether a name is still free. Nothing when the user cancels.
    virtual std::optional<std::u16string> AskFolderName(const std::u16string& proposal, int lengthLimit,
                                                        std::function<bool(const std::u16string&)> verifier) = 0;
};


class IOnlineFileListController {
public:
    virtual ~IOnlineFileListController() = default;

    virtual IOnlineFileListItem* GetItem(ItemPosition position) = 0;
    /// True when the folder at the position took the dropped items.
    virtual bool MoveItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position) = 0;
    virtual bool CopyItemsInto(const std::vector<OnlineDragItem>& items, ItemPosition position) = 0;
    virtual void SetSortField(int field) = 0;
    virtual void SetSortDescending(bool descending) = 0;
    virtual void DeleteItems(const std::vector<ItemPosition>& positions) = 0;
    virtual bool CanCreateFolder() = 0;
    virtual bool CreateNewFolder() = 0;
    virtual bool HasChildNamed(const std::u16string& name) = 0;
    virtual void StepThumbnailSize(bool grow) = 0;
    virtual bool OnItemsAdded(std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual bool OnItemsRemoved(std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual bool OnCurrentFolderChanged() = 0;
    virtual bool OnItemsUpdated(std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual bool OnItemsChanged(std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual bool OnItemsReordered(std::unique_ptr<OnlineChangeRecord> record) = 0;
    virtual bool OnSignInResult() = 0;
    virtual bool OnRequestError(int errorKind) = 0;
    /// The number of items (rows) the list shows.
    virtual int GetItemCount() const = 0;
};
