// Painting of the image view: the page's display bitmap at the display scale, colour-managed for
// the screen that shows the window, with gamma and the exposure warning; the preview bitmap where
// the page is not decoded yet; the background; the selection outline.

#include "imageview/ImageView.h"
#include "imageview/ViewGeometry.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ScaledDrawing.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/kernel/Synch.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace orquil::imageview;

namespace {

// Display scales are integers in ten-thousandths: 10000 draws one bitmap pixel per window pixel,
// 5000 draws at half size.
constexpr int kOneToOne = 10000;
constexpr int kOneToOneSnap = 50;

QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Built from left plus width because QRect::right() is one less than the exclusive edge a RECT
// holds: a QRect at 0 with width 10 must give right 10, not 9.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Rounds up for either sign, given a positive divisor. CeilDiv(7, 5) is (7 + 4) / 5 = 2, while
// CeilDiv(-7, 5) is -1, because C++ division already truncates towards zero.
long long CeilDiv(long long value, long long divisor)
{
    return value >= 0 ? (value + divisor - 1) / divisor : value / divisor;
}

/// Sets the painter's clip for a scope and puts the previous one back.
class ClipScope {
public:
    // A null dc, or one without a painter, turns the scope into a no-op. The region is intersected
    // with the clip in force, so nested scopes can only narrow it.
    ClipScope(CDC* dc, const QRegion& region) : m_painter(dc ? dc->GetPainter() : nullptr)
    {
        if (!m_painter)
            return;
        m_painter->save();
        m_painter->setClipRegion(region, Qt::IntersectClip);
    }
    ~ClipScope()
    {
        if (m_painter)
            m_painter->restore();
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    QPainter* m_painter;
};

// How soon a whole repaint follows one that drew only a part without the display filter.
constexpr DWORD kFilterRepaintDelay = 50;
// A picture slow to decode is shown as it comes after this long, rather than the one before.
constexpr DWORD kHeldScreenLimit = 500;

} // namespace

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CDC dc(&painter);
    PAINTSTRUCT paint;
    paint.rcPaint = ToRect(event->rect());
    // Cleared before the drawing, so that a flag set while Paint runs is not wiped out at its end.
    m_updatePending.store(false);
    if (width() > 0 && height() > 0) {
        Paint(&paint, &dc);
        // A partial repaint drew without the display filter: a whole one follows to bring it back.
        if (m_paintEnabled && m_displayFilter.IsEnabled() && !event->rect().contains(rect()))
            SetTimer(GetSafeHwnd(), kImageViewRedrawTimer, kFilterRepaintDelay);
    }
    if (m_overlayPainter && m_paintEnabled) {
        // The overlays stay where they are on the window while the picture moves under them.
        painter.save();
        // The list is refilled during the overlay drawing below. InvalidateOverlays later repaints
        // these rectangles, so those of the previous paint must go first.
        m_overlayRects.clear();
        m_overlayPainter(painter, RECT{0, 0, width(), height()}, m_overlayRects);
        painter.restore();
    }
}

void ImageView::HoldScreen()
{
    // A new step takes the hold over: a release still queued for the step before is void.
    ++m_screenHoldSerial;
    m_screenHeldFor = nullptr;
    if (m_screenHeld.load())
        return;
    // Only a picture on the screen is worth keeping; the owner's updates may be off for its own reasons.
    if (!m_owner || !m_image || !isVisible() || !m_owner->isVisible() || !m_owner->updatesEnabled())
        return;
    // Records that the owner's updates were switched off by this method. ReleaseHeldScreen checks
    // the flag and so leaves alone updates that are off for another reason.
    m_screenHeld.store(true);
    m_owner->setUpdatesEnabled(false);
}

// Decides what becomes of a hold begun by HoldScreen. It ends at once if there is something to
// paint (a decoded page, a preview bitmap, or no image at all), if no decode is running that could
// bring the page, or if the view is hidden. Otherwise it goes on, with a timer to limit the wait.
void ImageView::KeepScreenUntilDecoded()
{
    if (!m_screenHeld.load())
        return;
    const bool paintable = !m_image || m_image->IsPageDecoded(-1) || !m_previewDIB.IsNull();
    const bool decoding = m_decodeRunning.load() != 0;
    if (paintable || !decoding || !isVisible()) {
        ReleaseHeldScreen();
        return;
    }
    m_screenHeldFor = m_image;
    SetTimer(GetSafeHwnd(), kImageViewHeldScreenTimer, kHeldScreenLimit);
}

