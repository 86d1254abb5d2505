// The rotate wizard offscreen: one entry turned from the first page to the end.

#include "batch/wizards/CRotateWizard.h"
#include "imageio/Image.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "tests/support/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

class RotateWizardTest : public batchtest::WizardToolTest {
protected:
    /// The tool over the one picture, with the operation and the wizard closing when done.
    std::unique_ptr<CBatchRotate> OneEntryTool(const std::filesystem::path& source, int operation)
    {
        entries.Add(Entry(source));
        auto tool = std::make_unique<CBatchRotate>(&host, &changed, &added, &removed, u"help.chm");
        tool->SetEntries(&entries);
        tool->operation = operation;
        tool->autoClose = 1;
        return tool;
    }
};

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
    const Page pages[] = {{4191, 4202, false}, {4198, 4199, false}, {4185, 4186, true}};
    ASSERT_EQ(sheet->GetPageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const orquil::ui::CPropertyPage* page = sheet->GetPage(i);
        const Page& expected = pages[i];
        EXPECT_EQ(page->IsExterior(), expected.exterior);
        EXPECT_EQ(page->HeaderTitle(), expected.exterior ? QString() : text(expected.title));
        EXPECT_EQ(page->HeaderSubtitle(), expected.exterior ? QString() : text(expected.subtitle));
        // The title is shown once: in the band, or on a page that has none.
        int onPage = 0;
        for (const QLabel* label : page->findChildren<QLabel*>())
            onPage += label->text() == text(expected.title) ? 1 : 0;
        EXPECT_EQ(onPage, expected.exterior ? 1 : 0);
    }

    ASSERT_TRUE(sheet->SetActivePage(0));
    int inBand = 0;
    for (const QLabel* label : sheet->findChildren<QLabel*>())
        if (!sheet->GetPage(0)->isAncestorOf(label) && label->text() == text(4191))
            ++inBand;
    EXPECT_EQ(inBand, 1);
}

TEST_F(RotateWizardTest, TheAllPagesAndKeepMetadataBoxesReachTheRun)
{
    const auto source = Folder() / "pages.tif";
    ASSERT_TRUE(WriteImage(source, batchtest::kTif, 20, 10, 2));
    const auto tool = OneEntryTool(source, CBatchRotate::TURN_LEFT);
    auto sheet = MakeRotateWizard(*tool, nullptr);
    bool found = false;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              auto* allPages = page->findChild<QCheckBox*>(QStringLiteral("allPages"));
                                              auto* keep = page->findChild<QCheckBox*>(QStringLiteral("keepMetadata"));
                                              found = allPages != nullptr && keep != nullptr;
                                              if (!found)
                                                  return;
                                              orquil::test::ShotWindow(*sheet, "rotate-main-page",
                                                                       "ORQUIL_BATCH_SHOTS");
                                              EXPECT_FALSE(allPages->isChecked()) << "off until asked for";
                                              EXPECT_TRUE(keep->isChecked());
                                              allPages->setChecked(true);
                                              keep->setChecked(false);
                                          }),
              1);
    ASSERT_TRUE(found);
    EXPECT_EQ(tool->allPages, 1);
    EXPECT_EQ(tool->keepMetadata, 0);
    Image image(source.u16string().c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_EQ(image.GetPageCount(), 2);
    EXPECT_EQ(image.GetWidth(1), 10) << "the second page turned too";
}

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
    tool.applyToAll = 0;
    tool.autoClose = 1;
    auto sheet = MakeRotateWizard(tool, nullptr);
    // Each step: what the page shows, then the choice made and the button pressed.
    struct Step {
        const char* shown;
        int shownOperation, choice, button;
    };
    const Step steps[] = {
        {"1 of 2", CBatchRotate::NONE, CBatchRotate::TURN_RIGHT, orquil::ui::PSBTN_NEXT},
        {"2 of 2", CBatchRotate::NONE, CBatchRotate::MIRROR, orquil::ui::PSBTN_BACK},
        {"1 of 2", CBatchRotate::TURN_RIGHT, CBatchRotate::TURN_RIGHT, orquil::ui::PSBTN_NEXT},
        {"2 of 2", CBatchRotate::MIRROR, CBatchRotate::MIRROR, orquil::ui::PSBTN_NEXT},
    };
    std::size_t next = 0;
    std::vector<std::string> failures;
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 6000) {
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
            return;
        }
        if (sheet->GetActiveIndex() != 0 || next >= std::size(steps))
            return;
        QWidget* page = sheet->GetActivePage();
        // Each file's picture is decoded for the preview before the step is taken.
        const QLabel* preview = page->findChild<QLabel*>(QStringLiteral("preview"));
        if (preview->pixmap().isNull())
            return;
        const Step& step = steps[next++];
        const QString text = page->findChild<QLabel*>(QStringLiteral("fileText"))->text();
        if (!text.contains(QLatin1String(step.shown)) || !text.contains(QLatin1String(next % 2 == 1 ? "first" : "second")))
            failures.push_back("step " + std::to_string(next) + " shows " + text.toStdString());
        const auto buttons = page->findChildren<QRadioButton*>();
        int shown = CBatchRotate::NONE;
        for (int op = 1; op <= 8; ++op)
            if (buttons[op - 1]->isChecked())
                shown = op;
        if (shown != step.shownOperation)
            failures.push_back("step " + std::to_string(next) + " shows operation " + std::to_string(shown));
        buttons[step.choice - 1]->setChecked(true);
        // Both pictures are wider than tall: the preview shows the turn chosen.
        const bool tall = preview->pixmap().height() > preview->pixmap().width();
        if (tall != (step.choice == CBatchRotate::TURN_RIGHT))
            failures.push_back("step " + std::to_string(next) + " previews the wrong turn");
        sheet->PressButton(step.button);
    });
    driver.start(20);
    EXPECT_EQ(sheet->DoModal(), 1);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(next, std::size(steps));
    EXPECT_EQ(Read(first).width, 10) << "turned right";
    EXPECT_EQ(Read(second).width, 30) << "mirrored";
    EXPECT_EQ(Read(second).height, 10);
    EXPECT_EQ(tool.applyToAll, 0);
}

TEST_F(RotateWizardTest, TheForceBoxDecidesHowAJpegOfPartBlocksTurns)
{
    // Unticked: the JPEG is decoded and turned; ticked: the lossless transform alone, which
    // refuses the partial blocks and leaves a line.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        const auto source = Folder() / (force ? "forced.jpg" : "plain.jpg");
        ASSERT_TRUE(WriteImage(source, kJpg, 30, 10));
        CDirRefTable one;
        one.Add(Entry(source));
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        tool.operation = CBatchRotate::TURN_RIGHT;
        tool.forceLossless = force ? 0 : 1;
        tool.autoClose = 1;
        auto sheet = MakeRotateWizard(tool, nullptr);
        batchtest::RunFromFirstPage(*sheet, [&] {
            if (auto* box = sheet->GetActivePage()->findChild<QCheckBox*>(QStringLiteral("forceLossless")))
                box->setChecked(force);
        }, true);
        EXPECT_EQ(tool.forceLossless, force ? 1 : 0);
        EXPECT_EQ(Read(source).width, force ? 30 : 10);
        EXPECT_EQ(tool.GetErrorList().size(), force ? 1u : 0u);
    }
}

} // namespace
