/*
 * Checks the settings side of the print dialog: number parsing and limits, page margins, copies,
 * texts, layouts, gamma, contact sheet presets and custom paper sizes. The plain check functions
 * are tested with tables of cases. The panes are tested by typing into their edits and reading the
 * dialog's settings back, because an entry is checked and stored with each key. Mode, settings key
 * and any preset values are given before Initialise, which fills the controls. Tests that store
 * under a registry branch of their own delete it before and after, so that no state passes between
 * runs.
 */
#include "output/print/CAddCustomFormat.h"
#include "output/print/CContactSheetPane.h"
#include "output/print/CHeaderFooterPane.h"
#include "output/print/CPageSettingsPane.h"
#include "output/print/CPrintDlg.h"
#include "output/print/PrintRequest.h"
#include "output/print/PrintStrings.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include "core/RegistrySettings.h"
#include "imageio/Image.h"
#include "ui/dialogs/DialogServices.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPageSize>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace page_settings_pane_test {

using namespace orquil::print;

// A point is accepted whatever the user's separator is, but a comma just where it is the
// separator. Signs and exponents are refused, and so is an empty text, which gives no value and
// not 0.
TEST(PrintNumbers, DigitsPointAndTheUsersSeparatorOnly)
{
    struct Case {
        std::u16string text;
        char16_t separator;
        std::optional<double> value;
    };
    const Case cases[] = {
        {u"1.5", u'.', 1.5}, {u"1,5", u',', 1.5}, {u"1.5", u',', 1.5}, {u"1,5", u'.', std::nullopt},
        {u"-2", u'.', std::nullopt}, {u"", u'.', std::nullopt}, {u"1e3", u'.', std::nullopt}, {u"12", u'.', 12.0},
    };
    for (const Case& c : cases) {
        const auto value = ParsePrintNumber(c.text, c.separator);
        // Has to stop the test on a mismatch, since the next lines read both values.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << std::string(c.text.begin(), c.text.end());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
    EXPECT_EQ(FormatPrintNumber(25.4), u"25.40");
}

// The text is in the shown unit, while paper and opposite margin are in inches; factor is the
// number of shown units in an inch. A4 is 297 / 25.4 = 11.69 inches high, so with 1 inch below, a
// top margin of 11 is cut to 10.69. A paper of 0 sets no limit, and an opposite margin larger than
// the paper leaves 0.
TEST(PrintNumbers, MarginsStopAtThePaperLessTheOppositeMargin)
{
    const double a4Height = 297.0 / 25.4;
    struct Case {
        const char* what;
        std::u16string text;
        double factor, paper, opposite;
        double shown;
        bool replaced;
    };
    const Case cases[] = {
        {"A4 top 12 in", u"12", 1.0, a4Height, 0.0, 11.69, true},
        {"A4 top 11 with 1 in below", u"11", 1.0, a4Height, 1.0, 10.69, true},
        {"metric 10 mm", u"10", 25.4, a4Height, 1.0, 10.0, false},
        {"letters", u"abc", 1.0, a4Height, 0.0, 0.0, true},
        {"no printer yet", u"40", 1.0, 0.0, 1.0, 40.0, false},
        {"opposite past the paper", u"1", 1.0, a4Height, 20.0, 0.0, true},
    };
    for (const Case& c : cases) {
        const MarginEntry entry = CheckMargin(c.text, u'.', c.factor, c.paper, c.opposite);
        EXPECT_NEAR(entry.shown, c.shown, 1e-9) << c.what;
        EXPECT_EQ(entry.replaced, c.replaced) << c.what;
    }
}

TEST(PageSettingsPane, ShowsMetricMarginsAndStoresInches)
{
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    dialog.SetMode(1);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.Initialise();
    CPageSettingsPane* pane = dialog.PagePane();
    ASSERT_NE(pane, nullptr);
    // The factor is 25.4 for millimetres. The edits show the new unit once LoadControls has filled
    // them again, while the settings stay in inches.
    pane->SetUnitFactor(25.4);
    pane->LoadControls();
    // Edit 2 is the left margin. The expected text is 1 inch shown in millimetres.
    EXPECT_EQ(pane->MarginEdit(2)->text(), QStringLiteral("25.40"));
    QLineEdit* left = pane->MarginEdit(2);
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("10"));
    EXPECT_NEAR(dialog.FullPage().marginLeft, 10.0 / 25.4, 1e-6);
    // More than the paper less the right margin is cut, shown and selected.
    left->selectAll();
    // 3 and 30 are stored on the way, and 300 is then more than the paper allows.
    QTest::keyClicks(left, QStringLiteral("300"));
    // Width in dots over dots per inch gives inches, times 25.4 millimetres. What may be typed is
    // this less the right margin of 1 inch, and the tolerance covers the two decimals shown.
    const double paperWidthMm = static_cast<double>(dialog.Metrics().width) / dialog.Metrics().resX * 25.4;
    EXPECT_NEAR(left->text().toDouble(), paperWidthMm - 25.4, 0.011);
    EXPECT_LE(dialog.FullPage().marginLeft + dialog.FullPage().marginRight,
              static_cast<float>(dialog.Metrics().width) / dialog.Metrics().resX + 1e-4f);
    // With the replaced text selected, the next key overwrites it and does not append to a number
    // the user never typed.
    EXPECT_EQ(left->selectedText(), left->text());
}

} // namespace page_settings_pane_test

