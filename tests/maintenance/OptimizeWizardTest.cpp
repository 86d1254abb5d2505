// The optimisation wizard offscreen over a scripted catalogue: the options page's rule, the rows
// of both steps with the restart after an orphan check, and a failed word-table step that skips
// the catalogue optimisation; a running step that cannot be cancelled or closed.
#include "MaintenanceTestSupport.h"

#include "core/ui/DialogTemplates.h"
#include "maintenance/COptimizeWizard.h"
#include "platform/base/Text.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <thread>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;

// Plays the user of the optimisation wizard against a catalogue whose answers are fixed in
// advance. Each wizard test fills the scripted catalogue, installs a runner and calls
// RunOptimizeWizard; the runner gets the wizard, presses its buttons and checks rows while the
// steps run, and the outcome and the calls the catalogue recorded are checked after the return.
// The steps run on another thread than the runner, so waits serve events and the flags both sides
// touch during a run are atomic. The plain fields are set up before the run or read after it. One
// further test checks the splitting of progress texts without any wizard.
class ScriptedOptimisation : public IOptimizeCatalogue {
public:
    std::vector<std::int64_t> orphans;
    // The ids exactly as RemoveOrphans got them; it stays empty when the removal is not reached.
    std::vector<std::int64_t> removed;
    // With 513 the word-table row ends as Done; the failure test puts 1033 here and the row ends
    // as Failed.
    int wordTableResult = 513;
    std::atomic<int> catalogueRuns{0};
    // While true, OptimizeWordTable does not return, which freezes the run in the middle of a
    // step; the test has to clear it or the step never ends.
    std::atomic<bool> holdWordTable{false};
    std::atomic<bool> inWordTable{false};
    // Zero makes the orphan check finish without a search, even when orphans holds ids.
    int localRoots = 1;
    bool searched = false;
    int CountLocalRoots(int& count) override
    {
        count = localRoots;
        return 513;
    }
    int FindOrphans(std::vector<std::int64_t>& assets, const std::function<void(const std::u16string&, int)>& progress) override
    {
        searched = true;
        progress(u"/photos/a.jpg", 50);
        assets = orphans;
        return 513;
    }
    int RemoveOrphans(const std::vector<std::int64_t>& assets) override
    {
        removed = assets;
        return 513;
    }
    int OptimizeWordTable(const std::function<void(const std::u16string&, int)>&) override
    {
        // Raised before the loop, because the test waits for this flag while the step is still
        // being held.
        inWordTable = true;
        while (holdWordTable)
            std::this_thread::yield();
        return wordTableResult;
    }
    int OptimizeCatalogue(const std::function<void(int, const std::u16string&, int)>& progress) override
    {
        ++catalogueRuns;
        // Reports 30, 60 and 90 percent for stages 1, 2 and 3, so each of the three stage rows
        // gets opened once.
        for (int stage = 1; stage <= 3; ++stage)
            progress(stage, u"Asset", stage * 30);
        return 513;
    }
};

class OptimizeWizardTest : public MaintenanceFixture {
protected:
    void TearDown() override
    {
        // The runner's lambda holds references to locals of the test body, which are gone by now,
        // so it is dropped before anything else.
        SetOptimizeWizardRunner({});
        MaintenanceFixture::TearDown();
    }
    static void Tick(COptimizeWizard& wizard, int id, bool on)
    {
        // The search covers the active page alone and the result is used unchecked, so the wizard
        // must already stand on the page that has this button.
        qobject_cast<QAbstractButton*>(ui::FindDialogControl(wizard.GetActivePage(), id))->setChecked(on);
    }
    /// From the welcome page to the running progress page, with the optimisation alone chosen.
    static void StartOptimisingOnly(COptimizeWizard& wizard)
    {
        wizard.show();
        wizard.SetActivePage(0);
        wizard.PressButton(ui::PSBTN_NEXT);
        Tick(wizard, IDC_OPT_OPTIMISE, true);
        // The first press goes from the options (page 1) to the summary (page 2), the second from
        // there to the progress page (page 3), which starts the work.
        wizard.PressButton(ui::PSBTN_NEXT);
        wizard.PressButton(ui::PSBTN_NEXT);
    }
};

TEST(OptimizeProgressText, TheStepNumberIsNeverShownAndOnlySteps1To3OpenAStage)
{
    struct Case {
        std::u16string text;
        int stage;
        std::u16string shown;
    };
    // A leading number and its comma are cut off, but only 1 to 3 count as a stage. "15,Packing
    // FileType" gives stage 0 and "Packing FileType", so looking at the first digit alone would
    // wrongly open stage 1. "Merging a, b" keeps its comma because no number stands before it, and
    // "7" stays whole because no comma follows.
    const Case cases[] = {
        {u"1,Packing Asset", 1, u"Packing Asset"},
        {u"3,Reindexing Asset", 3, u"Reindexing Asset"},
        {u"15,Packing FileType", 0, u"Packing FileType"},
        {u"12,Reindexing Folder, 2 of 3", 0, u"Reindexing Folder, 2 of 3"},
        {u"4,Done", 0, u"Done"},
        {u"Packing Asset", 0, u"Packing Asset"},
        {u"Merging a, b", 0, u"Merging a, b"},
        {u"7", 0, u"7"},
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        const OptimizeProgressText report = SplitOptimizeProgress(c.text);
        EXPECT_EQ(report.stage, c.stage) << text::Utf16ToUtf8(c.text);
        EXPECT_EQ(report.shown, c.shown) << text::Utf16ToUtf8(c.text);
    }
}

