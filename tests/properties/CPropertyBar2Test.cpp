// The properties bar over a scripted frame: the tabs it offers for a selection, the preferred tab,
// notifications that only post and refresh once per burst, a hidden bar catching up, the file
// tab's scroll position, and the tab strip's overlapping tabs.
#include "properties/CPropertyBar2.h"

#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/GeneralOptions.h"
#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/controls/HeaderRowControls.h"
#include "ui/edits/CFlatComboBox.h"
#include "properties/CPropertyTabCtrl.h"
#include "properties/CPropsDynamicGroup.h"
#include "properties/CPropsFileDlg.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsMainDlg.h"
#include "properties/CPropsNoSel.h"
#include "properties/CPropsImageDlg.h"
#include "properties/CPropsOrganizeDlg.h"
#include "properties/CPropsScrollingWnd.h"

#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestJpeg.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"
#include "properties/presets/CMetadataPreset.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

/// A frame whose selection the test sets.
class SelectionFrame : public orquil::test::FakeBrowserFrame {
public:
    // Appends the scripted selection to the caller's table in order, whatever the two numbers
    // passed. Counting the calls lets a test tell how often the bar really asked, apart from how
    // often it was notified.
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        ++entryRequests;
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    CDirRefTable selection;
    int entryRequests = 0;
};

// Each test starts with a bar already built and shown in an 800 by 600 window over an empty
// selection. Tests that need a bar with another history, such as a different stored tab, build a
// second one over the same frame.
class PropertyBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        // The metadata tab starts its reading worker when the bar builds its tabs.
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // The frame needs its catalogue before the bar is created, because the bar works on what
        // the frame gives it.
        m_frame.SetDataManager(&m_files.Data());
        m_window.resize(800, 600);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
        m_bar->show();
        ASSERT_TRUE(m_bar->HasContents());
    }

    // Replaces the frame's selection, sends the bar the notice and then drains the event queue.
    // The drain matters: the bar only posts its refresh on a notice, so without it the checks
    // would still see the previous selection.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }

    // Lists the tab ids in strip order, so comparing against a vector checks both which tabs are
    // offered and how they are arranged.
    std::vector<int> Tabs() const
    {
        std::vector<int> ids;
        for (int i = 0; i < m_bar->GetTabCtrl()->GetTabCount(); ++i)
            ids.push_back(m_bar->GetTabCtrl()->GetTabId(i));
        return ids;
    }

    // The order of these members counts: they are destroyed from the last to the first, so the
    // window goes while the frame and the catalogue still exist, and m_app goes last.
    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    SelectionFrame m_frame;
    QMainWindow m_window;
    CPropertyBar2* m_bar = nullptr;
};

TEST_F(PropertyBarTest, NothingSelectedShowsTheNoSelectionTabAlone)
{
    Select({});
    // The tab stands alone: none of the tabs for a selection remain beside it, and the header's
    // tagging, rating and label controls are hidden with them.
    EXPECT_EQ(Tabs(), std::vector<int>{CPropertyBar2::kTabNoSelection});
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    EXPECT_EQ(m_bar->windowTitle(), QString::fromStdU16String(orquil::lang::LoadString(988)));
    EXPECT_TRUE(m_bar->GetTaggingCtrl()->isHidden());
    EXPECT_TRUE(m_bar->GetRatingCtrl()->isHidden());
    EXPECT_TRUE(m_bar->GetLabelCtrl()->isHidden());

    // The same bar now gets a selection, so this also covers the way back from the no-selection
    // tab and the reappearing header controls.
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
        // The inner block ends the guard's life before the new bar is made, which takes its
        // preferred tab from this option.
        auto group = m_frame.GetOptions()->GetPropertiesOptions();
        auto guard = group.GetGuard();
        guard.Lock()->DefaultPropertyTab = CPropertyBar2::kTabOrganize;
    }
    // A second bar beside the fixture's one, since that was built before the option was changed.
    // Only this one receives the notices sent below.
    auto* bar = new CPropertyBar2(nullptr, &m_frame);
    ASSERT_TRUE(bar->Create(&m_window));
    // An entry of an excluded folder cannot be organised, so the organize tab is not offered.
    m_frame.selection.Add(m_files.ExcludedFile("b.jpg"));
    bar->show();
    ASSERT_TRUE(bar->HasContents());
    // The preferred and the current tab are kept apart: the bar shows the first tab offered for
    // now, but does not forget the wish for the organize tab.
    EXPECT_EQ(bar->GetPreferredTab(), CPropertyBar2::kTabOrganize);
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain) << "the first offered tab";
    // Nothing selected: the no-selection tab never becomes the preferred one.
    m_frame.selection.RemoveAll();
    UpdateType update(UpdateCode::SelectionChanged);
    bar->Update(&m_frame, &update);
    orquil::test::DrainEvents();
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    // Saving writes the preferred tab, not the current one. At this point the no-selection tab is
    // showing, and the option must still come out as the organize tab.
    bar->SavePreferredTab();
    auto group = m_frame.GetOptions()->GetPropertiesOptions();
    auto guard = group.GetGuard();
    EXPECT_EQ(guard.Lock()->DefaultPropertyTab, static_cast<DWORD>(CPropertyBar2::kTabOrganize));
}

