// The rotate wizard offscreen: one entry turned from the first page to the end.

#include "batch/tools/BatchHistory.h"
#include "batch/wizards/CRotateWizard.h"
#include "core/ui/DibView.h"
#include "platform/base/Text.h"
#include "platform/gdi/CDC.h"
#include "core/RegistrySettings.h"
#include "imageio/Image.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "tests/support/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

/// Opens the options dialog through the page's Options button; edit changes it, then OK is pressed.
/// True when the dialog ended with it (false: it stayed open and was cancelled).
bool EditOptions(QWidget* page, const std::function<void(QDialog&)>& edit)
{
    // The timer callback writes this local through a reference, so the helper depends on click()
    // returning only after the dialog has closed.
    bool ended = false;
    // The callback is queued before the click because the modal dialog runs its own event loop
    // inside click(). It fires on that loop, when the dialog is already the active modal widget.
    // Queued after the click, it would come too late to touch the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The object name makes sure the options dialog is the one being edited. With another
        // modal window, or none, edit is not called and the result stays false.
        if (dialog == nullptr || dialog->objectName() != QLatin1String("rotateOptions"))
            return;
        edit(*dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // An accepted dialog has hidden itself by the time click() returns. One that refused its
        // input is still visible, and it has to be rejected here so that its event loop ends and
        // the page's click() can return.
        ended = !dialog->isVisible();
        if (!ended)
            dialog->reject();
    });
    page->findChild<QPushButton*>(QStringLiteral("options"))->click();
    return ended;
}

/// The operation button of the page.
QCheckBox* OperationButton(QWidget* page, int operation)
{
    // Callers use the result without a null check, so the number must be one that the page has a
    // button for. The tests loop over 1 to 8; CBatchRotate::NONE stands for no button being
    // checked and is not passed here.
    return page->findChild<QCheckBox*>(QStringLiteral("operation%1").arg(operation));
}

/// The bitmap the preview window shows (it holds the bitmap, never a copy); null when none.
QImage PreviewShown(const QWidget* page)
{
    const auto* preview = page->findChild<DibView*>(QStringLiteral("preview"));
    // The picture is read at the moment of the call, so a test asks again after each change of
    // operation instead of reusing an earlier result.
    return DibToQImage(preview->GetInfo(), preview->GetBits());
}

/// Processes events until the preview shows a picture; false after ten seconds without one.
bool WaitForPreview(QWidget* page)
{
    // The condition is tested before any waiting, so a picture that is already there returns at
    // once. Otherwise 1000 rounds of 10 ms give the ten seconds. Events have to be processed in
    // between, because the decoded picture reaches the page through the event loop.
    for (int i = 0; i < 1000 && PreviewShown(page).isNull(); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return !PreviewShown(page).isNull();
}

// Captions are compared with the loaded string, not with literals, so the expectations follow
// whatever text the resource holds.
QString String(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

// The entry table, the host and the changed, added and removed tables come from the base fixture.
// The tools built in these tests receive their addresses, so a tool has to be gone before the
// fixture is.
class RotateWizardTest : public batchtest::WizardToolTest {
protected:
    /// The tool over the one picture, with the operation and the wizard closing when done.
    std::unique_ptr<CBatchRotate> OneEntryTool(const std::filesystem::path& source, int operation)
    {
        // The entry goes into the fixture's own table, and the tool is given a pointer to that
        // table. A second call in the same test would therefore leave both tools with two entries.
        entries.Add(Entry(source));
        auto tool = std::make_unique<CBatchRotate>(&host, &changed, &added, &removed, u"help.chm");
        tool->SetEntries(&entries);
        tool->operation = operation;
        // With this set the wizard ends by itself after a run without errors, so a test needs no
        // press of Finish. A test that wants to see the finished state sets it back to 0 before
        // making the sheet.
        tool->autoClose = 1;
        return tool;
    }
};

// A quarter turn swaps the sides: 20 by 10 becomes 10 by 20. Reading a width of 10 from the file
// shows that the result was written to disk and not just previewed, and the changed table must
// list that one file.
TEST_F(RotateWizardTest, OneEntryTurnsAndClosesByItself)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    EXPECT_EQ(Read(source).width, 10);
    EXPECT_EQ(changed.GetCount(), 1);
}

TEST_F(RotateWizardTest, TheHeaderBandNamesEachPageButTheFinishPage)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    const auto text = [](unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); };
    struct Page {
        unsigned title, subtitle;
        bool exterior;
    };
    // The rows are in page order, each with the string ids of its title and subtitle. The last
    // page is the exterior one, which has no header band.
    const Page pages[] = {{4191, 4202, false}, {4198, 4199, false}, {4185, 4186, true}};
    ASSERT_EQ(sheet->GetPageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const orquil::ui::CPropertyPage* page = sheet->GetPage(i);
        const Page& expected = pages[i];
        EXPECT_EQ(page->IsExterior(), expected.exterior);
        // An exterior page must report empty header texts. Its title is looked for among the
        // labels on the page itself further down, where the count is 1 for that page and 0 for the
        // others.
        EXPECT_EQ(page->HeaderTitle(), expected.exterior ? QString() : text(expected.title));
        EXPECT_EQ(page->HeaderSubtitle(), expected.exterior ? QString() : text(expected.subtitle));
        // The title is shown once: in the band, or on a page that has none.
        int onPage = 0;
        for (const QLabel* label : page->findChildren<QLabel*>())
            onPage += label->text() == text(expected.title) ? 1 : 0;
        EXPECT_EQ(onPage, expected.exterior ? 1 : 0);
    }

    // The band shows the texts of the active page, so the first page is activated before the
    // band's labels are counted.
    ASSERT_TRUE(sheet->SetActivePage(0));
    int inBand = 0;
    // Searching the sheet also finds the labels inside its pages. Those that descend from the
    // first page are left out, so a count of 1 means that the title stands exactly once outside
    // that page.
    for (const QLabel* label : sheet->findChildren<QLabel*>())
        if (!sheet->GetPage(0)->isAncestorOf(label) && label->text() == text(4191))
            ++inBand;
    EXPECT_EQ(inBand, 1);
}

