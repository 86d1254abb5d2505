/*
 * Hosts an ImageView in a pane and shows a picture in two stages. ShowPicture starts a decode in
 * the view for the fitted size; when the view reports it complete, OnViewDecoded starts the
 * background decoder on the full page, and TakeFullDecode swaps that page in. Both stages report
 * by messages to this window, so WindowProc is where they meet. m_shown ties them together: a
 * result is used only while the view still shows that picture. Mouse and menu input goes on to the
 * frame.
 */
#include "imageview/CImageViewWnd.h"

#include "imageview/ViewGeometry.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomFactor = 1.25;
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 32.0;
constexpr int kInitialQuantum = 20;
constexpr int kPaintQuantum = 10;
constexpr int kStepQuantum = 10;
constexpr int VK_APPS = 0x5D;
// The view's copy of its decode-finished message.
constexpr UINT WM_HOST_VIEW_DECODED = WM_USER + 200;

} // namespace

// m_frame points at the do-nothing frame from the start, and Create keeps it when given null, so
// calls through it need no null check.
CImageViewWnd::CImageViewWnd() : m_frame(&m_noFrame) {}

CImageViewWnd::~CImageViewWnd()
{
    // The worker goes first, because it posts to this window's handle; the handle is destroyed
    // last.
    m_background.Stop();
    if (m_view) {
        m_view->Release();
        m_view = nullptr;
    }
    DestroyHandle();
}

BOOL CImageViewWnd::Create(IImageViewWndFrame* frame, QWidget* parent)
{
    m_frame = frame ? frame : &m_noFrame;
    // Qt does not clear the area of an opaque widget before painting, so OnEraseBkgnd has to cover
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, kControlId))
        return FALSE;
    m_view = new ImageView(nullptr, this);
    m_view->SetRowOrder(1);
    m_view->SetResampleLevel(1);
    m_view->SetDecodeOption(0);
    m_view->SetBackgroundColour(m_backgroundColour);
    m_view->SetDecodeQuanta(kInitialQuantum, kPaintQuantum, kStepQuantum);
    m_view->SetNotify(GetSafeHwnd(), WM_HOST_VIEW_DECODED);
    // The viewer's selection is resized by its handles.
    m_view->SetShowHandles(1);
    return TRUE;
}

void CImageViewWnd::SetBackgroundTile(Image* tile)
{
    m_backgroundTile = tile;
    if (m_view)
        m_view->SetBackgroundTile(tile);
    update();
}

void CImageViewWnd::SetBackgroundColour(COLORREF colour)
{
    m_backgroundColour = colour;
    if (m_view)
        m_view->SetBackgroundColour(colour);
    update();
}

BOOL CImageViewWnd::OnEraseBkgnd(CDC* dc)
{
    // The plain colour is the fallback for when DrawBackgroundTile reports that it drew nothing.
    if (m_eraseEnabled && !DrawBackgroundTile(dc, GetClientRect(), m_backgroundTile))
        FillSolidRect(dc, GetClientRect(), m_backgroundColour);
    return TRUE;
}

void CImageViewWnd::OnPaint(CDC* dc)
{
    OnEraseBkgnd(dc);
}

void CImageViewWnd::OnSize(int cx, int cy)
{
    if (!m_view || m_frame->PlacesViewItself())
        return;
    // A fitted picture is scaled again to the new size; after ZoomStep has cleared m_fitted it
    // keeps its zoom and is only centred.
    if (m_fitted && m_view->GetImage())
        m_view->SetFitBox(cx, cy);
    m_view->CentreInOwner(0);
}

bool CImageViewWnd::ShowPicture(const std::u16string& path)
{
    if (!m_view)
        return false;
    // Raises the decoder's generation, so a full page already announced for the previous picture
    // is ignored when its message arrives.
    m_background.Stop();
    auto* image = new Image(path.c_str(), 0);
    if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0) {
        // The image belongs to this function until SetImage takes it over with the ownership flag,
        // so the failure path deletes it.
        delete image;
        m_shown = nullptr;
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        m_view->hide();
        return false;
    }
    m_fitted = true;
    m_shown = image;
    m_view->SetImage(image, kSetImageTakeOwnership, 0);
    m_view->SetFitBox(width(), height());
    m_view->StartDecodeThread(0, kDecodeTimedRounds);
    m_view->CentreInOwner(0);
    return true;
}

