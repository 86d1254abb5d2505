// Assigning categories and ratings over a real catalogue and temporary folders: the questions
// (scripted), the progress dialog's threshold, folders made into categories, removal and Cancel.
#include "browser/categories/assign/CategoryAssignment.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/CategoryCatalogueQueries.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

std::u16string U16Path(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// The windows around a job, scripted: every question and dialog is recorded.
class ScriptedHost : public IAssignmentHost {
public:
    ScriptedHost(CDataManager* manager, COptions* options) : m_manager(manager), m_options(options) {}

    HWND GetOwnerWindow() override { return nullptr; }
    CDataManager* GetDataManager() override { return m_manager; }
    COptions* GetOptions() override { return m_options; }
    IAssignmentCategoryTree* GetCategoryTree() override { return tree; }
    void RunWithProgress(UINT caption, UINT text, AssignmentJob& job, const std::function<void()>& work) override
    {
        // Recorded before the hook runs, and the hook runs before the work, so a test can take
        // hold of the job's cancel flag before the first entry is touched. The work then runs on
        // the calling thread and is finished when this returns.
        dialogs.push_back({caption, text});
        if (onDialog)
            onDialog(job);
        work();
    }
    int AskFolderHandling() override
    {
        ++folderQuestions;
        return folderChoice;
    }
    int AskRemovalConfirmation(UINT text, bool& dontShowAgain) override
    {
        removalQuestions.push_back(text);
        // The tick is handed back whatever the answer is, so a test can pair it with Cancel as
        // well as with OK.
        dontShowAgain = tickDontShow;
        return removalAnswer;
    }
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }
    void NotifyEntriesChanged(const CDirRefTable& entries) override { changed.push_back(entries.GetCount()); }
    void NotifyAssignmentsChanged() override { ++assignmentNotices; }
    void NotifyCategoriesRefresh() override { ++refreshes; }

    std::vector<std::pair<UINT, UINT>> dialogs;
    std::function<void(AssignmentJob&)> onDialog;
    // The default makes categories from a dropped folder and fills them; the folder test traces 2,
    // 1, 0 and -1.
    int folderChoice = 2;
    int folderQuestions = 0;
    std::vector<UINT> removalQuestions;
    bool tickDontShow = false;
    int removalAnswer = IDOK;
    std::vector<bool> busyChanges;
    std::vector<int> changed;
    int assignmentNotices = 0;
    int refreshes = 0;
    // Null except in the Cancel test. With null the assignments still land in the catalogue, as
    // the queries in the other tests show.
    IAssignmentCategoryTree* tree = nullptr;

private:
    CDataManager* m_manager;
    COptions* m_options;
};

class CategoryAssignmentTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_ASSIGN_LANGUAGE_BUNDLE));
        m_root = m_dir.path() / "volume" / "2024";
        std::filesystem::create_directories(m_root);
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_manager = &m_catalog->Manager();
        // A bare pointer into what m_catalog owns, so it must not be used once TearDown has reset
        // the catalogue.
        m_gateway = m_manager->GetCatalogGateway();
        ASSERT_NE(m_gateway, nullptr);
        m_options = std::make_unique<COptions>(u"Software\\ZEL Systems\\Orquil Vantor\\70\\AssignTest");
        m_host = std::make_unique<ScriptedHost>(m_manager, m_options.get());
        // Fills m_rootId and m_top, which the next call needs: Harbour is made as a child of that
        // top category.
        ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Places", 0, true, m_rootId, m_top));
        ASSERT_TRUE(m_gateway->AddCategory(m_rootId, m_top, u"Harbour", m_harbour));
        m_prompts = std::make_unique<orquil::window::CScopedPromptService>(&m_answers);
    }
    void TearDown() override
    {
        // Taken down against the order of SetUp: the host holds bare pointers to the options and
        // the data manager, so it goes before both of them.
        m_prompts.reset();
        m_host.reset();
        m_options.reset();
        // The entries go before the data manager that made them.
        m_files.clear();
        m_catalog.reset();
    }

    DirEntryRefCountPtr File(const std::filesystem::path& relative)
    {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        // The file must be on disc before its entry is asked for. Its single byte is no picture;
        // these tests need entries to carry categories, ratings and labels, not pixels.
        WriteFile(path, "x");
        return m_manager->GetDirEntryFromPath(U16Path(path), {});
    }
    DirEntryRefCountPtr Folder(const std::filesystem::path& relative)
    {
        std::filesystem::create_directories(m_root / relative);
        return m_manager->GetDirEntryFromPath(U16Path(m_root / relative), {});
    }
    static CDirRefTable Table(const std::vector<DirEntryRefCountPtr>& entries)
    {
        CDirRefTable table;
        for (const auto& entry : entries)
            table.Add(entry);
        return table;
    }
    /// The names of the files in a category.
    std::set<std::string> FilesIn(std::int64_t category)
    {
        // Names come from m_files, so a file has to be registered through Keep before its name can
        // turn up in the set.
        return orquil::test::FilesInCategory(*m_gateway, category, m_files);
    }
    /// Children of a category: name to identifier.
    std::map<std::u16string, std::int64_t> Children(std::int64_t parent)
    {
        return orquil::test::ChildCategories(*m_gateway, m_rootId, parent);
    }
    DirEntryRefCountPtr Keep(const std::string& name, DirEntryRefCountPtr entry)
    {
        // A name used twice replaces the earlier entry. The entry is returned so that the call can
        // stand inside a Table list.
        m_files[name] = entry;
        return entry;
    }
    // 0 means no rating, which is what the removal test looks for after clearing a 3.
    static int RatingOf(const DirEntryRefCountPtr& entry) { return entry->GetAsset()->GetRating(1); }
    void ConfirmRemovals(DWORD value)
    {
        auto group = m_options->GetCategoryTreeOptions();
        group.GetGuard().Lock()->CategoryConfirmFileRemoval = value;
    }
    DWORD ConfirmRemovalsOption()
    {
        auto group = m_options->GetCategoryTreeOptions();
        return group.GetGuard().Lock()->CategoryConfirmFileRemoval;
    }

    // Declared first and so destroyed after the other members here; the folder outlives the
    // catalogue and the entries that point into it.
    ScopedTempDir m_dir;
    std::filesystem::path m_root;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    CCatalogAccess* m_gateway = nullptr;
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<ScriptedHost> m_host;
    std::int64_t m_rootId = 0;
    std::int64_t m_top = 0;
    std::int64_t m_harbour = 0;
    std::map<std::string, DirEntryRefCountPtr> m_files;
    orquil::window::CScriptedPromptService m_answers;
    // Declared after m_answers, whose address it is given, so it goes first even when TearDown
    // does not get to its reset.
    std::unique_ptr<orquil::window::CScopedPromptService> m_prompts;
};

