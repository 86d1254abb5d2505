// The text overlay and watermark pages: loading switches nothing on, an edit does; the size
// unit and location conversions; the recently used watermark pictures and their registry value.

#include "batch/wizard/BatchOverlayPages.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/runners/TextLayer.h"
#include "core/ProgramKey.h"
#include "imageio/EncodeParams.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/registry/Registry.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/WindowShot.h"
#include "ui/sliders/AngleControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPixmap>
#include "ui/edits/CFontComboBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace bw = batchwizard;

// Drives the text overlay and watermark pages through their widgets and compares the controls with
// the settings behind them. Two tests open the wizard sheet, where an edit reaches the live
// profile at once. Most others build a page by itself and go through the same round: set the input
// size where units or placement matter, load settings, act on the controls, store, compare. The
// remaining ones call the conversion and recent-list functions directly. The input size goes in
// before the load, since offsets, relative sizes and centring are worked out from it.
class OverlayPagesTest : public batchtest::BatchWizardTest {
protected:
    int RowOf(int operation) const
    {
        // Row 0 is left out and the search ends before the result row. An operation without a row
        // gives -1, which a caller can tell apart because a found row is 1 or more.
        for (int row = 1; row < CBatchProcessMainPage::kResultRow; ++row)
            if (CBatchProcessMainPage::RowValue(row) == operation)
                return row;
        return -1;
    }
};

TEST_F(OverlayPagesTest, SizeUnitsAndLocationOffsetsConvert)
{
    // Both size results fit a scale of 1024 relative units to the diagonal: 100 * 3606 / 1024 is
    // 352.1, shown as 352, and 256 * 1024 / 3606 is 72.7, rounded to 73. A round trip through
    // whole pixels can therefore lose a unit.
    const SIZE picture{3000, 2000};
    // The diagonal is 3606: relative 100 is 352 pixels, 256 pixels relative 73.
    EXPECT_EQ(bw::RelativeToPixels(100, picture), 352);
    EXPECT_EQ(bw::PixelsToRelative(256, picture), 73);
    EXPECT_EQ(bw::RelativeToPixels(0, picture), 1) << "never below 1";
    struct Case {
        int value, from, to, expected;
    };
    // The types are 2 pixels from left, 3 pixels from right, 4 per cent from left, 5 per cent from
    // right and 1 automatic. The same edge runs through the rows: 750 of 3000 is 25 % from the
    // left, 75 % from the right and 2250 pixels from the right. An automatic side has no position
    // to convert, so its 40 passes through unchanged.
    const Case horizontal[] = {{750, 2, 4, 25}, {750, 2, 5, 75},   {750, 2, 3, 2250}, {25, 4, 2, 750},
                               {25, 4, 5, 75},  {2250, 3, 2, 750}, {40, 1, 4, 40}};
    for (const Case& c : horizontal)
        EXPECT_EQ(bw::ConvertHorizontalOffset(c.value, c.from, c.to, 3000), c.expected) << c.from << " " << c.to;
    // Vertical types run 6 to 9 in the same order as the horizontal ones: pixels from top, pixels
    // from bottom, per cent from top, per cent from bottom. 500 of 2000 is 25 %, and 25 % from the
    // bottom is 500 pixels again.
    EXPECT_EQ(bw::ConvertVerticalOffset(500, 6, 8, 2000), 25);
    EXPECT_EQ(bw::ConvertVerticalOffset(25, 9, 7, 2000), 500);
}

TEST_F(OverlayPagesTest, TheTextPageSwitchesItsOperationOnOnlyWhenEdited)
{
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    const int row = RowOf(BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    page.SelectRow(row);
    auto* text = dynamic_cast<CDialogBatchProcessTextOverlay*>(page.CurrentSettingsPage());
    ASSERT_NE(text, nullptr);
    // This is a reference into the sheet's profile and not a copy, so the checks below see each
    // edit without a call to StoreSettings.
    const CBatchTextOverlay& settings = sheet.Context().Profile().TextOverlay;
    EXPECT_EQ(settings.Activated, 0) << "showing the page switches nothing on";
    EXPECT_FALSE(page.IsRowChecked(row));

    text->TextEdit()->setPlainText(QStringLiteral("Holiday <date>"));
    EXPECT_EQ(settings.Activated, 1);
    EXPECT_TRUE(page.IsRowChecked(row));
    EXPECT_EQ(settings.Text.value, CString(u"Holiday <date>"));
    // InsertSign puts the sign at the text cursor. Moving the cursor to the start first fixes the
    // expected place, ahead of the "H".
    text->TextEdit()->moveCursor(QTextCursor::Start);
    text->InsertSign(u'\u00A9');
    EXPECT_EQ(settings.Text.value, CString(u"\u00A9Holiday <date>"));

    // The item is looked up by its data and not by its position, because the stored alignment is
    // the item's data value, here 10.
    text->AlignmentBox()->setCurrentIndex(text->AlignmentBox()->findData(10));
    EXPECT_EQ(settings.Text.Font.alignment, 10);
    text->FillBox()->setChecked(true);
    EXPECT_EQ(settings.Text.fillEnabled, 1);
    // The letters' shadow is on by default, so unchecking it is a real change that has to arrive
    // in the settings.
    text->TextEffects()->ShadowBox()->setChecked(false);
    EXPECT_EQ(settings.TextEffects.Shadow.enabled, 0);
    text->BoxEffects()->BlendBox()->setCurrentIndex(2); // multiply
    EXPECT_EQ(settings.BoxEffects.BlendMode, CBatchTextOverlayEffect::kNormal + 2);
    text->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(settings.tab, CBatchTextOverlay::TAB_TEXT_EFFECT);
}

TEST_F(OverlayPagesTest, TheFaceIsChosenInTheProgramsFontBoxWithTheSystemsLook)
{
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    page.SelectRow(RowOf(BatchProfile::TEXT_OVERLAY));
    auto* text = dynamic_cast<CDialogBatchProcessTextOverlay*>(page.CurrentSettingsPage());
    ASSERT_NE(text, nullptr);
    CFontComboBox* faces = nullptr;
    // The font box is found by its C++ type among the combo boxes of the page. With several
    // matches the last would be used.
    for (QComboBox* box : text->findChildren<QComboBox*>())
        if (auto* fonts = dynamic_cast<CFontComboBox*>(box))
            faces = fonts;
    ASSERT_NE(faces, nullptr) << "the program's font list";
    ASSERT_GT(faces->count(), 0);
    EXPECT_FALSE(faces->IsFlat()) << "it keeps the system's look";
    // Picks an entry other than the current one, because Qt reports no index change when the same
    // index is set again. With 5 faces and index 0 current this gives 4; from another index it
    // gives 0.
    const int other = faces->currentIndex() == 0 ? faces->count() - 1 : 0;
    faces->setCurrentIndex(other);
    const CBatchTextOverlay& settings = sheet.Context().Profile().TextOverlay;
    EXPECT_EQ(QString::fromStdU16String(settings.Text.Font.facename.Str()), faces->itemText(other));
}

TEST_F(OverlayPagesTest, TheSizeUnitConvertsAndTheBoxClampsIt)
{
    CDialogBatchProcessTextOverlay page;
    CBatchTextOverlay settings;
    settings.Text.Font.sizeType = CBatchFont::RELATIVE_SIZE;
    settings.Text.Font.size = 100;
    page.SetOperationInputSize(SIZE{3000, 2000});
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.SizeBox()->value(), 100);
    page.ChooseSizeUnit(CBatchFont::PIXELS);
    // The round trip is not lossless. Relative 100 becomes 352 pixels, the box holds 256, and the
    // way back starts from those 256 and not from the original 100, so it ends at 73.
    EXPECT_EQ(page.SizeBox()->value(), 256) << "352 pixels, clamped by the box";
    page.ChooseSizeUnit(CBatchFont::RELATIVE_SIZE);
    EXPECT_EQ(page.SizeBox()->value(), 73);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Text.Font.size, 73);
    EXPECT_EQ(settings.Text.Font.sizeType, CBatchFont::RELATIVE_SIZE);
}

