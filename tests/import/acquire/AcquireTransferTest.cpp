// Copying a card's ticked files into the destination: failures, taken names, template names,
// turning upright and the deletion from the card at the end.

#include "AcquireTestSupport.h"

#include "import/IImportHost.h"
#include "import/acquire/AcquireProgram.h"
#include "import/acquire/AcquireTransfer.h"
#include "import/acquire/CAcquireDevicePages.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <set>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;
using acquire_test::ReadFile;
using acquire_test::Scratch;
using acquire_test::WriteFile;

// A card whose copies of some rows fail, as on a full disk.
class FlakyCard : public CAcquireFLControllerMSD {
public:
    using CAcquireFLControllerMSD::CAcquireFLControllerMSD;
    // A row in the failing set returns false before the base class is called, so nothing of it
    // reaches the destination. The other rows are really copied.
    bool TransferItem(int row, const std::u16string& destination) override
    {
        if (failing.count(row))
            return false;
        return CAcquireFLControllerMSD::TransferItem(row, destination);
    }
    // Notes the rows asked for and then really deletes them, so a test can check both the request
    // and the files on the card. An empty deleted list means that no row was asked for, be it by
    // no call or by an empty one.
    bool DeleteItems(const std::vector<int>& rows) override
    {
        deleted = rows;
        return CAcquireFLControllerMSD::DeleteItems(rows);
    }
    std::set<int> failing;
    std::vector<int> deleted;
};

class AcquireTransferTest : public ::testing::Test {
protected:
    // Puts three files of nine bytes each on the card: "new " is four bytes and "a.jpg" five,
    // which makes the total of 27 that the progress checks rely on. The duplicate callback reads
    // answer when it is called, so a test may still change the answer after this point.
    void SetUp() override
    {
        acquire_test::LoadStrings();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteFile(card.Path() / "DCIM" / name, std::string("new ") + name);
        settings.destination = dest.U16();
        services.askDuplicate = [this] {
            ++asked;
            return answer;
        };
    }
    // Sorted, because a directory iterator gives its entries in no fixed order. It does not
    // descend, and a folder is listed by name just like a file.
    std::vector<std::string> DestFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dest.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Scratch card{"transfer-card"};
    Scratch dest{"transfer-dest"};
    AcquireTransferSettings settings;
    AcquireTransferServices services;
    std::atomic<bool> cancel{false};
    int asked = 0;
    int answer = kDuplicateNumber;
};

// Row 1 of three fails. It loses its tick and is missing from both the transferred and the deleted
// rows, while rows 0 and 2 are copied and then removed from the card. The deletion still happens
// because the last row, 2, succeeded.
TEST_F(AcquireTransferTest, AFailedCopyIsListedUntickedAndKeptOnTheCard)
{
    FlakyCard controller(card.U16());
    controller.failing = {1};
    settings.deleteAfter = true;
    std::vector<std::uint64_t> progress;
    services.progress = [&](std::uint64_t done, std::uint64_t total, const std::u16string&) {
        EXPECT_EQ(total, 27u);
        progress.push_back(done);
    };
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    EXPECT_EQ(result.FailureText(), u"b.jpg\r\n");
    EXPECT_FALSE(controller.IsChecked(1));
    EXPECT_EQ(result.transferredRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(controller.deleted, (std::vector<int>{0, 2}));
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/b.jpg"));
    EXPECT_FALSE(fs::exists(card.Path() / "DCIM/a.jpg"));
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    ASSERT_FALSE(progress.empty());
    // The bytes of the failed file count as dealt with, so the bar reaches the full 27 although
    // only 18 bytes were copied.
    EXPECT_EQ(progress.back(), 27u);
    EXPECT_FALSE(result.cancelled);
}

// The last ticked file decides whether the card is cleaned at all. With row 1 failing, rows 0 and
// 2 are deleted; with row 2 failing, rows 0 and 1 stay on the card although both were copied.
TEST_F(AcquireTransferTest, TheCardIsCleanedOnlyWhenItsLastTickedFileCopied)
{
    struct Case {
        const char* what;
        std::set<int> failing;
        std::vector<int> deleted;
    };
    for (const Case& c : {Case{"the middle file fails", {1}, {0, 2}}, Case{"the last file fails", {2}, {}},
                          Case{"every file copies", {}, {0, 1, 2}}}) {
        SCOPED_TRACE(c.what);
        // The round before may have deleted files from the card and left copies in the
        // destination. Both sides are reset, since a leftover copy would count as a taken name and
        // bring in the duplicate question.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            WriteFile(card.Path() / "DCIM" / name, std::string("new ") + name);
            std::error_code ec;
            fs::remove(dest.Path() / name, ec);
        }
        FlakyCard controller(card.U16());
        controller.failing = c.failing;
        settings.deleteAfter = true;
        const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
        EXPECT_EQ(controller.deleted, c.deleted);
        // A deletion that was held back is not reported as one that failed.
        EXPECT_FALSE(result.deleteFailed);
        for (int row = 0; row < 3; ++row) {
            const std::string name = std::string(1, static_cast<char>('a' + row)) + ".jpg";
            const bool deleted = std::find(c.deleted.begin(), c.deleted.end(), row) != c.deleted.end();
            EXPECT_EQ(fs::exists(card.Path() / "DCIM" / name), !deleted) << name;
            EXPECT_EQ(fs::exists(dest.Path() / name), c.failing.count(row) == 0) << name;
        }
    }
}