TEST_F(PropertyBarTest, AStoredTabThatIsNoTabFallsBackToTheMetadataTab)
{
    m_frame.selection.Add(m_files.File("a.jpg"));
    // Pairs the number found in the options with the tab the bar must prefer after reading it.
    struct Case {
        DWORD stored;
        int preferred;
    };
    // The file tab is kept as stored. The other three values fall back to the metadata tab: the
    // no-selection id names a real tab but one that cannot be preferred, while 7 and 0xFFFFFFFF
    // name none.
    for (const Case& c : {Case{static_cast<DWORD>(CPropertyBar2::kTabFile), CPropertyBar2::kTabFile},
                          Case{static_cast<DWORD>(CPropertyBar2::kTabNoSelection), CPropertyBar2::kTabMain},
                          Case{7, CPropertyBar2::kTabMain}, Case{0xFFFFFFFFu, CPropertyBar2::kTabMain}}) {
        SCOPED_TRACE(c.stored);
        {
            auto group = m_frame.GetOptions()->GetPropertiesOptions();
            auto guard = group.GetGuard();
            guard.Lock()->DefaultPropertyTab = c.stored;
        }
        // A new bar for each round, so that the stored number is read afresh and no preference is
        // left over from the round before.
        auto* bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(bar->Create(&m_window));
        bar->show();
        ASSERT_TRUE(bar->HasContents());
        EXPECT_EQ(bar->GetPreferredTab(), c.preferred);
        EXPECT_EQ(bar->GetCurrentTab(), c.preferred);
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
    // Two presets are saved and the default is set to the one saved first, so the box cannot pass
    // by just showing the preset saved last.
    ASSERT_TRUE(CMetadataPreset::Reset(CMetadataPreset::Now()).Save(u"Studio"));
    ASSERT_TRUE(CMetadataPreset::Reset(CMetadataPreset::Now()).Save(u"Field"));
    ASSERT_TRUE(SetDefaultMetadataPreset(u"Studio"));
    Select({m_files.File("a.jpg")});
    // Starts from another tab, so that the change to the metadata tab is the work of
    // OpenMetadataPresets alone.
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    ASSERT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabFile);
    // A widget has the keyboard focus only in the active window, so without this the focus check
    // below could fail for reasons outside the bar.
    QApplication::setActiveWindow(&m_window);
    m_bar->OpenMetadataPresets();
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    ASSERT_NE(m_bar->GetMainTab(), nullptr);
    EXPECT_EQ(m_bar->GetMainTab()->GetPresetCombo()->currentText(), QStringLiteral("Studio"));
    EXPECT_TRUE(m_bar->GetMainTab()->GetPresetCombo()->hasFocus());
    // The presets and the default are stored outside the bar, so they are taken back here;
    // otherwise later tests would find them.
    for (const char16_t* name : {u"Studio", u"Field"})
        DeleteMetadataPreset(name);
    SetDefaultMetadataPreset(u"");
}

TEST_F(PropertyBarTest, ChangedEntriesRefreshOncePerBurstAndOnlyForTheSelection)
{
    DirEntryRefCountPtr shown = m_files.File("shown.jpg");
    DirEntryRefCountPtr other = m_files.File("other.jpg");
    Select({shown});
    // Setting up and the first selection have already caused refreshes, so the counts are compared
    // with this value and not with zero.
    const int before = m_bar->GetRefreshCount();

    CDirRefTable outside;
    outside.Add(other);
    // This is a code the bar does act on, as the loop below shows; only the entries, none of which
    // are selected, make it ignore the notice.
    DirEntriesChangedUT elsewhere(15, outside);
    m_bar->Update(&m_frame, &elsewhere);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before) << "entries outside the selection";

    CDirRefTable inside;
    inside.Add(shown);
    for (int i = 0; i < 10; ++i) {
        // Even rounds send code 17 and odd ones 15, five of each. Both codes must share one posted
        // refresh, so the ten notices raise the count by 1.
        DirEntriesChangedUT changed(i % 2 ? 15 : 17, inside);
        m_bar->Update(&m_frame, &changed);
    }
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before + 1);

    // Codes the bar does not act on, and options notices without the header-rows bit.
    UpdateType other49(49);
    m_bar->Update(&m_frame, &other49);
    // The bit for the header rows is 0x2000000, as HeaderRowsFollowTheOptionsNotice uses it; this
    // value does not contain it.
    OptionsUpdatedUT options(0x80000);
    m_bar->Update(&m_frame, &options);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), before + 1);
}

TEST_F(PropertyBarTest, ARefreshOfTheCategoriesShowsTheMetadataTabsValuesAnew)
{
    DirEntryRefCountPtr shown = m_files.File("rated.jpg");
    Select({shown});
    ASSERT_NE(m_bar->GetMainTab(), nullptr);
    // Makes the metadata tab's first reading certain: the rating is shown as 0 before the entry is
    // changed behind the bar's back.
    ASSERT_EQ(m_bar->GetRatingCtrl()->GetValue(), 0);
    CDataManager& data = m_files.Data();
    // Writes a rating of 3 into the entry without notifying the bar, so the header goes on showing
    // 0 until something makes the tab read again.
    ASSERT_TRUE(shown->SetMetadata(21, MetadataValue(data.GetMetadataHandler()->GetField(21), std::int64_t{3}), 0, false));
    struct Case {
        const char* name;
        std::int32_t flag;
        int rating;
    };
    const Case cases[] = {
        {"a notice without its flag leaves the tab", 0, 0},
        {"a notice with it reads the values again", 1, 3},
    };
    // The order of the cases matters. The notice with flag 0 comes first and must leave the
    // outdated 0 in place; the one with flag 1 then brings up the 3 that was there all along.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CategoriesRefreshUT update(c.flag);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
        EXPECT_EQ(m_bar->GetRatingCtrl()->GetValue(), c.rating);
    }
}

