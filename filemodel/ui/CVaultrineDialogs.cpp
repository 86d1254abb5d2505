/*
 * Supplies the user interface for cataloguing discs: naming a disc, showing progress, choosing
 * folders and binding a catalogued disc to a new one. CQtVaultrineCatalogingUI runs a modal dialog
 * for each question and keeps one progress window between BeginProgress and EndProgress; its
 * progress calls also work when there is no window. RebindVaultrineToDiscInDrive does the whole
 * rebind by itself, from finding the drive to the dialog. The install and remove functions
 * register the shared prompts as plain pointers to objects kept in one static.
 */
#include "filemodel/ui/CVaultrineDialogs.h"

#include "core/ui/CWaitCursor.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/ProgressDialog.h"
#include "filemodel/folders/DiscFolderSelection.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/ui/CArcPasswordDlg.h"
#include "filemodel/ui/CDiscDialogs.h"
#include "filemodel/ui/CSpecifyFoldersDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace {

constexpr UINT kNameDiscCaption = 17157;
constexpr UINT kRebindCaption = 17158;
constexpr UINT kRebindTitle = 17108;
constexpr UINT kRebindMessage = 17143;

void SetVaultrineDialogText(QDialog* dialog, int id, const std::u16string& text)
{
    if (auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, id)))
        label->setText(QString::fromStdU16String(text));
}

// Joins parent and name with exactly one slash where the parent is not empty: "a/b" and "c" give
// "a/b/c", "/" and "c" give "/c", and an empty parent gives "c".
std::u16string FolderPathOf(const ImageFolder& folder)
{
    if (folder.parentPath.empty())
        return folder.name;
    return folder.parentPath.back() == u'/' ? folder.parentPath + folder.name : folder.parentPath + u'/' + folder.name;
}

// Owns the prompts whose plain pointers are registered elsewhere. They are kept after removal, so
// a later install can reuse them.
struct InstalledDialogs {
    std::unique_ptr<CArcPasswordDlg> password;
    std::unique_ptr<CInsertDiscDlg> insertDisc;
    std::unique_ptr<CQtDiscDriveChooser> chooser;
};

InstalledDialogs& Installed()
{
    static InstalledDialogs dialogs;
    return dialogs;
}

} // namespace

// The index is not owned; it supplies the proposed name and receives the accepted one, so it must
// outlive the dialog.
CVaultrineNameDlg::CVaultrineNameDlg(CDiscIndex* index, std::u16string label, QWidget* parent, HINSTANCE resources)
    : m_index(index), m_label(std::move(label)), m_parent(parent), m_resources(resources)
{
}

CVaultrineNameDlg::~CVaultrineNameDlg() = default;

QDialog* CVaultrineNameDlg::Create()
{
    if (m_dialog)
        return m_dialog.get();
    m_dialog = orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_NAME_DISC, m_parent);
    if (!m_dialog || m_index == nullptr)
        return nullptr;
    QDialog* dialog = m_dialog.get();
    m_name = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog, IDC_NAME_DISC_NAME));
    if (m_name == nullptr) {
        m_dialog.reset();
        return nullptr;
    }
    m_name->setMaxLength(kVaultrineNameFieldMax);
    // The proposal is the first of these that is not empty: the name already in the index, the
    // label passed in, the header's volume label, a text from the language resources. A disc
    // labelled "PHOTOS" without a name is thus offered as "PHOTOS".
    std::u16string proposal = m_index->GetVaultrineName();
    if (proposal.empty())
        proposal = m_label;
    if (proposal.empty())
        proposal = m_index->Header().VolumeLabel();
    if (proposal.empty())
        proposal = orquil::lang::LoadString(17108);
    m_name->setText(QString::fromStdU16String(proposal));
    m_name->selectAll();
    SetVaultrineDialogText(dialog, IDC_NAME_DISC_ID, m_index->Header().DiscID());
    SetVaultrineDialogText(dialog, IDC_NAME_DISC_LABEL, m_label);
    if (auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK)))
        QObject::connect(ok, &QPushButton::clicked, dialog, [this] { TryAccept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
    return dialog;
}

// Returns true only when the name was stored and the dialog ended. A rejected name leaves the
// index untouched and the dialog open.
bool CVaultrineNameDlg::TryAccept()
{
    if (m_dialog == nullptr || m_name == nullptr)
        return false;
    std::u16string name = m_name->text().toStdU16String();
    // The check gives 0 for a usable name and otherwise the string id of the message to show.
    if (const UINT problem = CheckVaultrineName(name); problem != 0) {
        const std::u16string text = orquil::lang::LoadString(problem);
        const std::u16string caption = orquil::lang::LoadString(kNameDiscCaption);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONERROR);
        m_name->setFocus();
        // Selecting the whole text lets the user type a new name straight over the rejected one.
        m_name->selectAll();
        return false;
    }
    m_index->SetVaultrineName(name);
    m_dialog->done(IDOK);
    return true;
}

