/*
 * Runs the restore of a catalogue backup as a four-page wizard. The option page hands the chosen
 * backup to the shared CRestore object, either from a listed unit or from a picked file. The
 * progress page then runs that object on a worker thread, and the finish page reads its errors and
 * log path. The pages talk to each other only through CRestore and the wizard's services, so a
 * backup must be set before the progress page is activated. Calls coming back from the worker are
 * passed to the user-interface thread before they touch a control.
 */
#include "maintenance/CRestoreWizard.h"

#include "maintenance/BackupInfoFile.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "maintenance/PageControls.h"
#include "maintenance/CBackup.h"
#include "core/ui/DialogTemplates.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/dialogs/HyperLinkWnd.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QPushButton>

#include <set>

namespace orquil::backup {

namespace restorepages {

constexpr const char16_t* kRestoreHelp = u"4400.html";
enum : int {
    IDS_CAPTION = 6271,
    IDS_WELCOME_TITLE = 6267,
    IDS_WELCOME_TEXT = 6269,
    IDS_ASK_REPLACE = 6268,
    IDS_FILE_REFUSED = 6258,
    IDS_FILTER = 11494,
    IDS_DONE_WITH_ERRORS = 11465,
    IDS_DONE = 11426,
};
// Parallel to kStepIcons: the same index gives the text and the mark of one step row, so both
// arrays must keep four entries in the same order.
const int kStepTexts[] = {6368, 6369, 6370, 6371};
const int kStepIcons[] = {6353, 6355, 6356, 6361};

QString Str(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

using pagecontrols::Control;
using pagecontrols::SetText;
using pagecontrols::ShowControl;

// The page's window owns the message box. The box must run on the user-interface thread, which is
// why ShowMessage passes its call over before coming here.
int Ask(QWidget* page, int textId, UINT type)
{
    const std::u16string text = lang::LoadString(static_cast<UINT>(textId));
    const std::u16string caption = lang::LoadString(IDS_CAPTION);
    return MessageBoxW(widgets::HandleFromWidget(page), text.c_str(), caption.c_str(), type);
}

// Enlarges the label's own font by three points but never below 12: 8 becomes 12, 10 becomes 13. A
// font set in pixels reports -1 points and so also ends at 12.
void Bold(const QWidget* page, int id)
{
    if (auto* label = Control<QLabel>(page, id)) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(std::max(12, font.pointSize() + 3));
        label->setFont(font);
    }
}

void Help(QWidget* page)
{
    dialogs::ShowHelpTopic(widgets::HandleFromWidget(page), kRestoreHelp);
}

class CRestoreWelcomePage : public ui::CPropertyPage {
public:
    CRestoreWelcomePage()
    {
        SetContent(ui::LoadDialogTemplate(nullptr, IDD_RESTORE_WELCOME, nullptr));
        SetText(this, 6339, Str(IDS_WELCOME_TITLE));
        Bold(this, 6339);
        SetText(this, 6341, Str(IDS_WELCOME_TEXT));
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(ui::PSWIZB_NEXT);
        return true;
    }
    void OnHelp() override { Help(this); }
};

class CRestoreOptionPage : public ui::CPropertyPage {
public:
    // Everything is set up before the page belongs to a sheet, so the code reached from here has
    // to manage without one.
    CRestoreOptionPage(CRestore& restore, const std::vector<CBackupInfo>& backups) : m_restore(restore), m_backups(backups)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, IDD_RESTORE_OPTIONS, nullptr));
        m_sets = Control<QListWidget>(this, IDC_RESTORE_SETS);
        m_units = Control<QListWidget>(this, IDC_RESTORE_UNITS);
        // One row for each RootID, named after the first unit that has it. Units with roots 7, 7
        // and 9 give two rows, and the row carries the root id that FillUnits filters by.
        std::set<std::int64_t> seen;
        for (const CBackupInfo& unit : m_backups)
            if (m_sets && seen.insert(unit.RootID).second) {
                auto* item = new QListWidgetItem(QString::fromStdU16String(unit.Name), m_sets);
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(unit.RootID));
            }
        if (m_sets) {
            // Connected before row 0 is made current, so that this first selection already fills
            // the unit list.
            QObject::connect(m_sets, &QListWidget::currentRowChanged, this, [this] { FillUnits(); });
            m_sets->setCurrentRow(0);
        }
        // Connected after the first fill, so that fill does not reach ChooseUnit through the
        // signal. The ChoiceChanged call at the end of the constructor takes up the first unit
        // instead.
        if (m_units)
            QObject::connect(m_units, &QListWidget::currentRowChanged, this, [this] { ChooseUnit(); });
        auto* fromList = Control<QAbstractButton>(this, IDC_RESTORE_FROM_LIST);
        auto* fromFile = Control<QAbstractButton>(this, IDC_RESTORE_FROM_FILE);
        // The toggled signal comes both when the button gains its check and when it loses it, so
        // this one connection covers a change in either direction.
        if (fromList)
            QObject::connect(fromList, &QAbstractButton::toggled, this, [this] { ChoiceChanged(); });
        if (auto* browse = Control<QAbstractButton>(this, IDC_RESTORE_BROWSE))
            QObject::connect(browse, &QAbstractButton::clicked, this, [this] { Browse(); });
        if (m_backups.empty()) {
            if (fromList)
                fromList->setEnabled(false);
            if (fromFile)
                fromFile->setChecked(true);
        } else if (fromList) {
            fromList->setChecked(true);
        }
        // Called directly because setChecked sends no signal when the button already has that
        // state, and the controls would then keep the template's state.
        ChoiceChanged();
    }
    bool OnSetActive() override
    {
        Buttons();
        return true;
    }
    void OnHelp() override { Help(this); }
    // Checks that the backup can be reached, then asks before the catalogue is replaced. A
    // declined question or a failed check keeps the user here; a yes names the progress page by
    // its id.
    int OnWizardNext() override
    {
        if (!m_ready)
            return ui::kWizardStay;
        // A unit on media that can be taken out is looked for on every such drive; when it is
        // on none the page stays, the user knowing which medium to put in.
        if (m_restore.IsOnRemovableMedia(!FromList())) {
            if (!m_restore.FindSetOnRemovableDrives())
                return ui::kWizardStay;
        } else if (const int problem = m_restore.CheckBackupFolder(m_restore.Backup().BackupPath); problem != 0) {
            // The nonzero result of the check is itself the id of the text to show.
            Ask(this, problem, MB_OK | MB_ICONWARNING);
            return ui::kWizardStay;
        }
        return Ask(this, IDS_ASK_REPLACE, MB_YESNO | MB_ICONWARNING) == IDYES ? IDD_RESTORE_PROGRESS : ui::kWizardStay;
    }