void ImageView::ReleaseHeldScreen()
{
    ++m_screenHoldSerial;
    m_screenHeldFor = nullptr;
    // The exchange lets one caller through per hold. A further release just advances the serial
    // and clears m_screenHeldFor, and does not switch the owner's updates on again.
    if (!m_screenHeld.exchange(false))
        return;
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kImageViewHeldScreenTimer);
    // Updates on again repaint the owner and the view whole, from what they hold now.
    if (m_owner && !QCoreApplication::closingDown())
        m_owner->setUpdatesEnabled(true);
}

void ImageView::hideEvent(QHideEvent* event)
{
    // Hidden, the view shows nothing of the picture it waited for: the owner's own content shows.
    ReleaseHeldScreen();
    CWnd::hideEvent(event);
}

void ImageView::SetOverlayPainter(OverlayPainter painter)
{
    // The old painter's areas are invalidated while the list still holds them. Clearing the list
    // first would leave its last drawing on the window until some other repaint.
    InvalidateOverlays();
    m_overlayPainter = std::move(painter);
    m_overlayRects.clear();
    if (m_overlayPainter)
        update();
}

void ImageView::InvalidateOverlays()
{
    for (const RECT& rect : m_overlayRects)
        update(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

// Empty because the drawing runs from paintEvent, which calls Paint with a CDC of its own.
void ImageView::OnPaint(CDC*) {}

// A QRegion iterates as rectangles that do not overlap, so no pixel is erased twice.
void ImageView::FillRegion(CDC* dc, const QRegion& region)
{
    for (const QRect& r : region) {
        const RECT rect = ToRect(r);
        EraseBackground(dc, &rect);
    }
}

namespace {

/// The background tile as a picture the painter can repeat, upright.
QImage TileImage(const CDIBPtr& tile)
{
    if (tile->GetWidth() <= 0 || tile->GetHeight() <= 0)
        return {};
    // Other depths (a colour table, 16 or 48 bits) pixel by pixel; tiles are small.
    if (tile->GetBitCount() != 24) {
        QImage picture(tile->GetWidth(), tile->GetHeight(), QImage::Format_RGB32);
        BYTE bgr[3] = {};
        for (int y = 0; y < tile->GetHeight(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < tile->GetWidth(); ++x) {
                tile->GetPixel(bgr, x, y);
                out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
            }
        }
        return picture;
    }
    QImage picture(tile->GetWidth(), tile->GetHeight(), QImage::Format_RGB32);
    // Buffers are mostly stored bottom-up: the picture's top row is then the last one stored.
    const BITMAPINFOHEADER* header = tile->GetHeader();
    const bool bottomUp = !header || header->biHeight > 0;
    for (int y = 0; y < tile->GetHeight(); ++y) {
        const BYTE* in = tile->GetScanLine(bottomUp ? tile->GetHeight() - 1 - y : y);
        if (!in)
            return {};
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < tile->GetWidth(); ++x)
            out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
    }
    return picture;
}

} // namespace

QImage BackgroundTileImage(Image* tileImage)
{
    const CDIBPtr tile = tileImage ? tileImage->GetPageDIB(-1) : CDIBPtr();
    return tile.IsNull() ? QImage() : TileImage(tile);
}

// Returns false with nothing painted when there is no painter or no usable tile, which is the sign
// for EraseBackground to fill with the plain colour.
bool DrawBackgroundTile(CDC* dc, const RECT& rect, Image* tileImage)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter)
        return false;
    const QImage picture = BackgroundTileImage(tileImage);
    if (picture.isNull())
        return false;
    const QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    // The tile grid starts at the window's origin, not at the rectangle, so that separately erased
    // parts join without a seam. With tiles 50 wide, an area starting at 130 begins drawing at 130
    // - 30 = 100, and the clip hides the first 30 pixels.
    const int left = area.left() - area.left() % picture.width();
    const int top = area.top() - area.top() % picture.height();
    for (int y = top; y <= area.bottom(); y += picture.height())
        for (int x = left; x <= area.right(); x += picture.width())
            painter->drawImage(x, y, picture);
    painter->restore();
    return true;
}

