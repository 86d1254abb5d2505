/*
 * Asks for private folder passwords and for the folder that restored files go to, using modal
 * dialogs. A password travels from a masked edit into a dialog member when OK is accepted, and
 * from there as UTF-8 to the caller, with each step clearing the place it came from. Callers
 * therefore run DoModal first and take the password once, after IDOK. The prompts object at the
 * end wraps this sequence for code that knows only the prompts interface. The restore dialog keeps
 * its folder in the edit while it is open and copies it to its member through data exchange.
 */
#include "browser/CPrivateFolderDialogs.h"

#include "core/MessageBoxes.h"
#include "core/ShellItemList.h"
#include "core/ui/ShellLibraryHelper.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kPasswordId = 12078;
constexpr int kConfirmationId = 12079;
constexpr int kPasswordLength = 38;
constexpr UINT kEmptyPasswordCaption = 12238;
constexpr UINT kEmptyPasswordText = 12239;
constexpr UINT kMismatchText = 2997;
constexpr UINT kMismatchCaption = 2998;
constexpr UINT kNotAFolderFormat = 2017;
constexpr UINT kChooseFolderTitle = 12243;
constexpr UINT kBrowseIcon = 306;

QString Q(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Both ids are plain UINTs, so swapped arguments would still compile: the text comes first, then
// the caption.
void Warn(QWidget* owner, UINT textId, UINT captionId)
{
    ResourceMessageBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(owner), textId, captionId,
                       MB_OK | MB_ICONWARNING);
}

/// Reads an edit's text and wipes what the edit holds.
QString TakeEditText(orquil::ui::CDialog& dialog, int id)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    if (!edit)
        return {};
    QString text = edit->text();
    edit->clear();
    return text;
}

void PrepareEdit(orquil::ui::CDialog& dialog, int id, bool focus)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    if (!edit)
        return;
    // The limit counts UTF-16 units, not bytes, so the UTF-8 result can be longer: 38 letters "é"
    // become 76 bytes.
    edit->setMaxLength(kPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    if (focus)
        edit->setFocus();
}

// Empties its argument, so a second call gives an empty string. The returned copy belongs to the
// caller, who has to wipe it.
std::string TakeUtf8(QString& text)
{
    QByteArray bytes = text.toUtf8();
    std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    WipePassword(text);
    return out;
}

// An open modal dialog comes first, so that a prompt raised from within it is owned by it and not
// by the window behind. The result is null when the application has no active window.
QWidget* PromptOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

class DialogPrompts final : public IPrivateFolderPrompts {
public:
    // On cancel the caller's string is left as it was; true means that a non-empty password was
    // stored.
    bool AskNewPassword(std::string& password) override
    {
        CCreatePrivateFolderDlg dialog(PromptOwner());
        if (dialog.DoModal() != IDOK)
            return false;
        password = dialog.TakePassword();
        return !password.empty();
    }
    // True has two meanings: either createNew is set and the password is empty, or createNew is
    // false and the password holds the new attempt. Callers must look at createNew first.
    bool AskOpenPassword(std::string& password, bool& createNew) override
    {
        CIncorrectPrivateFolderPasswordDlg dialog(PromptOwner());
        // Reset before the dialog runs, so a cancel can't leave an old true behind.
        createNew = false;
        if (dialog.DoModal() != IDOK)
            return false;
        createNew = dialog.GetCreateNew() != FALSE;
        password = dialog.TakePassword();
        return createNew || !password.empty();
    }
};

} // namespace

void WipePassword(QString& text)
{
    // The characters are overwritten first because clearing alone drops the length without zeroing
    // them; the overloads below keep the same order.
    text.fill(QChar(u'\0'));
    text.clear();
}

void WipePassword(std::u16string& text)
{
    std::fill(text.begin(), text.end(), u'\0');
    text.clear();
}

