// The device side of the acquire wizard: a mounted card's files as ticked rows, their copy and
// deletion, the images page's ticks and buttons, the welcome page's hand-over.

#include "AcquireTestSupport.h"

#include "import/acquire/CAcquireDevicePages.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/FileOperationHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;
using acquire_test::Scratch;
using acquire_test::WriteFile;

// An accepted path has DCIM directly below the root, a folder of a number from 100 up and five
// characters, and a file of four characters, a four-digit number above 0000 and a three-character
// extension. The second row shows that DCIM may be in lower case and that underscores pass, even
// in the extension.
TEST(AcquireDcfPathTest, CameraPicturePathsAsOneTable)
{
    struct Case {
        const char16_t* path;
        bool dcf;
    };
    // Each refused row except the last changes a single part of the first row's path, so a failing
    // row names the rule that broke.
    for (const Case c : {
             Case{u"/media/card/DCIM/100ABCDE/IMG_0001.JPG", true},
             Case{u"/media/card/dcim/999_____/a_b_9999.j_g", true},
             Case{u"/media/card/DCIM/099ABCDE/IMG_0001.JPG", false},  // folder number below 100
             Case{u"/media/card/DCIM/100ABCDE/IMG_0000.JPG", false},  // file number 0000
             Case{u"/media/card/DCIM/100ABCDE/IMG_0001.JPEG", false}, // four-letter extension
             Case{u"/media/card/DCIM/100ABC-E/IMG_0001.JPG", false},
             Case{u"/media/card/DCIM/100ABCDE/IMG_00A1.JPG", false},
             Case{u"/media/card/DCIM/100ABCDE/sub/IMG_0001.JPG", false},
             Case{u"/media/other/DCIM/100ABCDE/IMG_0001.JPG", false}, // not below the root
             Case{u"/media/card", false},
         })
        EXPECT_EQ(IsDcfImagePath(u"/media/card", c.path), c.dcf) << QString::fromStdU16String(c.path).toStdString();
}

// Each test gets its own card and destination folder, so a test may delete from the card without
// disturbing the next.
class AcquireDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        // IMG_0002 is written ahead of IMG_0001 on purpose, since the rows must come in path order
        // whatever the order of creation. The rows are 0 IMG_0001.JPG, 1 IMG_0002.JPG, 2
        // IMG_0002.THM and 3 notes.txt, and the tests use these numbers.
        WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.JPG", "second");
        WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.THM", "t");
        WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG", "first!");
        WriteFile(card.Path() / "MISC/notes.txt", "n");
    }
    std::u16string CardFile(const char* relative) const { return (card.Path() / relative).u16string(); }

    Scratch card{"device-card"};
    Scratch dest{"device-dest"};
};

