/*
 * Runs the sharing flow against a fake online service and scripted prompts, so that no window has
 * to be answered by hand. A test sets up the fake's folders and upload outcomes, then calls the
 * sharing functions, which come back through the prompt hooks to fill in the dialog, answer
 * messages and pump the upload window. What happened is read afterwards from the fake's records
 * (upload rounds, deleted folders, opened pages) and from the recorded messages. Further tests
 * look at the dialogs themselves, at the step that checks the chosen entries, and at the default
 * prompts. Event loops are pumped rather than slept through, because the windows finish their work
 * from posted events.
 */
#include "online/mode/sharing/CEmailEditCtrl.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/ProgressDialog.h"
#include "online/mode/sharing/COnlineSharingDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sharing_dialog_test {

/// The online side of sharing: folders, an upload queue whose jobs end as the test says, the page.
struct FakeSharingService : IOnlineSharingService {
    // Guards the job table and the records made around it. It is not recursive, so a method
    // holding it must not call another one that takes it. The plain switches such as signedIn and
    // listable are read without it and have to be set before the share starts.
    std::mutex lock;
    bool signedIn = true;
    // Counted on top of the jobs in states, so 1 makes the queue look busy although this share has
    // queued nothing.
    int runningUploads = 0;
    bool listable = true;
    bool browsable = true;
    std::vector<std::u16string> childFolders{u"Trip", u"Family"};
    std::set<std::u16string> failOnce;      // files whose first upload fails
    bool holdUploads = false;               // uploads stay running until cancelled
    // The values used here are 1 for an upload that went through, 0 for one that failed, 4 for one
    // still running and 5 for one cancelled. A path without an entry is reported as -1.
    std::map<std::u16string, int> states;   // local path -> job state
    // One entry for each upload call, in step with uploadFolders, so a retry shows up as a second
    // round.
    std::vector<std::vector<std::u16string>> rounds;
    std::vector<std::u16string> uploadFolders;
    std::vector<std::u16string> deleted;
    std::vector<std::u16string> pages;
    int cancels = 0;
    // Raised by each question for the queue length; the cancel path of the fixture waits on it to
    // know that the upload is being watched.
    int polls = 0;