void ImageView::EraseBackground(CDC* dc, const RECT* rect)
{
    if (!rect)
        return;
    // A tiled picture behind the image when the options chose one and it could be read.
    if (DrawBackgroundTile(dc, *rect, m_backgroundTile))
        return;
    FillSolidRect(dc, *rect, m_backgroundColour);
}

void ImageView::Paint(PAINTSTRUCT* paint, CDC* dc)
{
    if (!m_paintEnabled || !paint)
        return;
    const int page = m_page.load();
    // Index -1 is the fallback when the wanted page is not decoded. The same index must go to
    // MakePageDisplayDIB and GetPageDIB, so that the bitmap prepared is the one fetched.
    const int shownPage = m_image && m_image->IsPageDecoded(page) ? page : -1;
    if (m_image)
        m_image->MakePageDisplayDIB(shownPage);
    ColorManagerPtr manager;
    if (m_colourManager)
        manager = m_colourManager->GetManagerForWindow(GetSafeHwnd());
    // Set before PaintBitmapPage is called, which reads it to decide whether the drawing gets a
    // colour transform.
    m_colourManaged = manager.Get() && manager.Get()->IsEnabled() ? 1 : 0;
    const CDIBPtr dib = m_image ? m_image->GetPageDIB(shownPage) : CDIBPtr();
    SetEvent(m_wakeEvent);
    // A missing page bitmap alone does not end the paint: with an image and a preview,
    // PaintBitmapPage runs with a null dib, takes the size from the image and lets DrawPreview
    // fill in. It relies on this test for m_image not being null in that case.
    if (dib.IsNull() && (m_previewDIB.IsNull() || !m_image)) {
        EraseBackground(dc, &paint->rcPaint);
        return;
    }
    PaintBitmapPage(dc, paint->rcPaint, dib);
    if (!IsEmpty(m_selection))
        DrawSelectionOutline(dc, GetSelection(0));
}

// Gives the scale from bitmap pixels to window pixels. The bitmap may have been decoded at a
// reduced size, so the zoom is divided by that reduction: zoom 0.25 on a page decoded at 0.5 gives
// 5000. Values from 9950 to 10050 snap to one to one, which spares a barely visible resampling,
// and the result is at least 1 because PaintBitmapPage divides by it.
int ImageView::DrawScale()
{
    const double widthScale = WidthDecodeScale();
    const int s = static_cast<int>(std::lround(m_zoom / (widthScale > 0 ? widthScale : 1.0) * kOneToOne));
    if (std::abs(s - kOneToOne) <= kOneToOneSnap)
        return kOneToOne;
    return std::max(s, 1);
}

// Both size tests are needed. At zoom 0.5 a page decoded at half size has a draw scale of 10000,
// so it is drawn one to one and PaintBitmapPage does not reach the display filter.
bool ImageView::MayShowDisplayFilterResult()
{
    return m_displayFilter.IsEnabled() && m_zoom < 1.0 && m_image && m_image->IsPageDecoded(-1) &&
           DrawScale() < kOneToOne;
}

