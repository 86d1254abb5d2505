// The excluded-folders dialog over a recording exclusion service: what it lists, the drive
// rules, Add, Remove (also when including fails) and Defaults, and what OK reports.
#include "shell/options/COptionsExclusionListDlg.h"
#include "shell/options/DefaultExclusions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/OptionValueTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include <QCheckBox>
#include <QListWidget>

#include <map>
#include <set>

using namespace orquil::options;

namespace {

constexpr char16_t kExclusionTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// One recorded ExcludeFolders call, with the arguments as they were passed. exclude is 1 for
// excluding and 0 for including again; first and second are the last two arguments in their order,
// which differ between the drive rules (0, 1) and Add (first is 1).
struct ExclusionCall {
    int exclude;
    std::vector<std::u16string> paths;
    int first, second;
};

// Keeps exclusions in memory and records what the dialog asks for. candidates and excluded are
// independent: the dialog's lines come from candidates, which ExcludeFolders does not touch, while
// IsFolderExcluded answers from excluded. A test that needs the two to agree has to fill both.
class CRecordingExclusionService : public IFolderExclusionService {
public:
    std::vector<ExcludedFolderCandidate> candidates;
    std::map<std::u16string, std::vector<std::u16string>> roots; // drive kind -> root paths
    std::set<std::u16string> excluded;
    std::vector<std::u16string> defaults{u"/proc", u"/sys"};
    std::vector<ExclusionCall> calls;
    // Makes an include call return false after it has been recorded and before excluded changes.
    bool failIncludes = false;
    // Exact paths that cannot be excluded. Including them is not affected.
    std::set<std::u16string> refused;

    std::vector<ExcludedFolderCandidate> GetExcludedFolders() override { return candidates; }
    // operator[] creates an empty entry for a kind that no test has filled, so an unexpected kind
    // yields no roots instead of an error.
    std::vector<std::u16string> GetRootsOfDriveType(const std::u16string& kind) override { return roots[kind]; }
    // Records the call before it can fail, so refused calls count in calls too. A call works on
    // all its paths or on none: {/proc, /gone, /sys} with /gone refused returns false and leaves
    // /proc and /sys unexcluded as well.
    bool ExcludeFolders(QWidget*, int exclude, const std::vector<std::u16string>& paths, int first, int second) override
    {
        calls.push_back({exclude, paths, first, second});
        if (!exclude && failIncludes)
            return false;
        // All paths are checked before the first change; merging this loop with the next would
        // leave a refused call half done.
        for (const std::u16string& path : paths)
            if (exclude && refused.count(path))
                return false;
        // insert and erase return different types, so both are cast to void to fit in one
        // conditional expression.
        for (const std::u16string& path : paths)
            exclude ? (void)excluded.insert(path) : (void)excluded.erase(path);
        return true;
    }
    // A folder counts as excluded when it or a folder above it is in the set. The added slash
    // keeps neighbours apart: with /photos in the set, /photos/raw matches but /photos2 does not.
    bool IsFolderExcluded(const std::u16string& path) override
    {
        for (const std::u16string& folder : excluded)
            if (path == folder || path.rfind(folder + u"/", 0) == 0)
                return true;
        return false;
    }
    std::vector<std::u16string> GetDefaultExcludedFolders() override { return defaults; }
};

// Lets tests send button commands directly through OnCommand and answers the folder browser from
// nextFolder, so no modal window opens.
class CScriptedExclusionListDlg : public COptionsExclusionListDlg {
public:
    using COptionsExclusionListDlg::COptionsExclusionListDlg;
    using COptionsExclusionListDlg::OnCommand;
    QString nextFolder; // empty: the browser is cancelled

protected:
    bool ChooseFolder(const QString&, QString& chosen) override
    {
        // chosen is written even for a cancelled browser, where it becomes empty; the return value
        // is what tells the caller about the cancel.
        chosen = nextFolder;
        return !nextFolder.isEmpty();
    }
};

class ExclusionListDlgTest : public orquil::test::OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        m_service = std::make_shared<CRecordingExclusionService>();
        // Five of these eight must not be listed, each for its own reason: an archive, an
        // unreachable folder, an originals folder, a missing folder and one inside the program's
        // data. The data-other folder shares its leading text with the data folder and must still
        // be listed, which catches a prefix test without a separator.
        m_service->candidates = {
            {u"/photos/private"},
            {u"/photos/trip.zip", true, true},
            {u"/mnt/offline/old", true, false, false},
            {u"/photos/2024/[Originals]", true, false, true, true},
            {u"/photos/gone", false},
            {DataFolderPath(u"ZEL Systems/data") + u"/thumbs"},
            {DataFolderPath(u"ZEL Systems/data-other")},
            {u"/photos/raw"},
        };
        // Fills the service's own set as well, so that a listed folder is also reported as
        // excluded at the start.
        for (const auto& candidate : m_service->candidates)
            m_service->excluded.insert(candidate.path);
    }
    // Creates and shows the dialog without a modal loop, leaving the test to drive it by clicks
    // and OnCommand. The dialog is given a pointer to options, so the tests declare options first
    // and it is destroyed last.
    std::unique_ptr<CScriptedExclusionListDlg> Open(COptions& options)
    {
        auto dlg = std::make_unique<CScriptedExclusionListDlg>(&options, m_service);
        EXPECT_TRUE(dlg->Create(nullptr));
        dlg->show();
        return dlg;
    }
    static QCheckBox* Box(const orquil::ui::CDialog& dlg, int id)
    {
        // The cast gives null for an id that is not a check box, so id must name one of the
        // dialog's boxes.
        return qobject_cast<QCheckBox*>(dlg.GetDlgItem(id));
    }
    static QListWidget* List(const orquil::ui::CDialog& dlg)
    {
        return qobject_cast<QListWidget*>(dlg.GetDlgItem(IDC_EXCLUSIONS_LIST));
    }

    std::shared_ptr<CRecordingExclusionService> m_service;
};