TEST_F(PropertyBarTest, HeaderRowsFollowTheOptionsNotice)
{
    // The height with both rows showing, taken as the measure for the two checks below.
    const int full = m_bar->GetHeaderHeight();
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        guard.Lock()->PropertyPaneHeaderRow2 = 0;
    }
    // The option is already off at this point, yet the header keeps its height: the bar looks at
    // the option only when a notice carries the header-rows bit.
    OptionsUpdatedUT ignored(0x80000);
    m_bar->Update(&m_frame, &ignored);
    EXPECT_EQ(m_bar->GetHeaderHeight(), full);
    OptionsUpdatedUT rows(0x2000000);
    m_bar->Update(&m_frame, &rows);
    orquil::test::DrainEvents();
    EXPECT_LT(m_bar->GetHeaderHeight(), full);
    EXPECT_TRUE(m_bar->GetRow2Line()->isHidden());
    // The page must start at or below the header's new lower edge; a gap is allowed, an overlap is
    // not.
    EXPECT_GE(m_bar->GetPage()->y(), m_bar->GetHeaderHeight());
}

/// A frame window that records the commands it is sent.
class CommandWindow : public CWnd {
public:
    // The command id sits in the low word of wParam. The message is passed on to the base class
    // afterwards, so recording does not change how the window handles it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(static_cast<int>(LOWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
};

// A right click on the header panel, or on its information line, offers the header menu and
// hands the command chosen to the frame; a click below the panel, or with both rows hidden,
// offers nothing.
TEST_F(PropertyBarTest, TheHeaderMenuHandsItsCommandToTheFrame)
{
    CommandWindow frameWindow;
    // The window has to be created before it can stand in for the frame, because the bar is given
    // its handle.
    frameWindow.Create({}, RECT{0, 0, 200, 200}, nullptr, 1);
    m_frame.SetFrameWindow(frameWindow.GetSafeHwnd());
    std::vector<std::vector<int>> offered;
    // Stands in for the popup menu, which would otherwise wait for a user. It records the commands
    // offered, leaves out entries without one, such as separators, and returns the first command
    // as if it had been chosen; 0 means nothing was chosen.
    CPropertyBar2::SetMenuRunner([&](QMenu& menu, const QPoint&) -> UINT {
        std::vector<int> commands;
        for (QAction* action : menu.actions())
            if (const int command = orquil::ui::GetActionCommand(action))
                commands.push_back(command);
        offered.push_back(commands);
        return commands.empty() ? 0 : static_cast<UINT>(commands.front());
    });
    // Sends the event straight to the target and returns once it is handled, so no draining is
    // needed before the checks. The event carries the position both within the widget and on the
    // screen.
    const auto rightClick = [&](QWidget* target, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    };
    QWidget* body = m_bar->widget();
    const int header = m_bar->GetHeaderHeight();
    ASSERT_GT(header, 0);

    // A point near the right end of the header, 12 pixels down, to reach the panel itself.
    rightClick(body, QPoint(body->width() - 15, 12));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], std::vector<int>{11179});
    EXPECT_EQ(frameWindow.commands, std::vector<int>{11179});

    QTextEdit* line = m_bar->GetRow2Line();
    // In a text edit it is the viewport that receives mouse and menu events. The header menu must
    // appear here too, in place of the edit's own.
    rightClick(line->viewport(), QPoint(5, 5));
    EXPECT_EQ(offered.size(), 2u);

    // This point lies 12 pixels below the header and must offer nothing; the count of 2 checked at
    // the end covers this click as well as the last one.
    rightClick(body, QPoint(body->width() / 2, header + 12));
    {
        auto group = m_frame.GetOptions()->GetGenericOptions();
        auto guard = group.GetGuard();
        guard.Lock()->PropertyPaneHeaderRow1 = 0;
        guard.Lock()->PropertyPaneHeaderRow2 = 0;
    }
    OptionsUpdatedUT rows(0x2000000);
    m_bar->Update(&m_frame, &rows);
    orquil::test::DrainEvents();
    ASSERT_EQ(m_bar->GetHeaderHeight(), 0);
    // The height of 12 pixels that hit the header in the first click now lies on the page, because
    // the header has shrunk to 0.
    rightClick(body, QPoint(body->width() / 2, 12));
    EXPECT_EQ(offered.size(), 2u);
    // Two menus were offered and each gave one command, so the frame has received exactly two.
    EXPECT_EQ(frameWindow.commands.size(), 2u);
    // The runner holds references to this test's local variables, so it must be removed before
    // they go out of scope.
    CPropertyBar2::SetMenuRunner(nullptr);
}

