// The thumbnail display and appearance pages inside the options dialog: overlay switches, the
// field pickers, the ratio texts, the ratio slider and buttons, style 1 and the preview.
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsNewThumbnailDisplayDlg.h"
#include "shell/options/COptionsThumbnailAppearance.h"
#include "shell/options/OptionsFieldPickers.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

using namespace orquil::options;

namespace {

// Sets the controls of the two thumbnail pages, ends the dialog and compares the option groups
// with what each row expects. For the appearance page, PutThumbGroupState fills the group before
// the dialog is created and ReadThumbGroupState takes it out after OK, so a row can give the whole
// state before and after. The ratio is height over width: 0.75 is a landscape box and 1.25 a
// portrait one. Style 1 goes only with these two ratios, and much of the appearance table follows
// what the page does to keep it so.
constexpr char16_t kThumbPagesTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsThumbnailPagesTest : public orquil::test::OptionsPageFixture {
protected:
    // The tiles picker installed below captures locals of its loop body by reference, so it must
    // not outlive the test.
    void TearDown() override
    {
        SetOptionsFieldPickers({});
        OptionsPageFixture::TearDown();
    }
    // Null unless the id names a button on the current page, so the wanted page has to be shown
    // first.
    static QAbstractButton* ThumbButton(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetCurrentPage()->GetDlgItem(id));
    }
    static bool ThumbChecked(const COptionsDlg& dlg, int id) { return ThumbButton(dlg, id)->isChecked(); }
    // Works on the plain widget without a cast, so it serves buttons and other controls alike.
    static bool ThumbEnabled(const COptionsDlg& dlg, int id)
    {
        return dlg.GetCurrentPage()->GetDlgItem(id)->isEnabled();
    }
    static QSlider* ThumbSlider(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QSlider*>(dlg.GetCurrentPage()->GetDlgItem(id));
    }
    static QString ThumbText(const COptionsDlg& dlg, int id)
    {
        return qobject_cast<QLabel*>(dlg.GetCurrentPage()->GetDlgItem(id))->text();
    }
};

// The defaults equal what a reset of the appearance page must give, so a short row such as {0.6f,
// 1} changes only the ratio and the style. Rows fill the members by position, so their order must
// not change without the rows.
struct ThumbGroupState {
    float aspect = 0.75f;
    DWORD style = 0, background = 1, shadow = 0, highQuality = 0, spacing = 1;
};

// Writes into the group directly, past the page's own rules, so it can also store a pair the page
// would not keep, such as style 1 at 0.6. One spacing fills both directions. The guard ends with
// the function, before a dialog opens.
void PutThumbGroupState(COptions& options, const ThumbGroupState& state)
{
    auto ref = options.GetThumbnailOptions();
    auto guard = ref.GetGuard();
    CThumbnailOptions* thumbnails = guard.Lock();
    thumbnails->ThumbAspect = state.aspect;
    thumbnails->ShowThumbStyle = state.style;
    thumbnails->ShowThumbBackground = state.background;
    thumbnails->ShowDropShadow = state.shadow;
    thumbnails->ThumbHighQualityScaling = state.highQuality;
    thumbnails->ThumbSpacingX = thumbnails->ThumbSpacingY = state.spacing;
}

// Expects both spacings to be equal and then returns only one of them, so a page that wrote a
// single direction fails here and not in the callers. The values are listed in the order of the
// struct's members.
ThumbGroupState ReadThumbGroupState(COptions& options)
{
    auto ref = options.GetThumbnailOptions();
    auto guard = ref.GetGuard();
    const CThumbnailOptions* thumbnails = guard.Lock();
    EXPECT_EQ(thumbnails->ThumbSpacingX, thumbnails->ThumbSpacingY);
    return {thumbnails->ThumbAspect,    thumbnails->ShowThumbStyle,          thumbnails->ShowThumbBackground,
            thumbnails->ShowDropShadow, thumbnails->ThumbHighQualityScaling, thumbnails->ThumbSpacingY};
}

