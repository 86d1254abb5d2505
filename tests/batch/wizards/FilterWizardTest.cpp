// The batch filter wizard offscreen: the exposure sheet's settings per file or for all, the
// before and after preview, and the run.

#include "batch/wizards/CFilterWizard.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "tests/batch/wizards/WizardTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>

namespace {

class FilterWizardTest : public batchtest::WizardToolTest {
protected:
    void SetUp() override
    {
        WizardToolTest::SetUp();
        keyPath = u"Software\\ZEL Systems\\FilterWizardTest\\" +
                  orquil::text::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
        RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str());
    }
    void TearDown() override { RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str()); }

    std::filesystem::path Add(const char* name)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, batchtest::kPng, 40, 30));
        entries.Add(Entry(path));
        return path;
    }
    /// Waits for the page's decode to come back (a generous limit that only ends a hung test).
    static bool WaitForPreview(CFilterMainPage& page, int decoded)
    {
        return orquil::test::WaitUntil([&] {
            QApplication::processEvents();
            return page.Decoded() >= decoded;
        });
    }

    std::u16string keyPath;
};

TEST_F(FilterWizardTest, OneSetOfSettingsForAllFilesGoesStraightToTheRun)
{
    Add("a.png");
    Add("b.png");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    tool.autoClose = 1;
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    bool checked = false;
    const int result = batchtest::RunFromFirstPage(*sheet, [&] {
        auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        checked = page->SameForAll()->isChecked();
        ASSERT_TRUE(WaitForPreview(*page, 1));
        EXPECT_FALSE(page->BeforeView().isNull());
        EXPECT_FALSE(page->AfterView().isNull()) << "the sheet's settings rendered";
        EXPECT_EQ(page->BeforeView().width(), 40);
        if (qEnvironmentVariableIsSet("ORQUIL_FILTER_SHOT"))
            sheet->grab().save(qEnvironmentVariable("ORQUIL_FILTER_SHOT"));
    });
    EXPECT_TRUE(checked) << "more than one file: one set for all";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a_exposure.png"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "b_exposure.png"));
    EXPECT_TRUE(tool.GetErrorList().empty());
    EXPECT_FALSE(tool.commonSettings.empty()) << "the sheet's own parameters";
}

TEST_F(FilterWizardTest, PerFileSettingsStepThroughTheFilesAndASkippedFileStaysUnwritten)
{
    Add("a.png");
    Add("b.png");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    tool.autoClose = 1;
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    QTimer::singleShot(0, [&] {
        page->SameForAll()->setChecked(false);
        EXPECT_FALSE(sheet->PressButton(orquil::ui::PSBTN_BACK) && page->CurrentFile() != 0)
            << "Back on the first file does nothing";
        EXPECT_EQ(page->CurrentFile(), 0);
        page->SkipFile()->setChecked(true);
        sheet->PressButton(orquil::ui::PSBTN_NEXT);
        EXPECT_EQ(page->CurrentFile(), 1);
        EXPECT_EQ(sheet->GetActiveIndex(), 0) << "still on the page for the second file";
        page->SkipFile()->setChecked(false);
        EXPECT_TRUE(WaitForPreview(*page, 1));
        sheet->PressButton(orquil::ui::PSBTN_NEXT); // the last file: the run
    });
    EXPECT_EQ(sheet->DoModal(), 1);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "a_exposure.png")) << "left out";
    EXPECT_TRUE(std::filesystem::exists(Folder() / "b_exposure.png"));
    ASSERT_EQ(tool.perFile.size(), 2u);
    EXPECT_TRUE(tool.perFile[0].skip);
    EXPECT_FALSE(tool.perFile[1].text.empty());
}

TEST_F(FilterWizardTest, BackspaceStepsBackAFileAsBackDoes)
{
    Add("a.png");
    Add("b.png");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    int afterNext = -1, afterBackspace = -1, onTheFirst = -1, withOneSetForAll = -1;
    QTimer::singleShot(0, [&] {
        page->SameForAll()->setChecked(false);
        sheet->PressButton(orquil::ui::PSBTN_NEXT);
        afterNext = page->CurrentFile();
        QTest::keyClick(page->SkipFile(), Qt::Key_Backspace);
        afterBackspace = page->CurrentFile();
        QTest::keyClick(page->SkipFile(), Qt::Key_Backspace);
        onTheFirst = page->CurrentFile();
        if (page->CurrentFile() == 0)
            sheet->PressButton(orquil::ui::PSBTN_NEXT);
        page->SameForAll()->setChecked(true);
        QTest::keyClick(page->SkipFile(), Qt::Key_Backspace);
        withOneSetForAll = page->CurrentFile();
        EXPECT_TRUE(WaitForPreview(*page, 1));
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    });
    sheet->DoModal();
    EXPECT_EQ(afterNext, 1);
    EXPECT_EQ(afterBackspace, 0) << "Backspace acts as Back";
    EXPECT_EQ(onTheFirst, 0) << "nothing before the first file";
    EXPECT_EQ(withOneSetForAll, 1) << "one set for all files: no stepping";
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
}

