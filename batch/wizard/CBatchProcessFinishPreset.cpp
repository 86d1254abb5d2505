/*
 * Lets the user save the run's settings over a stored profile or under a new name, or delete a
 * profile. The list mirrors the store: the constructor fills it, and saving as new or deleting
 * changes it only after the store has succeeded. Both steps can change which settings object the
 * context holds, so the run's records and log are taken out first and put back afterwards, and the
 * engine is pointed at the current object again.
 */
#include "batch/wizard/CBatchProcessFinishPreset.h"

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchProfileStore.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bw = batchwizard;

CDialogBatchProcessProfileSaveAs::CDialogBatchProcessProfileSaveAs(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(bw::Text(IDS_BW_CAPTION));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(bw::Text(IDS_BW_PROFILE_NAME)));
    m_edit = new QLineEdit;
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogBatchProcessProfileSaveAs::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDialogBatchProcessProfileSaveAs::accept()
{
    // Blanks alone count as no name. The member is set before the check, so a caller should read
    // it only once the dialog was accepted.
    name = bw::ToCString(m_edit->text().trimmed());
    if (name.IsEmpty()) {
        bw::Ask(this, bw::Text(IDS_BW_PROFILE_NAME), MB_OK | MB_ICONWARNING);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

CBatchProcessFinishPreset::CBatchProcessFinishPreset(BatchWizardContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setWindowTitle(bw::Text(IDS_BW_CAPTION));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_list = new QComboBox;
    m_menu = new QPushButton(bw::Text(IDS_BW_SAVE));
    m_delete = new QPushButton(bw::Text(IDS_BW_DELETE));
    row->addWidget(new QLabel(bw::Text(IDS_BW_PROFILE_LABEL)));
    row->addWidget(m_list, 1);
    row->addWidget(m_menu);
    row->addWidget(m_delete);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBatchProcessFinishPreset::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* menu = new QMenu(m_menu);
    // The texts are shared with buttons, where "&" marks the shortcut letter; the menu entries go
    // without it.
    menu->addAction(bw::Text(IDS_BW_SAVE).remove(QLatin1Char('&')), this, [this] { SaveOverSelected(); });
    menu->addAction(bw::Text(IDS_BW_SAVE_AS).remove(QLatin1Char('&')), this, [this] { SaveAsNew(); });
    m_menu->setMenu(menu);
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    // A cancelled dialog gives an empty name, which SaveAsNew takes as a no.
    askName = [this]() {
        CDialogBatchProcessProfileSaveAs dialog(this);
        return dialog.exec() == QDialog::Accepted ? dialog.name : CString();
    };

    std::vector<CString> names;
    m_context.Store().List(names);
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return a.CompareNoCase(b.GetString()) < 0; });
    for (const CString& name : names)
        m_list->addItem(bw::ToQString(name));
    const std::u16string& current = m_context.Profile().ProfileName.Str();
    // Cuts the four characters of the suffix, so a file name of 11 characters is looked up by its
    // first 7; one of 4 or fewer gives an empty text.
    const QString shown = bw::ToQString(CString(current.size() > 4 ? current.substr(0, current.size() - 4) : u""));
    const int index = m_list->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // findText gives -1 for a profile that is not in the list; the first one is selected then. An
    // empty list keeps no selection.
    m_list->setCurrentIndex(names.empty() ? -1 : std::max(index, 0));
    m_delete->setEnabled(!names.empty());
}

// With nothing selected there is no profile to save over, so a new name is asked instead.
void CBatchProcessFinishPreset::SaveOverSelected()
{
    if (m_list->currentIndex() < 0) {
        SaveAsNew();
        return;
    }
    const CString name = bw::ToCString(m_list->currentText());
    if (!BatchProfileStore::IsValidName(name) || !m_context.Store().Save(name))
        bw::Ask(this, bw::Text(IDS_BW_SAVE_FAILED), MB_OK | MB_ICONWARNING);
}

