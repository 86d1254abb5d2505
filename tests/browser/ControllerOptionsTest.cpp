// The controller base reads its view, columns, sort and look from the option groups of its
// frame (values planted in a fresh store or set on the group), and renames a row's file through
// the data manager.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CFileListControllerBase.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/FileOperationOptions.h"
#include "options/ModeOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/window/PromptService.h"
#include "tests/options/OptionsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::test {
namespace {

// Runs the controller base against a fake frame and checks what its getters answer and what its
// setters leave in the option groups. A test either plants values under this key and then builds a
// frame, so that loading and its range checks are covered, or changes the group of a living frame,
// so that later reads must see the change. The controller shares the frame's own list group, which
// is why a setter's effect can be read back through the frame. The rename and info-tip tests add a
// real data manager over a temporary folder.
constexpr char16_t kListOptionsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Gives the drag, drawing and hot-spot hooks empty bodies, so that whatever a test observes comes
// from the base class.
class OptionReadingController final : public CFileListControllerBase {
public:
    // Takes the group reference by value and moves it on. Both arguments may be empty: one test
    // passes a null browser and no group.
    OptionReadingController(IBrowser* browser, LockedSharedRef<CFileListOptions> options)
        : CFileListControllerBase(browser, std::move(options))
    {
    }
    // Stopping here rather than leaving it to the base destructor matters because this body still
    // runs with the overrides in place; once it ends, virtual calls no longer reach this class.
    ~OptionReadingController() override { StopFetcher(2000); }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
};

/// The frame's own file-list group with its lock taken for one change.
template <class Change> void ChangeListOptions(FakeBrowserFrame& frame, Change change)
{
    // The reference is declared before the guard, so the guard is released first. The change runs
    // entirely under the lock, and the tests make their controller calls outside it.
    LockedSharedRef<CFileListOptions> ref = frame.GetOptions()->GetFileListOptions();
    auto guard = ref.GetGuard();
    CFileListOptions* group = guard.Lock();
    // A fatal assertion only leaves this helper, not the calling test: on a null group the change
    // is skipped, the failure is recorded and the test body goes on.
    ASSERT_NE(group, nullptr);
    change(*group);
}

class ControllerOptionsTest : public BrowserUiTest {
protected:
    // Hands over the frame's own list group, not a separate one, so a later ChangeListOptions on
    // that frame is visible to the controller. The frame goes in as a raw pointer, so the tests
    // declare it first and it outlives the controller.
    std::unique_ptr<OptionReadingController> MakeController(FakeBrowserFrame& frame)
    {
        return std::make_unique<OptionReadingController>(&frame, frame.GetOptions()->GetFileListOptions());
    }
    static std::vector<FileListColumnInfo> ThreeColumns()
    {
        // Tags 4, 8 and 10 sit at column indexes 0, 1 and 2. The sort and tag tests depend on this
        // mapping, for example column 2 giving tag 10, and on no column having tag 0.
        return {FileListColumnInfo{4, 1}, FileListColumnInfo{8, 1}, FileListColumnInfo{10, 1}};
    }
};

TEST_F(ControllerOptionsTest, TheViewModeComesFromTheStoredStyle)
{
    struct Case {
        DWORD style;
        BOOL thumbnails, details, tiles, thumbnailDetails, showsThumbnails;
    };
    // Styles 2 and 3 are kept as the view mode but match none of the four view predicates.
    // Thumbnails are shown in 0, 4 and 5, so ShowsThumbnails is wider than IsThumbnailsView, which
    // holds for 0 alone.
    const Case cases[] = {
        {0, TRUE, FALSE, FALSE, FALSE, TRUE},   {1, FALSE, TRUE, FALSE, FALSE, FALSE},
        {2, FALSE, FALSE, FALSE, FALSE, FALSE}, {3, FALSE, FALSE, FALSE, FALSE, FALSE},
        {4, FALSE, FALSE, TRUE, FALSE, TRUE},   {5, FALSE, FALSE, FALSE, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Written before the frame is built, because the options of that new frame are what load
        // it. Each round therefore needs its own frame and controller.
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"FLStyle", c.style));
        FakeBrowserFrame frame;
        auto controller = MakeController(frame);
        EXPECT_EQ(controller->GetViewMode(), int(c.style));
        EXPECT_EQ(controller->IsThumbnailsView(), c.thumbnails);
        EXPECT_EQ(controller->IsDetailsView(), c.details);
        EXPECT_EQ(controller->IsTilesView(), c.tiles);
        EXPECT_EQ(controller->IsThumbnailDetailsView(), c.thumbnailDetails);
        EXPECT_EQ(controller->ShowsThumbnails(), c.showsThumbnails);
    }
}

