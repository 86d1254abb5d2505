#pragma once
// The red-eye group of the Repair tab: the eyes of the picture, each a position and size on the
// undeveloped picture and a darkening, placed, chosen, moved and deleted with the red-eye tool on
// the developed picture; its sliders set the size and darkening of the chosen eye and of the next.

#include "develop/page/CDevelopGroup.h"
#include "edit/CSubject.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"

#include <memory>
#include <vector>

class CDMMultiRedEyeTool;
class CEditViewTool;

class CDevelopRedEyeGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kDarkeningSlider = 27599;
    static constexpr int kSizeSlider = 27600;
    /// The view tool's kind: the multi red-eye tool.
    static constexpr int kRedEyeToolKind = 11;
    /// A size position of 100 is an eye of this size (a fraction of the picture's diagonal).
    static constexpr double kFullSize = 0.05;

    explicit CDevelopRedEyeGroup(QWidget* parent = nullptr);
    ~CDevelopRedEyeGroup() override;
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    /// Also for a geometry change alone, which moves the eyes on the developed picture.
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void GetParameterMask(DevelopGroupMask& mask) const override;
    void OnImageUnloaded() override;
    /// The header switch: the tool's eyes follow it.
    void SetEnabled(BOOL on) override;

    /// On: the red-eye tool over the developed picture with the eyes; off: no tool.
    CEditViewTool* ActivateTool(bool on);
    /// Chosen again after the retouch brush: the eyes come back on the picture.
    void OnActivate() override { ActivateTool(true); }
    /// The red-eye tool's notices: 24 moved, 25 chosen, 26 added, 27 deleted, 28 wheel.
    void OnNotify(int code, void* data) override;

    int GetEyeCount() const { return static_cast<int>(m_positions.size()); }
    const std::vector<FractionRect>& GetViewRects() const { return m_viewRects; }
    const std::vector<FractionRect>& GetSourceRects() const { return m_sourceRects; }
    const std::vector<std::pair<double, double>>& GetPositions() const { return m_positions; }
    const std::vector<double>& GetSizes() const { return m_sizes; }
    const std::vector<double>& GetDarkening() const { return m_darkening; }

protected:
    void OnSliderChanged(int id) override;

private:
    CDMMultiRedEyeTool* Tool() const;
    bool Consistent() const;
    void RebuildMapper(const CDevelopParams& settings);
    /// Both rectangles of an eye at p with size s.
    void EyeRects(std::pair<double, double> p, double s, FractionRect& source, FractionRect& view) const;
    /// A point in developed-picture fractions as a position on the undeveloped picture.
    std::pair<double, double> ToSourcePosition(double fx, double fy) const;
    void ShowEye(int index);
    void SendRegionsToTool(bool redraw);
    void SwitchOn(bool on);
    /// The picture's first eyes are placed through the geometry it has now.
    void KeepOnRevert(CDevelopParams& initial) const override;

    std::vector<FractionRect> m_viewRects;
    std::vector<FractionRect> m_sourceRects;
    std::vector<double> m_sizes;
    std::vector<double> m_darkening;
    std::vector<std::pair<double, double>> m_positions;
    CDevelopParams m_mapped{0};
    std::unique_ptr<DevelopGeometryMapper> m_mapper;
};
