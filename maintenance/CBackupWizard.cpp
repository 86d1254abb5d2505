/*
 * Leads the user through a backup, with a CBackup object shared by the pages as the one place that
 * holds their choices. Each page's Next checks its input, hands it to that object and returns the
 * template id of the page to show, or kWizardStay to remain. An update goes from the welcome page
 * by the list of sets to the summary; a new set goes by type and location. The progress page then
 * runs the backup on a worker, whose reports are passed to the user-interface thread, and the
 * finish page closes the wizard.
 */
#include "maintenance/CBackupWizard.h"

#include "maintenance/PageControls.h"
#include "core/ui/DialogTemplates.h"
#include "core/FileSystem.h"
#include "core/Volumes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>

#include <filesystem>
#include <system_error>

namespace orquil::backup {

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kHelpTopic = u"4300.html";
// Counted in UTF-16 units, both by the name field's limit and by the check in the location page.
constexpr int kMostNameLength = 40;

enum : int {
    IDS_WIZARD_CAPTION = 6214,
    IDS_WELCOME_TITLE = 6210,
    IDS_WELCOME_TEXT = 6212,
    IDS_THUMBS_NONE = 6211,
    IDS_THUMBS_ALL = 6306,
    IDS_THUMBS_OFFLINE = 6213,
    IDS_SCOPE_LOCAL = 6248,
    IDS_SCOPE_NETWORK = 6250,
    IDS_REMOVABLE = 6235,
    IDS_LOCATION_TEXT = 6222,
    IDS_LOCATION_TITLE = 6237,
    IDS_OPTICAL_DRIVE = 6065,
    IDS_LISTED_ALREADY = 11423,
    IDS_NOT_WRITABLE = 11424,
    IDS_NO_NAME = 6232,
    IDS_NAME_TAKEN = 11422,
    IDS_BAD_LOCATION = 6227,
    IDS_NO_ROOM = 11495,
    IDS_NO_KIND = 11496,
    IDS_NO_FOLDER = 11497,
    IDS_REMOVABLE_UPDATE = 11467,
    IDS_NO_UNIT_NAME = 11479,
    IDS_UNIT_NOT_WRITABLE = 11499,
    IDS_NO_SET = 11498,
    IDS_FINISHED = 11429,
};

QString Text(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

using pagecontrols::Control;
using pagecontrols::SetText;
using pagecontrols::ShowControl;

// A control missing from the template reads as not checked.
bool Checked(const QWidget* page, int id)
{
    auto* button = Control<QAbstractButton>(page, id);
    return button && button->isChecked();
}

void SetChecked(const QWidget* page, int id, bool on)
{
    if (auto* button = Control<QAbstractButton>(page, id))
        button->setChecked(on);
}

void Enable(const QWidget* page, int id, bool on)
{
    if (QWidget* control = ui::FindDialogControl(page, id))
        control->setEnabled(on);
}

// Returns the button pressed, so the same helper serves for warnings and for yes/no questions.
int Box(QWidget* page, int textId, UINT type = MB_OK | MB_ICONWARNING)
{
    const std::u16string text = lang::LoadString(static_cast<UINT>(textId));
    const std::u16string caption = lang::LoadString(IDS_WIZARD_CAPTION);
    return MessageBoxW(widgets::HandleFromWidget(page), text.c_str(), caption.c_str(), type);
}

void TitleFont(const QWidget* page, int id)
{
    if (auto* label = Control<QLabel>(page, id)) {
        QFont font = label->font();
        font.setBold(true);
        // Three points larger, but at least 12: a font of 8 points becomes 12, one of 10 becomes
        // 13. A font sized in pixels reports -1 and also ends at 12.
        font.setPointSize(std::max(12, font.pointSize() + 3));
        label->setFont(font);
    }
}

void ShowHelp(QWidget* page)
{
    dialogs::ShowHelpTopic(page ? widgets::HandleFromWidget(page) : nullptr, kHelpTopic);
}

// The error code form of exists does not throw for a file system error; a path that cannot be
// examined counts as missing.
bool PathExists(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(fs::path(text::Utf16ToUtf8(path)), error);
}

// The flag for no thumbnails is tested first and wins; with neither flag set the text is the one
// for offline files.
QString ThumbnailText(std::uint32_t flags)
{
    return Text(flags & kNoThumbnails ? IDS_THUMBS_NONE : flags & kAllThumbnails ? IDS_THUMBS_ALL : IDS_THUMBS_OFFLINE);
}

// The combinations are tested from the largest down, because a test for images alone would also
// match a set that holds images and media.
QString ContentsText(std::uint32_t flags)
{
    const bool image = flags & kImageFiles, media = flags & kMediaFiles, archive = flags & kArchiveFiles;
    if (image && media && archive)
        return Text(6317);
    if (image && media)
        return Text(6315);
    if (image && archive)
        return Text(6316);
    if (media && archive)
        return Text(6314);
    if (image)
        return Text(6311);
    if (media)
        return Text(6308);
    if (archive)
        return Text(6309);
    return Text(6312);
}

/// The scope text, or nothing to show for a set of the catalogue alone.
void ShowScope(const QWidget* page, int labelId, int textId, const CBackupInfo& record)
{
    const bool files = !(record.RootFlags & kCatalogueOnly);
    ShowControl(page, labelId, files);
    ShowControl(page, textId, files);
    if (!files)
        return;
    SetText(page, textId,
            record.RootFlags & kScopeLocalRoots     ? Text(IDS_SCOPE_LOCAL)
            : record.RootFlags & kScopeLocalAndRemoteRoots ? Text(IDS_SCOPE_NETWORK)
                                                           : QString::fromStdU16String(record.RootFolder));
}

QString DateText(const FILETIME& time)
{
    std::u16string text;
    return FormatBackupDate(time, text) ? QString::fromStdU16String(text) : QString();
}

// A static inside the function exists from its first use, so a validator can be installed at any
// time during start-up. An empty one means that the built-in rule in NameAccepted applies.
BackupNameValidator& NameValidatorSlot()
{
    static BackupNameValidator validator;
    return validator;
}

/// A set's name must be one a file could have; the installed check warns about a bad one itself.
bool NameAccepted(QWidget* page, const std::u16string& name)
{
    if (const BackupNameValidator& validator = NameValidatorSlot())
        return validator(page, name);
    // The length 2 is given because the second character is a NUL, at which a plain literal would
    // end. "." and ".." are refused since they name folders. An empty name passes here; the
    // location page refuses it beforehand.
    return name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string::npos && name != u"." &&
           name != u"..";
}

// ---- pages

class CBackupPage : public ui::CPropertyPage {
public:
    CBackupPage(CBackup& backup, int templateId) : m_backup(backup)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, templateId, nullptr));
    }
    void OnHelp() override { ShowHelp(this); }

