// The Manage frame's deferred start-up: a first run takes over the settings of the newest older
// version present, later runs remind of backups, and a hosted view skips both; drive and media
// events are registered whatever the backup did.
#include "BrowserFrameTestSupport.h"
#include "FakeFolderServices.h"

#include "maintenance/CDBMaintenance.h"
#include "manage/IBrowserStartupHost.h"
#include "core/RegistrySettings.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "platform/network/NetworkInformation.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

// Ends in a backslash, so a version and a subkey are appended directly, while kProgram is used as
// a bare key and needs u"\\" before a subkey.
const std::u16string kVersions = u"Software\\ZEL Systems\\Orquil Vantor\\";
const std::u16string kProgram = kProgramRegistryKey;

/// The application's side, answering the first-run test as the application does.
class FakeStartupHost final : public IBrowserStartupHost {
public:
    // Holds a reference to the fixture's pointer, not to the application it points at, so after
    // Restart the same host answers for the new application. The pointer is still null when the
    // host is built and is read only inside the callbacks.
    explicit FakeStartupHost(COrquilAppFrames*& frames) : m_frames(frames) { Set(this); }
    ~FakeStartupHost() { Set(nullptr); }
    bool IsFirstRun() override { return m_frames->IsFirstRun(); }
    void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) override
    {
        // Appends, so pairs from several starts add up until a test clears the list.
        superseded.insert(superseded.end(), pairs.begin(), pairs.end());
    }
    int CountVisibleFrames() override { return visibleFrames; }
    void SetBackupRunning(bool running) override { backupFlags.push_back(running); }
    bool OpenStartupPanel(CBrowser*, bool olderCatalog) override
    {
        // Records the argument of the call; the scripted answer below is what the startup report
        // later gives as startupPanelOpened.
        panels.push_back(olderCatalog);
        return openPanel;
    }
    void ReapplyApplicationOptions() override
    {
        ++reapplied;
        m_frames->UpdateTrayIcon();
        m_frames->BroadcastSysColorChange();
    }
    void RefreshViewerOptions(CBrowser*) override { ++viewerRefreshes; }
    CBrowser* GetViewerBrowser(CBrowser*) override { return viewerBrowser; }

    std::vector<std::pair<std::u16string, std::u16string>> superseded;
    int visibleFrames = 1;
    std::vector<bool> backupFlags;
    std::vector<bool> panels;
    bool openPanel = false;
    int reapplied = 0;
    int viewerRefreshes = 0;
    CBrowser* viewerBrowser = nullptr;

private:
    COrquilAppFrames*& m_frames;
};

/// The catalogue maintenance with scripted answers.
struct MaintenanceScript {
    // What the next start will be told, followed by counters of what it did. The defaults describe
    // a start with no older catalogue and no backup due.
    bool olderCatalog = false;
    bool backupDue = false;
    bool userBacksUp = false;
    DWORD reminderAfter = 1;
    int reminders = 0;
    int backups = 0;
    int dueChecks = 0;
};

// The start-up code owns the object it gets from the maker, so answers and counters live in the
// fixture's script, where a test can read them after the object is gone.
class ScriptedMaintenance final : public CDBMaintenance {
public:
    ScriptedMaintenance(MaintenanceScript& script, const std::u16string& path, const std::u16string& key)
        : CDBMaintenance(path, key), m_script(script)
    {
    }
    bool FindOlderCatalog() override { return m_script.olderCatalog; }
    bool IsBackupDue() override
    {
        ++m_script.dueChecks;
        return m_script.backupDue;
    }
    bool ShowBackupReminder(HWND, DWORD& showReminder) override
    {
        ++m_script.reminders;
        // Stands for the choice made in the reminder. The frame stores it in its
        // ShowBackupReminder option, which the backup test reads back.
        showReminder = m_script.reminderAfter;
        return m_script.userBacksUp;
    }
    bool RunBackup(HWND, const std::u16string&, IShellDataManager*) override
    {
        ++m_script.backups;
        return true;
    }

private:
    MaintenanceScript& m_script;
};