// a.jpg and b.jpg are both taken, yet the question comes once and its answer holds for the second
// clash too. Numbering gives a_2.jpg and b_2.jpg; skipping leaves c.jpg as the one file copied,
// and as the last row it still lets the deletion go ahead, for row 2 alone. Here kDuplicateAsk as
// the answer ends the run before anything is copied.
TEST_F(AcquireTransferTest, ATakenNameIsSettledByOneChoiceForTheRun)
{
    struct Case {
        const char* what;
        int answer;
        std::vector<std::string> files;
        std::vector<int> transferred;
        bool cancelled;
    };
    for (const Case& c : {
             Case{"number", kDuplicateNumber, {"a.jpg", "a_2.jpg", "b.jpg", "b_2.jpg", "c.jpg"}, {0, 1, 2}, false},
             Case{"skip", kDuplicateSkip, {"a.jpg", "b.jpg", "c.jpg"}, {2}, false},
             Case{"replace", kDuplicateReplace, {"a.jpg", "b.jpg", "c.jpg"}, {0, 1, 2}, false},
             Case{"cancel", kDuplicateAsk, {"a.jpg", "b.jpg"}, {}, true},
         }) {
        for (const auto& entry : fs::directory_iterator(dest.Path()))
            fs::remove(entry.path());
        WriteFile(dest.Path() / "a.jpg", "old a");
        WriteFile(dest.Path() / "b.jpg", "old b");
        // A read-only old file is replaced all the same.
        fs::permissions(dest.Path() / "a.jpg", fs::perms::owner_read);
        // The fixture's callback returns this member, and its counter must start at zero again for
        // the check of a single question per round.
        answer = c.answer;
        asked = 0;
        FlakyCard controller(card.U16());
        settings.deleteAfter = true;
        const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(DestFiles(), c.files) << c.what;
        EXPECT_EQ(result.transferredRows, c.transferred) << c.what;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.what;
        // Only what was copied leaves the card; a cancelled run deletes nothing.
        EXPECT_EQ(controller.deleted, c.cancelled ? std::vector<int>{} : c.transferred) << c.what;
        if (c.answer == kDuplicateReplace)
            EXPECT_EQ(ReadFile(dest.Path() / "a.jpg"), "new a.jpg") << c.what;
        else
            EXPECT_EQ(ReadFile(dest.Path() / "a.jpg"), "old a") << c.what;
        // Write access is given back so that the next round, or the folder's own cleanup, can
        // remove the file on platforms where a read-only file resists deletion.
        fs::permissions(dest.Path() / "a.jpg", fs::perms::owner_all);
        // Restores just what this round deleted, so the next controller again finds three files.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            if (!fs::exists(card.Path() / "DCIM" / name))
                WriteFile(card.Path() / "DCIM" / name, std::string("new ") + name);
    }
}