TEST_F(OverlayPagesTest, ALocationTypeChangeKeepsTheEdgeAndResetKeepsTheEffects)
{
    CDialogBatchProcessTextOverlay page;
    CBatchTextOverlay settings;
    settings.Text.leftOffset = 2; // pixels from left
    settings.Text.leftValue = 750;
    settings.TextEffects.Effects.enabled = 1;
    settings.TextEffects.Effects.option = CBatchOverlayEffects::PIXELATE;
    settings.TextEffects.Effects.Pixelate.Value(u"width") = 17;
    page.SetOperationInputSize(SIZE{3000, 2000});
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.TextEffects()->EffectValue(0)->value(), 17);
    // Side 0 is the left edge. It stands at 750 of 3000, which type 4 writes as 25 per cent from
    // the left and type 5 as 75 per cent from the right: the number changes while the edge stays.
    page.ChooseLocationType(0, 4);
    EXPECT_EQ(page.OffsetBox(0)->value(), 25);
    page.ChooseLocationType(0, 5);
    EXPECT_EQ(page.OffsetBox(0)->value(), 75);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Text.leftOffset, 5);
    EXPECT_EQ(settings.Text.leftValue, 75);

    // Gives Reset a text to undo. Reset puts back the text and its location but leaves the effects
    // tabs alone, so the pixelate width of 17 has to survive it.
    page.TextEdit()->setPlainText(QStringLiteral("changed"));
    page.Reset();
    page.StoreSettings(&settings);
    CBatchTextOverlayText defaults;
    EXPECT_EQ(settings.Text.value, defaults.value);
    EXPECT_EQ(settings.Text.leftOffset, defaults.leftOffset);
    EXPECT_EQ(settings.TextEffects.Effects.option, CBatchOverlayEffects::PIXELATE) << "the effects stay";
    EXPECT_EQ(settings.TextEffects.Effects.Pixelate.Value(u"width"), 17);
}