// Creates the key if it is absent and writes a well-formed REG_SZ. A failed assertion leaves this
// helper but not the calling test.
void WriteString(const std::u16string& path, const char16_t* name, const std::u16string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the terminator: "red" is (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

// Stores the bytes exactly as given, with no terminator added and no check against the type, which
// lets a test plant values WriteString cannot produce.
void WriteRaw(const std::u16string& path, const char16_t* name, DWORD type, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

/// The text of a REG_SZ value; "<none>" when absent or of another type.
std::u16string ReadString(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return u"<none>";
    char16_t text[256] = {};
    DWORD size = sizeof text - 2;
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"<none>";
}

bool KeyExists(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Makes the next start a first run with nothing to take over. Other values under the program's key
// stay, and absent keys are no error because the results are not looked at.
void ClearSettings()
{
    for (const char16_t* version : {u"40", u"50", u"60"})
        RegDeleteKeyTree(HKEY_CURRENT_USER, (kVersions + version).c_str());
    for (const char16_t* name : {u"BatchSetMetadata", u"LabelPresets", u"CategorySets", u"KeywordSets"})
        RegDeleteKeyTree(HKEY_CURRENT_USER, (kProgram + u"\\" + name).c_str());
    // UserRun is the mark a first run leaves behind; with it gone, the next start counts as the
    // first again.
    DeleteUserValue(kProgram, u"UserRun");
}

/// A preset of labels 2 to 4 under a version's label presets.
void WritePreset(const char16_t* version, const char16_t* preset, const std::u16string& two,
                 const std::u16string& three, const std::u16string& four)
{
    // For version 60 and preset P this gives the key 60\LabelPresets\P below kVersions.
    const std::u16string path = kVersions + version + u"\\LabelPresets\\" + preset;
    WriteString(path, u"Label2", two);
    WriteString(path, u"Label3", three);
    WriteString(path, u"Label4", four);
}

// Runs the frame's start-up against a scripted host, scripted maintenance and a fixed set of
// volumes. A test sets the registry and the script, calls StartFrame, then reads the startup
// report and the counters.
class BrowserStartup : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        // The application comes from the base fixture's SetUp, so the pointer the host reads can
        // be set only after it.
        frames = app.get();
        // The maker captures the fixture, so TearDown takes it out again before the fixture is
        // destroyed.
        CDBMaintenance::SetMaker([this](const std::u16string& path, const std::u16string& key) {
            return std::make_unique<ScriptedMaintenance>(script, path, key);
        });
        ClearSettings();
    }
    void TearDown() override
    {
        CDBMaintenance::SetMaker({});
        BrowserFrameFixture::TearDown();
    }

    /// A new application, as a new start of the program is.
    void Restart()
    {
        // Only the base's TearDown runs, so the maker and the startup host stay in place. The
        // registry is untouched too, which is how a second start can see what the first one wrote.
        // The lists in startupHost are not reset; tests that count them clear them.
        BrowserFrameFixture::TearDown();
        app = std::make_unique<COrquilAppFrames>(host);
        frames = app.get();
        // Assigned in place, so references to the script stay valid. Answers set before a Restart
        // are lost and have to be set after it.
        script = {};
    }

    /// A new frame whose deferred start-up has run; prepare runs before it does.
    CBrowser* StartFrame(const std::function<void(CBrowser&)>& prepare = {})
    {
        // Creating the frame does not run its deferred start-up; that happens in ProcessEvents
        // below. The gap between the two is where prepare can still change options the start-up
        // will read.
        CBrowser* browser = app->NewBrowserFrame({}, false);
        if (browser && prepare)
            prepare(*browser);
        ProcessEvents();
        return browser;
    }

    // Declared before startupHost, which binds a reference to it. In the same way volumes comes
    // before volumeScope, which is initialised from it.
    COrquilAppFrames* frames = nullptr;
    FakeStartupHost startupHost{frames};
    MaintenanceScript script;
    std::shared_ptr<FixedVolumes> volumes = std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{});
    VolumeScope volumeScope{volumes};
};

} // namespace

