// The export and import wizards offscreen over a scripted catalogue: the names and checks of the
// export target, an exchange-file export without a selection, a catalogue-copy export beside its
// identification file, and imports whose roots meet this catalogue's drives or are refused.
#include "MaintenanceTestSupport.h"

#include "maintenance/CExchangeWizard.h"
#include "maintenance/CMapImportedDrivesDlg.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

namespace orquil::test {
namespace {

using namespace orquil::maintenance;
namespace fs = std::filesystem;

// The path's narrow form is read as UTF-8, so comparisons with non-ASCII folders hold only where
// the platform's path encoding is UTF-8.
std::u16string U16(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

// Answers the wizards from its public fields and records what they ask for. It reads and writes no
// files itself, so an output file a test finds on disk was not made by these overrides.
class ScriptedExchange : public IExchangeCatalogue {
public:
    std::u16string folder;
    std::vector<CDBFolderRootRec> local;
    std::vector<CDBFolderRootRec> source;
    // 513 is what the other overrides return, and the tests expect it to end as state.result 0. A
    // test sets another number, such as 1052, to drive the failure page.
    int importResult = 513;
    // One record serves both directions. Export leaves driveMap empty; Import stores 0 for mode
    // and parts and leaves ids empty, so only the fields that direction fills are worth checking.
    struct Call {
        int kind = -1, mode = -1, parts = -1;
        std::u16string path;
        std::vector<std::int64_t> ids;
        std::map<std::u16string, std::int64_t> driveMap;
    };
    std::vector<Call> exports, imports;
    int optimizations = 0;

    std::u16string CatalogFolder() override { return folder; }
    std::u16string SettingsKey() override { return u"Software\\Orquil Tests\\Exchange"; }
    int LocalRoots(std::vector<CDBFolderRootRec>& roots) override
    {
        roots = local;
        return 513;
    }
    std::u16string Identification() override { return u"VANTOR-CATALOGUE"; }
    // Reports progress once, before recording, so the wizard's progress callback runs while the
    // export is still under way. The two unnamed strings are dropped, so no check on them is
    // possible through this class.
    int Export(int kind, int mode, int parts, const std::u16string& target, const std::vector<std::int64_t>& ids,
               const std::u16string&, const std::u16string&, const std::function<void(int)>& progress) override
    {
        progress(50);
        exports.push_back({kind, mode, parts, target, ids, {}});
        return 513;
    }
    // Ignores the kind and path, so the same roots come back whatever source the wizard was given.
    int SourceRoots(int, const std::u16string&, std::vector<CDBFolderRootRec>& roots) override
    {
        roots = source;
        return 513;
    }
    // Records the call before returning importResult, so a refused import still counts as one
    // entry in imports.
    int Import(int kind, const std::u16string& path, const std::u16string&, const std::u16string&,
               const std::map<std::u16string, std::int64_t>& driveMap, const std::function<void(int)>&) override
    {
        imports.push_back({kind, 0, 0, path, {}, driveMap});
        return importResult;
    }
    int Optimize(const std::function<void(int)>&) override
    {
        ++optimizations;
        return 513;
    }
};

// The fixed type and the disc id together give the drive keys checked below: Root(7, u"/",
// u"AAAA") is expected under LOCAL\AAAA, in capitals, while a root-relative path keeps the
// spelling, as in <Local\HOME>.
CDBFolderRootRec Root(std::int64_t id, const std::u16string& name, const std::u16string& disc)
{
    CDBFolderRootRec root;
    root.FOLD_RT_ID = id;
    root.NAME = name;
    root.DISC_ID = disc;
    root.ROOT_TYPE = u"Local";
    return root;
}

// Member order matters: scoped holds a pointer to prompts, so it is declared after it and
// destroyed before it.
class ExchangeWizardTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // The trailing slash is part of the folder's form here; the path of a catalogue copy is
        // expected to end in one too.
        catalogue.folder = U16(temp.path() / "Catalogs" / "Default") + u"/";
        fs::create_directories(temp.path() / "Catalogs" / "Default");
        orquil::test::WriteFile(temp.path() / "Catalogs" / "Default" / "Asset.dbf", "rows");
    }
    // The runners are set through free functions and capture locals of the test body by reference.
    // Clearing them here keeps a later test from calling into variables that are gone.
    void TearDown() override
    {
        SetExchangeWizardRunner({});
        SetDriveMappingRunner({});
        MaintenanceFixture::TearDown();
    }
    // The control is looked up on the active page only, so the wizard must already stand on the
    // page that holds the id, and the id must name a button. Qt ignores click() on a disabled
    // button, so a click alone does not prove that the choice was open.
    static void Click(CExchangeWizard& wizard, int id)
    {
        qobject_cast<QAbstractButton*>(ui::FindDialogControl(wizard.GetActivePage(), id))->click();
    }
    // setText replaces the whole content, so a second call for the same field corrects an earlier
    // entry instead of adding to it.
    static void Type(CExchangeWizard& wizard, int id, const std::u16string& value)
    {
        qobject_cast<QLineEdit*>(ui::FindDialogControl(wizard.GetActivePage(), id))->setText(QString::fromStdU16String(value));
    }
    static std::string Label(CExchangeWizard& wizard, int id)
    {
        return qobject_cast<QLabel*>(ui::FindDialogControl(wizard.GetActivePage(), id))->text().toStdString();
    }