namespace page_settings_pane_test {

// The arrows and the Up and Down keys move a margin by a tenth of the shown unit, and the edit's
// check stores it.
TEST(PrintNumbers, MarginStepsMoveByATenthAndStopAtZero)
{
    // The step counts tenths of the shown unit. 0.05 less a tenth would be negative and stops at
    // 0.00. A text that is no number counts as 0, so one step up from "abc" shows 0.10. The result
    // is written with a point even if a comma was typed.
    struct Case {
        std::u16string text;
        char16_t separator;
        int tenths;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"0.25", u'.', 1, u"0.35"}, {u"0.25", u'.', -1, u"0.15"}, {u"0.05", u'.', -1, u"0.00"},
        {u"abc", u'.', 1, u"0.10"},  {u"1,5", u',', 1, u"1.60"},   {u"", u'.', -1, u"0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepMargin(c.text, c.separator, c.tenths), c.shown) << std::string(c.text.begin(), c.text.end());
}

TEST(PageSettingsPane, MarginArrowsAndKeysStepTheMargin)
{
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    dialog.SetMode(1);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.Initialise();
    CPageSettingsPane* pane = dialog.PagePane();
    ASSERT_NE(pane, nullptr);
    // A factor of 1 shows inches, so a tenth in the edit is a tenth of an inch in the settings.
    pane->SetUnitFactor(1.0);
    dialog.FullPage().marginTop = 0.25f;
    pane->LoadControls();
    auto* up = pane->findChild<QToolButton*>(QStringLiteral("Margin0Up"));
    ASSERT_NE(up, nullptr);
    up->click();
    EXPECT_EQ(pane->MarginEdit(0)->text(), QStringLiteral("0.35"));
    EXPECT_NEAR(dialog.FullPage().marginTop, 0.35, 1e-6);
    // The arrow took 0.25 to 0.35, and two Down keys bring it to 0.15. The stored margin has to
    // follow each step without the edit losing the focus.
    QTest::keyClick(pane->MarginEdit(0), Qt::Key_Down);
    QTest::keyClick(pane->MarginEdit(0), Qt::Key_Down);
    EXPECT_EQ(pane->MarginEdit(0)->text(), QStringLiteral("0.15"));
    EXPECT_NEAR(dialog.FullPage().marginTop, 0.15, 1e-6);
}

TEST(PrintNumbers, CopiesTextsFollowTheirCountsRules)
{
    // An empty replacement means that the typed text may stay. Otherwise it is the text the edit
    // should show instead.
    struct Case {
        std::u16string text;
        int count;
        std::u16string replacement;
    };
    // Copies of each picture fall back to 1 on either side of the range, so 10000 gives 1 and not
    // 9999.
    const Case pictures[] = {{u"1", 1, u""},   {u"9999", 9999, u""}, {u"10000", 1, u"1"}, {u"0", 1, u"1"},
                             {u"-2", 1, u"1"}, {u"2.5", 1, u"1"},    {u"", 1, u"1"},      {u"x", 1, u"1"}};
    for (const Case& c : pictures) {
        const CountEntry entry = CheckCopies(c.text);
        EXPECT_EQ(entry.count, c.count) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(entry.replacement, c.replacement) << std::string(c.text.begin(), c.text.end());
    }
    // Copies of a layout differ at the top: 1500 becomes the largest count, 999. A fraction is cut
    // without touching the text, so "12,7" counts as 12 when the separator is a comma.
    const Case layouts[] = {{u"1", 1, u""},        {u"999", 999, u""},   {u"1500", 999, u"999"}, {u"1000", 999, u"999"},
                            {u"0", 1, u"1"},       {u"", 1, u"1"},       {u"-4", 1, u"1"},       {u"abc", 1, u"1"},
                            {u"12,7", 12, u""}};
    for (const Case& c : layouts) {
        const CountEntry entry = CheckLayoutCopies(c.text, u',');
        EXPECT_EQ(entry.count, c.count) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(entry.replacement, c.replacement) << std::string(c.text.begin(), c.text.end());
    }
}

// Copies of each picture are typed in the page pane; a count out of range beeps and shows 1,
// and an arrow that would pass either end beeps and leaves the count.
TEST(PageSettingsPane, CopiesOfEachPictureBeepOutsideOneToNineThousandNineHundredNinetyNine)
{
    orquil::test::EnsureApplication();
    int beeps = 0;
    orquil::dialogs::SetBeepHookForTest([&] { ++beeps; });
    CPrintDlg dialog;
    dialog.SetMode(1);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.Initialise();
    CPageSettingsPane* pane = dialog.PagePane();
    ASSERT_NE(pane, nullptr);
    QLineEdit* copies = pane->CopiesEdit();
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->text(), QStringLiteral("1"));
    copies->selectAll();
    // 1, 15, 150 and 1500 are all valid counts on the way, so no key beeps.
    QTest::keyClicks(copies, QStringLiteral("1500"));
    EXPECT_EQ(dialog.GetCopies(), 1500);
    EXPECT_EQ(beeps, 0);
    copies->selectAll();
    // The first four digits pass as 1000. The fifth makes 10000, which beeps once and puts 1 in
    // place of the whole number.
    QTest::keyClicks(copies, QStringLiteral("10000"));
    EXPECT_EQ(copies->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.GetCopies(), 1);
    EXPECT_EQ(beeps, 1);
    auto* down = pane->findChild<QToolButton*>(QStringLiteral("CopiesDown"));
    auto* up = pane->findChild<QToolButton*>(QStringLiteral("CopiesUp"));
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    // At the lower end the arrow beeps and changes nothing, which brings the count of beeps to
    // two.
    down->click();
    EXPECT_EQ(copies->text(), QStringLiteral("1"));
    EXPECT_EQ(beeps, 2);
    // The button and the Up key take the same step: 1 to 2, then 2 to 3.
    up->click();
    QTest::keyClick(copies, Qt::Key_Up);
    EXPECT_EQ(copies->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.GetCopies(), 3);
    // Setting the count from code has to reach the edit as well. The next click then tries to pass
    // the upper end.
    dialog.SetCopies(9999);
    EXPECT_EQ(copies->text(), QStringLiteral("9999"));
    up->click();
    EXPECT_EQ(copies->text(), QStringLiteral("9999"));
    EXPECT_EQ(beeps, 3);
    orquil::dialogs::SetBeepHookForTest({});
    dialog.reject();
}

// The layout format counts copies of the whole layout, 1 to 999, in its own edit beside the
// layout list; the page pane's count of each picture waits for the other formats.
TEST(PrintDialogSettings, TheLayoutCountsItsOwnCopiesFromOneTo999)
{
    orquil::test::EnsureApplication();
    orquil::test::DecoderPlugIns plugIns;
    orquil::test::ScopedTempDir folder;
    const std::filesystem::path jpeg = folder.path() / "dunes.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 64, 48, 1));
    int beeps = 0;
    orquil::dialogs::SetBeepHookForTest([&] { ++beeps; });
    CPrintDlg dialog;
    dialog.SetMode(0);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    const std::u16string path = orquil::text::Utf8ToUtf16(jpeg.string());
    auto document = OpenPrintDocument(path);
    ASSERT_TRUE(document);
    // release() hands the raw document on, so the smart pointer above no longer frees it.
    dialog.AddImage(std::make_unique<CPrintImage>(path, document.release(), true));
    dialog.Initialise();
    dialog.SetPrinter(PdfPrinterName());
    dialog.FireStartTimer();
    // isVisible is false for a child of a window that is not shown, so the visibility checks below
    // need the dialog on screen.
    dialog.show();
    QLineEdit* layoutCopies = dialog.LayoutCopiesEdit();
    ASSERT_NE(layoutCopies, nullptr);
    EXPECT_FALSE(layoutCopies->isVisible()) << "only the layout format counts layouts";
    dialog.SelectFormat(4);
    EXPECT_TRUE(layoutCopies->isVisible());
    EXPECT_FALSE(dialog.PagePane()->CopiesEdit()->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
        int count;
        int beeps;
    };
    // Typed key by key, 1500 passes as 1, 15 and 150 and is cut to 999 by its last digit, with a
    // single beep. Both 0 and a letter give 1.
    const Case cases[] = {{"7", "7", 7, 0}, {"0", "1", 1, 1}, {"1500", "999", 999, 1}, {"x", "1", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset for each case, so that the expected number stands for that entry alone.
        beeps = 0;
        layoutCopies->selectAll();
        QTest::keyClicks(layoutCopies, QString::fromLatin1(c.typed));
        EXPECT_EQ(layoutCopies->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(dialog.GetLayoutCopies(), c.count);
        EXPECT_EQ(beeps, c.beeps);
        if (c.beeps)
            EXPECT_EQ(layoutCopies->selectedText(), layoutCopies->text());
    }
    EXPECT_EQ(dialog.GetCopies(), 1) << "the copies of each picture stay as they were";
    // The arrows move the count, and below 1 the edit's rule brings it back.
    auto* up = dialog.findChild<QToolButton*>(QStringLiteral("LayoutCopiesUp"));
    auto* down = dialog.findChild<QToolButton*>(QStringLiteral("LayoutCopiesDown"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // From 1 the arrow goes to 2. Of the two clicks down, the first reaches 1 and the second asks
    // for 0, which is turned back into 1 with one beep.
    dialog.SetLayoutCopies(1);
    up->click();
    EXPECT_EQ(dialog.GetLayoutCopies(), 2);
    beeps = 0;
    down->click();
    down->click();
    EXPECT_EQ(layoutCopies->text(), QStringLiteral("1"));
    EXPECT_EQ(beeps, 1);
    // The layout's pages come as many times as it is asked for.
    dialog.SetLayoutId(1);
    // The single picture fills one page of this layout, so three copies make three pages.
    dialog.SetLayoutCopies(3);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.ArePagesReady(); }));
    // Kept now, because the next change of the copies starts another layout and the page count
    // changes with it.
    const int threeCopies = dialog.GetPageCount();
    dialog.SetLayoutCopies(1);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.ArePagesReady(); }));
    EXPECT_EQ(dialog.GetPageCount(), 1);
    EXPECT_EQ(threeCopies, 3);
    orquil::dialogs::SetBeepHookForTest({});
    dialog.reject();
}

