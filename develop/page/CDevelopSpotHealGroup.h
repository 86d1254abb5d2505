#pragma once
// The spot-heal group of the Repair tab: the size and feathering of the retouch brush and whether
// it heals or clones. The edit session keeps the strokes; the page writes them into the settings.

#include "develop/page/CDevelopGroup.h"
#include "edit/CSubject.h"

class QRadioButton;

class CDevelopSpotHealGroup : public CDevelopGroup, public IObserver {
public:
    static constexpr int kSizeSlider = 27710;
    static constexpr int kFeatheringSlider = 27711;
    static constexpr int kHealButton = 27712;
    static constexpr int kCloneButton = 27713;
    /// The brush values to the owner window: wParam points to the size and feathering positions.
    static constexpr DWORD kBrushValuesMessage = 10456;
    /// A wheel turn the edit view hands on while no button and no Ctrl is down (wParam: delta).
    static constexpr DWORD kViewWheelMessage = WM_USER + 342;
    /// The retouch brush's modes: heal, clone, and off (the red-eye group and the page).
    static constexpr int kHealMode = 11;
    static constexpr int kCloneMode = 10;
    static constexpr int kBrushOff = 12;
    /// The brush's notices: it wants the values, it painted (the group goes on).
    static constexpr int kBrushWantsValues = 31;
    static constexpr int kBrushPainted = 32;

    explicit CDevelopSpotHealGroup(QWidget* parent = nullptr);
    void CreateGroup(QWidget* parent) override;
    void GetParameters(CDevelopParams& out) override;
    void SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask) override;
    BOOL HasMenuButton() const override { return FALSE; }
    /// A change of the group's reaches the page without a step titled with its name: a stroke is
    /// its own step. The header switch is the user's change and stays one.
    void NotifyChanged(int reason) override;
    void SetEnabled(BOOL on) override;

    /// Where the brush values go (the Repair tab's parent window); none sends nothing.
    void SetOwnerWindow(HWND owner) { m_owner = owner; }
    /// The brush on in the chosen mode (11 heal, 10 clone) or off; the values follow. No view tool.
    CEditViewTool* ActivateTool(bool on);
    /// The brush is on the picture while the group is the active one.
    void OnActivate() override { ActivateTool(true); }
    int GetBrushMode() const;
    QRadioButton* GetHealButton() const { return m_heal; }
    QRadioButton* GetCloneButton() const { return m_clone; }
    /// The brush's notices (31 send the values, 32 switch the group on).
    void OnNotify(int code, void* data) override;
    void SendBrushValues();
    /// A wheel turn over the view: the feathering with Shift, else the size, one step a notch.
    void OnViewWheel(int delta, bool shift);

protected:
    void OnSliderChanged(int id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_owner = nullptr;
    bool m_switchClicked = false;
    QRadioButton* m_heal = nullptr;
    QRadioButton* m_clone = nullptr;
    int m_values[2] = {25, 25};
};