    bool IsSignedIn() override { return signedIn; }
    // Adds the jobs in state 4 to runningUploads: two held files and runningUploads 0 give 2,
    // while finished, failed and cancelled jobs do not count.
    int GetQueuedUploadCount() override
    {
        std::lock_guard guard(lock);
        ++polls;
        int queued = runningUploads;
        for (const auto& [path, state] : states)
            queued += state == 4 ? 1 : 0;
        return queued;
    }
    // The root comes first and the children follow in their own order, so in the dialog's parent
    // list index 0 is the root and index 1 is Trip.
    bool GetParentFolders(std::vector<SharingFolder>& out) override
    {
        if (!listable)
            return false;
        out.push_back({u"//orquil-online-root", u"\\\\Anna"});
        for (const std::u16string& child : childFolders)
            out.push_back({u"//orquil-online-root/" + child, u"\\\\Anna\\" + child});
        return true;
    }
    bool BrowseFolderAndWait(const std::u16string&) override { return browsable; }
    // Only the root has children. A new name can therefore clash with Trip or Family under the
    // root, but with nothing when Trip itself is the parent.
    std::vector<std::u16string> GetChildFolderNames(const std::u16string& path) override
    {
        return path == u"//orquil-online-root" ? childFolders : std::vector<std::u16string>{};
    }
    void RemoveFinishedUploads() override
    {
        std::lock_guard guard(lock);
        // erase returns the entry after the removed one, so the loop must not step again in that
        // case. Jobs in state 0 and 4 stay: a failed upload remains visible to whoever asks for
        // its state.
        for (auto it = states.begin(); it != states.end();)
            it = it->second == 1 || it->second == 5 ? states.erase(it) : std::next(it);
    }
    // Answers true even when files fail; the outcome is found only through FindUploadState. The
    // jobs have their state as soon as this returns, so without holdUploads nothing is left
    // running.
    bool UploadFilesToFolder(const std::vector<std::u16string>& files, const std::u16string& folder, int,
                             const std::atomic<bool>&) override
    {
        std::lock_guard guard(lock);
        rounds.push_back(files);
        uploadFolders.push_back(folder);
        for (const std::u16string& file : files) {
            // Holding wins over failing and leaves failOnce untouched. Otherwise erase returns 1
            // the first time a listed file comes by and 0 after that, which is what lets the same
            // file fail in round one and succeed in round two.
            if (holdUploads)
                states[file] = 4;
            else if (failOnce.erase(file))
                states[file] = 0;
            else
                states[file] = 1;
        }
        return true;
    }
    bool IsHoldingTransfers() override { return false; }
    SharingUploadFigures GetUploadFigures() override { return {}; }
    int FindUploadState(const std::u16string& path) override
    {
        std::lock_guard guard(lock);
        auto it = states.find(path);
        return it == states.end() ? -1 : it->second;
    }
    // A job still in state 4 is kept, so a running upload has to be cancelled before it can leave
    // the table this way.
    void FinishUpload(const std::u16string& path) override
    {
        std::lock_guard guard(lock);
        auto it = states.find(path);
        if (it != states.end() && it->second != 4)
            states.erase(it);
    }
    // Turns running jobs into cancelled ones and leaves those already done or failed as they are.
    // The count goes up even if nothing was running, so a test can tell one call from two.
    void CancelAllUploads() override
    {
        std::lock_guard guard(lock);
        ++cancels;
        for (auto& [path, state] : states)
            if (state == 4)
                state = 5;
    }
    bool AreUploadsIdle() override
    {
        std::lock_guard guard(lock);
        for (const auto& [path, state] : states)
            if (state == 4)
                return false;
        return true;
    }
    void DeleteFolder(const std::u16string& path) override
    {
        std::lock_guard guard(lock);
        deleted.push_back(path);
    }
    // The same id for any folder; it comes back as folderid=15 in the page address.
    bool GetFolderId(const std::u16string&, std::int32_t& id) override
    {
        id = 15;
        return true;
    }
    std::u16string GetWebHost() override { return u"share.test"; }
    void ShowSharePage(QWidget*, const std::u16string& address) override { pages.push_back(address); }
};

// Holds the fake, the scripted prompts and the answers they give. The hooks read the members when
// they are called, not when SetUp builds them, so a test may change name, retry or even the whole
// fake right up to the call.
struct SharingFixture : ::testing::Test {
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        // Each message is recorded, but only one with a retry choice takes its answer from retry;
        // the others are simply acknowledged.
        prompts.message = [this](int id, const QString& text, bool retryCancel) {
            messages.push_back({id, text});
            return retryCancel ? retry : true;
        };
        // Fills in the dialog without showing it and accepts through its own check, so refusals
        // come from the real validation. dialogFiles is set only here and stays 0 when the flow
        // ends before the dialog.
        prompts.runDialog = [this](COnlineSharingDlg& dialog) {
            dialog.GetNameEdit()->setText(name);
            dialog.GetRecipientsBox()->setText(recipients);
            dialog.GetParentCombo()->setCurrentIndex(parentIndex);
            dialogFiles = dialog.GetThumbnails()->count();
            return dialog.CheckAndAccept();
        };
        prompts.readUploadFormat = [this] { return storedFormat; };
        prompts.writeUploadFormat = [this](int format) { storedFormat = format; };
        // A null image stands for a file without a thumbnail, which spares the tests from decoding
        // the empty files they create.
        prompts.thumbnails = [](const QString&, QSize) { return QImage(); };
        // ASSERT_TRUE returns from the enclosing function without a value, which works here
        // because the hook returns nothing. For a cancel, the dialog is rejected only after two
        // queue polls, and the hook still waits for IsFinished, so it never returns while the
        // upload is being wound up.
        prompts.runUploadDialog = [this](CBlockUploadDlg& dialog) {
            if (cancelUpload) {
                dialog.show();
                ASSERT_TRUE(orquil::test::PumpUntil([&] { return fake->polls >= 2; }));
                dialog.reject();
            }
            ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.IsFinished(); }));
        };
    }
    // Creates empty files p0, p1 and so on and returns the folder, not the files. A second call
    // with another suffix adds to the same folder. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    std::u16string MakeFiles(const QString& sub, int count, const QString& suffix = QStringLiteral(".jpg"))
    {
        QDir(folder.path()).mkpath(sub);
        for (int i = 0; i < count; ++i) {
            QFile file(folder.filePath(sub + QStringLiteral("/p%1").arg(i) + suffix));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return folder.filePath(sub).toStdU16String();
    }
    std::u16string File(const QString& relative) { return folder.filePath(relative).toStdU16String(); }

    QTemporaryDir folder;
    // Held by pointer so that a test can swap in a fresh service between steps; the hooks reach it
    // through this member and follow the swap.
    std::unique_ptr<FakeSharingService> fake = std::make_unique<FakeSharingService>();
    SharingPrompts prompts;
    std::vector<std::pair<int, QString>> messages;
    QString name = QStringLiteral("Summer");
    // One bare address and one with a display name; only the address part of the second is
    // expected in the page's address.
    QString recipients = QStringLiteral("anna@example.com, Bob <bob@example.org>");
    int parentIndex = 0;
    int storedFormat = 4;
    int dialogFiles = 0;
    bool retry = true;
    bool cancelUpload = false;
};