INT_PTR CVaultrineNameDlg::DoModal()
{
    QDialog* dialog = Create();
    if (dialog == nullptr)
        return -1;
    return dialog->exec() == IDOK ? IDOK : IDCANCEL;
}

CQtVaultrineCatalogingUI::CQtVaultrineCatalogingUI(QWidget* owner, HINSTANCE resources)
    : m_owner(owner), m_resources(resources)
{
}

CQtVaultrineCatalogingUI::~CQtVaultrineCatalogingUI()
{
    EndProgress();
}

// Any earlier progress is ended first, so calls do not nest and a single EndProgress closes the
// latest.
void CQtVaultrineCatalogingUI::BeginProgress(UINT title, UINT message)
{
    EndProgress();
    m_wait = std::make_unique<CWaitCursor>();
    auto progress = std::make_unique<ProgressDialog>();
    // If the window cannot be created, the wait cursor stays and m_progress remains null, which
    // the other progress calls take as nothing to show.
    if (!progress->Create(m_resources, m_owner, 0, 0, FALSE, FALSE, FALSE))
        return;
    progress->SetTitleFromResource(title);
    progress->SetMessageFromResource(message);
    progress->Show();
    // Stored only once it is fully set up, so a non-null m_progress means a created window.
    m_progress = std::move(progress);
}

// May be called repeatedly or without a BeginProgress. The window is destroyed before its object
// is released.
void CQtVaultrineCatalogingUI::EndProgress()
{
    if (m_progress)
        m_progress->Destroy();
    m_progress.reset();
    m_wait.reset();
}

void CQtVaultrineCatalogingUI::ShowProgress(bool show)
{
    if (!m_progress)
        return;
    if (show)
        m_progress->Show();
    else
        m_progress->Hide();
}

void CQtVaultrineCatalogingUI::SetProgressMessage(UINT message)
{
    if (m_progress)
        m_progress->SetMessageFromResource(message);
}

void CQtVaultrineCatalogingUI::SetProgressText(const std::u16string& text)
{
    if (m_progress)
        m_progress->SetDetailText(CString(text.c_str()));
}

bool CQtVaultrineCatalogingUI::Step(int position, int count)
{
    // Without a window there is nothing to cancel with, so the answer is true and the work carries
    // on.
    return !m_progress || ProgressDialog::StepCallback(m_progress.get(), position, count) != 0;
}

bool CQtVaultrineCatalogingUI::IsCancelled()
{
    return m_progress && m_progress->cancelled != 0;
}

bool CQtVaultrineCatalogingUI::NameDisc(CDiscIndex& index, const std::u16string& label)
{
    CVaultrineNameDlg dialog(&index, label, m_owner, m_resources);
    // The accepted name is already in the index by now; the result only tells whether that
    // happened.
    return dialog.DoModal() == IDOK;
}

bool CQtVaultrineCatalogingUI::ChooseFolders(std::vector<ImageFolder>& folders, const std::u16string& name)
{
    std::vector<bool> own;
    own.reserve(folders.size());
    for (const ImageFolder& folder : folders)
        own.push_back(HasImages(FolderPathOf(folder), IsDiscImageFileName));
    CSpecifyFoldersDlg dialog(name, m_owner, m_resources);
    dialog.SetFolders(&folders, std::move(own));
    return dialog.DoModal() == IDOK;
}