// Size 1 prints a picture at its own size, so the box for keeping proportions is greyed whatever
// the stored flag says. For size 6 it is enabled, again whatever the flag.
TEST(PageSettingsPane, APictureAtItsOwnSizeHasNoProportionsToKeep)
{
    orquil::test::EnsureApplication();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PageAspectTest");
    CPrintDlg dialog;
    dialog.SetMode(1);
    dialog.SetSettingsKey(u"Software\\PageAspectTest\\PrintOptions");
    dialog.Initialise();
    CPageSettingsPane* pane = dialog.PagePane();
    ASSERT_NE(pane, nullptr);
    dialog.FireStartTimer();
    struct Case {
        int size;
        bool keepAspect, enabled;
    };
    const Case cases[] = {{1, true, false}, {6, true, true}, {1, false, false}, {6, false, true}};
    for (const Case& c : cases) {
        dialog.FullPage().nSize = static_cast<std::uint8_t>(c.size);
        dialog.FullPage().fMaintainAspect = c.keepAspect ? 1 : 0;
        // The first way to the pane: it reads the settings itself. The second, below, changes the
        // size behind its back and relies on Repaginate to tell it.
        pane->LoadControls();
        EXPECT_EQ(pane->KeepAspectBox()->isEnabled(), c.enabled) << c.size;
        // The size is chosen in the dialog, which lays out again and tells the pane.
        dialog.FullPage().nSize = static_cast<std::uint8_t>(c.size == 1 ? 6 : 1);
        dialog.Repaginate();
        EXPECT_EQ(pane->KeepAspectBox()->isEnabled(), !c.enabled) << c.size;
    }
    dialog.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PageAspectTest");
}

TEST(PrintDialogSettings, CopiesRangesAndPrinters)
{
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    dialog.SetMode(0);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    // Names a queue that does not exist, to see which printer the dialog settles on.
    dialog.FullPage().lastPrinter = u"A queue that was removed";
    dialog.Initialise();
    // A stored queue that is gone gives the default one (the PDF file without a print system).
    const QString fallback = QPrinterInfo::defaultPrinterName();
    EXPECT_EQ(QString::fromStdU16String(dialog.GetPrinterName()),
              fallback.isEmpty() ? QString::fromStdU16String(PdfPrinterName()) : fallback);
    // Copies of each picture go up to 9999, and a count outside gives 1; a layout's own count
    // is kept within 1 to 999.
    for (const auto& [asked, kept] :
         std::vector<std::pair<int, int>>{{0, 1}, {1500, 1500}, {9999, 9999}, {10000, 1}, {-3, 1}, {12, 12}}) {
        // A count out of range becomes 1 here, while the layout count in the next loop is cut to
        // the nearer end: 1500 stays 1500 for pictures and becomes 999 for layouts.
        dialog.SetCopies(asked);
        EXPECT_EQ(dialog.GetCopies(), kept) << asked;
    }
    for (const auto& [asked, kept] : std::vector<std::pair<int, int>>{{0, 1}, {1500, 999}, {-3, 1}, {12, 12}}) {
        dialog.SetLayoutCopies(asked);
        EXPECT_EQ(dialog.GetLayoutCopies(), kept) << asked;
    }
    EXPECT_EQ(dialog.GetCopies(), 12) << "the two counts are apart";
    // Pages count from 1 and the range may not run backwards. A single page, 2 to 2, is a valid
    // range.
    EXPECT_FALSE(dialog.SetPrintRange(3, 2));
    EXPECT_FALSE(dialog.SetPrintRange(0, 2));
    EXPECT_TRUE(dialog.SetPrintRange(2, 2));
}

} // namespace page_settings_pane_test

