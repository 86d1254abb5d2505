// The properties bar over a scripted frame: the tabs it offers for a selection, the preferred tab,
// notifications that only post and refresh once per burst, a hidden bar catching up, the file
// tab's scroll position, and the tab strip's overlapping tabs.
#include "viewer/properties/CPropertyBar2.h"

#include "browser/UpdateTypes.h"
#include "core/ThreadLib.h"
#include "options/GeneralOptions.h"
#include "ui/controls/HeaderRowControls.h"
#include "ui/edits/CFlatComboBox.h"
#include "viewer/properties/CPropertyTabCtrl.h"
#include "viewer/properties/CPropsMainDlg.h"
#include "viewer/properties/CPropsImageDlg.h"
#include "viewer/properties/CPropsScrollingWnd.h"

#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/viewer/properties/PropsMergeTestSupport.h"
#include "tests/viewer/properties/PropsUiTestSupport.h"
#include "viewer/properties/presets/CMetadataPreset.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <QTextEdit>

namespace {

/// A frame whose selection the test sets.
class SelectionFrame : public orquil::test::FakeBrowserFrame {
public:
    // Adds to the caller's table without clearing it and ignores both numbers, so the bar gets the
    // same selection whatever it asks for.
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        ++entryRequests;
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    CDirRefTable selection;
    int entryRequests = 0;
};

// Each test starts with a bar that is already shown over an empty selection. Tests that need a
// stored option or a selection in place beforehand build a second bar on the same frame.
class PropertyBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        // The metadata tab starts its reading worker when the bar builds its tabs.
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // The frame gets its data manager before the bar is built, as the bar works through the
        // frame.
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
        m_bar->show();
        // The contents are asked for after show, because a bar builds its tabs when it is first
        // shown.
        ASSERT_TRUE(m_bar->HasContents());
    }

    // Works as the program does: the frame's selection changes first, then the bar is notified and
    // fetches the entries from the frame. Update merely posts the refresh, so the events are
    // drained before the caller looks at the result.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }

    // The ids come in the order of the strip, so comparing the list checks the order of the tabs
    // as well as their presence.
    std::vector<int> Tabs() const
    {
        std::vector<int> ids;
        for (int i = 0; i < m_bar->GetTabCtrl()->GetTabCount(); ++i)
            ids.push_back(m_bar->GetTabCtrl()->GetTabId(i));
        return ids;
    }

    // Must come before the window. Members are built before SetUp runs, and a QWidget needs the
    // application object to exist already.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    SelectionFrame m_frame;
    QMainWindow m_window;
    CPropertyBar2* m_bar = nullptr;
};

TEST_F(PropertyBarTest, NothingSelectedShowsTheNoSelectionTabAlone)
{
    Select({});
    EXPECT_EQ(Tabs(), std::vector<int>{CPropertyBar2::kTabNoSelection});
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    EXPECT_EQ(m_bar->windowTitle(), QString::fromStdU16String(orquil::lang::LoadString(988)));
    // isHidden tells whether the control itself was hidden, whatever the state of its parents,
    // which isVisible would mix in.
    EXPECT_TRUE(m_bar->GetTaggingCtrl()->isHidden());
    EXPECT_TRUE(m_bar->GetRatingCtrl()->isHidden());
    EXPECT_TRUE(m_bar->GetLabelCtrl()->isHidden());

    // One file brings in three tabs at once, and the title gains a dash and the name of the
    // current tab.
    Select({m_files.File("a.jpg")});
    EXPECT_EQ(Tabs(), (std::vector<int>{CPropertyBar2::kTabMain, CPropertyBar2::kTabOrganize, CPropertyBar2::kTabFile}));
    EXPECT_EQ(m_bar->windowTitle(), QString::fromStdU16String(orquil::lang::LoadString(988) + u" - " +
                                                             orquil::lang::LoadString(193)))
        << "the metadata tab is preferred from the start";
    EXPECT_FALSE(m_bar->GetRatingCtrl()->isHidden());
}

