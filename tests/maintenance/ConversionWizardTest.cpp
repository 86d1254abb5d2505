// The conversion wizard offscreen over real catalogues: a catalogue of schema 1.11 is converted
// through the temporary catalogue and imported into the current one, the temporary folder goes,
// the finish page has no way back; a folder whose ver.bin names another version is refused.
#include "MaintenanceTestSupport.h"

#include "catalog/conversion/CDBConverter.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "maintenance/CConversionWizard.h"
#include "maintenance/CDBMaintenance.h"
#include "maintenance/CExchangeWizard.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "maintenance/COptimizeWizard.h"
#include "maintenance/ImageTypeMap.h"
#include "maintenance/JobWait.h"
#include "maintenance/WorkerProgressPage.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CNotification.h"
#include "catalog/storage/CDBTableManager.h"
#include "core/ThreadLib.h"
#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"
#include "tests/catalog/CatalogRows.h"
#include "tests/catalog/conversion/ImageDBFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;
namespace fs = std::filesystem;

class ThreadLibEnvironment : public testing::Environment {
public:
    // A global environment is set up once, before the first test, so the thread library is running
    // by the time a fixture starts the request manager.
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// The initialiser does the registering, before main runs the tests. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const auto* const g_threadLib = testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);

std::u16string Path16(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

// Rewrites the version in both places that hold it, the Config table and ver.bin, so that they
// agree. The table is opened directly, so the catalogue's own connections must be closed first. A
// failed ASSERT leaves only this helper, not the test that called it.
void SetSchema(const fs::path& folder, int major, int minor)
{
    xbase::Code4 code;
    xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(folder / "Config.dbf"));
    ASSERT_EQ(0, data.Top());
    ASSERT_EQ(0, data.Field("MAJOR_VER").AssignLong(major));
    ASSERT_EQ(0, data.Field("MINOR_VER").AssignLong(minor));
    ASSERT_EQ(0, data.Write());
    data.Close();
    // ver.bin: the two numbers, little-endian.
    std::string bytes(8, '\0');
    // Each number takes four bytes and only its lowest is set: schema 1.11 gives 01 00 00 00 0B 00
    // 00 00.
    bytes[0] = char(major);
    bytes[4] = char(minor);
    WriteFile(folder / "ver.bin", bytes);
}

// Its members are public because ConvertThroughTheWizard, a free function, works on them.
class ConversionWizardTest : public MaintenanceFixture {
public:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // Temporary catalogues are made below TMPDIR. Pointing it at the test's own folder lets
        // the tests search that folder for leftovers and plant entries there.
        setenv("TMPDIR", dir.path().c_str(), 1);
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        InstallCatalogConverters();
        // 513 is the success code of the catalogue calls throughout these tests; the wizard's own
        // result uses 0 for success.
        ASSERT_EQ(513, manager.CreateCatalog(&current));
    }
    void TearDown() override
    {
        // The runners hold lambdas that refer to locals of the finished test, so they go first.
        // The requests are then stopped before the manager is shut down, and both happen while the
        // folder holding the catalogues still exists.
        SetConversionWizardRunner({});
        SetDriveMappingRunner({});
        CDBMaintenanceInterface::SetConverter({});
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
        unsetenv("TMPDIR");
        MaintenanceFixture::TearDown();
    }
    /// An older catalogue with one picture in a folder of one root; more adds to it before it
    /// is closed (the catalogue, its top folder, the picture's folder).
    fs::path MakeOld(int minor,
                     const std::function<void(CLocalDatabase&, std::int64_t, std::int64_t)>& more = {})
    {
        const fs::path folder = dir.path() / ("Old" + std::to_string(minor));
        CLocalDatabase old(Path16(folder));
        EXPECT_EQ(513, manager.CreateCatalog(&old));
        CDBFolderRootRec root;
        root.NAME = u"/media/old";
        root.DISC_ID = u"OLD1";
        root.ROOT_TYPE = u"Local";
        EXPECT_EQ(513, manager.AddFolderRoot(&old, &root));
        std::int64_t top = 0;
        // An empty path names the root's own top folder, which becomes the parent of "1999".
        EXPECT_EQ(513, manager.GetFolderID(&old, root.FOLD_RT_ID, u"", &top));
        CDBFolderRec sub;
        sub.PRNT_ID = top;
        sub.NAME = u"1999";
        EXPECT_EQ(513, manager.AddFolder(&old, &sub));
        CDBAssetRec asset;
        asset.FOLDER_ID = sub.FOLDER_ID;
        asset.FILE_TP_ID = 2;
        asset.NAME = u"party.jpg";
        EXPECT_EQ(513, manager.AddAsset(&old, &asset));
        // Runs while the catalogue is still open, so the extra rows get the version mark along
        // with the rest.
        if (more)
            more(old, top, sub.FOLDER_ID);
        // SetSchema writes Config.dbf on its own, so the manager must have let go of the tables by
        // now.
        manager.CloseCatalogConnections(&old);
        SetSchema(folder, 1, minor);
        return folder;
    }
    /// A local root of the current catalogue, where the older catalogue's one drive is sent.
    CDBFolderRootRec AddRootForTheOldDrive(const std::u16string& name = u"/media/new")
    {
        CDBFolderRootRec mine;
        mine.NAME = name;
        mine.DISC_ID = u"CUR1";
        mine.ROOT_TYPE = u"Local";
        EXPECT_EQ(513, manager.AddFolderRoot(&current, &mine));
        SetDriveMappingRunner([](CMapImportedDrivesDlg& dialog) {
            dialog.SelectRoot(0);
            dialog.ChooseDrive(1);
            return true;
        });
        return mine;
    }
    /// A catalogue copy holding "scan.tif" and "note.txt" (no image types) on the local drive
    /// "/data" (SRC1), and a root of this catalogue for that drive, whose image type 3 is TIFF;
    /// the copy's folder.
    fs::path MakeTypedCopy(CDBFolderRootRec& mine, CDBLookupListItemRec& tiff)
    {
        CLocalDatabase source(Path16(dir.path() / "Source"));
        EXPECT_EQ(513, manager.CreateCatalog(&source));
        const std::int64_t top = TopFolderOf(&source, AddCatalogRoot(&source, u"/data", u"SRC1"));
        for (const char16_t* name : {u"scan.tif", u"note.txt"})
            AddCatalogPicture(&source, top, name);
        const fs::path copy = dir.path() / "Copy";
        EXPECT_EQ(513, manager.ExportCatalog(&source, 1, 0, 0, Path16(copy).c_str(), nullptr, 0, u"", u""));
        CLocalDatabase copyDb(Path16(copy));
        // The import that follows reads these files, so the connections to the copy are closed.
        manager.CloseCatalogConnections(&copyDb);
        mine = AddRootForTheOldDrive(u"/data");
        tiff.LUL_ID = 1;
        // The key "3" is what the tests' map from "tif" to 3 leads to. The item's own ID is a
        // separate number, given when it is added.
        tiff.KEY = "3";
        tiff.VALUE = u"TIFF";
        EXPECT_EQ(513, manager.AddLookupListItem(&current, &tiff));
        return copy;
    }
    // Looks only on the active page, so it is called after the wizard has reached the page that
    // holds the label.
    static std::string Label(CConversionWizard& wizard, int id)
    {
        return qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), id))->text().toStdString();
    }
    static void Choose(CConversionWizard& wizard, int code, const fs::path& source)
    {
        auto* list = qobject_cast<QComboBox*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_VERSION));
        // The entries are found by their version code, not by their place in the list.
        list->setCurrentIndex(list->findData(code));
        qobject_cast<QLineEdit*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_SOURCE))
            ->setText(QString::fromStdU16String(Path16(source)));
    }

    // Members are destroyed in reverse order. The folder comes first so that it outlasts what is
    // built from it, and the prompts come before the scoped installer so that they are still there
    // when it takes them out.
    ScopedTempDir dir;
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
    CLocalDatabase current{Path16(dir.path() / "Current")};
    window::CScriptedPromptService prompts;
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
    // The counter is the reason for not using AddRootForTheOldDrive here: the test needs to know
    // that the user was asked just once.
    SetDriveMappingRunner([&](CMapImportedDrivesDlg& dialog) {
        ++mappings;
        dialog.SelectRoot(0);
        dialog.ChooseDrive(1);
        return true;
    });
    // One place for each version code, 0 to 20; an empty one means no catalogue of that version
    // was found.
    std::array<std::u16string, 21> found;
    found[std::size_t(code)] = Path16(old);
    const auto catalogue = MakeConvertCatalogue(current);
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        // The found catalogue is offered at once.
        EXPECT_EQ(text::Utf16ToUtf8(Path16(old)),
                  qobject_cast<QLineEdit*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_SOURCE))
                      ->text()
                      .toStdString());
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // Next leads from the version page through the options to the summary. The third press,
        // below, opens the progress page, and the run itself then moves the wizard to page 4.
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // A null text skips the check, for callers that do not compare this label.
        if (madeBy) {
            EXPECT_EQ(ConversionWizardTest::Label(wizard, 6082), madeBy);
        }
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_EQ(ConversionWizardTest::Label(wizard, 6266), "The conversion is finished.");
        // The catalogue has been changed by now, so the finish page refuses to go back.
        EXPECT_FALSE(wizard.PressButton(ui::PSBTN_BACK));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const ConversionState state = RunConversionWizard(*catalogue, nullptr, found);
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(0, state.result);
    // TMPDIR is this folder, so a temporary catalogue left behind would show up as an entry whose
    // name begins with "ConvDB", whatever follows in the name.
    for (const auto& item : fs::directory_iterator(dir.path()))
        EXPECT_NE(0u, item.path().filename().string().rfind("ConvDB", 0)) << item.path();
    EXPECT_EQ(1, mappings);
    // The picture is in the current catalogue, below the drive the user chose; no root was added.
    CDBFolderRootRec* roots = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetFolderRootList(&current, &roots, &count));
    // The list is allocated for the caller, who has to free it; only the count matters here.
    delete[] roots;
    EXPECT_EQ(1, count);
    std::int64_t folder = 0, asset = 0;
    // A path below a root ends in a slash. The folder is looked up under the new root's ID, so
    // finding it shows that the old drive's content was placed there.
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"1999/", &folder));
    EXPECT_EQ(513, manager.GetAssetID(&current, folder, u"party.jpg", &asset));
}