TEST_F(FilterWizardTest, TheOptionsBrowseForTheOutputFolderOnlyWhenItIsUsed)
{
    Add("a.png");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    tool.outputFolder = (Folder() / "web").u16string();
    std::vector<bool> browseEnabled;
    QString offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("filterOptions"));
        auto* browse = dialog->findChild<QPushButton*>(QStringLiteral("browse"));
        if (browse == nullptr) {
            dialog->reject();
            FAIL() << "no chooser of the output folder";
        }
        auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("outputFolder"));
        folder->setEditText(QStringLiteral("typed"));
        for (int output = 0; output < 3; ++output) {
            dialog->findChild<QRadioButton*>(QStringLiteral("output%1").arg(output))->click();
            browseEnabled.push_back(browse->isEnabled());
            EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("outputFolder"))->isEnabled(), output == 2);
        }
        offered = folder->currentText();
        orquil::test::ShotWindow(*dialog, "filter-options", "ORQUIL_BATCH_SHOTS");
        dialog->reject();
    });
    page->ShowOptions();
    EXPECT_EQ(browseEnabled, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(offered.toStdU16String(), (Folder() / "web").u16string()) << "the output folder offers the newest folder";
}

TEST_F(FilterWizardTest, QuickChangesOfTheSheetRenderThePreviewOnce)
{
    Add("a.png");
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(page->SameForAll()->isChecked()) << "one file: its own settings";
        ASSERT_TRUE(WaitForPreview(*page, 1));
        const int before = page->Rendered();
        for (int i = 0; i < 5; ++i)
            page->OnSheetChanged();
        EXPECT_EQ(page->Rendered(), before) << "nothing before the delay";
        EXPECT_TRUE(orquil::test::WaitUntil([&] {
            QApplication::processEvents();
            return page->Rendered() > before;
        }));
        EXPECT_EQ(page->Rendered(), before + 1);
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 0);
}

TEST_F(FilterWizardTest, CancelWhileAPreviewDecodesEndsTheWorkerFirst)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Add(name);
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    QTimer::singleShot(0, [&] {
        // Stepping on starts a new decode that stops the one before.
        page->SameForAll()->setChecked(false);
        sheet->PressButton(orquil::ui::PSBTN_NEXT);
        sheet->PressButton(orquil::ui::PSBTN_NEXT);
        EXPECT_EQ(page->CurrentFile(), 2);
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 0);
    sheet.reset(); // joins the worker; nothing may be posted to the page after this
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(Folder() / "a_exposure.png"));
}

TEST_F(FilterWizardTest, TheCancelButtonDuringTheRunStopsBeforeTheNextFile)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        Add(name);
    /// Presses the sheet's Cancel as soon as the first output is written.
    class CancellingHost : public CWizardToolHost {
    public:
        CancellingHost() : CWizardToolHost(nullptr, [](const std::u16string& path) { return EntryOf(path); }) {}
        void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override
        {
            if (sheet != nullptr && ++written == 1)
                sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        }
        orquil::ui::CPropertySheet* sheet = nullptr;
        int written = 0;
    } cancelling;
    CBatchFilter tool(&cancelling, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    cancelling.sheet = sheet.get();
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 0);
    EXPECT_EQ(cancelling.written, 1);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a_exposure.png"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "b_exposure.png"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "c_exposure.png"));
}

TEST_F(FilterWizardTest, AnUndecodableFileLeavesBothViewsEmpty)
{
    const auto broken = Folder() / "broken.png";
    { std::ofstream(broken) << "no picture"; }
    entries.Add(Entry(broken));
    CBatchFilter tool(&host, &changed, &added, &removed, u"help.chm");
    tool.LoadSettings(keyPath, u"", &entries);
    auto sheet = MakeFilterWizard(tool, nullptr, keyPath);
    auto* page = dynamic_cast<CFilterMainPage*>(sheet->GetPage(0));
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitForPreview(*page, 1));
        EXPECT_TRUE(page->BeforeView().isNull());
        EXPECT_TRUE(page->AfterView().isNull());
        sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 0);
}

} // namespace