// A change of colour scheme reaches the header and the tabs: the header's controls and its line
// take the new scheme's panel face, the tab dialogs its pane background.
TEST_F(PropertyBarTest, TheHeaderTakesTheColoursOfANewScheme)
{
    const int previous = GetColorScheme();
    const COLORREF startFace = GetSchemeColor(132);
    // Picks a scheme that surely differs from the current one: dark leads to light, and anything
    // else leads to dark.
    const int other = previous == SchemeDark ? SchemeLight : SchemeDark;
    // Goes to the other scheme and back again, so the colours have to follow in both directions.
    for (const int scheme : {other, previous}) {
        SCOPED_TRACE(scheme);
        SetColorScheme(scheme);
        if (scheme == other)
            ASSERT_NE(GetSchemeColor(132), startFace) << "the schemes differ in their panel face";
        // The bar takes over the new colours on this message. It is sent, not posted, so the work
        // is finished when the call returns.
        SendMessageW(m_bar->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        const COLORREF face = GetSchemeColor(132);
        EXPECT_EQ(m_bar->GetTaggingCtrl()->GetBackgroundColor(), face);
        EXPECT_EQ(m_bar->GetRatingCtrl()->GetBackgroundColor(), face);
        EXPECT_EQ(m_bar->GetLabelCtrl()->GetBackgroundColor(), face);
        // The information line is a text edit, whose background comes from the palette's Base
        // role, unlike the header controls, which report their colour themselves.
        const QColor line = m_bar->GetRow2Line()->palette().color(QPalette::Base);
        EXPECT_EQ(RGB(line.red(), line.green(), line.blue()), face);
        // The tab dialogs too: the image panel, the first selection's tabs, the no-selection tab.
        for (CPropertyDialog* tab : {static_cast<CPropertyDialog*>(m_bar->GetImageTab()),
                                     static_cast<CPropertyDialog*>(m_bar->GetNoSelectionTab())}) {
            const QColor back = tab->palette().color(QPalette::Window);
            // The tab dialogs follow scheme colour 21, the pane background, and not colour 132,
            // the panel face used in the header.
            EXPECT_EQ(RGB(back.red(), back.green(), back.blue()), GetSchemeColor(21));
        }
    }
    SetColorScheme(previous);
}

// The metadata and organize tabs are made when a selection first needs them: a bar first shown
// over a selection offers and shows them at once, as one that saw the selection come later.
TEST_F(PropertyBarTest, ABarFirstShownOverASelectionOffersItsTabsAtOnce)
{
    // The selection is in place before the bar exists and no notice is sent, so the bar has to ask
    // the frame for it by itself when first shown.
    m_frame.selection.Add(m_files.File("a.jpg"));
    QMainWindow window;
    window.resize(800, 600);
    CPropertyBar2* bar = new CPropertyBar2(nullptr, &m_frame);
    ASSERT_TRUE(bar->Create(&window));
    window.show();
    bar->show();
    orquil::test::DrainEvents();
    std::vector<int> ids;
    for (int i = 0; i < bar->GetTabCtrl()->GetTabCount(); ++i)
        ids.push_back(bar->GetTabCtrl()->GetTabId(i));
    EXPECT_EQ(ids, (std::vector<int>{CPropertyBar2::kTabMain, CPropertyBar2::kTabOrganize, CPropertyBar2::kTabFile}));
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    ASSERT_NE(bar->GetMainTab(), nullptr);
    // Being offered on the strip is not enough: the dialog made during the first display must also
    // be in view.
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
    // The same dialog has to come back. Its pointer is compared, so a tab thrown away with the
    // empty selection and built again would be noticed.
    EXPECT_EQ(bar->GetMainTab(), made);
    EXPECT_TRUE(made->isVisible());
}

TEST_F(PropertyBarTest, AHiddenBarCatchesUpWhenShown)
{
    DirEntryRefCountPtr first = m_files.File("first.jpg");
    Select({first});
    // Hiding the bar comes before the change, so that the notice reaches a bar that is not in
    // view.
    m_bar->hide();
    m_frame.selection.RemoveAll();
    UpdateType update(UpdateCode::SelectionChanged);
    m_bar->Update(&m_frame, &update);
    orquil::test::DrainEvents();
    // The frame has nothing selected by now, but the bar still holds the one entry it showed
    // before it was hidden.
    ASSERT_EQ(m_bar->GetSelection().GetCount(), 1) << "a hidden bar does not follow";
    // No further notice is sent: showing the bar must by itself make it fetch the current
    // selection.
    m_bar->show();
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetSelection().GetCount(), 0);
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
}

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(PropertyBarTest, TheImagePanelNamesTheEmbeddedProfile)
{
    orquil::test::DecoderPlugIns plugIns;
    // As the program's start does: the profile resolver comes with the colour options.
    m_files.Data().SetColorManagementOptions(ColorOptionsRef());
    // Starts from a ready sRGB profile and replaces its description, so the name expected below
    // can only come from the profile embedded in the picture.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_NE(srgb, nullptr);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Studio Proof Space");
    cmsWriteTag(srgb, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second one fills the
    // string made to that size.
    cmsSaveProfileToMem(srgb, nullptr, &size);
    std::string profile(size, '\0');
    cmsSaveProfileToMem(srgb, profile.data(), &size);
    cmsCloseProfile(srgb);

    struct Case {
        const char* name;
        std::string profile;
        QString shown;
    };
    // The second picture has no profile. For it the panel must show the general text, string 863,
    // which also proves that the name of the first picture is not left standing.
    const Case cases[] = {{"profiled.jpg", profile, QStringLiteral("Studio Proof Space")},
                          {"plain.jpg", {}, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.Pictures() / c.name, 64, 48, 0, c.profile));
        DirEntryRefCountPtr picture =
            m_files.Data().GetDirEntryFromPath((m_files.Pictures() / c.name).u16string(), {});
        ASSERT_FALSE(picture.IsNull());
        Select({picture});
        // The image panel belongs to the file tab, so that tab is brought into view before its
        // text is read.
        m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
        CPropsImageDlg* panel = m_bar->GetImageTab();
        const QString shown = panel->GetControlText(CPropsImageDlg::kColourProfile);
        if (c.shown.isEmpty())
            EXPECT_EQ(shown, QString::fromStdU16String(orquil::lang::LoadString(863)));
        else
            EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(PropertyBarTest, WithoutColourManagementTheImagePanelNamesNoProfile)
{
    orquil::test::DecoderPlugIns plugIns;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.Pictures() / "plain.jpg", 64, 48));
    DirEntryRefCountPtr picture =
        m_files.Data().GetDirEntryFromPath((m_files.Pictures() / "plain.jpg").u16string(), {});
    ASSERT_FALSE(picture.IsNull());
    // The switch applies to the whole program, so its former state is kept and put back for the
    // tests that follow.
    const BOOL wasOn = IsFeatureEnabled(9);
    SetFeatureEnabled(9, FALSE);
    Select({picture});
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    CPropsImageDlg* panel = m_bar->GetImageTab();
    // Both texts are read while the feature is off; the switch is put back before they are
    // checked.
    const QString shown = panel->GetControlText(CPropsImageDlg::kColourProfile);
    const QString dimensions = panel->GetControlText(CPropsImageDlg::kDimensions);
    SetFeatureEnabled(9, wasOn);
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    // Shows that the panel was really filled. Without this, an empty profile line could just mean
    // an empty panel.
    EXPECT_FALSE(dimensions.isEmpty());
}

