// The folder chooser of a generic disc, offscreen: which folders it shows, check marks spreading
// by the chooser's rules, and the choice written back on OK only.

#include "FakeFolderServices.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/ui/CDiscDialogs.h"
#include "filemodel/ui/CSpecifyFoldersDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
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
        const std::pair<const char16_t*, std::int32_t> layout[] = {
            {u"/media/sr0", -1}, {u"DCIM", 0}, {u"100", 1}, {u"Docs", 0}};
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

TEST_F(FolderDialogsTest, TheInsertDiscQuestionEndsOnceTheDiscIsInADrive)
{
    auto volumes = std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{});
    orquil::test::VolumeScope scope(volumes);
    VolumeInfo disc;
    disc.root = u"/media/sr0";
    disc.optical = true;
    disc.hasSerial = true;
    disc.serial = 0x00AB12CD;
    disc.label = u"HOLIDAY";

    // Shown with the Vaultrine's keys; the disc arrives a little later.
    QString shown;
    QTimer::singleShot(50, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            shown = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, IDC_INSERT_DISC_NAME))->text() + " " +
                    qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, IDC_INSERT_DISC_ID))->text() + " " +
                    qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, IDC_INSERT_DISC_LABEL))->text();
        volumes->Announce(disc);
    });
    CInsertDiscDlg prompt;
    EXPECT_EQ(prompt.AskForDisc(u"Holiday", u"00AB-12CD", u"HOLIDAY"), IDOK);
    EXPECT_EQ(shown, QStringLiteral("Holiday 00AB-12CD HOLIDAY"));

    // Another disc never ends it; the user does.
    QTimer::singleShot(400, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(prompt.AskForDisc(u"Work", u"0000-0001", u"WORK"), IDCANCEL);
}

TEST_F(FolderDialogsTest, TheDiscChooserOffersOnlyDrivesItCanName)
{
    VolumeInfo disc;
    disc.root = u"/media/sr1";
    disc.optical = true;
    disc.label = u"PHOTOS";
    orquil::test::VolumeScope scope(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{disc}));
    CMultipleCDVaultrineChooserDialog chooser({u"/media/sr0", u"/media/sr1"});
    QDialog* dialog = chooser.Create();
    ASSERT_NE(dialog, nullptr);
    auto* combo = qobject_cast<QComboBox*>(orquil::ui::FindDialogControl(dialog, IDC_CHOOSE_DISC_DRIVES));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("PHOTOS (/media/sr1)"));
    EXPECT_EQ(chooser.GetChosenIndex(), -1);
    Click(dialog, IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(chooser.GetChosenIndex(), 1);
}

class RebindCatalog final : public IVaultrineCatalog {
public:
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& list) override
    {
        list = roots;
        return true;
    }
    bool GetFolderID(std::int64_t, const std::u16string&, std::int64_t& folderId) override
    {
        folderId = 0;
        return true;
    }
    bool GetChildFolders(std::int64_t, std::vector<std::u16string>&) override { return true; }
    bool GetFolderAssets(std::int64_t, std::vector<VaultrineAsset>&) override { return true; }
    bool RebindVaultrineDisc(std::int64_t rootId, const std::u16string& discId, const std::u16string& label) override
    {
        calls.push_back(std::to_string(rootId) + " " + QString::fromStdU16String(discId + u" " + label).toStdString());
        return accept;
    }
    std::vector<VaultrineRoot> roots;
    std::vector<std::string> calls;
    bool accept = true;
};

TEST_F(FolderDialogsTest, TheRebindDialogBindsTheChosenVaultrineToTheNewDisc)
{
    RebindCatalog catalog;
    {
        CRebindVaultrineDlg empty(&catalog, u"1234-5678", u"NEWDISC", u"Which disc is this?");
        QDialog* dialog = empty.Create();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(dialog, IDC_REBIND_DISC_LIST))
                      ->topLevelItemCount(),
                  0);
        EXPECT_FALSE(orquil::ui::FindDialogControl(dialog, IDOK)->isEnabled());
    }

    catalog.roots = {{11, u"Holiday", u"00AB-12CD", u"HOLIDAY"}, {12, u"Work", u"0000-0001", u"WORK"}};
    CRebindVaultrineDlg rebind(&catalog, u"1234-5678", u"NEWDISC", u"Which disc is this?");
    QDialog* dialog = rebind.Create();
    ASSERT_NE(dialog, nullptr);
    auto* list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(dialog, IDC_REBIND_DISC_LIST));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("0000-0001"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Volume name"));
    QWidget* ok = orquil::ui::FindDialogControl(dialog, IDOK);
    EXPECT_FALSE(ok->isEnabled());
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_TRUE(ok->isEnabled());

    // The catalogue refuses: nothing is reported as rebound and the dialog stays.
    catalog.accept = false;
    Click(dialog, IDOK);
    EXPECT_FALSE(rebind.GetChosenRecord());
    catalog.accept = true;
    Click(dialog, IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    ASSERT_TRUE(rebind.GetChosenRecord());
    EXPECT_EQ(rebind.GetChosenRecord()->name, u"Work");
    EXPECT_EQ(rebind.GetChosenRecord()->discId, u"1234-5678");
    EXPECT_EQ(rebind.GetChosenRecord()->label, u"NEWDISC");
    EXPECT_EQ(catalog.calls, (std::vector<std::string>{"12 1234-5678 NEWDISC", "12 1234-5678 NEWDISC"}));
}

TEST_F(FolderDialogsTest, TheChooserAndTheRebindDialogOpenTheirHelpPages)
{
    std::vector<int> opened;
    SetDiscDialogHelp([&opened](int context) { opened.push_back(context); });
    CSpecifyFoldersDlg chooser(u"");
    chooser.SetFolders(&folders, own);
    QDialog* chooserDialog = chooser.Create();
    ASSERT_NE(chooserDialog, nullptr);
    ASSERT_NE(orquil::ui::FindDialogControl(chooserDialog, 9), nullptr);
    Click(chooserDialog, 9);
    RebindCatalog catalog;
    CRebindVaultrineDlg rebind(&catalog, u"1234-5678", u"NEWDISC", u"Which disc is this?");
    QDialog* rebindDialog = rebind.Create();
    ASSERT_NE(rebindDialog, nullptr);
    ASSERT_NE(orquil::ui::FindDialogControl(rebindDialog, 9), nullptr);
    Click(rebindDialog, 9);
    if (const char* shot = std::getenv("ORQUIL_DIALOG_SCREENSHOT")) {
        chooserDialog->grab().save(QString::fromUtf8(shot) + QStringLiteral("-chooser.png"), "PNG");
        rebindDialog->grab().save(QString::fromUtf8(shot) + QStringLiteral("-rebind.png"), "PNG");
    }
    SetDiscDialogHelp({});
    EXPECT_EQ(opened, (std::vector<int>{2399, 37}));
    // Help leaves the dialogs open.
    EXPECT_TRUE(chooserDialog->result() != IDOK && rebindDialog->result() != IDOK);
}

} // namespace
