// The resize wizard offscreen: one entry resized from the first page to the end.

#include "batch/wizards/CResizeWizard.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

namespace {

using batchtest::kPng;

// Drives the resize wizard over one 40 x 20 picture. Two tests run it to the end and check the
// written file and the tool's fields; the other two work the controls of the shown first page and
// cancel. The tool carries the settings both ways: the page starts from them, and the choices made
// there are read back from the tool once Next has been pressed. So the tool is filled before the
// sheet is made.
class ResizeWizardTest : public batchtest::WizardToolTest {
protected:
    /// The tool over one 40 x 20 picture, one.png.
    CBatchResize& ToolOverOnePicture()
    {
        const auto source = Folder() / "one.png";
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(WriteImage(source, kPng, 40, 20));
        entries.Add(Entry(source));
        m_tool = std::make_unique<CBatchResize>(&host, &changed, &added, &removed, u"help.chm");
        m_tool->SetEntries(&entries);
        return *m_tool;
    }

private:
    // Keeps the returned reference valid for the whole test, and is destroyed before the inherited
    // objects whose addresses the tool was given.
    std::unique_ptr<CBatchResize> m_tool;
};

TEST_F(ResizeWizardTest, OneEntryIsResizedBesideItsSource)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 40, 20));
    entries.Add(Entry(source));
    CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchResize::PERCENT;
    tool.percent = 50;
    tool.autoClose = 1;
    auto sheet = MakeResizeWizard(tool, nullptr);
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    // Half of 40 is 20. The output stands beside the source under the added _resized, and is the
    // one entry in added.
    EXPECT_EQ(Read(Folder() / "one_resized.png").width, 20);
    EXPECT_EQ(added.GetCount(), 1);
}