TEST_F(PropertyBarTest, TheImagePanelAndTheFileTabsScrollPosition)
{
    orquil::test::DecoderPlugIns plugIns;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.Pictures() / "pic.jpg", 64, 48));
    DirEntryRefCountPtr picture =
        m_files.Data().GetDirEntryFromPath((m_files.Pictures() / "pic.jpg").u16string(), {});
    ASSERT_FALSE(picture.IsNull());
    // A low window makes the panel taller than the page, which the scrolling part of this test
    // depends on.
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
    // Aims for 30 but never beyond the last reachable position. With a maximum of 100 and a page
    // of 80 the target would be min(30, 20) = 20.
    const int target = std::min(30, page->GetScrollMax() - page->GetScrollPage());
    page->SetScrollPos(target);
    // Leaves the file tab by clearing the selection and returns with the same picture, which must
    // bring back the old position.
    Select({});
    Select({picture});
    EXPECT_EQ(page->GetScrollPos(), target) << "the file tab comes back where it was left";

    page->SetScrollPos(target);
    Select({});
    // The change of size falls between leaving the file tab and coming back to it. Only the width
    // differs, 760 in place of 800, and that alone must discard the remembered position.
    m_window.resize(760, 220);
    orquil::test::DrainEvents();
    Select({picture});
    EXPECT_EQ(page->GetScrollPos(), 0) << "unless the bar was resized meanwhile";
}
#endif

/// What the bar shows: its tabs and title, the header row's values, the expanded state of the
/// metadata groups, and the text or state of every widget in view, each with the classes of its
/// ancestors. Sorted: the order in which a long-lived bar made its rows does not count.
std::vector<std::string> Shown(CPropertyBar2& bar)
{
    std::vector<std::string> shown;
    shown.push_back("title " + bar.windowTitle().toStdString());
    shown.push_back("current tab " + std::to_string(bar.GetCurrentTab()));
    for (int i = 0; i < bar.GetTabCtrl()->GetTabCount(); ++i)
        shown.push_back("tab " + std::to_string(bar.GetTabCtrl()->GetTabId(i)));
    shown.push_back("rating " + std::to_string(bar.GetRatingCtrl()->GetValue()) + " label " +
                    std::to_string(bar.GetLabelCtrl()->GetValue()) + " tagging " +
                    std::to_string(bar.GetTaggingCtrl()->GetState()));
    // The groups are listed only while the metadata tab is in view; otherwise the pointer is null
    // and the loop is passed over.
    if (CPropsMainDlg* main = bar.GetCurrentTab() == CPropertyBar2::kTabMain ? bar.GetMainTab() : nullptr)
        for (const CPropsMainDlg::GroupSlot& slot : main->GetSlots()) {
            // A group without a window does not apply to the selection and is left out, so only
            // groups that are really on the page are compared.
            if (!main->GetContainer()->HasGroupWindow(slot.group))
                continue;
            std::u16string title;
            slot.group->GetTitle(title);
            shown.push_back("group " + orquil::text::Utf16ToUtf8(title) +
                            (main->GetContainer()->IsGroupWindowCollapsed(slot.group) ? " collapsed" : " expanded"));
        }
    for (QWidget* widget : bar.findChildren<QWidget*>()) {
        // A widget counts as visible only if its ancestors are visible too, so the contents of
        // tabs out of view drop out of the list.
        if (!widget->isVisible())
            continue;
        // The first matching type decides how the widget is described. Widgets of no listed type,
        // such as plain containers, add no line of their own but still appear in the paths of
        // their children.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            text = line->text() + (line->isReadOnly() ? " (read-only)" : "");
        else if (auto* rich = qobject_cast<QTextEdit*>(widget))
            text = rich->toPlainText() + (rich->isReadOnly() ? " (read-only)" : "");
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text() + (button->isChecked() ? " [x]" : " [ ]") + (button->isEnabled() ? "" : " (off)");
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            text = combo->currentText() + " of " + QString::number(combo->count());
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            text = spin->text();
        else
            continue;
        // Builds the path from the widget upwards, putting each class name in front, and stops
        // before the bar itself. A label in a plain widget gives a line such as "QWidget/QLabel/
        // Size", so equal texts in different places stay apart.
        QString path;
        for (QWidget* up = widget; up && up != &bar; up = up->parentWidget())
            path = QString::fromLatin1(up->metaObject()->className()) + "/" + path;
        shown.push_back((path + " " + text).toStdString());
    }
    // Besides making lists comparable, the sorting is what Difference relies on.
    std::sort(shown.begin(), shown.end());
    return shown;
}

/// The lines only one side shows, for a failure's message.
std::string Difference(const std::vector<std::string>& kept, const std::vector<std::string>& fresh)
{
    // The set difference works on sorted ranges, as Shown returns them, and it counts repeats: a
    // line found twice in the kept bar and once in the fresh one is reported once as kept only.
    std::vector<std::string> onlyKept, onlyFresh;
    std::set_difference(kept.begin(), kept.end(), fresh.begin(), fresh.end(), std::back_inserter(onlyKept));
    std::set_difference(fresh.begin(), fresh.end(), kept.begin(), kept.end(), std::back_inserter(onlyFresh));
    std::string text;
    for (const std::string& line : onlyKept)
        text += "\n  kept only:  " + line;
    for (const std::string& line : onlyFresh)
        text += "\n  fresh only: " + line;
    return text;
}

