#pragma once
// The notice the Manage mode shows when a disc that the catalogue does not hold as an offline
// disc is inserted: what multisession discs show, a way to the disc settings, and a box to stop
// showing it.

#include "ui/CDialog.h"

#include <functional>

class COptions;
class IBrowser;

class CVaultrineMultisessionDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplateId = 10545;
    static constexpr int kStopShowingId = 10540;
    static constexpr int kSettingsId = 10565;
    /// The options dialog's disc page.
    static constexpr DWORD kDiscSettingsPage = 10532;

    /// browser: the frame that opens the settings (may be null).
    explicit CVaultrineMultisessionDlg(IBrowser* browser, QWidget* parent = nullptr);

    /// The box's value when the notice was closed with OK; 0 after Cancel.
    int GetStopShowing() const { return m_stopShowing; }

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    IBrowser* m_browser;
    int m_stopShowing = 0;
};

/// Whether the notice is still wanted ("ShowMultiSessionWarning" of the disc options).
bool IsMultisessionWarningWanted(COptions* options);

/// Stores the answer of a closed notice: a box ticked and closed with OK turns the notice off.
void StoreMultisessionWarningAnswer(COptions* options, int stopShowing);

/// The browser's step before it shows an inserted disc: the notice, modal, unless switched off.
/// True when it was shown. run shows the notice and answers how it was closed (tests drive it;
/// null runs it modally).
bool ShowMultisessionWarning(IBrowser* browser, QWidget* owner,
                             const std::function<INT_PTR(CVaultrineMultisessionDlg&)>& run = nullptr);