void WipePassword(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

CCreatePrivateFolderDlg::CCreatePrivateFolderDlg(QWidget* parent) : CDialog(kTemplate, parent) {}

// Covers a password that was accepted but never taken.
CCreatePrivateFolderDlg::~CCreatePrivateFolderDlg()
{
    WipePassword(m_password);
    WipePassword(m_confirmation);
}

BOOL CCreatePrivateFolderDlg::OnInitDialog()
{
    PrepareEdit(*this, kPasswordId, true);
    PrepareEdit(*this, kConfirmationId, false);
    // FALSE tells the dialog, by the MFC convention, that focus has already been set; TRUE would
    // ask for the default focus instead.
    return FALSE;
}

void CCreatePrivateFolderDlg::OnOK()
{
    auto* password = qobject_cast<QLineEdit*>(GetDlgItem(kPasswordId));
    auto* confirmation = qobject_cast<QLineEdit*>(GetDlgItem(kConfirmationId));
    if (!password || !confirmation)
        return;
    // Checked before the comparison, since two empty edits would match and pass as a valid
    // password.
    if (password->text().isEmpty()) {
        Warn(this, kEmptyPasswordText, kEmptyPasswordCaption);
        password->setFocus();
        return;
    }
    // Exact comparison: a password differing only in letter case is another password.
    if (password->text() != confirmation->text()) {
        Warn(this, kMismatchText, kMismatchCaption);
        // Both edits keep their text, so the user can correct the confirmation alone.
        confirmation->setFocus();
        return;
    }
    // The member must be filled before the dialog ends, because TakePassword reads it after
    // DoModal returns. The confirmation has served its purpose once it matched and is dropped at
    // once.
    m_password = TakeEditText(*this, kPasswordId);
    m_confirmation = TakeEditText(*this, kConfirmationId);
    WipePassword(m_confirmation);
    EndDialog(IDOK);
}

std::string CCreatePrivateFolderDlg::TakePassword()
{
    return TakeUtf8(m_password);
}

CGetPrivateFolderPasswordDlg::CGetPrivateFolderPasswordDlg(QWidget* parent, int templateId)
    : CDialog(templateId, parent)
{
}

CGetPrivateFolderPasswordDlg::~CGetPrivateFolderPasswordDlg()
{
    WipePassword(m_password);
}

BOOL CGetPrivateFolderPasswordDlg::OnInitDialog()
{
    PrepareEdit(*this, kPasswordId, true);
    return FALSE;
}

void CGetPrivateFolderPasswordDlg::OnOK()
{
    auto* password = qobject_cast<QLineEdit*>(GetDlgItem(kPasswordId));
    if (!password)
        return;
    if (password->text().isEmpty()) {
        Warn(this, kEmptyPasswordText, kEmptyPasswordCaption);
        password->setFocus();
        return;
    }
    m_password = TakeEditText(*this, kPasswordId);
    EndDialog(IDOK);
}

std::string CGetPrivateFolderPasswordDlg::TakePassword()
{
    return TakeUtf8(m_password);
}

// Reuses the password edit and the OK handling of the base class with a different template, adding
// only the button that chooses a new folder.
CIncorrectPrivateFolderPasswordDlg::CIncorrectPrivateFolderPasswordDlg(QWidget* parent)
    : CGetPrivateFolderPasswordDlg(parent, kTemplate)
{
}

bool CIncorrectPrivateFolderPasswordDlg::OnCommand(int id, int code)
{
    // This button ends with IDOK too, but bypasses OnOK and its check for an empty edit. Anything
    // typed is discarded, so TakePassword then returns an empty string and only GetCreateNew tells
    // the two outcomes apart.
    if (id == kCreateNewId && code == orquil::ui::notices::BN_CLICKED) {
        QString typed = TakeEditText(*this, kPasswordId);
        WipePassword(typed);
        WipePassword(m_password);
        m_createNew = TRUE;
        EndDialog(IDOK);
        return true;
    }
    return CGetPrivateFolderPasswordDlg::OnCommand(id, code);
}

CRestorePrivateFolderFilesDlg::CRestorePrivateFolderFilesDlg(const std::u16string& folder, CDataManager* dataManager,
                                                             QWidget* parent)
    : CDialog(kTemplate, parent), m_folder(folder), m_dataManager(dataManager)
{
}

BOOL CRestorePrivateFolderFilesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* browse = qobject_cast<QToolButton*>(GetDlgItem(kBrowseId))) {
        const QIcon icon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(kBrowseIcon)));
        if (icon.isNull())
            browse->setText(QStringLiteral("..."));
        else
            browse->setIcon(icon);
        browse->setIconSize(QSize(16, 16));
    }
    return TRUE;
}

// Runs in both directions: the edit is filled from m_folder, and m_folder changes only when
// saving. A browsed folder thus stays in the edit until the dialog saves.
void CRestorePrivateFolderFilesDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    QString text = Q(m_folder);
    orquil::ui::DDX_Text(dx, kFolderId, text);
    if (dx->m_bSaveAndValidate)
        m_folder =
            std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// A null entry means the path is used as given; otherwise the entry's own path replaces it. The
// computer and network roots are refused with a message, and the edit keeps its previous text.
void CRestorePrivateFolderFilesDlg::TakeChosenFolder(const DirEntryRefCountPtr& entry, const std::u16string& path)
{
    std::u16string result = path;
    if (!entry.IsNull()) {
        if (entry->IsComputerRoot() || entry->IsNetworkRoot()) {
            CString text;
            text.Format(orquil::lang::LoadString(kNotAFolderFormat).c_str(), entry->GetName().c_str());
            MessageBoxW(orquil::widgets::HandleFromWidget(this), reinterpret_cast<LPCWSTR>(text.GetString()),
                        reinterpret_cast<LPCWSTR>(windowTitle().utf16()), MB_OK | MB_ICONWARNING);
            return;
        }
        result = entry->GetPath();
    }
    if (result.empty())
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFolderId)))
        edit->setText(Q(result));
}

bool CRestorePrivateFolderFilesDlg::OnCommand(int id, int code)
{
    if (id != kBrowseId || code != orquil::ui::notices::BN_CLICKED)
        return CDialog::OnCommand(id, code);
    QString typed;
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFolderId)))
        typed = edit->text();
    // Stays empty when nothing is typed, in which case the browser gets a null start folder.
    UniquePidl start;
    if (auto desktop = SHGetDesktopFolder(); desktop && !typed.isEmpty())
        start = ParsePathToPidl(*desktop,
                                std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                                                    static_cast<std::size_t>(typed.size())),
                                nullptr);
    std::string chosen;
    if (BrowseForFolderPath(this, CString(orquil::lang::LoadString(kChooseFolderTitle)), start.get(), TRUE, chosen)) {
        const QString text = QString::fromStdString(chosen);
        const std::u16string path(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
        TakeChosenFolder(m_dataManager ? m_dataManager->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr(), path);
    }
    // A cancelled browse also counts as handled and leaves the edit unchanged.
    return true;
}

// One shared object, created on the first call, is enough because it holds no state: each question
// builds its own dialog.
IPrivateFolderPrompts& PrivateFolderDialogPrompts()
{
    static DialogPrompts prompts;
    return prompts;
}
