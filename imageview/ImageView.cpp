/*
 * Implements the window that shows one page of a picture at a zoom and scroll position and turns
 * mouse input into panning, selecting and auto-scrolling. SetImage, SetPage and the zoom functions
 * change the state; a decode worker reports back by messages that WindowProc handles, where a
 * generation number drops those of an earlier decode. Zooming and scrolling end in AfterChange,
 * which tells the survey window and restarts the quality timer. The worker shares atomics and a
 * locked list of bands with the window, and is stopped before pages are released or switched. The
 * selection is kept in picture pixels, the band of a running drag in window pixels.
 */
#include "imageview/ImageView.h"

#include "imageio/IImage.h"
#include "imaging/CDIB.h"
#include "imageio/ImageDescription.h"
#include "platform/widgets/CTreeCtrl.h"
#include "imageview/MagnifyWindow.h"
#include "imageview/SurveyWindow.h"
#include "imageview/ViewGeometry.h"
#include "platform/base/DebugOutput.h"
#include "platform/kernel/Synch.h"
#include "platform/widgets/BundleCursors.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

using namespace orquil::imageview;

namespace {

// Marks an anchor or last mouse position as absent; the tests look at x alone, so both coordinates
// are set together.
constexpr int kNoPoint = 0x7fff;
constexpr DWORD kRedrawDelay = 50;
constexpr DWORD kQualityDelay = 120;
constexpr DWORD kAutoScrollPeriod = 30;
constexpr DWORD kDefaultFrameDelay = 100;

// A cursor missing from the bundle is replaced by the system shape, so the view always has one to
// set.
QCursor BundleCursorOr(int id, Qt::CursorShape fallback)
{
    if (auto cursor = orquil::widgets::LoadBundleCursor(id))
        return *cursor;
    return QCursor(fallback);
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

int DragDistance()
{
    // At least 1, so the doubled distance in OnMouseMove is never zero and a click without
    // movement starts no selection.
    return std::max(1, QApplication::startDragDistance());
}

// Handles: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
constexpr int kHandleMirroredAcross[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
// In both tables entry 0, no handle, stays 0, and applying a table twice gives the first handle
// back.
constexpr int kHandleMirroredUpDown[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};

/// The rectangle with the handle's edges moved by (dx, dy), kept normalised; a drag that turns it
/// inside out hands the drag to the mirrored handle, which `handle` then names.
RECT MovedByHandle(RECT r, int* handle, int dx, int dy)
{
    // Dragging handle 5 of a rectangle from 10 to 50 by -60 puts the right edge at -10. The edges
    // are swapped to -10 and 10, and the drag goes on with handle 4.
    const int h = *handle;
    if (h == 1 || h == 4 || h == 6)
        r.left += dx;
    if (h == 3 || h == 5 || h == 8)
        r.right += dx;
    if (h == 1 || h == 2 || h == 3)
        r.top += dy;
    if (h == 6 || h == 7 || h == 8)
        r.bottom += dy;
    int mirrored = h;
    if (r.left > r.right) {
        std::swap(r.left, r.right);
        mirrored = kHandleMirroredAcross[mirrored];
    }
    // Both flips can happen in one move, so this one starts from the handle the first one left: 8
    // becomes 6 and then 1.
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
        mirrored = kHandleMirroredUpDown[mirrored];
    }
    *handle = mirrored;
    return r;
}

Qt::CursorShape HandleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 8: return Qt::SizeFDiagCursor;
    case 3:
    case 6: return Qt::SizeBDiagCursor;
    case 4:
    case 5: return Qt::SizeHorCursor;
    default: return Qt::SizeVerCursor;
    }
}

/// The decode rounds over the view's own document.
class ImageSteps final : public IDecodeSteps {
public:
    explicit ImageSteps(ImageView& view) : m_view(view) {}
    bool IsDecoding() override { return Doc() && Doc()->IsDecoding(); }
    bool IsPageDecoded() override { return Doc() && Doc()->IsPageDecoded(-1); }
    bool IsDecodeComplete() override { return Doc() && Doc()->IsDecodeComplete(); }
    bool DecodeStart(const ImageDecodeRequest& request) override { return Doc() && Doc()->DecodeStart(request); }
    bool DecodeStep(int steps, int* count, RECT* rectangles) override
    {
        return Doc() && Doc()->DecodeStep(steps, count, rectangles);
    }
    int DecodeStop(bool onlyIfComplete) override { return Doc() ? Doc()->DecodeStop(onlyIfComplete) : -2; }
    int GetCurrentPage() override { return Doc() ? Doc()->GetCurrentPage() : 0; }
    int GetNativeWidth() override { return Doc() ? Doc()->GetNativeWidth(-1) : 0; }
    int GetNativeHeight() override { return Doc() ? Doc()->GetNativeHeight(-1) : 0; }

private:
    // The document is asked of the view at each call and not kept, so the steps follow a change of
    // picture. Without a document the questions above answer false or 0, and DecodeStop answers
    // -2.
    Image* Doc() const { return m_view.GetImage(); }
    ImageView& m_view;
};

} // namespace

ImageView::ImageView(HINSTANCE module, QWidget* owner) : CWnd(owner), m_module(module), m_owner(owner)
{
    // Both events reset themselves once a wait has seen them. The wake event starts signalled, the
    // stop event does not.
    m_wakeEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_cursorPan = BundleCursorOr(3202, Qt::OpenHandCursor);
    m_cursorPanning = BundleCursorOr(3201, Qt::ClosedHandCursor);
    m_cursorSelect = BundleCursorOr(3203, Qt::CrossCursor);
    m_cursorZoom = BundleCursorOr(3204, Qt::PointingHandCursor);
    m_imageSteps = std::make_unique<ImageSteps>(*this);
    // Qt leaves the background alone, so painting has to cover every pixel; WM_ERASEBKGND answers
    // 1 for the same reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down, and neither the cursor shape nor
    // the magnifier could follow the mouse.
    setMouseTracking(true);
    const RECT client = owner ? RECT{0, 0, owner->width(), owner->height()} : RECT{};
    if (!Create(u"ImageViewWndClass", client, owner, 0))
        OutputDebugStringA("ImageView: failed to create window\n");
    show();
}

ImageView::~ImageView()
{
    m_alive.store(false);
    // The worker has to end before the pages, the window handle and the events are taken away
    // below.
    StopDecodeThread();
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kImageViewHeldScreenTimer);
    // A held screen has the owner's updates switched off, and an owner left that way would stay
    // unpainted. The exchange makes sure that the hold is undone once only.
    if (m_screenHeld.exchange(false) && m_owner && !QCoreApplication::closingDown())
        m_owner->setUpdatesEnabled(true);
    m_displayFilter.Stop();
    // The windows it fed live under other parents; they must not read this view's picture.
    delete m_magnifierWindow.data();
    // The survey window outlives the view, so its view and its picture are both set to null.
    if (m_surveyWindow) {
        SendMessage(m_surveyWindow->GetSafeHwnd(), WM_SURVEY_VIEW, 0, 0);
        SendMessage(m_surveyWindow->GetSafeHwnd(), WM_SURVEY_SOURCE, 0, 0);
    }
    if (m_image) {
        // Pages are released in either case, but the document itself is deleted only when the view
        // owns it.
        m_image->ReleasePages(false);
        if (m_ownsImage)
            delete m_image;
        m_image = nullptr;
    }
    DestroyHandle();
    CloseHandle(m_wakeEvent);
    CloseHandle(m_stopEvent);
}