// The largest accepted selection. A folder is passed, and just the pictures directly inside it are
// to be counted, so neither the deeper folder nor the text files may push the total past 500.
TEST_F(SharingFixture, FiveHundredFilesAreSharedAndTheSharePageOpens)
{
    const std::u16string pictures = MakeFiles(QStringLiteral("pics"), 500);
    MakeFiles(QStringLiteral("pics/deeper"), 3); // a level down: not shared
    MakeFiles(QStringLiteral("pics"), 2, QStringLiteral(".txt"));
    // Index 1 is Trip, which is why the new folder is expected at Trip/Summer and not directly
    // under the root.
    parentIndex = 1;
    ASSERT_TRUE(ShareSelectedFiles(nullptr, *fake, {pictures}, prompts));
    EXPECT_EQ(dialogFiles, 500);
    ASSERT_EQ(fake->rounds.size(), 1u);
    EXPECT_EQ(fake->rounds[0].size(), 500u);
    EXPECT_EQ(fake->uploadFolders[0], u"//orquil-online-root/Trip/Summer");
    EXPECT_EQ(storedFormat, 4) << "the format goes back as chosen";
    ASSERT_EQ(fake->pages.size(), 1u);
    // The recipients are joined with a comma and a space and then percent-encoded: @ becomes %40
    // and the separator %2C%20. Bob's display name is gone.
    EXPECT_EQ(fake->pages[0], u"https://share.test/share_folder.php?folderid=15&email=anna%40example.com%2C%20bob%40example.org");
    EXPECT_TRUE(fake->states.empty()) << "the uploaded jobs were finished";
    EXPECT_TRUE(messages.empty());
}

// Each refusal must come before the first upload, so besides the message the cases check that no
// round was started and no page opened.
TEST_F(SharingFixture, RefusalsBeforeAnythingIsUploaded)
{
    // One more than the limit that the test above shows to be accepted.
    const std::u16string many = MakeFiles(QStringLiteral("many"), 501);
    EXPECT_FALSE(ShareSelectedFiles(nullptr, *fake, {many}, prompts));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 22260);
    EXPECT_TRUE(messages[0].second.contains(QStringLiteral("501")) && messages[0].second.contains(QStringLiteral("500")))
        << messages[0].second.toStdString();

    const std::u16string few = MakeFiles(QStringLiteral("few"), 3);
    struct Case {
        const char* what;
        // Captures by reference, so it changes the service that exists when it runs, not the one
        // that stood when the table was built.
        std::function<void()> arrange;
        int message; // 0: ends without one
    };
    // The folder name case relies on the default parent, the root, whose child Trip differs from
    // "trip" only in case. The bad address has two dots in a row after the @ while the one before
    // it is valid, so a single bad entry is enough to refuse the list.
    const Case cases[] = {
        {"signed out", [&] { fake->signedIn = false; }, 0},
        {"uploads running", [&] { fake->runningUploads = 1; }, 329},
        {"no folders", [&] { fake->listable = false; }, 22264},
        {"no name", [&] { name.clear(); }, 22249},
        {"a name the service refuses", [&] { name = QStringLiteral(".hidden"); }, 21987},
        {"a folder of that name, case aside", [&] { name = QStringLiteral("trip"); }, 21983},
        {"the parent cannot be read", [&] { fake->browsable = false; }, 22267},
        {"a bad address", [&] { recipients = QStringLiteral("anna@example.com, bob@b..org"); }, 22293},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fake, name and recipients go back to values that would pass before arrange spoils one of
        // them, so a case fails for its own reason and not for one left over from the case before.
        fake = std::make_unique<FakeSharingService>();
        name = QStringLiteral("Summer");
        recipients = QStringLiteral("anna@example.com");
        messages.clear();
        c.arrange();
        EXPECT_FALSE(ShareSelectedFiles(nullptr, *fake, {few}, prompts));
        EXPECT_TRUE(fake->rounds.empty());
        EXPECT_TRUE(fake->pages.empty());
        if (c.message == 0) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_FALSE(messages.empty());
            // Only the last message is compared; a case may show others before it.
            EXPECT_EQ(messages.back().first, c.message);
        }
    }
}

