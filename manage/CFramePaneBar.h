#pragma once
// Stand-ins for the Manage frame's docking panes whose subsystems are still to come (folder and
// category trees, favourites, private folders, calendar, search, preview, the baskets,
// the task pane, the map) and for the family's map object. Each pane is a
// real docking pane with a plain body, and answers only what the frame asks of it.

#include "manage/CSecondMonitorBar.h"
#include "platform/widgets/CCmdTarget.h"
#include "core/Observable.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "properties/CPropertyBar2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QTreeWidget;

/// The geotag map object of a family, made by its first Manage frame.
class CGeoTagMap {
public:
    static int LiveCount();
    CGeoTagMap();
    ~CGeoTagMap();
    CGeoTagMap(const CGeoTagMap&) = delete;
    CGeoTagMap& operator=(const CGeoTagMap&) = delete;
};

/// The file commands a pane's own operations answer (delete, rename, cut, copy, paste, new folder,
/// new shortcut, add to favourites): the stand-in bodies allow those they are told to, and keep the
/// commands they were asked to carry out in order.
class CPaneFileOperations {
public:
    /// A pane with a body of its own answers and carries out its commands itself.
    using CanHandler = std::function<bool(UINT command)>;
    using RunHandler = std::function<void(UINT command, const CDirRefTable& entries)>;
    void SetHandlers(CanHandler can, RunHandler run)
    {
        m_can = std::move(can);
        m_runHandler = std::move(run);
    }
    bool Can(UINT command) const { return m_can ? m_can(command) : m_allowed.count(command) != 0; }
    void Allow(UINT command, bool allowed = true)
    {
        if (allowed)
            m_allowed.insert(command);
        else
            m_allowed.erase(command);
    }
    /// Carries out the command (on these entries, for those that take a list).
    void Run(UINT command, const CDirRefTable& entries = {})
    {
        m_run.push_back(command);
        m_lastEntries.clear();
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!entries.GetAt(i).IsNull())
                m_lastEntries.push_back(entries.GetAt(i)->GetPath());
        if (m_runHandler)
            m_runHandler(command, entries);
    }
    const std::vector<UINT>& GetRun() const { return m_run; }
    /// The paths of the entries the last command was given.
    const std::vector<std::u16string>& GetLastEntries() const { return m_lastEntries; }
    void ClearRun() { m_run.clear(); }

private:
    std::set<UINT> m_allowed;
    CanHandler m_can;
    RunHandler m_runHandler;
    std::vector<UINT> m_run;
    std::vector<std::u16string> m_lastEntries;
};

/// A docking pane of the Manage frame with a plain body.
class CFramePaneBar : public COrquilDockingControlBar {
public:
    explicit CFramePaneBar(QWidget* body = nullptr);
    ~CFramePaneBar() override;

    /// Whether the pane's own text editor holds the keyboard focus (keys then go to it, not to the
    /// frame's shortcuts).
    bool HasEditorFocus() const;
    QWidget* GetBody() const { return m_body; }
    /// The pane's own file operations.
    CPaneFileOperations& FileOperations() { return m_fileOperations; }

private:
    QWidget* m_body;
    CPaneFileOperations m_fileOperations;
};

/// A pane around a tree (folders, categories, favourites, private folders).
class CTreePaneBar : public CFramePaneBar {
public:
    CTreePaneBar();
    QTreeWidget* GetTreeCtrl() const { return m_tree; }
    /// The tree's label editor while a label is edited; null otherwise.
    QWidget* GetLabelEditor() const;

private:
    QTreeWidget* m_tree;
};

class CDataManager;
class CFolderTree;
class QScrollBar;
class CFolderTreeCtrl;
class CTreeCtrlSelector;
class FolderTreeStateBase;
class IBrowser;

class CFolderTreeBar : public CTreePaneBar, public Observer {
public:
    /// Child ids of the scroll bars that stand in for the tree's own.
    static constexpr DWORD kVerticalScrollBarId = 59920;
    static constexpr DWORD kHorizontalScrollBarId = 59904;