TEST(ThumbnailRatioTextTest, RatiosShowAsSmallFractionsWidthFirst)
{
    struct Row {
        float ratio;
        const char* text;
    };
    // A ratio of 0.8 is 4 high for 5 wide, so the text is 5:4. Some texts only come near the
    // ratio: 0.56 shows as 9:5, which is about 0.556. The strings are compared exactly, so another
    // way of choosing the fraction would fail.
    const Row rows[] = {{0.75f, "4:3"}, {0.8f, "5:4"},  {0.5f, "2:1"},    {1.0f, "1:1"},
                        {0.6f, "5:3"},  {0.56f, "9:5"}, {0.66f, "53:35"}, {0.5625f, "23:13"},
                        {1.25f, "3:4"}, {1.2f, "4:5"},  {1.5f, "1:2"},    {1.4f, "3:5"}};
    for (const Row& row : rows)
        EXPECT_EQ(ThumbnailRatioText(row.ratio).toStdString(), row.text) << row.ratio;
}

// Compares every overlay after each row, not just the clicked one, so a page that rewrites a
// switch nobody touched is caught.
TEST_F(OptionsThumbnailPagesTest, OverlayBoxesWriteOnlyWhatChangedAndResetChecksEveryBox)
{
    struct Row {
        const char* name;
        int click; // a box to click, 0 for none
        bool reset;
        int expectedResult;
    };
    const Row rows[] = {
        {"no change", 0, false, IDCANCEL},
        {"tagged overlay off", 3242, false, IDOK},
        {"labels off", 3229, false, IDOK},
        {"reset", 0, true, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kThumbPagesTestKey);
        std::array<BOOL, CThumbnailOptions::kOverlayCount> before{};
        {
            auto ref = options.GetThumbnailOptions();
            auto guard = ref.GetGuard();
            CThumbnailOptions* thumbnails = guard.Lock();
            // Two overlays start off and the others on, so the boxes have both states to show and
            // a reset has something to change.
            for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i)
                thumbnails->SetOverlay(i, i != 14 && i != 3); // label and ratings overlays off
            thumbnails->ShowLabels = 1;
            // Read back rather than taken from the loop above, so the expected values are what
            // GetOverlay really gives, also for an index such as kUnstoredOverlay.
            for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i)
                before[std::size_t(i)] = thumbnails->GetOverlay(i);
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_THUMBNAIL_DISPLAY);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_NE(dlg.GetCurrentPage(), nullptr);
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_THUMBNAIL_DISPLAY);
        // The first two boxes belong to the overlays switched off above; 3242 belongs to overlay
        // 8, which is on.
        EXPECT_FALSE(ThumbChecked(dlg, 22372));
        EXPECT_FALSE(ThumbChecked(dlg, 3234));
        EXPECT_TRUE(ThumbChecked(dlg, 3242));
        // No picker installed: its buttons wait for one.
        EXPECT_FALSE(ThumbEnabled(dlg, IDC_THUMBNAIL_LINES_PICKER));
        if (row.click)
            ThumbButton(dlg, row.click)->click();
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            // Brings the boxes in line with the reset values before they are read.
            dlg.GetCurrentPage()->UpdateData(FALSE);
            // Walks the page's own table, so a box added there is covered without a change here.
            for (const auto& box : COptionsNewThumbnailDisplayDlg::kBoxes)
                EXPECT_TRUE(ThumbChecked(dlg, box.id)) << box.id;
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x2000u : 0u);
        auto ref = options.GetThumbnailOptions();
        auto guard = ref.GetGuard();
        const CThumbnailOptions* thumbnails = guard.Lock();
        // Box 3229 writes ShowLabels, which is kept apart from the overlay switches, so that row
        // must leave all overlays as they were.
        EXPECT_EQ(thumbnails->ShowLabels, row.click == 3229 ? 0u : 1u);
        for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i) {
            // Starts from the earlier state and changes only what the row touched: a click on 3242
            // clears overlay 8, and a reset turns on every overlay but kUnstoredOverlay, which
            // keeps its reading.
            BOOL expected = before[std::size_t(i)];
            if (row.click == 3242 && i == 8)
                expected = 0;
            if (row.reset && i != CThumbnailOptions::kUnstoredOverlay)
                expected = 1;
            EXPECT_EQ(thumbnails->GetOverlay(i), expected) << i;
        }
    }
}

