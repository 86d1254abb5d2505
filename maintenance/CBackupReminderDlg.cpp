/*
 * Asks whether to back up now, after putting the name of the interval into the text. The answer
 * leaves in two ways: the dialog's result is 1 when the reminders are to stop, and BackUpNow()
 * tells which radio button was chosen.
 */
#include "maintenance/CBackupReminderDlg.h"

#include "platform/lang/LanguageBundle.h"

#include <QAbstractButton>
#include <QLabel>

#include <array>
#include <utility>

namespace orquil::maintenance {

namespace {

// Indexed by interval code: code 2 loads string 6249.
constexpr std::array<UINT, 7> kIntervalNames = {6245, 6247, 6249, 6251, 6252, 6254, 6256};

} // namespace

CBackupReminderDlg::CBackupReminderDlg(std::u16string intervalName, QWidget* parent)
    : CDialog(IDD_BACKUP_REMINDER, parent), m_intervalName(std::move(intervalName))
{
}

std::u16string CBackupReminderDlg::IntervalName(int intervalCode)
{
    if (intervalCode < 0 || intervalCode >= static_cast<int>(kIntervalNames.size()))
        return {};
    return orquil::lang::LoadString(kIntervalNames[static_cast<std::size_t>(intervalCode)]);
}

BOOL CBackupReminderDlg::OnInitDialog()
{
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(IDC_REMINDER_TEXT))) {
        QString shown = text->text();
        shown.replace(QStringLiteral("%s"), QString::fromStdU16String(m_intervalName));
        text->setText(shown);
    }
    return CDialog::OnInitDialog();
}

void CBackupReminderDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // The radio group counts from 0 with "back up now" first, the reverse of the flag, so the
    // value is turned round in both directions.
    int choice = m_backUpNow ? 0 : 1;
    orquil::ui::DDX_Radio(dx, IDC_REMINDER_BACKUP_NOW, choice);
    if (dx->m_bSaveAndValidate)
        m_backUpNow = choice == 0 ? 1 : 0;
    orquil::ui::DDX_Check(dx, IDC_REMINDER_STOP, m_stop);
}

void CBackupReminderDlg::OnOK()
{
    UpdateData(TRUE);
    EndDialog(m_stop ? 1 : 0);
}

// The flag starts at 1, so without the reset a cancelled dialog would report BackUpNow() as true.
void CBackupReminderDlg::OnCancel()
{
    // Cancel neither backs up nor stops the reminders.
    m_backUpNow = 0;
    EndDialog(0);
}

} // namespace orquil::maintenance
