/*
 * Fills a list with the log rows of a batch run and saves them to a file the user picks. The rows
 * are set before the dialog opens, since OnInitDialog reads them once; the save command then
 * writes the same borrowed rows, not the shortened texts in the list.
 */
#include "batch/wizard/CBatchProcessFinishLog.h"

#include "batch/settings/BatchStrings.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>

namespace {

QString Q(const CString& text)
{
    return QString::fromStdU16String(text.Str());
}

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

/// "Name|pattern|Name|pattern||" as a file dialog's filter list.
QString FilterList(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // Only the names are kept, as Qt reads the wildcards from the parentheses in a name: "A
    // (*.a)|*.a|B (*.b)|*.b||" gives "A (*.a);;B (*.b)". A last name without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

} // namespace

CBatchProcessFinishLog::CBatchProcessFinishLog(QWidget* parent) : CDialog(kTemplateId, parent) {}

QTreeWidget* CBatchProcessFinishLog::List() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(kListId));
}

CString CBatchProcessFinishLog::TimeOfDay(const CString& time)
{
    CString trimmed = time;
    // Trimmed first, or a leading blank would be taken for the one after the day. " day 10:30 AM"
    // gives "10:30 AM"; a text without a blank inside comes back whole.
    trimmed.Trim(u" ");
    const int blank = trimmed.Find(u' ');
    return blank < 0 ? trimmed : trimmed.Mid(blank + 1);
}

CString CBatchProcessFinishLog::FileNameOf(const CString& path)
{
    const int slash = path.ReverseFind(u'/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

BOOL CBatchProcessFinishLog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(m_title.IsEmpty() ? Text(IDS_BATCH_LOG_TITLE) : Q(m_title));
    // The column names must be loaded before LogColumnNames is read below.
    LoadLogColumnNames();
    QTreeWidget* list = List();
    if (!list)
        return TRUE;
    const auto& names = LogColumnNames();
    QStringList headers;
    for (const CString& name : names)
        headers << Q(name);
    list->setColumnCount(static_cast<int>(names.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    // Stretching the last section would override the width set for it below.
    list->header()->setStretchLastSection(false);
    for (int column = 0; column < static_cast<int>(names.size()); ++column) {
        list->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        // A name of 6 characters gets 6 * 12 = 72 pixels; column 4 has its fixed 290, whatever its
        // name.
        list->setColumnWidth(
            column, column == 4 ? kDetailsWidth : kPixelsPerCharacter * names[static_cast<size_t>(column)].GetLength());
    }
    if (!m_rows)
        return TRUE;
    for (const auto& row : *m_rows) {
        if (!row)
            continue;
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, Q(TimeOfDay(row->time)));
        item->setText(1, Q(row->status));
        item->setText(2, Q(FileNameOf(row->file)));
        item->setText(3, Q(row->operation));
        item->setText(4, Q(row->details));
    }
    return TRUE;
}

bool CBatchProcessFinishLog::OnCommand(int id, int code)
{
    // Other commands and other notices of the save button go on to the base class.
    if (id == kSaveId && code == orquil::ui::notices::BN_CLICKED) {
        SaveLog();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

CString CBatchProcessFinishLog::ChooseSavePath()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the file dialog when the user types a name without a suffix.
    dialog.setDefaultSuffix(Text(IDS_BATCH_LOG_EXTENSION));
    dialog.selectFile(Text(IDS_BATCH_LOG_FILE_NAME));
    dialog.setNameFilter(FilterList(Text(IDS_BATCH_LOG_FILTER)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return CString();
    return CString(dialog.selectedFiles().front().toStdU16String());
}

void CBatchProcessFinishLog::SaveLog()
{
    const CString path = ChooseSavePath();
    // An empty path means the user cancelled, so nothing is reported.
    if (path.IsEmpty())
        return;
    if (WriteLogCsv(path, m_rows))
        return;
    CString message;
    message.Format(orquil::lang::LoadString(IDS_BATCH_LOG_SAVE_FAILED).c_str(), path.GetString());
    const std::u16string caption = windowTitle().toStdU16String();
    MessageBoxW(nullptr, message.GetString(), caption.c_str(), MB_OK | MB_ICONWARNING);
}