// Adds what is needed to compare the long-lived bar of the fixture with one made on the spot. Its
// tests use real camera pictures and are skipped when these are not there.
class KeptBarTest : public PropertyBarTest {
protected:
    /// A camera's picture of the shared samples, read where it lies; null when they are absent.
    static DirEntryRefCountPtr Sample(CDataManager& data, const char* name)
    {
        const std::filesystem::path path = orquil::test::FixturesDir() / "camera-metadata" / name;
        if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(path))
            return {};
        return data.GetDirEntryFromPath(path.u16string(), {});
    }

    /// Waits for the values of a selection of several, read off the interface thread.
    static void Settle(CPropertyBar2& bar)
    {
        // The order of the three steps matters. The first drain runs the posted refresh, which may
        // start the reading; then the wait lasts until the metadata tab has its values; the last
        // drain handles what was posted meanwhile. A bar without a metadata tab has nothing to
        // wait for.
        orquil::test::DrainEvents();
        CPropsMainDlg* main = bar.GetMainTab();
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(orquil::test::PumpEventsUntil([main] { return !main || !main->IsWaiting(); }));
        orquil::test::DrainEvents();
    }

    /// A bar made now over the frame's selection, in a window like the kept bar's.
    std::vector<std::string> ShownByAFreshBar()
    {
        QMainWindow window;
        // The same size as the kept bar's window, because layout and scrolling could otherwise
        // make the two differ.
        window.resize(m_window.size());
        auto* bar = new CPropertyBar2(nullptr, &m_frame);
        // An EXPECT and not an ASSERT, since the latter returns without a value and this function
        // has to return one.
        EXPECT_TRUE(bar->Create(&window));
        window.show();
        bar->show();
        Settle(*bar);
        // The result consists of copied strings, so it remains usable after the window of the
        // fresh bar is gone.
        return Shown(*bar);
    }
};

// The bar that follows the selection keeps its tabs and groups and fills only what is in view; what
// it shows must be what a bar made for the selection shows, on the metadata tab and on the file tab,
// and on turning to a tab it had not filled for the selection.
TEST_F(KeptBarTest, AKeptBarShowsWhatAFreshBarShows)
{
    orquil::test::DecoderPlugIns plugIns;
    const DirEntryRefCountPtr first = Sample(m_files.Data(), "Canon.jpg");
    const DirEntryRefCountPtr second = Sample(m_files.Data(), "Nikon.jpg");
    const DirEntryRefCountPtr third = Sample(m_files.Data(), "IPTC.jpg");
    const DirEntryRefCountPtr drawing = Sample(m_files.Data(), "PNG.png");
    if (first.IsNull() || second.IsNull() || third.IsNull() || drawing.IsNull())
        GTEST_SKIP() << "needs the camera samples";
    std::filesystem::create_directories(m_files.Pictures() / "trips");
    const DirEntryRefCountPtr folder = m_files.Data().GetDirEntryFromPath((m_files.Pictures() / "trips").u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    struct Case {
        const char* name;
        std::vector<DirEntryRefCountPtr> entries;
    };
    // The cases run in sequence on the same bar, so each one also tests the change from the
    // selection before it. Moving them around would test other changes, and the last case relies
    // on the folder coming just before it.
    const std::vector<Case> cases = {
        {"one picture", {first}},
        {"another of the same type", {second}},
        {"a different type", {drawing}},
        {"several", {first, second, third}},
        {"none", {}},
        {"a folder", {folder}},
        // The folder took the catalogue group out; the picture outside the catalogue brings it back.
        {"a picture after a folder", {third}},
    };
    // Does what Select does, but waits with Settle, because several pictures are read on another
    // thread and a plain drain could return too early.
    auto select = [this](const std::vector<DirEntryRefCountPtr>& entries) {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        Settle(*m_bar);
    };
    // The whole series is repeated for each tab, since the bar fills only the tab in view.
    for (const int tab : {CPropertyBar2::kTabMain, CPropertyBar2::kTabFile, CPropertyBar2::kTabOrganize}) {
        SCOPED_TRACE(tab);
        // The tab is chosen after a move of the selection made while another tab was in view.
        select({third});
        m_bar->GetTabCtrl()->SelectTabById(tab);
        Settle(*m_bar);
        ASSERT_EQ(m_bar->GetCurrentTab(), tab);
        // The list contains the current tab, so the fresh bar must open on the tab just chosen for
        // the two lists to agree.
        const std::vector<std::string> turned = Shown(*m_bar), freshTurned = ShownByAFreshBar();
        EXPECT_EQ(turned, freshTurned) << "on turning to the tab" << Difference(turned, freshTurned);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            select(c.entries);
            // The kept bar is read before the fresh one is built, so making the second bar cannot
            // influence what the first is seen to show.
            const std::vector<std::string> kept = Shown(*m_bar), fresh = ShownByAFreshBar();
            EXPECT_EQ(kept, fresh) << Difference(kept, fresh);
        }
    }
}

