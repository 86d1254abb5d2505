// Folder synchronisations: the stored settings record, the settings file, the names that are
// refused, the program's arguments, scheduling through the command runner, and the frame's
// numbered run commands over a fake catalogue.
#include "BrowserFrameTestSupport.h"

#include "manage/SyncSettings.h"
#include "core/IniFile.h"
#include "core/Volumes.h"
#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include "platform/widgets/CActionCmdUI.h"
#include "ui/bars/COrquilMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace orquil::browser::sync;
using orquil::test::ProcessEvents;

namespace {

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SyncFolderSettings SampleSettings()
{
    SyncFolderSettings settings;
    settings.ConflictResult = 2;
    EXPECT_TRUE(SetFieldPath(settings.srcpath, u"/home/me/Pictures/Ferien 2024"));
    EXPECT_TRUE(SetFieldPath(settings.dstpath, u"/media/card/DCIM/Größe"));
    EXPECT_TRUE(SetFieldPath(settings.LogFilePath, u"/home/me/sync.log"));
    settings.StopOnErrors = 1;
    settings.AutoReplaceOldFiles = 0;
    settings.LogFileDetails = 1;
    settings.ShowCompletionDiag = 0;
    settings.DestDriveSignature = 0xA1B2C3D4;
    return settings;
}

TEST(SyncSettingsTest, TheRecordIsStoredByteForByte)
{
    const SyncFolderSettings settings = SampleSettings();
    const std::vector<std::uint8_t> bytes = EncodeSettings(settings);
    ASSERT_EQ(bytes.size(), 1584u);
    // Little-endian integers and UTF-16 paths at their offsets.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8)),
              (std::vector<std::uint8_t>{'/', 0, 'h', 0}));
    EXPECT_EQ(bytes[526], 'm');
    EXPECT_EQ(bytes[1046], 'h');
    EXPECT_EQ(bytes[1564], 1);
    EXPECT_EQ(bytes[1572], 1);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 1580, bytes.end())),
              (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));

    const std::optional<SyncFolderSettings> back = DecodeSettings(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(EncodeSettings(*back), bytes);
    EXPECT_EQ(FieldPath(back->dstpath), u"/media/card/DCIM/Größe");

    // A buffer of another length is no folder synchronisation's record.
    for (std::size_t length : {std::size_t{0}, std::size_t{1583}, std::size_t{1585}, std::size_t{1676}}) {
        std::vector<std::uint8_t> other(length, 0);
        EXPECT_FALSE(DecodeSettings(other.data(), other.size())) << length;
    }
    EXPECT_FALSE(DecodeSettings(nullptr, 1584));
}

TEST(SyncSettingsTest, APathThatDoesNotFitLeavesTheFieldAsItWas)
{
    SyncFolderSettings settings = SampleSettings();
    EXPECT_FALSE(SetFieldPath(settings.srcpath, std::u16string(260, u'a')));
    EXPECT_FALSE(SetFieldPath(settings.srcpath, std::u16string(u"/a\0b", 4)));
    EXPECT_EQ(FieldPath(settings.srcpath), u"/home/me/Pictures/Ferien 2024");
    EXPECT_TRUE(SetFieldPath(settings.srcpath, std::u16string(259, u'a')));
    EXPECT_EQ(FieldPath(settings.srcpath).size(), 259u);
}

