#pragma once
// The folders of the signed-in account's online storage as a tree. The tree learns of folders
// only through the online model's notifications (which may come from any thread: they are copied
// into a record and posted to the window), fetches subfolders when a folder is first expanded, and
// hands every user action to the item's node. Root rows are twice as high, with a gradient band.

#include "browser/CBaseTreeCtrl.h"
#include "core/Observable.h"
#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "online/filelist/bars/OnlineFolderNodes.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCmdUI;
class COnlineModel;
class COptions;
class QMenu;
class QMimeData;
class IOnlineTreeDropHandler;


/// The tree's own messages (the model's notifications, posted).
inline constexpr UINT WM_ONLINETREE_LISTED = WM_USER + 1;
inline constexpr UINT WM_ONLINETREE_REMOVED = WM_USER + 2;
inline constexpr UINT WM_ONLINETREE_CURRENT = WM_USER + 3;
inline constexpr UINT WM_ONLINETREE_REBUILD = WM_USER + 4;
inline constexpr UINT WM_ONLINETREE_REBUILDPATH = WM_USER + 5;
inline constexpr UINT WM_ONLINETREE_STATES = WM_USER + 6;
inline constexpr UINT WM_ONLINETREE_RENAMED = WM_USER + 7;
inline constexpr UINT WM_ONLINETREE_EDIT = WM_USER + 8;
/// Sent to the parent before every paint, so that the bar mirrors the scroll bars.
inline constexpr UINT WM_ONLINETREE_LAYOUTBARS = WM_USER + 100;
/// The frame's routing of folder commands to the focused online control.
inline constexpr UINT WM_ONLINE_UPDATECOMMAND = 0x9001;
inline constexpr UINT WM_ONLINE_COMMAND = 0x9002;

// The folder commands the tree takes.
inline constexpr int kCmdOnlineNewFolder = 21785;
inline constexpr int kCmdOnlineDelete = 21786;
inline constexpr int kCmdOnlineRename = 21787;
inline constexpr int kCmdOnlineDisabled = 21892;
inline constexpr int kCmdOnlineSharing = 22009;
inline constexpr int kCmdOnlineCopyLink = 22088;
inline constexpr int kCmdOnlineShare = 22239;
inline constexpr int kCmdOnlineSyncSettings = 22285;
inline constexpr int kCmdOnlineRemoveSync = 22286;

/// A notification as the window gets it: references, list and text copied on the notifying thread.
struct OnlineTreeRecord {
    OnlineNodePtr Node;
    std::vector<OnlineNodePtr> Nodes;
    std::int32_t Value = 0;
    std::int32_t Complete = 1;
    std::u16string Text;
};
/// What a posted message owns: one hold on the record, shared by the tries to post it.
using OnlineTreeRecordHold = std::shared_ptr<const OnlineTreeRecord>;

class COnlineFolderTreeCtrl : public CBaseTreeCtrl, public Observer {
public:
    COnlineFolderTreeCtrl(COptions* options, COnlineModel* model, IUpdateOnlineStatusBar* statusBar,
                          Observable* frameObservable, QWidget* parent = nullptr);
    ~COnlineFolderTreeCtrl() override;

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL IsHeaderItem(HTREEITEM item) override;
    int GetHeaderRowCount() override { return 2; }

    /// Empties the tree and inserts the account root with a placeholder; selects it, and expands
    /// it unless the tree is being created.
    void Rebuild(bool atCreation);
    HTREEITEM InsertNode(std::unique_ptr<IOnlineFolderNode> node, HTREEITEM parent, HTREEITEM after, bool placeholder);
    /// The item's fields for a node: callback text and images, the header's rows at the top level.
    TVITEMW NodeItem(const IOnlineFolderNode& node, bool topLevel, bool placeholder);
    TVITEMW NodeItem(const IOnlineFolderNode& node, bool topLevel, bool placeholder, bool withImages);
    /// Hands the node to its new item (indexes it, adds the placeholder child when asked).
    void AdoptNode(std::unique_ptr<IOnlineFolderNode> node, HTREEITEM item, bool placeholder);
    /// The same with the node's data key known already.
    void AdoptNode(std::unique_ptr<IOnlineFolderNode> node, std::intptr_t dataKey, HTREEITEM item, bool placeholder);
    /// Deletes the item, its subtree and their nodes.
    void DeleteTreeItem(HTREEITEM item);