private:
    bool FromList() const
    {
        auto* fromList = Control<QAbstractButton>(this, IDC_RESTORE_FROM_LIST);
        return fromList && fromList->isChecked();
    }
    void Buttons()
    {
        // The constructor comes here through ChoiceChanged before the page is added to a sheet.
        // OnSetActive calls this again once there is one.
        if (Sheet())
            Sheet()->SetWizardButtons(ui::PSWIZB_BACK | (m_ready ? ui::PSWIZB_NEXT : 0u));
    }
    // Lists the units of the selected set by date. Units sharing a nonzero SpanID appear once,
    // while SpanID 0 is never merged: spans 0, 0, 5, 5 give three rows.
    void FillUnits()
    {
        if (!m_units || !m_sets || !m_sets->currentItem())
            return;
        const std::int64_t root = m_sets->currentItem()->data(Qt::UserRole).toLongLong();
        m_units->clear();
        std::set<std::int64_t> spans;
        for (const CBackupInfo& unit : m_backups) {
            if (unit.RootID != root || (unit.SpanID != 0 && !spans.insert(unit.SpanID).second))
                continue;
            std::u16string date;
            FormatBackupDate(unit.Date, date);
            auto* item = new QListWidgetItem(QString::fromStdU16String(date), m_units);
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(unit.UnitID));
        }
        // Comes after the items have their unit ids, since making a row current triggers
        // ChooseUnit, which reads the id from it.
        m_units->setCurrentRow(0);
    }
    // Hands the unit behind the current row to CRestore. It does nothing while the file choice is
    // active, so a change in the disabled list cannot displace the picked file.
    void ChooseUnit()
    {
        if (!FromList() || !m_units || !m_units->currentItem())
            return;
        const std::int64_t id = m_units->currentItem()->data(Qt::UserRole).toLongLong();
        for (const CBackupInfo& unit : m_backups)
            if (unit.UnitID == id)
                m_restore.SetBackup(unit);
        // Name and date are left out because the two lists already show them.
        ShowDetails(false);
        m_ready = true;
        Buttons();
    }
    // Brings CRestore into line with the active choice. Readiness is dropped first and comes back
    // only when a unit or a file has been taken up.
    void ChoiceChanged()
    {
        const bool list = FromList();
        if (m_sets)
            m_sets->setEnabled(list);
        if (m_units)
            m_units->setEnabled(list);
        if (auto* browse = Control<QAbstractButton>(this, IDC_RESTORE_BROWSE))
            browse->setEnabled(!list);
        m_ready = false;
        if (list) {
            // A file picked earlier is accepted again when the user returns to it, because
            // ChooseUnit may have put a listed unit into CRestore in the meantime.
            ChooseUnit();
        } else if (!m_pickedFile.empty() && m_restore.AcceptBackupFile(m_pickedFile)) {
            ShowDetails(true);
            m_ready = true;
        } else {
            m_pickedFile.clear();
            HideDetails();
        }
        Buttons();
    }
    // Tries the new file first and then the last accepted one, so that a cancelled or refused pick
    // leaves the earlier choice in force. Only when neither can be used is the page emptied.
    void Browse()
    {
        // The cast holds because only CRestoreWizard creates this page, and its constructor fills
        // in browseFile when the caller left it empty.
        auto& browse = static_cast<CRestoreWizard*>(Sheet())->Services().browseFile;
        std::u16string file;
        if (browse && browse(this, file) && m_restore.AcceptBackupFile(file)) {
            m_pickedFile = file;
            ShowDetails(true);
            m_ready = true;
        } else if (!m_pickedFile.empty() && m_restore.AcceptBackupFile(m_pickedFile)) {
            ShowDetails(true);
            m_ready = true;
        } else {
            m_pickedFile.clear();
            Ask(this, IDS_FILE_REFUSED, MB_OK);
            SetText(this, IDC_RESTORE_LOCATION, QString());
            HideDetails();
        }
        Buttons();
    }
    // Describes the backup CRestore holds at this moment, so SetBackup or AcceptBackupFile has to
    // come first.
    void ShowDetails(bool withNameAndDate)
    {
        const CBackupInfo& backup = m_restore.Backup();
        for (const int id : {11025, 6348, 11026, 11027})
            ShowControl(this, id, withNameAndDate);
        SetText(this, 6348, QString::fromStdU16String(backup.Name));
        std::u16string date;
        FormatBackupDate(backup.Date, date);
        SetText(this, 11027, QString::fromStdU16String(date));
        for (const int id : {11028, 11029, 11031, 6349, 11030, 6350})
            ShowControl(this, id, true);
        SetText(this, 11029, QString::fromStdU16String(backup.BackupPath));
        const std::uint32_t flags = backup.RootFlags;
        // The first matching flag decides: kNoThumbnails wins over kAllThumbnails, and with
        // neither set the third text is used.
        SetText(this, 6349, Str(flags & kNoThumbnails ? 6211 : flags & kAllThumbnails ? 6306 : 6213));
        // The three file kinds make eight combinations, each with its own text. Image and archive
        // without media, for example, gives 6316, and none of them gives 6312.
        const bool image = flags & kImageFiles, media = flags & kMediaFiles, archive = flags & kArchiveFiles;
        SetText(this, 6350, Str(image && media && archive ? 6317 : image && media ? 6315 : image && archive ? 6316
                              : media && archive ? 6314 : image ? 6311 : media ? 6308 : archive ? 6309 : 6312));
        // A backup of the catalogue alone has no file scope to describe, so its two controls are
        // hidden.
        const bool files = !(flags & kCatalogueOnly);
        ShowControl(this, 6352, files);
        ShowControl(this, 6354, files);
        // The scope flags are tested in order and the first one set wins. Only the folder-tree
        // scope shows a path taken from the backup itself.
        SetText(this, 6354, flags & kScopeLocalRoots ? Str(6248)
                          : flags & kScopeLocalAndRemoteRoots ? Str(6250)
                          : flags & kScopeFolderTree ? QString::fromStdU16String(backup.RootFolder)
                                                     : QString());
    }
    // Also withdraws readiness. The callers run Buttons afterwards, and that is what turns Next
    // off on the screen.
    void HideDetails()
    {
        for (const int id : {11028, 11029, 11025, 6348, 11026, 11027, 11031, 6349, 11030, 6350, 6352, 6354})
            ShowControl(this, id, false);
        m_ready = false;
    }

    CRestore& m_restore;
    // Refers to the wizard's own list, which is filled before the page is created. The rows hold
    // only ids and look their units up here.
    const std::vector<CBackupInfo>& m_backups;
    QListWidget* m_sets = nullptr;
    QListWidget* m_units = nullptr;
    std::u16string m_pickedFile;
    // True while CRestore holds a backup chosen on this page; it both enables Next and guards
    // OnWizardNext.
    bool m_ready = false;
};

