/*
 * Paints a slide from back to front: background colour, then the picture scaled and centred, then
 * the captions. PlacePicture and PlaceCaption compute boxes relative to an area at the origin, and
 * the drawing functions move them to the target rectangle. The header is drawn before the top text
 * because its box decides whether the top text must move down. No state is kept between calls.
 */
#include "output/slideshow/SlideDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orquil::slideshow {

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorFromRef(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QFont FontFromLog(const SlideLogFont& log)
{
    QFont font;
    // The name may fill all 32 units without a terminator, so the search is bounded by the array's
    // end.
    const std::u16string face(log.lfFaceName, std::find(log.lfFaceName, log.lfFaceName + 32, u'\0'));
    if (!face.empty())
        font.setFamily(QString::fromStdU16String(face));
    // Widened to 64 bits before the sign is turned, as the lowest 32-bit value has no positive
    // counterpart. Heights of -16 and 16 both give 16 pixels.
    const std::int64_t height = log.lfHeight < 0 ? -static_cast<std::int64_t>(log.lfHeight) : log.lfHeight;
    font.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(height == 0 ? 13 : height, 1, 1000)));
    // A weight of 0 or less keeps the weight the new QFont starts with.
    if (log.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(log.lfWeight, 1, 1000)));
    font.setItalic(log.lfItalic != 0);
    font.setUnderline(log.lfUnderline != 0);
    return font;
}

SlideLogFont LogFromFont(const QFont& font)
{
    SlideLogFont log;
    int pixels = font.pixelSize();
    // Qt reports -1 pixels for a font set in points. At 96 dots per inch, 12 points become 16
    // pixels.
    if (pixels <= 0)
        pixels = static_cast<int>(std::lround(std::max(font.pointSizeF(), 1.0) * 96.0 / 72.0));
    // By the LOGFONT convention a negative height means the character height, not the cell height.
    // FontFromLog drops the sign, so 16 pixels go out as -16 and come back as 16.
    log.lfHeight = -std::clamp(pixels, 1, 1000);
    log.lfWeight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    log.lfItalic = font.italic() ? 1 : 0;
    log.lfUnderline = font.underline() ? 1 : 0;
    log.lfStrikeOut = font.strikeOut() ? 1 : 0;
    log.lfCharSet = 1; // the default character set
    // At most 31 of the 32 units are written, which leaves the last one for the terminator.
    const std::u16string face = font.family().toStdU16String().substr(0, 31);
    std::copy(face.begin(), face.end(), log.lfFaceName);
    return log;
}

namespace {

// Takes the smaller of the two ratios so that both sides fit: 4000x3000 into 1920x1080 gives
// ratios 0.48 and 0.36, hence 1440x1080. It enlarges as well as shrinks. The size must not be
// empty, since its sides are divisors; PlacePicture checks that first.
QSize ScaleToFit(QSize size, QSize area)
{
    const double w = size.width();
    const double h = size.height();
    const double sh = area.height() > 0 ? area.height() / h : 1.0;
    const double sw = area.width() > 0 ? area.width() / w : 1.0;
    const double s = std::min(sh, sw);
    // A very thin picture keeps at least one pixel per side.
    return {std::max(1, static_cast<int>(std::lround(w * s))), std::max(1, static_cast<int>(std::lround(h * s)))};
}

Qt::Alignment AlignmentFlag(int align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

/// Draws the caption and answers its box (empty when it has no text).
QRect DrawCaption(QPainter& painter, const SlideCaption& caption, CaptionKind kind, const QRect& rect, bool barShown,
                  const QRect& header = {})
{
    // StackTopText takes this empty box to mean that there is no header to avoid.
    if (!caption.IsShown())
        return {};
    const QFont font = FontFromLog(caption.font);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int margin = kind == CaptionKind::Footer ? 5 : 10;
    const QString text = QString::fromStdU16String(caption.text);
    const int flags = Qt::TextWordWrap | AlignmentFlag(caption.align);
    // The height of 100000 lets the text wrap by width alone. The margin is taken off both sides,
    // so a 640 pixel wide area wraps a header at 620 and a footer at 630.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, std::max(1, rect.width() - 2 * margin), 100000), flags, text);
    QRect box = PlaceCaption(kind, measured.size(), rect.size(), caption.align, barShown);
    box.translate(rect.topLeft());
    // Both boxes are in the painter's coordinates by now; comparing them before the translation
    // would be wrong for a rectangle away from the origin.
    if (kind == CaptionKind::TopText && !header.isEmpty())
        box = StackTopText(header, box);
    // The filled box has to come before the text, or it would cover it.
    if (caption.useBackground) {
        painter.setPen(QPen(ColorFromRef(caption.fontColor), 1));
        painter.setBrush(ColorFromRef(caption.backgroundColor));
        painter.drawRect(box.adjusted(-2, -2, 2, 1));
    }
    painter.setPen(ColorFromRef(caption.fontColor));
    painter.drawText(box, flags | Qt::TextDontClip, text);
    return box;
}

} // namespace

QRect StackTopText(const QRect& header, const QRect& topText)
{
    if (header.isEmpty() || !header.intersects(topText))
        return topText;
    QRect moved = topText;
    // QRect::bottom() is the last row inside the box, hence the extra 1. A header with top 8 and
    // height 20 ends at row 27, so the top text starts at 36.
    moved.moveTop(header.bottom() + 1 + 8);
    return moved;
}

QRect PlacePicture(QSize picture, QSize area, bool stretch)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    QSize size = picture;
    // Without stretch a small picture keeps its size: 800x600 in 1920x1080 lands at 560, 240.
    if (stretch)
        size = ScaleToFit(size, area);
    if (size.width() > area.width() || size.height() > area.height())
        size = ScaleToFit(size, area);
    return {(area.width() - size.width()) / 2, (area.height() - size.height()) / 2, size.width(), size.height()};
}

