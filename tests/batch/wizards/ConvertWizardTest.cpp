// The convert wizard offscreen: a run started from the first page, closing by itself, and a run
// whose failures end on the finish page.

#include "batch/wizard/BatchEncoderControls.h"
#include "batch/wizards/CConvertWizard.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"
#include "ui/CPropertySheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

class ConvertWizardTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
        tool = std::make_unique<CBatchConvert>(&host, &changed, &added, &removed, u"help.chm", &replaced);
        tool->SetEntries(&entries);
        tool->keepTimeStamp = 0;
    }

    /// Runs the sheet, pressing Next on the first page and Finish wherever it is offered.
    int Drive(orquil::ui::CPropertySheet& sheet)
    {
        QTimer driver;
        int ticks = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            ++ticks;
            lastPage = sheet.GetActiveIndex();
            if (ticks > 6000) { // two minutes: only a hung wizard gets here
                sheet.PressButton(orquil::ui::PSBTN_CANCEL);
                return;
            }
            if (sheet.GetActiveIndex() == 0)
                sheet.PressButton(orquil::ui::PSBTN_NEXT);
            else if (finishPressesAllowed && (sheet.GetWizardButtons() & orquil::ui::PSWIZB_FINISH)) {
                finishPageText = sheet.GetActivePage()->findChild<QPlainTextEdit*>("failedFiles")
                                     ? sheet.GetActivePage()->findChild<QPlainTextEdit*>("failedFiles")->toPlainText()
                                     : QString();
                sheet.PressButton(orquil::ui::PSBTN_FINISH);
            }
        });
        driver.start(20);
        return sheet.DoModal();
    }

    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed, replaced;
    std::unique_ptr<CBatchConvert> tool;
    QString finishPageText;
    bool finishPressesAllowed = true;
    int lastPage = -1;
};

TEST_F(ConvertWizardTest, SkipOptionsRunsAtOnceAndClosesByItself)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    entries.Add(Entry(source));
    tool->SetFormatCode(kJpg);
    tool->skipOptions = 1;
    tool->autoClose = 1;
    auto sheet = MakeConvertWizard(*tool, nullptr);
    // Only Next on the first page is pressed: the run finishes the wizard by itself.
    finishPressesAllowed = false;
    EXPECT_EQ(Drive(*sheet), 1);
    EXPECT_EQ(Read(Folder() / "one.jpg").width, 20);
    EXPECT_EQ(added.GetCount(), 1);
}

TEST_F(ConvertWizardTest, FailuresEndOnTheFinishPage)
{
    const auto broken = Folder() / "broken.png";
    std::ofstream(broken) << "not a picture";
    entries.Add(Entry(broken));
    tool->SetFormatCode(kJpg);
    tool->skipOptions = 1;
    auto sheet = MakeConvertWizard(*tool, nullptr);
    EXPECT_EQ(Drive(*sheet), 1);
    auto* lines = sheet->GetPage(4)->findChild<QPlainTextEdit*>(QStringLiteral("failedFiles"));
    ASSERT_NE(lines, nullptr);
    finishPageText = lines->toPlainText();
    EXPECT_TRUE(finishPageText.contains(QStringLiteral("broken.png"))) << finishPageText.toStdString() << " errors " << tool->GetErrorList().size() << " page " << lastPage;
}

TEST_F(ConvertWizardTest, TheFormatOptionsButtonServesFormatsWhoseEncoderHasSettings)
{
    auto sheet = MakeConvertWizard(*tool, nullptr);
    QWidget* page = sheet->GetPage(0);
    auto* list = page->findChild<QTreeWidget*>(QStringLiteral("formatList"));
    auto* button = page->findChild<QPushButton*>(QStringLiteral("formatOptions"));
    ASSERT_NE(button, nullptr);
    ASSERT_GT(list->topLevelItemCount(), 0);
    // Enabled exactly for the formats whose encoder offers its settings dialog.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        list->setCurrentItem(row);
        const auto format = static_cast<std::uint32_t>(row->data(0, Qt::UserRole).toULongLong());
        EXPECT_EQ(button->isEnabled(), batchwizard::EncoderHasOptionsDialog(format)) << row->text(0).toStdString();
    }
}

TEST_F(ConvertWizardTest, SkippingTheOptionsMakesNextStartTheRun)
{
    tool->skipOptions = 1;
    auto sheet = MakeConvertWizard(*tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    const QString start = QString::fromStdU16String(orquil::lang::LoadString(4237));
    ASSERT_FALSE(start.isEmpty());
    EXPECT_EQ(sheet->NextButton()->text(), start);
    EXPECT_TRUE(sheet->BackButton()->isHidden());
    // Clearing the box gives Next its own caption back, and Back returns.
    auto* skip = sheet->GetPage(0)->findChild<QCheckBox*>(QStringLiteral("skipOptions"));
    skip->setChecked(false);
    EXPECT_NE(sheet->NextButton()->text(), start);
    EXPECT_FALSE(sheet->BackButton()->isHidden());
    skip->setChecked(true);
    EXPECT_EQ(sheet->NextButton()->text(), start);
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

} // namespace