class CRestoreFinishPage : public ui::CPropertyPage {
public:
    explicit CRestoreFinishPage(CRestore& restore) : m_restore(restore)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, IDD_RESTORE_FINISH, nullptr));
        Bold(this, IDC_RESTORE_FINISH_TITLE);
        // The list of what was not restored is offered as the program's link, in the place the
        // template keeps for it; the click opens the log through the wizard's own service.
        RegisterHyperLinkClass(nullptr);
        if (auto* placeholder = Control<QAbstractButton>(this, IDC_RESTORE_LOG_LINK))
            ReplaceWithHyperLink(placeholder, HLS_NOTIFY, placeholder->text().toStdU16String(), [this](int) {
                // Read at the click, not when the link is made, because the page is built before
                // the restore has run and has a log.
                const std::u16string& log = m_restore.LogPath();
                auto& open = static_cast<CRestoreWizard*>(Sheet())->Services().openLog;
                if (open && !log.empty())
                    open(log);
            });
    }
    ~CRestoreFinishPage() override { ReleaseHyperLinkFont(); }
    bool OnSetActive() override
    {
        // The catalogue is replaced: there is nothing left to cancel.
        Sheet()->SetWizardButtons(ui::PSWIZB_FINISH);
        Sheet()->CancelButton()->setEnabled(false);
        // Asked on activation for the same reason: at construction the outcome is not yet known.
        const bool errors = m_restore.HasErrors();
        SetText(this, IDC_RESTORE_FINISH_TITLE, Str(errors ? IDS_DONE_WITH_ERRORS : IDS_DONE));
        ShowControl(this, IDC_RESTORE_LOG_LINK, errors);
        return true;
    }
    void OnHelp() override { Help(this); }