// It is the dialog that gets cancelled here: each row ends with reject, yet a picker that answered
// IDOK leaves the mark at 1. A picker that answers IDCANCEL itself leaves it at 0.
TEST_F(OptionsThumbnailPagesTest, FieldPickersStoreAtOnceAndMarkTheDialogEvenWhenCancelled)
{
    struct Row {
        int button;
        INT_PTR answer;
        int expectedMode;
        int expectedSubDialogChanged;
    };
    // Both buttons call the same picker and differ only in the mode they pass: 0 for the thumbnail
    // lines, 1 for the tile lines.
    const Row rows[] = {{IDC_THUMBNAIL_LINES_PICKER, IDOK, 0, 1},
                        {IDC_TILE_LINES_PICKER, IDOK, 1, 1},
                        {IDC_THUMBNAIL_LINES_PICKER, IDCANCEL, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // No button passes -1, so a picker that was never called fails the mode check.
        int seenMode = -1;
        bool sawGroup = false;
        OptionsFieldPickers pickers;
        pickers.tiles = [&](int mode, void*, LockedSharedRef<CFileListOptions> fileList, QWidget* parent) {
            seenMode = mode;
            sawGroup = fileList.GetGuard().Lock() != nullptr && parent != nullptr;
            return row.answer;
        };
        SetOptionsFieldPickers(pickers);
        COptions options(kThumbPagesTestKey);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_THUMBNAIL_DISPLAY);
        ASSERT_TRUE(dlg.Create(nullptr));
        // A disabled button would swallow the click without a word, so the row stops here instead.
        ASSERT_TRUE(ThumbEnabled(dlg, row.button));
        ThumbButton(dlg, row.button)->click();
        EXPECT_EQ(seenMode, row.expectedMode);
        EXPECT_TRUE(sawGroup);
        dlg.reject();
        EXPECT_EQ(dlg.result(), IDCANCEL);
        EXPECT_EQ(dlg.GetSubDialogChanged(), row.expectedSubDialogChanged);
    }
}

