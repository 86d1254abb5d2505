/*
 * Runs the folder-synchronisation functions and dialogs without a user: lambdas stand in for
 * message boxes, questions, the modal dialog and the transfer, and note what they were called
 * with. A test usually fills a COnlineSyncList, drives a function or dialog against it, then
 * compares the noted ids and the list's contents. The lambdas capture locals by reference, so
 * assigning succeed, agree, answers or answer between two calls changes the next outcome. Tests
 * that create widgets call EnsureApplication first, because Qt widgets need an application object.
 */
#include "online/mode/OnlineSyncDialogs.h"
#include "platform/base/Text.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>

namespace online_sync_dialogs_test {

// Relies on path.string() being UTF-8, since its bytes go straight into the UTF-8 converter; on
// POSIX it returns the native bytes unchanged.
std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

TEST(OnlineSyncDialogs, TimesNamesAndStoring)
{
    struct TimeCase {
        std::u16string stored;
        bool shown;
    };
    // Fourteen digits are required, but they need not form a real date: 20121399256161 has month
    // 13, day 99 and hour 25 and is still shown. The 2009 entry is well formed yet reads n/a, so
    // an early year is turned away too.
    const TimeCase times[] = {{u"", false}, {u"20091231235959", false}, {u"2012030405", false},
                              {u"20120304050607", true}, {u"20121399256161", true}, {u"2012x304050607", false}};
    for (const TimeCase& c : times)
        EXPECT_EQ(SyncTimeText(c.stored) != QStringLiteral("n/a"), c.shown) << orquil::text::Utf16ToUtf8(c.stored);
    // Each part is zero-padded to a fixed width, so 3 February 2013 04:05:06 becomes
    // 20130203040506 and stamps sort by time as plain text.
    EXPECT_EQ(SyncTimeStamp(QDateTime(QDate(2013, 2, 3), QTime(4, 5, 6), Qt::LocalTime)), u"20130203040506");

    struct ReservedCase {
        std::u16string path;
        bool reserved;
    };
    // The last path component decides, brackets included: a trailing slash is ignored, a name
    // without a parent counts, and plain Originals does not match.
    const ReservedCase reserved[] = {{u"/p/[Originals]", true}, {u"/p/[Developed]/", true}, {u"/p/Originals", false}, {u"[Originals]", true}};
    for (const ReservedCase& c : reserved)
        EXPECT_EQ(IsReservedSyncFolder(c.path), c.reserved) << orquil::text::Utf16ToUtf8(c.path);

    COnlineSyncList list;
    std::uint32_t first = 0;
    // Id 0 asks for a new record, whose id comes back through the optional pointer. The result is
    // 0 when the pair was stored, otherwise the id of the message to show.
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/a", u"A"}, &first), 0);
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/a", u"B"}), 339) << "the same local folder twice";
    std::uint32_t second = 0;
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/b", u"B"}, &second), 0);
    EXPECT_EQ(StoreSyncRecord(list, second, {u"/a", u"B2"}), 339) << "changed to another record's folder";
    EXPECT_EQ(list.GetRecord(second)->OnlinePath, u"B");
    // Keeping its own local folder is no duplicate: /b already belongs to the record being
    // changed, so just the online path moves from B to B2.
    EXPECT_EQ(StoreSyncRecord(list, second, {u"/b", u"B2"}), 0);
    EXPECT_EQ(list.GetRecord(second)->OnlinePath, u"B2");
}

TEST(OnlineSyncDialogs, SyncNowAndTheManageDialog)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir dir;
    COnlineSyncList list;
    SyncFolderRec there(U16(dir.path()), u"Trips");
    there.SyncMode = 4;
    const std::uint32_t existing = list.Add(there);
    const std::uint32_t missing = list.Add({U16(dir.path() / "gone"), u"Gone"});
    int runs = 0;
    bool succeed = true;
    // Plays the transfer: one pair is expected per call, and returning false means the
    // synchronisation was refused.
    FolderSyncRunner runner = [&](const std::vector<SyncFolderRec>& records) {
        ++runs;
        EXPECT_EQ(records.size(), 1u);
        return succeed;
    };
    const QDateTime now(QDate(2014, 5, 6), QTime(7, 8, 9), Qt::LocalTime);

