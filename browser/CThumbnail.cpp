/*
 * Paints the cells of a thumbnail list: background, picture or folder, info lines, overlays, frame
 * and label. The rectangles are worked out afresh from a box size and a mode, so painting, hit
 * testing and item extents rest on the same arithmetic. DrawItem stores the box, mode and origin
 * it was given, and the GetCurrent methods answer from that state. DrawPicture takes the host's
 * picture through PreparePicture and keeps the result in CPaintedPictures, a cache bounded by
 * bytes that later paints look in first. Init must run before anything is measured or drawn, as it
 * supplies the host and the line heights.
 */
#include "browser/CThumbnail.h"

#include "browser/FolderThumbnailDrawing.h"

#include "browser/ReadOptionGroup.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "options/ThumbnailOptions.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGamma.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi/CDC.h"
#include "ui/ColorSchemes.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// These are indexes for GetSchemeColor, so their values must stay in step with the order of the
// scheme's colours.
constexpr int kCellListBackground = 5;
constexpr int kCellSelectedFocused = 10;
constexpr int kCellSelected = 11;
constexpr int kCellSelectedTextFocused = 12;
constexpr int kCellSelectedText = 13;
constexpr int kCellSelectedOutline = 14;
constexpr int kCellHot = 16;
constexpr int kFocusDotText = 34;
constexpr int kFocusDotBack = 35;

// A COLORREF has red in its lowest byte, where Qt's packed colours have blue, so the channels are
// passed one by one.
QColor CellColor(COLORREF value)
{
    return QColor(GetRValue(value), GetGValue(value), GetBValue(value));
}

// The right and bottom of a RECT lie just outside it, while QRect takes a width and a height: {10,
// 10, 30, 20} becomes 20 by 10 at (10, 10).
QRect CellQRect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

RECT CellOffset(RECT rect, int dx, int dy)
{
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The layout methods answer {0, 0, 0, 0} for a part the mode does not have; a reversed rectangle
// counts as empty too.
bool IsEmptyCell(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to one of them only.
bool CellContains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

QString CellText(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// A view on a 24-bit picture's own pixels, or none for a depth Qt has no format for.
CPaintedPictures::Painted PictureView(const CDIBPtr& picture)
{
    // IsValid answers the buffer's address, or null, rather than a plain flag; the cache below
    // uses that address as its key.
    const BITMAPINFO* info = picture.IsValid() ? picture->GetBitmapInfo() : nullptr;
    if (!info || !picture->GetBits())
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative height marks rows stored top down and is accepted; zero is not.
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0)
        return {};
    // Blue, green, red in memory, rows padded to four bytes.
    const QImage view(static_cast<const uchar*>(picture->GetBits()), h.biWidth, std::abs(h.biHeight),
                      static_cast<qsizetype>(picture->GetStride()), QImage::Format_BGR888);
    // The image only points into the picture's buffer, so whoever keeps it must keep that buffer
    // alive as well. With a positive height the first row in memory is the bottom one: the view is
    // upside down and the second member says so.
    return CPaintedPictures::Painted{view, h.biHeight > 0};
}

} // namespace

// ---- The laid-out labels ----

void CLabelLayouts::Draw(QPainter& painter, const QRect& rect, Qt::Alignment horizontal, const QString& text,
                         const QFont& font)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The key holds the text and the width but not the font, so a new font has to empty the cache.
    // At kMostKept entries everything is dropped at once, before the lookup, so no entry is
    // removed while one is in use.
    if (!m_font || !(font == *m_font) || m_laidOut.size() >= kMostKept) {
        m_laidOut.clear();
        m_font = font;
        m_lineHeight = QFontMetricsF(font).height();
    }
    auto found = m_laidOut.find(Key{text, rect.width()});
    if (found == m_laidOut.end()) {
        // The text is cut to the width before it is laid out, which is why the width belongs to
        // the key: the same name in a wider cell is a different layout.
        QStaticText laidOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        // Qt would otherwise look at the text and might read a name containing markup as rich
        // text.
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laying it out with this font makes size() below measure the right thing. The painter
        // must carry the same font, or drawStaticText lays the text out again.
        laidOut.prepare(QTransform(), font);
        found = m_laidOut.emplace(Key{text, rect.width()}, std::move(laidOut)).first;
    }
    const QStaticText& line = found->second;
    // Where drawText puts one line: centred on the font's height, and across the rectangle or
    // at its left.
    const QSizeF size = line.size();
    // A text 60 wide in a rectangle 100 wide at x = 10 starts at 10 + 40 / 2 = 30. Alignments
    // other than centred start at the left edge.
    const qreal x = (horizontal & Qt::AlignHCenter) ? rect.x() + (rect.width() - size.width()) / 2 : rect.x();
    const qreal y = rect.y() + (rect.height() - m_lineHeight) / 2;
    // drawText keeps a line to its rectangle: a label taller than its band is cut at the band.
    const bool overflows = m_lineHeight > rect.height() || size.width() > rect.width();
    // The clip is set only when the text would leave its rectangle, so an ordinary label costs no
    // save and restore of the painter's state.
    if (overflows) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y), line);
    if (overflows)
        painter.restore();
}

// ---- The painted pictures ----

CPaintedPictures::Painted CPaintedPictures::FindPainted(const CDIBPtr& picture, double gamma, unsigned form)
{
    // There is one entry per buffer, and it serves only the gamma and form it was made for; on
    // another pair the caller converts again and Keep replaces the entry. A null picture finds
    // nothing, because Keep refuses null buffers.
    const auto found = m_byPicture.find(picture.IsValid());
    if (found == m_byPicture.end())
        return {};
    const auto kept = found->second;
    if (kept->gamma != gamma || kept->form != form)
        return {};
    // Moving the entry to the front marks it as the last one used. splice leaves list iterators
    // valid, so the one stored in m_byPicture still points to it.
    m_kept.splice(m_kept.begin(), m_kept, kept);
    return Painted{kept->image, kept->bottomUp};
}

void CPaintedPictures::Keep(const CDIBPtr& picture, double gamma, unsigned form, const QImage& image, bool bottomUp,
                            const CDIBPtr& pixels)
{
    // An image that alone exceeds the limit is not kept; the caller goes on painting with its own
    // copy.
    const CDIB* buffer = picture.IsValid();
    if (!buffer || image.isNull() || image.sizeInBytes() > m_byteLimit)
        return;
    // The old entry must leave before the new one is inserted, or its bytes would stay counted
    // with no map entry leading to it.
    if (const auto found = m_byPicture.find(buffer); found != m_byPicture.end())
        Drop(found->second);
    // A new picture often replaces an old one: the old conversion and its buffer go now, not when
    // the byte limit reaches them.
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        // Drop erases the element, so its successor is fetched first. The cache's own reference is
        // one count: when it is the only one left, or the only one besides the registry's, nobody
        // else uses the picture and it will not be asked for again.
        const auto next = std::next(kept);
        // The factory's registry holds one count of the buffers it made.
        if (kept->picture.GetRefCount() <= (kept->registered ? 2 : 1))
            Drop(kept);
        kept = next;
    }
    // Without a factory the picture counts as unregistered, and a single remaining reference then
    // marks it as unused.
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The image may be a mere view, so the entry holds both buffers it can read from: the source
    // picture and, if the view was made on a corrected or ghosted copy, that copy in pixels.
    m_kept.push_front(Kept{picture, gamma, form, image, bottomUp, pixels, factory && factory->IsRegistered(buffer)});
    m_byPicture[buffer] = m_kept.begin();
    m_bytes += BytesOf(m_kept.front());
    // Passing end() spares no entry by name. The new one stands at the front and goes last, and
    // since its image fits the limit by itself, the loop stops before reaching it.
    LimitBytes(m_kept.end());
}

