/*
 * Runs a wizard that optimises a catalogue and drops pictures whose files are gone. The two boxes
 * of the options page hold the choices; the summary, the row list and the run read them from
 * there. When the progress page becomes active, a worker goes through the IOptimizeCatalogue steps
 * one by one and posts row states and status text to the page's thread. Behind that interface,
 * CJobWait turns the request manager's asynchronous jobs into blocking calls. The outcome gathers
 * in the wizard and is returned once the sheet has closed.
 */
#include "maintenance/COptimizeWizard.h"

#include "maintenance/PageControls.h"
#include "maintenance/WorkerProgressPage.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

namespace orquil::maintenance {

namespace optimizeimpl {

constexpr int kOk = 513;
constexpr std::uint32_t kOptimizeEverything = 7;
enum : int {
    IDS_CAPTION = 11463,
    IDS_WELCOME_TITLE = 6177,
    IDS_WELCOME_TEXT = 6063,
    IDS_SUMMARY_OPTIMISE = 6078,
    IDS_SUMMARY_ORPHANS = 6140,
    IDS_YES = 6141,
    IDS_NO = 6142,
};

QString Str(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

using pagecontrols::SetText;
using pagecontrols::ShowControl;

bool IsChecked(const QWidget* page, int id)
{
    auto* box = qobject_cast<QAbstractButton*>(ui::FindDialogControl(page, id));
    return box && box->isChecked();
}

// The heading grows by three points but has at least 12: a 10-point font becomes 13, an 8-point
// one 12. A font sized in pixels reports -1 in Qt and gets 12 as well.
void Bold(const QWidget* page, int id)
{
    if (auto* label = qobject_cast<QLabel*>(ui::FindDialogControl(page, id))) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(std::max(12, font.pointSize() + 3));
        label->setFont(font);
    }
}

class CPage : public ui::CPropertyPage {
public:
    CPage(int templateId, unsigned buttons) : m_buttons(buttons)
    {
        SetContent(ui::LoadDialogTemplate(nullptr, templateId, nullptr));
    }
    bool OnSetActive() override
    {
        Sheet()->SetWizardButtons(m_buttons);
        return true;
    }

protected:
    unsigned m_buttons;
};

class COptionsPage : public CPage {
public:
    COptionsPage() : CPage(IDD_OPT_OPTIONS, ui::PSWIZB_BACK)
    {
        for (const int id : {IDC_OPT_OPTIMISE, IDC_OPT_ORPHANS})
            if (auto* box = qobject_cast<QAbstractButton*>(ui::FindDialogControl(this, id)))
                QObject::connect(box, &QAbstractButton::toggled, this, [this] { Update(); });
        // Settles the detail control at once. The page is not on a sheet yet, so Update skips the
        // buttons here and OnSetActive sets them later.
        Update();
    }
    // Does not call the base version, whose fixed set for this page is Back alone: Update sets the
    // buttons and adds Next when a box is ticked.
    bool OnSetActive() override
    {
        Update();
        return true;
    }
    int OnWizardNext() override { return Any() ? ui::kWizardDefaultPage : ui::kWizardStay; }

private:
    bool Any() const { return IsChecked(this, IDC_OPT_OPTIMISE) || IsChecked(this, IDC_OPT_ORPHANS); }
    void Update()
    {
        if (QWidget* detail = ui::FindDialogControl(this, 6247))
            detail->setEnabled(IsChecked(this, IDC_OPT_OPTIMISE));
        if (Sheet())
            Sheet()->SetWizardButtons(ui::PSWIZB_BACK | (Any() ? ui::PSWIZB_NEXT : 0u));
    }
};

class CSummaryPage : public CPage {
public:
    explicit CSummaryPage(COptimizeWizard& wizard) : CPage(IDD_OPT_SUMMARY, ui::PSWIZB_BACK | ui::PSWIZB_NEXT), m_wizard(wizard) {}
    bool OnSetActive() override
    {
        CPage::OnSetActive();
        SetText(this, 6081, Str(IDS_SUMMARY_OPTIMISE) + Str(m_wizard.Optimise() ? IDS_YES : IDS_NO));
        SetText(this, 6083, Str(IDS_SUMMARY_ORPHANS) + Str(m_wizard.CheckOrphans() ? IDS_YES : IDS_NO));
        return true;
    }

private:
    COptimizeWizard& m_wizard;
};

class CFinishPage : public CPage {
public:
    explicit CFinishPage(COptimizeWizard& wizard) : CPage(IDD_OPT_FINISH, ui::PSWIZB_FINISH), m_wizard(wizard)
    {
        Bold(this, 6266);
    }
    // The result is read here and not in the constructor, because the page is built before the
    // run, when the outcome still holds its initial 1.
    bool OnSetActive() override
    {
        CPage::OnSetActive();
        Sheet()->CancelButton()->hide();
        pagecontrols::ShowFinishTexts(this, *Sheet(), 3, m_wizard.Outcome().result, 0);
        return true;
    }
    bool OnWizardFinish() override
    {
        m_wizard.Outcome().finished = true;
        return true;
    }

private:
    COptimizeWizard& m_wizard;
};

// A function-local static, so the runner exists at first use whatever the order of static
// construction. While it is empty, the wizard is shown modally.
OptimizeWizardRunner& Runner()
{
    static OptimizeWizardRunner runner;
    return runner;
}

// ---- the catalogue jobs

/// Waits for an asynchronous job's last report; the reports come on the request thread.
class CJobWait {
public:
    using Report = std::function<void(const CDBJobStatus&, void* data, std::int64_t count)>;
    explicit CJobWait(Report report) : m_report(std::move(report)) {}