TEST_F(OverlayPagesTest, ALocationTypeChangeKeepsTheBoxWhereTheTextPutIt)
{
    // Every side automatic: the measured box stands in the middle. A side given a type keeps
    // the edge the box has, in the new unit.
    const SIZE picture{3000, 2000};
    CBatchTextOverlay settings;
    settings.Text.value = CString(u"Holiday");
    // Type 1 on the four sides leaves the box to the measured text. There is no stored offset to
    // convert, so the page has to take the edge from the box that the text really gets.
    settings.Text.leftOffset = settings.Text.rightOffset = settings.Text.topOffset = settings.Text.bottomOffset = 1;
    // Builds the text layer description from the settings and returns the box it arrives at.
    // Calling it before and after the change compares real positions and not just the numbers in
    // the edits.
    auto boxOf = [picture](const CBatchTextOverlay& overlay) {
        TextLayerDesc desc;
        InitTextLayerDesc(desc);
        FillTextLayerDesc(overlay, desc, picture, picture, {}, nullptr);
        return desc.box;
    };
    struct Case {
        int side, type;
    };
    // One case for each side, in the order left, right, top, bottom. The first three go to pixels
    // and the last to per cent, so both the exact and the rounded conversion are covered.
    const Case cases[] = {{0, 2}, {1, 3}, {2, 6}, {3, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        CDialogBatchProcessTextOverlay page;
        page.SetOperationInputSize(picture);
        page.LoadSettings(&settings, true);
        // The page's own state is stored into a fresh overlay before measuring, because the size
        // of an automatic box depends on the face, and the page may show another one than the
        // settings name.
        CBatchTextOverlay shown;
        page.StoreSettings(&shown);
        const RECT box = boxOf(shown); // in the face the page shows
        ASSERT_GT(box.left, 0);
        ASSERT_GT(box.top, 0);
        // The distances that the four types stand for: right and bottom are counted from the far
        // border, and the bottom is rounded to whole per cents. A bottom edge at 1130 leaves 870
        // pixels, which is 43.5 and becomes 44 per cent.
        const int expected[4] = {static_cast<int>(box.left), static_cast<int>(3000 - box.right),
                                 static_cast<int>(box.top),
                                 static_cast<int>((2000 - box.bottom) * 100.0 / 2000 + 0.5)};
        // The page is not shown here, so isVisible would be false for its children in either
        // state. isVisibleTo tells whether the box would appear once the page does.
        EXPECT_FALSE(page.OffsetBox(c.side)->isVisibleTo(&page)) << "an automatic side has no offset";
        page.LocationBox(c.side)->setCurrentIndex(page.LocationBox(c.side)->findData(c.type));
        EXPECT_TRUE(page.OffsetBox(c.side)->isVisibleTo(&page));
        EXPECT_EQ(page.OffsetBox(c.side)->value(), expected[c.side]);
        CBatchTextOverlay changed;
        page.StoreSettings(&changed);
        const RECT after = boxOf(changed);
        // How far each edge went, of which just the changed side is checked. A bottom edge at 1130
        // is stored as 44 per cent, or 880 pixels up, and so lands at 1120: 10 pixels away, the
        // most that is allowed.
        const LONG moved[4] = {after.left - box.left, after.right - box.right, after.top - box.top,
                               after.bottom - box.bottom};
        // A per cent of the height is 20 pixels: half of one is the most it can move.
        EXPECT_LE(std::abs(moved[c.side]), c.type == 9 ? 10 : 0) << "the box stays where it was";
    }
}

TEST_F(OverlayPagesTest, TheFirstFaceFollowsTheUsersLanguage)
{
    struct Case {
        QStringList faces;
        const char16_t* language;
        QString shown;
        int characterSet;
    };
    const QString start = QStringLiteral("Beta");
    // The Chinese and Japanese cases look for a face of their own, fall back to the first in the
    // list and set the character set to 1. The 0409 cases leave the character set at 136 and,
    // without an Arial, the face too. "Arial Narrow" is taken although plain "Arial" follows, so
    // the name need not match in full.
    const Case cases[] = {
        {{"Alpha", "Beta", "PMingLiU", "SimSun"}, u"0404", "PMingLiU", 1},
        {{"Alpha", "Beta", "PMingLiU", "SimSun"}, u"1404", "PMingLiU", 1},
        {{"Alpha", "Beta", "SimSun"}, u"0804", "SimSun", 1},
        {{"Alpha", "Beta"}, u"0804", "Alpha", 1}, // missing: the first face
        {{"Alpha", "Beta", "ms ui gothic"}, u"0411", "ms ui gothic", 1},
        {{"Alpha", "Beta", "Arial Narrow", "Arial"}, u"0409", "Arial Narrow", 136},
        {{"Alpha", "Beta"}, u"0409", "Beta", 136}, // no Arial: the face stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.language).toStdString() + " " + c.shown.toStdString());
        CDialogBatchProcessTextOverlay page;
        CBatchTextOverlay settings;
        // A value other than 1, so that it shows whether SelectLocaleFont replaced the character
        // set or left it as loaded.
        settings.Text.Font.characterSet = 136;
        page.LoadSettings(&settings, true);
        CFontComboBox* faces = page.FaceBox();
        // The list is replaced by the faces of the case, so the result does not depend on the
        // fonts installed on the machine.
        faces->clear();
        faces->addItems(c.faces);
        // Starts on the second entry. That way "the face stays" (Beta) and "falls back to the
        // first face" (Alpha) give different results.
        faces->setCurrentIndex(faces->findText(start));
        page.SelectLocaleFont(CString(c.language));
        EXPECT_EQ(faces->currentText(), c.shown);
        page.StoreSettings(&settings);
        EXPECT_EQ(settings.Text.Font.characterSet, c.characterSet);
    }
}

TEST_F(OverlayPagesTest, TheOverlayTextTakesLinesAndPickedFields)
{
    CDialogBatchProcessTextOverlay page;
    CBatchTextOverlay settings;
    settings.Text.value = CString(u"Line one\nLine two");
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.TextEdit()->toPlainText(), QStringLiteral("Line one\nLine two")) << "the break is kept";

    // Enter breaks the line where the cursor stands.
    page.TextEdit()->setPlainText(QStringLiteral("ab"));
    // textCursor returns a copy. Moving it changes nothing in the edit until setTextCursor hands
    // it back, here with the position between "a" and "b".
    QTextCursor cursor = page.TextEdit()->textCursor();
    cursor.setPosition(1);
    page.TextEdit()->setTextCursor(cursor);
    QTest::keyClick(page.TextEdit(), Qt::Key_Return);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Text.value, CString(u"a\nb"));

    // The picked fields replace the selection; a cancelled picker changes nothing, an empty
    // choice removes the selection.
    struct Case {
        std::optional<std::u16string> picked;
        const char16_t* expected;
    };
    // The optional tells two outcomes apart that would look alike as a plain string: no value
    // means the picker was cancelled, an empty string is a choice. The last case leaves both
    // spaces that stood around "XX".
    const Case cases[] = {{u"<File:Name><EXIF:Date Taken>", u"Shot <File:Name><EXIF:Date Taken> here"},
                          {std::nullopt, u"Shot XX here"},
                          {u"", u"Shot  here"}};
    for (const Case& c : cases) {
        // The previous case may have replaced the "XX", so the text is set anew. Characters 5 and
        // 6 are the "XX": the cursor goes to 5 and then on to 7 with the anchor left behind, which
        // selects them.
        page.TextEdit()->setPlainText(QStringLiteral("Shot XX here"));
        cursor = page.TextEdit()->textCursor();
        cursor.setPosition(5);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        page.TextEdit()->setTextCursor(cursor);
        // The page asks this hook for the fields, so the test supplies the answer without a dialog
        // that would wait for a user.
        page.pickFields = [&c](QWidget*) { return c.picked; };
        page.InsertMetadataFields();
        page.StoreSettings(&settings);
        EXPECT_EQ(settings.Text.value, CString(c.expected));
    }
}

