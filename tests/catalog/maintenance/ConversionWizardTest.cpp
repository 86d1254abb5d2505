// The conversion wizard offscreen over real catalogues: a catalogue of schema 1.11 is converted
// through the temporary catalogue and imported into the current one, the temporary folder goes,
// the finish page has no way back; a folder whose ver.bin names another version is refused.
#include "MaintenanceTestSupport.h"

#include "catalog/conversion/CDBConverter.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/maintenance/CConversionWizard.h"
#include "catalog/maintenance/CExchangeWizard.h"
#include "catalog/maintenance/CMapImportedDrivesDlg.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CNotification.h"
#include "catalog/storage/CDBTableManager.h"
#include "core/ThreadLib.h"
#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"
#include "tests/catalog/conversion/ImageDBFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;
namespace fs = std::filesystem;

// googletest runs SetUp of a global environment once, before the first test of the program, so the
// thread library is up before a fixture starts a request. A zero result from Initialize counts as
// failure.
class ThreadLibEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// The registration has to happen before the tests are run, so it sits in the initialiser of a
// namespace constant. googletest takes ownership of the object and deletes it itself; do not
// delete it here.
const auto* const g_threadLib = testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);

// The catalogue calls take UTF-16, while a path on this platform holds narrow bytes, which are
// read here as UTF-8.
std::u16string Path16(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

// Stamps a catalogue with a schema number in both places that carry one: the first record of
// Config.dbf and ver.bin. The table is opened directly here, so the catalogue's own connections
// must be closed first. A failed ASSERT leaves only this helper; the calling test runs on, already
// marked as failed.
void SetSchema(const fs::path& folder, int major, int minor)
{
    xbase::Code4 code;
    xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(folder / "Config.dbf"));
    // Moves to the first record, because the assignments below go to the current record and Write
    // stores them there.
    ASSERT_EQ(0, data.Top());
    ASSERT_EQ(0, data.Field("MAJOR_VER").AssignLong(major));
    ASSERT_EQ(0, data.Field("MINOR_VER").AssignLong(minor));
    ASSERT_EQ(0, data.Write());
    data.Close();
    // ver.bin: the two numbers, little-endian.
    std::string bytes(8, '\0');
    // Only the lowest byte of each number is set, so the numbers must stay below 128. Schema 1.11
    // gives the bytes 01 00 00 00 0B 00 00 00.
    bytes[0] = char(major);
    bytes[4] = char(minor);
    WriteFile(folder / "ver.bin", bytes);
}