TEST_F(ExclusionListDlgTest, ListsOnlyReachablePlainFoldersOutsideTheProgramsData)
{
    COptions options(kExclusionTestKey);
    auto dlg = Open(options);
    // The three lines keep the order in which the service returned them.
    const QStringList expected{"/photos/private", QString::fromStdU16String(DataFolderPath(u"ZEL Systems/data-other")),
                               "/photos/raw"};
    EXPECT_EQ(dlg->GetListedPaths(), expected);
    EXPECT_EQ(List(*dlg)->currentRow(), 0);
    EXPECT_TRUE(dlg->GetDlgItem(IDC_EXCLUSIONS_REMOVE)->isEnabled());

    // Nothing done: OK reports nothing.
    dlg->accept();
    EXPECT_FALSE(dlg->IsChanged());

    // Only candidates is emptied; excluded still holds the old paths. The second dialog must
    // therefore come up empty, with nothing for Remove to act on.
    m_service->candidates.clear();
    auto empty = Open(options);
    EXPECT_TRUE(empty->GetListedPaths().isEmpty());
    EXPECT_FALSE(empty->GetDlgItem(IDC_EXCLUSIONS_REMOVE)->isEnabled());
}

// Checking a box asks first and excludes on Yes; unchecking includes without a question. The
// service is called at the click, but the stored rule changes only with OK. In the last row the
// include call has already been made when reject leaves the stored 1 in place.
TEST_F(ExclusionListDlgTest, DriveRulesAskBeforeExcludingAndIncludeAtOnce)
{
    // The dialog has to ask for exactly these two kind names; the map would answer another
    // spelling with an empty list.
    m_service->roots[u"Removable"] = {u"/media/stick"};
    m_service->roots[u"CD/DVD"] = {u"/media/cdrom"};
    struct Row {
        const char* name;
        int box;
        DWORD stored;
        int answer; // 0: no question expected
        bool checkedAfter;
        int calls;
        // Compared only when calls is not 0, so the 0 in the first row is a filler.
        int exclude;
        bool ok;
        DWORD storedAfter;
    } const rows[] = {
        {"removable answered No excludes nothing", IDC_EXCLUSIONS_REMOVABLE, 0, IDNO, false, 0, 0, true, 0},
        {"removable answered Yes", IDC_EXCLUSIONS_REMOVABLE, 0, IDYES, true, 1, 1, true, 1},
        {"CD unchecked includes without asking", IDC_EXCLUSIONS_CD, 1, 0, false, 1, 0, true, 0},
        {"Cancel keeps the stored rule", IDC_EXCLUSIONS_CD, 1, 0, false, 1, 0, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The service is shared by the rows, so calls of the previous row would be counted again.
        m_service->calls.clear();
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        if (row.answer)
            prompts.QueueAnswer(row.answer);
        COptions options(kExclusionTestKey);
        {
            // The rule under test gets the row's value and the other one starts at 1. The block
            // gives up the locked reference before the dialog opens on the same options.
            auto list = options.GetFileListOptions().GetGuard().Lock();
            list->AlwaysExcludeRemovableDrives = row.box == IDC_EXCLUSIONS_REMOVABLE ? row.stored : 1;
            list->AlwaysExcludeCDDrives = row.box == IDC_EXCLUSIONS_CD ? row.stored : 1;
        }
        auto dlg = Open(options);
        // Toggles the box as a user would: a stored 0 makes this a check, a stored 1 an uncheck.
        Box(*dlg, row.box)->click();
        EXPECT_EQ(prompts.Questions().size(), row.answer ? 1u : 0u);
        if (row.answer) {
            EXPECT_EQ(prompts.Questions()[0].text,
                      orquil::lang::LoadString(row.box == IDC_EXCLUSIONS_REMOVABLE ? IDS_EXCLUSIONS_REMOVABLE_CONFIRM
                                                                                   : IDS_EXCLUSIONS_CD_CONFIRM));
        }
        EXPECT_EQ(Box(*dlg, row.box)->isChecked(), row.checkedAfter);
        // Has to stop the test on a mismatch, since calls[0] is read below.
        ASSERT_EQ(m_service->calls.size(), static_cast<std::size_t>(row.calls));
        if (row.calls) {
            EXPECT_EQ(m_service->calls[0].exclude, row.exclude);
            EXPECT_EQ(
                m_service->calls[0].paths,
                std::vector<std::u16string>{row.box == IDC_EXCLUSIONS_REMOVABLE ? u"/media/stick" : u"/media/cdrom"});
            EXPECT_EQ(m_service->calls[0].first, 0);
            EXPECT_EQ(m_service->calls[0].second, 1);
        }
        row.ok ? dlg->accept() : dlg->reject();
        auto list = options.GetFileListOptions().GetGuard().Lock();
        EXPECT_EQ(row.box == IDC_EXCLUSIONS_REMOVABLE ? list->AlwaysExcludeRemovableDrives
                                                      : list->AlwaysExcludeCDDrives,
                  row.storedAfter);
    }
}

// One dialog goes through all the steps, so each step depends on the lines and the selection left
// by the one before.
TEST_F(ExclusionListDlgTest, AddRemovesChildLinesAndAFailedRemoveKeepsItsLine)
{
    COptions options(kExclusionTestKey);
    auto dlg = Open(options);

    // Excluding /photos takes the lines of folders below it.
    dlg->nextFolder = "/photos/";
    // The browser's path ends in a slash, the listed one does not. /photos/private and /photos/raw
    // disappear, data-other stays, and the new line is appended, which makes /photos row 1.
    dlg->OnCommand(IDC_EXCLUSIONS_ADD, 0);
    const QString dataOther = QString::fromStdU16String(DataFolderPath(u"ZEL Systems/data-other"));
    EXPECT_EQ(dlg->GetListedPaths(), (QStringList{dataOther, "/photos"}));
    EXPECT_EQ(m_service->calls.back().exclude, 1);
    EXPECT_EQ(m_service->calls.back().first, 1);

    // Cancelled browser: nothing.
    dlg->nextFolder.clear();
    // Taken as a count because the calls of the earlier Add remain recorded.
    const std::size_t before = m_service->calls.size();
    dlg->OnCommand(IDC_EXCLUSIONS_ADD, 0);
    EXPECT_EQ(m_service->calls.size(), before);

    // Including again fails: the folder is still excluded, so its line stays.
    m_service->failIncludes = true;
    List(*dlg)->setCurrentRow(1);
    dlg->OnCommand(IDC_EXCLUSIONS_REMOVE, 0);
    EXPECT_EQ(dlg->GetListedPaths(), (QStringList{dataOther, "/photos"}));
    EXPECT_TRUE(m_service->IsFolderExcluded(u"/photos"));

    m_service->failIncludes = false;
    // No row is selected anew: the failed Remove must have left /photos selected for this second
    // try to reach it.
    dlg->OnCommand(IDC_EXCLUSIONS_REMOVE, 0);
    EXPECT_EQ(dlg->GetListedPaths(), QStringList{dataOther});
    // The selection moves to the remaining line, so the next Remove works without another click
    // and empties the list.
    EXPECT_EQ(List(*dlg)->currentRow(), 0);
    dlg->OnCommand(IDC_EXCLUSIONS_REMOVE, 0);
    EXPECT_TRUE(dlg->GetListedPaths().isEmpty());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_EXCLUSIONS_REMOVE)->isEnabled());
    dlg->accept();
    EXPECT_TRUE(dlg->IsChanged());
    uint32_t flags = 0;
    dlg->AddUpdateFlags(&flags);
    // flags started at 0, so equality also shows that no other bit was added.
    EXPECT_EQ(flags, 0x40000u);
}