private:
    CRestore& m_restore;
};

// Holds the replacement for the modal run. While it is empty, RunRestoreWizard shows the wizard
// itself.
RestoreWizardRunner& Runner()
{
    static RestoreWizardRunner runner;
    return runner;
}

} // namespace restorepages

using namespace restorepages;

CRestoreProgressPage::CRestoreProgressPage(CRestore& restore) : m_restore(restore)
{
    SetContent(ui::LoadDialogTemplate(nullptr, IDD_RESTORE_PROGRESS, nullptr));
    m_bar = Control<QProgressBar>(this, IDC_RESTORE_BAR);
}

// The worker calls back into this object through IRestoreProgress, so it must have ended before
// this class's part of the object is gone.
CRestoreProgressPage::~CRestoreProgressPage()
{
    m_cancel = true;
    WaitForWorker();
}

bool CRestoreProgressPage::OnSetActive()
{
    // The step rows: the catalogue, the thumbnails and the files when the backup has them, the end.
    std::vector<int> rows{6217};
    // Only the steps the backup really has get a row. With kNoThumbnails set and kCatalogueOnly
    // clear there are three rows, and the fourth text and icon are hidden.
    const std::uint32_t flags = m_restore.Backup().RootFlags;
    if (!(flags & kNoThumbnails))
        rows.push_back(6215);
    if (!(flags & kCatalogueOnly))
        rows.push_back(6099);
    rows.push_back(6219);
    for (std::size_t i = 0; i < 4; ++i) {
        ShowControl(this, kStepTexts[i], i < rows.size());
        ShowControl(this, kStepIcons[i], i < rows.size());
        if (i < rows.size())
            SetText(this, kStepTexts[i], Str(rows[i]));
    }
    // Last, so that the rows are in place before the run sends its first marks.
    StartOnce();
    return true;
}

void CRestoreProgressPage::Start()
{
    // Passes the page itself as the progress receiver; the methods from SetRange to MapDrives are
    // what the run calls on it.
    RunWorker([this] { return m_restore.Run(this); });
}

void CRestoreProgressPage::OnReset()
{
    // Once the swap has begun the run is not stopped; Cancel waits for it either way.
    if (!m_closeDisabled) {
        m_cancel = true;
        m_restore.Cancel();
    }
    WaitForWorker();
}

void CRestoreProgressPage::OnHelp()
{
    Help(this);
}

void CRestoreProgressPage::SetRange(int low, int high)
{
    // Queued, so the worker does not wait for the bar. The upper end is raised to the lower one if
    // need be, so a range of 5 to 2 becomes 5 to 5.
    QMetaObject::invokeMethod(
        this, [this, low, high] {
            if (m_bar)
                m_bar->setRange(low, std::max(low, high));
        },
        Qt::QueuedConnection);
}