TEST_F(OverlayPagesTest, TextOffsetsStayBetweenTheBorderAndTheOppositeEdge)
{
    // On 3000 x 2000: the left edge 25 % in (750), the right edge 600 pixels from the right
    // (2400), the top automatic, the bottom 10 % up (1800).
    CDialogBatchProcessTextOverlay page;
    page.SetOperationInputSize(SIZE{3000, 2000});
    CBatchTextOverlay settings;
    settings.Text.leftOffset = 4;
    settings.Text.leftValue = 25;
    settings.Text.rightOffset = 3;
    settings.Text.rightValue = 600;
    settings.Text.topOffset = 1;
    settings.Text.bottomOffset = 9;
    settings.Text.bottomValue = 10;
    page.LoadSettings(&settings, true);
    struct Case {
        int side;
        std::pair<int, int> range;
        int typed, kept;
    };
    // A side's limit is the opposite edge, written in the side's own unit. The right edge at 2400
    // is 80 per cent of 3000, and the left edge at 750 leaves 3000 - 750 = 2250 pixels from the
    // right. An automatic side across sets no limit, so the bottom may go up to 100 per cent.
    const Case cases[] = {
        {0, {0, 80}, 99, 80},       // per cent from left: 0 up to the right edge's 80 %
        {1, {0, 2250}, 32000, 2250}, // pixels from right: the right border up to the left edge
        {1, {0, 2250}, -40, 0},
        {2, {0, 0}, 0, 0},          // automatic: no range
        {3, {0, 100}, 50, 50},      // per cent from bottom: up to the automatic top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(page.OffsetRange(c.side), c.range);
        // An automatic side has no offset in use, so its empty range is checked but there is
        // nothing to type or clamp.
        if (c.side == 2)
            continue;
        // setValue stands for the typing and may leave a value beyond the opposite edge.
        // ClampOffsetEdits then brings it into the range: 99 becomes 80, and -40 pixels end at 0.
        page.OffsetBox(c.side)->setValue(c.typed);
        page.ClampOffsetEdits(c.side);
        EXPECT_EQ(page.OffsetBox(c.side)->value(), c.kept);
        EXPECT_EQ(page.OffsetBox(0)->value(), c.side == 0 ? c.kept : 25) << "the other sides stay";
        // Back to the loaded value for the next case.
        page.LoadSettings(&settings, true);
    }
    // Leaving the edit clamps it.
    page.OffsetBox(0)->setValue(95);
    // setValue does not emit editingFinished, which Qt sends on Enter or loss of focus. The signal
    // is raised by hand to reach the clamping that leaving the edit causes.
    Q_EMIT page.OffsetBox(0)->editingFinished();
    EXPECT_EQ(page.OffsetBox(0)->value(), 80);
    // Moving one edge moves the range of the side across from it.
    page.OffsetBox(0)->setValue(50); // 1500
    // The range follows the value now in the other box and not the loaded one: with the left edge
    // at 50 per cent, or 1500, the right side may go 3000 - 1500 = 1500 pixels in.
    EXPECT_EQ(page.OffsetRange(1), std::make_pair(0, 1500));
}

TEST_F(OverlayPagesTest, TouchingAnEffectsValueSwitchesThatPartOn)
{
    using Tab = CDialogBatchProcessTextOverlayEffect;
    // One way of changing a control, paired with the check box that has to come on as a result.
    // The boxes are fetched through functions because a new tab is built for each case.
    struct Case {
        const char* what;
        std::function<void(Tab&)> touch;
        std::function<QCheckBox*(Tab&)> switched;
    };
    // Values, the choice of effect, the flag and the dial are separate ways in, and each has to
    // switch its part on by itself. The three effect cases share one check box.
    const Case cases[] = {
        {"shadow distance", [](Tab& t) { t.ShadowDistance()->setValue(30); }, [](Tab& t) { return t.ShadowBox(); }},
        {"bevel angle", [](Tab& t) { t.BevelAngle()->setValue(90); }, [](Tab& t) { return t.BevelBox(); }},
        {"effect value", [](Tab& t) { t.EffectValue(0)->setValue(9); }, [](Tab& t) { return t.ArtisticBox(); }},
        {"effect chosen", [](Tab& t) { t.EffectKindBox()->setCurrentIndex(4); },
         [](Tab& t) { return t.ArtisticBox(); }},
        {"effect flag", [](Tab& t) { t.EffectFlag()->setChecked(true); }, [](Tab& t) { return t.ArtisticBox(); }},
        {"shadow dial",
         [](Tab& t) {
             // Turned to the north: 90 degrees.
             t.ShadowDial()->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(18, 2));
             // The angle edit is read only after the dial has been rendered, following the press
             // on it. The point (18, 2) lies straight above the centre, which the dial counts as
             // 90 degrees.
             t.ShadowDial()->Render();
             EXPECT_EQ(t.ShadowAngle()->value(), 90);
         },
         [](Tab& t) { return t.ShadowBox(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int reports = 0;
        // The callback is how the tab tells its owner about an edit. It just counts here, so the
        // tab can be tested without a page around it.
        Tab tab([&reports] { ++reports; }, false);
        CBatchTextOverlayBoxEffect settings;
        settings.Effects.option = CBatchOverlayEffects::PIXELATE; // it has a flag
        tab.Load(settings);
        // The part has to be off beforehand, or the check after the touch would pass without the
        // touch having done anything.
        ASSERT_FALSE(c.switched(tab)->isChecked());
        c.touch(tab);
        EXPECT_TRUE(c.switched(tab)->isChecked());
        // At least one report and no exact number: a touch changes a value and also the check box,
        // and how many reports that makes is left open.
        EXPECT_GE(reports, 1);
        CBatchTextOverlayBoxEffect stored;
        tab.Store(stored);
        // Adding up the three switches catches a touch that turns on a second part as well, which
        // the check box of the case alone would not show.
        const int on[3] = {stored.Shadow.enabled, stored.Bevel.enabled, stored.Effects.enabled};
        EXPECT_EQ(on[0] + on[1] + on[2], 1) << "only the part touched";
    }
}

TEST_F(OverlayPagesTest, TheEffectTabsKeepEachEffectsValuesAndStoreOnlyTheChosenOne)
{
    CDialogBatchProcessTextOverlayEffect tab([] {}, true);
    CBatchTextOverlayTextEffect settings;
    settings.Effects.option = CBatchOverlayEffects::PIXELATE;
    settings.Effects.Pixelate.Value(u"width") = 17;
    // Set for an effect that is not the chosen one. The 300 has to be kept by the tab from the
    // load until Tiles is selected below.
    settings.Effects.Tiles.Value(u"size") = 300;
    tab.Load(settings);
    EXPECT_EQ(tab.EffectValue(0)->value(), 17);
    EXPECT_EQ(tab.EffectValue(0)->maximum(), 30);
    EXPECT_FALSE(tab.EffectFlag()->isHidden()) << "pixelate has its square box";
    EXPECT_TRUE(tab.EffectAngle()->isHidden());

    tab.EffectKindBox()->setCurrentIndex(tab.EffectKindBox()->findData(CBatchOverlayEffects::TILES));
    EXPECT_EQ(tab.EffectValue(0)->value(), 300);
    EXPECT_EQ(tab.EffectValue(1)->maximum(), 500) << "the scatter's range";
    EXPECT_TRUE(tab.EffectFlag()->isHidden());
    tab.EffectValue(0)->setValue(250);
    CBatchTextOverlayTextEffect target;
    // A mark in the target. The tab holds 17 for the pixelate width, so a Store that wrote effects
    // other than the chosen one would turn this 5 into 17.
    target.Effects.Pixelate.Value(u"width") = 5;
    tab.Store(target);
    EXPECT_EQ(target.Effects.option, CBatchOverlayEffects::TILES);
    EXPECT_EQ(target.Effects.Tiles.Value(u"size"), 250);
    EXPECT_EQ(target.Effects.Pixelate.Value(u"width"), 5) << "the other effects keep their values";

    // An option the list lacks keeps the effect shown and its controls.
    CBatchTextOverlayTextEffect unknown;
    // No list entry carries 0. Besides the chosen effect the values are left alone too: the size
    // of 999 that comes with it is not taken over, and the edit still says 250.
    unknown.Effects.option = 0;
    unknown.Effects.Tiles.Value(u"size") = 999;
    tab.Load(unknown);
    EXPECT_EQ(tab.EffectKindBox()->currentData().toInt(), CBatchOverlayEffects::TILES);
    EXPECT_EQ(tab.EffectValue(0)->value(), 250);

    // The dials turned east, a full turn: the bevel takes none, the shadow keeps 360.
    for (AngleControl* dial : {tab.BevelDial(), tab.ShadowDial()}) {
        dial->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(38, 18));
        dial->Render();
        dial->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(38, 18));
    }
    EXPECT_EQ(tab.ShadowAngle()->value(), 360);
    tab.Store(target);
    EXPECT_EQ(target.Bevel.angle, 0);
    EXPECT_EQ(target.Shadow.angle, 360);
}

