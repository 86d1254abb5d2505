// Folder synchronisations: the names they may take, the name a new one is offered, their daily
// task through a recording runner, the wizard's pages, and the list's commands acting on the
// selected record only.

#include "tools/fileops/FolderSync.h"
#include "tools/fileops/FolderSyncDialogs.h"

#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QSpinBox>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace folder_sync_test {
namespace {

using namespace orquil::fileops::sync;
using orquil::browser::sync::DecodeSettings;
using orquil::browser::sync::EncodeSettings;
using orquil::browser::sync::FieldPath;
using orquil::browser::sync::SetFieldPath;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;
namespace fs = std::filesystem;

// Returns the whole file without any line-end translation. A file that cannot be opened reads as
// an empty string, so a search for expected text in a missing file fails at that check.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever was there with a single section header. The temporary stream is closed at the
// end of the statement, so the file is complete when the next line looks at it.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "[Settings]\n";
}

// A folder sync is marked by IS_PUSH 1 beside IS_PULL 0xFF, and its Rules hold the encoded
// settings. The list tests decode those bytes again to see what an edit stored.
CDBSyncDeviceRec FolderRecord(std::int64_t id, const std::u16string& name, const std::u16string& destination = u"/b")
{
    SyncFolderSettings settings;
    SetFieldPath(settings.srcpath, u"/a");
    SetFieldPath(settings.dstpath, destination);
    CDBSyncDeviceRec record;
    record.SYNCDEV_ID = id;
    record.NAME = name;
    record.IS_PUSH = 1;
    record.IS_PULL = 0xFF;
    const std::vector<std::uint8_t> bytes = EncodeSettings(settings);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

// Differs from a folder sync in IS_PUSH, which is 0xFF here, and in Rules, which are not encoded
// folder settings. Tests mix these records in to check that the folder list passes over them while
// their names still count as used.
CDBSyncDeviceRec DeviceRecord(std::int64_t id, const std::u16string& name)
{
    CDBSyncDeviceRec record;
    record.SYNCDEV_ID = id;
    record.NAME = name;
    record.IS_PUSH = 0xFF;
    record.IS_PULL = 0xFF;
    const std::vector<std::uint8_t> bytes(1676, 7);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

// The length limit concerns the settings file, not just the name: 251 characters plus ".ini" make
// exactly 255 bytes and pass, while 259 plus 4 make 263 and do not. Filtering and usability are
// separate answers, so a name may come through the filter unchanged and still be refused, as ".."
// does.
TEST(FolderSyncNameTest, TypedNamesLoseForbiddenCharactersAndBlankOnesCannotBeUsed)
{
    const std::u16string long300(300, u'x');
    const struct Case {
        const char* name;
        std::u16string typed;
        std::u16string filtered;
        bool usable;
    } cases[] = {
        {"plain", u"Card to NAS", u"Card to NAS", true},
        {"question mark and backslash", u"Trip?\\2024", u"Trip2024", true},
        {"every forbidden character", u"a\"/:*?<>|\\b", u"ab", true},
        {"only spaces", u"   ", u"   ", false},
        {"empty", u"", u"", false},
        {"parent folder", u"..", u"..", false},
        // Cut at 259 characters, yet with ".ini" past the 255 bytes a file name may have.
        {"cut at 259", long300, std::u16string(259, u'x'), false},
        {"a forbidden character past 259 is not examined", std::u16string(259, u'y') + u"?", std::u16string(259, u'y'),
         false},
        {"the longest file name", std::u16string(251, u'z'), std::u16string(251, u'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FilterSyncName(c.typed), c.filtered);
        EXPECT_EQ(IsUsableSyncName(c.filtered), c.usable);
    }
    EXPECT_FALSE(IsUsableSyncName(u"a?b")) << "a name the filter would change is not taken as it stands";
}

TEST(FolderSyncNameTest, ANewSyncIsOfferedTheFirstFreeNameAndTakenNamesIgnoreCase)
{
    // Number 1 is held by a folder sync and number 2 by a device import, and both count, so the
    // proposal moves on to 3.
    orquil::test::ScopedTempDir folder;
    const std::vector<CDBSyncDeviceRec> records{FolderRecord(1, u"Folder Sync 1"), DeviceRecord(2, u"Folder Sync 2"),
                                                FolderRecord(3, u"folder sync 3")};
    // Exact comparison for the proposal: "folder sync 3" does not hold "Folder Sync 3".
    EXPECT_EQ(DefaultSyncName(u"Folder Sync %1", records), u"Folder Sync 3");
    EXPECT_EQ(DefaultSyncName(u"Folder Sync %1", {}), u"Folder Sync 1");
    const std::u16string dir = folder.path().u16string();
    EXPECT_TRUE(IsSyncNameTaken(u"Folder Sync 3", dir, records)) << "a record of another letter case";
    // Passing a record's id leaves that record out of the comparison, so a sync does not collide
    // with its own name.
    EXPECT_FALSE(IsSyncNameTaken(u"Folder Sync 3", dir, records, 3)) << "its own record does not count";
    EXPECT_FALSE(IsSyncNameTaken(u"Holiday", dir, records));
    // No record is called Holiday at this point. The file alone is enough to make the name taken,
    // as a new sync of that name would write to the same file.
    Touch(folder.path() / "Holiday.ini");
    EXPECT_TRUE(IsSyncNameTaken(u"Holiday", dir, records)) << "a settings file of that name";
}

// From 0x80000000 upwards the same 32 bits read as a negative number. 0xA1B2C3D4 is 2712847316,
// and less 4294967296 that gives -1582119980.
TEST(FolderSyncNameTest, TheSignatureIsWrittenAsASigned32BitNumber)
{
    const struct {
        std::uint32_t signature;
        std::u16string text;
    } cases[] = {{0, u"0"}, {5, u"5"}, {0x7FFFFFFF, u"2147483647"}, {0x80000000, u"-2147483648"},
                 {0xA1B2C3D4, u"-1582119980"}, {0xFFFFFFFF, u"-1"}};
    for (const auto& c : cases)
        EXPECT_EQ(SignatureText(c.signature), c.text) << c.signature;

    orquil::test::ScopedTempDir folder;
    SyncFolderSettings settings;
    SetFieldPath(settings.srcpath, u"/a");
    SetFieldPath(settings.dstpath, u"/b");
    // Checks that the settings file uses the same signed form: 0x80000001 is one above the lowest
    // value, hence -2147483647.
    settings.DestDriveSignature = 0x80000001;
    ASSERT_TRUE(orquil::browser::sync::WriteSyncSettingsFile(settings, u"Signed", folder.path().u16string()));
    EXPECT_NE(Read(folder.path() / "Signed.ini").find("DestDriveSignature=-2147483647"), std::string::npos);
}

// The text after the version number can decide the class: 4.10 on platform 1 gives 3, and with "
// A" it gives 4. Combinations the table does not know fall back to 1, such as 5.2 or 10.0 on
// platform 2, and platforms -1 and 0 give 0.
TEST(FolderSyncNameTest, VersionClassesFollowTheTable)
{
    const struct {
        SystemVersion version;
        int expected;
    } cases[] = {
        {{-1, 0, 0, u""}, 0},       {{0, 3, 1, u""}, 0},       {{1, 4, 0, u""}, 1},    {{1, 4, 0, u" C"}, 2},
        {{1, 4, 10, u""}, 3},       {{1, 4, 10, u" A"}, 4},    {{1, 4, 90, u""}, 5},   {{1, 5, 0, u""}, 1},
        {{2, 3, 51, u""}, 6},       {{2, 4, 0, u""}, 6},       {{2, 5, 0, u""}, 7},    {{2, 5, 1, u""}, 8},
        {{2, 5, 2, u""}, 1},        {{2, 10, 0, u""}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetWindowsVersionClass(c.version), c.expected)
            << c.version.platform << " " << c.version.major << "." << c.version.minor;
}

// Notes each command in place of running it, so the task tests touch unit files in a temporary
// folder but not the real service manager.
class RecordingRunner final : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view) override
    {
        // Program and arguments are joined with single spaces, so the tests can compare a call
        // with one plain line. The refused list is matched against this same joined form.
        std::string line = program;
        for (const std::string& argument : arguments)
            line += " " + argument;
        // Recorded before the status is worked out, so refused calls appear in the list too.
        calls.push_back(line);
        orquil::CommandResult result;
        result.started = true;
        result.exitStatus = failing || std::find(refused.begin(), refused.end(), line) != refused.end() ? 1 : 0;
        // The state as the service manager tells it: a oneshot service is "activating" while it
        // runs, which is-active answers with 3 (it succeeds for "active" and "reloading" only).
        if (arguments.size() >= 3 && arguments[1] == "is-active") {
            // The unit asked about is the last argument. Both answers carry status 3, so the
            // caller has to read the output to learn whether a run is under way. This status also
            // replaces the one set by failing or refused.
            const bool isRunning = running.count(arguments.back()) != 0;
            result.output = isRunning ? "activating\n" : "inactive\n";
            result.exitStatus = 3;
        }
        return result;
    }
    std::vector<std::string> calls;
    bool failing = false;
    /// Calls that end with a nonzero status.
    std::vector<std::string> refused;
    /// Services in the middle of a run.
    std::set<std::string> running;
};

class FolderSyncTaskTest : public ::testing::Test {
protected:
    // SetCommandRunner hands back the runner that was active before. TearDown must put it back,
    // because m_runner is destroyed together with the fixture.
    void SetUp() override { m_previous = orquil::SetCommandRunner(&m_runner); }
    void TearDown() override { orquil::SetCommandRunner(m_previous); }
    SyncTaskPlace Place() const
    {
        // The units folder is only named here and not created. The tests read unit files from it
        // right after scheduling, so ScheduleSyncTask has to make it.
        return {m_dir.path() / "units", "/opt/orquil/OrquilSync", (m_dir.path() / "sync").u16string()};
    }
    fs::path Unit(const char* file) const { return m_dir.path() / "units" / file; }

    orquil::test::ScopedTempDir m_dir;
    RecordingRunner m_runner;
    orquil::CommandRunner* m_previous = nullptr;
};

TEST_F(FolderSyncTaskTest, ANewTaskRunsDailyAtMidnightWithTheBareSettingsFileName)
{
    // A space in the sync name becomes \x20 in the unit name, the way systemd escapes it. The
    // doubled backslash is C++ spelling; the file name has one.
    EXPECT_EQ(SyncTaskUnit(u"My Sync"), "ZEL_My\\x20Sync");
    ASSERT_TRUE(ScheduleSyncTask(u"My Sync", Place()));
    const std::string timer = Read(Unit("ZEL_My\\x20Sync.timer"));
    const std::string service = Read(Unit("ZEL_My\\x20Sync.service"));
    EXPECT_NE(timer.find("OnCalendar=*-*-* 00:00:00\n"), std::string::npos) << timer;
    EXPECT_NE(service.find("ExecStart=\"/opt/orquil/OrquilSync\" \"jfmstp\" \"My Sync.ini\"\n"), std::string::npos)
        << service;
    // The service names the settings file without a folder, so it depends on this working
    // directory to find it.
    EXPECT_NE(service.find("WorkingDirectory=" + (m_dir.path() / "sync").string() + "\n"), std::string::npos);
    // The whole list is compared, order included. The reload has to come first, as the service
    // manager would otherwise not know the timer it is told to enable.
    EXPECT_EQ(m_runner.calls, (std::vector<std::string>{"systemctl --user daemon-reload",
                                                        "systemctl --user enable --now ZEL_My\\x20Sync.timer"}));

    // Scheduling again keeps a timer the user changed and writes what it starts anew.
    std::ofstream(Unit("ZEL_My\\x20Sync.timer")) << "[Timer]\nOnCalendar=weekly\n";
    // Only the program path differs from the first call. The service must take the new path, while
    // the timer, edited by hand above, stays as it is.
    ASSERT_TRUE(ScheduleSyncTask(u"My Sync", {Place().unitFolder, "/usr/lib/orquil/OrquilSync", Place().settingsFolder}));
    EXPECT_EQ(Read(Unit("ZEL_My\\x20Sync.timer")), "[Timer]\nOnCalendar=weekly\n");
    EXPECT_NE(Read(Unit("ZEL_My\\x20Sync.service")).find("\"/usr/lib/orquil/OrquilSync\""), std::string::npos);
}

TEST_F(FolderSyncTaskTest, RenamingMovesTheTimerAndDeletingRemovesIt)
{
    ASSERT_TRUE(ScheduleSyncTask(u"Old", Place()));
    // Stands for a timer edited by the user. The rename has to carry its schedule over and change
    // just the name inside, which the comparison with the complete new text checks.
    std::ofstream(Unit("ZEL_Old.timer")) << "[Unit]\nDescription=\"ZEL_Old\"\n\n[Timer]\nOnCalendar=weekly\n";
    m_runner.calls.clear();
    ASSERT_TRUE(RenameSyncTask(u"Old", u"New", Place()));
    EXPECT_FALSE(fs::exists(Unit("ZEL_Old.timer")));
    EXPECT_FALSE(fs::exists(Unit("ZEL_Old.service")));
    EXPECT_EQ(Read(Unit("ZEL_New.timer")), "[Unit]\nDescription=\"ZEL_New\"\n\n[Timer]\nOnCalendar=weekly\n");
    EXPECT_NE(Read(Unit("ZEL_New.service")).find("\"jfmstp\" \"New.ini\""), std::string::npos);
    EXPECT_NE(std::find(m_runner.calls.begin(), m_runner.calls.end(), "systemctl --user disable --now ZEL_Old.timer"),
              m_runner.calls.end());

    EXPECT_FALSE(RenameSyncTask(u"Missing", u"Other", Place())) << "no task under the old name";
    EXPECT_FALSE(fs::exists(Unit("ZEL_Other.timer")));

    // Removing an existing task succeeds and takes its timer away. For a task that does not exist
    // the answer is also true, but without a single call to the service manager.
    ASSERT_TRUE(DeleteSyncTask(u"New", Place().unitFolder));
    EXPECT_FALSE(fs::exists(Unit("ZEL_New.timer")));
    m_runner.calls.clear();
    EXPECT_TRUE(DeleteSyncTask(u"Never", Place().unitFolder)) << "no task is nothing to do";
    EXPECT_TRUE(m_runner.calls.empty());
}

TEST_F(FolderSyncTaskTest, RenamingARunningTaskStopsTheOldRunAndStartsItUnderTheNewName)
{
    const auto called = [this](const std::string& line) {
        return std::find(m_runner.calls.begin(), m_runner.calls.end(), line) != m_runner.calls.end();
    };
    ASSERT_TRUE(ScheduleSyncTask(u"Old", Place()));
    m_runner.calls.clear();
    // From here on the runner answers "activating" for this service, which the rename has to
    // recognise as a run in progress.
    m_runner.running = {"ZEL_Old.service"};
    ASSERT_TRUE(RenameSyncTask(u"Old", u"New", Place()));
    const auto stop = std::find(m_runner.calls.begin(), m_runner.calls.end(), "systemctl --user stop ZEL_Old.service");
    const auto start =
        std::find(m_runner.calls.begin(), m_runner.calls.end(), "systemctl --user start --no-block ZEL_New.service");
    // Both finds have to succeed before the positions are compared. If the start were missing, its
    // end iterator would lie behind the stop and the order check would pass.
    ASSERT_NE(stop, m_runner.calls.end());
    ASSERT_NE(start, m_runner.calls.end());
    EXPECT_LT(stop, start) << "the old run ends before the new one starts";

    // Not running: nothing is stopped or started.
    m_runner.running.clear();
    // Clears the calls of the first rename, so the checks below see just those made for a task
    // that is idle.
    m_runner.calls.clear();
    ASSERT_TRUE(RenameSyncTask(u"New", u"Other", Place()));
    EXPECT_FALSE(called("systemctl --user stop ZEL_New.service"));
    EXPECT_FALSE(called("systemctl --user start --no-block ZEL_Other.service"));
    EXPECT_TRUE(fs::exists(Unit("ZEL_Other.timer")));
    EXPECT_FALSE(fs::exists(Unit("ZEL_New.timer")));
}

TEST(FolderSyncRunTest, ARunNowNamesTheBareSettingsFileAndNeedsAProgram)
{
    // The flag changes only the first argument; the file name stays bare in both. The form with
    // true is the one that the service unit of a scheduled task carries.
    EXPECT_EQ(SyncRunArguments(u"My Sync", false), (std::vector<std::u16string>{u"jfmstx", u"My Sync.ini"}));
    EXPECT_EQ(SyncRunArguments(u"My Sync", true), (std::vector<std::u16string>{u"jfmstp", u"My Sync.ini"}));
    orquil::test::ScopedTempDir folder;
    // Each of these returns false and does not throw: no program given, a path with no file behind
    // it, and a name that a settings file cannot have.
    EXPECT_FALSE(RunFolderSyncNow(u"Fine", folder.path().u16string(), std::nullopt)) << "no program installed";
    EXPECT_FALSE(RunFolderSyncNow(u"Fine", folder.path().u16string(), folder.path() / "missing-program"));
    EXPECT_FALSE(RunFolderSyncNow(u"a?b", folder.path().u16string(), folder.path() / "missing-program"));

    // A stand-in program that notes its folder and arguments, one a line.
    const fs::path program = folder.path() / "sync-probe";
    // The output goes to a temporary name and is then renamed, so "seen" appears in one step with
    // its full contents. The test waits for the file to exist and reads it at once, and could
    // otherwise catch it half written.
    std::ofstream(program) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > seen.tmp && mv seen.tmp seen\n";
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(RunFolderSyncNow(u"My Sync", folder.path().u16string(), program));
    const fs::path seen = folder.path() / "seen";
    // A successful return means that the program was started, not that it has finished, so its
    // result has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(seen); }, 60000));
    // The first line is the folder the program ran in, which must be the settings folder for the
    // bare file name to be found. The canonical form resolves links in the temporary path before
    // the comparison.
    EXPECT_EQ(Read(seen), fs::canonical(folder.path()).string() + "\njfmstx\nMy Sync.ini\n");
}

TEST_F(FolderSyncTaskTest, RefusedNamesAndAFailingServiceManagerScheduleNothing)
{
    // A name that cannot be used is turned down before the service manager is asked, as the empty
    // call list shows.
    EXPECT_FALSE(ScheduleSyncTask(u"   ", Place()));
    EXPECT_FALSE(ScheduleSyncTask(u"..", Place()));
    EXPECT_TRUE(m_runner.calls.empty());
    m_runner.failing = true;
    EXPECT_FALSE(ScheduleSyncTask(u"Fine", Place()));
    // A new task the service manager refused leaves nothing a later rename could switch on.
    EXPECT_FALSE(fs::exists(Unit("ZEL_Fine.timer")));
    EXPECT_FALSE(fs::exists(Unit("ZEL_Fine.service")));

    // An existing task that cannot be switched on again keeps its timer.
    m_runner.failing = false;
    ASSERT_TRUE(ScheduleSyncTask(u"Kept", Place()));
    m_runner.failing = true;
    // The task existed before this call, so the clean-up that follows a failed first attempt must
    // not apply here; it would delete a schedule the user already had.
    EXPECT_FALSE(ScheduleSyncTask(u"Kept", Place()));
    EXPECT_TRUE(fs::exists(Unit("ZEL_Kept.timer")));
}

TEST(FolderSyncScheduleTest, SchedulesBecomeCalendarLinesAndAreReadBack)
{
    using Repeat = SyncSchedule::Repeat;
    struct Case {
        const char* name;
        // The values are the repeat, hour, minute, weekday bits and day of the month. Bit 0 is
        // Monday, so 0x11 sets bits 0 and 4 for Mon,Fri, and 0x60 sets bits 5 and 6 for Sat,Sun.
        SyncSchedule schedule;
        std::string calendar; // empty: the schedule cannot run
    } cases[] = {
        {"midnight every day", {}, "*-*-* 00:00:00"},
        {"weekdays in the evening", {Repeat::Weekly, 18, 30, 0x11u, 1}, "Mon,Fri *-*-* 18:30:00"},
        {"the whole weekend", {Repeat::Weekly, 9, 0, 0x60u, 1}, "Sat,Sun *-*-* 09:00:00"},
        {"the fifteenth", {Repeat::Monthly, 7, 5, 1u, 15}, "*-*-15 07:05:00"},
        {"weekly without a day", {Repeat::Weekly, 9, 0, 0u, 1}, ""},
        {"a day past the month", {Repeat::Monthly, 9, 0, 1u, 32}, ""},
        {"an hour past the day", {Repeat::Daily, 24, 0, 1u, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncScheduleCalendar(c.schedule), c.calendar);
        if (c.calendar.empty())
            continue;
        const std::optional<SyncSchedule> read = ReadSyncSchedule("[Timer]\nOnCalendar=" + c.calendar + "\n");
        ASSERT_TRUE(read);
        // Compared as calendar text and not field by field. A weekly line does not tell the day of
        // the month, nor a daily one the weekdays, so those fields cannot be read back.
        EXPECT_EQ(SyncScheduleCalendar(*read), c.calendar);
    }
    // Timers of other forms are none of these schedules.
    for (const char* timer : {"[Timer]\nOnCalendar=weekly\n", "[Timer]\nOnBootSec=5min\n",
                              "[Timer]\nOnCalendar=*-*-* 00:00:00\nOnCalendar=*-*-* 12:00:00\n",
                              "[Timer]\nOnCalendar=Mon *-*-01 00:00:00\n", "[Timer]\nOnCalendar=*-*-* 00:00:30\n"})
        EXPECT_FALSE(ReadSyncSchedule(timer)) << timer;
}

TEST_F(FolderSyncTaskTest, TheSchedulePagesChooseWhenTheTaskRunsAndCancelMakesNoTask)
{
    using Repeat = SyncSchedule::Repeat;
    // Collects the schedule that the pages were opened with at each call; the order is checked
    // near the end of the test.
    std::vector<SyncSchedule> shown;
    std::optional<SyncSchedule> answer;
    // Captures answer by reference, so assigning to it between calls decides what the next call
    // returns. An empty answer means Cancel.
    const SyncScheduleEditor pages = [&](const std::u16string& name, const SyncSchedule& current) {
        EXPECT_EQ(name, u"My Sync");
        shown.push_back(current);
        return answer;
    };
    // Cancelled on a new task: nothing is made and the service manager is not asked.
    EXPECT_EQ(ScheduleSyncTask(u"My Sync", Place(), pages), SyncScheduleResult::Cancelled);
    EXPECT_FALSE(fs::exists(Unit("ZEL_My\\x20Sync.timer")));
    EXPECT_FALSE(fs::exists(Unit("ZEL_My\\x20Sync.service")));
    EXPECT_TRUE(m_runner.calls.empty());

    // A new task starts from midnight every day; the user picks Monday and Friday evenings.
    answer = SyncSchedule{Repeat::Weekly, 18, 30, 0x11u, 1};
    EXPECT_EQ(ScheduleSyncTask(u"My Sync", Place(), pages), SyncScheduleResult::Scheduled);
    const std::string timer = Read(Unit("ZEL_My\\x20Sync.timer"));
    EXPECT_NE(timer.find("OnCalendar=Mon,Fri *-*-* 18:30:00\n"), std::string::npos) << timer;
    // The chosen line must replace the default one. Were both in the timer, the task would run at
    // midnight as well.
    EXPECT_EQ(timer.find("OnCalendar=*-*-* 00:00:00"), std::string::npos) << timer;
    EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos);

    // Scheduling again shows the task's own schedule; cancelled, the timer stays as it was.
    answer.reset();
    EXPECT_EQ(ScheduleSyncTask(u"My Sync", Place(), pages), SyncScheduleResult::Cancelled);
    EXPECT_EQ(Read(Unit("ZEL_My\\x20Sync.timer")), timer);
    // Another choice replaces only the calendar line of the timer.
    answer = SyncSchedule{Repeat::Monthly, 7, 5, 1u, 15};
    EXPECT_EQ(ScheduleSyncTask(u"My Sync", Place(), pages), SyncScheduleResult::Scheduled);
    const std::string monthly = Read(Unit("ZEL_My\\x20Sync.timer"));
    EXPECT_NE(monthly.find("OnCalendar=*-*-15 07:05:00\n"), std::string::npos) << monthly;
    EXPECT_EQ(monthly.find("Mon,Fri"), std::string::npos) << monthly;

    // Four calls so far, two before the timer existed and two after. The fourth still starts from
    // Monday and Friday, because the third was cancelled and left the timer alone.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], SyncSchedule{});
    EXPECT_EQ(shown[1], SyncSchedule{});
    EXPECT_EQ(shown[2], (SyncSchedule{Repeat::Weekly, 18, 30, 0x11u, 1}));
    EXPECT_EQ(shown[3], (SyncSchedule{Repeat::Weekly, 18, 30, 0x11u, 1}));

    // A choice that cannot run schedules nothing.
    answer = SyncSchedule{Repeat::Weekly, 18, 30, 0u, 1};
    // With no weekday bit set there is no calendar line to write. The result is Failed, distinct
    // from Cancelled, and the monthly timer stays untouched.
    EXPECT_EQ(ScheduleSyncTask(u"My Sync", Place(), pages), SyncScheduleResult::Failed);
    EXPECT_EQ(Read(Unit("ZEL_My\\x20Sync.timer")), monthly);
}

// ---- Windows ----

class FolderSyncDialogTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, as the application and the language bundle are shared by its
    // tests and hold no state of a single one.
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }

    // Connects the dialogs to vectors in the fixture in place of a catalogue and a service
    // manager. The lambdas capture this, so a dialog built on them must not outlive the fixture.
    // The tests create their dialogs as locals, which end first.
    SyncDialogServices Services()
    {
        SyncDialogServices services;
        services.listRecords = [this](std::vector<CDBSyncDeviceRec>& records) {
            records = m_records;
            return true;
        };
        // Stores the record under its id and not its name, so syncs that share a name stay apart.
        // The id is noted even when no stored record matches.
        services.editRecord = [this](CDBSyncDeviceRec& record) {
            m_edited.push_back(record.SYNCDEV_ID);
            for (CDBSyncDeviceRec& stored : m_records) {
                if (stored.SYNCDEV_ID == record.SYNCDEV_ID)
                    stored = record;
            }
            return true;
        };
        services.deleteRecord = [this](std::int64_t id) {
            m_deleted.push_back(id);
            std::erase_if(m_records, [id](const CDBSyncDeviceRec& record) { return record.SYNCDEV_ID == id; });
            return true;
        };
        services.resetDevice = [this](std::int64_t id) {
            m_reset.push_back(id);
            return true;
        };
        services.settingsFolder = m_dir.path().u16string();
        services.schedule = [this](const std::u16string& name) {
            // The request is noted whatever the outcome; m_scheduling then decides whether it
            // counts as refused.
            m_tasks.push_back(u"schedule " + name);
            return m_scheduling;
        };
        services.deleteTask = [this](const std::u16string& name) {
            m_tasks.push_back(u"delete " + name);
            return true;
        };
        services.renameTask = [this](const std::u16string& from, const std::u16string& to) {
            m_tasks.push_back(u"rename " + from + u" " + to);
            return true;
        };
        // A fixed nonzero value for whatever path is asked about, so a stored signature shows that
        // the service was used, while 0 shows that it was not.
        services.signature = [](const std::u16string&) { return 0xC0FFEEu; };
        return services;
    }

    orquil::test::ScopedTempDir m_dir;
    std::vector<CDBSyncDeviceRec> m_records;
    std::vector<std::int64_t> m_edited;
    std::vector<std::int64_t> m_deleted;
    std::vector<std::int64_t> m_reset;
    std::vector<std::u16string> m_tasks;
    bool m_scheduling = true;
};

TEST_F(FolderSyncDialogTest, TheWizardNeedsBothFoldersAndAFreeName)
{
    // Numbers 1 and 2 are taken, so the wizard must offer 3. The lower-case "holiday" is there for
    // the clash with "Holiday" further down.
    m_records = {FolderRecord(1, u"Folder Sync 1"), FolderRecord(2, u"Folder Sync 2"), FolderRecord(3, u"holiday")};
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CSyncWizard wizard(nullptr, u"/home/me/Pictures", Services());
    wizard.show();
    EXPECT_EQ(wizard.NameEdit()->text(), QStringLiteral("Folder Sync 3"));
    wizard.next();
    EXPECT_EQ(wizard.SettingsPanel()->Source()->text(), QStringLiteral("/home/me/Pictures"));
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled()) << "no destination yet";
    wizard.SettingsPanel()->Destination()->setText(QStringLiteral("/media/backup"));
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(wizard.SettingsPanel()->LogButton()->isEnabled()) << "detailed log is on by default";
    wizard.SettingsPanel()->Details()->setChecked(false);
    EXPECT_FALSE(wizard.SettingsPanel()->LogButton()->isEnabled());
    wizard.next();

    // Typed characters a file name cannot hold go at once; blanks keep Finish off.
    wizard.NameEdit()->clear();
    // Sent key by key, as a user would type, so the filter has to act on the edit itself. The
    // question mark is gone while the letters after it still arrive in order.
    QTest::keyClicks(wizard.NameEdit(), QStringLiteral("Holi?day"));
    EXPECT_EQ(wizard.NameEdit()->text(), QStringLiteral("Holiday"));
    QAbstractButton* finish = wizard.button(QWizard::FinishButton);
    wizard.NameEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(finish->isEnabled());

    // A record of another letter case holds the name: Finish stays on the page with the message.
    wizard.NameEdit()->setText(QStringLiteral("Holiday"));
    ASSERT_TRUE(finish->isEnabled());
    // The answer is queued before the click, because Finish puts up its message and waits for the
    // reply within that call.
    prompts.QueueAnswer(IDOK);
    finish->click();
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(1521));

    wizard.NameEdit()->setText(QStringLiteral("Backup"));
    wizard.ScheduleBox()->setChecked(true);
    finish->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.Name(), u"Backup");
    // The test did not touch the option to run at once, so this is its default. The schedule flag,
    // in contrast, comes from the box ticked above.
    EXPECT_TRUE(wizard.RunNow());
    EXPECT_TRUE(wizard.Schedule());
    const SyncFolderSettings& rules = wizard.Rules();
    EXPECT_EQ(FieldPath(rules.srcpath), u"/home/me/Pictures");
    EXPECT_EQ(FieldPath(rules.dstpath), u"/media/backup");
    EXPECT_EQ(rules.StopOnErrors, 1);
    EXPECT_EQ(rules.AutoReplaceOldFiles, 1);
    // Off because the details box was cleared on the settings page; the values around it are the
    // wizard's defaults.
    EXPECT_EQ(rules.LogFileDetails, 0);
    EXPECT_EQ(rules.ShowCompletionDiag, 0);
    EXPECT_EQ(rules.ConflictResult, 0);
}