// Each case starts the program twice over the same older settings: the first start has to copy
// them, the second must leave the program's key alone.
TEST_F(BrowserStartup, AFirstRunTakesTheNewestOlderSettingsAndASecondStartCopiesNothing)
{
    struct MigrationCase {
        const char* name;
        std::function<void()> seed;
        // The source keys in the order they are copied: metadata, label presets, category sets,
        // keyword sets.
        std::vector<std::u16string> copiedFrom;
        /// Labels 2, 3 and 4 of preset "P" after the start; empty for no presets.
        std::vector<std::u16string> labels;
        // One when label presets were copied, none otherwise.
        int reloads;
    };
    const std::u16string v60 = kVersions + u"60\\";
    const std::u16string v50 = kVersions + u"50\\";
    const std::u16string v40 = kVersions + u"40\\";
    const std::vector<MigrationCase> cases = {
        {"version 60 beside 50: 60 unchanged",
         [] {
             // Both versions hold a preset P with different texts, so the labels found afterwards
             // tell which version was taken.
             WritePreset(u"60", u"P", u"red", u"green", u"blue");
             WritePreset(u"50", u"P", u"old2", u"old3", u"old4");
             WriteString(kVersions + u"60\\BatchSetMetadata", u"Author", u"me");
             WriteString(kVersions + u"50\\BatchSetMetadata", u"Author", u"older me");
             // Category sets exist under 50 alone and are expected from there although 60 is
             // present: the newest version is chosen for each subkey by itself, not once for the
             // whole migration.
             WriteString(kVersions + u"50\\CategorySets\\Set1", u"Name", u"trips");
             WriteString(kVersions + u"60\\KeywordSets\\K", u"Name", u"words");
         },
         {v60 + u"BatchSetMetadata", v60 + u"LabelPresets", v50 + u"CategorySets", v60 + u"KeywordSets"},
         {u"red", u"green", u"blue"},
         1},
        {"only version 50: copied and rotated",
         [] {
             // Presets from 50 are rotated on the way: label 2 moves to 3, 3 to 4 and 4 to 2, so
             // two, three, four becomes four, two, three. Presets from 60, in the case above, keep
             // their places.
             WritePreset(u"50", u"P", u"two", u"three", u"four");
             WriteString(kVersions + u"40\\BatchSetMetadata", u"Author", u"oldest me");
         },
         {v40 + u"BatchSetMetadata", v50 + u"LabelPresets"},
         {u"four", u"two", u"three"},
         1},
        {"keyword sets only come from 60, label presets not from 40",
         [] {
             // Both seeds lie in versions that are not consulted for their kind, so nothing is
             // copied and no label reload is posted.
             WritePreset(u"40", u"P", u"a", u"b", u"c");
             WriteString(kVersions + u"50\\KeywordSets\\K", u"Name", u"words");
         },
         {},
         {},
         0},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ClearSettings();
        // Seeded after the clearing and before the frame starts, since the start-up reads these
        // keys while StartFrame processes events.
        c.seed();
        CBrowser* browser = StartFrame();
        ASSERT_NE(browser, nullptr);
        const CBrowser::StartupReport& report = browser->GetStartupReport();
        EXPECT_TRUE(report.firstRun);
        EXPECT_EQ(report.migration.copiedFrom, c.copiedFrom);
        EXPECT_EQ(report.labelReloadsPosted, c.reloads);
        // Written even when there was nothing to copy, as in the last case, so the next start is a
        // later run.
        EXPECT_EQ(ReadString(kProgram, u"UserRun"), u"1");
        // The plug-in pair is reported on every first run, whatever was migrated. The assertion
        // also guards the index below.
        ASSERT_EQ(startupHost.superseded.size(), 1u);
        EXPECT_EQ(startupHost.superseded[0],
                  std::make_pair(std::u16string(u"ID_CRW.qxm"), std::u16string(u"ID_DCRAW.qxm")));
        // Emptied so that the check at the end of the loop sees the second start alone.
        startupHost.superseded.clear();
        if (c.labels.empty()) {
            EXPECT_FALSE(KeyExists(kProgram + u"\\LabelPresets"));
        } else {
            const std::u16string preset = kProgram + u"\\LabelPresets\\P";
            EXPECT_EQ((std::vector<std::u16string>{ReadString(preset, u"Label2"), ReadString(preset, u"Label3"),
                                                   ReadString(preset, u"Label4")}),
                      c.labels);
        }
        // True for the first case only, where 60 holds "me" and 50 holds "older me"; reading "me"
        // proves that the newer value was copied.
        if (c.copiedFrom.size() > 0 && c.copiedFrom[0] == v60 + u"BatchSetMetadata") {
            EXPECT_EQ(ReadString(kProgram + u"\\BatchSetMetadata", u"Author"), u"me");
        }

        // The next start of the program is no first run: the old keys stay where they are.
        Restart();
        // Removes what the first start copied but leaves UserRun and the older versions' keys. The
        // sources are still there, so a second migration would bring these keys back and be
        // noticed.
        for (const char16_t* name : {u"BatchSetMetadata", u"LabelPresets", u"CategorySets", u"KeywordSets"})
            RegDeleteKeyTree(HKEY_CURRENT_USER, (kProgram + u"\\" + name).c_str());
        CBrowser* again = StartFrame();
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->GetStartupReport().firstRun);
        EXPECT_TRUE(again->GetStartupReport().migration.copiedFrom.empty());
        EXPECT_EQ(again->GetStartupReport().labelReloadsPosted, 0);
        // The failure message shows the first three characters of the key's name, such as "Bat" or
        // "Key", because the name is UTF-16 and the stream takes narrow text.
        for (const char16_t* name : {u"BatchSetMetadata", u"LabelPresets", u"CategorySets", u"KeywordSets"})
            EXPECT_FALSE(KeyExists(kProgram + u"\\" + name)) << std::string(name, name + 3);
        EXPECT_TRUE(startupHost.superseded.empty());
    }
}