void ImageView::Release()
{
    // The object is gone after this call, so callers must not touch the pointer again.
    delete this;
}

int ImageView::SetImage(IImage* image, int flags, int page)
{
    // A null interface is passed on as a null document, which empties the view.
    return SetImage(image ? image->GetImage() : nullptr, flags, page);
}

// Switches the view to another picture, or to none. The order matters: the filter and worker stop
// first, then the members are reset and the new picture is entered, and only after that are the
// old pages released. Nothing that paints from then on can reach the old document.
int ImageView::SetImage(Image* image, int flags, int page)
{
    if (m_screenHeldFor && image != m_screenHeldFor) {
        // Another picture than the one waited for: the screen shows what the view holds now, unless
        // a step takes the hold over before the window's next turn (the view emptied between two
        // pictures).
        m_screenHeldFor = nullptr;
        // The number is remembered so that the queued call releases only this hold: if a newer one
        // was taken meanwhile, the numbers differ and nothing happens. With the view as context,
        // Qt drops the call when the view is destroyed first.
        const unsigned serial = m_screenHoldSerial;
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_screenHoldSerial && !m_screenHeldFor)
                    ReleaseHeldScreen();
            },
            Qt::QueuedConnection);
    }
    // The filter's result is known by its rectangles alone: kept, it would be shown over the next
    // picture of the same size.
    m_displayFilter.Stop();
    // The worker decodes into the document's pages, so it must have stopped before any are
    // released.
    StopDecodeThread();
    if (image && (flags & kSetImageReleaseNewPages)) {
        image->ReleasePages(false);
        if (image->GetInfoFlag1())
            image->SetCurrentPage(0);
    }
    // For the picture already shown only the ownership changes. The selection, scroll position and
    // page stay, and the page argument is ignored, so DecodePageAgain can use this path to drop
    // the pages.
    if (image == m_image) {
        m_ownsImage = (flags & kSetImageTakeOwnership) ? 1 : 0;
        return 1;
    }
    Image* old = m_image;
    // Remembered here because m_ownsImage is overwritten for the new picture further down.
    const bool oldOwned = m_ownsImage != 0;
    m_image = image;
    m_selection = RECT{};
    m_selectionHeld = 0;
    m_selecting = 0;
    m_animationWaiting = 0;
    if (!(flags & kSetImageKeepPanning))
        m_panning = 0;
    m_page = 0;
    m_anchor = POINT{kNoPoint, kNoPoint};
    if (image) {
        // A negative page keeps the one the document is on. The number is then read back from the
        // document, which decides what page it is really on.
        if (page >= 0)
            image->SetCurrentPage(page);
        m_page = image->GetCurrentPage();
    }
    if (GetCapture() == GetSafeHwnd() && GetSafeHwnd())
        ReleaseCapture();
    // A timer that could be killed means an animation was running, so the old document goes back
    // to its first frame.
    if (GetSafeHwnd() && KillTimer(GetSafeHwnd(), kImageViewAnimationTimer) && old)
        old->SetCurrentPage(0);
    if (!(flags & kSetImageNoRepaint))
        InvalidateView(nullptr);
    // For a picture not yet being decoded the limits wait for the first progress message, which
    // computes them.
    if (!image || image->IsDecoding() || image->IsPageDecoded(-1))
        RecomputeScrollLimits();
    if (old && old != image) {
        // Keeping the old pages makes sense only for a document that someone else owns, since an
        // owned one is deleted right after.
        if (!(flags & kSetImageKeepOldPages))
            old->ReleasePages(false);
        if (oldOwned)
            delete old;
    }
    m_ownsImage = (flags & kSetImageTakeOwnership) ? 1 : 0;
    RefreshCursor();
    if (!(flags & kSetImageNoRepaint))
        UpdateWindow();
    if (m_animate && image)
        StartAnimation();
    if (m_surveyWindow && !image)
        SendMessage(m_surveyWindow->GetSafeHwnd(), WM_SURVEY_SOURCE, 0, 0);
    if (m_magnifierOn && m_magnifierWindow)
        SendMessage(m_magnifierWindow->GetSafeHwnd(), WM_MAGNIFY_IMAGE, 0, reinterpret_cast<LPARAM>(image));
    return 1;
}

void ImageView::SetFitBox(int width, int height)
{
    // The box is stored before the picture is checked, so it is known even when it was set on an
    // empty view.
    m_fitWidth = width;
    m_fitHeight = height;
    if (!m_image)
        return;
    const int nativeWidth = m_image->GetNativeWidth(-1);
    const int nativeHeight = m_image->GetNativeHeight(-1);
    if (nativeWidth <= 0 || nativeHeight <= 0)
        return;
    const SIZE fitted = FitSizeWithin(width, height, nativeWidth, nativeHeight);
    // Whole pixels make the two ratios differ slightly, so their mean is taken. If 1000 x 333 is
    // fitted to 500 x 167, they are 0.5 and about 0.5015, and the zoom is about 0.5008.
    const double zoom = (static_cast<double>(fitted.cx) / nativeWidth + static_cast<double>(fitted.cy) / nativeHeight) / 2.0;
    m_zoomExplicit = 0;
    if (zoom != m_zoom)
        SetZoom(zoom, true);
}

double ImageView::DecodeScale()
{
    return m_image ? m_image->GetScaleFactor(-1) : 1.0;
}

double ImageView::WidthDecodeScale()
{
    return m_image ? m_image->GetScaleX(-1) : 1.0;
}

// Tells whether the decoded page has too few pixels for the zoom. A page of 4000 x 3000 decoded at
// 1000 x 750 is enough at zoom 0.25, but not at 0.5, where 2000 columns are shown. A page held at
// full size is never below any zoom.
bool ImageView::DecodedBelowZoom(double zoom, double margin)
{
    if (!m_image || m_image->GetNativeWidth(-1) == 0)
        return false;
    Image::Page* page = m_image->GetPage(m_image->GetCurrentPage());
    const bool decodedSmaller = page && (page->flags & PAGE_DECODED) &&
                                (page->decodedWidth < page->pageInfo.width || page->decodedHeight < page->pageInfo.height);
    if (!decodedSmaller || zoom - DecodeScale() <= margin)
        return false;
    // A page decoded at the size the zoom shows it, to the pixel, would only be decoded again alike
    // (a fit rounds to whole pixels, the zoom does not).
    const long long shownWidth = std::llround(page->pageInfo.width * zoom);
    // A page 1000 wide decoded at 333 shows 333.3 columns at zoom 0.3333. That rounds to 333, so
    // no new decode is asked for.
    const long long shownHeight = std::llround(page->pageInfo.height * zoom);
    return shownWidth > page->decodedWidth || shownHeight > page->decodedHeight;
}

