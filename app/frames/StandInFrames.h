#pragma once
// Stand-ins for what the shell uses of subsystems not built yet: the viewer and online frames. They
// work on their family's real browse-and-scan manager and thumbnail cache. Each does only what the
// shell calls of it, and records it, until its own subsystem replaces it.

#include "browser/frame/CBrowser.h"
#include "browser/frame/CFramePaneBar.h"
#include "browser/frame/CShellFrame.h"
#include "options/COptions.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

#include <string>
#include <vector>

class CBrowserViewerTreo;
class CImageViewWnd;
class CDBNotificationHandlers;

/// The viewer frame.
class Viewer : public CShellFrame {
public:
    /// What the viewer's edit session asks the application through.
    class EditHost {
    public:
        explicit EditHost(Viewer* viewer) : m_viewer(viewer) {}
        Viewer* GetViewer() const { return m_viewer; }

    private:
        Viewer* m_viewer;
    };

    Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
           orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
           CSecondMonitorBar** secondMonitorBar);
    ~Viewer() override;

    std::int32_t m_inEditMode = 0;
    std::int32_t m_inDevelopMode = 0;
    EditHost* GetEditHost() { return &m_editHost; }
    void ReleaseFrameResources() { ++Calls().releases; }
    /// The paths of the last WM_USER+10 it took.
    const std::vector<std::u16string>& GetOpenedPaths() const { return m_openedPaths; }
    /// The position of the picture it shows in those paths.
    int GetCurrentIndex() const { return m_current; }
    /// Steps to the next or the previous picture (the arrow keys).
    void StepPicture(int step);
    /// Back to the Manage mode (Escape): the family's browser comes back showing the picture this
    /// viewer shows, and the viewer hides.
    void HandBackToBrowser();
    /// The pane that shows the picture, building it up as it decodes (+ and - zoom, dragging pans).
    CImageViewWnd* GetImageViewWnd() const { return m_imageViewWnd; }

    // Frame services the viewer does not offer yet.
    void OnDirEntriesUpdated(const CDirRefTable&) override {}
    void NotifyUpdate39() override {}
    void NotifyCategoryTreeReload() override {}
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override {}
    CSelectionProperties* GetSelectionProperties(int) override { return nullptr; }
    void UpdateThumbnailLayout() override {}
    void GetEntries(int, CDirRefTable&, int) override {}
    void GetSelectedCount(int, int& count, int) override { count = 0; }
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int) override
    {
        entry = DirEntryRefCountPtr();
        return entry;
    }
    void IsCalendarScope(int& calendar) override { calendar = 0; }
    void RescanEntries(CDirRefTable, int) override {}
    void ScanScope() override {}
    void OpenViewer(CDirRefTable, int, int, int, int, int, int) override {}
    void ResetScopeView() override {}
    int PostOptimizeCommand() override { return 0; }
    int OnComparatorClosed() override { return 1; }

    /// WM_USER+10: takes a request with paths (answers 1) and shows itself.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnClose() override;
    bool OnFrameCommand(WORD command) override;

private:
    void ShowCurrentPicture();

    EditHost m_editHost{this};
    std::vector<std::u16string> m_openedPaths;
    int m_current = 0;
    CImageViewWnd* m_imageViewWnd = nullptr;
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