    // Called with the CJobWait as context. The report handler runs before the lock is taken, so
    // what it stores is complete before the end can be seen, and a slow handler does not hold the
    // lock.
    static int Callback(void* context, const CDBJobStatus& status, void* data, std::int64_t count, int done)
    {
        auto& self = *static_cast<CJobWait*>(context);
        if (self.m_report)
            self.m_report(status, data, count);
        std::lock_guard guard(self.m_lock);
        // A success leaves the result alone: if reports bring 513, 700 and 513, the job still ends
        // as 700. Of several failures the last one counts.
        if (status.Code != kOk)
            self.m_last = status.Code;
        if (done) {
            // Flag and wake-up both happen under the lock: the waiter cannot return from Wait, and
            // so destroy this object on its stack, until notify_all is through.
            self.m_done = true;
            self.m_wake.notify_all();
        }
        return 0;
    }
    /// The last result, once the job has ended (or the start refused it).
    int Wait(int started)
    {
        // A refused start goes straight back; waiting for a last report that does not come would
        // block for good.
        if (started != kOk)
            return started;
        std::unique_lock guard(m_lock);
        // The predicate covers a job that ended before the wait began, and spurious wake-ups.
        m_wake.wait(guard, [this] { return m_done; });
        return m_last;
    }

private:
    Report m_report;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    int m_last = kOk;
};

std::u16string TextOf(void* data)
{
    return data ? *static_cast<const std::u16string*>(data) : std::u16string();
}

/// A missing file below a file on disk lies inside an archive, whose members are no orphans.
bool InsideArchive(const std::u16string& path)
{
    std::error_code error;
    // Climbs from the file's folder to the first ancestor that exists. For /pics/old.zip/a.jpg
    // that is the file /pics/old.zip, so the answer is true; for /pics/gone/a.jpg the missing
    // folder is passed over and the directory /pics gives false.
    for (std::filesystem::path folder = std::filesystem::path(text::Utf16ToUtf8(path)).parent_path();
         !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        const std::filesystem::file_status status = std::filesystem::status(folder, error);
        if (std::filesystem::is_regular_file(status))
            return true;
        if (std::filesystem::is_directory(status))
            return false;
    }
    return false;
}

class COptimizeCatalogue : public IOptimizeCatalogue {
public:
    explicit COptimizeCatalogue(CAssetDatabase& catalogue) : m_catalogue(catalogue) {}

    int CountLocalRoots(int& count) override
    {
        count = 0;
        CDBFolderRootRec* records = nullptr;
        const int rc = CDatabaseRequestManager::Global().GetLocalFolderRootRecs(&m_catalogue, &records, &count);
        delete[] records;
        return rc;
    }