// Plants one malformed Label3 between two good labels in a version 50 preset. The copy has to go
// through, and the neighbours have to arrive in their rotated places.
TEST_F(BrowserStartup, LabelsOfAnyTypeOrSizeFromAnOlderVersionReadAsMissing)
{
    struct LabelCase {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // Type and size vary independently: a wrong type, an odd byte count, no bytes, a missing
    // terminator, and 70 * 1024 = 71680 bytes of text.
    const std::vector<LabelCase> cases = {
        {"a number", REG_DWORD, {1, 0, 0, 0}},
        {"binary bytes", REG_BINARY, {0xFF, 0xFE, 0x00}},
        {"text of an odd size", REG_SZ, {'a', 0, 'b'}},
        {"empty text without terminator", REG_SZ, {}},
        {"text with no terminator", REG_SZ, {'x', 0, 'y', 0}},
        {"oversized text", REG_SZ, std::vector<BYTE>(70 * 1024, 'z')},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ClearSettings();
        const std::u16string preset = kVersions + u"50\\LabelPresets\\P";
        WriteString(preset, u"Label2", u"two");
        // Written raw because WriteString would add the type and terminator these cases are meant
        // to lack.
        WriteRaw(preset, u"Label3", c.type, c.bytes);
        WriteString(preset, u"Label4", u"four");
        CBrowser* browser = StartFrame();
        ASSERT_NE(browser, nullptr);
        const std::u16string copied = kProgram + u"\\LabelPresets\\P";
        // Label3 moves to Label4: only a whole, well-formed text survives the move.
        const std::u16string expectedFour = c.name == std::string("text with no terminator") ? u"xy" : u"";
        // The rotation of version 50 presets applies here too: "four" goes from label 4 to 2 and
        // "two" from label 2 to 3, whatever label 3 held.
        EXPECT_EQ(ReadString(copied, u"Label2"), u"four");
        EXPECT_EQ(ReadString(copied, u"Label3"), u"two");
        // The four bytes of "xy" without a terminator form two whole units and are kept. The three
        // bytes of the odd-sized text do not, so that label counts as missing.
        EXPECT_EQ(ReadString(copied, u"Label4"), expectedFour);
    }
}

// Follows the reminder option, the due check, the user's answer and the count of visible frames
// through to the backup, then checks that the rest of the start-up ran in each case.
TEST_F(BrowserStartup, ABackupReminderThatIsRefusedStillLetsTheFrameStartUp)
{
    struct BackupCase {
        const char* name;
        DWORD reminderOption;
        bool due;
        bool userBacksUp;
        int visibleFrames;
        // Both the scripted result of the reminder and the option's expected final value. Where no
        // reminder appears it must therefore equal reminderOption, as 1 and 1 do with no backup
        // due.
        DWORD reminderAfter;
        int reminders;
        int backups;
        // The calls to SetBackupRunning in order. A backup that runs is bracketed by true and
        // false; in the other cases the flag is never touched.
        std::vector<bool> backupFlags;
        /// The user is told to close the other windows first.
        std::size_t messages;
    };
    const std::vector<BackupCase> cases = {
        {"backup with one frame", 1, true, true, 1, 1, 1, 1, {true, false}, 0},
        {"backup refused beside another frame", 1, true, true, 2, 0, 1, 0, {}, 1},
        {"user declines and turns the reminder off", 1, true, false, 1, 0, 1, 0, {}, 0},
        {"no backup due", 1, false, true, 1, 1, 0, 0, {}, 0},
        {"reminder switched off", 0, true, true, 1, 0, 0, 0, {}, 0},
    };
    for (const BackupCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Makes this a later run, since the reminder belongs to those.
        WriteString(kProgram, u"UserRun", u"1");
        // The answers are set after Restart, which has just reset the script.
        script.backupDue = c.due;
        script.userBacksUp = c.userBacksUp;
        script.reminderAfter = c.reminderAfter;
        startupHost.visibleFrames = c.visibleFrames;
        startupHost.backupFlags.clear();
        // Declared before the scope that installs it, so the scope ends first and no prompt can
        // reach a destroyed service.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService promptScope(&prompts);
        // The option has to be in place before the deferred start-up reads it, so it is set in the
        // prepare step and not on the returned frame.
        CBrowser* browser = StartFrame([&](CBrowser& b) {
            auto group = b.GetFrameOptions()->GetDisplayOptions();
            auto guard = group.GetGuard();
            guard.Lock()->ShowBackupReminder = c.reminderOption;
        });
        ASSERT_NE(browser, nullptr);
        const HWND window = browser->GetSafeHwnd();
        EXPECT_EQ(script.reminders, c.reminders);
        EXPECT_EQ(script.backups, c.backups);
        EXPECT_EQ(startupHost.backupFlags, c.backupFlags);
        // A fatal check, because the question is indexed next. Only the case with two visible
        // frames produces a message.
        ASSERT_EQ(prompts.Questions().size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(prompts.Questions()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        }
        // Whether a backup is due is asked once when the option is on, even if the answer is no,
        // and not at all when it is off.
        EXPECT_EQ(script.dueChecks, c.reminderOption ? 1 : 0);
        {
            // The braces end the guard on the options before the frame is closed below.
            auto group = browser->GetFrameOptions()->GetDisplayOptions();
            auto guard = group.GetGuard();
            EXPECT_EQ(guard.Lock()->ShowBackupReminder, c.reminderAfter);
        }
        // Whatever the backup did, the frame hears of drives and media and runs its timers.
        EXPECT_TRUE(browser->IsDriveNotificationRegistered());
        // The volumes object is shared by all cases, so the count must be back at 0 after
        // PrepareClose for the next frame to be seen as 1.
        EXPECT_EQ(volumes->Subscribers(), 1u);
        EXPECT_EQ(clock.Period(window, kTaskPaneContextTimer), 200u);
        EXPECT_EQ(clock.Period(window, kViewerFrameTimer), 300u);
        // One call with false, not an empty list: the panel is asked for on a later run too,
        // without word of an older catalogue.
        EXPECT_EQ(startupHost.panels, std::vector<bool>{false});
        startupHost.panels.clear();
        browser->PrepareClose();
        EXPECT_FALSE(browser->IsDriveNotificationRegistered());
        EXPECT_EQ(volumes->Subscribers(), 0u);
    }
}

// The script offers a preset to migrate, a due backup and a panel that would open, so a step that
// was not skipped would leave a trace.
TEST_F(BrowserStartup, AHostedViewSkipsMigrationReminderPanelAndTimersButHearsOfDrives)
{
    WritePreset(u"60", u"P", u"red", u"green", u"blue");
    script.backupDue = true;
    script.userBacksUp = true;
    startupHost.openPanel = true;
    // Set before the deferred start-up runs, because that is when the frame decides what to skip.
    CBrowser* browser = StartFrame([](CBrowser& b) { b.SetOnlineBrowser(true); });
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    const CBrowser::StartupReport& report = browser->GetStartupReport();
    EXPECT_TRUE(report.ran);
    EXPECT_FALSE(report.firstRun);
    EXPECT_TRUE(report.migration.copiedFrom.empty());
    EXPECT_FALSE(KeyExists(kProgram + u"\\LabelPresets"));
    // The mark is not written, so a hosted view does not use up the first run of the program
    // itself.
    EXPECT_EQ(ReadString(kProgram, u"UserRun"), u"<none>");
    EXPECT_EQ(script.reminders, 0);
    EXPECT_TRUE(startupHost.panels.empty());
    EXPECT_EQ(clock.Period(window, kTaskPaneContextTimer), 0u);
    EXPECT_EQ(clock.Period(window, kViewerFrameTimer), 0u);
    EXPECT_TRUE(browser->IsDriveNotificationRegistered());
    browser->SetOnlineBrowser(false);
}

TEST_F(BrowserStartup, TheStartupPanelLearnsOfAnOlderCatalogueAndKeepsTheFocus)
{
    struct PanelCase {
        const char* name;
        bool firstRun;
        bool olderCatalog;
        bool opens;
        // The arguments OpenStartupPanel is expected to receive, one element for each call.
        std::vector<bool> asked;
    };
    const std::vector<PanelCase> cases = {
        {"first run with an older catalogue", true, true, true, {true}},
        {"first run without one", true, false, false, {false}},
        // The older-catalogue test runs on a first run only.
        {"later run", false, true, true, {false}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ClearSettings();
        // ClearSettings has removed the mark, so a case is a first run unless it is written again
        // here.
        if (!c.firstRun)
            WriteString(kProgram, u"UserRun", u"1");
        script.olderCatalog = c.olderCatalog;
        startupHost.openPanel = c.opens;
        startupHost.panels.clear();
        CBrowser* browser = StartFrame();
        ASSERT_NE(browser, nullptr);
        // In the later run the script does hold an older catalogue, yet false is passed on.
        EXPECT_EQ(startupHost.panels, c.asked);
        EXPECT_EQ(browser->GetStartupReport().startupPanelOpened, c.opens);
    }
}

TEST_F(BrowserStartup, TheMapShowsItsOwnPageOnlineAndTheLocalNoticeOffline)
{
    struct MapCase {
        const char* name;
        bool online;
        bool visibleAfter;
        std::u16string addressPart;
    };
    const std::vector<MapCase> cases = {
        {"offline", false, true, u"/GeoTag/connect-to-internet.html"},
        {"online", true, true, u"/GeoTag/map.html?tiles="},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe refers to the loop's current case and is called until the next one replaces
        // it; the reset after the loop keeps it from outliving the table.
        CBrowser::SetReachabilityProbe([&c] { return c.online; });
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        browser->GetMapBar()->show();
        browser->GetMapBar()->Navigate(u"");
        const HWND window = browser->GetSafeHwnd();
        // Sent instead of posted, so the start-up has finished when the call returns and the timer
        // can be checked at once.
        SendMessageW(window, WM_DEFERRED_STARTUP, 0, 0);
        // The question waits until the first screen is up; the pane shows nothing until then.
        EXPECT_EQ(clock.Period(window, kMapPageTimer), 300u);
        EXPECT_TRUE(browser->GetMapBar()->GetAddress().empty());
        // Fires the timer by hand through the test clock, so no real 300 milliseconds pass. Its
        // period is 0 afterwards: it runs once.
        ASSERT_TRUE(clock.Fire(window, kMapPageTimer));
        EXPECT_EQ(clock.Period(window, kMapPageTimer), 0u);
        const std::u16string& address = browser->GetMapBar()->GetAddress();
        EXPECT_EQ(browser->GetMapBar()->isVisible(), c.visibleAfter);
        EXPECT_NE(address.find(c.addressPart), std::u16string::npos);
        // Once the first page is open, the pane shown again asks at once.
        browser->GetMapBar()->Navigate(u"");
        // A second start-up message sets no timer and fills in the address before it returns.
        SendMessageW(window, WM_DEFERRED_STARTUP, 0, 0);
        EXPECT_EQ(clock.Period(window, kMapPageTimer), 0u);
        EXPECT_NE(browser->GetMapBar()->GetAddress().find(c.addressPart), std::u16string::npos);
        CloseFrame(browser);
    }
    CBrowser::SetReachabilityProbe({});
}

// A suite of its own, so its process has asked nothing of the network before it.
using BrowserStartupNetwork = BrowserStartup;

// The frame's start maps no Qt Network (nor the Kerberos libraries it brings) before the map's
// question; refused, the network module leaves the map on its local notice, as a desktop with no
// back end does; opened, it answers as the system's network information does.
TEST_F(BrowserStartupNetwork, TheMapAsksThroughTheNetworkModuleOnceTheFirstScreenIsUp)
{
    // True once the process has loaded any of these libraries. They stay loaded, so it can only be
    // expected false before the first successful question.
    const auto networkMapped = [] {
        return IsMapped("libQt6Network") || IsMapped("libkrb5") || IsMapped("libgssapi_krb5") ||
               IsMapped(network::kNetworkInformationModuleName);
    };
    CBrowser::SetReachabilityProbe({});
    // A frame's start with the map shown; what the map's page is once its timer fired.
    const auto startAndAsk = [&]() -> std::u16string {
        CBrowser* browser = OpenFrame();
        // A non-fatal check with its own return, because Google Test's fatal assertions cannot be
        // used in a function that returns a value.
        EXPECT_NE(browser, nullptr);
        if (!browser)
            return u"<no frame>";
        const HWND window = browser->GetSafeHwnd();
        CGeoTagMapBar* map = browser->GetMapBar();
        map->show();
        map->Navigate(u"");
        SendMessageW(window, WM_DEFERRED_STARTUP, 0, 0);
        EXPECT_TRUE(map->GetAddress().empty());
        // Checked after the start-up and before the timer fires, which pins down that the start
        // alone loads none of the libraries.
        EXPECT_FALSE(networkMapped());
        EXPECT_TRUE(clock.Fire(window, kMapPageTimer));
        // Copied, since closing the frame takes the map bar and its address with it.
        const std::u16string address = map->GetAddress();
        CloseFrame(browser);
        return address;
    };

    // The refused modules come before the one that opens: startAndAsk itself expects the network
    // libraries to be absent, which no longer holds after a success.
    for (const RefusedModule& refused : RefusedModules(std::filesystem::temp_directory_path(),
                                                       network::kNetworkInformationEntryName)) {
        SCOPED_TRACE(refused.what);
        network::SetNetworkInformationModule(text::Utf8ToUtf16(refused.module));
        EXPECT_NE(startAndAsk().find(u"/GeoTag/connect-to-internet.html"), std::u16string::npos);
        // The recorded error has to name what was refused, so the reason for falling back to the
        // local notice can be found.
        EXPECT_NE(text::Utf16ToUtf8(network::NetworkInformationError()).find(refused.named), std::string::npos);
        EXPECT_FALSE(networkMapped());
    }

    // An empty name returns to the default module.
    network::SetNetworkInformationModule({});
    const std::u16string address = startAndAsk();
    EXPECT_TRUE(network::NetworkInformationError().empty());
    EXPECT_TRUE(IsMapped("libQt6Network"));
    // The machine running the test may or may not be online, so the expected page is chosen by
    // asking the same source.
    const bool online = network::SystemReachability() == network::Reachability::Online;
    EXPECT_NE(address.find(online ? u"/GeoTag/map.html?tiles=" : u"/GeoTag/connect-to-internet.html"),
              std::u16string::npos);
}

// Needs no frame: the comparison is a static function of two volume lists.
TEST(BrowserDriveEvents, VolumesThatComeAndGoBecomeDriveAndMediaEvents)
{
    const auto volume = [](const char16_t* root, bool removable) {
        VolumeInfo info;
        info.root = root;
        info.removable = removable;
        return info;
    };
    struct DiffCase {
        const char* name;
        std::vector<VolumeInfo> before;
        std::vector<VolumeInfo> after;
        std::vector<CBrowser::ShellChangeRecord> events;
    };
    // Volumes are matched by root. One that is missing afterwards gives a removal, a new one an
    // addition, and the removable flag chooses between media and drive events. In the case of the
    // stick and the card, the removal comes before the insertion.
    const std::vector<DiffCase> cases = {
        {"nothing changed", {volume(u"/", false)}, {volume(u"/", false)}, {}},
        {"a disk mounted",
         {volume(u"/", false)},
         {volume(u"/", false), volume(u"/mnt/data", false)},
         {{u"/mnt/data", CBrowser::kDriveAdded}}},
        {"a stick pulled and a card put in",
         {volume(u"/", false), volume(u"/media/stick", true)},
         {volume(u"/", false), volume(u"/media/card", true)},
         {{u"/media/stick", CBrowser::kMediaRemoved}, {u"/media/card", CBrowser::kMediaInserted}}},
        {"a disk unmounted", {volume(u"/mnt/data", false)}, {}, {{u"/mnt/data", CBrowser::kDriveRemoved}}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CBrowser::DiffVolumes(c.before, c.after), c.events);
    }
}

} // namespace orquil::test
