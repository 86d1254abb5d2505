#pragma once
// The online frame: its content (starting views, the service's pages, the online model) with the
// Manage-type browser of the family's second browse-and-scan manager as its file view; and the
// application's side of the viewer frame.

#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "manage/CShellFrame.h"
#include "options/COptions.h"
#include "platform/window/CWindowBase.h"
#include "viewer/Viewer.h"

#include <QWidget>

#include <memory>

#include <string>
#include <vector>

class CBrowserViewerTreo;
class CDBNotificationHandlers;
class COnlineFileBrowserView;
class COnlineFrameContent;
class COnlineManager;
class COnlineServices;
class OnlineStatusAndSharing;

/// What the viewer frame asks of the application: the way back to its family's Manage frame,
/// closing, the start-up panel.
class ViewerShellAdapter final : public IViewerShell {
public:
    static ViewerShellAdapter& Instance();
    void ReturnToManage(Viewer* viewer, const DirEntryRefCountPtr& entry) override;
    bool QueryCloseViewer(Viewer* viewer) override;
    void OnViewerClosed(Viewer* viewer) override;
    void OpenStartupWizard(Viewer* viewer) override;
    void RefreshCategoryAccelerators(Viewer* viewer) override;
    CShellFrame* GetPairedBrowser(Viewer* viewer) override;
    bool ShowOnline(Viewer* viewer) override;
    bool CameFromOnline(Viewer* viewer) override;
    void SetForwardingBlocked(bool blocked) override;
};

/// The online frame, with the Manage-type browser it embeds, working on its online manager over the
/// program's online services.
class COnlineFrameWnd : public QWidget, public CWindowBase {
public:
    /// Builds the online browser on the family's second browse manager.
    COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options);
    ~COnlineFrameWnd() override;

    bool LoadFrame();
    /// Shown for Online mode: the shared window placement "ModeWndPos" comes back, and a frame that
    /// waited behind another family's session takes it when that one is gone.
    void EnterOnlineMode();
    void DestroyFrameWindow();
    CBrowser* GetOnlineBrowser() const { return m_browser; }
    COnlineFrameContent* GetContent() const { return m_content; }
    /// Local and online side by side; it holds the online browser as its local pane.
    COnlineFileBrowserView* GetFileBrowserView() const { return m_fileView; }
    /// The frame's menu and mode bar, shown over the web and starting views.
    COrquilMenuAndModeBar* GetMenuAndModeBar() const { return m_menuBar; }
    /// The keys of that menu (table 21800), enabled only while it shows.
    const std::vector<class QShortcut*>& GetWebKeys() const { return m_webKeys; }
    COptions* GetOptions() const { return m_options; }
    /// 0 when the online frame is ready for use.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    void RefreshBrowser() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }
    /// The transfer manager's answer on closing: false while the user keeps running transfers. A
    /// signed-in account is signed out here, its transfers stopped and saved.
    bool QueryCloseTransfers() const;
    /// The frame's online manager; null when the online services could not start.
    COnlineManager* GetOnlineManager() const { return m_manager; }
    OnlineStatusAndSharing* GetStatusAndSharing() const { return m_statusAndSharing.get(); }
    void SetAllowClose(bool allow) { m_allowClose = allow; }
    int GetSysColorChanges() const { return m_sysColorChanges; }
    int GetCloseMessages() const { return m_closeMessages; }
    /// Back to the Manage mode (Escape): the online frame hides and its family's Manage frame comes
    /// back as it was left.
    void HandBackToBrowser();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The window system's close request is the frame's WM_CLOSE.
    void closeEvent(QCloseEvent* event) override;
    /// Deactivated, the frame has the file view store its layout.
    void changeEvent(QEvent* event) override;
    /// Moved onto the second-monitor window's monitor, the frame sends that window to the next one.
    void moveEvent(QMoveEvent* event) override;
    /// Shows the frame's mode bar while the file view is hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowWebMenuAndKeys(bool show);
    /// Uploads carry the catalogue's values in their meta.xml; downloads are scanned into it.
    void ConnectCatalogue(COnlineManager& manager, CBrowserViewerTreo* family, COptions* options);

    COptions* m_options;
    // Shared by every online frame; the content (and its manager) goes before it.
    std::shared_ptr<COnlineServices> m_services;
    COnlineManager* m_manager = nullptr;
    /// Offers the saved transfers again after each sign-in.
    std::unique_ptr<class OnlineResumeWatcher> m_resumeWatcher;
    /// What downloads do to the catalogue; it outlives the manager.
    std::unique_ptr<class OnlineDownloadCatalogue> m_downloadCatalogue;
    std::unique_ptr<class OnlineUploadLocalFiles> m_uploadLocalFiles;
    /// Told of deleted online items: the data manager drops what it kept of them.
    std::unique_ptr<class OnlineDataManagerReports> m_entryReports;
    /// The transfer status window and sharing; they go before the manager.
    std::unique_ptr<OnlineStatusAndSharing> m_statusAndSharing;
    CBrowser* m_browser;
    COnlineFrameContent* m_content = nullptr;
    COnlineFileBrowserView* m_fileView = nullptr;
    /// The menu and mode bar above the web and starting views; the file view shows its browser's own.
    COrquilMenuAndModeBar* m_menuBar = nullptr;
    /// The commands of that menu: page commands to the web view, file commands to the file view.
    std::unique_ptr<class OnlineWebBrowserCmdTarget> m_webCommands;
    /// The frame's own commands, behind the web view's target and behind the file view's.
    std::unique_ptr<class OnlineFrameCommands> m_webFrameCommands;
    std::unique_ptr<class OnlineFrameCommands> m_fileFrameCommands;
    /// The keys of that menu, enabled while it shows.
    std::vector<class QShortcut*> m_webKeys;
    int m_state = 0;
    int m_refreshes = 0;
    int m_sysColorChanges = 0;
    int m_closeMessages = 0;
    bool m_allowClose = true;
    /// The transfer status window was open when the frame last left for Manage mode.
    bool m_transferWasVisible = false;
};