/// The list with its rename and edit dialogs scripted.
class ScriptedList : public CSyncMainSettings {
public:
    using CSyncMainSettings::CSyncMainSettings;
    // Answers for the rename dialog, taken from the front one at a time. An empty queue counts as
    // Cancel.
    std::deque<std::optional<std::u16string>> names;
    // The text each rename dialog was opened with, noted even when the answer is Cancel.
    std::vector<std::u16string> proposals;
    // What the edit dialog puts in as destination; while it is unset, the dialog counts as
    // cancelled and the rules stay as they were.
    std::optional<std::u16string> newDestination;

protected:
    std::optional<std::u16string> AskName(const std::u16string& current) override
    {
        proposals.push_back(current);
        if (names.empty())
            return std::nullopt;
        std::optional<std::u16string> name = names.front();
        names.pop_front();
        return name;
    }
    bool AskRules(SyncFolderSettings& rules) override
    {
        if (!newDestination)
            return false;
        SetFieldPath(rules.dstpath, *newDestination);
        return true;
    }
};

// Clears the old selection first so that exactly one row is left selected. The row is a position
// on screen, newest record first, and it must exist, as the item is used without a check.
void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

TEST_F(FolderSyncDialogTest, TheListActsOnTheSelectedRecordOnly)
{
    // Two folder syncs share a name; a device-import sync has the same name too.
    m_records = {FolderRecord(1, u"Twin"), FolderRecord(2, u"Twin"), DeviceRecord(3, u"Twin")};
    Touch(m_dir.path() / "Twin.ini");
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    ScriptedList list(nullptr, true, Services());
    ASSERT_EQ(list.List()->topLevelItemCount(), 2);
    // Newest at the top: the second record is row 0.
    EXPECT_EQ(list.List()->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(), 2);

    // Row 1 is the older record, id 1. The edit must reach that one alone, although its twin has
    // the same name.
    SelectRow(list.List(), 1);
    list.newDestination = u"\\\\server\\share";
    list.OnEdit();
    ASSERT_EQ(m_edited, std::vector<std::int64_t>{1});
    EXPECT_EQ(DecodeSettings(m_records[0].Rules.Get(), m_records[0].Rules.GetLength())->DestDriveSignature, 0u)
        << "a network path has no signature";
    // The twin still has the destination it was built with, which shows that the edit did not go
    // by name.
    EXPECT_EQ(FieldPath(DecodeSettings(m_records[1].Rules.Get(), m_records[1].Rules.GetLength())->dstpath), u"/b");
    EXPECT_NE(Read(m_dir.path() / "Twin.ini").find("dstpath=\\\\server\\share"), std::string::npos);

    list.newDestination = u"/media/disk";
    list.OnEdit();
    // The same record with a local destination gets the value from the signature service, so the
    // signature is worked out again at each edit.
    EXPECT_EQ(DecodeSettings(m_records[0].Rules.Get(), m_records[0].Rules.GetLength())->DestDriveSignature, 0xC0FFEEu);

    prompts.QueueAnswer(IDNO);
    list.OnDelete();
    EXPECT_TRUE(m_deleted.empty()) << "No keeps it";
    prompts.QueueAnswer(IDYES);
    list.OnDelete();
    // Just the selected id is deleted. The settings file and the daily task go along with the
    // record, as the next checks show.
    EXPECT_EQ(m_deleted, std::vector<std::int64_t>{1});
    EXPECT_EQ(m_records.size(), 2u) << "the other Twin and the device-import sync stay";
    EXPECT_FALSE(fs::exists(m_dir.path() / "Twin.ini"));
    EXPECT_EQ(m_tasks, std::vector<std::u16string>{u"delete Twin"});
    EXPECT_EQ(list.List()->topLevelItemCount(), 1);

    list.List()->clearSelection();
    for (QPushButton* button : {list.EditButton(), list.RenameButton(), list.DeleteButton(), list.ScheduleButton()})
        EXPECT_FALSE(button->isEnabled());
    SelectRow(list.List(), 0);
    // Remembers how many messages have come up so far, so the checks below count new ones only.
    const std::size_t asked = prompts.Questions().size();
    list.OnScheduleOrReset();
    EXPECT_EQ(m_tasks.back(), u"schedule Twin");
    EXPECT_EQ(prompts.Questions().size(), asked) << "a schedule that works says nothing";
    // The service manager refusing the task is said, not passed over.
    m_scheduling = false;
    prompts.QueueAnswer(IDOK);
    list.OnScheduleOrReset();
    ASSERT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(29986));
}