// Paints in three layers: the page bitmap where it is decoded, the preview where it is not, and
// the background over what remains. The region rest starts as the whole paint rectangle and loses
// what a layer has drawn, so a later layer does not cover an earlier one.
void ImageView::PaintBitmapPage(CDC* dc, const RECT& r, const CDIBPtr& dib)
{
    m_displayFilterShown = 0;
    const CDIB* bitmap = dib.IsValid();
    const int decodedWidth = bitmap ? bitmap->GetWidth() : m_image->GetWidth(-1);
    const int decodedHeight = bitmap ? bitmap->GetHeight() : m_image->GetHeight(-1);
    const int s = DrawScale();
    // Maps bitmap pixels to window pixels, with near edges rounded down and far edges up, so that
    // neighbouring parts leave no gap. At scale 3333 the pixel column from 1 to 2 becomes 0 to 1
    // before scrolling.
    auto toWindow = [&](const RECT& source) {
        RECT w;
        w.left = static_cast<LONG>(static_cast<long long>(s) * source.left / kOneToOne);
        w.top = static_cast<LONG>(static_cast<long long>(s) * source.top / kOneToOne);
        w.right = static_cast<LONG>(CeilDiv(static_cast<long long>(s) * source.right, kOneToOne));
        w.bottom = static_cast<LONG>(CeilDiv(static_cast<long long>(s) * source.bottom, kOneToOne));
        return Offset(w, -m_scrollX, -m_scrollY);
    };
    RECT source;
    // The reverse mapping, clipped to the bitmap. With scroll 100, a paint from 50 to 250 and
    // scale 5000, the source runs from 150 * 2 = 300 to 350 * 2 = 700, which toWindow turns back
    // into 50 to 250. The products need 64 bits: a position of 300000 times 10000 no longer fits
    // in 32.
    source.left = std::max<LONG>(0, static_cast<LONG>((static_cast<long long>(m_scrollX) + r.left) * kOneToOne / s));
    source.top = std::max<LONG>(0, static_cast<LONG>((static_cast<long long>(m_scrollY) + r.top) * kOneToOne / s));
    source.right = std::min<LONG>(decodedWidth,
                                  static_cast<LONG>(CeilDiv((static_cast<long long>(m_scrollX) + r.right) * kOneToOne, s)));
    source.bottom = std::min<LONG>(
        decodedHeight, static_cast<LONG>(CeilDiv((static_cast<long long>(m_scrollY) + r.bottom) * kOneToOne, s)));
    RECT available{0, 0, decodedWidth, decodedHeight};
    // While the shown page is still being decoded, the bitmap may be drawn only within the part
    // reported as valid. The remainder stays in rest for the preview.
    if (m_image->IsDecoding() && m_image->GetCurrentPage() == m_page)
        m_image->GetValidRect(&available);
    const RECT availableWindow = toWindow(available);
    QRegion rest(ToQRect(r));

    if (bitmap && !IsEmpty(source)) {
        const RECT destination = toWindow(source);
        // The destination can reach past the paint rectangle because its edges were rounded
        // outwards. Scaling still works from whole source pixels, and the clip made from this
        // region cuts off the excess.
        const QRegion drawn = QRegion(ToQRect(availableWindow)).intersected(ToQRect(destination)).intersected(ToQRect(r));
        if (!drawn.isEmpty()) {
            ClipScope clip(dc, drawn);
            const int w = destination.right - destination.left;
            const int h = destination.bottom - destination.top;
            const int sw = source.right - source.left;
            const int sh = source.bottom - source.top;
            const GammaCurve* gamma = m_gamma != 1.0 ? &m_gammaCurve : nullptr;
            ColorManagerPtr manager;
            if (m_colourManaged && m_colourManager)
                manager = m_colourManager->GetManagerForWindow(GetSafeHwnd());
            CColorManager* transform = m_colourManaged ? manager.Get() : nullptr;
            ExposureWarning warning{m_exposureWarningA, m_exposureWarningB, m_exposureLow, m_exposureHigh};
            // Larger in one direction and not smaller in the other. If one side grows while the
            // other shrinks, the drawing takes the reducing branches below.
            const bool enlarging = (w > sw && h >= sh) || (h > sh && w >= sw);
            if (w == sw && h == sh) {
                DrawScaledFast(dc, destination, source, m_rowOrder, dib, gamma, transform, warning);
            } else if (enlarging) {
                // Above three times the size, any non-zero resample level filters; up to there,
                // only level 1 does. With the exposure warning on, filtered is true at either
                // size. m_fastDraw overrides the choice in the test below.
                const bool filtered = s > 3 * kOneToOne && !warning.IsOn()
                                          ? m_resampleLevel != 0
                                          : (m_resampleLevel == 1 || warning.IsOn());
                if (filtered && !m_fastDraw)
                    DrawScaledFiltered(dc, destination, source, m_rowOrder, dib, gamma, transform, warning, 1);
                else
                    DrawScaledFast(dc, destination, source, m_rowOrder, dib, gamma, transform, warning);
            } else if (m_fastDraw) {
                DrawScaledFast(dc, destination, source, m_rowOrder, dib, gamma, transform, warning);
            } else if (bool feed = false; !PaintDisplayFilterResult(dc, destination, source, dib, r, &feed)) {
                // Reached when no finished filter result fits. The page is drawn by area
                // averaging, and its rows are collected only if the worker has not been given this
                // request yet.
                std::vector<BYTE> rows;
                const int lines = DrawScaledAreaAverage(dc, destination, source, m_rowOrder, dib, gamma, transform,
                                                        warning, feed ? &rows : nullptr);
                // A drawing that stopped short would hand the filter an incomplete picture, so the
                // line count must equal the destination height.
                if (feed && lines == h)
                    FeedDisplayFilter(rows, destination, source);
            }
            rest -= drawn;
        }
    }
    DrawPreview(dc, rest, available, availableWindow);
    FillRegion(dc, rest);
}