bool CQtVaultrineCatalogingUI::ConfirmRebind()
{
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_CONFIRM_REBIND, m_owner);
    // A question that cannot be shown counts as a no, so nothing is rebound without an explicit
    // OK.
    if (!dialog)
        return false;
    QDialog* raw = dialog.get();
    if (auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDOK)))
        QObject::connect(ok, &QPushButton::clicked, raw, [raw] { raw->done(IDOK); });
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(IDCANCEL); });
    return raw->exec() == IDOK;
}

std::optional<VaultrineRoot> CQtVaultrineCatalogingUI::Rebind(IVaultrineCatalog& catalog, const std::u16string& discId,
                                                              const std::u16string& label,
                                                              const std::u16string& driveRoot)
{
    // The drive's root is passed as the dialog's descriptive text, next to the new disc ID and
    // label.
    CRebindVaultrineDlg dialog(&catalog, discId, label, driveRoot, m_owner, m_resources);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    // The getter returns a reference into the local dialog; returning by value copies the record
    // before the dialog goes.
    return dialog.GetChosenRecord();
}

// True only when the catalogue took the rebind. No drive, an unreadable disc and a cancelled
// dialog all give false.
bool RebindVaultrineToDiscInDrive(IVaultrineCatalog& catalog, QWidget* owner, HINSTANCE resources)
{
    ProgressDialog progress;
    // The progress window is optional: if it cannot be created, the search runs without it.
    const bool shown = progress.Create(resources, owner, 0, 0, FALSE, FALSE, FALSE) != FALSE;
    if (shown) {
        progress.SetTitleFromResource(kRebindTitle);
        progress.SetMessageFromResource(kRebindMessage);
        progress.Show();
    }
    std::unique_ptr<DiscReader> reader;
    std::u16string driveRoot;
    const bool found = ChooseVaultrineDiscDrive(reader, driveRoot, nullptr, kRebindCaption, 0);
    // Closed before the result is looked at, so it is gone on the failure paths and does not stay
    // up beside the rebind dialog.
    if (shown)
        progress.Destroy();
    if (!found || !reader)
        return false;
    // A temporary index that only receives the header read from the disc, which holds the new disc
    // ID.
    CDiscIndex index;
    std::u16string label;
    if (!reader->ReadDiscInfo(index.MutableHeader(), label))
        return false;
    CRebindVaultrineDlg dialog(&catalog, index.Header().DiscID(), label, driveRoot, owner, resources);
    return dialog.DoModal() == IDOK;
}

void InstallFolderModelDialogs(HINSTANCE resources)
{
    InstalledDialogs& dialogs = Installed();
    // The three are created together, so testing one is enough. Later calls register the same
    // objects again and keep the resource handle of the first call.
    if (!dialogs.password) {
        dialogs.password = std::make_unique<CArcPasswordDlg>(resources);
        dialogs.insertDisc = std::make_unique<CInsertDiscDlg>(resources);
        dialogs.chooser = std::make_unique<CQtDiscDriveChooser>(resources);
    }
    SetArchivePasswordPrompt(dialogs.password.get());
    SetInsertDiscPrompt(dialogs.insertDisc.get());
    SetDiscDriveChooser(dialogs.chooser.get());
    InstallFolderModelIcons();
}

// Takes back a prompt only while it is still the one installed here, so a replacement set by other
// code stays. The icon provider is cleared in any case.
void RemoveFolderModelDialogs()
{
    InstalledDialogs& dialogs = Installed();
    if (GetInsertDiscPrompt() == dialogs.insertDisc.get())
        SetInsertDiscPrompt(nullptr);
    if (GetDiscDriveChooser() == dialogs.chooser.get())
        SetDiscDriveChooser(nullptr);
    if (GetArchivePasswordPrompt() == dialogs.password.get())
        SetArchivePasswordPrompt(nullptr);
    SetFileIconIndexProvider({});
}