// Calls the upload step directly, without the sharing dialog. A retry must send just the failed
// files again, and giving up must remove the folder made for the share.
TEST_F(SharingFixture, FailedUploadsAreRetriedAloneOrTheFolderGoes)
{
    MakeFiles(QStringLiteral("three"), 3);
    const std::vector<std::u16string> files = {File(QStringLiteral("three/p0.jpg")), File(QStringLiteral("three/p1.jpg")),
                                               File(QStringLiteral("three/p2.jpg"))};
    // Round one leaves p0 in state 1 and p1 and p2 in state 0. The question is answered with
    // retry, round two carries p1 and p2, and both pass because their failOnce entries were used
    // up.
    fake->failOnce = {files[1], files[2]};
    ASSERT_TRUE(UploadFilesForSharing(*fake, nullptr, files, u"//orquil-online-root/Summer", 3, prompts));
    ASSERT_EQ(fake->rounds.size(), 2u);
    EXPECT_EQ(fake->rounds[1], (std::vector<std::u16string>{files[1], files[2]})) << "only the two that failed";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 343);
    EXPECT_TRUE(fake->deleted.empty());

    fake = std::make_unique<FakeSharingService>();
    messages.clear();
    // Now the retry is declined: p0 fails once, no second round starts, and the folder is deleted
    // although the two other files had arrived.
    retry = false;
    fake->failOnce = {files[0]};
    EXPECT_FALSE(UploadFilesForSharing(*fake, nullptr, files, u"//orquil-online-root/Summer", 3, prompts));
    EXPECT_EQ(fake->rounds.size(), 1u);
    EXPECT_EQ(fake->deleted, (std::vector<std::u16string>{u"//orquil-online-root/Summer"}));
}

// The jobs are held in state 4, so the upload can end only through the cancel. It must reach the
// service once, whatever the number of files, and the new folder must go.
TEST_F(SharingFixture, CancellingMidUploadCancelsTheJobsAndOpensNoPage)
{
    const std::u16string few = MakeFiles(QStringLiteral("few"), 2);
    fake->holdUploads = true;
    cancelUpload = true;
    EXPECT_FALSE(ShareSelectedFiles(nullptr, *fake, {few}, prompts));
    EXPECT_EQ(fake->cancels, 1);
    EXPECT_TRUE(fake->pages.empty());
    EXPECT_EQ(fake->deleted, (std::vector<std::u16string>{u"//orquil-online-root/Summer"}));
    // CancelAllUploads first turns the jobs from 4 to 5; only then can they be taken out of the
    // table, so an empty table also shows that the cleanup came after the cancel.
    EXPECT_TRUE(fake->states.empty()) << "the jobs of the shared files left the queue";
}