    // Two passes: the job first delivers the records to check, then each is tested against its
    // folder's root and the disk. The list is filled after the job has ended well, so a failure
    // leaves assets empty.
    int FindOrphans(std::vector<std::int64_t>& assets,
                    const std::function<void(const std::u16string&, int)>& progress) override
    {
        assets.clear();
        CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
        std::vector<CDBOrphanAssetCheckRec> found;
        // The callback owns the array of each report: it copies the records into found and frees
        // the array. found needs no lock of its own, as it is read after Wait has seen the job
        // end.
        CJobWait wait([&](const CDBJobStatus& status, void* data, std::int64_t count) {
            auto* records = static_cast<CDBOrphanAssetCheckRec*>(data);
            for (std::int64_t i = 0; records && i < count; ++i)
                found.push_back(records[i]);
            delete[] records;
            if (progress)
                progress({}, status.Value);
        });
        const int rc = wait.Wait(manager.GetOrphanAssetCheckRecMapAsync(Handle(), &CJobWait::Callback, &wait, nullptr, 0));
        if (rc != kOk)
            return rc;
        // Only files of mounted local roots count as gone: an unplugged disc loses nothing.
        std::map<std::int64_t, bool> mountedFolders;
        for (const CDBOrphanAssetCheckRec& record : found) {
            // One entry per folder saves asking again for each of its pictures. It starts as
            // false, so a failed lookup counts the folder as not mounted and its records are
            // passed over.
            auto [it, added] = mountedFolders.try_emplace(record.FOLDER_ID, false);
            if (added) {
                CDBFolderRec folder;
                CDBFolderRootRec root;
                std::error_code error;
                if (manager.GetFolderInfo(&m_catalogue, record.FOLDER_ID, &folder) == kOk &&
                    manager.GetFolderRootRec(&m_catalogue, folder.FOLD_RT_ID, &root) == kOk &&
                    text::EqualsNoCase(root.ROOT_TYPE, u"Local") &&
                    std::filesystem::is_directory(std::filesystem::path(text::Utf16ToUtf8(root.NAME)), error))
                    it->second = true;
            }
            if (it->second && !InsideArchive(record.Path))
                assets.push_back(record.ASSET_ID);
        }
        return kOk;
    }
    int RemoveOrphans(const std::vector<std::int64_t>& assets) override
    {
        if (assets.empty())
            return kOk;
        return CDatabaseRequestManager::Global().RemoveOrphans(&m_catalogue, assets.data(),
                                                               static_cast<int>(assets.size()), nullptr, 0);
    }
    int OptimizeWordTable(const std::function<void(const std::u16string&, int)>& progress) override
    {
        CJobWait wait([&](const CDBJobStatus& status, void* data, std::int64_t) {
            if (progress)
                progress(TextOf(data), status.Value);
        });
        return wait.Wait(
            CDatabaseRequestManager::Global().OptimizeWordTableAsync(Handle(), &CJobWait::Callback, &wait));
    }
    int OptimizeCatalogue(const std::function<void(int, const std::u16string&, int)>& progress) override
    {
        CJobWait wait([&](const CDBJobStatus& status, void* data, std::int64_t) {
            const OptimizeProgressText report = SplitOptimizeProgress(TextOf(data));
            if (progress)
                progress(report.stage, report.shown, status.Value);
        });
        return wait.Wait(CDatabaseRequestManager::Global().OptimizeDBAsync(Handle(), &CJobWait::Callback, &wait,
                                                                           kOptimizeEverything));
    }

private:
    /// A handle for one job: the job owns it.
    CAssetDatabase* Handle() { return new CLocalDatabase(m_catalogue.GetPath(), m_catalogue.GetProtocols()); }

    CAssetDatabase& m_catalogue;
};

} // namespace optimizeimpl

using namespace optimizeimpl;

// "2,Indexing" gives stage 2 and "Indexing"; "12,Reindexing Folder" has two digits, so stage 0 and
// "Reindexing Folder". "Ready" has no digits and "7" no comma, so both come back whole with stage
// 0.
OptimizeProgressText SplitOptimizeProgress(const std::u16string& text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits >= text.size() || text[digits] != u',')
        return {0, text};
    // The tables' own steps run on past 3 ("12,Reindexing Folder"): only "1," to "3," open a stage.
    const int stage = digits == 1 && text[0] >= u'1' && text[0] <= u'3' ? text[0] - u'0' : 0;
    return {stage, text.substr(digits + 1)};
}