// The last argument of WriteImage makes a TIFF of two pages, which gives the box for all pages
// something to act on. The two boxes live in different places: the metadata box in the options
// dialog, the pages box on the main page.
TEST_F(RotateWizardTest, TheAllPagesAndKeepMetadataBoxesReachTheRun)
{
    const auto source = Folder() / "pages.tif";
    ASSERT_TRUE(WriteImage(source, batchtest::kTif, 20, 10, 2));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    // The initial state is copied out of the dialog because the callback unticks the box right
    // afterwards. It starts as false, so the check below also fails if the callback did not run.
    bool keptAtFirst = false;
    EXPECT_TRUE(EditOptions(sheet->GetPage(0), [&](QDialog& dialog) {
        orquil::test::ShotWindow(dialog, "rotate-options", "ORQUIL_BATCH_SHOTS");
        auto* keep = dialog.findChild<QCheckBox*>(QStringLiteral("keepMetadata"));
        keptAtFirst = keep->isChecked();
        keep->setChecked(false);
    }));
    EXPECT_TRUE(keptAtFirst);
    bool found = false;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              auto* allPages = page->findChild<QCheckBox*>(QStringLiteral("allPages"));
                                              found = allPages != nullptr;
                                              // Leaving the callback here avoids using a null
                                              // pointer. The wizard still runs to its end, and the
                                              // assertion on found after the run stops the test.
                                              if (!found)
                                                  return;
                                              orquil::test::ShotWindow(*sheet, "rotate-main-page",
                                                                       "ORQUIL_BATCH_SHOTS");
                                              EXPECT_FALSE(allPages->isChecked()) << "off until asked for";
                                              allPages->setChecked(true);
                                          }),
              1);
    ASSERT_TRUE(found);
    // Both values are read from the tool after the run: the pages box was ticked and gives 1, the
    // metadata box was unticked and gives 0.
    EXPECT_EQ(tool->allPages, 1);
    EXPECT_EQ(tool->keepMetadata, 0);
    // The file is opened again from disk, so the checks see what the run wrote. Page numbers start
    // at 0, which makes page 1 the second one; a width of 10 instead of 20 shows that it was
    // turned as well.
    Image image(source.u16string().c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_EQ(image.GetPageCount(), 2);
    EXPECT_EQ(image.GetWidth(1), 10) << "the second page turned too";
}