// Gives each test its own temporary folder with an empty current catalogue and a running request
// manager, and takes both down again. The members are public because ConvertThroughTheWizard, a
// free function, works on them.
class ConversionWizardTest : public MaintenanceFixture {
public:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // Sends temporary files into the test's own folder. The tests later look there for ConvDB,
        // so without this line their check that it is gone would prove nothing.
        setenv("TMPDIR", dir.path().c_str(), 1);
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        InstallCatalogConverters();
        // 513 is the result these tests expect from a catalogue call that worked. The request
        // manager is started first, since this is the first call to go through it.
        ASSERT_EQ(513, manager.CreateCatalog(&current));
    }
    // Empties the process-wide hooks before the requests are stopped. The runners hold references
    // to locals of the test body, which no longer exist by now, so a runner left in place would be
    // called with dangling references by a later test.
    void TearDown() override
    {
        SetConversionWizardRunner({});
        SetDriveMappingRunner({});
        CDBMaintenanceInterface::SetConverter({});
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
        unsetenv("TMPDIR");
        MaintenanceFixture::TearDown();
    }
    /// An older catalogue with one picture in a folder of one root.
    fs::path MakeOld(int minor)
    {
        // The folder name carries the minor number, so MakeOld(11) builds Old11 and MakeOld(9)
        // builds Old9 beside Current. The catalogue is created by the present code and only
        // stamped as older at the end.
        const fs::path folder = dir.path() / ("Old" + std::to_string(minor));
        CLocalDatabase old(Path16(folder));
        EXPECT_EQ(513, manager.CreateCatalog(&old));
        CDBFolderRootRec root;
        root.NAME = u"/media/old";
        root.DISC_ID = u"OLD1";
        root.ROOT_TYPE = u"Local";
        EXPECT_EQ(513, manager.AddFolderRoot(&old, &root));
        std::int64_t top = 0;
        // The new root's id was written back into the record by AddFolderRoot. An empty path asks
        // for the root's own top folder, which becomes the parent of 1999.
        EXPECT_EQ(513, manager.GetFolderID(&old, root.FOLD_RT_ID, u"", &top));
        CDBFolderRec sub;
        sub.PRNT_ID = top;
        sub.NAME = u"1999";
        EXPECT_EQ(513, manager.AddFolder(&old, &sub));
        CDBAssetRec asset;
        // Relies on AddFolder having filled in the id, so the folder has to be added before the
        // picture.
        asset.FOLDER_ID = sub.FOLDER_ID;
        asset.FILE_TP_ID = 2;
        asset.NAME = u"party.jpg";
        EXPECT_EQ(513, manager.AddAsset(&old, &asset));
        // Must come before SetSchema, which opens Config.dbf with a connection of its own and
        // writes to it.
        manager.CloseCatalogConnections(&old);
        SetSchema(folder, 1, minor);
        return folder;
    }
    // Looks on the active page only. For an id that is not a label there, qobject_cast gives null
    // and the text call would dereference it, so ask only while the page with that label is
    // showing.
    static std::string Label(CConversionWizard& wizard, int id)
    {
        return qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), id))->text().toStdString();
    }
    // Finds the entry by the version code stored as its data, not by its text. The source is
    // filled in after the version, so the given folder stands whatever the change of version puts
    // into the field.
    static void Choose(CConversionWizard& wizard, int code, const fs::path& source)
    {
        auto* list = qobject_cast<QComboBox*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_VERSION));
        list->setCurrentIndex(list->findData(code));
        qobject_cast<QLineEdit*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_SOURCE))
            ->setText(QString::fromStdU16String(Path16(source)));
    }

    // Has to stay above current, whose initialiser uses the folder's path: members are built in
    // the order they are declared.
    ScopedTempDir dir;
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
    CLocalDatabase current{Path16(dir.path() / "Current")};
    window::CScriptedPromptService prompts;
    // Declared after prompts, so it is destroyed first and the scripted service outlives its
    // installation. Message boxes then take queued answers instead of waiting for a user.
    window::CScopedPromptService scoped{&prompts};
};

/// Converts an old catalogue of the schema through the wizard, as found for its code, and checks
/// that its picture arrived below the drive the user chose.
void ConvertThroughTheWizard(ConversionWizardTest& test, int code, int minor, const char* madeBy)
{
    auto& manager = test.manager;
    auto& current = test.current;
    auto& dir = test.dir;
    const fs::path old = test.MakeOld(minor);
    CDBFolderRootRec mine;
    mine.NAME = u"/media/new";
    mine.DISC_ID = u"CUR1";
    mine.ROOT_TYPE = u"Local";
    ASSERT_EQ(513, manager.AddFolderRoot(&current, &mine));
    // The old drive has no drive of its key here: the user sends it to this catalogue's drive.
    int mappings = 0;
    // Stands in for the user at the mapping dialog: it picks the first imported root, chooses a
    // drive for it and accepts by returning true.
    SetDriveMappingRunner([&](CMapImportedDrivesDlg& dialog) {
        ++mappings;
        dialog.SelectRoot(0);
        dialog.ChooseDrive(1);
        return true;
    });
    // Indexed by version code, so 21 entries reach up to code 20. Only the entry under test is
    // filled; an empty string means nothing was found for that code.
    std::array<std::u16string, 21> found;
    found[std::size_t(code)] = Path16(old);
    const auto catalogue = MakeConvertCatalogue(current);
    // Must be set before RunConversionWizard, which hands the wizard to this function. The
    // function presses the buttons as a user would.
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        // The found catalogue is offered at once.
        EXPECT_EQ(text::Utf16ToUtf8(Path16(old)),
                  qobject_cast<QLineEdit*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_SOURCE))
                      ->text()
                      .toStdString());
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // A null madeBy skips this check for callers that do not pin the text.
        if (madeBy)
            EXPECT_EQ(ConversionWizardTest::Label(wizard, 6082), madeBy);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // The last page is reached without another press of Next, once the conversion is done, so
        // events have to be served until it shows.
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_EQ(ConversionWizardTest::Label(wizard, 6266), "The conversion is finished.");
        EXPECT_FALSE(wizard.PressButton(ui::PSBTN_BACK));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const ConversionState state = RunConversionWizard(*catalogue, nullptr, found);
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(0, state.result);
    EXPECT_FALSE(fs::exists(dir.path() / "ConvDB"));
    // The old catalogue has one root, so the user is asked exactly once.
    EXPECT_EQ(1, mappings);
    // The picture is in the current catalogue, below the drive the user chose; no root was added.
    CDBFolderRootRec* roots = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetFolderRootList(&current, &roots, &count));
    // The list is an array the caller has to delete; only its count matters here. A root imported
    // beside the user's own would make it 2.
    delete[] roots;
    EXPECT_EQ(1, count);
    std::int64_t folder = 0, asset = 0;
    // Searching below the id of the user's own root shows that the folder was moved there, not
    // merely imported somewhere.
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"1999/", &folder));
    EXPECT_EQ(513, manager.GetAssetID(&current, folder, u"party.jpg", &asset));
}

