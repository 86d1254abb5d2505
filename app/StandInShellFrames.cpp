/*
 * Keeps a table of open windows, each with its own options, and lets callers address them by HWND.
 * NewFrame adds a record and ties it to the window's destroyed signal; OnFrameGone removes the
 * record and, after the last one, may ask the tray window to end the run. Requests look the handle
 * up first and do nothing for an unknown one.
 */
#include "app/StandInShellFrames.h"

#include "app/CMainWindow.h"
#include "app/COrquilApp.h"

#include "platform/window/WindowFunctions.h"

#include <QApplication>

#include <algorithm>

CStandInShellFrames::CStandInShellFrames(std::u16string programKey) : m_programKey(std::move(programKey)) {}

CStandInShellFrames::~CStandInShellFrames()
{
    CloseAllFrames();
}

HWND CStandInShellFrames::NewFrame(bool viewer, const QString& caption)
{
    auto* window = new orquil::app::CMainWindow;
    // Closing must delete the window, because only the destroyed signal takes its record out of
    // the table.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(window->windowTitle() + QStringLiteral(" - ") + caption);
    const HWND hwnd = window->GetSafeHwnd();
    // The handle is captured by value since the window can no longer be asked for it when the
    // signal fires. The captured this must outlive the windows, which is why the destructor closes
    // them all.
    QObject::connect(window, &QObject::destroyed, [this, hwnd] { OnFrameGone(hwnd); });
    m_frames.push_back({window, hwnd, viewer, std::make_unique<COptions>(m_programKey)});
    window->show();
    return hwnd;
}

HWND CStandInShellFrames::NewBrowserFrame(bool)
{
    return NewFrame(false, QStringLiteral("Manage"));
}

HWND CStandInShellFrames::NewViewerFrame(bool forceNew)
{
    if (!forceNew) {
        // Reuses the viewer that was opened first, even if another one is active.
        for (const Frame& frame : m_frames) {
            if (frame.viewer && frame.window)
                return frame.hwnd;
        }
    }
    return NewFrame(true, QStringLiteral("View"));
}

HWND CStandInShellFrames::FindActiveBrowser()
{
    // The active Manage frame wins. Failing that, the first one that is visible and enabled is
    // taken, so a hidden or disabled frame is passed over.
    for (const Frame& frame : m_frames) {
        if (!frame.viewer && frame.window && frame.window->isActiveWindow())
            return frame.hwnd;
    }
    for (const Frame& frame : m_frames) {
        if (!frame.viewer && frame.window && frame.window->isVisible() && frame.window->isEnabled())
            return frame.hwnd;
    }
    return nullptr;
}

void CStandInShellFrames::CloseAllFrames()
{
    // Deleting a window runs OnFrameGone, which erases from m_frames, so the loop walks a separate
    // list. The guarded pointers turn null if one deletion takes another window with it.
    std::vector<QPointer<QMainWindow>> windows;
    for (const Frame& frame : m_frames)
        windows.push_back(frame.window);
    for (auto& window : windows) {
        if (window)
            delete window.data();
    }
    m_frames.clear();
}

// The result points into the vector and holds only until a frame is added or removed.
CStandInShellFrames::Frame* CStandInShellFrames::Find(HWND hwnd)
{
    for (Frame& frame : m_frames) {
        if (frame.hwnd == hwnd && frame.window)
            return &frame;
    }
    return nullptr;
}

void CStandInShellFrames::OnFrameGone(HWND hwnd)
{
    // Searches by handle alone: the guarded pointer is already null when destroyed is emitted, so
    // Find would miss the record.
    const auto gone = std::find_if(m_frames.begin(), m_frames.end(), [&](const Frame& f) { return f.hwnd == hwnd; });
    if (gone == m_frames.end())
        return;
    // The frame's options go with the record, so pointers from GetFrameOptions end here.
    m_frames.erase(gone);
    if (!m_frames.empty())
        return;
    // The last frame is gone: the run ends unless the program stays in the tray.
    COrquilApp* app = COrquilApp::Get();
    if (!app)
        return;
    DWORD runInTray = 0;
    if (CGlobalOptionsRef global = app->GetGlobalOptions()) {
        std::lock_guard lock(global->Lock());
        runInTray = global->Values().RunInTray;
    }
    if (!runInTray) {
        // Posted, not sent, so the tray window handles it after this window's destruction has
        // finished.
        if (const HWND tray = app->GetMainWindow())
            PostMessage(tray, WM_CLOSE, 0, 0);
    }
}

COptions* CStandInShellFrames::GetFrameOptions(HWND frame)
{
    Frame* found = Find(frame);
    return found ? found->options.get() : nullptr;
}

COptions* CStandInShellFrames::GetFirstOptions()
{
    return m_frames.empty() ? nullptr : m_frames.front().options.get();
}

void CStandInShellFrames::BringToFront(HWND frame, bool restore)
{
    if (Frame* found = Find(frame)) {
        if (restore && found->window->isMinimized())
            found->window->showNormal();
        found->window->raise();
        found->window->activateWindow();
    }
}

void CStandInShellFrames::ShowEmptyViewer(HWND viewer)
{
    if (Frame* found = Find(viewer)) {
        found->window->showMaximized();
        found->window->setFocus();
    }
}

LRESULT CStandInShellFrames::OpenInViewer(HWND viewer, const ViewerOpenRequest& request)
{
    Frame* found = Find(viewer);
    if (!found || !request.paths || request.paths->empty())
        return 0;
    // Only the first path is used, and it merely becomes the title.
    const std::u16string& first = request.paths->front();
    found->window->setWindowTitle(QString::fromUtf16(first.data(), static_cast<qsizetype>(first.size())));
    return 1;
}

bool CStandInShellFrames::BrowseFolder(HWND browser, const std::u16string& folder)
{
    Frame* found = Find(browser);
    if (!found)
        return false;
    found->window->setWindowTitle(QString::fromUtf16(folder.data(), static_cast<qsizetype>(folder.size())));
    return true;
}

bool CStandInShellFrames::ShowInFolder(HWND browser, const std::u16string& file)
{
    return BrowseFolder(browser, file);
}
