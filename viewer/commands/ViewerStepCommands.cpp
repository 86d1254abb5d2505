// The viewer's stepping commands (first, last, the slideshow's previous and next, stop or
// resume) and its zoom commands (steps, 100 %, lock).

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/SaverPaths.h"
#include "plugins/PlugInManager.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "viewer/ReadAhead.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "imageview/ImageView.h"

#include "platform/kernel/Timing.h"

#include <algorithm>
#include <cmath>

namespace {

using orquil::viewer::kBackward;
using orquil::viewer::kForward;
using orquil::viewer::kRandomBackward;
using orquil::viewer::kRandomForward;

// The reversed step of a sequence mode: forward and backward swap, random goes back in its order.
int SlideShowReversedKind(int mode)
{
    return mode == kForward ? kBackward : mode == kBackward ? kForward : kRandomBackward;
}

} // namespace

bool IsEntrySupportedForMode(const DirEntryRefCountPtr& entry, int mode)
{
    if (entry.IsNull())
        return false;
    DirEntryRefCountPtr file = entry;
    if (file->IsShortcut() && !file->GetShortcutTarget().IsNull())
        file = file->GetShortcutTarget();
    // A session writes its result back over the file: one inside an archive is never rewritten.
    if (Viewer::ParentRefusesEdits(file))
        return false;
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    if (hooks.sessionSupports)
        return hooks.sessionSupports(file, mode);
    const AssetPtr asset = file->GetAsset();
    if (!asset)
        return false;
    // An entry outside the catalogue knows no kind: a decoder for its extension makes it a picture.
    const bool image =
        asset->IsImage() || (asset->GetDataManager() == nullptr &&
                             ThePlugInManager().FindDecoderByExtension(orquil::saving::ExtensionOf(file->GetPath())));
    if (!image || file->IsVideoOrAudio())
        return false;
    // Develop works on one picture: a file of several pages is edited, never developed.
    std::int32_t pages = 1;
    return mode != 1 || !asset->GetPageCount(pages, 0) || pages <= 1;
}

bool Viewer::EntrySupportedForSession(int index)
{
    if (index < 0 || index >= m_entries.GetCount())
        return false;
    return IsEntrySupportedForMode(m_entries.GetAt(index), m_inDevelopMode ? 1 : 2);
}

void Viewer::OnViewFirstLast(bool last)
{
    const int count = m_entries.GetCount();
    if (count == 0 || (!last && m_nCurrent <= 0) || (last && m_nCurrent >= count - 1) || m_bSaving ||
        IsEditToolPageOpen())
        return;
    int target = last ? count - 1 : 0;
    if (IsSessionActive()) {
        // Only files the session opens count: the first or last of those.
        target = m_nCurrent;
        if (last) {
            for (int i = count - 1; i >= 0; --i)
                if (EntrySupportedForSession(i)) {
                    target = i;
                    break;
                }
        } else {
            for (int i = 0; i < count; ++i)
                if (EntrySupportedForSession(i)) {
                    target = i;
                    break;
                }
        }
        // The session moves as its filmstrip moves it (the picture left asks first, a locked zoom
        // stays on the edit views, a tool at work takes the move once it is done).
        if (target != m_nCurrent)
            SessionSwitchTo(m_entries.GetAt(target));
        return;
    }
    StopSlideShow();
    m_nDirection = last ? kBackward : kForward;
    ShowImage(target, false);
}

bool Viewer::SlideShowStepDisabled(bool next, int& target)
{
    target = m_nCurrent;
    const int count = m_entries.GetCount();
    if (count == 0 || m_nCurrent < 0 || m_nCurrent >= count)
        return true;
    DWORD mode = 0;
    bool wrap = true;
    WithViewerOptions([&](CViewerOptions& viewer) {
        mode = viewer.ViewerSSSequenceMode;
        wrap = viewer.ViewerSSWrap != 0;
    });
    const int sequence = static_cast<int>(std::min<DWORD>(mode, kRandomForward));
    const bool haveOrder =
        !m_random.Empty() && static_cast<int>(m_random.position.size()) == count;
    if (sequence == kRandomForward && !wrap) {
        const int position = haveOrder ? m_random.position[static_cast<std::size_t>(m_nCurrent)] : -1;
        if (next && haveOrder && position == count - 1)
            return true;
        if (!next && (!haveOrder || position == 0))
            return true;
    }
    // The state is only read: the target comes from a copy of the random order.
    orquil::viewer::RandomOrder random = m_random;
    const int kind = next ? sequence : SlideShowReversedKind(sequence);
    target = orquil::viewer::NextIndex(kind, wrap, m_nCurrent, count, random, static_cast<unsigned>(GetTickCount()));
    return target == m_nCurrent;
}

