#pragma once
// The file browser view of the online frame: the local browser and the online pane worked side by
// side. The online pane (folder tree, address bar, list and its tool bars) sits above; the local
// header bar and the local browser below, across a slider. Commands reach the online pane first
// (through the routing target, the pane with the focus); the layout of every pane is kept in the
// online options' window state.

#include "browser/OnlineTransferTarget.h"
#include "core/Observable.h"
#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "online/mode/browserview/COnlineBrowser.h"
#include "online/mode/browserview/OnlineFileBrowserRouting.h"
#include "online/mode/OnlineSyncDialogs.h"
#include "online/mode/browserview/OnlineTransferCommands.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/CWindowBase.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CBrowser;
class CLocalHeaderBar;
class COnlineModel;
class COnlineModelListRequests;
class COptions;
class OnlineNavigationHistory;
class OnlineStatusBar;
class QDialog;
class QMimeData;
class QSplitter;

/// The frame's transfer and sync commands, run by the view.
inline constexpr UINT ID_ONLINE_DOWNLOAD = 22072;
inline constexpr UINT ID_ONLINE_UPLOAD = 22078;
inline constexpr UINT ID_ONLINE_MANAGE_SYNC = 22206;
inline constexpr UINT ID_ONLINE_SYNC_ALL = 22207;
inline constexpr UINT ID_ONLINE_TRANSFER_STATUS = 22209;

/// The online tree's width: the stored one, else 226 pixels at 96 dots per inch, scaled.
int OnlineTreeWidthFor(int stored, int dpiX);
/// The slider's position kept at least 22 pixels above the bottom of a view that high.
int ClampOnlineSlider(int position, int viewHeight);
/// The keypad key's characters (virtual keys 0x60 to 0x6F); empty for none.
std::u16string KeypadCharacters(WPARAM virtualKey);

struct HeaderTransferFigures;
/// The transfer figures of the model's queues; false for a model without transfers.
bool ReadTransferFigures(COnlineModel& model, HeaderTransferFigures& figures);
void StartTransferFigures(COnlineModel& model);
void ResetTransferFigures(COnlineModel& model);

/// The status bar's texts of a selection: the count with the scope text; then the focused entry's
/// name, size and date (dateKind is StatusbarDateType), picture text and type, or for several
/// selected entries their files' count and size. focusedName, when not empty, is the name the
/// online windows show for the focused entry.
QStringList SelectionTexts(const OnlineSelectionInfo& info, int dateKind, const std::u16string& focusedName = {});

/// The docking pane that holds the online pane ("Online Pane", 21708).
class COnlineBrowserBar : public QWidget {
public:
    static constexpr int kId = 21708;
    explicit COnlineBrowserBar(COnlineBrowser* pane, QWidget* parent = nullptr);
    COnlineBrowser* GetPane() const { return m_pane; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    COnlineBrowser* m_pane;
};

class COnlineFileBrowserView : public QWidget,
                               public CWindowBase,
                               public CCmdTarget,
                               public Observable,
                               public IOnlineFileBrowserHost,
                               public IOnlineTransferView,
                               public IUpdateOnlineStatusBar,
                               public IOnlineTransferTarget {
public:
    using WindowState = std::array<std::int32_t, 15>;

    /// The local browser (may be null) becomes the local pane; the model, the status bar and the
    /// history are the frame's and outlive the view.
    COnlineFileBrowserView(QWidget* parent, COptions* options, COnlineModel& model, CBrowser* localBrowser,
                           OnlineStatusBar* statusBar, OnlineNavigationHistory* history);
    ~COnlineFileBrowserView() override;

    /// The online pane with its tree and list, then the header bar; false when a part fails.
    bool CreatePanes();
    void RestoreLayout();
    /// Only while the view is shown.
    void SaveLayout();

    COnlineBrowser* GetOnlinePane() const { return m_pane; }
    COnlineBrowserBar* GetOnlinePaneBar() const { return m_paneBar; }
    CLocalHeaderBar* GetHeaderBar() const { return m_header; }
    CBrowser* GetLocalBrowser() const { return m_browser; }
    QSplitter* GetSplitter() const { return m_splitter; }
    OnlineFileBrowserCmdTarget& GetCommandTarget() { return m_commands; }
    IOnlineListRequests& GetListRequests();
    std::int32_t GetBorderAllowance() const { return m_state[14]; }

    bool GetSelectionInfo(OnlineSelectionInfo& info);
    /// The name under which the online windows show an entry: the account's display name for the
    /// online root, the entry's own name otherwise.
    std::u16string GetEntryDisplayPath(const DirEntryRefCountPtr& entry) const;
    /// The widget that should get the focus back: the local browser's, else the online pane's
    /// focused child, else the one that had it before.
    QWidget* GetFocusToRestore() const;

    /// Synchronises every pair of the sync list whose local folder is there, once the user agreed;
    /// the questions and messages go through the sync hooks.
    void SyncAllFoldersNow();
    /// The sync management dialog over a copy of the sync list (the options stay unlocked while it
    /// runs and synchronises); the edited list is stored and saved when it closes.
    void ManageSyncFolders();
    /// The pair dialog for a local folder (its stored pair or a new one) or, local empty, for an
    /// online folder given by its data tree path; the list is stored when it changed.
    bool EditSyncPair(const std::u16string& localPath, const std::u16string& onlinePath);
    /// Stops synchronising the pair of an online folder (given by its data tree path, or by the
    /// pair's id) once the user agrees; the list is stored and the folder announced.
    bool RemoveOnlineSyncPair(const std::u16string& onlinePath);
    bool RemoveSyncPair(std::uint32_t id);
    /// Runs a modal dialog; exec by default (tests close it).
    void SetDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }
    /// The browser's menu and tool bar, and the frame's keys, go through the routing target.
    void InstallCommandRouting(QWidget* frame);