// Returns true once the worker's finished bitmap is on the screen. On false the caller draws the
// page itself, and feedWorker tells it whether to pass the drawn rows to FeedDisplayFilter.
bool ImageView::PaintDisplayFilterResult(CDC* dc, const RECT& destination, const RECT& source, const CDIBPtr& dib,
                                         const RECT& paint, bool* feedWorker)
{
    *feedWorker = false;
    m_displayFilterShown = 0;
    if (!m_displayFilter.IsEnabled() || m_zoom >= 1.0 || !m_image || !m_image->IsPageDecoded(-1) || !dib.IsValid())
        return false;
    // Only a whole page painted whole: a partial repaint draws as usual.
    const RECT client = GetClientRect();
    const bool wholePaint = paint.left <= client.left && paint.top <= client.top && paint.right >= client.right &&
                            paint.bottom >= client.bottom;
    // A page that reaches past the window has a source cut to the visible part, so it fails this
    // test and is drawn without the filter.
    const bool wholePage = source.left == 0 && source.top == 0 && source.right == dib->GetWidth() &&
                           source.bottom == dib->GetHeight();
    if (!wholePaint || !wholePage)
        return false;
    const int w = destination.right - destination.left;
    const int h = destination.bottom - destination.top;
    DisplayFilterWorker::Request request;
    request.source = source;
    request.destination = destination;
    request.rows = h;
    // A result counts only for the same source, destination and row count. After a move or a
    // change of zoom the old one no longer matches, and the size test below guards the copy as
    // well.
    const CDIBPtr result = m_displayFilter.IsLastRequest(request) ? m_displayFilter.GetResult() : CDIBPtr();
    if (result.IsValid() && result->GetWidth() == w && result->GetHeight() == h) {
        // Made from the drawn pixels: transform, gamma and warning are in it already.
        DrawScaledFast(dc, destination, RECT{0, 0, w, h}, m_rowOrder, result, nullptr, nullptr, {});
        m_displayFilterShown = 1;
        return true;
    }
    *feedWorker = !m_displayFilter.IsLastRequest(request);
    return false;
}

void ImageView::FeedDisplayFilter(const std::vector<BYTE>& rows, const RECT& destination, const RECT& source)
{
    const int w = destination.right - destination.left;
    const int h = destination.bottom - destination.top;
    CDIBFactory::CreateInstance();
    CDIBPtr drawn = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    CDIB* bits = drawn.IsValid();
    // The copy below steps through rows with the bitmap's stride, so both must use the same row
    // length. If the buffer is too short, no request starts.
    if (!bits || rows.size() < bits->GetStride() * static_cast<std::size_t>(h))
        return;
    // The rows come top first; the bitmap keeps its bottom row first.
    for (int y = 0; y < h; ++y)
        std::memcpy(bits->GetScanLine(h - 1 - y), rows.data() + static_cast<std::size_t>(y) * bits->GetStride(),
                    bits->GetStride());
    // Must be filled exactly as in PaintDisplayFilterResult, which finds the finished result by
    // comparing such a request with the last one.
    DisplayFilterWorker::Request request;
    request.source = source;
    request.destination = destination;
    request.rows = h;
    m_displayFilter.Start(drawn, request, false);
}