void Viewer::OnSlideShowPrevNext(bool next)
{
    if (m_bSaving || IsEditToolPageOpen())
        return;
    int target = -1;
    if (SlideShowStepDisabled(next, target))
        return;
    if (m_bSlideShow && GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kSlideShowTimer);
    m_bSlideShowWaiting = false;
    DWORD mode = 0;
    bool wrap = true;
    WithViewerOptions([&](CViewerOptions& viewer) {
        mode = viewer.ViewerSSSequenceMode;
        wrap = viewer.ViewerSSWrap != 0;
    });
    const int sequence = static_cast<int>(std::min<DWORD>(mode, kRandomForward));
    m_nDirection = next ? sequence : SlideShowReversedKind(sequence);
    if (next)
        m_bStatusUpdates = 0;
    ShowImage(NextIndex(m_nDirection, wrap), false);
    if (next)
        m_bStatusUpdates = 1;
    // The next automatic step comes a full delay after this one.
    if (m_bSlideShow && GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kSlideShowTimer, static_cast<UINT>(FlipDelay()));
    if (next)
        UpdateStatusBar();
}

void Viewer::OnStopResume()
{
    if (IsSessionActive())
        return;
    if (m_bSlideShow) {
        StopSlideShow();
        return;
    }
    if (m_entries.GetCount() <= 1 && !(m_pCurImage && m_pCurImage->GetInfoFlag0()))
        return;
    StartSlideShow();
}

// ---- Zoom ----

void Viewer::StorePanLockPositionUnlessLocked()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    double x = 0.5;
    double y = 0.5;
    view->GetScrollFraction(&x, &y);
    WithViewerOptions([&](CViewerOptions& viewer) {
        if (!viewer.ViewerPanLock) {
            viewer.ViewerPanLockPositionX = x;
            viewer.ViewerPanLockPositionY = y;
        }
    });
}

void Viewer::OnZoomStepCommand(bool up)
{
    if (!m_pCurImage)
        return;
    m_bZoomChosen = 1;
    ZoomStep(up);
    ReadAheadAgainAtLockedZoom();
    StorePanLockPositionUnlessLocked();
}

void Viewer::OnZoom100()
{
    SetZoomMode(0);
    m_bZoomChosen = 0;
}

void Viewer::OnZoomLock()
{
    if (m_nZoomMode != 4) {
        m_nZoomMode = 4;
        WithViewerOptions([](CViewerOptions& viewer) { viewer.ViewerZoomMode = 4; });
        ReadAheadAgainAtLockedZoom();
        UpdateStatusBar();
    }
    m_bZoomChosen = 1;
}

void Viewer::ReadAheadAgainAtLockedZoom()
{
    if (m_nZoomMode == 4 && DropStaleReadAhead())
        ChooseReadAhead();
}

bool Viewer::DropStaleReadAhead()
{
    // The picture read ahead at a fitted size would show smaller than a kept zoom.
    const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const double zoom = view ? view->GetZoom() : 1.0;
    if (!m_pNextImage || m_readAheadDecodeParams.width <= 0 ||
        m_readAheadDecodeParams.width >= std::lround(m_pNextImage->GetNativeWidth(-1) * zoom))
        return false;
    StopReadAhead();
    ReleaseNextImage();
    ++m_zoomLockRestarts;
    return true;
}

void Viewer::OnZoomArea()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || m_bZoomAreaArmed || IsSessionActive())
        return;
    // A drag under way is ended first; the next command arms.
    const RECT band = view->GetBand(0);
    if (band.right > band.left || band.bottom > band.top) {
        view->ClearSelection();
        return;
    }
    m_nZoomAreaTool = view->IsSelectTool() ? 1 : view->IsZoomTool() ? 2 : 0;
    view->ClearSelection();
    view->SetSelectTool();
    view->setCursor(Qt::CrossCursor);
    view->SetSelectionMadeHandler([this] { ZoomToSelection(); });
    m_bZoomAreaArmed = 1;
}

void Viewer::ZoomToSelection()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !view->GetImage())
        return;
    const RECT selection = view->GetSelection(1);
    view->ClearSelection();
    // An armed zoom to an area gives the view back the tool it had; a click into a selection
    // keeps the tool.
    if (m_bZoomAreaArmed) {
        m_bZoomAreaArmed = 0;
        view->SetSelectionMadeHandler({});
        view->unsetCursor();
        if (m_nZoomAreaTool == 1)
            view->SetSelectTool();
        else if (m_nZoomAreaTool == 2)
            view->SetZoomTool();
        else
            view->SetPanTool();
    }
    const int width = selection.right - selection.left;
    const int height = selection.bottom - selection.top;
    const SIZE area = GetViewArea();
    if (width <= 0 || height <= 0 || area.cx <= 0 || area.cy <= 0)
        return;
    // The area fills the view, centred in it.
    const double zoom = std::clamp(std::min(static_cast<double>(area.cx) / width, static_cast<double>(area.cy) / height),
                                   0.01, 100.0);
    m_bZoomChosen = 1;
    SetZoom(zoom);
    view->SetScrollPosition(static_cast<int>(std::lround(selection.left * zoom - (area.cx - width * zoom) / 2)),
                            static_cast<int>(std::lround(selection.top * zoom - (area.cy - height * zoom) / 2)));
    ReadAheadAgainAtLockedZoom();
    StorePanLockPositionUnlessLocked();
}