TEST_F(AcquireDeviceTest, ACardListsItsFilesTickedInPathOrder)
{
    CAcquireFLControllerMSD controller(card.U16());
    ASSERT_EQ(controller.GetCount(), 4);
    EXPECT_EQ(controller.GetItemSourcePath(0), CardFile("DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(controller.GetItemFileName(1), u"IMG_0002.JPG");
    EXPECT_EQ(controller.GetItemFileName(3), u"notes.txt");
    EXPECT_EQ(controller.GetItemSize(0), 6u);
    EXPECT_NE(controller.GetItemTime(0), 0u);
    EXPECT_EQ(controller.CheckedCount(), 4);
    EXPECT_TRUE(controller.CanDeleteFromDevice());
    EXPECT_FALSE(controller.IsTwainSource());
    // Row 9 lies beyond the four rows: the name is empty and the transfer answers false, so a
    // stale row number does no harm.
    EXPECT_EQ(controller.GetItemFileName(9), u"");
    EXPECT_FALSE(controller.TransferItem(9, dest.U16() + u"/x"));

    // A folder that does not exist gives an empty list, just like an empty card.
    CAcquireFLControllerMSD missing(card.U16() + u"/nothing-here");
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST_F(AcquireDeviceTest, TicksOfTheSelectionTurnTogether)
{
    CAcquireFLControllerMSD controller(card.U16());
    // The ticks are now on, off, on, on. The focused row decides for the whole selection: row 0 is
    // on, so rows 0 to 2 all go off, including row 1 which was off already, and row 3 alone
    // remains.
    controller.SetCheck(1, false);
    // Three selected of mixed state, the focus on a ticked one: all three are unticked.
    controller.ToggleSelectedChecks(0, {0, 1, 2});
    EXPECT_EQ(controller.CheckedCount(), 1);
    EXPECT_TRUE(controller.IsChecked(3));
    // Here the focused row 1 is off, so rows 1 and 2 both go on. Row 0 is not in the selection and
    // keeps its state.
    controller.ToggleSelectedChecks(1, {1, 2});
    EXPECT_TRUE(controller.IsChecked(1));
    EXPECT_TRUE(controller.IsChecked(2));
    EXPECT_FALSE(controller.IsChecked(0));
    controller.ToggleSelectedChecks(-1, {0});
    EXPECT_FALSE(controller.IsChecked(0)) << "no focused row, nothing changes";
    controller.SetAllChecks(false);
    EXPECT_EQ(controller.CheckedCount(), 0);
    controller.ResetChecks();
    EXPECT_EQ(controller.CheckedCount(), 4);
}

TEST_F(AcquireDeviceTest, ACopyIsWholeOrAbsentAndDeletionTakesTheCompanion)
{
    CAcquireFLControllerMSD controller(card.U16());
    const std::u16string target = dest.U16() + u"/IMG_0001.JPG";
    // An older file already stands at the target, so a successful copy has to replace it and not
    // merely create it.
    WriteFile(dest.Path() / "IMG_0001.JPG", "old");
    ASSERT_TRUE(controller.TransferItem(0, target));
    EXPECT_EQ(acquire_test::ReadFile(fs::path(target)), "first!");
    EXPECT_FALSE(fs::exists(fs::path(target + u".partial")));
    // A file of the user's under the name the copy is written to first is kept.
    WriteFile(dest.Path() / "IMG_0001.JPG.partial", "mine");
    ASSERT_TRUE(controller.TransferItem(0, target));
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "IMG_0001.JPG.partial"), "mine");
    EXPECT_FALSE(fs::exists(fs::path(target + u".partial1")));
    // A folder that cannot take it: nothing is left, the card keeps its file.
    EXPECT_FALSE(controller.TransferItem(1, dest.U16() + u"/missing/IMG_0002.JPG"));
    // The copy fails without creating the folder it was asked to write into.
    EXPECT_FALSE(fs::exists(dest.Path() / "missing"));
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0002.JPG"));

    // Rows 1 and 3 are asked for, yet the file of row 2 goes too, because it is the thumbnail
    // companion of row 1.
    EXPECT_TRUE(controller.DeleteItems({1, 3}));
    EXPECT_FALSE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0002.JPG"));
    EXPECT_FALSE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0002.THM")) << "the camera's thumbnail goes along";
    EXPECT_FALSE(fs::exists(card.Path() / "MISC/notes.txt"));
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0001.JPG"));
    // A deletion does not renumber the rows: row 1 still stands for IMG_0002.JPG, which is no
    // longer on the card, so the second attempt answers false.
    EXPECT_FALSE(controller.DeleteItems({1})) << "a file already gone";
}

/// The program's side of a deletion: what its catalogue was told.
class RecordingFiles : public CFileSystemDataManager, public IFileOperationHost {
public:
    // With no known entry to hand out, the deletion has to work for files the program has never
    // seen.
    SaverEntryPtr FindKnownEntry(const std::u16string&) override { return nullptr; }
    // Only calls with the catalog flag are recorded, so a file deleted without telling the
    // catalogue would be missing from the set.
    void OnEntryDeleted(const SaverEntryPtr& entry, bool catalog, bool) override
    {
        if (catalog)
            forgotten.insert(fs::path(entry->GetPath()).filename().string());
    }
    void OnEntryRenamed(const SaverEntryPtr&, const std::u16string&, const std::u16string&, const std::u16string&,
                        bool) override
    {
    }
    void CopyCatalogRecord(const SaverEntryPtr&, const std::u16string&) override {}
    void MoveCatalogRecord(const SaverEntryPtr&, const std::u16string&) override {}

    // Holds bare file names: the order of the calls and the folder are lost, and a name reported
    // twice shows once.
    std::set<std::string> forgotten;
};

TEST_F(AcquireDeviceTest, DeletionIsTheProgramsFileOperationAndTakesEveryCompanionAlong)
{
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG.xmp", "<x/>");
    WriteFile(card.Path() / "MISC/MVI_0003.MOV", "clip");
    WriteFile(card.Path() / "MISC/MVI_0003.THM", "t");
    RecordingFiles files;
    // The one object is both file manager and host, so a single argument connects the controller
    // to the recorder.
    CAcquireFLControllerMSD controller(card.U16(), &files);
    // The extra files shift the row numbers of the fixture, so the rows are looked up by name. The
    // count is asserted first, because a missing row would otherwise make the deletion pass with
    // less to do.
    std::vector<int> rows;
    for (int row = 0; row < controller.GetCount(); ++row)
        if (controller.GetItemFileName(row) == u"IMG_0001.JPG" || controller.GetItemFileName(row) == u"MVI_0003.MOV")
            rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u);

    EXPECT_TRUE(controller.DeleteItems(rows));
    // The sidecar and the clip's thumbnail file go with their files, as in the browser's delete.
    for (const char* gone : {"DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0001.JPG.xmp", "MISC/MVI_0003.MOV",
                             "MISC/MVI_0003.THM"})
        EXPECT_FALSE(fs::exists(card.Path() / gone)) << gone;
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0002.JPG"));
    // Two rows were asked for and four names are expected, since each companion must be reported
    // to the catalogue as well as removed from the card. The whole set is compared, so a file that
    // should have stayed would show up too.
    EXPECT_EQ(files.forgotten,
              (std::set<std::string>{"IMG_0001.JPG", "IMG_0001.JPG.xmp", "MVI_0003.MOV", "MVI_0003.THM"}));
}