void CImageViewWnd::ZoomStep(int direction)
{
    if (!m_view || !m_view->GetImage())
        return;
    const double zoom = m_view->GetZoom();
    // One step in from 1.0 gives 1.25, and one step out returns to 1.0. At the ends the step is
    // cut short: 30 times 1.25 is 37.5, which becomes 32.
    const double next = std::clamp(direction > 0 ? zoom * kZoomFactor : zoom / kZoomFactor, kMinZoom, kMaxZoom);
    m_fitted = false;
    // The view keeps its own client centre; grown to fill the pane first, it keeps the pane's.
    m_view->setGeometry(0, 0, width(), height());
    m_view->SetZoom(next, false);
    m_view->CentreInOwner(0);
}

void CImageViewWnd::OnViewDecoded(WPARAM complete)
{
    Image* image = m_view ? m_view->GetImage() : nullptr;
    // A finished decode that left no page is a picture that cannot be shown.
    if (!complete && image && !image->IsDecoding() && !image->IsPageDecoded(-1)) {
        m_frame->OnViewDecodeFailed();
        return;
    }
    // Only a picture this window showed itself is swapped: a frame that hands the view its own
    // documents keeps them, and one swapped behind its back would be left undecoded.
    if (!complete || !image || image != m_shown || image->IsPageDecodedFullSize(-1))
        return;
    // With no size flag the source's native size is decoded, and the finish arrives as
    // WM_BACKGROUND_DECODED, the one decoder message WindowProc handles.
    m_background.Start(kBackgroundDecode24, image, GetSafeHwnd(), 0);
}

void CImageViewWnd::TakeFullDecode()
{
    // From here the document belongs to this function: it is either deleted below or handed to the
    // view. Clearing the result lets the decoder accept a new Start.
    Image* full = m_background.DetachDocument();
    m_background.ClearResult();
    if (!full || !m_view || !m_shown || m_view->GetImage() != m_shown || !full->IsPageDecoded(-1)) {
        delete full;
        return;
    }
    // The full page replaces the reduced one at the same zoom and place.
    const double zoom = m_view->GetZoom();
    const POINT scroll = m_view->GetScrollPosition();
    // m_shown must follow the swap, or later checks would compare the view's image with a picture
    // the view has given up.
    m_shown = full;
    m_view->SetImage(full, kSetImageTakeOwnership | kSetImageNoRepaint | kSetImageKeepPanning, -1);
    m_view->SetZoom(zoom, true);
    m_view->SetScrollPosition(scroll.x, scroll.y);
    m_view->CentreInOwner(0);
    m_view->update();
}

LRESULT CImageViewWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace orquil::imageview;
    switch (message) {
    case WM_HOST_VIEW_DECODED: OnViewDecoded(wParam); return 0;
    case WM_BACKGROUND_DECODED:
        if (m_background.IsCurrentMessage(wParam))
            TakeFullDecode();
        return 0;
    case WM_LBUTTONDOWN: setFocus(); return 0;
    case WM_LBUTTONDBLCLK: m_frame->OnViewDoubleClick(); return 0;
    case WM_MBUTTONDOWN: m_frame->ToggleFullScreen(); return 0;
    case WM_RBUTTONUP: {
        // Releasing the right button while the left one is held switches full screen instead of
        // opening the menu.
        if (wParam & MK_LBUTTON) {
            m_frame->ToggleFullScreen();
            return 0;
        }
        // The button message carries client coordinates and the frame expects screen ones;
        // WM_CONTEXTMENU below already carries screen coordinates.
        const QPoint global = mapToGlobal(QPoint(PointX(lParam), PointY(lParam)));
        m_frame->OnViewContextMenu(POINT{global.x(), global.y()});
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT point{PointX(lParam), PointY(lParam)};
        // The point (-1, -1) means the menu was asked for from the keyboard, so it opens at the
        // pane's centre.
        if (point.x == -1 && point.y == -1) {
            const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
            point = POINT{centre.x(), centre.y()};
        }
        m_frame->OnViewContextMenu(point);
        return 0;
    }
    case WM_KEYDOWN:
        // The menu key is sent round as a context-menu message whose lParam has all 32 bits set,
        // which unpacks to the (-1, -1) handled above.
        if (wParam == VK_APPS)
            return WindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), static_cast<LPARAM>(0xFFFFFFFF));
        return 0;
    case WM_MOUSEMOVE:
        m_frame->OnViewMouseMove(POINT{PointX(lParam), PointY(lParam)}, wParam);
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A notification with code -3 is passed on as a double click, just like WM_LBUTTONDBLCLK.
        if (header && header->code == static_cast<UINT>(-3))
            m_frame->OnViewDoubleClick();
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