TEST_F(ConversionWizardTest, EachPageOpensTheConversionsHelpPage)
{
    // No help pages here: the message that names the missing page tells which one was opened.
    dialogs::SetHelpFolder(dir.path() / "help");
    const auto catalogue = MakeConvertCatalogue(current);
    int pages = 0;
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        // Pages are opened by number, not through Next, so no page has to accept its input first.
        for (int i = 0; i < wizard.GetPageCount(); ++i) {
            if (i == wizard.GetPageCount() - 2)
                continue; // the progress page would start the run
            wizard.SetActivePage(i);
            ShotWindow(wizard, ("conversion-page-" + std::to_string(i)).c_str(), "ORQUIL_MAINTENANCE_SHOTS");
            const std::size_t asked = prompts.Questions().size();
            // The answer is queued before the press because the box opens and closes within it.
            prompts.QueueAnswer(IDOK);
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_HELP));
            // A failed ASSERT leaves only the lambda. The page count checked at the end would then
            // fall short as well.
            ASSERT_EQ(asked + 1, prompts.Questions().size());
            EXPECT_NE(std::string::npos, text::Utf16ToUtf8(prompts.Questions().back().text).find("4200.html")) << i;
            ++pages;
        }
        wizard.PressButton(ui::PSBTN_CANCEL);
    });
    RunConversionWizard(*catalogue, nullptr, {});
    dialogs::SetHelpFolder({});
    // Five pages without the progress page.
    EXPECT_EQ(4, pages);
}

TEST_F(ConversionWizardTest, AChangedCatalogueRestartsTheProgramHoweverTheFinishedWizardIsClosed)
{
    // The finish page has no Cancel, but Escape and the close box still end the sheet unfinished.
    struct Case {
        int result; // of the run, 1 when none ran
        int press;
        bool restart;
    };
    // The second row is the case that matters: the run succeeded, the wizard was cancelled, and
    // the restart is still needed because the catalogue has changed.
    const Case cases[] = {
        {0, ui::PSBTN_FINISH, true},
        {0, ui::PSBTN_CANCEL, true},
        {1, ui::PSBTN_CANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        SetConversionWizardRunner([&](CConversionWizard& wizard) {
            // The result is planted before the finish page opens, so the rows need no real
            // conversion.
            wizard.State().result = c.result;
            wizard.show();
            wizard.SetActivePage(wizard.GetPageCount() - 1);
            EXPECT_TRUE(wizard.CancelButton()->isHidden());
            wizard.PressButton(c.press);
        });
        CDBMaintenance maintenance(Path16(dir.path() / "Current"), u"Software\\Orquil Tests\\Conversion");
        EXPECT_EQ(c.restart, maintenance.RunConversion(nullptr));
        // The flag is static and the first two rows set it. The last row expects false, so
        // RunConversion has to write it on each call rather than only raise it.
        EXPECT_EQ(c.restart, CDBMaintenance::RestartNeeded());
    }
}

TEST_F(ConversionWizardTest, ATemporaryCatalogueThatCannotBeClearedStopsTheRunBeforeAnythingIsImported)
{
    // A "ConvDB" left by an earlier run would be imported along with the new conversion.
    class Uncleared : public IConvertCatalogue {
    public:
        std::vector<std::string> calls;
        std::u16string CatalogFolder() override { return u"/catalogs/Default/"; }
        std::u16string TemporaryFolder() override { return u"/tmp/ConvDB/"; }
        // The one step that fails; the others would succeed if they were called.
        int PrepareTemporary() override { return Call("prepare", 1014); }
        int Convert(int, const std::u16string&, const std::function<void(int)>&) override { return Call("convert"); }
        int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>&) override { return Call("roots"); }
        int LocalRoots(std::vector<CDBFolderRootRec>&) override { return Call("local"); }
        int ImportTemporary(const std::map<std::u16string, std::int64_t>&, const std::function<void(int)>&) override
        {
            return Call("import");
        }
        int RemoveTemporary() override { return Call("remove"); }
        int Optimize(const std::function<void(int)>&) override { return Call("optimise"); }

    private:
        int Call(const char* name, int rc = 513)
        {
            calls.emplace_back(name);
            return rc;
        }
    } catalogue;
    ConversionState state;
    state.code = 20;
    state.source = u"/old";
    std::vector<std::pair<int, int>> rows;
    const int result = RunConversion(
        catalogue, state, [&](int row, int mark) { rows.emplace_back(row, mark); }, [](int) {});
    EXPECT_EQ(1, result);
    // One call only: after the failed preparation nothing is converted, imported or removed.
    EXPECT_EQ(catalogue.calls, std::vector<std::string>{"prepare"});
    // The prepare row is first marked as under way and then as failed, and no later row is
    // touched.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{kRowPrepare, backup::Pending}, {kRowPrepare, backup::Failed}}));
    EXPECT_NE(0, state.resultMessage);
}