TEST_F(PropertyBarTest, APreferredTabNotOfferedStaysPreferred)
{
    {
        // The braces end the guard before the new bar, which reads the same option, is built.
        auto group = m_frame.GetOptions()->GetPropertiesOptions();
        auto guard = group.GetGuard();
        guard.Lock()->DefaultPropertyTab = CPropertyBar2::kTabOrganize;
    }
    // The bar from SetUp was built before the option changed, so a new one is needed to see the
    // stored value.
    auto* bar = new CPropertyBar2(nullptr, &m_frame);
    ASSERT_TRUE(bar->Create(&m_window));
    // An entry of an excluded folder cannot be organised, so the organize tab is not offered.
    m_frame.selection.Add(m_files.ExcludedFile("b.jpg"));
    // The selection is already in the frame, so showing the bar is enough and no notice is sent.
    bar->show();
    ASSERT_TRUE(bar->HasContents());
    EXPECT_EQ(bar->GetPreferredTab(), CPropertyBar2::kTabOrganize);
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain) << "the first offered tab";
    // Nothing selected: the no-selection tab never becomes the preferred one.
    m_frame.selection.RemoveAll();
    UpdateType update(UpdateCode::SelectionChanged);
    bar->Update(&m_frame, &update);
    orquil::test::DrainEvents();
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    // What is saved is the preferred tab, not the current one. The bar has by now shown the
    // metadata tab and the no-selection tab, and neither may replace the user's choice.
    bar->SavePreferredTab();
    auto group = m_frame.GetOptions()->GetPropertiesOptions();
    auto guard = group.GetGuard();
    EXPECT_EQ(guard.Lock()->DefaultPropertyTab, static_cast<DWORD>(CPropertyBar2::kTabOrganize));
}

TEST_F(PropertyBarTest, AStoredTabThatIsNoTabFallsBackToTheMetadataTab)
{
    m_frame.selection.Add(m_files.File("a.jpg"));
    struct Case {
        DWORD stored;
        int preferred;
    };
    // The first value is a real choice and is kept. The no-selection tab exists but cannot be
    // preferred, 7 is the id of no tab, and 0xFFFFFFFF becomes -1 as an int; these three fall back
    // to the metadata tab.
    for (const Case& c : {Case{static_cast<DWORD>(CPropertyBar2::kTabFile), CPropertyBar2::kTabFile},
                          Case{static_cast<DWORD>(CPropertyBar2::kTabNoSelection), CPropertyBar2::kTabMain},
                          Case{7, CPropertyBar2::kTabMain}, Case{0xFFFFFFFFu, CPropertyBar2::kTabMain}}) {
        // Names the stored value in any failure of this round, since all rounds share the same
        // checks.
        SCOPED_TRACE(c.stored);
        {
            auto group = m_frame.GetOptions()->GetPropertiesOptions();
            auto guard = group.GetGuard();
            guard.Lock()->DefaultPropertyTab = c.stored;
        }
        // Each round needs its own bar, because the stored value is taken when a bar is built.
        auto* bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(bar->Create(&m_window));
        bar->show();
        ASSERT_TRUE(bar->HasContents());
        EXPECT_EQ(bar->GetPreferredTab(), c.preferred);
        EXPECT_EQ(bar->GetCurrentTab(), c.preferred);
        // Saving without any click writes the corrected value back, so a stored 7 ends as the
        // metadata tab's id.
        bar->SavePreferredTab();
        auto group = m_frame.GetOptions()->GetPropertiesOptions();
        auto guard = group.GetGuard();
        EXPECT_EQ(guard.Lock()->DefaultPropertyTab, static_cast<DWORD>(c.preferred)) << "the sound value is stored again";
    }
}