// Answers an upright 32-bit copy of a kept 24-bit view, making it on first use. A null image means
// there is no such view or no room for the copy, and the caller then has to draw the view itself.
QImage CPaintedPictures::Upright(const CDIBPtr& picture, double gamma, unsigned form)
{
    const auto found = m_byPicture.find(picture.IsValid());
    if (found == m_byPicture.end())
        return {};
    const auto kept = found->second;
    const QImage& view = kept->image;
    if (kept->gamma != gamma || kept->form != form || view.format() != QImage::Format_BGR888)
        return {};
    const auto viewBytes = static_cast<qsizetype>(view.sizeInBytes());
    // The view reads a buffer that others may write to after it was kept. Its bytes are therefore
    // compared with the snapshot the copy was made from, and any difference leads to a new copy.
    const bool current = !kept->upright.isNull() && kept->uprightFrom.size() == viewBytes &&
                         std::memcmp(kept->uprightFrom.constData(), view.constBits(), viewBytes) == 0;
    if (current)
        return kept->upright;
    // A copy that cannot be kept would be made again on every paint: the view is drawn instead.
    const qint64 copyBytes = static_cast<qint64>(view.width()) * view.height() * 4;
    // The view, the copy and the snapshot must fit together. For 100 by 100 pixels that is 30000 +
    // 40000 + 30000 = 100000 bytes.
    if (view.sizeInBytes() + copyBytes + viewBytes > m_byteLimit)
        return {};
    // The entry's old size is taken off before its members change and the new size is added
    // afterwards; otherwise m_bytes would drift away from what Drop subtracts later.
    m_bytes -= BytesOf(*kept);
    // Turned upright in place: one copy of the rows, not two.
    kept->upright = view.convertToFormat(QImage::Format_RGB32).mirrored(false, kept->bottomUp);
    // This constructor copies the bytes, so the snapshot does not follow later changes to the
    // buffer.
    kept->uprightFrom = QByteArray(reinterpret_cast<const char*>(view.constBits()), viewBytes);
    m_bytes += BytesOf(*kept);
    // This entry is spared because it may be the oldest in the list, and the return below still
    // reads it.
    LimitBytes(kept);
    return kept->upright;
}

qint64 CPaintedPictures::BytesOf(const Kept& kept)
{
    // The sum counts a view's pixels although they belong to the picture's buffer, since the entry
    // is what keeps that buffer in memory. m_bytes is the total of this sum over the kept entries.
    return kept.image.sizeInBytes() + kept.upright.sizeInBytes() + kept.uprightFrom.size();
}

// The least recently painted go until the kept images fit, sparing the one named.
void CPaintedPictures::LimitBytes(std::list<Kept>::iterator keep)
{
    while (m_bytes > m_byteLimit && !m_kept.empty()) {
        auto oldest = std::prev(m_kept.end());
        // When the spared entry is the last one, the entry before it goes instead. If it is the
        // only one left the loop ends, even with the total still above the limit.
        if (oldest == keep) {
            if (oldest == m_kept.begin())
                return;
            --oldest;
        }
        Drop(oldest);
    }
}

void CPaintedPictures::Clear()
{
    m_byPicture.clear();
    m_kept.clear();
    m_bytes = 0;
}

// The size and the key are read from the entry before it is erased. Afterwards the iterator passed
// in is invalid, so callers must not use it again.
void CPaintedPictures::Drop(std::list<Kept>::iterator kept)
{
    m_bytes -= BytesOf(*kept);
    m_byPicture.erase(kept->picture.IsValid());
    m_kept.erase(kept);
}

// ---- The cell painter ----

BOOL CThumbnail::Init(IThumbnailInterface* host, const QFont& infoFont, const QFont& labelFont, double gamma)
{
    // The two line heights are measured here once and enter nearly all the rectangles, so a change
    // of font has to come through Init again to move the layout. The gamma is also part of the
    // picture cache's lookup, so a new value makes the kept images miss.
    m_host = host;
    m_infoFont = infoFont;
    m_labelFont = labelFont;
    m_infoLineHeight = QFontMetrics(infoFont).height();
    m_labelLineHeight = QFontMetrics(labelFont).height();
    m_gamma = gamma;
    m_initialised = 1;
    return TRUE;
}

int CThumbnail::GetMargin(SIZE box)
{
    // One pixel is added for each full 100 of the shorter side: 5 for a box of 75, 6 for 100 and 7
    // for 256.
    const int side = std::min(box.cx, box.cy);
    return std::max(5, 5 + side / 100);
}

int CThumbnail::GetFrameWidth(SIZE box) const
{
    if (!m_host || !m_host->GetShowThumbFrame())
        return 0;
    // The width grows with the box's shorter side: 100 / 35 gives 2, plus 2 makes 4, and 256 gives
    // 7 + 2 = 9. With frames off it is 0, which also removes the room for them from the layout.
    return std::max(2, static_cast<int>(std::min(box.cx, box.cy)) / 35) + 2;
}

int CThumbnail::GetShadowDepth() const
{
    // This is the room the cell leaves for the shadow. DrawPicture passes the same 4 to the
    // shadow's painter, so the two must change together.
    return m_host && m_host->GetShowDropShadow() ? 4 : 0;
}

int CThumbnail::OverlayTop() const
{
    return m_host && m_host->HasCornerOverlays() ? 16 : 0;
}

int CThumbnail::OverlayBottom() const
{
    return m_host && m_host->HasIconOverlays() ? 16 : 0;
}

int CThumbnail::LabelOverlay() const
{
    return m_host && m_host->GetOverlaySwitch(14) ? 6 : 0;
}

int CThumbnail::InfoLinesHeight() const
{
    if (!m_host || !m_host->IsThumbnailListReady())
        return 0;
    // Three lines of 15 pixels need 47. While the list is not ready the height is 0 and the cell
    // ends without an info part.
    return m_host->GetThumbsLineTotal() * m_infoLineHeight + 2;
}

// The box includes the frame on all sides. For a box of 100 by 100 with frames on and no overlays
// or extra width, the margin is 6 and the frame 4, giving {6, 6, 114, 114}. The extra width is
// split evenly around the picture, except in tile mode, where the picture stays at the left.
RECT CThumbnail::GetPictureBoxRect(SIZE box, int mode) const
{
    const int margin = GetMargin(box);
    const int frame = GetFrameWidth(box);
    const int left = margin + (mode == kTileMode ? 0 : m_extraWidth / 2);
    const int top = margin + OverlayTop();
    return RECT{left, top, left + box.cx + 2 * frame, top + box.cy + 2 * frame};
}