// Defaults asks once. On Yes the listed folders are included and the default set takes their
// place; on No the list stays as it was and OK reports no change.
TEST_F(ExclusionListDlgTest, DefaultsIncludesTheListedAndExcludesTheDefaultSet)
{
    struct Row {
        const char* name;
        int answer;
        bool emptyFirst;
        // Empty means that the lines must be the same as before the command. No Yes row ends with
        // an empty list, so the marker is not ambiguous.
        QStringList after;
        bool changed;
    } const rows[] = {
        {"No keeps everything", IDNO, false, {}, false},
        {"Yes replaces the list", IDYES, false, {"/proc", "/sys"}, true},
        {"on an empty list", IDYES, true, {"/proc", "/sys"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        prompts.QueueAnswer(row.answer);
        // The service outlives the row and nothing refills candidates, so this row has to stay
        // last.
        if (row.emptyFirst)
            m_service->candidates.clear();
        COptions options(kExclusionTestKey);
        auto dlg = Open(options);
        const QStringList before = dlg->GetListedPaths();
        dlg->OnCommand(IDC_EXCLUSIONS_DEFAULTS, 0);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].caption, orquil::lang::LoadString(IDS_OPTIONS_EXCLUSIONS));
        EXPECT_EQ(dlg->GetListedPaths(), row.after.isEmpty() ? before : row.after);
        if (row.answer == IDYES) {
            for (const QString& path : before)
                EXPECT_FALSE(m_service->IsFolderExcluded(path.toStdU16String())) << path.toStdString();
            EXPECT_TRUE(m_service->IsFolderExcluded(u"/proc"));
            EXPECT_EQ(List(*dlg)->currentRow(), 0);
        }
        dlg->accept();
        EXPECT_EQ(dlg->IsChanged(), row.changed);
    }
}