TEST_F(FolderSyncDialogTest, RenameAsksAgainUntilTheNameIsFree)
{
    m_records = {FolderRecord(1, u"Alpha"), FolderRecord(2, u"Beta")};
    Touch(m_dir.path() / "Alpha.ini");
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    ScriptedList list(nullptr, true, Services());
    SelectRow(list.List(), 1); // Alpha
    // Its own name, another record's name in other letters, then a free one.
    list.names = {u"Alpha", u"BETA", u"Gamma"};
    // Two answers for two refusals: the sync's own name and the one held by Beta. The third name
    // is free and brings up no message.
    for (int i = 0; i < 2; ++i)
        prompts.QueueAnswer(IDOK);
    list.OnRename();
    // After a refusal the dialog opens again with the name just typed and not with the original,
    // hence BETA as the third proposal.
    EXPECT_EQ(list.proposals, (std::vector<std::u16string>{u"Alpha", u"Alpha", u"BETA"}));
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(53));
    EXPECT_EQ(m_edited, std::vector<std::int64_t>{1});
    EXPECT_EQ(m_records[0].NAME, u"Gamma");
    EXPECT_EQ(m_records[1].NAME, u"Beta");
    EXPECT_FALSE(fs::exists(m_dir.path() / "Alpha.ini"));
    EXPECT_NE(Read(m_dir.path() / "Gamma.ini").find("syncname=Gamma"), std::string::npos);
    // The task is renamed once, from the stored name to the accepted one; the refused names in
    // between do not reach the service manager.
    EXPECT_EQ(m_tasks, std::vector<std::u16string>{u"rename Alpha Gamma"});

    // Cancelling changes nothing.
    m_edited.clear();
    SelectRow(list.List(), 0);
    // The scripted names are used up by now, so this call is answered with Cancel.
    list.OnRename();
    EXPECT_TRUE(m_edited.empty());
}

