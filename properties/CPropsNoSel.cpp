/*
 * Counts the folders and files the browser lists while nothing is selected and shows the two
 * numbers beside their captions. The constructor builds the grid once. RefreshContent later
 * rewrites only the text of the two value labels, so the getters return what the last refresh
 * left, which is empty text before the first one.
 */
#include "properties/CPropsNoSel.h"

#include "browser/IBrowser.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr UINT IDS_NOSEL_CAPTION_FOLDERS = 26478;
constexpr UINT IDS_NOSEL_CAPTION_FILES = 26479;
constexpr int kNoSelSeparator = 3620;

} // namespace

CPropsNoSel::CPropsNoSel(CPropertyBar2* bar, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_frame(frame)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setProperty("controlId", kNoSelSeparator);
    grid->addWidget(separator, 0, 0, 1, 2);
    // Only the value label is handed back; the caption never changes, so the dialog and its grid
    // are left to hold it.
    const auto row = [this, grid](int line, UINT caption, int id) {
        auto* label = new QLabel(QString::fromStdU16String(orquil::lang::LoadString(caption)), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setProperty("controlId", id);
        grid->addWidget(label, line, 0);
        grid->addWidget(value, line, 1);
        return value;
    };
    m_folders = row(1, IDS_NOSEL_CAPTION_FOLDERS, kFolders);
    m_files = row(2, IDS_NOSEL_CAPTION_FILES, kFiles);
    resize(240, sizeHint().height());
    ApplyPaneColours();
}

BOOL CPropsNoSel::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() == 0;
}

void CPropsNoSel::RefreshContent()
{
    // With no bar the selection counts as empty, so a frame alone is enough to fill in the
    // numbers.
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    if (selection.GetCount() > 0 || !m_frame) {
        // Cleared rather than left standing, so counts from an earlier list cannot be read as
        // current ones.
        m_folders->clear();
        m_files->clear();
        return;
    }
    CDirRefTable listed;
    m_frame->GetEntries(kSourceScope, listed, 0);
    int folders = 0;
    int files = 0;
    for (int i = 0; i < listed.GetCount(); ++i) {
        DirEntryRefCountPtr entry = listed.GetAt(i);
        // A null entry counts as neither kind: five entries with one null and one folder give 1
        // and 3.
        if (entry.IsNull())
            continue;
        (entry->IsFolder(1) ? folders : files)++;
    }
    m_folders->setText(QString::number(folders));
    m_files->setText(QString::number(files));
}

QString CPropsNoSel::GetFoldersText() const
{
    return m_folders->text();
}
QString CPropsNoSel::GetFilesText() const
{
    return m_files->text();
}