TEST_F(OverlayPagesTest, EachEffectsTabResetsToItsOwnDefaults)
{
    CDialogBatchProcessTextOverlay page;
    CBatchTextOverlay settings;
    settings.Text.value = CString(u"Kept");
    settings.TextEffects.Shadow.enabled = 0;
    settings.TextEffects.Bevel.enabled = 1;
    settings.BoxEffects.Shadow.enabled = 1;
    settings.BoxEffects.Effects.Swirl.Value(u"strength") = -80;
    page.LoadSettings(&settings, true);
    // Looks for the reset button by its caption below the given tab only, since each effects tab
    // has one with the same text. The cast on the last return is needed because a lambda with
    // several returns must deduce the same type from each of them.
    auto resetOf = [](QWidget* tab) {
        for (QPushButton* button : tab->findChildren<QPushButton*>())
            if (button->text() == bw::Text(IDS_BW_PAGE_RESET))
                return button;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_NE(resetOf(page.TextEffects()), nullptr);
    resetOf(page.TextEffects())->click();
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.TextEffects.Shadow.enabled, 1) << "the letters' defaults cast a shadow";
    EXPECT_EQ(settings.TextEffects.Bevel.enabled, 0);
    EXPECT_EQ(settings.BoxEffects.Shadow.enabled, 1) << "the other tab keeps its values";
    EXPECT_EQ(settings.Text.value, CString(u"Kept"));

    // The swirl strength has to be back at its default as well, but Store writes just the chosen
    // effect. Swirl is therefore selected before storing, or the -80 would remain in the settings
    // even though the tab has dropped it.
    resetOf(page.BoxEffects())->click();
    page.BoxEffects()->EffectKindBox()->setCurrentIndex(
        page.BoxEffects()->EffectKindBox()->findData(CBatchOverlayEffects::SWIRL));
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.BoxEffects.Shadow.enabled, 0) << "the box's defaults have none";
    EXPECT_EQ(settings.BoxEffects.Effects.Swirl.Value(u"strength"), CBatchOverlayEffectsSwirl().Value(u"strength"));
    EXPECT_EQ(settings.TextEffects.Shadow.enabled, 1);
    page.Tabs()->setCurrentWidget(page.BoxEffects());
    orquil::test::ShotWindow(page, "text-overlay-box-effects", "ORQUIL_BATCH_SHOTS");
}

TEST_F(OverlayPagesTest, TheRecentWatermarksValueIsByteExact)
{
    const std::vector<std::u16string> paths{u"[Orquil]", u"/pics/logo.png"};
    const std::vector<std::uint8_t> bytes = bw::EncodeRecentWatermarks(paths);
    // Each string takes two bytes a character and a two-byte zero, and another two-byte zero
    // closes the list: 2 + 18 + 30 = 50 bytes.
    EXPECT_EQ(bytes.size(), 2u + (2 * 8 + 2) + (2 * 14 + 2));
    // The low byte of a character comes first, so the bracket is followed by a zero byte. The last
    // two bytes are the closing zero of the list.
    EXPECT_EQ(bytes[0], '[');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bw::DecodeRecentWatermarks(bytes.data(), bytes.size()), paths);

    // Damaged values: cut short, odd in size, or nothing at all.
    EXPECT_EQ(bw::DecodeRecentWatermarks(bytes.data(), bytes.size() - 5), std::vector<std::u16string>{u"[Orquil]"});
    // 7 bytes end inside the first string, so no string is complete and the list is empty.
    EXPECT_EQ(bw::DecodeRecentWatermarks(bytes.data(), 7), std::vector<std::u16string>{});
    EXPECT_TRUE(bw::DecodeRecentWatermarks(nullptr, 10).empty());

    bw::WriteRecentWatermarks(paths);
    EXPECT_EQ(bw::ReadRecentWatermarks(), paths);
    HKEY key = nullptr;
    // The value is looked at through the registry itself and not through ReadRecentWatermarks,
    // which would hide a wrong type as long as reader and writer agree.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Without a data buffer the query returns just the type and the size in bytes, which is what
    // is compared here.
    EXPECT_EQ(RegQueryValueExW(key, u"Watermarks", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, bytes.size());
    RegCloseKey(key);
}

TEST_F(OverlayPagesTest, AFullRecentListKeepsTheBuiltInWatermarkFirst)
{
    std::vector<std::u16string> paths{u"[Orquil]"};
    // Adds p1 to p9 behind the built-in entry, which makes 10 entries, the number at which the
    // next addition drops one.
    for (int i = 1; i < 10; ++i)
        paths.push_back(u"/pics/p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".png");
    // The entry at index 1, p1, goes and the new path is put at the end, so the size stays 10 and
    // the returned index is 9. Index 0 is passed over because it holds the built-in watermark.
    EXPECT_EQ(bw::AddRecentWatermark(paths, u"/pics/new.png"), 9);
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths[0], u"[Orquil]");
    EXPECT_EQ(paths[1], u"/pics/p2.png") << "the second entry went";
    // A file name listed already, even from another folder, is selected and not added again;
    // the full list still drops its oldest entry.
    EXPECT_EQ(bw::AddRecentWatermark(paths, u"/other/P5.PNG"), 3);
    EXPECT_EQ(paths.size(), 9u);
    EXPECT_EQ(bw::WatermarkDisplayName(u"/pics/logo.png"), u"logo.png");
}

