/*
 * Paints printed pages, contact sheet files and their previews with QPainter, and decodes the
 * pictures they show. RenderPage chooses the page kind by the context's format; positions and
 * sizes come ready in the PrintItems and the layout, so the painting code works in layers, later
 * ones covering earlier ones. Pictures come from the context's callbacks, and on contact sheets
 * PageDecodeAhead runs decodeAhead on worker threads a bounded distance ahead of the drawing.
 * DecodeItem does the work for one item: it holds the image's lock, decodes no larger than useful,
 * resamples, converts colours, cuts and turns, and returns a picture that no longer needs the
 * decoded page.
 */
#include "output/print/PageRendering.h"

#include "output/print/CPrintImage.h"

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "imaging/OneThreadScope.h"
#include "platform/base/WinMath.h"
#include "platform/gdi/CDC.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace orquil::print {

namespace {

// Centre wins when both the centre and right flags are set; text without either goes left.
// Vertically it starts at the top.
Qt::Alignment Alignment(UINT flags)
{
    Qt::Alignment align = Qt::AlignTop;
    if (flags & kTextCenter)
        align |= Qt::AlignHCenter;
    else if (flags & kTextRight)
        align |= Qt::AlignRight;
    else
        align |= Qt::AlignLeft;
    return align;
}

// A RECT's right and bottom lie just outside it, while a QRect built from two points includes its
// second one. Without the - 1 each rectangle would be a pixel too wide and too high: left 0 and
// right 100 must give 0 to 99.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

void DrawHeaderFooter(QPainter& painter, const RenderContext& c, const CommonPrintSettings& s, const QRect& area,
                      int pageNumber)
{
    // Sheet files (format 3) have pixels on the screen's scale, so their fonts are sized by the
    // screen's resolution; other formats use the printer's.
    const int res = c.format == 3 ? c.metrics.screenY : c.metrics.resY;
    // Without a layout both heights are 0, which also keeps the code below from reading the
    // layout's flags through a null pointer.
    const int headerHeight = c.layout ? c.layout->headerHeight : 0;
    const int footerHeight = c.layout ? c.layout->footerHeight : 0;
    if (s.fUseHeader && !s.strHdrText.empty() && headerHeight > 0) {
        painter.setFont(MakeDeviceFont(s.fntHeader, res));
        painter.setPen(FromColorRef(s.clrHeader));
        DrawFlaggedText(painter, QRect(area.left(), area.top(), area.width(), headerHeight),
                        ExpandPageTokens(s.strHdrText, pageNumber, c.pageCount, c.pageNumberToken, c.pageCountToken),
                        c.layout->headerFlags);
    }
    if (s.fUseFooter && !s.strFtrText.empty() && footerHeight > 0) {
        painter.setFont(MakeDeviceFont(s.fntFooter, res));
        painter.setPen(FromColorRef(s.clrFooter));
        // QRect::bottom() is the last row inside the area, so the + 1 makes the footer end exactly
        // on it. For an area of rows 0 to 999 and a footer 50 high, the top is 950.
        DrawFlaggedText(painter, QRect(area.left(), area.bottom() + 1 - footerHeight, area.width(), footerHeight),
                        ExpandPageTokens(s.strFtrText, pageNumber, c.pageCount, c.pageNumberToken, c.pageCountToken),
                        c.layout->footerFlags);
    }
}

/// The printable rectangle of a page before header and footer, in page coordinates.
QRect PrintableRect(const RenderContext& c, const CommonPrintSettings& s)
{
    const PageMetrics& m = c.metrics;
    int left = 0, top = 0, pw = 0, ph = 0;
    // Margins of a sheet file are already pixels. For the other formats they are inches and are
    // multiplied by the resolution: 0.5 at 600 dots per inch gives 300. Margins wider than the
    // page give an empty rectangle, never a negative size.
    if (c.format == 3) {
        left = static_cast<int>(s.marginLeft);
        top = static_cast<int>(s.marginTop);
        pw = m.width - static_cast<int>(s.marginLeft + s.marginRight);
        ph = m.height - static_cast<int>(s.marginTop + s.marginBottom);
    } else {
        const float rx = static_cast<float>(m.resX), ry = static_cast<float>(m.resY);
        left = static_cast<int>(rx * s.marginLeft);
        top = static_cast<int>(ry * s.marginTop);
        pw = m.width - static_cast<int>((s.marginLeft + s.marginRight) * rx);
        ph = m.height - static_cast<int>((s.marginTop + s.marginBottom) * ry);
    }
    return QRect(left, top, std::max(0, pw), std::max(0, ph));
}

/// A picture tiled over a rectangle at the size the screen shows it.
void DrawTiles(QPainter& painter, const RenderContext& c, const QImage& picture, const QRect& area)
{
    // Scales from screen to printer pixels: 100 pixels at 96 per inch become 625 at 600 per inch.
    // The max keeps an unknown screen resolution of 0 from being a divisor.
    int tw = MulDiv(picture.width(), c.metrics.resX, std::max(1, c.metrics.screenX));
    int th = MulDiv(picture.height(), c.metrics.resY, std::max(1, c.metrics.screenY));
    if (tw > 0 && th > 0) {
        // Compares the picture's aspect with the tile's. When the tile came out too wide q is
        // below 1 and the width shrinks, otherwise the height does, so the tile keeps the
        // picture's proportions in device pixels.
        const float q = (static_cast<float>(picture.width()) / static_cast<float>(picture.height())) /
                        (static_cast<float>(tw) / static_cast<float>(th));
        if (q < 1.0f)
            tw = static_cast<int>(static_cast<float>(tw) * q + 0.5f);
        else
            th = static_cast<int>(static_cast<float>(th) / q + 0.5f);
    }
    // Extreme shapes round a side to nothing: a tile is at least one pixel.
    tw = std::max(1, tw);
    // Tile sides are also the loop steps below, and a step of 0 would never reach the end of the
    // area.
    th = std::max(1, th);
    painter.save();
    // The last tile of a row or column can reach past the area; the clip cuts it off there.
    painter.setClipRect(area);
    for (int y = area.top(); y < area.top() + area.height(); y += th)
        for (int x = area.left(); x < area.left() + area.width(); x += tw)
            painter.drawImage(QRect(x, y, tw, th), picture);
    painter.restore();
}

QColor Shade(COLORREF colour, int delta)
{
    // The limits 235 and 20 fit the deltas of 20 and -20 that callers pass: 100 becomes 120 or 80,
    // while 240 goes to 255 and 10 to 0 instead of leaving the range.
    auto channel = [delta](int v) {
        if (delta > 0)
            return v >= 235 ? 255 : v + delta;
        return v <= 20 ? 0 : v + delta;
    };
    return QColor(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

/// The dotted grey outline of the printable area that the preview shows.
void DrawPrintableOutline(QPainter& painter, const QRect& area)
{
    QPen pen(QColor(0x7F, 0x7F, 0x7F), 1, Qt::DotLine);
    // A cosmetic pen stays one pixel wide however the preview's painter is scaled.
    pen.setCosmetic(true);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.restore();
}

/// The preview's stand-in for the edge fade: an outline of the fade's width in a darker colour.
void DrawEdgeFadeOutline(QPainter& painter, const QRect& picture, COLORREF colour)
{
    // The same width rule as in ApplyEdgeFade, so preview and print agree on it. The pen is
    // centred on the rectangle's edge and the picture is painted afterwards, covering the inner
    // half.
    const int n = std::max(2, static_cast<int>(std::floor(std::min(picture.width() - 1, picture.height() - 1) * 0.08)));
    const QColor dark(static_cast<int>(GetRValue(colour) * 0.6), static_cast<int>(GetGValue(colour) * 0.6),
                      static_cast<int>(GetBValue(colour) * 0.6));
    painter.save();
    painter.setPen(QPen(dark, n));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(picture);
    painter.restore();
}

/// A page's pictures decoded on worker threads in item order, a few ahead of the drawing so that
/// only a handful of decoded pictures are held at once.
class PageDecodeAhead {
public:
    PageDecodeAhead(const RenderContext& c, PrintPage& page) : m_decode(c.decodeAhead)
    {
        // Must pick the same items in the same order as RenderContactSheet and DrawItemPicture:
        // stop at the first item without an image and leave out those without a size. Take matches
        // strictly in order, so a slot that is never asked for would hold up the ones after it,
        // and the drawing thread would decode those itself.
        for (PrintItem& item : page.items) {
            if (!item.image)
                break;
            if (item.width > 0 && item.height > 0)
                m_slots.push_back(Slot{&item, QSize(item.width, item.height), {}, false});
        }
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const int threads = std::min({cores, 8, static_cast<int>(m_slots.size())});
        // Twice as many slots as workers may be claimed beyond the last one taken. With 4 workers
        // that is 8, which limits how many decoded pictures wait in memory when drawing is slow.
        m_window = static_cast<std::size_t>(threads) * 2;
        // The threads start last, when the slots and the window are final. The slot vector doesn't
        // grow after this, so references to its elements stay valid without the lock.
        for (int i = 0; i < threads; ++i) {
            try {
                m_threads.emplace_back(&PageDecodeAhead::Run, this);
            } catch (const std::system_error&) {
                break; // the drawing thread decodes what no worker took
            }
        }
    }
    ~PageDecodeAhead()
    {
        {
            std::lock_guard lock(m_lock);
            // Set under the lock so that a worker can't test the condition just before and then
            // sleep through the notification. A worker in the middle of a decode finishes it
            // before the join returns.
            m_stopping = true;
        }
        m_room.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    PageDecodeAhead(const PageDecodeAhead&) = delete;
    PageDecodeAhead& operator=(const PageDecodeAhead&) = delete;

    /// The item's picture once decoded; false when the item is not the next one of the page.
    bool Take(const PrintItem& item, ItemPicture& out)
    {
        std::unique_lock lock(m_lock);
        // Items are matched by address, so the page's item list must not change while this object
        // lives. A mismatch returns false and takes nothing; the caller then decodes the item
        // itself.
        if (m_taken >= m_slots.size() || m_slots[m_taken].item != &item)
            return false;
        Slot& slot = m_slots[m_taken];
        if (m_next == m_taken) {
            // No worker has it yet: this thread decodes it rather than wait.
            ++m_next;
            lock.unlock();
            slot.result = DecodeSafely(slot);
            lock.lock();
            slot.done = true;
        }
        // Returns at once when the slot was decoded just above; otherwise a worker has claimed it
        // and signals when it is done.
        m_ready.wait(lock, [&slot] { return slot.done; });
        out = std::move(slot.result);
        // Emptying the slot and advancing m_taken lets the window move on by one, which is what
        // waiting workers are told of.
        slot.result = ItemPicture();
        ++m_taken;
        m_room.notify_all();
        return true;
    }

private:
    struct Slot {
        PrintItem* item = nullptr;
        QSize target;
        ItemPicture result;
        bool done = false;
    };

    ItemPicture DecodeSafely(Slot& slot)
    {
        // An exception that left a worker's thread function would end the program. It is reported
        // as a failed decode of this one item instead, on the drawing thread as well.
        try {
            return m_decode(*slot.item, slot.target);
        } catch (const std::exception&) {
            ItemPicture none;
            none.failure = ItemDecodeFailure::Decode;
            return none;
        }
    }

    void Run()
    {
        // The pictures share the processors among themselves.
        const OneThreadScope oneThread;
        std::unique_lock lock(m_lock);
        for (;;) {
            // Three reasons to wake: the page is being given up, no slot is left, or the window
            // has room. The first two end the worker.
            m_room.wait(lock, [this] { return m_stopping || m_next >= m_slots.size() || m_next < m_taken + m_window; });
            if (m_stopping || m_next >= m_slots.size())
                return;
            Slot& slot = m_slots[m_next++];
            // Decoding runs without the lock, so several decoder calls can be under way at once,
            // and the callback has to cope with that. The result is stored under the lock again,
            // together with done.
            lock.unlock();
            ItemPicture result = DecodeSafely(slot);
            lock.lock();
            slot.result = std::move(result);
            slot.done = true;
            m_ready.notify_all();
        }
    }

    // Refers to the callback inside the RenderContext, which therefore has to outlive this object.
    const ItemPictureDecoder& m_decode;
    std::vector<Slot> m_slots;
    std::size_t m_next = 0, m_taken = 0, m_window = 1;
    bool m_stopping = false;
    std::mutex m_lock;
    std::condition_variable m_room, m_ready;
    std::vector<std::thread> m_threads;
};

/// The item's picture from the decoders of the context, telling the user in the item's turn.
QImage DecodeItemPicture(const RenderContext& c, PrintItem& item, QSize target, PageDecodeAhead* ahead)
{
    // decodeAhead takes precedence when both callbacks are set. Then itemStarted and itemDecoded
    // are called on the drawing thread, in drawing order, even if a worker finished the picture
    // long before.
    if (!c.decodeAhead)
        return c.decode(item, target);
    if (c.itemStarted)
        c.itemStarted(item);
    ItemPicture decoded;
    // Without workers, or for an item Take doesn't expect, the picture is decoded here and now.
    if (!ahead || !ahead->Take(item, decoded))
        decoded = c.decodeAhead(item, target);
    if (c.itemDecoded)
        c.itemDecoded(item, decoded.failure);
    return std::move(decoded.picture);
}

/// Draws an item's picture into its place; false when there was none to draw.
bool DrawItemPicture(QPainter& painter, const RenderContext& c, PrintItem& item, const QRect& target, bool effects,
                     PageDecodeAhead* ahead = nullptr)
{
    if ((!c.decode && !c.decodeAhead) || target.width() <= 0 || target.height() <= 0)
        return false;
    // The preview's pictures come at preview size: the pixel effects would run at the printer's.
    if (effects && c.preview && c.sheet && c.sheet->fUseColorEdgeFrame)
        DrawEdgeFadeOutline(painter, target, c.sheet->clrEdgeFade);
    QImage picture = DecodeItemPicture(c, item, target.size(), ahead);
    if (picture.isNull())
        return false;
    if (effects && !c.preview && c.sheet && (c.sheet->fUseBevelEdges || c.sheet->fUseColorEdgeFrame)) {
        // Scaled to the final size first, because the effects measure their bands in pixels of the
        // picture they get. Bevel comes before fade, so the fade's colour covers the bevel at the
        // very edge.
        QImage cell = picture.convertToFormat(QImage::Format_RGB32).scaled(target.size(), Qt::IgnoreAspectRatio,
                                                                              Qt::SmoothTransformation);
        if (c.sheet->fUseBevelEdges)
            ApplyBevelEdges(cell);
        if (c.sheet->fUseColorEdgeFrame)
            ApplyEdgeFade(cell, c.sheet->clrEdgeFade);
        painter.drawImage(target.topLeft(), cell);
        return true;
    }
    painter.drawImage(target, picture);
    return true;
}

void RenderContactSheet(QPainter& painter, const RenderContext& c, PrintPage* page, int pageNumber)
{
    const ContactSheetSettings& s = *c.sheet;
    painter.save();
    painter.translate(c.offset);
    const QRect pageRect(0, 0, c.metrics.width, c.metrics.height);
    // A background picture is used when the solid colour is off and a picture was loaded; a
    // picture that is missing falls back to the colour.
    if (!s.fUseBkgndSolidColor && !c.backgroundPicture.isNull())
        DrawTiles(painter, c, c.backgroundPicture, pageRect);
    else
        painter.fillRect(pageRect, FromColorRef(s.clrBKGND));
    const QRect printable = c.layout ? ToQRect(c.layout->printable) : PrintableRect(c, s);
    DrawHeaderFooter(painter, c, s, printable, pageNumber);
    const bool pictureFrame = s.fUseFrame && !s.fUseFrameSolidColor && !c.framePicture.isNull();
    const int res = c.format == 3 ? c.metrics.screenY : c.metrics.resY;
    if (page) {
        // Lives just for this block, so leaving it joins the workers before the painter's state is
        // restored.
        std::optional<PageDecodeAhead> ahead;
        if (c.decodeAhead)
            ahead.emplace(c, *page);
        for (PrintItem& item : page->items) {
            // The first item without an image ends the page; PageDecodeAhead stops at the same
            // place.
            if (!item.image)
                break;
            const QRect cell(item.cellX, item.cellY, s.siThumbFrame.cx, s.siThumbFrame.cy);
            if (s.fUseFrame) {
                if (pictureFrame) {
                    DrawTiles(painter, c, c.framePicture, cell);
                } else {
                    painter.fillRect(cell, FromColorRef(s.clrFrame));
                    if (s.xFrameThickness > 0 && s.yFrameThickness > 0) {
                        // Light lines on the top and left and dark ones on the bottom and right
                        // make the frame look raised. They are drawn just for a solid frame with
                        // some thickness on both axes.
                        painter.setPen(Shade(s.clrFrame, 20));
                        painter.drawLine(cell.topLeft(), cell.topRight());
                        painter.drawLine(cell.topLeft(), cell.bottomLeft());
                        painter.setPen(Shade(s.clrFrame, -20));
                        painter.drawLine(cell.bottomRight(), cell.topRight());
                        painter.drawLine(cell.bottomRight(), cell.bottomLeft());
                    }
                }
            }
            const QRect box = ToQRect(item.box);
            // From here on the order counts: the matte fills the box, the picture goes over it,
            // then come the shadow beside the picture and the caption.
            if (s.fUseColorMatte)
                painter.fillRect(box, FromColorRef(s.clrColorMatte));
            if (s.fUseFrame && (s.fUseFrameSolidColor || s.fUseColorMatte) && !s.fUseDropShadow &&
                s.xFrameThickness != 0 && s.yFrameThickness != 0) {
                painter.setPen(Qt::black);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box.adjusted(-10, -10, 10, 10));
            }
            const QRect picture(item.x, item.y, item.width, item.height);
            DrawItemPicture(painter, c, item, picture, true, ahead ? &*ahead : nullptr);
            if (s.fUseDropShadow)
                DrawDropShadow(painter, picture, s.clrDropShadow, c.preview);
            if (s.fUseCaption && !item.caption.empty()) {
                painter.setFont(MakeDeviceFont(s.fntCaption, res));
                painter.setPen(FromColorRef(s.clrCaption));
                DrawFlaggedText(painter, ToQRect(item.captionRect), item.caption, item.captionFlags);
            }
        }
    }
    // Drawn last so that nothing covers it, and one pixel outside the printable area so that it
    // hides none of it.
    if (c.preview)
        DrawPrintableOutline(painter, printable.adjusted(-1, -1, 1, 1));
    painter.restore();
}

void RenderFullPage(QPainter& painter, const RenderContext& c, PrintPage* page, int pageNumber)
{
    const FullPageSettings& s = *c.full;
    painter.save();
    painter.translate(c.offset);
    const QRect area = c.layout ? ToQRect(c.layout->printable) : PrintableRect(c, s);
    DrawHeaderFooter(painter, c, s, area, pageNumber);
    if (page && !page->items.empty()) {
        PrintItem& item = page->items.front();
        const QRect place(item.x, item.y, item.width, item.height);
        // The preview shows in red what spills out of the printable area, under the picture.
        if (c.preview && !area.contains(place))
            painter.fillRect(place, Qt::red);
        painter.save();
        // Cuts the picture at the printable area. The inner save and restore keep the clip off the
        // caption that follows, whose rectangle can lie elsewhere.
        painter.setClipRect(area);
        const bool drawn = DrawItemPicture(painter, c, item, place, false);
        if (c.preview && !drawn)
            painter.fillRect(place, QColor(128, 128, 128));
        painter.restore();
        if (!item.caption.empty()) {
            painter.setFont(MakeDeviceFont(s.fntCaption, c.metrics.resY));
            painter.setPen(FromColorRef(s.clrCaption));
            DrawFlaggedText(painter, ToQRect(item.captionRect), item.caption, item.captionFlags);
        }
    }
    if (c.preview)
        DrawPrintableOutline(painter, area);
    painter.restore();
}

void RenderLayoutPage(QPainter& painter, const RenderContext& c, PrintPage* page)
{
    if (!page)
        return;
    painter.save();
    // Layout cells are placed on the physical page; the target's origin is its printable corner.
    painter.translate(c.offset);
    for (PrintItem& item : page->items) {
        // Empty cells are skipped and later ones still drawn, whereas a contact sheet ends at its
        // first empty item.
        if (!item.image)
            continue;
        DrawItemPicture(painter, c, item, QRect(item.x, item.y, item.width, item.height), false);
        if (!item.caption.empty()) {
            QFont font = MakeDeviceFont(PrintLogFont{}, c.metrics.resY);
            // Replaces the size from MakeDeviceFont by 8 points: at 600 dots per inch that is 8 ×
            // 600 / 72, rounded to 67 pixels.
            font.setPixelSize(std::max(1, MulDiv(8, c.metrics.resY, 72)));
            painter.setFont(font);
            painter.setPen(Qt::black);
            DrawFittedText(painter, ToQRect(item.captionRect), item.caption, 30);
        }
    }
    painter.restore();
}

} // namespace

QColor FromColorRef(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

QFont MakeDeviceFont(const PrintLogFont& font, int resolutionY)
{
    // One unit longer than the 32 copied and filled with zeros, so a face name that uses its whole
    // field still has an end.
    char16_t face[33] = {};
    std::copy_n(font.lfFaceName, 32, face);
    QFont qfont(QString::fromUtf16(face));
    // The height is read as points whatever its sign, with 12 for 0. 12 points at 600 dots per
    // inch give 100 pixels, and the result is at least 1 because Qt refuses a pixel size of 0.
    const int points = std::abs(font.lfHeight) > 0 ? std::abs(font.lfHeight) : 12;
    qfont.setPixelSize(std::max(1, MulDiv(points, resolutionY, 72)));
    qfont.setBold(font.lfWeight >= 700);
    qfont.setItalic(font.lfItalic != 0);
    qfont.setUnderline(font.lfUnderline != 0);
    qfont.setStrikeOut(font.lfStrikeOut != 0);
    return qfont;
}

std::u16string ExpandPageTokens(const std::u16string& templ, int pageNumber, int pageCount,
                                const std::u16string& numberToken, const std::u16string& countToken)
{
    auto replaceAll = [](std::u16string text, const std::u16string& token, int value) {
        if (token.empty())
            return text;
        const std::string digits = std::to_string(value);
        const std::u16string number(digits.begin(), digits.end());
        // The search goes on behind the inserted number. Otherwise a token that occurs in its own
        // replacement, such as "1" replaced by 11, would be found again without end.
        for (std::size_t at = text.find(token); at != std::u16string::npos; at = text.find(token, at + number.size()))
            text.replace(at, token.size(), number);
        return text;
    };
    // The page number goes in first, and the count's token is then looked for in the result,
    // inserted digits included. An empty token leaves the text as it is.
    return replaceAll(replaceAll(templ, numberToken, pageNumber), countToken, pageCount);
}

void DrawFlaggedText(QPainter& painter, const QRect& rect, const std::u16string& text, UINT flags)
{
    int qtFlags = static_cast<int>(Alignment(flags));
    if (flags & kTextWordBreak)
        qtFlags |= Qt::TextWordWrap;
    if (flags & kTextSingleLine)
        qtFlags |= Qt::TextSingleLine;
    painter.drawText(rect, qtFlags, QString::fromStdU16String(text));
}

std::vector<FittedLine> FitTextLines(const QFontMetrics& metrics, const QRect& rect, const std::u16string& text,
                                     int margin)
{
    std::vector<FittedLine> lines;
    const int limit = rect.width() - margin;
    const int height = metrics.height();
    if (height <= 0)
        return lines;
    // Each round takes at least one character off the rest, so the loop ends even when the limit
    // is zero or negative because the margin is wider than the rectangle.
    std::u16string rest = text;
    int top = rect.top();
    while (!rest.empty()) {
        // The shortest prefix that reaches the limit; the whole text when none does.
        std::size_t cut = rest.size();
        for (std::size_t k = 1; k < rest.size(); ++k) {
            if (QChar::isLowSurrogate(rest[k]))
                continue; // never split a character
            if (metrics.horizontalAdvance(QString::fromStdU16String(rest.substr(0, k))) >= limit) {
                // The prefix that reaches the limit is kept whole, so a line can be as wide as the
                // limit or a little wider; the margin leaves room for that. Lines break between
                // characters, not words.
                cut = k;
                break;
            }
        }
        lines.push_back({rest.substr(0, cut), QRect(rect.left(), top, rect.width(), height)});
        rest.erase(0, cut);
        top += height;
        if (top + height - 1 > rect.bottom())
            break;
    }
    return lines;
}

void DrawFittedText(QPainter& painter, const QRect& rect, const std::u16string& text, int margin)
{
    for (const FittedLine& line : FitTextLines(QFontMetrics(painter.font()), rect, text, margin))
        painter.drawText(line.rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdU16String(line.text));
}

void RenderPage(QPainter& painter, const RenderContext& context, PrintPage* page, int pageNumber)
{
    // Formats 1, 2 and 3 draw nothing without their settings, so the page functions can use the
    // pointers unchecked. Unknown formats draw nothing either.
    switch (context.format) {
    case 1:
        if (context.full)
            RenderFullPage(painter, context, page, pageNumber);
        break;
    case 2:
    case 3:
        if (context.sheet)
            RenderContactSheet(painter, context, page, pageNumber);
        break;
    case 4: RenderLayoutPage(painter, context, page); break;
    default: break;
    }
}

void ApplyBevelEdges(QImage& image)
{
    // The code below reads pixels as 32-bit QRgb values, so other formats are converted first, and
    // the caller's image changes format with it.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int L = 0, T = 0, R = image.width() - 1, B = image.height() - 1;
    if (R < 1 || B < 1)
        return;
    // The band is 2 percent of the shorter side, at least 2 pixels: a 500 by 400 picture gives 399
    // × 0.02 = 7.98, so 7.
    const int band = std::max(2, static_cast<int>(std::floor(std::min(R - L, B - T) * 0.02)));
    auto scale = [&image](int x, int y, double factor) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            return;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb p = line[x];
        // Brightening can pass 255, where it is held: 220 × 1.25 would be 275.
        auto ch = [factor](int v) { return std::min(255, static_cast<int>(v * factor)); };
        line[x] = qRgb(ch(qRed(p)), ch(qGreen(p)), ch(qBlue(p)));
    };
    for (int k = 0; k < band; ++k) {
        // Ring k of the band is one pixel inside ring k - 1. Corner pixels belong to two edges and
        // get both factors multiplied: 1.25 × 1.25 = 1.5625 at top left, 1.25 × 0.75 = 0.9375
        // where light meets dark, and 0.75 × 0.75 = 0.5625 at bottom right.
        for (int x = L + k; x <= R - k; ++x)
            scale(x, T + k, x == L + k ? 1.5625 : x == R - k ? 0.9375 : 1.25);
    }
    // The sides start below the top row of their ring and end above its bottom row, whose pixels
    // the horizontal loops handle.
    for (int k = 0; k < band; ++k)
        for (int y = T + k + 1; y < B - k; ++y)
            scale(L + k, y, 1.25);
    for (int k = 0; k < band; ++k)
        for (int x = L + k; x <= R - k; ++x)
            scale(x, B - k, x == L + k ? 0.9375 : x == R - k ? 0.5625 : 0.75);
    for (int k = 0; k < band; ++k)
        for (int y = T + k + 1; y < B - k; ++y)
            scale(R - k, y, 0.75);
}

void ApplyEdgeFade(QImage& image, COLORREF colour)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int L = 0, T = 0, R = image.width() - 1, B = image.height() - 1;
    if (R < 1 || B < 1)
        return;
    // The fade is 8 percent of the shorter side wide, at least 2 pixels: a side of 100 gives 99 ×
    // 0.08 = 7.92, so 7 rings.
    const int n = std::max(2, static_cast<int>(std::floor(std::min(R - L, B - T) * 0.08)));
    const double f = 1.0 / n;
    const int cr = GetRValue(colour), cg = GetGValue(colour), cb = GetBValue(colour);
    auto blend = [&](int x, int y, double weight) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            return;
        weight = std::clamp(weight, 0.0, 1.0);
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb p = line[x];
        // The weight is the picture's share: 1 keeps the pixel and 0 gives the pure fade colour.
        // With 0.25, a value of 200 over a colour of 0 becomes 50.
        auto ch = [weight](int v, int c) { return static_cast<int>(v * weight + c * (1.0 - weight)) & 0xFF; };
        line[x] = qRgb(ch(qRed(p), cr), ch(qGreen(p), cg), ch(qBlue(p), cb));
    };
    for (int k = 0; k < n; ++k) {
        // Grows from 1/n on the outermost ring to 1 on the innermost, so the fade runs into the
        // untouched picture without a step. With 4 rings the weights are 0.25, 0.5, 0.75 and 1.
        const double pk = (k + 1) * f;
        // Corner pixels get up to 0.02 less than the rest of their ring, so they show slightly
        // more of the colour. The max keeps the start at 0 for fades wider than 50 rings.
        const double mk = std::max(0.0, f - 0.02) + k * f;
        for (int x = L + k; x <= R - k; ++x) {
            const double w = x == L + k || x == R - k ? mk : pk;
            blend(x, T + k, w);
            blend(x, B - k, w);
        }
        for (int y = T + k + 1; y < B - k; ++y) {
            blend(L + k, y, pk);
            blend(R - k, y, pk);
        }
    }
}

