#pragma once
// The tool that paints selective-adjustment masks on the edit view: brush strokes (left button
// paints, right button erases), linear and radial gradients dragged out or moved by their
// handles, and the develop repair strokes. What a finished stroke does is its target's business:
// the develop page records it, Edit mode paints it into the open tool's mask. The helpers below
// turn a mouse path into the recorded stroke both of them paint from.

#include "edit/CEditViewTool.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <utility>
#include <vector>

class CAirbrushInstructions;
class CGradientInstructions;
class CEditDIBView;
class QPainter;

/// What a stroke of the mask tool is, in fractions of the picture its mask is painted on.
struct MaskStrokeShape {
    std::vector<std::pair<double, double>> points; ///< brush path; gradients: start, end
    double size = 0.0;                             ///< brush nib relative to width + height
    double softness = 0.0;                         ///< feather relative to the nib
    bool erase = false;
    /// Radial gradients: the horizontal and vertical radii as fractions of width and height.
    double radiusX = 0.0, radiusY = 0.0;
};

/// The dabs of a stroke: a quarter of the nib apart along the mouse's path, as the brush of Edit
/// mode lays them, however fast the mouse went.
std::vector<POINT> MaskBrushDabs(const std::vector<POINT>& path, int nib);
/// The nib in pixels of a picture of that size for a nib width in percent: a quarter of its
/// diagonal at 100.
int MaskNibPixels(int percent, SIZE view);
/// The brush stroke's recording: white paints, black erases; a lone click is stored twice.
CAirbrushInstructions MaskBrushRecord(const MaskStrokeShape& shape);
/// The gradient's four points from its drag: a linear one's start and end with the ends of the
/// line across its middle, a radial one's axis across the circle, then the one down it.
void PlaceMaskGradient(CGradientInstructions& record, const MaskStrokeShape& shape);
/// The drag that draws a recorded gradient (radial: the centre and the point right of it on the
/// circle, with both radii).
MaskStrokeShape MaskGradientDrag(const CGradientInstructions& record);
/// A fraction kept within what a recording holds.
float MaskFraction(double v);
/// The drag of a new gradient from one point to another (fractions of a picture of that size): a
/// radial one's circle is round on the picture.
MaskStrokeShape MaskGradientShape(bool radial, std::pair<double, double> from, std::pair<double, double> to,
                                  double width, double height);
/// A gradient's handle 0 (start; a radial gradient's centre, its circle going along) or 1 (end;
/// the circle's point) moved to a point (fractions of a picture of that size). The gradient keeps
/// its other handle, feather and inversion; false, and the record unchanged, when the move would
/// leave it no length.
bool MoveMaskGradientHandle(CGradientInstructions& record, int handle, std::pair<double, double> moved, double width,
                            double height);
/// Turns a gradient over: a linear one trades its ends, a radial one adjusts inside its circle
/// instead of around it (or back).
void InvertMaskGradient(CGradientInstructions& record);

/// What the mask tool reports to and asks of its owner. Points and sizes are in the pixels of the
/// picture the view shows.
class IMaskPaintTarget {
public:
    virtual ~IMaskPaintTarget() = default;
    /// A finished stroke or drag (brush path, or a gradient's start and end).
    virtual void OnToolStroke(int kind, const std::vector<POINT>& points, bool erase, SIZE view) = 0;
    /// The stroke so far while the button is down.
    virtual void OnToolLiveStroke(const std::vector<POINT>&, bool, SIZE) {}
    virtual void EndLiveStroke() {}
    /// The gradient being edited as its drag; false without one.
    virtual bool GetSelectedGradientDrag(SIZE view, POINT& from, POINT& to) const = 0;
    /// Handle 0 (start or centre) or 1 (end or the circle's point) of that gradient moved.
    virtual void MoveSelectedGradientHandle(int handle, POINT point, SIZE view) = 0;
    /// A repair stroke so far while the button is down (its kind and path).
    virtual void OnToolLiveRepairStroke(int, const std::vector<POINT>&, SIZE) {}
    /// The right button of a repair stroke picks its source.
    virtual void SetCloneSource(POINT, SIZE) {}
    /// A wheel turn over the picture while the brush is on.
    virtual void OnToolWheel(int delta) = 0;
    virtual COLORREF GetStrokeColour() const = 0;
    virtual int NibPixels(SIZE view) const = 0;
    virtual int RepairNibPixels(SIZE view) const { return NibPixels(view); }
    /// A mask to show over the picture in the stroke colour while the tool is on; null for none.
    virtual CDIBPtr GetOverlayMask() const { return CDIBPtr(); }
};

/// Paints brush strokes, drags gradients, and paints the repair strokes (kinds 11 heal and 10
/// clone: the right button sets the clone source) on the edit view; each finished stroke goes to
/// the target. The gradient being edited shows with its two handles; a drag from a handle moves
/// it, a drag elsewhere draws a new gradient.
class CMaskPaintTool : public CEditViewTool {
public:
    static constexpr int kCloneKind = 10;
    static constexpr int kHealKind = 11;
    /// How far from a gradient's handle (view pixels) a press takes the handle.
    static constexpr int kHandleReach = 15;

    CMaskPaintTool(IMaskPaintTarget& target, int kind) : m_store(target), m_kind(kind) {}
    int GetKind() const { return m_kind; }
    void SetView(CEditDIBView* view) override { m_view = view; }
    CEditDIBView* GetView() const { return m_view; }
    int OnLButtonDown(UINT flags, POINT point) override { return Begin(point, false, flags); }
    int OnRButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnRButtonUp(UINT flags, POINT point) override { return OnLButtonUp(flags, point); }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    int OnMouseLeave() override { return 0; }
    /// The wheel sizes the brush (with Shift its feather), as over its controls.
    int OnMouseWheel(UINT flags, short delta, POINT point) override;
    int CanResetWhenIdle() override { return 0; }
    void DrawOverlay(CDC* dc) override;
    bool IsDrawing() const { return m_drawing; }

private:
    int Begin(POINT client, bool erase, UINT flags);
    /// The handle of the selected gradient under a client point: 0, 1, or -1 for none.
    int HandleAt(POINT client, POINT& from, POINT& to) const;
    /// The view picture's point under a client point, kept inside the picture.
    POINT ToImage(POINT client) const;
    /// The target's overlay mask tinted over the picture.
    void DrawMaskOverlay(QPainter& painter, SIZE picture) const;

    IMaskPaintTarget& m_store;
    int m_kind;
    CEditDIBView* m_view = nullptr;
    bool m_drawing = false;
    bool m_erase = false;
    std::vector<POINT> m_points; ///< in the view picture's pixels
    int m_handle = -1;           ///< the gradient handle being dragged
    POINT m_grabbed{};           ///< where that handle was
};
