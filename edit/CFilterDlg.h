#pragma once
// The filter dialog host: the edit panel's face while a tool sheet is open. It shows the sheet's
// page with Done, Cancel and Apply, Undo and Redo, Help, Reset and the exposure-warning switch,
// and the session's one-shot timers run on its window.

#include "edit/IEditTimerWindow.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>

class CEditMgr;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;

class CFilterDlg : public QWidget, public IEditTimerWindow {
public:
    static constexpr int IDD = 26000;
    static constexpr int IDC_DONE = 26311;
    static constexpr int IDC_CANCEL = 26312;
    static constexpr int IDC_APPLY = 26499;
    static constexpr int IDC_UNDO = 26391;
    static constexpr int IDC_REDO = 26392;
    static constexpr int IDC_HELP = 26410;
    static constexpr int IDC_EXPOSURE_WARNING = 26413;
    static constexpr int IDC_RESET = 26495;
    static constexpr int IDC_BRUSH = 26414;
    static constexpr int IDC_LINEAR_GRADIENT = 26416;
    static constexpr int IDC_RADIAL_GRADIENT = 26417;
    // The develop layout's row, as on the edit-mode page.
    static constexpr int IDC_DEVELOP_DONE = 26313;
    static constexpr int IDC_SAVEMENU = 26317;
    static constexpr int IDC_DEVELOP_CANCEL = 26314;
    static constexpr int IDC_NEXT = 26315;
    static constexpr int IDC_PREVIOUS = 26316;
    static constexpr int kDevelopSaveMenu = 27248;

    explicit CFilterDlg(QWidget* parent = nullptr);
    ~CFilterDlg() override;

    void AttachManager(CEditMgr* session);
    /// Shows the open sheet's title and page (a note when the sheet has no page) and sets the
    /// layout flags from its capabilities.
    void ShowSheet();
    void ClearSheet();
    void EnableApply(bool enable);
    void RefreshUndoButtons();
    /// Flags 1-7: Done, Cancel, Apply, exposure warning, the selective-edit buttons, Reset, Undo
    /// and Redo.
    void SetLayoutFlag(int flag, int value);
    int GetLayoutFlag(int flag) const;
    QPushButton* GetButton(int controlId) const;
    /// The open sheet is the develop sheet: the develop row (Save menu, Previous image, Done, Next
    /// image, Cancel) stands in for the tool's buttons.
    bool IsDevelopLayout() const { return m_developLayout; }
    /// The develop row's Save menu as the picture allows it, each item with its command id.
    std::unique_ptr<QMenu> BuildSaveMenu();
    /// Runs a choice of that menu.
    void OnSaveCommand(int command);

    /// The exposure-warning switch as kept for the user; 0 when unset or unreadable.
    /// The selective-edit buttons (flag 5): brush (kind 2), linear (3) and radial gradient (4), one
    /// checked at a time. The handler hears the clicked kind and its new state; from is the kind
    /// the click unchecked while Shift was held (its mask goes on under the brush), else 0.
    using SelectiveEditHandler = std::function<void(int kind, bool on, int from)>;
    void SetSelectiveEditHandler(SelectiveEditHandler handler) { m_selectiveEdit = std::move(handler); }
    /// The kind whose button is checked, 0 for none.
    int GetSelectiveEditKind() const;
    /// Clicks the button of a kind (B and G do so): its state turns over and its command runs.
    void ToggleSelectiveEdit(int kind);
    /// Where the checked button's controls go, above the tool's page.
    QWidget* GetSelectiveControlsArea() const { return m_selectiveArea; }

    static int ReadExposureWarningState();
    static void WriteExposureWarningState(int on);

    void SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    bool IsTimerArmed(int id) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateButtonVisibility();
    void ShowSaveMenu();
    void OnCancel();
    void OnSelectiveEditButton(int kind);
    /// Unchecks the selective-edit buttons without telling the handler (the tool closed).
    void ClearSelectiveEdit();

    CEditMgr* m_session = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_pageArea = nullptr;
    QWidget* m_page = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_developLayout = false;
    std::array<int, 8> m_flags{0, 1, 1, 1, 1, 0, 1, 1};
    std::map<int, QTimer*> m_timers;
    QWidget* m_selectiveArea = nullptr;
    SelectiveEditHandler m_selectiveEdit;
};