// The two pictures differ in width, 20 and 30, so the sizes read at the end also tell which
// operation went to which file.
TEST_F(RotateWizardTest, PerFileModeStepsThroughTheFilesAndBackKeepsEachChoice)
{
    const auto first = Folder() / "first.png";
    const auto second = Folder() / "second.png";
    ASSERT_TRUE(WriteImage(first, kPng, 20, 10));
    ASSERT_TRUE(WriteImage(second, kPng, 30, 10));
    entries.Add(Entry(first));
    entries.Add(Entry(second));
    CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(u"", Folder().u16string(), &entries);
    // This is set after LoadSettings so that the wizard starts with these values whatever the
    // settings held. Without a common operation the page goes through the files one at a time.
    tool.applyToAll = 0;
    tool.autoClose = 1;
    auto sheet = MakeRotateWizard(tool, nullptr);
    // Each step: what the page shows, then the choice made and the button pressed.
    struct Step {
        const char* shown;
        int shownOperation, choice, button;
    };
    // The first two steps find no operation and choose one for each file. Back in step 2 returns
    // to the first file, where step 3 must find the right turn still chosen. Next then leads to
    // the second file, where step 4 must find the mirror, and the last Next starts the run.
    const Step steps[] = {
        {"1/2", CBatchRotate::NONE, CBatchRotate::TURN_RIGHT, orquil::ui::PSBTN_NEXT},
        {"2/2", CBatchRotate::NONE, CBatchRotate::MIRROR, orquil::ui::PSBTN_BACK},
        {"1/2", CBatchRotate::TURN_RIGHT, CBatchRotate::TURN_RIGHT, orquil::ui::PSBTN_NEXT},
        {"2/2", CBatchRotate::MIRROR, CBatchRotate::MIRROR, orquil::ui::PSBTN_NEXT},
    };
    std::size_t next = 0;
    std::vector<std::string> failures;
    // DoModal() blocks until the wizard closes, so a timer that fires inside its event loop plays
    // the user.
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // At 20 ms a tick, 6000 ticks are about two minutes. Cancel then ends a wizard that hangs,
        // and the checks after DoModal() report the failure.
        if (++ticks > 6000) {
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
            return;
        }
        // Once the steps are used up or the run page is showing, further ticks do nothing, and the
        // wizard closes by itself after the run.
        if (sheet->GetActiveIndex() != 0 || next >= std::size(steps))
            return;
        QWidget* page = sheet->GetActivePage();
        // Each file's picture is decoded for the preview before the step is taken.
        if (PreviewShown(page).isNull())
            return;
        // The index moves on before the checks, so next is now the number of the step counted from
        // 1. Odd steps (1 and 3) belong to the first file and even ones (2 and 4) to the second,
        // which is what next % 2 tests below.
        const Step& step = steps[next++];
        const QString text = page->findChild<QLabel*>(QStringLiteral("fileText"))->text() + QLatin1Char(' ') +
                             page->findChild<QLabel*>(QStringLiteral("position"))->text();
        if (!text.contains(QLatin1String(step.shown)) || !text.contains(QLatin1String(next % 2 == 1 ? "first" : "second")))
            failures.push_back("step " + std::to_string(next) + " shows " + text.toStdString());
        int shown = CBatchRotate::NONE;
        // If no button is checked, shown keeps the value NONE, which is what the first visit to
        // each file expects.
        for (int op = 1; op <= 8; ++op)
            if (OperationButton(page, op)->isChecked())
                shown = op;
        if (shown != step.shownOperation)
            failures.push_back("step " + std::to_string(next) + " shows operation " + std::to_string(shown));
        // In steps 3 and 4 this button is already checked, so the call changes nothing and the
        // preview checked below is the one the page restored by itself.
        OperationButton(page, step.choice)->setChecked(true);
        // Both pictures are wider than tall: the preview shows the turn chosen.
        const QImage shownPicture = PreviewShown(page);
        // A turned 20 by 10 picture is 10 by 20 and so taller than wide, while a mirrored 30 by 10
        // picture keeps its shape. Tall must therefore go with the right turn and with nothing
        // else in the table.
        const bool tall = shownPicture.height() > shownPicture.width();
        if (tall != (step.choice == CBatchRotate::TURN_RIGHT))
            failures.push_back("step " + std::to_string(next) + " previews the wrong turn");
        // The button is pressed last because it moves the page to another file or starts the run,
        // after which the checks above would look at the wrong state.
        sheet->PressButton(step.button);
    });
    driver.start(20);
    EXPECT_EQ(sheet->DoModal(), 1);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
    // All four steps must have been taken. This tells a finished run from one that the time limit
    // cancelled halfway.
    EXPECT_EQ(next, std::size(steps));
    EXPECT_EQ(Read(first).width, 10) << "turned right";
    EXPECT_EQ(Read(second).width, 30) << "mirrored";
    EXPECT_EQ(Read(second).height, 10);
    EXPECT_EQ(tool.applyToAll, 0);
}

