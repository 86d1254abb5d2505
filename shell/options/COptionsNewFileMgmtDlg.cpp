/*
 * Edits the confirmation, recycle-bin, collision and renaming settings through two snapshots:
 * LoadPage fills m_loaded from three option groups and copies it to m_edited, the control exchange
 * works on m_edited, and ApplyPage writes back only the values where the two differ. The rename
 * separator takes its own path: OnInitDialog reads it into m_loadedSeparator, it then lives in its
 * edit box, and ApplyPage takes it from there. CheckSeparator guards that box on each change and
 * again from Validate.
 */
#include "shell/options/COptionsNewFileMgmtDlg.h"

#include "core/CFeatureTable.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/FileOperationOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QLineEdit>

#include <string_view>

namespace orquil::options {

namespace {

// Either feature is enough. The answer sets the page's starting and reset value for keeping
// originals and decides whether that box is shown.
bool FileMgmtSavesOriginals()
{
    return IsFeatureEnabled(2) || IsFeatureEnabled(3);
}

} // namespace

bool IsRenameSeparatorAllowed(char16_t c)
{
    // Zero is what CheckSeparator passes for an empty edit, so it is refused here along with
    // letters and digits of any script. '_' and '-' pass, 'a' and '7' fail here, '?' fails on the
    // list below.
    if (c == 0 || QChar(c).isLetterOrNumber())
        return false;
    return std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos;
}

COptionsNewFileMgmtDlg::COptionsNewFileMgmtDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_FILE_MGMT, nullptr, options, IDS_OPTIONS_FILE_MGMT)
{
    // Both snapshots get the same value, so a page applied without a load sees no difference and
    // writes nothing for it.
    m_loaded.saveOriginals = m_edited.saveOriginals = FileMgmtSavesOriginals() ? 1 : 0;
}

void COptionsNewFileMgmtDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, IDC_FILE_CONFIRM_DELETE, m_edited.confirmDelete);
    orquil::ui::DDX_Check(dx, IDC_FILE_RECYCLE_BIN, m_edited.recycleBin);
    orquil::ui::DDX_Check(dx, IDC_FILE_CONFIRM_FOLDER_DELETE, m_edited.confirmFolderDelete);
    orquil::ui::DDX_Check(dx, IDC_FILE_CONFIRM_READ_ONLY, m_edited.confirmReadOnly);
    orquil::ui::DDX_Radio(dx, IDC_FILE_COLLIDE_FIRST, m_edited.collideAction);
    orquil::ui::DDX_Check(dx, IDC_FILE_CLICK_TO_RENAME, m_edited.clickToRename);
    orquil::ui::DDX_Check(dx, IDC_FILE_COPY_DB_INFO, m_edited.copyDbInfo);
    orquil::ui::DDX_Check(dx, IDC_FILE_SAVE_ORIGINALS, m_edited.saveOriginals);
}

void COptionsNewFileMgmtDlg::LoadPage()
{
    if (m_options) {
        {
            auto ops = m_options->GetFileOperationOptions().GetGuard().Lock();
            // A nonzero stored value becomes 1 to match a check box. An untouched box then
            // compares equal in ApplyPage, and a stored 5 stays 5.
            m_loaded.confirmDelete = ops->ConfirmDelete != 0;
            m_loaded.recycleBin = ops->UseRecycleBin != 0;
            m_loaded.confirmFolderDelete = ops->ConfirmDirectoryDelete != 0;
            m_loaded.confirmReadOnly = ops->ConfirmReadOnly != 0;
            m_loaded.copyDbInfo = ops->CopyPreserveDBInfo != 0;
            m_loaded.saveOriginals = ops->SaveOriginals != 0;
        }
        // A button index, not a flag, so it is kept as stored.
        m_loaded.collideAction = static_cast<int>(m_options->GetMoveCopyOptions().GetGuard().Lock()->MoveCopyCollideAction);
        m_loaded.clickToRename = m_options->GetFileListOptions().GetGuard().Lock()->ClickToRename != 0;
    }
    m_edited = m_loaded;
}

BOOL COptionsNewFileMgmtDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    if (m_options)
        m_loadedSeparator = m_options->GetFileOperationOptions().GetGuard().Lock()->RenameSeparator;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FILE_RENAME_SEPARATOR))) {
        edit->setMaxLength(1);
        edit->setText(m_loadedSeparator ? QString(QChar(m_loadedSeparator)) : QString());
    }
    if (!FileMgmtSavesOriginals()) {
        for (const int id : {IDC_FILE_SAVE_ORIGINALS, IDC_FILE_SAVE_ORIGINALS_LABEL}) {
            if (QWidget* control = GetDlgItem(id))
                control->hide();
        }
    }
    return TRUE;
}