namespace page_settings_pane_test {

TEST(TextPanes, TypingLaysOutOnceAfterThePauseAndPlacesMapToItems)
{
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    // Mode 2 is the contact sheet on paper. The caption alignment and header text are set before
    // Initialise so that the text panes start with them.
    dialog.SetMode(2);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.ContactSheet().capAlign = 7;
    dialog.ContactSheet().fUseHeader = 1;
    dialog.ContactSheet().strHdrText = u"Trip";
    dialog.Initialise();
    dialog.FireStartTimer();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.ArePagesReady(); }));
    // The number of finished layouts so far. The test compares against it to see how many times
    // typing lays out again.
    const int before = dialog.PagesReadyCount();

    // Pane 0 is the header, 1 the footer and 2 the caption.
    CHeaderFooterPane* caption = dialog.TextPane(2);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->PositionBox()->currentIndex(), 4) << "below, centred";
    // Asks whether the box would be visible if the pane were shown, since the dialog is never put
    // on screen here.
    EXPECT_FALSE(caption->AlignBox()->isVisibleTo(caption));

    CHeaderFooterPane* header = dialog.TextPane(0);
    EXPECT_TRUE(header->UseBox()->isChecked());
    // Puts the caret behind "Trip", so that the keys append to the stored text.
    header->TextEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(header->TextEdit(), QStringLiteral(" [Page]"));
    // The setting follows each key at once; it is the layout that waits for the timer.
    EXPECT_EQ(dialog.ContactSheet().strHdrText, u"Trip [Page]");
    EXPECT_TRUE(header->IsTextTimerActive());
    // The condition never holds, so this merely lets the event loop run for a short while. A
    // layout started too early would show in the count.
    orquil::test::PumpUntil([] { return false; }, 20);
    EXPECT_EQ(dialog.PagesReadyCount(), before) << "no layout before the pause ends";
    // Ends the pause at once and saves the test the real wait.
    header->FireTextTimer();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.ArePagesReady(); }));
    // Seven keys were typed, yet one layout followed, because they all fell within the same pause.
    EXPECT_EQ(dialog.PagesReadyCount(), before + 1);

    // The same alignment again changes nothing; line counts stay 1 to 99.
    header->AlignBox()->setCurrentIndex(dialog.ContactSheet().hdrAlign);
    // Pages that are still ready show that setting the same value again started no new layout.
    EXPECT_TRUE(dialog.ArePagesReady());
    header->LinesSpin()->setValue(0);
    EXPECT_EQ(dialog.ContactSheet().headerNumLines, 1);

    // Turning a text on puts the caret at its end.
    CHeaderFooterPane* footer = dialog.TextPane(1);
    dialog.ContactSheet().strFtrText = u"Page";
    // The text was put straight into the settings, so the pane has to read it before the box is
    // ticked. The caret then stands at 4, the length of "Page".
    footer->UpdateControls();
    footer->UseBox()->setChecked(true);
    EXPECT_EQ(footer->TextEdit()->textCursor().position(), 4);
    EXPECT_EQ(dialog.ContactSheet().fUseFooter, 1);
    dialog.reject();
}

} // namespace page_settings_pane_test

namespace page_settings_pane_test {

TEST(LayoutList, OffersTheLayoutsThatFitThePaper)
{
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    dialog.SetMode(4);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.FullPage().iLastUsedLayout = 8;
    dialog.Initialise();
    // The printer comes first, then the paper, since the choice of layouts below is judged by the
    // paper set last.
    dialog.SetPrinter(PdfPrinterName());
    dialog.SetMetricUnits(true);
    dialog.SetPaperSize(QPageSize(QPageSize::Letter));
    // On Letter paper, metric units offer ten layouts. Inches drop the one with a metric size and
    // leave nine.
    EXPECT_EQ(dialog.OfferedLayouts().size(), 10u);
    EXPECT_EQ(dialog.GetLayoutId(), 8);
    dialog.SetMetricUnits(false);
    EXPECT_EQ(dialog.OfferedLayouts().size(), 9u) << "the 11 x 15 cm layout is a metric size";
    dialog.SetPaperSize(QPageSize(QSizeF(4, 6), QPageSize::Inch));
    // On 4 x 6 inch paper just layouts 1 and 2 fit. Layout 8 gives way to 1 for the time being,
    // but the stored choice is left alone so that it can return with Letter paper.
    EXPECT_EQ(dialog.OfferedLayouts(), (std::vector<int>{1, 2}));
    EXPECT_EQ(dialog.GetLayoutId(), 1) << "a layout that runs off the paper is not used";
    EXPECT_EQ(dialog.FullPage().iLastUsedLayout, 8) << "the user's choice stays for a larger paper";
    dialog.SetPaperSize(QPageSize(QPageSize::Letter));
    EXPECT_EQ(dialog.GetLayoutId(), 8);
    // The rows: headings in bold that cannot be chosen, layouts by their titles.
    QComboBox* list = dialog.LayoutBox();
    ASSERT_NE(list, nullptr);
    // The nine layouts share the list with rows that are not layouts, so a row number is not a
    // layout id. The id sits in the item data.
    ASSERT_EQ(list->count(), 16);
    const auto* model = qobject_cast<const QStandardItemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsSelectable) << "a heading";
    EXPECT_TRUE(model->item(1)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(list->itemData(1).toInt(), 1);
    EXPECT_FALSE(list->itemText(1).isEmpty());
    EXPECT_NE(list->itemText(1), QStringLiteral("1")) << "a layout is shown by its title";
    // The keys step over the headings.
    list->setCurrentIndex(list->findData(2));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentData().toInt(), 3);
    EXPECT_EQ(dialog.GetLayoutId(), 3);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(dialog.GetLayoutId(), 2);
    // Drawn without a dialog at 36 x 48. A pixel within the first cells that is not white shows
    // that the preview has content.
    const QImage preview = LayoutPreview(BuildStandardLayouts()[8], QSize(36, 48));
    EXPECT_NE(preview.pixel(10, 12), qRgb(255, 255, 255)) << "a cell is drawn";
}

} // namespace page_settings_pane_test