TEST_F(ConversionWizardTest, APlantedConvDBLinkOrFolderIsNeverTouched)
{
    // Another user may make "ConvDB" in the shared temporary folder first: a link to the user's
    // own files, or a folder of theirs that would receive the converted catalogue.
    const fs::path victim = dir.path() / "victim";
    fs::create_directories(victim);
    WriteFile(victim / "keep.txt", "mine");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"link", [&](const fs::path& at) { fs::create_directory_symlink(victim, at); }},
        {"folder", [&](const fs::path& at) {
             fs::create_directories(at);
             WriteFile(at / "keep.txt", "theirs");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path planted = dir.path() / "ConvDB";
        // Removing a link takes the link itself and leaves its target, so the victim folder
        // survives into the next round. The second call clears a planted folder with its content.
        fs::remove(planted);
        fs::remove_all(planted);
        c.plant(planted);
        // The names found below the planted entry before the run; for the link these are the
        // victim's files. The same walk afterwards shows whether anything was added or removed.
        const auto before = [&] {
            std::vector<fs::path> names;
            for (const auto& item : fs::recursive_directory_iterator(planted))
                names.push_back(item.path());
            return names;
        }();
        // Declared outside the block because the folder is looked for once more after the
        // catalogue object is gone.
        std::u16string temporary;
        {
            const auto catalogue = MakeConvertCatalogue(current);
            ASSERT_EQ(513, catalogue->PrepareTemporary());
            temporary = catalogue->TemporaryFolder();
            const fs::path made(text::Utf16ToUtf8(temporary));
            // Both paths are resolved first, so a different spelling or a link leading to the
            // planted entry would still count as the same place.
            EXPECT_NE(fs::weakly_canonical(made), fs::weakly_canonical(planted));
            struct stat status {};
            // lstat does not follow links, so the directory test can only pass for a real folder.
            // The mask keeps the set-ID and sticky bits, so the mode has to be exactly 0700: the
            // owner and nobody else.
            ASSERT_EQ(0, ::lstat(made.c_str(), &status));
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(0700u, status.st_mode & 07777);
            EXPECT_EQ(::geteuid(), status.st_uid);
            // A second run starts from a new empty folder, the first one gone.
            ASSERT_EQ(513, catalogue->PrepareTemporary());
            EXPECT_FALSE(fs::exists(made));
            temporary = catalogue->TemporaryFolder();
            EXPECT_EQ(513, catalogue->RemoveTemporary());
            EXPECT_FALSE(fs::exists(text::Utf16ToUtf8(temporary)));
            // Prepared a third time and left in place, so that only the destruction of the
            // catalogue object can remove it.
            ASSERT_EQ(513, catalogue->PrepareTemporary());
            temporary = catalogue->TemporaryFolder();
        }
        // Whatever the run left goes with it.
        EXPECT_FALSE(fs::exists(text::Utf16ToUtf8(temporary)));
        EXPECT_EQ(ReadFile(victim / "keep.txt"), "mine");
        std::vector<fs::path> after;
        for (const auto& item : fs::recursive_directory_iterator(planted))
            after.push_back(item.path());
        EXPECT_EQ(before, after);
    }
}

TEST_F(ConversionWizardTest, TheFinishPageTellsHowTheRunEnded)
{
    // The run's end as the finish page words it: its title, the failure's own message or the
    // result's text, and the Finish button; an old catalogue of a format not known is a result of its own.
    class Scripted : public IConvertCatalogue {
    public:
        int converted = 513;
        std::u16string CatalogFolder() override { return u"/catalogs/Default/"; }
        std::u16string TemporaryFolder() override { return u"/tmp/ConvDB/"; }
        int PrepareTemporary() override { return 513; }
        int Convert(int, const std::u16string&, const std::function<void(int)>&) override { return converted; }
        int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>&) override { return 513; }
        int LocalRoots(std::vector<CDBFolderRootRec>&) override { return 513; }
        int ImportTemporary(const std::map<std::u16string, std::int64_t>&, const std::function<void(int)>&) override
        {
            return 513;
        }
        int RemoveTemporary() override { return 513; }
        int Optimize(const std::function<void(int)>&) override { return 513; }
    } catalogue;
    // The code the scripted conversion answers, then the run's result and the two texts it should
    // lead to. 1023 ends as the general failure 1, while 1019 has the result 2.
    struct Case {
        int converted, result;
        const char *title, *text;
    };
    const Case cases[] = {
        {513, 0, "The conversion is finished.", "The catalogue maintenance finished."},
        {1023, 1, "The conversion failed.", "The catalogue was made by a newer version and cannot be converted."},
        {1019, 2, "The conversion failed.", "The older catalogue is in a format this program does not know."},
    };
    // While the old catalogue is read, the status line says so.
    ConversionState direct;
    direct.code = 20;
    direct.source = u"/old";
    std::vector<std::string> shown;
    // Called without the wizard, so the status callback can be watched on its own. A text number
    // of 0 clears the line and shows up as an empty string: once after the ratings are cleared and
    // once after the exclusions are applied.
    RunConversion(
        catalogue, direct, [](int, int) {}, [](int) {}, {},
        [&](int text) { shown.push_back(text::Utf16ToUtf8(lang::LoadString(static_cast<UINT>(text)))); });
    EXPECT_EQ(shown, (std::vector<std::string>{"Reading the older catalogue. This can take a few minutes.",
                                               "Clearing the ratings of converted folders...", "",
                                               "Applying the folder exclusions to the imported pictures...", ""}));

    // The conversion is scripted, but the version page still looks at the folder, so it has to
    // hold a catalogue of schema 1.11 for code 20.
    const fs::path old = MakeOld(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.converted);
        catalogue.converted = c.converted;
        std::array<std::u16string, 21> found;
        found[20] = Path16(old);
        SetConversionWizardRunner([&](CConversionWizard& wizard) {
            EXPECT_EQ("Catalogue Conversion Wizard", wizard.windowTitle().toStdString());
            wizard.show();
            wizard.SetActivePage(0);
            for (int page = 0; page < 3; ++page)
                EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
            EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
            EXPECT_EQ(c.title, ConversionWizardTest::Label(wizard, 6266));
            EXPECT_EQ(c.text, ConversionWizardTest::Label(wizard, 6059));
            EXPECT_EQ("Finish", wizard.FinishButton()->text().toStdString());
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
        });
        EXPECT_EQ(c.result, RunConversionWizard(catalogue, nullptr, found).result);
    }
}

/// Runs the wizard from its first page to its finish over the catalogue, the older one found for
/// the code; answers the result.
int RunToTheFinish(IConvertCatalogue& catalogue, int code, const fs::path& old)
{
    std::array<std::u16string, 21> found;
    found[std::size_t(code)] = Path16(old);
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        for (int page = 0; page < 3; ++page)
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    return RunConversionWizard(catalogue, nullptr, found).result;
}

TEST_F(ConversionWizardTest, ConvertedFoldersLoseTheirRatingsAndPicturesKeepTheirs)
{
    // Older versions rated folders like pictures. Folder-like assets (file type 1) come across
    // unrated, an out-of-range rating too; the pictures keep theirs, but one out of range is not
    // taken and the picture arrives unrated.
    const fs::path old = MakeOld(11, [&](CLocalDatabase& db, std::int64_t top, std::int64_t sub) {
        struct Row {
            std::int64_t folder;
            const char16_t* name;
            std::int64_t fileType;
            std::int32_t rating;
        };
        // Three folder-like assets, rated 3, 9 and 0, and two pictures, rated 4 and 7. Only the 4
        // may survive: the first group loses its ratings for being folders, and the 7 is out of
        // range.
        for (const Row& row : {Row{top, u"Trips", 1, 3}, Row{top, u"Odd", 1, 9}, Row{top, u"Plain", 1, 0},
                               Row{sub, u"rated.jpg", 2, 4}, Row{sub, u"wild.jpg", 2, 7}}) {
            CDBAssetRec asset;
            asset.FOLDER_ID = row.folder;
            asset.FILE_TP_ID = row.fileType;
            asset.NAME = row.name;
            asset.RATING = row.rating;
            asset.SetBit(assetbits::RATING);
            EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        }
    });
    // Taken after MakeOld has closed the catalogue, so the bytes are final and any later
    // difference would come from the conversion.
    const auto before = ReadFile(old / "Asset.dbf");
    const CDBFolderRootRec mine = AddRootForTheOldDrive();
    const auto catalogue = MakeConvertCatalogue(current);
    ASSERT_EQ(0, RunToTheFinish(*catalogue, 20, old));
    // The older catalogue is read, never written.
    EXPECT_EQ(before, ReadFile(old / "Asset.dbf"));

    std::int64_t top = 0, sub = 0;
    // The folder-like assets sit in the root's top folder and the pictures in "1999", so both IDs
    // are needed for the lookups.
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"", &top));
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"1999/", &sub));
    struct Expected {
        std::int64_t folder;
        const char16_t* name;
        std::int32_t rating;
    };
    for (const Expected& e : {Expected{top, u"Trips", 0}, Expected{top, u"Odd", 0}, Expected{top, u"Plain", 0},
                              Expected{sub, u"rated.jpg", 4}, Expected{sub, u"wild.jpg", 0}}) {
        SCOPED_TRACE(text::Utf16ToUtf8(e.name));
        std::int64_t id = 0;
        ASSERT_EQ(513, manager.GetAssetID(&current, e.folder, e.name, &id));
        CDBAssetRec record;
        std::uint32_t flags = 0;
        ASSERT_EQ(513, manager.GetAssetInfo(&current, id, &flags, nullptr, 0, &record));
        EXPECT_EQ(e.rating, record.RATING);
    }
    manager.CloseCatalogConnections(&current);
}