    CFolderTreeBar();
    ~CFolderTreeBar() override;
    /// The folder tree options changed (code 37 with 0x20): the strip shows or hides.
    bool Update(Observable* observable, void* hint) override;
    /// Makes the pane's contents once: the folder tree over the top of the data manager's tree,
    /// with its strip, and a tree state handed over before then. Nothing when the roots are not
    /// built. When the frame starts in its last folder and browses none yet, they are made the
    /// first time the pane shows.
    void ShowFolderTree(IBrowser* browser, CDataManager* dataManager);
    /// The contents wait for the pane's first showing.
    bool AreContentsWaiting() const { return m_contentsWaiting; }
    CFolderTreeCtrl* GetFolderTreeCtrl() const { return m_folders; }
    CFolderTree* GetFolderTreeModel() const { return m_model.get(); }
    CTreeCtrlSelector* GetSelectorStrip() const { return m_strip; }
    /// The tree's scroll bars, drawn by the program's style; null while the contents do not exist.
    QScrollBar* GetVerticalScrollBar() const { return m_verticalScrollBar; }
    QScrollBar* GetHorizontalScrollBar() const { return m_horizontalScrollBar; }
    /// The folder the pane's commands act on (drop-highlighted, else the caret's); empty without.
    DirEntryRefCountPtr GetCurrentEntry();

    /// A new capture of the tree (expansion and selection); null while the contents do not exist.
    std::unique_ptr<FolderTreeStateBase> GetTreeState();
    /// Restores the state now, or keeps a copy (the newest wins) until the contents exist.
    void ApplyTreeState(const FolderTreeStateBase& state);
    const FolderTreeStateBase* GetPendingTreeState() const { return m_pendingTreeState.get(); }

    // The offline-disc commands; the tree shows what they made once its contents exist.
    /// Imports the saved disc index files the user picks (string 1114's filter); the entry paths
    /// of the offline discs made, the last one revealed. 1592 warns when a disc lacks thumbnails.
    std::vector<std::u16string> ImportOfflineDiscs();
    /// Brings the catalogued disc in a drive up to date and reveals it.
    void UpdateOfflineDisc();
    /// Catalogues the disc in the drive (empty: the one ready, or the user's choice); true when
    /// an offline disc was made.
    bool CreateOfflineDisc(const std::u16string& drivePath, int promptKind);

    /// Ends the cut highlight of the folder that was cut to the clipboard.
    void ClearCutHighlight() { ++m_cutHighlightClears; }
    int GetCutHighlightClears() const { return m_cutHighlightClears; }

private:
    /// Shows what an offline-disc command made: the tree lists its offline discs again and
    /// reveals the entry.
    void RevealOfflineDisc(const std::u16string& entryPath);

    int m_cutHighlightClears = 0;
    IBrowser* m_browser = nullptr;
    CDataManager* m_dataManager = nullptr;
    std::unique_ptr<CFolderTree> m_model;
    CTreeCtrlSelector* m_strip = nullptr;
    CFolderTreeCtrl* m_folders = nullptr;
    QScrollBar* m_verticalScrollBar = nullptr;
    QScrollBar* m_horizontalScrollBar = nullptr;
    std::unique_ptr<FolderTreeStateBase> m_pendingTreeState;
    bool m_observing = false;
    bool m_contentsWaiting = false;

    void InitContents();
    void ApplyStripOptions();

protected:
    void showEvent(QShowEvent* event) override;
};

class CCategoryTreeCtrl;

/// The category pane: the full category tree over the frame's catalogue.
class CCategoryTreeBar : public CTreePaneBar {
public:
    /// The style of the pane's tree: every section, head buttons, browsing by selection.
    static constexpr DWORD kTreeStyle = 0x1FFF;

    /// Child ids of the scroll bars that stand in for the tree's own.
    static constexpr DWORD kVerticalScrollBarId = 59920;
    static constexpr DWORD kHorizontalScrollBarId = 59904;

