// The folder chooser of a generic disc, offscreen: which folders it shows, check marks spreading
// by the chooser's rules, and the choice written back on OK only.

#include "core/ui/DialogTemplates.h"
#include "filemodel/ui/CSpecifyFoldersDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTreeWidget>

namespace {

void FolderDialogsApp()
{
    // One application object per process, whichever suite runs first.
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "test_filemodel_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class FolderDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FolderDialogsApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // 0 the disc's top, 1 DCIM (no images of its own), 2 DCIM/100, 3 Docs (nothing below: not shown).
        const std::pair<const char16_t*, std::int32_t> layout[] = {{u"/media/sr0", -1}, {u"DCIM", 0}, {u"100", 1},
                                                                   {u"Docs", 0}};
        for (const auto& [name, parent] : layout) {
            ImageFolder folder;
            folder.name = name;
            folder.parentIndex = parent;
            folder.hasImages = parent == 0 && name == std::u16string(u"Docs") ? 0 : 1;
            folders.push_back(folder);
        }
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    void Click(QDialog* dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    std::vector<ImageFolder> folders;
    const std::vector<bool> own = {true, false, true, false};
};

TEST_F(FolderDialogsTest, TheChooserShowsFoldersWithImagesAndWritesTheChoiceOnOK)
{
    CSpecifyFoldersDlg chooser(u"Holiday");
    chooser.SetFolders(&folders, own);
    QDialog* dialog = chooser.Create();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral(" - Holiday")));
    ASSERT_NE(chooser.ItemOf(2), nullptr);
    EXPECT_EQ(chooser.ItemOf(3), nullptr);
    EXPECT_EQ(chooser.ItemOf(2)->parent(), chooser.ItemOf(1));
    EXPECT_FALSE(chooser.ItemOf(1)->flags() & Qt::ItemIsUserCheckable);

    // The user checks the deep folder: DCIM and the top show as partly chosen.
    chooser.ItemOf(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(chooser.ItemOf(1)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(chooser.ItemOf(0)->checkState(0), Qt::PartiallyChecked);
    Click(dialog, IDC_SPECIFY_FOLDERS_ALL);
    EXPECT_EQ(chooser.ItemOf(0)->checkState(0), Qt::Checked);
    Click(dialog, IDC_SPECIFY_FOLDERS_NONE);
    EXPECT_EQ(chooser.ItemOf(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(chooser.ItemOf(0)->checkState(0), Qt::Unchecked);
    chooser.ItemOf(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(folders[2].selected, 0); // nothing written before OK

    Click(dialog, IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    const std::int32_t selected[] = {0, 0, 1, 0};
    for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(folders[i].selected, selected[i]) << i;
}

TEST_F(FolderDialogsTest, ACancelledChooserChangesNothing)
{
    folders[0].selected = 1;
    CSpecifyFoldersDlg chooser(u"");
    chooser.SetFolders(&folders, own);
    QDialog* dialog = chooser.Create();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->windowTitle().contains(QStringLiteral(" - ")));
    EXPECT_EQ(chooser.ItemOf(0)->checkState(0), Qt::Checked);
    Click(dialog, IDC_SPECIFY_FOLDERS_ALL);
    Click(dialog, IDCANCEL);
    EXPECT_EQ(folders[0].selected, 1);
    EXPECT_EQ(folders[2].selected, 0);
}

} // namespace