TEST_F(FolderSyncDialogTest, TheDeviceImportListShowsOnlyThoseAndResetsTheSelectedOne)
{
    m_records = {FolderRecord(1, u"Folder"), DeviceRecord(4, u"Card A"), DeviceRecord(5, u"Card B")};
    ScriptedList list(nullptr, false, Services());
    ASSERT_EQ(list.List()->topLevelItemCount(), 2);
    EXPECT_EQ(list.List()->topLevelItem(0)->text(0), QStringLiteral("Card B"));
    SelectRow(list.List(), 1);
    // The same command that schedules a folder sync resets the device in this list. Row 1 is Card
    // A with id 4, because Card B is newer and stands above it.
    list.OnScheduleOrReset();
    EXPECT_EQ(m_reset, std::vector<std::int64_t>{4});
    list.OnRename();
    EXPECT_TRUE(list.proposals.empty()) << "device-import syncs are not renamed here";
}

TEST_F(FolderSyncDialogTest, TheRenameDialogFiltersAndRefusesBlankNames)
{
    CSyncRename dialog(nullptr, u"Old");
    dialog.show();
    dialog.Edit()->clear();
    // The colon is dropped while typing, so Name returns "ab". Two blanks pass the filter, but
    // they make no usable name and switch OK off.
    QTest::keyClicks(dialog.Edit(), QStringLiteral("a:b"));
    EXPECT_EQ(dialog.Name(), u"ab");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.Edit()->setText(QStringLiteral("  "));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
}