TEST_F(OverlayPagesTest, TheWatermarkPageTakesAPictureAndItsPlacement)
{
    const auto file = Folder() / "mark.png";
    ASSERT_TRUE(WriteImage(file, batchtest::kPng, 30, 20));
    CDialogBatchProcessWaterMarkMain page;
    CBatchImageOverlay settings;
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.CurrentPath(), std::u16string(CBatchImageOverlayImage::kBuiltInLogo));

    ASSERT_TRUE(page.ChoosePicture(file.u16string()));
    EXPECT_EQ(page.WidthBox()->value(), 30);
    // The PNG has no alpha channel, so there is nothing the alpha option could work on. The key
    // colour is the other way to transparency and stays available.
    EXPECT_FALSE(page.AlphaBox()->isEnabled()) << "a picture without transparency";
    page.TransparentBox()->click();
    EXPECT_TRUE(page.ColourValue(0)->isEnabled());
    // The colour edits hold a byte: 300 is cut to 255 in the box and stored that way.
    page.ColourValue(0)->setValue(300);
    EXPECT_EQ(page.ColourValue(0)->value(), 255);
    page.HorizontalBox()->setCurrentIndex(page.HorizontalBox()->findData(3));
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Image.GetPath(), CString(file.u16string()));
    // The settings receive the decoded picture along with its path, so both are checked after the
    // store.
    ASSERT_TRUE(settings.Image.GetImage().IsValid());
    EXPECT_EQ(settings.Image.ApplyTransparency, 1);
    EXPECT_EQ(settings.Image.ApplyAlphaChannel, 0);
    EXPECT_EQ(settings.Image.red, 255);
    EXPECT_EQ(settings.Misc.HorizontalOption, 3);
    EXPECT_EQ(settings.Misc.Width, 30);
    EXPECT_EQ(settings.Misc.Height, 20);

    // A file that does not decode leaves the list and the built-in watermark takes its place.
    const auto broken = Folder() / "broken.png";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the page tries to decode the file.
    std::ofstream(broken) << "not a picture";
    EXPECT_FALSE(page.ChoosePicture(broken.u16string()));
    EXPECT_EQ(page.CurrentPath(), std::u16string(CBatchImageOverlayImage::kBuiltInLogo));
    for (const std::u16string& path : page.RecentPaths())
        EXPECT_NE(path, broken.u16string());
}

TEST_F(OverlayPagesTest, BrowsedPicturesThatDecodeAreTakenAndOthersSkipped)
{
    const auto first = Folder() / "first.png";
    const auto second = Folder() / "second.png";
    const auto third = Folder() / "third.png";
    const auto broken = Folder() / "broken.png";
    ASSERT_TRUE(WriteImage(first, batchtest::kPng, 30, 20));
    ASSERT_TRUE(WriteImage(second, batchtest::kPng, 40, 20));
    ASSERT_TRUE(WriteImage(third, batchtest::kPng, 50, 20));
    std::ofstream(broken) << "not a picture";
    CDialogBatchProcessWaterMarkMain page;
    CBatchImageOverlay settings;
    page.LoadSettings(&settings, true);
    ASSERT_TRUE(page.ChoosePicture(first.u16string()));
    QPushButton* browse = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text() == bw::Text(IDS_BW_MARK_BROWSE))
            browse = button;
    ASSERT_NE(browse, nullptr);
    // Asks the page for its list on each call, so one lambda serves the checks before and after
    // the browsing.
    auto listed = [&page](const std::filesystem::path& file) {
        const auto& paths = page.RecentPaths();
        return std::find(paths.begin(), paths.end(), file.u16string()) != paths.end();
    };

    // A file that does not decode is passed over: the current picture stays.
    page.chooseFiles = [&] { return std::vector<std::u16string>{broken.u16string()}; };
    browse->click();
    EXPECT_EQ(page.CurrentPath(), first.u16string());
    EXPECT_EQ(page.WidthBox()->value(), 30);
    EXPECT_FALSE(listed(broken));

    // Several chosen: each usable one is listed, the last stays.
    page.chooseFiles = [&] {
        // The broken file stands between two good ones, so the loop must go on after a failure.
        // The widths differ (40 and 50), which shows that the last good file is the one in the
        // edits.
        return std::vector<std::u16string>{second.u16string(), broken.u16string(), third.u16string()};
    };
    browse->click();
    EXPECT_EQ(page.CurrentPath(), third.u16string());
    EXPECT_EQ(page.WidthBox()->value(), 50);
    EXPECT_TRUE(listed(second));
    EXPECT_TRUE(listed(third));
    EXPECT_FALSE(listed(broken));
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Image.GetPath(), CString(third.u16string()));
}

TEST_F(OverlayPagesTest, TheBuiltInWatermarkTakesAFifthOfThePictureAndItsAlpha)
{
    const auto file = Folder() / "mark.png";
    ASSERT_TRUE(WriteImage(file, batchtest::kPng, 300, 150));
    CDialogBatchProcessWaterMarkMain page;
    page.SetOperationInputSize(SIZE{3000, 2000});
    CBatchImageOverlay settings;
    page.LoadSettings(&settings, true);
    ASSERT_TRUE(page.ChoosePicture(file.u16string()));
    // Turns the key colour on and, since the two exclude each other, alpha off. Choosing the
    // built-in watermark then has to reverse both, and neither check below can pass by chance.
    page.TransparentBox()->click();
    ASSERT_FALSE(page.AlphaBox()->isChecked());

    ASSERT_TRUE(page.ChoosePicture(CBatchImageOverlayImage::kBuiltInLogo));
    EXPECT_EQ(page.WidthBox()->value(), 400) << "a fifth of 2000";
    EXPECT_EQ(page.HeightBox()->value(), 400);
    EXPECT_TRUE(page.AlphaBox()->isChecked());
    EXPECT_FALSE(page.TransparentBox()->isChecked());
    EXPECT_FALSE(page.ColourValue(0)->isEnabled());
    // Centred, 400 x 400 stands at (3000 - 400) / 2 = 1300 and (2000 - 400) / 2 = 800. The
    // tolerances are half a per cent of each side: 1300 is 43.3 per cent, and 43 per cent puts the
    // edge at 1290.
    const RECT box = page.Box();
    EXPECT_NEAR(box.left, 1300, 15) << "in the middle";
    EXPECT_NEAR(box.top, 800, 10);

    // A picture without alpha greys the box out but leaves it as it was, also in the settings.
    ASSERT_TRUE(page.ChoosePicture(file.u16string()));
    EXPECT_FALSE(page.AlphaBox()->isEnabled());
    EXPECT_TRUE(page.AlphaBox()->isChecked());
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Image.ApplyAlphaChannel, 1);
}

