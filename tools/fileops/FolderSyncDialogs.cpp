/*
 * Builds the dialogs for folder synchronisations and hands them to CBrowser as callbacks. One
 * settings panel is shared by the new-synchronisation wizard and the edit dialog; the list dialog
 * adds renaming, deleting, scheduling and the reset of device imports. The dialogs reach the
 * catalog, the settings files and the tasks through a SyncDialogServices set, whose members are
 * mostly tested before use because they may be empty. FrameServices fills that set from a browser
 * frame, and InstallFolderSyncDialogs must run before the browser can open the dialogs. A
 * synchronisation's catalog record, ".ini" file and scheduled task are tied together by its name,
 * so renaming and deleting have to treat all three.
 */
#include "tools/fileops/FolderSyncDialogs.h"

#include "manage/CBrowser.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/SpecialFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tools/fileops/FolderSync.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

namespace orquil::fileops::sync {

namespace {

using orquil::browser::sync::FieldPath;
using orquil::browser::sync::IsFolderSyncRecord;
using orquil::browser::sync::IsMemoryCardRecord;

constexpr UINT IDS_SYNC_DELETE_QUESTION = 3;
constexpr UINT IDS_SYNC_FINISH_TITLE = 12;
constexpr UINT IDS_SYNC_FINISH_SUBTITLE = 13;
constexpr UINT IDS_SYNC_RENAME_TAKEN = 53;
constexpr UINT IDS_SYNC_LIST_COLUMN = 222;
constexpr UINT IDS_SYNC_SETTINGS_TITLE = 876;
constexpr UINT IDS_SYNC_SETTINGS_SUBTITLE = 877;
constexpr UINT IDS_SYNC_WIZARD_TITLE = 878;
constexpr UINT IDS_SYNC_PICK_DESTINATION = 879;
constexpr UINT IDS_SYNC_PICK_SOURCE = 880;
constexpr UINT IDS_SYNC_WELCOME_TITLE = 881;
constexpr UINT IDS_SYNC_WELCOME_TEXT = 882;
constexpr UINT IDS_SYNC_SCHEDULE_BUTTON = 889;
constexpr UINT IDS_SYNC_SCHEDULE_BOX = 890;
constexpr UINT IDS_SYNC_RESET_BUTTON = 891;
constexpr UINT IDS_SYNC_DEFAULT_NAME = 1504;
constexpr UINT IDS_SYNC_NAME_TAKEN = 1521;
constexpr UINT IDS_SYNC_LOG_FILTER = 21701;
constexpr UINT IDS_SYNC_NAME_LABEL = 29961;
constexpr UINT IDS_SYNC_SOURCE_LABEL = 29962;
constexpr UINT IDS_SYNC_DESTINATION_LABEL = 29963;
constexpr UINT IDS_SYNC_LOG_LABEL = 29964;
constexpr UINT IDS_SYNC_STOP_ON_ERRORS = 29965;
constexpr UINT IDS_SYNC_REPLACE_OLDER = 29966;
constexpr UINT IDS_SYNC_DETAILED_LOG = 29967;
constexpr UINT IDS_SYNC_SHOW_SUMMARY = 29968;
constexpr UINT IDS_SYNC_CONFLICT_LABEL = 29969;
// The first of three consecutive texts, 29970 to 29972. The panel adds the button's index to this
// id, and that same index is the stored ConflictResult, so the texts must stay in the order of the
// values.
constexpr UINT IDS_SYNC_CONFLICT_FIRST = 29970;
constexpr UINT IDS_SYNC_RUN_NOW = 29973;
constexpr UINT IDS_SYNC_LIST_TITLE = 29980;
constexpr UINT IDS_SYNC_SCHEDULE_FAILED = 29986;
constexpr UINT IDS_SYNC_DELETE_BUTTON = 29981;
constexpr UINT IDS_SYNC_DEVICE_LIST_TITLE = 29984;
constexpr UINT IDS_SYNC_EDIT_BUTTON = 29988;
constexpr UINT IDS_SYNC_RENAME_BUTTON = 29989;
constexpr UINT IDS_SYNC_SCHEDULE_REPEAT = 29947; // then every day, on weekdays, monthly
constexpr UINT IDS_SYNC_SCHEDULE_TIME = 29951;
constexpr UINT IDS_SYNC_SCHEDULE_DAY = 29952;
// A help topic becomes a page name in FrameServices: 14000 opens "14000.html".
constexpr std::uint32_t kFolderSyncHelp = 14000;
constexpr std::uint32_t kDeviceSyncHelp = 14550;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// A null widget gives a null window handle, so a message box can be shown without an owner.
HWND Handle(const QWidget* widget)
{
    return widget ? orquil::widgets::HandleFromWidget(widget) : nullptr;
}

void Say(const QWidget* owner, UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    MessageBoxW(Handle(owner), text.c_str(), u"", MB_OK | MB_ICONWARNING);
}

/// An edit whose text loses the forbidden characters as they are typed or pasted.
void FilterNameEdit(QLineEdit* edit)
{
    // textEdited is sent for the user's own changes and not for setText, so putting the filtered
    // text back does not call this handler again. For the same reason a name set by the program is
    // not filtered here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const std::u16string typed = text.toStdU16String();
        const std::u16string filtered = FilterSyncName(typed);
        if (filtered != typed) {
            // The cursor is read before setText, which moves it to the end. It is then held within
            // the shorter text: a refused character typed after five others leaves the cursor at
            // 6, which becomes 5.
            const int cursor = edit->cursorPosition();
            edit->setText(QString::fromStdU16String(filtered));
            edit->setCursorPosition(std::min<int>(cursor, static_cast<int>(filtered.size())));
        }
    });
}