// Enter saves what was typed (ending unsaved would drop the edit without a word); with a folder
// missing it does nothing, and it never opens a folder picker.
TEST_F(FolderSyncDialogTest, EnterInTheEditDialogSavesWhatWasTypedAndOnlyWhenSaveCan)
{
    SyncFolderSettings settings;
    SetFieldPath(settings.srcpath, u"/a");
    SetFieldPath(settings.dstpath, u"/b");
    struct Case {
        const char* typed;
        bool saves;
    };
    for (const Case& c : {Case{"/media/new", true}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        // No step is queued, so the script serves only to count dialogs; a folder picker opened by
        // Enter would show up in Shown.
        orquil::test::ModalScript script;
        CSyncSettingsDiag dialog(nullptr, settings, {});
        dialog.show();
        QLineEdit* destination = dialog.Panel()->Destination();
        destination->setFocus();
        destination->clear();
        QTest::keyClicks(destination, QString::fromLatin1(c.typed));
        // Sent to the edit field and not to a button, since Enter in a text field may trigger
        // whichever button the dialog treats as its default.
        QTest::keyClick(destination, Qt::Key_Return);
        EXPECT_EQ(script.Shown(), 0) << "no folder picker";
        if (c.saves) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), CSyncSettingsDiag::kSave);
            EXPECT_EQ(FieldPath(dialog.Rules().dstpath), u"/media/new");
        } else {
            EXPECT_TRUE(dialog.isVisible());
            // The field on screen is empty at this point, but Rules still gives the values from
            // before, as nothing was saved.
            EXPECT_EQ(FieldPath(dialog.Rules().dstpath), u"/b");
        }
    }
}