    struct SyncCase {
        const char* name;
        std::uint32_t id;
        bool succeed;
        int message;
        std::u16string time;
    };
    // The order matters. The refused and synchronised cases share one record, so the empty time
    // after the refusal shows that a failed run writes none; swapped, the record would already
    // hold 20140506070809. The missing folder gives 338 although the runner would have succeeded.
    const SyncCase cases[] = {
        {"missing folder", missing, true, 338, u""},
        {"refused", existing, false, 318, u""},
        {"synchronised", existing, true, 0, u"20140506070809"},
    };
    for (const SyncCase& c : cases) {
        succeed = c.succeed;
        EXPECT_EQ(SyncFolderNow(list, c.id, runner, now), c.message) << c.name;
        EXPECT_EQ(list.GetRecord(c.id)->LastSyncTime, c.time) << c.name;
    }
    // A successful run also notes the mode it ran with, here the 4 set on the record above.
    EXPECT_EQ(list.GetRecord(existing)->LastSyncMode, 4);

    bool signedIn = false;
    std::vector<int> messages;
    std::vector<int> questions;
    bool agree = false;
    COnlineSyncManageDlg dialog(nullptr, list, [&] { return signedIn; }, runner);
    dialog.SetMessageSink([&](int id) { messages.push_back(id); });
    SyncEditHooks hooks;
    hooks.ask = [&](int id, const QString&) {
        questions.push_back(id);
        return agree;
    };
    dialog.SetEditHooks(hooks);
    EXPECT_EQ(dialog.RowCount(), 2);
    // After C++ escaping this is \\Trips; once the account name is set, the same row reads
    // \\Alice\Trips.
    EXPECT_EQ(dialog.RowOnlineText(0), QStringLiteral("\\\\Trips")) << "no account name known";
    dialog.SetAccountName(u"Alice");
    EXPECT_EQ(dialog.RowOnlineText(0), QStringLiteral("\\\\Alice\\Trips"));
    EXPECT_FALSE(dialog.CanRemove());
    dialog.SelectRow(0);
    EXPECT_EQ(dialog.OnlineFolderText(), QStringLiteral("Trips"));
    EXPECT_EQ(dialog.ModeText(), QStringLiteral("Pictures at full size"));
    EXPECT_NE(dialog.TimeText(), QStringLiteral("n/a"));
    EXPECT_TRUE(dialog.CanRemove());
    EXPECT_FALSE(dialog.CanSyncNow()) << "signed out";
    signedIn = true;
    // Nothing tells the dialog that the lambda's answer has changed, so the test refills the list
    // and selects a row again before reading CanSyncNow.
    dialog.FillList();
    dialog.SelectRow(1);
    EXPECT_EQ(dialog.TimeText(), QStringLiteral("n/a"));
    EXPECT_EQ(dialog.ModeText(), QString());
    EXPECT_TRUE(dialog.CanSyncNow());
    // Synchronising and removing ask first; No and Cancel leave everything as it was.
    dialog.OnSyncNow();
    dialog.OnRemove();
    // 321 is asked before synchronising and 22256 before removing. Row 1's folder is missing, yet
    // no 338 has arrived, so the question comes ahead of the folder check.
    EXPECT_EQ(questions, (std::vector<int>{321, 22256}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.RowCount(), 2);
    agree = true;
    dialog.SelectRow(1);
    dialog.OnSyncNow();
    EXPECT_EQ(messages, std::vector<int>{338});
    dialog.OnRemove();
    EXPECT_EQ(questions, (std::vector<int>{321, 22256, 321, 22256}));
    EXPECT_EQ(dialog.RowCount(), 1);
    // 0 means that no record matched, which is why it can also stand for a new record when
    // storing.
    EXPECT_EQ(list.FindByOnlinePath(u"Gone"), 0u);
}

TEST(OnlineSyncDialogs, SyncAllAsksFirstAndRunsOnlyThePairsWhoseFoldersAreThere)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir dir;
    std::vector<int> messages;
    std::vector<std::pair<int, QString>> questions;
    std::vector<std::vector<std::u16string>> runs;
    bool succeed = true;
    // Answers in the order asked.
    std::vector<bool> answers;
    SyncEditHooks hooks;
    hooks.message = [&](int id) { messages.push_back(id); };
    hooks.ask = [&](int id, const QString& text) {
        questions.emplace_back(id, text);
        // Once the prepared answers run out, a further question is answered No, so an unexpected
        // one cannot remove a pair.
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    };
    // Notes one entry per call, holding the online paths in the order received, so both the
    // grouping and the order of the pairs can be checked.
    hooks.runner = [&](const std::vector<SyncFolderRec>& records) {
        std::vector<std::u16string> folders;
        for (const SyncFolderRec& record : records)
            folders.push_back(record.OnlinePath);
        runs.push_back(folders);
        return succeed;
    };
    std::vector<std::u16string> changed;
    hooks.changed = [&](const SyncFolderRec& record) { changed.push_back(record.OnlinePath); };