bool COptionsNewFileMgmtDlg::CheckSeparator(char16_t* separator)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FILE_RENAME_SEPARATOR));
    // Without the edit there is nothing to refuse, so Validate does not block the page.
    if (!edit)
        return true;
    const QString text = edit->text();
    const char16_t c = text.isEmpty() ? u'\0' : text.at(0).unicode();
    if (IsRenameSeparatorAllowed(c)) {
        if (separator)
            *separator = c;
        return true;
    }
    const std::u16string message = orquil::lang::LoadString(IDS_RENAME_SEPARATOR_INVALID);
    const std::u16string caption = orquil::lang::LoadString(2);
    MessageBoxW(orquil::widgets::HandleFromWidget(this), message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool COptionsNewFileMgmtDlg::OnCommand(int id, int code)
{
    if (id == IDC_FILE_RENAME_SEPARATOR && code == orquil::ui::notices::EN_CHANGE) {
        CheckSeparator(nullptr);
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

BOOL COptionsNewFileMgmtDlg::Validate()
{
    // A refused or missing separator never reaches the store: names built with it would be
    // unusable, and an empty edit would store the character 0.
    return CheckSeparator(nullptr) ? TRUE : FALSE;
}

void COptionsNewFileMgmtDlg::ApplyPage()
{
    if (!m_options)
        return;
    // The first parameter refers into a locked group. Where the lock is a temporary in the call
    // below, it lives until the full expression ends, so the reference stays valid while this
    // writes.
    const auto write = [this](DWORD& stored, int edited, int loaded) {
        if (edited != loaded) {
            stored = static_cast<DWORD>(edited);
            m_changed = 1;
        }
    };
    {
        auto ops = m_options->GetFileOperationOptions().GetGuard().Lock();
        write(ops->ConfirmDirectoryDelete, m_edited.confirmFolderDelete, m_loaded.confirmFolderDelete);
        write(ops->ConfirmReadOnly, m_edited.confirmReadOnly, m_loaded.confirmReadOnly);
        write(ops->ConfirmDelete, m_edited.confirmDelete, m_loaded.confirmDelete);
        write(ops->UseRecycleBin, m_edited.recycleBin, m_loaded.recycleBin);
    }
    // No button checked leaves the stored answer as it is.
    if (m_edited.collideAction >= 0)
        write(m_options->GetMoveCopyOptions().GetGuard().Lock()->MoveCopyCollideAction, m_edited.collideAction,
              m_loaded.collideAction);
    write(m_options->GetFileListOptions().GetGuard().Lock()->ClickToRename, m_edited.clickToRename,
          m_loaded.clickToRename);
    // Locked anew: the block above released this group before the other two were taken.
    auto ops = m_options->GetFileOperationOptions().GetGuard().Lock();
    write(ops->CopyPreserveDBInfo, m_edited.copyDbInfo, m_loaded.copyDbInfo);
    // Starting from the loaded separator makes an empty or refused edit compare equal below, so
    // nothing is stored. With '_' loaded and '-' typed, the two differ and '-' is written.
    char16_t separator = m_loadedSeparator;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FILE_RENAME_SEPARATOR))) {
        const QString text = edit->text();
        if (!text.isEmpty() && IsRenameSeparatorAllowed(text.at(0).unicode()))
            separator = text.at(0).unicode();
    }
    if (QChar(separator).toLower() != QChar(m_loadedSeparator).toLower()) {
        ops->RenameSeparator = separator;
        m_changed = 1;
    }
    write(ops->SaveOriginals, m_edited.saveOriginals, m_loaded.saveOriginals);
}

// Changes m_edited alone; the store keeps its values until ApplyPage, and the separator edit keeps
// its text.
void COptionsNewFileMgmtDlg::ResetPage()
{
    m_edited.confirmDelete = 1;
    m_edited.recycleBin = 1;
    m_edited.confirmFolderDelete = 1;
    m_edited.confirmReadOnly = 1;
    m_edited.collideAction = 0;
    m_edited.clickToRename = 1;
    m_edited.copyDbInfo = 1;
    m_edited.saveOriginals = FileMgmtSavesOriginals() ? 1 : 0;
}

} // namespace orquil::options