TEST_F(OptimizeWizardTest, BothStepsRunTheirRowsAndTheOrphanCheckAsksForARestart)
{
    ScriptedOptimisation catalogue;
    catalogue.orphans = {5, 9};
    SetOptimizeWizardRunner([&](COptimizeWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // Neither box: the page cannot be left.
        EXPECT_FALSE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        Tick(wizard, IDC_OPT_OPTIMISE, true);
        Tick(wizard, IDC_OPT_ORPHANS, true);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        auto* line = qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), 6081));
        EXPECT_EQ(line->text().toStdString(), "Optimise the catalogue: Yes");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // Fetched while the progress page is active, as its rows are read after the wizard has
        // moved on to page 4.
        COptimizeProgressPage* progress = wizard.ProgressPage();
        // The wizard turns to page 4 by itself once the steps are done; without serving events
        // here their reports would not arrive.
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        for (const int row : {kRowFindOrphans, kRowPrepareRemoval, kRowRemoveOrphans, kRowWordTable, kRowStage1,
                              kRowStage2, kRowStage3})
            EXPECT_EQ(progress->RowStateOf(row), COptimizeProgressPage::Done) << row;
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const OptimizeOutcome outcome = RunOptimizeWizard(catalogue, nullptr);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.restart);
    EXPECT_EQ(catalogue.removed, (std::vector<std::int64_t>{5, 9}));
    EXPECT_EQ(catalogue.catalogueRuns, 1);
}

TEST_F(OptimizeWizardTest, AnOrphanCheckWithoutLocalRootsEndsItsRowsAndAsksForNoRestart)
{
    ScriptedOptimisation catalogue;
    catalogue.localRoots = 0;
    // An orphan is on offer, so the empty removed list below shows that the search was skipped and
    // not that it found nothing.
    catalogue.orphans = {5};
    SetOptimizeWizardRunner([&](COptimizeWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        wizard.PressButton(ui::PSBTN_NEXT);
        Tick(wizard, IDC_OPT_ORPHANS, true);
        wizard.PressButton(ui::PSBTN_NEXT);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        // The rows end as Done although nothing was searched or removed: no local roots counts as
        // success, not as failure.
        for (const int row : {kRowFindOrphans, kRowPrepareRemoval, kRowRemoveOrphans})
            EXPECT_EQ(wizard.ProgressPage()->RowStateOf(row), COptimizeProgressPage::Done) << row;
        wizard.PressButton(ui::PSBTN_FINISH);
    });
    const OptimizeOutcome outcome = RunOptimizeWizard(catalogue, nullptr);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_FALSE(outcome.restart);
    EXPECT_FALSE(catalogue.searched);
    EXPECT_TRUE(catalogue.removed.empty());
}

TEST_F(OptimizeWizardTest, AFailedWordTableSkipsTheCatalogueOptimisation)
{
    ScriptedOptimisation catalogue;
    catalogue.wordTableResult = 1033;
    SetOptimizeWizardRunner([&](COptimizeWizard& wizard) {
        StartOptimisingOnly(wizard);
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_EQ(wizard.ProgressPage()->RowStateOf(kRowWordTable), COptimizeProgressPage::Failed);
        // A row of a step that was not chosen has the state -1; only the optimisation was ticked
        // here.
        EXPECT_EQ(wizard.ProgressPage()->RowStateOf(kRowFindOrphans), -1);
        auto* result = qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_OPT_RESULT));
        EXPECT_EQ(result->text().toStdString(), "The catalogue maintenance failed.");
        wizard.PressButton(ui::PSBTN_FINISH);
    });
    const OptimizeOutcome outcome = RunOptimizeWizard(catalogue, nullptr);
    // A failed step still leads to page 4 and Finish, so the failure shows in the result, 1
    // instead of 0.
    EXPECT_EQ(outcome.result, 1);
    EXPECT_FALSE(outcome.restart);
    EXPECT_EQ(catalogue.catalogueRuns, 0);
}

TEST_F(OptimizeWizardTest, TheRunningStepsCannotBeCancelledOrClosedHalfway)
{
    ScriptedOptimisation catalogue;
    // Set before the wizard runs, or the step could be over before the checks below begin.
    catalogue.holdWordTable = true;
    SetOptimizeWizardRunner([&](COptimizeWizard& wizard) {
        StartOptimisingOnly(wizard);
        // Waits until the step is really inside the catalogue; only then do the checks meet a
        // running step.
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return catalogue.inWordTable.load(); }));
        EXPECT_FALSE(wizard.CancelButton()->isEnabled());
        ShotWindow(wizard, "optimise-progress", "ORQUIL_MAINTENANCE_SHOTS");
        // Cancel and the close box alike leave the sheet on the running page.
        wizard.PressButton(ui::PSBTN_CANCEL);
        EXPECT_FALSE(wizard.close());
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
        // Lets the step return; waiting for page 4 before this would be in vain.
        catalogue.holdWordTable = false;
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_TRUE(wizard.CancelButton()->isHidden());
        ShotWindow(wizard, "optimise-finish", "ORQUIL_MAINTENANCE_SHOTS");
        wizard.PressButton(ui::PSBTN_FINISH);
    });
    const OptimizeOutcome outcome = RunOptimizeWizard(catalogue, nullptr);
    // The refused cancel leaves no trace: the run counts as finished and the catalogue
    // optimisation still follows the word table.
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(catalogue.catalogueRuns, 1);
}

} // namespace
} // namespace orquil::test