// A wizard in miniature: a sheet with the device pages and a card.
class FakeHost : public IAcquireDeviceHost {
public:
    CAcquireFLController* GetController() override { return controller; }
    void PushPage(int id) override { history.push_back(id); }
    // An empty history gives 0, so a page id of 0 could not be told from having nowhere to return
    // to.
    int PopPage() override
    {
        if (history.empty())
            return 0;
        const int id = history.back();
        history.pop_back();
        return id;
    }
    bool IsSyncMode() const override { return sync; }
    bool IsNewSyncDevice() const override { return newDevice; }
    int SyncDestinationMode() const override { return destinationMode; }
    // Leaves row 0 unticked, as if that picture had been taken over on an earlier visit, and ticks
    // the rest: 3 of the card's 4 rows. The counter shows how often a page asked for this.
    void CheckNewDeviceImages() override
    {
        ++checkedNew;
        if (controller)
            for (int row = 0; row < controller->GetCount(); ++row)
                controller->SetCheck(row, row != 0);
    }
    // Only counts the call; no file is deleted and no tick changes.
    void ApplyDeletePageChoice() override { ++appliedDelete; }
    int RunDeviceDialog() override { return dialogAnswer; }
    AcquirePictureReader PictureReader() override { return reader; }

    // Not owned. The tests declare the controller ahead of the host, so it is destroyed after it.
    CAcquireFLController* controller = nullptr;
    // Empty unless a test sets it, and then the page has no picture reader from the program.
    AcquirePictureReader reader;
    std::vector<int> history;
    bool sync = false;
    bool newDevice = false;
    int destinationMode = 0;
    int checkedNew = 0;
    int appliedDelete = 0;
    // Zero lets the welcome page go on and -1 keeps it where it is.
    int dialogAnswer = 0;
};

// Fills the places of the name and progress pages where a test needs just their position and id.
class Blank : public orquil::ui::CPropertyPage {};