TEST_F(ControllerOptionsTest, SwitchesFollowTheirGroupValuesBothWays)
{
    struct Case {
        const char* name;
        std::function<void(COptions&, DWORD)> set;
        std::function<BOOL(CFileListControllerBase&)> read;
    };
    // Builds a setter from a pointer to member, so that one table can drive many switches. The
    // inner lambda captures the pointer by value and stays valid after this call has returned; its
    // guard is released when it ends, before the controller is asked.
    const auto list = [](DWORD CFileListOptions::*member) {
        return [member](COptions& options, DWORD value) {
            LockedSharedRef<CFileListOptions> ref = options.GetFileListOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->*member = value;
        };
    };
    const Case cases[] = {
        {"FilmstripMode", list(&CFileListOptions::FilmstripMode),
         [](CFileListControllerBase& c) { return c.IsFilmstripMode(); }},
        {"ShowInfoTips", list(&CFileListOptions::ShowInfoTips),
         [](CFileListControllerBase& c) { return c.AreInfoTipsEnabled(); }},
        {"ShowPopupsWithShift", list(&CFileListOptions::ShowPopupsWithShift),
         [](CFileListControllerBase& c) { return c.AreInfoTipsOnShift(); }},
        {"FullRowSelect", list(&CFileListOptions::FullRowSelect),
         [](CFileListControllerBase& c) { return c.IsFullRowSelect(); }},
        {"ShowGrid", list(&CFileListOptions::ShowGrid), [](CFileListControllerBase& c) { return c.ShowGridLines(); }},
        {"ColumnAutoWidth", list(&CFileListOptions::ColumnAutoWidth),
         [](CFileListControllerBase& c) { return c.IsColumnAutoWidth(); }},
        {"HighlightSortColumn", list(&CFileListOptions::HighlightSortColumn),
         [](CFileListControllerBase& c) { return c.IsHighlightSortColumn(); }},
        {"ClickToRename", list(&CFileListOptions::ClickToRename),
         [](CFileListControllerBase& c) { return c.IsClickToRename(); }},
        {"HotTracking",
         [](COptions& options, DWORD value) {
             // This switch lives in the browser group, not the list group, so the shared setter
             // builder cannot reach it.
             LockedSharedRef<CBrowserOptions> ref = options.GetBrowserOptions();
             auto guard = ref.GetGuard();
             guard.Lock()->HotTracking = value;
         },
         [](CFileListControllerBase& c) { return c.IsHotTrackingEnabled(); }},
    };
    // One frame and one controller serve every row. A controller that copied the switches when it
    // was made would fail as soon as a value changes.
    FakeBrowserFrame frame;
    auto controller = MakeController(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Any non-zero value is on.
        for (const auto& [value, expected] :
             {std::pair{DWORD(0), FALSE}, {DWORD(1), TRUE}, {DWORD(7), TRUE}, {DWORD(0), FALSE}}) {
            c.set(*frame.GetOptions(), value);
            // The comparison is with TRUE itself, which is 1, so a getter that passed the stored 7
            // straight through would fail. The closing 0 in the sequence checks that a switch can
            // be turned off again after being on.
            EXPECT_EQ(c.read(*controller), expected) << value;
        }
    }
}

TEST_F(ControllerOptionsTest, StoredSwitchesAndHighlightStyleAreReadAsLoaded)
{
    ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"FilmstripMode", 1));
    ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ShowInfoTips", 0));
    ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ShowPopupsWithShift", 1));
    // Planted under the same key as the list values, although the switch is read from the browser
    // group.
    ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"HotTracking", 0));
    ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"HighlightStyle", 1));
    FakeBrowserFrame frame;
    auto controller = MakeController(frame);
    EXPECT_TRUE(controller->IsFilmstripMode());
    EXPECT_FALSE(controller->AreInfoTipsEnabled());
    EXPECT_TRUE(controller->AreInfoTipsOnShift());
    EXPECT_FALSE(controller->IsHotTrackingEnabled());
    // The style is compared as a number, not as an on/off switch.
    EXPECT_EQ(controller->GetHighlightStyle(), 1);
}