/// Replace with an old "file" that cannot go (here a folder of that name), under the card's name or
/// under the name the template gives: that picture is passed over, not listed as failed, and the run
/// goes on; the card loses only what was copied, and nothing at all when the passed-over picture was
/// the last. Nothing of the passed-over copy is left behind.
TEST_F(AcquireTransferTest, AnOldFileThatCannotBeReplacedPassesItsPictureOverAndTheRunGoesOn)
{
    struct Case {
        bool renaming;
        int blocked; // the row whose target name is taken
        std::vector<int> transferred;
        std::vector<int> deleted;
    };
    const Case cases[] = {
        {false, 1, {0, 2}, {0, 2}},
        {false, 2, {0, 1}, {}},
        {true, 1, {0, 2}, {0, 2}},
        {true, 2, {0, 1}, {}},
    };
    const auto nameOf = [](int row) { return std::string(1, static_cast<char>('a' + row)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renaming ? "renaming, row " : "card names, row ") + std::to_string(c.blocked));
        for (const auto& entry : fs::directory_iterator(dest.Path()))
            fs::remove_all(entry.path());
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteFile(card.Path() / "DCIM" / name, std::string("new ") + name);
        // The name that is blocked: for row 1 it is b.jpg when card names are kept, and held.jpg
        // when the template names the files.
        const std::string held = c.renaming ? "held.jpg" : nameOf(c.blocked) + ".jpg";
        // WriteFile creates the parent folders, so this makes a folder called, say, b.jpg with a
        // file inside. A plain remove fails on a folder that is not empty, and the text inside
        // shows later that it was left alone.
        WriteFile(dest.Path() / held / "inside.txt", "kept");
        settings.rename = c.renaming;
        // The callback gives a name without its extension. The blocked row gets "held" and runs
        // into the folder; the others get names such as new_a, which are free.
        services.expandName = [&](const std::u16string&, const std::u16string& path, int, std::u16string& name) {
            const std::u16string stem = fs::path(path).stem().u16string();
            name = stem == std::u16string(1, static_cast<char16_t>(u'a' + c.blocked)) ? u"held" : u"new_" + stem;
            return true;
        };
        answer = kDuplicateReplace;
        asked = 0;
        FlakyCard controller(card.U16());
        settings.deleteAfter = true;
        const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(result.aborted);
        EXPECT_FALSE(result.cancelled);
        // Passed over is a result of its own: the row is neither in failed nor in transferredRows,
        // so the two lists together need not cover the ticked rows.
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(result.transferredRows, c.transferred);
        EXPECT_EQ(controller.deleted, c.deleted);
        EXPECT_EQ(ReadFile(dest.Path() / held / "inside.txt"), "kept");
        EXPECT_TRUE(fs::exists(card.Path() / "DCIM" / (nameOf(c.blocked) + ".jpg")));
        // With card names the blocking folder itself fills the gap in the list, so the three names
        // are the same for either blocked row. With renaming and row 1 blocked the list is
        // held.jpg, new_a.jpg and new_c.jpg.
        std::vector<std::string> expected{"a.jpg", "b.jpg", "c.jpg"};
        if (c.renaming) {
            expected = {"held.jpg"};
            for (const int row : c.transferred)
                expected.push_back("new_" + nameOf(row) + ".jpg");
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(DestFiles(), expected);
    }
}