void CBatchProcessFinishPreset::SaveAsNew()
{
    const CString name = askName ? askName() : CString();
    if (name.IsEmpty())
        return;
    // The names are taken from the list, and the new one is compared in the form the store would
    // display it, not as typed.
    std::vector<CString> names;
    for (int i = 0; i < m_list->count(); ++i)
        names.push_back(bw::ToCString(m_list->itemText(i)));
    // Whole names: one that only begins like another is a name of its own.
    if (bw::ProfileNameExists(names, BatchProfileStore::DisplayName(BatchProfileStore::MakeFileName(name)))) {
        bw::Ask(this, bw::Text(IDS_BW_NAME_EXISTS), MB_OK | MB_ICONWARNING);
        return;
    }
    // The run's records and log rows belong to the run, whichever settings object holds them.
    CBatchOutputOption& before = m_context.Profile().OutputOption;
    // The records are copied and the rows swapped out before SaveAs, since the context may hold
    // another settings object afterwards.
    std::vector<std::unique_ptr<CBatchOutputOption::iRecordItem>> records;
    before.CopyRecordsTo(records);
    BatchLogRows rows;
    rows.swap(before.GetLog());
    // Must be asked before SaveAs: the comparison is by address, and Profile() may give another
    // object later.
    const bool engineHeld = m_context.HasEngine() && m_context.Engine().GetSettings() == &m_context.Profile();
    const bool saved = m_context.Store().SaveAs(name);
    // Fetched anew, as the earlier reference may no longer name the context's settings.
    CBatchOutputOption& after = m_context.Profile().OutputOption;
    after.TakeRecordsFrom(records);
    after.GetLog().swap(rows);
    // An engine that worked on the context's settings follows them to the present object; one with
    // other settings is left alone.
    if (engineHeld)
        m_context.Engine().SetSettings(&m_context.Profile());
    // Reported only now, so that a failed save also leaves the run with its records and log.
    if (!saved) {
        bw::Ask(this, bw::Text(IDS_BW_SAVE_FAILED), MB_OK | MB_ICONWARNING);
        return;
    }
    // The new profile goes to the end of the list, not to its sorted place, and becomes the
    // selected one.
    m_list->addItem(bw::ToQString(BatchProfileStore::DisplayName(BatchProfileStore::MakeFileName(name))));
    m_list->setCurrentIndex(m_list->count() - 1);
    m_delete->setEnabled(true);
}

void CBatchProcessFinishPreset::DeleteSelected()
{
    const int index = m_list->currentIndex();
    if (index < 0)
        return;
    const QString shown = m_list->itemText(index);
    if (bw::Ask(this, bw::WithName(IDS_BW_DELETE_ASK, shown), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The shown name is turned into a file name first, because ProfileName holds one; case is
    // ignored. Only deleting the run's own profile touches the run's settings.
    const bool current = m_context.Profile().ProfileName.CompareNoCase(
                             BatchProfileStore::MakeFileName(bw::ToCString(shown)).GetString()) == 0;
    const bool engineHeld = m_context.HasEngine() && m_context.Engine().GetSettings() == &m_context.Profile();
    // The run's own records stay with the run when its settings fall back to the defaults.
    std::vector<std::unique_ptr<CBatchOutputOption::iRecordItem>> records;
    BatchLogRows rows;
    if (current) {
        m_context.Profile().OutputOption.CopyRecordsTo(records);
        rows.swap(m_context.Profile().OutputOption.GetLog());
    }
    const bool deleted = m_context.Store().Delete(bw::ToCString(shown));
    // Done whether or not the deletion worked, as the log was emptied by the swap above.
    if (current) {
        m_context.Profile().OutputOption.TakeRecordsFrom(records);
        m_context.Profile().OutputOption.GetLog().swap(rows);
        if (engineHeld)
            m_context.Engine().SetSettings(&m_context.Profile());
    }
    if (!deleted) {
        bw::Ask(this, bw::WithName(IDS_BW_DELETE_FAILED, shown), MB_OK | MB_ICONWARNING);
        return;
    }
    // The row goes only once the store has deleted the profile, so a failure leaves the list as it
    // was.
    m_list->removeItem(index);
    if (m_list->count() == 0) {
        m_list->setCurrentIndex(-1);
        m_delete->setEnabled(false);
    } else {
        m_list->setCurrentIndex(0);
    }
}

// Without a selection the dialog just closes; calling SaveOverSelected then would ask for a new
// name.
void CBatchProcessFinishPreset::accept()
{
    if (m_list->currentIndex() >= 0)
        SaveOverSelected();
    QDialog::accept();
}
