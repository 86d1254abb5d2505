#pragma once
// The row of mode switch buttons (Manage, View, Develop, Edit, Online) at the right end of the
// menu bar's row. A press becomes a mode request message sent to the frame; the frame decides what
// the switch means and calls SetCurrentMode once it has switched.

#include "platform/widgets/CWnd.h"

#include <array>
#include <functional>

class CModeSwitchingButton;

/// Mode requests sent to the frame (wParam and lParam 0).
inline constexpr UINT WM_MODEBAR_MANAGE = WM_USER + 700;  // 1724
inline constexpr UINT WM_MODEBAR_VIEW = WM_USER + 701;    // 1725
inline constexpr UINT WM_MODEBAR_DEVELOP = WM_USER + 702; // 1726
inline constexpr UINT WM_MODEBAR_ONLINE = WM_USER + 703;  // 1727
inline constexpr UINT WM_MODEBAR_EDIT = WM_USER + 704;    // 1728

class CModeBar : public CWnd {
public:
    static constexpr int kControlId = 21755;
    /// Mode indexes of SetCurrentMode.
    enum Mode { Manage = 0, View = 1, Develop = 2, Edit = 3, Online = 4, ModeCount = 5 };
    /// Button command ids.
    static constexpr DWORD kManageCommand = 21747;
    static constexpr DWORD kViewCommand = 21748;
    static constexpr DWORD kDevelopCommand = 21749;
    static constexpr DWORD kOnlineCommand = 21750;
    static constexpr DWORD kEditCommand = 22315;
    /// The scheme's mode-button colours: four text colours, then fifteen fill colours.
    static constexpr int kFirstColorEntry = 209;
    static constexpr int kColorEntryCount = 19;
    static constexpr int kHorizontalPadding = 20;
    static constexpr int kVerticalPadding = 5;

    /// Whether an edit or develop session may start now; when not, the check has told the user.
    using EditSessionCheck = std::function<bool(HWND asker)>;
    static void SetEditSessionCheck(EditSessionCheck check);

    explicit CModeBar(QWidget* parent = nullptr);
    ~CModeBar() override;

    /// Makes the bar and its buttons as a child of parent; FALSE when the window cannot be made.
    BOOL Create(QWidget* parent);

    /// (0, 0, sum of the present buttons' preferred widths, the Manage button's preferred height).
    RECT GetPreferredSize() const;
    /// Highlights the mode's button alone; an index out of range or of a button not present
    /// highlights none.
    void SetCurrentMode(int mode);
    int GetCurrentMode() const { return m_currentMode; }
    /// Gives every button the mode-button colours of the current scheme.
    void ApplySchemeColors();

    /// The button of a mode index; null when it was not made.
    CModeSwitchingButton* GetButton(int mode) const;
    /// Whether the mode's feature allows its button.
    bool IsPresent(int mode) const;
    /// The colour set the buttons were last given (ARGB, in the buttons' order).
    const std::array<DWORD, 19>& GetButtonColors() const { return m_colors; }

    QSize sizeHint() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnSize(int cx, int cy) override;

private:
    LRESULT OnModeCommand(UINT command);
    void Layout();

    std::array<CModeSwitchingButton*, ModeCount> m_buttons{};
    int m_horizontalPadding = kHorizontalPadding;
    int m_verticalPadding = kVerticalPadding;
    int m_currentMode = -1;
    std::array<DWORD, 19> m_colors{};
};