// The counter starts at 1 and goes up by one per file. The first two files both ask for "same", so
// the second one brings up the duplicate question and becomes same_2.jpg. The third gets a blank
// name and falls back to the date and time.
TEST_F(AcquireTransferTest, TemplateNamesFallBackToTheDateAndShareTheDuplicateChoice)
{
    FlakyCard controller(card.U16());
    settings.rename = true;
    settings.nameTemplate = u"Holiday_##";
    std::vector<int> counters;
    services.expandName = [&](const std::u16string& templ, const std::u16string& path, int counter,
                              std::u16string& name) {
        EXPECT_EQ(templ, u"Holiday_##");
        EXPECT_TRUE(fs::exists(fs::path(path))) << "named once it is copied";
        counters.push_back(counter);
        name = counter == 3 ? u" " : u"same";
        return true;
    };
    answer = kDuplicateNumber;
    // The clock may move on during the run, so the dated name is compared with a reading from
    // before it and one from after it.
    const std::u16string before = DateTimeFileName();
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    const std::u16string after = DateTimeFileName();
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(result.written.size(), 3u);
    EXPECT_EQ(fs::path(result.written[0]).filename(), "same.jpg");
    EXPECT_EQ(fs::path(result.written[1]).filename(), "same_2.jpg");
    const std::u16string dated = fs::path(result.written[2]).stem().u16string();
    EXPECT_TRUE(dated == before || dated == after);
    EXPECT_EQ(DestFiles().size(), 3u);

    // A name too long for the folder is cut so the path stays below 260 characters.
    const std::u16string path = TemplatePath(u"/photos", std::u16string(400, u'n'), u".jpg");
    // The folder takes 7 characters, the separator 1 and the extension 4, so 247 of the 400
    // letters remain: 7 + 1 + 247 + 4 = 259. The stem is what gets cut; the extension must survive
    // whole.
    EXPECT_EQ(path.size(), 259u);
    EXPECT_EQ(path.substr(path.size() - 4), u".jpg");
}

// Covers which EXIF orientations lead to a turn and with what angle. With the EXIF setting on,
// orientation 6 passes angle 0; with it off, 3, 6 and 8 pass 180, 90 and 270. Values 0 and 1, the
// mirrored 2, the out-of-range 9 and a file that is no still picture lead to no call.
TEST_F(AcquireTransferTest, OnlyTurnedStillPicturesAreTurned)
{
    struct Case {
        int orientation;
        bool exifOn;
        bool still;
        // Empty means that rotate must not be called, which differs from a call with angle 0.
        std::optional<int> angle;
    };
    for (const Case c : {Case{0, true, true, {}}, Case{1, true, true, {}}, Case{6, true, true, 0},
                         Case{3, false, true, 180}, Case{6, false, true, 90}, Case{8, false, true, 270},
                         Case{2, false, true, {}}, Case{6, true, false, {}}, Case{9, true, true, {}}}) {
        for (const auto& entry : fs::directory_iterator(dest.Path()))
            fs::remove(entry.path());
        FlakyCard controller(card.U16());
        // One ticked row keeps the expected list at one angle or none. The card's files stay for
        // the next round because deleteAfter is not set here.
        controller.SetAllChecks(false);
        controller.SetCheck(0, true);
        std::vector<int> angles;
        services.readOrientation = [&](const std::u16string&) { return c.orientation; };
        services.exifRotateOn = [&] { return c.exifOn; };
        services.isStillImage = [&](const std::u16string&) { return c.still; };
        services.rotate = [&](const std::u16string&, int angle) {
            angles.push_back(angle);
            return true;
        };
        RunAcquireTransfer(controller, settings, services, cancel);
        EXPECT_EQ(angles, c.angle ? std::vector<int>{*c.angle} : std::vector<int>{})
            << c.orientation << " " << c.exifOn << " " << c.still;
    }
}

// The cancel flag is raised once a.jpg stands in the destination. That copy counts as transferred,
// b.jpg and c.jpg are not copied, and a.jpg stays on the card in spite of deleteAfter.
TEST_F(AcquireTransferTest, ACancelledRunCopiesNothingMoreAndDeletesNothing)
{
    FlakyCard controller(card.U16());
    settings.deleteAfter = true;
    services.progress = [&](std::uint64_t, std::uint64_t, const std::u16string& target) {
        // Progress for a.jpg may also be reported before the file exists, and cancelling then
        // would stop its copy, so the test waits until the file is there.
        if (fs::path(target).filename() == "a.jpg" && fs::exists(fs::path(target)))
            cancel = true;
    };
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.transferredRows, std::vector<int>{0});
    EXPECT_TRUE(controller.deleted.empty());
    EXPECT_EQ(DestFiles(), std::vector<std::string>{"a.jpg"});
}