QRect PlaceCaption(CaptionKind kind, QSize textSize, QSize area, int align, bool barShown)
{
    const int tw = textSize.width();
    const int th = textSize.height();
    const int w = area.width();
    int left = 8;
    int right = 8 + tw;
    if (align == 1) {
        // Halving drops a pixel of an odd width; the extra pixel on either side makes up for it. A
        // 100 pixel text in a 640 wide area spans 269 to 371.
        left = w / 2 - tw / 2 - 1;
        right = w / 2 + tw / 2 + 1;
    } else if (align == 2) {
        left = w - tw - 8;
        right = w - 8;
    }
    int top = 0;
    if (kind != CaptionKind::Footer) {
        top = barShown ? kPlayBarHeight + 8 : 8;
    } else {
        top = area.height() - 8 - th;
    }
    // QRect's corner points are inclusive, while right and top + th lie just past the box.
    return QRect(QPoint(left, top), QPoint(right - 1, top + th - 1));
}

void DrawSlideInto(QPainter& painter, const CSlideShowItem& item, const QRect& rect, bool stretch, bool barShown,
                   int effect, bool withCaptions)
{
    // Filled before the early returns, so a slide whose picture is missing still covers what was
    // there.
    painter.fillRect(rect, ColorFromRef(item.GetBkColor()));
    if (!item.IsPicture())
        return;
    const QImage picture = item.LoadPicture(rect.size(), stretch, effect);
    if (picture.isNull())
        return;
    const QRect box = PlacePicture(picture.size(), rect.size(), stretch).translated(rect.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, picture);
    if (withCaptions)
        DrawSlideCaptions(painter, item, rect, barShown);
}

void DrawSlideCaptions(QPainter& painter, const CSlideShowItem& item, const QRect& rect, bool barShown)
{
    const QRect header = DrawCaption(painter, item.GetHeader(), CaptionKind::Header, rect, barShown);
    DrawCaption(painter, item.GetTopText(), CaptionKind::TopText, rect, barShown, header);
    DrawCaption(painter, item.GetFooter(), CaptionKind::Footer, rect, barShown);
}

QImage DrawSlide(const CSlideShowItem& item, QSize area, bool stretch, bool barShown, int effect, bool withCaptions)
{
    // A painter cannot draw on a null image, so an empty area still gets a 1x1 canvas.
    QImage canvas(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&canvas);
    DrawSlideInto(painter, item, canvas.rect(), stretch, barShown, effect, withCaptions);
    return canvas;
}

QImage DrawSlideFillingHeight(const CSlideShowItem& item, QSize area, int effect)
{
    QImage canvas(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(ColorFromRef(item.GetBkColor()));
    if (!item.IsPicture())
        return canvas;
    // Fitted into a box far wider than the screen, the picture takes the screen's height.
    const QImage picture = item.LoadPicture(QSize(canvas.height() * 64, canvas.height()), true, effect);
    if (picture.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The offset turns negative for a wide picture: 2400 pixels on a 1920 canvas start at -240,
    // which cuts 240 off either side.
    painter.drawImage(QRect((canvas.width() - picture.width()) / 2, (canvas.height() - picture.height()) / 2,
                            picture.width(), picture.height()),
                      picture);
    return canvas;
}

} // namespace orquil::slideshow
