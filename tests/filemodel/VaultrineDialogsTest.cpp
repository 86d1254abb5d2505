// The dialogs of cataloguing a disc, offscreen: the naming dialog's proposal and checks, the
// insert-disc dialog's Rebind button, and the one call that installs the folder model's dialogs.

#include "FakeFolderServices.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/ui/CDiscDialogs.h"
#include "filemodel/ui/CVaultrineDialogs.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace orquil::test::vaultrinedialogs {
namespace {

void VaultrineDialogsApp()
{
    // Qt allows one application object per process, so one that another test has made is used as
    // it is.
    if (QApplication::instance() != nullptr)
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so they have to be
    // static and not locals of this function.
    static int argc = 1;
    static char name[] = "test_filemodel_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class VaultrineDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VaultrineDialogsApp();
        // The dialogs' texts and the expected strings both come from this bundle, so a failed load
        // ends the test before its body runs.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

void FillHeader(CDiscIndex& index, const std::u16string& label)
{
    // The id is the serial number in hexadecimal, four digits on either side of the dash:
    // 0x00AB12CD gives 00AB-12CD. The tests vary the label alone.
    FillDiscHeader(index.MutableHeader(), kDiscGeneric, 0x00AB12CD, label, u"00AB-12CD", nullptr, u"");
}

TEST_F(VaultrineDialogsTest, TheNamingDialogProposesTheBestNameItHas)
{
    // Each row empties one more source, so the proposal falls one step further: the index's name,
    // the label passed in, the header's label, then string 17108. The table is built inside the
    // test because LoadString needs the bundle that SetUp loads.
    const struct {
        const char* what;
        std::u16string indexName, label, headerLabel;
        QString proposed;
    } cases[] = {
        {"the index's name", u"Trip", u"LABEL", u"HEADER", QStringLiteral("Trip")},
        {"the label read", u"", u"LABEL", u"HEADER", QStringLiteral("LABEL")},
        {"the index's label", u"", u"", u"HEADER", QStringLiteral("HEADER")},
        {"a standard name", u"", u"", u"", QString::fromStdU16String(orquil::lang::LoadString(17108))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDiscIndex index;
        FillHeader(index, c.headerLabel);
        index.SetVaultrineName(c.indexName);
        CVaultrineNameDlg naming(&index, c.label);
        ASSERT_NE(naming.Create(), nullptr);
        EXPECT_EQ(naming.NameField()->text(), c.proposed);
        // One more than the longest name accepted. A line edit cuts text at its maximum length, so
        // 79 lets the 79-character case of the next test arrive whole and be refused by TryAccept.
        EXPECT_EQ(naming.NameField()->maxLength(), 79);
    }
}

TEST_F(VaultrineDialogsTest, TheNamingDialogTakesOnlyANameThatCanBeOne)
{
    orquil::window::CScriptedPromptService prompts;
    // Declared after the service it points to, so it is gone before that service is.
    orquil::window::CScopedPromptService scope(&prompts);
    const struct {
        const char* what;
        QString typed;
        UINT told; // 0: taken
        std::u16string stored;
    } cases[] = {
        {"trimmed", QStringLiteral("  Summer 2003  "), 0, u"Summer 2003"},
        {"78 characters", QString(78, QLatin1Char('a')), 0, std::u16string(78, u'a')},
        {"79 characters", QString(79, QLatin1Char('a')), 17109, u""},
        {"empty", QStringLiteral("   "), 17109, u""},
        {"a colon", QStringLiteral("a:b"), 17114, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDiscIndex index;
        FillHeader(index, u"HOLIDAY");
        CVaultrineNameDlg naming(&index, u"HOLIDAY");
        QDialog* dialog = naming.Create();
        ASSERT_NE(dialog, nullptr);
        naming.NameField()->setText(c.typed);
        // The service gathers questions over all the cases, so a case is judged by how far the
        // count grew, not by the count itself.
        const std::size_t before = prompts.Questions().size();
        EXPECT_EQ(naming.TryAccept(), c.told == 0);
        const auto questions = prompts.Questions();
        if (c.told == 0) {
            EXPECT_EQ(questions.size(), before);
            EXPECT_EQ(dialog->result(), IDOK);
            EXPECT_EQ(index.GetVaultrineName(), c.stored);
        } else {
            ASSERT_EQ(questions.size(), before + 1);
            EXPECT_EQ(questions.back().text, orquil::lang::LoadString(c.told));
            EXPECT_EQ(questions.back().caption, orquil::lang::LoadString(17157));
            EXPECT_TRUE(index.GetVaultrineName().empty());
            // After a refusal the whole text is selected, so the next key typed replaces it; the
            // index keeps its empty name.
            EXPECT_EQ(naming.NameField()->selectedText(), naming.NameField()->text());
        }
    }
}

// A catalogue held in memory. The roots and their rebinding do real work here; the folder and
// asset queries succeed and find nothing.
class RebindingCatalog final : public IVaultrineCatalog {
public:
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& list) override
    {
        // The caller gets a copy, so a change to its list does not reach the catalogue; that takes
        // RebindVaultrineDisc.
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
    // Changes the disc's id and label and leaves the vaultrine's name as it was. An unknown root
    // id changes nothing and returns false.
    bool RebindVaultrineDisc(std::int64_t rootId, const std::u16string& discId, const std::u16string& label) override
    {
        for (VaultrineRoot& root : roots)
            if (root.rootId == rootId) {
                root.discId = discId;
                root.label = label;
                return true;
            }
        return false;
    }
    std::vector<VaultrineRoot> roots;
};

TEST_F(VaultrineDialogsTest, TheInsertDiscDialogRebindsTheVaultrineToTheDiscInADrive)
{
    ScopedTempDir disc;
    VolumeInfo volume;
    // A temporary folder plays the disc in the drive. Its serial 0x1234ABCD differs from the id
    // the catalogue holds for Holiday, so the rebinding shows in the result.
    volume.root = orquil::text::Utf8ToUtf16Lossless(disc.path().string());
    volume.optical = true;
    volume.hasSerial = true;
    volume.serial = 0x1234ABCD;
    volume.label = u"COPY";
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{volume}));
    RebindingCatalog catalog;
    catalog.roots = {{11, u"Holiday", u"00AB-12CD", u"HOLIDAY"}};

    // Without a catalogue there is nothing to rebind through.
    std::unique_ptr<QDialog> plain = CreateInsertDiscDialog(nullptr, u"Holiday", u"00AB-12CD", u"HOLIDAY", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(orquil::ui::FindDialogControl(plain.get(), IDC_INSERT_DISC_REBIND)->isHidden());

    std::unique_ptr<QDialog> dialog =
        CreateInsertDiscDialog(nullptr, u"Holiday", u"00AB-12CD", u"HOLIDAY", nullptr, &catalog);
    ASSERT_NE(dialog, nullptr);
    auto* rebind = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog.get(), IDC_INSERT_DISC_REBIND));
    ASSERT_NE(rebind, nullptr);
    EXPECT_FALSE(rebind->isHidden());
    // The rebind dialog comes up over it: the user picks Holiday.
    QTimer::singleShot(100, [] {
        // Runs from the event loop of the chooser, which is modal: the click on Rebind below does
        // not return until the chooser closes, so the user's part has to be scheduled before it.
        auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        auto* list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(chooser, IDC_REBIND_DISC_LIST));
        ASSERT_NE(list, nullptr);
        list->setCurrentItem(list->topLevelItem(0));
        qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(chooser, IDOK))->click();
    });
    rebind->click();
    // Rebinding also closes the insert-disc dialog with OK, and the catalogue then holds the id
    // made from the drive's serial.
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(catalog.roots[0].discId, u"1234-ABCD");
    EXPECT_EQ(catalog.roots[0].label, u"COPY");
}