TEST_F(SharingFixture, UploadDialogFiguresAndTheFolderNameLimit)
{
    CBlockUploadDlg upload(nullptr, *fake);
    // With both arguments 0 there is nothing to work out yet, so the texts say n/a instead of
    // showing zeros.
    upload.Advance(0, 0);
    EXPECT_EQ(upload.CountText(), QStringLiteral("n/a"));
    EXPECT_EQ(upload.RateText(), QStringLiteral("n/a"));
    EXPECT_EQ(upload.TimeText(), QStringLiteral("n/a"));
    upload.Advance(5, 7);
    EXPECT_EQ(upload.CountText(), QStringLiteral("7"));
    EXPECT_EQ(upload.TimeText(), QStringLiteral("00:00:00"));

    // The second parent's path has 21 characters up to and including the slash plus 1990 more,
    // 2011 in all. Path and name together are held to 2047, which leaves 36 for the name. Under
    // the short root the fixed limit of 100 is the smaller one.
    std::vector<SharingFolder> parents = {{u"//orquil-online-root", u"\\\\Anna"},
                                          {u"//orquil-online-root/" + std::u16string(1990, u'x'), u"long"}};
    // The 9 is the stored upload format; it is outside the four the box offers, so the dialog
    // starts with 3.
    COnlineSharingDlg dialog(nullptr, *fake, {}, parents, 9, prompts);
    EXPECT_EQ(dialog.GetUploadFormat(), 3) << "an unknown stored format falls back";
    EXPECT_EQ(dialog.GetNameEdit()->maxLength(), 100);
    dialog.GetParentCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.GetNameEdit()->maxLength(), 2047 - static_cast<int>(parents[1].path.size()));
    EXPECT_EQ(dialog.GetFormatCombo()->count(), 4);
}

/// A desktop whose mailto handler is a program without an address book of its own.
class OtherMailProgram final : public orquil::CommandRunner {
public:
    // Gives the same successful answer to whatever command is run, so the test does not depend on
    // the mail program set up on the machine.
    orquil::CommandResult Run(const std::string&, const std::vector<std::string>&, std::string_view) override
    {
        return {true, 0, 0, "org.example.Mailer.desktop\n"};
    }
};

TEST_F(SharingFixture, TheAddressBookButtonOffersTheBooksWhenTheMailProgramHasNone)
{
    OtherMailProgram desktop;
    // The runner is shared by the whole program and desktop lives on this stack, so the previous
    // one is kept and put back before the test ends.
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&desktop);
    std::vector<SharingFolder> parents = {{u"//orquil-online-root", u"\\\\Anna"}};
    COnlineSharingDlg dialog(nullptr, *fake, {}, parents, 3, prompts);
    dialog.show();
    // The button is looked up by its object name, which is its control number as text.
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("22245"));
    ASSERT_NE(button, nullptr);
    QPoint shownAt;
    std::vector<uint> commands;
    // Stands in for the popup, which would otherwise block waiting for a choice. It notes position
    // and command numbers and returns null, meaning nothing was chosen. It refers to locals of
    // this test and is therefore taken out again right after the click.
    CEmailEditCtrl::SetMenuRunner([&](QMenu& menu, QPoint at) -> QAction* {
        shownAt = at;
        for (QAction* action : menu.actions())
            commands.push_back(action->data().toUInt());
        return nullptr;
    });
    button->click();
    CEmailEditCtrl::SetMenuRunner({});
    orquil::SetCommandRunner(previous);
    EXPECT_EQ(commands, (std::vector<uint>{22246, 22247}));
    EXPECT_EQ(shownAt, button->mapToGlobal(button->rect().topRight())) << "at the button's top-right corner";
}