protected:
    // The cast is unchecked, so these pages may only be added to a CBackupWizard.
    CBackupWizard* Wizard() const { return static_cast<CBackupWizard*>(Sheet()); }
    CBackup& m_backup;
};

// Chooses between a new set and the update of an existing one. The choice is kept in the page, so
// it is shown again when the user comes back.
class CBackupWelcomePage : public CBackupPage {
public:
    explicit CBackupWelcomePage(CBackup& backup) : CBackupPage(backup, IDD_BACKUP_WELCOME)
    {
        SetText(this, 6113, Text(IDS_WELCOME_TITLE));
        TitleFont(this, 6113);
        SetText(this, 6114, Text(IDS_WELCOME_TEXT));
        SetChecked(this, IDC_BACKUP_NEW, true);
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_NEXT);
        const bool any = !m_backup.GetBackupList().empty();
        Enable(this, IDC_BACKUP_UPDATE, any);
        // With no set left to update, an earlier choice is dropped; otherwise the disabled button
        // would be selected.
        if (!any)
            m_update = false;
        SetChecked(this, m_update ? IDC_BACKUP_UPDATE : IDC_BACKUP_NEW, true);
        return true;
    }
    int OnWizardNext() override
    {
        m_update = Checked(this, IDC_BACKUP_UPDATE) && !m_backup.GetBackupList().empty();
        return m_update ? IDD_BACKUP_UPDATE : IDD_BACKUP_TYPE;
    }