    COnlineSyncList empty;
    SyncAllFoldersNow(nullptr, empty, hooks);
    EXPECT_EQ(messages, std::vector<int>{319}) << "no pairs";
    EXPECT_TRUE(questions.empty());
    messages.clear();

    const std::u16string old = u"20120101000000";
    // Pairs are added as Trips, Kept, Gone, Work and are expected to be handled backwards: Work,
    // Gone, Kept, Trips. That fixes the order of the questions and answers below. The folders of
    // Kept and Gone are never created.
    COnlineSyncList list;
    const std::uint32_t trips = list.Add({U16(dir.path()), u"Trips"});
    SyncFolderRec kept(U16(dir.path() / "unplugged"), u"Kept");
    kept.LastSyncTime = old;
    const std::uint32_t keptId = list.Add(kept);
    const std::uint32_t goneId = list.Add({U16(dir.path() / "gone"), u"Gone"});
    std::filesystem::create_directories(dir.path() / "work");
    const std::uint32_t work = list.Add({U16(dir.path() / "work"), u"Work"});

    answers = {false};
    SyncAllFoldersNow(nullptr, list, hooks);
    EXPECT_TRUE(runs.empty()) << "the user said Cancel";
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, 322);
    questions.clear();

    // OK; remove the gone folder's pair (Yes, then OK); keep the unplugged one's (No).
    answers = {true, true, true, false};
    SyncAllFoldersNow(nullptr, list, hooks);
    std::vector<int> asked;
    for (const auto& question : questions)
        asked.push_back(question.first);
    EXPECT_EQ(asked, (std::vector<int>{322, 337, 22256, 337}));
    // questions[1] is the first 337, the one about Gone; its text must name the missing local
    // folder.
    EXPECT_TRUE(questions[1].second.contains(QString::fromStdU16String(U16(dir.path() / "gone"))));
    // ASSERT ends the test here if nothing ran, as runs[0] would then be out of range. Both
    // existing pairs go to the runner in a single call.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::u16string>{u"Work", u"Trips"})) << "last to first, existing folders only";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list.GetRecord(goneId), nullptr);
    // The hook reports the removed pair; Work and Trips do not appear, although their times were
    // updated.
    EXPECT_EQ(changed, std::vector<std::u16string>{u"Gone"});
    EXPECT_EQ(list.GetRecord(keptId)->LastSyncTime, old) << "a pair that did not run keeps its time";
    // SyncAllFoldersNow takes no time argument, unlike SyncFolderNow, so the exact stamp is
    // unknown here and just its fourteen characters are checked.
    EXPECT_EQ(list.GetRecord(trips)->LastSyncTime.size(), 14u);
    EXPECT_EQ(list.GetRecord(work)->LastSyncTime.size(), 14u);

    // A failed run notes no time.
    SyncFolderRec reset = *list.GetRecord(work);
    // The earlier run gave Work a time; it is cleared so that an empty value afterwards proves the
    // failed run wrote nothing.
    reset.LastSyncTime.clear();
    list.Replace(work, reset);
    succeed = false;
    // OK to the opening question, then No for Kept, which is still in the list with its folder
    // missing.
    answers = {true, false};
    SyncAllFoldersNow(nullptr, list, hooks);
    EXPECT_EQ(messages, std::vector<int>{318});
    EXPECT_TRUE(list.GetRecord(work)->LastSyncTime.empty());
}

} // namespace online_sync_dialogs_test

namespace online_sync_dialogs_test {

/// Answers the pair dialog: the texts typed, the mode picked, then OK (or Cancel without texts).
struct PairAnswer {
    // The fields up to syncNow are the input; those from shown onwards note what the dialog
    // displayed before the input was applied. Assigning PairAnswer{} resets both groups.
    bool ok = true;
    QString local;
    QString online;
    int mode = 0;
    bool syncNow = false;
    int shown = 0;
    QString title;
    QString shownLocal;
    QString shownOnline;
    bool hadSyncNow = false;