TEST_F(RotateWizardTest, TheForceBoxReachesTheToolAndAJpegOfPartBlocksTurnsEitherWay)
{
    // Unticked: the JPEG is decoded and turned; ticked: the lossless transform alone, which turns
    // the partial edge blocks by encoding the picture again. Either way the whole picture turns.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        const auto source = Folder() / (force ? "forced.jpg" : "plain.jpg");
        // Neither side is a multiple of the 8 pixel JPEG block: 30 is 3 blocks and 6 pixels, 10 is
        // 1 block and 2 pixels. Both edges thus have partial blocks, the case a lossless turn
        // cannot do by rearranging blocks alone.
        ASSERT_TRUE(WriteImage(source, kJpg, 30, 10));
        // Each pass has its own table with one entry, so the second run does not process the first
        // pass's file again.
        CDirRefTable one;
        one.Add(Entry(source));
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        tool.operation = CBatchRotate::TURN_RIGHT;
        // The tool starts with the opposite of the wanted value. The check after the run can then
        // pass only if the dialog really carried the box's state over to the tool.
        tool.forceLossless = force ? 0 : 1;
        tool.autoClose = 1;
        auto sheet = MakeRotateWizard(tool, nullptr);
        EXPECT_TRUE(EditOptions(sheet->GetPage(0), [&](QDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("forceLossless"))->setChecked(force);
        }));
        batchtest::RunFromFirstPage(*sheet, {}, true);
        EXPECT_EQ(tool.forceLossless, force ? 1 : 0);
        EXPECT_EQ(Read(source).width, 10);
        EXPECT_EQ(Read(source).height, 30);
        // Both ways must also finish without reporting an error line, not merely produce the right
        // size.
        EXPECT_TRUE(tool.GetErrorList().empty());
    }
}

TEST_F(RotateWizardTest, AutomaticPreviewsTheTurnTheRunWillMake)
{
    // The orientation tag is written by an external program, so the test is skipped where that
    // program is missing.
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // With the decoder's own turning off, 6 and 8 are turned by the run and so in the preview; with
    // it on, or without a turn to make, the picture is shown as it is decoded.
    struct Case {
        int exifRotate, orientation, sameAs;
    };
    // In the first two rows the automatic choice must look like a right and a left turn.
    // Orientation 1 needs no turn. In the last row the decoder has already turned the picture, so
    // the automatic choice must not turn it a second time.
    const Case cases[] = {{0, 6, CBatchRotate::TURN_RIGHT},
                          {0, 8, CBatchRotate::TURN_LEFT},
                          {0, 1, CBatchRotate::NONE},
                          {1, 6, CBatchRotate::NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.exifRotate) + " " + std::to_string(c.orientation));
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd");
        // The setting is written before the wizard exists, because the preview is decoded once the
        // page is shown and has to be decoded under this value.
        settings.WriteInt(u"ExifRotate", c.exifRotate);
        // Both numbers go into the name, for example auto06.jpg, so each case works on a fresh
        // file.
        const auto source = Folder() / ("auto" + std::to_string(c.exifRotate) + std::to_string(c.orientation) + ".jpg");
        ASSERT_TRUE(WriteImage(source, kJpg, 32, 16));
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n",
                                  "-Orientation=" + std::to_string(c.orientation), source.string()});
        CDirRefTable one;
        one.Add(Entry(source));
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        auto sheet = MakeRotateWizard(tool, nullptr);
        sheet->show();
        ASSERT_TRUE(sheet->SetActivePage(0));
        QWidget* page = sheet->GetPage(0);
        ASSERT_TRUE(WaitForPreview(page));
        // The placeholder gives way to the picture.
        EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("previewPlaceholder"))->isVisible());
        // This is the picture as decoded, before any operation is chosen. It is also the expected
        // result for the cases without a turn.
        const QImage original = PreviewShown(page);
        QImage expected = original;
        // The reference picture comes from the page itself: the explicit turn is chosen first and
        // its preview kept for comparison with the automatic one.
        if (c.sameAs != CBatchRotate::NONE) {
            OperationButton(page, c.sameAs)->setChecked(true);
            expected = PreviewShown(page);
            // A turned 32 by 16 picture has another size. Without this check, a preview that
            // ignored both buttons would pass the comparison below.
            EXPECT_NE(expected.size(), original.size());
            // The preview window takes the turned picture's size plus 4 and stays centred in its box.
            const QWidget* preview = page->findChild<QWidget*>(QStringLiteral("preview"));
            const QWidget* box = page->findChild<QWidget*>(QStringLiteral("previewBox"));
            EXPECT_EQ(preview->size(), expected.size() + QSize(4, 4));
            // geometry() is in the coordinates of the preview's parent and rect() in the box's
            // own, so the two centres can be compared directly because the preview lies inside
            // that box.
            EXPECT_EQ(preview->geometry().center(), box->rect().center());
        }
        // Choosing the automatic operation replaces the explicit turn from above, so the preview
        // is computed again from the decoded picture.
        OperationButton(page, CBatchRotate::AUTOMATIC)->setChecked(true);
        EXPECT_EQ(PreviewShown(page), expected);
        // Cancelling closes the sheet without a run, so the test is about the preview alone.
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    }
}