// Checks the step that looks at the chosen entries: it must name them in the progress window, stop
// at a missing one or on cancel, and pass over a volume that is not mounted.
TEST_F(SharingFixture, EachEntryIsLookedAtUnderAProgressWindowThatCancelStops)
{
    MakeFiles(QStringLiteral("prep"), 3);
    const std::u16string a = File(QStringLiteral("prep/p0.jpg"));
    const std::u16string b = File(QStringLiteral("prep/p1.jpg"));
    // Never created, unlike a and b.
    const std::u16string gone = File(QStringLiteral("prep/gone.jpg"));
    const std::u16string unmounted = u"<Unmounted [42]>/photos/c.jpg";
    // The progress window comes from the program's own dialog template.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // Unloads the bundle on leaving the test, also when a later assertion returns early. It is
    // declared after the load so that it runs only for a bundle that was loaded.
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    QWidget owner;
    owner.show();
    // Every message the window's line showed, read from its events; Cancel pressed as it shows.
    struct Watcher : QObject {
        QStringList shown;
        bool cancel = false;
        // Installed on the application, so it sees the events of windows the test has no pointer
        // to. Texts equal to the last one are skipped, since one label receives many events per
        // message. Returning false lets each event go on to its receiver.
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (auto* label = qobject_cast<QLabel*>(object);
                label && label->property("controlId").toInt() == kProgressMessageId &&
                (shown.isEmpty() || shown.back() != label->text()))
                shown.push_back(label->text());
            // The click is queued, not made at once, because the show event arrives while the
            // window is still opening; it is delivered when the window's events are next
            // processed.
            if (auto* dialog = qobject_cast<QDialog*>(object); dialog && cancel && event->type() == QEvent::Show)
                if (auto* button =
                        qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, kProgressCancelId)))
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            return false;
        }
    } watcher;
    qApp->installEventFilter(&watcher);
    QStringList& shown = watcher.shown;
    bool& cancel = watcher.cancel;
    struct Case {
        const char* what;
        std::vector<std::u16string> paths;
        bool cancel;
        bool ready;
    };
    // In the second case the missing file stands between two good ones, so neither the first nor
    // the last entry decides the result. An empty list counts as ready.
    const Case cases[] = {
        {"all there", {a, b}, false, true},
        {"one gone", {a, gone, b}, false, false},
        {"a volume not mounted is passed over", {unmounted, a}, false, true},
        {"cancelled", {a, b}, true, false},
        {"nothing to look at", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        cancel = c.cancel;
        EXPECT_EQ(PrepareShareEntries(c.paths, &owner), c.ready);
        EXPECT_TRUE(owner.isEnabled()) << "the owner is given back";
        // Both ready cases with entries contain a, so its path must have been shown. The empty
        // case has nothing to show.
        if (c.ready && !c.paths.empty()) {
            EXPECT_TRUE(shown.contains(QString::fromStdU16String(a))) << shown.join(u'|').toStdString();
        }
        // Checked in each case: an entry that is passed over must not appear in the window either.
        EXPECT_FALSE(shown.contains(QString::fromStdU16String(unmounted)));
    }
    qApp->removeEventFilter(&watcher);
    // The prepare step stops the share before the dialog.
    EXPECT_FALSE(ShareSelectedFiles(nullptr, *fake, {gone}, prompts));
    // The dialog hook never ran, as it would have set the count.
    EXPECT_EQ(dialogFiles, 0);
}

// Uses the default message hook with a scripted prompt service beneath it. It checks caption,
// buttons and icon for each number, and that retry gives true and cancel false.
TEST(SharingPrompts, TheBoxesNameTheirCaptionAndIconAndRetryAnswersYes)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    const SharingPrompts sharing = DefaultSharingPrompts(nullptr);
    struct Case {
        int id;
        bool retryCancel;
        int answer;
        bool result;
        std::u16string caption;
        UINT type;
    };
    const Case cases[] = {
        {22260, false, IDOK, true, u"Share", MB_OK | MB_ICONWARNING},
        {22264, false, IDOK, true, u"Sharing", MB_OK | MB_ICONERROR},
        {329, false, IDOK, true, u"Sharing", MB_OK},
        {343, true, IDRETRY, true, u"Sharing", MB_RETRYCANCEL | MB_ICONWARNING},
        {343, true, IDCANCEL, false, u"Sharing", MB_RETRYCANCEL | MB_ICONWARNING},
    };
    // The answers are queued before the first question and used up in the same order, which
    // matters for 343: it is asked twice, answered with retry first and cancel second.
    for (const Case& c : cases)
        prompts.QueueAnswer(c.answer);
    for (const Case& c : cases)
        EXPECT_EQ(sharing.message(c.id, QStringLiteral("text"), c.retryCancel), c.result) << c.id;
    const auto asked = prompts.Questions();
    ASSERT_EQ(asked.size(), std::size(cases));
    // The questions are recorded in the order asked, so the index pairs each with its case. The
    // text must arrive exactly as it was passed in.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].caption, cases[i].caption) << cases[i].id;
        EXPECT_EQ(asked[i].type, cases[i].type) << cases[i].id;
        EXPECT_EQ(asked[i].text, u"text");
    }
}

} // namespace sharing_dialog_test
