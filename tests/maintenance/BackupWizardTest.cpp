// The backup wizard offscreen with scripted answers: a new set from the welcome page to the
// finish page with the run on its worker, the refusals of the type and location pages, and a
// Cancel during the run that waits for the worker and leaves no unit behind.
#include "BackupTestFakes.h"
#include "MaintenanceTestSupport.h"

#include "maintenance/CBackupWizard.h"
#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <thread>

namespace orquil::test {
namespace {

using namespace orquil::backup;
using namespace orquil::test::backupfakes;
namespace fs = std::filesystem;

/// A catalogue copy that reports until it is told to stop.
class EndlessCatalogue : public FakeCatalogue {
public:
    // Set on the worker and polled from the test's thread, hence atomic.
    std::atomic<bool> copying{false};
    // The percentage runs from 0 to 89 and so never reports completion. The limit on the turns
    // lets the test fail rather than hang if the stop never arrives. Unlike the base class it
    // writes no files.
    int CopyCatalogue(const CBackupInfo&, const std::u16string&, const std::function<bool(int)>& progress) override
    {
        copying = true;
        for (long turn = 0; turn < 100000000; ++turn) {
            if (progress(static_cast<int>(turn % 90)))
                return kCatalogueStopped;
            std::this_thread::yield();
        }
        return kCatalogueOk;
    }
};

class BackupWizardTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        previousPrompts = window::SetPromptService(&prompts);
        // The default backup location is expected beside this folder, as Catalogs/OrquilBK, so the
        // catalogue needs a parent folder of its own.
        catalogFolder = dir.path() / "Catalogs" / "Default";
        fs::create_directories(catalogFolder);
        PutFile(dir.path() / "pictures" / "a.jpg", "a");
    }
    void TearDown() override
    {
        SetBackupWizardRunner({});
        // The prompt service is a member of the fixture. The previous one is put back here, before
        // the member is destroyed, so no pointer to it stays installed.
        window::SetPromptService(previousPrompts);
        MaintenanceFixture::TearDown();
    }
    // The backup is given the catalogue's address, so the catalogue has to outlive it: the tests
    // declare the catalogue first. The list is loaded last because it is read through the
    // catalogue that Setup was given.
    void Prepare(CBackup& backup, IBackupCatalogue& catalogue)
    {
        backup.Setup(U(catalogFolder), u"Software\\Orquil Tests\\BackupWizard", &catalogue);
        backup.SetSpecialFolders({});
        auto zip = std::make_unique<FakeArchiver>();
        backup.SetArchiver(std::move(zip));
        backup.LoadBackupList();
    }
    static QWidget* Page(CBackupWizard& wizard) { return wizard.GetActivePage(); }
    /// A new set of the catalogue alone, up to the location page.
    static void ToLocationPage(CBackupWizard& wizard)
    {
        wizard.show();
        wizard.SetActivePage(0);
        wizard.PressButton(ui::PSBTN_NEXT);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
    }
    // Only the active page is searched, so a control is looked up after the wizard has moved to
    // its page. A control of another type gives null.
    template <typename Widget>
    static Widget* On(CBackupWizard& wizard, int id)
    {
        return qobject_cast<Widget*>(ui::FindDialogControl(Page(wizard), id));
    }

    ScopedTempDir dir;
    fs::path catalogFolder;
    window::CScriptedPromptService prompts;
    window::IPromptService* previousPrompts = nullptr;
};