// Replaces the settings file of the name, creating the folder when needed. The file system calls
// report into an error code instead of throwing, and that code is not looked at: a folder that
// already exists or a file that is not there yet must not stop the write. Without a settings
// folder nothing is written.
void WriteSettingsFile(const SyncDialogServices& services, const SyncFolderSettings& rules, const std::u16string& name)
{
    if (services.settingsFolder.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(services.settingsFolder), error);
    std::filesystem::remove(std::filesystem::path(services.settingsFolder) / std::filesystem::path(name + u".ini"), error);
    orquil::browser::sync::WriteSyncSettingsFile(rules, name, services.settingsFolder);
}

// The log file offered when a synchronisation has none. An empty settings folder gives an empty
// name rather than a relative "sync.log", and ChooseLogFile tests for that.
std::u16string DefaultLogFile(const std::u16string& settingsFolder)
{
    if (settingsFolder.empty())
        return {};
    return (std::filesystem::path(settingsFolder) / "sync.log").u16string();
}

void RemoveSettingsFile(const SyncDialogServices& services, const std::u16string& name)
{
    // An empty name would otherwise address a file called just ".ini". A file that does not exist
    // is no error for remove.
    if (services.settingsFolder.empty() || name.empty())
        return;
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(services.settingsFolder) / std::filesystem::path(name + u".ini"), error);
}

} // namespace

// ---- Settings panel ----

CSyncSettingsPanel::CSyncSettingsPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* folders = new QGridLayout;
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("3722"));
    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("3542"));
    // One unit less than the path field's length, the same limit Read applies, so what the user
    // sees in the edit is what gets stored.
    for (QLineEdit* edit : {m_source, m_destination})
        edit->setMaxLength(static_cast<int>(orquil::browser::sync::kSyncPathLength - 1));
    auto* browseSource = new QPushButton(QStringLiteral("..."), this);
    auto* browseDestination = new QPushButton(QStringLiteral("..."), this);
    auto* sourceLabel = new QLabel(Text(IDS_SYNC_SOURCE_LABEL), this);
    sourceLabel->setBuddy(m_source);
    auto* destinationLabel = new QLabel(Text(IDS_SYNC_DESTINATION_LABEL), this);
    destinationLabel->setBuddy(m_destination);
    folders->addWidget(sourceLabel, 0, 0);
    folders->addWidget(m_source, 0, 1);
    folders->addWidget(browseSource, 0, 2);
    folders->addWidget(destinationLabel, 1, 0);
    folders->addWidget(m_destination, 1, 1);
    folders->addWidget(browseDestination, 1, 2);
    layout->addLayout(folders);

    auto* conflict = new QGroupBox(Text(IDS_SYNC_CONFLICT_LABEL), this);
    auto* conflictLayout = new QVBoxLayout(conflict);
    // The shared group box as parent makes the three buttons exclude each other. Their order in
    // the array is the value range of ConflictResult, 0 to 2.
    for (UINT i = 0; i < 3; ++i) {
        m_conflict[i] = new QRadioButton(Text(IDS_SYNC_CONFLICT_FIRST + i), conflict);
        conflictLayout->addWidget(m_conflict[i]);
    }
    layout->addWidget(conflict);
    m_stop = new QCheckBox(Text(IDS_SYNC_STOP_ON_ERRORS), this);
    m_replace = new QCheckBox(Text(IDS_SYNC_REPLACE_OLDER), this);
    m_details = new QCheckBox(Text(IDS_SYNC_DETAILED_LOG), this);
    m_summary = new QCheckBox(Text(IDS_SYNC_SHOW_SUMMARY), this);
    // The label's text as a button that opens a file dialog.
    QString logText = Text(IDS_SYNC_LOG_LABEL);
    if (logText.endsWith(QLatin1Char(':')))
        logText.chop(1);
    m_logButton = new QPushButton(logText + QStringLiteral("..."), this);
    m_logButton->setObjectName(QStringLiteral("3729"));
    layout->addWidget(m_stop);
    layout->addWidget(m_replace);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(m_details);
    logRow->addWidget(m_logButton);
    logRow->addStretch();
    layout->addLayout(logRow);
    layout->addWidget(m_summary);

    // Runs when either folder or the detailed-log box changes. The conflict buttons, the other
    // boxes and the chosen log file do not report through it, so an owner has to call Read once
    // more before it uses the settings.
    const auto changed = [this] {
        m_logButton->setEnabled(m_details->isChecked());
        if (onChanged)
            onChanged();
    };
    connect(m_source, &QLineEdit::textChanged, this, changed);
    connect(m_destination, &QLineEdit::textChanged, this, changed);
    connect(m_details, &QCheckBox::toggled, this, changed);
    connect(browseSource, &QPushButton::clicked, this, [this] { BrowseFolder(m_source, IDS_SYNC_PICK_SOURCE); });
    connect(browseDestination, &QPushButton::clicked, this,
            [this] { BrowseFolder(m_destination, IDS_SYNC_PICK_DESTINATION); });
    connect(m_logButton, &QPushButton::clicked, this, [this] { ChooseLogFile(); });
}