    ~CCategoryTreeBar() override;
    /// Makes the pane's tree once, over private copies of the catalogue's category and keyword
    /// trees, with the easy-select strip at its left; nothing without a data manager.
    void ShowCategoryTree(IBrowser* browser, CDataManager* dataManager);
    CCategoryTreeCtrl* GetCategoryTreeCtrl() const { return m_categories; }
    CTreeCtrlSelector* GetSelectorStrip() const { return m_strip; }
    QScrollBar* GetVerticalScrollBar() const { return m_verticalScrollBar; }
    QScrollBar* GetHorizontalScrollBar() const { return m_horizontalScrollBar; }
    /// The strip and its tips as the category tree options say.
    void ApplyTreeOptions(IBrowser* browser);

private:
    CCategoryTreeCtrl* m_categories = nullptr;
    CTreeCtrlSelector* m_strip = nullptr;
    QScrollBar* m_verticalScrollBar = nullptr;
    QScrollBar* m_horizontalScrollBar = nullptr;
};
class CFavoritesTreeCtrl;
class CPrivateFolderTreeCtrl;
class CBrowser;
class COrquilToolBar;

/// The favourites pane: the favourites folder's tree above the pane's plain tree.
class CFavoritesTreeBar : public CTreePaneBar {
public:
    CFavoritesTreeBar();
    ~CFavoritesTreeBar() override;
    /// Builds the tree over the data manager's roots; nothing when they are not built.
    virtual void InitContents(CBrowser* browser, CDataManager* dataManager);
    CFavoritesTreeCtrl* GetFavoritesTreeCtrl() const { return m_treeCtrl; }
    CFolderTree* GetFolderTree() const { return m_folderTree.get(); }
    /// Lists the tree again (a favourite was added).
    void RefreshTree();
    /// A new capture of the tree (expansion and selection); null while the contents do not exist.
    std::unique_ptr<FolderTreeStateBase> GetTreeState();
    /// Restores the state into the tree; nothing while the contents do not exist.
    void ApplyTreeState(const FolderTreeStateBase& state);

protected:
    /// An empty state of the pane's own kind.
    virtual std::unique_ptr<FolderTreeStateBase> MakeTreeState() const;
    /// Lays the tree (and what stands above it) into the pane.
    void PlaceContents(QWidget* above);

    CBrowser* m_browser = nullptr;
    CDataManager* m_dataManager = nullptr;
    std::unique_ptr<CFolderTree> m_folderTree;
    CFavoritesTreeCtrl* m_treeCtrl = nullptr;
};

/// The private-folder pane: the private folder's tree below a tool bar with open and close.
class CPrivateFolderTreeBar : public CFavoritesTreeBar {
public:
    static constexpr DWORD kToolBarResource = 1125;
    CPrivateFolderTreeBar();
    ~CPrivateFolderTreeBar() override;
    void InitContents(CBrowser* browser, CDataManager* dataManager) override;
    std::unique_ptr<FolderTreeStateBase> MakeTreeState() const override;
    /// Closes the private folder that is open (the frame closes).
    void CloseOpenFolder() { ++m_folderCloses; }
    int GetFolderCloses() const { return m_folderCloses; }
    CPrivateFolderTreeCtrl* GetPrivateTreeCtrl() const;
    COrquilToolBar* GetToolBar() const { return m_toolBar; }

    /// Open (21256): asks the password and browses the private folder.
    void OnOpenPrivateFolder();
    /// Close (21257): closes the private folder in every frame.
    void OnClosePrivateFolder();
    /// Locks the private folder and lists the tree again.
    void LockAndRefresh();
    /// Every frame that shows the private folder leaves it, and the folder is locked.
    static void CloseBrowsedPrivateFolders();
    /// Open while locked, close while open.
    void UpdateButtons();

private:
    int m_folderCloses = 0;
    COrquilToolBar* m_toolBar = nullptr;
};

class CCalendarView;
class CalendarViewState;

/// The calendar pane: its body is made when the pane is first shown.
class CCalendarBar : public CFramePaneBar {
public:
    CCalendarBar();
    ~CCalendarBar() override;
    void SetBrowser(IBrowser* browser) { m_browser = browser; }
    CCalendarView* GetView() const { return m_view; }
    /// The view's state for the browse history; false before the pane was first shown.
    bool CaptureState(CalendarViewState& out);
    /// Onto the view, or kept until the pane is first shown.
    void ApplyState(const CalendarViewState& state);

protected:
    void OnFirstShow() override;
    // The view starts its date workers: not for a tab no one sees yet.
    bool FirstShowWaitsForItsTab() const override { return true; }

private:
    IBrowser* m_browser = nullptr;
    CCalendarView* m_view = nullptr;
    std::unique_ptr<CalendarViewState> m_pendingState;
};

class CSearchMainWnd;
struct SearchFormState;

