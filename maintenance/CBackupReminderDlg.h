#pragma once
// The backup reminder: names the interval that has passed and asks whether to back the catalogue up
// now, with a box that stops the reminders.

#include "ui/CDialog.h"

#include <string>

namespace orquil::maintenance {

inline constexpr int IDD_BACKUP_REMINDER = 6014;
inline constexpr int IDC_REMINDER_TEXT = 6301;
inline constexpr int IDC_REMINDER_BACKUP_NOW = 6298;
inline constexpr int IDC_REMINDER_NOT_NOW = 6299;
inline constexpr int IDC_REMINDER_STOP = 6300;

class CBackupReminderDlg : public orquil::ui::CDialog {
public:
    /// intervalName fills the text's placeholder.
    explicit CBackupReminderDlg(std::u16string intervalName, QWidget* parent = nullptr);

    /// Whether the chosen radio button is "back up now" (as the dialog ended).
    bool BackUpNow() const { return m_backUpNow != 0; }

    /// The name of an interval code; empty for an unknown code.
    static std::u16string IntervalName(int intervalCode);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::u16string m_intervalName;
    int m_backUpNow = 1;
    int m_stop = 0;
};

} // namespace orquil::maintenance
