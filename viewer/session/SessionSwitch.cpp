// Moving the frame, with the session running in it, to another entry of the list: from the session's
// filmstrip and its buttons. A tool at work keeps its picture: the switch waits until it is done.

#include "viewer/Viewer.h"

#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "filemodel/CDirEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "imageio/ImageSource.h"

#include <QApplication>

namespace {

// The wait cursor for as long as one switch lasts, however it ends.
class WaitCursorScope {
public:
    WaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursorScope() { QApplication::restoreOverrideCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

} // namespace

bool Viewer::SessionSwitchTo(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return false;
    const int index = IndexOfEntry(entry);
    if (IsSessionActive() && IsSessionBusy()) {
        // Not refused: the session asks again once its tool is done.
        m_editMgr->PostGoToImage(index);
        return false;
    }
    if (index == m_nCurrent) {
        if (!m_pCurImage)
            return true;
        // The picture on show is already this entry's file, or the original kept of it.
        const char16_t* name = m_pCurImage->GetSource() ? m_pCurImage->GetSource()->GetName() : nullptr;
        const std::u16string shown = name ? std::u16string(name) : std::u16string();
        const std::u16string path = entry->GetPath();
        if (!shown.empty() && (shown == path || shown == GetOriginalsPath(path)))
            return true;
    }
    const int count = m_entries.GetCount();
    if (index < 0 || index >= count)
        return false;
    const WaitCursorScope wait;
    // Near the end of the list the pictures still to come lie behind.
    m_nDirection = index >= count - 2 ? orquil::viewer::kBackward : orquil::viewer::kForward;
    // Zoom lock holds the session view's zoom too, not only the frame's: the next picture would
    // otherwise be fitted anew.
    const bool keepZoom = IsSessionActive() && m_viewTabs && m_nZoomMode == 4;
    const int zoomPercent = keepZoom ? m_viewTabs->GetZoomPercent() : 100;
    if (ShowImage(index, false) == FALSE)
        return false;
    if (keepZoom && IsSessionActive() && m_viewTabs && zoomPercent > 0)
        m_viewTabs->SetZoom(zoomPercent, 100, 1);
    return true;
}

void Viewer::GoToImage(int index)
{
    if (index >= 0 && index < m_entries.GetCount())
        SessionSwitchTo(m_entries.GetAt(index));
}
