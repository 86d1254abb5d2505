#pragma once
// Where the multi-picture scenes put their pictures: the two-up and four-up cells and the collage
// slots with their frames.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <functional>

namespace orquil::slideshow {

/// Cell k (1 to 4) of the four-up display for a picture of the size: centred in its quarter with
/// an outer margin and a gap of W * 0.008.
QRectF FourUpCellRect(int cell, QSizeF picture, QSizeF screen);
/// Cell k (1 or 2) of the two-up display.
QRectF TwoUpCellRect(int cell, QSizeF picture, QSizeF screen);
/// The caption area of a four-up cell.
QRectF FourUpCaptionArea(int cell, QSizeF screen);

/// The end values of one collage slot's layout.
struct CollageSlotLayout {
    float startRotation = 0;
    float endRotation = 0;
    float startScale = 1;
    float endScale = 1;
};
/// A slot's photo (centre, size, rotation) and its frame, b = W * 0.015 larger, turned alike.
struct CollageSlotPlace {
    QPointF centre;
    QSizeF photo;
    QSizeF frame;
    float rotation = 0;
};
CollageSlotPlace PlaceCollageSlot(int slot, QSizeF picture, QSizeF screen, const CollageSlotLayout& layout);
/// The four slots' layouts of a new collage; random() gives values in [0, 1): end rotation in
/// [-0.3, 0.3), start rotation that plus [-0.3, 0.3), end scale in [0.5, 0.75), start scale that
/// plus [0, 0.25).
std::array<CollageSlotLayout, 4> RandomCollageLayouts(const std::function<double()>& random);
/// The layout of a picture flying into its slot, a share t (0 to 1) of the way from the start
/// values to the end values; its end values are where it is now.
CollageSlotLayout CollageLayoutAt(const CollageSlotLayout& layout, double t);

/// Which slide each cell of a multi-picture scene shows: two cells taken in turn (scene mode 2),
/// four cells taken in turn once the grid is full (mode 3), or the collage's four slots filled one
/// by one, a fifth picture beginning a new collage (mode 4).
class CMultiPictureScene {
public:
    void Reset(int mode);
    int Mode() const { return m_mode; }
    int CellCount() const { return m_mode == 2 ? 2 : 4; }
    /// The slide arrives in the cell NextCell names; returns that cell.
    int Add(int slide);
    /// The cell the next slide takes (0 based).
    int NextCell() const;
    /// True when the next slide begins a new collage: the slots shown now go.
    bool NextStartsNewCollage() const { return m_mode == 4 && m_count >= 4; }
    int Count() const { return m_count; }
    /// The slide in a cell, -1 when the cell is empty.
    int SlideAt(int cell) const { return cell >= 0 && cell < 4 ? m_slides[static_cast<std::size_t>(cell)] : -1; }
    int LastSlide() const { return m_last; }
    /// A slide shown outside the cells (a video) counts as the last one that arrived.
    void MarkShown(int slide) { m_last = slide; }

private:
    int m_mode = 0;
    std::array<int, 4> m_slides{-1, -1, -1, -1};
    int m_count = 0;
    int m_next = 0;
    int m_last = -1;
};

/// Black frames on a pure white background, white ones on any other.
QColor CollageFrameColor(COLORREF background);

} // namespace orquil::slideshow