TEST_F(OverlayPagesTest, ThePlacementTabResetsAndSettingsJustResetStartFromBothResets)
{
    const SIZE picture{3000, 2000};
    // The placement tab's own reset: full opacity, normal blending, per cent anchors, centred.
    CDialogBatchProcessWaterMarkMain page;
    page.SetOperationInputSize(picture);
    CBatchImageOverlay settings;
    // Values that differ from what the reset gives, so each field checked below has to be changed
    // by it. The size of 200 x 100 is the part that has to survive.
    settings.Misc.Opacity = 40;
    settings.Misc.BlendingMode = 3;
    settings.Misc.HorizontalOption = 3;
    settings.Misc.HorizontalValue = 10;
    settings.Misc.VerticalOption = 6;
    settings.Misc.VerticalValue = 10;
    settings.Misc.Width = 200;
    settings.Misc.Height = 100;
    page.LoadSettings(&settings, true);
    QPushButton* reset = nullptr;
    // The search is limited to the placement tab, so that a button with the same caption elsewhere
    // on the page is not taken.
    for (QPushButton* button : page.Tabs()->widget(1)->findChildren<QPushButton*>())
        if (button->text() == bw::Text(IDS_BW_PAGE_RESET))
            reset = button;
    ASSERT_NE(reset, nullptr) << "the placement tab has its reset";
    reset->click();
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Misc.Opacity, 100);
    EXPECT_EQ(settings.Misc.BlendingMode, 0);
    EXPECT_EQ(settings.Misc.HorizontalOption, 4);
    EXPECT_EQ(settings.Misc.VerticalOption, 9);
    RECT box = page.Box();
    EXPECT_NEAR(box.left, 1400, 15);
    // The middle is 950 of 2000, or 47.5 per cent. Whole per cents miss it by 10 pixels whichever
    // way it is rounded, so the tolerance cannot be smaller.
    EXPECT_NEAR(box.top, 950, 10);
    EXPECT_EQ(box.right - box.left, 200) << "the size stays";

    // Settings reset to their defaults (as resetting every operation does) are shown as both
    // resets leave them, and take that at once without switching the watermark on.
    CBatchImageOverlay defaults;
    defaults.SetDefaults();
    // FirstUse marks settings that come fresh from SetDefaults. The load below clears it, so the
    // resets are applied once and later loads show the settings as they are.
    ASSERT_EQ(defaults.FirstUse, 1);
    CDialogBatchProcessWaterMarkMain fresh;
    fresh.SetOperationInputSize(picture);
    // LoadSettings writes to the settings here: the checks that follow read the results without a
    // StoreSettings in between. Activated has to stay 0, because showing the page is not an edit.
    fresh.LoadSettings(&defaults, true);
    EXPECT_EQ(defaults.FirstUse, 0);
    EXPECT_EQ(defaults.Activated, 0);
    EXPECT_EQ(defaults.Misc.Width, 400) << "the built-in watermark at a fifth of the picture";
    EXPECT_EQ(defaults.Misc.HorizontalOption, 4);
    EXPECT_EQ(defaults.Image.ApplyAlphaChannel, 1);
    box = fresh.Box();
    EXPECT_NEAR(box.left, 1300, 15);
    EXPECT_NEAR(box.top, 800, 10);
}

TEST_F(OverlayPagesTest, AWatermarkAnchorChangeKeepsTheBoxWhereItStands)
{
    // A 200 x 100 watermark on a 3000 x 2000 picture. Pixel anchors say the edge exactly; a per
    // cent can be half a per cent of the side away.
    const SIZE picture{3000, 2000};
    struct Case {
        bool horizontal;
        int from, value, to;
    };
    // Each row gives the anchor before, its value and the anchor after. From 2 with 317 to 5: the
    // right edge stands at 517, which leaves 2483 pixels or 82.8 per cent. Stored as 83 per cent
    // that is 2490, so the box moves 7 pixels. The rows that start with 1 leave from the centred
    // position.
    const Case cases[] = {
        {true, 4, 10, 3},   {true, 4, 10, 5},    {true, 4, 10, 2},   {true, 2, 317, 3}, {true, 2, 317, 5},
        {true, 3, 120, 2},  {true, 3, 120, 4},   {true, 5, 7, 2},    {true, 5, 7, 3},   {true, 1, 0, 2},
        {true, 1, 0, 3},    {true, 1, 0, 5},     {false, 9, 10, 6},  {false, 9, 10, 7}, {false, 8, 25, 9},
        {false, 6, 40, 7},  {false, 7, 40, 8},   {false, 1, 0, 7},   {false, 1, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "horizontal " : "vertical ") << c.from << " -> " << c.to);
        CDialogBatchProcessWaterMarkMain page;
        page.SetOperationInputSize(picture);
        CBatchImageOverlay settings;
        settings.Misc.Width = 200;
        settings.Misc.Height = 100;
        (c.horizontal ? settings.Misc.HorizontalOption : settings.Misc.VerticalOption) = c.from;
        (c.horizontal ? settings.Misc.HorizontalValue : settings.Misc.VerticalValue) = c.value;
        page.LoadSettings(&settings, true);
        const RECT before = page.Box();
        QComboBox* anchor = c.horizontal ? page.HorizontalBox() : page.VerticalBox();
        anchor->setCurrentIndex(anchor->findData(c.to));
        page.StoreSettings(&settings);
        EXPECT_EQ(c.horizontal ? settings.Misc.HorizontalOption : settings.Misc.VerticalOption, c.to);
        const RECT after = page.Box();
        const bool percent = c.to == 4 || c.to == 5 || c.to == 8 || c.to == 9;
        // Half a per cent of the side is the side divided by 200: 15 pixels across and 10 down.
        // Pixel anchors get no slack, and neither would a drift in the other direction be allowed
        // then.
        const int slack = percent ? (c.horizontal ? picture.cx : picture.cy) / 200 : 0;
        EXPECT_LE(std::abs(after.left - before.left), slack);
        EXPECT_LE(std::abs(after.top - before.top), slack);
        EXPECT_EQ(after.right - after.left, 200);
        EXPECT_EQ(after.bottom - after.top, 100);
        // An automatic direction has no offset to edit. Changing one anchor must enable its own
        // offset and leave the other direction's greyed out.
        EXPECT_TRUE((c.horizontal ? page.HorizontalOffsetBox() : page.VerticalOffsetBox())->isEnabled());
        EXPECT_FALSE((c.horizontal ? page.VerticalOffsetBox() : page.HorizontalOffsetBox())->isEnabled())
            << "the other direction stays centred";
    }
}

