#pragma once
// The red-eye points of a page: a click on the picture away from every point adds one (code 26,
// the click as fractions of the picture), a click on a point selects it (25, its index), the
// selected point is dragged, deleted (27, the deleted index) or resized by the wheel (28, the delta).

#include "edit/viewtools/CDMRedEyeTool.h"
#include "edit/viewtools/CMultiEditViewTool.h"

#include <QPointer>

#include <memory>
#include <vector>

class CDMMultiRedEyeTool : public CMultiEditViewTool {
public:
    static constexpr int kSelected = 25;
    static constexpr int kAdded = 26;
    static constexpr int kDeleted = 27;
    static constexpr int kWheel = 28;

    CDMMultiRedEyeTool();
    ~CDMMultiRedEyeTool() override;

    void SetView(CEditDIBView* view) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnLButtonDblClk(UINT, POINT) override { return TRUE; }
    int OnMouseMove(UINT flags, POINT point) override;
    int OnMouseWheel(UINT flags, short delta, POINT point) override;
    int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void OnImageChanged() override;
    void DrawOverlay(CDC* dc) override;
    BOOL DeleteSelected() override;

    void SetRegions(std::vector<RedEyeRegion> regions, BOOL redraw);
    std::vector<RedEyeRegion> GetRegions() const;
    void SetPointObserver(IObserver* observer) { m_pointObserver = observer; }
    void DeleteAllPoints();
    void SetRegion(const RedEyeRegion& region, int index, BOOL redraw);
    void SetActive(int on) { m_active = on; }
    int IsActive() const { return m_active; }
    void ShowPoints(int on);
    int ArePointsShown() const { return m_shown; }
    int AddPoint();
    int LastValidIndex() const;
    BOOL IsOverImage(POINT point) const;
    void UpdateCursor(POINT point);
    int GetSelected() const { return m_selected; }
    int GetCount() const { return static_cast<int>(m_points.size()); }
    CDMRedEyeTool* GetPoint(int index) const;
    /// Tests put in their own key state and drag distance.
    RedEyeInput& Input() { return m_input; }

private:
    QPointer<CEditDIBView> m_view;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::vector<std::unique_ptr<CDMRedEyeTool>> m_points;
    int m_selected = 0;
    IObserver* m_pointObserver = nullptr;
    int m_active = 1;
    int m_shown = 1;
    RedEyeInput m_input;
};