TEST_F(RotateWizardTest, ThePlaceholderStaysUntilAPictureIsShown)
{
    // A picture replaces the placeholder; a file that cannot be decoded keeps it.
    for (const bool decodable : {true, false}) {
        SCOPED_TRACE(decodable);
        const auto source = Folder() / (decodable ? "good.jpg" : "broken.jpg");
        // The broken file is written through a temporary stream, which is flushed and closed at
        // the end of its statement. The text is therefore on disk before the wizard tries to
        // decode it.
        if (decodable)
            ASSERT_TRUE(WriteImage(source, kJpg, 32, 16));
        else
            std::ofstream(source) << "not a picture";
        CDirRefTable one;
        one.Add(Entry(source));
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        auto sheet = MakeRotateWizard(tool, nullptr);
        // A widget in a hidden window never counts as visible, so the sheet has to be shown for
        // the visibility check on the placeholder to mean anything.
        sheet->show();
        ASSERT_TRUE(sheet->SetActivePage(0));
        QWidget* page = sheet->GetPage(0);
        auto* placeholder = page->findChild<QLabel*>(QStringLiteral("previewPlaceholder"));
        ASSERT_NE(placeholder, nullptr);
        if (decodable) {
            ASSERT_TRUE(WaitForPreview(page));
        } else {
            // The decode fails at once; a second is plenty for its answer to arrive.
            for (int i = 0; i < 100; ++i) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
        }
        EXPECT_EQ(placeholder->isVisible(), !decodable);
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    }
}

TEST_F(RotateWizardTest, TheOperationButtonsHoldOneChoiceThatAClickTakesBack)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    // Starting without an operation leaves every button off, and the first preview is the picture
    // as decoded.
    const auto tool = OneEntryTool(source, CBatchRotate::NONE);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetPage(0);
    ASSERT_TRUE(WaitForPreview(page));
    const QImage original = PreviewShown(page);
    // Real mouse clicks are used here instead of setChecked(), because taking a choice back is
    // something a click on a checked button does.
    QTest::mouseClick(OperationButton(page, CBatchRotate::TURN_LEFT), Qt::LeftButton);
    QTest::mouseClick(OperationButton(page, CBatchRotate::MIRROR), Qt::LeftButton);
    EXPECT_FALSE(OperationButton(page, CBatchRotate::TURN_LEFT)->isChecked()) << "one choice at a time";
    // Mirroring keeps the size, so the comparison is of the pixels: the expected picture is
    // flipped left to right and not top to bottom.
    EXPECT_EQ(PreviewShown(page), original.mirrored(true, false));
    // A click on the choice that is on takes it back: the preview shows the picture as it is.
    QTest::mouseClick(OperationButton(page, CBatchRotate::MIRROR), Qt::LeftButton);
    for (int op = 1; op <= 8; ++op)
        EXPECT_FALSE(OperationButton(page, op)->isChecked()) << op;
    EXPECT_EQ(PreviewShown(page), original);
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("allPages"))->isEnabled()) << "a single page";
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