TEST_F(ControllerOptionsTest, TheThumbnailBoxAndSpacingComeFromTheThumbnailGroup)
{
    struct Case {
        DWORD width, aspect;
        LONG boxWidth, boxHeight;
    };
    // The aspect is height per thousand of width, rounded down: 130 * 750 / 1000 = 97.5 gives 97,
    // and 150 with the fallback 750 gives 112. Above 1000 the stored width becomes the height
    // instead. The 1500 row then expects a width of 80, half of 160, and not the 106 that 160 *
    // 1000 / 1500 would give.
    const Case cases[] = {
        {130, 750, 130, 97},                         // the usual 4:3 box
        {200, 1000, 200, 200}, {160, 1500, 80, 160}, // upright: narrower than the base width
        {0, 750, 130, 97},                           // a hand-edited width without area loads the default
        {150, 2500, 150, 112},                       // an aspect out of range loads as 4:3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.aspect);
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ThumbWidth", c.width));
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ThumbAspect", c.aspect));
        // Tied to the width so that the expected spacing differs from row to row and a value left
        // from the previous round would show. In the row with width 0 the spacing is 0 as well,
        // and unlike the width it is kept rather than replaced by a default.
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ThumbSpacingX", c.width / 10));
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"ThumbSpacingY", 3));
        FakeBrowserFrame frame;
        auto controller = MakeController(frame);
        SIZE box{};
        controller->GetThumbnailSize(box);
        EXPECT_EQ(box.cx, c.boxWidth);
        EXPECT_EQ(box.cy, c.boxHeight);
        SIZE spacing{};
        controller->GetThumbnailSpacing(spacing);
        EXPECT_EQ(spacing.cx, LONG(c.width / 10));
        EXPECT_EQ(spacing.cy, 3);
    }
}

TEST_F(ControllerOptionsTest, TheGammaCountsOnlyWhileInUse)
{
    struct Case {
        DWORD useGamma;
        const char16_t* stored;
        double expected;
    };
    // The gamma is stored as text, so it can hold something that is no number. Every unusable
    // value must come out as the neutral 1.0, and so must a valid 2.2 while the switch is off.
    const Case cases[] = {
        {0, u"2.200000", 1.0}, {1, u"2.200000", 2.2},
        {1, u"0.500000", 0.5}, {1, u"abc", 1.0}, // not a number: no gamma of 0
        {1, u"-3.0", 1.0},                       // not positive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useGamma);
        ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, u"UseGamma", c.useGamma));
        ASSERT_TRUE(options_test::WriteStoredText(kListOptionsKey, u"GammaVal", c.stored));
        FakeBrowserFrame frame;
        auto controller = MakeController(frame);
        // Compares with a tolerance of a few units in the last place, since the value has been
        // through a text conversion.
        EXPECT_DOUBLE_EQ(controller->GetDisplayGamma(), c.expected);
    }
}

TEST_F(ControllerOptionsTest, WithoutOptionGroupsTheReadsAnswerTheirDefaults)
{
    // A list made without its options group (and a host without a frame) must still answer.
    OptionReadingController controller(nullptr, {});
    EXPECT_EQ(controller.GetViewMode(), 0);
    EXPECT_FALSE(controller.IsFilmstripMode());
    EXPECT_FALSE(controller.IsHotTrackingEnabled());
    EXPECT_DOUBLE_EQ(controller.GetDisplayGamma(), 1.0);
    EXPECT_EQ(controller.GetColumnCount(), 0);
    // With no columns at all, index 0 is already out of range and gets the same 100 that an index
    // beyond the columns gets elsewhere.
    EXPECT_EQ(controller.GetColumnWidth(0), 100);
    // There is nowhere to store the width. The call only has to return without touching a missing
    // group, and the same holds for the column click further down.
    controller.SetColumnWidth(0, 50);
    EXPECT_TRUE(controller.GetColumnOrder().empty());
    int column = -1;
    EXPECT_FALSE(controller.GetSortColumn(column));
    controller.OnColumnClick(0);
    EXPECT_FALSE(controller.IsSortDescending());
    SIZE box{};
    controller.GetThumbnailSize(box);
    // The same box that a width of 130 and an aspect of 750 give, so a list without options still
    // has an area to lay out.
    EXPECT_EQ(box.cx, 130);
    EXPECT_EQ(box.cy, 97);
}

