/*
 * Collects the name, folder and switch for a new catalogue file and accepts them only when the
 * resulting path does not exist yet. DoDataExchange moves the three values between controls and
 * members. OnOK then trims and completes the name, stores it with the folder and checks the path
 * that GetDatabasePath joins from them. Browsing changes only the folder control, so m_folder
 * follows at the next data exchange.
 */
#include "shell/services/CNewDatabaseDlg.h"

#include "shell/services/ShellHelpers.h"
#include "core/FileSystem.h"
#include "core/ShellItemList.h"
#include "core/ui/ShellLibraryHelper.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/PromptService.h"

#include <filesystem>
#include <string>

namespace orquil::options {

namespace {

constexpr char16_t kDatabaseExtension[] = u".dbin";

bool PathExistsNoThrow(const QString& path, bool folder)
{
    // The error_code overloads return false on a file-system error instead of throwing, so a path
    // that cannot be queried counts as missing.
    std::error_code error;
    const std::filesystem::path native(path.toStdString());
    return folder ? std::filesystem::is_directory(native, error) : std::filesystem::exists(native, error);
}

} // namespace

CNewDatabaseDlg::CNewDatabaseDlg() : CDialog(IDD_NEW_DATABASE, nullptr) {}

CNewDatabaseDlg::~CNewDatabaseDlg()
{
    if (m_handle)
        m_handle->DestroyHandle();
}

BOOL CNewDatabaseDlg::OnInitDialog()
{
    if (!m_handle) {
        m_handle = std::make_unique<CWindowBase>();
        m_handle->CreateHandle({}, {}, this);
    }
    return CDialog::OnInitDialog();
}

void CNewDatabaseDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Text(dx, IDC_NEW_DATABASE_NAME, m_name);
    orquil::ui::DDX_Text(dx, IDC_NEW_DATABASE_FOLDER, m_folder);
    orquil::ui::DDX_Check(dx, IDC_NEW_DATABASE_CHECK, m_check);
}

bool CNewDatabaseDlg::OnCommand(int id, int code)
{
    if (id == IDC_NEW_DATABASE_BROWSE) {
        OnBrowse();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

bool CNewDatabaseDlg::ChooseFolder(const QString& title, const QString& start, QString& chosen)
{
    // Over 260 characters the start folder is not parsed: the chooser opens at its default.
    UniquePidl startList;
    if (start.size() <= 260 && !start.isEmpty())
        startList = PathToPidl(start.toStdU16String(), nullptr);
    std::string path;
    if (!BrowseForFolderPath(this, CString(title.toStdU16String()), startList.get(), TRUE, path))
        return false;
    chosen = QString::fromStdString(path);
    return true;
}

void CNewDatabaseDlg::OnBrowse()
{
    const QString title = QString::fromStdU16String(orquil::lang::LoadString(IDS_NEW_DATABASE_BROWSE_TITLE)).left(100);
    QString start;
    // An exchange built with true reads the control and one built with false writes it. Reading
    // here starts the chooser at what the user has typed so far, without touching m_folder.
    orquil::ui::CDataExchange dx(this, true);
    orquil::ui::DDX_Text(&dx, IDC_NEW_DATABASE_FOLDER, start);
    QString chosen;
    if (ChooseFolder(title, start, chosen)) {
        QString folder = chosen;
        orquil::ui::CDataExchange back(this, false);
        orquil::ui::DDX_Text(&back, IDC_NEW_DATABASE_FOLDER, folder);
    }
}

QString CNewDatabaseDlg::GetDatabasePath() const
{
    QString path = m_folder.trimmed();
    // The folders "/data" and "/data/" both give "/data/x.dbin" for the name "x.dbin".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + m_name;
}

void CNewDatabaseDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    QString name = m_name.trimmed();
    const QString folder = m_folder.trimmed();
    const QString extension = QString::fromStdU16String(kDatabaseExtension);
    // The extension counts only where it ends the name ("x.dbin.old" gets one more).
    const qsizetype first = name.indexOf(extension);
    // For "x.dbin" the extension is found at 1 and 6 - 5 is 1, so the name stays. The test for a
    // negative position matters for four-character names: "abcd" gives -1 on both sides and would
    // otherwise pass as already having the extension.
    if (first < 0 || first != name.size() - extension.size())
        name += extension;
    // The comparison comes after the extension is added, so a blank name and a typed ".dbin" both
    // end here.
    if (name == extension)
        return; // an empty name: nothing to say, the dialog stays
    const HWND owner = m_handle ? m_handle->GetSafeHwnd() : nullptr;
    if (!ValidateFileNameWithMessage(nullptr, owner, name.toStdU16String()))
        return;
    if (!PathExistsNoThrow(folder, true)) {
        const std::u16string question = orquil::lang::LoadString(IDS_NEW_DATABASE_CREATE_FOLDER);
        const std::u16string caption = orquil::lang::LoadString(IDS_APPLICATION_TITLE_FOR_NEW_DATABASE);
        // Both answers carry on to the check below, so IDOK does not tell the opener that the
        // folder exists.
        if (MessageBoxW(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            CreateFolderPath(folder.toStdU16String(), false);
    }
    // The members must be set before the check, because GetDatabasePath builds the path from them
    // and the opener reads the same values after IDOK.
    m_name = name;
    m_folder = folder;
    if (!PathExistsNoThrow(GetDatabasePath(), false)) {
        EndDialog(IDOK);
        return;
    }
    // The dialog stays open after this message, so the user can choose another name or folder.
    const std::u16string exists = orquil::lang::LoadString(IDS_NEW_DATABASE_EXISTS);
    const std::u16string caption = orquil::lang::LoadString(IDS_APPLICATION_TITLE_FOR_NEW_DATABASE);
    MessageBoxW(owner, exists.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

} // namespace orquil::options