// The sheet is shown but not run modally, so the test itself processes events between the steps
// and can read the widgets in each state.
TEST_F(RotateWizardTest, BackNextAndBackspaceStepThroughTheFilesUnderTheirNames)
{
    std::vector<std::filesystem::path> paths;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        paths.push_back(Folder() / name);
        ASSERT_TRUE(WriteImage(paths.back(), kPng, 20, 10));
        entries.Add(Entry(paths.back()));
    }
    CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(u"", Folder().u16string(), &entries);
    tool.applyToAll = 0;
    auto sheet = MakeRotateWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetPage(0);
    auto* position = page->findChild<QLabel*>(QStringLiteral("position"));
    struct Step {
        const char* shown;
        bool back;
        unsigned next;
    };
    // Each state, then what leads to the next one.
    const auto expect = [&](const Step& step) {
        SCOPED_TRACE(step.shown);
        EXPECT_EQ(position->text(), String(4194) + QLatin1Char(' ') + QLatin1String(step.shown));
        EXPECT_EQ(sheet->BackButton()->isEnabled(), step.back);
        EXPECT_EQ(sheet->BackButton()->text(), String(4093));
        EXPECT_EQ(sheet->NextButton()->text(), String(step.next));
        // The buttons take the width of their captions.
        for (const QPushButton* button : {sheet->BackButton(), sheet->NextButton()})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
    };
    QApplication::processEvents();
    expect({"1/3", false, 4092});
    QTest::keyClick(page, Qt::Key_Backspace);
    expect({"1/3", false, 4092}); // nothing before the first file
    // Two presses lead from the first file to the third. It is the last one, so the caption of
    // Next changes and Back becomes available.
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    QApplication::processEvents();
    expect({"3/3", true, 4200});
    // The key is sent to an operation button, not to the page. Stepping back must also work while
    // a button has the focus, so the key has to get past the button.
    QTest::keyClick(OperationButton(page, CBatchRotate::TURN_LEFT), Qt::Key_Backspace);
    QApplication::processEvents();
    expect({"2/3", true, 4092});
    // One operation for all: Next starts the run at once and Back has nowhere to go.
    page->findChild<QCheckBox*>(QStringLiteral("applyToAll"))->setChecked(true);
    QApplication::processEvents();
    // Ticking the box on the second file also returns the position to the first one.
    expect({"1/3", false, 4200});
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);

    // One file is first and last: the box for all is off and disabled.
    CDirRefTable one;
    one.Add(Entry(paths.front()));
    CBatchRotate single(&host, &changed, &added, &removed, u"help.chm");
    single.LoadSettings(u"", Folder().u16string(), &one);
    auto alone = MakeRotateWizard(single, nullptr);
    alone->show();
    ASSERT_TRUE(alone->SetActivePage(0));
    // The single entry alone decides this state; the test sets nothing on the tool after loading
    // its settings.
    const auto* forAll = alone->GetPage(0)->findChild<QCheckBox*>(QStringLiteral("applyToAll"));
    EXPECT_FALSE(forAll->isEnabled());
    EXPECT_FALSE(forAll->isChecked());
    EXPECT_EQ(alone->NextButton()->text(), String(4200));
    EXPECT_FALSE(alone->BackButton()->isEnabled());
    alone->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(RotateWizardTest, TheOptionsDialogEnablesWhatTheOutputUsesAndKeepsAFolderItMayUse)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\RotateOptions";
    // Asked whether a missing folder is to be made: the answer given here.
    struct AnsweringHost : CWizardToolHost {
        using CWizardToolHost::CWizardToolHost;
        bool ShowMessage(unsigned, bool) override { return answer; }
        bool answer = true;
    } answering{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    entries.Add(Entry(source));
    // The tool keeps a pointer to the answering host. It is declared after the host and is
    // therefore destroyed before it.
    const auto tool = std::make_unique<CBatchRotate>(&answering, &changed, &added, &removed, u"help.chm");
    tool->LoadSettings(key, Folder().u16string(), &entries);
    auto sheet = MakeRotateWizard(*tool, nullptr, key);
    struct Case {
        int mode;
        bool folder, overwrite;
    };
    // Mode 0 uses neither control, mode 1 only the overwrite choice, and mode 2 the folder as
    // well.
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_TRUE(EditOptions(sheet->GetPage(0), [&](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("output%1").arg(c.mode))->click();
            EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("outputFolder"))->isEnabled(), c.folder);
            EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("overwrite"))->isEnabled(), c.overwrite);
            // Mode 2 needs a folder. This one does not exist yet, so pressing OK asks the host,
            // which agrees at this point.
            if (c.mode == 2)
                dialog.findChild<QComboBox*>(QStringLiteral("outputFolder"))->setEditText(
                    QString::fromStdString((Folder() / "turned").string()));
        }));
        EXPECT_EQ(tool->outputMode, c.mode);
    }
    EXPECT_EQ(tool->outputFolder, (Folder() / "turned").u16string());
    EXPECT_TRUE(std::filesystem::is_directory(Folder() / "turned")) << "made when the user agreed";
    // The accepted folder must also have been stored under the wizard's key, at the front of the
    // folder history.
    const std::vector<std::u16string> history = ReadHistory(key, u"BatchRotateHistDstFolders");
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), (Folder() / "turned").u16string());
    // A folder the user refuses to make keeps the dialog open and the folder as it was.
    answering.answer = false;
    // The tool is still in mode 2 from the last case, so the folder typed here counts. OK leaves
    // the dialog open, EditOptions rejects it and returns false, and the typed folder must not
    // reach the tool.
    EXPECT_FALSE(EditOptions(sheet->GetPage(0), [&](QDialog& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("outputFolder"))->setEditText(
            QString::fromStdString((Folder() / "refused").string()));
    }));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "refused"));
    EXPECT_EQ(tool->outputFolder, (Folder() / "turned").u16string());
}