TEST_F(ConversionWizardTest, FolderExclusionsOfTheCurrentCatalogueHoldAfterTheImport)
{
    // The user had excluded "1999" and "2000/Private" here, and the older catalogue has a picture
    // below "1999": both folders stay excluded and the picture is kept out.
    const fs::path old = MakeOld(11);
    const CDBFolderRootRec mine = AddRootForTheOldDrive();
    std::int64_t top = 0;
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"", &top));
    // Answers the new folder's ID, so the calls can be nested: "2000" is made first and "Private"
    // goes below it.
    const auto addFolder = [&](std::int64_t parent, const char16_t* name) {
        CDBFolderRec folder;
        folder.PRNT_ID = parent;
        folder.NAME = name;
        EXPECT_EQ(513, manager.AddFolder(&current, &folder));
        return folder.FOLDER_ID;
    };
    const std::int64_t nineties = addFolder(top, u"1999");
    const std::int64_t private2000 = addFolder(addFolder(top, u"2000"), u"Private");
    ASSERT_EQ(513, manager.SetFolderExclusionState(&current, nineties, 1));
    ASSERT_EQ(513, manager.SetFolderExclusionState(&current, private2000, 1));
    std::vector<std::u16string> excludedBefore;
    // The paths are kept for comparison with the list after the import. It must come out the same,
    // with nothing lost and nothing added.
    ASSERT_EQ(513, manager.GetExclusionPaths(&current, top, &excludedBefore));
    ASSERT_EQ(2u, excludedBefore.size());
    manager.CloseCatalogConnections(&current);

    const auto catalogue = MakeConvertCatalogue(current);
    ASSERT_EQ(0, RunToTheFinish(*catalogue, 20, old));

    std::int64_t folder = 0, asset = 0;
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"1999/", &folder));
    // The import has to find the existing "1999" and use it. A second folder of that name would
    // carry no exclusion.
    EXPECT_EQ(nineties, folder);
    // 1017 is the answer for a picture that is not there.
    EXPECT_EQ(1017, manager.GetAssetID(&current, folder, u"party.jpg", &asset));
    std::vector<std::u16string> excludedAfter;
    ASSERT_EQ(513, manager.GetExclusionPaths(&current, top, &excludedAfter));
    EXPECT_EQ(excludedBefore, excludedAfter);
    // The flag is read from the folder records too, so the check does not rest on the path list
    // alone.
    for (std::int64_t id : {nineties, private2000}) {
        CDBFolderRec record;
        ASSERT_EQ(513, manager.GetFolderInfo(&current, id, &record));
        EXPECT_EQ(1, record.IS_EXCLUDE) << id;
    }
    manager.CloseCatalogConnections(&current);
}

TEST_F(ConversionWizardTest, TheCleanUpStepsRunOnlyAfterTheStepTheyFollowSucceeded)
{
    // The folder ratings are cleared once the conversion succeeded and before the import; the
    // exclusions are applied again only after a successful import. A failed clean-up does not
    // fail the run: the pictures are across.
    class Scripted : public IConvertCatalogue {
    public:
        // What each step answers. The rows below change these to make a single step, or both
        // clean-ups, fail.
        int converted = 513, imported = 513, cleared = 513, reapplied = 513;
        std::vector<std::string> calls;
        std::u16string CatalogFolder() override { return u"/catalogs/Default/"; }
        std::u16string TemporaryFolder() override { return u"/tmp/ConvDB/"; }
        int PrepareTemporary() override { return 513; }
        int Convert(int, const std::u16string&, const std::function<void(int)>&) override
        {
            return Call("convert", converted);
        }
        int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>&) override { return 513; }
        int LocalRoots(std::vector<CDBFolderRootRec>&) override { return 513; }
        int ImportTemporary(const std::map<std::u16string, std::int64_t>&, const std::function<void(int)>&) override
        {
            return Call("import", imported);
        }
        int RemoveTemporary() override { return Call("remove"); }
        int Optimize(const std::function<void(int)>&) override { return Call("optimise"); }
        int ClearFolderRatings() override { return Call("ratings", cleared); }
        int ReapplyExclusions() override { return Call("exclusions", reapplied); }

    private:
        // Notes the step before answering, so a failing step appears in the list too. The root
        // lookups and the preparation are not noted.
        int Call(const char* name, int rc = 513)
        {
            calls.emplace_back(name);
            return rc;
        }
    };
    struct Case {
        const char* name;
        int converted, cleared, imported, reapplied, result;
        std::vector<std::string> calls;
        std::vector<int> status;
    };
    // When the conversion fails, only the removal still runs. When the import fails, the ratings
    // have already been cleared but the exclusions are left alone. In both cases the temporary
    // catalogue is removed and the status line ends at 0. With both clean-ups answering 1060 the
    // calls are those of a good run and the result stays 0.
    const Case cases[] = {
        {"all well", 513, 513, 513, 513, 0,
         {"convert", "ratings", "import", "exclusions", "remove"}, {6299, 6288, 0, 6289, 0}},
        {"conversion failed", 1024, 513, 513, 513, 1, {"convert", "remove"}, {6299, 0}},
        {"import failed", 513, 513, 1017, 513, 1, {"convert", "ratings", "import", "remove"}, {6299, 6288, 0}},
        {"clean-ups failed", 513, 1060, 513, 1060, 0,
         {"convert", "ratings", "import", "exclusions", "remove"}, {6299, 6288, 0, 6289, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted catalogue;
        catalogue.converted = c.converted;
        catalogue.cleared = c.cleared;
        catalogue.imported = c.imported;
        catalogue.reapplied = c.reapplied;
        ConversionState state;
        state.code = 20;
        state.source = u"/old";
        // Switched off so that the removal is the last call in each expected list.
        state.optimizeAfter = false;
        std::vector<int> shown;
        std::map<int, int> rows;
        EXPECT_EQ(c.result, RunConversion(
                                catalogue, state, [&](int row, int mark) { rows[row] = mark; }, [](int) {}, {},
                                [&](int text) { shown.push_back(text); }));
        EXPECT_EQ(c.calls, catalogue.calls);
        EXPECT_EQ(c.status, shown);
        EXPECT_EQ(c.converted == 513 ? backup::Done : backup::Failed, rows[kRowConvert]);
        // After a failed conversion the import row is never reached, so it has no mark to compare.
        if (c.converted == 513) {
            EXPECT_EQ(c.imported == 513 ? backup::Done : backup::Failed, rows[kRowImportConverted]);
        }
    }
}

TEST_F(ConversionWizardTest, OldPathsArePlacedBelowTheRootTheirDriveWasSentTo)
{
    std::vector<CDBFolderRootRec> source(2), local(1);
    source[0].NAME = u"C:\\";
    source[0].DISC_ID = u"1234ABCD";
    source[0].ROOT_TYPE = u"Local";
    source[1].NAME = u"D:\\";
    source[1].DISC_ID = u"0000BEEF";
    source[1].ROOT_TYPE = u"Local";
    local[0].FOLD_RT_ID = 7;
    local[0].NAME = u"/media/new";
    // Only the first drive was sent anywhere, to root 7. The second is known to the older
    // catalogue but has no place here.
    const std::map<std::u16string, std::int64_t> driveMap{{DriveMapKey(source[0]), 7}};
    struct Case {
        const char16_t* old;
        bool placed;
        const char16_t* folder;
        const char16_t* name;
        const char* file;
    };
    // The drive is matched without regard to case and replaced by the root's folder; backslashes
    // become slashes, and the names keep their spelling. So C:\Photos\Beach.JPG gives the folder
    // "Photos/" and the file /media/new/Photos/Beach.JPG. Refused are a path that climbs with
    // "..", one that names no file, and one whose drive is not a single letter.
    const Case cases[] = {
        {u"C:\\Photos\\Beach.JPG", true, u"Photos/", u"Beach.JPG", "/media/new/Photos/Beach.JPG"},
        {u"c:\\a\\b\\c.jpg", true, u"a/b/", u"c.jpg", "/media/new/a/b/c.jpg"},
        {u"C:\\top.jpg", true, u"", u"top.jpg", "/media/new/top.jpg"},
        {u"D:\\Else\\x.jpg", false}, // its drive went nowhere
        {u"E:\\x.jpg", false},       // no root of the older catalogue
        {u"C:\\Photos\\..\\..\\etc\\passwd", false},
        {u"C:\\", false},
        {u"", false},
        {u"CX:\\x.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::Utf16ToUtf8(c.old));
        CataloguedPicture place;
        fs::path file;
        ASSERT_EQ(c.placed, PlaceOfOldPath(c.old, source, driveMap, local, place, file));
        // Refused rows leave the expected folder, name and file null, so there is nothing to
        // compare.
        if (!c.placed)
            continue;
        EXPECT_EQ(7, place.rootId);
        EXPECT_EQ(c.folder, place.folder);
        EXPECT_EQ(c.name, place.name);
        EXPECT_EQ(c.file, file.string());
    }
}

TEST_F(ConversionWizardTest, AListFileGivesOnePathALine)
{
    const fs::path list = dir.path() / "Trip.ZID";
    // In order: a quoted path with a space in it, ended by its closing quote; a plain path ended
    // by white space, with the rest of the line dropped; an empty and a blank line, both skipped;
    // leading blanks before a name with the single byte E9, read as é; and an opening quote never
    // closed, which takes the rest of the line.
    WriteFile(list, "\"C:\\My Photos\\Beach.JPG\" 12\r\nC:\\Photos\\Hill.JPG\tsecond column\r\n\r\n   \n"
                    "  C:\\Photos\\Caf\xE9.jpg\n\"C:\\unclosed.jpg\n");
    std::vector<std::u16string> paths;
    ASSERT_TRUE(ReadListFile(list, paths));
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\My Photos\\Beach.JPG", u"C:\\Photos\\Hill.JPG",
                                                  u"C:\\Photos\\Caf\u00E9.jpg", u"C:\\unclosed.jpg"}));
    // The vector still holds the four paths of the call before, so this also shows that a failed
    // read empties it.
    EXPECT_FALSE(ReadListFile(dir.path() / "missing.ZID", paths));
    EXPECT_TRUE(paths.empty());
}