RECT CThumbnail::GetPictureRect(SIZE box, int mode) const
{
    const int frame = GetFrameWidth(box);
    RECT rect = GetPictureBoxRect(box, mode);
    // Taking the frame off again leaves exactly the box's own size: {6, 6, 114, 114} becomes {10,
    // 10, 110, 110}.
    return RECT{rect.left + frame, rect.top + frame, rect.right - frame, rect.bottom - frame};
}

int CThumbnail::GetMinTileHeight(SIZE box) const
{
    const int lh = m_infoLineHeight;
    // Small boxes still need room for two and a half text lines beside the picture: a margin of 6
    // and lines of 16 pixels give 6 + 8 + 32 = 46 without overlays.
    return GetMargin(box) + lh / 2 + 2 * lh + OverlayTop() + OverlayBottom() + LabelOverlay();
}

RECT CThumbnail::GetCellRect(SIZE box, int mode) const
{
    const int frame = GetFrameWidth(box);
    const int margin = GetMargin(box);
    const int depth = GetShadowDepth();
    // Frame and margin count on both sides, the shadow once because it falls to the right and
    // below. A box of 100 with a frame of 4, a margin of 6 and a shadow of 4 gives 8 + 12 + 4 =
    // 24.
    const int around = 2 * frame + 2 * margin + depth;
    if (mode == kTileMode) {
        const int height = std::max<int>(box.cy + around, GetMinTileHeight(box));
        // The text column is as wide as the box but at least 200: a box of 100 makes a tile of 100
        // + 200 + 24 = 324.
        return RECT{0, 0, box.cx + std::max<int>(box.cx, 200) + around, height};
    }
    const int width = box.cx + around;
    const int overlays = OverlayTop() + OverlayBottom();
    if (mode == kThumbnailMode)
        return RECT{0, 0, width, box.cy + overlays + InfoLinesHeight() + around};
    return RECT{0, 0, width, box.cy + overlays + around};
}

RECT CAFLThumbnail::GetCellRect(SIZE box, int mode) const
{
    const int frame = GetFrameWidth(box);
    const int margin = GetMargin(box);
    const int depth = GetShadowDepth();
    const int around = 2 * frame + 2 * margin + depth;
    if (mode == kTileMode) {
        const int height =
            std::max<int>(box.cy + OverlayTop() + OverlayBottom() + LabelOverlay() + around, GetMinTileHeight(box));
        return RECT{0, 0, m_extraWidth + box.cx + std::max<int>(box.cx, 200) + around, height};
    }
    if (mode == kThumbnailMode) {
        // The band between picture and info lines must be computed just as in GetInfoRect, so that
        // the info part gets exactly InfoLinesHeight. With labels off it is at least one label
        // line high, because GetLabelRect then places the label there. For a box of 100, 24 around
        // it, a band of 15 and info lines of 47, the cell is 186 high and the info starts at 114 +
        // 6 + 4 + 15 = 139, leaving 47.
        int under = OverlayBottom() + LabelOverlay();
        if (!m_host || !m_host->AreLabelsShown())
            under = std::max(under, m_labelLineHeight);
        return RECT{0, 0, m_extraWidth + box.cx + around, box.cy + OverlayTop() + under + InfoLinesHeight() + around};
    }
    return RECT{0, 0, box.cx + around, box.cy + OverlayTop() + OverlayBottom() + LabelOverlay() + around};
}

RECT CThumbnail::GetInfoRect(SIZE box, int mode) const
{
    if (mode != kTileMode && (!m_host || !m_host->IsThumbnailListReady()))
        return RECT{0, 0, 0, 0};
    const RECT cell = GetCellRect(box, mode);
    if (mode == kTileMode) {
        // In tile mode this method asks GetLabelRect, and in thumbnail mode GetLabelRect asks this
        // one. Each leaves the other alone in the opposite mode; a call added on the wrong side
        // would recurse without end.
        const RECT label = GetLabelRect(box, mode);
        return RECT{label.left, label.bottom + 5, cell.right, cell.bottom - 5};
    }
    if (mode == kPictureOnly)
        return cell;
    int under = OverlayBottom() + LabelOverlay();
    // The host is not null here: without one, the modes other than tile have returned at the top,
    // and tile mode has returned since.
    if (!m_host->AreLabelsShown())
        under = std::max(under, m_labelLineHeight);
    const RECT picture = GetPictureBoxRect(box, mode);
    return RECT{cell.left, picture.bottom + GetMargin(box) + GetShadowDepth() + under, cell.right, cell.bottom};
}

RECT CThumbnail::GetLabelRect(SIZE box, int mode) const
{
    const RECT cell = GetCellRect(box, mode);
    const bool labels = m_host && m_host->AreLabelsShown();
    const int labelHeight = m_labelLineHeight;
    if (mode == kTileMode) {
        const RECT picture = GetPictureBoxRect(box, mode);
        // The label stands right of the picture's margin and shadow. Its height is 1.6 lines plus
        // one pixel, so a line height of 15 gives 25.
        RECT rect{picture.right + GetMargin(box) + GetShadowDepth(), cell.top, cell.right,
                  cell.top + static_cast<int>(1.6 * labelHeight) + 1};
        if (!labels) {
            // The value is negative, so the rectangle shrinks to about one line around the same
            // middle: (15 - 25) / 2 = -5 turns 0 to 25 into 5 to 20.
            const int grow = (labelHeight - (rect.bottom - rect.top)) / 2;
            rect.top -= grow;
            rect.bottom += grow;
        }
        return rect;
    }
    if (mode == kThumbnailMode) {
        // A shown label hangs below the cell rectangle, not inside it. Code that needs the item's
        // whole height must therefore use GetItemExtent.
        if (labels)
            return RECT{cell.left, cell.bottom, cell.right, cell.bottom + static_cast<int>(1.5 * labelHeight)};
        const RECT info = GetInfoRect(box, mode);
        if (IsEmptyCell(info))
            return RECT{0, 0, 0, 0};
        // With labels off, the place is the single line right above the info part, inside the band
        // that the cell reserves for it.
        return RECT{info.left + 1, info.top - labelHeight, info.right - 1, info.top};
    }
    return RECT{0, 0, 0, 0};
}

RECT CThumbnail::GetPictureAreaRect(SIZE box, int mode) const
{
    // In tile mode this is the picture's column over the full height of the tile; otherwise it is
    // the cell down to where the info lines begin.
    const RECT cell = GetCellRect(box, mode);
    if (mode == kTileMode) {
        const RECT picture = GetPictureBoxRect(box, mode);
        return RECT{picture.left, cell.top, picture.right, cell.bottom};
    }
    RECT area = cell;
    const RECT info = GetInfoRect(box, kThumbnailMode);
    if (!IsEmptyCell(info))
        area.bottom = info.top;
    return area;
}