    orquil::test::ScopedTempDir temp;
    ScriptedExchange catalogue;
    window::CScriptedPromptService prompts;
    window::CScopedPromptService scoped{&prompts};
};

TEST_F(ExchangeWizardTest, TargetNamesAndPathsFollowTheirRules)
{
    struct NameCase {
        std::u16string typed;
        bool exchange;
        std::u16string expected;
    };
    // The two kinds differ on a typed extension: an exchange name ending in .TXT still gets .txt
    // added, while a copy name ending in .DBIN is kept, whatever its case.
    for (const NameCase& c : {NameCase{u"Export", true, u"Export.txt"}, NameCase{u"Export.TXT", true, u"Export.TXT.txt"},
                              NameCase{u"Copy.DBIN", false, u"Copy.DBIN"}, NameCase{u"Copy", false, u"Copy.dbin"}})
        EXPECT_EQ(c.expected, ExportFileName(c.typed, c.exchange)) << text::Utf16ToUtf8(c.typed);
    // Windows device names are refused in any case, but only as the whole name: com3 fails while
    // CON.txt passes. COM0 is not counted among them.
    for (const auto& [name, valid] : std::vector<std::pair<std::u16string, bool>>{
             {u"NUL", false}, {u"com3", false}, {u"CON.txt", true}, {u"a?b", false}, {u"COM0", true}, {u"Plain", true}})
        EXPECT_EQ(valid, IsValidFileName(name)) << text::Utf16ToUtf8(name);
    int reason = 0;
    // The last part of the path is judged by the name rules, so NUL is refused inside an ordinary
    // folder. A path that ends in a slash passes.
    EXPECT_FALSE(CheckTargetPath(u"/data/NUL", reason));
    EXPECT_EQ(4, reason);
    EXPECT_TRUE(CheckTargetPath(u"/data/exports/", reason));
    // With no kept folder the proposal is a sibling of the catalogue folder: /d/Cat/ gives
    // /d/Export. A kept folder wins unchanged.
    EXPECT_EQ(u"/d/Export", InitialExportFolder(u"/d/Cat/", u""));
    EXPECT_EQ(u"/kept/here", InitialExportFolder(u"/d/Cat/", u"/kept/here"));
    const std::vector<CDBFolderRootRec> roots{Root(1, u"/", u"ROOT"), Root(2, u"/home", u"HOME")};
    // Both roots contain this path; the deeper one, /home, has to win over /.
    EXPECT_EQ(u"<Local\\HOME>\\alice\\Documents", MakeRootRelativePath(u"/home/alice/Documents", roots));
    // /homework starts with the letters of /home but does not lie in it. Matching must stop at
    // whole folder names, so the path falls to the root /.
    EXPECT_EQ(u"<Local\\ROOT>\\homework", MakeRootRelativePath(u"/homework", roots));
    // A path under none of the roots gives an empty string.
    EXPECT_EQ(u"", MakeRootRelativePath(u"/x", {Root(2, u"/home", u"HOME")}));
}

TEST_F(ExchangeWizardTest, EachPageOpensTheHelpPageOfItsWizard)
{
    // No help pages here: the message that names the missing page tells which one was opened.
    dialogs::SetHelpFolder(temp.path() / "help");
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "export");
        const std::string page = import ? "4100.html" : "4000.html";
        int pages = 0;
        // The runner must be set before the Run call, which hands it the wizard. The pages count
        // checked afterwards also proves that the runner was called.
        SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
            wizard.show();
            for (int i = 0; i < wizard.GetPageCount(); ++i) {
                if (i == wizard.GetPageCount() - 2)
                    continue; // the progress page would start the run
                wizard.SetActivePage(i);
                // Questions() keeps growing over the pages and both rounds, so the count is taken
                // before each press and compared with one more after it.
                const std::size_t asked = prompts.Questions().size();
                prompts.QueueAnswer(IDOK);
                EXPECT_TRUE(wizard.PressButton(ui::PSBTN_HELP));
                // ASSERT inside a lambda returns from the lambda only; the test body goes on after
                // the Run call.
                ASSERT_EQ(asked + 1, prompts.Questions().size());
                EXPECT_NE(std::string::npos, text::Utf16ToUtf8(prompts.Questions().back().text).find(page)) << i;
                ++pages;
            }
            wizard.PressButton(ui::PSBTN_CANCEL);
        });
        if (import)
            RunImportWizard(catalogue, nullptr);
        else
            RunExportWizard(catalogue, nullptr, 0, {});
        // One page is skipped in each wizard: the import has four pages and visits three, the
        // export has five and visits four.
        EXPECT_EQ(import ? 3 : 4, pages);
    }
    // The help folder is set through a free function, so it is put back to empty for the tests
    // that follow.
    dialogs::SetHelpFolder({});
    EXPECT_TRUE(catalogue.exports.empty());
    EXPECT_TRUE(catalogue.imports.empty());
}