// The log file dialog adds ".log" to a name typed without an extension; Cancel keeps the
// default the empty log file became.
TEST_F(FolderSyncDialogTest, ALogFileNamedWithoutAnExtensionGetsLog)
{
    struct Case {
        const char* typed; // nullptr: Cancel
        const char* stored;
    };
    for (const Case& c : {Case{"mylog", "mylog.log"}, Case{"run.txt", "run.txt"}, Case{nullptr, "sync.log"}}) {
        SCOPED_TRACE(c.stored);
        CSyncSettingsPanel panel(nullptr);
        // Set before Load, which puts this path in place of the empty log file in the settings.
        // The Cancel case expects to read exactly this path back.
        panel.defaultLog = (m_dir.path() / "sync.log").u16string();
        SyncFolderSettings settings;
        settings.LogFileDetails = 1;
        panel.Load(settings);
        panel.show();
        orquil::test::ModalScript script;
        const char* typed = c.typed;
        // The step has to be queued before the click, because the button runs the file dialog
        // modally and returns only when it is closed.
        script.Then([typed](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            if (!typed) {
                files->reject();
                return;
            }
            files->selectFile(QString::fromLatin1(typed));
            // QFileDialog makes accept protected, while it is public in QDialog. The call through
            // the base still reaches the file dialog's own version, as accept is virtual.
            static_cast<QDialog*>(files)->accept();
        });
        panel.LogButton()->click();
        EXPECT_EQ(script.Shown(), 1);
        panel.Read(settings);
        // The typed names have no folder, so they must land beside the default log: "mylog"
        // becomes mylog.log there, and "run.txt" keeps its extension.
        EXPECT_EQ(fs::path(FieldPath(settings.LogFilePath)), m_dir.path() / c.stored);
    }
}