    IOnlineFolderNode* GetItemNode(HTREEITEM item) const;
    HTREEITEM GetItemForNode(const IOnlineFolderNode* node) const;
    HTREEITEM GetItemForDataNode(const OnlineNodePtr& dataNode) const;
    /// The drop-highlighted item, else the selected one.
    HTREEITEM GetTargetItem() const;
    bool GetSelectedFolderEntries(CDirRefTable& table, bool includeHeader, bool skipBusy);
    bool GetItemPath(HTREEITEM item, std::u16string& path) const;

    /// The folder commands: state (0x9001) and action (0x9002).
    void UpdateCommand(int command, CCmdUI* ui);
    void RunCommand(int command);
    void NewFolder();
    void ShowContextMenu(POINT screenPoint);
    /// The item's menu (sub-menu 0 of what is returned): the folder's or the root's, with the
    /// sharing command named by the state and the sync commands only for synced folders.
    std::unique_ptr<QMenu> BuildContextMenu(HTREEITEM item);

    /// What dragging the item carries (its path as an online folder) and may do; null for an
    /// item that cannot be dragged (the root, a busy folder).
    std::unique_ptr<QMimeData> MakeDragData(HTREEITEM item, Qt::DropActions& allowed);

    // Drops (the handlers call these).
    bool DropItemsOnItem(const std::vector<OnlineDragItem>& items, HTREEITEM item);
    bool MoveItemsOnItem(const std::vector<OnlineDragItem>& items, HTREEITEM item);
    /// The handler for dragged data: online items first, then local files, else none.
    std::unique_ptr<IOnlineTreeDropHandler> MakeDropHandler(const QMimeData& data);
    /// A drag event: what a drag over the point with the keys proposes. Keeps the hover timer.
    DROPEFFECT DragEnter(const QMimeData& data, DWORD keyState, POINT point);
    DROPEFFECT DragOver(const QMimeData& data, DWORD keyState, POINT point);
    bool Drop(const QMimeData& data, DROPEFFECT effect, POINT point);
    void DragLeave();
    HTREEITEM GetDragHoverItem() const { return m_dragHoverItem; }
    /// Whether the upload side takes a local entry: the filter when one is set, else any folder
    /// and the files the model's upload takes.
    bool AcceptsUpload(const DirEntryRefCountPtr& entry) const;
    void SetUploadFilter(std::function<bool(const DirEntryRefCountPtr&)> filter) { m_uploadFilter = std::move(filter); }

    COnlineModel* GetModel() const { return m_model; }
    const OnlineDragItemResolver& GetResolver() const { return m_resolver; }
    /// Local paths become entries through the program's data manager.
    void SetLocalEntryMaker(OnlineDragItemResolver::LocalEntryMaker maker);
    /// Messages go here (the string id, and the name for 21900); a box by default. The answer is
    /// the button pressed (IDYES, IDOK...).
    using MessageSink = std::function<int(int id, const std::u16string& argument)>;
    void SetMessageSink(MessageSink sink) { m_message = std::move(sink); }
    /// Asks for a new folder's name: default, limit and verifier in, name out; false when cancelled.
    using NewFolderAsker =
        std::function<bool(std::u16string& name, int limit, const std::function<bool(const std::u16string&)>& taken)>;
    void SetNewFolderAsker(NewFolderAsker asker) { m_askNewFolder = std::move(asker); }
    /// The frame's dialogs: the sharing page of a folder, a sync folder's settings (by online
    /// path) and the removal of a sync-list entry (by its identifier, after asking).
    void SetShareDialog(std::function<void(const DirEntryRefCountPtr&)> open) { m_shareDialog = std::move(open); }
    void SetSyncSettingsDialog(std::function<void(const std::u16string&)> open) { m_syncSettings = std::move(open); }
    void SetRemoveSync(std::function<void(std::uint32_t)> remove) { m_removeSync = std::move(remove); }

    static constexpr UINT_PTR kTimerStatus = 500;
    static constexpr UINT_PTR kTimerDragExpand = 103;
    static constexpr int kDragExpandMs = 1000;
    /// Scrolling while a drag rests at an edge.
    static constexpr UINT_PTR kTimerDropScroll = 1;
    bool IsDropScrolling() const { return m_dropScrolling; }