TEST_F(ExchangeWizardTest, AnExchangeFileWithoutASelectionExportsTheTreesOfTheWholeCatalogue)
{
    const fs::path out = temp.path() / "out";
    fs::create_directories(out);
    // The existing file is what brings up the replace question further down.
    orquil::test::WriteFile(out / "Export.txt", "old");
    SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        // Without a selection the images and the selected items cannot be chosen.
        EXPECT_FALSE(ui::FindDialogControl(wizard.GetActivePage(), IDC_EXPORT_SELECTED)->isEnabled());
        Click(wizard, IDC_EXPORT_EXCHANGE);
        EXPECT_FALSE(ui::FindDialogControl(wizard.GetActivePage(), IDC_EXPORT_IMAGES)->isEnabled());
        // Both parts start ticked, so these clicks clear them and leave nothing to export.
        // Clicking Keywords once more ticks it again, which is why the summary lists Keywords
        // alone.
        Click(wizard, IDC_EXPORT_KEYWORDS);
        Click(wizard, IDC_EXPORT_CATEGORIES);
        EXPECT_FALSE(wizard.PressButton(ui::PSBTN_NEXT)); // no part chosen
        Click(wizard, IDC_EXPORT_KEYWORDS);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        Type(wizard, IDC_EXPORT_FOLDER, U16(out));
        Type(wizard, IDC_EXPORT_NAME, u"NUL");
        // Answers are queued before the press that needs them, since the message is answered
        // during PressButton.
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 1); // refused name
        Type(wizard, IDC_EXPORT_NAME, u"Export");
        prompts.QueueAnswer(IDCANCEL); // do not replace: stays
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 2);
        EXPECT_EQ(Label(wizard, 6082), "Keywords and categories in an exchange file");
        EXPECT_EQ(Label(wizard, 6085), "Parts: Keywords");
        // The typed name was Export; the summary already shows it with the .txt that will be
        // written.
        EXPECT_EQ(Label(wizard, 6084), "  " + (out / "Export.txt").string());
        wizard.PressButton(ui::PSBTN_NEXT);
        // The run moves on through the event loop, so events are served until the last page, index
        // 4, is reached. Checking right after the press would be too early.
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        EXPECT_EQ(Label(wizard, 6266), "The export is finished.");
        EXPECT_FALSE(wizard.PressButton(ui::PSBTN_BACK)); // no second run
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_FINISH));
    });
    const ExchangeState state = RunExportWizard(catalogue, nullptr, 0, {});
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(0, state.result);
    ASSERT_EQ(1u, catalogue.exports.size());
    EXPECT_EQ(0, catalogue.exports[0].kind);
    // The wizard was started with mode 0 and no ids, yet mode 1 reaches the catalogue.
    EXPECT_EQ(1, catalogue.exports[0].mode); // an exchange file is a selection, here of no images
    EXPECT_EQ(2, catalogue.exports[0].parts);
    EXPECT_EQ(U16(out / "Export.txt"), catalogue.exports[0].path);
    EXPECT_TRUE(catalogue.exports[0].ids.empty());
    const auto questions = prompts.Questions();
    // One refusal of the name and two replace questions, the first cancelled and the second
    // accepted. Pressing Next with no part chosen asked nothing.
    ASSERT_EQ(3u, questions.size());
    EXPECT_EQ(u"The location cannot be used: the name is not valid.", questions[0].text);
}