TEST_F(RotateWizardTest, TheOptionsDialogOpensItsOwnHelp)
{
    // No help pages here: the message that names the missing page tells which one was asked for.
    // The pages' own topic is shown with the other tools' in ToolWizardHelpTest.
    orquil::dialogs::SetHelpFolder(Folder() / "help");
    orquil::window::CScriptedPromptService prompts;
    // The scoped object refers to the scripted service, so it is declared after it and goes first.
    orquil::window::CScopedPromptService scoped{&prompts};
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    // The answer is queued beforehand, because the message is asked for while the Help click is
    // still being handled.
    prompts.QueueAnswer(IDOK);
    // Help leaves the dialog open. EditOptions then presses OK, which closes it and lets the test
    // go on to the question that was recorded.
    EditOptions(sheet->GetPage(0), [&](QDialog& dialog) {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    });
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const std::string asked = orquil::text::Utf16ToUtf8(prompts.Questions().back().text);
    EXPECT_NE(asked.find("5550.html"), std::string::npos) << asked;
    // The folder is not tied to any object of this test, so it is set back here for the tests that
    // follow.
    orquil::dialogs::SetHelpFolder({});
}

TEST_F(RotateWizardTest, ARunWithoutLinesOffersFinishAloneWhenItDoesNotCloseByItself)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    // The helper turns closing by itself on. It is turned off here, before the sheet is made, so
    // the wizard waits on the run page.
    tool->autoClose = 0;
    auto sheet = MakeRotateWizard(*tool, nullptr);
    bool seen = false;
    QTimer driver;
    int ticks = 0;
    // Each tick acts on the state it finds: Next on the first page, nothing while the run goes on,
    // and the checks once the run page offers Finish.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 6000) {
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        } else if (sheet->GetActiveIndex() == 0) {
            sheet->PressButton(orquil::ui::PSBTN_NEXT);
        } else if (sheet->GetActiveIndex() == 1 && (sheet->GetWizardButtons() & orquil::ui::PSWIZB_FINISH)) {
            // The run is over and cannot be undone: only Finish is left.
            seen = true;
            EXPECT_EQ(sheet->FinishButton()->text(), String(4045));
            EXPECT_TRUE(sheet->FinishButton()->isEnabled());
            EXPECT_FALSE(sheet->CancelButton()->isEnabled());
            EXPECT_TRUE(sheet->NextButton()->isHidden());
            EXPECT_TRUE(sheet->BackButton()->isHidden());
            sheet->PressButton(orquil::ui::PSBTN_FINISH);
        }
    });
    driver.start(20);
    EXPECT_EQ(sheet->DoModal(), 1);
    // The checks on the buttons sit inside the callback. Without this flag they could be skipped
    // unnoticed if the finished state never came up.
    EXPECT_TRUE(seen);
    EXPECT_EQ(Read(source).width, 10);
}

} // namespace