/// The search pane: its content (the search window) is made when the pane is first shown; a form
/// state handed over before then waits for it.
class CSearchBar : public CFramePaneBar {
public:
    CSearchBar();
    ~CSearchBar() override;
    void SetBrowser(IBrowser* browser) { m_browser = browser; }
    /// Makes the content once (the first show calls it).
    void CreatePaneContents();
    CSearchMainWnd* GetContent() const { return m_content; }
    /// Null while there is no content.
    std::shared_ptr<SearchFormState> GetFormState();
    void SetFormState(std::shared_ptr<SearchFormState> state);
    void SearchInFolder(DirEntryRefCountPtr entry);
    QSize minimumSizeHint() const override { return QSize(220, 130); }

protected:
    void OnFirstShow() override { CreatePaneContents(); }

private:
    IBrowser* m_browser = nullptr;
    CSearchMainWnd* m_content = nullptr;
    std::shared_ptr<SearchFormState> m_pendingState;
};

/// Which entries of a basket's list are selected: kept here, or in the basket's own list.
class CBasketSelection {
public:
    /// A list that holds the selection itself.
    class Source {
    public:
        virtual ~Source() = default;
        virtual bool IsSelected(const DirEntryRefCountPtr& entry) = 0;
        virtual void SetSelected(const DirEntryRefCountPtr& entry, bool selected) = 0;
        virtual void ClearSelection() = 0;
        virtual std::size_t GetSelectedCount() = 0;
    };
    void SetSource(Source* source) { m_source = source; }

    bool IsSelected(const DirEntryRefCountPtr& entry) const
    {
        if (m_source)
            return m_source->IsSelected(entry);
        return !entry.IsNull() && m_selected.count(entry->GetUniqueID()) != 0;
    }
    void SetSelected(const DirEntryRefCountPtr& entry, bool selected)
    {
        if (m_source) {
            m_source->SetSelected(entry, selected);
            return;
        }
        if (entry.IsNull())
            return;
        if (selected)
            m_selected.insert(entry->GetUniqueID());
        else
            m_selected.erase(entry->GetUniqueID());
    }
    void ClearSelection()
    {
        if (m_source)
            m_source->ClearSelection();
        m_selected.clear();
    }
    std::size_t GetSelectedCount() const { return m_source ? m_source->GetSelectedCount() : m_selected.size(); }

private:
    Source* m_source = nullptr;
    std::set<std::int32_t> m_selected;
};

class CBurnBasketBar;

/// The program's burn basket inside the pane; without one the pane keeps a plain entry list.
class IBurnBasketContent {
public:
    virtual ~IBurnBasketContent() = default;
    virtual bool Contains(const DirEntryRefCountPtr& entry) const = 0;
    /// Adds disk entries to the basket's current folder.
    virtual void Put(const CDirRefTable& entries) = 0;
    virtual bool CanRemove() const = 0;
    virtual void RemoveSelected() = 0;
    /// Takes the disk entry's file out of the basket, wherever it was put.
    virtual void Remove(const DirEntryRefCountPtr& entry) = 0;
    /// Before the frame closes: false keeps it open.
    virtual bool AskSaveOnClose() = 0;
    /// Writes the basket to a disc through its wizard; false when this basket cannot write one.
    virtual bool WriteDisc() { return false; }
    /// Selects the tagged items of the list.
    virtual void SelectTagged() {}
    /// Up: the basket shows the folder above the one it shows; false at its top.
    virtual bool CanGoUp() const { return false; }
    virtual void GoUp() {}
    /// A drive or a medium came or went.
    virtual void OnDrivesChanged() {}
    /// One of the frame's notices; false when it is not the basket's.
    virtual bool OnFrameNotice(Observable*, void*) { return false; }
};

/// The burn basket: the entries to burn.
class CBurnBasketBar : public CFramePaneBar, public Observer {
public:
    using ContentFactory = std::function<std::unique_ptr<IBurnBasketContent>(CBurnBasketBar&, CBrowser*)>;
    /// Installed by the program before the first frame; each pane then builds its content.
    static void SetContentFactory(ContentFactory factory);

    explicit CBurnBasketBar(CBrowser* frame = nullptr);
    ~CBurnBasketBar() override;