    /// The icon an item shows: 1 busy, 2 placeholder, 3-6 private, public, synced private, synced public.
    int GetItemIcon(HTREEITEM item);
    /// The room for a folder name below a parent path (capped at 100).
    static int NameRoom(const std::u16string& parentPath);
    /// The text before the last "/" when it lies past the second character, else the path.
    static std::u16string ParentPathOf(const std::u16string& path);

protected:
    int OnCreate() override;
    void OnTreeDestroy() override;
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;
    BOOL OnTreeKeyDown(int virtualKey) override;
    void OnTreeFocus(BOOL gained) override;
    BOOL OnTreeLButtonDown(UINT flags, POINT point) override;
    BOOL PreTranslateEditKey(int virtualKey) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnListed(const OnlineTreeRecord& record);
    /// Takes the node into the owned list, or unlinks it from there.
    void LinkOwnedNode(IOnlineFolderNode* node, HTREEITEM item);
    void UnlinkOwnedNode(IOnlineFolderNode* node);
    void OnRemoved(const OnlineTreeRecord& record);
    void OnRenamed(const OnlineTreeRecord& record);
    void SelectCurrentFolder();
    struct SortedNode;
    static int CompareSorted(const SortedNode& a, const SortedNode& b);
    /// Each name's sort key, all of them in keys.
    static void MakeSortKeys(std::vector<SortedNode>& names, std::string& keys);
    void SortChildrenOf(HTREEITEM parent);
    void PostRecord(UINT message, std::unique_ptr<OnlineTreeRecord> record);
    void OnSelectionChanged(HTREEITEM item);
    bool SelectClickedItem(HTREEITEM item, POINT point);
    LRESULT OnBeginLabelEdit(NMTVDISPINFOW* info);
    LRESULT OnEndLabelEdit(NMTVDISPINFOW* info);
    void ReopenEdit(HTREEITEM item);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* draw);
    void BeginDrag(HTREEITEM item);
    void ApplyScheme();
    int Message(int id, const std::u16string& argument = {});
    /// Copies the sync list of the online options; false when the group is not there.
    bool WithSyncList(const std::function<void(const COnlineSyncList&)>& use);
    void SetDragHover(HTREEITEM item);
    void UpdateDropScroll(POINT point);
    void StopDropScroll();
    void OnDropScrollTimer();

    /// The tree's nodes by their data node's key, in one open table: a large listing goes in
    /// without an allocation per folder.
    class NodeIndex {
    public:
        IOnlineFolderNode* Find(std::intptr_t key) const;
        void Set(std::intptr_t key, IOnlineFolderNode* node);
        /// Removes the key when it still leads to the node.
        void Erase(std::intptr_t key, const IOnlineFolderNode* node);
        void Reserve(std::size_t count);
        void Clear();

    private:
        struct Slot {
            std::intptr_t key = 0; // 0 empty, -1 removed
            IOnlineFolderNode* node = nullptr;
        };
        std::size_t SlotOf(std::intptr_t key) const;
        void Grow(std::size_t count);
        std::vector<Slot> m_slots;
        std::size_t m_used = 0; // keys and removed slots
    };

    COptions* m_options;
    COnlineModel* m_model;
    IUpdateOnlineStatusBar* m_statusBar;
    Observable* m_frameObservable;
    NodeIndex m_nodeByDataKey;
    /// The nodes the tree owns, linked through the nodes themselves.
    IOnlineFolderNode* m_ownedNodes = nullptr;
    std::unique_ptr<IOnlineFolderNode> m_placeholder;
    OnlineDragItemResolver m_resolver;
    HTREEITEM m_lastSelectedItem = nullptr;
    HTREEITEM m_dragHoverItem = nullptr;
    DWORD m_lastDragKeyState = 0;
    POINT m_dropScrollPoint{};
    bool m_dropScrolling = false;
    bool m_dropScrollStarted = false;
    std::unique_ptr<IOnlineTreeDropHandler> m_dropHandler;
    bool m_pendingEditRequest = false;
    bool m_editCancelled = false;
    bool m_observing = false;
    COLORREF m_background = 0;
    QImage m_glyphs;
    MessageSink m_message;
    NewFolderAsker m_askNewFolder;
    std::function<bool(const DirEntryRefCountPtr&)> m_uploadFilter;
    std::function<void(const DirEntryRefCountPtr&)> m_shareDialog;
    std::function<void(const std::u16string&)> m_syncSettings;
    std::function<void(std::uint32_t)> m_removeSync;
};
