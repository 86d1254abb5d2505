#pragma once
// The crop frame of the develop geometry: a rectangle in unit coordinates of the picture (0 to 1,
// y downward), with the crop frame's handles and cursors, bounded by the outline of the area that
// stays valid after the geometry corrections and by an optional width/height ratio. A drag starts
// past the system drag distance and each step works from the rectangle at the press. The frame is
// an overlay that fades in and out over a tenth of a second. Codes: 17 the crop changed (data the
// four doubles), 18 a new picture size, 19 the wheel (notches, ten each with Shift or Ctrl),
// 20 a double click on the frame (data the client point).

#include "core/CValueAnimator.h"
#include "edit/CEditViewTool.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <functional>
#include <vector>

class CEditDIBView;

class CGeometryCropTool : public CEditViewTool {
public:
    static constexpr int kCropChanged = 17;
    static constexpr int kImageSized = 18;
    static constexpr int kWheel = 19;
    static constexpr int kDoubleClicked = 20;
    static constexpr int kCropCursor = 27193;

    struct Crop {
        double left = 0, top = 0, right = 1, bottom = 1;
        friend bool operator==(const Crop&, const Crop&) = default;
    };
    static_assert(sizeof(Crop) == 4 * sizeof(double));

    CGeometryCropTool();
    ~CGeometryCropTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, short delta, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void DrawOverlay(CDC* dc) override;

    void SetValidArea(const POINT* points, int count, const POINT* preferredCentre, SIZE pictureSize, double scale);
    void SetImageSize(SIZE size);
    void SetCropRect(const Crop& crop, BOOL redraw);
    void ClearCrop();
    void RestoreCrop();
    void AutoFit(BOOL redraw);
    void SetAspectRatio(double ratio, BOOL autoFit, BOOL redraw);
    void SetCropSize(double out[2], const double size[2], int option);
    void SetGridVisible(int visible);
    int GetGridVisible() const { return m_gridVisible; }
    /// The overlay fades out while on: the picture shows as the crop leaves it.
    void ShowResult(int on, BOOL redraw);
    int IsResultShown() const { return m_showResult; }

    const Crop& GetCrop() const { return m_crop; }
    bool IsShown() const { return m_shown != 0; }
    bool IsDragging() const { return m_dragging != 0; }
    int GetGrabbed() const { return m_grabbed; }
    double GetOverlayOpacity() const { return m_overlayOpacity; }
    CValueAnimator& Animator() { return m_animator; }
    /// The crop's client rectangle (empty without a picture size).
    RECT CropClientRect() const;
    int HitTest(POINT client) const;
    BOOL IsInValidArea(POINT client) const;

    /// MK_SHIFT and MK_CONTROL of the keyboard now, and the system's drag distance; tests put their
    /// own in.
    std::function<UINT()> keyState;
    std::function<SIZE()> dragDistance;

private:
    RECT ToPixels(const Crop& c) const;
    RECT ToOutline(const Crop& c) const;
    Crop FromOutline(const RECT& r) const;
    double OutlineW() const;
    double OutlineH() const;
    double UnitX(POINT client) const;
    double UnitY(POINT client) const;
    POINT ToOutlinePoint(POINT client) const;
    bool HasOutline() const { return m_outline.size() >= 3; }
    UINT Keys() const;
    void UpdateCursor(POINT client);
    void DragTo(POINT point);
    BOOL Constrain(Crop& c, const POINT* centre = nullptr);
    void KeepRatioAtRight(Crop& c) const;
    void InvalidateAll();
    static void OnAnimate(void* self, double value);

    QPointer<CEditDIBView> m_view;
    double m_ratio = 0;
    std::vector<POINT> m_outline;
    POINT m_preferredCentre{0, 0};
    int m_shade = -30;
    int m_showResult = 0;
    int m_gridVisible = 1;
    int m_gridSpacing = 50;
    int m_width = 0;
    int m_height = 0;
    int m_dragging = 0;
    POINT m_pressPoint{0, 0};
    int m_grabbed = 0;
    int m_pressed = 0;
    int m_shown = 0;
    Crop m_crop;
    Crop m_pressCrop{0, 0, 0, 0};
    Crop m_savedCrop{0, 0, 0, 0};
    SIZE m_imageSize{0, 0};
    double m_scale = 1;
    CValueAnimator m_animator;
    double m_overlayOpacity = 1;
    bool m_captured = false;
};
