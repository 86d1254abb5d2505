// The view-filter bar: where its two boxes go for each bar width, its height, the scope it shows
// after every change (the path box hidden in selective browsing), what it keeps per back/forward
// step, and the scope owning it.

#include "BarsFrameSupport.h"
#include "FakeEntryServices.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/UpdateTypes.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace orquil::test {
namespace {

// Drives a real view-filter bar inside a host widget and checks it against a real scope, with a
// fake data manager and a recording frame around them. Tests change the scope, and the bar
// attached to it with SetFilterCtrl takes over the new name; they then read the path box, the
// quick search or the geometry. Layout is tested both on live widgets and through the static
// ComputePlacement, which needs no bar. The scope notifies one bar at a time, so the bar made last
// is the one that follows it.
class ViewFilterBarTest : public BarsUiTest {
protected:
    ViewFilterBarTest()
    {
        for (const char* name : {"north", "south"})
            std::filesystem::create_directories(root.path() / name);
        host.resize(1100, 80);
        host.show();
    }
    // The caller owns the bar; the scope is handed the bare pointer. A second call moves the scope
    // to the newer bar, and the older one can still be resized and measured.
    std::unique_ptr<CViewFilterCtrl> MakeBar(bool withQuickSearch)
    {
        auto bar = std::make_unique<CViewFilterCtrl>(&scope, &frame);
        EXPECT_TRUE(bar->Create(&host, withQuickSearch));
        bar->SetDataManager(&data);
        // The height is read after Create because a bar that has not been created reports just its
        // margins, 6.
        bar->resize(800, bar->GetDesiredHeight());
        scope.SetFilterCtrl(bar.get());
        return bar;
    }
    std::u16string Folder(const char* name) { return U16(root.path() / name); }
    CDirRefTable Folders(std::initializer_list<const char*> names)
    {
        CDirRefTable table;
        for (const char* name : names)
            table.Add(data.GetDirEntryFromPathString(Folder(name), {}));
        return table;
    }
    // Reads what the combo box displays, as opposed to GetScopeText, which reads the name the path
    // box holds for the scope.
    static QString EditText(CViewFilterCtrl& bar) { return bar.GetPathBox()->GetComboBox()->currentText(); }