bool ImageView::NeedsDecodeForZoom()
{
    if (!m_image || m_image->GetNativeWidth(-1) == 0)
        return false;
    return !m_image->IsPageDecoded(-1) || DecodedBelowZoom(m_zoom, 0.000001);
}

void ImageView::DecodePageAgain()
{
    // The smaller page stays on screen until the new one is there.
    if (m_image->IsPageDecoded(-1) && !m_previewDIB.IsNull())
        m_previewDIB = m_image->GetPageDIB(-1);
    InvalidateView(nullptr);
    // Passing the same picture with the release flag drops its pages and keeps the rest of the
    // view's state. Ownership has to be passed again, because SetImage overwrites it and the view
    // would otherwise never delete its document.
    SetImage(m_image, kSetImageReleaseNewPages | (m_ownsImage ? kSetImageTakeOwnership : 0), -1);
    UpdateWindow();
    if (m_image->SupportsStepwiseDecode())
        DecodeRows(0, false);
    StartDecodeThread(0, kDecodeTimedRounds);
}

void ImageView::KeepPagesAtNativeSize(bool on)
{
    m_decodeAtNativeSize = on ? 1 : 0;
    // A running decode is not interrupted, and a page that is undecoded or already at full size is
    // left alone.
    if (!on || !m_image || m_image->GetNativeWidth(-1) == 0 || m_decodeRunning.load() ||
        !m_image->IsPageDecoded(-1) || m_image->IsPageDecodedFullSize(-1))
        return;
    DecodePageAgain();
}

// Stores the zoom even without a picture. With one, it decodes again if the page is too small,
// moves the scroll position so that the middle of the window stays on the same spot, and brings
// limits, survey and magnifier up to date.
void ImageView::SetZoom(double zoom, bool force)
{
    if (!force && zoom == m_zoom)
        return;
    // A result sharpened for the old zoom is of no use, and its work would hold up the new one.
    m_displayFilter.Stop();
    const double old = m_zoom;
    m_zoomExplicit = 1;
    m_zoom = zoom;
    if (!m_image || m_image->GetNativeWidth(-1) == 0)
        return;
    // An ordinary change tolerates a shortfall of 0.01 in scale, so small zoom steps do not each
    // start a decode; a forced one allows almost none.
    if (DecodedBelowZoom(zoom, force ? 0.000001 : 0.01))
        DecodePageAgain();
    const int w = width();
    const int h = height();
    if (old > 0) {
        // With a window 800 wide and scroll 100, going from zoom 1 to 2 gives (400 + 100) * 2 -
        // 400 = 600. An old zoom of zero is left out, as it would be a division by zero.
        m_scrollX = static_cast<int>((w / 2 + m_scrollX) * zoom / old) - w / 2;
        m_scrollY = static_cast<int>((h / 2 + m_scrollY) * zoom / old) - h / 2;
    }
    // Has to follow the new scroll position, which it clamps to the limits of the new content
    // size.
    RecomputeScrollLimits();
    InvalidateView(nullptr);
    AfterChange();
    // The mouse has not moved, but it now stands over another point of the picture, so the
    // magnifier is centred again without being moved.
    if (m_magnifierOn && m_magnifierWindow) {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        UpdateMagnifier(POINT{cursor.x(), cursor.y()}, false);
        m_magnifierWindow->update();
    }
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kImageViewRedrawTimer, kRedrawDelay);
}

SIZE ImageView::GetContentSize() const
{
    if (!m_image)
        return SIZE{0, 0};
    int w = m_image->GetNativeWidth(-1);
    int h = m_image->GetNativeHeight(-1);
    const int rotation = m_image->GetPage(m_image->GetCurrentPage()) ? m_image->GetPage(m_image->GetCurrentPage())->rotation : 0;
    // Native sizes are those before the page's rotation: 4000 x 3000 at zoom 0.25 and turned by 90
    // gives 750 x 1000.
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
    return SIZE{static_cast<LONG>(std::lround(w * m_zoom)), static_cast<LONG>(std::lround(h * m_zoom))};
}

void ImageView::RecomputeScrollLimits()
{
    if (!m_image) {
        m_maxScrollX = m_maxScrollY = m_scrollX = m_scrollY = 0;
        return;
    }
    const SIZE content = GetContentSize();
    // The limit is zero when the content fits, and the clamps below then bring the scroll position
    // back to zero.
    m_maxScrollX = std::max(0, static_cast<int>(content.cx) - width());
    m_maxScrollY = std::max(0, static_cast<int>(content.cy) - height());
    m_scrollX = std::clamp(m_scrollX, 0, m_maxScrollX);
    m_scrollY = std::clamp(m_scrollY, 0, m_maxScrollY);
}

POINT ImageView::ClampScroll(int dx, int dy) const
{
    // Returns the movement that is possible, not the new position: at 90 of at most 100, a request
    // for 50 gives 10.
    const int x = std::clamp(m_scrollX + dx, 0, m_maxScrollX);
    const int y = std::clamp(m_scrollY + dy, 0, m_maxScrollY);
    return POINT{x - m_scrollX, y - m_scrollY};
}