TEST_F(AcquireDeviceTest, TheChoicePageOffersNextOnlyWithATick)
{
    orquil::test::EnsureApplication();
    CAcquireFLControllerMSD controller(card.U16());
    // The pages keep a reference to the host and see later changes to its fields, so it has to be
    // declared before the sheet that holds them.
    FakeHost host;
    host.controller = &controller;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* welcome = new CAcquireWelcome(host);
    auto* images = new CAcquireImages(host, false);
    sheet.AddPage(welcome, QString(), IDD_ACQUIRE_WELCOME);
    sheet.AddPage(images, QString(), IDD_ACQUIRE_IMAGES);
    sheet.AddPage(new Blank, QString(), IDD_ACQUIRE_NAME);
    sheet.AddPage(new Blank, QString(), IDD_ACQUIRE_PROGRESS);
    sheet.SetActivePage(0);
    sheet.show();
    EXPECT_EQ(sheet.GetWizardButtons(), unsigned(orquil::ui::PSWIZB_NEXT));

    // A failed device dialog stays; none goes on in order.
    host.dialogAnswer = -1;
    // The press counts as handled although the page stays, so the return value alone does not say
    // whether the page changed. It is false further down, where Next is disabled.
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActivePage(), welcome);
    host.dialogAnswer = 0;
    // Emptied so that the history checked below comes from the successful step alone.
    host.history.clear();
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActivePage(), images);
    EXPECT_EQ(host.history, std::vector<int>{IDD_ACQUIRE_WELCOME});

    QListWidget* list = images->List();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(sheet.GetWizardButtons() & orquil::ui::PSWIZB_NEXT);
    EXPECT_TRUE(sheet.GetWizardButtons() & orquil::ui::PSWIZB_BACK);
    images->UntickAllButton()->click();
    EXPECT_EQ(controller.CheckedCount(), 0);
    EXPECT_FALSE(sheet.GetWizardButtons() & orquil::ui::PSWIZB_NEXT);
    EXPECT_FALSE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    // A tick set in the list must reach the controller and bring Next back at once, without
    // leaving the page.
    list->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(controller.IsChecked(2));
    EXPECT_TRUE(sheet.GetWizardButtons() & orquil::ui::PSWIZB_NEXT);
    images->UntickAllButton()->click();
    images->TickAllButton()->click();
    EXPECT_EQ(controller.CheckedCount(), 4);

    // Unticking one of the selected pictures unticks the whole selection.
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    list->item(3)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(controller.IsChecked(1));
    EXPECT_FALSE(controller.IsChecked(3));
    EXPECT_TRUE(controller.IsChecked(0));
    // The change made through row 3 has to come back from the controller into the list, or row 1
    // would show a tick that no longer counts.
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);

    // Rows 0 and 2 are still ticked, so Next is available.
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 2) << "outside sync mode the next page in order";
    EXPECT_EQ(host.history, (std::vector<int>{IDD_ACQUIRE_WELCOME, IDD_ACQUIRE_IMAGES}));
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_BACK));
    EXPECT_EQ(sheet.GetActivePage(), images);
    // Without sync mode the page does not ask for the new pictures to be ticked, so going back
    // leaves the user's own choice as it was.
    EXPECT_EQ(host.checkedNew, 0);
}

TEST(AcquireImagesPageTest, PicturesShowThemselvesOtherFilesAnIcon)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    Scratch card("thumbnail-card");
    fs::create_directories(card.Path() / "DCIM");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdU16String((card.Path() / "DCIM" / "a.png").u16string())));
    WriteFile(card.Path() / "DCIM" / "b.txt", "not a picture");
    WriteFile(card.Path() / "DCIM" / "c.png", "a damaged picture");
    CAcquireFLControllerMSD controller(card.U16());
    FakeHost host;
    host.controller = &controller;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* images = new CAcquireImages(host, false);
    sheet.AddPage(images, QString(), IDD_ACQUIRE_IMAGES);
    sheet.SetActivePage(0);
    // The picture arrives from a worker through the event loop, so events must be processed while
    // waiting. The limit turns a picture that never comes into a failed check and not an endless
    // loop.
    QDeadlineTimer limit(60000);
    while (!images->HasThumbnail(0) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(images->HasThumbnail(0));
    EXPECT_EQ(controller.CheckedCount(), 3) << "showing a picture changes no tick";
    // The worker is done once the page goes; the others never got a picture.
    images->ResetList();
    EXPECT_EQ(images->List()->count(), 0);
}