TEST_F(ControllerOptionsTest, ColumnWidthsAddTheBoxOnlyInTheThumbnailDetailsView)
{
    struct Case {
        DWORD style;
        int column;
        int set;
        int expected;
        std::int32_t storedPlain;
        std::int32_t storedWithBox;
    };
    // The box is 130 wide here. In style 5 a set width of 250 is stored as 250 - 130 = 120 and
    // read back as 120 + 130 = 250. That view keeps its own set of widths, so the plain width
    // stays at 100, and in the other styles the second set stays untouched.
    const Case cases[] = {
        {1, 1, 240, 240, 240, 100},                              // details: the plain width
        {1, 3, 240, 100, 100, 100},                              // beyond the columns: 100, nothing stored
        {1, -1, 240, 100, 100, 100}, {5, 1, 250, 250, 100, 120}, // with details: the box width (130) is not stored
        {5, 3, 250, 230, 100, 100},                              // beyond the columns: 100 plus the box
        {0, 2, 90, 90, 90, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.column);
        FakeBrowserFrame frame;
        ChangeListOptions(frame, [&](CFileListOptions& o) {
            o.SetColumns(ThreeColumns());
            o.FLStyle = c.style;
        });
        auto controller = MakeController(frame);
        EXPECT_EQ(controller->GetColumnCount(), 3);
        // For an index outside the three columns this must change nothing. The read that follows
        // then gives the fallback 100, or 100 + 130 = 230 in style 5.
        controller->SetColumnWidth(c.column, c.set);
        EXPECT_EQ(controller->GetColumnWidth(c.column), c.expected);
        ChangeListOptions(frame, [&](CFileListOptions& o) {
            // Only column 1 is looked up in the group. Rows that set another column therefore
            // expect 100 here: they show that the write did not land on a neighbour, and their own
            // stored figures are not compared.
            EXPECT_EQ(o.GetColumnWidth(1), c.column == 1 ? c.storedPlain : 100);
            EXPECT_EQ(o.GetTPColumnWidth(1), c.column == 1 ? c.storedWithBox : 100);
        });
    }
}

TEST_F(ControllerOptionsTest, AColumnOrderIsStoredOnlyWhenItNamesEveryColumnOnce)
{
    struct Case {
        std::vector<std::int32_t> order;
        bool taken;
    };
    // The refused rows each break one rule: a column named twice, an index past the end, too few
    // entries, a negative index. An order that got through with a column missing or doubled could
    // not be mapped back to the columns.
    const Case cases[] = {
        {{2, 0, 1}, true},  {{0, 1, 2}, true}, {{0, 0, 1}, false},
        {{0, 1, 3}, false}, {{1, 0}, false},   {{-1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.order));
        FakeBrowserFrame frame;
        ChangeListOptions(frame, [](CFileListOptions& o) { o.SetColumns(ThreeColumns()); });
        auto controller = MakeController(frame);
        EXPECT_EQ(controller->SetColumnOrder(c.order), c.taken);
        // The order the columns have after SetColumns. A refused order must leave it whole, with
        // no part of the new one taken over.
        const std::vector<std::int32_t> kept{0, 1, 2};
        EXPECT_EQ(controller->GetColumnOrder(), c.taken ? c.order : kept);
    }
}

TEST_F(ControllerOptionsTest, SortingByColumnsAndDirection)
{
    FakeBrowserFrame frame;
    ChangeListOptions(frame, [](CFileListOptions& o) {
        o.SetColumns(ThreeColumns());
        // Tag 4 belongs to column 0. The group stores the field's tag rather than a column index,
        // so the controller has to search its columns to answer GetSortColumn.
        o.SetSortFieldTag(4);
        o.SortReverse = 0;
    });
    auto controller = MakeController(frame);
    int column = -1;
    ASSERT_TRUE(controller->GetSortColumn(column));
    EXPECT_EQ(column, 0);

    // A click on another column sorts by its field and keeps the direction.
    controller->OnColumnClick(2);
    ASSERT_TRUE(controller->GetSortColumn(column));
    EXPECT_EQ(column, 2);
    EXPECT_FALSE(controller->IsSortDescending());
    // The click stored the tag of column 2, which is 10, and not the index 2.
    ChangeListOptions(frame, [](CFileListOptions& o) { EXPECT_EQ(o.GetSortFieldTag(), 10); });

    // A second click on it reverses, a third turns it back.
    controller->OnColumnClick(2);
    EXPECT_TRUE(controller->IsSortDescending());
    controller->OnColumnClick(2);
    EXPECT_FALSE(controller->IsSortDescending());

    // Search results are not sorted by a column until the user sorts them.
    controller->m_searchResults = 1;
    EXPECT_FALSE(controller->GetSortColumn(column));
    // Choosing a direction alone counts as sorting by the user: it clears the flag, and the field
    // stored earlier takes effect again.
    controller->SetSortDescending(TRUE);
    EXPECT_EQ(controller->m_searchResults, 0);
    EXPECT_TRUE(controller->GetSortColumn(column));
    ChangeListOptions(frame, [](CFileListOptions& o) { EXPECT_EQ(o.SortReverse, 1u); });

    controller->m_searchResults = 1;
    // Choosing a column must clear the flag too, otherwise the new sort column would stay hidden.
    controller->SetSortColumn(1);
    EXPECT_EQ(controller->m_searchResults, 0);
    ASSERT_TRUE(controller->GetSortColumn(column));
    EXPECT_EQ(column, 1);

    // A column out of range sorts by field 0, which no column shows.
    controller->SetSortColumn(9);
    // Tag 0 matches none of 4, 8 and 10, so the search finds no column and the list has no sort
    // column to mark.
    EXPECT_FALSE(controller->GetSortColumn(column));
    ChangeListOptions(frame, [](CFileListOptions& o) { EXPECT_EQ(o.GetSortFieldTag(), 0); });
}