private:
    bool m_update = false;
};

// The rows of the box stand in the order of GetBackupList(), and the current row is used as an
// index into that list. The box is filled once, when the page is built, so the list must keep its
// order while the wizard is open.
class CBackupUpdatePage : public CBackupPage {
public:
    explicit CBackupUpdatePage(CBackup& backup) : CBackupPage(backup, IDD_BACKUP_UPDATE)
    {
        m_sets = Control<QComboBox>(this, IDC_BACKUP_SETS);
        if (m_sets) {
            for (const CBackupInfo& set : m_backup.GetBackupList())
                m_sets->addItem(QString::fromStdU16String(set.Name), QVariant::fromValue<qlonglong>(set.UnitID));
            // Connected after the box is filled, so that the first item added does not already
            // trigger ShowDetails; the constructor calls it once itself.
            QObject::connect(m_sets, &QComboBox::currentIndexChanged, this, [this] { ShowDetails(); });
        }
        ShowDetails();
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        return true;
    }
    int OnWizardBack() override { return IDD_BACKUP_WELCOME; }
    int OnWizardNext() override
    {
        const int index = m_sets ? m_sets->currentIndex() : -1;
        const auto& list = m_backup.GetBackupList();
        // The index is -1 when the box is missing or empty, which ends here with a message.
        if (index < 0 || index >= static_cast<int>(list.size())) {
            Box(this, IDS_NO_SET);
            return ui::kWizardStay;
        }
        const CBackupInfo& entry = list[static_cast<std::size_t>(index)];
        // The question is asked only for sets with files on fixed media: a removable medium may
        // simply not be inserted, and a set of the catalogue alone passes without it. Any answer
        // but yes stays on the page.
        if (!(entry.RootFlags & (kRemovableMedia | kCatalogueOnly)) && !PathExists(entry.BackupPath) &&
            Box(this, IDS_BACKUP_ASK_LOCATION_GONE, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return ui::kWizardStay;
        // PrepareUpdate has to succeed before the summary opens, because that page shows what
        // Current() holds.
        switch (m_backup.PrepareUpdate(entry)) {
        case 0: return IDD_BACKUP_SUMMARY;
        case -4: Box(this, IDS_REMOVABLE_UPDATE); break;
        case -5: Box(this, IDS_NO_UNIT_NAME); break;
        case -6: Box(this, IDS_UNIT_NOT_WRITABLE); break;
        default: Box(this, IDS_NO_SET); break;
        }
        return ui::kWizardStay;
    }

private:
    void ShowDetails()
    {
        const int index = m_sets ? m_sets->currentIndex() : -1;
        const auto& list = m_backup.GetBackupList();
        if (index < 0 || index >= static_cast<int>(list.size()))
            return;
        const CBackupInfo& entry = list[static_cast<std::size_t>(index)];
        SetText(this, 11032, DateText(entry.Date));
        QString location = QString::fromStdU16String(entry.BackupPath);
        const int slash = location.lastIndexOf(u'/');
        // Shows the folder the unit lies in: "/b/set/unit" becomes "/b/set/". A path whose only
        // slash is the first character is shown whole.
        if (slash > 0)
            location = location.left(slash + 1);
        if (entry.RootFlags & kRemovableMedia)
            location = QStringLiteral("(") + Text(IDS_REMOVABLE) + QStringLiteral(") ") + location;
        SetText(this, 6158, location);
        SetText(this, 6123, ThumbnailText(entry.RootFlags));
        SetText(this, 6124, ContentsText(entry.RootFlags));
        ShowScope(this, 6374, 6125, entry);
    }

    QComboBox* m_sets = nullptr;
};

// Collects the thumbnails, file kinds and scope of a new set. The file controls count only while
// the box for files is checked; otherwise kinds and scope stay 0 and the folder empty.
class CBackupTypePage : public CBackupPage {
public:
    explicit CBackupTypePage(CBackup& backup) : CBackupPage(backup, IDD_BACKUP_TYPE)
    {
        SetChecked(this, IDC_BACKUP_THUMBS_NONE, true);
        SetChecked(this, IDC_BACKUP_IMAGES, true);
        SetChecked(this, IDC_BACKUP_SCOPE_LOCAL, true);
        // These are the controls that UpdateEnabled depends on. The defaults above are set before
        // connecting, so the call at the end brings the page into its first state.
        for (const int id : {IDC_BACKUP_FILES, IDC_BACKUP_SCOPE_LOCAL, IDC_BACKUP_SCOPE_NETWORK, IDC_BACKUP_SCOPE_FOLDER})
            if (auto* button = Control<QAbstractButton>(this, id))
                QObject::connect(button, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
        if (auto* browse = Control<QAbstractButton>(this, IDC_BACKUP_FOLDER_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
        UpdateEnabled();
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        return true;
    }
    int OnWizardBack() override { return IDD_BACKUP_WELCOME; }
    int OnWizardNext() override
    {
        const bool files = Checked(this, IDC_BACKUP_FILES);
        std::uint32_t kinds = 0;
        std::uint32_t scope = 0;
        std::u16string folder;
        if (files) {
            kinds = (Checked(this, IDC_BACKUP_IMAGES) ? kImageFiles : 0u) | (Checked(this, IDC_BACKUP_MEDIA) ? kMediaFiles : 0u) |
                    (Checked(this, IDC_BACKUP_ARCHIVES) ? kArchiveFiles : 0u);
            if (kinds == 0) {
                Box(this, IDS_NO_KIND);
                return ui::kWizardStay;
            }
            // The folder is asked first, then the network; when neither is checked the scope is
            // the local roots.
            scope = Checked(this, IDC_BACKUP_SCOPE_FOLDER)    ? kScopeFolderTree
                    : Checked(this, IDC_BACKUP_SCOPE_NETWORK) ? kScopeLocalAndRemoteRoots
                                                              : kScopeLocalRoots;
            if (scope == kScopeFolderTree) {
                auto* field = Control<QLineEdit>(this, IDC_BACKUP_FOLDER);
                QString typed = field ? field->text().trimmed() : QString();
                if (!typed.isEmpty()) {
                    std::error_code error;
                    // A relative path is made absolute and cleaned, then written back so the user
                    // sees what will be used. With "/home" as the working folder, "pics/../docs"
                    // becomes "/home/docs". If it cannot be resolved, the typed text stands and
                    // the folder test below decides.
                    const fs::path full = fs::absolute(fs::path(typed.toStdString()), error);
                    if (!error)
                        typed = QString::fromStdString(full.lexically_normal().string());
                    if (field)
                        field->setText(typed);
                }
                std::error_code error;
                if (typed.isEmpty() || !fs::is_directory(fs::path(typed.toStdString()), error)) {
                    Box(this, IDS_NO_FOLDER);
                    if (field)
                        field->setFocus();
                    return ui::kWizardStay;
                }
                folder = U(typed);
            }
        }
        const std::uint32_t thumbnails = Checked(this, IDC_BACKUP_THUMBS_ALL)       ? kAllThumbnails
                                         : Checked(this, IDC_BACKUP_THUMBS_OFFLINE) ? kOfflineThumbnails
                                                                                    : kNoThumbnails;
        // Called before the page changes, since the location page reads the set's name from
        // Current() when it is shown.
        m_backup.PrepareNewSet(thumbnails, kinds, scope, folder);
        return IDD_BACKUP_LOCATION;
    }

private:
    void UpdateEnabled()
    {
        const bool files = Checked(this, IDC_BACKUP_FILES);
        for (const int id : {IDC_BACKUP_IMAGES, IDC_BACKUP_MEDIA, IDC_BACKUP_ARCHIVES, IDC_BACKUP_SCOPE_LOCAL,
                             IDC_BACKUP_SCOPE_NETWORK, IDC_BACKUP_SCOPE_FOLDER, 6167})
            Enable(this, id, files);
        // The folder field and its button need both the box for files and the folder scope.
        const bool folder = files && Checked(this, IDC_BACKUP_SCOPE_FOLDER);
        Enable(this, IDC_BACKUP_FOLDER, folder);
        Enable(this, IDC_BACKUP_FOLDER_BROWSE, folder);
    }
    void Browse()
    {
        auto* field = Control<QLineEdit>(this, IDC_BACKUP_FOLDER);
        std::u16string chosen;
        const auto& browse = Wizard()->Services().browseFolder;
        // A cancelled choice returns false and leaves the field unchanged.
        if (browse && browse(this, {}, field ? U(field->text()) : std::u16string(), chosen) && field)
            field->setText(QString::fromStdU16String(chosen));
    }
};

// Asks where the set goes and what it is called. The list's own texts are the data: the chosen
// row's text is what goes to ApplyLocation.
class CBackupLocationPage : public CBackupPage {
public:
    CBackupLocationPage(CBackup& backup, std::u16string lastLocation) : CBackupPage(backup, IDD_BACKUP_LOCATION)
    {
        m_list = Control<QListWidget>(this, IDC_BACKUP_LOCATIONS);
        m_name = Control<QLineEdit>(this, IDC_BACKUP_NAME);
        if (m_name)
            m_name->setMaxLength(kMostNameLength);
        if (m_list) {
            m_list->addItem(QString::fromStdU16String(m_backup.DefaultLocation()));
            // The last location is offered only if it still exists and is not the default under
            // another spelling of its case. The default stays first and selected.
            if (PathExists(lastLocation) && !text::EqualsNoCase(lastLocation, m_backup.DefaultLocation()))
                m_list->addItem(QString::fromStdU16String(lastLocation));
            m_list->setCurrentRow(0);
        }
        if (auto* browse = Control<QAbstractButton>(this, IDC_BACKUP_LOCATION_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        // The name is read again on each visit, so what was typed but not accepted by Next is
        // replaced by the name in Current().
        if (m_name)
            m_name->setText(QString::fromStdU16String(m_backup.Current().Name));
        SetText(this, 6373, Text(IDS_LOCATION_TEXT));
        return true;
    }
    int OnWizardBack() override { return IDD_BACKUP_TYPE; }
    int OnWizardNext() override
    {
        const QString name = m_name ? m_name->text() : QString();
        // Puts the cursor back into the name with its text selected, ready to be typed over, and
        // returns the value that keeps the page open.
        auto refuseName = [&](int textId) {
            Box(this, textId);
            if (m_name) {
                m_name->setFocus();
                m_name->selectAll();
            }
            return ui::kWizardStay;
        };
        // The location first: its unit folder path stands even when the name is refused.
        if (!m_list || !m_list->currentItem() || m_backup.ApplyLocation(U(m_list->currentItem()->text())) != 0) {
            Box(this, IDS_BAD_LOCATION);
            return ui::kWizardStay;
        }
        if (name.isEmpty())
            return refuseName(IDS_NO_NAME);
        // A refused name gets the same text as a refused location. An installed validator may have
        // shown its own warning before it.
        if (name.size() > kMostNameLength || !NameAccepted(this, U(name)))
            return refuseName(IDS_BAD_LOCATION);
        // Compared without regard to case, so "Photos" is refused when a set "photos" exists.
        for (const CBackupInfo& set : m_backup.GetBackupList())
            if (text::EqualsNoCase(set.Name, U(name)))
                return refuseName(IDS_NAME_TAKEN);
        // Stored only after every check has passed, so a refused name never reaches the record.
        m_backup.Current().Name = U(name);
        return IDD_BACKUP_SUMMARY;
    }

private:
    void Browse()
    {
        const auto& browse = Wizard()->Services().browseFolder;
        std::u16string chosen;
        const std::u16string start = m_list && m_list->currentItem() ? U(m_list->currentItem()->text()) : std::u16string();
        if (!browse || !browse(this, lang::LoadString(IDS_LOCATION_TITLE), start, chosen))
            return;
        // A disc drive may look writable (a rewritable disc) but holds no backup set.
        if (IsCdRomDrive(chosen)) {
            Box(this, IDS_OPTICAL_DRIVE);
            return;
        }
        // Only the result 1 means writable; any other value is refused.
        if (IsFolderWritable(chosen) != 1) {
            Box(this, IDS_NOT_WRITABLE);
            return;
        }
        for (int row = 0; m_list && row < m_list->count(); ++row) {
            // A folder that is already in the list is selected instead of being added a second
            // time.
            if (text::EqualsNoCase(U(m_list->item(row)->text()), chosen)) {
                Box(this, IDS_LISTED_ALREADY, MB_OK | MB_ICONINFORMATION);
                m_list->setCurrentRow(row);
                return;
            }
        }
        if (m_list) {
            // The new folder goes to the top and is selected, so Next uses it without a further
            // click.
            m_list->insertItem(0, QString::fromStdU16String(chosen));
            m_list->setCurrentRow(0);
        }
    }

    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
};

// Shows the prepared set before anything is copied. Next checks the space and prepares the backup;
// only a result of 0 opens the progress page, and -1 means that there is not enough room.
class CBackupSummaryPage : public CBackupPage {
public:
    explicit CBackupSummaryPage(CBackup& backup) : CBackupPage(backup, IDD_BACKUP_SUMMARY) {}
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
        const CBackupInfo& record = m_backup.Current();
        SetText(this, 6154, QString::fromStdU16String(record.Name));
        SetText(this, 6155, DateText(record.Date));
        SetText(this, 6156, QString::fromStdU16String(record.BackupPath));
        SetText(this, 11004, ThumbnailText(record.RootFlags));
        SetText(this, 11005, ContentsText(record.RootFlags));
        ShowScope(this, 11033, 6081, record);
        // Cleared so that the figure of an earlier visit does not stand beside changed settings
        // while the new one is worked out.
        SetText(this, IDC_BACKUP_ESTIMATE, QString());
        // The estimate reads the catalogue: after the page is on screen.
        QTimer::singleShot(0, this, [this] {
            // The estimate runs on the user-interface thread and holds it up, hence the wait
            // cursor. The page is the timer's context object, so the call is dropped if the page
            // is destroyed first.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_backup.GetSizes();
            QApplication::restoreOverrideCursor();
            const std::int64_t megabytes =
                EstimatedMegabytes(m_backup.CatalogueBytes(), m_backup.ThumbnailBytes(), m_backup.FileBytes());
            SetText(this, IDC_BACKUP_ESTIMATE, QStringLiteral("%1 %2").arg(megabytes).arg(Text(IDS_BACKUP_SIZE_UNIT)));
        });
        return true;
    }
    // An update never passed the location page, so the way back depends on how the summary was
    // reached.
    int OnWizardBack() override { return m_backup.IsUpdate() ? IDD_BACKUP_UPDATE : IDD_BACKUP_LOCATION; }
    int OnWizardNext() override
    {
        switch (m_backup.CheckSpaceAndPrepare()) {
        case 0: return IDD_BACKUP_PROGRESS;
        case -1: Box(this, IDS_NO_ROOM); break;
        default: Box(this, IDS_BACKUP_INFO_NOT_WRITTEN); break;
        }
        return ui::kWizardStay;
    }
};

class CBackupFinishPage : public CBackupPage {
public:
    explicit CBackupFinishPage(CBackup& backup) : CBackupPage(backup, IDD_BACKUP_FINISH)
    {
        SetText(this, 11009, Text(IDS_FINISHED));
        TitleFont(this, 11009);
    }
    bool OnSetActive() override
    {
        // The unit is written: there is nothing left to cancel.
        Sheet()->SetWizardButtons(ui::PSWIZB_FINISH);
        Sheet()->CancelButton()->setEnabled(false);
        SetText(this, IDC_BACKUP_FINISH_NAME, QString::fromStdU16String(m_backup.Current().Name));
        return true;
    }
};

// While this is empty, RunBackupWizard shows the sheet itself.
BackupWizardRunner& RunnerSlot()
{
    static BackupWizardRunner runner;
    return runner;
}

// The picker used when the caller supplies none. Cancelling returns false and leaves folder
// untouched.
bool BrowseWithDialog(QWidget* owner, const std::u16string& title, const std::u16string& start, std::u16string& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromStdU16String(title),
                                                             QString::fromStdU16String(start));
    if (chosen.isEmpty())
        return false;
    folder = U(chosen);
    return true;
}

} // namespace

// ---- the progress page

CBackupProgressPage::CBackupProgressPage(CBackup& backup) : m_backup(backup)
{
    SetContent(ui::LoadDialogTemplate(nullptr, IDD_BACKUP_PROGRESS, nullptr));
    // Either control may be missing from the template, so each use tests the pointer.
    m_bar = Control<QProgressBar>(this, IDC_BACKUP_BAR);
    m_status = Control<QLabel>(this, IDC_BACKUP_STATUS);
    if (m_bar)
        m_bar->setRange(0, 100);
}

// The worker reports to this page, so the destructor asks it to stop and waits for it before the
// members go.
CBackupProgressPage::~CBackupProgressPage()
{
    m_cancel = true;
    WaitForWorker();
}

// The run begins when the page is shown, not when it is built: all pages are created with the
// sheet, long before the summary page has prepared the backup.
bool CBackupProgressPage::OnSetActive()
{
    StartOnce();
    return true;
}

void CBackupProgressPage::Start()
{
    if (m_bar)
        m_bar->setValue(0);
    // The page passes itself as the receiver of progress, so the reporting methods below may be
    // called from the worker and must not touch a control directly.
    RunWorker([this] { return m_backup.Run(this); });
}

// Both ways of stopping are set before the wait: the flag makes the next SetPos return false, and
// Cancel() tells the backup itself. Waiting first would let the backup go on.
void CBackupProgressPage::OnReset()
{
    m_cancel = true;
    m_backup.Cancel();
    WaitForWorker();
}

void CBackupProgressPage::OnHelp()
{
    ShowHelp(this);
}

// The return value tells the run whether to go on; it is false once the user has cancelled. The
// bar is changed later on the user-interface thread, so the position is captured by value and the
// worker does not wait for the drawing.
bool CBackupProgressPage::SetPos(int position)
{
    m_position = position;
    QMetaObject::invokeMethod(
        this, [this, position] {
            if (m_bar)
                m_bar->setValue(position);
        },
        Qt::QueuedConnection);
    return !m_cancel;
}

void CBackupProgressPage::SetStatusText(const std::u16string& text)
{
    // Converted to a string of its own, because the queued call runs after this method has
    // returned and the caller's text may be gone.
    const QString shown = QString::fromStdU16String(text);
    QMetaObject::invokeMethod(
        this, [this, shown] {
            if (m_status)
                m_status->setText(shown);
        },
        Qt::QueuedConnection);
}

void CBackupProgressPage::HideThirdStep()
{
    QMetaObject::invokeMethod(
        this, [this] {
            ShowControl(this, 6327, false);
            ShowControl(this, 11008, false);
        },
        Qt::QueuedConnection);
}

// Puts the arrow at the first step and clears the second step's mark.
void CBackupProgressPage::ShowFirstStepActive()
{
    QMetaObject::invokeMethod(
        this, [this] {
            SetText(this, 6325, QStringLiteral("\u25B6"));
            SetText(this, 6326, QString());
        },
        Qt::QueuedConnection);
}

// The first step gets a check mark and the arrow moves on to the second.
void CBackupProgressPage::ShowSecondStepActive()
{
    QMetaObject::invokeMethod(
        this, [this] {
            SetText(this, 6325, QStringLiteral("\u2713"));
            SetText(this, 6326, QStringLiteral("\u25B6"));
        },
        Qt::QueuedConnection);
}

// Must be called from the worker: a blocking queued call made from the thread that owns the page
// would wait for itself for ever. The detail, if there is one, goes on a line of its own below the
// text.
void CBackupProgressPage::ShowMessage(int textId, const std::u16string& detail)
{
    // Boxes belong to the user-interface thread; the run waits for the answer.
    QMetaObject::invokeMethod(
        this, [this, textId, detail] {
            std::u16string text = lang::LoadString(static_cast<UINT>(textId));
            if (!detail.empty())
                text += u"\r\n" + detail;
            const std::u16string caption = lang::LoadString(IDS_WIZARD_CAPTION);
            MessageBoxW(widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        },
        Qt::BlockingQueuedConnection);
}

// ---- the sheet

CBackupWizard::CBackupWizard(CBackup& backup, BackupWizardServices services, QWidget* owner)
    : ui::CPropertySheet(Text(IDS_WIZARD_CAPTION), owner, {true, true}), m_backup(backup),
      m_services(std::move(services))
{
    // Filled in before the pages are created, so their Browse buttons have a picker even when the
    // caller gave none.
    if (!m_services.browseFolder)
        m_services.browseFolder = &BrowseWithDialog;
    // The id given with each page is the value that the pages' Next and Back return to reach it,
    // so the two must stay in step.
    AddPage(pagecontrols::Exterior(new CBackupWelcomePage(backup)), QString(), IDD_BACKUP_WELCOME);
    AddPage(new CBackupUpdatePage(backup), QString(), IDD_BACKUP_UPDATE);
    AddPage(new CBackupTypePage(backup), QString(), IDD_BACKUP_TYPE);
    AddPage(new CBackupLocationPage(backup, backup.LastLocation()), QString(), IDD_BACKUP_LOCATION);
    AddPage(new CBackupSummaryPage(backup), QString(), IDD_BACKUP_SUMMARY);
    m_progress = new CBackupProgressPage(backup);
    AddPage(m_progress, QString(), IDD_BACKUP_PROGRESS);
    AddPage(pagecontrols::Exterior(new CBackupFinishPage(backup)), QString(), IDD_BACKUP_FINISH);
}

// An installed runner takes the place of DoModal and its result is returned instead. The wizard
// lives only for this call, so a runner must not keep a reference to it.
int RunBackupWizard(CBackup& backup, QWidget* owner, BackupWizardServices services)
{
    CBackupWizard wizard(backup, std::move(services), owner);
    if (RunnerSlot())
        return RunnerSlot()(wizard);
    return wizard.DoModal();
}

// The runner holds for every later wizard in the process; an empty one brings back the normal
// dialog.
void SetBackupWizardRunner(BackupWizardRunner runner)
{
    RunnerSlot() = std::move(runner);
}

// Replaces the built-in name rule entirely, so the validator must itself refuse names that a file
// could not have. An empty one restores the built-in rule.
void SetBackupNameValidator(BackupNameValidator validator)
{
    NameValidatorSlot() = std::move(validator);
}

} // namespace orquil::backup