// Stretches the preview over the part of the content still in clip and then takes the drawn
// rectangle out of it, so that FillRegion does not paint over it. An early return leaves clip as
// it was.
void ImageView::DrawPreview(CDC* dc, QRegion& clip, const RECT& available, const RECT&)
{
    if (m_previewDIB.IsNull() || !m_image || clip.isEmpty())
        return;
    const int nativeWidth = m_image->GetNativeWidth(-1);
    const int nativeHeight = m_image->GetNativeHeight(-1);
    const int decodedWidth = m_image->GetWidth(-1);
    const int decodedHeight = m_image->GetHeight(-1);
    if (nativeWidth <= 0 || nativeHeight <= 0)
        return;
    // With the whole page available there is nothing for the preview to stand in for; what is left
    // in clip lies outside the page.
    if (available.left == 0 && available.top == 0 && available.right >= decodedWidth && available.bottom >= decodedHeight)
        return;
    const CDIB* preview = m_previewDIB.IsValid();
    const SIZE content = GetContentSize();
    if (content.cx <= 0 || content.cy <= 0)
        return;
    // The visible part of the content, in preview pixels with the far edges rounded outwards, and
    // back in window pixels so that the preview's pixels line up with the page.
    const RECT visible = Intersect(Offset(RECT{0, 0, content.cx, content.cy}, -m_scrollX, -m_scrollY),
                                   ToRect(clip.boundingRect()));
    if (IsEmpty(visible))
        return;
    // Preview pixels per window pixel: a preview 200 wide for content 1000 wide gives 0.2.
    const double px = static_cast<double>(preview->GetWidth()) / content.cx;
    const double py = static_cast<double>(preview->GetHeight()) / content.cy;
    RECT part;
    // At 0.2 and without scrolling, a visible span from 333 to 777 gives 66.6, cut to 66, and
    // 155.4 + 0.9, cut to 156. Converted back below, that is 330 to 780: slightly more than asked
    // for, with the excess clipped.
    part.left = static_cast<LONG>((visible.left + m_scrollX) * px);
    part.top = static_cast<LONG>((visible.top + m_scrollY) * py);
    part.right = std::min<LONG>(preview->GetWidth(), static_cast<LONG>((visible.right + m_scrollX) * px + 0.9));
    part.bottom = std::min<LONG>(preview->GetHeight(), static_cast<LONG>((visible.bottom + m_scrollY) * py + 0.9));
    if (IsEmpty(part))
        return;
    RECT destination;
    destination.left = static_cast<LONG>(std::lround(part.left / px)) - m_scrollX;
    destination.top = static_cast<LONG>(std::lround(part.top / py)) - m_scrollY;
    destination.right = static_cast<LONG>(std::lround(part.right / px)) - m_scrollX;
    destination.bottom = static_cast<LONG>(std::lround(part.bottom / py)) - m_scrollY;
    const int w = destination.right - destination.left;
    const int h = destination.bottom - destination.top;
    if (w <= 0 || h <= 0)
        return;
    const GammaCurve* gamma = m_gamma != 1.0 ? &m_gammaCurve : nullptr;
    {
        ClipScope scope(dc, clip);
        // Neither side shrinks, so the preview is enlarged, filtered in mode 1 and fast otherwise.
        if (w >= part.right - part.left && h >= part.bottom - part.top) {
            if (m_previewMode == 1)
                DrawScaledFiltered(dc, destination, part, 1, m_previewDIB, gamma, nullptr, {}, 1);
            else
                DrawScaledFast(dc, destination, part, 1, m_previewDIB, gamma, nullptr);
        } else if (part.bottom - part.top > h) {
            DrawScaledAreaAverage(dc, destination, part, 1, m_previewDIB, gamma, nullptr, {});
        } else {
            // What is left is a part that shrinks in width but not in height. It is not drawn, and
            // since clip is unchanged the caller paints background there.
            return;
        }
    }
    clip -= ToQRect(destination);
}

void ImageView::DrawSelectionOutline(CDC* dc, const RECT& rect)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!painter || IsEmpty(rect))
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 1));
    // A one-pixel pen covers one pixel more than the QRect's size, hence the -1: a selection from
    // 10 to 20 is outlined on pixels 10 to 19. White dots over a solid black line keep the outline
    // visible on light and dark pictures.
    const QRect outline(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
    painter->drawRect(outline);
    painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter->drawRect(outline);
    if (m_showHandles) {
        const POINT centres[8] = {{rect.left, rect.top},
                                  {(rect.left + rect.right) / 2, rect.top},
                                  {rect.right, rect.top},
                                  {rect.left, (rect.top + rect.bottom) / 2},
                                  {rect.right, (rect.top + rect.bottom) / 2},
                                  {rect.left, rect.bottom},
                                  {(rect.left + rect.right) / 2, rect.bottom},
                                  {rect.right, rect.bottom}};
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(QColor(255, 200, 0));
        // The pen adds a pixel here too, so a handle spans nine pixels, from c.x - 4 to c.x + 4,
        // with its centre on the point.
        for (const POINT& c : centres)
            painter->drawRect(QRect(c.x - 4, c.y - 4, 8, 8));
    }
    painter->restore();
    // Keeps the rectangle last outlined, in window coordinates. An empty selection returns earlier
    // and leaves the former value.
    m_band = rect;
}