TEST_F(AcquireTransferTest, ACancelWithinALargeFileStopsItsCopyAndLeavesNothingOfIt)
{
    // Three MiB against nine bytes for the others. By name the file sorts between b.jpg and c.jpg,
    // which makes it row 2, so two finished copies precede the stop and c.jpg is not reached.
    WriteFile(card.Path() / "DCIM" / "big.mov", std::string(3u << 20, 'v'));
    FlakyCard controller(card.U16());
    settings.deleteAfter = true;
    std::uint64_t lastDone = 0;
    services.progress = [&](std::uint64_t done, std::uint64_t, const std::u16string& target) {
        EXPECT_GE(done, lastDone) << "the bar never goes back";
        lastDone = done;
        // The target does not exist under its final name while its bytes are still being copied,
        // which is how this check tells a running copy from a finished one.
        if (fs::path(target).filename() == "big.mov" && !fs::exists(fs::path(target)))
            cancel = true; // a count from within the file
    };
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failed.empty()) << "a stopped copy is no failure to report";
    // Unlike a failed row, which loses its tick, a stopped one keeps it.
    EXPECT_TRUE(controller.IsChecked(2));
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"a.jpg", "b.jpg"})) << "nothing of the stopped copy stays";
    EXPECT_TRUE(controller.deleted.empty());
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM" / "big.mov"));
}

TEST_F(AcquireTransferTest, EachFileCopiedOrKeptIsShownAsItStandsInTheDestination)
{
    FlakyCard controller(card.U16());
    controller.failing = {1};
    WriteFile(dest.Path() / "c.jpg", "old c");
    answer = kDuplicateSkip;
    std::vector<std::string> shown;
    services.preview = [&](const std::vector<std::uint8_t>& deviceImage, const std::u16string& path) {
        EXPECT_TRUE(deviceImage.empty()) << "a card keeps no small images of its own";
        // Taken relative to the destination, a path elsewhere would not come out as a bare file
        // name, so the comparison below also proves that the preview is given the destination's
        // file and not the card's.
        shown.push_back(fs::path(path).lexically_relative(dest.Path()).string());
    };
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    EXPECT_EQ(result.failed, std::vector<std::u16string>{u"b.jpg"});
    // b failed and shows nothing; the skipped c shows the file that stays there.
    EXPECT_EQ(shown, (std::vector<std::string>{"a.jpg", "c.jpg"}));
}

// Plays the wizard's part for the transfer page. Settings and services are handed out as copies,
// so a test must fill them in before the page starts its run. The controller is borrowed and has
// to outlive the transfer.
class TransferHost : public IAcquireDeviceHost {
public:
    CAcquireFLController* GetController() override { return controller; }
    void PushPage(int id) override { history.push_back(id); }
    int PopPage() override { return 0; }
    AcquireTransferSettings TransferSettings() override { return settings; }
    AcquireTransferServices TransferServices() override { return services; }
    // Keeps one entry per call, so a test can see both how often the page reported and which rows
    // it named. After this false the sheet goes on to its next page.
    bool OnTransferFinished(const AcquireTransferResult& result) override
    {
        finished.push_back(result.transferredRows);
        return false;
    }
    CAcquireFLController* controller = nullptr;
    AcquireTransferSettings settings;
    AcquireTransferServices services;
    std::vector<int> history;
    std::vector<std::vector<int>> finished;
};

// An empty page that gives the sheet somewhere to go when the transfer ends.
class FinishStandIn : public orquil::ui::CPropertyPage {};