    // Hooks the frame fills: windows of other libraries and work of the transfers.
    void SetTransferStatusHook(std::function<void()> show);
    void SetSyncAllHook(std::function<void()> syncAll);
    /// Opens the share page of an online folder (the list's and the tree's share command).
    void SetSharePageHook(std::function<void(const std::u16string& folderPath)> open);
    /// Opens the sync settings of a local folder (22285); none yet.
    void SetEditSyncHook(std::function<void(const std::u16string& localPath)> edit) { m_editSync = std::move(edit); }
    /// Asks before a sync pair is removed; the sync list's own question (22256) when none is set.
    void SetConfirmHook(std::function<bool(const std::u16string& localPath)> confirm) { m_confirm = std::move(confirm); }
    void SetUploadFilter(std::function<bool(const DirEntryRefCountPtr&)> filter) { m_uploadFilter = std::move(filter); }
    /// The open quick search box of the local browser; by default a visible descendant with the
    /// property "quickSearchBox".
    void SetQuickSearchFinder(std::function<QWidget*()> finder) { m_quickSearch = std::move(finder); }

    // CCmdTarget
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // IOnlineFileBrowserHost
    FocusPane GetFocusPane() override;
    BOOL RouteViewCommand(UINT id, int code, void* extra) override;
    BOOL RouteLocalCommand(UINT id, int code, void* extra) override;
    bool SendCommandToFileView(UINT id) override;
    BOOL RouteOnlinePane(UINT id, int code, void* extra) override;
    void UpdateLocalSync(CCmdUI* ui) override;
    bool RunLocalSync(UINT id) override;
    bool IsLocalPaneExpanded() override;
    void SetLocalPaneExpanded(bool expanded) override;
    OnlineNavigationHistory* GetOnlineHistory() override { return m_history; }
    bool IsOnlineAtRoot() override;

    // IOnlineTransferView
    int GetLocalFocusCode() override;
    void GetLocalEntries(int kind, CDirRefTable& entries) override;
    bool IsLocalScopeSingleFolder() override;
    DirEntryRefCountPtr GetLocalTargetFolder() override;
    OnlineFocus GetOnlineFocus() override;
    bool GetTreeTarget(DirEntryRefCountPtr& entry) override;
    bool GetListSelection(CDirRefTable& entries, bool skipBusy, bool& allIncluded) override;
    bool IsUploadableFile(const DirEntryRefCountPtr& entry) override;
    bool CanReceiveFiles(const DirEntryRefCountPtr& folder) override;
    bool DownloadEntries(const CDirRefTable& items, const DirEntryRefCountPtr& folder) override;

    // IUpdateOnlineStatusBar
    void UpdateSelectionInfo() override;
    /// The frame's request for the selection texts (WM_ONLINE_STATUS_SELECTION) on showing the view.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // IOnlineTransferTarget: online items dropped on a local folder of the family's browsers (the
    // folder pane or the file list, here's and the Manage frame's) download into it while signed in.
    bool IsOnlineDownloadTarget(const DirEntryRefCountPtr& folder) override;
    bool DownloadOnlineItemsToFolder(const QByteArray& items, const DirEntryRefCountPtr& folder) override;
    /// Queues the download of online nodes into a local folder; false when nothing went.
    virtual bool DownloadNodes(const std::vector<OnlineNodePtr>& nodes, const DirEntryRefCountPtr& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RegisterFrameCommands();
    WindowState ReadState() const;
    void WriteState(const WindowState& state);
    /// The selected local folder when exactly one folder is selected.
    DirEntryRefCountPtr SingleSelectedFolder();
    QWidget* LocalPaneOf(int index) const;
    SyncEditHooks MakeSyncEditHooks();
    /// Runs the change on a copy of the sync list; when it answers true the copy is stored and
    /// saved, and the folders of the pairs it changed are announced.
    bool ChangeSyncList(const std::function<bool(COnlineSyncList&, const SyncEditHooks&)>& change);
    void AnnounceSyncPairs(const std::vector<SyncFolderRec>& pairs);

    COptions* m_options;
    COnlineModel& m_model;
    CBrowser* m_browser;
    OnlineStatusBar* m_statusBar;
    OnlineNavigationHistory* m_history;
    std::unique_ptr<COnlineModelListRequests> m_requests;
    QSplitter* m_splitter = nullptr;
    COnlineBrowserBar* m_paneBar = nullptr;
    COnlineBrowser* m_pane = nullptr;
    QWidget* m_localPane = nullptr;
    CLocalHeaderBar* m_header = nullptr;
    OnlineFileBrowserCmdTarget m_commands{*this};
    WindowState m_state{};
    QPointer<QWidget> m_lastFocus;
    std::function<void(const std::u16string&)> m_editSync;
    std::function<void(const std::u16string&)> m_sharePage;
    std::function<bool(const std::u16string&)> m_confirm;
    std::function<bool(const DirEntryRefCountPtr&)> m_uploadFilter;
    std::function<QWidget*()> m_quickSearch;
    std::function<void()> m_showTransferStatus;
    std::function<void()> m_syncAll;
    std::function<int(QDialog&)> m_runDialog;
    QPointer<QObject> m_keyFilter;
    bool m_created = false;
};