TEST(AcquireImagesPageTest, FilesOnlyTheProgramsDecodersReadShowTheirPictureWithinTheBox)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    Scratch card("raw-card");
    WriteFile(card.Path() / "DCIM" / "IMG_0001.CR2", "camera bytes Qt cannot read");
    WriteFile(card.Path() / "DCIM" / "IMG_0002.CR2", "camera bytes of a damaged file");
    CAcquireFLControllerMSD controller(card.U16());
    FakeHost host;
    host.controller = &controller;
    // Atomic because the reader can run on the worker while the loop below reads the count.
    std::atomic<int> asked{0};
    // Ignores the size it is asked for and returns 400 by 300, so fitting the picture into the
    // icon box is left to the page.
    host.reader = [&asked](const std::u16string& path, QSize) {
        ++asked;
        if (path.ends_with(u"IMG_0002.CR2"))
            return QImage(); // not even the program reads it
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    };
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* images = new CAcquireImages(host, false);
    sheet.AddPage(images, QString(), IDD_ACQUIRE_IMAGES);
    sheet.SetActivePage(0);
    QDeadlineTimer limit(60000);
    // Waits for both files: the first picture alone would let the loop end before the damaged
    // second file had been asked for.
    while ((!images->HasThumbnail(0) || asked < 2) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(images->HasThumbnail(0)) << "the program's picture of a RAW file";
    const QSize box = images->List()->iconSize();
    const QSize shown = images->List()->item(0)->icon().availableSizes().value(0);
    EXPECT_TRUE(shown.width() <= box.width() && shown.height() <= box.height())
        << shown.width() << "x" << shown.height();
    images->ResetList();
    // One question for each file: a file the reader could not decode is not asked for again.
    EXPECT_EQ(asked, 2);
}

TEST_F(AcquireDeviceTest, ACardTicksItsNewPicturesOnEveryVisitAndItsDeletePageAlwaysGoesOn)
{
    orquil::test::EnsureApplication();
    CAcquireFLControllerMSD controller(card.U16());
    FakeHost host;
    host.controller = &controller;
    // These three settings together make Next pass over the name page: sync mode, a new card and a
    // destination mode of 1.
    host.sync = true;
    host.newDevice = true;
    host.destinationMode = 1;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* choice = new CAcquireImages(host, false);
    // The same class serves as the delete page when its second argument is true, and both pages
    // work on the ticks of one controller.
    auto* remove = new CAcquireImages(host, true);
    sheet.AddPage(choice, QString(), IDD_ACQUIRE_IMAGES);
    sheet.AddPage(new Blank, QString(), IDD_ACQUIRE_NAME);
    sheet.AddPage(new Blank, QString(), IDD_ACQUIRE_PROGRESS);
    sheet.AddPage(remove, QString(), 1118);
    sheet.SetActivePage(0);
    sheet.show();
    EXPECT_EQ(host.checkedNew, 1);
    EXPECT_EQ(choice->List()->item(0)->checkState(), Qt::Unchecked) << "remembered";
    // Row 0 was left out by the host, so 3 of 4 remain ticked and Next is available.
    EXPECT_EQ(controller.CheckedCount(), 3);
    // A new card with its folder chosen skips the name page.
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    // From index 0 straight to 2; the name page at index 1 is never active.
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // Returning to the page asks the host again, so ticks the user changed in between are set
    // anew.
    sheet.SetActivePage(0);
    EXPECT_EQ(host.checkedNew, 2);

    // The delete page: no Back, and Next even with nothing ticked.
    sheet.SetActivePage(3);
    ASSERT_EQ(sheet.GetActivePage(), remove);
    remove->UntickAllButton()->click();
    // Compared for equality and not by a single bit, so a Back button would fail the check as
    // well.
    EXPECT_EQ(sheet.GetWizardButtons(), unsigned(orquil::ui::PSWIZB_NEXT));
    EXPECT_EQ(host.checkedNew, 2) << "the delete page keeps the ticks";
    host.history.clear();
    sheet.PressButton(orquil::ui::PSBTN_NEXT);
    // The page hands the deletion to the host, and exactly once, even with no row ticked.
    EXPECT_EQ(host.appliedDelete, 1);
    // The delete page was added under another id but records IDD_ACQUIRE_IMAGES, the same id the
    // choice page records.
    EXPECT_EQ(host.history, std::vector<int>{IDD_ACQUIRE_IMAGES});
}

} // namespace
} // namespace orquil::acquire