TEST_F(ConversionWizardTest, ListFilesOfAnImageDatabaseBecomeCategoriesOfTheirPictures)
{
    // Version 4 kept lists of pictures as ".ZID" files among the pictures. Each one found here
    // becomes a category named after it, holding the catalogued pictures it lists whose files are
    // here; a list whose file is gone, or that is a folder, adds nothing.
    using namespace imagedbfixture;
    ScopedTempDir data;
    const fs::path database = data.path() / "ImageDB.ddf";
    // "Photos" holds six items: three pictures and three list files. How each of them fares
    // depends on what the next lines put on disk.
    MakeDatabase(database,
                 {{kIndexBlockType, IndexBlock({{3, -1, 1, -1, -1, "Root", kRoot},
                                                {3, -1, 2, -1, 0, "Local", kLocal},
                                                {3, 1, 3, -1, 1, "C:", kLocalVolume, "SYSTEM", "C:\\", 0x1234ABCDu},
                                                {1, 2, -1, -1, 2, "Photos"}},
                                               0)},
                  {kItemListBlockType, ItemList({Record(TestItem{"Photos"})})},
                  {kItemListBlockType,
                   ItemList({Record(TestItem{"Beach.JPG"}), Record(TestItem{"Hill.JPG"}), Record(TestItem{"Away.JPG"}),
                             Record(TestItem{"Trip.ZID"}), Record(TestItem{"Gone.zid"}), Record(TestItem{"Odd.ZID"})})}});
    const auto before = ReadFile(database);
    // The drive's pictures are here now; "Away.JPG" is catalogued but its file went.
    const fs::path pictures = dir.path() / "Pictures";
    // "Odd.ZID" is made as a folder, so a catalogued list name exists on disk without being a
    // readable file. "Gone.zid" is not made at all.
    fs::create_directories(pictures / "Photos" / "Odd.ZID");
    for (const char* name : {"Beach.JPG", "Hill.JPG"})
        WriteFile(pictures / "Photos" / name, "jpeg");
    // Only the first two lines can add a picture. "Away.JPG" has no file, "Never.JPG" is not in
    // the catalogue, the next path climbs out of its drive, "D:" belongs to no root, and the last
    // line is no path at all.
    WriteFile(pictures / "Photos" / "Trip.ZID",
              "\"C:\\Photos\\Beach.JPG\"\r\nC:\\Photos\\Hill.JPG 2\r\nC:\\Photos\\Away.JPG\r\nC:\\Photos\\Never.JPG\r\n"
              "C:\\Photos\\..\\..\\outside.jpg\r\nD:\\Else\\x.jpg\r\n\x01\x02\xFF\xFE garbage\r\n");
    const CDBFolderRootRec mine = AddRootForTheOldDrive(Path16(pictures));
    const auto catalogue = MakeConvertCatalogue(current);
    std::vector<int> rows;
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        for (int page = 0; page < 3; ++page)
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        rows = wizard.Rows();
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    std::array<std::u16string, 21> found;
    // For an image database the entry is the file itself, not its folder as with the later
    // catalogues.
    found[1] = Path16(database);
    ASSERT_EQ(0, RunConversionWizard(*catalogue, nullptr, found).result);
    // The lists come last: they can only refer to pictures that the import has already brought in.
    EXPECT_EQ(rows, (std::vector<int>{kRowPrepare, kRowConvert, kRowImportConverted, kRowRemoveTemporary,
                                      kRowOptimizeConverted, kRowLists}));
    EXPECT_EQ(before, ReadFile(database));

    std::int64_t folder = 0;
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"Photos/", &folder));
    const auto assetOf = [&](const char16_t* name) {
        std::int64_t id = 0;
        EXPECT_EQ(513, manager.GetAssetID(&current, folder, name, &id)) << text::Utf16ToUtf8(name);
        return id;
    };
    CDBCategoryTree tree;
    ASSERT_EQ(513, manager.GetCategoryTree(&current, 0, 0, &tree));
    std::vector<std::u16string> names;
    std::int64_t trip = 0;
    // A category for "Gone" or "Odd" would be found by name in this walk, and "Trip" yields the ID
    // for its members.
    for (int i = 0; i < static_cast<int>(tree.GetCount()); ++i) {
        names.push_back(tree.GetAt(i)->NAME);
        if (tree.GetAt(i)->NAME == u"Trip")
            trip = tree.GetAt(i)->CAT_ID;
    }
    ASSERT_NE(0, trip);
    for (const char16_t* other : {u"Gone", u"Odd"})
        EXPECT_EQ(std::count(names.begin(), names.end(), other), 0) << text::Utf16ToUtf8(other);
    CDBIDVector joined;
    ASSERT_EQ(513, manager.GetCategoryAssetJoinList(&current, trip, 0, &joined));
    std::vector<std::int64_t> members(joined.Ids().begin(), joined.Ids().end());
    // The order of the joined IDs is not part of what is tested, so both sides are sorted first.
    std::sort(members.begin(), members.end());
    std::vector<std::int64_t> expected{assetOf(u"Beach.JPG"), assetOf(u"Hill.JPG")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, members);
    manager.CloseCatalogConnections(&current);
}