// Runs the real page in a sheet with one taken name and one failing row. The copying is off the
// window's thread, but the duplicate question has to arrive on it, so the callback notes the
// thread it is called on.
TEST_F(AcquireTransferTest, TheTransferPageCopiesOnAWorkerListsFailuresAndMovesOn)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    FlakyCard controller(card.U16());
    controller.failing = {2};
    WriteFile(dest.Path() / "a.jpg", "old a");
    TransferHost host;
    host.controller = &controller;
    host.settings = settings;
    QThread* asker = nullptr;
    host.services.askDuplicate = [&] {
        asker = QThread::currentThread();
        return kDuplicateNumber;
    };
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* page = new CAcquireProgress(host);
    sheet.AddPage(page, QString(), IDD_ACQUIRE_PROGRESS);
    sheet.AddPage(new FinishStandIn, QString(), 121);
    // The failures come in a list of their own, closed here with OK once it shows.
    QString listed;
    // The error list is modal and would hold the wait below until it is closed, so a timer polls
    // for it every 5 ms, reads its text and accepts it. Inside this test the timer hides the
    // fixture's member of the same name; the duplicate choice comes from the host's own callback.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* errors = dynamic_cast<CAquireErrorDlg*>(QApplication::activeModalWidget())) {
            listed = errors->Text()->toPlainText();
            errors->accept();
        }
    });
    answer.start();
    sheet.SetActivePage(0);
    sheet.show();
    EXPECT_EQ(sheet.GetWizardButtons(), 0u) << "no Back and no Next while copying";
    ASSERT_TRUE(page->WaitForTransfer(60000));
    EXPECT_EQ(asker, QCoreApplication::instance()->thread()) << "the question is asked on the window's thread";
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"a.jpg", "a_2.jpg", "b.jpg"}));
    EXPECT_EQ(listed, QStringLiteral("c.jpg"));
    // Neither the duplicate question nor the failure list goes through the prompt service.
    EXPECT_TRUE(prompts.Questions().empty());
    // Reported once, with the numbered copy of row 0 and with row 1; the failed row 2 is left out.
    EXPECT_EQ(host.finished, (std::vector<std::vector<int>>{{0, 1}}));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(host.history, std::vector<int>{IDD_ACQUIRE_PROGRESS});
}

// Uses a real picture, since the fixture's small text files cannot be decoded. PNG is lossless, so
// the colour can be compared exactly after scaling.
TEST_F(AcquireTransferTest, TheTransferPageShowsThePictureOfTheFileCopied)
{
    orquil::test::EnsureApplication();
    Scratch pictures("transfer-pictures");
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((pictures.Path() / "photo.png").string())));
    CAcquireFLControllerMSD controller(pictures.U16());
    TransferHost host;
    host.controller = &controller;
    host.settings = settings;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* page = new CAcquireProgress(host);
    sheet.AddPage(page, QString(), IDD_ACQUIRE_PROGRESS);
    sheet.AddPage(new FinishStandIn, QString(), 121);
    sheet.SetActivePage(0);
    sheet.show();
    ASSERT_TRUE(page->WaitForTransfer(60000));
    // The picture may arrive after the transfer has ended, so events are pumped until the label
    // holds one.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !page->Preview()->pixmap().isNull(); }))
        << "the copied picture never showed";
    const QSize shown = page->Preview()->pixmap().size();
    // 640 by 480 scaled by 0.375 gives 240 by 180, so the sides stay at 4 to 3.
    EXPECT_EQ(shown, QSize(240, 180)) << "read to fit the page's box, its shape kept";
    EXPECT_EQ(page->Preview()->pixmap().toImage().pixelColor(120, 90), QColor(Qt::darkGreen));
}

TEST_F(AcquireTransferTest, CancelDuringTheTransferStopsItAndThenClosesTheWizard)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    FlakyCard controller(card.U16());
    WriteFile(dest.Path() / "a.jpg", "old a");
    TransferHost host;
    host.controller = &controller;
    host.settings = settings;
    host.settings.deleteAfter = true;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* page = new CAcquireProgress(host);
    sheet.AddPage(page, QString(), IDD_ACQUIRE_PROGRESS);
    sheet.AddPage(new FinishStandIn, QString(), 121);
    // While the question is open the user presses Cancel: the file asked about is not copied.
    host.services.askDuplicate = [&] {
        // Cancel pressed during the run does not close the sheet at once: it stays visible with
        // its Cancel button disabled until the copying has stopped. The numbering answer returned
        // afterwards must not win, or a_2.jpg would appear in the destination.
        sheet.PressButton(orquil::ui::PSBTN_CANCEL);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_FALSE(sheet.CancelButton()->isEnabled());
        return kDuplicateNumber;
    };
    // The callback has to be in place before this, because the page fetches its services from the
    // host for the run.
    sheet.SetActivePage(0);
    sheet.show();
    ASSERT_TRUE(page->WaitForTransfer(60000));
    EXPECT_TRUE(page->Result().cancelled);
    EXPECT_TRUE(page->Result().transferredRows.empty());
    EXPECT_TRUE(page->Result().failed.empty());
    EXPECT_EQ(DestFiles(), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(ReadFile(dest.Path() / "a.jpg"), "old a");
    EXPECT_TRUE(controller.deleted.empty());
    EXPECT_FALSE(sheet.isVisible()) << "the end of the copy closes the wizard";
    // A cancelled run is not reported to the host as finished.
    EXPECT_TRUE(host.finished.empty());
}

} // namespace
} // namespace orquil::acquire

