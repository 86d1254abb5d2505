// Steps of the frame's life outside its panes: the busy indicator in the status bar and the
// refresh of a folder that changed on disk.
#include "manage/CBrowser.h"

#include "shell/services/IShellDataManager.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "ui/bars/CAnimateControl.h"
#include "ui/bars/COrquilStatusBar.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

/// The control identifier of the busy indicator in the status bar.
constexpr int kBusyIndicatorId = 101;
constexpr int kBusyIndicatorWidth = 100;
constexpr int kBusyIndicatorHeight = 16;

} // namespace

QWidget* CBrowser::CreateBusyIndicator()
{
    if (!m_statusBar)
        return nullptr;
    // The caption and percentage, then the four-frame animation; a click comes to the frame.
    auto* indicator = new CAnimateControl(GetSafeHwnd());
    if (!indicator->Create(m_statusBar)) {
        delete indicator;
        return nullptr;
    }
    indicator->setObjectName(QStringLiteral("BusyIndicator"));
    indicator->setProperty("controlId", kBusyIndicatorId);
    indicator->resize(kBusyIndicatorWidth, kBusyIndicatorHeight);
    indicator->hide();
    return indicator;
}

void CBrowser::DeleteBusyIndicator()
{
    delete m_busyIndicator;
    m_busyIndicator = nullptr;
}

void CBrowser::LayoutBusyIndicator()
{
    if (!m_busyIndicator || !m_statusBar)
        return;
    // Right-aligned in the status bar, as wide as its last pane (or itself) less a margin, and
    // never wider than the bar.
    const int panes = m_statusBar->GetCount();
    const QRect last = panes > 0 ? m_statusBar->GetItemRect(panes - 1) : QRect();
    const int room = std::max(0, m_statusBar->width() - 10);
    const int width = std::min(std::max(kBusyIndicatorWidth, last.width()) - 10, room);
    const int top = std::max(0, (m_statusBar->height() - kBusyIndicatorHeight) / 2);
    m_busyIndicator->setGeometry(m_statusBar->width() - 5 - width, top, width, kBusyIndicatorHeight);
}

void CBrowser::ShowProgress()
{
    if (!m_busyIndicator)
        return;
    LayoutBusyIndicator();
    if (auto* animation = dynamic_cast<CAnimateControl*>(m_busyIndicator)) {
        animation->SetLabel(m_progressCaption);
        if (!animation->IsAnimating())
            animation->Start(true);
    }
    m_busyIndicator->show();
    m_busyIndicator->raise();
}

void CBrowser::HideProgress()
{
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kProgressTimer);
    m_progressRunning = false;
    if (auto* animation = dynamic_cast<CAnimateControl*>(m_busyIndicator))
        animation->Stop();
    if (m_busyIndicator)
        m_busyIndicator->hide();
}

void CBrowser::RefreshChangedPath(const std::u16string& path, bool delayed)
{
    (void)delayed;
    if (path.empty())
        return;
    std::error_code error;
    const std::filesystem::path where(orquil::text::Utf16ToUtf8(path));
    if (!std::filesystem::exists(where, error)) {
        // The folder went: whatever showed it lets go of its entry.
        IShellDataManager* data = GetFrameDataManager();
        const DirEntryRefCountPtr gone = data ? data->GetEntryFromPath(path) : DirEntryRefCountPtr();
        CDirRefTable entries;
        if (!gone.IsNull())
            entries.Add(gone);
        else
            entries = ShownEntriesOfPath(path);
        if (entries.GetCount() > 0)
            OnDirEntriesDeleted(entries);
        return;
    }
    // A folder that can no longer be read lists nothing: listing it again because its mode changed
    // would only empty what the list shows and say so a second time. The user's own refresh says
    // why it cannot be read.
    if (::access(where.c_str(), R_OK | X_OK) != 0)
        return;
    // Only the first scope folder of the path is listed again.
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        const DirEntryRefCountPtr folder = m_scope.GetAt(i);
        if (folder.IsNull() || folder->GetPath() != path)
            continue;
        if (GetBrowseAndScanManager())
            GetBrowseAndScanManager()->CancelAllJobs();
        if (!RefreshChangedFolder(folder, true, nullptr))
            Refresh();
        return;
    }
}