// The return value carries the cancel request to the run: false once m_cancel is set. The bar
// itself is moved later, on the user-interface thread.
bool CRestoreProgressPage::SetPos(int position)
{
    QMetaObject::invokeMethod(
        this, [this, position] {
            if (m_bar)
                m_bar->setValue(position);
        },
        Qt::QueuedConnection);
    return !m_cancel;
}

void CRestoreProgressPage::SetStep(int row, StepState state)
{
    // Rows count from 1, so row 1 marks kStepIcons[0]; other numbers are ignored to stay inside
    // the array.
    if (row < 1 || row > 4)
        return;
    const QString mark = state == Running ? QStringLiteral("\u25B6") : state == Done ? QStringLiteral("\u2713")
                                                                                     : QStringLiteral("\u2717");
    QMetaObject::invokeMethod(
        this, [this, row, mark] { SetText(this, kStepIcons[row - 1], mark); }, Qt::QueuedConnection);
}

void CRestoreProgressPage::DisableClose()
{
    // Set by the run and read by OnReset in the user-interface thread, hence the atomic. From here
    // on Cancel only waits.
    m_closeDisabled = true;
}

// Blocks the worker until the user has closed the message. Calling it from the user-interface
// thread would deadlock, as Qt would wait for the very thread it is in.
void CRestoreProgressPage::ShowMessage(int textId)
{
    QMetaObject::invokeMethod(
        this, [this, textId] { Ask(this, textId, MB_OK | MB_ICONERROR); }, Qt::BlockingQueuedConnection);
}

bool CRestoreProgressPage::MapDrives(const std::vector<CDBFolderRootRec>& roots,
                                     const std::vector<CDBFolderRootRec>& drives,
                                     std::map<std::u16string, std::int64_t>& map)
{
    // The lambda may use references to these locals because the call does not return before the
    // dialog has closed.
    bool accepted = false;
    QMetaObject::invokeMethod(
        this, [&] { accepted = maintenance::RunDriveMapping(this, roots, drives, map, false); },
        Qt::BlockingQueuedConnection);
    return accepted;
}

CRestoreWizard::CRestoreWizard(CRestore& restore, std::vector<CBackupInfo> backups, RestoreWizardServices services,
                               QWidget* owner)
    : ui::CPropertySheet(Str(IDS_CAPTION), owner, {true, true}), m_restore(restore), m_backups(std::move(backups)),
      m_services(std::move(services))
{
    // The defaults fill only services the caller left empty, so a caller can replace one and keep
    // the other.
    if (!m_services.browseFile)
        m_services.browseFile = [](QWidget* parent, std::u16string& file) {
            const QString chosen = QFileDialog::getOpenFileName(
                parent, QString(), QString::fromStdU16String(kBackupInfoFileName),
                Str(IDS_FILTER) + QStringLiteral(" (*.bkup)"));
            if (chosen.isEmpty())
                return false;
            file = chosen.toStdU16String();
            return true;
        };
    if (!m_services.openLog)
        m_services.openLog = [](const std::u16string& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(path)));
        };
    AddPage(pagecontrols::Exterior(new CRestoreWelcomePage()), QString(), IDD_RESTORE_WELCOME);
    // Given m_backups rather than the constructor's parameter, which has already been moved from.
    AddPage(new CRestoreOptionPage(restore, m_backups), QString(), IDD_RESTORE_OPTIONS);
    m_progress = new CRestoreProgressPage(restore);
    // The id must match the value the option page returns from OnWizardNext, since that is how the
    // sheet finds this page.
    AddPage(m_progress, QString(), IDD_RESTORE_PROGRESS);
    AddPage(pagecontrols::Exterior(new CRestoreFinishPage(restore)), QString(), IDD_RESTORE_FINISH);
}

std::vector<CBackupInfo> PrepareRestoreList(std::vector<CBackupInfo> units)
{
    NormaliseBackupList(units);
    SortBackupsNewestFirst(units);
    return units;
}

int RunRestoreWizard(CRestore& restore, std::vector<CBackupInfo> backups, QWidget* owner,
                     RestoreWizardServices services)
{
    CRestoreWizard wizard(restore, PrepareRestoreList(std::move(backups)), std::move(services), owner);
    if (Runner())
        Runner()(wizard);
    else
        wizard.DoModal();
    // Judged by the outcome of the run and not by how the wizard was closed, so the results of
    // DoModal and the runner are not used.
    return wizard.ProgressPage()->Restored() ? 1 : 0;
}

void SetRestoreWizardRunner(RestoreWizardRunner runner)
{
    Runner() = std::move(runner);
}

} // namespace orquil::backup