std::unique_ptr<IOptimizeCatalogue> MakeOptimizeCatalogue(CAssetDatabase& catalogue)
{
    return std::make_unique<COptimizeCatalogue>(catalogue);
}

COptimizeWizard::COptimizeWizard(IOptimizeCatalogue& catalogue, QWidget* owner)
    : ui::CPropertySheet(Str(IDS_CAPTION), owner, {true, false}), m_catalogue(catalogue)
{
    auto* welcome = new CPage(IDD_OPT_WELCOME, ui::PSWIZB_NEXT);
    SetText(welcome, 6264, Str(IDS_WELCOME_TITLE));
    Bold(welcome, 6264);
    SetText(welcome, 6262, Str(IDS_WELCOME_TEXT));
    AddPage(pagecontrols::Exterior(welcome), QString(), IDD_OPT_WELCOME);
    m_options = new COptionsPage();
    AddPage(m_options, QString(), IDD_OPT_OPTIONS);
    AddPage(new CSummaryPage(*this), QString(), IDD_OPT_SUMMARY);
    m_progress = new COptimizeProgressPage(*this);
    AddPage(m_progress, QString(), IDD_OPT_PROGRESS);
    AddPage(pagecontrols::Exterior(new CFinishPage(*this)), QString(), IDD_OPT_FINISH);
}

bool COptimizeWizard::Optimise() const
{
    return IsChecked(m_options, IDC_OPT_OPTIMISE);
}

bool COptimizeWizard::CheckOrphans() const
{
    return IsChecked(m_options, IDC_OPT_ORPHANS);
}

// The order has to match the one in which Run works, as the page shows its rows from this list.
// Both boxes ticked give seven rows, orphans first; Optimise alone gives the last four.
std::vector<int> COptimizeWizard::Rows() const
{
    std::vector<int> rows;
    if (CheckOrphans())
        rows.insert(rows.end(), {kRowFindOrphans, kRowPrepareRemoval, kRowRemoveOrphans});
    if (Optimise())
        rows.insert(rows.end(), {kRowWordTable, kRowStage1, kRowStage2, kRowStage3});
    return rows;
}

COptimizeProgressPage::COptimizeProgressPage(COptimizeWizard& wizard) : m_wizard(wizard)
{
    SetContent(ui::LoadDialogTemplate(nullptr, IDD_OPT_PROGRESS, nullptr));
    ShowControl(this, 6258, false);
    ShowControl(this, 6254, false);
    KeepOpenWhileRunning();
}

// The worker's Run uses this object's members, so it must have ended before they are destroyed.
// Waiting in the base class destructor would come too late for them.
COptimizeProgressPage::~COptimizeProgressPage()
{
    WaitForWorker();
}

// The rows must be in place before the worker starts, because SetRow looks its row up in them.
// States begin at -1, meaning nothing reported yet.
bool COptimizeProgressPage::OnSetActive()
{
    m_rows = m_wizard.Rows();
    m_states.assign(m_rows.size(), -1);
    backup::ShowStepRows(this, m_rows);
    StartOnce();
    return true;
}

void COptimizeProgressPage::OnReset()
{
    // The jobs are not stopped halfway: closing waits for the run.
    WaitForWorker();
}

int COptimizeProgressPage::RowStateOf(int rowText) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == rowText)
            return m_states[i];
    return -1;
}

// Called on the worker. The change is queued to the page's thread, so the states and the widgets
// are changed there, in the order of the calls.
void COptimizeProgressPage::SetRow(int rowText, RowState state)
{
    QMetaObject::invokeMethod(
        this, [this, rowText, state] {
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i] == rowText)
                    m_states[i] = state;
            backup::MarkStepRow(this, m_rows, rowText, state);
        },
        Qt::QueuedConnection);
}

