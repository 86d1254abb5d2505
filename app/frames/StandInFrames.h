#pragma once
// The stand-in for the online frame, which is not built yet: it works on its family's real
// browse-and-scan manager and thumbnail cache, does only what the shell calls of it and records it;
// and the application's side of the viewer frame.

#include "browser/frame/CBrowser.h"
#include "browser/frame/CFramePaneBar.h"
#include "browser/frame/CShellFrame.h"
#include "options/COptions.h"
#include "platform/window/CWindowBase.h"
#include "viewer/Viewer.h"

#include <QWidget>

#include <string>
#include <vector>

class CBrowserViewerTreo;
class CDBNotificationHandlers;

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
};

/// The online frame, with the Manage-type browser it embeds.
class COnlineFrameWnd : public QWidget, public CWindowBase {
public:
    /// Builds the online browser on the family's second browse manager.
    COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options);
    ~COnlineFrameWnd() override;

    bool LoadFrame();
    void DestroyFrameWindow();
    CBrowser* GetOnlineBrowser() const { return m_browser; }
    COptions* GetOptions() const { return m_options; }
    /// 0 when the online frame is ready for use.
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    void RefreshBrowser() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }
    /// The transfer manager's answer on closing: false while the user keeps running transfers.
    bool QueryCloseTransfers() const { return m_allowClose; }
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

private:
    COptions* m_options;
    CBrowser* m_browser;
    int m_state = 0;
    int m_refreshes = 0;
    int m_sysColorChanges = 0;
    int m_closeMessages = 0;
    bool m_allowClose = true;
};