TEST_F(ExchangeWizardTest, ASelectionGoesOutAsACatalogueCopyBesideItsIdentificationFile)
{
    // Left uncreated on purpose, so that the wizard has to ask before making it.
    const fs::path out = temp.path() / "copies";
    SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        // No kind is clicked here: the catalogue copy is the one already chosen, recorded below as
        // kind 1.
        Click(wizard, IDC_EXPORT_SELECTED);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        // The catalogue's own folder is refused.
        Type(wizard, IDC_EXPORT_FOLDER, catalogue.folder);
        Type(wizard, IDC_EXPORT_NAME, u"Trip");
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        // Only the folder is typed again; the name Trip stays from the refused attempt.
        Type(wizard, IDC_EXPORT_FOLDER, U16(out));
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(Label(wizard, 6082), "The selected items as a new catalogue");
        prompts.QueueAnswer(IDOK); // make the missing folder
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 4; }));
        wizard.PressButton(ui::PSBTN_FINISH);
    });
    const ExchangeState state = RunExportWizard(catalogue, nullptr, 3, {11, 12});
    EXPECT_EQ(0, state.result);
    ASSERT_EQ(1u, catalogue.exports.size());
    EXPECT_EQ(1, catalogue.exports[0].kind);
    EXPECT_EQ(3, catalogue.exports[0].mode);
    EXPECT_EQ((std::vector<std::int64_t>{11, 12}), catalogue.exports[0].ids);
    // The copy goes into a folder named after the typed name, and its identification file lies
    // next to that folder: Trip/ and Trip.dbin.
    EXPECT_EQ(U16(out / "Trip") + u"/", catalogue.exports[0].path);
    std::string tag;
    std::int32_t code = 0;
    ASSERT_TRUE(ReadTaggedVersionFile(U16(out / "Trip.dbin"), tag, code));
    // The tag holds the first eight characters of what Identification() returns: VANTOR-CATALOGUE
    // becomes VANTOR-C.
    EXPECT_EQ("VANTOR-C", tag);
    EXPECT_EQ(22, code);
}