// Set Metadata: the file tab was showing; the bar turns to the metadata tab with the last preset
// chosen in its box, which takes the focus.
TEST_F(PropertyBarTest, OpeningTheMetadataPresetsShowsTheMainTabWithTheLastPreset)
{
    // Studio is made the default although Field is saved later and sorts before it, so a box that
    // simply took the newest or the first preset would fail.
    ASSERT_TRUE(CMetadataPreset::Reset(CMetadataPreset::Now()).Save(u"Studio"));
    ASSERT_TRUE(CMetadataPreset::Reset(CMetadataPreset::Now()).Save(u"Field"));
    ASSERT_TRUE(SetDefaultMetadataPreset(u"Studio"));
    Select({m_files.File("a.jpg")});
    // Starts from another tab, so that the switch to the metadata tab can be seen.
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    ASSERT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabFile);
    // A widget gets the keyboard focus only in the active window, so without this the hasFocus
    // check below could not hold.
    QApplication::setActiveWindow(&m_window);
    m_bar->OpenMetadataPresets();
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    ASSERT_NE(m_bar->GetMainTab(), nullptr);
    EXPECT_EQ(m_bar->GetMainTab()->GetPresetCombo()->currentText(), QStringLiteral("Studio"));
    EXPECT_TRUE(m_bar->GetMainTab()->GetPresetCombo()->hasFocus());
    // Presets are stored outside the fixture and would show up in later tests, so they are deleted
    // by name.
    for (const char16_t* name : {u"Studio", u"Field"})
        DeleteMetadataPreset(name);
    SetDefaultMetadataPreset(u"");
}

TEST_F(PropertyBarTest, ChangedEntriesRefreshOncePerBurstAndOnlyForTheSelection)
{
    DirEntryRefCountPtr shown = m_files.File("shown.jpg");
    DirEntryRefCountPtr other = m_files.File("other.jpg");
    Select({shown});
    // Select has refreshed the bar itself, so the test compares with this count and not with zero.
    const int before = m_bar->GetRefreshCount();

    CDirRefTable outside;
    outside.Add(other);
    // The code is one the bar acts on, as the burst below shows; here the entry alone makes it
    // stay still.
    DirEntriesChangedUT elsewhere(15, outside);
    m_bar->Update(&m_frame, &elsewhere);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before) << "entries outside the selection";

    CDirRefTable inside;
    inside.Add(shown);
    // Codes 17 and 15 take turns, five notices each. Every one concerns the selected entry, yet
    // the ten together lead to one refresh, because the events are not drained until the loop is
    // over.
    for (int i = 0; i < 10; ++i) {
        DirEntriesChangedUT changed(i % 2 ? 15 : 17, inside);
        m_bar->Update(&m_frame, &changed);
    }
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before + 1);

    // Codes the bar does not act on, and options notices without the header-rows bit.
    UpdateType other49(49);
    m_bar->Update(&m_frame, &other49);
    OptionsUpdatedUT options(0x80000);
    m_bar->Update(&m_frame, &options);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before + 1);
}

TEST_F(PropertyBarTest, HeaderRowsFollowTheOptionsNotice)
{
    // The full height is measured before the option changes, as the base for both comparisons.
    const int full = m_bar->GetHeaderHeight();
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        guard.Lock()->PropertyPaneHeaderRow2 = 0;
    }
    // The option is already off, but this notice lacks the header-rows bit 0x2000000, so the bar
    // must keep its old layout.
    OptionsUpdatedUT ignored(0x80000);
    m_bar->Update(&m_frame, &ignored);
    EXPECT_EQ(m_bar->GetHeaderHeight(), full);
    // With the bit set the bar reads the option again, so the option has to be written before the
    // notice is sent.
    OptionsUpdatedUT rows(0x2000000);
    m_bar->Update(&m_frame, &rows);
    orquil::test::DrainEvents();
    EXPECT_LT(m_bar->GetHeaderHeight(), full);
    EXPECT_TRUE(m_bar->GetRow2Line()->isHidden());
    // The page has to start at or below the new, lower header, or the two would overlap.
    EXPECT_GE(m_bar->GetPage()->y(), m_bar->GetHeaderHeight());
}