void DrawDropShadow(QPainter& painter, const QRect& picture, COLORREF colour, bool preview)
{
    const int L = picture.left(), T = picture.top(), R = picture.right(), B = picture.bottom();
    int e = static_cast<int>(std::floor(std::min(R - L, B - T) * 0.05));
    // e is the width of the soft part, 5 percent of the shorter side held between 6 and 100. The
    // solid part s is a seventh of it, and the shadow starts e below the top and e right of the
    // left edge. At e = 6, s is 0 and the two solid bars are empty.
    e = std::clamp(e, 6, 100);
    const int s = e / 7, half = e / 2;
    const QColor shadow = FromColorRef(colour);
    painter.fillRect(QRect(QPoint(R + 1, T + e), QPoint(R + s, B)), shadow);
    painter.fillRect(QRect(QPoint(L + e, B + 1), QPoint(R, B + s)), shadow);
    // The preview makes do with two flat bars in a darker shade and returns before the strips and
    // single pixels below.
    if (preview) {
        const QColor soft(static_cast<int>(shadow.red() * 0.6), static_cast<int>(shadow.green() * 0.6),
                          static_cast<int>(shadow.blue() * 0.6));
        painter.fillRect(QRect(QPoint(R + 1, T + half), QPoint(R + e + s, B + e + s)), soft);
        painter.fillRect(QRect(QPoint(L + half, B + 1), QPoint(R, B + e + s)), soft);
        return;
    }
    // new = pixel × a + shadow × (1 − a): the shadow painted with the opacity 1 − a.
    const double step = (100 / e) * 0.01;
    auto paint = [&painter, &shadow](const QRect& r, double a) {
        a = std::clamp(a, 0.0, 1.0);
        // Nothing of the shadow is left at this share, so the fill is skipped.
        if (a >= 1.0)
            return;
        QColor c = shadow;
        c.setAlphaF(static_cast<float>(1.0 - a));
        painter.fillRect(r, c);
    };
    // Single-pixel columns to the right of the solid part; the next loop does the same with rows
    // below it.
    for (int x = R + s + 1; x <= R + e + s - 1; ++x)
        paint(QRect(QPoint(x, T + e), QPoint(x, B)), step * (x - R - s));
    for (int y = B + s + 1; y <= B + e + s - 1; ++y)
        paint(QRect(QPoint(L + e, y), QPoint(R, y)), step * (y - B - s));
    auto nearest = [](double v) { return std::floor(v + 0.5); };
    // Rounds off the upper end of the right side. The share follows the distance from the point
    // where the solid part begins, rounded to whole pixels so that it takes the same steps as the
    // straight strips.
    for (int y = T + half; y <= T + e - 1; ++y)
        for (int x = R + 1; x <= R + e + s - 1; ++x)
            paint(QRect(x, y, 1, 1), std::min(1.0, nearest(std::hypot(R + s - x, T + e - y)) * step));
    for (int y = B + 1; y <= B + e + s - 1; ++y)
        for (int x = R + 1; x <= R + e + s - 1; ++x) {
            // Continues the two solid bars into the bottom right corner; outside this small square
            // the corner fades with its distance from the square's outer corner.
            if (x < R + s && y < B + s)
                paint(QRect(x, y, 1, 1), 0.0);
            else
                paint(QRect(x, y, 1, 1), std::min(1.0, nearest(std::hypot(R + s - x, B + s - y)) * step));
        }
    for (int y = B + 1; y <= B + e + s - 1; ++y)
        for (int x = L + half; x <= L + e - 1; ++x)
            paint(QRect(x, y, 1, 1), std::min(1.0, nearest(std::hypot(L + e - x, B + s - y)) * step));
}