namespace page_settings_pane_test {

TEST(PrintDialogSettings, GammaStaysBetweenATenthAndThree)
{
    struct Case {
        std::u16string text;
        double value;
        bool replaced;
    };
    // Too large gives 3. Too small, empty or no number at all gives the lower limit, 0.1, and not
    // the value used before.
    const Case cases[] = {{u"5", 3.0, true}, {u"0.05", 0.1, true}, {u"", 0.1, true}, {u"x", 0.1, true}, {u"1.8", 1.8, false}};
    for (const Case& c : cases) {
        const MarginEntry entry = CheckGamma(c.text, u'.');
        EXPECT_DOUBLE_EQ(entry.shown, c.value) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(entry.replaced, c.replaced);
    }
    orquil::test::EnsureApplication();
    CPrintDlg dialog;
    dialog.SetMode(1);
    dialog.SetSettingsKey(u"Software\\PageSettingsPaneTest\\PrintOptions");
    dialog.Initialise();
    dialog.SetGamma(true, 1.2);
    QLineEdit* edit = dialog.GammaEdit();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // One key is enough: 5 is over the limit and is replaced by 3.00 at once, in the edit and in
    // the settings. The gamma switch stays on.
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(edit->text(), QStringLiteral("3.00"));
    EXPECT_FLOAT_EQ(dialog.FullPage().gamma, 3.0f);
    EXPECT_EQ(dialog.FullPage().fGamma, 1);
}

} // namespace page_settings_pane_test

namespace page_settings_pane_test {

TEST(SheetPresets, SaveAsReopenAndDelete)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetPresetsTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetsTest");
    {
        // The first dialog is gone before the second one opens, so what the second finds can come
        // from the registry alone.
        CPrintDlg dialog;
        dialog.SetMode(2);
        dialog.SetSettingsKey(key);
        dialog.Initialise();
        CContactSheetPane* pane = dialog.SheetPane();
        ASSERT_NE(pane, nullptr);
        pane->ShadowBox()->setChecked(true);
        dialog.ContactSheet().thumbColumns = 3;
        EXPECT_TRUE(pane->SavePresetAs(u"Holiday"));
        // "Default" is reserved in any spelling, as it holds the current settings. A backslash is
        // refused too, since it separates keys in a registry path.
        EXPECT_FALSE(pane->SavePresetAs(u"DEFAULT"));
        EXPECT_FALSE(pane->SavePresetAs(u"a\\b"));
        dialog.ContactSheet().thumbColumns = 4;
        // Registry key names ignore case, so this overwrites "Holiday" with four columns and the
        // list does not grow.
        EXPECT_TRUE(pane->SavePresetAs(u"holiday")) << "the same key: the stored spelling is kept";
        EXPECT_EQ(pane->PresetNames(), std::vector<std::u16string>{u"Holiday"});
        dialog.reject();
    }
    CPrintDlg reopened;
    reopened.SetMode(2);
    reopened.SetSettingsKey(key);
    reopened.Initialise();
    CContactSheetPane* pane = reopened.SheetPane();
    // Selecting applies the stored values: the second save's four columns, and the shadow that was
    // switched on through its check box. The box in the new pane has to follow.
    pane->SelectPreset(u"Holiday");
    EXPECT_EQ(reopened.ContactSheet().thumbColumns, 4);
    EXPECT_EQ(reopened.ContactSheet().fUseDropShadow, 1);
    EXPECT_TRUE(pane->ShadowBox()->isChecked());
    EXPECT_TRUE(pane->DeletePreset(u"Holiday"));
    EXPECT_TRUE(pane->PresetNames().empty());
    reopened.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetsTest");
}

// The Save As and Delete buttons ask first: an unusable name is refused with a warning, an existing
// preset is replaced and a preset deleted only on Yes.
TEST(SheetPresets, TheButtonsAskBeforeReplacingOrDeleting)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetPresetQuestionsTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetQuestionsTest");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    CPrintDlg dialog;
    dialog.SetMode(2);
    dialog.SetSettingsKey(key);
    dialog.Initialise();
    CContactSheetPane* pane = dialog.SheetPane();
    ASSERT_NE(pane, nullptr);
    dialog.ContactSheet().thumbColumns = 3;
    // Stores three columns as the starting point that the steps below measure against.
    ASSERT_TRUE(pane->SavePresetAs(u"Holiday"));
    // One press of a button and what should follow from it: the question's message box type,
    // whether the command went through, and what is stored and listed afterwards.
    struct Step {
        const char* what;
        std::function<bool()> act;
        int answer; ///< 0: none queued
        bool done;
        UINT type;
        int columnsStored;
        bool listed;
    };
    // The steps build on each other and must stay in this order. The second sets five columns but
    // is answered No, so three stay stored. The third saves with the five still set, which is
    // where its expected 5 comes from.
    const Step steps[] = {
        {"an empty name is refused with a warning", [&] { return pane->SavePresetCommand(u""); }, 0, false,
         MB_OK | MB_ICONWARNING, 3, true},
        {"No keeps the existing preset", [&] {
             dialog.ContactSheet().thumbColumns = 5;
             return pane->SavePresetCommand(u"holiday");
         }, IDNO, false, MB_YESNO | MB_ICONQUESTION, 3, true},
        {"Yes replaces it", [&] { return pane->SavePresetCommand(u"Holiday"); }, IDYES, true,
         MB_YESNO | MB_ICONQUESTION, 5, true},
        {"No keeps it on Delete", [&] { return pane->DeletePresetCommand(); }, IDNO, false,
         MB_YESNO | MB_ICONQUESTION, 5, true},
        {"Yes deletes it", [&] { return pane->DeletePresetCommand(); }, IDYES, true, MB_YESNO | MB_ICONQUESTION, 0,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step has to ask exactly one question, so the count is taken before it and compared
        // after.
        const std::size_t asked = prompts.Questions().size();
        if (step.answer)
            prompts.QueueAnswer(step.answer);
        EXPECT_EQ(step.act(), step.done);
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_EQ(questions.back().type, step.type);
        EXPECT_FALSE(questions.back().caption.empty());
        // The warning about an empty name has no preset to mention. The other questions show the
        // stored spelling, even where "holiday" was typed.
        if (step.type != (MB_OK | MB_ICONWARNING))
            EXPECT_NE(questions.back().text.find(u"Holiday"), std::u16string::npos);
        const std::vector<std::u16string> names = pane->PresetNames();
        EXPECT_EQ(!names.empty(), step.listed);
        if (step.listed) {
            // Reads the preset from the registry into a fresh struct, so the check does not depend
            // on what the dialog has in hand. strPresetName tells the loader which preset to
            // fetch.
            ContactSheetSettings stored;
            stored.strPresetName = u"Holiday";
            LoadContactSheetPreset(key, 2, stored);
            EXPECT_EQ(stored.thumbColumns, step.columnsStored);
        }
    }
    dialog.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetQuestionsTest");
}