SIZE CThumbnail::GetItemExtent(SIZE box, int mode) const
{
    const RECT cell = GetCellRect(box, mode);
    const bool labels = m_host && m_host->AreLabelsShown();
    // The label below a thumbnail cell is added here: a cell 171 high with a label line of 15
    // gives 171 + 22 = 193.
    const int bottom = mode == kThumbnailMode && labels ? GetLabelRect(box, mode).bottom : cell.bottom;
    return SIZE{cell.right - cell.left, bottom - cell.top};
}

RECT CThumbnail::GetCurrentCellRect() const
{
    // The answer belongs to the item drawn last, or to the origin given last to GetOverlayRect or
    // GetLabelRectAt, since both of these replace m_origin.
    return CellOffset(GetCellRect(m_box, m_mode), m_origin.x, m_origin.y);
}

RECT CThumbnail::GetCurrentLabelRect() const
{
    return CellOffset(GetLabelRect(m_box, m_mode), m_origin.x, m_origin.y);
}

RECT CThumbnail::GetCurrentInfoRect() const
{
    return CellOffset(GetInfoRect(m_box, m_mode), m_origin.x, m_origin.y);
}

RECT CThumbnail::GetCurrentPictureBoxRect() const
{
    return CellOffset(GetPictureBoxRect(m_box, m_mode), m_origin.x, m_origin.y);
}

RECT CThumbnail::GetCurrentPictureRect() const
{
    return CellOffset(GetPictureRect(m_box, m_mode), m_origin.x, m_origin.y);
}

RECT CThumbnail::GetOverlayRect(POINT origin)
{
    // The origin is stored, not just used for the answer, so the GetCurrent methods refer to this
    // item from now on. The box and mode remain those of the last DrawItem.
    m_origin = origin;
    RECT area = GetPictureAreaRect(m_box, m_mode);
    if (m_mode == kPictureOnly)
        area = GetCellRect(m_box, m_mode);
    return CellOffset(area, origin.x, origin.y);
}

RECT CThumbnail::GetLabelRectAt(POINT origin, const std::u16string& label)
{
    // The label's place does not depend on its text: the editor widens itself as it is typed.
    (void)label;
    m_origin = origin;
    return GetCurrentLabelRect();
}

// On entry cell is the item's cell in list coordinates, of which only the left and top are read.
// On a hit it is replaced by the rectangle of the part found, in the same coordinates; on a miss
// it stays as it was. The label is tested first and may be hit below the cell, where a shown
// thumbnail label lies.
int CThumbnail::HitTest(POINT point, RECT& cell, SIZE box, int mode) const
{
    const int dx = cell.left;
    const int dy = cell.top;
    const POINT local{point.x - dx, point.y - dy};
    const RECT label = GetLabelRect(box, mode);
    if (!IsEmptyCell(label) && CellContains(label, local)) {
        cell = CellOffset(label, dx, dy);
        return kThumbHitLabel;
    }
    const RECT info = GetInfoRect(box, mode);
    if (!IsEmptyCell(info) && CellContains(info, local)) {
        cell = CellOffset(info, dx, dy);
        return kThumbHitInfo;
    }
    const RECT picture = GetPictureBoxRect(box, mode);
    if (CellContains(picture, local)) {
        cell = CellOffset(picture, dx, dy);
        return kThumbHitPicture;
    }
    return 0;
}

bool CThumbnail::PictureNeedsFileSize(const RECT& area, SIZE picture)
{
    // Exactly when PlacePicture's scale would pass 1.
    if (picture.cx <= 0 || picture.cy <= 0)
        return false;
    const float areaWidth = static_cast<float>(area.right - area.left);
    const float areaHeight = static_cast<float>(area.bottom - area.top);
    // The comparison is strict. A picture of 100 by 50 in an area of 100 by 100 gives min(1, 2) =
    // 1 and needs no file size, while 60 by 40 gives 1.67 and does.
    return std::min(areaWidth / static_cast<float>(picture.cx), areaHeight / static_cast<float>(picture.cy)) > 1.0f;
}

// Fits the picture into the area without changing its proportions and centres it. A picture of 200
// by 100 in {0, 0, 100, 100} is scaled by 0.5 to 100 by 50 and lands at {1, 26, 101, 76}. An empty
// picture gives an empty rectangle, which also avoids dividing by zero.
RECT CThumbnail::PlacePicture(const RECT& area, SIZE picture, SIZE fileSize)
{
    if (picture.cx <= 0 || picture.cy <= 0)
        return RECT{0, 0, 0, 0};
    const float areaWidth = static_cast<float>(area.right - area.left);
    const float areaHeight = static_cast<float>(area.bottom - area.top);
    float scale = std::min(areaWidth / static_cast<float>(picture.cx), areaHeight / static_cast<float>(picture.cy));
    // A picture smaller than its box is shown at its file's own size, never blown up beyond it.
    if (scale > 1.0f && (fileSize.cx < area.right - area.left || fileSize.cy < area.bottom - area.top))
        scale = 1.0f;
    // Adding a half rounds to the nearest pixel. A 60 by 40 thumbnail of a 3000 by 2000 file fills
    // an area of 100 by 100 as 100 by 67; if the file itself is 60 by 40, the scale has been held
    // at 1 and the size stays.
    const int width = static_cast<int>(static_cast<float>(picture.cx) * scale + 0.5f);
    const int height = static_cast<int>(static_cast<float>(picture.cy) * scale + 0.5f);
    const int left = (area.left + area.right) / 2 - width / 2 + 1;
    const int top = (area.top + area.bottom) / 2 - height / 2 + 1;
    return RECT{left, top, left + width, top + height};
}

COLORREF CThumbnail::CellBackground(unsigned flags, int mode, std::optional<COLORREF> rowBackground) const
{
    // Later choices override earlier ones: the list or thumbnail colour, then a report row's own
    // colour, then selection or drop target, and last the hot colour, which wins over selection if
    // this painter shows it.
    COLORREF color = (m_host && m_host->GetShowThumbBackground()) || mode == kTileMode
                         ? (m_host ? m_host->GetThumbBackColor() : GetSchemeColor(kCellListBackground))
                         : GetSchemeColor(kCellListBackground);
    if (rowBackground && mode == kPictureOnly)
        color = *rowBackground;
    if ((flags & kThumbHot) && m_paintsHot)
        color = GetSchemeColor(kCellHot);
    else if (flags & (kThumbSelected | kThumbDropTarget))
        color = GetSchemeColor((flags & kThumbListFocused) ? kCellSelectedFocused : kCellSelected);
    return color;
}