TEST_F(BackupWizardTest, ANewSetFromWelcomeToFinish)
{
    FakeCatalogue catalogue;
    catalogue.assets = {};
    CBackupAsset asset;
    asset.AssetID = 7;
    asset.SourcePath = U(dir.path() / "pictures" / "a.jpg");
    catalogue.assets.push_back(asset);
    CBackup backup;
    Prepare(backup, catalogue);

    SetBackupWizardRunner([&](CBackupWizard& wizard) {
        wizard.show();
        EXPECT_TRUE(wizard.SetActivePage(0));
        ShotWindow(wizard, "backup-welcome", "ORQUIL_MAINTENANCE_SHOTS");
        // No backups yet: no update to choose.
        EXPECT_FALSE(On<QAbstractButton>(wizard, IDC_BACKUP_UPDATE)->isEnabled());
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 2); // the update page is skipped

        // Files with no kind are refused; then images of the local roots.
        On<QAbstractButton>(wizard, IDC_BACKUP_FILES)->setChecked(true);
        EXPECT_TRUE(On<QAbstractButton>(wizard, IDC_BACKUP_IMAGES)->isEnabled());
        // Choosing files enables the kinds at once, but the folder field stays disabled until the
        // scope of one folder is chosen.
        EXPECT_FALSE(On<QLineEdit>(wizard, IDC_BACKUP_FOLDER)->isEnabled());
        On<QAbstractButton>(wizard, IDC_BACKUP_IMAGES)->setChecked(false);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 2);
        On<QAbstractButton>(wizard, IDC_BACKUP_IMAGES)->setChecked(true);
        // One folder that does not exist is refused too.
        On<QAbstractButton>(wizard, IDC_BACKUP_SCOPE_FOLDER)->setChecked(true);
        On<QLineEdit>(wizard, IDC_BACKUP_FOLDER)->setText(QString::fromStdString((dir.path() / "none").string()));
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 2);
        On<QAbstractButton>(wizard, IDC_BACKUP_SCOPE_LOCAL)->setChecked(true);
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 3);

        // The default location is offered; an empty name is refused, a 41st character never typed.
        auto* list = On<QListWidget>(wizard, IDC_BACKUP_LOCATIONS);
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdU16String(), U(dir.path() / "Catalogs" / "OrquilBK"));
        auto* name = On<QLineEdit>(wizard, IDC_BACKUP_NAME);
        EXPECT_EQ(name->text().toStdU16String(), u"Catalogue Backup");
        name->clear();
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
        // QLineEdit cuts a text set by code to its maximum length as well, so 41 letters leave 40.
        name->setText(QString(41, u'n'));
        EXPECT_EQ(name->text().size(), 40);
        name->setText(QStringLiteral("Family"));
        // The refused presses left the wizard on page 3; only this name lets it go on to the
        // summary.
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 4);

        // The summary computes its estimate once it is shown.
        EXPECT_TRUE(
            orquil::test::ServeEventsUntil([&] { return !On<QLabel>(wizard, IDC_BACKUP_ESTIMATE)->text().isEmpty(); }));
        EXPECT_EQ(On<QLabel>(wizard, IDC_BACKUP_ESTIMATE)->text().toStdString(), "1 MB");
        EXPECT_TRUE(wizard.PressButton(ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActiveIndex(), 5);
        // No button is pressed here: the progress page starts the run when it opens and moves the
        // wizard to page 6 when the worker is done, which needs the event loop to be served.
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return wizard.GetActiveIndex() == 6; }));
        EXPECT_EQ(On<QLabel>(wizard, IDC_BACKUP_FINISH_NAME)->text().toStdString(), "Family");
        // With the backup made there is nothing left to cancel or go back to, so Finish is the
        // only button.
        EXPECT_EQ(wizard.GetWizardButtons(), ui::PSWIZB_FINISH);
        EXPECT_FALSE(wizard.CancelButton()->isEnabled());
        ShotWindow(wizard, "backup-finish", "ORQUIL_MAINTENANCE_SHOTS");
        // The runner's return value is what RunBackupWizard answers, so 1 here means the wizard
        // was finished.
        return wizard.PressButton(ui::PSBTN_FINISH) ? 1 : 0;
    });
    EXPECT_EQ(RunBackupWizard(backup, nullptr), 1);

    // BackupPath is the folder of this one unit. Its parent is the location chosen on page 3.
    const fs::path unit = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath));
    EXPECT_EQ(unit.parent_path(), dir.path() / "Catalogs" / "OrquilBK");
    EXPECT_TRUE(fs::exists(unit / "Orquil.bkup"));
    ASSERT_EQ(catalogue.recorded.size(), 1u);
    EXPECT_EQ(catalogue.recorded[0].AssetID, 7);
    // The refusals came as boxes: no kind, no folder, no name.
    std::vector<std::u16string> texts;
    for (const auto& question : prompts.Questions())
        texts.push_back(question.text);
    // Comparing the whole list also shows that no other box came up during the run.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Choose at least one kind of file to back up.",
                                                  u"The folder to back up does not exist.",
                                                  u"Type a name for the backup."}));
}