TEST_F(ExchangeWizardTest, ImportsMapMatchingDrivesAndShowTheRefusal)
{
    catalogue.local = {Root(7, u"/", u"AAAA")};
    // The first root differs from the local one only in the case of its disc id and must still
    // match, giving LOCAL\AAAA mapped to 7. The second has no partner.
    catalogue.source = {Root(1, u"C:", u"aaaa"), Root(2, u"D:", u"BBBB")};
    const fs::path file = temp.path() / "in.txt";
    orquil::test::WriteFile(file, "x");
    struct Case {
        int result;
        bool optimize;
        const char* title;
        const char* message;
    };
    // Leaving the unmatched root as it is: it comes in as a root of its own.
    SetDriveMappingRunner([](CMapImportedDrivesDlg&) { return true; });
    for (const Case& c : {Case{513, true, "The import is finished.", "The catalogue maintenance finished."},
                          Case{1052, false, "The import failed.",
                               "The source cannot be read: it is missing, damaged, or made by another version."}}) {
        // The same catalogue object serves both rounds, so its result, records and counter are
        // reset before each.
        catalogue.importResult = c.result;
        catalogue.imports.clear();
        catalogue.optimizations = 0;
        SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
            wizard.show();
            wizard.SetActivePage(0);
            Click(wizard, IDC_IMPORT_EXCHANGE);
            // Optimizing starts ticked; a click turns it off. The first round leaves it on and
            // expects one Optimize call.
            if (!c.optimize)
                Click(wizard, IDC_IMPORT_OPTIMIZE);
            EXPECT_FALSE(wizard.PressButton(ui::PSBTN_NEXT)); // no source yet
            Type(wizard, IDC_IMPORT_SOURCE, U16(file));
            EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
            EXPECT_EQ(Label(wizard, 6082), "Exchange file");
            wizard.PressButton(ui::PSBTN_NEXT);
            EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 3; }));
            EXPECT_EQ(Label(wizard, 6266), c.title);
            EXPECT_EQ(Label(wizard, 6059), c.message);
            wizard.PressButton(ui::PSBTN_FINISH);
        });
        const ExchangeState state = RunImportWizard(catalogue, nullptr);
        // The return code is not passed through: 1052 from the catalogue becomes 1 in the state.
        EXPECT_EQ(c.result == 513 ? 0 : 1, state.result);
        ASSERT_EQ(1u, catalogue.imports.size());
        EXPECT_EQ(0, catalogue.imports[0].kind);
        EXPECT_EQ(U16(file), catalogue.imports[0].path);
        // Only the root whose key this catalogue has is mapped; the other comes in as it is.
        EXPECT_EQ((std::map<std::u16string, std::int64_t>{{u"LOCAL\\AAAA", 7}}), catalogue.imports[0].driveMap);
        EXPECT_EQ(c.result == 513 && c.optimize ? 1 : 0, catalogue.optimizations);
    }
    // The root without a drive of its key is sent where the user says; a cancel abandons the import.
    catalogue.importResult = 513;
    for (const bool accept : {true, false}) {
        catalogue.imports.clear();
        int shown = 0;
        // The runner's return value stands for the user's OK or Cancel, so accept() of the dialog
        // is not called here.
        SetDriveMappingRunner([&](CMapImportedDrivesDlg& dialog) {
            ++shown;
            // Row 1 is the source root D:, and column 1 shows the drive it goes to.
            EXPECT_EQ(dialog.RowText(1, 1).toStdString(), "(no drive)");
            dialog.SelectRoot(1);
            // Entry 0 of the choice means no drive, so 1 is the first local drive, the one with id
            // 7.
            dialog.ChooseDrive(1);
            EXPECT_EQ(dialog.RowText(1, 1).toStdString(), " (/)");
            return accept;
        });
        SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
            wizard.show();
            wizard.SetActivePage(0);
            Click(wizard, IDC_IMPORT_EXCHANGE);
            Type(wizard, IDC_IMPORT_SOURCE, U16(file));
            wizard.PressButton(ui::PSBTN_NEXT);
            wizard.PressButton(ui::PSBTN_NEXT);
            // A cancelled mapping also ends on the last page; the difference is that Import is
            // never called and the state holds 1.
            EXPECT_TRUE(ServeEventsUntil([&] { return wizard.GetActiveIndex() == 3; }));
            wizard.PressButton(ui::PSBTN_FINISH);
        });
        const ExchangeState state = RunImportWizard(catalogue, nullptr);
        EXPECT_EQ(1, shown);
        EXPECT_EQ(accept ? 0 : 1, state.result);
        if (accept) {
            ASSERT_EQ(1u, catalogue.imports.size());
            // Both source roots now point at drive 7: the first by its matching key, the second by
            // the choice made in the dialog.
            EXPECT_EQ((std::map<std::u16string, std::int64_t>{{u"LOCAL\\AAAA", 7}, {u"LOCAL\\BBBB", 7}}),
                      catalogue.imports[0].driveMap);
        } else {
            EXPECT_TRUE(catalogue.imports.empty());
        }
    }
    SetDriveMappingRunner({});
    // A catalogue import needs the whole catalogue beside its identification file.
    orquil::test::WriteFile(temp.path() / "Lone.dbin", "x");
    SetExchangeWizardRunner([&](CExchangeWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        Type(wizard, IDC_IMPORT_SOURCE, U16(temp.path() / "Lone.dbin"));
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(ui::PSBTN_NEXT);
        // The refusal keeps the wizard on its first page, so it has to be cancelled for the Run
        // call to return.
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        wizard.PressButton(ui::PSBTN_CANCEL);
    });
    RunImportWizard(catalogue, nullptr);
    ASSERT_FALSE(prompts.Questions().empty());
    EXPECT_EQ(u"The folder does not hold a whole catalogue.", prompts.Questions().back().text);
}