TEST_F(ConversionWizardTest, TheListsStepFollowsASuccessfulRunAndIsLeftOutForVersionSix)
{
    class Scripted : public IConvertCatalogue {
    public:
        int imported = 513;
        // One list file that does not exist. The step still has to end as done, since a missing
        // list is passed over.
        std::vector<std::u16string> lists{u"C:\\missing.ZID"};
        std::u16string CatalogFolder() override { return u"/catalogs/Default/"; }
        std::u16string TemporaryFolder() override { return u"/tmp/ConvDB/"; }
        int PrepareTemporary() override { return 513; }
        int Convert(int, const std::u16string&, const std::function<void(int)>&) override { return 513; }
        int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>&) override { return 513; }
        int LocalRoots(std::vector<CDBFolderRootRec>&) override { return 513; }
        int ImportTemporary(const std::map<std::u16string, std::int64_t>&, const std::function<void(int)>&) override
        {
            return imported;
        }
        int RemoveTemporary() override { return 513; }
        int Optimize(const std::function<void(int)>&) override { return 513; }
        std::vector<std::u16string> ListFiles() override { return lists; }
    };
    // The mark expected on the lists row at the end. A failed import marks the step as failed, and
    // for code 3 there is no such step.
    struct Case {
        int code, imported, listsMark; // -1: no lists row
    };
    for (const Case& c : {Case{1, 513, backup::Done}, Case{20, 513, backup::Done}, Case{1, 1017, backup::Failed},
                          Case{3, 513, -1}}) {
        // Joins both numbers in one trace value: code 20 with 513 reads 200513.
        SCOPED_TRACE(c.code * 10000 + c.imported);
        Scripted catalogue;
        catalogue.imported = c.imported;
        ConversionState state;
        state.code = c.code;
        state.source = u"/old";
        std::map<int, int> rows;
        std::vector<int> percents;
        RunConversion(
            catalogue, state, [&](int row, int mark) { rows[row] = mark; }, [&](int p) { percents.push_back(p); });
        if (c.listsMark < 0) {
            // Asked with contains, because the index operator would itself add the row.
            EXPECT_FALSE(rows.contains(kRowLists));
        } else {
            ASSERT_TRUE(rows.contains(kRowLists));
            EXPECT_EQ(c.listsMark, rows[kRowLists]);
        }
        // The bar moves once per list file, also for one that is not here.
        if (c.listsMark == backup::Done) {
            ASSERT_FALSE(percents.empty());
            EXPECT_EQ(100, percents.back());
        }
    }
}

TEST_F(ConversionWizardTest, ASchema111CatalogueConvertsAndImportsAndTheTemporaryCatalogueGoes)
{
    ConvertThroughTheWizard(*this, 20, 11, "Made by: Orquil 16");
}

TEST_F(ConversionWizardTest, OlderSchemasConvertThroughTheSameWizard)
{
    // Code 17 goes with schema 1.9. The null skips the check of the "Made by" label.
    ConvertThroughTheWizard(*this, 17, 9, nullptr);
}

/// Makes an old table of character columns with these rows.
void MakeCharTable(const fs::path& path, const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows)
{
    xbase::Code4 code;
    xbase::Data4 data(code);
    std::vector<xbase::Field4Info> fields;
    for (const std::string& name : names)
        fields.push_back({name, 'C', 60});
    ASSERT_EQ(0, data.Create(path, fields));
    for (const auto& row : rows) {
        ASSERT_EQ(0, data.AppendStart(false));
        data.Blank();
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(0, data.Field(static_cast<int>(i)).Assign(row[i]));
        ASSERT_EQ(0, data.Append());
    }
    data.Close();
}

TEST_F(ConversionWizardTest, ImageDatabasesOfVersionsFourAndFiveAreFoundConvertedAndImportedBelowTheChosenDrive)
{
    using namespace imagedbfixture;
    struct Case {
        int code;
        const char* folder; // below the data folder
        const char* madeBy;
    };
    for (const Case& c : {Case{1, "ZEL Systems/Orquil", "Made by: Orquil 4"}, Case{2, "ZEL Systems/ImageDB", "Made by: Orquil 5"}}) {
        SCOPED_TRACE(c.code);
        ScopedTempDir data;
        // Root -> Local -> "C:" (serial 1234ABCD) -> "Photos" holding one picture.
        const fs::path database = data.path() / c.folder / "ImageDB.ddf";
        fs::create_directories(database.parent_path());
        MakeDatabase(database, {{kIndexBlockType, IndexBlock({{3, -1, 1, -1, -1, "Root", kRoot},
                                                             {3, -1, 2, -1, 0, "Local", kLocal},
                                                             {3, 1, 3, -1, 1, "C:", kLocalVolume, "SYSTEM", "C:\\", 0x1234ABCDu},
                                                             {1, 2, -1, -1, 2, "Photos"}},
                                                            0)},
                                {kItemListBlockType, ItemList({Record(TestItem{"Photos"})})},
                                {kItemListBlockType, ItemList({Record(TestItem{"Beach.JPG", "At the sea"})})}});
        if (c.code == 2) {
            // Its tables: the picture in the category "People".
            const fs::path tables = database.parent_path() / "ExtendedDB";
            fs::create_directories(tables);
            // The tables point at each other by number: path 1 is C:\Photos\, file 7 is Beach.JPG
            // in path 1, and the last link joins file 7 to entry 50 of the category paths, which
            // leads to "People". The timeline table is there but has no rows.
            MakeCharTable(tables / "PATHID.DBP", {"PPATHNAME", "PPATHID"}, {{"C:\\Photos\\", "1"}});
            MakeCharTable(tables / "FILEID.DBD", {"FPATHID", "FFILENAME", "FFILEID"}, {{"1", "Beach.JPG", "7"}});
            MakeCharTable(tables / "CATID.DB1", {"CCATNAME", "CCATID"}, {{"People", "1"}});
            MakeCharTable(tables / "CATPATH.DB2", {"CCATCOMP", "CCATPID"}, {{"000000001000000000", "50"}});
            MakeCharTable(tables / "CATFILE.DB3", {"C1T", "C2T"}, {{"50", "7"}});
            MakeCharTable(tables / "TIMELINE.DBT", {"DDATE", "DSFLD", "DFILEID"}, {});
        }
        const auto before = ReadFile(database);
        // Found as the default file below the data folder, and offered first.
        const auto found = FindOlderCatalogs(Path16(data.path()));
        ASSERT_EQ(Path16(database), found[std::size_t(c.code)]);
        // The data folder only contains the database somewhere below it, so it does not count as a
        // catalogue itself.
        EXPECT_FALSE(IsOlderCatalogPath(Path16(data.path()), c.code));

        // Hides the fixture's catalogue of the same name. Each version imports into a new one, so
        // the second round starts without the first one's root and pictures.
        CLocalDatabase current(Path16(dir.path() / ("Current" + std::to_string(c.code))));
        ASSERT_EQ(513, manager.CreateCatalog(&current));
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
            // The version that was found is already selected, so the test chooses nothing on this
            // page.
            EXPECT_EQ(c.code, list->currentData().toInt());
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
            EXPECT_EQ(ConversionWizardTest::Label(wizard, 6082), c.madeBy);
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
        ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"Photos/", &folder));
        EXPECT_EQ(513, manager.GetAssetID(&current, folder, u"Beach.JPG", &asset));
        if (c.code == 2) {
            // The category came along, below "Orquil 5.x", with its picture.
            CDBCategoryTree tree;
            ASSERT_EQ(513, manager.GetCategoryTree(&current, 0, 0, &tree));
            // Indexed by ID so that a category's parent can be looked up, whatever the order of
            // the tree.
            std::map<std::int64_t, const CDBCategoryRec*> byId;
            for (int i = 0; i < static_cast<int>(tree.GetCount()); ++i)
                byId[tree.GetAt(i)->CAT_ID] = tree.GetAt(i);
            std::int64_t people = 0;
            for (const auto& [id, category] : byId) {
                // The parent is checked with count first, because the index operator would add a
                // null entry for a missing one and the name would then be read through it.
                if (category->NAME == u"People" && byId.count(category->PRNT_ID) &&
                    byId[category->PRNT_ID]->NAME == u"Orquil 5.x")
                    people = id;
            }
            ASSERT_NE(0, people);
            CDBIDVector joined;
            ASSERT_EQ(513, manager.GetCategoryAssetJoinList(&current, people, 0, &joined));
            // Just the one picture, and it is the asset found in "Photos/" above: the category
            // refers to the imported picture, not to a second copy.
            ASSERT_EQ(1, joined.GetCount());
            EXPECT_EQ(asset, joined.GetAt(0));
        }
        manager.CloseCatalogConnections(&current);
    }
}

