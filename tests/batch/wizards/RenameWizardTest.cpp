// The rename wizard offscreen: the preview follows the template, and the run renames the files.

#include "batch/wizards/CRenameWizard.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include "batch/tools/BatchHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>
#include <functional>

namespace {

class RenameWizardTest : public batchtest::WizardToolTest {};

TEST_F(RenameWizardTest, PreviewAndRun)
{
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        std::ofstream(Folder() / name) << name;
        entries.Add(Entry(Folder() / name));
    }
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.startNumber = 1;
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    QString previewed;
    const auto readPreview = [&] {
        auto* preview = sheet->GetActivePage()->findChild<QTreeWidget*>(QStringLiteral("preview"));
        if (preview != nullptr && preview->topLevelItemCount() == 2)
            previewed = preview->topLevelItem(1)->text(1);
    };
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet, readPreview), 1);
    EXPECT_EQ(previewed, QStringLiteral("Trip_002.JPG"));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "Trip_002.JPG"), "IMG_0002.JPG");
}

TEST_F(RenameWizardTest, AnEmptyTemplateKeepsThePageAndSaysWhy)
{
    std::ofstream(Folder() / "a.jpg") << "a";
    entries.Add(Entry(Folder() / "a.jpg"));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"";
    auto sheet = MakeRenameWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    prompts.QueueAnswer(IDOK);
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(4074));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "a.jpg"));
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(RenameWizardTest, CancelDuringTheRunPutsEveryFileBack)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        std::ofstream(Folder() / name) << name;
        entries.Add(Entry(Folder() / name));
    }
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.startNumber = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    // The user presses Cancel while the first file moves.
    int moves = 0;
    tool.SetRenameFunction([&](const std::string& from, const std::string& to) {
        if (moves++ == 0)
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        return ::rename(from.c_str(), to.c_str());
    });
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 0);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(orquil::test::ReadFile(Folder() / name), name);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Trip_001.jpg"));
}

TEST_F(RenameWizardTest, TheTemplateBoxListsTheTemplatesUsedBeforeNewestFirst)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Test\\RenameHistory";
    ASSERT_TRUE(WriteHistory(key, u"RenameHistTemplates", {u"Old_#", u"Trip_###"}, kTemplateHistoryCount));
    const auto runWith = [&](const std::function<void(QWidget&)>& onPage) {
        CDirRefTable one;
        std::ofstream(Folder() / "a.jpg") << "a";
        one.Add(Entry(Folder() / "a.jpg"));
        CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        tool.nameTemplate = u"Trip_###";
        tool.startNumber = 1;
        tool.autoClose = 1;
        auto sheet = MakeRenameWizard(tool, nullptr, key);
        EXPECT_EQ(batchtest::RunFromFirstPage(*sheet, [&] { onPage(*sheet->GetActivePage()); }), 1);
        for (const auto& item : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove(item.path());
    };
    QStringList listed;
    runWith([&](QWidget& page) {
        auto* box = page.findChild<QComboBox*>(QStringLiteral("templateHistory"));
        listed.clear();
        for (int i = 0; i < box->count(); ++i)
            listed << box->itemText(i);
        page.findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("New_##"));
    });
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Old_#"), QStringLiteral("Trip_###")}));
    // The template used goes first; one used again moves up rather than being listed twice.
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"New_##", u"Old_#", u"Trip_###"}));
    runWith([&](QWidget& page) {
        page.findChild<QComboBox*>(QStringLiteral("templateHistory"))->setCurrentIndex(2);
    });
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"Trip_###", u"New_##", u"Old_#"}));
    // Clearing the list keeps only the template of this run.
    runWith([&](QWidget& page) {
        page.findChild<QPushButton*>(QStringLiteral("clearHistory"))->click();
        page.findChild<QLineEdit*>(QStringLiteral("template"))->setText(QStringLiteral("Only_#"));
    });
    EXPECT_EQ(ReadHistory(key, u"RenameHistTemplates"), (std::vector<std::u16string>{u"Only_#"}));
}

TEST_F(RenameWizardTest, WithoutATemplateOnlyCaseAndSearchChangeTheNames)
{
    std::ofstream(Folder() / "beach.jpg") << "b";
    entries.Add(Entry(Folder() / "beach.jpg"));
    CBatchRename tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.nameTemplate = u"Trip_###";
    tool.caseMode = 6; // all upper case
    tool.autoClose = 1;
    auto sheet = MakeRenameWizard(tool, nullptr);
    QString previewed;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              QWidget* page = sheet->GetActivePage();
                                              page->findChild<QCheckBox*>(QStringLiteral("useTemplate"))->setChecked(false);
                                              previewed = page->findChild<QTreeWidget*>(QStringLiteral("preview"))
                                                              ->topLevelItem(0)
                                                              ->text(1);
                                          }),
              1);
    EXPECT_EQ(previewed, QStringLiteral("BEACH.JPG"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "BEACH.JPG"));
    EXPECT_EQ(tool.useTemplate, 0);
}

} // namespace