TEST_F(OverlayPagesTest, TheCentreButtonAndANewPictureCentreTheWatermark)
{
    const SIZE picture{3000, 2000};
    struct Case {
        int horizontal, vertical;
    };
    // Each unit says the middle its own way; a per cent lands within half a per cent.
    const Case cases[] = {{2, 6}, {3, 7}, {4, 8}, {5, 9}};
    const auto file = Folder() / "mark.png";
    ASSERT_TRUE(WriteImage(file, batchtest::kPng, 300, 150));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.vertical);
        CDialogBatchProcessWaterMarkMain page;
        page.SetOperationInputSize(picture);
        CBatchImageOverlay settings;
        settings.Misc.HorizontalOption = c.horizontal;
        settings.Misc.VerticalOption = c.vertical;
        // Offsets of 0 put the watermark against the border that its anchor counts from, so the
        // centre button has to move it in both directions.
        settings.Misc.HorizontalValue = 0;
        settings.Misc.VerticalValue = 0;
        settings.Misc.Width = 200;
        settings.Misc.Height = 100;
        page.LoadSettings(&settings, true);
        page.CentreButton()->click();
        RECT box = page.Box();
        EXPECT_NEAR(box.left, 1400, 15);
        EXPECT_NEAR(box.top, 950, 10);

        // A picture chosen afterwards takes its own size and the middle.
        page.HorizontalOffsetBox()->setValue(0);
        page.VerticalOffsetBox()->setValue(0);
        ASSERT_TRUE(page.ChoosePicture(file.u16string()));
        box = page.Box();
        // For 300 x 150 the middle is 1350 and 925. The first is exactly 45 per cent, the second
        // 46.25, so 46 per cent gives 920, within the tolerance.
        EXPECT_NEAR(box.left, 1350, 15);
        EXPECT_NEAR(box.top, 925, 10);
        EXPECT_EQ(box.right - box.left, 300);
    }
}

/// A left-button press on the widget at the point.
void Press(QWidget* widget, QPoint point)
{
    // The event carries the point in widget and in screen coordinates. It may live on the stack
    // because sendEvent delivers it before returning and does not take ownership, as postEvent
    // would.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

/// A PNG of one colour.
bool WriteFlatPng(const std::filesystem::path& path, int width, int height, BYTE red, BYTE green, BYTE blue)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // Fetches each row by its number, since DIB rows are padded to four bytes: 30 pixels take
        // 90 bytes but occupy 92. Within a pixel the order is blue, green, red.
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(batchtest::kPng));
    ImageEncoder encoder;
    if (encoder.Start(batchtest::kPng, path.u16string().c_str(), ImageEncoder::ExistingPages::Replace) != 0)
        return false;
    // The record starts zeroed and borrows the header and the bits from the DIB, which therefore
    // has to live until the page is encoded.
    EncodeImageRecord record{};
    record.header = dib->GetHeader();
    record.bits = dib->GetBits();
    record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
    // The encoder reports success as 0. Finish runs only after the page was encoded, and the file
    // counts as written only when both succeed.
    return encoder.EncodePage(0, 1, &record, params.get(), nullptr, nullptr) == 0 &&
           encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
}

TEST_F(OverlayPagesTest, TheWatermarkThumbnailShrinksThePictureAndAClickPicksTheTransparentColour)
{
    CDialogBatchProcessWaterMarkMain page;
    CBatchImageOverlay settings;
    page.LoadSettings(&settings, true);
    // The presses below are aimed at positions inside the label, so the page is shown first to
    // give its widgets their final sizes.
    page.show();
    struct Case {
        const char* name;
        int width, height;
        BYTE red, green, blue;
        int shownWidth, shownHeight;
    };
    // The longer side is brought down to 96 and the other follows: 300 x 150 becomes 96 x 48, and
    // 40 x 200 becomes 19.2, cut to 19, by 96. A picture that already fits is not enlarged. The
    // differing colours show which channel lands in which edit.
    const Case cases[] = {{"wide.png", 300, 150, 255, 0, 0, 96, 48},
                          {"tall.png", 40, 200, 10, 200, 30, 19, 96},
                          {"small.png", 30, 20, 0, 0, 255, 30, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Folder() / c.name;
        ASSERT_TRUE(WriteFlatPng(file, c.width, c.height, c.red, c.green, c.blue));
        ASSERT_TRUE(page.ChoosePicture(file.u16string()));
        QLabel* thumbnail = page.Thumbnail();
        ASSERT_TRUE(thumbnail->isVisibleTo(&page));
        const QPixmap shown = thumbnail->pixmap();
        EXPECT_EQ(shown.width(), c.shownWidth);
        EXPECT_EQ(shown.height(), c.shownHeight);
        // The middle of the label lies on the picture in the three cases, also where the picture
        // is smaller than the label. The press takes the colour there and switches from alpha to
        // the key colour.
        Press(thumbnail, thumbnail->rect().center());
        EXPECT_TRUE(page.TransparentBox()->isChecked());
        EXPECT_FALSE(page.AlphaBox()->isChecked());
        EXPECT_EQ(page.ColourValue(0)->value(), c.red);
        EXPECT_EQ(page.ColourValue(1)->value(), c.green);
        EXPECT_EQ(page.ColourValue(2)->value(), c.blue);
    }
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Image.ApplyTransparency, 1);
    EXPECT_EQ(settings.Image.blue, 255);

    // A click beside a small picture picks nothing.
    page.ColourValue(0)->setValue(7);
    Press(page.Thumbnail(), QPoint(1, 1));
    EXPECT_EQ(page.ColourValue(0)->value(), 7);
}

} // namespace