TEST(SheetPresets, AFramePictureThatCannotBeReadWarnsAndTheColourComesBack)
{
    orquil::test::EnsureApplication();
    orquil::test::DecoderPlugIns plugIns;
    orquil::test::ScopedTempDir folder;
    const std::filesystem::path jpeg = folder.path() / "linen.jpg";
    const std::filesystem::path text = folder.path() / "notes.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 64, 48, 1));
    // Has a picture's extension but plain text inside, so it is the content that the decoders turn
    // down.
    std::ofstream(text) << "not a picture";
    const std::u16string key = u"Software\\SheetPictureTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPictureTest");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    CPrintDlg dialog;
    dialog.SetMode(2);
    dialog.SetSettingsKey(key);
    dialog.Initialise();
    CContactSheetPane* pane = dialog.SheetPane();
    ASSERT_NE(pane, nullptr);
    pane->FrameBox()->setChecked(true);
    const std::u16string good = orquil::text::Utf8ToUtf16(jpeg.string());
    const std::u16string bad = orquil::text::Utf8ToUtf16(text.string());
    // A reference into the dialog, so the checks below see each change the pane makes.
    ContactSheetSettings& s = dialog.ContactSheet();

    // The first argument is false for the frame and true for the page background. A picture that
    // can be read switches the solid colour off and raises no question.
    EXPECT_TRUE(pane->UsePicture(false, good));
    EXPECT_EQ(s.strFrameImageFN, good);
    EXPECT_EQ(s.fUseFrameSolidColor, 0);
    EXPECT_TRUE(prompts.Questions().empty());
    // A file the decoders refuse: a warning, the colour again, the chosen picture kept on record.
    EXPECT_FALSE(pane->UsePicture(false, bad));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().back().type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_NE(prompts.Questions().back().text.find(u"notes.jpg"), std::u16string::npos);
    EXPECT_EQ(s.fUseFrameSolidColor, 1);
    EXPECT_EQ(s.strFrameImageFN, good);
    // Cancelling the choice of a background picture leaves the page colour, without a word.
    pane->BackgroundPictureBox()->setChecked(true);
    // An empty path stands for a file choice that was cancelled. The option goes back to the
    // colour and the box is unticked, but the number of questions stays at one.
    EXPECT_FALSE(pane->UsePicture(true, u""));
    EXPECT_EQ(s.fUseBkgndSolidColor, 1);
    EXPECT_FALSE(pane->BackgroundPictureBox()->isChecked());
    EXPECT_EQ(prompts.Questions().size(), 1u);
    dialog.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPictureTest");
}

TEST(SheetPresets, FrameThicknessAndSpacingInTheShownUnitOrWholePixels)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetThicknessTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetThicknessTest");
    // Mode 2 prints on paper and works in the shown unit, mode 3 writes a file and works in whole
    // pixels. The same keys therefore give different values.
    for (const int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        CPrintDlg dialog;
        dialog.SetMode(mode);
        dialog.SetSettingsKey(key);
        dialog.Initialise();
        CContactSheetPane* pane = dialog.SheetPane();
        ASSERT_NE(pane, nullptr);
        pane->FrameBox()->setChecked(true);
        QLineEdit* across = pane->FrameThicknessEdit(0);
        QLineEdit* down = pane->FrameThicknessEdit(1);
        ASSERT_TRUE(across->isEnabled());
        // The shown unit may be inches or millimetres depending on the user's settings, so the
        // test asks the page pane. Pixels are stored as they are.
        const double factor = mode == 3 || !dialog.PagePane() ? 1.0 : dialog.PagePane()->UnitFactor();
        across->selectAll();
        // In pixels the fraction is dropped and 4 is stored. On paper 4.5 is divided by the
        // factor, for example 4.5 / 25.4 = 0.177 inches when millimetres are shown.
        QTest::keyClicks(across, "4.5");
        EXPECT_NEAR(dialog.ContactSheet().xFrameThickness, mode == 3 ? 4.0 : 4.5 / factor, 1e-4);
        // Anything but a number that is not negative turns into 0 at once.
        // A sheet file shows the 0 as a whole number of pixels.
        const QString zero = mode == 3 ? QStringLiteral("0") : QStringLiteral("0.00");
        down->selectAll();
        // A minus sign could begin a negative number, but it is replaced by 0 at this first key
        // and the 0 is selected for the next one.
        QTest::keyClicks(down, "-");
        EXPECT_EQ(dialog.ContactSheet().yFrameThickness, 0.0f);
        EXPECT_EQ(down->text(), zero);
        EXPECT_TRUE(down->hasSelectedText());
        // The gaps between the thumbnails follow the same rule.
        QLineEdit* gap = pane->SpacingEdit(1);
        gap->selectAll();
        QTest::keyClicks(gap, "x");
        EXPECT_EQ(dialog.ContactSheet().yThumbSpacing, 0.0f);
        EXPECT_EQ(gap->text(), zero);
        // Both thickness edits belong to the frame and are greyed along with it.
        pane->FrameBox()->setChecked(false);
        EXPECT_FALSE(across->isEnabled());
        EXPECT_FALSE(down->isEnabled());
        dialog.reject();
    }
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetThicknessTest");
}

// The arrows beside the gaps and the frame thickness move them by a tenth of the shown unit on
// paper and by a whole pixel in a sheet file, never below 0.
TEST(SheetPresets, GapAndFrameArrowsStepATenthOrAWholePixel)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetStepTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetStepTest");
    struct Case {
        int mode;
        const char* start;
        const char* arrow;
        int clicks;
        const char* shown;
    };
    // More clicks than there is room for stop at 0: 0.10 less two tenths shows 0.00, and 1 pixel
    // less three shows 0. In mode 3 the text has no decimals.
    const Case cases[] = {{2, "0.50", "GapAcrossUp", 1, "0.60"},  {2, "0.10", "GapAcrossDown", 2, "0.00"},
                          {2, "0.25", "FrameAcrossUp", 1, "0.35"}, {3, "30", "GapAcrossUp", 1, "31"},
                          {3, "1", "FrameAcrossDown", 3, "0"},     {3, "4", "FrameAcrossUp", 2, "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arrow) + " in mode " + std::to_string(c.mode));
        CPrintDlg dialog;
        dialog.SetMode(c.mode);
        dialog.SetSettingsKey(key);
        dialog.Initialise();
        CContactSheetPane* pane = dialog.SheetPane();
        ASSERT_NE(pane, nullptr);
        // Fixes the shown unit to inches whatever the user's region is, so that shown and stored
        // values can be compared directly further down.
        if (dialog.PagePane())
            dialog.PagePane()->SetUnitFactor(1.0);
        pane->FrameBox()->setChecked(true);
        // The arrow's name decides which edit and which setting the case is about.
        const bool frame = std::string(c.arrow).rfind("Frame", 0) == 0;
        QLineEdit* edit = frame ? pane->FrameThicknessEdit(0) : pane->SpacingEdit(0);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.start));
        auto* arrow = pane->findChild<QToolButton*>(QString::fromLatin1(c.arrow));
        ASSERT_NE(arrow, nullptr);
        for (int i = 0; i < c.clicks; ++i)
            arrow->click();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        const float stored = frame ? dialog.ContactSheet().xFrameThickness : dialog.ContactSheet().xThumbSpacing;
        EXPECT_NEAR(stored, QString::fromLatin1(c.shown).toDouble(), 1e-4);
        dialog.reject();
    }
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetStepTest");
}

