#include "app/frames/StandInFrames.h"

#include "app/frames/CBrowserViewerTreo.h"
#include "app/frames/COrquilAppFrames.h"
#include "app/services/CommandLine.h"
#include "app/services/IShellDataManager.h"
#include "app/services/ShellConstants.h"
#include "browser/frame/ModeHandOverState.h"
#include "filemodel/data/CDataManager.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "viewer/imageview/CImageViewWnd.h"

#include <QCloseEvent>
#include <QShortcut>

#include <algorithm>

Viewer::Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
               orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
               CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar),
      m_imageViewWnd(new CImageViewWnd)
{
    m_imageViewWnd->Create(nullptr, this);
    setCentralWidget(m_imageViewWnd);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { m_imageViewWnd->ZoomStep(1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Minus), this), &QShortcut::activated, this,
            [this] { m_imageViewWnd->ZoomStep(-1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { HandBackToBrowser(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this, [this] { StepPicture(1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Left), this), &QShortcut::activated, this, [this] { StepPicture(-1); });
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
    m_current = std::clamp(request->startIndex, 0, static_cast<int>(m_openedPaths.size()) - 1);
    ShowCurrentPicture();
    show();
    // The viewer takes over the keyboard from the Manage frame behind it.
    raise();
    activateWindow();
    return 1;
}

void Viewer::ShowCurrentPicture()
{
    if (m_openedPaths.empty())
        return;
    const std::u16string& path = m_openedPaths[static_cast<std::size_t>(m_current)];
    const QString text = QString::fromStdU16String(path);
    setWindowTitle(text);
    m_imageViewWnd->ShowPicture(path);
}

void Viewer::StepPicture(int step)
{
    if (m_openedPaths.empty())
        return;
    m_current = std::clamp(m_current + step, 0, static_cast<int>(m_openedPaths.size()) - 1);
    ShowCurrentPicture();
}

void Viewer::HandBackToBrowser()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfViewer(this) : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    if (!browser)
        return;
    orquil::browser::ModeHandOverState& state = family->m_modeHandOver;
    state.returnFlag = 0;
    state.returnEntry.Release();
    state.flags |= orquil::browser::ModeHandOverState::kFlagReturnRequest;
    DirEntryRefCountPtr entry;
    if (IShellDataManager* data = GetFrameDataManager(); data && !m_openedPaths.empty()) {
        const std::u16string& path = m_openedPaths[static_cast<std::size_t>(m_current)];
        CDataManager* manager = data->GetDataManager();
        entry = manager ? manager->GetDirEntryFromPath(path, {}) : data->GetEntryFromPath(path);
    }
    state.RecordViewerEntry(entry, 0, false);
    hide();
    browser->ReactivateAfterViewer(true, true);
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
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { HandBackToBrowser(); });
}

void COnlineFrameWnd::HandBackToBrowser()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfOnlineFrame(this) : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    if (!browser)
        return;
    hide();
    browser->ReactivateAfterOnline();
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