void COptimizeProgressPage::Status(const std::u16string& text, int percent)
{
    const QString shown = QString::fromStdU16String(text);
    QMetaObject::invokeMethod(
        this, [this, shown, percent] {
            ShowControl(this, 6258, true);
            ShowControl(this, 6254, true);
            if (!shown.isEmpty())
                SetText(this, 6258, shown);
            // The bar moves forward only and ends at 100: after 40, a report of 30 changes nothing
            // and one of 130 shows 100.
            if (auto* bar = qobject_cast<QProgressBar*>(ui::FindDialogControl(this, 6254)); bar && percent > bar->value())
                bar->setValue(std::min(percent, 100));
        },
        Qt::QueuedConnection);
}

void COptimizeProgressPage::Start()
{
    // A failed step is told on the finish page.
    RunWorker([this] {
        Run();
        return true;
    });
}

// Works through the chosen steps on the worker thread. The result is set to 0 first and to 1 at
// the first failure, which also ends the run, so later rows keep the state they had.
void COptimizeProgressPage::Run()
{
    IOptimizeCatalogue& catalogue = m_wizard.Catalogue();
    OptimizeOutcome& outcome = m_wizard.Outcome();
    outcome.result = 0;
    auto status = [this](const std::u16string& text, int percent) { Status(text, percent); };
    if (m_wizard.CheckOrphans()) {
        SetRow(kRowFindOrphans, Pending);
        int localRoots = 0;
        if (catalogue.CountLocalRoots(localRoots) != kOk) {
            SetRow(kRowFindOrphans, Failed);
            outcome.result = 1;
            return;
        }
        if (localRoots == 0) {
            // Nothing can be missing and nothing changes: no restart.
            for (const int row : {kRowFindOrphans, kRowPrepareRemoval, kRowRemoveOrphans})
                SetRow(row, Done);
        } else {
            std::vector<std::int64_t> orphans;
            if (catalogue.FindOrphans(orphans, status) != kOk) {
                SetRow(kRowFindOrphans, Failed);
                outcome.result = 1;
                return;
            }
            SetRow(kRowFindOrphans, Done);
            SetRow(kRowPrepareRemoval, Done);
            SetRow(kRowRemoveOrphans, Pending);
            if (catalogue.RemoveOrphans(orphans) != kOk) {
                SetRow(kRowRemoveOrphans, Failed);
                outcome.result = 1;
                return;
            }
            SetRow(kRowRemoveOrphans, Done);
            // Set once the check has gone through, even if no orphan turned up. A failure in the
            // optimisation below does not take it back.
            outcome.restart = true;
        }
    }
    if (m_wizard.Optimise()) {
        SetRow(kRowWordTable, Pending);
        if (catalogue.OptimizeWordTable(status) != kOk) {
            SetRow(kRowWordTable, Failed);
            outcome.result = 1;
            return;
        }
        SetRow(kRowWordTable, Done);
        const int stages[] = {kRowStage1, kRowStage2, kRowStage3};
        int current = 0;
        const int rc = catalogue.OptimizeCatalogue([&](int stage, const std::u16string& text, int percent) {
            // Catches up when stages are skipped: a first report of stage 3 marks rows 1 and 2
            // done and row 3 pending. Stage 0 or a repeated stage does not enter the loop and just
            // updates the status.
            while (stage > current && current < 3) {
                if (current > 0)
                    SetRow(stages[current - 1], Done);
                SetRow(stages[current], Pending);
                ++current;
            }
            Status(text, percent);
        });
        if (rc != kOk) {
            // current counts the opened stages. With none opened, max gives 1 and the first
            // stage's row takes the failure; with two opened it is the second.
            SetRow(stages[std::max(current, 1) - 1], Failed);
            outcome.result = 1;
            return;
        }
        // Stages the job did not announce are closed here too, so success leaves no stage row
        // pending.
        for (const int row : stages)
            SetRow(row, Done);
    }
}

// The outcome is copied out before the wizard goes. A user who cancels before the run leaves the
// defaults: not finished, result 1, no restart.
OptimizeOutcome RunOptimizeWizard(IOptimizeCatalogue& catalogue, QWidget* owner)
{
    COptimizeWizard wizard(catalogue, owner);
    if (Runner())
        Runner()(wizard);
    else
        wizard.DoModal();
    return wizard.Outcome();
}

void SetOptimizeWizardRunner(OptimizeWizardRunner runner)
{
    Runner() = std::move(runner);
}

} // namespace orquil::maintenance