// The service refuses a whole call because of one path, yet /proc and /sys must end up excluded.
// The dialog thus has to get past a refused default and keep the others.
TEST_F(ExclusionListDlgTest, ADefaultThatCannotBeExcludedIsLeftOutAndNamed)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDYES);
    m_service->defaults = {u"/proc", u"/gone", u"/sys"};
    m_service->refused = {u"/gone"};
    COptions options(kExclusionTestKey);
    auto dlg = Open(options);
    dlg->OnCommand(IDC_EXCLUSIONS_DEFAULTS, 0);
    EXPECT_EQ(dlg->GetListedPaths(), (QStringList{"/proc", "/sys"}));
    EXPECT_TRUE(m_service->IsFolderExcluded(u"/sys"));
    // The first question is the confirmation, the second the notice about what failed. Only the
    // first had a queued answer.
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_NE(prompts.Questions()[1].text.find(u"/gone"), std::u16string::npos);
    EXPECT_EQ(prompts.Questions()[1].text.find(u"/sys"), std::u16string::npos);
    dlg->accept();
}

// A successful join drops the trailing slash and adds no second one after the root "/": "/" with
// "home/" gives "/home". Refused are an empty root, a relative part that starts with a slash, an
// empty segment and any of the ".." forms tried here. After a refusal the output is empty.
TEST_F(ExclusionListDlgTest, CatalogueRootsJoinOnlyBelowThemselves)
{
    struct Row {
        const char16_t* root;
        const char16_t* relative;
        bool ok;
        const char16_t* joined;
    } const rows[] = {
        {u"/media/disk", u"", true, u"/media/disk"},
        {u"/media/disk", u"photos/2024/", true, u"/media/disk/photos/2024"},
        {u"/", u"home/", true, u"/home"},
        {u"/media/disk", u"../etc/", false, u""},
        {u"/media/disk", u"photos/../../etc", false, u""},
        {u"/media/disk", u"/etc/", false, u""},
        {u"/media/disk", u"photos//x", false, u""},
        {u"", u"photos", false, u""},
    };
    for (const Row& row : rows) {
        std::u16string joined;
        EXPECT_EQ(JoinBelowCatalogRoot(row.root, row.relative, joined), row.ok);
        EXPECT_EQ(joined, row.joined);
    }
    // Requires only that no default is an empty path; which folders are in the set is not fixed
    // here.
    for (const std::u16string& path : GetDefaultExcludedFolderPaths())
        EXPECT_FALSE(path.empty());
}

TEST_F(ExclusionListDlgTest, PictureForReview)
{
    // Only when a review folder is given (a real window under a display server).
    const char* folder = std::getenv("ORQUIL_REVIEW_PICTURES");
    if (!folder)
        GTEST_SKIP() << "no review folder";
    COptions options(kExclusionTestKey);
    auto dlg = Open(options);
    dlg->resize(560, 380);
    // No event loop runs in a test, so the pending show, resize and paint events are handled here
    // before the picture is taken.
    QApplication::processEvents();
    // save returns false when the file cannot be written, for example in a folder that does not
    // exist, and that fails the test.
    EXPECT_TRUE(dlg->grab().save(QString::fromUtf8(folder) + "/excluded-folders.png"));
}

} // namespace
