#pragma once
// The black-and-white mix of the Tune tab: eight brightness bands by hue and a tint, with the
// targeted adjustment that changes the bands of the hue under the pointer by dragging up or down
// on the picture.

#include "develop/page/CDevelopGroup.h"
#include "edit/CSubject.h"

class CDragTool;
class CEditViewTool;
class QToolButton;

/// The two bands a hue (in turns, below 0 for grey) falls between and their weights.
struct BlackAndWhiteBands {
    int primary = -1;
    int secondary = -1;
    double primaryWeight = 0.0;
    double secondaryWeight = 0.0;
};
BlackAndWhiteBands BandsOfHue(double hue);

class CDevelopBlackAndWhiteGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kFirstBandSlider = 3660;
    static constexpr int kTintAmountSlider = 27641;
    static constexpr int kTintHueSlider = 27642;
    /// The view tool's kind: the drag reports.
    static constexpr int kDragToolKind = 9;

    explicit CDevelopBlackAndWhiteGroup(QWidget* parent = nullptr);
    ~CDevelopBlackAndWhiteGroup() override;
    void CreateGroup(QWidget* parent) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;

    /// On: the drag tool on the view reports to the group; off: no tool.
    CEditViewTool* ActivateTool(bool on);
    /// The drag tool's report (code 10, a drag event).
    void OnNotify(int code, void* data) override;
    /// The band whose slider is drawn highlighted (the one under the pointer), or -1.
    int GetHighlightedBand() const { return m_highlighted; }
    QToolButton* GetTargetButton() const { return m_target; }

protected:
    void OnSliderChanged(int id) override;

private:
    /// The tint sliders' tracks follow the tint: its hues at its strength, its hue grey to full.
    void UpdateTintTracks();
    /// The hue of the picture's pixel at fractions (x, y), in turns; -1 for grey or off the picture.
    double HueAt(double x, double y) const;
    void Highlight(int band);

    QToolButton* m_target = nullptr;
    BlackAndWhiteBands m_drag;
    int m_startPrimary = 0;
    int m_startSecondary = 0;
    int m_highlighted = -1;
};