// Code 20 goes with schema 1.11, the pair the helper stamps and offers.
TEST_F(ConversionWizardTest, ASchema111CatalogueConvertsAndImportsAndTheTemporaryCatalogueGoes)
{
    ConvertThroughTheWizard(*this, 20, 11, "Made by: Orquil 16");
}

// Code 17 goes with schema 1.9. The label naming the maker is left unchecked.
TEST_F(ConversionWizardTest, OlderSchemasConvertThroughTheSameWizard)
{
    ConvertThroughTheWizard(*this, 17, 9, nullptr);
}

TEST_F(ConversionWizardTest, AVersionFourImageDatabaseIsFoundConvertedAndImportedBelowTheChosenDrive)
{
    using namespace imagedbfixture;
    // Root -> Local -> "C:" (serial 1234ABCD) -> "Photos" holding one picture.
    const fs::path database = dir.path() / "ZEL Systems" / "Orquil" / "ImageDB.ddf";
    fs::create_directories(database.parent_path());
    MakeDatabase(database, {{kIndexBlockType, IndexBlock({{3, -1, 1, -1, -1, "Root", kRoot},
                                                         {3, -1, 2, -1, 0, "Local", kLocal},
                                                         {3, 1, 3, -1, 1, "C:", kLocalVolume, "SYSTEM", "C:\\", 0x1234ABCDu},
                                                         {1, 2, -1, -1, 2, "Photos"}},
                                                        0)},
                            {kItemListBlockType, ItemList({Record(TestItem{"Photos"})})},
                            {kItemListBlockType, ItemList({Record(TestItem{"Beach.JPG", "At the sea"})})}});
    // Kept to compare with the file after the import: the conversion may read the old database but
    // must not change a byte of it.
    const auto before = ReadFile(database);
    // Found as the default file below the data folder, and offered first.
    const auto found = FindOlderCatalogs(Path16(dir.path()));
    // The index is the version code, here 1. This is an ASSERT because the wizard below is fed
    // from the same array.
    ASSERT_EQ(Path16(database), found[1]);
    EXPECT_TRUE(found[2].empty());
    // The folder above is not itself a catalogue of code 1, although one lies further down in it.
    EXPECT_FALSE(IsOlderCatalogPath(Path16(dir.path()), 1));
    EXPECT_EQ(u"Orquil 4", CatalogFormatName(1));

    CDBFolderRootRec mine;
    mine.NAME = u"/media/new";
    mine.DISC_ID = u"CUR1";
    mine.ROOT_TYPE = u"Local";
    ASSERT_EQ(513, manager.AddFolderRoot(&current, &mine));
    int mappings = 0;
    SetDriveMappingRunner([&](CMapImportedDrivesDlg& dialog) {
        ++mappings;
        dialog.SelectRoot(0);
        dialog.ChooseDrive(1);
        return true;
    });
    const auto catalogue = MakeConvertCatalogue(current);
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        auto* list = qobject_cast<QComboBox*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_VERSION));
        // The list opens on the version that was found, with no choice made by the test.
        EXPECT_EQ(1, list->currentData().toInt());
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(ConversionWizardTest::Label(wizard, 6082), "Made by: Orquil 4");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_EQ(ConversionWizardTest::Label(wizard, 6266), "The conversion is finished.");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const ConversionState state = RunConversionWizard(*catalogue, nullptr, found);
    EXPECT_EQ(0, state.result);
    EXPECT_EQ(1, mappings);
    EXPECT_EQ(before, ReadFile(database));
    EXPECT_FALSE(fs::exists(dir.path() / "ConvDB"));
    std::int64_t folder = 0, asset = 0;
    // The levels Local and C: are gone from the path: the volume became the chosen root, and
    // Photos lies directly below it.
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"Photos/", &folder));
    EXPECT_EQ(513, manager.GetAssetID(&current, folder, u"Beach.JPG", &asset));
}