// Fills the controls from the settings. It has to run before onChanged is set: the first setText
// already fires textChanged, and a handler that reads the panel back into the same settings would
// overwrite the fields not yet loaded with the controls' old states.
void CSyncSettingsPanel::Load(const SyncFolderSettings& settings)
{
    // A stored value outside the range still selects a button: 7 picks the last one and -1 the
    // first. Read therefore finds one checked after any Load.
    m_conflict[std::clamp(settings.ConflictResult, 0, 2)]->setChecked(true);
    m_source->setText(QString::fromStdU16String(FieldPath(settings.srcpath)));
    m_destination->setText(QString::fromStdU16String(FieldPath(settings.dstpath)));
    m_logFile = FieldPath(settings.LogFilePath);
    m_stop->setChecked(settings.StopOnErrors != 0);
    m_replace->setChecked(settings.AutoReplaceOldFiles != 0);
    m_details->setChecked(settings.LogFileDetails != 0);
    m_summary->setChecked(settings.ShowCompletionDiag != 0);
    // toggled is sent only when the box really changes. A box that was clear and stays clear sends
    // nothing, so the log button's state is set here as well.
    m_logButton->setEnabled(m_details->isChecked());
}

// Writes the controls into the settings given and leaves fields without a control, such as
// DestDriveSignature, as the caller had them. Callers therefore pass the settings they loaded, not
// an empty block.
void CSyncSettingsPanel::Read(SyncFolderSettings& settings) const
{
    for (int i = 0; i < 3; ++i) {
        if (m_conflict[i]->isChecked())
            settings.ConflictResult = i;
    }
    // The folder edits already stop at this length, but m_logFile comes from a file dialog and has
    // no limit of its own, so the cut matters most for it.
    const auto limit = static_cast<qsizetype>(orquil::browser::sync::kSyncPathLength - 1);
    orquil::browser::sync::SetFieldPath(settings.srcpath, m_source->text().left(limit).toStdU16String());
    orquil::browser::sync::SetFieldPath(settings.dstpath, m_destination->text().left(limit).toStdU16String());
    orquil::browser::sync::SetFieldPath(settings.LogFilePath, m_logFile.substr(0, static_cast<std::size_t>(limit)));
    settings.StopOnErrors = m_stop->isChecked() ? 1 : 0;
    settings.AutoReplaceOldFiles = m_replace->isChecked() ? 1 : 0;
    settings.LogFileDetails = m_details->isChecked() ? 1 : 0;
    settings.ShowCompletionDiag = m_summary->isChecked() ? 1 : 0;
}

// Tests only that both texts are non-empty. Whether the folders exist, or are the same one, is not
// checked here.
bool CSyncSettingsPanel::BothFoldersGiven() const
{
    return !m_source->text().isEmpty() && !m_destination->text().isEmpty();
}

