#pragma once
// A selective-adjustment group of the Tune or Detail tab: one kind of local adjustment (brush
// strokes, linear or radial gradients) with its tool controls, the category's value sliders and
// the row of seven entries, under a header with the kind's title, a clear icon and an on/off icon.
// The masks themselves are the session's; the page writes them into the settings.

#include "develop/page/CDevelopGroup.h"

class CDevelopBrushSelectionDlg;
class CSelectiveAdjustmentControlsDlg;
class CSelectiveAdjustmentFilterControlsDlg;

class CDevelopSAGroup : public CDevelopGroup {
public:
    static constexpr int kBrushes = 2;
    static constexpr int kGradients = 3;
    static constexpr int kRadialGradients = 4;
    static constexpr int kTuneCategory = 2;
    static constexpr int kDetailCategory = 3;
    /// The header's height and its two icon squares, from the right edge.
    static constexpr int kHeaderHeight = 17;

    CDevelopSAGroup(int kind, int category, QWidget* parent = nullptr);
    ~CDevelopSAGroup() override;
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    /// Any of the six selective-adjustment flags loads the group.
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    /// The group's own block (the tab's menus copy no other kind's masks).
    void GetParameterMask(DevelopGroupMask& mask) const override;
    void OnImageLoaded() override;
    BOOL HasEnableSwitch() const override { return FALSE; }
    BOOL HasResetButton() const override { return FALSE; }
    BOOL HasMenuButton() const override { return FALSE; }

    const DevelopMaskKey& GetMaskKey() const { return m_key; }
    /// The window the children report to (the page).
    void SetHost(HWND host);
    CSelectiveAdjustmentControlsDlg* GetToolControls() const { return m_tool; }
    CSelectiveAdjustmentFilterControlsDlg* GetSliders() const { return m_sliders; }
    CDevelopBrushSelectionDlg* GetList() const { return m_list; }
    int GetCurrentEntry() const;
    void SelectEntry(int entry);
    void SetSliderEntry(int entry);
    /// After the kind's mask editing is switched: the painter gets what the tool controls show,
    /// and the list reports its current entry.
    void RefreshToolControls();
    void ClearSliderEntry(int entry);
    /// The kind's on/off icon; switching off drops the kind's mask.
    void SetKindEnabled(int on);
    int IsKindEnabled() const { return m_kindEnabled; }
    void SetClearIconShown(int shown);
    int IsClearIconShown() const { return m_clearShown; }
    /// The header's squares in client coordinates.
    QRect ClearSquare() const;
    QRect SwitchSquare() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::int32_t* Block(CDevelopParams& p, bool version) const;

    DevelopMaskKey m_key;
    int m_kindEnabled = 0;
    int m_clearShown = 0;
    CSelectiveAdjustmentControlsDlg* m_tool = nullptr;
    CSelectiveAdjustmentFilterControlsDlg* m_sliders = nullptr;
    CDevelopBrushSelectionDlg* m_list = nullptr;
};