void ImageView::ScrollBy(POINT* applied, int dx, int dy)
{
    if (dx != 0 || dy != 0)
        m_displayFilter.Stop();
    const POINT move = ClampScroll(dx, dy);
    if (applied)
        *applied = move;
    // The redraw timer runs even when nothing moved, since the stop above may have ended a filter
    // result that should be shown again.
    if (move.x == 0 && move.y == 0) {
        if (GetSafeHwnd())
            SetTimer(GetSafeHwnd(), kImageViewRedrawTimer, kRedrawDelay);
        return;
    }
    if (!IsPanTool())
        m_scrolledInToolMode = 1;
    // The anchor and band are in window coordinates, so they move against the scroll to stay on
    // the same part of the picture during a drag.
    if (m_selecting) {
        EraseOutline(m_band);
        m_anchor.x -= move.x;
        m_anchor.y -= move.y;
        m_band = Offset(m_band, -move.x, -move.y);
    }
    m_scrollX += move.x;
    m_scrollY += move.y;
    const int wasSelecting = std::exchange(m_selecting, 0);
    // Moves the pixels already on screen the opposite way, which leaves only the uncovered strip
    // to be painted.
    scroll(-move.x, -move.y);
    // The blit carried the overlays along: where they went and where they belong are painted again.
    for (const RECT& rect : m_overlayRects) {
        const QRect drawn(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        update(drawn);
        update(drawn.translated(-move.x, -move.y));
    }
    m_updatePending.store(true);
    m_selecting = wasSelecting;
    AfterChange();
}

// Takes the position as given, neither clamped nor repainted. RecomputeScrollLimits clamps it at
// the next change of size or zoom.
void ImageView::SetScrollPosition(int x, int y)
{
    m_scrollX = x;
    m_scrollY = y;
    AfterChange();
}

bool ImageView::IsScrolledToRight() const
{
    // Content that fits has a limit of zero and does not count as scrolled to its end.
    return m_image && m_scrollX == m_maxScrollX && m_maxScrollX > 0;
}

bool ImageView::IsScrolledToBottom() const
{
    return m_image && m_scrollY == m_maxScrollY && m_maxScrollY > 0;
}

void ImageView::GetScrollFraction(double* x, double* y) const
{
    // A fraction of the whole content, so it stays below 1: content 2000 wide in a window of 500
    // ends at 1500 / 2000 = 0.75.
    const SIZE content = GetContentSize();
    *x = (m_image && content.cx > 0) ? static_cast<double>(m_scrollX) / content.cx : 0.0;
    *y = (m_image && content.cy > 0) ? static_cast<double>(m_scrollY) / content.cy : 0.0;
}

MagnifyWindow* ImageView::GetMagnifierWindow() const
{
    return m_magnifierWindow.data();
}

SurveyWindow* ImageView::GetSurveyWindow() const
{
    return m_surveyWindow.data();
}

void ImageView::SetMagnifierSettings(const MagnifierSettings& settings)
{
    m_magnifierSettings = settings;
    if (m_magnifierOn && m_magnifierWindow)
        ShowMagnifier();
}

void ImageView::SetMagnifier(bool on)
{
    m_magnifierOn = on;
    if (on) {
        ShowMagnifier();
    } else {
        // A floating magnifier hides the mouse cursor, which therefore has to come back when the
        // magnifier goes.
        if (m_cursorHidden) {
            unsetCursor();
            m_cursorHidden = false;
        }
        delete m_magnifierWindow.data();
    }
    if (m_owner)
        m_owner->update();
}

// Creates the window at the first call and sends every setting at each call, so it also serves to
// apply changed settings. Without a parent to live in, no magnifier appears.
void ImageView::ShowMagnifier()
{
    if (!m_magnifierWindow) {
        QWidget* parent = m_magnifierParent ? m_magnifierParent.data() : m_owner;
        if (!parent)
            return;
        m_magnifierWindow = CreateMagnifyWindow(nullptr, parent);
        if (!m_magnifierWindow)
            return;
        // The picture is asked of the view at each paint, so a page the view drops is never read.
        QPointer<ImageView> self(this);
        m_magnifierWindow->SetImageSource([self]() -> Image* { return self ? self->GetImage() : nullptr; });
    }
    const HWND magnifier = m_magnifierWindow->GetSafeHwnd();
    const SIZE size{m_magnifierSettings.size, m_magnifierSettings.size};
    // SendMessage returns only when the message is handled, so the addresses of a local and of
    // members may be passed.
    SendMessage(magnifier, WM_MAGNIFY_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    SendMessage(magnifier, WM_MAGNIFY_ROUND, 0, m_magnifierSettings.round);
    SendMessage(magnifier, WM_MAGNIFY_POWER, 0, reinterpret_cast<LPARAM>(&m_magnifierSettings.power));
    SendMessage(magnifier, WM_MAGNIFY_DOCKED, 0, m_magnifierSettings.docked);
    SendMessage(magnifier, WM_MAGNIFY_SMOOTHING, 0, m_magnifierSettings.smoothing ? 1 : 0);
    SendMessage(magnifier, WM_MAGNIFY_IMAGE, 0, reinterpret_cast<LPARAM>(m_image));
    m_magnifierWindow->show();
    m_magnifierWindow->raise();
}

void ImageView::UpdateMagnifier(POINT cursor, bool follow)
{
    if (!m_magnifierWindow)
        ShowMagnifier();
    // The window may still be absent if it could not be created, and a zoom of zero would divide
    // by zero below.
    if (!m_magnifierWindow || m_zoom <= 0)
        return;
    const HWND magnifier = m_magnifierWindow->GetSafeHwnd();
    SendMessage(magnifier, WM_MAGNIFY_VIEW_ZOOM, 0, reinterpret_cast<LPARAM>(&m_zoom));
    // From window to picture pixels: at 100 in the window with scroll 300 and zoom 0.5 the centre
    // is 200 + 600 = 800.
    const POINT centre{static_cast<LONG>(cursor.x / m_zoom + m_scrollX / m_zoom),
                       static_cast<LONG>(cursor.y / m_zoom + m_scrollY / m_zoom)};
    SendMessage(magnifier, WM_MAGNIFY_CENTRE, 0, reinterpret_cast<LPARAM>(&centre));
    if (follow && !m_magnifierSettings.docked && m_magnifierWindow->parentWidget()) {
        // Its centre on the cursor, in its parent's coordinates.
        const QPoint at = m_magnifierWindow->parentWidget()->mapFromGlobal(mapToGlobal(QPoint(cursor.x, cursor.y)));
        m_magnifierWindow->move(at.x() - m_magnifierSettings.size / 2, at.y() - m_magnifierSettings.size / 2);
    }
}

void ImageView::ShowSurvey(int reservedHeight)
{
    if (!m_surveyWindow) {
        QWidget* parent = m_surveyParent ? m_surveyParent.data() : m_owner;
        if (!parent)
            return;
        m_surveyWindow = CreateSurveyWindow(nullptr, parent, true);
        if (!m_surveyWindow)
            return;
    }
    const HWND survey = m_surveyWindow->GetSafeHwnd();
    SendMessage(survey, WM_SURVEY_RESERVED_BELOW, 0, reservedHeight);
    // This local reference keeps the pixels alive while the survey handles the messages. Without a
    // decoded page the survey gets a null source.
    CDIBPtr page = m_image ? m_image->GetPageDIB(-1) : CDIBPtr();
    if (page.IsValid()) {
        const SIZE size{page->GetWidth(), page->GetHeight()};
        SendMessage(survey, WM_SURVEY_IMAGE_SIZE, 0, reinterpret_cast<LPARAM>(&size));
    }
    SendMessage(survey, WM_SURVEY_SOURCE, 0, page.IsValid() ? reinterpret_cast<LPARAM>(&page) : 0);
    SendMessage(survey, WM_SURVEY_VIEW, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    m_surveyWindow->show();
    SendSurveyState();
}

void ImageView::SendSurveyState()
{
    if (!m_surveyWindow)
        return;
    const HWND survey = m_surveyWindow->GetSafeHwnd();
    const POINT scroll{m_scrollX, m_scrollY};
    const POINT max{m_maxScrollX, m_maxScrollY};
    SendMessage(survey, WM_SURVEY_SCROLL, 0, reinterpret_cast<LPARAM>(&scroll));
    SendMessage(survey, WM_SURVEY_MAX_SCROLL, 0, reinterpret_cast<LPARAM>(&max));
    SendMessage(survey, WM_SURVEY_ZOOM, 0, reinterpret_cast<LPARAM>(&m_zoom));
    m_surveyWindow->update();
}

// The common last step after zooming or scrolling. The survey is told in any case; the quality
// timer is left out at zoom 1, at resample level 1 and without a window.
void ImageView::AfterChange()
{
    SendSurveyState();
    if (m_resampleLevel == 1 || m_zoom == 1.0 || !GetSafeHwnd())
        return;
    // Each change drops the cached result and starts the delay again, so a run of scroll steps
    // lets the timer fire once, 120 ms after the last step.
    KillTimer(GetSafeHwnd(), kImageViewQualityTimer);
    m_qualityCache = CDIBPtr();
    ++m_qualityGeneration;
    SetTimer(GetSafeHwnd(), kImageViewQualityTimer, kQualityDelay);
}

void ImageView::SetDisplayFilter(bool on)
{
    m_displayFilter.Switch(on, GetSafeHwnd());
    m_displayFilterShown = 0;
}

void ImageView::RefreshDisplay()
{
    if (m_displayFilter.IsEnabled())
        m_displayFilter.Stop();
    m_displayFilterShown = 0;
    InvalidateView(nullptr);
    // Paints before returning, where an invalidation alone would wait for the next turn of the
    // event loop.
    repaint();
}

void ImageView::SetGamma(double gamma)
{
    m_gamma = gamma;
    m_gammaCurve.SetGamma(gamma);
}

void ImageView::SetResampleLevel(int level)
{
    m_resampleLevel = level;
    AfterChange();
}

int ImageView::GetZoomPercent()
{
    if (!m_image)
        return static_cast<int>(std::lround(m_zoom * 100.0));
    // Measured against the decoded size: a page decoded at a quarter and shown at zoom 0.25 reads
    // 100.
    return static_cast<int>(std::lround(m_zoom * 100.0 / DecodeScale()));
}

void ImageView::SetDecodeQuanta(int initial, int paint, int step)
{
    // Stored atomically because the decode worker can be running while the window changes them.
    m_initialQuantum.store(initial);
    m_paintQuantum.store(paint);
    m_stepQuantum.store(step);
}

void ImageView::SetQualityOptions(int a, int b, int c)
{
    m_qualityOptionA = a;
    m_qualityOptionB = b;
    m_qualityOptionC = c;
}

void ImageView::SetNotify(HWND window, UINT message)
{
    m_notifyWindow = window;
    m_notifyMessage = message;
}

void ImageView::SetPanTool()
{
    // The pan tool is the state in which neither mode is set; the other two setters each clear the
    // opposite flag.
    m_selectMode = m_zoomMode = 0;
}

void ImageView::SetSelectTool()
{
    m_selectMode = 1;
    m_zoomMode = 0;
}

void ImageView::SetZoomTool()
{
    m_zoomMode = 1;
    m_selectMode = 0;
    m_selectionHeld = 0;
}

// Mode 1 gives picture pixels, mode 0 window pixels, any other value scaled pixels without the
// scroll offset. A left edge at 100 with zoom 0.5 and scroll 30 is 100, 20 and 50 in turn.
RECT ImageView::GetSelection(int mode) const
{
    if (IsEmptyRect(m_selection))
        return RECT{};
    RECT r = m_selection;
    if (mode == 1)
        return r;
    r = RECT{static_cast<LONG>(std::lround(r.left * m_zoom)), static_cast<LONG>(std::lround(r.top * m_zoom)),
             static_cast<LONG>(std::lround(r.right * m_zoom)), static_cast<LONG>(std::lround(r.bottom * m_zoom))};
    if (mode == 0)
        r = Offset(r, -m_scrollX, -m_scrollY);
    return r;
}

RECT ImageView::GetBand(int mode) const
{
    if (m_anchor.x == kNoPoint || m_lastMouse.x == kNoPoint)
        return RECT{};
    // The scroll offset turns window into content coordinates, where the band can be cut to the
    // picture. It is then divided by the zoom for mode 1, or shifted back to the window.
    RECT r = Normalised(RECT{m_anchor.x + m_scrollX, m_anchor.y + m_scrollY, m_lastMouse.x + m_scrollX,
                             m_lastMouse.y + m_scrollY});
    const SIZE content = GetContentSize();
    RECT bounds{0, 0, content.cx, content.cy};
    r = Intersect(r, bounds);
    if (mode == 1 && m_zoom > 0)
        return RECT{static_cast<LONG>(std::lround(r.left / m_zoom)), static_cast<LONG>(std::lround(r.top / m_zoom)),
                    static_cast<LONG>(std::lround(r.right / m_zoom)), static_cast<LONG>(std::lround(r.bottom / m_zoom))};
    r = Offset(r, -m_scrollX, -m_scrollY);
    return r;
}

bool ImageView::HitSelection(POINT point) const
{
    const RECT r = GetSelection(0);
    return !IsEmptyRect(r) && Contains(r, point);
}

void ImageView::ClearSelection()
{
    if (m_selecting || m_selectionHeld) {
        RefreshCursor();
        EraseOutline(m_band);
        m_selecting = 0;
        m_selectionHeld = 0;
    }
    // Must come before the selection is emptied, as GetSelection would then return nothing to
    // erase.
    EraseOutline(GetSelection(0));
    UpdateWindow();
    m_selection = RECT{};
    m_anchor = POINT{kNoPoint, kNoPoint};
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

void ImageView::SetPage(int page)
{
    // Numbers outside the document and the page already shown are ignored, so callers may step
    // past either end.
    if (!m_image || page == m_page || page < 0 || page >= m_image->GetPageCount())
        return;
    // The worker decodes the document's current page, so it is stopped before that page changes.
    StopDecodeThread();
    m_image->SetCurrentPage(page);
    m_page = m_image->GetCurrentPage();
    InvalidateView(nullptr);
    AfterChange();
}

DWORD ImageView::FrameDelay(int page)
{
    const Image::Page* record = m_image ? m_image->GetPage(page) : nullptr;
    // A missing record or a delay of zero gives 100 ms; a timer of zero would run through the
    // frames without a pause.
    return record && record->frameDelay > 0 ? static_cast<DWORD>(record->frameDelay) : kDefaultFrameDelay;
}

void ImageView::StopAnimation()
{
    m_animationWaiting = 0;
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kImageViewAnimationTimer);
}

void ImageView::StartAnimation()
{
    // Needs the window for its timer and the record of the first page for its delay; without
    // either, nothing starts.
    if (!m_image || !m_image->GetInfoFlag1() || !m_image->GetPage(0) || !GetSafeHwnd())
        return;
    m_page = 0;
    m_animationWaiting = 0;
    SetTimer(GetSafeHwnd(), kImageViewAnimationTimer, FrameDelay(0));
}

void ImageView::SetPreviewDIB(const CDIBPtr& dib, int mode)
{
    // The old preview goes first, so one that is refused leaves none at all. Only 24-bit buffers
    // are kept.
    m_previewDIB = CDIBPtr();
    bool keep = dib.IsValid() && dib.IsValid()->GetBitCount() == 24;
    if (keep && m_image && m_image->HasDevelopedSize()) {
        const double nativeRatio =
            static_cast<double>(m_image->GetNativeWidth(-1)) / std::max(1, m_image->GetNativeHeight(-1));
        const double ratio = static_cast<double>(dib.IsValid()->GetWidth()) / std::max(1, dib.IsValid()->GetHeight());
        // Where the document has a developed size, the shape must match it: 160 x 120 has a ratio
        // of 1.33 against 1.5 for 6000 x 4000, differs by more than 0.1 and is dropped.
        keep = std::fabs(ratio - nativeRatio) <= 0.1;
    }
    if (keep)
        m_previewDIB = dib;
    m_previewMode = mode;
}

void ImageView::CentreInOwner(int x)
{
    if (!m_image || m_image->GetNativeWidth(-1) == 0 || !m_owner) {
        hide();
        return;
    }
    const int ownerWidth = m_owner->width();
    const int ownerHeight = m_owner->height();
    const SIZE content = GetContentSize();
    // Content 600 wide in an owner 1000 wide starts at x + 200. Content of 1400 may come out
    // negative, then starts at x and is limited to the owner's 1000.
    int left = x + (ownerWidth - static_cast<int>(content.cx)) / 2;
    int top = (ownerHeight - static_cast<int>(content.cy)) / 2;
    if (left < 0)
        left = x;
    if (top < 0)
        top = 0;
    setGeometry(left, top, std::min(ownerWidth, static_cast<int>(content.cx)),
                std::min(ownerHeight, static_cast<int>(content.cy)));
    show();
}

void ImageView::RefreshCursor()
{
    // The cursor is chosen again on the next move; nothing to nudge on this system.
}

void ImageView::InvalidateView(const RECT* rect)
{
    // Raised before the invalidation, because the worker reads this flag through GetUpdateRect to
    // learn whether a paint is still due.
    m_updatePending.store(true);
    InvalidateRect(rect, FALSE);
}

bool ImageView::GetUpdateRect(RECT* rect) const
{
    std::lock_guard lock(m_invalidLock);
    // Any thread may ask, so the answer says only whether, not where, beyond the whole window.
    // A held screen takes no paint: the worker goes on without waiting for one.
    const bool pending =
        !m_screenHeld.load() && (m_updatePending.load() || m_workerInvalidAll || !m_workerBands.empty());
    // The stored client size is used since a widget's own size may be read only on the window's
    // thread; WM_SIZE keeps the copies current.
    if (rect)
        *rect = pending ? RECT{0, 0, m_clientWidth.load(), m_clientHeight.load()} : RECT{};
    return pending;
}

QRegion ImageView::TakeWorkerInvalidations()
{
    std::vector<RECT> bands;
    bool all = false;
    {
        // The bands are swapped out so that the lock is held only briefly; they are converted to
        // window coordinates afterwards, on the window's thread.
        std::lock_guard lock(m_invalidLock);
        bands.swap(m_workerBands);
        all = std::exchange(m_workerInvalidAll, false);
    }
    if (all)
        return QRegion(0, 0, width(), height());
    QRegion region;
    const int direction = m_decodeDirection.load();
    for (const RECT& band : bands)
        region += BandInWindow(band, direction);
    return region;
}

void ImageView::FlushWorkerInvalidations()
{
    const QRegion region = TakeWorkerInvalidations();
    if (!region.isEmpty()) {
        m_updatePending.store(true);
        update(region);
    }
}

LRESULT ImageView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point{PointX(lParam), PointY(lParam)};
    switch (message) {
    case WM_SIZE:
        // These copies are for GetUpdateRect, which the worker may call from its own thread.
        m_clientWidth.store(width());
        m_clientHeight.store(height());
        RecomputeScrollLimits();
        if (m_image) {
            InvalidateView(nullptr);
            AfterChange();
        }
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_MOUSEMOVE:
        // The magnifier moves before the view handles the move, and the cursor is hidden after it,
        // because OnMouseMove chooses a cursor of its own.
        if (m_magnifierOn)
            UpdateMagnifier(point, true);
        OnMouseMove(point, wParam);
        // A floating magnifier stands for the cursor.
        if (m_magnifierOn && m_magnifierWindow && !m_magnifierSettings.docked) {
            setCursor(Qt::BlankCursor);
            m_cursorHidden = true;
        }
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(point, wParam); return 0;
    case WM_LBUTTONUP: OnLButtonUp(point, wParam); return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        // The owner decides what clicks mean beyond panning and selecting.
        if (HWND owner = orquil::widgets::HandleFromWidget(m_owner); owner) {
            // The release of the right button becomes a request for a context menu, with the
            // position in screen coordinates.
            if (message == WM_RBUTTONUP) {
                const QPoint global = mapToGlobal(QPoint(point.x, point.y));
                SendMessage(owner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                            MAKELPARAM(static_cast<WORD>(global.x()), static_cast<WORD>(global.y())));
            } else {
                NMHDR header{GetSafeHwnd(), static_cast<UINT_PTR>(GetDlgCtrlID()),
                             static_cast<UINT>(message == WM_LBUTTONDBLCLK ? NM_DBLCLK
                                               : message == WM_RBUTTONDOWN ? NM_RCLICK
                                                                           : NM_CLICK)};
                // The middle button's owner hears of the click once the view has followed the move.
                if (message == WM_MBUTTONDOWN)
                    OnMouseMove(point, wParam);
                if (message != WM_MBUTTONUP)
                    SendMessage(owner, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
                if (message == WM_MBUTTONDOWN)
                    return 0;
            }
        }
        // Clicks also count as moves, so the last mouse position and the cursor are current. A
        // double click is left out.
        if (message != WM_LBUTTONDBLCLK)
            OnMouseMove(point, wParam);
        return 0;
    }
    case WM_MOUSELEAVE:
        if (m_cursorHidden) {
            unsetCursor();
            m_cursorHidden = false;
        }
        return 0;
    case WM_IMAGEVIEW_PROGRESS:
        // Done before the generation is compared, so that bands the worker left behind are painted
        // even when the message itself is out of date.
        FlushWorkerInvalidations();
        if (static_cast<DWORD>(lParam) != m_decodeGeneration.load())
            return 0;
        // A zoom that was not set explicitly follows the size the decoder produced.
        if (!m_zoomExplicit && m_image)
            m_zoom = DecodeScale();
        RecomputeScrollLimits();
        OnDecodeProgress();
        // The page shown is whole while the decode goes on (the later frames of an animation).
        if (m_screenHeldFor && m_screenHeldFor == m_image && m_image->IsPageDecoded(m_page))
            ReleaseHeldScreen();
        return 0;
    case WM_IMAGEVIEW_DECODE_DONE:
        FlushWorkerInvalidations();
        if (static_cast<DWORD>(lParam) != m_decodeGeneration.load())
            return 0;
        // The notified window is told before the held screen is released, so what it changes in
        // answer is part of the first picture shown.
        if (m_notifyWindow)
            SendMessage(m_notifyWindow, m_notifyMessage, wParam, lParam);
        AfterChange();
        // Decoded or failed, the picture waited for is what the screen shows now.
        if (m_screenHeldFor && m_screenHeldFor == m_image)
            ReleaseHeldScreen();
        return 0;
    case WM_IMAGEVIEW_SCROLL_TO: {
        const auto* to = reinterpret_cast<const POINT*>(lParam);
        if (!to)
            return 0;
        POINT applied{};
        // The absolute target becomes a movement, which ScrollBy limits to the valid range.
        ScrollBy(&applied, to->x - m_scrollX, to->y - m_scrollY);
        return 0;
    }
    case WM_IMAGEVIEW_GET_SCROLL:
        if (auto* out = reinterpret_cast<POINT*>(lParam))
            *out = POINT{m_scrollX, m_scrollY};
        return 0;
    case WM_IMAGEVIEW_REDRAW_NOW:
        InvalidateView(nullptr);
        repaint();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void ImageView::OnLButtonDown(POINT p, WPARAM keys)
{
    m_anchor = p;
    if (m_showHandles)
        m_grabbedHandle = HandleAt(p);
    // Panning begins only when the picture is larger than the window. Shift, the zoom tool and a
    // held selection leave the drag to OnMouseMove.
    if (IsScrollable() && !m_selectionHeld && !(keys & MK_SHIFT) && !m_zoomMode) {
        m_panning = 1;
        m_lastMouse = p;
        SetCapture(GetSafeHwnd());
    }
    // Run as a move with the button down, so the cursor changes at once. The last position equals
    // this point when panning, so nothing scrolls yet.
    OnMouseMove(p, keys | MK_LBUTTON);
}

void ImageView::OnMouseMove(POINT p, WPARAM keys)
{
    if (m_mouseMovesToIgnore > 0) {
        // Ignored moves still update the position, so the next pan step does not jump by the
        // distance skipped.
        m_lastMouse = p;
        --m_mouseMovesToIgnore;
        return;
    }
    const bool shift = (keys & MK_SHIFT) != 0;
    // A selection needs an anchor and twice the system's drag distance on one axis: 20 pixels
    // where that distance is 10. A smaller movement remains a click.
    if (m_selectionEnabled && m_image && (keys & MK_LBUTTON) && m_anchor.x != kNoPoint &&
        (std::abs(p.x - m_anchor.x) >= 2 * DragDistance() || std::abs(p.y - m_anchor.y) >= 2 * DragDistance())) {
        // A plain drag on a scrollable picture pans. It selects with shift, with the select tool,
        // while a selection is held or when the picture fits; the zoom tool selects with shift
        // only.
        if (!m_selecting && (!m_zoomMode || shift) && (m_selectionHeld || !IsScrollable() || shift || m_selectMode)) {
            if (!m_grabbedHandle) {
                EraseOutline(GetSelection(0));
                // Without a last position the first pass below does not erase a band left from an
                // earlier drag.
                m_lastMouse = POINT{kNoPoint, kNoPoint};
            }
            // Read before the selection is emptied two lines on, as the handle drag is computed
            // from this rectangle each time.
            m_grabStart = GetSelection(0);
            m_grabOrigin = m_grabbedHandle;
            m_selection = RECT{};
            m_selectionHeld = 0;
            m_selecting = 1;
            m_panning = 0;
            SetCapture(GetSafeHwnd());
        }
        if (m_selecting) {
            if (m_lastMouse.x != kNoPoint)
                EraseOutline(m_band);
            if (m_grabOrigin) {
                // Moved from where the drag began, so that no movement below the drag distance is lost.
                m_grabbedHandle = m_grabOrigin;
                m_band = MovedByHandle(m_grabStart, &m_grabbedHandle, p.x - m_anchor.x, p.y - m_anchor.y);
            } else {
                m_band = Normalised(RECT{m_anchor.x, m_anchor.y, p.x, p.y});
            }
            InvalidateView(&m_band);
        }
    }
    // With the select or zoom tool the left button is taken, so the right one pans.
    if ((m_panning && !m_selectMode) || ((keys & MK_RBUTTON) && (m_zoomMode || m_selectMode))) {
        if (m_lastMouse.x != kNoPoint) {
            const int dx = m_panSpeed * (p.x - m_lastMouse.x);
            const int dy = m_panSpeed * (p.y - m_lastMouse.y);
            if (dx != 0 || dy != 0) {
                POINT applied{};
                // The picture follows the mouse: moving right uncovers what lies to the left, so
                // the scroll position goes down.
                ScrollBy(&applied, -dx, -dy);
            }
        }
    }
    // Started once when a drag comes within two pixels of an edge; the stored timer id prevents a
    // second start until OnTimer clears it.
    if (IsScrollable() && m_selecting && m_autoScrollTimer == 0 &&
        (p.x <= 1 || p.y <= 1 || p.x >= width() - 2 || p.y >= height() - 2) && GetSafeHwnd())
        m_autoScrollTimer = SetTimer(GetSafeHwnd(), kImageViewAutoScrollTimer, kAutoScrollPeriod);
    // The cursor, set only over the view: a drag that left it keeps the cursor of where it is.
    if (!rect().contains(p.x, p.y)) {
    } else if (m_selecting || m_selectionHeld || (m_selectionEnabled && (shift || m_selectMode))) {
        const int handle = !m_showHandles ? 0 : m_grabbedHandle ? m_grabbedHandle : HandleAt(p);
        if (handle)
            setCursor(HandleCursor(handle));
        else
            setCursor(m_cursorSelect);
    } else if (HitSelection(p) || m_zoomMode)
        setCursor(m_cursorZoom);
    else if (m_zoomCursorWhenFitted && !m_selectMode && !IsScrollable() && m_zoom != 1.0)
        setCursor(m_cursorZoom);
    else if (IsScrollable())
        setCursor(m_panning ? m_cursorPanning : (m_image && m_image->IsDecoding() ? QCursor(Qt::BusyCursor) : m_cursorPan));
    else if (m_blankCursor && !(keys & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL))) {
        setCursor(Qt::BlankCursor);
        m_cursorHidden = true;
    } else
        setCursor(m_image && m_image->IsDecoding() ? Qt::BusyCursor : Qt::ArrowCursor);
    // On another monitor the picture takes that monitor's colour profile, a sharpened one too.
    const void* monitor = screen();
    if (monitor != m_monitor) {
        // The first move only records the monitor; a refresh follows a change from one known
        // monitor to another.
        const bool moved = m_monitor != nullptr;
        m_monitor = monitor;
        if (moved)
            RefreshDisplay();
    }
    m_lastMouse = p;
}

void ImageView::OnLButtonUp(POINT p, WPARAM keys)
{
    if (!m_image)
        return;
    if (m_panning) {
        // Cleared before the final move, so that move no longer scrolls and the cursor goes back
        // to the open hand.
        m_panning = 0;
        ReleaseCapture();
        OnMouseMove(p, keys);
    }
    if (!m_selecting) {
        // A click without a drag. Inside the selection it counts as a click on it; outside it
        // clears the selection, except for a plain click on a scrollable picture without the
        // select tool, which keeps it.
        if (!IsEmptyRect(m_selection)) {
            if (HitSelection(p))
                OnSelectionClicked();
            else if ((keys & MK_SHIFT) || !IsScrollable() || m_selectMode)
                ClearSelection();
        }
        m_anchor = POINT{kNoPoint, kNoPoint};
        m_grabbedHandle = 0;
        m_grabOrigin = 0;
        return;
    }
    ReleaseCapture();
    m_selecting = 0;
    RefreshCursor();
    RECT band = m_band;
    // The reverse of GetSelection's mode 0: left edge 20 with scroll 30 is 50 in the content, and
    // at zoom 0.5 it is stored as 100.
    band = Offset(band, m_scrollX, m_scrollY);
    const SIZE content = GetContentSize();
    const RECT bounds{0, 0, content.cx, content.cy};
    band = Intersect(band, bounds);
    // A band must exceed two pixels in at least one direction; a smaller one counts as no
    // selection and clears what was there.
    if (band.right - band.left > 2 || band.bottom - band.top > 2) {
        EraseOutline(m_band);
        m_selection = RECT{static_cast<LONG>(std::lround(band.left / m_zoom)),
                           static_cast<LONG>(std::lround(band.top / m_zoom)),
                           static_cast<LONG>(std::lround(band.right / m_zoom)),
                           static_cast<LONG>(std::lround(band.bottom / m_zoom))};
        InvalidateView(nullptr);
        OnSelectionMade();
    } else {
        ClearSelection();
    }
    m_anchor = POINT{kNoPoint, kNoPoint};
    m_grabbedHandle = 0;
    m_grabOrigin = 0;
}

int ImageView::HandleAt(POINT point) const
{
    const RECT r = GetSelection(0);
    if (IsEmptyRect(r))
        return 0;
    // In the order of the handle numbers, so the index plus one is the handle. When a small
    // selection makes the squares overlap, the lowest number wins.
    const POINT centres[8] = {{r.left, r.top},
                              {(r.left + r.right) / 2, r.top},
                              {r.right, r.top},
                              {r.left, (r.top + r.bottom) / 2},
                              {r.right, (r.top + r.bottom) / 2},
                              {r.left, r.bottom},
                              {(r.left + r.right) / 2, r.bottom},
                              {r.right, r.bottom}};
    for (int i = 0; i < 8; ++i) {
        const RECT handle{centres[i].x - 4, centres[i].y - 4, centres[i].x + 4, centres[i].y + 4};
        if (Contains(handle, point))
            return i + 1;
    }
    return 0;
}

void ImageView::EraseOutline(const RECT& rect)
{
    if (IsEmptyRect(rect))
        return;
    // Four pixels to each side cover the handles, one covers the bare line. Only these strips are
    // invalidated, so the inside of a large selection is not painted again.
    const int side = m_showHandles ? 4 : 1;
    const RECT strips[4] = {{rect.left - side, rect.top - side, rect.right + side, rect.top + side},
                            {rect.left - side, rect.bottom - side, rect.right + side, rect.bottom + side},
                            {rect.left - side, rect.top - side, rect.left + side, rect.bottom + side},
                            {rect.right - side, rect.top - side, rect.right + side, rect.bottom + side}};
    for (RECT strip : strips) {
        strip.left = std::max<LONG>(0, strip.left);
        strip.top = std::max<LONG>(0, strip.top);
        InvalidateView(&strip);
    }
}

void ImageView::OnTimer(UINT_PTR id)
{
    const HWND hwnd = GetSafeHwnd();
    switch (id) {
    case kImageViewAnimationTimer: {
        if (!m_image || m_image->GetPageCount() <= 1)
            return;
        // After the last frame the first one follows: of five frames, 4 leads to 0.
        const int next = (m_page + 1) % m_image->GetPageCount();
        // A frame not decoded yet stops the timer and sets the waiting flag, so the present frame
        // stays on screen and is not replaced by an empty one.
        if (!m_image->IsPageDecoded(next) && next != m_image->GetCurrentPage()) {
            m_animationWaiting = 1;
            KillTimer(hwnd, kImageViewAnimationTimer);
            return;
        }
        // Setting the same timer again replaces its period, which gives each frame its own delay.
        SetTimer(hwnd, kImageViewAnimationTimer, FrameDelay(next));
        m_animationWaiting = 0;
        m_page = next;
        InvalidateView(nullptr);
        return;
    }
    case kImageViewAutoScrollTimer: {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        const int w = width();
        const int h = height();
        // A step is a fortieth of the window, so 20 pixels per tick at a width of 800.
        const int dx = cursor.x() >= w - 2 ? w / 40 : cursor.x() <= 1 ? -w / 40 : 0;
        const int dy = cursor.y() >= h - 2 ? h / 40 : cursor.y() <= 1 ? -h / 40 : 0;
        if (dx != 0 || dy != 0) {
            POINT applied{};
            ScrollBy(&applied, dx, dy);
            OnMouseMove(POINT{cursor.x(), cursor.y()}, 0);
        } else {
            KillTimer(hwnd, kImageViewAutoScrollTimer);
            // Zero lets OnMouseMove start the timer again when the drag next reaches an edge.
            m_autoScrollTimer = 0;
        }
        return;
    }
    case kImageViewQualityTimer: KillTimer(hwnd, kImageViewQualityTimer); return;
    // Ends the hold even if no message arrived for the picture waited for.
    case kImageViewHeldScreenTimer: ReleaseHeldScreen(); return;
    case kImageViewRedrawTimer:
        // Window timers repeat until they are killed, so this makes it a single shot.
        KillTimer(hwnd, kImageViewRedrawTimer);
        // Without the display filter's result to show, the repaint would draw the same pixels again.
        if (!MayShowDisplayFilterResult())
            return;
        InvalidateView(nullptr);
        repaint();
        return;
    default: return;
    }
}