TEST_F(ControllerOptionsTest, ColumnTitlesAndAlignmentWithoutAMetadataHandler)
{
    FakeBrowserFrame frame;
    ChangeListOptions(frame, [](CFileListOptions& o) { o.SetColumns(ThreeColumns()); });
    auto controller = MakeController(frame);
    for (int column : {-1, 0, 2, 3}) {
        // Filled beforehand so that the check for an empty title proves the call clears its output
        // even when it answers FALSE. Otherwise a caller could show the title of the column it
        // asked for before.
        std::u16string title = u"stale";
        EXPECT_FALSE(controller->GetColumnTitle(column, title)) << column;
        EXPECT_TRUE(title.empty());
        EXPECT_EQ(controller->GetColumnAlignment(column), 0) << column;
    }
    // A start value no column has, so the 10 must come from the call. The tag is found in the
    // column list alone and needs no metadata handler, unlike the title.
    METADATA_TAG tag = -5;
    EXPECT_TRUE(controller->GetColumnTag(2, tag));
    EXPECT_EQ(tag, 10);
    EXPECT_FALSE(controller->GetColumnTag(3, tag));
}

TEST_F(ControllerOptionsTest, ThePainterSwitchesComeFromTheThumbnailGroup)
{
    struct Case {
        const char16_t* name;
        std::function<BOOL(CFileListControllerBase&)> read;
    };
    const Case cases[] = {
        {u"ShowLabels", [](CFileListControllerBase& c) { return c.AreLabelsShown(); }},
        {u"ShowDropShadow", [](CFileListControllerBase& c) { return c.GetShowDropShadow(); }},
        {u"ShowThumbBackground", [](CFileListControllerBase& c) { return c.GetShowThumbBackground(); }},
        {u"ThumbHighQualityScaling", [](CFileListControllerBase& c) { return c.GetHighQualityScaling(); }},
    };
    for (const Case& c : cases) {
        // Both values are planted for each switch, so a getter that merely returned a default
        // would fail in one of the two rounds.
        for (DWORD value : {0u, 1u}) {
            SCOPED_TRACE(testing::Message()
                         << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " " << value);
            ASSERT_TRUE(options_test::WriteStoredDword(kListOptionsKey, c.name, value));
            FakeBrowserFrame frame;
            auto controller = MakeController(frame);
            EXPECT_EQ(c.read(*controller), value ? TRUE : FALSE);
        }
    }
}

