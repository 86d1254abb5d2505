#pragma once
// The advanced colour group of the Tune tab: per-hue colour adjustments in one of two ways of
// editing, chosen in a list and remembered for new pictures ("AdvancedColor.Mode"): the hue curves
// (mode 0) and the colour bands (mode 1), one subgroup each.

#include "develop/CDevelopAdvancedColorSubgroupNew.h"
#include "develop/CDevelopAdvancedColorSubgroupOld.h"
#include "develop/page/CDevelopGroup.h"

class QComboBox;
class QToolButton;
class CEditViewTool;

class CDevelopAdvancedColorGroup : public CDevelopGroup, public IDevelopSubgroupHost, public IObserver {
public:
    static constexpr int kModeList = 27639;
    static constexpr int kDragToolKind = 9;

    explicit CDevelopAdvancedColorGroup(QWidget* parent = nullptr);
    ~CDevelopAdvancedColorGroup() override;
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    void GetParameterMask(DevelopGroupMask& mask) const override;

    /// The way of editing shown: 0 curves, 1 colour bands (-1 none yet).
    void ShowMode(int mode);
    int GetMode() const { return m_mode; }
    /// The list's entry chosen as the user chooses it.
    void ChooseMode(int mode);
    QComboBox* GetModeList() const { return m_list; }
    CDevelopAdvancedColorSubgroupNew* GetBandSubgroup() const { return m_bands; }
    CDevelopAdvancedColorSubgroupOld* GetCurveSubgroup() const { return m_curves; }
    QToolButton* GetTargetButton() const { return m_target; }
    /// On: the drag tool on the view reports to the colour bands; off: no tool.
    CEditViewTool* ActivateTool(bool on);

    // IDevelopSubgroupHost.
    void NotifyGroupChange(int phase) override;
    bool IsLoading() const override { return m_loading; }
    void SetGroupOn(bool on) override { SetEnabledState(on ? 1 : 0); }
    CDIBPtr GetViewImage() override;

    /// The drag tool's reports, handed to the way shown.
    void OnNotify(int code, void* data) override;

protected:
    /// A reset keeps the way of editing shown.
    void KeepOnReset(CDevelopParams& defaults) const override;

private:
    void Layout();
    CDevelopAdvancedColorSubgroupNew* m_bands = nullptr;
    CDevelopAdvancedColorSubgroupOld* m_curves = nullptr;
    QComboBox* m_list = nullptr;
    QToolButton* m_target = nullptr;
    int m_mode = -1;
    int m_listTop = 0;
    bool m_loading = false;
};