TEST_F(ResizeWizardTest, AChangeOfUnitKeepsThePrintSize)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 40, 20));
    entries.Add(Entry(source));
    CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchResize::PRINT;
    tool.printWidth = 6.0;
    tool.printHeight = 4.0;
    tool.unit = CBatchResize::INCHES;
    auto sheet = MakeResizeWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetPage(0);
    auto* unit = page->findChild<QComboBox*>(QStringLiteral("printUnit"));
    auto* width = page->findChild<QDoubleSpinBox*>(QStringLiteral("printWidth"));
    auto* height = page->findChild<QDoubleSpinBox*>(QStringLiteral("printHeight"));
    // The unit to choose and the values the two boxes must then show for the same 6 x 4 inch
    // print.
    struct Step {
        int unit;
        double width, height;
    };
    // 6 x 2.54 is 15.24 and 4 x 2.54 is 10.16. The steps go back to inches and later from
    // millimetres to centimetres, so a rounding error carried from one change to the next would
    // show.
    const Step steps[] = {{CBatchResize::CENTIMETRES, 15.24, 10.16},
                          {CBatchResize::INCHES, 6.0, 4.0},
                          {CBatchResize::MILLIMETRES, 152.4, 101.6},
                          {CBatchResize::CENTIMETRES, 15.24, 10.16}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.unit);
        // The unit constants serve as indexes into the box, so its items must stand in the same
        // order. The first step differs from the starting unit, so it is a real change.
        unit->setCurrentIndex(step.unit);
        EXPECT_DOUBLE_EQ(width->value(), step.width);
        EXPECT_DOUBLE_EQ(height->value(), step.height);
    }
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(ResizeWizardTest, WithTheAspectKeptOnlyTheSideTheFitFollowsIsTyped)
{
    CBatchResize& tool = ToolOverOnePicture();
    // Both aspect boxes start off, so the unticked state can be checked first and ticking them is
    // a real change.
    tool.keepAspect = 0;
    tool.keepAspectPrint = 0;
    auto sheet = MakeResizeWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetPage(0);
    // The pixel size and the print size follow the same rule, each under its own mode.
    const struct {
        int mode;
        const char *keep, *fit, *width, *height;
    } sizes[] = {{CBatchResize::PIXELS, "keepAspect", "fit", "pixelWidth", "pixelHeight"},
                 {CBatchResize::PRINT, "keepAspectPrint", "fitPrint", "printWidth", "printHeight"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.keep);
        // The mode value is used as an index into all radio buttons of the page, so the mode
        // buttons must come first and in the order of the constants.
        page->findChildren<QRadioButton*>().at(size.mode)->click();
        auto* keep = page->findChild<QCheckBox*>(QString::fromLatin1(size.keep));
        auto* fit = page->findChild<QComboBox*>(QString::fromLatin1(size.fit));
        // Looked up by the common base class, so one loop can serve both the pixel boxes and the
        // print boxes.
        auto* width = page->findChild<QAbstractSpinBox*>(QString::fromLatin1(size.width));
        auto* height = page->findChild<QAbstractSpinBox*>(QString::fromLatin1(size.height));
        ASSERT_TRUE(keep && fit && width && height);
        EXPECT_FALSE(fit->isEnabled()) << "without the aspect kept there is nothing to fit";
        EXPECT_TRUE(width->isEnabled() && height->isEnabled());
        keep->setChecked(true);
        // A fit to the width leaves only the width to type, and a fit to the height only the
        // height. The other two fits need both sides.
        const struct {
            int fit;
            bool width, height;
        } cases[] = {{CBatchResize::FIT_WIDTH, true, false},
                     {CBatchResize::FIT_HEIGHT, false, true},
                     {CBatchResize::FIT_INSIDE, true, true},
                     {CBatchResize::FIT_FILL, true, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.fit);
            fit->setCurrentIndex(c.fit);
            EXPECT_TRUE(fit->isEnabled());
            EXPECT_EQ(width->isEnabled(), c.width);
            EXPECT_EQ(height->isEnabled(), c.height);
        }
    }
    // The page starts the run.
    EXPECT_EQ(sheet->NextButton()->text().toStdU16String(), orquil::lang::LoadString(4169));
    EXPECT_FALSE(sheet->BackButton()->isVisible());
    // Next hands the page's choices to the tool. The loop ended on the print size with FIT_FILL,
    // so that is the value expected in fitPrint.
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    EXPECT_EQ(tool.keepAspectPrint, 1) << "the print size's own box reaches the run";
    EXPECT_EQ(tool.fitPrint, CBatchResize::FIT_FILL);
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(ResizeWizardTest, TheOutputOptionsEnableWhatTheOutputUsesAndAreWritten)
{
    CBatchResize& tool = ToolOverOnePicture();
    tool.mode = CBatchResize::PERCENT;
    tool.percent = 50;
    // Starts on replacing the source, so the first readings in the callback see the overwrite and
    // browse controls switched off.
    tool.output = CBatchResize::REPLACE_SOURCE;
    tool.autoClose = 1;
    auto sheet = MakeResizeWizard(tool, nullptr);
    // All start as the opposite of what is expected, so the checks fail if the callback is not
    // run.
    bool overwriteOffForReplace = false, browseOffForReplace = false, overwriteOnBeside = false;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              auto* overwrite = page->findChild<QComboBox*>(QStringLiteral("overwrite"));
                                              overwriteOffForReplace = !overwrite->isEnabled();
                                              browseOffForReplace =
                                                  !page->findChild<QPushButton*>(QStringLiteral("browse"))->isEnabled();
                                              page->findChild<QRadioButton*>(QStringLiteral("output1"))->click();
                                              // Read again after the click on output1: the same
                                              // overwrite box must now be enabled.
                                              overwriteOnBeside = overwrite->isEnabled();
                                              for (const char* name : {"keepCatalogue", "keepMetadata", "saveSettings"})
                                                  page->findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(false);
                                          }),
              1);
    EXPECT_TRUE(overwriteOffForReplace);
    EXPECT_TRUE(browseOffForReplace);
    EXPECT_TRUE(overwriteOnBeside);
    EXPECT_EQ(tool.output, CBatchResize::BESIDE_SOURCE);
    EXPECT_EQ(tool.keepCatalogueInfo, 0);
    EXPECT_EQ(tool.keepMetadata, 0);
    EXPECT_EQ(tool.rememberSettings, 0);
    // The choice made on the page reached the run as well as the field: the half-size picture is
    // in a new file beside the source.
    EXPECT_EQ(Read(Folder() / "one_resized.png").width, 20);
}

} // namespace