    ScopedTempDir root;
    FakeDataManager data;
    BarsRecordingFrame frame;
    CViewFilter scope;
    QWidget host;
};

TEST_F(ViewFilterBarTest, BoxesShareTheWidthAsTheBarAllows)
{
    struct Case {
        int width;
        bool withQuickSearch;
        int pathWidth;
        int searchLeft; // -1: no room for the quick search
        int searchWidth;
    };
    // With a quick search, bars wider than 600 give it a fixed 200 and the path box the rest: 1000
    // - 200 - 3 * 3 = 791. From 600 down the path box holds 400 and the search shrinks: 600 - 406
    // - 3 = 191. At 410 one pixel is left for it; at 409 none is, so it goes and the path box
    // takes the width less both margins, 409 - 6 = 403. That is also the rule for a bar without a
    // quick search.
    const Case cases[] = {
        {1000, true, 791, 797, 200}, {601, true, 392, 398, 200}, {600, true, 400, 406, 191}, {809, true, 600, 606, 200},
        {808, true, 599, 605, 200},  {300, true, 294, -1, 0},    {410, true, 400, 406, 1},   {409, true, 403, -1, 0},
        {1000, false, 994, -1, 0},   {601, false, 595, -1, 0},   {600, false, 594, -1, 0},   {809, false, 803, -1, 0},
        {808, false, 802, -1, 0},    {300, false, 294, -1, 0},
    };
    auto withSearch = MakeBar(true);
    auto withoutSearch = MakeBar(false);
    ASSERT_NE(withSearch->GetQuickSearch(), nullptr);
    EXPECT_EQ(withoutSearch->GetQuickSearch(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << (c.withQuickSearch ? " with" : " without"));
        CViewFilterCtrl& bar = c.withQuickSearch ? *withSearch : *withoutSearch;
        bar.resize(c.width, bar.GetDesiredHeight());
        // Layout work still waiting in the event queue has to run before the geometry is read.
        QApplication::processEvents();
        const int h = bar.GetPathBox()->GetPreferredHeight();
        EXPECT_EQ(bar.GetPathBox()->geometry(), QRect(3, 3, c.pathWidth, h));
        // The quick search pointer is null on this bar, so the checks below must not run for it.
        if (!c.withQuickSearch)
            continue;
        CQuickSearch* search = bar.GetQuickSearch();
        // isVisibleTo asks whether the box would show if the bar did, so the answer does not hang
        // on the bar itself being on screen.
        EXPECT_EQ(search->isVisibleTo(&bar), c.searchLeft >= 0);
        if (c.searchLeft >= 0) {
            EXPECT_EQ(search->geometry(), QRect(c.searchLeft, 3, c.searchWidth, h));
        }
    }
}

TEST_F(ViewFilterBarTest, TheFullScreenButtonTakesItsWidthFromThePathBox)
{
    struct Case {
        int width;
        bool withQuickSearch;
        int button;
        int pathWidth;
        int searchLeft; // -1: no quick search rectangle
        int buttonLeft; // -1: no button
    };
    // The button costs the path box its own width plus 6, and the quick search moves left without
    // changing size. The split is chosen from the whole bar width, before the button is taken off:
    // at 500 the path box gets 400, then 400 - 86 = 314, and the search moves from 406 to 320.
    // Splitting the remaining 414 instead would leave the path box at 400. The button starts at
    // 500 - 6 - 80 = 414.
    const Case cases[] = {
        {700, true, 0, 491, 497, -1},   {500, true, 0, 400, 406, -1},  {300, true, 0, 294, -1, -1},
        {700, true, 80, 405, 411, 614}, {500, true, 80, 314, 320, 414}, {700, false, 80, 608, -1, 614},
        {700, false, 0, 694, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " button " << c.button);
        const CViewFilterCtrl::Placement placement = CViewFilterCtrl::ComputePlacement(c.width, 20, c.withQuickSearch, c.button);
        EXPECT_EQ(placement.pathBox, QRect(3, 3, c.pathWidth, 20));
        EXPECT_EQ(placement.quickSearch.isEmpty(), c.searchLeft < 0);
        if (c.searchLeft >= 0) {
            EXPECT_EQ(placement.quickSearch.left(), c.searchLeft);
        }
        EXPECT_EQ(placement.button.isEmpty(), c.buttonLeft < 0);
        if (c.buttonLeft >= 0) {
            EXPECT_EQ(placement.button, QRect(c.buttonLeft, 3, c.button, 20));
        }
    }

    // The bar shows the button only while asked to, and lays itself out again each time.
    auto bar = MakeBar(true);
    bar->resize(900, bar->GetDesiredHeight());
    QApplication::processEvents();
    // The button exists from creation on and is merely hidden until asked for.
    ASSERT_NE(bar->GetFullScreenButton(), nullptr);
    EXPECT_FALSE(bar->GetFullScreenButton()->isVisibleTo(bar.get()));
    const int fullWidth = bar->GetPathBox()->width();
    bar->ShowFullScreenButton(true);
    EXPECT_TRUE(bar->GetFullScreenButton()->isVisibleTo(bar.get()));
    const QRect button = bar->GetFullScreenButton()->geometry();
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: the button's outer
    // edge lies 6 from the bar's.
    EXPECT_EQ(button.right(), 900 - 6 - 1);
    EXPECT_EQ(bar->GetPathBox()->width(), fullWidth - button.width() - 6);
    bar->ShowFullScreenButton(false);
    EXPECT_FALSE(bar->GetFullScreenButton()->isVisibleTo(bar.get()));
    EXPECT_EQ(bar->GetPathBox()->width(), fullWidth);
}

TEST_F(ViewFilterBarTest, DesiredHeightIsThePathBoxPlusSixAndBothBoxesMatch)
{
    CViewFilterCtrl unmade(&scope, &frame);
    EXPECT_EQ(unmade.GetDesiredHeight(), 6);

    auto bar = MakeBar(true);
    const int h = bar->GetPathBox()->height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(bar->GetDesiredHeight(), h + 6);
    EXPECT_EQ(bar->GetQuickSearch()->GetCombo().height(), bar->GetPathBox()->GetComboBox()->height());
    // Hidden in selective browsing, the path box still sets the bar's height.
    scope.SetKind(kScopeSelectiveBrowsing);
    EXPECT_EQ(bar->GetDesiredHeight(), h + 6);
}

TEST_F(ViewFilterBarTest, EveryScopeChangeReachesThePathBox)
{
    auto bar = MakeBar(true);
    scope.SetFolders(Folders({"north"}));
    EXPECT_EQ(EditText(*bar), QString::fromStdU16String(Folder("north")));
    EXPECT_EQ(bar->GetPathBox()->GetScopeText(), Folder("north"));

    // Several folders or categories are named by the scope's caption, not by a list of them.
    scope.SetFolders(Folders({"north", "south"}));
    // Comparing with the caption shows that box and scope agree, not what the caption says; the
    // category checks below look into the text itself.
    EXPECT_EQ(bar->GetPathBox()->GetScopeText(), scope.GetCaption());
    EXPECT_NE(bar->GetPathBox()->GetScopeText(), Folder("north") + u"; " + Folder("south"));

    scope.SetCategories({{1, u"Family"}, {2, u"Trips"}});
    scope.SetKind(kScopeCategories);
    const std::u16string categories = bar->GetPathBox()->GetScopeText();
    EXPECT_EQ(categories, scope.GetCaption());
    EXPECT_NE(categories.find(u"Family"), std::u16string::npos);
    EXPECT_NE(categories.find(u"Trips"), std::u16string::npos);
    EXPECT_NE(categories, u"Family; Trips");
    EXPECT_TRUE(bar->GetPathBox()->isVisibleTo(bar.get()));

    // Selective browsing hides the box; the next ordinary scope shows it again.
    scope.SetKind(kScopeSelectiveBrowsing | kScopeCategories);
    EXPECT_FALSE(bar->GetPathBox()->isVisibleTo(bar.get()));
    EXPECT_TRUE(bar->GetQuickSearch()->isVisibleTo(bar.get()));
    EXPECT_EQ(bar->GetPathBox()->GetScopeText(), categories);
    // Folders set in selective browsing join the combined scope, which the bar names itself.
    scope.SetFolders(Folders({"south"}));
    EXPECT_FALSE(bar->GetPathBox()->isVisibleTo(bar.get()));
    EXPECT_FALSE(bar->GetCaption().empty());
    EXPECT_EQ(bar->toolTip().toStdU16String(), bar->GetCaption());
    // The kind has to change first, since setting folders alone does not leave selective browsing,
    // as the step above shows.
    scope.SetKind(kScopeFolders);
    scope.SetFolders(Folders({"south"}));
    EXPECT_TRUE(bar->GetPathBox()->isVisibleTo(bar.get()));
    EXPECT_TRUE(bar->GetCaption().empty());
    EXPECT_TRUE(bar->toolTip().isEmpty()) << "the tip shows only in selective browsing";
    EXPECT_EQ(EditText(*bar), QString::fromStdU16String(Folder("south")));
    // A folder scope without folders names nothing.
    scope.SetFolders(CDirRefTable());
    EXPECT_TRUE(bar->GetPathBox()->GetScopeText().empty());
}

TEST_F(ViewFilterBarTest, RenameNoticesNameTheScopeAgain)
{
    struct Case {
        const char* name;
        std::function<bool(CViewFilter&)> notify;
    };
    // Each notice is built inside its own function because the types differ; it lives on the stack
    // just for the length of the Update call.
    const Case cases[] = {
        {"folders", [](CViewFilter& s) { FoldersRefreshUT u(1); return s.Update(nullptr, &u); }},
        {"categories", [](CViewFilter& s) { CategoriesRefreshUT u(0); return s.Update(nullptr, &u); }},
        {"labels", [](CViewFilter& s) { LabelsRefreshUT u(0); return s.Update(nullptr, &u); }},
    };
    auto bar = MakeBar(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.SetFolders(Folders({"north"}));
        // The scope's name changes while the bar does not hear of it.
        scope.SetFilterCtrl(nullptr);
        scope.SetFolders(Folders({"south"}));
        scope.SetFilterCtrl(bar.get());
        ASSERT_EQ(bar->GetPathBox()->GetScopeText(), Folder("north"));
        EXPECT_TRUE(c.notify(scope));
        EXPECT_EQ(bar->GetPathBox()->GetScopeText(), Folder("south"));
    }
}

TEST_F(ViewFilterBarTest, ASwappedFolderStaysInTheScopeAsItsNewEntry)
{
    auto bar = MakeBar(true);
    const CDirRefTable north = Folders({"north"});
    const CDirRefTable south = Folders({"south"});
    std::filesystem::create_directories(root.path() / "west");
    const CDirRefTable west = Folders({"west"});
    struct Case {
        const char* name;
        DirEntryRefCountPtr before;
        DirEntryRefCountPtr after;
        bool taken;
        std::u16string folder;
    };
    // A swap is taken when the scope holds the old entry and there is a new one. A null new entry
    // is refused, and the scope keeps the folder it had.
    const Case cases[] = {
        {"the scope folder is swapped", north.GetAt(0), south.GetAt(0), true, Folder("south")},
        {"another entry is swapped", west.GetAt(0), south.GetAt(0), false, Folder("north")},
        {"no new entry", north.GetAt(0), DirEntryRefCountPtr(), false, Folder("north")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the scope on south, so every case starts again from north.
        scope.SetFolders(north);
        DirEntrySwappedUT swapped(c.before, c.after);
        EXPECT_EQ(scope.Update(nullptr, &swapped), c.taken);
        // Still one folder: the new entry takes the old one's place and is not added beside it.
        ASSERT_EQ(scope.GetFolderCount(), 1);
        EXPECT_EQ(scope.GetFolders().GetAt(0)->GetPath(), c.folder);
        EXPECT_EQ(bar->GetPathBox()->GetScopeText(), c.folder);
    }
}

TEST_F(ViewFilterBarTest, EachStepKeepsWhatBothBoxesShowed)
{
    auto bar = MakeBar(true);
    CPathBox* path = bar->GetPathBox();
    CQuickSearch* search = bar->GetQuickSearch();
    search->AddToHistory(u"beach");
    // Sets the path box directly, without the scope, to put it in text-search mode; that mode's
    // text is what a step has to keep.
    path->SetScope(u"beach", CBasePathBox::kScopeTextSearch, -1, nullptr);
    bar->SaveStepState(0);
    search->AddToHistory(u"harbour");
    // The scope's change replaces the search text with a folder name, which is why step 1 ends up
    // with no path-box text of its own.
    scope.SetFolders(Folders({"north"}));
    bar->SaveStepState(1);

    ASSERT_TRUE(bar->RestoreStepState(0));
    QuickSearchState state;
    search->GetState(state);
    // Restoring step 0 also takes back the later entry, harbour, from the quick search's history.
    EXPECT_EQ(state.texts, std::vector<std::u16string>{u"beach"});
    EXPECT_EQ(path->GetScopeText(), u"beach");
    // A restored step stays stored: it can be inspected here and restored a second time at the
    // end.
    const ViewFilterCtrlState* kept = bar->GetStepState(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pathBox.mode, CBasePathBox::kScopeTextSearch);
    EXPECT_FALSE(kept->empty);

    ASSERT_TRUE(bar->RestoreStepState(1));
    search->GetState(state);
    // The newest text comes first. GetState must replace what the reused state held, or beach from
    // step 0 would appear twice.
    EXPECT_EQ(state.texts, (std::vector<std::u16string>{u"harbour", u"beach"}));
    // A folder step keeps no path-box text: the path box shows what the scope gives it.
    EXPECT_TRUE(bar->GetStepState(1)->pathBox.IsEmpty());

    // A step that was never saved is refused with false.
    EXPECT_FALSE(bar->RestoreStepState(5));
    bar->ForgetStepsFrom(1);
    EXPECT_FALSE(bar->RestoreStepState(1));
    EXPECT_TRUE(bar->RestoreStepState(0));

    // Without the quick search the path box's search text is still kept per step.
    auto plain = MakeBar(false);
    plain->GetPathBox()->SetScope(u"dunes", CBasePathBox::kScopeTextSearch, -1, nullptr);
    // Steps need not be saved from 0 upwards: this bar has no step before 3.
    plain->SaveStepState(3);
    plain->GetPathBox()->SetScope(u"other", CBasePathBox::kScopeTextSearch, -1, nullptr);
    ASSERT_TRUE(plain->RestoreStepState(3));
    EXPECT_EQ(plain->GetPathBox()->GetScopeText(), u"dunes");
}

TEST_F(ViewFilterBarTest, TheScopeOwnsTheBarItRestores)
{
    // QPointer turns null by itself when the widget is destroyed, so it can be tested after the
    // bar is gone.
    QPointer<CViewFilterCtrl> made;
    {
        CViewFilter owner;
        // Set before the bar exists: Restore has to give the new bar the scope's present name,
        // with no later change to bring it.
        owner.SetFolders(Folders({"north"}));
        ASSERT_TRUE(owner.Restore(&frame, &host));
        made = owner.GetFilterCtrl();
        ASSERT_FALSE(made.isNull());
        EXPECT_EQ(made->GetScope(), &owner);
        EXPECT_EQ(made->GetPathBox()->GetScopeText(), Folder("north"));
    }
    // The host is still alive here, so it is the scope's end that destroyed the bar.
    EXPECT_TRUE(made.isNull());

    // A bar whose window went with its parent is forgotten, not freed twice.
    CViewFilter owner;
    auto parent = std::make_unique<QWidget>();
    ASSERT_TRUE(owner.Restore(&frame, parent.get()));
    parent.reset();
    EXPECT_EQ(owner.GetFilterCtrl(), nullptr);
    // With the bar gone, a scope change must still work and must not reach for the old widget; the
    // scope's own destruction follows at the end of the test.
    owner.SetFolders(Folders({"south"}));
}

} // namespace
} // namespace orquil::test