TEST_F(CategoryAssignmentTest, ACheckBoxAssignsToAllTargetsOrRemovesFromAllAfterTheQuestion)
{
    const CDirRefTable three = Table({Keep("a.jpg", File("a.jpg")), Keep("b.jpg", File("b.jpg")),
                                      Keep("c.jpg", File("c.jpg"))});
    CCatalogueCategoryTree catalogue(*m_manager);
    // Seeds one carrier straight through the catalogue, not through the host, so the host's notice
    // and busy counters still stand at zero for the first click.
    ASSERT_TRUE(catalogue.AssignEntries(m_harbour, {m_files["a.jpg"]}, nullptr));
    ASSERT_EQ(FilesIn(m_harbour), (std::set<std::string>{"a.jpg"}));

    // One of three carries it: the click assigns it to all three, nothing is asked.
    AssignmentRow row{AssignmentRow::kCategory, 0, m_harbour, 1};
    ToggleAssignment(*m_host, row, three, false);
    EXPECT_EQ(FilesIn(m_harbour), (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(m_host->removalQuestions.empty());
    EXPECT_TRUE(m_host->dialogs.empty());
    EXPECT_EQ(m_host->busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_host->assignmentNotices, 1);

    // All three carry it: Cancel on the question keeps it on all three.
    row.state = 2;
    m_host->removalAnswer = IDCANCEL;
    ToggleAssignment(*m_host, row, three, false);
    EXPECT_EQ(m_host->removalQuestions, std::vector<UINT>{1302});
    EXPECT_EQ(FilesIn(m_harbour).size(), 3u);

    // OK with the box ticked removes it and silences the question from then on.
    m_host->removalAnswer = IDOK;
    // The tick travels with the OK into the stored option, which is read back as 0 below.
    m_host->tickDontShow = true;
    ToggleAssignment(*m_host, row, three, false);
    EXPECT_TRUE(FilesIn(m_harbour).empty());
    EXPECT_EQ(ConfirmRemovalsOption(), 0u);
    // State 1 puts the category back on the files after the removal above. Without this refill the
    // next removal would find nothing to remove, and the empty set at the end would prove nothing.
    ToggleAssignment(*m_host, {AssignmentRow::kCategory, 0, m_harbour, 1}, three, false);
    ToggleAssignment(*m_host, row, three, false);
    // The two are the cancelled question and the one answered OK with the tick; the third removal
    // adds none.
    EXPECT_EQ(m_host->removalQuestions.size(), 2u);
    EXPECT_TRUE(FilesIn(m_harbour).empty());

    // Given entries (a drop) always assign, whatever the row shows.
    ToggleAssignment(*m_host, row, three, true);
    // The row still says state 2, which on a click means removal; the last argument being true
    // turns it into an assignment of the three files.
    EXPECT_EQ(FilesIn(m_harbour).size(), 3u);
}

TEST_F(CategoryAssignmentTest, RatingsGoToFilesAndAFolderAsksAboutItsContents)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    // The fields are kind, rating, category and state, so a rating row carries its value in the
    // second field and leaves the category at 0.
    const AssignmentRow five{AssignmentRow::kRating, 5, 0, 0};
    ToggleAssignment(*m_host, five, Table({a, b}), true);
    EXPECT_EQ(RatingOf(a), 5);
    EXPECT_EQ(RatingOf(b), 5);
    EXPECT_TRUE(m_host->dialogs.empty()) << "two files need no progress dialog";
    EXPECT_TRUE(m_answers.Questions().empty());

    // A folder asks 1068: Cancel changes nothing, Yes rates every file of the folder tree.
    const DirEntryRefCountPtr deep = File("trip/day1/deep.jpg");
    const DirEntryRefCountPtr top = File("trip/top.jpg");
    const DirEntryRefCountPtr trip = Folder("trip");
    const AssignmentRow two{AssignmentRow::kRating, 2, 0, 0};
    // The answer has to be queued before the call, because the question is asked and answered
    // while ToggleAssignment runs.
    m_answers.QueueAnswer(IDCANCEL);
    ToggleAssignment(*m_host, two, Table({trip}), true);
    ASSERT_EQ(m_answers.Questions().size(), 1u);
    EXPECT_EQ(m_answers.Questions()[0].text, orquil::lang::LoadString(1068));
    EXPECT_TRUE(m_host->dialogs.empty());
    m_answers.QueueAnswer(IDYES);
    ToggleAssignment(*m_host, two, Table({trip}), true);
    EXPECT_EQ(m_host->dialogs, (std::vector<std::pair<UINT, UINT>>{{1500, 1501}})) << "a folder brings the dialog";
    // Fetched again by path after the job, so the rating is read through what the manager now
    // serves.
    const DirEntryRefCountPtr deepAgain = m_manager->GetDirEntryFromPath(U16Path(m_root / "trip/day1/deep.jpg"), {});
    EXPECT_EQ(RatingOf(deepAgain), 2);
    EXPECT_EQ(RatingOf(m_manager->GetDirEntryFromPath(U16Path(m_root / "trip/top.jpg"), {})), 2);
    ASSERT_FALSE(m_host->changed.empty());
    // Three is trip itself, deep.jpg and top.jpg; the folder day1 in between is walked through but
    // not reported.
    EXPECT_EQ(m_host->changed.back(), 3) << "the folder and the two files it changed";
}

TEST_F(CategoryAssignmentTest, RemovingARatingClearsOnlyTheImagesThatHaveIt)
{
    const DirEntryRefCountPtr three = File("three.jpg");
    const DirEntryRefCountPtr four = File("four.jpg");
    three->GetAsset()->SetRating(3, 0, false);
    four->GetAsset()->SetRating(4, 0, false);
    // Both images are handed in, yet the row's rating is compared with each image's own: 3 matches
    // the first and is cleared, 4 does not and stays.
    RemoveAssignment(*m_host, {AssignmentRow::kRating, 3, 0, 0}, Table({three, four}));
    EXPECT_EQ(RatingOf(three), 0);
    EXPECT_EQ(RatingOf(four), 4);
}

TEST_F(CategoryAssignmentTest, MoreThanFiftyTargetsRunBehindTheProgressDialog)
{
    // The two sides of the limit: 50 entries run directly, 51 bring the dialog.
    struct Case {
        int files;
        bool dialog;
    } cases[] = {{50, false}, {51, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        std::vector<DirEntryRefCountPtr> entries;
        for (int i = 0; i < c.files; ++i)
            entries.push_back(File("many" + std::to_string(c.files) + "/f" + std::to_string(i) + ".jpg"));
        // The host lives through both cases, so a dialog left from an earlier one would be counted
        // again.
        m_host->dialogs.clear();
        SetLabelOnEntries(*m_host, 2, Table(entries));
        EXPECT_EQ(!m_host->dialogs.empty(), c.dialog);
        if (c.dialog) {
            EXPECT_EQ(m_host->dialogs[0], (std::pair<UINT, UINT>{22353, 22354}));
        }
        std::u16string label;
        // The last entry is the one checked: its label shows that the job reached the end of the
        // list, with the dialog and without it.
        entries.back()->GetAsset()->GetLabel(label, 1);
        EXPECT_EQ(label, orquil::lang::LoadString(22348));
    }
}

TEST_F(CategoryAssignmentTest, AFolderDroppedOnACategoryBecomesCategoriesByTheChoice)
{
    // trip/ holds a file, a sub-folder with a file and the originals folder; a sibling "trip" exists.
    Keep("t.jpg", File("trip/t.jpg"));
    Keep("d.jpg", File("trip/day1/d.jpg"));
    Keep("o.jpg", File("trip/[Originals]/o.jpg"));
    std::int64_t sibling = 0;
    // A category with the folder's name in another branch: the new ones must land under the drop
    // target, not beside or below this one.
    ASSERT_TRUE(m_gateway->AddCategory(m_rootId, m_harbour, u"trip", sibling));

    // Choice 2 makes categories and puts the files in them, choice 1 makes the same categories but
    // leaves them empty, and choice 0 makes none and puts the files of the whole folder tree on
    // the target, the originals included.
    struct Case {
        int choice;
        bool created;
        std::set<std::string> inTarget, inTrip, inDay;
    } cases[] = {
        {2, true, {}, {"t.jpg"}, {"d.jpg"}},
        {1, true, {}, {}, {}},
        {0, false, {"t.jpg", "d.jpg", "o.jpg"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Each case drops on a fresh target beside the sibling of the folder's name.
        std::int64_t target = 0;
        ASSERT_TRUE(m_gateway->AddCategory(m_rootId, m_top, u"Target" + orquil::text::Utf8ToUtf16(std::to_string(c.choice)), target));
        std::int64_t same = 0;
        // Takes the folder's own name under the target, which forces the new category to be called
        // "trip (2)".
        ASSERT_TRUE(m_gateway->AddCategory(m_rootId, target, u"trip", same));
        m_host->folderChoice = c.choice;
        m_host->refreshes = 0;
        ToggleAssignment(*m_host, {AssignmentRow::kCategory, 0, target, 0}, Table({Folder("trip")}), true);
        EXPECT_EQ(FilesIn(target), c.inTarget);
        const auto children = Children(target);
        if (!c.created) {
            // The one child is the "trip" added above; choice 0 adds no other and so asks for no
            // refresh.
            EXPECT_EQ(children.size(), 1u);
            EXPECT_EQ(m_host->refreshes, 0);
            continue;
        }
        EXPECT_EQ(m_host->refreshes, 1);
        ASSERT_TRUE(children.count(u"trip (2)")) << "named after the folder, made unique among its siblings";
        const std::int64_t trip = children.at(u"trip (2)");
        CategoryRecord record;
        ASSERT_TRUE(m_gateway->GetCategoryInfo(trip, record));
        // The parent is read back from the catalogue by the new category's number, so a category
        // put into the wrong branch would show here.
        EXPECT_EQ(record.PRNT_ID, target) << "made under the target found by its identifier";
        const auto below = Children(trip);
        // Only day1 counts: [Originals] is skipped as a category, and o.jpg is missing from the
        // expected sets of choice 2 as well.
        EXPECT_EQ(below.size(), 1u) << "the originals folder makes no category";
        ASSERT_TRUE(below.count(u"day1"));
        EXPECT_EQ(FilesIn(trip), c.inTrip);
        EXPECT_EQ(FilesIn(below.at(u"day1")), c.inDay);
    }
    // Cancel on the folder question changes nothing.
    m_host->folderChoice = -1;
    // Taken just before the drop, since Harbour already holds its own "trip"; comparing names and
    // numbers shows that nothing was added or replaced.
    const auto before = Children(m_harbour);
    ToggleAssignment(*m_host, {AssignmentRow::kCategory, 0, m_harbour, 0}, Table({Folder("trip")}), true);
    EXPECT_EQ(Children(m_harbour), before);
}

/// A tree that raises the job's Cancel after its first assignment.
class CancellingTree : public CCatalogueCategoryTree {
public:
    using CCatalogueCategoryTree::CCatalogueCategoryTree;
    bool AssignEntries(std::int64_t id, const EntryList& entries, const CThreadStore::CQuitThread* quit) override
    {
        ++calls;
        // The assignment is finished before Cancel is raised, so the first entry's files are kept
        // and the job can notice the flag only afterwards.
        const bool done = CCatalogueCategoryTree::AssignEntries(id, entries, quit);
        if (cancel)
            cancel->SetQuit(1);
        return done;
    }
    // Stays null until the test's dialog hook hands over the job's flag; until then the class acts
    // as its base does and counts calls.
    CThreadStore::CQuitThread* cancel = nullptr;
    int calls = 0;
};

TEST_F(CategoryAssignmentTest, CancelStopsBetweenTwoEntriesAndKeepsWhatWasDone)
{
    Keep("one.jpg", File("one/one.jpg"));
    Keep("two.jpg", File("two/two.jpg"));
    CancellingTree tree(*m_manager);
    m_host->tree = &tree;
    // Files go straight to the target, one call for each folder, which makes the number of calls
    // tell how far the job came.
    m_host->folderChoice = 0;
    // Folders bring the progress dialog, and its hook runs ahead of the work, so the flag is in
    // place before the first assignment.
    m_host->onDialog = [&tree](AssignmentJob& job) { tree.cancel = job.cancel.Get(); };
    ToggleAssignment(*m_host, {AssignmentRow::kCategory, 0, m_harbour, 0}, Table({Folder("one"), Folder("two")}), true);
    // Folder one is assigned and Cancel raised; the check before folder two stops the job, so
    // two.jpg stays out.
    EXPECT_EQ(tree.calls, 1);
    EXPECT_EQ(FilesIn(m_harbour), (std::set<std::string>{"one.jpg"}));
    EXPECT_EQ(m_host->changed, std::vector<int>{2}) << "the whole list is reported";
}

TEST_F(CategoryAssignmentTest, StatesAndUniqueNames)
{
    // 0 is none, 1 some and 2 all: 2 of 3 gives 1 and 3 of 3 gives 2. Without targets the state is
    // 0 even when a carrier is counted.
    struct State {
        std::int64_t carriers, targets;
        int state;
    } states[] = {{0, 3, 0}, {1, 3, 1}, {3, 3, 2}, {2, 3, 1}, {0, 0, 0}, {1, 0, 0}};
    for (const State& s : states)
        EXPECT_EQ(AssignmentStateOf(s.carriers, s.targets), s.state) << s.carriers << "/" << s.targets;
    // The catalogue's list over two catalogued images of three: the full one is only half full.
    const std::vector<MetadataIDEntry> list{{4, 2}, {5, 1}};
    // Category 4 is carried by 2 of 2 targets and shows full, category 5 by 1 of 2. With a third
    // target that is not catalogued, 2 of 3 drops category 4 to partly carried.
    EXPECT_EQ(AssignmentStates(list, 2, 2), (std::vector<std::pair<std::int64_t, int>>{{4, 2}, {5, 1}}));
    EXPECT_EQ(AssignmentStates(list, 2, 3), (std::vector<std::pair<std::int64_t, int>>{{4, 1}, {5, 1}}));

    // Siblings are compared without case and the number starts at 2: with (2) and "TRIP (3)" taken
    // the result is (4). The name holding "%s" has to come through as plain text.
    struct Name {
        std::u16string name;
        std::vector<std::u16string> siblings;
        std::u16string unique;
    } names[] = {
        {u"Trip", {}, u"Trip"},
        {u"Trip", {u"trip"}, u"Trip (2)"},
        {u"Trip", {u"Trip", u"Trip (2)", u"TRIP (3)"}, u"Trip (4)"},
        {u"100%s", {u"100%s"}, u"100%s (2)"},
    };
    for (const Name& n : names)
        EXPECT_EQ(MakeUniqueCategoryName(n.name, n.siblings), n.unique);
}

} // namespace
} // namespace orquil::test