TEST_F(ControllerOptionsTest, OverlaySwitchesAreGroupedForTheCornersAndTheIconRow)
{
    struct Case {
        const char16_t* stored; // the one overlay left on
        int index;
        BOOL corner, icons;
    };
    // Exactly one overlay is on in each row. The corner group is shown to react to ratings, icon,
    // offline and label, and the icon row to metadata, tagged and geotagged. The shortcut overlay
    // belongs to neither group but still counts for HasAnyOverlay.
    const Case cases[] = {
        {u"ShowMetadataOverlay", 0, FALSE, TRUE},   {u"ShowRatingsOverlay", 3, TRUE, FALSE},
        {u"ShowIconOverlay", 4, TRUE, FALSE},       {u"ShowOfflineOverlay", 5, TRUE, FALSE},
        {u"ShowShortcutOverlay", 7, FALSE, FALSE},  {u"ShowTaggedOverlay", 8, FALSE, TRUE},
        {u"ShowGeotaggedOverlay", 13, FALSE, TRUE}, {u"ShowLabelOverlay", 14, TRUE, FALSE},
    };
    // The position in this array is not the switch index throughout: geotagged is at position 12
    // but answers to index 13, and label is at 13 but answers to 14. Take indexes from the table
    // above, not from here.
    const char16_t* const all[] = {u"ShowMetadataOverlay",   u"ShowCategoryOverlay",  u"ShowAudioOverlay",
                                   u"ShowRatingsOverlay",    u"ShowIconOverlay",      u"ShowOfflineOverlay",
                                   u"ShowExcludedOverlay",   u"ShowShortcutOverlay",  u"ShowTaggedOverlay",
                                   u"ShowAutoRotateOverlay", u"ShowDevelopedOverlay", u"ShowEditedOverlay",
                                   u"ShowGeotaggedOverlay",  u"ShowLabelOverlay",     u"ShowUnsetOverlay"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Every name is written in every round, because values from the round before are still in
        // the store. The string view makes the comparison one of text; comparing the two pointers
        // would not be reliable.
        for (const char16_t* name : all)
            ASSERT_TRUE(
                options_test::WriteStoredDword(kListOptionsKey, name, std::u16string_view(name) == c.stored ? 1 : 0));
        FakeBrowserFrame frame;
        auto controller = MakeController(frame);
        EXPECT_TRUE(controller->HasAnyOverlay());
        EXPECT_EQ(controller->HasCornerOverlays(), c.corner);
        EXPECT_EQ(controller->HasIconOverlays(), c.icons);
        // Starts and ends one step outside the range, so -1 and 15 must answer FALSE, and every
        // index other than the chosen one must be off.
        for (int index = -1; index <= 15; ++index)
            EXPECT_EQ(controller->GetOverlaySwitch(index), index == c.index ? TRUE : FALSE) << index;
    }
    // All off (the unset overlay is not one of the fifteen).
    for (const char16_t* name : all)
        ASSERT_TRUE(
            options_test::WriteStoredDword(kListOptionsKey, name, std::u16string_view(name) == all[14] ? 1 : 0));
    FakeBrowserFrame frame;
    auto controller = MakeController(frame);
    EXPECT_FALSE(controller->HasAnyOverlay());
    EXPECT_FALSE(controller->HasCornerOverlays());
    EXPECT_FALSE(controller->HasIconOverlays());
}

TEST_F(ControllerOptionsTest, FieldLinesComeFromTheListsFieldLists)
{
    FakeBrowserFrame frame;
    auto controller = MakeController(frame);
    EXPECT_EQ(controller->GetThumbsFieldCount(), 0);
    EXPECT_EQ(controller->GetThumbsLineTotal(), 0);
    // A field that does not exist still takes one line, while the total for an empty list is 0.
    // The total is therefore not found by asking for lines past the end.
    EXPECT_EQ(controller->GetThumbsFieldLines(0), 1);

    // The third number of each entry is its line count. The controller already exists at this
    // point, so the new lists must be picked up on the next read.
    ChangeListOptions(frame, [](CFileListOptions& o) {
        o.SetFields(CFileListOptions::kThumbsList, {CTilesInfo{4, 1, 2}, CTilesInfo{8, 1, 1}});
        o.SetFields(CFileListOptions::kTilesList, {CTilesInfo{4, 1, 1}, CTilesInfo{10, 1, 3}, CTilesInfo{8, 1, 1}});
    });
    EXPECT_EQ(controller->GetThumbsFieldCount(), 2);
    // 2 lines for the first field plus 1 for the second.
    EXPECT_EQ(controller->GetThumbsLineTotal(), 3);
    EXPECT_EQ(controller->GetTilesFieldCount(), 3);
    // Indexes 2 and -1 lie outside the two fields and get the single fallback line.
    const std::pair<int, int> thumbLines[] = {{0, 2}, {1, 1}, {2, 1}, {-1, 1}};
    for (const auto& [index, lines] : thumbLines)
        EXPECT_EQ(controller->GetThumbsFieldLines(index), lines) << index;
    const std::pair<int, int> tileLines[] = {{0, 1}, {1, 3}, {3, 1}};
    for (const auto& [index, lines] : tileLines)
        EXPECT_EQ(controller->GetTilesFieldLines(index), lines) << index;
}