// Answers the picture itself when nothing has to change, so the result may share its buffer with
// the host's picture. The picture must not be null. Folders go through the filter even at a gamma
// of 1.
CDIBPtr CThumbnail::PreparePicture(const CDIBPtr& picture, unsigned flags, bool ghost) const
{
    CDIBPtr shown = picture;
    if (std::fabs(m_gamma - 1.0) > 0.001 || (flags & kThumbFolder)) {
        CGamma filter;
        CGammaParams params;
        params.gamma = m_gamma;
        params.palette = picture->GetPalette();
        params.paletteCount = picture->GetNumColors();
        CDIBPtr corrected;
        // A depth the filter cannot take is shown uncorrected rather than not at all.
        if (filter.Apply(corrected, picture, params).IsValid())
            shown = corrected;
    }
    if (!ghost || !(flags & kThumbCut))
        return shown;
    // The loop below writes whole bytes for one-byte and three-byte pixels; pictures of other
    // depths are shown without ghosting.
    const int bits = shown->GetBitCount();
    if (bits != 8 && bits != 24)
        return shown;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    // Ghosting works on a copy because shown may still be the host's own picture, which would
    // otherwise keep the white pixels after the item is no longer cut.
    CDIBPtr copy = factory ? factory->CopyDIB(shown) : CDIBPtr();
    if (!copy.IsValid())
        return shown;
    // A cut item is ghosted: every pixel whose row and column (from the top left) agree in parity.
    const int height = copy->GetHeight();
    for (int y = 0; y < height; ++y) {
        // y counts from the top while the scan lines count from the bottom, hence the reversed
        // index.
        BYTE* line = copy->GetScanLine(height - 1 - y);
        if (!line)
            continue;
        // Starting at y % 2 sets pixels 0, 2, 4 in even rows and 1, 3, 5 in odd ones, which makes
        // a checkerboard.
        for (int x = y % 2; x < copy->GetWidth(); x += 2) {
            if (bits == 8)
                line[x] = 255;
            else
                std::fill_n(line + 3 * static_cast<std::size_t>(x), 3, BYTE(255));
        }
    }
    return copy;
}

void CThumbnail::DrawShortcutOverlay(QPainter& painter, int x, int y, int shortcutIndex) const
{
    // Only index 0 gets the arrow. The host is used without a check, so this may be called only on
    // paths where DrawItem has already made sure there is one.
    if (shortcutIndex != 0 || m_shortcutArrow.isNull() || !m_host->ShowShortcutOverlay())
        return;
    painter.drawImage(QRect(x, y, 16, 16), m_shortcutArrow);
}

void CThumbnail::DrawPicture(QPainter& painter, const RECT& area, int frame, int item, unsigned flags,
                             int shortcutIndex) const
{
    CDIBPtr picture = m_host->GetThumbnailTag() ? m_host->GetItemThumbnailSmall(item) : m_host->GetItemThumbnail(item);
    CPaintedPictures::Painted painted;
    // Only these flags change the picture's pixels (gamma for folders, ghosting for cut items).
    const unsigned form = flags & (kThumbFolder | kThumbCut);
    // Holds what a view made here reads until the end of the paint (a view too large to keep).
    CDIBPtr shown;
    if (!picture.IsNull() && picture->GetBits()) {
        painted = m_painted.FindPainted(picture, m_gamma, form);
        if (painted.image.isNull()) {
            // Folder pictures are never ghosted, even when the folder is cut.
            shown = PreparePicture(picture, flags, !(flags & kThumbFolder));
            // Folders are drawn through shapes and perspective: they keep an upright copy.
            if (!(flags & kThumbFolder))
                painted = PictureView(shown);
            if (painted.image.isNull())
                painted = CPaintedPictures::Painted{DibToQImage(shown->GetBitmapInfo(), shown->GetBits()), false};
            // Comparing addresses tells a view on shown's memory from an image with pixels of its
            // own. Only a view needs shown kept alive. If shown is the picture itself the entry
            // holds it already, and a second reference would stop Keep from recognising the
            // picture as unused.
            const bool view = !painted.image.isNull() && painted.image.constBits() == shown->GetBits();
            m_painted.Keep(picture, m_gamma, form, painted.image, painted.bottomUp,
                           view && shown.IsValid() != picture.IsValid() ? shown : CDIBPtr());
        }
    }
    const QImage& image = painted.image;
    if (image.isNull()) {
        DrawMissingPicture(painter, area, item, flags, shortcutIndex);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_host->GetHighQualityScaling() != FALSE);
    if ((flags & kThumbFolder) && UsesPerspectiveFolder()) {
        DrawPerspectiveFolder(painter, RECT{area.left + frame, area.top + frame, area.right - frame, area.bottom - frame},
                              image, flags, shortcutIndex);
        return;
    }
    if (flags & kThumbFolder) {
        DrawFolderShape(painter, area, flags & kThumbAlternativeFolder);
        // The shadow follows the folder's body, not its tab.
        if (m_host->GetShowDropShadow())
            m_shadow.Paint(painter, RECT{area.left, area.top + GetMargin(m_box), area.right, area.bottom}, 4);
        // Leaves 10 pixels at the top for the tab and the flap's edge, and 3 on the other sides.
        // The picture is stretched to fill this, without keeping its proportions.
        const RECT inner{area.left + 3, area.top + 10, area.right - 3, area.bottom - 3};
        if (inner.right > inner.left && inner.bottom > inner.top)
            painter.drawImage(CellQRect(inner), image);
        DrawShortcutOverlay(painter, inner.left, inner.bottom - 16, shortcutIndex);
        return;
    }
    // The file's own size matters only to a picture smaller than its area, and reading it opens
    // the file: a picture that fills its area is placed without it.
    const SIZE pictureSize{image.width(), image.height()};
    const SIZE fileSize = PictureNeedsFileSize(area, pictureSize) ? m_host->GetItemImageSize(item)
                                                                  : SIZE{area.right - area.left, area.bottom - area.top};
    const RECT target = PlacePicture(area, pictureSize, fileSize);
    // Frame and shadow follow the placed picture rather than the area, so they sit tightly around
    // a narrow or small one.
    const RECT framed{target.left - frame, target.top - frame, target.right + frame, target.bottom + frame};
    if (m_host->GetShowDropShadow())
        m_shadow.Paint(painter, framed, 4);
    if (m_host->GetShowThumbFrame() && frame > 0) {
        // An outline around a window-coloured mat of frame - 1 pixels.
        painter.fillRect(CellQRect(framed), CellColor(m_host->GetOutlineColor(item)));
        painter.fillRect(CellQRect(framed).adjusted(1, 1, -1, -1), CellColor(GetSysColor(COLOR_WINDOW)));
    }
    if (target.right > target.left && target.bottom > target.top) {
        const QRect rect = CellQRect(target);
        const QTransform device = painter.deviceTransform();
        // True when each image pixel falls on exactly one device pixel: the same size, no scaling
        // or rotation, and an offset of whole pixels. A display scale of 1.5, for instance, fails
        // the transform test.
        const bool oneToOne = rect.size() == image.size() && device.type() <= QTransform::TxTranslate &&
                              device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
        const QImage upright = oneToOne ? m_painted.Upright(picture, m_gamma, form) : QImage();
        if (!upright.isNull()) {
            painter.drawImage(rect.topLeft(), upright);
        } else if (oneToOne && painted.bottomUp) {
            // Rows bottom up, mirrored back. A whole-pixel flip takes each pixel as it is, which
            // smoothing would blend with its neighbours at the picture's edges.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Together with the scale this maps y to 2 * top + height - y. For top 10 and height
            // 50, row 10 goes to 60 and 60 to 10, so the picture is turned over within its own
            // rectangle.
            painter.translate(0, 2 * rect.top() + rect.height());
            painter.scale(1, -1);
            painter.drawImage(rect.topLeft(), image);
            painter.restore();
        } else if (oneToOne || image.format() == QImage::Format_RGB32) {
            painter.drawImage(rect, image);
        } else {
            // A scaled view is drawn, and kept, as the upright copy scaled cells always drew.
            const QImage upright = image.mirrored(false, painted.bottomUp).convertToFormat(QImage::Format_RGB32);
            m_painted.Keep(picture, m_gamma, form, upright);
            painter.drawImage(rect, upright);
        }
    }
    DrawShortcutOverlay(painter, target.left, target.bottom - 16, shortcutIndex);
}