TEST_F(ExchangeWizardTest, TheDriveMappingRefusesTwoDrivesOnOneUnlessAllowed)
{
    const std::vector<CDBFolderRootRec> roots{Root(1, u"C:", u"1111"), Root(2, u"D:", u"2222"),
                                              Root(3, u"E:", u"00000000"), Root(4, u"F:", u"00000000")};
    const std::vector<CDBFolderRootRec> drives{Root(10, u"/", u"1111"), Root(11, u"/data", u"3333")};
    for (const bool allow : {false, true}) {
        // The caller owns the map and the dialog edits it through the pointer. The entry for C: is
        // a mapping found beforehand.
        std::map<std::u16string, std::int64_t> map{{u"LOCAL\\1111", 10}};
        CMapImportedDrivesDlg dialog;
        dialog.SetData(roots, drives, &map, allow);
        EXPECT_EQ(dialog.RowText(0, 0).toStdString(), " (C:)");
        EXPECT_EQ(dialog.RowText(0, 1).toStdString(), " (/)");
        EXPECT_TRUE(dialog.Mapping().CanAccept()); // two unmapped roots of serial 0 meet nowhere
        dialog.SelectRoot(1);
        dialog.ChooseDrive(1); // D: onto the drive C: already goes to
        // The choice reaches the caller's map at once, before the dialog is accepted.
        EXPECT_EQ(map[u"LOCAL\\2222"], 10);
        // Queued in both rounds but used only when sharing is not allowed; the single question
        // counted at the end confirms it.
        prompts.QueueAnswer(IDOK);
        dialog.accept();
        EXPECT_EQ(allow, dialog.result() == QDialog::Accepted) << allow;
        // Root 1 is still selected, so this takes D: off the shared drive again. Reading through
        // operator[] also gives 0 for an absent key, so the check covers a removed entry as well
        // as a stored 0.
        dialog.ChooseDrive(0);
        EXPECT_EQ(map[u"LOCAL\\2222"], 0);
        EXPECT_EQ(dialog.RowText(1, 1).toStdString(), "(no drive)");
    }
    const auto questions = prompts.Questions();
    ASSERT_EQ(1u, questions.size());
    EXPECT_EQ(u"Two drives of the catalogue cannot go to the same drive of this computer.", questions[0].text);
}

TEST_F(ExchangeWizardTest, TheDriveMappingsHelpButtonOpensItsOwnPage)
{
    // No help pages here: the message that names the missing page tells which one was opened.
    dialogs::SetHelpFolder(temp.path() / "help");
    CMapImportedDrivesDlg dialog;
    std::map<std::u16string, std::int64_t> map;
    dialog.SetData({Root(1, u"C:", u"1111")}, {Root(10, u"/", u"1111")}, &map, false);
    dialog.show();
    ShotWindow(dialog, "drive-mapping", "ORQUIL_MAINTENANCE_SHOTS");
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(nullptr, buttons);
    QAbstractButton* help = buttons->button(QDialogButtonBox::Help);
    ASSERT_NE(nullptr, help);
    // The answer must be waiting before the click, because the missing-page message is shown from
    // inside the click handler.
    prompts.QueueAnswer(IDOK);
    help->click();
    dialogs::SetHelpFolder({});
    ASSERT_EQ(1u, prompts.Questions().size());
    EXPECT_NE(std::string::npos, text::Utf16ToUtf8(prompts.Questions().back().text).find("4240.html"));
}

} // namespace
} // namespace orquil::test