// The organize tab is offered from the first selection but made only when it is shown or asked for;
// then it is filled for the selection of the moment.
TEST_F(PropertyBarTest, TheOrganizeTabIsMadeWhenFirstShownOrAskedFor)
{
    // The dialog has no meta-object of its own: found by its C++ type.
    auto organizeTabs = [this] {
        // Searches the bar's whole widget tree each time it is called, so the result shows how
        // many of these dialogs exist at that moment.
        std::vector<CPropsOrganizeDlg*> found;
        for (QWidget* widget : m_bar->findChildren<QWidget*>())
            if (auto* organize = dynamic_cast<CPropsOrganizeDlg*>(widget))
                found.push_back(organize);
        return found;
    };
    Select({m_files.File("a.jpg")});
    EXPECT_EQ(Tabs(), (std::vector<int>{CPropertyBar2::kTabMain, CPropertyBar2::kTabOrganize, CPropertyBar2::kTabFile}));
    EXPECT_TRUE(organizeTabs().empty()) << "the metadata tab is in view";
    // A second selection must not make the dialog either, as long as the metadata tab stays in
    // view.
    Select({m_files.File("b.jpg")});
    EXPECT_TRUE(organizeTabs().empty());

    // Asked for while out of view: made once.
    CCategoryTreeCtrl* tree = m_bar->GetCategoryTreeOfOrganizeTab();
    // The category tree is part of the organize tab, so asking for the tree forces the dialog to
    // be made although it is not shown.
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(organizeTabs().size(), 1u);
    CPropsOrganizeDlg* organize = m_bar->GetOrganizeTab();
    ASSERT_NE(organize, nullptr);
    EXPECT_EQ(organizeTabs().front(), organize);

    // Shown: the same dialog, on the page.
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabOrganize);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabOrganize);
    // Showing the tab must use the dialog that was made on request; a list of exactly this one
    // pointer rules out a second.
    EXPECT_EQ(organizeTabs(), std::vector<CPropsOrganizeDlg*>{organize});
    EXPECT_TRUE(organize->isVisible());
}

TEST_F(PropertyBarTest, TheFileTabsPanelsAreMadeForTheFirstSelectionOrWhenAskedFor)
{
    // The dialogs have no meta-object of their own: found by their C++ type.
    auto panels = [this] {
        // Collects the file and the image panel through their common base, in the order in which
        // the bar holds them, so that two results can be compared directly.
        std::vector<CPropertyDialog*> found;
        for (QWidget* widget : m_bar->findChildren<QWidget*>())
            if (dynamic_cast<CPropsFileDlg*>(widget) || dynamic_cast<CPropsImageDlg*>(widget))
                found.push_back(dynamic_cast<CPropertyDialog*>(widget));
        return found;
    };
    orquil::test::DecoderPlugIns plugIns;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.Pictures() / "pic.jpg", 64, 48));
    DirEntryRefCountPtr picture =
        m_files.Data().GetDirEntryFromPath((m_files.Pictures() / "pic.jpg").u16string(), {});
    ASSERT_FALSE(picture.IsNull());
    // An explicit empty selection first, to establish that none of the panels exist before a file
    // is selected.
    Select({});
    EXPECT_TRUE(panels().empty()) << "the no-selection tab needs none of them";

    Select({m_files.File("a.jpg")});
    // Both panels are made with the first selection, although the metadata tab is the one in view.
    ASSERT_EQ(panels().size(), 2u);
    const std::vector<CPropertyDialog*> made = panels();
    Select({picture});
    EXPECT_EQ(panels(), made) << "made once";
    // Only now does the file tab come into view. The panels have existed since the first
    // selection, so the dimensions checked below show that they were filled for the current one.
    m_bar->GetTabCtrl()->SelectTabById(CPropertyBar2::kTabFile);
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabFile);
    ASSERT_NE(m_bar->GetFileTab(), nullptr);
    EXPECT_TRUE(m_bar->GetFileTab()->isVisible());
    CPropsImageDlg* image = m_bar->GetImageTab();
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(image->GetControlText(CPropsImageDlg::kDimensions).startsWith(QStringLiteral("64 x 48")))
        << "filled for the selection though made out of view";
}

TEST_F(PropertyBarTest, AFileTabPanelAskedForWithNothingSelectedIsMadeOutOfView)
{
    Select({});
    // Asking for the panel makes it even with nothing selected, but must neither show it nor turn
    // the bar away from the no-selection tab.
    CPropsFileDlg* file = m_bar->GetFileTab();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
    Select({m_files.File("a.jpg")});
    EXPECT_EQ(m_bar->GetFileTab(), file) << "the selection's tabs take the panel already made";
}

// Two pictures of one type need the same tabs and groups: the strip's tabs and the group windows
// stay, only their values change.
TEST_F(KeptBarTest, AMoveToASelectionOfTheSameNeedsKeepsTabsAndGroups)
{
    orquil::test::DecoderPlugIns plugIns;
    const DirEntryRefCountPtr first = Sample(m_files.Data(), "GPS.jpg");
    const DirEntryRefCountPtr second = Sample(m_files.Data(), "IPTC.jpg");
    if (first.IsNull() || second.IsNull())
        GTEST_SKIP() << "needs the camera samples";
    Select({first});
    CPropsMainDlg* main = m_bar->GetMainTab();
    ASSERT_NE(main, nullptr);
    // The pointers serve as the buttons' identity: if the strip were emptied and refilled for the
    // second picture, they would not be expected to match.
    std::vector<const CPropertyTabCtrlBtn*> buttons;
    for (int i = 0; i < m_bar->GetTabCtrl()->GetTabCount(); ++i)
        buttons.push_back(m_bar->GetTabCtrl()->GetButton(i));
    // Where each group sits in the container: a group taken out and put back gets a new place.
    auto places = [main] {
        std::vector<int> found;
        for (const CPropsMainDlg::GroupSlot& slot : main->GetSlots())
            found.push_back(main->GetContainer()->FindGroupOfWindow(slot.group));
        return found;
    };
    const std::vector<int> before = places();
    // At least one group must have a place. If none had, the comparison after the second selection
    // would hold without proving anything.
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](int place) { return place >= 0; }));
    const std::vector<std::string> shownBefore = Shown(*m_bar);

    Select({second});
    ASSERT_EQ(m_bar->GetTabCtrl()->GetTabCount(), static_cast<int>(buttons.size()));
    for (int i = 0; i < m_bar->GetTabCtrl()->GetTabCount(); ++i)
        EXPECT_EQ(m_bar->GetTabCtrl()->GetButton(i), buttons[static_cast<std::size_t>(i)]);
    EXPECT_EQ(places(), before);
    // The counterpart to the checks above: the parts stayed the same, but the bar did take over
    // the second picture.
    EXPECT_NE(Shown(*m_bar), shownBefore) << "the values are the new picture's";
}

