// The rename wizard offscreen: the preview follows the template, and the run renames the files.

#include "batch/wizards/CRenameWizard.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <fstream>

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

} // namespace