// Two rows end as IDOK without any input. A stored style 1 at 0.6 fits neither fixed ratio and
// opens as style 0, and a stored high quality of 1 is dropped under style 1. Each differs from the
// stored group, so OK writes it and raises the flag.
TEST_F(OptionsThumbnailPagesTest, RatioSliderButtonsAndStyleKeepStyleOneToTheFixedRatios)
{
    struct Row {
        const char* name;
        ThumbGroupState stored;
        // Shown after opening.
        int shownChoice; // 3475, 3476 or 3474
        // Style 1 can be chosen only at 0.75 or 1.25. While it is on, the free ratio and high
        // quality scaling are locked.
        bool style1Enabled, freeEnabled, highQualityEnabled;
        const char* shownText;
        // Then: a slider position (0 none), then buttons clicked in order.
        int slider;
        // The order matters: freeing the ratio before choosing style 1 gives another result than
        // choosing style 1 alone.
        std::vector<int> clicks;
        int expectedChoice;
        bool expectedStyle1Enabled;
        int expectedResult;
        ThumbGroupState expected;
    };
    // The slider counts hundredths: 125 is 1.25 and selects 3476, while 124 is 1.24, fits no fixed
    // ratio and selects the free choice 3475. From 1.25 with spacing 5, clicking 3475 and then
    // 12266 makes style 1 fall back to 0.75 with spacing 1. Clicking 12266 alone keeps 1.25 and 5.
    // High quality goes from 1 to 0 both times.
    const Row rows[] = {
        {"slider to 125 selects the portrait ratio",
         {0.8f},
         3475,
         false,
         true,
         true,
         "5:4",
         125,
         {},
         3476,
         true,
         IDOK,
         {1.25f}},
        {"slider to 124 frees it", {1.25f}, 3476, true, true, true, "3:4", 124, {}, 3475, false, IDOK, {1.24f}},
        {"style 1 on a free ratio",
         {1.25f, 0, 1, 0, 1, 5},
         3476,
         true,
         true,
         true,
         "3:4",
         0,
         {3475, 12266},
         3474,
         true,
         IDOK,
         {0.75f, 1, 1, 0, 0, 1}},
        {"style 1 on a fixed ratio keeps it",
         {1.25f, 0, 1, 0, 1, 5},
         3476,
         true,
         true,
         true,
         "3:4",
         0,
         {12266},
         3476,
         true,
         IDOK,
         {1.25f, 1, 1, 0, 0, 5}},
        {"stored style 1 at a free ratio becomes 0",
         {0.6f, 1},
         3475,
         false,
         true,
         true,
         "5:3",
         0,
         {},
         3475,
         false,
         IDOK,
         {0.6f, 0}},
        {"stored style 1 at 0.75 locks out the free ratio",
         {0.75f, 1, 1, 0, 1},
         3474,
         true,
         false,
         false,
         "4:3",
         0,
         {},
         3474,
         true,
         IDOK,
         {0.75f, 1, 1, 0, 0}},
        {"the 1.25 button", {0.75f}, 3474, true, true, true, "4:3", 0, {3476}, 3476, true, IDOK, {1.25f}},
        {"slider back to the same ratio",
         {0.75f},
         3474,
         true,
         true,
         true,
         "4:3",
         75,
         {},
         3474,
         true,
         IDCANCEL,
         {0.75f}},
        {"moving the slider off style 1 drops it",
         {0.75f, 1},
         3474,
         true,
         false,
         false,
         "4:3",
         90,
         {},
         3475,
         false,
         IDOK,
         {0.9f, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kThumbPagesTestKey);
        PutThumbGroupState(options, row.stored);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_THUMBNAIL_APPEARANCE);
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_EQ(dlg.GetCurrentPage()->GetPageID(), IDD_OPTIONS_THUMBNAIL_APPEARANCE);
        EXPECT_TRUE(ThumbChecked(dlg, row.shownChoice));
        EXPECT_EQ(ThumbEnabled(dlg, IDC_APPEARANCE_STYLE1), row.style1Enabled);
        EXPECT_EQ(ThumbEnabled(dlg, IDC_APPEARANCE_RATIO_FREE), row.freeEnabled);
        EXPECT_EQ(ThumbEnabled(dlg, IDC_APPEARANCE_HIGH_QUALITY), row.highQualityEnabled);
        EXPECT_EQ(ThumbText(dlg, IDC_APPEARANCE_RATIO_TEXT).toStdString(), row.shownText);
        // Setting a QSlider to the value it already has sends no change signal, so 75 on a ratio
        // of 0.75 must leave the dialog unchanged and end as IDCANCEL.
        if (row.slider)
            ThumbSlider(dlg, IDC_APPEARANCE_RATIO_SLIDER)->setValue(row.slider);
        for (int id : row.clicks)
            ThumbButton(dlg, id)->click();
        EXPECT_TRUE(ThumbChecked(dlg, row.expectedChoice));
        EXPECT_EQ(ThumbEnabled(dlg, IDC_APPEARANCE_STYLE1), row.expectedStyle1Enabled);
        // These locks must also hold after the input, not only when the page opens with style 1
        // stored.
        if (row.expected.style == 1) {
            EXPECT_FALSE(ThumbEnabled(dlg, IDC_APPEARANCE_RATIO_FREE));
            EXPECT_FALSE(ThumbChecked(dlg, IDC_APPEARANCE_HIGH_QUALITY));
            EXPECT_FALSE(ThumbEnabled(dlg, IDC_APPEARANCE_HIGH_QUALITY));
        }
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x2000u : 0u);
        const ThumbGroupState now = ReadThumbGroupState(options);
        // The ratio may come from a whole slider number, such as 124 for 1.24, so it is compared
        // with float tolerance.
        EXPECT_FLOAT_EQ(now.aspect, row.expected.aspect);
        EXPECT_EQ(now.style, row.expected.style);
        EXPECT_EQ(now.background, row.expected.background);
        EXPECT_EQ(now.highQuality, row.expected.highQuality);
        EXPECT_EQ(now.spacing, row.expected.spacing);
    }
}