// The metadata and organize tabs are made when a selection first needs them: a bar first shown
// over a selection offers and shows them at once, as one that saw the selection come later.
TEST_F(PropertyBarTest, ABarFirstShownOverASelectionOffersItsTabsAtOnce)
{
    // Put straight into the frame, without a notice: the bar must find the selection by itself
    // when it is first shown.
    m_frame.selection.Add(m_files.File("a.jpg"));
    QMainWindow window;
    window.resize(800, 600);
    CPropertyBar2* bar = new CPropertyBar2(nullptr, &m_frame);
    ASSERT_TRUE(bar->Create(&window));
    // The window is shown too, because isVisible is true only when all of a widget's parents are
    // visible.
    window.show();
    bar->show();
    orquil::test::DrainEvents();
    std::vector<int> ids;
    for (int i = 0; i < bar->GetTabCtrl()->GetTabCount(); ++i)
        ids.push_back(bar->GetTabCtrl()->GetTabId(i));
    EXPECT_EQ(ids, (std::vector<int>{CPropertyBar2::kTabMain, CPropertyBar2::kTabOrganize, CPropertyBar2::kTabFile}));
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    ASSERT_NE(bar->GetMainTab(), nullptr);
    EXPECT_TRUE(bar->GetMainTab()->isVisible());
    EXPECT_FALSE(bar->GetRatingCtrl()->isHidden());

    // Back to nothing and to a selection again: the same tabs, made once.
    CPropsMainDlg* made = bar->GetMainTab();
    m_frame.selection.RemoveAll();
    UpdateType cleared(UpdateCode::SelectionChanged);
    bar->Update(&m_frame, &cleared);
    orquil::test::DrainEvents();
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    m_frame.selection.Add(m_files.File("b.jpg"));
    UpdateType selected(UpdateCode::SelectionChanged);
    bar->Update(&m_frame, &selected);
    orquil::test::DrainEvents();
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    EXPECT_EQ(bar->GetMainTab(), made);
    EXPECT_TRUE(made->isVisible());
}

TEST_F(PropertyBarTest, AHiddenBarCatchesUpWhenShown)
{
    DirEntryRefCountPtr first = m_files.File("first.jpg");
    Select({first});
    m_bar->hide();
    m_frame.selection.RemoveAll();
    UpdateType update(UpdateCode::SelectionChanged);
    m_bar->Update(&m_frame, &update);
    orquil::test::DrainEvents();
    // The frame's selection is empty by now, while the bar still holds the one entry it had when
    // it was hidden.
    ASSERT_EQ(m_bar->GetSelection().GetCount(), 1) << "a hidden bar does not follow";
    // No second notice is sent; being shown is what makes the bar fetch the selection again.
    m_bar->show();
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetSelection().GetCount(), 0);
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
}

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(PropertyBarTest, TheImagePanelAndTheFileTabsScrollPosition)
{
    // The bar needs a decoder to learn the size of the picture, so the plug-ins are loaded before
    // the file is selected.
    orquil::test::DecoderPlugIns plugIns;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.Pictures() / "pic.jpg", 64, 48));
    DirEntryRefCountPtr picture =
        m_files.Data().GetDirEntryFromPath((m_files.Pictures() / "pic.jpg").u16string(), {});
    ASSERT_FALSE(picture.IsNull());
    // The window is made low on purpose, so that the file tab does not fit and gets a scroll bar.
    m_window.resize(800, 220);
    orquil::test::DrainEvents();
    Select({picture});
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    CPropsImageDlg* panel = m_bar->GetImageTab();
    ASSERT_TRUE(panel->IsApplicable(m_bar->GetSelection()));
    EXPECT_TRUE(panel->GetControlText(CPropsImageDlg::kDimensions).startsWith(QStringLiteral("64 x 48")));
    EXPECT_FALSE(panel->isHidden());

    // Two files: the panel does not apply and shows nothing.
    Select({picture, m_files.File("other.jpg")});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(panel->GetControlText(CPropsImageDlg::kDimensions).isEmpty());

    Select({picture});
    CPropsScrollingWnd* page = m_bar->GetPage();
    ASSERT_TRUE(page->HasVerticalScroll()) << "the panel is taller than the page";
    // Stays within the scroll range, since a position past the end could not be held: with a
    // maximum of 170 and a page of 150 the target is 20, and with more room it is 30.
    const int target = std::min(30, page->GetScrollMax() - page->GetScrollPage());
    page->SetScrollPos(target);
    // Selecting nothing takes the file tab away and selecting the picture brings it back, so the
    // position must have been kept in between.
    Select({});
    Select({picture});
    EXPECT_EQ(page->GetScrollPos(), target) << "the file tab comes back where it was left";

    // Set again so that the 0 below comes from the resize and not from a page that was already at
    // the top.
    page->SetScrollPos(target);
    Select({});
    // The width alone changes, from 800 to 760; that is enough for the kept position to be
    // dropped.
    m_window.resize(760, 220);
    orquil::test::DrainEvents();
    Select({picture});
    EXPECT_EQ(page->GetScrollPos(), 0) << "unless the bar was resized meanwhile";
}
#endif