void CSyncSettingsPanel::BrowseFolder(QLineEdit* edit, unsigned titleId)
{
    // The dialog opens at the folder already entered. With none, it tries the pictures folder,
    // then the documents folder, and last the home folder.
    QString start = edit->text();
    if (start.isEmpty()) {
        // My Pictures, else My Documents.
        std::filesystem::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Pictures);
        if (folder.empty())
            folder = orquil::SpecialFolderPath(orquil::SpecialFolder::Documents);
        start = folder.empty() ? QDir::homePath() : QString::fromStdString(folder.string());
    }
    const QString chosen = QFileDialog::getExistingDirectory(this, Text(titleId), start, QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string and the edit keeps its text. A chosen folder goes
    // through setText, so textChanged reports it to the owner like a typed one.
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void CSyncSettingsPanel::ChooseLogFile()
{
    // An empty log file becomes the settings folder's "sync.log" first, kept even when the
    // choice is cancelled.
    if (m_logFile.empty())
        m_logFile = defaultLog;
    // Still empty only when defaultLog is empty too, which is the case without a settings folder.
    // The bare file name then leaves the choice of folder to the dialog.
    QString start = QString::fromStdU16String(m_logFile);
    if (start.isEmpty())
        start = QStringLiteral("sync.log");
    QFileDialog dialog(this, QString(), QString(), Text(IDS_SYNC_LOG_FILTER));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension is a log file all the same.
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().front();
    if (!chosen.isEmpty())
        m_logFile = QDir::toNativeSeparators(chosen).toStdU16String();
}

// ---- Wizard ----

class SyncWelcomePage : public QWizardPage {
public:
    explicit SyncWelcomePage(QWidget* parent) : QWizardPage(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(Text(IDS_SYNC_WELCOME_TITLE), this);
        QFont font = title->font();
        font.setBold(true);
        font.setPointSize(11);
        title->setFont(font);
        title->setWordWrap(true);
        auto* text = new QLabel(Text(IDS_SYNC_WELCOME_TEXT), this);
        text->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addStretch();
    }
};

// Shows the settings panel as a wizard page. The page becomes the panel's parent, so the onChanged
// handler, which holds the page's pointer, does not outlive the page in normal use. Each reported
// change is first taken into the wizard's rules; completeChanged then makes QWizard ask isComplete
// again and switch its Next button.
class SyncSettingsPage : public QWizardPage {
public:
    SyncSettingsPage(CSyncWizard* wizard, CSyncSettingsPanel* panel) : QWizardPage(wizard), m_wizard(wizard)
    {
        setTitle(Text(IDS_SYNC_SETTINGS_TITLE));
        setSubTitle(Text(IDS_SYNC_SETTINGS_SUBTITLE));
        auto* layout = new QVBoxLayout(this);
        panel->setParent(this);
        layout->addWidget(panel);
        panel->onChanged = [this] {
            m_wizard->TakeSettings();
            Q_EMIT completeChanged();
        };
    }
    bool isComplete() const override { return m_wizard->SettingsPanel()->BothFoldersGiven(); }
    bool validatePage() override
    {
        // Taken again on leaving the page, because a change to a conflict button, the log file or
        // one of the unreported boxes has not reached the wizard's rules yet.
        m_wizard->TakeSettings();
        return isComplete();
    }

private:
    CSyncWizard* m_wizard;
};

// Arranges the name edit and the two check boxes, which belong to the wizard and must exist before
// this page is made. Its textChanged connection keeps the wizard's name in step with the edit,
// also when the program sets the text.
class SyncFinishPage : public QWizardPage {
public:
    explicit SyncFinishPage(CSyncWizard* wizard) : QWizardPage(wizard), m_wizard(wizard)
    {
        setTitle(Text(IDS_SYNC_FINISH_TITLE));
        setSubTitle(Text(IDS_SYNC_FINISH_SUBTITLE));
        auto* form = new QFormLayout(this);
        form->addRow(Text(IDS_SYNC_NAME_LABEL), wizard->m_nameEdit);
        form->addRow(wizard->m_runNowBox);
        form->addRow(wizard->m_scheduleBox);
        connect(wizard->m_nameEdit, &QLineEdit::textChanged, this, [this] {
            m_wizard->TakeName();
            Q_EMIT completeChanged();
        });
    }
    bool isComplete() const override { return IsUsableSyncName(m_wizard->m_nameEdit->text().toStdU16String()); }
    // A false answer keeps the wizard open on this page, so the user can correct a name that is
    // already in use.
    bool validatePage() override { return m_wizard->AcceptName(); }

private:
    CSyncWizard* m_wizard;
};

CSyncWizard::CSyncWizard(QWidget* owner, const std::u16string& source, SyncDialogServices services)
    : QWizard(owner), m_services(std::move(services))
{
    setWindowTitle(Text(IDS_SYNC_WIZARD_TITLE));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, true);
    // The defaults of a new synchronisation.
    m_rules.StopOnErrors = 1;
    m_rules.AutoReplaceOldFiles = 1;
    m_rules.LogFileDetails = 1;
    // The source handed in by the browser is cut to what the path field takes, as Read does for
    // typed paths.
    orquil::browser::sync::SetFieldPath(m_rules.srcpath, source.substr(0, orquil::browser::sync::kSyncPathLength - 1));

    m_panel = new CSyncSettingsPanel(this);
    m_panel->defaultLog = DefaultLogFile(m_services.settingsFolder);
    // Loaded before SyncSettingsPage sets onChanged. Load reads from m_rules, and a handler
    // calling TakeSettings in between would write a half-filled panel back into it.
    m_panel->Load(m_rules);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("3543"));
    FilterNameEdit(m_nameEdit);
    m_runNowBox = new QCheckBox(Text(IDS_SYNC_RUN_NOW), this);
    // The boxes start from the members' values and the connections follow below, so box and member
    // agree even if the user never touches them.
    m_runNowBox->setChecked(m_runNow);
    m_scheduleBox = new QCheckBox(Text(IDS_SYNC_SCHEDULE_BOX), this);
    m_scheduleBox->setChecked(m_schedule);
    connect(m_runNowBox, &QCheckBox::toggled, this, [this](bool on) { m_runNow = on; });
    connect(m_scheduleBox, &QCheckBox::toggled, this, [this](bool on) { m_schedule = on; });

    // The pages are added in the order they are shown. The panel, the name edit and both boxes
    // have to be created first, since the second and third page take them over in their
    // constructors.
    addPage(new SyncWelcomePage(this));
    addPage(new SyncSettingsPage(this, m_panel));
    addPage(new SyncFinishPage(this));

    // A missing or failing list counts as no records: the offered name is then the pattern with 1.
    // AcceptName checks for a clash again at the end, so this name is only a proposal.
    std::vector<CDBSyncDeviceRec> records;
    if (!m_services.listRecords || !m_services.listRecords(records))
        records.clear();
    // Set after the finish page has connected to textChanged, so this also fills m_name through
    // TakeName. With a pattern such as "Sync %1" and records "Sync 1" and "Sync 2", the edit
    // starts with "Sync 3".
    m_nameEdit->setText(QString::fromStdU16String(DefaultSyncName(orquil::lang::LoadString(IDS_SYNC_DEFAULT_NAME), records)));
    connect(this, &QWizard::helpRequested, this, [this] {
        if (m_services.help)
            m_services.help(kFolderSyncHelp);
    });
}

void CSyncWizard::TakeSettings()
{
    m_panel->Read(m_rules);
}

void CSyncWizard::TakeName()
{
    m_name = m_nameEdit->text().toStdU16String();
}

// The last check before the wizard finishes. An unusable name is refused without a message, as the
// page's isComplete already keeps Finish disabled for it; a taken one is reported. When the
// records cannot be read, the test for an existing settings file still applies. No record is
// excepted, because a new synchronisation has none of its own yet.
bool CSyncWizard::AcceptName()
{
    TakeName();
    if (!IsUsableSyncName(m_name))
        return false;
    std::vector<CDBSyncDeviceRec> records;
    if (!m_services.listRecords || !m_services.listRecords(records))
        records.clear();
    if (IsSyncNameTaken(m_name, m_services.settingsFolder, records)) {
        Say(this, IDS_SYNC_NAME_TAKEN);
        return false;
    }
    return true;
}

// ---- Edit and rename ----