TEST_F(FolderSyncDialogTest, TheSchedulePagesShowTheScheduleAndNeedAWeekdayWhenWeekly)
{
    using Repeat = SyncSchedule::Repeat;
    // The bits 0x11 stand for Monday and Friday, which are boxes 0 and 4 on the page. Clearing one
    // leaves a valid weekly schedule; clearing both does not.
    CSyncScheduleDlg dialog(nullptr, u"My Sync", SyncSchedule{Repeat::Weekly, 18, 30, 0x11u, 1});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("My Sync"));
    // The positions in the box follow the order daily, weekly, monthly, so 1 is weekly here and
    // the 2 set further down is monthly.
    EXPECT_EQ(dialog.Repeat()->currentIndex(), 1);
    EXPECT_EQ(dialog.Time()->time(), QTime(18, 30));
    EXPECT_TRUE(dialog.Weekday(0)->isVisible());
    EXPECT_FALSE(dialog.DayOfMonth()->isVisible());
    EXPECT_EQ(dialog.Schedule(), (SyncSchedule{Repeat::Weekly, 18, 30, 0x11u, 1}));
    dialog.Weekday(0)->setChecked(false);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.Weekday(4)->setChecked(false);
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "weekly on no day never runs";
    // Monthly asks for the day instead; its weekdays no longer matter.
    dialog.Repeat()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.Weekday(0)->isVisible());
    EXPECT_TRUE(dialog.DayOfMonth()->isVisible());
    dialog.DayOfMonth()->setValue(15);
    dialog.Time()->setTime(QTime(7, 5));
    // Compared as calendar text, in which the weekday boxes cleared above play no part once the
    // repeat is monthly.
    EXPECT_EQ(SyncScheduleCalendar(dialog.Schedule()), "*-*-15 07:05:00");
}

} // namespace
} // namespace folder_sync_test