// A host frame with a real data manager that counts the folder-watch pauses.
class RenamingBrowserFrame final : public FakeBrowserFrame {
public:
    // The frame gets a plain pointer and the fixture keeps ownership. Frames are local to a test
    // body, so they are gone before TearDown destroys the manager.
    explicit RenamingBrowserFrame(CDataManager* manager) { SetDataManager(manager); }
    // Records the path and reports success without watching anything. Pauses and restarts go into
    // separate lists, so a test can check that each pause has its restart.
    bool StopWatchingFolder(const std::u16string& path) override
    {
        stopped.push_back(path);
        return true;
    }
    void StartWatchingFolder(const std::u16string& path) override { started.push_back(path); }
    std::vector<std::u16string> stopped;
    std::vector<std::u16string> started;
};

// Sets up a real data manager whose catalog lies in a temporary folder, next to a photos folder
// holding the files to rename.
class ControllerRenameTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        // Installed before the roots are initialised, so that the creator is already in place if
        // that step needs a catalog.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        std::filesystem::create_directories(m_dir.path() / "photos");
    }
    // Destroys the manager while the temporary folder still exists, since its catalog path lies
    // inside that folder.
    void TearDown() override { m_manager.reset(); }
    // Gets the entry by path through the manager. The tests write the file first, so that there is
    // something on disk to describe.
    DirEntryRefCountPtr Entry(const char* name)
    {
        return m_manager->GetDirEntryFromPath(U16(m_dir.path() / "photos" / name), {});
    }

    // Declared before the manager, so it is destroyed after it even without TearDown.
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
};

TEST_F(ControllerRenameTest, ARowIsRenamedInItsFolderWithTheWatchPaused)
{
    WriteFile(m_dir.path() / "photos" / "a.jpg", "first");
    RenamingBrowserFrame frame(m_manager.get());
    OptionReadingController controller(&frame, frame.GetOptions()->GetFileListOptions());
    CDirRefTable rows;
    rows.Add(Entry("a.jpg"));
    controller.SetEntries(rows);

    EXPECT_TRUE(controller.RenameItem(0, u"b.jpg"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "photos" / "a.jpg"));
    EXPECT_EQ(ReadFile(m_dir.path() / "photos" / "b.jpg"), "first");
    std::u16string path;
    // The row must follow its file: the path is asked from the controller again, without setting
    // the entries anew.
    ASSERT_TRUE(controller.GetItemPath(0, path));
    EXPECT_EQ(path, U16(m_dir.path() / "photos" / "b.jpg"));
    // The watch is paused for the containing folder, not for the file. Comparing with a list of
    // one path also proves that it was paused once and restarted once.
    const std::vector<std::u16string> folder{U16(m_dir.path() / "photos")};
    EXPECT_EQ(frame.stopped, folder);
    EXPECT_EQ(frame.started, folder);
}