TEST(SyncSettingsTest, NamesThatWouldLeaveTheFolderOrSplitTheArgumentAreRefused)
{
    struct Case {
        std::u16string name;
        NameProblem problem;
    };
    const Case cases[] = {
        {u"Holidays", NameProblem::None},
        {u"Card to NAS (weekly)", NameProblem::None},
        {u"a.b", NameProblem::None},
        {u"-x", NameProblem::None},
        {u"", NameProblem::Empty},
        {u"../etc/passwd", NameProblem::Separator},
        {u"sub/name", NameProblem::Separator},
        {u"C:\\sync", NameProblem::Separator},
        {u"..", NameProblem::ParentFolder},
        {u"a..b", NameProblem::ParentFolder},
        {u"two\nlines", NameProblem::Control},
        {std::u16string(u"nul\0in", 6), NameProblem::Control},
        {std::u16string(251, u'n'), NameProblem::None},
        {std::u16string(252, u'n'), NameProblem::TooLong},
        // The limit is in bytes: 83 three-byte characters and ".ini" make 253.
        {std::u16string(83, u'\u20AC'), NameProblem::None},
        {std::u16string(84, u'\u20AC'), NameProblem::TooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSyncName(c.name), c.problem) << orquil::text::Utf16ToUtf8(c.name);
}

TEST(SyncSettingsTest, TheSettingsFileHoldsEveryKeyAndARefusedNameWritesNothing)
{
    orquil::test::ScopedTempDir folder;
    const std::u16string dir = folder.path().u16string();
    const SyncFolderSettings settings = SampleSettings();
    ASSERT_TRUE(WriteSyncSettingsFile(settings, u"Card to NAS", dir));
    const std::u16string file = (folder.path() / "Card to NAS.ini").u16string();
    const std::pair<const char16_t*, std::u16string> expected[] = {
        {u"ConflictResult", u"2"},
        {u"srcpath", u"/home/me/Pictures/Ferien 2024"},
        {u"dstpath", u"/media/card/DCIM/Größe"},
        {u"LogFilePath", u"/home/me/sync.log"},
        {u"StopOnErrors", u"1"},
        {u"AutoReplaceOldFiles", u"0"},
        {u"LogFileDetails", u"1"},
        {u"ShowCompletionDiag", u"0"},
        {u"DestDriveSignature", u"-1582119980"},
        {u"syncname", u"Card to NAS"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(orquil::ini::ReadString(u"Settings", key, file), value) << orquil::text::Utf16ToUtf8(key);

    for (const char16_t* name : {u"../outside", u"a/b", u""})
        EXPECT_FALSE(WriteSyncSettingsFile(settings, name, dir));
    // A path with a line break would add keys of its own; the file written before stays.
    SyncFolderSettings broken = settings;
    ASSERT_TRUE(SetFieldPath(broken.dstpath, u"/media/x\nsyncname=other"));
    EXPECT_FALSE(WriteSyncSettingsFile(broken, u"Card to NAS", dir));
    EXPECT_EQ(orquil::ini::ReadString(u"Settings", u"dstpath", file), u"/media/card/DCIM/Größe");
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "outside.ini"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(SyncSettingsTest, TheProgramGetsTheSettingsFileAsOneArgument)
{
    EXPECT_EQ(SyncProgramArguments(u"Card; rm -rf ~ \"x\""),
              (std::vector<std::u16string>{u"hchtde", u"Card; rm -rf ~ \"x\".ini"}));
    // A name the program would read as an option is still its settings file, in the folder it starts in.
    EXPECT_EQ(SyncProgramArguments(u"-style=x"), (std::vector<std::u16string>{u"hchtde", u"./-style=x.ini"}));
    // A refused name starts nothing.
    EXPECT_FALSE(StartSyncProgram(u"../x", "/bin/true", u"/"));
}

/// A runner that records the argv of each call and answers success.
class RecordingRunner final : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view) override
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        calls.push_back(std::move(argv));
        orquil::CommandResult result;
        result.started = true;
        result.exitStatus = failAt == static_cast<int>(calls.size()) ? 1 : 0;
        return result;
    }
    std::vector<std::vector<std::string>> calls;
    int failAt = 0;
};

TEST(SyncSettingsTest, AScheduledSyncWritesAUserTimerAndEnablesItThroughTheRunner)
{
    RecordingRunner runner;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    orquil::test::ScopedTempDir units;
    const std::u16string name = u"Weekly \"backup\" 100% $HOME";
    ASSERT_TRUE(ScheduleSync(name, SyncSchedule::Weekly, "/opt/orquil/OrquilSync", u"/var/lib/sync", units.path()));
    const std::string unit = SyncUnitName(name);
    EXPECT_EQ(runner.calls, (std::vector<std::vector<std::string>>{
                                {"systemctl", "--user", "daemon-reload"},
                                {"systemctl", "--user", "enable", "--now", unit + ".timer"},
                            }));
    const std::string service = ReadText(units.path() / (unit + ".service"));
    EXPECT_NE(service.find("ExecStart=\"/opt/orquil/OrquilSync\" \"hchtde\" \"Weekly \\\"backup\\\" 100%% $$HOME.ini\"\n"),
              std::string::npos)
        << service;
    EXPECT_NE(service.find("WorkingDirectory=/var/lib/sync\n"), std::string::npos) << service;
    const std::string timer = ReadText(units.path() / (unit + ".timer"));
    EXPECT_NE(timer.find("OnCalendar=weekly\n"), std::string::npos) << timer;
    // The unit's name is made of the name's hash only.
    EXPECT_EQ(unit.find_first_not_of("orquilsyncabcdef0123456789-"), std::string::npos);
    EXPECT_NE(SyncUnitName(u"other"), unit);

    // A failing systemctl is a failure; a refused name runs nothing.
    runner.calls.clear();
    runner.failAt = 2;
    EXPECT_FALSE(ScheduleSync(u"Daily", SyncSchedule::Daily, "/p", u"/s", units.path()));
    runner.calls.clear();
    EXPECT_FALSE(ScheduleSync(u"../../bin/x", SyncSchedule::Daily, "/p", u"/s", units.path()));
    EXPECT_TRUE(runner.calls.empty());
    orquil::SetCommandRunner(previous);
}

CDBSyncDeviceRec Record(std::uint8_t push, std::uint8_t pull, const char16_t* name, std::size_t rules,
                        const char16_t* serial = u"0")
{
    CDBSyncDeviceRec record;
    record.IS_PUSH = push;
    record.IS_PULL = pull;
    record.NAME = name;
    record.DEV_IDENT = serial;
    std::vector<std::uint8_t> bytes(rules, 0);
    if (rules == sizeof(SyncFolderSettings))
        bytes = EncodeSettings(SampleSettings());
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

TEST(SyncSettingsTest, ARecordWithoutSettingsTakesNoNumber)
{
    const std::vector<CDBSyncDeviceRec> records{
        Record(1, 0xFF, u"empty", 0),      Record(0xFF, 0xFF, u"card", 1676), Record(1, 0xFF, u"second", 1584),
        Record(0xFF, 0xFF, u"short card", 100), Record(1, 0xFF, u"third", 1584), Record(0xFF, 0xFF, u"card 2", 1676),
    };
    ASSERT_NE(FolderSyncAt(records, 0), nullptr);
    EXPECT_EQ(FolderSyncAt(records, 0)->NAME, u"second");
    EXPECT_EQ(FolderSyncAt(records, 1)->NAME, u"third");
    EXPECT_EQ(FolderSyncAt(records, 2), nullptr);
    EXPECT_EQ(MemoryCardAt(records, 0)->NAME, u"card");
    EXPECT_EQ(MemoryCardAt(records, 1)->NAME, u"card 2");
    EXPECT_EQ(MemoryCardAt(records, 2), nullptr);

    SyncFolderSettings settings = SampleSettings();
    const CDBSyncDeviceRec made = MakeFolderSyncRecord(settings, u"new", 1234);
    EXPECT_TRUE(IsFolderSyncRecord(made));
    EXPECT_EQ(made.DEV_IDENT, u"1234");
    EXPECT_EQ(settings.DestDriveSignature, 1234u);
    ASSERT_EQ(made.Rules.GetLength(), 1584u);
    EXPECT_EQ(DecodeSettings(made.Rules.Get(), made.Rules.GetLength())->DestDriveSignature, 1234u);
}

/// Volumes of a fixed table.
class FixedVolumes final : public VolumeProvider {
public:
    explicit FixedVolumes(std::vector<VolumeInfo> volumes) : m_volumes(std::move(volumes)) {}
    std::vector<VolumeInfo> GetVolumes() override { return m_volumes; }

private:
    std::vector<VolumeInfo> m_volumes;
};

VolumeInfo Volume(const char16_t* root, DWORD serial, bool removable, bool network)
{
    VolumeInfo volume;
    volume.root = root;
    volume.serial = serial;
    volume.hasSerial = true;
    volume.removable = removable;
    volume.network = network;
    return volume;
}

TEST(SyncSettingsTest, DestinationSignaturesAndMemoryCards)
{
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{
        Volume(u"/", 11, false, false), Volume(u"/media/card", 0xCAFE, true, false),
        Volume(u"/mnt/nas", 77, false, true), Volume(u"/media/disk", 0xBEEF, false, false)}));
    EXPECT_EQ(DestinationSignature(u"/media/card/DCIM"), 0xCAFEu);
    EXPECT_EQ(DestinationSignature(u"/home/me"), 11u);
    // A network destination and an empty one have none.
    EXPECT_EQ(DestinationSignature(u"/mnt/nas/photos"), 0u);
    EXPECT_EQ(DestinationSignature(u""), 0u);

    EXPECT_EQ(FindMemoryCard(u"51966"), std::optional<std::u16string>(u"/media/card"));
    // A fixed disk is no memory card; a reformatted card has another number.
    EXPECT_EQ(FindMemoryCard(u"48879"), std::nullopt);
    EXPECT_EQ(FindMemoryCard(u"51967"), std::nullopt);
    for (const char16_t* bad : {u"", u"x51966", u"51966 ", u"-1", u"99999999999"})
        EXPECT_EQ(FindMemoryCard(bad), std::nullopt) << orquil::text::Utf16ToUtf8(bad);
    SetVolumeProvider(previous);
}

class BrowserSyncCommandsTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CBrowser::SyncServices services;
        services.listRecords = [this](std::vector<CDBSyncDeviceRec>& list) {
            list = records;
            return true;
        };
        services.addRecord = [this](CDBSyncDeviceRec& record) {
            records.push_back(record);
            return true;
        };
        services.settingsFolder = [this] { return m_settings.path().u16string(); };
        services.startProgram = [this](const std::u16string& name) {
            started.push_back(name);
            return true;
        };
        services.schedule = [this](const std::u16string& name, int kind) {
            scheduled.emplace_back(name, kind);
            return true;
        };
        CBrowser::SetSyncServices(std::move(services));
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
    }
    void TearDown() override
    {
        CBrowser::SetSyncServices({});
        BrowserFrameFixture::TearDown();
        orquil::lang::UnloadBundle();
    }
    fs::path SettingsFile(const std::string& name) const { return m_settings.path() / (name + ".ini"); }

    std::vector<CDBSyncDeviceRec> records;
    std::vector<std::u16string> started;
    std::vector<std::pair<std::u16string, int>> scheduled;
    orquil::test::ScopedTempDir m_settings;
    CBrowser* m_browser = nullptr;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

TEST_F(BrowserSyncCommandsTest, ANumberedItemRewritesItsSettingsFileAndStartsTheProgram)
{
    records = {Record(1, 0xFF, u"empty", 0), Record(1, 0xFF, u"Holidays", 1584)};
    orquil::test::WriteFile(SettingsFile("Holidays"), "[Settings]\r\nsrcpath=stale\r\n");
    ASSERT_TRUE(m_browser->ExecuteCommand(CBrowser::SYNC_RECORD_FIRST));
    EXPECT_EQ(started, std::vector<std::u16string>{u"Holidays"});
    EXPECT_EQ(orquil::ini::ReadString(u"Settings", u"srcpath", SettingsFile("Holidays").u16string()),
              u"/home/me/Pictures/Ferien 2024");
    // Past the counted records nothing runs.
    m_browser->ExecuteCommand(CBrowser::SYNC_RECORD_FIRST + 1);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(BrowserSyncCommandsTest, ARecordWhoseNameIsRefusedStartsNothing)
{
    records = {Record(1, 0xFF, u"../../escape", 1584)};
    m_browser->ExecuteCommand(CBrowser::SYNC_RECORD_FIRST);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_FALSE(fs::exists(m_settings.path().parent_path().parent_path() / "escape.ini"));
}

TEST_F(BrowserSyncCommandsTest, CreatingASyncRecordsItWritesItsFileSchedulesAndRunsIt)
{
    CBrowser::SyncServices services;
    std::vector<CDBSyncDeviceRec>* list = &records;
    services.listRecords = [list](std::vector<CDBSyncDeviceRec>& out) {
        out = *list;
        return true;
    };
    services.addRecord = [list](CDBSyncDeviceRec& record) {
        list->push_back(record);
        return true;
    };
    services.settingsFolder = [this] { return m_settings.path().u16string(); };
    services.startProgram = [this](const std::u16string& name) {
        started.push_back(name);
        return true;
    };
    services.schedule = [this](const std::u16string& name, int kind) {
        scheduled.emplace_back(name, kind);
        return true;
    };
    services.wizard = [](CBrowser&, const std::u16string&) {
        CBrowser::SyncWizardResult result;
        result.name = u"Card";
        SyncFolderSettings settings = SampleSettings();
        SetFieldPath(settings.dstpath, u"");
        result.settings = EncodeSettings(settings);
        result.runNow = true;
        result.schedule = true;
        result.scheduleKind = 2;
        return std::optional<CBrowser::SyncWizardResult>(result);
    };
    CBrowser::SetSyncServices(services);
    ASSERT_TRUE(m_browser->ExecuteCommand(CBrowser::SYNC_CREATESYNC));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(IsFolderSyncRecord(records[0]));
    EXPECT_EQ(records[0].NAME, u"Card");
    // An empty destination has signature 0.
    EXPECT_EQ(records[0].DEV_IDENT, u"0");
    EXPECT_TRUE(fs::exists(SettingsFile("Card")));
    EXPECT_EQ(scheduled, (std::vector<std::pair<std::u16string, int>>{{u"Card", 2}}));
    EXPECT_EQ(started, std::vector<std::u16string>{u"Card"});
    // The edit command needs a recorded synchronisation.
    bool enabled = false;
    ASSERT_TRUE(m_browser->UpdateCommandState(CBrowser::SYNC_EDITSYNC, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(m_browser->UpdateCommandState(CBrowser::ACQUIRE_EDITMEMCARDSYNC, enabled));
    EXPECT_FALSE(enabled);
}

QMenu* SyncPopupHolding(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = SyncPopupHolding(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return qobject_cast<QMenu*>(menu);
        }
    }
    return nullptr;
}

TEST_F(BrowserSyncCommandsTest, TheSyncMenuListsTheRecordsUnderTheNumbersTheyRunBy)
{
    records = {Record(1, 0xFF, u"empty", 0), Record(1, 0xFF, u"Holidays", 1584), Record(0xFF, 0xFF, u"Card", 1676),
               Record(1, 0xFF, u"Work && Play", 1584)};
    QMenu* sync = SyncPopupHolding(m_browser->GetMenuAndModeBar(), CBrowser::SYNC_CREATESYNC);
    ASSERT_NE(sync, nullptr);
    for (int showing = 0; showing < 2; ++showing)
        EXPECT_TRUE(m_browser->OnShowPopupMenu(sync));
    std::map<UINT, QString> items;
    for (QAction* action : sync->actions()) {
        const UINT id = orquil::widgets::GetActionCommandId(action);
        if (action->isVisible() && id >= CBrowser::SYNC_RECORD_FIRST && id <= CBrowser::MEMCARDSYNC_RUN_LAST) {
            EXPECT_EQ(items.count(id), 0u) << id;
            items[id] = action->text();
        }
    }
    EXPECT_EQ(items, (std::map<UINT, QString>{{CBrowser::SYNC_RECORD_FIRST, QStringLiteral("Holidays")},
                                              {CBrowser::SYNC_RECORD_FIRST + 1, QStringLiteral("Work &&&& Play")},
                                              {CBrowser::MEMCARDSYNC_RUN_FIRST, QStringLiteral("Card")}}));
    // Each number runs the record it shows.
    m_browser->ExecuteCommand(CBrowser::SYNC_RECORD_FIRST + 1);
    EXPECT_EQ(started, std::vector<std::u16string>{u"Work && Play"});
}

TEST_F(BrowserSyncCommandsTest, AMissingMemoryCardIsReported)
{
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{Volume(u"/media/card", 5, true, false)}));
    records = {Record(0xFF, 0xFF, u"card", 1676, u"6")};
    m_browser->ExecuteCommand(CBrowser::MEMCARDSYNC_RUN_FIRST);
    ProcessEvents();
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(15));
    EXPECT_FALSE(questions[0].text.empty());
    SetVolumeProvider(previous);
}