void CThumbnail::DrawMissingPicture(QPainter& painter, const RECT& area, int item, unsigned flags,
                                    int shortcutIndex) const
{
    // No picture (none yet, or the file cannot be read): the entry's large icon stands in, centred.
    const QIcon icon = m_host->GetItemIconIndex(item) != -1 || (flags & kThumbFolder) ? m_host->GetItemTypeIcon(item, true)
                                                                                       : QIcon();
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(32, 32);
    const int x = (area.left + area.right) / 2 - 16;
    // y is the middle of the area, so the 16-pixel arrow drawn at (x, y) covers the lower left
    // quarter of the 32-pixel icon.
    const int y = (area.top + area.bottom) / 2;
    if (!pixmap.isNull()) {
        painter.drawPixmap(QRect(x, y - 16, 32, 32), pixmap);
        DrawShortcutOverlay(painter, x, y, shortcutIndex);
        return;
    }
    // Without an icon a folder still reads as one.
    if (flags & kThumbFolder)
        DrawFolderShape(painter, area, 0);
    DrawShortcutOverlay(painter, x, y, shortcutIndex);
}

void CThumbnail::DrawInfoLines(QPainter& painter, const RECT& info, int item, int mode, unsigned flags) const
{
    // The line height is checked too because the tile branch divides by it.
    if (IsEmptyCell(info) || m_infoLineHeight <= 0)
        return;
    const COLORREF color = (flags & kThumbSelected)
                               ? GetSchemeColor((flags & kThumbListFocused) ? kCellSelectedTextFocused : kCellSelectedText)
                               : m_host->GetTextColor();
    painter.setPen(CellColor(color));
    painter.setFont(m_infoFont);
    int used = 0;
    if (mode == kTileMode) {
        // A tile takes only the lines that fit: 47 pixels at 15 a line give 3, and a field wanting
        // more gets what is left. The thumbnail branch has no such limit, as its cell was sized
        // from the host's line total.
        int available = (info.bottom - info.top) / m_infoLineHeight;
        for (int line = 0; available > 0 && line < m_host->GetTilesFieldCount(); ++line) {
            std::u16string text;
            m_host->GetTilesFieldText(item, line, text);
            const int lines = std::min(available, m_host->GetTilesFieldLines(line));
            const QRect rect(info.left, info.top + used * m_infoLineHeight, info.right - info.left,
                             lines * m_infoLineHeight);
            // The text is shortened to the combined width of its lines, so a two-line field 120
            // wide is elided at 240 and then wrapped. If wrapping at words needs yet another line,
            // drawText clips it to the rectangle.
            painter.drawText(rect, Qt::AlignLeft | Qt::TextWordWrap,
                             QFontMetrics(m_infoFont).elidedText(CellText(text), Qt::ElideRight, rect.width() * lines));
            available -= lines;
            used += lines;
        }
        return;
    }
    if (m_host->GetThumbsLineTotal() <= 0 || m_host->GetThumbsFieldCount() <= 0)
        return;
    for (int line = 0; line < m_host->GetThumbsFieldCount(); ++line) {
        std::u16string text;
        m_host->GetThumbsFieldText(item, line, text);
        const int lines = m_host->GetThumbsFieldLines(line);
        const QRect rect(info.left, info.top + used * m_infoLineHeight, info.right - info.left,
                         lines * m_infoLineHeight);
        painter.drawText(rect, Qt::AlignHCenter | Qt::TextWordWrap,
                         QFontMetrics(m_infoFont).elidedText(CellText(text), Qt::ElideRight, rect.width() * lines));
        used += lines;
    }
}

// Paints back to front: background, picture, info lines, overlays, outline or focus, label. Of
// cell only the left and top are used; the size follows from box and mode. The painter's state is
// restored at the end, so the helpers may leave pens, brushes and hints changed. Without a host
// nothing is drawn and the answer is FALSE.
BOOL CThumbnail::DrawItem(QPainter& painter, int mode, int item, SIZE box, const RECT& cell, unsigned flags,
                          int shortcutIndex, const std::u16string& label, std::optional<COLORREF> rowBackground)
{
    if (!m_host)
        return FALSE;
    const int dx = cell.left;
    const int dy = cell.top;
    // These must be set before the overlays are drawn, because GetOverlayRect reads the box and
    // mode from here.
    m_box = box;
    m_mode = mode;
    m_origin = POINT{dx, dy};
    const RECT cellRect = CellOffset(GetCellRect(box, mode), dx, dy);
    painter.save();
    const COLORREF background = CellBackground(flags, mode, rowBackground);
    painter.fillRect(CellQRect(cellRect), CellColor(background));

    // A folder fills the whole picture box, as it has no frame of its own, while a picture stays
    // inside the space kept for one.
    const RECT area = CellOffset((flags & kThumbFolder) ? GetPictureBoxRect(box, mode) : GetPictureRect(box, mode), dx, dy);
    DrawPicture(painter, area, GetFrameWidth(box), item, flags, shortcutIndex);
    DrawInfoLines(painter, CellOffset(GetInfoRect(box, mode), dx, dy), item, mode, flags);
    if (m_host->HasAnyOverlay()) {
        const RECT overlay = GetOverlayRect(m_origin);
        m_host->DrawOverlays(item, painter, overlay, flags & kThumbSelected);
    }
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so it is reduced to stay inside the cell.
    const QRect frame = CellQRect(cellRect).adjusted(0, 0, -1, -1);
    const auto drawFocusFrame = [&] {
        QPen dots(CellColor(GetSchemeColor(kFocusDotText)), 1, Qt::DotLine);
        painter.setPen(dots);
        painter.setBackground(CellColor(GetSchemeColor(kFocusDotBack)));
        // Opaque mode fills the gaps between the dots with the second colour, which keeps the
        // frame visible on any background. It is switched back, or text drawn later would get a
        // filled box behind it.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.drawRect(frame);
        painter.setBackgroundMode(Qt::TransparentMode);
    };
    if (m_grouped) {
        // The grouped list outlines selected and drop-target cells, then draws the focus over it.
        if (flags & (kThumbSelected | kThumbDropTarget)) {
            painter.setPen(CellColor(GetSchemeColor(kCellSelectedOutline)));
            painter.drawRect(frame);
        } else if (m_host->GetShowThumbOutline()) {
            painter.setPen(CellColor(m_host->GetOutlineColor(-1)));
            painter.drawRect(frame);
        }
        if (flags & kThumbFocused)
            drawFocusFrame();
    } else if (flags & kThumbFocused) {
        drawFocusFrame();
    } else if (m_host->GetShowThumbOutline()) {
        painter.setPen(CellColor(m_host->GetOutlineColor(item)));
        painter.drawRect(frame);
    }
    // The grouped list names its folders also when labels are off.
    if (m_host->AreLabelsShown() || (m_grouped && (flags & kThumbFolder))) {
        const RECT labelRect = CellOffset(GetLabelRect(box, mode), dx, dy);
        if (!IsEmptyCell(labelRect)) {
            // A shown thumbnail label lies below the cell, where the fill at the start did not
            // reach, so it gets the same background here.
            if (mode == kThumbnailMode)
                painter.fillRect(CellQRect(labelRect), CellColor(background));
            const COLORREF color =
                (flags & kThumbSelected)
                    ? GetSchemeColor((flags & kThumbListFocused) ? kCellSelectedTextFocused : kCellSelectedText)
                    : m_host->GetLabelTextColor();
            painter.setPen(CellColor(color));
            // The painter's font has to match the one passed to Draw, which is the one the cached
            // layouts are prepared with.
            painter.setFont(m_labelFont);
            m_labels.Draw(painter, CellQRect(labelRect), mode == kTileMode ? Qt::AlignLeft : Qt::AlignHCenter,
                          CellText(label), m_labelFont);
        }
    }
    painter.restore();
    return TRUE;
}

