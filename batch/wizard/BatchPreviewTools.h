#pragma once
// What the operations page draws over its preview for the crop, resize and text overlay pages:
// the part a crop takes away shaded, the picture before and after resizing side by side, and the
// text box, which can be dragged to a new place, with its box, shadows and text following it.

#include "edit/viewtools/CBoxLayer.h"
#include "platform/base/WinTypes.h"

#include <QColor>
#include <QImage>
#include <QString>

class CBatchTextOverlayText;
class TextLayerRenderer;
struct TextLayerDesc;

/// The preview with everything outside the crop rectangle (preview pixels, right and bottom
/// exclusive) shaded at the opacity (0 .. 255) and a one-pixel frame on the rectangle.
QImage DrawCropFrame(const QImage& preview, const RECT& crop, int shadeOpacity = 128, QColor frame = Qt::white,
                     QColor shade = Qt::black);

struct ResizePreviewParams {
    QImage image;
    SIZE inputSize{0, 0};
    SIZE outputFrameSize{0, 0};
    SIZE outputImageSize{0, 0};
    QColor barColour{Qt::white};
    QColor background{Qt::black};
};
/// A picture of the view's size: the image before resizing on the left and after on the right
/// (in its frame, with the bars), each with a caption above and its size below; null when a size
/// is not positive.
QImage DrawResizePreview(QSize view, const ResizePreviewParams& params, const QString& beforeCaption,
                         const QString& afterCaption);

/// A moved or resized text box (preview pixels) turned into the text part's location types and
/// offsets in the picture's pixels: a move keeps the box inside the picture and places an
/// automatic side from the nearer border; a resize measures each changed side from its nearer
/// border, in pixels or percent as it was.
void ApplyTextBoxDrag(CBatchTextOverlayText& text, const RECT& now, const RECT& before, SIZE preview, SIZE input);

/// The look of the text's background box as the box layer draws it: fill, frame, bevel and
/// artistic effect of the description, inside the margin the effects spread into.
BoxStyle BoxStyleOf(const TextLayerDesc& desc);
/// The text overlay over its input (preview pixels) as layers of a stack without a window: the
/// box's shadow, the box, the text's shadow and the text, each where the description places it.
/// The input itself when nothing can be drawn. The renderer keeps the text between calls.
QImage ComposeTextOverlay(const QImage& input, const TextLayerDesc& desc, TextLayerRenderer& renderer);

/// The text box on the preview: a press inside starts a drag, moves follow the pointer, the
/// release reports the box's place before and after. A resizable box is resized by a press on
/// its edges or corners instead.
class CBatchTextTool {
public:
    void SetBox(const RECT& box) { m_box = box; }
    const RECT& Box() const { return m_box; }
    bool Dragging() const { return m_dragging; }
    /// Whether the edges and corners resize the box; a ratio above 0 (height over width) is kept
    /// while resizing.
    void SetResizable(bool resizable, double aspect = 0.0)
    {
        m_resizable = resizable;
        m_aspect = aspect;
    }
    /// The grip under the point: 0 inside the box (a move) or outside it, else 1 to 8 for the
    /// top-left, top, top-right, left, right, bottom-left, bottom and bottom-right; the edges
    /// reach `reach` preview pixels around the frame.
    static int GripAt(const RECT& box, POINT point, int reach);
    /// The grip the drag holds: 0 for a move.
    int Grip() const { return m_grip; }
    /// Positions in preview pixels; true when the tool took the event. `reach` is how far
    /// around its frame a press takes an edge of a resizable box.
    bool Press(POINT point, int reach = 4);
    bool Move(POINT point);
    bool Release(POINT point, RECT& now, RECT& before);
    /// Whether the frame shows while the pointer is neither near the box nor dragging it (a text
    /// whose box is filled or bordered shows its place already).
    void SetIdleFrame(bool shown) { m_idleFrame = shown; }
    /// Follows the pointer: it hovers within `reach` preview pixels around the box (at least 5).
    /// True when that changed, so the frame is drawn again.
    bool Hover(POINT point, int reach = 5);
    /// The pointer left the view; true when it had been hovering.
    bool EndHover();
    bool Hovering() const { return m_hover; }
    /// The box's frame drawn onto the preview, with its grips when it is resizable: in the hover
    /// style while hovered or dragged, else in the idle style when that is shown.
    void Draw(QImage& preview) const;

private:
    RECT m_box{0, 0, 0, 0};
    RECT m_start{0, 0, 0, 0};
    POINT m_grab{0, 0};
    bool m_dragging = false;
    bool m_resizable = false;
    bool m_idleFrame = true;
    bool m_hover = false;
    double m_aspect = 0.0;
    int m_grip = 0;
};