TEST_F(VaultrineDialogsTest, OneCallInstallsEveryDialogOfTheFolderModel)
{
    // Each setter hands back what was installed before. The three are kept and put back at the
    // end, so tests that run later in this process find them unchanged; starting from null makes
    // the checks after the installation mean something.
    IArchivePasswordPrompt* password = SetArchivePasswordPrompt(nullptr);
    IInsertDiscPrompt* insert = SetInsertDiscPrompt(nullptr);
    IDiscDriveChooser* chooser = SetDiscDriveChooser(nullptr);
    InstallFolderModelDialogs();
    EXPECT_NE(GetArchivePasswordPrompt(), nullptr);
    EXPECT_NE(GetInsertDiscPrompt(), nullptr);
    EXPECT_NE(GetDiscDriveChooser(), nullptr);
    EXPECT_GE(GetFileIconIndexByName(u"a.jpg", false, false), 0);
    EXPECT_GE(GetFileIconIndexByName(u"DCIM", true, false), 0);
    IInsertDiscPrompt* installed = GetInsertDiscPrompt();
    InstallFolderModelDialogs(); // again: the same dialogs
    EXPECT_EQ(GetInsertDiscPrompt(), installed);
    // One removal undoes both installations, as they are not counted. The icon lookup then answers
    // -1 again.
    RemoveFolderModelDialogs();
    EXPECT_EQ(GetArchivePasswordPrompt(), nullptr);
    EXPECT_EQ(GetInsertDiscPrompt(), nullptr);
    EXPECT_EQ(GetDiscDriveChooser(), nullptr);
    EXPECT_EQ(GetFileIconIndexByName(u"a.jpg", false, false), -1);
    SetArchivePasswordPrompt(password);
    SetInsertDiscPrompt(insert);
    SetDiscDriveChooser(chooser);
}

} // namespace
} // namespace orquil::test::vaultrinedialogs