    int operator()(QDialog& dialog)
    {
        // The cast is unchecked, so this may be called only with a COnlineSyncFolderDlg.
        auto& pair = static_cast<COnlineSyncFolderDlg&>(dialog);
        ++shown;
        title = pair.windowTitle();
        shownLocal = pair.GetLocalEdit()->text();
        shownOnline = pair.GetOnlineEdit()->text();
        hadSyncNow = pair.GetSyncNowBox() != nullptr;
        if (!ok)
            return QDialog::Rejected;
        // A null string keeps the dialog's own text, while an empty but non-null one would clear
        // it. In the same way, mode 0 keeps the preset mode.
        if (!local.isNull())
            pair.GetLocalEdit()->setText(local);
        if (!online.isNull())
            pair.GetOnlineEdit()->setText(online);
        if (mode)
            pair.GetModeBox()->setCurrentIndex(pair.GetModeBox()->findData(mode));
        if (syncNow && pair.GetSyncNowBox())
            pair.GetSyncNowBox()->setChecked(true);
        // accept() runs the dialog's checks and may refuse, so result() is returned instead of
        // assuming Accepted.
        pair.accept();
        return pair.result();
    }
};

TEST(OnlineSyncDialogs, ThePairDialogChecksItsTexts)
{
    orquil::test::EnsureApplication();
    struct Case {
        const char* name;
        QString online;
        int message;
        bool accepted;
    };
    // An empty text is refused without a message. A leading period gives 21987 in a later
    // component, but .. as the first component gives 22263.
    const Case cases[] = {
        {"empty", QString(""), 0, false},
        {"two backslashes", QStringLiteral("\\\\server\\Trips"), 320, false},
        {"period", QStringLiteral("Trips\\.hidden"), 21987, false},
        {"separator", QStringLiteral("Trips\\a:b"), 22262, false},
        {"first component", QStringLiteral("..\\Trips"), 22263, false},
        {"good", QStringLiteral("Trips\\2012"), 0, true},
    };
    for (const Case& c : cases) {
        COnlineSyncFolderDlg dialog(nullptr, SyncFolderRec(u"/home/u/Trips", u""), true, 3);
        std::vector<int> messages;
        dialog.SetMessageSink([&](int id) { messages.push_back(id); });
        // The record has no online path, so the dialog proposes the last component of the local
        // folder: /home/u/Trips gives Trips.
        EXPECT_EQ(dialog.GetOnlineEdit()->text(), QStringLiteral("Trips")) << c.name;
        EXPECT_EQ(dialog.GetModeBox()->currentData().toInt(), 3) << c.name;
        dialog.GetModeBox()->setCurrentIndex(dialog.GetModeBox()->findData(5));
        dialog.GetOnlineEdit()->setText(c.online);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(messages, c.message ? std::vector<int>{c.message} : std::vector<int>{}) << c.name;
        if (c.accepted) {
            // Typed backslashes are stored as forward slashes, so Trips\2012 becomes Trips/2012.
            EXPECT_EQ(dialog.GetRecord().OnlinePath, u"Trips/2012");
            EXPECT_EQ(dialog.GetRecord().LocalPath, u"/home/u/Trips");
            EXPECT_EQ(dialog.GetRecord().SyncMode, 5);
        }
    }

    // A reserved folder chosen with the browse button is refused; another fills an empty online text.
    COnlineSyncFolderDlg dialog(nullptr, SyncFolderRec(u"", u""), true, 2);
    std::vector<int> messages;
    dialog.SetMessageSink([&](int id) { messages.push_back(id); });
    dialog.ChooseLocalFolder(QStringLiteral("/home/u/[Originals]"));
    EXPECT_EQ(messages, std::vector<int>{341});
    EXPECT_TRUE(dialog.GetLocalEdit()->text().isEmpty());
    dialog.ChooseLocalFolder(QStringLiteral("/home/u/Beach"));
    EXPECT_EQ(dialog.GetLocalEdit()->text(), QStringLiteral("/home/u/Beach"));
    EXPECT_EQ(dialog.GetOnlineEdit()->text(), QStringLiteral("Beach"));
}

TEST(OnlineSyncDialogs, EditingPairsStoresNewAndChangedPairsOnly)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir dir;
    // A folder that exists, because this pair is synchronised at once; the /home/u paths are only
    // stored.
    const std::u16string trips = U16(dir.path());
    COnlineSyncList list;
    SyncFolderRec stored(u"/home/u/Beach", u"Beach");
    stored.SyncMode = 4;
    const std::uint32_t beach = list.Add(stored);
    std::vector<int> messages;
    std::vector<std::size_t> runs;
    std::vector<std::u16string> changed;
    PairAnswer answer;
    SyncEditHooks hooks;
    // Calls answer by reference. Storing the PairAnswer itself in the hook would copy it, and
    // neither later resets nor the noted values would be shared with the test.
    hooks.runDialog = [&](QDialog& dialog) { return answer(dialog); };
    hooks.message = [&](int id) { messages.push_back(id); };
    hooks.runner = [&](const std::vector<SyncFolderRec>& records) {
        runs.push_back(records.size());
        return true;
    };
    hooks.changed = [&](const SyncFolderRec& record) { changed.push_back(record.OnlinePath); };