    bool Contains(const DirEntryRefCountPtr& entry) const;
    void Put(const DirEntryRefCountPtr& entry);
    /// Takes the entry out of the basket (its file stays).
    void Remove(const DirEntryRefCountPtr& entry);
    /// The controller's remove: the selected entries leave the basket.
    bool CanRemove() const
    {
        if (m_content)
            return m_content->CanRemove();
        // A basket whose content is not made yet is empty.
        return !m_factory && m_selection.GetSelectedCount() > 0;
    }
    void RemoveSelected();
    /// The basket's own way to a disc (its Burn button); false without a basket that writes.
    bool WriteDisc() { return GetContent() && m_content->WriteDisc(); }
    /// Selects the tagged items of the basket's list; nothing while the basket has no content.
    void SelectTagged()
    {
        if (m_content)
            m_content->SelectTagged();
    }
    /// Up in the basket's own folders; nothing while it has no content.
    bool CanGoUp() const { return m_content && m_content->CanGoUp(); }
    void GoUp()
    {
        if (m_content)
            m_content->GoUp();
    }
    const std::vector<DirEntryRefCountPtr>& GetEntries() const { return m_entries; }
    /// The frame closes.
    void OnFrameClosing() { ++m_closings; }
    int GetClosings() const { return m_closings; }
    /// Whether the frame may close; the basket may ask to save first.
    bool AskSaveOnClose() { return !m_content || m_content->AskSaveOnClose(); }
    bool DoIdleWork() { return false; }
    CBasketSelection& Selection() { return m_selection; }
    /// The basket's content, made on first use: a frame starts with an empty basket that is
    /// neither shown nor used.
    IBurnBasketContent* GetContent();
    bool HasContent() const { return m_content != nullptr; }
    /// The frame's notices go to the basket's content.
    bool Update(Observable* observable, void* hint) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFirstShow() override;

private:
    CBrowser* m_frame = nullptr;
    ContentFactory m_factory;
    std::vector<DirEntryRefCountPtr> m_entries;
    CBasketSelection m_selection;
    int m_closings = 0;
    std::unique_ptr<IBurnBasketContent> m_content;
};

class GeoTagMapWindow;
class CBrowser;

/// The map pane: its page loads in the background; commands for it wait until it has.
class CGeoTagMapBar : public CFramePaneBar, public Observer {
public:
    CGeoTagMapBar();
    ~CGeoTagMapBar() override;
    /// The program shows the real map window; elsewhere the pane only keeps what it was asked.
    static void EnableMapWindow(bool enable);

    bool IsPageLoaded() const;
    void SetPageLoaded(bool loaded) { m_pageLoaded = loaded; }
    /// Runs a map command (geotag the selection, show the selection on the map).
    void RunCommand(UINT command);
    const std::vector<UINT>& GetCommands() const { return m_commands; }
    /// Shows the page at the address (the map page, or the local page without a connection).
    void Navigate(std::u16string address);
    const std::u16string& GetAddress() const { return m_address; }
    /// The frame whose listing and selection the map shows.
    void SetHostBrowser(CBrowser* browser);
    /// Entries added, deleted, changed or replaced reload the map; a deleted image leaves it first.
    bool Update(Observable* observable, void* hint) override;
    /// Opens the map page the first time the pane shows (the frame's start-up opens it too).
    void SetPageOpener(std::function<void()> opener) { m_pageOpener = std::move(opener); }
    /// The frame's selection changed; its listing was replaced.
    void OnFrameSelectionChanged();
    void OnFrameBrowseFinished();
    GeoTagMapWindow* GetMapWindow() const { return m_window; }
    /// Writes the map's view under the Map settings; false without a map window or a ready page.
    bool SaveMapView();
    /// The page takes the key being typed: the frame translates no shortcut from it.
    bool WantsKeysUntranslated() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateMapWindow();

    std::function<void()> m_pageOpener;
    std::u16string m_address;
    bool m_pageLoaded = false;
    std::vector<UINT> m_commands;
    CBrowser* m_browser = nullptr;
    GeoTagMapWindow* m_window = nullptr;
};

/// Live pane bars of these kinds, so a test can see that a failed creation left none behind.
int LiveFramePaneBars();

#include "manage/CImageBasketBar.h"
#include "manage/CPreviewBar.h"