TEST_F(BackupWizardTest, CancelDuringTheRunWaitsForTheWorkerAndLeavesNoUnit)
{
    EndlessCatalogue catalogue;
    CBackup backup;
    Prepare(backup, catalogue);
    SetBackupWizardRunner([&](CBackupWizard& wizard) {
        wizard.show();
        wizard.SetActivePage(0);
        wizard.PressButton(ui::PSBTN_NEXT); // the catalogue alone
        wizard.PressButton(ui::PSBTN_NEXT);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 4);
        wizard.PressButton(ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 5);
        // Cancel must meet a copy in progress. Pressing it before the worker has entered
        // CopyCatalogue would test a different path.
        EXPECT_TRUE(orquil::test::ServeEventsUntil([&] { return catalogue.copying.load(); }));
        // The press makes progress answer true on the worker, the copy returns kCatalogueStopped,
        // and the wizard waits for that before it closes.
        wizard.PressButton(ui::PSBTN_CANCEL);
        // Cancel returned only after the run ended and cleaned up.
        EXPECT_FALSE(wizard.ProgressPage()->IsRunning());
        return wizard.result();
    });
    EXPECT_EQ(RunBackupWizard(backup, nullptr), 0);
    // The unit had been added with ID 40 before the copy began, so stopping has to take out both
    // its record and its folder.
    EXPECT_EQ(catalogue.removed, std::vector<std::int64_t>{40});
    EXPECT_FALSE(fs::exists(fs::path(text::Utf16ToUtf8(backup.Current().BackupPath))));
    // Cancel asked for no confirmation and reported no failure.
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(BackupWizardTest, BrowsingForALocationRefusesDiscDrivesAndFoldersItCannotWriteTo)
{
    // The disc drive's folder is writable here: only its volume tells it apart.
    const fs::path disc = dir.path() / "disc";
    const fs::path other = dir.path() / "other";
    fs::create_directories(disc / "sets");
    fs::create_directories(other);
    // The volume provider is shared by the whole program, so the old one is kept and put back at
    // the end.
    const auto previousVolumes = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<ListedVolumes>(
        std::vector<VolumeInfo>{MountedVolume(U(disc), 0x1111, false, true), MountedVolume(U(other), 0x2222)}));
    struct Case {
        fs::path chosen;
        UINT message; // 0 none
        std::vector<fs::path> listed; // after the browse, the chosen entry first
    };
    const fs::path standard = dir.path() / "Catalogs" / "OrquilBK";
    // The rows build on each other, as the list keeps what an earlier row added. The third adds a
    // folder; the fourth chooses it again, gets message 11423 and leaves the list at two entries.
    // The refusals before it leave only the default location.
    const std::vector<Case> cases = {
        {disc / "sets", 6065, {standard}},
        {dir.path() / "missing", 11424, {standard}},
        {other, 0, {other, standard}},
        {other, 11423, {other, standard}},
    };
    FakeCatalogue catalogue;
    CBackup backup;
    Prepare(backup, catalogue);
    std::u16string next;
    BackupWizardServices services;
    // In place of the folder dialog: it answers at once with the folder the current row put in
    // next.
    services.browseFolder = [&](QWidget*, const std::u16string&, const std::u16string&, std::u16string& folder) {
        folder = next;
        return true;
    };
    SetBackupWizardRunner([&](CBackupWizard& wizard) -> int {
        ToLocationPage(wizard);
        auto* list = On<QListWidget>(wizard, IDC_BACKUP_LOCATIONS);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.string());
            // Boxes add up over the rows, so each row compares against the number asked before it.
            const std::size_t asked = prompts.Questions().size();
            next = U(c.chosen);
            On<QAbstractButton>(wizard, IDC_BACKUP_LOCATION_BROWSE)->click();
            const auto questions = prompts.Questions();
            if (c.message) {
                EXPECT_EQ(questions.size(), asked + 1);
                // EXPECT does not stop the lambda, and back on an empty list is undefined, so an
                // empty list compares as an empty text instead.
                EXPECT_EQ(questions.empty() ? std::u16string() : questions.back().text, lang::LoadString(c.message));
            } else {
                EXPECT_EQ(questions.size(), asked);
            }
            std::vector<fs::path> listed;
            for (int row = 0; row < list->count(); ++row)
                listed.emplace_back(text::Utf16ToUtf8(list->item(row)->text().toStdU16String()));
            EXPECT_EQ(listed, c.listed);
            // A refused folder leaves the selection where it was; an accepted one becomes the
            // current entry.
            EXPECT_EQ(list->currentItem()->text().toStdU16String(), U(c.listed.front()));
        }
        ShotWindow(wizard, "backup-location", "ORQUIL_MAINTENANCE_SHOTS");
        return 0;
    });
    RunBackupWizard(backup, nullptr, services);
    SetVolumeProvider(previousVolumes);
}