// Each colour button shows its colour while its option is on and is greyed, showing the button
// face, while it is off; the picture buttons follow their picture options.
TEST(SheetPresets, ColourButtonsShowTheirColourWhileTheirOptionIsOn)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetSwatchTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetSwatchTest");
    CPrintDlg dialog;
    dialog.SetMode(2);
    dialog.SetSettingsKey(key);
    // Both colours are set before Initialise, which is when the buttons are first painted.
    dialog.ContactSheet().clrColorMatte = RGB(174, 174, 255);
    dialog.ContactSheet().clrBKGND = RGB(10, 200, 30);
    dialog.Initialise();
    CContactSheetPane* pane = dialog.SheetPane();
    ASSERT_NE(pane, nullptr);
    // Takes the middle pixel of the icon, so that an outline around the swatch does not matter.
    auto swatch = [](QPushButton* button) {
        const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    QPushButton* matte = pane->ColourButton(1);
    QPushButton* page = pane->ColourButton(4);
    QPushButton* frame = pane->ColourButton(0);
    ASSERT_NE(matte, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(frame, nullptr);
    // The plain face of a button is what a swatch shows while its option is off.
    const QColor face = matte->palette().color(QPalette::Button);
    EXPECT_FALSE(matte->isEnabled()) << "the matte is off";
    EXPECT_EQ(swatch(matte), face);
    EXPECT_TRUE(page->isEnabled()) << "the page is a colour";
    EXPECT_EQ(swatch(page), QColor(10, 200, 30));
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(pane->ChooseButton(false)->isEnabled());
    EXPECT_FALSE(pane->ChooseButton(true)->isEnabled());

    // Picks the matte box by its place among the pane's check boxes. The check of its text right
    // after stops the test if the order ever changes, before a different option is switched.
    auto* matteBox = pane->findChildren<QCheckBox*>().at(3);
    ASSERT_EQ(matteBox->text(), PrintText(IDS_PRINT_MATTE, "Matte"));
    matteBox->setChecked(true);
    EXPECT_TRUE(matte->isEnabled());
    EXPECT_EQ(swatch(matte), QColor(174, 174, 255));
    pane->FrameBox()->setChecked(true);
    EXPECT_TRUE(frame->isEnabled());
    // A background picture and a page colour exclude each other, so ticking this greys the page
    // colour and opens the choice of a picture.
    pane->BackgroundPictureBox()->setChecked(true);
    EXPECT_FALSE(page->isEnabled()) << "a background picture has no colour";
    EXPECT_EQ(swatch(page), face);
    EXPECT_TRUE(pane->ChooseButton(true)->isEnabled());
    dialog.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetSwatchTest");
}

// A side of a size of one's own: no number gives 1 inch (10 mm), past the largest the largest
// with a beep; the units convert as the dialog shows them.
TEST(PrintNumbers, CustomSidesFallBackToOneAndStopAtTheLargest)
{
    struct Case {
        std::u16string text;
        bool inches;
        double value;
        bool replaced;
        bool beep;
    };
    // The largest side is 120 inches, which is 120 x 25.4 = 3048 mm. Passing it beeps, while a
    // text that is no number is replaced quietly by 1 inch or 10 mm. A 0 goes through here and is
    // refused later, at OK.
    const Case cases[] = {{u"4.5", true, 4.5, false, false},   {u"200", true, 120, true, true},
                          {u"", true, 1, true, false},         {u"abc", false, 10, true, false},
                          {u"3049", false, 3048, true, true},  {u"0", true, 0, false, false}};
    for (const Case& c : cases) {
        const CustomSideEntry entry = CheckCustomSide(c.text, u'.', c.inches);
        const std::string what(c.text.begin(), c.text.end());
        EXPECT_DOUBLE_EQ(entry.value, c.value) << what;
        EXPECT_EQ(entry.replaced, c.replaced) << what;
        EXPECT_EQ(entry.beep, c.beep) << what;
    }
    // One inch is 25.4 mm and is shown as 26, while 5 inches are exactly 127. Going back, 100 mm
    // are 3.937 inches and are shown with one decimal as 3.9.
    EXPECT_DOUBLE_EQ(ToShownMillimetres(1.0), 26.0) << "rounded up";
    EXPECT_DOUBLE_EQ(ToShownMillimetres(5.0), 127.0);
    EXPECT_DOUBLE_EQ(ToShownInches(127.0), 5.0);
    EXPECT_DOUBLE_EQ(ToShownInches(100.0), 3.9);
}

TEST(CustomSizes, TheAddDialogChecksItsSidesAndGivesInches)
{
    orquil::test::EnsureApplication();
    int beeps = 0;
    orquil::dialogs::SetBeepHookForTest([&] { ++beeps; });
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    CAddCustomFormat add(false);
    EXPECT_TRUE(add.InInches());
    EXPECT_EQ(add.WidthEdit()->text(), QStringLiteral("1.0"));
    add.WidthEdit()->selectAll();
    // 2 and 20 are within the limit. The last key makes 200, which is cut to 120 with the one beep
    // counted below.
    QTest::keyClicks(add.WidthEdit(), QStringLiteral("200"));
    EXPECT_EQ(add.WidthEdit()->text(), QStringLiteral("120.0"));
    EXPECT_EQ(beeps, 1);
    // Switching the unit converts what is in the edits: 120 inches to 3048 mm, and the height of 1
    // inch to 26 mm.
    add.UnitBox()->setCurrentIndex(1);
    EXPECT_FALSE(add.InInches());
    EXPECT_EQ(add.WidthEdit()->text(), QStringLiteral("3048"));
    EXPECT_EQ(add.HeightEdit()->text(), QStringLiteral("26"));
    // A side of 0 is refused at OK and becomes the largest.
    add.HeightEdit()->selectAll();
    QTest::keyClicks(add.HeightEdit(), QStringLiteral("0"));
    // Answers the warning that OK raises for the height of 0.
    prompts.QueueAnswer(IDOK);
    add.OnOk();
    float width = 0, height = 0;
    // After a refused OK there is no size to fetch. The height now shows the largest side, so the
    // user can correct it and press OK again.
    EXPECT_FALSE(add.GetSize(width, height));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(add.HeightEdit()->text(), QStringLiteral("3048"));
    add.HeightEdit()->selectAll();
    QTest::keyClicks(add.HeightEdit(), QStringLiteral("127"));
    add.OnOk();
    ASSERT_TRUE(add.GetSize(width, height));
    // Sizes are handed out in inches even though millimetres are shown: 3048 / 25.4 = 120 and 127
    // / 25.4 = 5.
    EXPECT_FLOAT_EQ(width, 120.0f);
    EXPECT_FLOAT_EQ(height, 5.0f);
    orquil::dialogs::SetBeepHookForTest({});
}

// Sizes of one's own join the list without being chosen, a listed size is refused, closing keeps
// them, and deleting the chosen one chooses the size in its place.
TEST(CustomSizes, AddedSizesAreOfferedKeptOnCloseAndDeleted)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\CustomSizeTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\CustomSizeTest");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    {
        CPrintDlg dialog;
        dialog.SetMode(1);
        dialog.SetSettingsKey(key);
        dialog.Initialise();
        QComboBox* sizes = dialog.SizeBox();
        ASSERT_NE(sizes, nullptr);
        // Count and selection are noted before anything is added, since the test is about how they
        // change.
        const int builtIn = sizes->count();
        const int current = sizes->currentIndex();
        prompts.QueueAnswer(IDOK);
        // A size that is already in the list is refused with a message, which the queued answer
        // closes.
        EXPECT_FALSE(dialog.AddCustomFormat(4.0f, 6.0f)) << "4 x 6 in is listed";
        EXPECT_EQ(prompts.Questions().size(), 1u);
        EXPECT_TRUE(dialog.AddCustomFormat(5.0f, 5.0f));
        EXPECT_EQ(sizes->count(), builtIn + 1);
        EXPECT_EQ(sizes->currentIndex(), current) << "a new size is offered, not chosen";
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("DeleteSizeButton"));
        ASSERT_NE(remove, nullptr);
        // The selected size is still a built-in one, and those cannot be deleted.
        EXPECT_FALSE(remove->isEnabled());
        dialog.reject();
    }
    FullPageSettings stored;
    LoadFullPageSettings(key, stored);
    // Width and height in inches with six decimals and a space between them. They were stored
    // although the dialog was closed by reject.
    EXPECT_EQ(stored.customFormats, u"5.000000 5.000000") << "closing keeps the sizes";
    {
        CPrintDlg dialog;
        dialog.SetMode(1);
        dialog.SetSettingsKey(key);
        dialog.Initialise();
        QComboBox* sizes = dialog.SizeBox();
        const int last = sizes->count() - 1;
        // The size added in the first dialog is the last row here, and its item data 7 is also
        // what nSize takes when it is chosen.
        EXPECT_EQ(sizes->itemData(last).toInt(), 7);
        sizes->setCurrentIndex(last);
        EXPECT_EQ(dialog.FullPage().nSize, 7);
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("DeleteSizeButton"));
        ASSERT_TRUE(remove->isEnabled());
        remove->click();
        // last was the highest row, so after the removal it equals the new count. Nothing follows
        // the deleted row, so the selection moves to the one before it, and nSize has to move
        // along.
        EXPECT_EQ(sizes->count(), last);
        EXPECT_EQ(sizes->currentIndex(), last - 1);
        EXPECT_EQ(dialog.FullPage().nSize, sizes->itemData(last - 1).toInt());
        EXPECT_EQ(dialog.FullPage().customFormats, u"");
        EXPECT_FALSE(remove->isEnabled());
        dialog.reject();
    }
    // Read again from the registry: the deletion has to outlast a reject just as the added size
    // did.
    LoadFullPageSettings(key, stored);
    EXPECT_EQ(stored.customFormats, u"");
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\CustomSizeTest");
}