BOOL CThumbnail::DrawReportPicture(QPainter& painter, int item, SIZE box, const RECT& cell, unsigned flags,
                                   int shortcutIndex, COLORREF background)
{
    // The empty label is never drawn, since GetLabelRect has no place for one in this mode. Only
    // here does a row's background reach CellBackground.
    return DrawItem(painter, kPictureOnly, item, box, cell, flags, shortcutIndex, std::u16string(), background);
}

BOOL CThumbnail::DrawReportSubItem(QPainter& painter, const RECT& rect, unsigned flags, const std::u16string& text,
                                   int alignment, COLORREF background) const
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return TRUE;
    const bool selected = (flags & kThumbSelected) != 0;
    const bool listFocused = (flags & kThumbListFocused) != 0;
    const COLORREF textColor = selected ? GetSchemeColor(listFocused ? kCellSelectedTextFocused : kCellSelectedText)
                                        : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF back = selected ? BlendColorRef(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW),
                                                   listFocused ? 0.7 : 0.4)
                                   : background;
    // The painting is kept apart from its target: the same steps run at (0, 0) of an off-screen
    // image or at the cell's own position on the real painter.
    const auto drawCell = [&](QPainter& cellPainter, QPoint origin) {
        cellPainter.fillRect(QRect(origin, QSize(width, height)), CellColor(back));
        cellPainter.setFont(m_labelFont);
        cellPainter.setPen(CellColor(textColor));
        const Qt::Alignment horizontal = alignment == 1   ? Qt::AlignHCenter
                                         : alignment == 2 ? Qt::AlignRight
                                                          : Qt::AlignLeft;
        const QString shown = CellText(text);
        // 4 pixels clear of the left edge, and of the right edge too, so right-aligned numbers do
        // not touch the next column's grid line.
        const QRect area(4, 0, std::max(0, width - 8), height);
        const QFontMetrics metrics(m_labelFont);
        // Measures how high the text becomes when wrapped at this width; only the height is used.
        QRect needed = metrics.boundingRect(area, Qt::TextWordWrap | horizontal, shown);
        // Centred vertically by half the free height; a text taller than the cell starts at its top.
        const int top = std::max(0, (height - needed.height()) / 2);
        const QRect place(area.left(), top, area.width(), height - top);
        // Counts the lines that fit below top. In a cell 20 high with 16-pixel lines, a text that
        // wraps to two lines starts at 0 and only one line fits, so it is elided. In a cell 40
        // high it starts at 4, both lines fit and it is drawn wrapped.
        const int lines = std::max(1, place.height() / std::max(1, metrics.height()));
        cellPainter.drawText(place.translated(origin), Qt::TextWordWrap | horizontal,
                             lines > 1 ? shown : metrics.elidedText(shown, Qt::ElideRight, place.width()));
    };
    // Drawn off-screen and copied in one step, so a repainted row does not flicker. A cell larger
    // than any screen is drawn straight onto the target: its buffer would take gigabytes.
    constexpr qint64 kLargestBufferedCell = 8192LL * 8192;
    // The product is taken in 64 bits because two large ints could overflow. At the limit, the
    // 32-bit buffer takes 256 MiB.
    if (static_cast<qint64>(width) * height <= kLargestBufferedCell) {
        QImage cellImage(width, height, QImage::Format_RGB32);
        // The image is null when its memory cannot be had; the cell is then drawn directly, as for
        // an oversized one.
        if (!cellImage.isNull()) {
            {
                // The inner block ends this painter before the image is drawn, as an image should
                // not be read while a painter is still active on it.
                QPainter cellPainter(&cellImage);
                drawCell(cellPainter, QPoint(0, 0));
            }
            painter.drawImage(rect.left, rect.top, cellImage);
            return TRUE;
        }
    }
    painter.save();
    // Off-screen, the image's edges cut the text; here a clip has to do the same.
    painter.setClipRect(CellQRect(rect), Qt::IntersectClip);
    drawCell(painter, QPoint(rect.left, rect.top));
    painter.restore();
    return TRUE;
}

void CThumbnail::DrawFolderShape(QPainter& painter, const RECT& rect, unsigned flags)
{
    const int l = rect.left;
    const int t = rect.top;
    // From here on, coordinates name the last pixel inside the rectangle, so widths need one added
    // back. For a left of 0 and a right of 100, a is 99 and the tab ends at q = 24.
    const int a = rect.right - 1;
    const int b = rect.bottom - 1;
    const int q = l + (a - l) / 4;
    const bool alternative = (flags & kThumbAlternativeFolder) != 0;
    const QColor colorA = alternative ? QColor(255, 100, 76) : QColor(250, 208, 102);
    const QColor colorB = alternative ? QColor(255, 189, 173) : QColor(255, 251, 158);

    const QRect whole(l, t, a - l + 1, b - t + 1);
    // The back with its tab, filled across from A to B inside its outline.
    painter.save();
    const POINT back[] = {{l + 5, t}, {q, t}, {q + 3, t + 3}, {a - 3, t + 3}, {a, t + 6},
                          {a, b},     {l, b}, {l, t + 6},     {l + 5, t}};
    ClipToPolygon(painter, back);
    QLinearGradient across(l, 0, a, 0);
    across.setColorAt(0, colorA);
    across.setColorAt(1, colorB);
    painter.fillRect(whole, across);
    painter.restore();
    // The front flap, filled down from B to A.
    painter.save();
    const POINT flap[] = {{l, t + 8}, {l + 3, t + 6}, {a - 3, t + 6}, {a, t + 8}, {a, b}, {l, b}, {l, t + 8}};
    ClipToPolygon(painter, flap);
    QLinearGradient down(0, t + 6, 0, b);
    down.setColorAt(0, colorB);
    down.setColorAt(1, colorA);
    painter.fillRect(whole, down);
    painter.restore();

    // The pen and the empty brush stay set on return; DrawItem's restore undoes them.
    painter.setPen(QColor(197, 140, 0));
    painter.setBrush(Qt::NoBrush);
    const QPoint outline[] = {{l + 5, t}, {q, t}, {q + 3, t + 3}, {a - 3, t + 3}, {a, t + 6},
                              {a, b},     {l, b}, {l, t + 5},     {l + 5, t}};
    painter.drawPolyline(outline, 9);
    const QPoint edge[] = {{l, t + 9}, {l + 3, t + 6}, {a - 3, t + 6}, {a, t + 9}};
    painter.drawPolyline(edge, 4);
}