TEST_F(BackupWizardTest, ASetsNameMustBeOneAFileCouldHave)
{
    // The program's file-name check warns itself; the page then says the location is unusable.
    std::vector<std::u16string> checked;
    SetBackupNameValidator([&](QWidget*, std::u16string_view name) {
        checked.emplace_back(name);
        // The second test refuses blank names: three spaces hold no other character, so the search
        // finds nothing.
        return name.find_first_of(u":*?") == std::u16string_view::npos && name.find_first_not_of(u' ') != name.npos;
    });
    struct Case {
        QString name;
        bool accepted;
    };
    // The accepted name has to come last, since it takes the wizard off the location page the
    // other rows need.
    const std::vector<Case> cases = {
        {QStringLiteral("Trip: Norway"), false},
        {QStringLiteral("best*"), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("Trip to Norway"), true},
    };
    FakeCatalogue catalogue;
    CBackup backup;
    Prepare(backup, catalogue);
    SetBackupWizardRunner([&](CBackupWizard& wizard) -> int {
        ToLocationPage(wizard);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            EXPECT_EQ(wizard.GetActiveIndex(), 3);
            const std::size_t asked = prompts.Questions().size();
            auto* name = On<QLineEdit>(wizard, IDC_BACKUP_NAME);
            name->setText(c.name);
            wizard.PressButton(ui::PSBTN_NEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), c.accepted ? 4 : 3);
            EXPECT_EQ(checked.empty() ? std::u16string() : checked.back(), c.name.toStdU16String());
            const auto questions = prompts.Questions();
            if (c.accepted) {
                EXPECT_EQ(questions.size(), asked);
                EXPECT_EQ(backup.Current().Name, c.name.toStdU16String());
            } else {
                EXPECT_EQ(questions.size(), asked + 1);
                EXPECT_EQ(questions.empty() ? std::u16string() : questions.back().text, lang::LoadString(6227));
                // The refused name stays in the field, selected, so typing replaces it.
                EXPECT_EQ(name->selectedText(), c.name);
            }
        }
        return 0;
    });
    RunBackupWizard(backup, nullptr);
    // The validator refers to the local list and would outlive it.
    SetBackupNameValidator({});
    // One check for each press of Next: four names, four calls.
    EXPECT_EQ(checked.size(), cases.size());
}

} // namespace
} // namespace orquil::test
