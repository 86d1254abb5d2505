#include "app/frames/StandInFrames.h"

#include "app/frames/CBrowserViewerTreo.h"
#include "app/frames/COrquilAppFrames.h"
#include "app/services/CommandLine.h"
#include "app/services/ShellConstants.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QCloseEvent>

Viewer::Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
               orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
               CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar)
{
}

Viewer::~Viewer()
{
    LeaveCatalogRelay();
}

bool Viewer::OnFrameCommand(WORD command)
{
    if (command != ID_VIEWER_STARTUP_WIZARD)
        return CShellFrame::OnFrameCommand(command);
    if (COrquilAppFrames* app = COrquilAppFrames::Get())
        app->OpenStartupWizard(GetSafeHwnd(), 1, 0);
    return true;
}

LRESULT Viewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_VIEWER_OPEN_REQUEST)
        return CShellFrame::WindowProc(message, wParam, lParam);
    const auto* request = reinterpret_cast<const ViewerOpenRequest*>(lParam);
    if (!request || !request->paths || request->paths->empty())
        return 0;
    m_openedPaths = *request->paths;
    const std::u16string& first = m_openedPaths.front();
    setWindowTitle(QString::fromUtf16(first.data(), static_cast<qsizetype>(first.size())));
    show();
    return 1;
}

void Viewer::OnClose()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    if (!app || !app->QueryCloseFrame(this))
        return;
    app->OnViewerFrameClose(this);
}

COnlineFrameWnd::COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options)
    : m_options(options),
      m_browser(new CBrowser(handlers, options, family->m_dataManager, &family->m_onlineBrowseManager,
                             &family->m_thumbnailCache, nullptr, &family->m_secondMonitorBar))
{
    m_browser->setParent(this);
}

COnlineFrameWnd::~COnlineFrameWnd()
{
    DestroyHandle();
}

bool COnlineFrameWnd::LoadFrame()
{
    if (GetSafeHwnd())
        return false;
    return CreateHandle({}, {}, this) != nullptr && m_browser->LoadFrame(0, 0);
}

void COnlineFrameWnd::DestroyFrameWindow()
{
    m_browser->DestroyHandle();
    DestroyHandle();
    hide();
    deleteLater();
}

void COnlineFrameWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (GetSafeHwnd())
        SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

LRESULT COnlineFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        ++m_closeMessages;
        if (COrquilAppFrames* app = COrquilAppFrames::Get(); app && m_allowClose)
            app->OnOnlineFrameClose(this);
        return 0;
    case WM_SYSCOLORCHANGE: ++m_sysColorChanges; return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}