TEST_F(BrowserSyncCommandsTest, APresentMemoryCardIsImportedFromItsRoot)
{
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{Volume(u"/media/card", 6, true, false)}));
    records = {Record(0xFF, 0xFF, u"card", 1676, u"6")};
    std::vector<std::u16string> imported;
    int acquires = 0;
    CBrowser::DeviceServices devices;
    devices.import = [&](CBrowser&, const CBrowser::DeviceRecord& device) {
        EXPECT_EQ(device.kind, 0);
        EXPECT_FALSE(device.memoryCardSync);
        imported.push_back(device.root);
        return 0;
    };
    devices.acquire = [&](CBrowser&, WPARAM, const CBrowser::DeviceRecord*, std::vector<std::u16string>&,
                          std::u16string&) {
        ++acquires;
        return 2;
    };
    CBrowser::SetDeviceServices(devices);
    m_browser->ExecuteCommand(CBrowser::MEMCARDSYNC_RUN_FIRST);
    ProcessEvents();
    EXPECT_EQ(imported, std::vector<std::u16string>{u"/media/card"});
    EXPECT_EQ(acquires, 0);
    CBrowser::SetDeviceServices({});
    SetVolumeProvider(previous);
}

TEST_F(BrowserSyncCommandsTest, TheMemoryCardListEditsACardsRulesThroughTheAcquireDialog)
{
    records = {Record(1, 0, u"Folder", 8, u"a"), Record(0xFF, 0xFF, u"Travel card", 1676, u"6")};
    CBrowser::SyncServices services;
    services.listRecords = [this](std::vector<CDBSyncDeviceRec>& list) {
        list = records;
        return true;
    };
    std::vector<std::u16string> edited;
    services.editCard = [&](CBrowser&, CDBSyncDeviceRec& record) {
        edited.push_back(record.NAME);
        return false; // nothing changed: the catalogue is not written
    };
    CBrowser::SetSyncServices(services);
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("EditCard"));
        if (list && edit) {
            EXPECT_EQ(list->count(), 1) << "only the memory cards are listed";
            list->setCurrentRow(0);
            edit->click();
            clicked = true;
        }
        dialog->accept();
    });
    m_browser->ExecuteCommand(CBrowser::ACQUIRE_EDITMEMCARDSYNC);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(edited, std::vector<std::u16string>{u"Travel card"});
}

} // namespace