void CThumbnail::DrawFolderBack(QPainter& painter, const RECT& rect, unsigned flags)
{
    orquil::folderpicture::DrawFolderBack(painter, rect, (flags & kThumbAlternativeFolder) != 0);
}

void CThumbnail::DrawFolderFront(QPainter& painter, const RECT& rect, unsigned flags)
{
    orquil::folderpicture::DrawFolderFront(painter, rect, (flags & kThumbAlternativeFolder) != 0);
}

RECT CThumbnail::PerspectiveInnerRect(const RECT& rect)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    const auto part = [w](double share) { return static_cast<int>(share * w); };
    // All four insets are shares of the width, also the vertical ones, and are cut to whole
    // pixels. An area of 50 by 50 at the origin gives {4, 7, 38, 36}.
    if (w <= h)
        return RECT{rect.left + part(0.08), rect.top + part(0.15), rect.right - part(0.24), rect.bottom - part(0.29)};
    // Upright and lower, the picture stands in the folder: from its back's top to below its flap's edge.
    const RECT folder = orquil::folderpicture::FolderRect(rect);
    const LONG top = folder.top + orquil::folderpicture::FolderOffset(folder, rect).y;
    const LONG height = folder.bottom - folder.top;
    // Half of the width is left for the picture. Vertically it runs from 16 to 90 hundredths of
    // the folder's height; multiplying before dividing keeps the integer result from falling to 0.
    return RECT{rect.left + part(0.23), top + height * 16 / 100, rect.right - part(0.27), top + height * 90 / 100};
}

void CThumbnail::DrawPerspectiveFolder(QPainter& painter, const RECT& area, const QImage& image, unsigned flags,
                                       int shortcutIndex) const
{
    // The order makes the depth: the back first, then the picture, and the front flap last so that
    // it covers the picture's lower part.
    DrawFolderBack(painter, area, flags);
    const RECT inner = PerspectiveInnerRect(area);
    const int width = inner.right - inner.left;
    if (width > 0 && inner.bottom > inner.top) {
        if (m_host->GetHighQualityScaling()) {
            // Leaning is used only without high-quality scaling, and only for pictures wider than
            // 40 pixels; narrower ones leave the folder without a picture, though the arrow may
            // still be drawn.
            painter.drawImage(CellQRect(inner), image);
        } else if (width > 40) {
            // Leaning back by 5 degrees: the top edge turns about the upper-left corner.
            constexpr double kLean = 0.08726646111111111;
            const POINT upperLeft{inner.left, inner.top};
            // For a width of 100 the upper right corner moves to 99 across and 8 down. With the
            // lower left corner fixed, these three points define the parallelogram.
            const POINT upperRight{inner.left + static_cast<int>(std::cos(kLean) * width),
                                   inner.top + static_cast<int>(std::sin(kLean) * width)};
            const POINT lowerLeft{inner.left, inner.bottom};
            DrawImageOnParallelogram(painter, image, upperLeft, upperRight, lowerLeft, true);
        }
        DrawShortcutOverlay(painter, inner.left, inner.bottom - 16, shortcutIndex);
    }
    DrawFolderFront(painter, area, flags);
}

bool CAFLThumbnail::UsesPerspectiveFolder() const
{
    if (!m_options)
        return false;
    // Both switches must be on. Otherwise, or without options, DrawPicture uses the flat folder
    // shape.
    return ReadOptionGroup(
        m_options->GetThumbnailOptions(),
        [](const CThumbnailOptions& o) { return o.ShowThumbOnFolder != 0 && o.ShowThumbStyle != 0; }, false);
}

// Draws the shadow outside rect, along its right and bottom edges, starting depth pixels in from
// the far ends so that it looks offset. A depth of 0 or less draws nothing and answers false.
bool CDropShadow::Paint(QPainter& painter, const RECT& rect, int depth)
{
    if (depth <= 0)
        return false;
    // The corner image depends on the depth alone, so it is kept between calls and rebuilt only
    // when the depth changes.
    if (depth != m_depth || m_corner.isNull()) {
        // Each pixel's opacity falls with its distance from the corner nearest the object.
        m_corner = QImage(depth, depth, QImage::Format_ARGB32_Premultiplied);
        const double step = static_cast<double>(kEdgeAlpha) / depth;
        for (int y = 0; y < depth; ++y)
            for (int x = 0; x < depth; ++x) {
                // With depth 4 the step is 32: the pixel at (0, 0) gets 128, (1, 0) gets 96, (1,
                // 1) gets 82 and (3, 3) is held at 0. Along its edges this matches the bands' 128,
                // 96, 64, 32, so no seam shows. Black has zero colour channels at any opacity, so
                // the value is valid premultiplied as it stands.
                const int alpha = std::max(0, static_cast<int>(kEdgeAlpha - std::hypot(x, y) * step));
                m_corner.setPixel(x, y, qRgba(0, 0, 0, alpha));
            }
        m_depth = depth;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Bands of premultiplied black whose opacity steps from 128 at the edge toward 0, as a
    // gradient fill of 16-bit steps gives it: 128 - 128 * i / depth.
    const int across = rect.right - rect.left - depth;
    const int down = rect.bottom - rect.top - depth;
    // An object no wider than the depth has no room for a band, and only the corner pieces are
    // drawn there.
    if (across > 0) {
        QImage band(across, depth, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < depth; ++y) {
            const int alpha = kEdgeAlpha - kEdgeAlpha * y / depth;
            std::fill_n(reinterpret_cast<QRgb*>(band.scanLine(y)), across, qRgba(0, 0, 0, alpha));
        }
        painter.drawImage(rect.left + depth, rect.bottom, band);
    }
    if (down > 0) {
        QImage band(depth, down, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < depth; ++x)
                band.setPixel(x, y, qRgba(0, 0, 0, kEdgeAlpha - kEdgeAlpha * x / depth));
        painter.drawImage(rect.right, rect.top + depth, band);
    }
    // The corners where the bands begin and the outer corner.
    painter.drawImage(rect.left, rect.bottom, m_corner.mirrored(true, false));
    // The corner image is darkest at its top left pixel. Flipped top to bottom, that pixel lies at
    // the lower left, beside the object and against the start of the right band.
    painter.drawImage(rect.right, rect.top, m_corner.mirrored(false, true));
    painter.drawImage(rect.right, rect.bottom, m_corner);
    painter.restore();
    return true;
}