namespace orquil::acquire {
namespace {

/// The import's host as the program's copies reach it: what it was asked, file by file.
class RecordingHost final : public IImportHost {
public:
    void CatalogueFile(const std::u16string& path) override { catalogued.push_back(Name(path)); }
    // Both values call for a turn, so when the RAW file and the video are left alone it is due to
    // their kind and not to their orientation.
    int ReadOrientation(const std::u16string& path) override { return Name(path) == "a.jpg" ? 6 : 8; }
    // With the EXIF setting on, the angle passed is 0, hence the "a.jpg:0" expected below.
    bool IsExifAutoRotateEnabled() override { return true; }
    bool RotateFile(const std::u16string& path, int angle) override
    {
        turned.push_back(Name(path) + ":" + std::to_string(angle));
        return true;
    }
    static std::string Name(const std::u16string& path) { return fs::path(path).filename().string(); }
    std::vector<std::string> catalogued;
    std::vector<std::string> turned;
};

TEST_F(AcquireTransferTest, ProgramCopiesAreTurnedAndCataloguedAsImportsAndRawFilesGetTheirPreviewTask)
{
    // Every file tagged as turned: only the still picture is, the RAW file and the video never.
    WriteFile(card.Path() / "DCIM" / "d.cr2", "raw");
    WriteFile(card.Path() / "DCIM" / "e.mov", "video");
    fs::remove(card.Path() / "DCIM" / "b.jpg");
    fs::remove(card.Path() / "DCIM" / "c.jpg");
    for (const bool taskQueued : {true, false}) {
        SCOPED_TRACE(taskQueued ? "preview task queued" : "no preview task");
        // An empty destination in both passes keeps names from being taken, so the written files
        // keep their card names.
        fs::remove_all(dest.Path());
        fs::create_directories(dest.Path());
        RecordingHost host;
        std::vector<std::string> previews;
        // The callback's result decides who catalogues a RAW file. On true d.cr2 is left to the
        // queued task and the host is not asked; on false the host catalogues it like the other
        // files. The callback is asked about d.cr2 alone.
        AcquireTransferServices program =
            MakeProgramTransferServices(host, [&](const std::u16string& path) {
                previews.push_back(RecordingHost::Name(path));
                return taskQueued;
            });
        program.askDuplicate = services.askDuplicate;
        CAcquireFLControllerMSD controller(card.U16());
        settings.rotate = true;
        const AcquireTransferResult result = RunAcquireTransfer(controller, settings, program, cancel);
        EXPECT_EQ(result.written.size(), 3u);
        EXPECT_EQ(host.turned, std::vector<std::string>{"a.jpg:0"});
        EXPECT_EQ(previews, std::vector<std::string>{"d.cr2"});
        EXPECT_EQ(host.catalogued, taskQueued ? (std::vector<std::string>{"a.jpg", "e.mov"})
                                              : (std::vector<std::string>{"a.jpg", "d.cr2", "e.mov"}));
    }
    // With turning off nothing is turned.
    fs::remove_all(dest.Path());
    fs::create_directories(dest.Path());
    RecordingHost host;
    // An empty preview callback is allowed: d.cr2 is then catalogued directly, which makes three
    // files.
    AcquireTransferServices program = MakeProgramTransferServices(host, {});
    CAcquireFLControllerMSD controller(card.U16());
    settings.rotate = false;
    RunAcquireTransfer(controller, settings, program, cancel);
    EXPECT_TRUE(host.turned.empty());
    EXPECT_EQ(host.catalogued.size(), 3u);
}

} // namespace
} // namespace orquil::acquire