// Notices of one burst post once: the bar asks for the selection once and shows the last one.
TEST_F(PropertyBarTest, ABurstOfSelectionNoticesRefreshesOnceForTheLast)
{
    DirEntryRefCountPtr first = m_files.File("first.jpg");
    DirEntryRefCountPtr last = m_files.File("last.jpg");
    Select({first});
    const int refreshes = m_bar->GetRefreshCount();
    // Kept apart from the refresh count: a bar could refresh once and still ask the frame for its
    // entries several times.
    const int requests = m_frame.entryRequests;
    // Four rounds with two notices each, eight in all, and no draining in between. The selection
    // ends on the last picture after passing through it once before.
    for (const DirEntryRefCountPtr& entry : {first, last, first, last}) {
        m_frame.selection.RemoveAll();
        m_frame.selection.Add(entry);
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        // A changed shown entry on the way is refreshed by the notice's refresh.
        CDirRefTable changedEntries;
        changedEntries.Add(first);
        // The bar still shows the first picture, since no refresh has run yet, so this notice
        // concerns an entry in its view and would by itself cause a refresh.
        DirEntriesChangedUT changed(15, changedEntries);
        m_bar->Update(&m_frame, &changed);
    }
    orquil::test::DrainEvents();
    EXPECT_EQ(m_bar->GetRefreshCount(), refreshes + 1);
    // The frame is asked only when the posted refresh runs, so the selections in between are never
    // fetched.
    EXPECT_EQ(m_frame.entryRequests, requests + 1);
    ASSERT_EQ(m_bar->GetSelection().GetCount(), 1);
    EXPECT_EQ(m_bar->GetSelection().GetAt(0), last);

    // Once handled, the next notice posts again.
    m_frame.selection.RemoveAll();
    UpdateType cleared(UpdateCode::SelectionChanged);
    m_bar->Update(&m_frame, &cleared);
    orquil::test::DrainEvents();
    // One more than after the burst: the mark that a refresh is pending must be cleared once it
    // has run, or this notice would be swallowed.
    EXPECT_EQ(m_bar->GetRefreshCount(), refreshes + 2);
    EXPECT_EQ(m_bar->GetCurrentTab(), CPropertyBar2::kTabNoSelection);
}

// Tests the strip on its own, without a bar. The ids 64, 128 and 4 follow neither size nor
// position, so mixing up an id with an index would show.
TEST(PropertyTabCtrl, OverlappingTabsHitTheSelectedOneFirst)
{
    orquil::test::PropsApp();
    CPropertyTabCtrl strip;
    strip.resize(300, strip.GetStripHeight());
    EXPECT_EQ(strip.GetTabHeight() % 2, 1) << "the tab height is odd";
    strip.AddTab(QStringLiteral("Properties"), 64);
    strip.AddTab(QStringLiteral("Organize"), 128);
    strip.AddTab(QStringLiteral("File"), 4);
    int notices = 0;
    // Counts the changes reported. The count has to rise when another tab is selected and stay put
    // when nothing changes.
    strip.onSelChange = [&] { ++notices; };
    strip.SelectTabById(128);
    EXPECT_EQ(strip.GetCurSelId(), 128);
    strip.SelectTabById(99);
    EXPECT_EQ(notices, 1) << "an unknown id selects nothing";
    // The buttons get their rectangles here, so this must come before they are read to find the
    // overlap.
    strip.LayoutButtons();
    const CPropertyTabCtrlBtn* first = strip.GetButton(0);
    const CPropertyTabCtrlBtn* second = strip.GetButton(1);
    // Where the first tab's slanted right edge overlaps the second tab's left edge.
    const int overlapX = second->GetRect().left() + 2;
    const QPoint overlap(overlapX, 2);
    // Makes sure that the point lies in both tabs. Only then does the click below show which of
    // them is tried first.
    ASSERT_TRUE(first->HitTest(overlap) && second->HitTest(overlap));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, overlap);
    EXPECT_EQ(strip.GetCurSelId(), 128) << "the selected tab lies on top";
    // The click fell on the tab already selected, so it is no change and reports nothing.
    EXPECT_EQ(notices, 1);
    // Moves in from the left edge by a full tab height, past the slanted side, to reach a point of
    // the first tab that the second does not cover.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(first->GetRect().left() + strip.GetTabHeight(), 4));
    EXPECT_EQ(strip.GetCurSelId(), 64);
    EXPECT_EQ(notices, 2);

    // Three steps over three tabs: from 64 to 128, on to 4 and round to 64 again.
    strip.SelectNextTab();
    strip.SelectNextTab();
    strip.SelectNextTab();
    EXPECT_EQ(strip.GetCurSelId(), 64) << "wraps around";
    // Going back from the first tab wraps to the last one, which has the id 4.
    strip.SelectPreviousTab();
    EXPECT_EQ(strip.GetCurSelId(), 4);
    // Unlike SelectTabById, which leaves the selection alone for an unknown id, this call reports
    // failure and clears it: the current id becomes -1.
    EXPECT_FALSE(strip.SetCurSelById(7));
    EXPECT_EQ(strip.GetCurSelId(), -1);
}

} // namespace