TEST_F(ControllerRenameTest, ARenameThatCannotBeDoneLeavesTheFilesAlone)
{
    WriteFile(m_dir.path() / "photos" / "a.jpg", "first");
    WriteFile(m_dir.path() / "photos" / "b.jpg", "second");
    // Nothing here may wait for an answer.
    orquil::window::CScriptedPromptService prompt;
    // Puts the scripted prompt in place for the rest of the test, so that a question raised by a
    // rename does not open a dialog and block the run. It is declared after the prompt it points
    // to and so ends before it.
    orquil::window::CScopedPromptService scope(&prompt);
    RenamingBrowserFrame frame(m_manager.get());
    OptionReadingController controller(&frame, frame.GetOptions()->GetFileListOptions());
    CDirRefTable rows;
    rows.Add(Entry("a.jpg"));
    controller.SetEntries(rows);

    struct Case {
        int row;
        std::u16string name;
    };
    // An empty name for a valid row, then a valid name for a row past the single entry and for a
    // negative row.
    const Case cases[] = {{0, u""}, {1, u"c.jpg"}, {-1, u"c.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_FALSE(controller.RenameItem(c.row, c.name));
        EXPECT_EQ(ReadFile(m_dir.path() / "photos" / "a.jpg"), "first");
        EXPECT_EQ(ReadFile(m_dir.path() / "photos" / "b.jpg"), "second");
    }
    // A name already taken never overwrites the other file, and the row's file survives.
    controller.RenameItem(0, u"b.jpg");
    EXPECT_EQ(ReadFile(m_dir.path() / "photos" / "b.jpg"), "second");
    std::u16string path;
    // The result of the rename is not checked, because the row may keep its name or get a
    // different free one. Asking for the current path makes the check of the content hold either
    // way.
    ASSERT_TRUE(controller.GetItemPath(0, path));
    EXPECT_EQ(ReadFile(std::filesystem::path(path)), "first");

    // Without a data manager nothing is renamed either.
    FakeBrowserFrame bare;
    OptionReadingController orphan(&bare, {});
    // The same rows as before, so the entry is valid and only the manager and the option group are
    // missing.
    orphan.SetEntries(rows);
    EXPECT_FALSE(orphan.RenameItem(0, u"c.jpg"));
    EXPECT_EQ(ReadFile(std::filesystem::path(path)), "first");
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// Takes the full text of a tip first and derives the expected cut versions from it, so the test
// does not depend on how the field name or the size is worded. The tip window is then shown and
// hidden.
TEST_F(ControllerRenameTest, InfoTipTextsAreCutToTheBufferAndTheTipShowsAndHides)
{
    WriteFile(m_dir.path() / "photos" / "summer.jpg", "x");
    RenamingBrowserFrame frame(m_manager.get());
    OptionReadingController controller(&frame, frame.GetOptions()->GetFileListOptions());
    CDirRefTable rows;
    rows.Add(Entry("summer.jpg"));
    controller.SetEntries(rows);
    // One info-tip field, the file size: "name: value" and the size's unit.
    {
        // The inner block releases the lock before the controller is asked for the text, which
        // depends on this same group.
        auto list = frame.GetOptions()->GetFileListOptions();
        auto guard = list.GetGuard();
        guard.Lock()->SetFields(CFileListOptions::kInfoTipsList, {CTilesInfo{8, 0, 1}});
    }
    std::u16string name(80, u'#');
    controller.GetInfoTipText(0, name.data(), 64);
    // The string still has its 80 characters, with the terminator somewhere inside. Assigning from
    // the plain pointer cuts it there.
    name = name.c_str();
    ASSERT_NE(name.find(u": "), std::u16string::npos);
    ASSERT_GE(name.size(), 2u);

    struct Case {
        int row;
        int size;
        std::u16string expected;
    };
    // A buffer too small for the text keeps its first characters and "..." eight before its end;
    // under eight characters the text is empty; rows without an entry have none.
    const Case cases[] = {{0, 64, name}, {0, 9, name.substr(0, 1) + u"..."}, {0, 4, u""},
                          {0, 1, u""},   {3, 64, u""},                        {-1, 64, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.size);
        // Longer than the largest size passed and filled with a visible character, so a call that
        // wrote no terminator would be seen as a run of # signs instead of an empty text.
        std::u16string buffer(70, u'#');
        controller.GetInfoTipText(c.row, buffer.data(), c.size);
        EXPECT_EQ(std::u16string(buffer.c_str()), c.expected);
    }
    // With size 0 there is no room even for a terminator, so not one character may change. The
    // null buffer after it passes if the call simply returns.
    std::u16string untouched(4, u'#');
    controller.GetInfoTipText(0, untouched.data(), 0);
    EXPECT_EQ(untouched, u"####");
    controller.GetInfoTipText(0, nullptr, 10);

    CThumbnailInfoTips* tips = controller.GetInfoTips();
    ASSERT_NE(tips, nullptr);
    controller.HideInfoTip(); // nothing shown yet
    EXPECT_FALSE(tips->IsVisible());
    controller.ShowInfoTip(5, u"", POINT{100, 100}, nullptr); // neither text nor entry: no tip
    EXPECT_FALSE(tips->IsVisible());
    // Given a text, the tip must show exactly that text, including the line added here, rather
    // than one built from the row.
    controller.ShowInfoTip(0, name + u"\n1 byte", POINT{100, 100}, nullptr);
    EXPECT_TRUE(tips->IsVisible());
    EXPECT_EQ(tips->GetText(), name + u"\n1 byte");
    controller.HideInfoTip(); // fades out
    // Hiding is not immediate, so checking at once could still find the tip visible. The wait
    // keeps the event loop running, which the fade needs to make progress, and gives up after 2000
    // milliseconds.
    EXPECT_TRUE(QTest::qWaitFor([tips] { return !tips->IsVisible(); }, 2000));
}

} // namespace
} // namespace orquil::test