TEST_F(ConversionWizardTest, AFolderOfAnotherVersionIsRefusedOnTheVersionPage)
{
    const fs::path old = MakeOld(9); // ver.bin 1.9: a catalogue of code 17
    const auto catalogue = MakeConvertCatalogue(current);
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        // The folder holds schema 1.9 but code 20 is chosen, so the refusal can name the versions
        // that fit. The folder chosen next does not exist and gets the general message instead.
        Choose(wizard, 20, old);
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        // A refused choice leaves the wizard on the version page with its fields, so another can
        // be tried at once.
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        Choose(wizard, 20, dir.path() / "nothing");
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        wizard.PressButton(ui::PSBTN_CANCEL);
    });
    const ConversionState state = RunConversionWizard(*catalogue, nullptr, {});
    // Cancelled before any run, so the state must not claim to be finished.
    EXPECT_FALSE(state.finished);
    const auto questions = prompts.Questions();
    ASSERT_EQ(2u, questions.size());
    EXPECT_EQ(u"The folder holds a catalogue of Orquil 14, Orquil Vantor 5. Choose that version, or another folder.",
              questions[0].text);
    EXPECT_EQ(u"The folder does not hold a catalogue of the chosen version.", questions[1].text);
}

TEST_F(ConversionWizardTest, TheExchangeWizardsCatalogueRunsTheRealJobs)
{
    CDBKeywordRec keyword;
    // Gives the export something to write. The import below then meets a keyword that exists
    // already, and still succeeds.
    keyword.NAME = u"Kept";
    ASSERT_EQ(513, manager.AddKeyword(&current, 0, &keyword));
    const auto exchange = MakeExchangeCatalogue(current, u"Software\\Orquil Tests\\Exchange");
    const fs::path file = dir.path() / "trees.txt";
    int reports = 0;
    ASSERT_EQ(513, exchange->Export(0, 0, 2, Path16(file), {}, u"", u"", [&](int) { ++reports; }));
    EXPECT_TRUE(fs::is_regular_file(file));
    std::vector<CDBFolderRootRec> roots;
    EXPECT_EQ(513, exchange->SourceRoots(0, Path16(file), roots));
    // A text file of this kind has no drives, so there is nothing to map.
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(513, exchange->Import(0, Path16(file), u"", u"", {}, {}));
    // A file that is not there is answered with 1052, not with success and nothing imported.
    EXPECT_EQ(1052, exchange->Import(0, Path16(dir.path() / "missing.txt"), u"", u"", {}, {}));
    EXPECT_EQ(513, exchange->Optimize({}));
}

TEST_F(ConversionWizardTest, TheOptimisationsOrphanCheckPassesOverArchiveMembersAndCountsLocalRoots)
{
    const auto jobs = MakeOptimizeCatalogue(current);
    // Starts at -1, so the 0 below must have been written by the call.
    int roots = -1;
    ASSERT_EQ(513, jobs->CountLocalRoots(roots));
    EXPECT_EQ(roots, 0);

    // A catalogued archive is a folder of the catalogue and a file on disk.
    const fs::path volume = dir.path() / "photos";
    fs::create_directories(volume / "2024");
    WriteFile(volume / "2024" / "kept.jpg", "jpeg");
    // Two bytes only, not an archive that could be opened. The pictures catalogued inside it are
    // still not reported, so the check does not look for them in the archive.
    WriteFile(volume / "2024" / "pack.zip", "PK");
    const std::int64_t top = TopFolderOf(&current, AddCatalogRoot(&current, Path16(volume), u"0A0B0C0D"));
    const std::int64_t year = AddCatalogFolder(&current, top, u"2024");
    const std::int64_t pack = AddCatalogFolder(&current, year, u"pack.zip");
    AddCatalogPicture(&current, year, u"kept.jpg");
    const std::int64_t gone = AddCatalogPicture(&current, year, u"gone.jpg");
    AddCatalogPicture(&current, pack, u"inside.jpg");
    // One level further down, so the whole tree below the archive has to be passed over and not
    // only its direct members.
    AddCatalogPicture(&current, AddCatalogFolder(&current, pack, u"deeper"), u"inside.jpg");

    ASSERT_EQ(513, jobs->CountLocalRoots(roots));
    EXPECT_EQ(roots, 1);
    std::vector<std::int64_t> orphans;
    ASSERT_EQ(513, jobs->FindOrphans(orphans, {}));
    // "kept.jpg" has its file and the archive's members are passed over, which leaves the one
    // picture whose file is missing.
    EXPECT_EQ(orphans, std::vector<std::int64_t>{gone});
}

/// A run whose every step succeeds; it hands out the IDs of list as those the import noted and
/// records what it is asked to read again.
class ReReadScript : public IConvertCatalogue {
public:
    std::vector<std::int64_t> list;
    // A vector rather than a flag, so a test can see that the option was passed on once and with
    // which value.
    std::vector<bool> askedToNote;
    // Each call's IDs are kept apart, so both the size of the batches and their joined order can
    // be checked.
    std::vector<std::vector<std::int64_t>> batches;
    std::vector<std::string> calls;
    std::u16string CatalogFolder() override { return u"/catalogs/Default/"; }
    std::u16string TemporaryFolder() override { return u"/tmp/ConvDB/"; }
    int PrepareTemporary() override { return 513; }
    int Convert(int, const std::u16string&, const std::function<void(int)>&) override { return 513; }
    int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>&) override { return 513; }
    int LocalRoots(std::vector<CDBFolderRootRec>&) override { return 513; }
    int ImportTemporary(const std::map<std::u16string, std::int64_t>&, const std::function<void(int)>&) override
    {
        calls.emplace_back("import");
        return 513;
    }
    int RemoveTemporary() override
    {
        calls.emplace_back("remove");
        return 513;
    }
    int Optimize(const std::function<void(int)>&) override
    {
        calls.emplace_back("optimise");
        return 513;
    }
    void SetReReadAfterImport(bool reRead) override { askedToNote.push_back(reRead); }
    std::vector<std::int64_t> ReReadList() override { return list; }
    void ReReadFiles(const std::vector<std::int64_t>& assetIds) override
    {
        calls.emplace_back("re-read");
        batches.push_back(assetIds);
    }
};