std::u16string ItemProgressText(const std::u16string& text, const std::u16string& path, int page)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string title = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // Pages count from 0 inside and from 1 on display, and a negative page shows as the first.
    // "in/a.tif" with page 2 gives "a.tif [3]" behind the text.
    const std::string number = std::to_string(std::max(0, page) + 1);
    return text + u" " + title + u" [" + std::u16string(number.begin(), number.end()) + u"]";
}

// Decodes the part of a page that an item prints, ready to be drawn at the target size. The steps
// build on each other: decode, resample the whole page, convert colours, cut out the source
// rectangle, turn, then crop. Each failure gives a null picture and, if asked for, its reason.
// With inMemory the image's decoded pages are used and left in place; otherwise they are released
// before returning.
QImage DecodeItem(PrintItem& item, QSize target, const RECT& sourceRect, double gamma, bool inMemory,
                  const DecodeResolution& resolution, const PrintColorConversion* colour, ItemDecodeFailure* failure)
{
    auto fail = [failure](ItemDecodeFailure why) {
        if (failure)
            *failure = why;
        return QImage();
    };
    if (failure)
        *failure = ItemDecodeFailure::None;
    // Keeps the size on the device, because target is reduced to the chosen resolution below while
    // the resampling further down still aims at the drawn size.
    const QSize drawn = target;
    // Pictures are decoded for the chosen resolution, not the device's, and resampled to the
    // drawn size with the chosen filter.
    const bool knownDevice = resolution.deviceX > 0 && resolution.deviceY > 0;
    const bool ownResolution = !resolution.enlargeOnly && resolution.netDPI > 0 && knownDevice;
    const int listed[] = {75, 150, 200, 300, 600};
    const bool enlarge = resolution.enlargeOnly && knownDevice &&
                         std::find(std::begin(listed), std::end(listed), resolution.netDPI) != std::end(listed);
    // A place of 2400 pixels on a 600 dpi device needs just 1200 when 300 dpi are chosen.
    if (ownResolution)
        target = QSize(std::max(1, MulDiv(target.width(), resolution.netDPI, resolution.deviceX)),
                       std::max(1, MulDiv(target.height(), resolution.netDPI, resolution.deviceY)));
    CPrintImage* image = item.image;
    if (!image)
        return fail(ItemDecodeFailure::Decode);
    // Held until the function returns, on the failure paths as well. The current page, the decoded
    // pages and their bitmap belong to the image, and another thread could change them between the
    // steps.
    PrintImageLock lock(*image);
    // A refusal counts just for pages after the first; for page 0 the size check below decides.
    if (image->SetCurrentPage(item.page) != 0 && item.page != 0)
        return fail(ItemDecodeFailure::Decode);
    const int nativeW = image->GetNativeWidth(item.page), nativeH = image->GetNativeHeight(item.page);
    if (nativeW <= 0 || nativeH <= 0)
        return fail(ItemDecodeFailure::NoBitmap);
    QRect source(0, 0, nativeW, nativeH);
    // An empty source rectangle stands for the whole page. Otherwise it is held within the page,
    // and the - 1 turns its outer right and bottom into the last pixels inside.
    if (sourceRect.right > sourceRect.left && sourceRect.bottom > sourceRect.top)
        source = QRect(QPoint(std::max<LONG>(0, sourceRect.left), std::max<LONG>(0, sourceRect.top)),
                       QPoint(std::min<LONG>(sourceRect.right, nativeW) - 1,
                              std::min<LONG>(sourceRect.bottom, nativeH) - 1));
    // A picture in memory that is already decoded is used as it is; decoding again would cost time
    // and replace what its owner holds.
    if (!inMemory || !image->IsPageDecoded(item.page)) {
        ImageDecodeRequest request;
        QSize box = item.rotated ? target.transposed() : target;
        // Cropped items need the whole picture at the size their visible part is drawn at.
        if (item.cropX > 0.0001)
            box.setWidth(static_cast<int>(box.width() / (1 - 2 * item.cropX) + 0.5));
        if (item.cropY > 0.0001)
            box.setHeight(static_cast<int>(box.height() / (1 - 2 * item.cropY) + 0.5));
        // Tells how many times larger the source is than needed, by the axis with less to spare so
        // that neither falls short. A 6000 by 4000 page for a box of 1200 by 800 gives 5 and asks
        // for 1201 by 801. Up to 2 the request's size is left at its default.
        const double v = std::min(static_cast<double>(source.width()) / std::max(1, box.width()),
                                  static_cast<double>(source.height()) / std::max(1, box.height()));
        if (v > 2) {
            request.width = static_cast<int>(nativeW / v + 1);
            request.height = static_cast<int>(nativeH / v + 1);
        }
        request.gamma = gamma;
        if (!image->Decode(request)) {
            if (!inMemory)
                image->ReleasePages(false);
            return fail(ItemDecodeFailure::Decode);
        }
    }
    CDIBPtr dib = image->GetPageDIB(item.page);
    if ((ownResolution || enlarge) && resolution.filter >= 0 && resolution.filter <= 6 && dib.IsValid()) {
        // The whole bitmap is resampled to the size at which its printed part, once cut and
        // turned, comes out at the drawn size.
        double w = drawn.width(), h = drawn.height();
        // A crop of 0.1 cuts a tenth from both sides and leaves 0.8 of the width, so 400 drawn
        // pixels need 500 before the cut. The crop is given for the turned picture, which is why
        // the swap for rotation comes after it.
        if (item.cropX > 0.0001)
            w /= 1 - 2 * item.cropX;
        if (item.cropY > 0.0001)
            h /= 1 - 2 * item.cropY;
        if (item.rotated)
            std::swap(w, h);
        // The resampling covers the whole page, not just the source rectangle: if that is half as
        // wide as the page, the bitmap has to be twice as wide.
        w *= static_cast<double>(nativeW) / std::max(1, source.width());
        h *= static_cast<double>(nativeH) / std::max(1, source.height());
        SIZE size{std::max(1, static_cast<int>(w + 0.5)), std::max(1, static_cast<int>(h + 0.5))};
        bool resample = ownResolution;
        // Enlarging applies just when the bitmap is more than a pixel narrower than its place. A
        // place of 300 pixels at 150 dpi with 300 chosen becomes 600; when the chosen resolution
        // isn't finer than the device's, resample stays false and the bitmap is kept.
        if (enlarge && dib.IsValid()->GetWidth() < size.cx - 1) {
            // A layout picture smaller than its place gets the pixels of the finer resolution.
            const SIZE finer{MulDiv(size.cx, resolution.netDPI, resolution.deviceX),
                             MulDiv(size.cy, resolution.netDPI, resolution.deviceY)};
            resample = finer.cx > size.cx + 1 && finer.cy > 0;
            size = finer;
        }
        CDIBPtr resampled;
        // If the resampling fails, the decoded bitmap is used as it is, and drawing scales it.
        if (resample && ResampleDIBWithFilter(dib, resampled, size, resolution.filter, nullptr, nullptr) == 0 &&
            resampled.IsValid())
            dib = resampled;
    }
    const CDIB* bits = dib.IsValid();
    QImage picture;
    bool converted = false;
    // Both read the bitmap into a picture of its own, which outlives the decoded pages; the
    // conversion does it in the same pass.
    if (bits && bits->GetBits()) {
        // The one-pass conversion may decline with a null picture. The bitmap is then copied
        // without it, and Apply converts the copy further down.
        if (colour)
            picture = colour->ApplyToBitmap(bits->GetBitmapInfo(), bits->GetBits(), item.imageIndex);
        converted = !picture.isNull();
        if (!converted)
            picture = DibToQImage(bits->GetBitmapInfo(), bits->GetBits());
    }
    // Gives up this reference to the bitmap before the image is told to release its pages. The
    // release also comes before the null check, so a failure leaves no decoded pages behind.
    dib = CDIBPtr();
    if (!inMemory)
        image->ReleasePages(false);
    if (picture.isNull())
        return fail(ItemDecodeFailure::NoBitmap);
    if (colour && !converted)
        picture = colour->Apply(picture, item.imageIndex);
    // The part of the page to print, in decoded pixels.
    const double sx = static_cast<double>(picture.width()) / nativeW, sy = static_cast<double>(picture.height()) / nativeH;
    QRect part(static_cast<int>(source.left() * sx), static_cast<int>(source.top() * sy),
               std::max(1, static_cast<int>(source.width() * sx)), std::max(1, static_cast<int>(source.height() * sy)));
    if (part != picture.rect())
        picture = picture.copy(part);
    // Turns clockwise, as y points down in Qt. This comes before the crop, whose fractions refer
    // to the turned picture.
    if (item.rotated && !picture.isNull())
        picture = picture.transformed(QTransform().rotate(90));
    if ((item.cropX > 0.0001 || item.cropY > 0.0001) && !picture.isNull()) {
        // The same amount goes from opposite sides: 1000 pixels with a crop of 0.1 start at 100
        // and keep 800.
        const int ox = static_cast<int>(picture.width() * item.cropX), oy = static_cast<int>(picture.height() * item.cropY);
        picture = picture.copy(ox, oy, std::max(1, picture.width() - 2 * ox), std::max(1, picture.height() - 2 * oy));
    }
    // Copies fail only without memory.
    if (picture.isNull())
        return fail(ItemDecodeFailure::Crop);
    return picture;
}

} // namespace orquil::print