TEST(PropertyTabCtrl, OverlappingTabsHitTheSelectedOneFirst)
{
    orquil::test::PropsApp();
    CPropertyTabCtrl strip;
    strip.resize(300, strip.GetStripHeight());
    EXPECT_EQ(strip.GetTabHeight() % 2, 1) << "the tab height is odd";
    // The ids 64, 128 and 4 differ from the indexes 0 to 2, so mixing up the two would show.
    strip.AddTab(QStringLiteral("Properties"), 64);
    strip.AddTab(QStringLiteral("Organize"), 128);
    strip.AddTab(QStringLiteral("File"), 4);
    int notices = 0;
    strip.onSelChange = [&] { ++notices; };
    strip.SelectTabById(128);
    EXPECT_EQ(strip.GetCurSelId(), 128);
    // An unknown id is ignored here and gives no notice, unlike SetCurSelById at the end of the
    // test, which clears the selection.
    strip.SelectTabById(99);
    EXPECT_EQ(notices, 1) << "an unknown id selects nothing";
    // The strip is never shown in this test, so the layout is asked for directly before the
    // buttons' rectangles are read.
    strip.LayoutButtons();
    const CPropertyTabCtrlBtn* first = strip.GetButton(0);
    const CPropertyTabCtrlBtn* second = strip.GetButton(1);
    // Where the first tab's slanted right edge overlaps the second tab's left edge.
    const int overlapX = second->GetRect().left() + 2;
    const QPoint overlap(overlapX, 2);
    // Makes sure the point really lies on both tabs; otherwise the click would prove nothing about
    // which one wins.
    ASSERT_TRUE(first->HitTest(overlap) && second->HitTest(overlap));
    // The second tab is already selected and takes the click, so the selection stays and no new
    // notice comes.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, overlap);
    EXPECT_EQ(strip.GetCurSelId(), 128) << "the selected tab lies on top";
    EXPECT_EQ(notices, 1);
    // One tab height in from the left edge of the first tab lies clear of the second one, so this
    // click does change the selection.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(first->GetRect().left() + strip.GetTabHeight(), 4));
    EXPECT_EQ(strip.GetCurSelId(), 64);
    EXPECT_EQ(notices, 2);

    // With three tabs, three steps go from 64 to 128, to 4 and back to 64; one step back from
    // there wraps the other way, to 4.
    strip.SelectNextTab();
    strip.SelectNextTab();
    strip.SelectNextTab();
    EXPECT_EQ(strip.GetCurSelId(), 64) << "wraps around";
    strip.SelectPreviousTab();
    EXPECT_EQ(strip.GetCurSelId(), 4);
    // An unknown id makes the call return false and leaves no tab selected, which reads as -1.
    EXPECT_FALSE(strip.SetCurSelById(7));
    EXPECT_EQ(strip.GetCurSelId(), -1);
}

} // namespace