// "Default" holds the current settings and is never listed; an empty list is greyed, and deleting
// a preset shows the first one left without applying it.
TEST(SheetPresets, DefaultIsNeverListedAndDeletingShowsTheFirstLeft)
{
    orquil::test::EnsureApplication();
    const std::u16string key = u"Software\\SheetPresetListTest\\PrintOptions";
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetListTest");
    CPrintDlg dialog;
    dialog.SetMode(2);
    dialog.SetSettingsKey(key);
    dialog.Initialise();
    CContactSheetPane* pane = dialog.SheetPane();
    ASSERT_NE(pane, nullptr);
    QComboBox* list = pane->PresetList();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled()) << "no presets yet";
    // The two presets get different column counts, so that it shows later whether one of them was
    // applied.
    dialog.ContactSheet().thumbColumns = 2;
    ASSERT_TRUE(pane->SavePresetAs(u"Beach"));
    dialog.ContactSheet().thumbColumns = 6;
    ASSERT_TRUE(pane->SavePresetAs(u"Holiday"));
    ASSERT_EQ(list->count(), 2);
    // Saving stores the current settings as well, so this looks for "Default" in any spelling
    // among the rows.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_NE(list->itemText(i).compare(QStringLiteral("Default"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(list->isEnabled());
    // The preset saved last is the one shown.
    EXPECT_EQ(list->currentText(), QStringLiteral("Holiday"));
    EXPECT_TRUE(pane->DeletePreset(u"Holiday"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Beach"));
    // Beach was stored with two columns. The 6 shows that the list moved on to it without loading
    // it into the dialog.
    EXPECT_EQ(dialog.ContactSheet().thumbColumns, 6) << "the first one left is not applied";
    EXPECT_TRUE(pane->DeletePreset(u"Beach"));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled());
    dialog.reject();
    RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetPresetListTest");
}

} // namespace page_settings_pane_test