    // A new pair for a local folder, synchronised at once.
    answer.syncNow = true;
    EXPECT_TRUE(AddLocalFolderToSyncList(nullptr, list, trips, hooks));
    EXPECT_TRUE(answer.hadSyncNow);
    EXPECT_EQ(answer.shownLocal, QString::fromStdU16String(trips));
    const std::uint32_t added = list.FindByLocalPath(trips);
    ASSERT_NE(added, 0u);
    // The answer picked no mode, so 3 is what the dialog presets for a new pair.
    EXPECT_EQ(list.GetRecord(added)->SyncMode, 3);
    EXPECT_EQ(runs, std::vector<std::size_t>{1});
    EXPECT_FALSE(list.GetRecord(added)->LastSyncTime.empty());
    EXPECT_TRUE(messages.empty());

    // The stored pair of an online folder opens as it is; the edit replaces it.
    answer = PairAnswer{};
    answer.online = QStringLiteral("Beach\\2013");
    EXPECT_TRUE(EditOnlineFolderSync(nullptr, list, u"Beach", hooks));
    EXPECT_FALSE(answer.hadSyncNow);
    EXPECT_EQ(answer.title, QStringLiteral("Edit Synchronised Folder"));
    EXPECT_EQ(answer.shownLocal, QStringLiteral("/home/u/Beach"));
    EXPECT_EQ(list.GetRecord(beach)->OnlinePath, u"Beach/2013");
    // The stored mode 4 survives, since the answer changed just the online text.
    EXPECT_EQ(list.GetRecord(beach)->SyncMode, 4);

    // Another pair's local folder: 339, nothing stored. Cancel: nothing. A reserved folder: 341, no dialog.
    answer = PairAnswer{};
    answer.local = QString::fromStdU16String(trips);
    EXPECT_FALSE(EditSyncFolder(nullptr, list, beach, {}, {}, hooks));
    EXPECT_EQ(messages, std::vector<int>{339});
    EXPECT_EQ(list.GetRecord(beach)->LocalPath, u"/home/u/Beach");
    answer = PairAnswer{};
    answer.ok = false;
    EXPECT_FALSE(EditSyncFolder(nullptr, list, 0, u"/home/u/New", {}, hooks));
    // Read after the last reset of answer; an unchanged count shows that the reserved folder is
    // refused before any dialog opens.
    const int shownBefore = answer.shown;
    EXPECT_FALSE(AddLocalFolderToSyncList(nullptr, list, u"/home/u/[Developed]", hooks));
    EXPECT_EQ(answer.shown, shownBefore);
    EXPECT_EQ(messages, (std::vector<int>{339, 341}));
    std::vector<std::int32_t> ids;
    list.GetIds(ids);
    EXPECT_EQ(ids.size(), 2u);
    // One entry per stored change: the new pair, named after the temporary folder, then the edited
    // one. The refused and cancelled edits add none.
    EXPECT_EQ(changed, (std::vector<std::u16string>{U16(dir.path().filename()), u"Beach/2013"}));

    // The manage dialog's Edit and Add open the same dialog.
    COnlineSyncManageDlg manage(nullptr, list, [] { return true; }, hooks.runner);
    manage.SetEditHooks(hooks);
    EXPECT_FALSE(manage.CanEdit());
    manage.SelectRow(0);
    EXPECT_TRUE(manage.CanEdit());
    answer = PairAnswer{};
    answer.online = QStringLiteral("Beach\\2014");
    manage.OnEdit();
    EXPECT_EQ(list.GetRecord(beach)->OnlinePath, u"Beach/2014");
    answer = PairAnswer{};
    answer.local = QStringLiteral("/home/u/Hills");
    answer.online = QStringLiteral("Hills");
    manage.OnAdd();
    // Beach, the temporary folder and Hills; the dialog's rows follow the addition without the
    // test calling FillList.
    EXPECT_EQ(manage.RowCount(), 3);
    EXPECT_EQ(list.GetRecord(list.FindByLocalPath(u"/home/u/Hills"))->OnlinePath, u"Hills");
}

} // namespace online_sync_dialogs_test
