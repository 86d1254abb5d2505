/*
 * Computes the geometry of the two-up, four-up and collage scenes and keeps track of which slide
 * sits in which cell. The rectangle functions hold no state and work from picture and screen size
 * alone, while CMultiPictureScene carries the cell bookkeeping from one Add to the next. Its cells
 * count from 0, but the two-up and four-up functions expect cells from 1.
 */
#include "output/slideshow/SceneLayouts.h"

#include <algorithm>
#include <cmath>

namespace orquil::slideshow {

QRectF FourUpCellRect(int cell, QSizeF picture, QSizeF screen)
{
    if (cell < 1 || cell > 4 || picture.isEmpty())
        return {};
    const double w = screen.width();
    const double h = screen.height();
    const double d = w * 0.008;
    // Each half gives up one outer margin d and half the gap. On a width of 1920, d is 15.36 and a
    // cell is 936.96 wide: the left one ends at 952.32, the right one starts at 967.68, again d
    // apart.
    const double e = 1.5 * d;
    const double s = std::min((w / 2 - e) / picture.width(), (h / 2 - e) / picture.height());
    const double pw = picture.width() * s;
    const double ph = picture.height() * s;
    const bool right = cell == 2 || cell == 4;
    const bool bottom = cell == 3 || cell == 4;
    const double x = (right ? w / 2 + d / 2 : d) + ((w / 2 - e) - pw) / 2;
    const double y = (bottom ? h / 2 + d / 2 : d) + ((h / 2 - e) - ph) / 2;
    return {x, y, pw, ph};
}

QRectF TwoUpCellRect(int cell, QSizeF picture, QSizeF screen)
{
    if (cell < 1 || cell > 2 || picture.isEmpty())
        return {};
    const double w = screen.width();
    const double h = screen.height();
    const double d = w * 0.008;
    const double e = 1.5 * d;
    const double s = std::min((w / 2 - e) / picture.width(), (h - 2 * d) / picture.height());
    const double pw = picture.width() * s;
    const double ph = picture.height() * s;
    if (cell == 1)
        return {d + ((w / 2 - e) - pw) / 2, std::floor(std::abs(h / 2 - ph / 2)), pw, ph};
    return {w / 2 + d / 2 + ((w / 2 - e) - pw) / 2, h / 2 - ph / 2, pw, ph};
}

QRectF FourUpCaptionArea(int cell, QSizeF screen)
{
    // Truncated so the areas meet on a whole pixel; a width of 1367 splits at 683 and the right
    // side takes the odd pixel.
    const double hw = std::trunc(screen.width() / 2);
    const double hh = std::trunc(screen.height() / 2);
    const bool right = cell == 2 || cell == 4;
    const bool bottom = cell == 3 || cell == 4;
    return QRectF(QPointF(right ? hw : 0, bottom ? hh : 0),
                  QPointF(right ? screen.width() : hw, bottom ? screen.height() : hh));
}

CollageSlotPlace PlaceCollageSlot(int slot, QSizeF picture, QSizeF screen, const CollageSlotLayout& layout)
{
    CollageSlotPlace place;
    if (picture.isEmpty() || slot < 0 || slot > 3)
        return place;
    const double w = screen.width();
    const double h = screen.height();
    const double s = layout.endScale * std::min(w / picture.width(), h / picture.height());
    // Slots run row by row from the top left: slot 1 on 1920 x 1080 is centred at (1440, 270).
    place.centre = QPointF((slot % 2 == 0 ? 1 : 3) * w / 4, (slot < 2 ? 1 : 3) * h / 4);
    place.photo = QSizeF(picture.width() * s, picture.height() * s);
    const double b = w * 0.015;
    place.frame = QSizeF(place.photo.width() + b, place.photo.height() + b);
    place.rotation = layout.endRotation;
    return place;
}

std::array<CollageSlotLayout, 4> RandomCollageLayouts(const std::function<double()>& random)
{
    std::array<CollageSlotLayout, 4> layouts{};
    auto next = [&] {
        // Without a generator each draw is 0.5, which gives no rotation, an end scale of 0.625 and
        // a start scale of 0.75.
        const double r = random ? random() : 0.5;
        return static_cast<float>(std::clamp(r, 0.0, 1.0));
    };
    for (CollageSlotLayout& layout : layouts) {
        layout.endRotation = 0.6f * next() - 0.3f;
        layout.startRotation = layout.endRotation + 0.6f * next() - 0.3f;
        layout.endScale = 0.5f + 0.25f * next();
        layout.startScale = layout.endScale + 0.25f * next();
    }
    return layouts;
}

CollageSlotLayout CollageLayoutAt(const CollageSlotLayout& layout, double t)
{
    const float share = static_cast<float>(std::clamp(t, 0.0, 1.0));
    CollageSlotLayout now = layout;
    // The current values go into the end fields because PlaceCollageSlot reads only those.
    now.endRotation = layout.startRotation + (layout.endRotation - layout.startRotation) * share;
    now.endScale = layout.startScale + (layout.endScale - layout.startScale) * share;
    return now;
}

void CMultiPictureScene::Reset(int mode)
{
    m_mode = mode;
    m_slides = {-1, -1, -1, -1};
    m_count = 0;
    m_next = 0;
    m_last = -1;
}

int CMultiPictureScene::NextCell() const
{
    if (m_mode == 4)
        return m_count >= 4 ? 0 : m_count;
    return m_next;
}

int CMultiPictureScene::Add(int slide)
{
    if (m_mode < 2 || m_mode > 4)
        return -1;
    // A full collage is emptied before the new slide is stored, so slots 1 to 3 read -1 until they
    // are filled again.
    if (NextStartsNewCollage()) {
        m_slides = {-1, -1, -1, -1};
        m_count = 0;
    }
    const int cell = NextCell();
    m_slides[static_cast<std::size_t>(cell)] = slide;
    m_count = std::min(m_count + 1, CellCount());
    m_next = (cell + 1) % CellCount();
    m_last = slide;
    return cell;
}

QColor CollageFrameColor(COLORREF background)
{
    // The mask ignores the top byte, which is not part of the colour.
    return (background & 0xFFFFFF) == 0xFFFFFF ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace orquil::slideshow