CSyncSettingsDiag::CSyncSettingsDiag(QWidget* owner, const SyncFolderSettings& settings,
                                     std::function<void(std::uint32_t)> help, const std::u16string& defaultLog)
    : QDialog(owner), m_rules(settings)
{
    // The button's caption serves as the title once its shortcut mark and dots are gone:
    // "&Edit..." becomes "Edit".
    setWindowTitle(Text(IDS_SYNC_EDIT_BUTTON).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    m_panel = new CSyncSettingsPanel(this);
    m_panel->defaultLog = defaultLog;
    m_panel->Load(m_rules);
    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QDialogButtonBox::Save);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* helpButton = buttons->addButton(QDialogButtonBox::Help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(buttons);
    // Set after Load for the reason given there, so the loading itself has not run it. The direct
    // call below gives the Save button its first state, which is disabled when either folder is
    // missing.
    const auto update = [this] { m_save->setEnabled(m_panel->BothFoldersGiven()); };
    m_panel->onChanged = update;
    update();
    // The panel is read only here. After a cancel, the dialog's rules are still the ones it was
    // opened with. The result codes are the dialog's own, and AskRules compares with kSave.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_panel->Read(m_rules);
        done(kSave);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(helpButton, &QPushButton::clicked, this, [help] {
        if (help)
            help(kFolderSyncHelp);
    });
}

CSyncRename::CSyncRename(QWidget* owner, const std::u16string& name) : QDialog(owner)
{
    setWindowTitle(Text(IDS_SYNC_RENAME_BUTTON).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    m_edit = new QLineEdit(QString::fromStdU16String(name), this);
    m_edit->setObjectName(QStringLiteral("10906"));
    FilterNameEdit(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // Follows textChanged, so it judges the text after the forbidden characters have been taken
    // out as well. The call below covers the name the dialog opens with, which was put in by the
    // constructor.
    const auto update = [this] { m_ok->setEnabled(IsUsableSyncName(m_edit->text().toStdU16String())); };
    connect(m_edit, &QLineEdit::textChanged, this, update);
    update();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_edit->selectAll();
    m_edit->setFocus();
}

std::u16string CSyncRename::Name() const
{
    return m_edit->text().toStdU16String();
}

// ---- List ----

CSyncMainSettings::CSyncMainSettings(QWidget* owner, bool folderMode, SyncDialogServices services)
    : QDialog(owner), m_folderMode(folderMode), m_services(std::move(services))
{
    setWindowTitle(Text(folderMode ? IDS_SYNC_LIST_TITLE : IDS_SYNC_DEVICE_LIST_TITLE));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("3576"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({Text(IDS_SYNC_LIST_COLUMN)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->resizeSection(0, 500);
    m_edit = new QPushButton(Text(IDS_SYNC_EDIT_BUTTON), this);
    m_rename = new QPushButton(Text(IDS_SYNC_RENAME_BUTTON), this);
    m_delete = new QPushButton(Text(IDS_SYNC_DELETE_BUTTON), this);
    // One button with two roles: in folder mode it schedules the synchronisation, in device mode
    // it resets the import. OnScheduleOrReset makes the same distinction by m_folderMode.
    m_schedule = new QPushButton(Text(folderMode ? IDS_SYNC_SCHEDULE_BUTTON : IDS_SYNC_RESET_BUTTON), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
    auto* side = new QVBoxLayout;
    for (QPushButton* button : {m_edit, m_rename, m_delete, m_schedule})
        side->addWidget(button);
    // A device-import synchronisation keeps the name the acquire wizard gave it.
    m_rename->setVisible(folderMode);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(640, 360);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_schedule, &QPushButton::clicked, this, [this] { OnScheduleOrReset(); });
    // Close has the reject role and arrives as rejected. It is turned into accept so that exec
    // returns Accepted, which the installed listDialog reports as true; Escape still ends with
    // Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (m_services.help)
            m_services.help(m_folderMode ? kFolderSyncHelp : kDeviceSyncHelp);
    });
    FillList();
    m_list->setFocus();
}

void CSyncMainSettings::FillList()
{
    m_list->clear();
    std::vector<CDBSyncDeviceRec> records;
    if (m_services.listRecords && m_services.listRecords(records)) {
        for (const CDBSyncDeviceRec& record : records) {
            // Each mode lists its own kind of record. One that is neither a folder synchronisation
            // nor a memory card shows up in neither list.
            if (m_folderMode ? !IsFolderSyncRecord(record) : !IsMemoryCardRecord(record))
                continue;
            // Newest first: each row goes to the top.
            auto* item = new QTreeWidgetItem({QString::fromStdU16String(record.NAME)});
            // The id is kept with the row because the visible name does not identify a record:
            // SelectedRecord needs it to tell two rows of the same name apart.
            item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(record.SYNCDEV_ID));
            m_list->insertTopLevelItem(0, item);
        }
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Called directly because a list that was empty and stays empty sends no selection change, and
    // the buttons would keep their enabled state.
    UpdateButtons();
}

// Reads the records afresh instead of keeping them with the rows, so a handler works on the
// catalog's present data. Id and name must both match the row: a record deleted or renamed since
// the list was filled gives none, and the handlers then do nothing. The result is the caller's own
// copy and stays valid when the list is rebuilt.
std::optional<CDBSyncDeviceRec> CSyncMainSettings::SelectedRecord()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const std::int64_t id = selected.front()->data(0, Qt::UserRole).toLongLong();
    const std::u16string name = selected.front()->text(0).toStdU16String();
    std::vector<CDBSyncDeviceRec> records;
    if (!m_services.listRecords || !m_services.listRecords(records))
        return std::nullopt;
    // The row's own record: others may share its name.
    for (CDBSyncDeviceRec& record : records) {
        if (record.SYNCDEV_ID == id && record.NAME == name)
            return std::move(record);
    }
    return std::nullopt;
}

void CSyncMainSettings::UpdateButtons()
{
    const bool any = !m_list->selectedItems().isEmpty();
    for (QPushButton* button : {m_edit, m_rename, m_delete})
        button->setEnabled(any);
    m_schedule->setEnabled(any);
}

std::optional<std::u16string> CSyncMainSettings::AskName(const std::u16string& current)
{
    CSyncRename dialog(this, current);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name();
}

// Changes the rules only when the user saves; after any other ending the caller's rules are
// untouched and false is returned.
bool CSyncMainSettings::AskRules(SyncFolderSettings& rules)
{
    CSyncSettingsDiag dialog(this, rules, m_services.help, DefaultLogFile(m_services.settingsFolder));
    if (dialog.exec() != CSyncSettingsDiag::kSave)
        return false;
    rules = dialog.Rules();
    return true;
}

void CSyncMainSettings::OnEdit()
{
    std::optional<CDBSyncDeviceRec> record = SelectedRecord();
    if (!record)
        return;
    if (IsMemoryCardRecord(*record)) {
        // The chain matters: the card's editor changes the record in place, and the catalog is
        // updated only when that editor exists and returns true. Card records get no settings
        // file, hence the return.
        if (m_services.editDevice && m_services.editDevice(this, *record) && m_services.editRecord)
            m_services.editRecord(*record);
        return;
    }
    std::optional<SyncFolderSettings> rules =
        orquil::browser::sync::DecodeSettings(record->Rules.Get(), record->Rules.GetLength());
    // A record whose rules are not a settings block starts from empty settings.
    SyncFolderSettings edited = rules.value_or(SyncFolderSettings{});
    if (!AskRules(edited))
        return;
    // The signature follows the destination, so it is worked out again after every edit. It is 0
    // for an empty destination, for a network path and when no signature service is set. rfind
    // with position 0 tests only the beginning: "\\server\share" matches, "D:\Photos" does not and
    // is passed to the service.
    const std::u16string destination = FieldPath(edited.dstpath);
    edited.DestDriveSignature = destination.empty() || destination.rfind(u"\\\\", 0) == 0 || !m_services.signature
                                    ? 0
                                    : m_services.signature(destination);
    // The edited settings go to two places, encoded into the catalog record and as text into the
    // settings file named after the record. Both are written from the same block, including the
    // new signature.
    const std::vector<std::uint8_t> bytes = orquil::browser::sync::EncodeSettings(edited);
    record->Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (m_services.editRecord)
        m_services.editRecord(*record);
    WriteSettingsFile(m_services, edited, record->NAME);
}

void CSyncMainSettings::OnRename()
{
    std::optional<CDBSyncDeviceRec> record = SelectedRecord();
    if (!record || !IsFolderSyncRecord(*record))
        return;
    // After a refusal the dialog opens again with the name just tried, not the old one, so the
    // user can correct it. The loop ends with a successful rename, a cancel or an unusable name.
    std::u16string proposal = record->NAME;
    for (;;) {
        const std::optional<std::u16string> name = AskName(proposal);
        if (!name || !IsUsableSyncName(*name))
            return;
        std::vector<CDBSyncDeviceRec> records;
        if (!m_services.listRecords || !m_services.listRecords(records))
            records.clear();
        // The current name counts as taken: its settings file exists.
        const bool same = *name == record->NAME;
        // The record's own id is excepted from the comparison, which ignores letter case. Without
        // that, changing "Trip" to "trip" would be refused because of the very record being
        // renamed.
        if (same || IsSyncNameTaken(*name, m_services.settingsFolder, records, record->SYNCDEV_ID)) {
            Say(this, IDS_SYNC_RENAME_TAKEN);
            proposal = *name;
            continue;
        }
        // Kept before NAME is overwritten, since the settings file and the task are still found
        // under the old name.
        const std::u16string old = record->NAME;
        // The old file is removed only when the rules can be decoded, because only then can a file
        // under the new name be written in its place.
        if (const std::optional<SyncFolderSettings> rules =
                orquil::browser::sync::DecodeSettings(record->Rules.Get(), record->Rules.GetLength())) {
            RemoveSettingsFile(m_services, old);
            WriteSettingsFile(m_services, *rules, *name);
        }
        // The answer is not used: false is also what a synchronisation without a task gives, and
        // that must not stop the rename.
        if (m_services.renameTask)
            m_services.renameTask(old, *name);
        record->NAME = *name;
        if (m_services.editRecord)
            m_services.editRecord(*record);
        FillList();
        return;
    }
}

void CSyncMainSettings::OnDelete()
{
    std::optional<CDBSyncDeviceRec> record = SelectedRecord();
    if (!record)
        return;
    // The text's %1 takes the record's name, so the user sees which synchronisation is about to
    // go.
    const std::u16string question =
        Text(IDS_SYNC_DELETE_QUESTION).arg(QString::fromStdU16String(record->NAME)).toStdU16String();
    if (MessageBoxW(Handle(this), question.c_str(), u"", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A device-import synchronisation has neither file nor task under its name.
    const bool folder = IsFolderSyncRecord(*record);
    if (folder)
        RemoveSettingsFile(m_services, record->NAME);
    if (m_services.deleteRecord)
        m_services.deleteRecord(record->SYNCDEV_ID);
    // The record held here is a copy, so its name can still be used for the task after the rows
    // have been rebuilt.
    FillList();
    if (folder && m_services.deleteTask)
        m_services.deleteTask(record->NAME);
}

void CSyncMainSettings::OnScheduleOrReset()
{
    std::optional<CDBSyncDeviceRec> record = SelectedRecord();
    if (!record)
        return;
    if (m_folderMode) {
        // Without the program the service answers true and nothing is said; a refused task is.
        if (IsFolderSyncRecord(*record) && m_services.schedule && !m_services.schedule(record->NAME))
            Say(this, IDS_SYNC_SCHEDULE_FAILED);
        return;
    }
    // Reached in device mode only. The reset concerns the assets joined to the device, not the
    // record, so the list needs no refill.
    if (m_services.resetDevice)
        m_services.resetDevice(record->SYNCDEV_ID);
}

// ---- Schedule pages ----

CSyncScheduleDlg::CSyncScheduleDlg(QWidget* owner, const std::u16string& name, const SyncSchedule& schedule)
    : QDialog(owner)
{
    setWindowTitle(QString::fromStdU16String(name));
    auto* form = new QFormLayout;
    m_repeat = new QComboBox(this);
    // The three texts after the label, 29948 to 29950, are added in the order Daily, Weekly,
    // Monthly. An entry's index is thus the value of Repeat, which the cast below and those in
    // Update and Schedule rely on.
    for (UINT id = IDS_SYNC_SCHEDULE_REPEAT + 1; id <= IDS_SYNC_SCHEDULE_REPEAT + 3; ++id)
        m_repeat->addItem(Text(id));
    m_repeat->setCurrentIndex(static_cast<int>(schedule.repeat));
    form->addRow(Text(IDS_SYNC_SCHEDULE_REPEAT), m_repeat);
    m_time = new QTimeEdit(QTime(schedule.hour, schedule.minute), this);
    // Hours and minutes only: a schedule starts on the minute.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // A format such as "HH:mm:ss" becomes "HH:mm"; one without seconds is unchanged.
    format.remove(QStringLiteral(":ss"));
    m_time->setDisplayFormat(format);
    form->addRow(Text(IDS_SYNC_SCHEDULE_TIME), m_time);
    m_weekdayRow = new QWidget(this);
    auto* days = new QHBoxLayout(m_weekdayRow);
    days->setContentsMargins(0, 0, 0, 0);
    for (int day = 0; day < 7; ++day) {
        // QLocale counts days from 1 for Monday to 7 for Sunday, the schedule's bits from 0, hence
        // the day + 1. With weekdays 17 (binary 10001), bits 0 and 4 check Monday and Friday.
        m_weekdays[day] = new QCheckBox(QLocale().dayName(day + 1, QLocale::ShortFormat), m_weekdayRow);
        m_weekdays[day]->setChecked((schedule.weekdays & (1u << day)) != 0);
        days->addWidget(m_weekdays[day]);
        // Connected after setChecked on purpose: Update reads the day box and the OK button, which
        // are not created until further down.
        connect(m_weekdays[day], &QCheckBox::toggled, this, [this] { Update(); });
    }
    form->addRow(QString(), m_weekdayRow);
    m_dayRow = new QWidget(this);
    auto* dayLayout = new QHBoxLayout(m_dayRow);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->addWidget(new QLabel(Text(IDS_SYNC_SCHEDULE_DAY), m_dayRow));
    m_day = new QSpinBox(m_dayRow);
    m_day->setRange(1, 31);
    m_day->setValue(std::clamp(schedule.dayOfMonth, 1, 31));
    dayLayout->addWidget(m_day);
    dayLayout->addStretch();
    form->addRow(QString(), m_dayRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_repeat, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first run, now that all controls exist, hides the rows that do not belong to the
    // schedule's kind and sets the OK button.
    Update();
}

// Only the row of the chosen repetition is shown. OK depends on the same function that writes the
// timer's calendar line, so the dialog cannot accept what the timer cannot express: Weekly with no
// day checked gives an empty line and disables OK.
void CSyncScheduleDlg::Update()
{
    const auto repeat = static_cast<SyncSchedule::Repeat>(m_repeat->currentIndex());
    m_weekdayRow->setVisible(repeat == SyncSchedule::Repeat::Weekly);
    m_dayRow->setVisible(repeat == SyncSchedule::Repeat::Monthly);
    m_ok->setEnabled(!SyncScheduleCalendar(Schedule()).empty());
}

SyncSchedule CSyncScheduleDlg::Schedule() const
{
    SyncSchedule schedule;
    schedule.repeat = static_cast<SyncSchedule::Repeat>(std::clamp(m_repeat->currentIndex(), 0, 2));
    schedule.hour = m_time->time().hour();
    schedule.minute = m_time->time().minute();
    // Cleared first because a new SyncSchedule starts with bit 0, Monday, set. Wednesday and
    // Friday alone then give 4 + 16 = 20, where keeping the default would add Monday and give 21.
    // The hidden rows are read as well, so a daily schedule also carries the weekdays and day last
    // set.
    schedule.weekdays = 0;
    for (int day = 0; day < 7; ++day)
        if (m_weekdays[day]->isChecked())
            schedule.weekdays |= 1u << day;
    schedule.dayOfMonth = m_day->value();
    return schedule;
}

std::optional<SyncSchedule> CSyncScheduleDlg::Ask(QWidget* owner, const std::u16string& name,
                                                  const SyncSchedule& schedule)
{
    CSyncScheduleDlg dialog(owner, name, schedule);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Schedule();
}

// ---- Installation ----

namespace {

/// Schedules through the schedule pages over the owner. Without the synchronisation program there
/// is nothing to schedule, and nothing is said; nor is anything said when the pages are cancelled.
bool ScheduleWithPages(QWidget* owner, const std::u16string& name, const std::u16string& folder)
{
    // Tested before the pages are opened. ScheduleFolderSync would answer Failed without a
    // program, and the caller would then report an error where nothing is to be said.
    if (!FindSyncProgram())
        return true;
    const SyncScheduleEditor pages = [owner](const std::u16string& task, const SyncSchedule& current) {
        return CSyncScheduleDlg::Ask(owner, task, current);
    };
    // Scheduled and Cancelled both count as success, so a message follows only when the task could
    // not be made.
    return ScheduleFolderSync(name, folder, pages) != SyncScheduleResult::Failed;
}

// Looked up on every call instead of being held by the callbacks, which thus use the catalog the
// frame has at that moment. It is null when the frame has no data manager or gateway, and each
// caller tests for that.
CCatalogAccess* CatalogOf(CBrowser& frame)
{
    CDataManager* manager = frame.GetDataManager();
    return manager ? manager->GetCatalogGateway() : nullptr;
}

// Builds the dialogs' services for one frame. The callbacks hold a plain pointer to it, so the
// frame must outlive them; here they are passed to dialogs that run and end inside a single call
// with that frame.
SyncDialogServices FrameServices(CBrowser& frame)
{
    SyncDialogServices services;
    CBrowser* owner = &frame;
    services.listRecords = [owner](std::vector<CDBSyncDeviceRec>& records) {
        CCatalogAccess* catalog = CatalogOf(*owner);
        return catalog && catalog->GetSyncDeviceList(records);
    };
    services.editRecord = [owner](CDBSyncDeviceRec& record) {
        CCatalogAccess* catalog = CatalogOf(*owner);
        return catalog && catalog->EditSyncDevice(record);
    };
    services.deleteRecord = [owner](std::int64_t id) {
        CCatalogAccess* catalog = CatalogOf(*owner);
        return catalog && catalog->DeleteSyncDevice(id);
    };
    services.resetDevice = [owner](std::int64_t id) {
        CCatalogAccess* catalog = CatalogOf(*owner);
        std::vector<CDBJoinSyncDeviceAssetRec> joins;
        if (!catalog || !catalog->GetJoinSyncDeviceAssetListBySyncDevice(id, 0, joins))
            return false;
        bool all = true;
        // The delete call stands before "&& all" so that it runs for every join even after one has
        // failed. With the results true, false, true, all three are tried and the answer is false.
        // A device without joins gives true.
        for (const CDBJoinSyncDeviceAssetRec& join : joins) {
            if (join.SYNCDEV_ID == id)
                all = catalog->DeleteJoinSyncDeviceAsset(join.ID) && all;
        }
        return all;
    };
    // Without a card editor, editDevice stays empty, and OnEdit then leaves a memory-card record
    // as it is.
    if (auto editCard = CBrowser::GetSyncServices().editCard) {
        services.editDevice = [owner, editCard](QWidget*, CDBSyncDeviceRec& record) { return editCard(*owner, record); };
    }
    services.settingsFolder = orquil::browser::sync::SyncSettingsFolder();
    // A copy for the callbacks to capture by value, since the services object here is local to
    // this function.
    const std::u16string folder = services.settingsFolder;
    services.schedule = [folder, owner](const std::u16string& name) { return ScheduleWithPages(owner, name, folder); };
    services.deleteTask = [](const std::u16string& name) {
        return DeleteSyncTask(name, orquil::browser::sync::UserUnitFolder());
    };
    // The task is made anew under the new name and needs the program's path for that. Without a
    // program the answer is false and the old task is left alone.
    services.renameTask = [folder](const std::u16string& oldName, const std::u16string& newName) {
        const std::optional<std::filesystem::path> program = FindSyncProgram();
        return program &&
               RenameSyncTask(oldName, newName, {orquil::browser::sync::UserUnitFolder(), *program, folder});
    };
    services.signature = [](const std::u16string& path) { return orquil::browser::sync::DestinationSignature(path); };
    services.help = [owner](std::uint32_t topic) {
        orquil::dialogs::ShowHelpTopic(Handle(owner), QString::number(topic).toStdU16String() + u".html");
    };
    return services;
}

} // namespace

void InstallFolderSyncDialogs()
{
    // Starts from the services already installed and replaces only the ones set here. Others, such
    // as the card editor that FrameServices looks up, are kept when the set is handed back at the
    // end.
    CBrowser::SyncServices services = CBrowser::GetSyncServices();
    services.wizard = [](CBrowser& frame, const std::u16string& source) -> std::optional<CBrowser::SyncWizardResult> {
        CSyncWizard wizard(&frame, source, FrameServices(frame));
        if (wizard.exec() != QDialog::Accepted)
            return std::nullopt;
        // The wizard writes neither record, file nor task; it only returns the user's choices.
        // Saving them, and acting on the run-now and schedule flags, is left to the caller. None
        // means the wizard was cancelled.
        CBrowser::SyncWizardResult result;
        result.name = wizard.Name();
        result.settings = orquil::browser::sync::EncodeSettings(wizard.Rules());
        result.runNow = wizard.RunNow();
        result.schedule = wizard.Schedule();
        return result;
    };
    services.listDialog = [](CBrowser& frame, int mode) {
        // Mode 1 lists the folder synchronisations, any other value the device imports.
        CSyncMainSettings dialog(&frame, mode == 1, FrameServices(frame));
        return dialog.exec() == QDialog::Accepted;
    };
    // Run now: the program App Paths names, else the one beside the programs; none says 1512.
    services.startProgram = [](const std::u16string& name) {
        return RunFolderSyncNow(name, orquil::browser::sync::SyncSettingsFolder(), FindSyncProgram());
    };
    // The pages open over the window that has the keyboard focus.
    services.schedule = [](const std::u16string& name, int) {
        // activeWindow is null when no window of the program has the focus; the pages then open
        // without an owner.
        return ScheduleWithPages(QApplication::activeWindow(), name, orquil::browser::sync::SyncSettingsFolder());
    };
    CBrowser::SetSyncServices(std::move(services));
}

} // namespace orquil::fileops::sync