TEST_F(ConversionWizardTest, AFolderOfAnotherVersionIsRefusedOnTheVersionPage)
{
    const fs::path old = MakeOld(9); // ver.bin 1.9: a catalogue of code 17
    const auto catalogue = MakeConvertCatalogue(current);
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        Choose(wizard, 20, old);
        // The answer has to be queued before Next is pressed, because the message box comes up
        // inside that call.
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        // This folder does not exist, so there is no version to name and the second, general
        // message is expected.
        Choose(wizard, 20, dir.path() / "nothing");
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        wizard.PressButton(ui::PSBTN_CANCEL);
    });
    // Nothing is offered as found, so the wizard has only what Choose enters.
    const ConversionState state = RunConversionWizard(*catalogue, nullptr, {});
    EXPECT_FALSE(state.finished);
    const auto questions = prompts.Questions();
    ASSERT_EQ(2u, questions.size());
    // The message names the version the folder really holds, read as 1.9, rather than the chosen
    // code 20.
    EXPECT_EQ(u"The folder holds a catalogue of Orquil 14, Orquil Vantor 5. Choose that version, or another folder.",
              questions[0].text);
    EXPECT_EQ(u"The folder does not hold a catalogue of the chosen version.", questions[1].text);
}

// Calls the jobs behind the exchange wizard directly, without its pages: export to text, reading
// the roots, import and optimise.
TEST_F(ConversionWizardTest, TheExchangeWizardsCatalogueRunsTheRealJobs)
{
    CDBKeywordRec keyword;
    keyword.NAME = u"Kept";
    ASSERT_EQ(513, manager.AddKeyword(&current, 0, &keyword));
    const auto exchange = MakeExchangeCatalogue(current, u"Software\\Orquil Tests\\Exchange");
    const fs::path file = dir.path() / "trees.txt";
    int reports = 0;
    ASSERT_EQ(513, exchange->Export(0, 0, 2, Path16(file), {}, u"", u"", [&](int) { ++reports; }));
    EXPECT_TRUE(fs::is_regular_file(file));
    std::vector<CDBFolderRootRec> roots;
    EXPECT_EQ(513, exchange->SourceRoots(0, Path16(file), roots));
    // The file was exported from a catalogue without roots, so the call succeeds with an empty
    // list.
    EXPECT_TRUE(roots.empty());
    // Imports the file into the catalogue it came from, so the keyword Kept is already there; that
    // must not make the import fail.
    EXPECT_EQ(513, exchange->Import(0, Path16(file), u"", u"", {}, {}));
    // A missing file is reported by its own result code, not by 513.
    EXPECT_EQ(1052, exchange->Import(0, Path16(dir.path() / "missing.txt"), u"", u"", {}, {}));
    EXPECT_EQ(513, exchange->Optimize({}));
}

} // namespace
} // namespace orquil::test