TEST_F(ConversionWizardTest, TheImportedPicturesAreReadAgainInBatchesOnlyWhenAsked)
{
    // Every noted picture is handed to the scan exactly once, in batches of a hundredth of them
    // (at least 1, at most 500), after the temporary catalogue went and before the optimisation.
    struct Case {
        const char* name;
        bool reRead;
        std::size_t count;
        std::size_t batch;
    };
    // The batch is the count divided by 100 and rounded down: 99 gives 0, raised to 1; 250 gives
    // 2, so 125 batches; 120000 gives 1200, held at 500, so 240 batches.
    const Case cases[] = {
        {"off", false, 40, 0},       {"one picture", true, 1, 1},       {"fewer than a hundred", true, 99, 1},
        {"a hundredth", true, 250, 2}, {"at most 500", true, 120000, 500}, {"nothing noted", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReReadScript catalogue;
        for (std::size_t i = 0; i < c.count; ++i)
            catalogue.list.push_back(std::int64_t(1000 + i));
        ConversionState state;
        // Code 3 has no lists step, so the optimisation is the last call.
        state.code = 3;
        state.source = u"/old";
        state.reReadFiles = c.reRead;
        std::vector<std::pair<int, int>> rows;
        std::vector<int> bar;
        EXPECT_EQ(0, RunConversion(
                         catalogue, state, [&](int row, int mark) { rows.emplace_back(row, mark); },
                         [&](int percent) { bar.push_back(percent); }));
        // The import is told in each run, also when the answer is no.
        EXPECT_EQ(catalogue.askedToNote, std::vector<bool>{c.reRead});
        std::vector<std::int64_t> handed;
        for (const auto& batch : catalogue.batches) {
            EXPECT_LE(batch.size(), c.batch);
            handed.insert(handed.end(), batch.begin(), batch.end());
        }
        // The joined batches must equal the list itself, which rules out a picture left out,
        // handed over twice or out of order.
        EXPECT_EQ(c.reRead ? catalogue.list : std::vector<std::int64_t>{}, handed);
        if (c.count > 0 && c.reRead) {
            EXPECT_EQ(catalogue.batches.front().size(), std::min(c.batch, c.count));
            EXPECT_EQ(100, bar.back());
        }
        std::vector<std::string> order{"import", "remove"};
        order.insert(order.end(), catalogue.batches.size(), "re-read");
        order.emplace_back("optimise");
        EXPECT_EQ(order, catalogue.calls);
        // The row is marked done once even when nothing was noted: the step belongs to the option,
        // not to the number of pictures.
        const bool shown = std::count(rows.begin(), rows.end(), std::pair{kRowReReadFiles, int(backup::Done)}) == 1;
        EXPECT_EQ(c.reRead, shown);
    }
    // No pictures still give a batch of 1, so a loop that advances by this number cannot stand
    // still. 50000 is the first count to reach the limit.
    EXPECT_EQ(ReReadBatchSize(0), 1u);
    EXPECT_EQ(ReReadBatchSize(50000), 500u);
}

TEST_F(ConversionWizardTest, TheReReadOptionIsOfferedSummedUpAndGivesItsRow)
{
    ReReadScript catalogue;
    catalogue.list = {7, 8};
    std::array<std::u16string, 21> found;
    // Code 4 goes with schema 1.0, which the version page checks although the conversion is
    // scripted.
    found[4] = Path16(MakeOld(0));
    std::vector<int> rows;
    SetConversionWizardRunner([&](CConversionWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        auto* box = qobject_cast<QAbstractButton*>(ui::FindDialogControl(wizard.GetActivePage(), IDC_CONVERT_REREAD));
        ASSERT_NE(nullptr, box);
        // Off unless the user asks for it.
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        ShotWindow(wizard, "conversion-options", "ORQUIL_MAINTENANCE_SHOTS");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        ShotWindow(wizard, "conversion-summary", "ORQUIL_MAINTENANCE_SHOTS");
        EXPECT_EQ(Label(wizard, 6083), "Re-read the pictures' files afterwards: Yes");
        EXPECT_EQ(Label(wizard, 6084), "Optimise afterwards: Yes");
        // The rows are read on the summary page, before the run, so the list has to follow from
        // the chosen options alone.
        rows = wizard.Rows();
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const ConversionState state = RunConversionWizard(catalogue, nullptr, found);
    EXPECT_TRUE(state.reReadFiles);
    EXPECT_EQ(0, state.result);
    EXPECT_EQ(rows, (std::vector<int>{kRowPrepare, kRowConvert, kRowImportConverted, kRowRemoveTemporary,
                                      kRowReReadFiles, kRowOptimizeConverted, kRowLists}));
    // Two pictures make a batch size of 1, so each goes to the scan alone.
    EXPECT_EQ(catalogue.batches, (std::vector<std::vector<std::int64_t>>{{7}, {8}}));
}

TEST_F(ConversionWizardTest, AnImportNotesThePicturesItBringsForReReadingOnlyWhenAsked)
{
    CDBFolderRootRec mine;
    CDBLookupListItemRec tiff;
    const fs::path copy = MakeTypedCopy(mine, tiff);
    const std::map<std::u16string, int> types{{u"tif", 3}};
    // The key joins the type and the disc ID of the copy's root; the value is the root here that
    // receives it. Only the map's address is passed to the import, as a number, so the map has to
    // live until the job is done.
    std::map<std::u16string, std::int64_t> driveMap{{u"LOCAL\\SRC1", mine.FOLD_RT_ID}};
    // The second pass imports the same copy again, so it also shows that a picture already in the
    // catalogue is noted.
    for (const std::int32_t flags : {0, kImportNoteReRead}) {
        SCOPED_TRACE(flags);
        // The -1 would remain if the lambda never ran, and neither expected list holds it.
        std::vector<std::int64_t> noted{-1};
        ASSERT_EQ(513, ImportWithImageTypeMap(current, types, [&](CAssetDatabase* handle) {
            CLocalDatabase session(current.GetPath());
            // The noted pictures belong to the session that imported them. Taking over the
            // handle's token lets this second object ask for that session's list.
            session.SetSessionToken(handle->GetSessionToken());
            // Wait blocks until the job reports back through the callback, which is given this
            // object's address, so the object must not go out of scope earlier.
            CJobWait wait({}, nullptr);
            const int rc = wait.Wait(manager.ImportCatalogAsync(handle, &CJobWait::Callback, &wait, 1,
                                                                Path16(copy).c_str(), flags, 17216, u"", u"",
                                                                reinterpret_cast<std::int64_t>(&driveMap)));
            CDBIDVector ids;
            EXPECT_EQ(513, manager.GetReScanVector(&session, &ids));
            noted = ids.Ids();
            return rc;
        }));
        std::int64_t here = 0, picture = 0;
        ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"", &here));
        ASSERT_EQ(513, manager.GetAssetID(&current, here, u"scan.tif", &picture));
        // The copy brings "note.txt" as well, but only the picture with an image file type is
        // expected in the list.
        EXPECT_EQ(flags ? std::vector<std::int64_t>{picture} : std::vector<std::int64_t>{}, noted);
    }
}

TEST_F(ConversionWizardTest, AnImportWithTheImageTypeMapTypesThePicturesThatCameWithoutOne)
{
    // A catalogue copy with a picture of no image type on a local drive; the current catalogue
    // has the drive and the image type numbered 3.
    CDBFolderRootRec mine;
    CDBLookupListItemRec tiff;
    const fs::path copy = MakeTypedCopy(mine, tiff);
    std::int64_t top = 0;
    // Maps the extension, in lower case and without its dot, to the key of the image type.
    const std::map<std::u16string, int> types{{u"tif", 3}};
    std::map<std::u16string, std::int64_t> driveMap{{u"LOCAL\\SRC1", mine.FOLD_RT_ID}};
    ASSERT_EQ(513, ImportWithImageTypeMap(current, types, [&](CAssetDatabase* handle) {
        CJobWait wait({}, nullptr);
        return wait.Wait(manager.ImportCatalogAsync(handle, &CJobWait::Callback, &wait, 1, Path16(copy).c_str(), 0,
                                                    17216, u"", u"", reinterpret_cast<std::int64_t>(&driveMap)));
    }));
    ASSERT_EQ(513, manager.GetFolderID(&current, mine.FOLD_RT_ID, u"", &top));
    // Asks for the record by its ID and answers the type stored with it.
    auto typeOf = [&](const char16_t* name) {
        std::int64_t id = 0;
        EXPECT_EQ(513, manager.GetAssetID(&current, top, name, &id)) << text::Utf16ToUtf8(name);
        CDBAssetRec asset;
        asset.ASSET_ID = id;
        std::uint32_t flags = 0;
        EXPECT_EQ(513, manager.GetAssetInfo(&current, &asset, &flags, nullptr));
        return asset.IMAGE_TYPE;
    };
    // The picture gets the ID of the list item whose key is "3", not the number 3 itself. An
    // extension missing from the map leaves the type at 0.
    EXPECT_EQ(typeOf(u"scan.tif"), tiff.LLITEM_ID);
    EXPECT_EQ(typeOf(u"note.txt"), 0);
}

} // namespace
} // namespace orquil::test