TEST_F(OptionsThumbnailPagesTest, SpacingWritesBothValuesAndResetGivesTheDefaults)
{
    struct Row {
        const char* name;
        ThumbGroupState stored;
        int spacing; // 0 leaves the slider
        bool reset;
        ThumbGroupState expected;
    };
    // The first row moves the spacing from 1 to 4 and must leave the other values alone. The
    // second stores everything but high quality away from its default, so a value that the reset
    // forgets shows up.
    const Row rows[] = {
        {"spacing only", {0.75f, 0, 1, 0, 0, 1}, 4, false, {0.75f, 0, 1, 0, 0, 4}},
        {"reset", {1.25f, 1, 0, 1, 0, 6}, 0, true, {0.75f, 0, 1, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COptions options(kThumbPagesTestKey);
        PutThumbGroupState(options, row.stored);
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_THUMBNAIL_APPEARANCE);
        ASSERT_TRUE(dlg.Create(nullptr));
        // The spacing slider holds the stored number as it is, unlike the ratio slider with its
        // hundredths.
        EXPECT_EQ(ThumbSlider(dlg, IDC_APPEARANCE_SPACING_SLIDER)->value(), int(row.stored.spacing));
        if (row.spacing)
            ThumbSlider(dlg, IDC_APPEARANCE_SPACING_SLIDER)->setValue(row.spacing);
        if (row.reset) {
            dlg.GetCurrentPage()->ResetPage();
            // Puts the reset values into the controls, which are checked next, before OK writes
            // anything.
            dlg.GetCurrentPage()->UpdateData(FALSE);
            EXPECT_TRUE(ThumbChecked(dlg, IDC_APPEARANCE_RATIO_LANDSCAPE));
            EXPECT_TRUE(ThumbChecked(dlg, IDC_APPEARANCE_STYLE0));
            EXPECT_TRUE(ThumbEnabled(dlg, IDC_APPEARANCE_STYLE1));
            // Back at style 0, what style 1 locked out is free again.
            EXPECT_TRUE(ThumbEnabled(dlg, IDC_APPEARANCE_RATIO_FREE));
            EXPECT_TRUE(ThumbEnabled(dlg, IDC_APPEARANCE_HIGH_QUALITY));
            EXPECT_EQ(ThumbSlider(dlg, IDC_APPEARANCE_RATIO_SLIDER)->value(), 75);
            EXPECT_EQ(ThumbText(dlg, IDC_APPEARANCE_RATIO_TEXT).toStdString(), "4:3");
        }
        dlg.accept();
        // Both rows change something, so neither may end as IDCANCEL.
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.GetUpdateFlags(), 0x2000u);
        const ThumbGroupState now = ReadThumbGroupState(options);
        EXPECT_FLOAT_EQ(now.aspect, row.expected.aspect);
        EXPECT_EQ(now.style, row.expected.style);
        EXPECT_EQ(now.background, row.expected.background);
        EXPECT_EQ(now.shadow, row.expected.shadow);
        EXPECT_EQ(now.highQuality, row.expected.highQuality);
        EXPECT_EQ(now.spacing, row.expected.spacing);
    }
}

// Samples single pixels of the painted preview on both sides of the box's edge, once for each
// orientation.
TEST_F(OptionsThumbnailPagesTest, APortraitRatioDrawsATallBoxInThePreview)
{
    struct Row {
        float ratio;
        bool portrait;
    };
    for (const Row row : {Row{1.25f, true}, Row{0.75f, false}}) {
        SCOPED_TRACE(row.ratio);
        COptions options(kThumbPagesTestKey);
        PutThumbGroupState(options, {row.ratio});
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_THUMBNAIL_APPEARANCE);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.resize(640, 480);
        // Shown so that the layout gives the preview its size; the picture and the expected box
        // both depend on it.
        dlg.show();
        QWidget* preview = dlg.GetCurrentPage()->GetDlgItem(IDC_APPEARANCE_PREVIEW);
        ASSERT_NE(preview, nullptr);
        // The points below mix picture and widget coordinates, which agree at a device pixel ratio
        // of 1.
        const QImage picture = preview->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        // Both colours come from the preview's own palette, so the test does not depend on a
        // certain theme, only on the two being different.
        const QColor face = preview->palette().color(QPalette::Button);
        const QColor inside = preview->palette().color(QPalette::Base);
        // The margin of 4 on each side must match the area the preview paints in, or the sample
        // points would miss the box.
        const QRect box = COptionsThumbnailAppearance::PreviewBox(preview->rect().adjusted(4, 4, -4, -4), row.ratio);
        EXPECT_EQ(box.height() > box.width(), row.portrait);
        EXPECT_EQ(picture.pixelColor(picture.rect().center()), inside);
        // Beside a portrait box the background shows; above a landscape box it does.
        const QPoint beside(box.left() - 8, picture.height() / 2);
        const QPoint above(picture.width() / 2, box.top() - 8);
        EXPECT_EQ(picture.pixelColor(row.portrait ? beside : above), face);
        // This point lies 3 pixels inside the same edge that the point before lies 8 pixels
        // outside of, so the painted edge must fall within those 11 pixels.
        EXPECT_EQ(picture.pixelColor(row.portrait ? QPoint(picture.width() / 2, box.top() + 3)
                                                  : QPoint(box.left() + 3, picture.height() / 2)),
                  inside);
        dlg.hide();
    }
}

} // namespace
